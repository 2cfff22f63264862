// A data member of a class description.
#ifndef TESSDB_OPROPERTY_H
#define TESSDB_OPROPERTY_H

#include "oMember.h"

class oClass;

class TESSDB_API oProperty : public oMember {
public:
    // Sizes come from the type tables, or for an embedded object (13) from its class; a member
    // that is not stored has no slot.
    oProperty(const char *name, oMember::types type, enum oMember::persistent persistent, oInterface *typeClass,
              uint32_t mOffset, uint32_t pOffset);
};

#endif
