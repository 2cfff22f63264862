// A named group of class descriptions: "System" for the engine's own classes, and one domain per
// database, named after its file.
#ifndef TESSDB_ODOMAIN_H
#define TESSDB_ODOMAIN_H

#include "oArray.h"

class oInterface;
class oStorage;

class TESSDB_API oDomain {
public:
    oDomain(const char *name, uint16_t startId);
    // Releases the name, the list and the class descriptions listed.
    ~oDomain();

    oDomain(const oDomain &) = delete;
    oDomain &operator=(const oDomain &) = delete;

    // Gives the class the next id and appends it.
    bool addInterface(oInterface *cls);
    oInterface *getInterface(uint16_t index) const;
    oIterator<oInterface *> getInterfaces() const { return oIterator<oInterface *>(&interfaces, 0); }
    oInterface *searchInterface(const char *className) const;
    const char *getName() const { return name.c_str(); }
    uint32_t getCount() const { return interfaces.getCount(); }

    d_String name;
    oArray<oInterface *> interfaces;
    oStorage *storage;
    uint16_t nextId;
};

#endif
