// An application of the sample schema whose own classes derive from the generated Customer, as a
// program does to override its triggers. Each scenario starts from two committed customers (codes
// 1 and 2), prints how its steps ended and then what the database holds.
// `trigger_class <scenario> <database>`; status 2 for an unknown scenario.
#include <iostream>
#include <string>

#include "CustomerSteps.h"
#include "ProgramMain.h"
#include "business.h"

oTessel tesselApplication;

d_Database database;

namespace {

// Without members of its own: it holds the stored Customers, and its trigger runs for those built
// as one.
class CustomerT : public Customer {
public:
    bool d_onDelete() override
    {
        std::cout << "CustomerT::d_onDelete " << code << "\n";
        return true;
    }
};

// With a member of its own: it holds no stored Customer.
class MarkedCustomer : public Customer {
public:
    d_Long mark = 0;
};

// "customers:" and the codes of the stored customers in slot order.
void report()
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    d_Iterator<d_Ref<Customer>> walk = customers.select("");
    d_Ref<Customer> customer;
    std::cout << "customers:";
    while (walk.next(customer))
        std::cout << " " << customer->code;
    std::cout << "\n";
    transaction.commit();
}

void extents()
{
    d_Transaction transaction;
    transaction.begin();
    step("without members", [] { d_Extent<CustomerT> customers(&database); });
    step("with a member", [] { d_Extent<MarkedCustomer> customers(&database); });
    transaction.commit();
}

// Each object is built as the class of the new-expression or of the reference that first reads it
// in the transaction, and its deletion runs that class's d_onDelete, whatever reference deletes it.
// Customer 1, read as a Customer, cannot be reached as a CustomerT then.
void triggerOfTheClassBuilt()
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Customer> built = new (&database, "Customer") CustomerT;
    built->code = 3;
    d_Ref<Customer> first = customerOf(1);
    std::cout << "read: " << first->code << "\n";
    d_Ref<CustomerT> firstAsOwn(first);
    step("reach", [&] {
        d_ULong code = firstAsOwn->code;
        std::cout << "reach: " << code << "\n";
    });
    step("delete", [&] { firstAsOwn.delete_object(); });
    d_Ref<CustomerT> second(customerOf(2));
    second->age = second->age;
    customerOf(2).delete_object();
    first.delete_object();
    built.delete_object();
    commitStep("commit", transaction);
}

} // namespace

int main(int argc, char **argv)
{
    const Scenarios scenarios = {
        {"extents", extents},
        {"trigger-of-the-class-built", triggerOfTheClassBuilt},
    };
    return scenarioMain(
        argc, argv, scenarios,
        [](const char *path) {
            database.open(path);
            d_Transaction transaction;
            transaction.begin();
            newCustomer(1);
            newCustomer(2);
            transaction.commit();
        },
        report);
}
