// An application of the sample schema that names its customers: each scenario starts from ten
// committed customers (codes 0 to 9, named "c0" to "c9"), deletes and names them while commits
// fail and transactions overlap, prints how each step ended, then what each name answers.
// `name_scenarios <scenario> <database>`; status 2 for an unknown scenario.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "CustomerSteps.h"
#include "ProgramMain.h"
#include "business.h"

oTessel tesselApplication;

d_Database database;

namespace {

// What the name answers in the active transaction: the code of its customer, "-" for a name not
// bound (1005), or the error it raises.
std::string answer(const std::string &name)
{
    try {
        d_Ref<Customer> named(database.lookup_object(name.c_str()));
        return std::to_string(named->code);
    } catch (const d_Error &error) {
        return error.get_kind() == 1005 ? "-" : "d_Error " + std::to_string(error.get_kind());
    }
}

void fill()
{
    d_Transaction transaction;
    transaction.begin();
    for (d_ULong code = 0; code < 10; ++code)
        database.set_object_name(d_Ref<Customer>(newCustomer(code)), ("c" + std::to_string(code)).c_str());
    transaction.commit();
}

// "names:" and what each name of the scenarios answers, in a transaction of its own.
void report()
{
    d_Transaction transaction;
    transaction.begin();
    std::cout << "names:";
    for (const char *name : {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "six", "new", "taker", "t2name"})
        std::cout << " " << name << "=" << answer(name);
    std::cout << "\n";
    transaction.commit();
}

void newNamed(d_ULong code, const char *name)
{
    database.set_object_name(d_Ref<Customer>(newCustomer(code)), name);
}

// A new customer named "taker", in a transaction of its own: it may take a slot freed before.
void take(d_ULong code)
{
    d_Transaction taking;
    taking.begin();
    newNamed(code, "taker");
    commitStep("taking", taking);
}

// The named customer 5 is deleted; the commit fails on a refusing trigger listed after it, and
// the transaction is given up.
void deletedThenTriggerRefuses()
{
    d_Transaction transaction;
    transaction.begin();
    customerOf(5).delete_object();
    d_Ref<RefusingUpdate> refusing(customerOf(6));
    refusing->mark_modified();
    commitStep("commit", transaction);
    transaction.abort();
    take(50);
}

// T1 names a customer; T2 deletes another one (or the same) and commits; T1 commits, and a new
// customer may take the freed slot.
void bindWhileOtherDeletes(d_ULong named, const char *name, d_ULong deleted)
{
    d_Transaction first;
    first.begin();
    database.set_object_name(customerOf(named), name);
    d_Transaction second;
    second.begin();
    customerOf(deleted).delete_object();
    commitStep("second", second);
    commitStep("first", first);
    take(deleted * 10);
}

// T1 names customer 1 "new"; T2 makes customer 42, names it "t2name" and commits; T1 aborts.
void otherBindsThenAbort()
{
    d_Transaction first;
    first.begin();
    database.set_object_name(customerOf(1), "new");
    d_Transaction second;
    second.begin();
    newNamed(42, "t2name");
    commitStep("second", second);
    first.abort();
}

// T1 reads customer 3; T2 deletes it; T3 makes customer 33 in its slot and names it "taker"; T1
// deletes the customer 3 it read, whose slot is another's by now, and the named customer 5.
void deleteInASlotAnotherFreed()
{
    d_Transaction first;
    first.begin();
    d_Ref<Customer> three = customerOf(3);
    three->age = three->age;
    d_Ref<Customer> five = customerOf(5);
    five->age = five->age;
    d_Transaction second;
    second.begin();
    customerOf(3).delete_object();
    commitStep("second", second);
    take(33);
    three.delete_object();
    five.delete_object();
    commitStep("first", first);
}

// 20,000 more customers (codes 100 on), 100 of them named "n<code>": 50 whose code ends in 0
// and 50 whose code ends in 1. Every tenth of them is deleted in one commit.
void deleteEveryTenth()
{
    d_Transaction filling;
    filling.begin();
    for (d_ULong code = 100; code < 20100; ++code) {
        Customer *customer = newCustomer(code);
        if (code < 600 && code % 10 <= 1)
            database.set_object_name(d_Ref<Customer>(customer), ("n" + std::to_string(code)).c_str());
    }
    commitStep("filling", filling);
    d_Transaction deleting;
    deleting.begin();
    d_Extent<Customer> customers(&database);
    d_Iterator<d_Ref<Customer>> tenths = customers.select("Customer.code >= 100");
    d_Ref<Customer> customer;
    while (tenths.next(customer))
        if (customer->code % 10 == 0)
            customer.delete_object();
    commitStep("deleting", deleting);
    d_Transaction looking;
    looking.begin();
    int unbound = 0, own = 0;
    for (d_ULong code = 100; code < 600; ++code) {
        if (code % 10 > 1)
            continue;
        std::string found = answer("n" + std::to_string(code));
        unbound += found == "-";
        own += found == std::to_string(code);
    }
    std::cout << "names of deleted customers unbound: " << unbound << "\n";
    std::cout << "names answering their own customers: " << own << "\n";
    commitStep("looking", looking);
}

// Round r: customers 1000(r+1) on, the first twenty named "r<r>-<k>"; one transaction deletes
// five named ones, changes ten others and makes five, and engine memory is refused from the
// commit's r-th request on. A commit that fails is run again (odd rounds) or given up (even
// rounds), and a new customer may take a freed slot afterwards. Answers whether memory was refused.
const int cNamed = 20;
const int cCustomers = 40;

std::string roundName(int round, int k)
{
    return "r" + std::to_string(round) + "-" + std::to_string(k);
}

d_ULong codeOf(int round, int k)
{
    return 1000 * d_ULong(round + 1) + d_ULong(k);
}

bool deletedInRound(int k)
{
    return k % 4 == 1;
}

bool runRound(int round)
{
    d_Transaction filling;
    filling.begin();
    std::vector<d_Ref<Customer>> made;
    for (int k = 0; k < cCustomers; ++k) {
        made.push_back(newCustomer(codeOf(round, k)));
        if (k < cNamed)
            database.set_object_name(made.back(), roundName(round, k).c_str());
    }
    filling.commit();
    d_Transaction transaction;
    transaction.begin();
    for (int k = 0; k < cNamed; ++k)
        if (deletedInRound(k))
            d_Ref<Customer>(made[k].oid).delete_object();
    for (int k = cNamed; k < cNamed + 10; ++k) {
        d_Ref<Customer> changed(made[k].oid);
        changed->mark_modified();
        changed->notes = std::string(100, 'x').c_str();
    }
    for (int k = 0; k < 5; ++k)
        newCustomer(codeOf(round, 500 + k));
    oMemoryManager::failFrom(round);
    bool failed = false;
    step("round " + std::to_string(round), [&] {
        try {
            transaction.commit();
        } catch (const d_Error &error) {
            failed = true;
            if (error.get_kind() != 3300)
                throw;
        }
    });
    bool refused = oMemoryManager::refusals() > 0;
    oMemoryManager::failAfter(-1);
    if (failed && round % 2 == 1)
        step("round " + std::to_string(round) + " again", [&] { transaction.commit(); });
    else if (failed)
        transaction.abort();
    d_Transaction taking;
    taking.begin();
    newCustomer(codeOf(round, 900));
    taking.commit();
    return refused;
}

// What each name of the rounds answers: its own customer, or nothing once its customer is gone
// (a deletion given up may have written its names away before its slot was freed); anything else
// is printed.
void checkRounds()
{
    d_Transaction looking;
    looking.begin();
    int wrong = 0;
    // The first name of a round is never deleted: the rounds end at the first one unbound, and a
    // damaged dictionary at the first round whose first name answers nothing else either.
    int round = 0;
    for (std::string first; (first = answer(roundName(round, 0))) != "-"; ++round) {
        for (int k = 0; k < cNamed; ++k) {
            std::string own = std::to_string(codeOf(round, k));
            std::string found = answer(roundName(round, k));
            bool gone = found == "-" && deletedInRound(k) && (round % 2 == 1 || customerOf(codeOf(round, k)).is_null());
            if (found != own && !gone) {
                std::cout << roundName(round, k) << " answers " << found << "\n";
                ++wrong;
            }
        }
        if (first != std::to_string(codeOf(round, 0)))
            break;
    }
    std::cout << "names of " << (round > 1 ? "every round" : "no round") << ": "
              << (wrong == 0 ? "each answers its own customer or none" : "some answer another") << "\n";
    looking.commit();
}

void everyFailurePoint()
{
    for (int round = 0; runRound(round); ++round)
        ;
    checkRounds();
}

} // namespace

int main(int argc, char **argv)
{
    const Scenarios scenarios = {
        {"deleted-then-trigger-refuses", deletedThenTriggerRefuses},
        {"bind-then-other-deletes", [] { bindWhileOtherDeletes(6, "six", 6); }},
        {"bind-while-other-unbinds", [] { bindWhileOtherDeletes(1, "new", 9); }},
        {"other-binds-then-abort", otherBindsThenAbort},
        {"delete-in-a-slot-another-freed", deleteInASlotAnotherFreed},
        {"delete-every-tenth", deleteEveryTenth},
        {"every-failure-point", everyFailurePoint},
        {"check-rounds", checkRounds},
    };
    return scenarioMain(
        argc, argv, scenarios,
        [](const char *path) {
            database.open(path);
            if (d_Extent<Customer>(&database).cardinality() == 0)
                fill();
        },
        report);
}
