// An application of the sample schema whose engine memory is refused at one step: changing a
// customer, adding to an invoice's products, or committing. Each scenario starts from a committed
// customer (code 1, notes "short"), prints how each of its steps ended and then what the database
// holds. `memory_refusal <scenario> <database>`; status 2 for an unknown scenario.
#include <iostream>
#include <sstream>
#include <string>

#include "ProgramMain.h"
#include "business.h"

oTessel tesselApplication;

namespace {

d_Database database;

const std::string cLongNotes(300, 'n');

// Engine memory is refused from here on: every request answers null.
void refuseMemory()
{
    oMemoryManager::failFrom(0);
}

void giveMemory()
{
    oMemoryManager::failAfter(-1);
}

Customer *newCustomer(d_ULong code)
{
    Customer *customer = new (&database, "Customer") Customer;
    customer->code = code;
    customer->notes = "short";
    return customer;
}

// "customers:" and the code and notes of each stored customer, in slot order.
void report()
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    d_Iterator<d_Ref<Customer>> walk = customers.select("");
    d_Ref<Customer> customer;
    std::cout << "customers:";
    while (walk.next(customer))
        std::cout << " " << customer->code << "(" << customer->notes.c_str() << ")";
    std::cout << "\n";
    transaction.commit();
}

// Every way of changing the customer's notes, with memory refused; then commits with it given back.
void changeNotes(Customer *customer, d_Transaction &transaction)
{
    d_String longNotes(cLongNotes.c_str());
    std::istringstream input(cLongNotes + "\n");
    refuseMemory();
    step("assign text", [&] { customer->notes = cLongNotes.c_str(); });
    step("assign string", [&] { customer->notes = d_String(cLongNotes.c_str()); });
    step("assign copy", [&] { customer->notes = longNotes; });
    step("assign number", [&] { customer->notes = 1.5f; });
    step("append", [&] { customer->notes += cLongNotes.c_str(); });
    step("join", [&] { customer->notes = customer->notes + longNotes; });
    step("read line", [&] { input >> customer->notes; });
    giveMemory();
    commitStep("commit", transaction);
}

void changeNew()
{
    d_Transaction transaction;
    transaction.begin();
    changeNotes(newCustomer(2), transaction);
}

void changeLoaded()
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    d_Ref<Customer> customer = customers.select_element("Customer.code = 1");
    customer->mark_modified();
    changeNotes(customer.ptr(), transaction);
}

void addProduct()
{
    d_Transaction transaction;
    transaction.begin();
    Invoice *invoice = new (&database, "Invoice") Invoice;
    invoice->number = 1;
    d_Ref<Product> product = new (&database, "Product") Product;
    refuseMemory();
    step("insert", [&] { invoice->products.insert_element(product); });
    giveMemory();
    commitStep("commit", transaction);
}

// The commit that finds no memory is run again once there is.
void commitWithout()
{
    d_Transaction transaction;
    transaction.begin();
    newCustomer(2);
    d_Extent<Customer> customers(&database);
    d_Ref<Customer> loaded = customers.select_element("Customer.code = 1");
    loaded->mark_modified();
    loaded->code = 10;
    refuseMemory();
    commitStep("commit", transaction);
    giveMemory();
    commitStep("again", transaction);
}

} // namespace

int main(int argc, char **argv)
{
    const Scenarios scenarios = {
        {"change-new", changeNew},
        {"change-loaded", changeLoaded},
        {"add-product", addProduct},
        {"commit", commitWithout},
    };
    return scenarioMain(
        argc, argv, scenarios,
        [](const char *path) {
            database.open(path);
            d_Transaction transaction;
            transaction.begin();
            newCustomer(1);
            transaction.commit();
        },
        report);
}
