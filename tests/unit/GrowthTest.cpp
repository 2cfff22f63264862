// How the files grow: a commit grows the data file once, new objects grow their table a few times,
// and every file still ends as long as growth step by step would have made it, whatever the
// triggers change, however the transaction ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "PlatformFiles.h"
#include "ShopSchema.h"
#include "oStorage.h"

namespace {

const uint16_t cItemClass = 100;
// The sizes of the shop database: every file but System.erd starts at 10000 bytes, steps 5000.
const uint32_t cSpace = 10000;
const uint32_t cStep = 5000;
const char *const cLongName = "a name long enough that a few thousand items fill many steps of the data file, and more";

// What growth step by step from the creation's space gives a file whose used part is used bytes.
uint64_t stepwise(uint64_t used)
{
    return used <= cSpace ? cSpace : cSpace + (used - cSpace + cStep - 1) / cStep * cStep;
}

// An item whose d_afterNew gives it a name of the length set, or refuses at the item numbered.
class Renamed : public Item {
public:
    bool d_afterNew() override
    {
        if (made++ == refusedAt)
            return false;
        if (length >= 0)
            name = std::string(size_t(length), 'r').c_str();
        return true;
    }

    static int length;
    static int refusedAt;
    static int made;
};
int Renamed::length = -1;
int Renamed::refusedAt = -1;
int Renamed::made = 0;

// Counts the lengths the platform is asked to give each file, by its name.
class CountedFiles : public PlatformFiles {
public:
    bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) override
    {
        if (!PlatformFiles::open(path, access, create, handle))
            return false;
        names[handle] = std::filesystem::path(path).filename().string();
        return true;
    }
    bool setSize(oFile::Handle handle, uint32_t size) override
    {
        ++sized[names[handle]];
        return PlatformFiles::setSize(handle, size);
    }

    std::map<std::string, int> sized;

private:
    std::map<oFile::Handle, std::string> names;
};

class Growth : public ShopTest {
protected:
    void TearDown() override
    {
        Renamed::length = -1;
        Renamed::refusedAt = -1;
        Renamed::made = 0;
        ShopTest::TearDown();
    }

    void newItems(int count, bool renamed)
    {
        for (int i = 0; i < count; ++i) {
            Item *item = renamed ? new (database, "Item") Renamed : new (database, "Item") Item;
            item->name = cLongName;
            item->price = i;
        }
    }
    // Each file as long as growth step by step would have made it for the bytes it uses.
    void expectStepwiseFiles(const std::string &scenario)
    {
        uint32_t dataFull = 0;
        uint32_t slots = 0;
        ASSERT_TRUE(database->storage->dataSegs[0]->getFull(dataFull));
        ASSERT_TRUE(database->storage->countRecords(oInterfaceManager::getRefId(cItemClass), slots));
        EXPECT_EQ(std::filesystem::file_size(temp.file("System.edd")), stepwise(dataFull)) << scenario;
        EXPECT_EQ(std::filesystem::file_size(temp.file("Item.erd")), stepwise(uint64_t(slots) * 20)) << scenario;
    }

    d_Transaction transaction;
};

TEST_F(Growth, FilesEndAsLongAsGrowthStepByStepMakesThem)
{
    struct Scenario {
        const char *name;
        std::function<void()> run;
    };
    const Scenario scenarios[] = {
        {"new items", [this] { newItems(3000, false); }},
        {"names shortened by the trigger", [this] {
             Renamed::length = 3;
             newItems(3000, true);
         }},
        {"names lengthened by the trigger", [this] {
             Renamed::length = 300;
             newItems(3000, true);
         }},
        {"a commit refused half way", [this] {
             Renamed::refusedAt = 1500;
             newItems(3000, true);
         }},
        {"new items aborted", [this] {
             newItems(3000, false);
             transaction.abort();
             transaction.begin();
         }},
        {"items lengthened, every other one", [this] {
             d_Extent<Item> items(database);
             d_Iterator<d_Ref<Item>> walk = items.select("");
             d_Ref<Item> item;
             for (bool other = false; walk.next(item); other = !other)
                 if (other) {
                     item->mark_modified();
                     item->name = (std::string(cLongName) + cLongName).c_str();
                 }
         }},
    };
    for (const Scenario &scenario : scenarios) {
        transaction.begin();
        scenario.run();
        try {
            transaction.commit();
        } catch (const d_Error &error) {
            EXPECT_EQ(error.get_kind(), 3500) << scenario.name;
            transaction.abort();
        }
        expectStepwiseFiles(scenario.name);
    }
}

TEST_F(Growth, ACommitGrowsTheDataFileOnceAndNewObjectsTheirTableAFewTimes)
{
    CountedFiles files;
    std::map<std::string, int> before;
    {
        FilesInUse counting(files);
        // Every file opened through the counting seam.
        reopen();
        transaction.begin();
        newItems(3000, false);
        before = files.sized;
        transaction.commit();
    }
    // Step by step, 60000 bytes of slots grow the table 10 times and the images the data file
    // some 70 times.
    EXPECT_LE(before["Item.erd"], 5);
    EXPECT_EQ(files.sized["System.edd"], 1);
    expectStepwiseFiles("new items");
}

} // namespace
