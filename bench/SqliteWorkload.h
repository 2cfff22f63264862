// The scenarios on SQLite: the sample schema as tables, prepared statements, one transaction per
// scenario. A reference is the row id of the row it names. Loading builds a C++ object per row
// with the members of the sample class (strings as std::string), as an application would.
#ifndef TESSBENCH_SQLITEWORKLOAD_H
#define TESSBENCH_SQLITEWORKLOAD_H

#include <sqlite3.h>

#include "Workload.h"

class SqliteWorkload : public Workload {
public:
    enum Settings {
        // No journal and no syncing, the way this engine writes; otherwise SQLite's defaults.
        tuned,
        // SQLite's defaults.
        defaults,
        // Tuned, and the whole file mapped into memory: SQLite's fastest reading.
        mapped,
    };

    explicit SqliteWorkload(Settings settings);
    ~SqliteWorkload() override;

    void createEmpty(const std::string &directory) override;
    void open(const std::string &directory) override;
    uint64_t createCustomers(uint32_t count) override;
    uint64_t createInvoices(uint32_t count) override;
    uint64_t countCustomersWithCode(uint32_t code) override;
    uint64_t readAllCustomers() override;
    uint64_t countInvoicesOfCode(uint32_t code) override;
    uint64_t updateAllCustomers() override;
    // One query that joins each invoice to its customer.
    uint64_t joinInvoices() override;
    // Two lookups by key per invoice: the invoice's row, then its customer's unless already built.
    uint64_t visitInvoices(const std::vector<uint32_t> &positions) override;
    uint64_t countRepeatedly(uint32_t code, uint32_t times) override;
    uint64_t sizeRepeatedly(uint32_t times) override;
    uint64_t countInTransactions(uint32_t code, uint32_t times) override;
    uint64_t createNamedCustomers(uint32_t unnamed) override;
    uint64_t codeOfNamed(const std::string &name) override;
    // Each customer by its row id, and in the same transaction the names whose target it is.
    uint64_t deleteInTransactions(uint32_t times) override;

private:
    class Statement;

    void execute(const char *sql);
    void insertCustomers(uint32_t count);
    uint64_t countOfCode(const char *sql, uint32_t code);
    // The sum of the one-row query's answers, run times over in one transaction or in a
    // transaction each.
    uint64_t repeatCount(Statement &query, uint32_t times, bool transactionEach);

    Settings settings;
    sqlite3 *connection;
};

#endif
