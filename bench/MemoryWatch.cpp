/*
 * Samples /proc/self/statm from a thread that the constructor starts, once a millisecond, and
 * raises two atomic peaks: anonymous resident kilobytes and file-shared resident kilobytes.
 * restart sets both peaks to a fresh sample, and peaks takes one more sample before reading them.
 * Page faults come from getrusage and written bytes from /proc/self/io; both are read on demand,
 * apart from the thread.
 */
#include "MemoryWatch.h"

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A lock-free maximum. On failure compare_exchange_weak reloads seen, so the loop ends once the
// stored peak is at least value, whichever thread raised it. A spurious failure just retries.
void raiseTo(std::atomic<uint64_t> &peak, uint64_t value)
{
    uint64_t seen = peak.load();
    while (value > seen && !peak.compare_exchange_weak(seen, value)) {
    }
}

} // namespace

MemoryWatch::MemoryWatch() : peakHeap(0), peakMapped(0), stopping(false)
{
    // Runs before the sampler exists, so its plain stores race with no take.
    restart();
    sampler = std::thread([this] {
        while (!stopping.load()) {
            take(now());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

MemoryWatch::~MemoryWatch()
{
    // The sampler sees the flag within one sleep of about a millisecond, so the join waits at most
    // that long plus one sample.
    stopping = true;
    sampler.join();
}

MemoryWatch::Kilobytes MemoryWatch::now()
{
    // Pages resident, and of those the ones shared with a file (mapped files and shared memory).
    unsigned long size = 0, resident = 0, shared = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        // An unreadable file or fewer than three fields leaves a zero sample, and raiseTo never
        // lets that lower a peak.
        if (std::fscanf(statm, "%lu %lu %lu", &size, &resident, &shared) != 3)
            resident = shared = 0;
        std::fclose(statm);
    }
    uint64_t pageKilobytes = uint64_t(::sysconf(_SC_PAGESIZE)) / 1024;
    // With 4096-byte pages each page is 4 kB: resident 1000 and shared 300 give heap 2800 and
    // mapped 1200.
    return Kilobytes{(resident - shared) * pageKilobytes, shared * pageKilobytes};
}

void MemoryWatch::take(const Kilobytes &sample)
{
    raiseTo(peakHeap, sample.heap);
    raiseTo(peakMapped, sample.mapped);
}

MemoryWatch::Kilobytes MemoryWatch::restart()
{
    Kilobytes current = now();
    peakHeap = current.heap;
    peakMapped = current.mapped;
    return current;
}

MemoryWatch::Kilobytes MemoryWatch::peaks()
{
    take(now());
    return Kilobytes{peakHeap.load(), peakMapped.load()};
}

uint64_t MemoryWatch::pageFaults()
{
    struct rusage usage;
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return uint64_t(usage.ru_minflt) + uint64_t(usage.ru_majflt);
}

int64_t MemoryWatch::writtenBytes()
{
    long long written = 0, cancelled = 0;
    if (std::FILE *io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io)) {
            // Each line is tried against both formats, and sscanf leaves the variable untouched
            // when the prefix differs. If the file is missing, both stay 0 and the answer is 0.
            std::sscanf(line, "write_bytes: %lld", &written);
            std::sscanf(line, "cancelled_write_bytes: %lld", &cancelled);
        }
        std::fclose(io);
    }
    return written - cancelled;
}
