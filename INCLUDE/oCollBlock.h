// One block of a collection: a persistent object holding up to a fixed number of values and a
// reference to the next block.
#ifndef TESSDB_OCOLLBLOCK_H
#define TESSDB_OCOLLBLOCK_H

#include <new>

#include "d_Association.h"
#include "d_Ref.h"
#include "oArray.h"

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
    // Appends a copy of the value and marks the block modified; false when the block has no memory
    // for it, 3300 when the copy has none for its text.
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
        // The copy shares what the value lends it (a pair's descriptors): those stay the caller's.
        copy->T::~T();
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
