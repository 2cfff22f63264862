#include "oMemoryManager.h"

#include <cstdlib>

long oMemoryManager::countdown = -1;

inline bool oMemoryManager::refuse()
{
    return countdown >= 0 && countdown-- == 0;
}

void *oMemoryManager::alloc(size_t size)
{
    if (refuse())
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void *oMemoryManager::realloc(void *block, size_t size)
{
    if (refuse())
        return nullptr;
    return std::realloc(block, size == 0 ? 1 : size);
}

void oMemoryManager::free(void *block)
{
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
