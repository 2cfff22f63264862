#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"
#include "Scenarios.h"

namespace fs = std::filesystem;

const char *const Driver::cCustomers = "customers";
const char *const Driver::cInvoices = "invoices";

namespace {

// The systems compared, in the order of the table's columns: this engine, the limit of its mapped
// records, and SQLite tuned as this engine writes, with its defaults, and mapping its file.
const char *const cOwn = "tessdb";
const char *const cLimit = "limit";
const std::vector<std::string> cSqlites = {"sqlite", "sqlite-default", "sqlite-mmap"};
const std::vector<std::string> cSystems = {cOwn, cLimit, "sqlite", "sqlite-default", "sqlite-mmap"};

// Sizes from this one on are held to the targets; smaller ones take too little time to judge.
const uint32_t cTargetsFrom = 100000;
const double cScalingTarget = 1.5;
const double cHeapMargin = 1.1;

double perObjectMicroseconds(double seconds, uint32_t size)
{
    return seconds * 1e6 / size;
}

double megabytes(double kilobytes)
{
    return kilobytes / 1024.0;
}

template <class T> T middleOf(std::vector<T> values)
{
    if (values.empty())
        return T();
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string number(double value, const char *format = "%.2f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A target as the table shows it: the multiple, or a dash where none applies.
std::string target(double multiple)
{
    return multiple > 0 ? number(multiple, "%g") : "-";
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

Driver::Driver(const std::string &workDirectory, const std::vector<uint32_t> &sizes, unsigned runs,
               uint64_t heldCustomerBytes)
    : work(workDirectory), sizes(sizes), runs(runs), heldCustomerBytes(heldCustomerBytes)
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
    for (size_t scenario = 0; scenario < scenarios().size(); ++scenario) {
        std::string index = std::to_string(scenario);
        auto seconds = report.find("seconds" + index);
        if (seconds == report.end())
            continue;
        Runs &runs = measured[Key{scenario, size, system}];
        runs.seconds.push_back(seconds->second);
        runs.results.push_back(uint64_t(report.at("result" + index)));
        runs.heapStart.push_back(report.at("heapStart" + index));
        runs.heap.push_back(report.at("heap" + index));
        runs.mapped.push_back(report.at("mapped" + index));
        auto bytes = report.find("bytes" + index);
        if (bytes != report.end())
            runs.bytes = uint64_t(bytes->second);
    }
}

void Driver::runAll()
{
    const std::vector<Scenario> &all = scenarios();
    for (uint32_t size : sizes) {
        std::cerr << "N = " << size << ", run" << std::flush;
        for (unsigned run = 1; run <= runs; ++run) {
            std::cerr << " " << run << std::flush;
            // The systems take turns, so that a slow spell of the machine falls on all of them.
            for (const std::string &system : cSystems) {
                std::string customers = work + "/" + system + "-customers";
                std::string invoices = work + "/" + system + "-invoices";
                makeEmptyDirectory(customers);
                makeEmptyDirectory(invoices);
                record(runChild(system, cCustomers, size, customers), size, system);
                record(runChild(system, cInvoices, size, invoices), size, system);
                for (size_t scenario = 0; scenario < all.size(); ++scenario)
                    if (all[scenario].fresh)
                        record(runChild(system, std::to_string(scenario), size,
                                        all[scenario].onInvoices() ? invoices : customers),
                               size, system);
                fs::remove_all(customers);
                fs::remove_all(invoices);
            }
        }
        std::cerr << std::endl;
    }
}

const Driver::Runs *Driver::runsOf(size_t scenario, uint32_t size, const std::string &system) const
{
    // The limit's writes are the engine's own, already in this engine's column.
    if (system == cLimit && !scenarios()[scenario].hasLimit())
        return nullptr;
    auto found = measured.find(Key{scenario, size, system});
    return found == measured.end() ? nullptr : &found->second;
}

double Driver::seconds(size_t scenario, uint32_t size, const std::string &system) const
{
    const Runs *found = runsOf(scenario, size, system);
    return found ? middleOf(found->seconds) : 0;
}

double Driver::bestSqlite(size_t scenario, uint32_t size) const
{
    double best = seconds(scenario, size, cSqlites.front());
    for (const std::string &sqlite : cSqlites)
        best = std::min(best, seconds(scenario, size, sqlite));
    return best;
}

bool Driver::resultsAgree(size_t scenario, uint32_t size) const
{
    uint64_t own = runsOf(scenario, size, cOwn)->results.front();
    for (const std::string &system : cSystems)
        if (const Runs *found = runsOf(scenario, size, system))
            for (uint64_t result : found->results)
                if (result != own)
                    return false;
    return true;
}

double Driver::heapPerObject(size_t scenario, uint32_t size, const std::string &system) const
{
    const Runs *found = runsOf(scenario, size, system);
    if (!found)
        return 0;
    std::vector<double> added;
    for (size_t run = 0; run < found->heap.size(); ++run)
        added.push_back((found->heap[run] - found->heapStart[run]) * 1024.0 / size);
    return middleOf(added);
}

void Driver::printScenarios() const
{
    std::printf("\nMedian of %u runs per cell; times in milliseconds. The scenarios of a database run in turn in\n"
                "the process that made it; \"reopen\" scenarios each in a new process, whose time includes the\n"
                "open. limit: a plain loop over this engine's mapped records (count: read the field and compare;\n"
                "load: one allocation and a copy of the members per object). SQLite: journal_mode=OFF,\n"
                "synchronous=OFF; default: its default settings; mmap: as the first, with the whole file mapped.\n"
                "x limit = tessdb / limit; x SQLite = tessdb / the best of the three SQLite settings; target: the\n"
                "largest of each allowed, held from N = %u on. Heap and mapped: this engine's peaks, in MB.\n\n",
                runs, cTargetsFrom);
    std::printf("%-30s %8s %9s %9s %7s %9s %9s %9s %8s %9s %7s %7s %7s %-6s %s\n", "scenario", "N", "tessdb",
                "limit", "x limit", "SQLite", "default", "mmap", "x SQLite", "target", "us/obj", "heap", "mapped",
                "result", "verdict");
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario) {
        const Scenario &row = all[scenario];
        if (sizes.size() > 1)
            std::printf("\n");
        for (uint32_t size : sizes) {
            double own = seconds(scenario, size, cOwn);
            double limit = seconds(scenario, size, cLimit);
            double best = bestSqlite(scenario, size);
            const Runs &ownRuns = *runsOf(scenario, size, cOwn);
            std::string verdict = "-";
            if (size >= cTargetsFrom) {
                bool limitMet = !row.hasLimit() || own <= row.limitTarget * limit;
                bool sqliteMet = row.sqliteTarget == 0 || own <= row.sqliteTarget * best;
                verdict = limitMet && sqliteMet ? "met" : "NOT met";
            }
            std::printf("%-30s %8u %9.2f %9s %7s %9.2f %9.2f %9.2f %8.2f %9s %7.3f %7.1f %7.1f %-6s %s\n", row.name,
                        size, own * 1e3, row.hasLimit() ? number(limit * 1e3).c_str() : "-",
                        row.hasLimit() ? number(own / limit).c_str() : "-", seconds(scenario, size, "sqlite") * 1e3,
                        seconds(scenario, size, "sqlite-default") * 1e3, seconds(scenario, size, "sqlite-mmap") * 1e3,
                        own / best, (target(row.limitTarget) + ", " + target(row.sqliteTarget)).c_str(),
                        perObjectMicroseconds(own, size), megabytes(middleOf(ownRuns.heap)),
                        megabytes(middleOf(ownRuns.mapped)), resultsAgree(scenario, size) ? "agree" : "DIFFER",
                        verdict.c_str());
        }
    }
}

void Driver::printScaling() const
{
    uint32_t smallest = sizes.front();
    uint32_t largest = sizes.back();
    std::printf("\nTime per object of tessdb at N = %u against N = %u (target <= %.1f):\n", largest, smallest,
                cScalingTarget);
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario) {
        double growth = perObjectMicroseconds(seconds(scenario, largest, cOwn), largest) /
                        perObjectMicroseconds(seconds(scenario, smallest, cOwn), smallest);
        std::printf("  %-30s %6.2f  %s\n", all[scenario].name, growth, growth <= cScalingTarget ? "met" : "NOT met");
    }
}

void Driver::printMemory() const
{
    std::printf("\nPeak memory while the scenario ran (median, MB): heap (anonymous pages) and mapped files;\n"
                "heap B/obj: the peak heap over the heap at the scenario's start, divided by N; file B/obj: growth\n"
                "of the database files over the empty database, divided by N.\n");
    std::printf("%-30s %-15s %8s %9s %9s %11s %11s\n", "scenario", "system", "N", "heap", "mapped", "heap B/obj",
                "file B/obj");
    const std::vector<Scenario> &all = scenarios();
    size_t freshLoad = 0;
    for (size_t scenario = 0; scenario < all.size(); ++scenario) {
        const Scenario &row = all[scenario];
        if (row.action == Action::load && row.fresh)
            freshLoad = scenario;
        if (row.action != Action::create && !(row.action == Action::load && row.fresh))
            continue;
        for (uint32_t size : sizes)
            for (const std::string &system : cSystems)
                if (const Runs *found = runsOf(scenario, size, system)) {
                    std::string fileBytes = row.action == Action::create ? number(double(found->bytes) / size, "%.1f")
                                                                          : "-";
                    std::printf("%-30s %-15s %8u %9.1f %9.1f %11.1f %11s\n", row.name, system.c_str(), size,
                                megabytes(middleOf(found->heap)), megabytes(middleOf(found->mapped)),
                                heapPerObject(scenario, size, system), fileBytes.c_str());
                }
    }
    uint32_t largest = sizes.back();
    double held = heapPerObject(freshLoad, largest, cOwn);
    double allowed = double(heldCustomerBytes) * cHeapMargin;
    std::printf("\nHeap per loaded customer of tessdb at N = %u (%s): %.1f bytes, target <= %.1f (the object and its\n"
                "three 64-byte string buffers, %llu bytes, plus %.0f%%): %s\n",
                largest, all[freshLoad].name, held, allowed, static_cast<unsigned long long>(heldCustomerBytes),
                (cHeapMargin - 1) * 100, held <= allowed ? "met" : "NOT met");
}

void Driver::printTable() const
{
    printScenarios();
    printScaling();
    printMemory();
}
