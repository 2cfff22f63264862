// Damaged database files: each file of a database cut short at several points, and bytes changed
// in its heads, catalogue entries, slots and records. Every case ends in the error that names the
// failure (3100 when the database cannot be opened) or in a correct read of what the files hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "EverySchema.h"
#include "FileBytes.h"
#include "ShopSchema.h"
#include "TempDir.h"
#include "oSchema.h"
#include "oStorage.h"

namespace {

const uint32_t cEntry = 284;
const uint32_t cSlot = 20;

// Where a catalogue entry's fields lie.
uint32_t entryAt(uint32_t index)
{
    return 12 + index * cEntry;
}
const uint32_t cAuxSpace = 260;
const uint32_t cAuxFull = 264;
const uint32_t cMainSpace = 272;
const uint32_t cMainFull = 276;

// The image of a slot's object in System.edd: its offset and length from the slot's record.
uint32_t imageOffset(const std::string &dir, const char *table, uint32_t slot)
{
    return readU32(dir + table, slot * cSlot + 8);
}

// The record of the stored-schema object whose first block (its name) is the text: the fixed area
// of that class lies right in front of it.
uint32_t schemaRecord(const std::string &dir, const std::string &name, uint32_t fixedArea)
{
    std::string data = readBytes(dir + "System.edd");
    return uint32_t(data.find(name + std::string(1, '\0'))) - fixedArea;
}
const uint32_t cPropertyArea = 41;
const uint32_t cClassArea = 34;

// The slot of System.erd whose image lies at the offset of System.edd.
uint32_t slotOfImage(const std::string &dir, uint32_t offset)
{
    std::string table = readBytes(dir + "System.erd");
    uint32_t slot = 0;
    while ((slot + 1) * cSlot <= table.size() && imageOffset(dir, "System.erd", slot) != offset)
        ++slot;
    return slot;
}

// Where the last stored reference to the stored class of the name lies in System.edd.
uint32_t lastReferenceTo(const std::string &dir, const std::string &className)
{
    uint32_t slot = slotOfImage(dir, schemaRecord(dir, className, cClassArea));
    std::string reference = std::string("\x01\x00\x07\x00", 4) + std::string(reinterpret_cast<const char *>(&slot), 4);
    return uint32_t(readBytes(dir + "System.edd").rfind(reference));
}

// The slot of the embedded list in the Every record (its pOffset in the schema).
const uint32_t cListSlot = 67;

// The slot (in System.erd) of the first block of Every 0's list, from the list's nested record.
uint32_t firstListBlock(const std::string &dir)
{
    uint32_t every = imageOffset(dir, "Every.erd", 0);
    uint32_t nested = every + readU32(dir + "System.edd", every + cListSlot);
    return readU32(dir + "System.edd", nested + 2 + 4);
}

void cut(const std::string &path, uint64_t size)
{
    std::filesystem::resize_file(path, size);
}

void putU16(const std::string &path, uint32_t offset, uint16_t value)
{
    patchBytes(path, offset, std::string(reinterpret_cast<const char *>(&value), 2));
}

// The lengths a growth or a settle of the catalogue's first entry may leave when it is cut short:
// its file's, its entry's space and its growth note, each that many bytes over the entry's space.
std::function<void(const std::string &dir)> lengthsOver(const char *catalogue, uint32_t spaceField, const char *file,
                                                        uint32_t fileOver, uint32_t entryOver, uint32_t noteOver)
{
    return [=](const std::string &d) {
        uint32_t space = readU32(d + catalogue, entryAt(0) + spaceField);
        cut(d + file, space + fileOver);
        patchU32(d + catalogue, entryAt(0) + spaceField, space + entryOver);
        patchU32(d + catalogue, entryAt(0) + oDataSeg::cMaxFileName, space + noteOver);
    };
}

// What a case must end in: the errors the reader meets, in order (open's 3100 alone when the
// database is refused), and whether what it reads is what the undamaged files give.
struct Outcome {
    std::vector<long> errors;
    bool sameText;
};
const Outcome refused{{3100}, false};
const Outcome same{{}, true};
// The reader reads what it can; what it cannot ends in the error that names it: a class other than
// the compiled one (1000), an object that cannot be read (1016), a member a predicate cannot use
// (3200), no slot for a new object (3300).
Outcome reads(std::vector<long> errors)
{
    return Outcome{errors, false};
}

struct Damage {
    const char *what;
    std::function<void(const std::string &dir)> apply;
    Outcome outcome;
    // Whether the reader checks the classes as an application can before it loads objects.
    bool applicationCheck = true;
};

std::ostream &operator<<(std::ostream &out, const Damage &damage)
{
    return out << damage.what;
}

class DamagedFiles : public ::testing::TestWithParam<Damage> {
protected:
    static EveryReading readIn(const std::string &path)
    {
        oTessel::init();
        EveryReading reading = readEveryDatabase(path, GetParam().applicationCheck);
        oTessel::deinit();
        return reading;
    }

