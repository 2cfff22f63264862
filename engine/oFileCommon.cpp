// The operations of oFile that are the same on every platform: opening, sizing and mapping
// through the file seam, the transfers inside the mapping and the path splitter. Each platform's
// file layer adds growth, seeking and its own instance of the seam.
#include "oFile.h"

#include <cassert>
#include <cstring>

#include "oFileSystem.h"

oFile::oFile() : mappedAddress(nullptr), mappedLength(0), access(readOnly), handle(cNoHandle)
{
    path[0] = '\0';
}

// Both steps answer harmlessly when nothing is mapped or open.
oFile::~oFile()
{
    unmap();
    close();
}

bool oFile::take(const char *newPath, accesses newAccess, bool create)
{
    // Refused before the platform sees the path: a too long path would not fit the path field,
    // and a second handle would leak the first.
    if (handle != cNoHandle || std::strlen(newPath) > cMaxPath ||
        !oFileSystem::current().open(newPath, newAccess, create, handle))
        return false;
    access = newAccess;
    std::strcpy(path, newPath);
    return true;
}

bool oFile::create(const char *newPath, accesses newAccess)
{
    return take(newPath, newAccess, true);
}

bool oFile::open(const char *newPath, accesses newAccess, modes)
{
    return take(newPath, newAccess, false);
}

bool oFile::close()
{
    if (handle == cNoHandle)
        return true;
    bool closed = oFileSystem::current().close(handle);
    handle = cNoHandle;
    return closed;
}

bool oFile::map()
{
    uint32_t size;
    if (mappedAddress || !getSize(size) || size == 0)
        return false;
    mappedAddress = oFileSystem::current().map(handle, access, size);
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
    if (!oFileSystem::current().unmap(mappedAddress, mappedLength))
        return false;
    mappedAddress = nullptr;
    mappedLength = 0;
    return synced;
}

bool oFile::sync()
{
    return mappedAddress && oFileSystem::current().sync(mappedAddress, mappedLength);
}

bool oFile::intact() const
{
    uint64_t length;
    return !mappedAddress || !currentLength(length) || length >= mappedLength;
}

void oFile::takePages(uint32_t offset, uint32_t count)
{
    assert(mappedAddress && uint64_t(offset) + count <= mappedLength);
    oFileSystem::current().takePages(mappedAddress + offset, count);
}

bool oFile::setSize(uint32_t size)
{
    return handle != cNoHandle && oFileSystem::current().setSize(handle, size);
}

bool oFile::getSize(uint32_t &size) const
{
    return handle != cNoHandle && oFileSystem::current().getSize(handle, size);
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
    // A part without memory for it is left empty, as its caller finds by the lengths.
    directory.clear();
    name.clear();
    if (!separator) {
        directory.assignText("");
        name.assignText(text);
        return;
    }
    uint32_t split = uint32_t(separator - text) + 1;
    name.assignText(text + split);
    if (directory.assignText(text))
        directory.cut(split, path.length() - split);
}
