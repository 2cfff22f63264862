// A query object: something that fills an array with the objects it finds.
#ifndef TESSDB_OQUERY_H
#define TESSDB_OQUERY_H

#include "oArray.h"

class d_Object;

class TESSDB_API oQuery {
public:
    virtual void execute(oArray<d_Object *> &result) = 0;
    void clear() {}
    ~oQuery() {}
};

#endif
