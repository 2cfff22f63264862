// The operations of oFile that are the same on every platform: the bookkeeping of the handle and
// the mapping, the transfers inside the mapping and the path splitter. Each platform's file layer
// adds the calls that open, size and map.
#include "oFile.h"

#include <cassert>
#include <cstring>

// Both steps answer harmlessly when nothing is mapped or open.
oFile::~oFile()
{
    unmap();
    close();
}

bool oFile::opened(Handle opening, const char *newPath, accesses newAccess)
{
    handle = opening;
    access = newAccess;
    std::strcpy(path, newPath);
    return true;
}

bool oFile::map()
{
    uint32_t size;
    if (mappedAddress || !getSize(size) || size == 0)
        return false;
    mappedAddress = mapView(size);
    if (!mappedAddress)
        return false;
    mappedLength = size;
    return true;
}

bool oFile::unmap()
{
    if (!mappedAddress)
        return false;
    bool synced = sync();
    if (!unmapView())
        return false;
    mappedAddress = nullptr;
    mappedLength = 0;
    return synced;
}

bool oFile::set(uint32_t offset, uint32_t count, const char *bytes)
{
    assert(mappedAddress && uint64_t(offset) + count <= mappedLength);
    std::memcpy(mappedAddress + offset, bytes, count);
    return true;
}

bool oFile::get(uint32_t offset, uint32_t count, d_Binary &target) const
{
    assert(mappedAddress && uint64_t(offset) + count <= mappedLength);
    return target.set(mappedAddress + offset, target.getLength(), count);
}

bool oFile::get(uint32_t offset, uint32_t count, char *buffer) const
{
    assert(mappedAddress && uint64_t(offset) + count <= mappedLength);
    std::memcpy(buffer, mappedAddress + offset, count);
    return true;
}

void oFile::extractPath(const d_String &path, d_String &directory, d_String &name)
{
    const char *text = path.c_str();
    const char *separator = std::strrchr(text, '\\');
    if (!separator)
        separator = std::strrchr(text, '/');
    if (!separator) {
        directory = "";
        name = path;
        return;
    }
    uint32_t split = uint32_t(separator - text) + 1;
    name = text + split;
    directory = path;
    directory.cut(split, path.length() - split);
}
