/*
 * Runs each scenario against SQLite through the connection that open makes. Every statement goes
 * through Statement, which turns any unexpected result code into an exception and finalises at
 * scope exit. Each scenario method brackets its work in BEGIN and COMMIT, or in many such pairs
 * for the repeated ones. Loading methods build heap objects held by a Loaded for the length of the
 * call, with customers built once per row id so that invoices share them. A position or index i is
 * taken as row id i + 1, matching the order the inserts ran in.
 */
#include "SqliteWorkload.h"

#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace {

const char *const cFileName = "/business.sqlite";

// The name table is keyed by name for codeOfNamed. The index on target lets deleteInTransactions
// find the names of one customer without reading the whole table.
const char *const cSchema =
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT, surname TEXT, age INTEGER, code INTEGER,"
    " notes TEXT);"
    "CREATE TABLE product(id INTEGER PRIMARY KEY, name TEXT, price INTEGER);"
    "CREATE TABLE invoice(id INTEGER PRIMARY KEY, number INTEGER, customer INTEGER REFERENCES customer(id));"
    "CREATE TABLE invoice_product(invoice INTEGER REFERENCES invoice(id), position INTEGER,"
    " product INTEGER REFERENCES product(id));"
    "CREATE TABLE name(name TEXT PRIMARY KEY, target INTEGER);"
    "CREATE INDEX name_target ON name(target);";

// The columns of a customer, in the order customerAt reads them.
#define CUSTOMER_COLUMNS "customer.name, customer.surname, customer.age, customer.code, customer.notes"

// Shared by the single count and the repeated counts. The schema indexes no code column.
const char *const cCountOfCode = "SELECT count(*) FROM customer WHERE code = ?";

// SQLite maps no more than its build allows; asking for more gets that much.
const char *const cMapEverything = "PRAGMA mmap_size=1099511627776";

// The objects an application of SQLite builds from its rows: the sample classes' members.
struct CustomerObject {
    std::string name;
    std::string surname;
    int16_t age;
    uint32_t code;
    std::string notes;

    // Adds up the same quantities as sumOf on the engine's side, so the two systems' answers can
    // be compared.
    uint64_t sum() const { return customerSum(code, age, name.size(), surname.size(), notes.size()); }
};

struct InvoiceObject {
    uint32_t number;
    // Not owned: it points into the Loaded that built the customer, and is valid only while that
    // Loaded lives.
    const CustomerObject *customer;

    // Dereferences customer, which joinInvoices and visitInvoices always set before building an
    // invoice.
    uint64_t sum() const { return invoiceSum(number, customer->sum()); }
};

// What one transaction has loaded, released with it.
struct Loaded {
    // unique_ptr keeps each object's address fixed while the vectors grow, so the pointers in
    // customerOfRow and InvoiceObject stay valid.
    std::vector<std::unique_ptr<CustomerObject>> customers;
    std::vector<std::unique_ptr<InvoiceObject>> invoices;
    // The customers built so far by row id, so that each is built once.
    std::unordered_map<int64_t, const CustomerObject *> customerOfRow;
};

void check(sqlite3 *connection, int result, const char *what)
{
    // sqlite3_step reports success as SQLITE_ROW or SQLITE_DONE, so both pass along with
    // SQLITE_OK. Any other code throws with the connection's message.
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
        // False on SQLITE_DONE. Errors have already thrown in check.
        return result == SQLITE_ROW;
    }
    // Steps to the one row that a lookup by key must find.
    void stepToRow()
    {
        if (!step())
            throw std::runtime_error("sqlite: a row looked up by its key is missing");
    }
    // Ready for the next bindings.
    void reset() { sqlite3_reset(statement); }
    // Runs a statement that yields no row, ready for the next bindings.
    void run()
    {
        // Whether a row came is ignored: an INSERT, UPDATE or DELETE without RETURNING yields
        // none.
        step();
        reset();
    }
    void bind(int column, int64_t value) { check(connection, sqlite3_bind_int64(statement, column, value), "bind"); }
    void bind(int column, const char *text)
    {
        // SQLITE_STATIC makes SQLite use the caller's buffer without copying it. Callers bind a
        // string that lives in their own scope until run or stepToRow has stepped.
        check(connection, sqlite3_bind_text(statement, column, text, -1, SQLITE_STATIC), "bind");
    }
    int64_t integer(int column) const { return sqlite3_column_int64(statement, column); }
    std::string text(int column) const
    {
        // The length is asked after sqlite3_column_text, so it is the byte count of the text just
        // produced.
        const unsigned char *characters = sqlite3_column_text(statement, column);
        return std::string(reinterpret_cast<const char *>(characters), size_t(sqlite3_column_bytes(statement, column)));
    }

    // The customer whose CUSTOMER_COLUMNS begin at the column.
    std::unique_ptr<CustomerObject> customerAt(int first) const
    {
        // Reads five columns from first on. Age is narrowed to int16_t and code to uint32_t, the
        // widths of the sample class.
        return std::unique_ptr<CustomerObject>(new CustomerObject{text(first), text(first + 1),
                                                                  int16_t(integer(first + 2)),
                                                                  uint32_t(integer(first + 3)), text(first + 4)});
    }

