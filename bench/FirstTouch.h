// What a first touch of a new page of memory costs on this machine: the figure that moves most
// from one machine to another (virtual machines often pay many times what bare metal does) and
// that every scenario making new objects pays once per page it takes from the system.
#ifndef TESSBENCH_FIRSTTOUCH_H
#define TESSBENCH_FIRSTTOUCH_H

#include <cstddef>

struct FirstTouch {
    size_t pageBytes;
    // Microseconds per page: the median of several probes, each writing one byte into every page
    // of fresh anonymous memory.
    double microseconds;
};

FirstTouch measureFirstTouch();

#endif
