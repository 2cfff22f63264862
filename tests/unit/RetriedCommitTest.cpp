// A commit that failed, run again: it writes what the failed run did not, writes again the same
// way what it did (a new object keeps its slot and its image's place, a freed slot is not freed a
// second time) and leaves the files as a commit that never failed would have.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "ShopSchema.h"
#include "StepOutcome.h"
#include "TempDir.h"

namespace {

// An item whose d_afterNew refuses once while refusing is set.
class RefusingOnce : public Item {
public:
    bool d_afterNew() override
    {
        bool refused = refusing;
        refusing = false;
        return !refused;
    }
    static bool refusing;
};
bool RefusingOnce::refusing = false;

// Items named "committed" and priced as given, in a commit of their own; answers their identifiers.
std::vector<oObjectId> committed(d_Database &database, const std::vector<d_Long> &prices)
{
    std::vector<oObjectId> oids;
    d_Transaction transaction;
    transaction.begin();
    for (d_Long price : prices) {
        Item *item = made(new (&database, "Item") Item);
        item->name = "committed";
        item->price = price;
        oids.push_back(item->oid);
    }
    transaction.commit();
    return oids;
}

class RetriedCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        preferMemoryBackedTemp();
        std::filesystem::create_directory(directory());
        createShopDatabase(path());
    }
    void TearDown() override { RefusingOnce::refusing = false; }

    std::string directory() const { return temp.file("db"); }
    // With the platform's separator: the engine splits a path at its last backslash.
    std::string path() const { return (std::filesystem::path(directory()) / "shop").string(); }

    // Each item's name by its price, as a fresh start of the engine reads them from the database at
    // the path, which must hold no price twice.
    static std::map<d_Long, std::string> itemsAfresh(const std::string &path)
    {
        std::map<d_Long, std::string> items;
        oTessel::init();
        {
            d_Database database;
            database.open(path.c_str());
            EXPECT_TRUE(itemsOnce(database, items));
        }
        oTessel::deinit();
        return items;
    }

    TempDir temp;
};

// A new item listed first, then a committed one changed (its image grows), one deleted and one only
// read, then an item whose trigger may refuse and a new one after it. Answers how the commit
// ended and how it ended run again (when it failed).
std::pair<long, long> commitWorkPastATrigger(const std::string &path, bool refusing)
{
    std::pair<long, long> outcome(cDone, cDone);
    oTessel::init();
    {
        d_Database database;
        database.open(path.c_str());
        committed(database, {1, 2, 3});
        d_Transaction transaction;
        transaction.begin();
        made(new (&database, "Item") Item)->price = 10;
        d_Extent<Item> items(&database);
        d_Ref<Item> changed = items.select_element("Item.price = 1");
        changed->mark_modified();
        changed->name = "changed, and longer than it was";
        d_Ref<Item> deleted = items.select_element("Item.price = 2");
        EXPECT_EQ(deleted->price, 2);
        deleted.delete_object();
        d_Ref<Item> read = items.select_element("Item.price = 3");
        EXPECT_STREQ(read->name.c_str(), "committed");
        RefusingOnce::refusing = refusing;
        made(new (&database, "Item") RefusingOnce)->price = 11;
        made(new (&database, "Item") Item)->price = 12;
        outcome.first = run([&] { transaction.commit(); });
        if (outcome.first != cDone)
            outcome.second = run([&] { transaction.commit(); });
    }
    oTessel::deinit();
    return outcome;
}

TEST_F(RetriedCommit, ATriggerThatRefusedOnceThenAcceptsCommitsEverythingAsIfItHadNeverRefused)
{
    EXPECT_EQ(commitWorkPastATrigger(path(), true), std::make_pair(3500L, cDone));
    std::string refused = temp.file("refused");
    std::filesystem::rename(directory(), refused);
    EXPECT_EQ(itemsAfresh((std::filesystem::path(refused) / "shop").string()),
              (std::map<d_Long, std::string>{
                  {1, "changed, and longer than it was"}, {3, "committed"}, {10, ""}, {11, ""}, {12, ""}}));
    // The same work in the same directory, with a trigger that never refuses.
    std::filesystem::create_directory(directory());
    createShopDatabase(path());
    EXPECT_EQ(commitWorkPastATrigger(path(), false), std::make_pair(cDone, cDone));
    EXPECT_EQ(differingFiles(refused, directory()), std::vector<std::string>{});
}

TEST_F(RetriedCommit, ASlotFreedByTheFailedRunIsNotFreedAgainWhenAnotherObjectHasTakenIt)
{
    oTessel::init();
    {
        d_Database database;
        database.open(path().c_str());
        oObjectId doomed = committed(database, {1})[0];
        d_Transaction failing;
        failing.begin();
        d_Ref<Item> deleted{d_Ref_Any(doomed)};
        EXPECT_EQ(deleted->price, 1);
        deleted.delete_object();
        RefusingOnce::refusing = true;
        made(new (&database, "Item") RefusingOnce)->price = 2;
        EXPECT_EQ(run([&] { failing.commit(); }), 3500);
        // Meanwhile another transaction's new item takes the slot freed.
        oObjectId taker = committed(database, {3})[0];
        EXPECT_EQ(taker, doomed);
        EXPECT_EQ(run([&] { failing.commit(); }), cDone);
        std::vector<oObjectId> later = committed(database, {4});
        EXPECT_NE(later[0], taker);
    }
    oTessel::deinit();
    EXPECT_EQ(itemsAfresh(path()), (std::map<d_Long, std::string>{{2, ""}, {3, "committed"}, {4, "committed"}}));
}

// An item whose trigger commits its own transaction, which is committing already.
class CommittingItem : public Item {
public:
    bool d_afterNew() override
    {
        transaction->commit();
        return true;
    }
};

TEST_F(RetriedCommit, ACommitCalledWhileItRunsDoesNothing)
{
    oTessel::init();
    {
        d_Database database;
        database.open(path().c_str());
        d_Transaction transaction;
        transaction.begin();
        made(new (&database, "Item") CommittingItem)->price = 5;
        made(new (&database, "Item") Item)->price = 6;
        EXPECT_EQ(run([&] { transaction.commit(); }), cDone);
        EXPECT_EQ(transaction.getState(), d_Transaction::closed);
        std::map<d_Long, std::string> items;
        EXPECT_TRUE(itemsOnce(database, items));
        EXPECT_EQ(items.size(), 2u);
    }
    oTessel::deinit();
}

} // namespace
