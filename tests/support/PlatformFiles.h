// A file system to put in place of the platform's that hands every call on to it, so that a test
// overrides only the calls it watches or bends; and a scope that keeps an instance in use.
#ifndef TESSDB_TESTS_PLATFORMFILES_H
#define TESSDB_TESTS_PLATFORMFILES_H

#include "oFileSystem.h"

class PlatformFiles : public oFileSystem {
public:
    bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) override
    {
        return real.open(path, access, create, handle);
    }
    bool close(oFile::Handle handle) override { return real.close(handle); }
    bool getSize(oFile::Handle handle, uint32_t &size) override { return real.getSize(handle, size); }
    bool setSize(oFile::Handle handle, uint32_t size) override { return real.setSize(handle, size); }
    char *map(oFile::Handle handle, oFile::accesses access, uint32_t length) override
    {
        return real.map(handle, access, length);
    }
    bool unmap(char *address, uint32_t length) override { return real.unmap(address, length); }
    bool sync(char *address, uint32_t length) override { return real.sync(address, length); }
    void takePages(char *address, uint32_t count) override { real.takePages(address, count); }
#ifndef _WIN32
    char *remap(char *address, uint32_t length, uint32_t newLength) override
    {
        return real.remap(address, length, newLength);
    }
    bool lock(oFile::Handle handle) override { return real.lock(handle); }
    bool identify(oFile::Handle handle, oFile::Identity &identity) override { return real.identify(handle, identity); }
    bool describe(const char *path, oFile::Identity &identity, uint64_t &length) override
    {
        return real.describe(path, identity, length);
    }
#endif

private:
    oFileSystem &real = oFileSystem::platform();
};

// Puts the instance in for the scope, and the platform's own back however the scope ends.
class FilesInUse {
public:
    explicit FilesInUse(oFileSystem &files) { oFileSystem::use(&files); }
    ~FilesInUse() { oFileSystem::use(nullptr); }
    FilesInUse(const FilesInUse &) = delete;
    FilesInUse &operator=(const FilesInUse &) = delete;
};

#endif
