/*
 * Checks how the object manager keeps its storages, transactions and object cache: opening a
 * database already open answers the same storage, each storage takes a free one-byte id and gives
 * it back on close or abandon, and creating needs a registered domain. Each test runs between
 * oTessel::init and oTessel::deinit, so no storage, transaction or cache entry carries from one
 * test to the next. The last two tests change the cache policy and count cache entries after
 * commits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ShopSchema.h"
#include "oStorage.h"

namespace {

TEST(ObjectManager, OpeningByBareNameAnswersTheOpenStorageAgain)
{
    TempDir temp;
    createShopDatabase(temp.file("shop"));
    oTessel::init();
    {
        CurrentDirectory inside(temp.path());
        oStorage *first = oObjectManager::openDatabase("", "shop");
        ASSERT_NE(first, nullptr);
        // The first open leaves the count at 0 and each further open of the same storage raises it
        // by one.
        EXPECT_EQ(first->openCount, 0);
        EXPECT_EQ(oObjectManager::openDatabase("", "shop"), first);
        EXPECT_EQ(first->openCount, 1);
        // The directory with its separator finds the storage opened by bare name, so the two
        // spellings are taken as one path.
        EXPECT_EQ(oObjectManager::openDatabase(temp.dir().c_str(), "shop"), first);
        EXPECT_EQ(oObjectManager::storages.getCount(), 1u);
    }
    oTessel::deinit();
    oTessel::init();
    // After deinit the first storage is gone, so this open starts a new storage at a count of 0.
    oStorage *byPath = oObjectManager::openDatabase(temp.dir().c_str(), "shop");
    ASSERT_NE(byPath, nullptr);
    // The same path again finds the storage that stays open until the end.
    EXPECT_EQ(oObjectManager::openDatabase(temp.dir().c_str(), "shop"), byPath);
    EXPECT_EQ(byPath->openCount, 1);
    oTessel::deinit();
}

// The path of a database of that name in a directory of its own (a directory holds one database).
std::string inDirectoryOfItsOwn(const TempDir &temp, const std::string &name)
{
    std::filesystem::create_directory(temp.file(name));
    return (std::filesystem::path(temp.file(name)) / name).string();
}

// The directory part of the path, with its separator, as the engine takes directories.
std::string directoryOf(const std::string &path)
{
    // For "/d/two/two" the file name "two" is 3 characters, so the answer is "/d/two/" and keeps
    // the trailing separator.
    return path.substr(0, path.size() - std::filesystem::path(path).filename().string().size());
}

// Storages that take ids as opened databases do, without files.
void registerStandIns(uint32_t from, uint32_t to)
{
    for (uint32_t id = from; id < to; ++id) {
        oStorage *standIn = new oStorage();
        // Ids are cut to one byte; the message at 825 has cStorageIds at 256, so ids 2 to 255 are
        // taken here.
        standIn->id = uint8_t(id);
        ASSERT_TRUE(oObjectManager::storages.add(standIn));
    }
}

TEST(ObjectManager, EachDatabaseTakesTheLowestStorageIdNoOpenOneHasAndThe257thIsRefused)
{
    TempDir temp;
    const std::string paths[] = {inDirectoryOfItsOwn(temp, "one"), inDirectoryOfItsOwn(temp, "two"),
                                 inDirectoryOfItsOwn(temp, "three"), inDirectoryOfItsOwn(temp, "four")};
    for (int i = 0; i < 3; ++i)
        createShopDatabase(paths[i]);
    oTessel::init();
    {
        d_Database one, two, three, four;
        one.open(paths[0].c_str());
        two.open(paths[1].c_str());
        EXPECT_EQ(one.storage->getId(), 0);
        EXPECT_EQ(two.storage->getId(), 1);
        // With ids 0 and 1 held by the two real databases, every other id is now in use.
        registerStandIns(2, oObjectManager::cStorageIds);
        auto errorOf = [](const std::function<void()> &action) -> std::string {
            try {
                action();
            } catch (const d_Error &error) {
                return error.what();
            }
            return "done";
        };
        const std::string full = ">: 256 databases are open in this program";
        // Both refusals throw a d_Error whose text names the path in angle brackets and the limit,
        // and neither open nor create takes an id.
        EXPECT_EQ(errorOf([&] { three.open(paths[2].c_str()); }), "Cannot open the database <" + paths[2] + full);
        registerShop("four");
        d_Project project;
        EXPECT_EQ(errorOf([&] { four.create(project, paths[3].c_str(), 100000, 50000, 10000, 5000); }),
                  "Cannot create the database <" + paths[3] + full);
        // Freeing the entry at index 7 leaves exactly one id free, which the next open must find.
        delete oObjectManager::storages[7];
        oObjectManager::storages.remove(7);
        three.open(paths[2].c_str());
        EXPECT_EQ(three.storage->getId(), 7);
    }
    oTessel::deinit();
}

// An id given back must not find the images that its former storage left in the cache.
TEST(ObjectManager, AnAbandonedDatabaseGivesItsIdBackWithoutTheImagesReadFromIt)
{
    TempDir temp;
    const std::string one = inDirectoryOfItsOwn(temp, "one"), two = inDirectoryOfItsOwn(temp, "two");
    createShopDatabase(one);
    createShopDatabase(two);
    oTessel::init();
    oStorage *first = oObjectManager::openDatabase(directoryOf(one).c_str(), "one");
    oStorage *second = oObjectManager::openDatabase(directoryOf(two).c_str(), "two");
    ASSERT_TRUE(first && second);
    const oObjectId ofFirst(1, first->getId(), 100, 0), ofSecond(1, second->getId(), 100, 0);
    ASSERT_NE(ofFirst, ofSecond);
    for (const oObjectId &oid : {ofFirst, ofSecond})
        ASSERT_TRUE(oObjectManager::addObjectCache(oid, new d_Binary(d_Binary::dStartSize, d_Binary::dStep), false));
    // Abandoning drops the storage from the list and its images from the cache, while the first
    // storage's entry stays.
    oObjectManager::abandonDatabase(second, false);
    EXPECT_EQ(oObjectManager::storages.getCount(), 1u);
    EXPECT_NE(oObjectManager::requestObject(ofFirst), nullptr);
    EXPECT_EQ(oObjectManager::requestObject(ofSecond), nullptr);
    oStorage *again = oObjectManager::openDatabase(directoryOf(two).c_str(), "two");
    ASSERT_NE(again, nullptr);
    // The freed id is the lowest free one again, so the same database gets its former id back.
    EXPECT_EQ(again->getId(), ofSecond.storageId);
    oTessel::deinit();
}

TEST(ObjectManager, CreatingNeedsTheDomainOfItsClasses)
{
    TempDir temp;
    oTessel::init();
    // No domain is registered under "none", so creation fails before any file is written, as the
    // empty directory shows.
    EXPECT_EQ(oObjectManager::createDatabase(temp.dir().c_str(), "none", 100000, 50000, 10000, 5000), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    registerShop("shop");
    oStorage *storage = oObjectManager::createDatabase(temp.dir().c_str(), "shop", 100000, 50000, 10000, 5000);
    ASSERT_NE(storage, nullptr);
    uint32_t tables = 0;
    EXPECT_EQ(storage->refSegs.getCount(), 5u);
    EXPECT_TRUE(storage->countRecords(4, tables));
    EXPECT_TRUE(std::filesystem::exists(temp.file("Widget.erd")));
    // A second creation under a name already in the directory is refused, whatever sizes are
    // given.
    EXPECT_EQ(oObjectManager::createDatabase(temp.dir().c_str(), "shop", 1, 1, 1, 1), nullptr);
    oTessel::deinit();
}

TEST(ObjectManager, RemovingATransactionUnregistersItAndAllLaterOnes)
{
    oTessel::init();
    d_Transaction first, second, third, fourth, stranger;
    first.begin();
    second.begin();
    third.begin();
    EXPECT_EQ(oObjectManager::getCurrentTrans(), &third);
    // A transaction that was never begun leaves the count at 3 yet clears the current transaction.
    oObjectManager::removeTransaction(&stranger);
    EXPECT_EQ(oObjectManager::transactions.getCount(), 3u);
    EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr);
    // Removing a transaction also drops every one begun after it: second and third go, first
    // stays.
    oObjectManager::removeTransaction(&second);
    EXPECT_EQ(oObjectManager::transactions.getCount(), 1u);
    fourth.begin();
    oObjectManager::removeTransaction(&first);
    EXPECT_EQ(oObjectManager::transactions.getCount(), 0u);
    EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr);
    // Aborting after removal still has to work for each transaction, registered or not, before
    // deinit.
    first.abort();
    second.abort();
    third.abort();
    fourth.abort();
    oTessel::deinit();
}

class CachePolicyTest : public ShopTest {};

TEST_F(CachePolicyTest, PinnedNewObjectsGetPermanentEntriesAndRewritesDropTheirs)
{
    // Under this policy each new object is pinned and gets a permanent cache entry on commit.
    oTessel::setCachePolicy(oObjectManager::pinNewObjects);
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Item> pinned = newItem("pinned", 1);
    EXPECT_TRUE(pinned->pinned);
    transaction.commit();
    EXPECT_EQ(oObjectManager::cacheObjects.getPermanentCount(), 1u);
    // The entry holds no image, so the object is read from the storage.
    EXPECT_EQ(oObjectManager::requestObject(pinned.oid), nullptr);

    oTessel::setCachePolicy(oObjectManager::defaultPolicy);
    transaction.begin();
    // Reading the price under the default policy loads the image into a loaded entry beside the
    // permanent one.
    EXPECT_EQ(pinned->price, 1);
    transaction.commit();
    EXPECT_NE(oObjectManager::requestObject(pinned.oid), nullptr);
    transaction.begin();
    pinned->price = 2;
    pinned->mark_modified();
    transaction.commit();
    // The loaded entry went with the rewrite; the permanent one is still there.
    EXPECT_EQ(oObjectManager::cacheObjects.getLoadedCount(), 0u);
    EXPECT_EQ(oObjectManager::cacheObjects.getPermanentCount(), 1u);
}

TEST_F(CachePolicyTest, TheFiveHundredThirteenthLoadIsReadButNotCached)
{
    d_Transaction transaction;
    transaction.begin();
    for (int i = 0; i < 513; ++i)
        newItem("n", i);
    transaction.commit();
    transaction.begin();
    for (uint32_t slot = 0; slot < 513; ++slot) {
        d_Ref<Item> item;
        item.setOid(1, 0, 100, slot);
        EXPECT_EQ(item->price, d_Long(slot));
    }
    transaction.commit();
    // The cache stops at 512 entries: slots 0 to 511 are cached and slot 512 is read but not kept.
    EXPECT_EQ(oObjectManager::cacheObjects.getTotal(), 512u);
    d_Ref<Item> last;
    last.setOid(1, 0, 100, 512);
    EXPECT_EQ(oObjectManager::requestObject(last.oid), nullptr);
}

} // namespace
