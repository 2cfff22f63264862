#include "Driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"

namespace fs = std::filesystem;

namespace {

const char *const cScenarioNames[Driver::cScenarios] = {
    "1 create, commit",
    "2 count code = K",
    "3 select, load each",
    "4 path code = K",
    "5 load, modify, commit",
    "6 reopen, count",
};

// Sizes from this one on must not be slower than SQLite.
const uint32_t cRatioTargetFrom = 100000;
const double cRatioTarget = 1.0;
const double cScalingTarget = 1.5;
const double cPeakTargetMegabytes = 600;

// The objects a scenario's time is shared by: invoices in the path scenario, customers elsewhere.
double perObjectMicroseconds(double seconds, uint32_t size)
{
    return seconds * 1e6 / size;
}

template <class T> T middleOf(std::vector<T> values)
{
    if (values.empty())
        return T();
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Touches every page of a new anonymous mapping once: the cost of memory that a process has not
// used before, which every object, image and record of a large transaction pays.
double timeFreshPages()
{
    const size_t length = 64u << 20;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    void *memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 0;
    volatile char *bytes = static_cast<char *>(memory);
    auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < length; at += page)
        bytes[at] = 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::munmap(memory, length);
    return seconds * 1e6 / double(length / page);
}

} // namespace

bool Driver::Key::operator<(const Key &other) const
{
    if (scenario != other.scenario)
        return scenario < other.scenario;
    if (size != other.size)
        return size < other.size;
    return system < other.system;
}

const std::vector<std::string> &Driver::systems()
{
    static const std::vector<std::string> all = {"tessdb", "sqlite", "sqlite-default"};
    return all;
}

Driver::Driver(const std::string &workDirectory, const std::vector<uint32_t> &sizes, unsigned runs)
    : work(workDirectory), sizes(sizes), runs(runs)
{
}

