// One block of a collection: a persistent object holding up to a fixed number of values and a
// reference to the next block.
#ifndef TESSDB_OCOLLBLOCK_H
#define TESSDB_OCOLLBLOCK_H

#include <new>

#include "d_Association.h"
#include "d_Ref.h"
#include "oArray.h"

template <class T> class oCollBlock : public d_Object {
public:
    // The form a reference loads a block into.
    oCollBlock() : values(64, 32) {}
    // A new block of a collection: room for n values and a copy of its element descriptor.
    oCollBlock(uint16_t n, oDynaObject *descriptor) : values(n, 0)
    {
        if (descriptor)
            values.setDynaObject(new oDynaObject(*descriptor));
    }
    ~oCollBlock()
    {
        for (uint32_t i = 0; i < values.getCount(); ++i)
            oCollValue<T>::release(values.at(i));
    }

    // Value i, or a default value past the count.
    T operator[](uint16_t i) const { return values[i]; }
    // Appends a copy of the value and marks the block modified; false when there is no memory for it.
    bool add(const T &value)
    {
        alignas(T) unsigned char slot[sizeof(T)];
        T *copy = new (slot) T(value);
        if (!oCollValue<T>::whole(*copy, value) || !values.add(*copy)) {
            // The copy shares what the value lends it (a pair's descriptors): those stay the caller's.
            copy->T::~T();
            return false;
        }
        mark_modified();
        return true;
    }
    bool remove(uint16_t i)
    {
        if (i >= values.getCount())
            return false;
        oCollValue<T>::release(values.at(i));
        values.remove(i);
        mark_modified();
        return true;
    }
    bool replace(const T &value, uint16_t i)
    {
        if (i >= values.getCount())
            return false;
        oCollValue<T>::assign(values.at(i), value);
        mark_modified();
        return true;
    }
    uint32_t getCount() const { return values.getCount(); }

    d_Ref<oCollBlock<T>> next;
    oArray<T> values;
};

#endif
