// The process-wide class registry: every domain of class descriptions and the lookups over them.
#ifndef TESSDB_OINTERFACEMANAGER_H
#define TESSDB_OINTERFACEMANAGER_H

#include "oArray.h"

class oDomain;
class oInterface;

class TESSDB_API oInterfaceManager {
public:
    static oArray<oDomain *> domains;
    static const char *const cSystemDomain;
    static const uint16_t cStartSysClasses = 0;
    static const uint16_t cStartUserClasses = 100;

    // Creates the System domain at the next position (position 0 after start-up or deinit).
    static bool init();
    // Deletes every domain with its class descriptions.
    static void deinit();
    static oDomain *createDomain(const char *name, uint16_t startId);
    // Unregisters and deletes the domain with its class descriptions; nothing for one not listed.
    static void removeDomain(oDomain *domain);
    static oDomain *searchDomain(const char *name);
    // Registers the class in the named domain, creating the domain (ids from 100) when absent.
    static bool registerInterface(const char *domainName, oInterface *cls);
    // By domain name and class name: System alone for "System", else the domain then System.
    static oInterface *searchInterface(const char *domainName, const char *className);
    // By name in the given domain, then in System.
    static oInterface *searchInterface(oDomain *domain, const char *className);
    // By id: below 100 in System, else in the given domain at position id - 100.
    static oInterface *searchInterface(oDomain *domain, uint16_t classId);
    // Reference table of a class: 0 for the system classes, id - 99 for a database's own. Inline:
    // a query asks it at every reference it follows.
    static uint16_t getRefId(uint16_t classId)
    {
        return classId < cStartUserClasses ? 0 : uint16_t(classId - cStartUserClasses + 1);
    }
    static uint16_t getStartUserClasses() { return cStartUserClasses; }
    static void deleteInterface(const char *, const char *) {}

    static oDomain *systemDomain();
};

#endif
