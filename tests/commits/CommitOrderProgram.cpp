// An application of the sample schema whose transactions meet around their commits. Each scenario
// starts from ten committed customers (codes 0 to 9, the last named "nine"), runs its transactions
// in the order it names and prints how each commit ended, then what the database holds.
// `commit_order <scenario> <database>`; status 2 for an unknown scenario.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <string>

#include "CustomerSteps.h"
#include "ProgramMain.h"
#include "business.h"

oTessel tesselApplication;

d_Database database;

namespace {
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
    commitStep("full disk", transaction);
    room();
    step("new after the failure", [] {
        d_Ref<Customer> made = new (&database, "Customer") Customer;
        made->code = 77;
        made->name = "seventy-seven";
        Customer *built = newCustomer(78, "seventy-eight");
        d_Ref<Customer> reached(built);
        std::cout << "reached through the pointer's reference: " << reached->code << "\n";
    });
    commitStep("again", transaction);
}

// A database that cannot be opened, then a commit that finds the disk full: each refusal gives
// its own reason.
void fullDiskAfterARefusedOpen()
{
    step("open", [] {
        d_Database missing;
        missing.open("missing/shop");
    });
    d_Transaction transaction;
    transaction.begin();
    newCustomer(100, "hundred");
    newCustomers(101);
    diskFull();
    commitStep("full disk", transaction);
    room();
    commitStep("again", transaction);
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
    commitStep("founding", transaction);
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
    commitStep("first, full disk", first);
    room();
    d_Transaction second;
    second.begin();
    customerOf(1000).delete_object();
    commitStep("second", second);
    d_Transaction third;
    third.begin();
    newCustomer(5000, "five thousand");
    commitStep("third", third);
    commitStep("first again", first);
    first.abort();
}

// T1 changes customer 3 while T2 deletes it; then, when taking is set, T3 makes customer 6000,
// which takes customer 3's slot; T1 commits last, and a new customer is made after it.
void changeOverAFreedSlot(bool taking)
{
    d_Transaction first;
    first.begin();
    d_Ref<Customer> one = customerOf(1);
    one->mark_modified();
    one->code = 111;
    d_Ref<Customer> three = customerOf(3);
    three->mark_modified();
    three->code = 333;
    d_Transaction second;
    second.begin();
    customerOf(3).delete_object();
    commitStep("second", second);
    if (taking) {
        d_Transaction third;
        third.begin();
        newCustomer(6000, "six thousand");
        commitStep("third", third);
    }
    commitStep("first", first);
    first.abort();
    d_Transaction last;
    last.begin();
    newCustomer(7000, "seven thousand");
    commitStep("last", last);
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
    commitStep("second", second);
    d_Transaction third;
    third.begin();
    newCustomer(6000, "six thousand");
    commitStep("third", third);
    if (deleting) {
        mine.delete_object();
    } else {
        mine->code = 333;
        mine->name = "mine";
    }
    commitStep("first", first);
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
    commitStep("deleting", transaction);
}

// Runs what the scenario asks when it is written: in its d_afterUpdate, or in its d_onDelete.
class Acting : public Customer {
public:
    bool d_afterUpdate() override
    {
        if (afterUpdate)
            afterUpdate();
        return true;
    }
    bool d_onDelete() override
    {
        if (onDelete)
            onDelete();
        return agrees;
    }
    static std::function<void()> afterUpdate;
    static std::function<void()> onDelete;
    static bool agrees;
};
std::function<void()> Acting::afterUpdate;
std::function<void()> Acting::onDelete;
bool Acting::agrees = true;

template <class T> void changeCode(d_Ref<T> customer, d_ULong code)
{
    customer->mark_modified();
    customer->code = code;
}

// Customer 0 is read, a new customer 20 is made, then customers 1 and 2 (and 3 when asked) are
// changed, in one transaction and in that order; customer 2's d_afterUpdate does what the scenario asks, after
// customers 20 and 1 were written. The transaction lives on the heap, for a trigger that
// destroys it.
d_Transaction *committing = nullptr;
d_Ref<Customer> madeFirst;