    TempDir temp;
};

TEST_P(DamagedFiles, EndInTheirErrorOrACorrectRead)
{
    std::string path = temp.file("every");
    makeEveryDatabase(path);
    std::filesystem::path pristine = std::filesystem::path(temp.path()) / "pristine";
    std::filesystem::create_directory(pristine);
    for (const auto &file : std::filesystem::directory_iterator(temp.path()))
        if (file.is_regular_file())
            std::filesystem::copy_file(file.path(), pristine / file.path().filename());
    EveryReading undamaged = readIn((pristine / "every").string());
    ASSERT_TRUE(undamaged.errors.empty());

    GetParam().apply(temp.dir());
    EveryReading reading = readIn(path);
    const Outcome &outcome = GetParam().outcome;
    EXPECT_EQ(reading.errors, outcome.errors) << reading.text;
    if (outcome.sameText)
        EXPECT_EQ(reading.text, undamaged.text);
    else
        EXPECT_NE(reading.text, undamaged.text);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, DamagedFiles,
    ::testing::Values(Damage{"reference catalogue emptied", [](const std::string &d) { cut(d + "every.rdd", 0); },
                             refused},
                      Damage{"reference catalogue cut inside its head",
                             [](const std::string &d) { cut(d + "every.rdd", 8); }, refused},
                      Damage{"reference catalogue cut behind its first entry",
                             [](const std::string &d) { cut(d + "every.rdd", entryAt(1)); }, refused},
                      Damage{"reference catalogue cut to half",
                             [](const std::string &d) { cut(d + "every.rdd", 204800); }, refused},
                      Damage{"reference catalogue fill inside an entry",
                             [](const std::string &d) { patchU32(d + "every.rdd", 4, entryAt(3) - 100); }, refused},
                      Damage{"reference catalogue without the table of its last class",
                             [](const std::string &d) { patchU32(d + "every.rdd", 4, entryAt(2)); }, refused},
                      Damage{"reference catalogue step",
                             [](const std::string &d) { patchU32(d + "every.rdd", 8, 12345); }, same},
                      Damage{"entry name of a class table",
                             [](const std::string &d) {
                                 std::string catalogue = readBytes(d + "every.rdd");
                                 patchBytes(d + "every.rdd", uint32_t(catalogue.find("Piece.e")), "Q");
                             },
                             refused},
                      Damage{"entry of a class table without its slots' space",
                             [](const std::string &d) { patchU32(d + "every.rdd", entryAt(2) + cMainSpace, 8192); },
                             refused},
                      Damage{"entry fill that drops the last slot of a table",
                             [](const std::string &d) { patchU32(d + "every.rdd", entryAt(2) + cMainFull, 2 * cSlot); },
                             reads({1016})},
                      Damage{"entry fill between two slots",
                             [](const std::string &d) {
                                 patchU32(d + "every.rdd", entryAt(2) + cMainFull, 2 * cSlot + 7);
                             },
                             refused},
                      Damage{"ghost fill of an entry past its space",
                             [](const std::string &d) { patchU32(d + "every.rdd", entryAt(1) + cAuxFull, 4100); },
                             refused},
                      Damage{"reference hole file cut inside its head",
                             [](const std::string &d) { cut(d + "every.rdh", 8); }, refused},
                      Damage{"reference hole file listing a hole",
                             [](const std::string &d) { patchU32(d + "every.rdh", 4, 20); }, same},
                      Damage{"data catalogue cut", [](const std::string &d) { cut(d + "every.ddd", 100); }, refused},
                      Damage{
                          "data catalogue entry name without its end",
                          [](const std::string &d) { patchBytes(d + "every.ddd", entryAt(0), std::string(260, 'n')); },
                          refused},
                      Damage{"data file fill that drops the later images",
                             [](const std::string &d) { patchU32(d + "every.ddd", entryAt(0) + cMainFull, 3000); },
                             reads({1016, 1016, 1016, 1016, 1016})},
                      Damage{"data hole file emptied", [](const std::string &d) { cut(d + "every.ddh", 0); }, refused},
                      Damage{"data file grown by a growth cut short before its entry took the new space",
                             lengthsOver("every.ddd", cMainSpace, "System.edd", 4096, 0, 4096), same},
                      Damage{"ghost file grown by a growth cut short before its entry took the new space",
                             lengthsOver("every.rdd", cAuxSpace, "System.erg", 4096, 0, 4096), same},
                      Damage{"data file cut back by a settle cut short before its entry took the new space",
                             lengthsOver("every.ddd", cMainSpace, "System.edd", 0, 4096, 0), same},
                      Damage{"data file shorter than its entry, with a growth note of another size",
                             lengthsOver("every.ddd", cMainSpace, "System.edd", 0, 4096, 4096), refused},
                      Damage{"data file longer than its entry, with a growth note of another size",
                             lengthsOver("every.ddd", cMainSpace, "System.edd", 4096, 0, 8192), refused}));

INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedFiles,
    ::testing::Values(
        Damage{"system table emptied", [](const std::string &d) { cut(d + "System.erd", 0); }, refused},
        Damage{"system table cut", [](const std::string &d) { cut(d + "System.erd", 100); }, refused},
        Damage{"name dictionary's slot freed",
               [](const std::string &d) { patchBytes(d + "System.erd", 0, std::string(1, '\0')); },
               reads({1016, 1016, 1016, 1016})},
        Damage{"schema root's image outside the data file",
               [](const std::string &d) { patchU32(d + "System.erd", cSlot + 8, 9000); }, refused},
        Damage{"a stored class's image cut short",
               [](const std::string &d) { patchU32(d + "System.erd", 2 * cSlot + 12, 20); }, refused},
        Damage{"a list block's slot only reserved",
               [](const std::string &d) { patchU32(d + "System.erd", firstListBlock(d) * cSlot + 12, 0); },
               reads({1016, 1016})},
        Damage{"class table cut", [](const std::string &d) { cut(d + "Piece.erd", 2000); }, refused},
        Damage{"a piece's slot freed",
               [](const std::string &d) { patchBytes(d + "Piece.erd", 5 * cSlot, std::string(1, '\0')); },
               reads({1016, 1016, 1016})},
        Damage{"a piece's image past the data file",
               [](const std::string &d) { patchU32(d + "Piece.erd", 5 * cSlot + 8, 8000); }, reads({1016, 1016, 1016})},
        Damage{"a piece's image longer than the data file",
               [](const std::string &d) { patchU32(d + "Piece.erd", 5 * cSlot + 12, 0xFFFFFFF0u); },
               reads({1016, 1016, 1016})},
        Damage{"an Every's image shorter than its slots",
               [](const std::string &d) { patchU32(d + "Every.erd", 12, 30); }, reads({1016, 1016})},
        Damage{"ghost naming a slot beyond its table", [](const std::string &d) { patchU32(d + "Piece.erg", 0, 5000); },
               refused},
        Damage{"ghost naming a used slot", [](const std::string &d) { patchU32(d + "Piece.erg", 0, 0); }, refused},
        Damage{"system ghost file cut", [](const std::string &d) { cut(d + "System.erg", 10); }, refused}));

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedFiles,
    ::testing::Values(
        Damage{"data file cut", [](const std::string &d) { cut(d + "System.edd", 4096); }, refused},
        Damage{"data hole file's bytes", [](const std::string &d) { patchU32(d + "System.edh", 0, 0xDEADBEEF); }, same},
        Damage{"a piece's name without its end",
               [](const std::string &d) {
                   uint32_t piece = imageOffset(d, "Piece.erd", 3);
                   patchBytes(d + "System.edd", piece + 10 + 7, "!");
               },
               reads({})},
        Damage{"a string's block past its record",
               [](const std::string &d) { patchU32(d + "System.edd", imageOffset(d, "Every.erd", 0) + 35, 5000); },
               reads({1016, 1016})},
        Damage{"a named reference whose class is a collection block's",
               [](const std::string &d) {
                   // The pair: key length 8, "every 0" and its NUL, value length 8, the identifier.
                   std::string key =
                       std::string("\x08\0\0\0every 0", 11) + std::string(1, '\0') + std::string("\x08\0\0\0", 4);
                   uint32_t value = uint32_t(readBytes(d + "System.edd").find(key) + key.size());
                   putU16(d + "System.edd", value + 2, 4);
               },
               reads({1000})},
        Damage{"a list block whose next leads back to itself",
               [](const std::string &d) {
                   uint32_t first = firstListBlock(d);
                   uint32_t block = imageOffset(d, "System.erd", first);
                   uint32_t second = readU32(d + "System.edd", block + 4);
                   uint32_t tail = imageOffset(d, "System.erd", second);
                   patchBytes(d + "System.edd", tail, std::string("\x01\x00\x04\x00", 4));
                   patchU32(d + "System.edd", tail + 4, first);
               },
               reads({1016, 1016})},
        Damage{"a stored member's type code out of range",
               [](const std::string &d) {
                   putU16(d + "System.edd", schemaRecord(d, "whole", cPropertyArea) + 26, 0x1234);
               },
               refused},
        Damage{"a stored member's type code of another slot size",
               [](const std::string &d) { putU16(d + "System.edd", schemaRecord(d, "whole", cPropertyArea) + 26, 5); },
               refused},
        Damage{"a stored member's type code that is never stored",
               [](const std::string &d) { putU16(d + "System.edd", schemaRecord(d, "small", cPropertyArea) + 26, 14); },
               refused},
        Damage{"a stored member's type code of the same slot size",
               [](const std::string &d) { putU16(d + "System.edd", schemaRecord(d, "text", cPropertyArea) + 26, 5); },
               reads({3200, 1000})},
        Damage{"a stored member's name that is no name",
               [](const std::string &d) {
                   patchBytes(d + "System.edd", schemaRecord(d, "whole", cPropertyArea) + cPropertyArea, "w le");
               },
               refused},
        Damage{
            "a stored member's slot moved",
            [](const std::string &d) { patchU32(d + "System.edd", schemaRecord(d, "count", cPropertyArea) + 18, 17); },
            refused},
        Damage{"a stored class's name that is no name",
               [](const std::string &d) {
                   patchBytes(d + "System.edd", schemaRecord(d, "Every", cClassArea) + cClassArea,
                              std::string("\x01", 1));
               },
               refused},
        Damage{"a stored class's fixed-area size",
               [](const std::string &d) { patchU32(d + "System.edd", schemaRecord(d, "Every", cClassArea) + 14, 84); },
               refused},
        // The base list's one reference (the last one to Piece: the class list's comes first) made
        // to name the class itself, which is not registered when its base is looked for.
        Damage{"a stored class whose base is not found",
               [](const std::string &d) {
                   uint32_t self = slotOfImage(d, schemaRecord(d, "Every", cClassArea));
                   patchBytes(d + "System.edd", lastReferenceTo(d, "Piece") + 4, std::string(1, char(self)));
               },
               refused}));

