/*
 * Runs every compared system as child processes of this same program, one per session, for each
 * size and run, and gathers the name and value pairs each child prints into measured, keyed by
 * scenario, size and system. runAll must come first: the printing and CSV methods read only
 * measured and firstTouch. Each cell is the median of its runs, from which row derives ratios and
 * verdicts against the scenario's targets from cTargetsFrom on. checkResults throws as soon as any
 * system's latest result differs from this engine's.
 */
#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"
#include "Scenarios.h"
#include "Workload.h"

namespace fs = std::filesystem;

// Session names of the three children that runAll starts before the numbered scenarios, each in
// the directory of its matching data; their reports are not recorded.
const char *const Driver::cInvoices = "invoices";
const char *const Driver::cSmallExtent = "small-extent";
const char *const Driver::cNamedCustomers = "named-customers";

namespace {

// The systems compared, in the order of the table's columns: this engine, the limit of its mapped
// records, and SQLite tuned as this engine writes, with its defaults, and mapping its file.
const char *const cOwn = "tessdb";
// The limit has runs only for scenarios where hasLimit holds (runsOf answers null for the others).
const char *const cLimit = "limit";
// The settings bestSqlite chooses among; cSystems gives both the order in which the systems take
// turns and the order of the memory table's columns.
const std::vector<std::string> cSqlites = {"sqlite", "sqlite-default", "sqlite-mmap"};
const std::vector<std::string> cSystems = {cOwn, cLimit, "sqlite", "sqlite-default", "sqlite-mmap"};

// Sizes from this one on are held to the targets; smaller ones take too little time to judge.
const uint32_t cTargetsFrom = 100000;
// Time per object at the largest size over the smallest: at most this, and at most this multiple
// of the limit's own growth where the limit walks.
const double cScalingTarget = 1.5;
// tessdb's growth over the limit's, at most this: a limit that grows 1.3 times lets tessdb grow up
// to 1.56 times.
const double cScalingOverLimit = 1.2;
// Heap per loaded customer may exceed heldCustomerBytes by 10%: 400 bytes allows 440.
const double cHeapMargin = 1.1;
// Page faults per customer loaded in a fresh process, as a multiple of SQLite's.
const double cFaultsOverSqlite = 1.5;

// The text of a cell that has no value, in the table and in the CSV file.
const char *const cNone = "-";

// For example, 0.05 s over 100000 objects gives 0.5 us.
double perObjectMicroseconds(double seconds, uint32_t size)
{
    return seconds * 1e6 / size;
}

// Reports give heap and mapped in KiB (heapPerObject multiplies by 1024 for bytes).
double megabytes(double kilobytes)
{
    return kilobytes / 1024.0;
}

// Taken by value so that sorting leaves the caller's runs in order. An even count gives the upper
// middle: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and index 2 gives 3; no runs give T(), zero.
template <class T> T middleOf(std::vector<T> values)
{
    if (values.empty())
        return T();
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// snprintf cuts the text at 31 characters, so a value too wide for the buffer shows truncated
// instead of overflowing it.
std::string number(double value, const char *format = "%.2f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A target as the table shows it: the multiple, or a dash where none applies.
std::string target(double multiple)
{
    // Zero or less means the scenario has no such target.
    return multiple > 0 ? number(multiple, "%g") : cNone;
}

// A verdict from the names of the targets missed.
std::string verdict(const std::vector<std::string> &missed)
{
    // For example, {"x limit", "x SQLite"} gives "NOT met: x limit, x SQLite".
    if (missed.empty())
        return "met";
    std::string text = "NOT met:";
    for (size_t i = 0; i < missed.size(); ++i)
        text += (i == 0 ? " " : ", ") + missed[i];
    return text;
}

// The scenario whose fresh process loads every customer: the row of the memory targets.
size_t freshLoad()
{
    // The first such scenario wins; printMemory's target lines need one, hence the throw.
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario)
        if (all[scenario].action == Action::load && all[scenario].fresh)
            return scenario;
    throw std::logic_error("no fresh load among the scenarios");
}

// The scenario whose limit shows how a plain walk grows for the scenario: the one of the same
// action that starts with the database open, since a fresh process's opening, a fixed cost, is
// most of a small walk's time and would bend its growth.
size_t walkOf(size_t scenario)
{
    // Falls back to the scenario itself when no scenario of the same action starts with the
    // database open.
    const std::vector<Scenario> &all = scenarios();
    for (size_t walk = 0; walk < all.size(); ++walk)
        if (!all[walk].fresh && all[walk].action == all[scenario].action)
            return walk;
    return scenario;
}

// A field of a CSV row, quoted when it holds a comma or a quote.
std::string csvField(const std::string &text)
{
    // A newline forces quoting too; quotes inside are doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

// Orders keys by scenario, then size, then system, as std::map needs.
bool Driver::Key::operator<(const Key &other) const
{
    if (scenario != other.scenario)
        return scenario < other.scenario;
    if (size != other.size)
        return size < other.size;
    return system < other.system;
}

// firstTouch stays zero until runAll measures it.
Driver::Driver(const std::string &workDirectory, const std::vector<uint32_t> &sizes, unsigned runs,
               uint64_t heldCustomerBytes)
    : work(workDirectory), sizes(sizes), runs(runs), heldCustomerBytes(heldCustomerBytes), firstTouch{0, 0}
{
}

// The child writes to the pipe as its standard output and reruns this executable through
// /proc/self/exe with --child and the session's arguments; the parent reads everything, waits,
// then parses name and value pairs.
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
    // Only the child, where fork answered 0, takes this branch.
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::close(channel[1]);
        const char *arguments[] = {"tessbench", "--child", system.c_str(), session.c_str(), count.c_str(),
                                   directory.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char *const *>(arguments));
        // Reached only when execv fails; _Exit leaves without running exit handlers or flushing
        // stdio buffers copied from the parent.
        std::_Exit(127);
    }
    ::close(channel[1]);
    std::string output;
    char buffer[256];
    // Reading to the end before waitpid keeps a child whose output fills the pipe from blocking
    // while the parent waits for it.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    ::close(channel[0]);
    int status = 0;
    // A child killed by a signal or exiting non-zero, 127 included, throws.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(system + " " + session + " " + count + " failed");
    Report report;
    std::istringstream lines(output);
    std::string name;
    double value;
    // Parsing stops at the first pair that is not a word followed by a number; a repeated name
    // keeps its last value.
    while (lines >> name >> value)
        report[name] = value;
    return report;
}

// Appends one run's values for each scenario whose "seconds" plus index key the report holds;
// report.at throws when such a scenario lacks any of the other six keys.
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
        runs.faults.push_back(report.at("faults" + index));
        runs.written.push_back(report.at("written" + index));
        auto bytes = report.find("bytes" + index);
        // bytes is optional and is overwritten rather than collected, so the last run's value
        // stands.
        if (bytes != report.end())
            runs.bytes = uint64_t(bytes->second);
    }
}

