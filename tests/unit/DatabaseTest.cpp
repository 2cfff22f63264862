/*
 * Tests d_Database over the shop schema and over schemas built by hand: creating, opening, closing
 * and reopening databases, binding names to objects, placing new objects, and the schema and class
 * records that come back after the engine restarts. Errors are checked by the kind of the d_Error
 * raised and by the text that follows the path. Storages are shared through
 * oObjectManager::storages, so another path to an open database's files attaches the same storage,
 * while another database with the same file name is refused. Tests that run the engine themselves
 * close every handle in an inner scope before oTessel::deinit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#ifndef _WIN32
#include "ChildProcess.h"
#endif
#include "ShopSchema.h"
#include "oSchema.h"
#include "oStorage.h"

namespace {

// Runs one step against the database and returns the kind of the d_Error it raises, or 0 when it
// raises none. Because step is a plain function pointer, callers pass capture-free lambdas that
// take the database as a parameter.
d_Long kindOf(void (*step)(d_Database &), d_Database &database)
{
    try {
        step(database);
    } catch (const d_Error &error) {
        return error.get_kind();
    }
    return 0;
}

// Creates the database of the classes registered so far, then starts the engine afresh, as a later
// process would find it.
void createAndRestart(const std::string &path)
{
    {
        // This handle lives only in the inner scope, so it is gone before the engine it belongs to
        // is shut down.
        d_Database database;
        d_Project project;
        database.create(project, path.c_str(), 100000, 50000, 10000, 5000);
    }
    oTessel::deinit();
    oTessel::init();
}

class DatabaseTest : public ShopTest {
protected:
    // One transaction object, begun and committed as many times as a test needs.
    d_Transaction transaction;
};

TEST_F(DatabaseTest, CreateLeavesAnEmptyNameDictionaryAndNoActiveTransaction)
{
    EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr);
    // A new database's name dictionary has this fixed object id.
    EXPECT_EQ(database->names.oid, oObjectId(1, 0, 3, 0));
    EXPECT_STREQ(database->getName().c_str(), path().c_str());
    EXPECT_STREQ(database->getDomain()->getName(), "shop");
    transaction.begin();
    // A lookup in the empty dictionary raises kind 1005, the same kind that is raised later for a
    // name that was unbound or renamed away.
    EXPECT_EQ(kindOf([](d_Database &db) { db.lookup_object("any"); }, *database), 1005);
    transaction.commit();
}

TEST_F(DatabaseTest, NamesBindRenameAndUnbind)
{
    transaction.begin();
    d_Ref<Item> item = newItem("named", 1);
    database->set_object_name(item, "first");
    // Binding a null reference to a name that is already in use raises 1011.
    EXPECT_EQ(kindOf([](d_Database &db) { db.set_object_name(d_Ref_Any(), "first"); }, *database), 1011);
    EXPECT_EQ(database->lookup_object("first").oid, item.oid);
    transaction.commit();
    // After reopen, the binding is found again, so the commit stored it.
    reopen();

    transaction.begin();
    d_Ref<Item> found(database->lookup_object("first"));
    EXPECT_STREQ(found->name.c_str(), "named");
    // The object now has two names, "first" and "second".
    database->set_object_name(found, "second");
    // Renaming onto a name in use raises 1011 and leaves the old name bound.
    EXPECT_EQ(kindOf([](d_Database &db) { db.rename_object("first", "second"); }, *database), 1011);
    EXPECT_EQ(database->lookup_object("first").oid, found.oid);
    database->rename_object("first", "third");
    EXPECT_EQ(kindOf([](d_Database &db) { db.lookup_object("first"); }, *database), 1005);
    EXPECT_EQ(database->lookup_object("third").oid, found.oid);
    EXPECT_EQ(kindOf([](d_Database &db) { db.rename_object("missing", "fourth"); }, *database), 1005);
    // A null new name unbinds; unbinding a name that was never bound raises nothing.
    database->rename_object("third", nullptr);
    EXPECT_EQ(kindOf([](d_Database &db) { db.lookup_object("third"); }, *database), 1005);
    database->rename_object("never", nullptr);
    transaction.commit();
    // Once the transaction has committed, even a bound name cannot be looked up: kind 1019.
    EXPECT_EQ(kindOf([](d_Database &db) { db.lookup_object("second"); }, *database), 1019);
}

TEST_F(DatabaseTest, OpenAndCreateErrors)
{
    // A handle that is already open refuses both open and create with kind 1003, whatever the path
    // or sizes.
    EXPECT_EQ(kindOf([](d_Database &db) { db.open("elsewhere"); }, *database), 1003);
    d_Project project;
    try {
        database->create(project, "x", 1, 1, 1, 1);
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1003);
    }
    // After close, the handle keeps no name or domain, and further work on it raises 1002.
    database->close();
    EXPECT_STREQ(database->getName().c_str(), "");
    EXPECT_EQ(database->getDomain(), nullptr);
    EXPECT_EQ(kindOf([](d_Database &db) { db.newObject("Item"); }, *database), 1002);
    EXPECT_EQ(kindOf([](d_Database &db) { db.lookup_object("x"); }, *database), 1002);
}

TEST_F(DatabaseTest, ClosedAndOpenedAgainByItsPathTheHandleFindsTheSameStorageAndObjects)
{
    // Reopening by the same path hands back the very storage the handle had, opened once, and the
    // registry still holds only one.
    oStorage *created = database->storage;
    transaction.begin();
    database->set_object_name(d_Ref<Item>(newItem("kept", 4)), "kept");
    transaction.commit();
    database->close();
    database->open(path().c_str());
    EXPECT_EQ(database->storage, created);
    EXPECT_EQ(created->openCount, 1);
    EXPECT_EQ(oObjectManager::storages.getCount(), 1u);
    EXPECT_EQ(database->getDomain()->getCount(), 4u);
    transaction.begin();
    d_Ref<Item> kept(database->lookup_object("kept"));
    EXPECT_EQ(kept->price, 4);
    transaction.commit();
}

TEST_F(DatabaseTest, OpeningAMissingDatabaseFailsAgainOnceItExists)
{
    d_Database other;
    std::string missing = temp.file("later");
    // A path into a missing directory raises kind 3100 and leaves the handle without a storage.
    EXPECT_EQ(kindOf([](d_Database &db) { db.open("/nonexistent/place/later"); }, other), 3100);
    EXPECT_EQ(other.storage, nullptr);
    try {
        other.open(missing.c_str());
        FAIL() << "no error";
    } catch (const d_Error &error) {
        // The reason follows the path exactly as it was given.
        EXPECT_EQ(std::string(error.what()), "Cannot open the database <" + missing + ">: no such database");
    }
    EXPECT_EQ(kindOf([](d_Database &db) { db.open("later"); }, other), 3100);
}

// The database "shop" of the directory, in the platform's own separators: a path is split at its
// last backslash when it has one.
std::string shopIn(const std::string &directory)
{
    return (std::filesystem::path(directory) / "shop").string();
}

// The text of the error that opening the path raises.
std::string openingError(const std::string &path)
{
    d_Database database;
    try {
        database.open(path.c_str());
    } catch (const d_Error &error) {
        // what() carries the whole message, path and reason.
        return error.what();
    }
    // Any test that expects an error then fails with a readable difference.
    return "opened";
}

TEST(DatabaseOpen, ARefusalSaysWhyBehindThePath)
{
    TempDir temp;
    // Each directory gets its own shop database, and all of them share the file name "shop".
    for (const char *made : {"held", "garbage", "open", "namesake"}) {
        std::filesystem::create_directory(temp.file(made));
        createShopDatabase(shopIn(temp.file(made)));
    }
    // Overwriting shop.rdd with text gives the "not a database" case.
    std::ofstream(shopIn(temp.file("garbage")) + ".rdd", std::ios::binary | std::ios::trunc) << "no catalogue";
    oTessel::init();
    {
        // Held as another program holds it: by a storage this program's registry does not know.
        oStorage holder;
        ASSERT_TRUE(holder.open(shopIn(temp.file("held")).c_str(), nullptr));
        const struct {
            std::string path, reason;
        } cases[] = {
            {shopIn(temp.file("missing")), "no such database"},
            {shopIn(temp.file("held")), "the database is open in another program"},
            {shopIn(temp.file("garbage")), "not a database"},
        };
        // Each case opens through a fresh handle; the held database is taken only by a storage
        // outside the registry.
        for (const auto &c : cases)
            EXPECT_EQ(openingError(c.path), "Cannot open the database <" + c.path + ">: " + c.reason);
        // Another database of that name would have its classes taken for the open one's.
        d_Database opened;
        // With this one open, the file name "shop" is taken, so the namesake below is refused.
        opened.open(shopIn(temp.file("open")).c_str());
        std::string namesake = shopIn(temp.file("namesake"));
        EXPECT_EQ(openingError(namesake),
                  "Cannot open the database <" + namesake + ">: another database of that name is open in this program");
    }
    oTessel::deinit();
}

// The files of an open database, by any path to them, are that database: opening attaches its
// storage again. Another database of that name is refused, opened or created, since a database's
// classes are registered under its file name.
TEST(DatabaseOpen, AnotherPathToAnOpenDatabaseAttachesItAndAnotherOfItsNameIsRefused)
{
    TempDir temp;
    for (const char *made : {"open", "namesake", "empty"}) {
        std::filesystem::create_directory(temp.file(made));
        if (std::string(made) != "empty")
            createShopDatabase(shopIn(temp.file(made)));
    }
    oTessel::init();
    {
        d_Database opened;
        // Opened by an absolute path; the spellings below reach the same files through the current
        // directory or through "..".
        opened.open(shopIn(temp.file("open")).c_str());
        CurrentDirectory inside(temp.file("open"));
        const std::string spellings[] = {"shop", "./shop", shopIn(temp.file("namesake/../open"))};
        for (const std::string &path : spellings) {
            d_Database again;
            again.open(path.c_str());
            // Each spelling attaches the storage that is already open instead of making a second
            // one.
            EXPECT_EQ(again.storage, opened.storage) << path;
        }
        EXPECT_EQ(opened.storage->openCount, 3);
        EXPECT_EQ(oObjectManager::storages.getCount(), 1u);
        std::string namesake = shopIn(temp.file("namesake"));
        EXPECT_EQ(openingError(namesake),
                  "Cannot open the database <" + namesake + ">: another database of that name is open in this program");
        const struct {
            std::string path, reason;
        } creations[] = {
            {"./shop", "The database is open in this program"},
            {shopIn(temp.file("empty")), "Another database of that name is open in this program"},
        };
        // Create refuses an open database reached by a relative path, and a fresh path with the
        // same file name; its reasons begin with a capital, unlike those of open.
        for (const auto &c : creations) {
            d_Database made;
            d_Project project;
            try {
                made.create(project, c.path.c_str(), 100000, 50000, 10000, 5000);
                ADD_FAILURE() << "no error for " << c.path;
            } catch (const d_Error &error) {
                EXPECT_EQ(std::string(error.what()), "Cannot create the database <" + c.path + ">: " + c.reason);
            }
        }
        // The refused creation leaves no files behind.
        EXPECT_TRUE(std::filesystem::is_empty(temp.file("empty")));
        // The refusals did not rebind the open database's domain to another storage.
        EXPECT_EQ(opened.getDomain()->storage, opened.storage);
    }
    oTessel::deinit();
}

TEST(DatabaseOpen, ADatabaseMissingOneOfItsFilesIsRefusedForOneReasonWhicheverItIs)
{
    // Removing any one of these eleven files, either the four at the database's own name or a
    // segment file of one of its classes, makes the open fail for the same reason.
    for (const char *file : {"shop.rdd", "shop.rdh", "shop.ddd", "shop.ddh", "System.erd", "System.erg", "System.edd",
                             "System.edh", "Item.erd", "Item.erg", "Widget.erd"}) {
        // A fresh directory and a fresh engine each round, so one round's removal cannot affect
        // the next.
        TempDir temp;
        std::string path = temp.file("shop");
        createShopDatabase(path);
        std::filesystem::remove(temp.file(file));
        oTessel::init();
        EXPECT_EQ(openingError(path), "Cannot open the database <" + path + ">: not a database") << file;
        oTessel::deinit();
    }
}

// The engine's own reasons for refusing a creation follow the path, as the system's do.
TEST_F(DatabaseTest, ACreationTheEngineRefusesSaysWhy)
{
    // No classes are registered under "empty", and the classes registered under "other" would go
    // into a directory that already holds this test's database.
    registerShop("other");
    const struct {
        std::string path, reason;
    } cases[] = {
        {temp.file("empty"), "The schema has no classes"},
        {path(), "The database is open in this program"},
        {temp.file("other"), "The directory holds another database"},
    };
    for (const auto &c : cases) {
        d_Database other;
        d_Project project;
        try {
            other.create(project, c.path.c_str(), 100000, 50000, 10000, 5000);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const d_Error &error) {
            // All three refusals share kind 3102 and leave the handle without a storage.
            EXPECT_EQ(error.get_kind(), 3102);
            EXPECT_EQ(std::string(error.what()), "Cannot create the database <" + c.path + ">: " + c.reason);
        }
        EXPECT_EQ(other.storage, nullptr);
    }
    // Nothing was written for either refused name.
    EXPECT_FALSE(std::ifstream(temp.file("empty.rdd")).good());
    EXPECT_FALSE(std::ifstream(temp.file("other.rdd")).good());
}

TEST_F(DatabaseTest, NewObjectGivesAListedBlockWithItsSlot)
{
    transaction.begin();
    // An unknown class name gives no block, not an error.
    EXPECT_EQ(database->newObject("Nothing"), nullptr);
    d_Object *block = database->newObject("Item");
    ASSERT_NE(block, nullptr);
    // newObject hands back raw memory and placement new builds the Item in it; the id names class
    // 100, which the schema test shows to be Item, and slot 0.
    Item *item = ::new (static_cast<void *>(block)) Item;
    EXPECT_EQ(item->oid, oObjectId(1, 0, 100, 0));
    item->name = "placed";
    item->price = 3;
    // The reference is kept across the commit and read in the next transaction, which shows the
    // fields were stored.
    d_Ref<Item> kept(item);
    transaction.commit();
    transaction.begin();
    EXPECT_STREQ(kept->name.c_str(), "placed");
    transaction.commit();
}

TEST_F(DatabaseTest, SchemaComesBackInOrderWithTheSameLayout)
{
    reopen();
    oDomain *domain = database->getDomain();
    const char *names[] = {"Item", "Order", "Gadget", "Widget"};
    // Classes come back in registration order, with ids counting up from 100.
    for (uint16_t i = 0; i < 4; ++i) {
        oInterface *cls = domain->getInterface(i);
        ASSERT_NE(cls, nullptr);
        EXPECT_STREQ(cls->getName(), names[i]);
        EXPECT_EQ(cls->getId(), 100 + i);
    }
    EXPECT_EQ(domain->getCount(), 4u);
    oInterface *order = domain->getInterface(1);
    // Members come back in declaration order.
    const char *members[] = {"number", "first", "items", "note"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(order->members[i]->getName(), members[i]);
    EXPECT_EQ(order->searchMember("first")->typeClass, domain->getInterface(0));
    // A d_Varray member is typed by the System schema's class.
    EXPECT_EQ(order->searchMember("items")->typeClass, oInterfaceManager::searchInterface("System", "d_Varray"));
    // Rounded sizes equal the compiled sizeof, so stored objects match the C++ layout.
    EXPECT_EQ(order->getRoundedSize(), sizeof(Order));
    oInterface *widget = domain->getInterface(3);
    EXPECT_EQ(widget->bases[0], domain->getInterface(2));
    EXPECT_EQ(widget->getRoundedSize(), sizeof(Widget));
    EXPECT_EQ(widget->getStreamSize(), 23u);
}

TEST(Schema, ManyClassesAndMembersRoundTripAcrossBlocks)
{
    TempDir temp;
    oTessel::init();
    // 65 classes, and 65 members in the last one: one more than 64 of each.
    for (int c = 0; c < 65; ++c) {
        oClass *cls = new oClass(("C" + std::to_string(c)).c_str());
        cls->makePersistent();
        int members = c == 64 ? 65 : 1;
        for (int m = 0; m < members; ++m)
            cls->addProperty(("m" + std::to_string(m)).c_str(), m % 2 ? oMember::tChar : oMember::tLong,
                             oMember::stored, d_String(""));
        cls->addMethod("method", nullptr);
        oInterfaceManager::registerInterface("many", cls);
    }
    // The restart means the classes below are read from the files alone.
    createAndRestart(temp.file("many"));
    {
        d_Database database;
        database.open(temp.file("many").c_str());
        oDomain *domain = database.getDomain();
        ASSERT_EQ(domain->getCount(), 65u);
        for (uint16_t c = 0; c < 65; ++c)
            EXPECT_STREQ(domain->getInterface(c)->getName(), ("C" + std::to_string(c)).c_str());
        oInterface *wide = domain->getInterface(64);
        ASSERT_EQ(wide->members.getCount(), 65u);
        for (uint32_t m = 0; m < 65; ++m)
            EXPECT_STREQ(wide->members[m]->getName(), ("m" + std::to_string(m)).c_str());
        // Methods are registered but not stored, so after reopening searchMember finds no
        // "method".
        EXPECT_EQ(wide->searchMember("method"), nullptr);
    }
    oTessel::deinit();
}

TEST(Schema, AReferenceToAClassStoredLaterFindsItAfterReopeningWhenItsClassWasStored)
{
    TempDir temp;
    oTessel::init();
    oClass *doc = new oClass("Doc");
    doc->makePersistent();
    // Described before Part exists, as schema compilers did: its reference is stored without a class.
    doc->addProperty("early", oMember::tRef, oMember::stored, d_String("pair::Part"));
    oInterfaceManager::registerInterface("pair", doc);
    oClass *part = new oClass("Part");
    oInterfaceManager::registerInterface("pair", part);
    // Added after Part is registered, so this reference is stored with Part's class.
    doc->addProperty("part", oMember::tRef, oMember::stored, d_String("pair::Part"));
    part->makePersistent();
    part->addProperty("doc", oMember::tRef, oMember::stored, d_String("pair::Doc"));
    createAndRestart(temp.file("pair"));
    {
        d_Database database;
        database.open(temp.file("pair").c_str());
        oDomain *domain = database.getDomain();
        oInterface *reopenedDoc = domain->searchInterface("Doc");
        oInterface *reopenedPart = domain->searchInterface("Part");
        EXPECT_EQ(reopenedDoc->searchMember("part")->typeClass, reopenedPart);
        EXPECT_EQ(reopenedPart->searchMember("doc")->typeClass, reopenedDoc);
        // The early reference stays without a class even though Part was stored.
        EXPECT_EQ(reopenedDoc->searchMember("early")->typeClass, nullptr);
    }
    oTessel::deinit();
}

TEST_F(DatabaseTest, StoredClassRecordsNameTheirListsBasesAndProperties)
{
    transaction.begin();
    d_Ref<pDatabase> root;
    // The database root object has this fixed id; its class list holds Item, Order, Gadget and
    // Widget in that order, so three advances reach Widget.
    root.setOid(1, 0, 6, 1);
    d_Iterator<d_Ref<pClass>> walk = root->classes.create_iterator();
    for (int i = 0; i < 3; ++i)
        walk.advance();
    d_Ref<pClass> widget = *walk;
    EXPECT_STREQ(widget->name.c_str(), "Widget");
    EXPECT_EQ(widget->propertyList.total, 2u);
    EXPECT_EQ(widget->baseList.total, 1u);
    oInterface *stored = widget->description;
    EXPECT_EQ(stored->searchMember("bases")->mOffset, offsetof(pClass, propertyList));
    EXPECT_EQ(stored->searchMember("properties")->mOffset, offsetof(pClass, baseList));
    d_Ref<pProperty> grade = *widget->propertyList.create_iterator();
    EXPECT_STREQ(grade->name.c_str(), "grade");
    EXPECT_EQ(grade->type, oMember::tChar);
    EXPECT_TRUE(grade->pers);
    // Widget's own property sits 14 bytes into the object.
    EXPECT_EQ(grade->pOffset, 14u);
    transaction.commit();
}

#ifndef _WIN32
// The processes are forked, which only POSIX systems do.
TEST(DatabaseProcesses, FilledAcrossTransactionsAndProcessesReadsBackAfterReopening)
{
    TempDir temp;
    std::string path = temp.file("shop");
    createShopDatabase(path);

    for (int process = 0; process < 3; ++process) {
        // Each child opens the database, adds two orders of 40 items in two transactions, and
        // closes it before exiting.
        ChildRun child = runInChild([&] {
            oTessel::init();
            try {
                d_Database database;
                database.open(path.c_str());
                for (int round = 0; round < 2; ++round) {
                    d_Transaction transaction;
                    transaction.begin();
                    d_Ref<Order> order = new (&database, "Order") Order;
                    order->number = process * 10 + round;
                    order->note = "note";
                    for (int i = 0; i < 40; ++i) {
                        Item *item = new (&database, "Item") Item;
                        item->name = "item";
                        item->price = i;
                        order->items.insert_element(d_Ref<Item>(item));
                    }
                    // first points at the first item in the collection's first block.
                    order->first = order->items.head->values[0];
                    transaction.commit();
                }
            } catch (...) {
                // _exit ends the child at once without running exit handlers, and status 1 shows
                // up in exitStatus.
                _exit(1);
            }
            oTessel::deinit();
        });
        ASSERT_EQ(child.exitStatus, 0) << "process " << process;
    }

    oTessel::init();
    {
        d_Database database;
        database.open(path.c_str());
        d_Transaction transaction;
        transaction.begin();
        // Orders take slots 0 to 5 in creation order across the processes, so slot s holds round s
        // % 2 of process s / 2: slot 3 is process 1, round 1, number 11.
        for (uint32_t slot = 0; slot < 6; ++slot) {
            d_Ref<Order> order;
            order.setOid(1, 0, 101, slot);
            EXPECT_EQ(order->number, (slot / 2) * 10 + slot % 2);
            EXPECT_STREQ(order->note.c_str(), "note");
            EXPECT_EQ(order->items.total, 40u);
            EXPECT_EQ(order->first->price, 0);
            d_Iterator<d_Ref<Item>> walk = order->items.create_iterator();
            d_Ref<Item> item;
            d_Long expected = 0;
            // Items come back in insertion order, with prices 0 to 39.
            while (walk.next(item))
                EXPECT_EQ(item->price, expected++);
            EXPECT_EQ(expected, 40);
        }
        transaction.commit();
    }
    oTessel::deinit();
}
#endif

} // namespace

namespace {

TEST(DatabasePaths, ADatabaseCreatedUnderARelativePathOpensFromAnywhere)
{
    TempDir temp;
    std::filesystem::create_directory(temp.file("db"));
    oTessel::init();
    registerShop("shop");
    {
        CurrentDirectory inside(temp.path());
        d_Database database;
        d_Project project;
        // The relative path is resolved against the temporary directory set just above; after the
        // restart, the open uses an absolute path.
        database.create(project, "db/shop", 100000, 50000, 10000, 5000);
    }
    oTessel::deinit();
    oTessel::init();
    {
        d_Database database;
        // In the platform's own separators: a path is split at its last backslash when it has one.
        database.open((std::filesystem::path(temp.file("db")) / "shop").string().c_str());
        // All four shop classes are found.
        EXPECT_EQ(database.getDomain()->getCount(), 4u);
    }
    oTessel::deinit();
}

TEST(DatabasePaths, OpeningByBareNameTwiceKeepsOneSetOfClasses)
{
    TempDir temp;
    createShopDatabase(temp.file("shop"));
    oTessel::init();
    {
        CurrentDirectory inside(temp.path());
        d_Database first, second;
        // Opening the same bare name twice attaches a single storage, and the domain keeps four
        // classes instead of registering them a second time.
        first.open("shop");
        second.open("shop");
        EXPECT_EQ(second.storage, first.storage);
        EXPECT_EQ(second.getDomain()->getCount(), 4u);
    }
    oTessel::deinit();
}

} // namespace
