#include "oSlabPool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <cerrno>

#include <sys/mman.h>
#endif

namespace {

// Fibonacci hashing: the high half of the product mixes every bit of a region's number.
const uint64_t cGolden = 0x9E3779B97F4A7C15ull;

#if defined(__linux__)
// A system whose headers lack the request is one that does not know it.
int systemFiller(void *start, size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    return ::madvise(start, bytes, MADV_POPULATE_WRITE) == 0 ? 0 : errno;
#else
    (void)start;
    (void)bytes;
    return EINVAL;
#endif
}

oSlabPool::Filler filler = systemFiller;
// Process-wide: a system that does not know the request (before Linux 5.14) is asked once only.
bool askingFiller = true;

// Asks for every page of the memory at once; false when the system cannot supply them.
bool fill(void *memory, size_t bytes)
{
    if (!askingFiller)
        return true;
    int refusal = filler(memory, bytes);
    if (refusal == EINVAL)
        askingFiller = false;
    return refusal != ENOMEM && refusal != EFAULT;
}

void releaseMemory(void *memory, size_t bytes)
{
    ::munmap(memory, bytes);
}

// A mapping of its own, aligned to a region, backed by huge pages where the system has them.
// Filled, it asks the system for all its pages in one call: a fault on each page is what filling
// it costs otherwise, and where a first touch of memory is dear that is most of the cost. Null
// when the system has not the memory, or cannot supply the pages of a filled one.
void *systemMemory(size_t bytes, bool filled)
{
    const size_t alignment = oSlabPool::cRegionBytes;
    size_t mappedBytes = bytes + alignment;
    void *mapped = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + alignment - 1) & ~uintptr_t(alignment - 1);
    size_t before = start - reinterpret_cast<uintptr_t>(mapped);
    if (before > 0)
        ::munmap(mapped, before);
    if (mappedBytes - before > bytes)
        ::munmap(reinterpret_cast<void *>(start + bytes), mappedBytes - before - bytes);
    void *memory = reinterpret_cast<void *>(start);
    // The system may not know huge pages; the memory then comes in pages of the usual size.
#if defined(MADV_HUGEPAGE)
    ::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    // Pages the system cannot supply now would end the process at their first touch instead.
    if (filled && !fill(memory, bytes)) {
        releaseMemory(memory, bytes);
        return nullptr;
    }
    return memory;
}
#else
void *systemMemory(size_t bytes, bool)
{
    return ::operator new(bytes, std::align_val_t(oSlabPool::cRegionBytes), std::nothrow);
}

void releaseMemory(void *memory, size_t)
{
    ::operator delete(memory, std::align_val_t(oSlabPool::cRegionBytes));
}
#endif

} // namespace

#if defined(__linux__)
oSlabPool::Filler oSlabPool::useFiller(Filler replacement)
{
    Filler replaced = filler;
    filler = replacement ? replacement : systemFiller;
    askingFiller = true;
    return replaced;
}
#endif

oSlabPool::~oSlabPool()
{
    while (largeBlocks) {
        Slab *head = largeBlocks;
        largeBlocks = head->next;
        releaseMemory(head, size_t(head->capacity) * cRegionBytes);
    }
    for (size_t place = 0; place < regionPlaces; ++place)
        if (regions[place] && !(regions[place] & cLargeTag))
            releaseMemory(reinterpret_cast<void *>(regions[place]), cRegionBytes);
    std::free(regions);
}

size_t oSlabPool::classOf(size_t size)
{
    if (size <= 256)
        return size <= 8 ? 0 : (size - 1) / 8;
    if (size <= 1024)
        return 32 + (size - 257) / 64;
    return 44 + (size - 1025) / 256;
}

size_t oSlabPool::blockSizeOf(size_t sizeClass)
{
    if (sizeClass < 32)
        return (sizeClass + 1) * 8;
    if (sizeClass < 44)
        return 256 + (sizeClass - 31) * 64;
    return 1024 + (sizeClass - 43) * 256;
}

size_t oSlabPool::sizeOf(const void *block)
{
    return slabOf(block)->blockSize;
}

void *oSlabPool::takeSmall(size_t size, bool newRegions)
{
    size_t sizeClass = classOf(size);
    Slab *slab = available[sizeClass];
    if (!slab) {
        slab = newSlab(sizeClass, newRegions);
        if (!slab)
            return nullptr;
        makeAvailable(slab);
    }
    char *block = slab->freeBlocks;
    if (block) {
        std::memcpy(&slab->freeBlocks, block, sizeof(char *));
    } else {
        block = slab->uncut;
        slab->uncut += slab->blockSize;
    }
    if (++slab->inUse == slab->capacity)
        makeUnavailable(slab);
    return block;
}

void oSlabPool::giveSmall(Slab *slab, void *block)
{
    char *freed = static_cast<char *>(block);
    std::memcpy(freed, &slab->freeBlocks, sizeof(char *));
    slab->freeBlocks = freed;
    if (slab->inUse-- == slab->capacity)
        makeAvailable(slab);
    if (slab->inUse == 0 && (slab->previous || slab->next)) {
        makeUnavailable(slab);
        slab->next = reserve;
        reserve = slab;
    }
}

bool oSlabPool::owns(const void *address) const
{
    uintptr_t region = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(cRegionBytes - 1);
    if (region == 0 || entries == 0)
        return false;
    // Blocks given back one after another mostly lie in one region: that one needs no search.
    if (region == lastRegionFound)
        return true;
    if (regionOf(regions[placeOf(region)]) != region)
        return false;
    lastRegionFound = region;
    return true;
}

