/*
 * Holds a named set of interfaces, numbers each added one from startId and deletes all of them
 * when destroyed.
 */
#include "oDomain.h"

#include "oInterface.h"

oDomain::oDomain(const char *name, uint16_t startId)
    : name(64, 64), interfaces(64, -1), storage(nullptr), nextId(startId)
{
    // Without memory the name stays short, which the registry checks.
    this->name.assignText(name);
}

oDomain::~oDomain()
{
    interfaces.deleteAll();
}

bool oDomain::addInterface(oInterface *cls)
{
    // nextId advances only when the add succeeds, so the id of a refused interface goes to the
    // next one.
    cls->id = nextId;
    if (!interfaces.add(cls))
        return false;
    ++nextId;
    return true;
}

oInterface *oDomain::getInterface(uint16_t index) const
{
    return interfaces[index];
}

oInterface *oDomain::searchInterface(const char *className) const
{
    return interfaces.searchByName(className);
}
