// Description of a persistent class, with the operations that lay out its members.
#ifndef TESSDB_OCLASS_H
#define TESSDB_OCLASS_H

#include "oInterface.h"

class TESSDB_API oClass : public oInterface {
public:
    // Memory added by setVirtual: one virtual-table pointer on this build.
    static const uint32_t cVirtualClass = sizeof(void *);

    explicit oClass(const char *name);
    ~oClass();

    // Reserves the persistent-object part every persistent object begins with. Called once, on a
    // class without a persistent base, before its first member.
    void makePersistent();
    void setVirtual();
    // Appends a data member placed at the next multiple of its alignment; a stored member takes
    // the next slot of the record's fixed area. The descriptor names a class as "Domain::Class".
    bool addProperty(const char *memberName, oMember::types type, enum oMember::persistent persistent,
                     const d_String &classDescriptor);
    bool addMethod(const char *methodName, void (*function)());

    // The class a descriptor such as "System::oArray" names, or null.
    static oInterface *resolveDescriptor(const d_String &classDescriptor);
};

#endif