// Damages read by a program that loads objects without checking the classes first: the engine
// refuses every load whose rebuilt class does not fit the compiled one (1000). Every's embedded
// pair leaves its size open (its compiled form depends on its key and value), so that a change
// which makes Every smaller shows in its offsets only: that is left to the application's check.
INSTANTIATE_TEST_SUITE_P(
    Schema, DamagedFiles,
    ::testing::Values(
        Damage{"a reference's type code made an embedded object's",
               [](const std::string &d) { putU16(d + "System.edd", schemaRecord(d, "link", cPropertyArea) + 26, 13); },
               reads({3200, 1000, 1000, 1000}), false},
        // Loads copy the same four bytes; a predicate that does arithmetic on it is refused.
        Damage{"a long's type code made a float's, of the same size",
               [](const std::string &d) { putU16(d + "System.edd", schemaRecord(d, "whole", cPropertyArea) + 26, 4); },
               reads({3200}), false}));

} // namespace

namespace {

// Collections whose chain of blocks a damaged file made loop: a block's next names itself or a
// block before it. Walks end in 1016 and removals end, instead of running on.
class DamagedChain : public ShopTest {
protected:
    template <class T> static oCollBlock<T> *blockAt(d_Collection<T> &collection, int position)
    {
        d_Ref<oCollBlock<T>> block = collection.head;
        for (int i = 0; i < position; ++i) {
            d_Ref<oCollBlock<T>> following = block->next;
            block = following;
        }
        return block.ptr();
    }

