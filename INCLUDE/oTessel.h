// The engine's root: starts and stops the engine and exposes its few settings. A program defines
// one global oTessel (or calls init and deinit itself).
#ifndef TESSDB_OTESSEL_H
#define TESSDB_OTESSEL_H

#include "oObjectManager.h"

class TESSDB_API oTessel {
public:
    oTessel();
    ~oTessel();

    // Creates the System domain and registers the nine system classes (ids 0 to 8).
    static bool init();
    // Deletes every domain and closes every open storage.
    static void deinit();
    static bool registerSysClasses();
    static void setCacheSize(uint32_t size) { oObjectManager::cacheObjects.setSize(size); }
    static uint32_t getCacheSize() { return oObjectManager::cacheObjects.getSize(); }
    static void setCachePolicy(oObjectManager::cachePolicies policy) { oObjectManager::setCachePolicy(policy); }
    static uint32_t getTransMaxObjs() { return 0; }
    static void setTransMaxObjs(uint32_t) {}
};

#endif