void changedBeforeATrigger(const std::function<void()> &action, bool third = false)
{
    committing = new d_Transaction;
    committing->begin();
    // Read only: the commit destroys it before it runs the trigger.
    d_Ref<Customer> read = customerOf(0);
    read->age = read->age;
    madeFirst = newCustomer(20);
    for (d_ULong code = 1; code <= (third ? 3 : 2); ++code) {
        if (code == 2)
            changeCode(d_Ref<Acting>(customerOf(code)), code + 10);
        else
            changeCode(customerOf(code), code + 10);
    }
    Acting::afterUpdate = action;
    step("commit", [] {
        committing->commit();
        std::cout << "commit: committed\n";
    });
    Acting::afterUpdate = nullptr;
    if (committing) {
        committing->abort();
        delete committing;
        committing = nullptr;
    }
}

void deleteWritten()
{
    changedBeforeATrigger([] {
        customerOf(11).delete_object();
        madeFirst.delete_object();
    });
}

void renameWritten()
{
    changedBeforeATrigger([] {
        d_Ref<Customer> one = customerOf(11);
        one->mark_modified();
        one->name = "renamed";
        madeFirst->mark_modified();
        madeFirst->name = "new renamed";
    });
}

// The trigger deletes its own customer, read by its old code: the record still has it.
void deleteOwn()
{
    changedBeforeATrigger([] { customerOf(2).delete_object(); });
}

void abortCommitting()
{
    changedBeforeATrigger([] { committing->abort(); });
}

void destroyCommitting()
{
    changedBeforeATrigger([] {
        delete committing;
        committing = nullptr;
    });
}

// Customer 3 is listed after customer 2; the trigger's own transaction deletes it.
void commitAnotherInATrigger()
{
    changedBeforeATrigger(
        [] {
            d_Transaction own;
            own.begin();
            customerOf(13).delete_object();
            commitStep("own", own);
        },
        true);
}

// T2 deletes customer 3; its commit frees the slot and then fails on a refusing trigger. T1 had
// read customer 3 and makes a new customer.
void newAfterAnotherFailedCommit()
{
    d_Transaction second;
    second.begin();
    customerOf(3).delete_object();
    d_Ref<RefusingUpdate> refusing(customerOf(4));
    refusing->mark_modified();
    d_Transaction first;
    first.begin();
    d_Ref<Customer> three = customerOf(3);
    three->age = three->age;
    commitStep("second", second);
    step("new", [] {
        d_Ref<Customer> made = new (&database, "Customer") Customer;
        made->code = 77;
        made->name = "seventy-seven";
        std::cout << "new: " << made->code << "\n";
    });
    commitStep("first", first);
    second.abort();
}

// Deleting customer 4 deletes every customer named as it is, itself among them; refusing after
// the cascade leaves it as it was.
void cascadeToItself(bool agrees)
{
    d_Transaction naming;
    naming.begin();
    for (d_ULong code : {4u, 5u}) {
        d_Ref<Customer> twin = customerOf(code);
        twin->mark_modified();
        twin->name = "twin";
    }
    commitStep("naming", naming);
    d_Transaction transaction;
    transaction.begin();
    Acting::agrees = agrees;
    Acting::onDelete = [] {
        d_Extent<Customer> customers(&database);
        d_Iterator<d_Ref<Customer>> twins = customers.select("Customer.name = 'twin'");
        d_Ref<Customer> twin;
        while (twins.next(twin))
            twin.delete_object();
    };
    step("cascade", [] { d_Ref<Acting>(customerOf(4)).delete_object(); });
    Acting::onDelete = nullptr;
    commitStep("deleting", transaction);
}

// Reads customer 9 through a reference kept from an earlier transaction.
void readKept(const char *name, const d_Ref<Customer> &kept)
{
    d_Transaction reading;
    reading.begin();
    step(name, [&] {
        d_ULong code = kept->code;
        std::cout << name << ": " << code << "\n";
    });
    commitStep(name, reading);
}

// The named customer 9 is deleted; a new customer takes its slot, and the name is looked up. A
// reference kept from before the deletion is read before and after the slot is taken.
void nameOfADeletedObject()
{
    d_Transaction deleting;
    deleting.begin();
    d_Ref<Customer> kept(database.lookup_object("nine"));
    kept->age = kept->age;
    d_Ref<Customer>(kept).delete_object();
    commitStep("deleting", deleting);
    readKept("kept", kept);
    d_Transaction taking;
    taking.begin();
    newCustomer(99, "taker");
    commitStep("taking", taking);
    readKept("kept after", kept);
    d_Transaction looking;
    looking.begin();
    step("lookup", [] {
        d_Ref<Customer> named(database.lookup_object("nine"));
        std::cout << "lookup: " << named->code << "\n";
    });
    commitStep("looking", looking);
}