// Compares only the latest run of each system, the one just recorded. tessdb's runs must exist for
// every scenario at this size, since its entry is used unchecked; the loop also meets tessdb
// itself, which always matches, and skips the limit where runsOf answers null.
void Driver::checkResults(uint32_t size) const
{
    for (size_t scenario = 0; scenario < scenarios().size(); ++scenario) {
        uint64_t own = runsOf(scenario, size, cOwn)->results.back();
        for (const std::string &system : cSystems) {
            const Runs *found = runsOf(scenario, size, system);
            if (found && found->results.back() != own)
                throw std::runtime_error(std::string("results differ in ") + scenarios()[scenario].name + " at N = " +
                                         std::to_string(size) + ": " + cOwn + " " + std::to_string(own) + ", " +
                                         system + " " + std::to_string(found->results.back()));
        }
    }
}

void Driver::runAll()
{
    // Measured once, before any child runs, so that the printed probe precedes the progress lines.
    firstTouch = measureFirstTouch();
    std::printf("First touch of a new page on this machine: %.2f us per %zu-byte page (fresh anonymous memory,\n"
                "one byte written per page, the median of five probes).\n",
                firstTouch.microseconds, firstTouch.pageBytes);
    std::fflush(stdout);
    const std::vector<Scenario> &all = scenarios();
    for (uint32_t size : sizes) {
        std::cerr << "N = " << size << ", run" << std::flush;
        for (unsigned run = 1; run <= runs; ++run) {
            std::cerr << " " << run << std::flush;
            // The systems take turns, so that a slow spell of the machine falls on all of them.
            for (const std::string &system : cSystems) {
                // Every data kind gets its own fresh directory per system and run, removed again
                // once the system's sessions are done.
                std::map<Data, std::string> directories = {{Data::customers, work + "/" + system + "-customers"},
                                                           {Data::invoices, work + "/" + system + "-invoices"},
                                                           {Data::smallExtent, work + "/" + system + "-small"},
                                                           {Data::namedCustomers, work + "/" + system + "-named"}};
                for (const auto &directory : directories)
                    makeEmptyDirectory(directory.second);
                // These three run before any scenario, each in the directory of its data, so that
                // the scenarios below find it in place.
                runChild(system, cInvoices, size, directories[Data::invoices]);
                runChild(system, cSmallExtent, size, directories[Data::smallExtent]);
                runChild(system, cNamedCustomers, size, directories[Data::namedCustomers]);
                // Each scenario runs in its own process with the directory of its data.
                for (size_t scenario = 0; scenario < all.size(); ++scenario)
                    record(runChild(system, std::to_string(scenario), size, directories[all[scenario].data()]),
                           size, system);
                for (const auto &directory : directories)
                    fs::remove_all(directory.second);
            }
            // Only after every system has run, so each system's latest result belongs to this run.
            checkResults(size);
        }
        std::cerr << std::endl;
    }
}

