#include "oMemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "oSlabPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSDB_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSDB_ADDRESS_SANITIZER
#endif
#endif

long oMemoryManager::countdown = -1;
bool oMemoryManager::refusing = false;
long oMemoryManager::refused = 0;
uint64_t oMemoryManager::released = 0;
uint64_t oMemoryManager::shortfalls = 0;

namespace {

#if defined(TESSDB_ADDRESS_SANITIZER)
const bool cPooled = false;
#else
const bool cPooled = true;
#endif

// Built at compile time, so that the first static constructor that allocates finds it ready, and
// never destroyed: static destructors of every file may give blocks back at exit, in any order.
union LastingPool {
    constexpr LastingPool() : pool() {}
    ~LastingPool() {}
    oSlabPool pool;
};

LastingPool lasting;

bool pooled(size_t size)
{
    return cPooled && (size <= oSlabPool::cLargestBlock || size >= oSlabPool::cLargeBlock);
}

bool fromPool(const void *block)
{
    return cPooled && lasting.pool.owns(block);
}

// Whether the system refused the pool a region for slabs, and how many blocks had been given back
// then: a region is asked for again only once memory came back, not at every block that finds no
// slab with room while the system has none to give.
bool regionRefused = false;
uint64_t releasesAtRefusal = 0;

void *poolBlock(size_t size)
{
    if (size > oSlabPool::cLargestBlock)
        return lasting.pool.take(size);
    if (regionRefused) {
        if (releasesAtRefusal == oMemoryManager::releases())
            return lasting.pool.takeHeld(size);
        regionRefused = false;
    }
    void *block = lasting.pool.take(size);
    if (!block) {
        regionRefused = true;
        releasesAtRefusal = oMemoryManager::releases();
    }
    return block;
}

// A block from the pool, or from the C heap for a middle-sized one or when the pool has no region
// to cut.
void *obtain(size_t size)
{
    if (pooled(size))
        if (void *block = poolBlock(size))
            return block;
    return std::malloc(size == 0 ? 1 : size);
}

// A block of the C heap resized: grown to a large block's size it moves to the pool where the C
// heap tells its size (an array that grows by doubling starts in the C heap).
void *resizeInHeap(void *block, size_t size)
{
#if defined(__GLIBC__)
    if (size >= oSlabPool::cLargeBlock && pooled(size))
        if (void *moved = lasting.pool.take(size)) {
            std::memcpy(moved, block, std::min(size, ::malloc_usable_size(block)));
            std::free(block);
            return moved;
        }
#endif
    return std::realloc(block, size == 0 ? 1 : size);
}

} // namespace

inline bool oMemoryManager::refuse()
{
    if (countdown < 0)
        return false;
    if (countdown > 0) {
        --countdown;
        return false;
    }
    // Refusing from now on keeps the countdown at zero.
    if (!refusing)
        countdown = -1;
    ++refused;
    return true;
}

void *oMemoryManager::alloc(size_t size)
{
    return counted(refuse() ? nullptr : obtain(size));
}

void *oMemoryManager::realloc(void *block, size_t size)
{
    return counted(refuse() ? nullptr : resize(block, size));
}

void *oMemoryManager::counted(void *block)
{
    if (!block)
        ++shortfalls;
    return block;
}

void *oMemoryManager::resize(void *block, size_t size)
{
    if (!block)
        return obtain(size);
    if (!fromPool(block))
        return resizeInHeap(block, size);
    size_t held = oSlabPool::sizeOf(block);
    if (size <= held)
        return block;
    void *moved = obtain(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, held);
    lasting.pool.give(block);
    return moved;
}

void oMemoryManager::free(void *block)
{
    if (!block)
        return;
    ++released;
    if (fromPool(block))
        lasting.pool.give(block);
    else
        std::free(block);
}

void oMemoryManager::failAfter(long n)
{
    countdown = n < 0 ? -1 : n;
    refusing = false;
    refused = 0;
}

void oMemoryManager::failFrom(long n)
{
    failAfter(n);
    refusing = n >= 0;
}

bool oMemoryManager::failurePending()
{
    return countdown >= 0;
}