    // Makes block from's next name block to, as damage would, and commits that.
    template <class T> void loop(d_Collection<T> &collection, int from, int to)
    {
        oCollBlock<T> *target = blockAt(collection, to);
        oCollBlock<T> *source = blockAt(collection, from);
        source->next = target;
        source->mark_modified();
        transaction.commit();
    }

    d_Ref<Order> orderWith(int count)
    {
        transaction.begin();
        d_Ref<Order> order = new (database, "Order") Order;
        for (int i = 0; i < count; ++i)
            order->items.insert_element(d_Ref<Item>(newItem("i", i)));
        database->set_object_name(d_Ref_Any(order.ptr()), ("order " + std::to_string(count)).c_str());
        transaction.commit();
        return order;
    }

    // The kind of the d_Error the step ends in, or 0.
    static long errorOf(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const d_Error &error) {
            return error.get_kind();
        }
        return 0;
    }

    // Walks the order's list, counting the values met; the kind of the error that ends it, or 0.
    long walkError(d_Ref<Order> &order, int &values)
    {
        values = 0;
        return errorOf([&] {
            d_Iterator<d_Ref<Item>> walk = order->items.create_iterator();
            d_Ref<Item> item;
            while (walk.next(item))
                ++values;
        });
    }

    long lookupError(const char *name)
    {
        return errorOf([&] { database->lookup_object(name); });
    }

