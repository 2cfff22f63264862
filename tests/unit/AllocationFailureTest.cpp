// Engine memory that runs out: the allocation switch refuses the Nth allocation of a scenario that
// creates a database, fills it, commits, reopens it and queries it, for every N the scenario
// reaches. Each refusal must end in the path the engine gives exhaustion (a null object, a false
// answer turned into the step's error) with nothing crashing or leaking; a scenario that reports
// success must have stored everything; and the database must read cleanly afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include "ChildProcess.h"
#endif

#include "ShopSchema.h"
#include "StepOutcome.h"
#include "TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSDB_TEST_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSDB_TEST_SANITIZED
#endif
#endif

namespace {

// What a database holds, as text: the names and prices of its items in slot order, and the named
// order with the length of its note and the prices its first item and its list lead to. An
// assignment that finds no memory raises 3300, so a scenario that succeeds stored every text.
std::string contents(d_Database &database)
{
    std::string text;
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Item> items(&database);
    d_Iterator<d_Ref<Item>> walk = items.select("");
    d_Ref<Item> item;
    while (walk.next(item))
        text += std::string(item->name.c_str()) + ":" + std::to_string(item->price) + " ";
    text += "count " + std::to_string(items.count("Item.price > 1 AND Item.name <> 'nut' OR Item.price * 2 = 2")) + " ";
    d_Ref<Order> order(database.lookup_object("order"));
    text += "order " + std::to_string(order->number) + " note " + std::to_string(order->note.length()) + " first " +
            std::to_string(order->first->price) + ":";
    d_Iterator<d_Ref<Item>> listed = order->items.create_iterator();
    while (listed.next(item))
        text += " " + std::to_string(item->price);
    transaction.commit();
    return text;
}

const char *const cExpected = "bolt:1 nut:2 screw:3 count 2 order 7 note 300 first 1: 1 2 3";

// Stores the order named "order" and its three items, in a transaction of its own.
void storeOrder(d_Database &database)
{
    d_Transaction transaction;
    transaction.begin();
    Item *bolt = made(new (&database, "Item") Item);
    bolt->name = "bolt";
    bolt->price = 1;
    Order *order = made(new (&database, "Order") Order);
    order->number = 7;
    // A record longer than a work buffer's first block, which grows as it is written.
    order->note = std::string(300, 'u').c_str();
    order->first = bolt;
    order->items.insert_element(d_Ref<Item>(bolt));
    for (const char *name : {"nut", "screw"}) {
        Item *item = made(new (&database, "Item") Item);
        item->name = name;
        item->price = name[0] == 'n' ? 2 : 3;
        order->items.insert_element(d_Ref<Item>(item));
    }
    database.set_object_name(d_Ref_Any(order), "order");
    transaction.commit();
}

// An order that looks at its first item as it is destroyed, as an application's destructor may.
class LookingOrder : public Order {
public:
    ~LookingOrder() override
    {
        if (Item *item = first.ptr())
            looked += item->price;
    }
    static long looked;
};
long LookingOrder::looked = 0;

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override { preferMemoryBackedTemp(); }
    void TearDown() override
    {
        oMemoryManager::failAfter(-1);
    }

