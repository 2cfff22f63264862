#include "oMemoryManager.h"

#include <cstdlib>

void *oMemoryManager::alloc(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void *oMemoryManager::realloc(void *block, size_t size)
{
    return std::realloc(block, size == 0 ? 1 : size);
}

void oMemoryManager::free(void *block)
{
    std::free(block);
}
