#include "oInterfaceManager.h"

#include <cstring>

#include "d_Error.h"
#include "oDomain.h"
#include "oInterface.h"

// Built before any program static, so that a root object finds the table whatever the order of
// the program's statics; its destructor releases only the slots (deinit deletes the domains).
oArray<oDomain *> oInterfaceManager::domains TESSDB_EARLY_INIT(102)(64, 32);
const char *const oInterfaceManager::cSystemDomain = "System";
const uint16_t oInterfaceManager::cStartSysClasses;
const uint16_t oInterfaceManager::cStartUserClasses;

bool oInterfaceManager::init()
{
    return createDomain(cSystemDomain, cStartSysClasses) != nullptr;
}

void oInterfaceManager::deinit()
{
    domains.deleteAll();
}

oDomain *oInterfaceManager::createDomain(const char *name, uint16_t startId)
{
    oDomain *domain;
    try {
        domain = new oDomain(name, startId);
    } catch (const d_Error &) {
        return nullptr; // no memory for its list of classes
    }
    // A domain that could not keep its name would never be found by it.
    if (std::strcmp(domain->getName(), name) != 0 || !domains.add(domain)) {
        delete domain;
        return nullptr;
    }
    return domain;
}

void oInterfaceManager::removeDomain(oDomain *domain)
{
    for (uint32_t i = 0; i < domains.getCount(); ++i)
        if (domains[i] == domain) {
            domains.remove(i);
            delete domain;
            return;
        }
}

oDomain *oInterfaceManager::searchDomain(const char *name)
{
    return domains.searchByName(name);
}

oDomain *oInterfaceManager::systemDomain()
{
    return domains[0];
}

bool oInterfaceManager::registerInterface(const char *domainName, oInterface *cls)
{
    oDomain *domain = searchDomain(domainName);
    // The system domain numbers its classes from 0, also when start-up could not make it first.
    if (!domain)
        domain = createDomain(domainName,
                              std::strcmp(domainName, cSystemDomain) == 0 ? cStartSysClasses : cStartUserClasses);
    if (!domain)
        return false;
    cls->domain = domain;
    return domain->addInterface(cls);
}

oInterface *oInterfaceManager::searchInterface(const char *domainName, const char *className)
{
    if (std::strcmp(domainName, cSystemDomain) == 0) {
        oDomain *system = systemDomain();
        return system ? system->searchInterface(className) : nullptr;
    }
    oDomain *domain = searchDomain(domainName);
    if (!domain)
        return nullptr;
    return searchInterface(domain, className);
}

oInterface *oInterfaceManager::searchInterface(oDomain *domain, const char *className)
{
    if (domain)
        if (oInterface *cls = domain->searchInterface(className))
            return cls;
    oDomain *system = systemDomain();
    return system ? system->searchInterface(className) : nullptr;
}

oInterface *oInterfaceManager::searchInterface(oDomain *domain, uint16_t classId)
{
    if (classId < cStartUserClasses) {
        oDomain *system = systemDomain();
        return system ? system->getInterface(uint16_t(classId - cStartSysClasses)) : nullptr;
    }
    return domain ? domain->getInterface(uint16_t(classId - cStartUserClasses)) : nullptr;
}

