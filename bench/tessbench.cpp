// Compares this engine with SQLite on the scenarios of the sample schema.
//
// Usage: tessbench --work DIR [--runs R] [--sizes N,N,...]
// Every measured run is a child process of its own (tessbench --child SYSTEM ACTION N DIR), so
// that each starts cold and its peak memory is its own.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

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

// Runs one action on a database directory and prints what the driver reads: the seconds of the
// measured part, the scenario's result and, for a new database, the bytes its objects added.
void runChild(const std::string &system, const std::string &action, uint32_t size, const std::string &directory)
{
    std::unique_ptr<Workload> workload = workloadFor(system);
    typedef std::chrono::steady_clock Clock;
    Clock::time_point start;
    uint64_t result = 0;
    uint64_t bytes = 0;
    if (action == "customers" || action == "invoices" || action == "1") {
        workload->createEmpty(directory);
        uint64_t empty = directoryBytes(directory);
        workload->open(directory);
        start = Clock::now();
        result = action == "invoices" ? workload->createInvoices(size) : workload->createCustomers(size);
        bytes = directoryBytes(directory) - empty;
    } else if (action == "6") {
        start = Clock::now();
        workload->open(directory);
        result = workload->countCustomersWithCode(cCodeSought);
    } else {
        workload->open(directory);
        start = Clock::now();
        if (action == "2")
            result = workload->countCustomersWithCode(cCodeSought);
        else if (action == "3")
            result = workload->readAllCustomers();
        else if (action == "4")
            result = workload->countInvoicesOfCode(cCodeSought);
        else if (action == "5")
            result = workload->updateAllCustomers();
        else
            throw std::runtime_error("unknown action " + action);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("seconds %.9f\nresult %llu\nbytes %llu\n", seconds, static_cast<unsigned long long>(result),
                static_cast<unsigned long long>(bytes));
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
