// Watches the memory of this process from a thread of its own: its resident pages, split into
// anonymous ones (the heap, with the stacks) and those of mapped files, and the peak of each since
// the last restart. Sampling every millisecond catches the plateaus a scenario builds up.
#ifndef TESSBENCH_MEMORYWATCH_H
#define TESSBENCH_MEMORYWATCH_H

#include <atomic>
#include <cstdint>
#include <thread>

class MemoryWatch {
public:
    struct Kilobytes {
        uint64_t heap;
        uint64_t mapped;
    };

    MemoryWatch();
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch &) = delete;
    MemoryWatch &operator=(const MemoryWatch &) = delete;

    // Starts new peaks from what the process holds now, and answers that.
    Kilobytes restart();
    // The peaks since the last restart, what the process holds now included.
    Kilobytes peaks();
    // Page faults of this process so far, minor and major: each first touch of a page of new
    // memory, or of a mapped file's page not yet in the process's page tables, is one.
    static uint64_t pageFaults();
    // Bytes of the page cache this process has dirtied so far, through write calls and through
    // shared mappings alike (a page counts when it turns dirty), less those a truncation by it
    // dropped before they were written back: what it has the disk write. 0 where the system does
    // not count them.
    static int64_t writtenBytes();

private:
    static Kilobytes now();
    void take(const Kilobytes &sample);

    std::atomic<uint64_t> peakHeap;
    std::atomic<uint64_t> peakMapped;
    std::atomic<bool> stopping;
    std::thread sampler;
};

#endif