// T renames customer 1, whose d_afterUpdate deletes customer 3, which T never read; a transaction
// begun after T is the active one while T commits, and aborts afterwards.
void triggerActsForItsOwnCommit()
{
    d_Transaction mine;
    mine.begin();
    d_Ref<Acting> one(customerOf(1));
    one->mark_modified();
    one->name = "renamed";
    d_Transaction other;
    other.begin();
    Acting::afterUpdate = [] { customerOf(3).delete_object(); };
    commitStep("mine", mine);
    Acting::afterUpdate = nullptr;
    other.abort();
}

// Customer 2's trigger reopens the committing transaction and commits it again.
void triggerCommitsItsOwnTransaction()
{
    changedBeforeATrigger([] {
        committing->checkpoint();
        committing->commit();
    });
}

// Customer 4's d_onDelete, its d_beforeUpdate or its d_activate ends its transaction: by abort(),
// by commit() or by destroying it. The transaction lives on the heap.
class Ending : public Customer {
public:
    bool d_onDelete() override { return end(); }
    bool d_beforeUpdate() override { return end(); }
    bool end()
    {
        if (ending)
            ending();
        return true;
    }
    static std::function<void()> ending;
};
std::function<void()> Ending::ending;

class EndingOnLoad : public Customer {
public:
    void d_activate() override { Ending::ending(); }
};

enum class Trigger { onDelete, beforeUpdate, activate };

void triggerEndsItsTransaction(Trigger trigger, const std::function<void(d_Transaction *&)> &end)
{
    d_Transaction *transaction = new d_Transaction;
    transaction->begin();
    d_Ref<Customer> one = customerOf(1);
    one->mark_modified();
    one->code = 11;
    d_Ref<Ending> four(customerOf(4));
    Ending::ending = [&] { end(transaction); };
    const char *names[] = {"delete", "change", "load"};
    step(names[int(trigger)], [&] {
        if (trigger == Trigger::onDelete) {
            four.delete_object();
        } else if (trigger == Trigger::beforeUpdate) {
            four->mark_modified();
            four->code = 44;
        } else {
            d_ULong code = d_Ref<EndingOnLoad>(four.oid)->code;
            std::cout << "load: " << code << "\n";
        }
    });
    Ending::ending = nullptr;
    if (transaction) {
        commitStep("commit", *transaction);
        delete transaction;
    }
}

void abortIn(d_Transaction *&transaction)
{
    transaction->abort();
}

void commitIn(d_Transaction *&transaction)
{
    transaction->commit();
}

void destroyIn(d_Transaction *&transaction)
{
    delete transaction;
    transaction = nullptr;
}

// Customers 1 and 2 change each other whenever one of them is written.
class Partner : public Customer {
public:
    bool d_afterUpdate() override
    {
        d_Ref<Partner> &other = code == 11 ? two : one;
        other->mark_modified();
        other->age = other->age + 1;
        return true;
    }
    static d_Ref<Partner> one;
    static d_Ref<Partner> two;
};
d_Ref<Partner> Partner::one;
d_Ref<Partner> Partner::two;

void triggersChangeEachOther()
{
    // A pass that called each trigger again whenever the other changed its object would not end.
    alarm(10);
    d_Transaction transaction;
    transaction.begin();
    Partner::one = d_Ref<Partner>(customerOf(1));
    Partner::two = d_Ref<Partner>(customerOf(2));
    changeCode(Partner::one, 11);
    changeCode(Partner::two, 12);
    commitStep("commit", transaction);
    d_Transaction reading;
    reading.begin();
    std::cout << "ages: " << customerOf(11)->age << " " << customerOf(12)->age << "\n";
    reading.commit();
}

// Customers 1, 2 and 3 count their trigger calls; customer 3's refuses the first time. The commit
// is run again.
class Counting : public Customer {
public:
    bool d_afterUpdate() override
    {
        std::cout << "trigger " << code << "\n";
        return code != 13 || refused++ > 0;
    }
    static int refused;
};
int Counting::refused = 0;

