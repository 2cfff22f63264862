// Runs every scenario of every system in child processes of its own, a number of times per size,
// and prints the medians side by side.
#ifndef TESSBENCH_DRIVER_H
#define TESSBENCH_DRIVER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What one child process reports of one run.
struct RunReport {
    double seconds = 0;
    uint64_t result = 0;
    uint64_t bytes = 0;
    long peakKilobytes = 0;
};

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

    RunReport runChild(const std::string &system, const std::string &action, uint32_t size,
                       const std::string &directory) const;
    void prepareFixtures(uint32_t size);
    // The directory a run works in; a writing run gets a fresh one.
    std::string runDirectory(unsigned scenario, uint32_t size, const std::string &system) const;
    std::string fixture(const std::string &kind, uint32_t size, const std::string &system) const;

    double median(const Key &key) const;
    long medianPeak(const Key &key) const;
    bool resultsAgree(unsigned scenario, uint32_t size) const;

    std::string work;
    std::vector<uint32_t> sizes;
    unsigned runs;
    std::map<Key, std::vector<RunReport>> reports;
};

#endif