    // The scenario with the switch set to refuse allocation n; kinds receives each step's outcome.
    // Answers whether the refusal came.
    bool scenario(long n, std::vector<long> &kinds)
    {
        TempDir temp;
        std::string path = temp.file("shop");
        oTessel::init();
        registerShop("shop");
        d_Project project;
        oMemoryManager::failAfter(n);
        {
            d_Database database;
            kinds.push_back(run([&] { database.create(project, path.c_str(), 4096, 4096, 4096, 4096); }));
            if (kinds.back() == cDone)
                kinds.push_back(run([&] { storeOrder(database); }));
        }
        bool stored = kinds.size() == 2 && kinds[0] == cDone && kinds[1] == cDone;
        oTessel::deinit();
        {
            d_Database database;
            // A query that finds no memory for a member's value counts its record as not matching,
            // so what this reading gives is not compared.
            kinds.push_back(run([&] {
                if (!oTessel::init())
                    throw d_Error(2000);
                database.open(path.c_str());
                contents(database);
            }));
        }
        oTessel::deinit();
        bool refused = !oMemoryManager::failurePending();
        oMemoryManager::failAfter(-1);

        // Whatever the refusal left behind opens and reads without running past anything.
        oTessel::init();
        {
            d_Database database;
            long after = run([&] {
                database.open(path.c_str());
                std::string text = contents(database);
                if (stored && text != cExpected)
                    ADD_FAILURE() << "refusal " << n << " left " << text;
            });
            if (stored) {
                EXPECT_EQ(after, cDone) << "refusal " << n;
            }
        }
        oTessel::deinit();
        return refused;
    }
};

TEST(MemorySwitch, RefusesTheAllocationAfterTheCountOnce)
{
    EXPECT_FALSE(oMemoryManager::failurePending());
    oMemoryManager::failAfter(2);
    EXPECT_TRUE(oMemoryManager::failurePending());
    void *first = oMemoryManager::alloc(8);
    void *grown = oMemoryManager::realloc(first, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(oMemoryManager::alloc(8), nullptr);
    EXPECT_FALSE(oMemoryManager::failurePending());
    void *later = oMemoryManager::alloc(8);
    EXPECT_NE(later, nullptr);
    oMemoryManager::free(later);

    oMemoryManager::failAfter(0);
    oMemoryManager::failAfter(-1);
    void *off = oMemoryManager::alloc(8);
    EXPECT_NE(off, nullptr);
    EXPECT_FALSE(oMemoryManager::failurePending());
    oMemoryManager::free(off);
    oMemoryManager::free(grown);
}

TEST_F(AllocationFailure, EveryRefusedAllocationTakesTheExhaustionPath)
{
    // The kinds that each step may end in when memory is refused: creation's 3102; in the work,
    // no object, a block or value that cannot be made (3300), an object that cannot be loaded
    // (1016) or a commit that cannot write (3600); in the reading, a start that did not register
    // the system's classes (2000), 3100 on open, no object loaded (1016), no block, key or token
    // (3300), and the order's name not found when the work that would have named it failed (1005).
    const std::set<long> allowed[] = {
        {cDone, 3102}, {cDone, cNoObject, 1016, 3300, 3600}, {cDone, 1005, 1016, 2000, 3100, 3300}};
    long n = 0;
    for (;; ++n) {
        std::vector<long> kinds;
        bool refused = scenario(n, kinds);
        for (size_t step = 0; step < kinds.size(); ++step) {
            size_t which = kinds.size() == 3 || step == 0 ? step : 2;
            EXPECT_EQ(allowed[which].count(kinds[step]), 1u)
                << "refusal " << n << " step " << step << " kind " << kinds[step];
        }
        // Only a name that was never bound is not found.
        if (kinds.back() == 1005) {
            EXPECT_FALSE(kinds.size() == 3 && kinds[1] == cDone) << "refusal " << n;
        }
        if (!refused) {
            EXPECT_EQ(kinds, (std::vector<long>{cDone, cDone, cDone}));
            break;
        }
    }
    // Each of the scenario's allocations, some hundreds, was refused once.
    EXPECT_GT(n, 200);
}

TEST_F(AllocationFailure, EveryRefusedAllocationOfATransactionThatAnErrorEndsTakesItsAbort)
{
    // The program's own error, which ends the work when nothing else has.
    const long cWorkDone = 9999;
    TempDir temp;
    std::string path = temp.file("shop");
    oTessel::init();
    registerShop("shop");
    {
        d_Database database;
        d_Project project;
        database.create(project, path.c_str(), 4096, 4096, 4096, 4096);
        storeOrder(database);
    }
    oTessel::deinit();
    long n = 0;
    for (;; ++n) {
        oTessel::init();
        d_Database database;
        database.open(path.c_str());
        oMemoryManager::failAfter(n);
        // Loads, changes and new objects, each order looking at its first item as the abort
        // destroys it.
        long kind = run([&] {
            d_Transaction transaction;
            transaction.begin();
            d_Ref<LookingOrder> order(database.lookup_object("order"));
            order->mark_modified();
            order->number = 8;
            d_Iterator<d_Ref<Item>> listed = order->items.create_iterator();
            d_Ref<Item> item;
            while (listed.next(item)) {
                item->mark_modified();
                item->price += 10;
                LookingOrder *added = made(new (&database, "Order") LookingOrder);
                added->first = item;
            }
            throw d_Error(cWorkDone);
        });
        bool refused = !oMemoryManager::failurePending();
        oMemoryManager::failAfter(-1);
        EXPECT_TRUE((std::set<long>{cWorkDone, cNoObject, 1016, 3300}).count(kind)) << "refusal " << n << ": " << kind;
        EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr) << "refusal " << n;
        EXPECT_EQ(oObjectManager::transactions.getCount(), 0u) << "refusal " << n;
        // Nothing was written.
        EXPECT_EQ(run([&] { EXPECT_EQ(contents(database), cExpected) << "refusal " << n; }), cDone);
        oTessel::deinit();
        if (!refused)
            break;
    }
    EXPECT_GT(n, 30);
}

