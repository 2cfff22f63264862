// Compares this engine with SQLite, and with the limit that its mapped records allow, on the
// scenarios of the sample schema.
//
// Usage: tessbench --work DIR [--runs R] [--sizes N,N,...] [--quick] [--csv FILE]
// Every scenario runs in a child process of its own (tessbench --child SYSTEM SCENARIO N DIR), and
// so does the making of the invoices' database (SCENARIO "invoices"), of the small extent's
// (SCENARIO "small-extent") and of the named customers' (SCENARIO "named-customers"): see Driver.h.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "Driver.h"
#include "Files.h"
#include "LimitWorkload.h"
#include "MemoryWatch.h"
#include "Scenarios.h"
#include "SqliteWorkload.h"
#include "TessdbWorkload.h"

oTessel tesselApplication;

namespace {

std::unique_ptr<Workload> workloadFor(const std::string &system)
{
    if (system == "tessdb")
        return std::unique_ptr<Workload>(new TessdbWorkload(TESSBENCH_EMPTY_DATABASE));
    if (system == "limit")
        return std::unique_ptr<Workload>(new LimitWorkload(TESSBENCH_EMPTY_DATABASE));
    if (system == "sqlite")
        return std::unique_ptr<Workload>(new SqliteWorkload(SqliteWorkload::tuned));
    if (system == "sqlite-default")
        return std::unique_ptr<Workload>(new SqliteWorkload(SqliteWorkload::defaults));
    if (system == "sqlite-mmap")
        return std::unique_ptr<Workload>(new SqliteWorkload(SqliteWorkload::mapped));
    throw std::runtime_error("unknown system " + system);
}

// The code a count looks for: the sought one, moved by every update of its database run before.
uint32_t codeSought(size_t index)
{
    uint32_t code = cCodeSought;
    for (size_t earlier = 0; earlier < index; ++earlier)
        if (scenarios()[earlier].action == Action::modify && scenarios()[earlier].data() == scenarios()[index].data())
            code += cCodeShift;
    return code;
}

// Positions 0 to count-1, in order or shuffled the same way in every run.
std::vector<uint32_t> positions(uint32_t count, bool shuffled)
{
    std::vector<uint32_t> all(count);
    std::iota(all.begin(), all.end(), 0u);
    if (shuffled)
        std::shuffle(all.begin(), all.end(), std::mt19937(20240601u));
    return all;
}

// Runs scenario number index on an open database. Everything it needs is made before it is timed.
class Performer {
public:
    Performer(Workload &workload, size_t index, uint32_t size)
        : workload(workload), size(size), action(scenarios()[index].action), soughtCode(codeSought(index))
    {
        if (action == Action::visitInOrder || action == Action::visitAtRandom)
            order = positions(size, action == Action::visitAtRandom);
        if (action == Action::load)
            workload.prepareWalk(size, 0);
        if (action == Action::join || action == Action::visitInOrder || action == Action::visitAtRandom)
            workload.prepareWalk(size / cInvoicesPerCustomer, size);
    }

