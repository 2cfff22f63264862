// Small blocks by size class, and large ones as regions of their own, for oMemoryManager. Each
// class cuts slabs of cSlabBytes, aligned to their size, into blocks of one size: a block carries
// no header, and its slab, whose header holds the block size, is its address with the low bits
// cleared. Slabs are cut from regions of cRegionBytes taken from the system, aligned to their size,
// whose addresses the pool keeps in a table, so that any address can be told a pool's block or not
// without reading it. A region has all its pages asked for at once, as huge pages where the system
// has them. A large block is whole regions with a slab's head in front of it; its regions are in
// the table too, and they go back to the system as soon as the block is given back.
//
// Memory: a slab whose last block comes back goes to a reserve that every class takes its next
// slab from, unless it is the only slab of its class with room (a block taken and given back over
// and over then stays in place). Regions go back to the system only with the pool: the pool holds
// at most what its blocks took at their peak, and the memory one transaction frees serves the next,
// whatever sizes it asks for, without the heap or the system being asked again.
//
// Single-threaded, as the engine is: no operation takes a lock.
#ifndef TESSDB_OSLABPOOL_H
#define TESSDB_OSLABPOOL_H

#include <cstddef>
#include <cstdint>

#include "d_Types.h"

class TESSDB_API oSlabPool {
public:
    static constexpr size_t cLargestBlock = 2048;
    static constexpr size_t cSlabBytes = size_t(64) << 10;
    static constexpr size_t cRegionBytes = size_t(2) << 20;
    // Blocks from this size on are whole regions of their own, asked to be backed by huge pages as
    // they are touched: such a block (the list of a transaction of many objects) is filled page
    // after page, and a fault on each page is what filling it costs otherwise.
    static constexpr size_t cLargeBlock = size_t(1) << 20;

    // Holds nothing; a pool with static storage is ready before any constructor of a program runs.
    constexpr oSlabPool() = default;
    // Gives the regions back to the system: every block of the pool ends with it.
    ~oSlabPool();
    oSlabPool(const oSlabPool &) = delete;
    oSlabPool &operator=(const oSlabPool &) = delete;

    // A block of at least size bytes (below 4 GiB), aligned for any type of that size: from a slab
    // up to cLargestBlock, else regions of its own, which a caller asks for from cLargeBlock on.
    // Null when the system has no region to give, or cannot supply the pages of a new slab region.
    void *take(size_t size) { return size > cLargestBlock ? takeLarge(size) : takeSmall(size, true); }
    // A block of up to cLargestBlock bytes from the regions held: null rather than ask for another.
    void *takeHeld(size_t size) { return takeSmall(size, false); }
    // Takes a block of this pool back.
    void give(void *block)
    {
        Slab *slab = slabOf(block);
        if (slab->sizeClass == cLargeClass)
            giveLarge(slab);
        else
            giveSmall(slab, block);
    }
    // Whether the address lies in a block of this pool, read from the table alone (false for null).
    bool owns(const void *address) const;
    // The bytes a block of this pool holds: its class's size, or what its regions hold.
    static size_t sizeOf(const void *block);
    // Regions taken from the system for slabs so far.
    size_t regionCount() const { return regionsHeld; }

#if defined(__linux__)
    // The call that asks the system for every page of a region at once, writable, answering 0 or
    // the error code of its refusal. A region whose pages the system cannot supply (ENOMEM,
    // EFAULT) goes back and take answers null; once the system answers that it does not know the
    // request (EINVAL), the process asks no more and regions serve unfilled. Tests put in a call of
    // their own (null puts the system's own back, and either is asked afresh); answers the one
    // replaced.
    typedef int (*Filler)(void *start, size_t bytes);
    static Filler useFiller(Filler replacement);
#endif

private:
    struct Slab {
        // Neighbours in its class's list of slabs with room, or in the reserve (next only).
        Slab *previous;
        Slab *next;
        // Blocks given back, each holding the address of the next in its first bytes.
        char *freeBlocks;
        // Blocks from here to the end of the slab have never been given out: a slab is touched
        // only as far as it has served.
        char *uncut;
        uint32_t blockSize;
        uint32_t sizeClass;
        uint32_t inUse;
        uint32_t capacity;
    };
    // Block sizes: every 8 bytes up to 256, every 64 bytes up to 1024, then every 256 bytes up to
    // cLargestBlock (a block of a collection's 64 references is 1536 bytes).
    static constexpr size_t cClasses = 32 + (1024 - 256) / 64 + (cLargestBlock - 1024) / 256;
    // A slab's head. Blocks follow it at a multiple of 16, one block size apart: blocks whose size
    // is a multiple of 16 are aligned to 16, the others to 8. A size asked that is a multiple of 16
    // gets such a class, and a type's size is a multiple of its alignment, so that every block is
    // aligned for any type of the size asked.
    static constexpr size_t cHeadBytes = 64;
    // A large block has a slab's head of this class in front of it, which holds its size and the
    // number of its regions; its regions' entries in the table carry the tag.
    static constexpr uint32_t cLargeClass = uint32_t(cClasses);
    static constexpr uintptr_t cLargeTag = 1;
    // The region a table entry stands for, without its tag.
    static uintptr_t regionOf(uintptr_t entry) { return entry & ~cLargeTag; }

    static size_t classOf(size_t size);
    static size_t blockSizeOf(size_t sizeClass);
    static Slab *slabOf(const void *block)
    {
        return reinterpret_cast<Slab *>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(cSlabBytes - 1));
    }

    void *takeSmall(size_t size, bool newRegions);
    // A slab for the class: from the reserve, else cut from the current region or, when allowed,
    // a new one.
    Slab *newSlab(size_t sizeClass, bool newRegions);
    // Takes a new region for cutting; false when the system or the table has no room.
    bool newRegion();
    void *takeLarge(size_t size);
    // give, apart: a large block's way back is not inlined into a small one's.
    void giveSmall(Slab *slab, void *block);
    void giveLarge(Slab *head);
    void makeAvailable(Slab *slab);
    void makeUnavailable(Slab *slab);

    // The table of regions: open addressing, 0 for an empty place, at most half full.
    size_t placeOf(uintptr_t region) const;
    bool remember(uintptr_t entry);
    void forget(uintptr_t region);

    // Per class, the slabs with a free block, linked both ways; the head serves first.
    Slab *available[cClasses] = {};
    // Empty slabs, linked through their next field.
    Slab *reserve = nullptr;
    // The heads of the large blocks, linked both ways.
    Slab *largeBlocks = nullptr;
    // The part of the current region not cut into slabs yet.
    char *uncut = nullptr;
    char *regionEnd = nullptr;
    uintptr_t *regions = nullptr;
    size_t regionPlaces = 0;
    size_t regionsHeld = 0;
    size_t entries = 0;
    // The region owns found last; a large block that goes back makes it forgotten.
    mutable uintptr_t lastRegionFound = 0;
};

#endif
