// One block of a collection: a persistent object holding up to a fixed number of values and a
// reference to the next block.
#ifndef TESSDB_OCOLLBLOCK_H
#define TESSDB_OCOLLBLOCK_H

#include <new>

#include "d_Association.h"
#include "d_Ref.h"
#include "oArray.h"

// What a block does with the values it holds: they own memory of their own (strings, the key and
// descriptors of a stored pair), which the block releases when a value leaves it.
template <class T> struct oCollValue {
    static void release(T &value) { value.T::~T(); }
    static void assign(T &slot, const T &value) { slot = value; }
};

template <class K, class V> struct oCollValue<d_Association<K, V>> {
    typedef d_Association<K, V> Pair;
    static void release(Pair &pair)
    {
        pair.releaseDescriptors();
        pair.Pair::~Pair();
    }
    // The slot takes the new value and descriptors; the ones it held are released.
    static void assign(Pair &slot, const Pair &pair)
    {
        if (slot.keyDynaObject != pair.keyDynaObject)
            delete slot.keyDynaObject;
        if (slot.valueDynaObject != pair.valueDynaObject)
            delete slot.valueDynaObject;
        slot = pair;
    }
};

// The members are defined outside the class: not being inline, they are built once in the library
// for the blocks it provides (see below) instead of in every program.
template <class T> class oCollBlock : public d_Object {
public:
    // The form a reference loads a block into.
    oCollBlock();
    // A new block of a collection: room for n values and a copy of its element descriptor.
    oCollBlock(uint16_t n, oDynaObject *descriptor);
    ~oCollBlock();

    // Value i, or a default value past the count.
    T operator[](uint16_t i) const;
    // Appends a copy of the value and marks the block modified.
    bool add(const T &value);
    bool remove(uint16_t i);
    bool replace(const T &value, uint16_t i);
    uint32_t getCount() const;

    d_Ref<oCollBlock<T>> next;
    oArray<T> values;
};

template <class T> oCollBlock<T>::oCollBlock() : values(64, 32) {}

template <class T> oCollBlock<T>::oCollBlock(uint16_t n, oDynaObject *descriptor) : values(n, 0)
{
    if (descriptor)
        values.setDynaObject(new oDynaObject(*descriptor));
}

template <class T> oCollBlock<T>::~oCollBlock()
{
    for (uint32_t i = 0; i < values.getCount(); ++i)
        oCollValue<T>::release(values.at(i));
}

template <class T> T oCollBlock<T>::operator[](uint16_t i) const
{
    return values[i];
}

template <class T> bool oCollBlock<T>::add(const T &value)
{
    alignas(T) unsigned char slot[sizeof(T)];
    T *copy = new (slot) T(value);
    if (!values.add(*copy)) {
        oCollValue<T>::release(*copy);
        return false;
    }
    mark_modified();
    return true;
}

template <class T> bool oCollBlock<T>::remove(uint16_t i)
{
    if (i >= values.getCount())
        return false;
    oCollValue<T>::release(values.at(i));
    values.remove(i);
    mark_modified();
    return true;
}

template <class T> bool oCollBlock<T>::replace(const T &value, uint16_t i)
{
    if (i >= values.getCount())
        return false;
    oCollValue<T>::assign(values.at(i), value);
    mark_modified();
    return true;
}

template <class T> uint32_t oCollBlock<T>::getCount() const
{
    return values.getCount();
}

// The library builds these blocks once (the name dictionary's and the untyped references'); the
// stored schema's blocks are declared with its classes.
extern template class TESSDB_API oCollBlock<d_Association<d_String, d_Ref_Any>>;
extern template class TESSDB_API oCollBlock<d_Ref_Any>;

#endif