    d_Transaction transaction;
};

TEST_F(DamagedChain, AWalkThatComesBackToABlockItPassedEndsIn1016)
{
    const struct {
        const char *what;
        int values;
        int from, to;    // the block whose next is damaged, and the block it names
        int least, most; // the values the walk meets before it ends
    } loops[] = {
        // The step behind the fifth value, back to the block itself, is refused.
        {"a block that names itself", 5, 0, 0, 4, 4},
        // Every value of the four blocks once, and some again before the loop shows.
        {"a block that names an earlier one", 3 * 64 + 1, 3, 1, 3 * 64 + 1, 3 * (3 * 64 + 1)},
    };
    for (const auto &damage : loops) {
        d_Ref<Order> order = orderWith(damage.values);
        transaction.begin();
        loop(order->items, damage.from, damage.to);
        transaction.begin();
        int values;
        EXPECT_EQ(walkError(order, values), 1016) << damage.what;
        EXPECT_GE(values, damage.least) << damage.what;
        EXPECT_LE(values, damage.most) << damage.what;
        transaction.commit();
    }
}

TEST_F(DamagedChain, RemoveAllDeletesEachBlockOfALoopOnce)
{
    d_Ref<Order> order = orderWith(2 * 64 + 1);
    transaction.begin();
    loop(order->items, 2, 0);
    transaction.begin();
    order->items.remove_all();
    order->mark_modified();
    transaction.commit();
    uint32_t freed = 0;
    database->storage->countGhosts(0, freed);
    EXPECT_EQ(freed, 3u);
    transaction.begin();
    int values;
    EXPECT_EQ(walkError(order, values), 0);
    EXPECT_EQ(values, 0);
    transaction.commit();
}