// Null for scenarios without a limit, and for any combination not measured.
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

// The setting with the lowest median time; on a tie the earlier one in cSqlites stays.
const std::string &Driver::bestSqlite(size_t scenario, uint32_t size) const
{
    const std::string *best = &cSqlites.front();
    for (const std::string &sqlite : cSqlites)
        if (seconds(scenario, size, sqlite) < seconds(scenario, size, *best))
            best = &sqlite;
    return *best;
}

// Per run, heap added in KiB times 1024 over the calls, then the median: heap 5000, start 1000 and
// 100000 calls give 4000 × 1024 / 100000 = 40.96 bytes.
double Driver::heapPerObject(size_t scenario, uint32_t size, const std::string &system) const
{
    const Runs *found = runsOf(scenario, size, system);
    if (!found)
        return 0;
    std::vector<double> added;
    uint32_t calls = scenarios()[scenario].calls(size);
    for (size_t run = 0; run < found->heap.size(); ++run)
        added.push_back((found->heap[run] - found->heapStart[run]) * 1024.0 / calls);
    return middleOf(added);
}

// counted chooses the run series (faults or written); its median is divided by the scenario's
// calls at this size.
double Driver::perObject(size_t scenario, uint32_t size, const std::string &system,
                         std::vector<double> Runs::*counted) const
{
    const Runs *found = runsOf(scenario, size, system);
    return found ? middleOf(found->*counted) / scenarios()[scenario].calls(size) : 0;
}

// The verdict stays a dash below cTargetsFrom or without any target. For example, limitTarget 2,
// limit 10 ms and tessdb 25 ms exceed 20 ms, so "x limit" is missed.
Driver::Row Driver::row(size_t scenario, uint32_t size) const
{
    const Scenario &about = scenarios()[scenario];
    Row row;
    row.sqlite = bestSqlite(scenario, size);
    row.own = seconds(scenario, size, cOwn);
    row.limit = seconds(scenario, size, cLimit);
    row.bestSqlite = seconds(scenario, size, row.sqlite);
    row.ownFaults = perObject(scenario, size, cOwn, &Runs::faults);
    row.sqliteFaults = perObject(scenario, size, row.sqlite, &Runs::faults);
    row.ownHeap = heapPerObject(scenario, size, cOwn);
    row.verdict = cNone;
    if (size >= cTargetsFrom && (about.limitTarget > 0 || about.sqliteTarget > 0)) {
        std::vector<std::string> missed;
        if (about.limitTarget > 0 && row.own > about.limitTarget * row.limit)
            missed.push_back("x limit");
        if (about.sqliteTarget > 0 && row.own > about.sqliteTarget * row.bestSqlite)
            missed.push_back("x SQLite");
        row.verdict = verdict(missed);
    }
    return row;
}

