/*
 * Runs the scenarios on this engine through its d_Database. Each method opens a d_Transaction,
 * works through extents, iterators and references, and commits, so each call is one transaction
 * unless it loops over several. New objects are placed on the database with placement new and the
 * class's name. Reading either walks a class's extent with an empty select or asks the extent for
 * a count with a predicate string. createEmpty copies the emptyDatabase directory given at
 * construction.
 */
#include "TessdbWorkload.h"

#include <stdexcept>
#include <vector>

#include "Files.h"
#include "oStorage.h"

namespace {

const char *const cDatabaseName = "business";

Customer *newCustomer(d_Database &database, uint32_t i)
{
    // A null answer throws. The members come from CustomerRow(i), the same rows SQLite inserts for
    // customer i.
    Customer *customer = new (&database, "Customer") Customer;
    if (!customer)
        throw std::runtime_error("tessdb: no new customer");
    CustomerRow row(i);
    customer->name = row.name;
    customer->surname = row.surname;
    customer->age = row.age;
    customer->code = row.code;
    customer->notes = row.notes;
    return customer;
}

std::string predicateOfCode(const char *path, uint32_t code)
{
    // For example, predicateOfCode("Customer.code", 7) gives "Customer.code = 7".
    return std::string(path) + " = " + std::to_string(code);
}

uint64_t sumOf(const Customer &customer)
{
    // The same quantities CustomerObject::sum adds on SQLite's side.
    return customerSum(customer.code, customer.age, customer.name.length(), customer.surname.length(),
                       customer.notes.length());
}

// Loads the invoice and, through its reference, its customer.
uint64_t invoiceAndCustomer(d_Ref<Invoice> &reference)
{
    Invoice *invoice = reference.ptr();
    // The invoice is checked before its reference is followed. A null at either step throws.
    Customer *customer = invoice ? invoice->ownCustomer.ptr() : nullptr;
    if (!customer)
        throw std::runtime_error("tessdb: an invoice or its customer does not load");
    return invoiceSum(invoice->number, sumOf(*customer));
}

// The sum of what the call answers, called times over in one transaction.
template <class Call> uint64_t sumInATransaction(uint32_t times, Call call)
{
    uint64_t sum = 0;
    // Even for times 0 a transaction begins and commits, unlike SQLite's repeatCount, which then
    // runs nothing.
    d_Transaction transaction;
    transaction.begin();
    for (uint32_t i = 0; i < times; ++i)
        sum += call();
    transaction.commit();
    return sum;
}

} // namespace

TessdbWorkload::TessdbWorkload(const std::string &emptyDatabase) : emptyDatabase(emptyDatabase) {}

uint64_t TessdbWorkload::heldCustomerBytes()
{
    // A Customer plus one default d_String capacity for each of its three string members: name,
    // surname and notes.
    return sizeof(Customer) + 3 * uint64_t(d_String().getCapacity());
}

void TessdbWorkload::createEmpty(const std::string &directory)
{
    copyDirectory(emptyDatabase, directory);
}

void TessdbWorkload::open(const std::string &directory)
{
    database.open((directory + "/" + cDatabaseName).c_str());
}

uint64_t TessdbWorkload::createCustomers(uint32_t count)
{
    d_Transaction transaction;
    transaction.begin();
    for (uint32_t i = 0; i < count; ++i)
        newCustomer(database, i);
    transaction.commit();
    return count;
}

uint64_t TessdbWorkload::createInvoices(uint32_t count)
{
    uint32_t customerCount = count / cInvoicesPerCustomer;
    d_Transaction transaction;
    transaction.begin();
    std::vector<Customer *> customers;
    // Holds this transaction's customers for the invoices to refer to. Invoice i refers to
    // customer i % customerCount, as SQLite's invoice refers to row i % customerCount + 1.
    customers.reserve(customerCount);
    for (uint32_t i = 0; i < customerCount; ++i)
        customers.push_back(newCustomer(database, i));
    for (uint32_t i = 0; i < count; ++i) {
        Invoice *invoice = new (&database, "Invoice") Invoice;
        if (!invoice)
            throw std::runtime_error("tessdb: no new invoice");
        invoice->number = i;
        invoice->ownCustomer = customers[i % customerCount];
    }
    transaction.commit();
    return count;
}

uint64_t TessdbWorkload::countCustomersWithCode(uint32_t code)
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    // The engine evaluates the predicate over the whole extent.
    uint64_t count = customers.count(predicateOfCode("Customer.code", code).c_str());
    transaction.commit();
    return count;
}

template <class Visit> void TessdbWorkload::forEachCustomer(Visit visit)
{
    d_Extent<Customer> customers(&database);
    // An empty predicate selects every object of the extent.
    d_Iterator<d_Ref<Customer>> all = customers.select("");
    d_Ref<Customer> reference;
    while (all.next(reference)) {
        Customer *customer = reference.ptr();
        if (!customer)
            throw std::runtime_error("tessdb: a selected customer does not load");
        visit(*customer);
    }
}

