// The POSIX form of the file layer: descriptors, and mmap for the mapping.
#include "oFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(oFile::readOnly == O_RDONLY && oFile::writeOnly == O_WRONLY && oFile::readWrite == O_RDWR,
              "accesses are the platform's access flags");
static_assert(oFile::fromStart == SEEK_SET && oFile::fromCurrent == SEEK_CUR && oFile::fromEnd == SEEK_END,
              "directions are the platform's seek origins");

namespace {

// Descriptor 0 is a valid descriptor on this platform, so "not open" is -1.
const int cNoHandle = -1;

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

} // namespace

oFile::oFile() : mappedAddress(nullptr), mappedLength(0), access(readOnly), handle(cNoHandle)
{
    path[0] = '\0';
}

bool oFile::create(const char *newPath, accesses newAccess)
{
    // Refused before the platform sees the path: a too long path would not fit the path field,
    // and a second descriptor would leak the first.
    if (handle != cNoHandle || std::strlen(newPath) > cMaxPath)
        return false;
    int descriptor = ::open(newPath, int(newAccess) | O_CREAT | O_TRUNC, 0700);
    return descriptor >= 0 && opened(descriptor, newPath, newAccess);
}

bool oFile::open(const char *newPath, accesses newAccess, modes mode)
{
    if (handle != cNoHandle || std::strlen(newPath) > cMaxPath)
        return false;
    int descriptor = ::open(newPath, int(newAccess), mode_t(mode));
    return descriptor >= 0 && opened(descriptor, newPath, newAccess);
}

bool oFile::close()
{
    if (handle == cNoHandle)
        return true;
    if (::close(handle) != 0)
        return false;
    handle = cNoHandle;
    return true;
}

char *oFile::mapView(uint32_t size) const
{
    void *address = ::mmap(nullptr, reservationFor(size), protectionOf(access), MAP_SHARED, handle, 0);
    return address == MAP_FAILED ? nullptr : static_cast<char *>(address);
}

bool oFile::unmapView()
{
    return ::munmap(mappedAddress, reservationFor(mappedLength)) == 0;
}

bool oFile::sync()
{
    return mappedAddress && ::msync(mappedAddress, mappedLength, MS_SYNC) == 0;
}

bool oFile::grow(uint32_t size)
{
    if (!mappedAddress || size < mappedLength || !setSize(size))
        return false;
    size_t reserved = reservationFor(mappedLength);
    size_t needed = reservationFor(size);
    if (needed > reserved) {
        void *address = ::mremap(mappedAddress, reserved, needed, MREMAP_MAYMOVE);
        if (address == MAP_FAILED) {
            setSize(mappedLength);
            return false;
        }
        mappedAddress = static_cast<char *>(address);
    }
    mappedLength = size;
    return true;
}

bool oFile::setSize(uint32_t size)
{
    return handle != cNoHandle && ::ftruncate(handle, off_t(size)) == 0;
}

bool oFile::getSize(uint32_t &size) const
{
    struct stat status;
    if (handle == cNoHandle || ::fstat(handle, &status) != 0 || status.st_size < 0 ||
        uint64_t(status.st_size) > UINT32_MAX)
        return false;
    size = uint32_t(status.st_size);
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
