#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>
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

// The system whose fixtures a system reads: SQLite's settings do not change its files.
std::string fixtureSystem(const std::string &system)
{
    return system == "tessdb" ? system : "sqlite";
}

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

RunReport Driver::runChild(const std::string &system, const std::string &action, uint32_t size,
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
        const char *arguments[] = {"tessbench", "--child", system.c_str(), action.c_str(), count.c_str(),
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
    struct rusage usage = {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(system + " " + action + " " + count + " failed");
    RunReport report;
    std::istringstream lines(output);
    std::string name;
    while (lines >> name) {
        if (name == "seconds")
            lines >> report.seconds;
        else if (name == "result")
            lines >> report.result;
        else if (name == "bytes")
            lines >> report.bytes;
    }
    report.peakKilobytes = usage.ru_maxrss;
    return report;
}

std::string Driver::fixture(const std::string &kind, uint32_t size, const std::string &system) const
{
    return work + "/fixtures/" + fixtureSystem(system) + "-" + kind + "-" + std::to_string(size);
}

void Driver::prepareFixtures(uint32_t size)
{
    for (const std::string &system : {std::string("tessdb"), std::string("sqlite")})
        for (const std::string &kind : {std::string("customers"), std::string("invoices")}) {
            std::string directory = fixture(kind, size, system);
            fs::create_directories(directory);
            runChild(system, kind, size, directory);
        }
}

std::string Driver::runDirectory(unsigned scenario, uint32_t size, const std::string &system) const
{
    std::string fresh = work + "/run";
    switch (scenario) {
    case 1:
        fs::remove_all(fresh);
        fs::create_directories(fresh);
        return fresh;
    case 4:
        return fixture("invoices", size, system);
    case 5:
        copyDirectory(fixture("customers", size, system), fresh);
        return fresh;
    default:
        return fixture("customers", size, system);
    }
}

void Driver::runAll()
{
    for (uint32_t size : sizes) {
        std::cerr << "N = " << size << ": fixtures" << std::flush;
        prepareFixtures(size);
        for (unsigned scenario = 1; scenario <= cScenarios; ++scenario) {
            std::cerr << ", " << scenario << std::flush;
            // Runs of the systems take turns, so that a slow spell of the machine falls on all.
            for (unsigned run = 0; run < runs; ++run)
                for (const std::string &system : systems()) {
                    std::string directory = runDirectory(scenario, size, system);
                    reports[Key{scenario, size, system}].push_back(
                        runChild(system, std::to_string(scenario), size, directory));
                }
        }
        std::cerr << std::endl;
        fs::remove_all(work + "/fixtures");
        fs::remove_all(work + "/run");
    }
}

double Driver::median(const Key &key) const
{
    std::vector<double> seconds;
    for (const RunReport &report : reports.at(key))
        seconds.push_back(report.seconds);
    return middleOf(seconds);
}

long Driver::medianPeak(const Key &key) const
{
    std::vector<long> peaks;
    for (const RunReport &report : reports.at(key))
        peaks.push_back(report.peakKilobytes);
    return middleOf(peaks);
}

bool Driver::resultsAgree(unsigned scenario, uint32_t size) const
{
    const std::vector<RunReport> &own = reports.at(Key{scenario, size, "tessdb"});
    for (const std::string &system : systems())
        for (const RunReport &report : reports.at(Key{scenario, size, system}))
            if (report.result != own.front().result)
                return false;
    return true;
}

void Driver::printTable() const
{
    std::printf("\nMedian of %u runs per cell, each run a process of its own; times in milliseconds.\n", runs);
    std::printf("ratio = tessdb / SQLite (journal_mode=OFF, synchronous=OFF); SQLite default settings for reference.\n\n");
    std::printf("%-24s %9s %11s %11s %7s %14s %12s  %s\n", "scenario", "N", "tessdb", "SQLite", "ratio",
                "SQLite default", "tessdb us/obj", "results");
    bool ratiosMet = true;
    for (unsigned scenario = 1; scenario <= cScenarios; ++scenario)
        for (uint32_t size : sizes) {
            double own = median(Key{scenario, size, "tessdb"});
            double sqlite = median(Key{scenario, size, "sqlite"});
            double plain = median(Key{scenario, size, "sqlite-default"});
            double ratio = own / sqlite;
            if (size >= cRatioTargetFrom && ratio > cRatioTarget)
                ratiosMet = false;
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

    std::printf("\nScenario 1: peak memory of the process (median, MB) and database bytes per object\n");
    std::printf("(growth of the database files over the empty database, divided by N):\n");
    std::printf("%9s %12s %12s %16s %16s\n", "N", "tessdb MB", "SQLite MB", "tessdb B/obj", "SQLite B/obj");
    double largestPeak = 0;
    for (uint32_t size : sizes) {
        const RunReport &own = reports.at(Key{1, size, "tessdb"}).front();
        const RunReport &sqlite = reports.at(Key{1, size, "sqlite"}).front();
        double ownPeak = medianPeak(Key{1, size, "tessdb"}) / 1024.0;
        if (size == largest)
            largestPeak = ownPeak;
        std::printf("%9u %12.1f %12.1f %16.1f %16.1f\n", size, ownPeak, medianPeak(Key{1, size, "sqlite"}) / 1024.0,
                    double(own.bytes) / size, double(sqlite.bytes) / size);
    }

    std::printf("\nTargets:\n");
    std::printf("  tessdb at most SQLite's time from N = %u on: %s\n", cRatioTargetFrom, ratiosMet ? "met" : "NOT met");
    std::printf("  time per object within %.1fx from N = %u to N = %u: %s\n", cScalingTarget, smallest, largest,
                scalingMet ? "met" : "NOT met");
    std::printf("  peak memory of scenario 1 at N = %u under %.0f MB: %s\n", largest, cPeakTargetMegabytes,
                largestPeak < cPeakTargetMegabytes ? "met" : "NOT met");
}