Driver::Report Driver::runChild(const std::string &system, const std::string &session, uint32_t size,
                                const std::string &directory) const
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("no pipe");
    std::string count = std::to_string(size);
    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("no child process");
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::close(channel[1]);
        const char *arguments[] = {"tessbench", "--child", system.c_str(), session.c_str(), count.c_str(),
                                   directory.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char *const *>(arguments));
        std::_Exit(127);
    }
    ::close(channel[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(system + " " + session + " " + count + " failed");
    Report report;
    std::istringstream lines(output);
    std::string name;
    double value;
    while (lines >> name >> value)
        report[name] = value;
    return report;
}

void Driver::record(const Report &report, uint32_t size, const std::string &system)
{
    for (unsigned scenario = 1; scenario <= cScenarios; ++scenario) {
        std::string number = std::to_string(scenario);
        auto seconds = report.find("seconds" + number);
        if (seconds == report.end())
            continue;
        Runs &runs = measured[Key{scenario, size, system}];
        runs.seconds.push_back(seconds->second);
        runs.results.push_back(uint64_t(report.at("result" + number)));
        runs.faults.push_back(report.at("faults" + number));
        auto peak = report.find("peak" + number);
        if (peak != report.end())
            runs.peakKilobytes.push_back(peak->second);
        auto bytes = report.find("bytes" + number);
        if (bytes != report.end())
            runs.bytes = uint64_t(bytes->second);
    }
}

void Driver::runAll()
{
    freshPageMicroseconds = timeFreshPages();
    for (uint32_t size : sizes) {
        std::cerr << "N = " << size << ", run" << std::flush;
        for (unsigned run = 1; run <= runs; ++run) {
            std::cerr << " " << run << std::flush;
            // The systems take turns, so that a slow spell of the machine falls on all of them.
            for (const std::string &system : systems()) {
                std::string customers = work + "/" + system + "-customers";
                std::string invoices = work + "/" + system + "-invoices";
                makeEmptyDirectory(customers);
                makeEmptyDirectory(invoices);
                record(runChild(system, "session", size, customers), size, system);
                record(runChild(system, "paths", size, invoices), size, system);
                record(runChild(system, "reopen", size, customers), size, system);
                fs::remove_all(customers);
                fs::remove_all(invoices);
            }
        }
        std::cerr << std::endl;
    }
}

double Driver::median(const Key &key) const
{
    return middleOf(measured.at(key).seconds);
}

double Driver::medianFaults(const Key &key) const
{
    return middleOf(measured.at(key).faults);
}

double Driver::medianPeak(uint32_t size, const std::string &system) const
{
    return middleOf(measured.at(Key{1, size, system}).peakKilobytes);
}

bool Driver::resultsAgree(unsigned scenario, uint32_t size) const
{
    uint64_t own = measured.at(Key{scenario, size, "tessdb"}).results.front();
    for (const std::string &system : systems())
        for (uint64_t result : measured.at(Key{scenario, size, system}).results)
            if (result != own)
                return false;
    return true;
}

void Driver::printTable() const
{
    std::printf("\nMedian of %u runs per cell; times in milliseconds. Scenarios 1, 2, 3 and 5 run in turn in one\n"
                "process on one database, 4 in a process of its own, 6 in a new process on the database of 5.\n",
                runs);
    std::printf("ratio = tessdb / SQLite (journal_mode=OFF, synchronous=OFF); SQLite default settings for reference.\n\n");
    std::printf("%-24s %9s %11s %11s %7s %14s %12s  %s\n", "scenario", "N", "tessdb", "SQLite", "ratio",
                "SQLite default", "tessdb us/obj", "results");
    bool ratiosMet = true;
    bool ratiosTargeted = false;
    for (unsigned scenario = 1; scenario <= cScenarios; ++scenario)
        for (uint32_t size : sizes) {
            double own = median(Key{scenario, size, "tessdb"});
            double sqlite = median(Key{scenario, size, "sqlite"});
            double plain = median(Key{scenario, size, "sqlite-default"});
            double ratio = own / sqlite;
            if (size >= cRatioTargetFrom) {
                ratiosTargeted = true;
                ratiosMet = ratiosMet && ratio <= cRatioTarget;
            }
            std::printf("%-24s %9u %11.2f %11.2f %7.2f %14.2f %12.3f  %s\n", cScenarioNames[scenario - 1], size,
                        own * 1e3, sqlite * 1e3, ratio, plain * 1e3, perObjectMicroseconds(own, size),
                        resultsAgree(scenario, size) ? "agree" : "DIFFER");
        }

    uint32_t smallest = sizes.front();
    uint32_t largest = sizes.back();
    bool scalingMet = true;
    std::printf("\nTime per object of tessdb at N = %u against N = %u (target <= %.1f):\n", largest, smallest,
                cScalingTarget);
    for (unsigned scenario = 1; scenario <= cScenarios; ++scenario) {
        double growth = perObjectMicroseconds(median(Key{scenario, largest, "tessdb"}), largest) /
                        perObjectMicroseconds(median(Key{scenario, smallest, "tessdb"}), smallest);
        if (growth > cScalingTarget)
            scalingMet = false;
        std::printf("  %-24s %6.2f\n", cScenarioNames[scenario - 1], growth);
    }

    std::printf("\nScenario 1: peak memory of the process when it has committed (median, MB), and database bytes\n");
    std::printf("per object");
    std::printf(" (growth of the database files over the empty database, divided by N):\n");
    std::printf("%9s %12s %12s %16s %16s\n", "N", "tessdb MB", "SQLite MB", "tessdb B/obj", "SQLite B/obj");
    double largestPeak = 0;
    for (uint32_t size : sizes) {
        double ownPeak = medianPeak(size, "tessdb") / 1024.0;
        if (size == largest)
            largestPeak = ownPeak;
        std::printf("%9u %12.1f %12.1f %16.1f %16.1f\n", size, ownPeak, medianPeak(size, "sqlite") / 1024.0,
                    double(measured.at(Key{1, size, "tessdb"}).bytes) / size,
                    double(measured.at(Key{1, size, "sqlite"}).bytes) / size);
    }

    std::printf("\nPages each process was given (minor page faults) per object at N = %u, median; the first touch\n"
                "of a fresh 4 KiB page took %.1f us on this machine:\n",
                largest, freshPageMicroseconds);
    std::printf("  %-24s %12s %12s\n", "scenario", "tessdb", "SQLite");
    for (unsigned scenario = 1; scenario <= cScenarios; ++scenario)
        std::printf("  %-24s %12.4f %12.4f\n", cScenarioNames[scenario - 1],
                    medianFaults(Key{scenario, largest, "tessdb"}) / largest,
                    medianFaults(Key{scenario, largest, "sqlite"}) / largest);

    std::printf("\nTargets:\n");
    std::printf("  tessdb at most SQLite's time from N = %u on: %s\n", cRatioTargetFrom,
                !ratiosTargeted ? "no such size run" : ratiosMet ? "met" : "NOT met");
    std::printf("  time per object within %.1fx from N = %u to N = %u: %s\n", cScalingTarget, smallest, largest,
                scalingMet ? "met" : "NOT met");
    std::printf("  peak memory of scenario 1 at N = %u under %.0f MB: %s\n", largest, cPeakTargetMegabytes,
                largestPeak < cPeakTargetMegabytes ? "met" : "NOT met");
}
