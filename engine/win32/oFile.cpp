// The Win32 form of the file layer: handles, and file mapping objects for the mapping.
#include "oFile.h"

#include <cstring>

#include <windows.h>

static_assert(oFile::readOnly == GENERIC_READ && oFile::writeOnly == GENERIC_WRITE &&
                  oFile::readWrite == (GENERIC_READ | GENERIC_WRITE),
              "accesses are the platform's access rights");
static_assert(oFile::fromStart == FILE_BEGIN && oFile::fromCurrent == FILE_CURRENT && oFile::fromEnd == FILE_END,
              "directions are the platform's move methods");

namespace {

struct MapAccess {
    DWORD protection;
    DWORD view;
};

bool mapAccessOf(oFile::accesses access, MapAccess &mapAccess)
{
    switch (access) {
    case oFile::readOnly:
        mapAccess = {PAGE_READONLY, FILE_MAP_READ};
        return true;
    case oFile::writeOnly:
        mapAccess = {PAGE_WRITECOPY, FILE_MAP_WRITE};
        return true;
    case oFile::readWrite:
        mapAccess = {PAGE_READWRITE, FILE_MAP_ALL_ACCESS};
        return true;
    }
    return false;
}

// Shared for writing only: while the engine holds a file, nobody (this process included) can
// open it again for reading, which keeps a second user away from an open database. Null when
// the platform refuses.
HANDLE openShared(const char *path, oFile::accesses access, DWORD disposition)
{
    HANDLE opening = ::CreateFileA(path, DWORD(access), FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
    return opening == INVALID_HANDLE_VALUE ? nullptr : opening;
}

} // namespace

oFile::oFile() : mappedAddress(nullptr), mappedLength(0), access(readOnly), handle(nullptr)
{
    path[0] = '\0';
}

bool oFile::create(const char *newPath, accesses newAccess)
{
    if (handle || std::strlen(newPath) > cMaxPath)
        return false;
    // OPEN_ALWAYS keeps what an existing file holds: it is emptied before it is taken, so that it
    // reads as zeros up to whatever size it is given next, as a newly made file does.
    HANDLE opening = openShared(newPath, newAccess, OPEN_ALWAYS);
    if (opening && ::SetFilePointer(opening, 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(opening))
        return opened(opening, newPath, newAccess);
    if (opening)
        ::CloseHandle(opening);
    return false;
}

bool oFile::open(const char *newPath, accesses newAccess, modes)
{
    if (handle || std::strlen(newPath) > cMaxPath)
        return false;
    HANDLE opening = openShared(newPath, newAccess, OPEN_EXISTING);
    return opening && opened(opening, newPath, newAccess);
}

bool oFile::close()
{
    if (!handle)
        return true;
    if (!::CloseHandle(handle))
        return false;
    handle = nullptr;
    return true;
}

char *oFile::mapView(uint32_t size) const
{
    MapAccess mapAccess;
    if (!mapAccessOf(access, mapAccess))
        return nullptr;
    HANDLE mapping = ::CreateFileMappingA(handle, nullptr, mapAccess.protection, 0, size, nullptr);
    if (!mapping)
        return nullptr;
    void *address = ::MapViewOfFile(mapping, mapAccess.view, 0, 0, size);
    // The view keeps the mapping object alive; its handle is not needed any more.
    ::CloseHandle(mapping);
    return static_cast<char *>(address);
}

bool oFile::unmapView()
{
    return ::UnmapViewOfFile(mappedAddress);
}

bool oFile::sync()
{
    return mappedAddress && ::FlushViewOfFile(mappedAddress, 0);
}

bool oFile::grow(uint32_t size)
{
    // A file with a view cannot change its length: the view goes and comes back at the new
    // length, or at the old one when the file cannot be lengthened or mapped again.
    uint32_t kept = mappedLength;
    if (!mappedAddress || size < kept || !unmap())
        return false;
    if (setSize(size) && map())
        return true;
    if (setSize(kept))
        map();
    return false;
}

bool oFile::setSize(uint32_t size)
{
    return seek(size, fromStart) && ::SetEndOfFile(handle);
}

bool oFile::getSize(uint32_t &size) const
{
    if (!handle)
        return false;
    // Files of 4 GiB - 1 bytes and more are refused: a 32-bit size cannot describe them all, and
    // the platform answers that size on failure.
    DWORD high = 0;
    DWORD low = ::GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE || high != 0)
        return false;
    size = low;
    return true;
}

bool oFile::seek(uint32_t offset, directions direction)
{
    if (!handle)
        return false;
    // With a high word the offset counts as unsigned, so positions past 2 GiB are reachable; the
    // answer on failure is the largest position, which is refused as getSize refuses that size.
    LONG high = 0;
    DWORD reached = ::SetFilePointer(handle, LONG(offset), &high, DWORD(direction));
    return reached != INVALID_SET_FILE_POINTER && high == 0 && reached == offset;
}
