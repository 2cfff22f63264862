// The cursor over a collection: walks its chain of blocks, loading each through its reference.
#ifndef TESSDB_D_ITERATOR_H
#define TESSDB_D_ITERATOR_H

#include "oCollBlock.h"

template <class T> class d_Collection;

template <class T> class d_Iterator {
public:
    d_Iterator() : collection(nullptr), index(0), steps(0), power(1) { mark.flag = 0; }
    explicit d_Iterator(const d_Collection<T> *walked);
    d_Iterator(const d_Iterator &other) = default;
    d_Iterator &operator=(const d_Iterator &other) = default;
    ~d_Iterator() {}

    // Whether a value remains: the current block has a next block or a value at the index.
    bool not_done();
    // Moves to the next value; at the last value of the last block the walk ends (with last
    // false the index goes past the count, so that not_done answers false, and the block stays).
    // 1016 when the chain of blocks leads back to a block it has already passed.
    void advance(bool last = true);
    // The current value into out and a step forward; false, out untouched, when the walk is done.
    bool next(T &out);
    // The current value, or the default value past the block's count. 1016 without a block.
    T operator*();
    void replace_element(const T &value);
    // Removes the current value; the index then stands on the value that moved into its place.
    void remove_element();

    const d_Collection<T> *collection;
    d_Ref<oCollBlock<T>> block;
    uint16_t index;

private:
    // The current block, loaded on first use; d_Error 1016 when it cannot be.
    oCollBlock<T> *current();
    // advance from the current block, already resolved.
    void advanceFrom(oCollBlock<T> *walked, bool last);
    static bool hasNext(const oCollBlock<T> *walked) { return !walked->next.is_null(); }
    // Takes one step along the chain to the block; false when the chain has come back to a block
    // it passed, as only a damaged chain does.
    bool stepTo(const d_Ref<oCollBlock<T>> &following);

    // Brent's cycle finding: a block remembered at every power of two steps. A chain that loops
    // reaches the remembered block again within twice its length; a sound chain costs one
    // comparison per block.
    oObjectId mark;
    uint32_t steps;
    uint32_t power;
};

template <class T> bool d_Iterator<T>::stepTo(const d_Ref<oCollBlock<T>> &following)
{
    // Blocks held only in memory (those of a transient collection) are never stored and cannot loop.
    if (!following.oid.isSet())
        return true;
    if (mark.isSet() && following.oid == mark)
        return false;
    if (++steps == power) {
        mark = following.oid;
        power *= 2;
        steps = 0;
    }
    return true;
}

template <class T> oCollBlock<T> *d_Iterator<T>::current()
{
    oCollBlock<T> *walked = block.ptr();
    if (!walked)
        throw d_Error(1016);
    return walked;
}

template <class T> bool d_Iterator<T>::not_done()
{
    if (block.is_null())
        return false;
    oCollBlock<T> *walked = current();
    return hasNext(walked) || index < walked->getCount();
}

template <class T> void d_Iterator<T>::advance(bool last)
{
    if (!block.is_null())
        advanceFrom(current(), last);
}

template <class T> void d_Iterator<T>::advanceFrom(oCollBlock<T> *walked, bool last)
{
    if (uint32_t(index) + 1 < walked->getCount()) {
        ++index;
    } else if (hasNext(walked)) {
        d_Ref<oCollBlock<T>> following = walked->next;
        if (!stepTo(following))
            throw d_Error(1016);
        block = following;
        index = 0;
    } else if (!last && index < walked->getCount()) {
        index = uint16_t(walked->getCount());
    } else {
        block.clear();
    }
}

template <class T> bool d_Iterator<T>::next(T &out)
{
    // The block is resolved once for the test, the value and the step.
    if (block.is_null())
        return false;
    oCollBlock<T> *walked = current();
    if (!hasNext(walked) && index >= walked->getCount())
        return false;
    out = (*walked)[index];
    advanceFrom(walked, true);
    return true;
}

template <class T> T d_Iterator<T>::operator*()
{
    return (*current())[index];
}

template <class T> void d_Iterator<T>::replace_element(const T &value)
{
    current()->replace(value, index);
}

template <class T> void d_Iterator<T>::remove_element()
{
    current()->remove(index);
}

#endif
