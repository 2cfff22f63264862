// The scenarios on SQLite: the sample schema as tables, prepared statements, one transaction per
// scenario. A reference is the row id of the row it names.
#ifndef TESSBENCH_SQLITEWORKLOAD_H
#define TESSBENCH_SQLITEWORKLOAD_H

#include <sqlite3.h>

#include "Workload.h"

class SqliteWorkload : public Workload {
public:
    // Tuned: no journal and no syncing, the way this engine writes; otherwise SQLite's defaults.
    explicit SqliteWorkload(bool tuned);
    ~SqliteWorkload() override;

    void createEmpty(const std::string &directory) override;
    void open(const std::string &directory) override;
    uint64_t createCustomers(uint32_t count) override;
    uint64_t createInvoices(uint32_t count) override;
    uint64_t countCustomersWithCode(uint32_t code) override;
    uint64_t readAllCustomers() override;
    uint64_t countInvoicesOfCode(uint32_t code) override;
    uint64_t updateAllCustomers() override;

private:
    class Statement;

    void execute(const char *sql);
    void insertCustomers(uint32_t count);
    uint64_t countOfCode(const char *sql, uint32_t code);

    bool tuned;
    sqlite3 *connection;
};

#endif
