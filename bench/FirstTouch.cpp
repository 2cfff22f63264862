/*
 * Times the first write to each page of fresh anonymous memory: each probe maps 32 MiB, writes one
 * byte per page, then unmaps it.
 */
#include "FirstTouch.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const size_t cProbeBytes = size_t(32) << 20;
const int cProbes = 5;

double probe(size_t pageBytes)
{
    void *region = ::mmap(nullptr, cProbeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        throw std::runtime_error("no memory for the first-touch probe");
    // volatile: each page must be written, in order, and not merged into one fill.
    volatile char *bytes = static_cast<char *>(region);
    auto begun = std::chrono::steady_clock::now();
    for (size_t offset = 0; offset < cProbeBytes; offset += pageBytes)
        bytes[offset] = 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    ::munmap(region, cProbeBytes);
    // With 4096-byte pages the probe touches 8192 pages, so 0.04 seconds gives about 4.9
    // microseconds per page.
    return seconds * 1e6 / double(cProbeBytes / pageBytes);
}

} // namespace

FirstTouch measureFirstTouch()
{
    size_t pageBytes = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<double> probes;
    for (int i = 0; i < cProbes; ++i)
        probes.push_back(probe(pageBytes));
    std::sort(probes.begin(), probes.end());
    // Of the five sorted probes, index 2 is the median.
    return FirstTouch{pageBytes, probes[probes.size() / 2]};
}
