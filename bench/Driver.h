// Runs the scenarios of every system in child processes, a number of times per size, and prints
// the medians side by side.
//
// One run of a system is three processes: a session that creates a database and runs scenarios
// 1, 2, 3 and 5 on it in turn; a session that creates the invoices of the path scenario and runs
// scenario 4; and a process that reopens the first database and runs scenario 6.
#ifndef TESSBENCH_DRIVER_H
#define TESSBENCH_DRIVER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Driver {
public:
    Driver(const std::string &workDirectory, const std::vector<uint32_t> &sizes, unsigned runs);

    void runAll();
    void printTable() const;

    // The systems compared, in the order of the table's columns.
    static const std::vector<std::string> &systems();
    static const unsigned cScenarios = 6;

private:
    struct Key {
        unsigned scenario;
        uint32_t size;
        std::string system;
        bool operator<(const Key &other) const;
    };
    // What the runs of one scenario reported.
    struct Runs {
        std::vector<double> seconds;
        std::vector<double> faults;
        std::vector<double> peakKilobytes;
        std::vector<uint64_t> results;
        uint64_t bytes = 0;
    };
    typedef std::map<std::string, double> Report;

    // Runs a child process and answers the named values it printed.
    Report runChild(const std::string &system, const std::string &session, uint32_t size,
                    const std::string &directory) const;
    void record(const Report &report, uint32_t size, const std::string &system);
    double median(const Key &key) const;
    double medianFaults(const Key &key) const;
    double medianPeak(uint32_t size, const std::string &system) const;
    bool resultsAgree(unsigned scenario, uint32_t size) const;

    std::string work;
    std::vector<uint32_t> sizes;
    unsigned runs;
    std::map<Key, Runs> measured;
    // What the first touch of a fresh page of memory costs on this machine, in microseconds.
    double freshPageMicroseconds = 0;
};

#endif
