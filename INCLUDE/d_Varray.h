// An ordered collection that allows duplicates.
#ifndef TESSDB_D_VARRAY_H
#define TESSDB_D_VARRAY_H

#include "d_Collection.h"

// A d_Collection that reports itself as ordered and as allowing duplicates, and builds its base
// with d_Collection's own dBlockSize.
template <class T> class d_Varray : public d_Collection<T> {
public:
    d_Varray() : d_Collection<T>(d_Collection<T>::dBlockSize) {}
    ~d_Varray() {}

    bool allows_duplicates() const override { return true; }
    bool is_ordered() const override { return true; }
};

#endif