void Driver::printScenarios() const
{
    // Times in the table are seconds times 1e3; the dash stands where the limit does not apply.
    std::printf("\nMedian of %u runs per cell; times in milliseconds. Each scenario runs in a new process: \"reopen\"\n"
                "scenarios time the opening with the rest; the others open the database and read it once first.\n"
                "limit: plain loops over this engine's slot records and images where its files are mapped (count:\n"
                "read the field and compare; load: each object in one block of an arena touched beforehand).\n"
                "SQLite: journal_mode=OFF, synchronous=OFF; default: its default settings; mmap: as the first,\n"
                "with the whole file mapped. x limit = tessdb / limit; x SQLite = tessdb / the best of the three\n"
                "SQLite settings; target: the largest of each allowed, held from N = %u on. flt/obj: page\n"
                "faults per object of tessdb and of the best SQLite setting; heap B/obj: the heap tessdb added,\n"
                "per object. Every system's result was checked equal to tessdb's. The \"x N\" rows make N calls on\n"
                "an extent of %u customers, or N commits (at most %u) that delete one customer each, reached by its\n"
                "identifier, beside %u customers bound to names (SQLite: by row id, and the names through an index\n"
                "on their target): us/obj, faults and heap are per call there.\n\n",
                runs, cTargetsFrom, cSmallExtentSize, cDeletionsAtMost, cNamedCustomerCount);
    std::printf("%-34s %8s %9s %9s %7s %9s %9s %9s %8s %9s %7s %7s %7s %7s  %s\n", "scenario", "N", "tessdb", "limit",
                "x limit", "SQLite", "default", "mmap", "x SQLite", "target", "us/obj", "flt/obj", "SQL flt",
                "B/obj", "verdict");
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario) {
        const Scenario &about = all[scenario];
        // With several sizes, a blank line sets each scenario's rows apart.
        if (sizes.size() > 1)
            std::printf("\n");
        for (uint32_t size : sizes) {
            Row cells = row(scenario, size);
            std::printf("%-34s %8u %9.2f %9s %7s %9.2f %9.2f %9.2f %8.2f %9s %7.3f %7.3f %7.3f %7.1f  %s\n",
                        about.name, size, cells.own * 1e3,
                        about.hasLimit() ? number(cells.limit * 1e3).c_str() : cNone,
                        about.hasLimit() ? number(cells.own / cells.limit).c_str() : cNone,
                        seconds(scenario, size, "sqlite") * 1e3, seconds(scenario, size, "sqlite-default") * 1e3,
                        seconds(scenario, size, "sqlite-mmap") * 1e3, cells.own / cells.bestSqlite,
                        (target(about.limitTarget) + ", " + target(about.sqliteTarget)).c_str(),
                        perObjectMicroseconds(cells.own, about.calls(size)), cells.ownFaults, cells.sqliteFaults,
                        cells.ownHeap,
                        cells.verdict.c_str());
        }
    }
}

// Takes the first and last of sizes as smallest and largest, so sizes are expected in ascending
// order. Growth is the ratio of time per object: 0.4 us at the smallest and 0.5 us at the largest
// give 1.25, within 1.5.
void Driver::printScaling() const
{
    uint32_t smallest = sizes.front();
    uint32_t largest = sizes.back();
    std::printf("\nGrowth of the time per object from N = %u to N = %u: tessdb's (target <= %.1f), the limit's\n"
                "(its walk with the database open, for the reopen rows too), and tessdb's over the limit's\n"
                "(target <= %.1f):\n",
                smallest, largest, cScalingTarget, cScalingOverLimit);
    std::printf("  %-34s %7s %7s %7s  %s\n", "scenario", "tessdb", "limit", "over", "verdict");
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario) {
        auto growth = [&](size_t row, const char *system) {
            return perObjectMicroseconds(seconds(row, largest, system), all[row].calls(largest)) /
                   perObjectMicroseconds(seconds(row, smallest, system), all[row].calls(smallest));
        };
        double own = growth(scenario, cOwn);
        std::vector<std::string> missed;
        if (own > cScalingTarget)
            missed.push_back("growth");
        std::string limit = cNone;
        std::string over = cNone;
        if (all[scenario].hasLimit()) {
            // The limit's growth comes from walkOf's scenario, the one with the database already
            // open, even for reopen rows.
            double limitGrowth = growth(walkOf(scenario), cLimit);
            limit = number(limitGrowth);
            over = number(own / limitGrowth);
            // With limit growth 1.1, tessdb may grow up to 1.32 before this target is missed.
            if (own > cScalingOverLimit * limitGrowth)
                missed.push_back("over the limit's");
        }
        std::printf("  %-34s %7.2f %7s %7s  %s\n", all[scenario].name, own, limit.c_str(), over.c_str(),
                    verdict(missed).c_str());
    }
}

