// Runs the scenarios of every system in child processes, a number of times per size, and prints
// the medians side by side with the targets this engine is held to.
//
// One run of a system makes one database of each kind (Data), then runs each scenario in
// table order in a new process of its own, on the database the scenarios before it left. Creating
// starts in a process that has opened the empty database; a "reopen" scenario's time includes the
// opening; every other scenario starts in a process that has opened its database and read it once
// (see readOnce in tessbench.cpp), as a running application has.
//
// A process of its own per scenario is how every system starts from the same heap: the one that
// opening leaves. Run one after another in one process, each system would meet the heap its own
// earlier scenarios left (this engine keeps what a transaction took for the next one, the C heap
// keeps or returns memory by rules of its own), and a heap grown ahead by the benchmark would serve
// only a system that takes its memory from malloc. So each row's page faults are the ones its own
// work takes.
#ifndef TESSBENCH_DRIVER_H
#define TESSBENCH_DRIVER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FirstTouch.h"

class Driver {
public:
    // The children that make the invoices' database, the small extent's and the named customers';
    // a scenario's child is named by its number.
    static const char *const cInvoices;
    static const char *const cSmallExtent;
    static const char *const cNamedCustomers;

    // heldCustomerBytes: what a loaded customer may take of the heap (the heap target).
    Driver(const std::string &workDirectory, const std::vector<uint32_t> &sizes, unsigned runs,
           uint64_t heldCustomerBytes);

    // Measures the cost of a first touch of a page, prints it, then runs every system; throws when
    // a system's result differs from this engine's.
    void runAll();
    void printTable() const;
    // The table for plots and scripts: a header row, then one row per scenario and size.
    void writeCsv(const std::string &path) const;

private:
    struct Key {
        size_t scenario;
        uint32_t size;
        std::string system;
        bool operator<(const Key &other) const;
    };
    // What the runs of one scenario reported; memory in kilobytes.
    struct Runs {
        std::vector<double> seconds;
        std::vector<double> heapStart;
        std::vector<double> heap;
        std::vector<double> mapped;
        std::vector<double> faults;
        std::vector<double> written;
        std::vector<uint64_t> results;
        uint64_t bytes = 0;
    };
    // One row of the table, as the printed table and the CSV file show it.
    struct Row {
        std::string sqlite;
        double own;
        double limit;
        double bestSqlite;
        double ownFaults;
        double sqliteFaults;
        double ownHeap;
        std::string verdict;
    };
    typedef std::map<std::string, double> Report;

    // Runs a child process and answers the named values it printed.
    Report runChild(const std::string &system, const std::string &session, uint32_t size,
                    const std::string &directory) const;
    void record(const Report &report, uint32_t size, const std::string &system);
    // Throws unless every system's last run of each scenario at the size answered this engine's.
    void checkResults(uint32_t size) const;
    // The runs of a system in a scenario; null for a system the scenario does not compare.
    const Runs *runsOf(size_t scenario, uint32_t size, const std::string &system) const;
    double seconds(size_t scenario, uint32_t size, const std::string &system) const;
    // The SQLite setting with the shortest time.
    const std::string &bestSqlite(size_t scenario, uint32_t size) const;
    // Medians per object of the size: heap bytes that the scenario added to what the process held,
    // and a count of the runs (Runs::faults, Runs::written).
    double heapPerObject(size_t scenario, uint32_t size, const std::string &system) const;
    double perObject(size_t scenario, uint32_t size, const std::string &system,
                     std::vector<double> Runs::*counted) const;
    Row row(size_t scenario, uint32_t size) const;

    void printScenarios() const;
    void printScaling() const;
    void printMemory() const;

    std::string work;
    std::vector<uint32_t> sizes;
    unsigned runs;
    uint64_t heldCustomerBytes;
    FirstTouch firstTouch;
    std::map<Key, Runs> measured;
};

#endif