#ifndef _WIN32

// Limits the process's address space to what it uses now and the given bytes more.
bool limitAddressSpace(size_t more)
{
    unsigned long pages = 0;
    FILE *status = std::fopen("/proc/self/statm", "r");
    if (!status)
        return false;
    bool read = std::fscanf(status, "%lu", &pages) == 1;
    std::fclose(status);
    rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + more;
    rlimit wanted{limit, RLIM_INFINITY};
    return read && ::setrlimit(RLIMIT_AS, &wanted) == 0;
}

// The child fills a transaction until memory runs out (the new-expression answers null, or a
// block cannot be had), lets the transaction's destructor abort it, and prints how the work ended;
// with the limit lifted it then commits one item more and prints "committed".
TEST(MemoryExhaustion, ATransactionEndedByItIsAbortedAndTheProgramGoesOn)
{
#ifdef TESSDB_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator reserves more address space than a limit leaves a program";
#endif
    TempDir temp;
    std::string path = temp.file("shop");
    createShopDatabase(path);
    ChildRun child = runInChild([&] {
        oTessel::init();
        {
            d_Database database;
            database.open(path.c_str());
            if (!limitAddressSpace(size_t(64) << 20)) {
                std::printf("no limit");
                return;
            }
            std::string note(600, 'n');
            long kind = run([&] {
                d_Transaction transaction;
                transaction.begin();
                for (d_Long price = 0;; ++price) {
                    Item *item = made(new (&database, "Item") Item);
                    item->name = note.c_str();
                    item->price = price;
                    made(new (&database, "Order") LookingOrder)->first = item;
                }
            });
            rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &unlimited);
            std::printf("%ld ", kind);
            d_Transaction transaction;
            transaction.begin();
            made(new (&database, "Item") Item)->price = 42;
            transaction.commit();
            std::printf("committed");
        }
        oTessel::deinit();
    });
    if (child.output == "no limit")
        GTEST_SKIP() << "no address space limit here";
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_TRUE(child.output == "-2 committed" || child.output == "3300 committed") << child.output;
    oTessel::init();
    {
        d_Database database;
        database.open(path.c_str());
        d_Transaction transaction;
        transaction.begin();
        d_Extent<Item> items(&database);
        EXPECT_EQ(items.count(""), 1u);
        EXPECT_EQ(items.count("Item.price = 42"), 1u);
        transaction.commit();
    }
    oTessel::deinit();
}
#endif

} // namespace
