// Runs the scenarios of every system in child processes, a number of times per size, and prints
// the medians side by side with the targets this engine is held to.
//
// One run of a system is a session on a new customers' database (its scenarios in table order), a
// session on a new invoices' database, and then a new process per fresh scenario, each opening the
// database that the sessions left.
#ifndef TESSBENCH_DRIVER_H
#define TESSBENCH_DRIVER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Driver {
public:
    // The two sessions of a run; a fresh process is named by its scenario's number.
    static const char *const cCustomers;
    static const char *const cInvoices;

    // heldCustomerBytes: what a loaded customer may take of the heap (the heap target).
    Driver(const std::string &workDirectory, const std::vector<uint32_t> &sizes, unsigned runs,
           uint64_t heldCustomerBytes);

    void runAll();
    void printTable() const;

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
        std::vector<uint64_t> results;
        uint64_t bytes = 0;
    };
    typedef std::map<std::string, double> Report;

    // Runs a child process and answers the named values it printed.
    Report runChild(const std::string &system, const std::string &session, uint32_t size,
                    const std::string &directory) const;
    void record(const Report &report, uint32_t size, const std::string &system);
    // The runs of a system in a scenario; null for a system the scenario does not compare.
    const Runs *runsOf(size_t scenario, uint32_t size, const std::string &system) const;
    double seconds(size_t scenario, uint32_t size, const std::string &system) const;
    // The best of the SQLite settings.
    double bestSqlite(size_t scenario, uint32_t size) const;
    bool resultsAgree(size_t scenario, uint32_t size) const;
    // Median bytes of heap per object that the scenario added to what the process held.
    double heapPerObject(size_t scenario, uint32_t size, const std::string &system) const;

    void printScenarios() const;
    void printScaling() const;
    void printMemory() const;

    std::string work;
    std::vector<uint32_t> sizes;
    unsigned runs;
    uint64_t heldCustomerBytes;
    std::map<Key, Runs> measured;
};

#endif
