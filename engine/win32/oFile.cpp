// The Win32 form of the file layer: handles, and file mapping objects for the mapping. Its
// platform calls are the seam's own instance here.
#include "oFile.h"

#include <cstdio>

#include <windows.h>

#include "oFileSystem.h"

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

// With a high word the offset counts as unsigned, so positions past 2 GiB are reachable; the
// answer on failure is the largest position, which is refused as getSize refuses that size.
bool moveTo(HANDLE handle, uint32_t offset, DWORD method)
{
    LONG high = 0;
    DWORD reached = ::SetFilePointer(handle, LONG(offset), &high, method);
    return reached != INVALID_SET_FILE_POINTER && high == 0 && reached == offset;
}

// A file that another handle holds without read sharing refuses to be opened: a database in use.
oFileSystem::causes causeOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return oFileSystem::missing;
    case ERROR_SHARING_VIOLATION:
        return oFileSystem::heldElsewhere;
    default:
        return oFileSystem::otherCause;
    }
}

// Notes the system's text of the thread's last error, without its full stop and line break.
bool refused()
{
    DWORD code = ::GetLastError();
    char text[256];
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                    sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.'))
        --length;
    if (length == 0)
        std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(code));
    else
        text[length] = '\0';
    oFileSystem::noteFailure(text, nullptr, causeOf(code));
    return false;
}

class Win32Files : public oFileSystem {
public:
    // Shared for writing only: while the engine holds a file, nobody (this process included) can
    // open it again for reading, which keeps a second user away from an open database.
    bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) override
    {
        // OPEN_ALWAYS keeps what an existing file holds: it is emptied before it is taken, so that
        // it reads as zeros up to whatever size it is given next, as a newly made file does.
        HANDLE opening = ::CreateFileA(path, DWORD(access), FILE_SHARE_WRITE, nullptr,
                                       create ? OPEN_ALWAYS : OPEN_EXISTING, 0, nullptr);
        if (opening == INVALID_HANDLE_VALUE)
            return refused();
        if (create && !(moveTo(opening, 0, FILE_BEGIN) && ::SetEndOfFile(opening))) {
            refused();
            ::CloseHandle(opening);
            return false;
        }
        handle = opening;
        return true;
    }

    bool close(oFile::Handle handle) override { return ::CloseHandle(handle) || refused(); }

    bool getSize(oFile::Handle handle, uint32_t &size) override
    {
        // Files of 4 GiB - 1 bytes and more are refused: a 32-bit size cannot describe them all,
        // and the platform answers that size on failure.
        ::SetLastError(NO_ERROR);
        DWORD high = 0;
        DWORD low = ::GetFileSize(handle, &high);
        if (low == INVALID_FILE_SIZE || high != 0) {
            if (::GetLastError() == NO_ERROR)
                ::SetLastError(ERROR_FILE_TOO_LARGE);
            return refused();
        }
        size = low;
        return true;
    }

    // NTFS and FAT allocate the clusters of a file lengthened this way (it is not sparse), so
    // a full disk is refused here rather than met by a later write into the mapping.
    bool setSize(oFile::Handle handle, uint32_t size) override
    {
        return (moveTo(handle, size, FILE_BEGIN) && ::SetEndOfFile(handle)) || refused();
    }

    char *map(oFile::Handle handle, oFile::accesses access, uint32_t length) override
    {
        MapAccess mapAccess;
        if (!mapAccessOf(access, mapAccess))
            return nullptr;
        HANDLE mapping = ::CreateFileMappingA(handle, nullptr, mapAccess.protection, 0, length, nullptr);
        if (!mapping) {
            refused();
            return nullptr;
        }
        void *address = ::MapViewOfFile(mapping, mapAccess.view, 0, 0, length);
        if (!address)
            refused();
        // The view keeps the mapping object alive; its handle is not needed any more.
        ::CloseHandle(mapping);
        return static_cast<char *>(address);
    }

    bool unmap(char *address, uint32_t) override { return ::UnmapViewOfFile(address) || refused(); }

    bool sync(char *address, uint32_t) override { return ::FlushViewOfFile(address, 0) || refused(); }
};

} // namespace

oFileSystem &oFileSystem::platform()
{
    // Never destroyed: storages close their files from the destructors of other statics.
    static Win32Files *files = new Win32Files;
    return *files;
}

bool oFile::release()
{
    return handle != cNoHandle;
}

// The handle stays open here, and its sharing keeps the file from being cut under the mapping; the
// length is asked all the same, as on every platform.
bool oFile::currentLength(uint64_t &length) const
{
    uint32_t size;
    if (!getSize(size))
        return false;
    length = size;
    return true;
}

bool oFile::resize(uint32_t size)
{
    // A file with a view cannot change its length: the view goes and comes back at the new
    // length, or at the old one when the file cannot be given it or mapped again. A view whose
    // write-back was not confirmed is gone all the same, and its pages reach the file.
    uint32_t kept = mappedLength;
    if (!mappedAddress || size == 0)
        return false;
    unmap();
    if (mappedAddress)
        return false;
    if (setSize(size) && map())
        return true;
    if (setSize(kept))
        map();
    return false;
}

bool oFile::seek(uint32_t offset, directions direction)
{
    return handle != cNoHandle && moveTo(handle, offset, DWORD(direction));
}