    uint64_t operator()()
    {
        switch (action) {
        case Action::create:
            return workload.createCustomers(size);
        case Action::count:
            return workload.countCustomersWithCode(soughtCode);
        case Action::load:
            return workload.readAllCustomers();
        case Action::modify:
            return workload.updateAllCustomers();
        case Action::path:
            return workload.countInvoicesOfCode(cCodeSought);
        case Action::join:
            return workload.joinInvoices();
        case Action::visitInOrder:
        case Action::visitAtRandom:
            return workload.visitInvoices(order);
        case Action::countRepeatedly:
            return workload.countRepeatedly(soughtCode, size);
        case Action::sizeRepeatedly:
            return workload.sizeRepeatedly(size);
        case Action::countInTransactions:
            return workload.countInTransactions(soughtCode, size);
        case Action::deleteInTransactions:
            return workload.deleteInTransactions(deletionsAt(size));
        }
        throw std::logic_error("unknown action");
    }

private:
    Workload &workload;
    uint32_t size;
    Action action;
    uint32_t soughtCode;
    std::vector<uint32_t> order;
};

// Times one scenario and prints what the driver reads: its seconds, its result, the heap and
// mapped files held when it started and at their peaks while it ran, the page faults it took and
// the bytes it had written.
template <class Work> void measure(size_t index, MemoryWatch &watch, Work work)
{
    typedef std::chrono::steady_clock Clock;
    // Every page starts clean: one that a run before left dirty would not count when written again.
    ::sync();
    MemoryWatch::Kilobytes start = watch.restart();
    uint64_t faultsBefore = MemoryWatch::pageFaults();
    int64_t writtenBefore = MemoryWatch::writtenBytes();
    Clock::time_point begun = Clock::now();
    uint64_t result = work();
    double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    uint64_t faults = MemoryWatch::pageFaults() - faultsBefore;
    int64_t written = MemoryWatch::writtenBytes() - writtenBefore;
    MemoryWatch::Kilobytes peaks = watch.peaks();
    std::printf("seconds%zu %.9f\nresult%zu %llu\nheapStart%zu %llu\nheap%zu %llu\nmapped%zu %llu\nfaults%zu %llu\n"
                "written%zu %lld\n",
                index, seconds, index, static_cast<unsigned long long>(result), index,
                static_cast<unsigned long long>(start.heap), index, static_cast<unsigned long long>(peaks.heap),
                index, static_cast<unsigned long long>(peaks.mapped), index,
                static_cast<unsigned long long>(faults), index, static_cast<long long>(written));
}

// Reads the open database once, as a running application has: every record of its first class,
// and for the invoices their customers, without making an object; where customers have names,
// one of them too.
void readOnce(Workload &workload, const Scenario &scenario, uint32_t size)
{
    if (scenario.data() == Data::invoices)
        workload.countInvoicesOfCode(cCodeSought);
    else
        workload.countCustomersWithCode(cCodeSought);
    if (scenario.data() == Data::namedCustomers)
        workload.codeOfNamed(customerName(deletionsAt(size)));
}

// Makes the invoices', the small extent's or the named customers' database, or runs one scenario,
// of a system in a database directory (see Driver.h).
void runChild(const std::string &system, const std::string &session, uint32_t size, const std::string &directory)
{
    std::unique_ptr<Workload> workload = workloadFor(system);
    bool invoices = session == Driver::cInvoices;
    bool named = session == Driver::cNamedCustomers;
    if (invoices || named || session == Driver::cSmallExtent) {
        workload->createEmpty(directory);
        workload->open(directory);
        if (invoices)
            workload->createInvoices(size);
        else if (named)
            workload->createNamedCustomers(deletionsAt(size));
        else
            workload->createCustomers(cSmallExtentSize);
        return;
    }
    size_t index = std::stoul(session);
    if (index >= scenarios().size())
        throw std::runtime_error("unknown scenario " + session);
    const Scenario &scenario = scenarios()[index];
    Performer perform(*workload, index, size);
    MemoryWatch watch;
    if (scenario.fresh) {
        measure(index, watch, [&] {
            workload->open(directory);
            return perform();
        });
    } else if (scenario.action == Action::create) {
        workload->createEmpty(directory);
        uint64_t empty = directoryBytes(directory);
        workload->open(directory);
        measure(index, watch, perform);
        std::printf("bytes%zu %llu\n", index, static_cast<unsigned long long>(directoryBytes(directory) - empty));
    } else {
        workload->open(directory);
        readOnce(*workload, scenario, size);
        measure(index, watch, perform);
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
    std::cerr << "Usage: tessbench --work DIR [--runs R] [--sizes N,N,...] [--quick] [--csv FILE]" << std::endl;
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
        std::string csv;
        unsigned runs = 5;
        std::vector<uint32_t> sizes = {10000, 100000, 1000000};
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) {
                // A smoke run: every scenario once, on small databases.
                runs = 1;
                sizes = {1000, 10000};
            } else if (i + 1 == argc) {
                return usage();
            } else if (std::strcmp(argv[i], "--work") == 0) {
                work = argv[++i];
            } else if (std::strcmp(argv[i], "--runs") == 0) {
                runs = unsigned(std::stoul(argv[++i]));
            } else if (std::strcmp(argv[i], "--sizes") == 0) {
                sizes = parseSizes(argv[++i]);
            } else if (std::strcmp(argv[i], "--csv") == 0) {
                csv = argv[++i];
            } else {
                return usage();
            }
        }
        if (work.empty() || runs == 0)
            return usage();
        // A CSV file that cannot be written is told before the runs, not after them.
        if (!csv.empty() && !std::ofstream(csv))
            throw std::runtime_error("cannot write " + csv);
        Driver driver(work, sizes, runs, TessdbWorkload::heldCustomerBytes());
        driver.runAll();
        driver.printTable();
        if (!csv.empty())
            driver.writeCsv(csv);
        return 0;
    } catch (const d_Error &error) {
        std::cerr << "tessbench: database error: " << error.what() << std::endl;
    } catch (const std::exception &error) {
        std::cerr << "tessbench: " << error.what() << std::endl;
    }
    return 1;
}
