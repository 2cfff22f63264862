// People, customers and invoices registered in code the way the schema compiler registers a
// database's classes, with a fixture that starts the engine and creates the database around each
// test.
#ifndef TESSDB_TESTS_BUSINESSSCHEMA_H
#define TESSDB_TESTS_BUSINESSSCHEMA_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "TempDir.h"
#include "tessdb.h"

class Person : public d_Object {
public:
    d_String name;
    d_Short age;
};

class Customer : public Person {
public:
    d_Long code;
    d_ULong balance;
    d_Boolean vip;
};

class Invoice : public d_Object {
public:
    d_Long number;
    d_Ref<Customer> ownCustomer;
    d_UShort amount;
};

// Never registered in any database.
class Stranger : public d_Object {
public:
    d_Long anything;
};

const uint16_t cPersonClass = 100;
const uint16_t cCustomerClass = 101;
const uint16_t cInvoiceClass = 102;

// Person 100, Customer 101, Invoice 102 in the domain named name.
inline void registerBusiness(const char *name)
{
    d_String none("");
    oClass *person = new oClass("Person");
    person->makePersistent();
    person->addProperty("name", oMember::tString, oMember::stored, none);
    person->addProperty("age", oMember::tShort, oMember::stored, none);
    oInterfaceManager::registerInterface(name, person);

    oClass *customer = new oClass("Customer");
    customer->addBase(person);
    customer->addProperty("code", oMember::tLong, oMember::stored, none);
    customer->addProperty("balance", oMember::tULong, oMember::stored, none);
    customer->addProperty("vip", oMember::tBoolean, oMember::stored, none);
    oInterfaceManager::registerInterface(name, customer);

    oClass *invoice = new oClass("Invoice");
    invoice->makePersistent();
    invoice->addProperty("number", oMember::tLong, oMember::stored, none);
    invoice->addProperty("ownCustomer", oMember::tRef, oMember::stored, d_String(name) + "::Customer");
    invoice->addProperty("amount", oMember::tUShort, oMember::stored, none);
    oInterfaceManager::registerInterface(name, invoice);
}

// The engine started and an empty database "business" created in a fresh directory.
class BusinessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oTessel::init();
        registerBusiness("business");
        d_Project project;
        database = new d_Database();
        database->create(project, temp.file("business").c_str(), 100000, 50000, 10000, 5000);
    }

    void TearDown() override
    {
        if (transaction.getState() != d_Transaction::closed)
            transaction.abort();
        delete database;
        oTessel::deinit();
    }

    Person *newPerson(const char *name, d_Short age)
    {
        Person *person = new (database, "Person") Person;
        if (name)
            person->name = name;
        person->age = age;
        return person;
    }

    Customer *newCustomer(const char *name, d_Short age, d_Long code, d_ULong balance, bool vip)
    {
        Customer *customer = new (database, "Customer") Customer;
        customer->name = name;
        customer->age = age;
        customer->code = code;
        customer->balance = balance;
        customer->vip = vip;
        return customer;
    }

    // The kind and text of the error the step raises: {-1, "no error"} when it raises none.
    static std::pair<d_Long, std::string> raisedBy(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const d_Error &error) {
            return {error.get_kind(), error.what()};
        }
        return {-1, "no error"};
    }

    Invoice *newInvoice(d_Long number, Customer *owner)
    {
        Invoice *invoice = new (database, "Invoice") Invoice;
        invoice->number = number;
        invoice->ownCustomer = owner;
        invoice->amount = 1;
        return invoice;
    }

    TempDir temp;
    d_Database *database = nullptr;
    d_Transaction transaction;
};

#endif
