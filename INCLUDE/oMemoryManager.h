// The one gateway to the C heap for engine memory (buffers, array slots, persistent objects).
// Blocks of up to oSlabPool::cLargestBlock bytes come from the size-class slabs of one pool that
// lasts as long as the process, and blocks from oSlabPool::cLargeBlock bytes on are its regions of
// their own; the ones between come from the C heap. A build with AddressSanitizer takes every
// block from the C heap, so that the sanitizer sees each one on its own. Single-threaded, as the
// engine is: no operation takes a lock.
#ifndef TESSDB_OMEMORYMANAGER_H
#define TESSDB_OMEMORYMANAGER_H

#include <cstddef>

#include "d_Types.h"

class TESSDB_API oMemoryManager {
public:
    // Each answers null when the heap cannot serve the request; a failed realloc keeps the block.
    // A block from any of them, of any size, may be resized or freed by the others.
    static void *alloc(size_t size);
    static void *realloc(void *block, size_t size);
    static void free(void *block);

    // How many blocks were given back so far: a caller refused memory asks again only once this
    // has changed.
    static uint64_t releases() { return released; }
    // How many requests answered null so far, the switch's refusals among them: a caller whose
    // work failed tells by a change whether memory was what it lacked.
    static uint64_t shortages() { return shortfalls; }

    // For tests of the paths that exhaustion takes: after n more allocations (or reallocations)
    // succeed, the next one answers null, once; a negative n turns the switch off, as it is at
    // start. While off it costs each allocation one test.
    static void failAfter(long n);
    // The same, but every allocation from then on answers null until the switch is turned off.
    static void failFrom(long n);
    // Whether the switch still waits for the allocation it is to refuse.
    static bool failurePending();
    // Allocations the switch refused since it was last set.
    static long refusals() { return refused; }

private:
    // Whether the switch refuses this allocation.
    static bool refuse();
    static void *resize(void *block, size_t size);
    // The block, a null one counted as a shortage.
    static void *counted(void *block);

    static long countdown;
    static bool refusing;
    static long refused;
    static uint64_t released;
    static uint64_t shortfalls;
};

#endif
