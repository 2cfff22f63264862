// The one gateway to the C heap for engine memory (buffers, array slots, persistent objects).
#ifndef TESSDB_OMEMORYMANAGER_H
#define TESSDB_OMEMORYMANAGER_H

#include <cstddef>

#include "d_Types.h"

class TESSDB_API oMemoryManager {
public:
    // Each answers null when the heap cannot serve the request; a failed realloc keeps the block.
    static void *alloc(size_t size);
    static void *realloc(void *block, size_t size);
    static void free(void *block);
};

#endif