private:
    sqlite3 *connection;
    sqlite3_stmt *statement;
};

// The connection stays null until open, and sqlite3_close on null does nothing.
SqliteWorkload::SqliteWorkload(Settings settings) : settings(settings), connection(nullptr) {}

SqliteWorkload::~SqliteWorkload()
{
    sqlite3_close(connection);
}

void SqliteWorkload::execute(const char *sql)
{
    // sqlite3_exec runs every statement in the string in turn, so cSchema's several statements go
    // in one call.
    check(connection, sqlite3_exec(connection, sql, nullptr, nullptr, nullptr), sql);
}

void SqliteWorkload::createEmpty(const std::string &directory)
{
    // Opens with the workload's settings, writes the schema, then closes and nulls the connection
    // so that a later open starts afresh.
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
    // defaults keeps SQLite's journal and syncing as they are.
    if (settings == defaults)
        return;
    execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    if (settings == mapped) {
        execute(cMapEverything);
        Statement granted(connection, "PRAGMA mmap_size");
        if (!granted.step() || granted.integer(0) == 0)
            throw std::runtime_error("sqlite: this build of SQLite maps no file");
    }
}

void SqliteWorkload::insertCustomers(uint32_t count)
{
    // One statement is prepared and rebound per row. On an empty table the rows get ids 1 to count
    // in this order, with customer i at row i + 1.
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
    // Each customer gets cInvoicesPerCustomer invoices. With customerCount 4, invoices 0 to 7 go
    // to rows 1, 2, 3, 4, 1, 2, 3, 4. count must be at least cInvoicesPerCustomer, so that
    // customerCount is above zero for the modulo.
    uint32_t customerCount = count / cInvoicesPerCustomer;
    execute("BEGIN");
    insertCustomers(customerCount);
    {
        // The inner scope finalises the statement before COMMIT runs. The same pattern recurs
        // below.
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
        // count(*) always yields exactly one row, so the step's answer needs no check.
        query.step();
        count = uint64_t(query.integer(0));
    }
    execute("COMMIT");
    return count;
}

uint64_t SqliteWorkload::countCustomersWithCode(uint32_t code)
{
    return countOfCode(cCountOfCode, code);
}

