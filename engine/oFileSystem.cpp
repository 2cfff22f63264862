// The parts of the file seam that are the same on every platform; each platform's file layer
// supplies its own instance.
#include "oFileSystem.h"

#include <cstdio>
#include <new>

#include <dirent.h>

oFileSystem *oFileSystem::inUse = nullptr;

oFileSystem *oFileSystem::use(oFileSystem *replacement)
{
    oFileSystem &replaced = current();
    inUse = replacement;
    return &replaced;
}

bool oFileSystem::list(const char *directory, std::vector<std::string> &names)
{
    DIR *listing = ::opendir(directory[0] != '\0' ? directory : ".");
    if (!listing)
        return false;
    bool listed = true;
    try {
        names.clear();
        while (const dirent *entry = ::readdir(listing))
            names.push_back(entry->d_name);
    } catch (const std::bad_alloc &) {
        listed = false;
    }
    ::closedir(listing);
    return listed;
}

bool oFileSystem::remove(const char *path)
{
    return std::remove(path) == 0;
}
