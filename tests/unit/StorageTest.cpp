/*
 * Exercises oStorage against real files in a temporary directory. A fixture builds a database
 * named business with a System segment and three class segments. The tests reserve, confirm, add,
 * rewrite, delete and read records by segment and slot, close and reopen the storage, and inspect
 * the catalogue files byte by byte once the storage is destroyed. Several tests patch or truncate
 * files between close and reopen to check that damage is refused at open with the expected cause.
 * A storage that holds the database keeps others out, so tests reset it before a second open or a
 * direct file read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "FileBytes.h"
#ifndef _WIN32
#include "MappingFigures.h"
#endif
#include "TempDir.h"
#include "oDomain.h"
#include "oFileSystem.h"
#include "oMemoryManager.h"
#include "oStorage.h"

namespace {

// Class stems added after the System segment; this order gives them segment ids 1 to 3.
const char *const cClasses[] = {"Customer", "Invoice", "Product"};
// Byte size of one catalogue entry; entries follow a 12-byte head, so four entries fill 12 + 4 *
// 284 = 1148 bytes.
const uint32_t cEntry = 284;

// Copies exactly getLength bytes, so an image is compared byte for byte with no reliance on a
// terminator.
std::string image(const d_Binary &bytes)
{
    return std::string(bytes.getData(), bytes.getLength());
}

// Reads the name at the start of entry index through a direct pointer into the catalogue; a null
// pointer gives the empty string.
std::string entryName(oDataSeg &catalogue, uint32_t index)
{
    char *entry = nullptr;
    catalogue.getDirect(12 + index * cEntry, entry);
    return entry ? entry : "";
}

// A database "business" made the way the schema compiler makes one, with three user classes.
class Business : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(makeDatabase(*storage)); }

    // Creates the database and registers domain, then adds one reference segment per class; the
    // first false return stops the build.
    bool makeDatabase(oStorage &target)
    {
        if (!target.create("business", d_String(dir.c_str()), &domain, 100000, 50000, 10000, 5000))
            return false;
        for (const char *cls : cClasses)
            if (!target.addRef((dir + cls).c_str(), 10000, 5000))
                return false;
        return true;
    }

    // Closes the storage and opens the database again in a new one.
    bool reopen()
    {
        // The old storage must be destroyed first, since a held database refuses a second open;
        // clearing domain.storage lets tests see open set it again.
        storage.reset();
        domain.storage = nullptr;
        storage.reset(new oStorage);
        return storage->open((dir + "business").c_str(), &domain);
    }

    // Reads into an 8-byte binary; a refused read yields the marker <refused>, which no image in
    // these tests equals.
    std::string read(uint32_t segment, uint32_t slot)
    {
        d_Binary target(8, 8);
        return storage->getRecord(segment, slot, target) ? image(target) : "<refused>";
    }

    // Fill of the first data segment, which grows by each appended image.
    uint32_t dataFull()
    {
        uint32_t full = 0;
        storage->dataSegs[0]->getFull(full);
        return full;
    }

    // Members initialize in declaration order: dir reads temp, and storage is destroyed before
    // domain and before temp goes away.
    TempDir temp;
    std::string dir = temp.dir();
    oDomain domain{"business", 100};
    std::unique_ptr<oStorage> storage{new oStorage};
};

TEST_F(Business, MakesTheFileSetOfTheDatabase)
{
    EXPECT_STREQ(storage->getName(), (dir + "business").c_str());
    EXPECT_EQ(domain.storage, storage.get());
    struct Expected {
        std::string file;
        uint64_t size;
    };
    // System.erd and System.edd take the 100000 and 10000 given to create; each class gets a
    // 10000-byte record file from addRef and a 4096-byte ghost file.
    std::vector<Expected> files = {{"business.rdd", 409600}, {"business.rdh", 4096}, {"business.ddd", 409600},
                                   {"business.ddh", 4096},   {"System.erd", 100000},  {"System.erg", 4096},
                                   {"System.edd", 10000},    {"System.edh", 4096}};
    for (const char *cls : cClasses) {
        files.push_back({std::string(cls) + ".erd", 10000});
        files.push_back({std::string(cls) + ".erg", 4096});
    }
    for (const Expected &expected : files)
        EXPECT_EQ(fileSize(dir + expected.file), expected.size) << expected.file;
    // No file beyond the expected ones may appear in the directory.
    size_t onDisk = std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
    EXPECT_EQ(onDisk, files.size());

    ASSERT_EQ(storage->refSegs.getCount(), 4u);
    ASSERT_EQ(storage->dataSegs.getCount(), 1u);
    // System's entry in both catalogues holds its stem with a .e suffix.
    EXPECT_EQ(entryName(storage->refInfo, 0), dir + "System.e");
    EXPECT_EQ(entryName(storage->dataInfo, 0), dir + "System.e");
    for (uint16_t id = 0; id < 4; ++id)
        EXPECT_EQ(storage->refSegs[id]->getId(), id);
    for (uint16_t id = 1; id < 4; ++id)
        EXPECT_EQ(entryName(storage->refInfo, id), dir + cClasses[id - 1] + ".e");

    // Read as another program reads them, once the storage has let go of its files.
    storage.reset();
    // Catalogue fills: 1148 = 12 + 4 * 284 for four reference entries, 296 = 12 + 284 for the
    // single data entry.
    EXPECT_EQ(readU32(dir + "business.rdd", 4), 1148u);
    EXPECT_EQ(readU32(dir + "business.ddd", 4), 296u);
    EXPECT_EQ(readU32(dir + "business.rdh", 4), 12u);
    // The entry of Customer records its record file's live info: {space, full, step} at 272.
    EXPECT_EQ(readU32(dir + "business.rdd", 12 + cEntry + 272), 10000u);
    EXPECT_EQ(readU32(dir + "business.rdd", 12 + cEntry + 280), 5000u);
    EXPECT_EQ(readU32(dir + "business.rdd", 12 + cEntry + 260), 4096u);
}

// Reserving with true hands out fresh slots 0 then 1, and a reserved slot reads successfully as an
// empty image, clearing the stale target.
TEST_F(Business, ReservedSlotsReadAsEmptyImagesUntilConfirmed)
{
    uint32_t first = 9, second = 9;
    ASSERT_TRUE(storage->reservePos(0, first, true));
    ASSERT_TRUE(storage->reservePos(0, second, true));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    d_Binary target("stale", 5);
    EXPECT_TRUE(storage->getRecord(0, 1, target));
    EXPECT_EQ(target.getLength(), 0u);

    // Confirming out of order works; each confirm appends its image, so data fill becomes 5 + 6 =
    // 11, and confirming an unreserved slot 2 fails without appending.
    ASSERT_TRUE(storage->confirmPos(0, 1, 6, "second"));
    ASSERT_TRUE(storage->confirmPos(0, 0, 5, "first"));
    EXPECT_EQ(read(0, 0), "first");
    EXPECT_EQ(read(0, 1), "second");
    EXPECT_EQ(dataFull(), 11u);
    EXPECT_FALSE(storage->confirmPos(0, 2, 5, "stray"));
    EXPECT_EQ(dataFull(), 11u);

    uint32_t length = 0;
    char *block = nullptr;
    // The pointer form hands back a block the caller must release through oMemoryManager::free.
    ASSERT_TRUE(storage->getRecord(0, 1, length, block));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, length), "second");
    oMemoryManager::free(block);
}

// A same-length rewrite leaves data fill unchanged, so the image is overwritten where it lies; a
// 7-byte image raises fill by 7 and survives reopen.
TEST_F(Business, SetRecordRewritesInPlaceOnlyForTheSameLength)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(2, slot, 5, "alpha"));
    uint32_t full = dataFull();
    ASSERT_TRUE(storage->setRecord(2, slot, 5, "omega"));
    EXPECT_EQ(dataFull(), full);
    EXPECT_EQ(read(2, slot), "omega");
    ASSERT_TRUE(storage->setRecord(2, slot, 7, "epsilon"));
    EXPECT_EQ(dataFull(), full + 7);
    EXPECT_EQ(read(2, slot), "epsilon");
    ASSERT_TRUE(reopen());
    EXPECT_EQ(read(2, slot), "epsilon");
    // Slot slot + 1 was never added and segment 9 does not exist, so both rewrites fail.
    EXPECT_FALSE(storage->setRecord(2, slot + 1, 1, "x"));
    EXPECT_FALSE(storage->setRecord(9, 0, 1, "x"));
}

// After deleting slot 0, reads and a second delete fail, yet countRecords still reports both slots
// and countGhosts reports the one freed slot.
TEST_F(Business, DeletedSlotsAreRefusedButStillCounted)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "gone"));
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "kept"));
    ASSERT_TRUE(storage->delRecord(1, 0));
    EXPECT_EQ(read(1, 0), "<refused>");
    EXPECT_FALSE(storage->delRecord(1, 0));
    uint32_t count = 0;
    ASSERT_TRUE(storage->countRecords(1, count));
    EXPECT_EQ(count, 2u);
    ASSERT_TRUE(storage->countGhosts(1, count));
    EXPECT_EQ(count, 1u);

    uint32_t length = 0;
    // block starts non-null so the test sees the call clear it: a deleted slot succeeds with a
    // null block and its old length 4, a slot past the table fails with length 0.
    char *block = reinterpret_cast<char *>(&length);
    EXPECT_TRUE(storage->getRecord(1, 0, length, block));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(storage->getRecord(1, 2, length, block));
    EXPECT_EQ(length, 0u);

    // Reserving reuses ghost slot 0; aborting frees it again, after which it reads with length 0.
    ASSERT_TRUE(storage->reservePos(1, slot, true));
    EXPECT_EQ(slot, 0u);
    ASSERT_TRUE(storage->abortPos(1, slot));
    ASSERT_TRUE(storage->getRecord(1, slot, length, block));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(read(1, 1), "kept");
    // Segments are numbered 0 to 3, so segment 4 is refused.
    EXPECT_FALSE(storage->countRecords(4, count));
    EXPECT_FALSE(storage->delRecord(4, 0));
}

// Slots 0 and 2 are freed in that order; reserves return 2 then 0, the latest freed first, then
// fresh slot 3, leaving slot 1 untouched.
TEST_F(Business, TheTwoArgumentReserveTakesTheLastFreedSlotFirst)
{
    uint32_t slot;
    for (const char *image : {"aaaa", "bbbb", "cccc"})
        ASSERT_TRUE(storage->addRecord(1, slot, 4, image));
    ASSERT_TRUE(storage->delRecord(1, 0));
    ASSERT_TRUE(storage->delRecord(1, 2));
    std::vector<uint32_t> reserved;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(storage->reservePos(1, slot));
        reserved.push_back(slot);
    }
    EXPECT_EQ(reserved, (std::vector<uint32_t>{2, 0, 3}));
    EXPECT_EQ(read(1, 1), "bbbb");
}

// open on a storage already holding the database fails both before and after reopen; after reopen
// the next add takes slot 1, so the record count persisted.
TEST_F(Business, OpensAgainWithEverySegmentInPlace)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(3, slot, 7, "product"));
    EXPECT_FALSE(storage->open((dir + "business").c_str(), &domain));
    ASSERT_TRUE(reopen());
    EXPECT_EQ(domain.storage, storage.get());
    ASSERT_EQ(storage->refSegs.getCount(), 4u);
    EXPECT_EQ(storage->refSegs[3]->getId(), 3u);
    EXPECT_EQ(read(3, 0), "product");
    ASSERT_TRUE(storage->addRecord(3, slot, 5, "added"));
    EXPECT_EQ(slot, 1u);
    EXPECT_FALSE(storage->open((dir + "business").c_str(), &domain));
}

#ifndef _WIN32
// A page of a mapping written, even with the bytes it held, is written back: a program that only
// reads a database must leave every page of its files clean.
TEST_F(Business, OpeningAndReadingADatabaseDirtiesNoPageOfItsFiles)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(3, slot, 7, "product"));
    ASSERT_TRUE(reopen());
    EXPECT_EQ(read(3, 0), "product");
    char *referenceCatalogue = nullptr;
    char *dataCatalogue = nullptr;
    const oRefRecord *records = nullptr;
    const char *images = nullptr;
    uint32_t count = 0;
    // Each pointer lies in a different mapping, so both catalogues, segment 3's slot table and
    // segment 0's images are all checked.
    ASSERT_TRUE(storage->refInfo.getDirect(0, referenceCatalogue) && storage->dataInfo.getDirect(0, dataCatalogue) &&
                storage->viewSlots(3, records, count) && storage->viewImages(0, images, count));
    for (const void *mapping : {static_cast<const void *>(referenceCatalogue), static_cast<const void *>(dataCatalogue),
                                static_cast<const void *>(records), static_cast<const void *>(images)})
        EXPECT_EQ(dirtyKilobytes(mapping), 0u);
}
#endif

// A slot record here takes 20 bytes, so offset 20 + 8 patches a field of slot 1 with 9999, placing
// its image outside System.edd; slot 0 still reads.
TEST_F(Business, ImagesOutsideTheDataFileAreRefused)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(0, slot, 4, "good"));
    ASSERT_TRUE(storage->addRecord(0, slot, 4, "gone"));
    storage.reset();
    patchU32(dir + "System.erd", 20 + 8, 9999);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(read(0, 0), "good");
    EXPECT_EQ(read(0, 1), "<refused>");
    uint32_t length = 1;
    char *block = nullptr;
    EXPECT_FALSE(storage->getRecord(0, 1, length, block));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 0u);
}

// A zero-sized segment and a 252-character stem are both refused without adding a segment or
// entry, so fill stays 1148; 251 characters is the longest accepted stem.
TEST_F(Business, AFailedAddRefLeavesTheDatabaseWhole)
{
    EXPECT_FALSE(storage->addRef((dir + "Empty").c_str(), 0, 0));
    EXPECT_FALSE(storage->addRef((dir + std::string(252 - dir.size(), 'L')).c_str(), 4096, 4096));
    EXPECT_EQ(storage->refSegs.getCount(), 4u);
    uint32_t full = 0;
    storage->refInfo.getFull(full);
    EXPECT_EQ(full, 1148u);
    ASSERT_TRUE(storage->addRef((dir + std::string(251 - dir.size(), 'L')).c_str(), 4096, 4096));
    ASSERT_TRUE(reopen());
    EXPECT_EQ(storage->refSegs.getCount(), 5u);
}

TEST_F(Business, AGhostNamingASlotInUseIsDroppedAndNeverOverwritesIt)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "one!"));
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "two!"));
    // Slot 0 freed twice: once truly, once more without a look, which stacks a second ghost.
    ASSERT_TRUE(storage->delRecord(1, 0));
    ASSERT_TRUE(storage->abortPos(1, 0));
    // The first add takes slot 0 from the top ghost; the second ghost names slot 0 again, now in
    // use, so it is dropped and fresh slot 2 is taken.
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "new!"));
    EXPECT_EQ(slot, 0u);
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "more"));
    EXPECT_EQ(slot, 2u);
    EXPECT_EQ(read(1, 0), "new!");
    EXPECT_EQ(read(1, 1), "two!");
    EXPECT_EQ(read(1, 2), "more");
    uint32_t ghosts = 9;
    ASSERT_TRUE(storage->countGhosts(1, ghosts));
    EXPECT_EQ(ghosts, 0u);
}

// After close, reads are refused and addRef fails, while the record written before close is still
// there on reopen with four segments.
TEST_F(Business, AClosedStorageAddsNoSegment)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(0, slot, 4, "kept"));
    ASSERT_TRUE(storage->close());
    EXPECT_EQ(read(0, slot), "<refused>");
    EXPECT_FALSE(storage->addRef((dir + "Late").c_str(), 4096, 4096));
    ASSERT_TRUE(reopen());
    EXPECT_EQ(storage->refSegs.getCount(), 4u);
    EXPECT_EQ(read(0, slot), "kept");
}

// While storage holds the database, a second oStorage can neither open nor create it and keeps an
// empty name; once freed, it opens and then locks out a third.
TEST_F(Business, AnotherStorageIsKeptOutWhileOneHoldsTheDatabase)
{
    oStorage second;
    EXPECT_FALSE(second.open((dir + "business").c_str(), nullptr));
    EXPECT_FALSE(second.create("business", d_String(dir.c_str()), nullptr, 4096, 4096, 4096, 4096));
    EXPECT_EQ(second.getName(), std::string());
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(0, slot, 4, "safe"));
    storage.reset();
    ASSERT_TRUE(second.open((dir + "business").c_str(), nullptr));
    d_Binary target(8, 8);
    ASSERT_TRUE(second.getRecord(0, slot, target));
    EXPECT_EQ(image(target), "safe");
    oStorage third;
    EXPECT_FALSE(third.open((dir + "business").c_str(), nullptr));
}

// The existing System files make create of another database in the same directory fail without
// registering the domain, writing its catalogue or changing System.erd.
TEST_F(Business, AnotherDatabaseIsNotCreatedOverThisOne)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(0, slot, 4, "mine"));
    storage.reset();
    std::string before = readBytes(dir + "System.erd");
    oDomain other("other", 100);
    oStorage intruder;
    EXPECT_FALSE(intruder.create("other", d_String(dir.c_str()), &other, 4096, 4096, 4096, 4096));
    EXPECT_EQ(other.storage, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir + "other.rdd"));
    EXPECT_EQ(readBytes(dir + "System.erd"), before);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(read(0, slot), "mine");
}

// Creating business over its own old files starts afresh: the record, its data fill and the extra
// segment are gone.
TEST_F(Business, CreatingTheSameDatabaseAgainStartsItEmpty)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(0, slot, 4, "old!"));
    ASSERT_TRUE(storage->addRef((dir + "Extra").c_str(), 10000, 5000));
    storage.reset();
    storage.reset(new oStorage);
    ASSERT_TRUE(makeDatabase(*storage));
    uint32_t count = 9;
    ASSERT_TRUE(storage->countRecords(0, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dataFull(), 0u);
    EXPECT_EQ(storage->refSegs.getCount(), 4u);

    // Nothing of the old files is left behind what the new database wrote.
    storage.reset();
    // Beyond the 1148 bytes of fresh entries the catalogue holds only zero bytes, and the System
    // record and data files are wholly zero.
    EXPECT_EQ(readU32(dir + "business.rdd", 4), 1148u);
    EXPECT_EQ(readBytes(dir + "business.rdd").find_first_not_of('\0', 1148), std::string::npos);
    for (const char *file : {"System.erd", "System.edd"})
        EXPECT_EQ(readBytes(dir + file).find_first_not_of('\0'), std::string::npos) << file;
}

// Each case puts one file into an empty directory: an existing System.erd, System.edh or other
// catalogue blocks creation, names that only resemble them do not, and the file keeps its single
// byte.
TEST(Storage, CreationIsRefusedBesideForeignSystemFiles)
{
    struct Case {
        const char *present;
        bool admitted;
    };
    for (const Case &c : {Case{"System.erd", false}, Case{"System.edh", false}, Case{"other.rdd", false},
                          Case{"SystemX.erd", true}, Case{"System.e", true}}) {
        TempDir temp;
        std::ofstream(temp.file(c.present)).put('x');
        oStorage storage;
        EXPECT_EQ(storage.create("business", d_String(temp.dir().c_str()), nullptr, 4096, 4096, 4096, 4096),
                  c.admitted)
            << c.present;
        EXPECT_EQ(readBytes(temp.file(c.present)), "x");
    }
}

TEST(Storage, PathsLongerThanTheFileNamesAllowAreRefused)
{
    TempDir temp;
    std::string dir = temp.dir();
    oStorage storage;
    // A 252-character stem is refused by create and open alike, while the 251-character one at the
    // end is accepted.
    std::string longName(252 - dir.size(), 'n');
    EXPECT_FALSE(storage.create(longName.c_str(), d_String(dir.c_str()), nullptr, 4096, 4096, 4096, 4096));
    EXPECT_FALSE(storage.open((dir + longName).c_str(), nullptr));
    // deepDir has 247 characters, so stem b fits but the System stems reach 253; create is refused
    // and writes nothing into that directory.
    std::string deepDir = dir + std::string(252 - dir.size() - 6, 'd') + "/";
    std::filesystem::create_directory(deepDir);
    EXPECT_FALSE(storage.create("b", d_String(deepDir.c_str()), nullptr, 4096, 4096, 4096, 4096));
    EXPECT_TRUE(std::filesystem::is_empty(dir + std::string(252 - dir.size() - 6, 'd')));
    EXPECT_STREQ(storage.getName(), "");
    std::string longest(251 - dir.size(), 'n');
    EXPECT_TRUE(storage.create(longest.c_str(), d_String(dir.c_str()), nullptr, 4096, 4096, 4096, 4096));
}

// Each case damages the files of a closed database in its own way.
struct Damage {
    const char *what;
    std::function<void(const std::string &dir)> apply;
    // What the refusal is noted as: the files are not a database, unless there are none.
    oFileSystem::causes cause = oFileSystem::malformed;
};

std::ostream &operator<<(std::ostream &out, const Damage &damage)
{
    return out << damage.what;
}

// Reuses the Business fixture, so each damage case starts from a freshly built database.
class DamagedDatabase : public Business, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedDatabase, IsRefusedAtOpen)
{
    uint32_t slot;
    ASSERT_TRUE(storage->addRecord(1, slot, 4, "data"));
    storage.reset();
    domain.storage = nullptr;
    GetParam().apply(dir);
    oStorage damaged;
    // Clearing first makes the cause read afterwards the one this open recorded; the domain must
    // stay unregistered and no segment stay loaded.
    oFileSystem::clearFailure();
    EXPECT_FALSE(damaged.open((dir + "business").c_str(), &domain));
    EXPECT_EQ(oFileSystem::failureCause(), GetParam().cause) << oFileSystem::failure();
    EXPECT_EQ(domain.storage, nullptr);
    EXPECT_EQ(damaged.refSegs.getCount(), 0u);
}

// Offset of Customer's entry, the second in the reference catalogue.
const uint32_t cCustomer = 12 + cEntry;

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDatabase,
    ::testing::Values(
        Damage{"catalogue fill past its space", [](const std::string &d) { patchU32(d + "business.rdd", 4, 409601); }},
        Damage{"catalogue space not the file's", [](const std::string &d) { patchU32(d + "business.rdd", 0, 4096); }},
        Damage{"catalogue fill inside an entry", [](const std::string &d) { patchU32(d + "business.rdd", 4, 1149); }},
        Damage{"data catalogue shorter than its head",
               [](const std::string &d) { std::filesystem::resize_file(d + "business.ddd", 8); }},
        Damage{"empty catalogue", [](const std::string &d) { std::filesystem::resize_file(d + "business.rdd", 0); }},
        Damage{"entry name without an end",
               [](const std::string &d) { patchBytes(d + "business.rdd", cCustomer, std::string(260, 'x')); }},
        Damage{"entry fill past its space",
               [](const std::string &d) { patchU32(d + "business.rdd", cCustomer + 276, 10001); }},
        Damage{"ghost fill past its space",
               [](const std::string &d) { patchU32(d + "business.rdd", cCustomer + 264, 4100); }},
        Damage{"record fill inside a slot", [](const std::string &d) { patchU32(d + "business.rdd", cCustomer + 276, 27); }},
        Damage{"ghost fill inside a ghost", [](const std::string &d) { patchU32(d + "business.rdd", cCustomer + 264, 2); }},
        Damage{"ghost naming the slot in use", [](const std::string &d) { patchU32(d + "business.rdd", cCustomer + 264, 4); }},
        Damage{"ghost naming a slot beyond the table",
               [](const std::string &d) {
                   // A ghost fill of 4 makes one ghost, and the patched word names slot 1 while
                   // Customer holds only slot 0.
                   patchU32(d + "business.rdd", cCustomer + 264, 4);
                   patchU32(d + "Customer.erg", 0, 1);
               }},
        Damage{"reference catalogue without an entry", [](const std::string &d) { patchU32(d + "business.rdd", 4, 12); }},
        Damage{"data catalogue without an entry", [](const std::string &d) { patchU32(d + "business.ddd", 4, 12); }},
        Damage{"hole fill inside a hole", [](const std::string &d) { patchU32(d + "business.ddd", 12 + 264, 3); }},
        Damage{"record file shorter than its entry says",
               [](const std::string &d) { std::filesystem::resize_file(d + "Customer.erd", 100); }},
        Damage{"data file longer than its entry says",
               [](const std::string &d) { std::filesystem::resize_file(d + "System.edd", 20000); }},
        Damage{"missing ghost file", [](const std::string &d) { std::filesystem::remove(d + "Product.erg"); }},
        // Beside the database's other files, a missing catalogue is a damaged database, not an absent one.
        Damage{"missing catalogue", [](const std::string &d) { std::filesystem::remove(d + "business.rdd"); }},
        Damage{"missing catalogue hole file", [](const std::string &d) { std::filesystem::remove(d + "business.rdh"); }},
        Damage{"missing catalogues", [](const std::string &d) {
                   // Only with all four catalogue files gone is the database counted missing
                   // rather than malformed.
                   for (const char *suffix : {".rdd", ".rdh", ".ddd", ".ddh"})
                       std::filesystem::remove(d + "business" + suffix);
               },
               oFileSystem::missing}));

// Enough descriptors for two files per segment of a large catalogue, or false.
bool allowDescriptors(uint32_t needed)
{
#ifdef _WIN32
    // Win32 handles know no such per-process limit.
    (void)needed;
    return true;
#else
    // Raises the soft limit to needed when the hard limit allows it; an unlimited hard limit
    // always does.
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return false;
    limit.rlim_cur = needed;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
#endif
}

TEST(Storage, EverySegmentWorksAfterTheReferenceCatalogueGrows)
{
    // (409600 - 12) / 284 rounds down to 1442 entries, so System plus 1441 classes fit; class 1442
    // is entry 1443 and doubles the catalogue to 819200 bytes.
    const uint32_t fitting = 1442;
    if (!allowDescriptors(2 * fitting + 64))
        GTEST_SKIP() << "too few file descriptors";
    TempDir temp;
    std::string dir = temp.dir();
    // Held in an optional so the storage can be destroyed before the files are read, while the
    // reference stays valid until then.
    std::optional<oStorage> held{std::in_place};
    oStorage &storage = *held;
    ASSERT_TRUE(storage.create("big", d_String(dir.c_str()), nullptr, 4096, 4096, 4096, 4096));
    uint32_t slot;
    auto addClass = [&](uint32_t k) {
        std::string stem = dir + "C" + std::to_string(k);
        return storage.addRef(stem.c_str(), 4096, 4096) && storage.addRecord(k, slot, 4, "img!");
    };
    for (uint32_t k = 1; k < fitting; ++k)
        ASSERT_TRUE(addClass(k)) << k;
    EXPECT_EQ(fileSize(dir + "big.rdd"), 409600u);
    ASSERT_TRUE(addClass(fitting));
    EXPECT_EQ(fileSize(dir + "big.rdd"), 819200u);
    ASSERT_EQ(storage.refSegs.getCount(), 1443u);

    // Every table, old or new, still appends through its entry in the moved catalogue.
    d_Binary target(8, 8);
    // Segment 0 got no record before, so its add takes slot 0; every class already holds slot 0
    // and takes slot 1.
    for (uint32_t k = 0; k <= fitting; ++k) {
        ASSERT_TRUE(storage.addRecord(k, slot, 4, "more")) << k;
        ASSERT_EQ(slot, k == 0 ? 0u : 1u) << k;
        ASSERT_TRUE(storage.getRecord(k, slot, target)) << k;
        ASSERT_EQ(image(target), "more");
    }
    held.reset();
    // Fill words at entry offset 276: System holds one 20-byte slot record and class 1442 two,
    // giving 20 and 40.
    EXPECT_EQ(readU32(dir + "big.rdd", 0), 819200u);
    EXPECT_EQ(readU32(dir + "big.rdd", 4), 12u + 1443 * cEntry);
    EXPECT_EQ(readU32(dir + "big.rdd", 12 + 272 + 4), 20u);
    EXPECT_EQ(readU32(dir + "big.rdd", 12 + fitting * cEntry + 272 + 4), 40u);
}

} // namespace
