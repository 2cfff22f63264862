// A method of a class description: never stored, no offsets.
#ifndef TESSDB_OMETHOD_H
#define TESSDB_OMETHOD_H

#include "oMember.h"

class TESSDB_API oMethod : public oMember {
public:
    oMethod(const char *name, void (*function)());

    void (*function)();
};

#endif