uint64_t SqliteWorkload::readAllCustomers()
{
    uint64_t sum = 0;
    // Every customer built stays in loaded until the method returns, so the whole table is held in
    // memory at the peak.
    Loaded loaded;
    execute("BEGIN");
    {
        Statement query(connection, "SELECT " CUSTOMER_COLUMNS " FROM customer");
        while (query.step()) {
            loaded.customers.push_back(query.customerAt(0));
            sum += loaded.customers.back()->sum();
        }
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
    Loaded loaded;
    execute("BEGIN");
    {
        // The row id comes first, so the customer's columns start at column 1.
        Statement query(connection, "SELECT customer.id, " CUSTOMER_COLUMNS " FROM customer");
        Statement update(connection, "UPDATE customer SET code = ? WHERE id = ?");
        while (query.step()) {
            loaded.customers.push_back(query.customerAt(1));
            CustomerObject &customer = *loaded.customers.back();
            // The object's code is raised and then written back by row id. The sum is over new
            // codes, so it differs from readAllCustomers' sum.
            customer.code += cCodeShift;
            update.bind(1, customer.code);
            update.bind(2, query.integer(0));
            update.run();
            sum += customer.code;
        }
    }
    execute("COMMIT");
    return sum;
}

uint64_t SqliteWorkload::joinInvoices()
{
    uint64_t sum = 0;
    Loaded loaded;
    execute("BEGIN");
    {
        // ORDER BY invoice.id gives the invoices in insert order, the same order the engine's slot
        // walk yields.
        Statement query(connection, "SELECT invoice.number, invoice.customer, " CUSTOMER_COLUMNS
                                    " FROM invoice JOIN customer ON customer.id = invoice.customer"
                                    " ORDER BY invoice.id");
        while (query.step()) {
            // A reference into the map. A row id seen for the first time inserts a null entry,
            // which the assignment below fills, so each customer is built once.
            const CustomerObject *&customer = loaded.customerOfRow[query.integer(1)];
            if (!customer) {
                loaded.customers.push_back(query.customerAt(2));
                customer = loaded.customers.back().get();
            }
            loaded.invoices.emplace_back(new InvoiceObject{uint32_t(query.integer(0)), customer});
            sum += loaded.invoices.back()->sum();
        }
    }
    execute("COMMIT");
    return sum;
}

uint64_t SqliteWorkload::visitInvoices(const std::vector<uint32_t> &positions)
{
    uint64_t sum = 0;
    Loaded loaded;
    execute("BEGIN");
    {
        Statement invoiceOfRow(connection, "SELECT number, customer FROM invoice WHERE id = ?");
        Statement customerOfRow(connection, "SELECT " CUSTOMER_COLUMNS " FROM customer WHERE id = ?");
        for (uint32_t position : positions) {
            // Row ids count from 1.
            invoiceOfRow.bind(1, int64_t(position) + 1);
            invoiceOfRow.stepToRow();
            const CustomerObject *&customer = loaded.customerOfRow[invoiceOfRow.integer(1)];
            if (!customer) {
                customerOfRow.bind(1, invoiceOfRow.integer(1));
                customerOfRow.stepToRow();
                loaded.customers.push_back(customerOfRow.customerAt(0));
                // Reset only after customerAt has copied the text, since resetting releases the
                // column values.
                customerOfRow.reset();
                customer = loaded.customers.back().get();
            }
            loaded.invoices.emplace_back(new InvoiceObject{uint32_t(invoiceOfRow.integer(0)), customer});
            // The invoice's columns are read before this reset, for the same reason.
            invoiceOfRow.reset();
            sum += loaded.invoices.back()->sum();
        }
    }
    execute("COMMIT");
    return sum;
}

uint64_t SqliteWorkload::repeatCount(Statement &query, uint32_t times, bool transactionEach)
{
    // BEGIN and COMMIT are prepared once outside the loop. For times 3 without transactionEach
    // this runs BEGIN, count, count, count, COMMIT. With transactionEach it runs three
    // BEGIN–count–COMMIT triples. For times 0 nothing runs and the sum is 0.
    Statement begin(connection, "BEGIN");
    Statement commit(connection, "COMMIT");
    uint64_t sum = 0;
    for (uint32_t i = 0; i < times; ++i) {
        if (i == 0 || transactionEach)
            begin.run();
        query.step();
        sum += uint64_t(query.integer(0));
        // Reset keeps the bindings, so every repeat counts the same code.
        query.reset();
        if (i + 1 == times || transactionEach)
            commit.run();
    }
    return sum;
}

uint64_t SqliteWorkload::countRepeatedly(uint32_t code, uint32_t times)
{
    Statement query(connection, cCountOfCode);
    query.bind(1, code);
    return repeatCount(query, times, false);
}

uint64_t SqliteWorkload::sizeRepeatedly(uint32_t times)
{
    Statement query(connection, "SELECT count(*) FROM customer");
    return repeatCount(query, times, false);
}

uint64_t SqliteWorkload::countInTransactions(uint32_t code, uint32_t times)
{
    Statement query(connection, cCountOfCode);
    query.bind(1, code);
    return repeatCount(query, times, true);
}

uint64_t SqliteWorkload::createNamedCustomers(uint32_t unnamed)
{
    // Customer i goes to row i + 1, and only the last cNamedCustomerCount get a name. With unnamed
    // 5, customer 5 is row 6 and is the first named one.
    uint32_t count = unnamed + cNamedCustomerCount;
    execute("BEGIN");
    insertCustomers(count);
    {
        Statement insert(connection, "INSERT INTO name(name, target) VALUES(?, ?)");
        for (uint32_t i = unnamed; i < count; ++i) {
            // Kept in a local until run, because the text is bound without a copy.
            std::string name = customerName(i);
            insert.bind(1, name.c_str());
            // Row ids count from 1.
            insert.bind(2, int64_t(i) + 1);
            insert.run();
        }
    }
    execute("COMMIT");
    return count;
}

uint64_t SqliteWorkload::codeOfNamed(const std::string &name)
{
    execute("BEGIN");
    uint64_t code;
    {
        Statement query(connection, "SELECT customer.code FROM name JOIN customer ON customer.id = name.target"
                                    " WHERE name.name = ?");
        query.bind(1, name.c_str());
        // Throws when no customer bears the name.
        query.stepToRow();
        code = uint64_t(query.integer(0));
    }
    execute("COMMIT");
    return code;
}

uint64_t SqliteWorkload::deleteInTransactions(uint32_t times)
{
    Statement begin(connection, "BEGIN");
    Statement commit(connection, "COMMIT");
    // RETURNING yields the deleted row's code in the same step that deletes it.
    Statement remove(connection, "DELETE FROM customer WHERE id = ? RETURNING code");
    Statement unname(connection, "DELETE FROM name WHERE target = ?");
    uint64_t sum = 0;
    for (uint32_t i = 0; i < times; ++i) {
        // Row ids count from 1.
        int64_t row = int64_t(i) + 1;
        begin.run();
        remove.bind(1, row);
        remove.stepToRow();
        sum += uint64_t(remove.integer(0));
        // The code is read before the reset releases the returned row.
        remove.reset();
        unname.bind(1, row);
        unname.run();
        commit.run();
    }
    return sum;
}
