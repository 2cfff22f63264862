// The work each scenario asks of a database system, on the same data for every system, so that
// each system's timings and counts can be set side by side.
#ifndef TESSBENCH_WORKLOAD_H
#define TESSBENCH_WORKLOAD_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Customer number i of every database: codes cycle through cCodeCycle values, so that a code is
// held by one customer in cCodeCycle.
struct CustomerRow {
    static const uint32_t cCodeCycle = 1000;

    explicit CustomerRow(uint32_t i)
        : age(int16_t(i % 90)), code(codeOf(i))
    {
        std::snprintf(name, sizeof name, "Name %u", i);
        std::snprintf(surname, sizeof surname, "Surname %u", i);
        std::snprintf(notes, sizeof notes, "Notes on customer %u", i);
    }

    static uint32_t codeOf(uint32_t i) { return i % cCodeCycle; }

    char name[32];
    char surname[32];
    char notes[48];
    int16_t age;
    uint32_t code;
};

// The code the counting scenarios look for, and what the updating scenario adds to every code.
const uint32_t cCodeSought = 7;
const uint32_t cCodeShift = 1000;
// Invoices of the path and navigation scenarios per customer.
const uint32_t cInvoicesPerCustomer = 10;
// Customers of the small extent, the database of the scenarios that repeat a call on it.
const uint32_t cSmallExtentSize = 10;
// Customers bound to names in the database of the deleting scenario, beside those it deletes.
const uint32_t cNamedCustomerCount = 10000;
// The commits of the deletion scenario at size N: N, but never more than this, whatever the size;
// its database holds as many unnamed customers before the named ones.
const uint32_t cDeletionsAtMost = 10000;
inline uint32_t deletionsAt(uint32_t size)
{
    return size < cDeletionsAtMost ? size : cDeletionsAtMost;
}

// The name bound to customer i.
inline std::string customerName(uint32_t i)
{
    return "customer " + std::to_string(i);
}

// What a customer contributes to the checksum of the scenarios that read every member.
inline uint64_t customerSum(uint32_t code, int32_t age, uint64_t nameLength, uint64_t surnameLength,
                            uint64_t notesLength)
{
    return uint64_t(code) + uint64_t(age) + nameLength + surnameLength + notesLength;
}

// What an invoice and its customer contribute to the checksum of the navigation scenarios.
inline uint64_t invoiceSum(uint32_t number, uint64_t ofCustomer)
{
    return uint64_t(number) + ofCustomer;
}

// One database system. Every operation throws std::runtime_error when the system fails. The
// scenarios that load build one object per record (and per row), hold them until their
// transaction ends, as this engine's transactions hold what they load, and then release them.
class Workload {
public:
    virtual ~Workload() = default;

    // Readies, before a scenario is timed, what a walk that makes this many customers and invoices
    // needs beside the database; only the limit, whose walks are plain loops, has anything to ready.
    virtual void prepareWalk(uint64_t /*customers*/, uint64_t /*invoices*/) {}
    // Lays out an empty database with the schema in the directory (no timing covers this).
    virtual void createEmpty(const std::string &directory) = 0;
    virtual void open(const std::string &directory) = 0;

    // Creates customers 0 to count-1 in one transaction and commits; answers the count.
    virtual uint64_t createCustomers(uint32_t count) = 0;
    // Creates count / cInvoicesPerCustomer customers and count invoices, invoice i of customer
    // i modulo the customer count, in one transaction; answers the invoice count.
    virtual uint64_t createInvoices(uint32_t count) = 0;
    virtual uint64_t countCustomersWithCode(uint32_t code) = 0;
    // Loads every customer and reads every member; answers the sum of customerSum.
    virtual uint64_t readAllCustomers() = 0;
    // Invoices whose customer has the code, through the invoice's reference to its customer.
    virtual uint64_t countInvoicesOfCode(uint32_t code) = 0;
    // Loads every customer, adds cCodeShift to its code and commits; answers the sum of new codes.
    virtual uint64_t updateAllCustomers() = 0;
    // Loads every invoice and its customer, the invoices in slot order, in the way the system joins
    // them best; answers the sum of invoiceSum.
    virtual uint64_t joinInvoices() = 0;
    // Loads the invoices at the given positions of slot order, one by one in that order, each with
    // its customer (loaded once however many invoices name it); answers the sum of invoiceSum.
    virtual uint64_t visitInvoices(const std::vector<uint32_t> &positions) = 0;
    // Counts the customers with the code times over in one transaction; answers the sum of counts.
    virtual uint64_t countRepeatedly(uint32_t code, uint32_t times) = 0;
    // Asks the size of the customers' extent times over in one transaction (this engine: its
    // cardinality, SQLite: the count of rows); answers the sum of sizes.
    virtual uint64_t sizeRepeatedly(uint32_t times) = 0;
    // Counts the customers with the code times over, each count in a transaction of its own;
    // answers the sum of counts.
    virtual uint64_t countInTransactions(uint32_t code, uint32_t times) = 0;

    // Creates customers 0 to unnamed + cNamedCustomerCount - 1 in one transaction, binds the last
    // cNamedCustomerCount of them to their customerName, and commits; answers the customer count.
    virtual uint64_t createNamedCustomers(uint32_t unnamed) = 0;
    // The code of the customer bound to the name, read in a transaction of its own.
    virtual uint64_t codeOfNamed(const std::string &name) = 0;
    // Deletes customers 0 to times-1 in order, each in a transaction of its own with the names bound
    // to it, found by its code (the customers before it with that code are deleted already);
    // answers the sum of their codes.
    virtual uint64_t deleteInTransactions(uint32_t times) = 0;
};

#endif
