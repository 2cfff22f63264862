// Compares this engine with SQLite on the scenarios of the sample schema.
//
// Usage: tessbench --work DIR [--runs R] [--sizes N,N,...]
// The scenarios run in child processes (tessbench --child SYSTEM SESSION N DIR), so that a reopened
// database starts cold and each process's peak memory is its own.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>

#include "Driver.h"
#include "Files.h"
#include "SqliteWorkload.h"
#include "TessdbWorkload.h"

oTessel tesselApplication;

namespace {

std::unique_ptr<Workload> workloadFor(const std::string &system)
{
    if (system == "tessdb")
        return std::unique_ptr<Workload>(new TessdbWorkload(TESSBENCH_EMPTY_DATABASE));
    if (system == "sqlite" || system == "sqlite-default")
        return std::unique_ptr<Workload>(new SqliteWorkload(system == "sqlite"));
    throw std::runtime_error("unknown system " + system);
}

// Pages this process has been given so far: each minor fault maps a fresh or newly mapped page.
long minorFaults()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times one scenario and prints what the driver reads: its seconds, its result and its faults.
template <class Work> void measure(unsigned scenario, Work work)
{
    typedef std::chrono::steady_clock Clock;
    long faults = minorFaults();
    Clock::time_point start = Clock::now();
    uint64_t result = work();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    faults = minorFaults() - faults;
    std::printf("seconds%u %.9f\nresult%u %llu\nfaults%u %ld\n", scenario, seconds, scenario,
                static_cast<unsigned long long>(result), scenario, faults);
}

// The most memory this process has held so far, in kilobytes.
long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Runs one session of a system on a database directory (see Driver.h).
void runChild(const std::string &system, const std::string &session, uint32_t size, const std::string &directory)
{
    std::unique_ptr<Workload> workload = workloadFor(system);
    if (session == "session") {
        workload->createEmpty(directory);
        uint64_t empty = directoryBytes(directory);
        workload->open(directory);
        measure(1, [&] { return workload->createCustomers(size); });
        std::printf("peak1 %ld\nbytes1 %llu\n", peakKilobytes(),
                    static_cast<unsigned long long>(directoryBytes(directory) - empty));
        measure(2, [&] { return workload->countCustomersWithCode(cCodeSought); });
        measure(3, [&] { return workload->readAllCustomers(); });
        measure(5, [&] { return workload->updateAllCustomers(); });
    } else if (session == "paths") {
        workload->createEmpty(directory);
        workload->open(directory);
        workload->createInvoices(size);
        measure(4, [&] { return workload->countInvoicesOfCode(cCodeSought); });
    } else if (session == "reopen") {
        measure(6, [&] {
            workload->open(directory);
            return workload->countCustomersWithCode(cCodeSought);
        });
    } else {
        throw std::runtime_error("unknown session " + session);
    }
}

std::vector<uint32_t> parseSizes(const char *text)
{
    std::vector<uint32_t> sizes;
    std::istringstream list(text);
    std::string size;
    while (std::getline(list, size, ','))
        sizes.push_back(uint32_t(std::stoul(size)));
    if (sizes.empty())
        throw std::runtime_error("no sizes");
    return sizes;
}

int usage()
{
    std::cerr << "Usage: tessbench --work DIR [--runs R] [--sizes N,N,...]" << std::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc == 6 && std::strcmp(argv[1], "--child") == 0) {
            runChild(argv[2], argv[3], uint32_t(std::stoul(argv[4])), argv[5]);
            return 0;
        }
        std::string work;
        unsigned runs = 5;
        std::vector<uint32_t> sizes = {10000, 100000, 1000000};
        for (int i = 1; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--work") == 0)
                work = argv[i + 1];
            else if (std::strcmp(argv[i], "--runs") == 0)
                runs = unsigned(std::stoul(argv[i + 1]));
            else if (std::strcmp(argv[i], "--sizes") == 0)
                sizes = parseSizes(argv[i + 1]);
            else
                return usage();
        }
        if (work.empty() || argc % 2 == 0 || runs == 0)
            return usage();
        Driver driver(work, sizes, runs);
        driver.runAll();
        driver.printTable();
        return 0;
    } catch (const d_Error &error) {
        std::cerr << "tessbench: database error: " << error.what() << std::endl;
    } catch (const std::exception &error) {
        std::cerr << "tessbench: " << error.what() << std::endl;
    }
    return 1;
}