TEST_F(DamagedChain, ANameDictionaryThatLoopsAnswersLookupsWith1016)
{
    orderWith(1);
    transaction.begin();
    for (int i = 0; i < 70; ++i)
        database->set_object_name(d_Ref_Any(newItem("named", i)), ("item " + std::to_string(i)).c_str());
    transaction.commit();
    transaction.begin();
    loop(*database->names.ptr(), 1, 0);
    transaction.begin();
    // Names before the loop are found; a search for one that is not there meets the loop.
    EXPECT_EQ(d_Ref<Item>(database->lookup_object("item 69"))->price, 69);
    EXPECT_EQ(lookupError("absent"), 1016);
    transaction.commit();
}

TEST_F(DamagedChain, AReferenceToAnObjectOfAnotherCompiledClassInTheTransactionIsNull)
{
    d_Ref<Order> order = orderWith(3);
    transaction.begin();
    // The name dictionary's first block made the order's list block: both are blocks (class 4), of
    // two compiled classes.
    const oObjectId &block = order->items.head.oid;
    d_Dictionary<d_String, d_Ref_Any> *names = database->names.ptr();
    names->head.setOid(block.flag, block.storageId, block.classId, block.objectNumber);
    names->mark_modified();
    transaction.commit();
    transaction.begin();
    int values;
    EXPECT_EQ(walkError(order, values), 0);
    EXPECT_EQ(lookupError("order 3"), 1016);
    transaction.commit();
}

TEST_F(DamagedChain, AStoredSchemaWhoseClassListLoopsIsNotOpened)
{
    transaction.begin();
    d_Ref<pDatabase> root{d_Ref_Any(oObjectId(1, 0, 6, 1))};
    loop(root->classes, 0, 0);
    EXPECT_EQ(errorOf([&] { reopen(); }), 3100);
}

} // namespace

namespace {

// Stored schemas changed through the engine as damage to their bytes would change them, read by a
// program that loads objects through its compiled classes without checking them first.

// Calls change with the stored class of the name, in a transaction that commits the change.
void changeStoredClass(d_Database &database, const char *name, const std::function<void(pClass *)> &change)
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<pDatabase> root{d_Ref_Any(oObjectId(1, database.storage->getId(), 6, 1))};
    d_Iterator<d_Ref<pClass>> walk = root->classes.create_iterator();
    d_Ref<pClass> stored;
    while (walk.next(stored))
        if (stored->name == name)
            change(stored.ptr());
    transaction.commit();
}

// Opens the database in a fresh engine: 0, or the kind of the error that refuses it.
long openKind(const std::string &path)
{
    oTessel::deinit();
    oTessel::init();
    d_Database database;
    try {
        database.open(path.c_str());
    } catch (const d_Error &error) {
        return error.get_kind();
    }
    return 0;
}