uint64_t TessdbWorkload::readAllCustomers()
{
    uint64_t sum = 0;
    d_Transaction transaction;
    transaction.begin();
    forEachCustomer([&sum](Customer &customer) {
        sum += sumOf(customer);
    });
    transaction.commit();
    return sum;
}

uint64_t TessdbWorkload::countInvoicesOfCode(uint32_t code)
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Invoice> invoices(&database);
    uint64_t count = invoices.count(predicateOfCode("Invoice->ownCustomer->code", code).c_str());
    transaction.commit();
    return count;
}

uint64_t TessdbWorkload::updateAllCustomers()
{
    uint64_t sum = 0;
    d_Transaction transaction;
    transaction.begin();
    forEachCustomer([&sum](Customer &customer) {
        // Marks the object modified and raises its code by cCodeShift, as SQLite's update does.
        // The sum is over the new codes.
        customer.mark_modified();
        customer.code = customer.code + cCodeShift;
        sum += customer.code;
    });
    transaction.commit();
    return sum;
}

template <class Work> uint64_t TessdbWorkload::withEveryInvoice(Work work)
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Invoice> invoices(&database);
    d_Iterator<d_Ref<Invoice>> all = invoices.select("");
    uint64_t sum = work(all);
    transaction.commit();
    return sum;
}

uint64_t TessdbWorkload::joinInvoices()
{
    return withEveryInvoice([](d_Iterator<d_Ref<Invoice>> &all) {
        uint64_t sum = 0;
        d_Ref<Invoice> reference;
        while (all.next(reference))
            sum += invoiceAndCustomer(reference);
        return sum;
    });
}

uint64_t TessdbWorkload::visitInvoices(const std::vector<uint32_t> &positions)
{
    return withEveryInvoice([&positions](d_Iterator<d_Ref<Invoice>> &all) {
        // References are collected in slot order first. at() throws for a position outside the
        // invoices.
        std::vector<d_Ref<Invoice>> inSlotOrder;
        d_Ref<Invoice> reference;
        while (all.next(reference))
            inSlotOrder.push_back(reference);
        uint64_t sum = 0;
        for (uint32_t position : positions)
            sum += invoiceAndCustomer(inSlotOrder.at(position));
        return sum;
    });
}

uint64_t TessdbWorkload::countRepeatedly(uint32_t code, uint32_t times)
{
    // The extent and predicate are built once, outside any transaction, and reused by every call.
    d_Extent<Customer> customers(&database);
    std::string predicate = predicateOfCode("Customer.code", code);
    return sumInATransaction(times, [&] { return customers.count(predicate.c_str()); });
}

uint64_t TessdbWorkload::sizeRepeatedly(uint32_t times)
{
    d_Extent<Customer> customers(&database);
    return sumInATransaction(times, [&] { return customers.cardinality(); });
}

uint64_t TessdbWorkload::countInTransactions(uint32_t code, uint32_t times)
{
    d_Extent<Customer> customers(&database);
    std::string predicate = predicateOfCode("Customer.code", code);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < times; ++i)
        sum += sumInATransaction(1, [&] { return customers.count(predicate.c_str()); });
    return sum;
}

uint64_t TessdbWorkload::createNamedCustomers(uint32_t unnamed)
{
    uint32_t count = unnamed + cNamedCustomerCount;
    d_Transaction transaction;
    transaction.begin();
    for (uint32_t i = 0; i < count; ++i) {
        Customer *customer = newCustomer(database, i);
        // Names go to the last cNamedCustomerCount customers, the same ones SQLite names.
        if (i >= unnamed)
            database.set_object_name(d_Ref<Customer>(customer), customerName(i).c_str());
    }
    transaction.commit();
    return count;
}

uint64_t TessdbWorkload::codeOfNamed(const std::string &name)
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Customer> customer(database.lookup_object(name.c_str()));
    uint64_t code = customer->code;
    transaction.commit();
    return code;
}

uint64_t TessdbWorkload::deleteInTransactions(uint32_t times)
{
    // Customer i, made i-th in one transaction, has slot i of its class's table: its identifier is
    // what SQLite's row id is to SQLite.
    d_Extent<Customer> customers(&database);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < times; ++i) {
        d_Transaction transaction;
        transaction.begin();
        d_Ref<Customer> customer;
        // Transaction i deletes slot i, so times must not exceed the customers created. A slot
        // that does not load throws.
        customer.setOid(1, database.storage->getId(), customers.description->getId(), i);
        if (customer.ptr() == nullptr)
            throw std::runtime_error("tessdb: no customer to delete");
        // The code is read before delete_object.
        sum += customer->code;
        customer.delete_object();
        transaction.commit();
    }
    return sum;
}
