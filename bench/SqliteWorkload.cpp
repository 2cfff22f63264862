#include "SqliteWorkload.h"

#include <stdexcept>

namespace {

const char *const cFileName = "/business.sqlite";

const char *const cSchema =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT, surname TEXT, age INTEGER, code INTEGER,"
    " notes TEXT);"
    "CREATE TABLE product(id INTEGER PRIMARY KEY, name TEXT, price INTEGER);"
    "CREATE TABLE invoice(id INTEGER PRIMARY KEY, number INTEGER, customer INTEGER REFERENCES customer(id));"
    "CREATE TABLE invoice_product(invoice INTEGER REFERENCES invoice(id), position INTEGER,"
    " product INTEGER REFERENCES product(id));";

void check(sqlite3 *connection, int result, const char *what)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(connection));
}

} // namespace

// A prepared statement, finalised however the scenario ends.
class SqliteWorkload::Statement {
public:
    Statement(sqlite3 *connection, const char *sql) : connection(connection), statement(nullptr)
    {
        check(connection, sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr), sql);
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while a row is there to read.
    bool step()
    {
        int result = sqlite3_step(statement);
        check(connection, result, "step");
        return result == SQLITE_ROW;
    }
    // Runs a statement that yields no row, ready for the next bindings.
    void run()
    {
        step();
        sqlite3_reset(statement);
    }
    void bind(int column, int64_t value) { check(connection, sqlite3_bind_int64(statement, column, value), "bind"); }
    void bind(int column, const char *text)
    {
        check(connection, sqlite3_bind_text(statement, column, text, -1, SQLITE_STATIC), "bind");
    }
    int64_t integer(int column) const { return sqlite3_column_int64(statement, column); }
    // Bytes of a text column, read as text.
    uint64_t textLength(int column) const
    {
        sqlite3_column_text(statement, column);
        return uint64_t(sqlite3_column_bytes(statement, column));
    }

private:
    sqlite3 *connection;
    sqlite3_stmt *statement;
};

SqliteWorkload::SqliteWorkload(bool tuned) : tuned(tuned), connection(nullptr) {}

SqliteWorkload::~SqliteWorkload()
{
    sqlite3_close(connection);
}

void SqliteWorkload::execute(const char *sql)
{
    check(connection, sqlite3_exec(connection, sql, nullptr, nullptr, nullptr), sql);
}

void SqliteWorkload::createEmpty(const std::string &directory)
{
    open(directory);
    execute(cSchema);
    sqlite3_close(connection);
    connection = nullptr;
}

void SqliteWorkload::open(const std::string &directory)
{
    std::string path = directory + cFileName;
    int result = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    check(connection, result, "open");
    if (tuned)
        execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
}

void SqliteWorkload::insertCustomers(uint32_t count)
{
    Statement insert(connection, "INSERT INTO customer(name, surname, age, code, notes) VALUES(?, ?, ?, ?, ?)");
    for (uint32_t i = 0; i < count; ++i) {
        CustomerRow row(i);
        insert.bind(1, row.name);
        insert.bind(2, row.surname);
        insert.bind(3, row.age);
        insert.bind(4, row.code);
        insert.bind(5, row.notes);
        insert.run();
    }
}

uint64_t SqliteWorkload::createCustomers(uint32_t count)
{
    execute("BEGIN");
    insertCustomers(count);
    execute("COMMIT");
    return count;
}

uint64_t SqliteWorkload::createInvoices(uint32_t count)
{
    uint32_t customerCount = count / cInvoicesPerCustomer;
    execute("BEGIN");
    insertCustomers(customerCount);
    {
        Statement insert(connection, "INSERT INTO invoice(number, customer) VALUES(?, ?)");
        for (uint32_t i = 0; i < count; ++i) {
            insert.bind(1, i);
            // Row ids count from 1.
            insert.bind(2, i % customerCount + 1);
            insert.run();
        }
    }
    execute("COMMIT");
    return count;
}

uint64_t SqliteWorkload::countOfCode(const char *sql, uint32_t code)
{
    execute("BEGIN");
    uint64_t count;
    {
        Statement query(connection, sql);
        query.bind(1, code);
        query.step();
        count = uint64_t(query.integer(0));
    }
    execute("COMMIT");
    return count;
}

uint64_t SqliteWorkload::countCustomersWithCode(uint32_t code)
{
    return countOfCode("SELECT count(*) FROM customer WHERE code = ?", code);
}

uint64_t SqliteWorkload::readAllCustomers()
{
    uint64_t sum = 0;
    execute("BEGIN");
    {
        Statement query(connection, "SELECT name, surname, age, code, notes FROM customer");
        while (query.step())
            sum += customerSum(uint32_t(query.integer(3)), int32_t(query.integer(2)), query.textLength(0),
                               query.textLength(1), query.textLength(4));
    }
    execute("COMMIT");
    return sum;
}

uint64_t SqliteWorkload::countInvoicesOfCode(uint32_t code)
{
    return countOfCode("SELECT count(*) FROM invoice JOIN customer ON customer.id = invoice.customer"
                       " WHERE customer.code = ?",
                       code);
}

uint64_t SqliteWorkload::updateAllCustomers()
{
    uint64_t sum = 0;
    execute("BEGIN");
    {
        Statement query(connection, "SELECT id, name, surname, age, code, notes FROM customer");
        Statement update(connection, "UPDATE customer SET code = ? WHERE id = ?");
        while (query.step()) {
            // Every member is loaded, as an object would be.
            query.textLength(1);
            query.textLength(2);
            query.textLength(5);
            query.integer(3);
            int64_t code = query.integer(4) + cCodeShift;
            update.bind(1, code);
            update.bind(2, query.integer(0));
            update.run();
            sum += uint64_t(code);
        }
    }
    execute("COMMIT");
    return sum;
}