TEST(DamagedSchema, AMemberTypeOfTheSameSlotSizeRefusesTheLoadsItWouldMisplace)
{
    const struct {
        const char *cls, *member;
        oMember::types type;
        long item, order, widget; // how the loads of each end
    } cases[] = {
        {"Item", "name", oMember::tObject, 1000, 0, 1000},
        {"Order", "first", oMember::tDouble, 0, 1000, 0},
        {"Widget", "label", oMember::tDouble, 0, 0, 1000},
        // Of the same size in memory too: loads copy the same bytes.
        {"Item", "price", oMember::tFloat, 0, 0, 0},
        {"Order", "note", oMember::tBinary, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "::" + c.member);
        TempDir temp;
        std::string path = temp.file("shop");
        createShopDatabase(path);
        oTessel::init();
        oObjectId item, order, widget;
        {
            d_Database database;
            database.open(path.c_str());
            d_Transaction transaction;
            transaction.begin();
            Item *newItem = new (&database, "Item") Item;
            newItem->name = "pen";
            newItem->price = 3;
            item = newItem->oid;
            Order *newOrder = new (&database, "Order") Order;
            newOrder->note = "soon";
            newOrder->first = newItem;
            order = newOrder->oid;
            widget = (new (&database, "Widget") Widget)->oid;
            transaction.commit();
            changeStoredClass(database, c.cls, [&](pClass *stored) {
                d_Iterator<d_Ref<pProperty>> walk = stored->propertyList.create_iterator();
                d_Ref<pProperty> member;
                while (walk.next(member))
                    if (member->name == c.member) {
                        member->mark_modified();
                        member->type = d_UShort(c.type);
                    }
            });
        }
        oTessel::deinit();
        oTessel::init();
        {
            d_Database database;
            database.open(path.c_str());
            d_Transaction transaction;
            transaction.begin();
            EXPECT_EQ(loadKind<Item>(item), c.item);
            EXPECT_EQ(loadKind<Order>(order), c.order);
            EXPECT_EQ(loadKind<Widget>(widget), c.widget);
            if (!c.item) {
                EXPECT_EQ(d_Ref<Item>(d_Ref_Any(item))->price, 3);
            }
            if (!c.order) {
                EXPECT_STREQ(d_Ref<Order>(d_Ref_Any(order))->note.c_str(), "soon");
            }
            transaction.commit();
        }
        oTessel::deinit();
    }
}

// A base without stored members: the size of the stored fixed area does not show that it is gone.
TEST(DamagedSchema, AStoredClassWhoseBaseIsMissingOrDoubledIsNotOpened)
{
    const struct {
        const char *what;
        void (*damage)(pClass *tagged);
        long kind;
    } cases[] = {
        {"undamaged", [](pClass *) {}, 0},
        {"its base list naming the class itself",
         [](pClass *tagged) {
             tagged->baseList.remove_all();
             tagged->baseList.insert_element(d_Ref<pClass>(tagged));
         },
         3100},
        {"its base list naming its base twice",
         [](pClass *tagged) {
             d_Ref<pClass> base = *tagged->baseList.create_iterator();
             tagged->baseList.insert_element(base);
         },
         3100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        std::string path = temp.file("marks");
        oTessel::init();
        oClass *mark = new oClass("Mark");
        mark->makePersistent();
        oInterfaceManager::registerInterface("marks", mark);
        oClass *tagged = new oClass("Tagged");
        tagged->addBase(mark);
        tagged->addProperty("tag", oMember::tString, oMember::stored, d_String(""));
        oInterfaceManager::registerInterface("marks", tagged);
        {
            d_Project project;
            d_Database database;
            database.create(project, path.c_str(), 4096, 4096, 4096, 4096);
            changeStoredClass(database, "Tagged", [&](pClass *stored) {
                stored->mark_modified();
                c.damage(stored);
            });
        }
        EXPECT_EQ(openKind(path), c.kind);
        oTessel::deinit();
    }
}

} // namespace