void retriedCommitCallsEveryTrigger()
{
    d_Transaction transaction;
    transaction.begin();
    for (d_ULong code = 1; code <= 3; ++code)
        changeCode(d_Ref<Counting>(customerOf(code)), code + 10);
    commitStep("commit", transaction);
    commitStep("again", transaction);
}

// Customer 2's trigger deletes customer 1, named "one" and written before the trigger ran, and
// the named customer 9, which the commit had not listed; new customers take slots afterwards, and
// the names are looked up.
void triggerDeletesNamedObjects()
{
    d_Transaction naming;
    naming.begin();
    database.set_object_name(customerOf(1), "one");
    commitStep("naming", naming);
    changedBeforeATrigger([] {
        customerOf(11).delete_object();
        d_Ref<Customer>(database.lookup_object("nine")).delete_object();
    });
    d_Transaction taking;
    taking.begin();
    newCustomer(98, "taker");
    newCustomer(99, "taker");
    commitStep("taking", taking);
    d_Transaction looking;
    looking.begin();
    for (const char *name : {"one", "nine"})
        step(name, [name] {
            d_Ref<Customer> named(database.lookup_object(name));
            std::cout << name << ": " << named->code << "\n";
        });
    commitStep("looking", looking);
}

} // namespace

int main(int argc, char **argv)
{
    const Scenarios scenarios = {
        {"new-after-failed-commit", newAfterFailedCommit},
        {"full-disk-after-a-refused-open", fullDiskAfterARefusedOpen},
        {"new-in-a-trigger-after-a-free", newInATriggerAfterAFree},
        {"retry-over-a-taken-slot", retryOverATakenSlot},
        {"change-over-a-freed-slot", [] { changeOverAFreedSlot(false); }},
        {"change-over-a-taken-slot", [] { changeOverAFreedSlot(true); }},
        {"both-change", [] { bothOnOneObject(false); }},
        {"both-delete", [] { bothOnOneObject(true); }},
        {"delete-unread", deleteUnread},
        {"trigger-deletes-a-written-object", deleteWritten},
        {"trigger-renames-a-written-object", renameWritten},
        {"trigger-deletes-its-own-object", deleteOwn},
        {"trigger-aborts-its-commit", abortCommitting},
        {"trigger-destroys-its-transaction", destroyCommitting},
        {"trigger-commits-another-transaction", commitAnotherInATrigger},
        {"new-after-another-failed-commit", newAfterAnotherFailedCommit},
        {"cascade-to-itself", [] { cascadeToItself(true); }},
        {"refused-cascade-to-itself", [] { cascadeToItself(false); }},
        {"name-of-a-deleted-object", nameOfADeletedObject},
        {"trigger-acts-for-its-own-commit", triggerActsForItsOwnCommit},
        {"trigger-commits-its-own-transaction", triggerCommitsItsOwnTransaction},
        {"delete-trigger-aborts", [] { triggerEndsItsTransaction(Trigger::onDelete, abortIn); }},
        {"delete-trigger-commits", [] { triggerEndsItsTransaction(Trigger::onDelete, commitIn); }},
        {"delete-trigger-destroys", [] { triggerEndsItsTransaction(Trigger::onDelete, destroyIn); }},
        {"update-trigger-aborts", [] { triggerEndsItsTransaction(Trigger::beforeUpdate, abortIn); }},
        {"update-trigger-destroys", [] { triggerEndsItsTransaction(Trigger::beforeUpdate, destroyIn); }},
        {"load-trigger-aborts", [] { triggerEndsItsTransaction(Trigger::activate, abortIn); }},
        {"load-trigger-destroys", [] { triggerEndsItsTransaction(Trigger::activate, destroyIn); }},
        {"triggers-change-each-other", triggersChangeEachOther},
        {"retried-commit-calls-every-trigger", retriedCommitCallsEveryTrigger},
        {"trigger-deletes-named-objects", triggerDeletesNamedObjects},
    };
    return scenarioMain(
        argc, argv, scenarios,
        [](const char *path) {
            databasePath = path;
            database.open(path);
            fill();
        },
        report);
}