// One heap, faults and written triple per system in cSystems order, then tessdb's mapped peak;
// file bytes per object only for creating, its file growth divided by N. Ends with the heap and
// fault targets for the fresh load at the largest size.
void Driver::printMemory() const
{
    std::printf("\nMemory while the scenario ran, per system (median): heap, the peak of anonymous pages in MB;\n"
                "flt/obj, page faults (minor and major) per object, each about the first touch above; wr B/obj,\n"
                "bytes written per object: the page-cache bytes the process dirtied, by write calls or through\n"
                "its mappings, less those a truncation dropped before write-back; tessdb's mapped files at\n"
                "their peak in MB, and for creating, the growth of its files per object in bytes.\n");
    std::printf("%-34s %8s", "", "");
    for (const std::string &system : cSystems)
        std::printf(" %26s", system.c_str());
    std::printf(" %8s %9s\n", "tessdb", "tessdb");
    std::printf("%-34s %8s", "scenario", "N");
    for (size_t system = 0; system < cSystems.size(); ++system)
        std::printf(" %8s %8s %8s", "heap", "flt/obj", "wr B/obj");
    std::printf(" %8s %9s\n", "mapped", "file B/obj");
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario) {
        if (sizes.size() > 1)
            std::printf("\n");
        for (uint32_t size : sizes) {
            std::printf("%-34s %8u", all[scenario].name, size);
            for (const std::string &system : cSystems)
                if (const Runs *found = runsOf(scenario, size, system))
                    std::printf(" %8.1f %8.3f %8.1f", megabytes(middleOf(found->heap)),
                                perObject(scenario, size, system, &Runs::faults),
                                perObject(scenario, size, system, &Runs::written));
                else
                    std::printf(" %8s %8s %8s", cNone, cNone, cNone);
            // tessdb's runs must exist here, as this entry is used unchecked.
            const Runs &own = *runsOf(scenario, size, cOwn);
            std::string fileBytes =
                all[scenario].action == Action::create ? number(double(own.bytes) / size, "%.1f") : cNone;
            std::printf(" %8.1f %9s\n", megabytes(middleOf(own.mapped)), fileBytes.c_str());
        }
    }
    size_t load = freshLoad();
    uint32_t largest = sizes.back();
    double held = heapPerObject(load, largest, cOwn);
    // heldCustomerBytes comes from the caller at construction; the margin allows 10% over it.
    double allowed = double(heldCustomerBytes) * cHeapMargin;
    std::printf("\nHeap per loaded customer of tessdb at N = %u (%s): %.1f bytes, target <= %.1f (the object and its\n"
                "three 64-byte string buffers, %llu bytes, plus %.0f%%): %s\n",
                largest, all[load].name, held, allowed, static_cast<unsigned long long>(heldCustomerBytes),
                (cHeapMargin - 1) * 100, held <= allowed ? "met" : "NOT met");
    Row cells = row(load, largest);
    // For example, 0.6 faults per customer against SQLite's 0.5 gives 1.2, within 1.5.
    double ratio = cells.ownFaults / cells.sqliteFaults;
    std::printf("Page faults per loaded customer at N = %u (%s): tessdb %.3f, SQLite (%s, its best setting\n"
                "there) %.3f: %.2fx, target <= %.1fx: %s\n",
                largest, all[load].name, cells.ownFaults, cells.sqlite.c_str(), cells.sqliteFaults, ratio,
                cFaultsOverSqlite, ratio <= cFaultsOverSqlite ? "met" : "NOT met");
}

void Driver::printTable() const
{
    printScenarios();
    printScaling();
    printMemory();
}

// One row per scenario and size, in the same order as the table; the first touch measurement
// repeats on every row.
void Driver::writeCsv(const std::string &path) const
{
    std::ofstream csv(path);
    csv << "scenario,n,tessdb_ms,sqlite_best_ms,x_sqlite,limit_ms,x_limit,tessdb_faults_per_object,"
           "sqlite_faults_per_object,tessdb_heap_bytes_per_object,first_touch_us,sqlite_best_setting,verdict\n";
    const std::vector<Scenario> &all = scenarios();
    for (size_t scenario = 0; scenario < all.size(); ++scenario)
        for (uint32_t size : sizes) {
            Row cells = row(scenario, size);
            bool limited = all[scenario].hasLimit();
            // Names and verdicts pass through csvField, since a verdict of several misses holds
            // commas.
            csv << csvField(all[scenario].name) << ',' << size << ',' << number(cells.own * 1e3, "%.6g") << ','
                << number(cells.bestSqlite * 1e3, "%.6g") << ',' << number(cells.own / cells.bestSqlite, "%.4g") << ','
                << (limited ? number(cells.limit * 1e3, "%.6g") : cNone) << ','
                << (limited ? number(cells.own / cells.limit, "%.4g") : cNone) << ','
                << number(cells.ownFaults, "%.6g") << ',' << number(cells.sqliteFaults, "%.6g") << ','
                << number(cells.ownHeap, "%.6g") << ',' << number(firstTouch.microseconds, "%.4g") << ','
                << cells.sqlite << ',' << csvField(cells.verdict) << '\n';
        }
    // A failed open or write leaves the stream failed, so flush answers false and the path is
    // reported.
    if (!csv.flush())
        throw std::runtime_error("cannot write " + path);
}
