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

private:
    static Kilobytes now();
    void take(const Kilobytes &sample);

    std::atomic<uint64_t> peakHeap;
    std::atomic<uint64_t> peakMapped;
    std::atomic<bool> stopping;
    std::thread sampler;
};

#endif
