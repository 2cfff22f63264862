// The POSIX form of the file layer: descriptors, and mmap for the mapping. Its platform calls
// are the seam's own instance here.
#include "oFile.h"

#include <cerrno>
#include <climits>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "oFileSystem.h"

static_assert(oFile::readOnly == O_RDONLY && oFile::writeOnly == O_WRONLY && oFile::readWrite == O_RDWR,
              "accesses are the platform's access flags");
static_assert(oFile::fromStart == SEEK_SET && oFile::fromCurrent == SEEK_CUR && oFile::fromEnd == SEEK_END,
              "directions are the platform's seek origins");

namespace {

int protectionOf(oFile::accesses access)
{
    switch (access) {
    case oFile::readOnly:
        return PROT_READ;
    case oFile::writeOnly:
        return PROT_WRITE;
    case oFile::readWrite:
        return PROT_READ | PROT_WRITE;
    }
    return PROT_NONE;
}

// The address space a mapping of the length takes: the length rounded up to a power of two, so
// that a file growing by many small steps moves its mapping only when it doubles. The part past
// the file's end is never touched.
size_t reservationFor(uint32_t length)
{
    size_t reserved = size_t(::sysconf(_SC_PAGESIZE));
    while (reserved < length)
        reserved *= 2;
    return reserved;
}

// Lengthens the file to end by writing zeros behind its current end, which reserves them too.
// Answers 0, or the error code of the write that failed.
int writeZeros(int descriptor, off_t from, off_t end)
{
    static const char zeros[65536] = {};
    while (from < end) {
        size_t count = size_t(end - from) < sizeof zeros ? size_t(end - from) : sizeof zeros;
        ssize_t written = ::pwrite(descriptor, zeros, count, from);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // The disk took nothing.
        if (written == 0)
            return ENOSPC;
        from += written;
    }
    return 0;
}

class PosixFiles : public oFileSystem {
public:
    bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) override
    {
        int flags = int(access) | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
        int descriptor = ::open(path, flags, 0700);
        if (descriptor < 0)
            return noteFailedCall(errno);
        handle = descriptor;
        return true;
    }

    bool close(oFile::Handle handle) override { return ::close(handle) == 0 || noteFailedCall(errno); }

    bool getSize(oFile::Handle handle, uint32_t &size) override
    {
        struct stat status;
        if (::fstat(handle, &status) != 0)
            return noteFailedCall(errno);
        if (status.st_size < 0 || uint64_t(status.st_size) > UINT32_MAX)
            return noteFailedCall(EFBIG);
        size = uint32_t(status.st_size);
        return true;
    }

    // A file lengthened by ftruncate alone would be sparse: a write into its mapping that finds
    // the disk full kills the process (SIGBUS) instead of failing.
    bool setSize(oFile::Handle handle, uint32_t size) override
    {
        struct stat status;
        if (::fstat(handle, &status) != 0)
            return noteFailedCall(errno);
        off_t end = status.st_size;
        if (off_t(size) <= end)
            return ::ftruncate(handle, off_t(size)) == 0 || noteFailedCall(errno);
        int reserving = ::posix_fallocate(handle, end, off_t(size) - end);
        // File systems that cannot reserve ahead take the zeros written instead.
        if (reserving == EOPNOTSUPP || reserving == EINVAL)
            reserving = writeZeros(handle, end, off_t(size));
        if (reserving == 0)
            return true;
        // A reservation cut short may have lengthened the file.
        ::ftruncate(handle, end);
        return noteFailedCall(reserving);
    }

    char *map(oFile::Handle handle, oFile::accesses access, uint32_t length) override
    {
        return viewOf(::mmap(nullptr, reservationFor(length), protectionOf(access), MAP_SHARED, handle, 0));
    }

    bool unmap(char *address, uint32_t length) override
    {
        return ::munmap(address, reservationFor(length)) == 0 || noteFailedCall(errno);
    }

    bool sync(char *address, uint32_t length) override
    {
        return ::msync(address, length, MS_SYNC) == 0 || noteFailedCall(errno);
    }

    char *remap(char *address, uint32_t length, uint32_t newLength) override
    {
        size_t reserved = reservationFor(length);
        size_t needed = reservationFor(newLength);
        return needed == reserved ? address : viewOf(::mremap(address, reserved, needed, MREMAP_MAYMOVE));
    }

