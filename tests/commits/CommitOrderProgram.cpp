// An application of the sample schema whose transactions meet around their commits. Each scenario
// starts from ten committed customers (codes 0 to 9, the last named "nine"), runs its transactions
// in the order it names and prints how each commit ended, then what the database holds.
// `commit_order <scenario> <database>`; status 2 for an unknown scenario.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "ProgramMain.h"
#include "business.h"

oTessel tesselApplication;

namespace {

d_Database database;
std::string databasePath;

// The data file of every database: the one that a commit grows for its images.
std::string dataFile()
{
    std::string::size_type slash = databasePath.rfind('/');
    std::string directory = slash == std::string::npos ? "" : databasePath.substr(0, slash + 1);
    return directory + "System.edd";
}

// Files may grow no more, as on a full disk; room gives them back their growth.
void diskFull()
{
    struct stat status;
    if (::stat(dataFile().c_str(), &status) != 0)
        return;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{rlim_t(status.st_size), RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void room()
{
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void commit(const std::string &name, d_Transaction &transaction)
{
    step(name, [&] {
        transaction.commit();
        std::cout << name << ": committed\n";
    });
}

Customer *newCustomer(d_ULong code, const char *name = "")
{
    Customer *customer = new (&database, "Customer") Customer;
    customer->code = code;
    customer->name = name;
    return customer;
}

d_Ref<Customer> customerOf(d_ULong code)
{
    d_Extent<Customer> customers(&database);
    return customers.select_element(("Customer.code = " + std::to_string(code)).c_str());
}

void fill()
{
    d_Transaction transaction;
    transaction.begin();
    for (d_ULong code = 0; code < 9; ++code)
        newCustomer(code);
    database.set_object_name(d_Ref<Customer>(newCustomer(9, "nine")), "nine");
    transaction.commit();
}

// Four hundred customers from the code on, for a commit to fill the disk with.
void newCustomers(d_ULong from)
{
    for (d_ULong code = from; code < from + 400; ++code)
        newCustomer(code);
}

// "customers:" and the codes of the stored customers in slot order, each with its name when it
// has one; those without a name that the scenarios made by the hundred are left out.
void report()
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    d_Iterator<d_Ref<Customer>> walk = customers.select("Customer.code < 100 OR Customer.name != ''");
    d_Ref<Customer> customer;
    std::cout << "customers:";
    while (walk.next(customer)) {
        std::cout << " " << customer->code;
        if (customer->name.length() > 1)
            std::cout << "(" << customer->name.c_str() << ")";
    }
    std::cout << "\n";
    transaction.commit();
}

// A commit that finds the disk full after freeing customer 3's slot; the transaction then makes
// two more customers, one reached through its reference and one through a pointer, and commits
// again with room on the disk.
void newAfterFailedCommit()
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Customer> three = customerOf(3);
    three->age = three->age; // read before it is deleted
    three.delete_object();
    newCustomers(100);
    diskFull();
    commit("full disk", transaction);
    room();
    step("new after the failure", [] {
        d_Ref<Customer> made = new (&database, "Customer") Customer;
        made->code = 77;
        made->name = "seventy-seven";
        Customer *built = newCustomer(78, "seventy-eight");
        d_Ref<Customer> reached(built);
        std::cout << "reached through the pointer's reference: " << reached->code << "\n";
    });
    commit("again", transaction);
}

// Makes customer 51 when it is written, by then after customer 3's slot was freed.
class Founding : public Customer {
public:
    bool d_afterNew() override
    {
        d_Ref<Customer> made = new (&database, "Customer") Customer;
        made->code = 51;
        made->name = "fifty-one";
        return true;
    }
};

void newInATriggerAfterAFree()
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Customer> three = customerOf(3);
    three->age = three->age;
    three.delete_object();
    Founding *founding = new (&database, "Customer") Founding;
    founding->code = 50;
    founding->name = "fifty";
    commit("founding", transaction);
}

// T1's failed commit wrote customer 1000; T2 deletes it, T3 makes customer 5000 in its slot, and
// T1 commits again.
void retryOverATakenSlot()
{
    d_Transaction first;
    first.begin();
    newCustomer(1000, "thousand");
    newCustomers(2000);
    diskFull();
    commit("first, full disk", first);
    room();
    d_Transaction second;
    second.begin();
    customerOf(1000).delete_object();
    commit("second", second);
    d_Transaction third;
    third.begin();
    newCustomer(5000, "five thousand");
    commit("third", third);
    commit("first again", first);
    first.abort();
}

// T1 changes customer 3 while T2 deletes it; then, when taking is set, T3 makes customer 6000,
// which takes customer 3's slot; T1 commits last, and a new customer is made after it.
void changeOverAFreedSlot(bool taking)
{
    d_Transaction first;
    first.begin();
    d_Ref<Customer> three = customerOf(3);
    three->mark_modified();
    three->code = 333;
    d_Transaction second;
    second.begin();
    customerOf(3).delete_object();
    commit("second", second);
    if (taking) {
        d_Transaction third;
        third.begin();
        newCustomer(6000, "six thousand");
        commit("third", third);
    }
    commit("first", first);
    first.abort();
    d_Transaction last;
    last.begin();
    newCustomer(7000, "seven thousand");
    commit("last", last);
}

// Both transactions change, or both delete, customer 3; T2 commits first, a T3 takes a freed slot,
// and T1 commits last.
void bothOnOneObject(bool deleting)
{
    d_Transaction first;
    first.begin();
    d_Ref<Customer> mine = customerOf(3);
    mine->mark_modified();
    d_Transaction second;
    second.begin();
    d_Ref<Customer> theirs = customerOf(3);
    if (deleting) {
        theirs.delete_object();
    } else {
        theirs->mark_modified();
        theirs->code = 334;
        theirs->name = "theirs";
    }
    commit("second", second);
    d_Transaction third;
    third.begin();
    newCustomer(6000, "six thousand");
    commit("third", third);
    if (deleting) {
        mine.delete_object();
    } else {
        mine->code = 333;
        mine->name = "mine";
    }
    commit("first", first);
}

class RefusingCustomer : public Customer {
public:
    bool d_onDelete() override { return false; }
};

// Deletes customers through references never read: a query's results, select_element's answer and
// a named object; a null reference deletes nothing, and a refusing trigger is called.
void deleteUnread()
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    d_Iterator<d_Ref<Customer>> cheap = customers.select("Customer.code < 3");
    d_Ref<Customer> found;
    while (cheap.next(found))
        found.delete_object();
    customers.select_element("Customer.code = 5").delete_object();
    d_Ref<Customer>(database.lookup_object("nine")).delete_object();
    d_Ref<Customer>().delete_object();
    step("refusing", [] { d_Ref<RefusingCustomer>(customerOf(7)).delete_object(); });
    step("untyped", [] { database.lookup_object("nine").delete_object(); });
    commit("deleting", transaction);
}

} // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, std::function<void()>> scenarios = {
        {"new-after-failed-commit", newAfterFailedCommit},
        {"new-in-a-trigger-after-a-free", newInATriggerAfterAFree},
        {"retry-over-a-taken-slot", retryOverATakenSlot},
        {"change-over-a-freed-slot", [] { changeOverAFreedSlot(false); }},
        {"change-over-a-taken-slot", [] { changeOverAFreedSlot(true); }},
        {"both-change", [] { bothOnOneObject(false); }},
        {"both-delete", [] { bothOnOneObject(true); }},
        {"delete-unread", deleteUnread},
    };
    if (argc < 3 || !scenarios.count(argv[1]))
        return 2;
    databasePath = argv[2];
    step("scenario", [&] {
        database.open(argv[2]);
        fill();
        scenarios.at(argv[1])();
        report();
    });
    return 0;
}
