/*
 * Maps one private anonymous region, writes one byte in each page so that every page is faulted in
 * before any walk is timed, and hands out blocks by moving used forward. take throws once a
 * rounded request wraps or no longer fits, and the destructor unmaps the whole region in one call.
 */
#include "Arena.h"

#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

// length is at least one byte, since mmap refuses a zero length.
Arena::Arena(size_t bytes) : first(nullptr), length(std::max<size_t>(bytes, 1)), used(0)
{
    void *region = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        throw std::runtime_error("limit: no memory for the arena");
    first = static_cast<char *>(region);
    size_t pageBytes = size_t(::sysconf(_SC_PAGESIZE));
    // volatile: the pages must be written now, not when the walk first writes them.
    volatile char *pages = first;
    for (size_t offset = 0; offset < length; offset += pageBytes)
        pages[offset] = 0;
}

Arena::~Arena()
{
    ::munmap(first, length);
}

void *Arena::take(size_t bytes)
{
    size_t taken = rounded(bytes);
    if (taken < bytes || taken > length - used)
        throw std::runtime_error("limit: the arena is smaller than the walk");
    void *block = first + used;
    used += taken;
    return block;
}