oSlabPool::Slab *oSlabPool::newSlab(size_t sizeClass, bool newRegions)
{
    static_assert(sizeof(Slab) <= cHeadBytes, "a slab's head fits before its first block");
    void *memory = reserve;
    if (reserve) {
        reserve = reserve->next;
    } else {
        if (uncut == regionEnd && !(newRegions && newRegion()))
            return nullptr;
        memory = uncut;
        uncut += cSlabBytes;
    }
    uint32_t blockSize = uint32_t(blockSizeOf(sizeClass));
    return new (memory) Slab{nullptr, nullptr, nullptr, static_cast<char *>(memory) + cHeadBytes, blockSize,
                             uint32_t(sizeClass), 0, uint32_t((cSlabBytes - cHeadBytes) / blockSize)};
}

bool oSlabPool::newRegion()
{
    void *region = systemMemory(cRegionBytes, true);
    if (!region)
        return false;
    if (!remember(reinterpret_cast<uintptr_t>(region))) {
        releaseMemory(region, cRegionBytes);
        return false;
    }
    ++regionsHeld;
    uncut = static_cast<char *>(region);
    regionEnd = uncut + cRegionBytes;
    return true;
}

void *oSlabPool::takeLarge(size_t size)
{
    if (size > UINT32_MAX - cRegionBytes)
        return nullptr;
    size_t bytes = (size + cHeadBytes + cRegionBytes - 1) & ~(cRegionBytes - 1);
    // Filled as it is used: a list that doubles touches half of its new block at first.
    char *memory = static_cast<char *>(systemMemory(bytes, false));
    if (!memory)
        return nullptr;
    // Every region of the block is in the table, so that any address of it is told the pool's.
    for (size_t offset = 0; offset < bytes; offset += cRegionBytes)
        if (!remember(reinterpret_cast<uintptr_t>(memory + offset) | cLargeTag)) {
            for (size_t remembered = 0; remembered < offset; remembered += cRegionBytes)
                forget(reinterpret_cast<uintptr_t>(memory + remembered));
            releaseMemory(memory, bytes);
            return nullptr;
        }
    Slab *head = new (memory) Slab{nullptr, largeBlocks, nullptr, nullptr, uint32_t(bytes - cHeadBytes),
                                    cLargeClass, 1, uint32_t(bytes / cRegionBytes)};
    if (largeBlocks)
        largeBlocks->previous = head;
    largeBlocks = head;
    return memory + cHeadBytes;
}

void oSlabPool::giveLarge(Slab *head)
{
    if (head->previous)
        head->previous->next = head->next;
    else
        largeBlocks = head->next;
    if (head->next)
        head->next->previous = head->previous;
    size_t bytes = size_t(head->capacity) * cRegionBytes;
    char *memory = reinterpret_cast<char *>(head);
    for (size_t offset = 0; offset < bytes; offset += cRegionBytes)
        forget(reinterpret_cast<uintptr_t>(memory + offset));
    // The system may map something else at these addresses now.
    lastRegionFound = 0;
    releaseMemory(memory, bytes);
}

void oSlabPool::makeAvailable(Slab *slab)
{
    Slab *&head = available[slab->sizeClass];
    slab->previous = nullptr;
    slab->next = head;
    if (head)
        head->previous = slab;
    head = slab;
}

void oSlabPool::makeUnavailable(Slab *slab)
{
    if (slab->previous)
        slab->previous->next = slab->next;
    else
        available[slab->sizeClass] = slab->next;
    if (slab->next)
        slab->next->previous = slab->previous;
    slab->previous = slab->next = nullptr;
}

size_t oSlabPool::placeOf(uintptr_t region) const
{
    size_t mask = regionPlaces - 1;
    size_t place = size_t((uint64_t(region / cRegionBytes) * cGolden) >> 32) & mask;
    while (regions[place] != 0 && regionOf(regions[place]) != region)
        place = (place + 1) & mask;
    return place;
}

bool oSlabPool::remember(uintptr_t entry)
{
    if ((entries + 1) * 2 > regionPlaces) {
        size_t places = regionPlaces ? regionPlaces * 2 : 16;
        uintptr_t *grown = static_cast<uintptr_t *>(std::calloc(places, sizeof(uintptr_t)));
        if (!grown)
            return false;
        uintptr_t *old = regions;
        size_t oldPlaces = regionPlaces;
        regions = grown;
        regionPlaces = places;
        for (size_t place = 0; place < oldPlaces; ++place)
            if (old[place])
                regions[placeOf(regionOf(old[place]))] = old[place];
        std::free(old);
    }
    regions[placeOf(regionOf(entry))] = entry;
    ++entries;
    return true;
}

void oSlabPool::forget(uintptr_t region)
{
    size_t mask = regionPlaces - 1;
    size_t place = placeOf(region);
    if (regions[place] == 0)
        return;
    regions[place] = 0;
    --entries;
    // The entries behind it in its run of full places are placed again, so that no search stops
    // at the emptied place short of one of them.
    for (size_t next = (place + 1) & mask; regions[next] != 0; next = (next + 1) & mask) {
        uintptr_t entry = regions[next];
        regions[next] = 0;
        regions[placeOf(regionOf(entry))] = entry;
    }
}
