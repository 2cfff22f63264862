// Engine memory that runs out: the allocation switch refuses the Nth allocation of a scenario that
// creates a database, fills it, commits, reopens it and queries it, for every N the scenario
// reaches. Each refusal must end in the path the engine gives exhaustion (a null object, a false
// answer turned into the step's error) with nothing crashing or leaking; a scenario that reports
// success must have stored everything; and the database must read cleanly afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "ShopSchema.h"
#include "TempDir.h"

namespace {

// A scenario step gave no object where the engine answers null for want of memory.
struct NoObject {};

// Runs one step, answering 0 when it ended, -1 for no object, else the kind of its d_Error.
long run(const std::function<void()> &step)
{
    try {
        step();
    } catch (const d_Error &error) {
        return error.get_kind();
    } catch (const NoObject &) {
        return -1;
    }
    return 0;
}

template <class T> T *made(T *object)
{
    if (!object)
        throw NoObject();
    return object;
}

// What a database holds, as text: the prices of its items in slot order, and the named order with
// the prices its first item and its list lead to. Strings are left out: an assignment that finds
// no memory keeps the string as it was, as every buffer does, and reports nothing.
std::string contents(d_Database &database)
{
    std::string text;
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Item> items(&database);
    d_Iterator<d_Ref<Item>> walk = items.select("");
    d_Ref<Item> item;
    while (walk.next(item))
        text += std::to_string(item->price) + " ";
    d_Ref<Order> order(database.lookup_object("order"));
    text += "order " + std::to_string(order->number) + " first " + std::to_string(order->first->price) + ":";
    d_Iterator<d_Ref<Item>> listed = order->items.create_iterator();
    while (listed.next(item))
        text += " " + std::to_string(item->price);
    transaction.commit();
    return text;
}

const char *const cExpected = "1 2 3 order 7 first 1: 1 2 3";

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each run creates and syncs a database: memory-backed files keep that quick.
        if (::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
    void TearDown() override { oMemoryManager::failAfter(-1); }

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
            if (kinds.back() == 0)
                kinds.push_back(run([&] {
                    d_Transaction transaction;
                    transaction.begin();
                    Item *bolt = made(new (&database, "Item") Item);
                    bolt->name = "bolt";
                    bolt->price = 1;
                    Order *order = made(new (&database, "Order") Order);
                    order->number = 7;
                    order->note = "urgent";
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
                }));
        }
        bool stored = kinds.size() == 2 && kinds[0] == 0 && kinds[1] == 0;
        oTessel::deinit();
        oTessel::init();
        {
            d_Database database;
            kinds.push_back(run([&] {
                database.open(path.c_str());
                std::string text = contents(database);
                // Only a database that was stored whole reads back whole.
                if (stored && text != cExpected)
                    ADD_FAILURE() << "refusal " << n << " read " << text;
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
                EXPECT_EQ(after, 0) << "refusal " << n;
            }
        }
        oTessel::deinit();
        return refused;
    }
};

TEST_F(AllocationFailure, EveryRefusedAllocationTakesTheExhaustionPath)
{
    // The kinds that each step may end in when memory is refused: creation's 3102; in the work,
    // no object, a block that cannot be made (3300), an object that cannot be loaded (1016) or a
    // commit that cannot write (3600); in the reading, 3100 on open, no extent description (2200),
    // no copy of a token list (0), no object found or loaded (1005, 1016), no block (3300).
    const std::set<long> allowed[] = {{0, 3102}, {0, -1, 1016, 3300, 3600}, {0, 0L, 1005, 1016, 2200, 3100, 3300}};
    long n = 0;
    for (;; ++n) {
        std::vector<long> kinds;
        bool refused = scenario(n, kinds);
        for (size_t step = 0; step < kinds.size(); ++step) {
            size_t which = kinds.size() == 3 || step == 0 ? step : 2;
            EXPECT_EQ(allowed[which].count(kinds[step]), 1u)
                << "refusal " << n << " step " << step << " kind " << kinds[step];
        }
        if (!refused) {
            EXPECT_EQ(kinds, (std::vector<long>{0, 0, 0}));
            break;
        }
    }
    // Each of the scenario's allocations was refused once.
    EXPECT_GT(n, 500);
}

} // namespace
