#include "oMemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "oSlabPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSDB_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSDB_ADDRESS_SANITIZER
#endif
#endif

long oMemoryManager::countdown = -1;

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
    return cPooled && size <= oSlabPool::cLargestBlock;
}

bool fromPool(const void *block)
{
    return cPooled && lasting.pool.owns(block);
}

// A block from the pool, or from the C heap for a large one or when the pool has no region to cut.
void *obtain(size_t size)
{
    if (pooled(size))
        if (void *block = lasting.pool.take(size))
            return block;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

inline bool oMemoryManager::refuse()
{
    return countdown >= 0 && countdown-- == 0;
}

void *oMemoryManager::alloc(size_t size)
{
    if (refuse())
        return nullptr;
    return obtain(size);
}

void *oMemoryManager::realloc(void *block, size_t size)
{
    if (refuse())
        return nullptr;
    if (!block)
        return obtain(size);
    if (!fromPool(block))
        return std::realloc(block, size == 0 ? 1 : size);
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
    if (fromPool(block))
        lasting.pool.give(block);
    else
        std::free(block);
}

void oMemoryManager::failAfter(long n)
{
    countdown = n < 0 ? -1 : n;
}

bool oMemoryManager::failurePending()
{
    return countdown >= 0;
}