    // A kernel without the request (before Linux 5.14) refuses it, as a read-only view does: the
    // pages then fault.
    void takePages(char *address, uint32_t count) override
    {
#if defined(MADV_POPULATE_WRITE)
        uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
        uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
        ::madvise(reinterpret_cast<void *>(start), reinterpret_cast<uintptr_t>(address) + count - start,
                  MADV_POPULATE_WRITE);
#else
        (void)address;
        (void)count;
#endif
    }

    // Refused while another handle holds the lock: the caller says so.
    bool lock(oFile::Handle handle) override { return ::flock(handle, LOCK_EX | LOCK_NB) == 0; }

    bool identify(oFile::Handle handle, oFile::Identity &identity) override
    {
        struct stat status;
        if (::fstat(handle, &status) != 0)
            return noteFailedCall(errno);
        identity = {uint64_t(status.st_dev), uint64_t(status.st_ino)};
        return true;
    }

    bool describe(const char *path, oFile::Identity &identity, uint64_t &length) override
    {
        struct stat status;
        if (::stat(path, &status) != 0)
            return noteFailedCall(errno);
        identity = {uint64_t(status.st_dev), uint64_t(status.st_ino)};
        length = status.st_size < 0 ? 0 : uint64_t(status.st_size);
        return true;
    }

private:
    // The view a mapping call answered; null, its reason noted, when the call failed.
    static char *viewOf(void *address)
    {
        if (address != MAP_FAILED)
            return static_cast<char *>(address);
        noteFailedCall(errno);
        return nullptr;
    }
};

} // namespace

oFileSystem &oFileSystem::platform()
{
    // Never destroyed: storages close their files from the destructors of other statics.
    static PosixFiles *files = new PosixFiles;
    return *files;
}

bool oFile::release()
{
    if (handle == cNoHandle || !oFileSystem::current().identify(handle, identity))
        return false;
    // The path as given may be relative to a working directory that changes before the next growth.
    try {
        if (path[0] == '/') {
            reopenPath = path;
        } else {
            char directory[PATH_MAX];
            if (!::getcwd(directory, sizeof directory))
                return false;
            reopenPath = std::string(directory) + "/" + path;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    close();
    return true;
}

bool oFile::currentLength(uint64_t &length) const
{
    if (handle != cNoHandle) {
        uint32_t size;
        if (!getSize(size))
            return false;
        length = size;
        return true;
    }
    Identity found;
    return !reopenPath.empty() && oFileSystem::current().describe(reopenPath.c_str(), found, length) &&
           found == identity;
}

bool oFile::resize(uint32_t size)
{
    if (!mappedAddress || size == 0)
        return false;
    // A released file is open again for the change only.
    bool reopened = handle == cNoHandle;
    if (reopened && (reopenPath.empty() || !oFileSystem::current().open(reopenPath.c_str(), access, false, handle)))
        return false;
    // A file put in the place of the mapped one since (a database restored or copied over the open
    // one) must not be resized: the mapping still shows the old file, which would not grow with it.
    Identity found;
    bool resized = (!reopened || (oFileSystem::current().identify(handle, found) && found == identity)) && fitTo(size);
    if (reopened)
        close();
    return resized;
}

bool oFile::fitTo(uint32_t size)
{
    oFileSystem &files = oFileSystem::current();
    if (!files.setSize(handle, size))
        return false;
    char *address = files.remap(mappedAddress, mappedLength, size);
    if (!address) {
        files.setSize(handle, mappedLength);
        return false;
    }
    mappedAddress = address;
    mappedLength = size;
    return true;
}

bool oFile::seek(uint32_t offset, directions direction)
{
    return handle != cNoHandle && ::lseek(handle, off_t(offset), int(direction)) == off_t(offset);
}

int oFile::writeAt(uint32_t offset, uint32_t count, const char *bytes)
{
    return seek(offset, fromStart) ? write(count, bytes) : -1;
}

int oFile::readAt(uint32_t offset, uint32_t count, char *bytes)
{
    return seek(offset, fromStart) ? read(count, bytes) : -1;
}

int oFile::write(uint32_t count, const char *bytes)
{
    return handle == cNoHandle ? -1 : int(::write(handle, bytes, count));
}

int oFile::read(uint32_t count, char *bytes)
{
    return handle == cNoHandle ? -1 : int(::read(handle, bytes, count));
}
