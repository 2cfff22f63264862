/*
 * Unit tests for the two segment kinds, run against real files in a temporary directory. A
 * reference segment (oRefSeg) keeps fixed 20-byte slot records in the entry's stem plus "rd" and a
 * list of freed slot numbers in the stem plus "rg". A data segment (oDataSeg) keeps
 * variable-length images in the stem plus "dd", beside a "dh" file and a list of holes. Both read
 * and update their sizes through the entry they were created over, so the tests check the entry's
 * counters as well as the bytes on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempDir.h"
#include "oRefSeg.h"

namespace {

// Builds a zeroed entry whose name holds the stem and, when it fits, its NUL; a longer stem is cut
// at the field's size with no NUL, which the stem-length test relies on. The tests bear out each
// info as {space, full, step}: a file starts at space bytes and grows by step once full would pass
// it, as 10000 grows to 15000 with a step of 5000.
oDataSegInfo entryFor(const std::string &stem, oSegmentInfo mainInfo, oSegmentInfo auxInfo = {4096, 0, 4096})
{
    oDataSegInfo entry;
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.name, stem.c_str(), std::min(stem.size() + 1, sizeof entry.name));
    entry.mainInfo = mainInfo;
    entry.auxInfo = auxInfo;
    return entry;
}

// A reference table over an entry kept in memory, as a catalogue would keep it.
class RefTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        entry = entryFor(stem, {32768, 0, 4096});
        ASSERT_TRUE(table.create(oSegment::tExternal, &entry, 7));
    }

    // Appends n slots whose records carry their own numbers as offsets.
    void fill(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            // Used flag 1 and offset i; the first test finds the flag at the slot's first byte and
            // the offset as a 32-bit value 8 bytes in.
            table.record = {1, {0, 0, 0}, 0, i, 1, 0};
            uint32_t slot;
            ASSERT_TRUE(table.addRecord(slot));
            ASSERT_EQ(slot, i);
        }
    }

    uint32_t nextSlot()
    {
        table.record = {1, {0, 0, 0}, 0, 0, 0, 0};
        // Preset to a value no slot in these tests reaches, so a call that returned true without
        // writing the slot would show.
        uint32_t slot = 0xFFFFFFFF;
        EXPECT_TRUE(table.addRecord(slot));
        return slot;
    }

    uint32_t ghostCount()
    {
        // Preset likewise, so a count that is never written cannot pass as zero.
        uint32_t ghosts = 0xFFFFFFFF;
        EXPECT_TRUE(table.getGhosts(ghosts));
        return ghosts;
    }

    // Its files can then be read as another program reads them: Windows lets nobody open a file
    // that the engine holds.
    void closeTable() { held.reset(); }

    // Declared first so that stem can be built from it; members are destroyed in reverse order, so
    // the table in held goes before temp.
    TempDir temp;
    std::string stem = temp.file("Invoice.e");
    oRefSegInfo entry;
    // An optional so that closeTable can destroy the table partway through a test; table stays
    // bound to that storage, so a test must not touch table after closeTable.
    std::optional<oRefSeg> held{std::in_place};
    oRefSeg &table = *held;
};

TEST_F(RefTable, MakesItsTwoFilesAndHandsOutSlotsInTurn)
{
    EXPECT_EQ(table.getId(), 7u);
    EXPECT_EQ(fileSize(stem + "rd"), 32768u);
    EXPECT_EQ(fileSize(stem + "rg"), 4096u);
    fill(3);
    // Three slots of 20 bytes make 60 bytes full, within the 32768 bytes of space.
    EXPECT_EQ(entry.mainInfo.full, 60u);
    closeTable();
    std::string records = readBytes(stem + "rd");
    for (uint32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(records[slot * 20], 1) << slot;
        EXPECT_EQ(readU32(stem + "rd", slot * 20 + 8), slot);
    }
}

TEST_F(RefTable, ReusesFreedSlotsLastFreedFirstBeforeGrowing)
{
    fill(3);
    ASSERT_TRUE(table.getRecord(0));
    ASSERT_TRUE(table.delRecord(0));
    ASSERT_TRUE(table.getRecord(1));
    ASSERT_TRUE(table.delRecord(1));
    EXPECT_EQ(ghostCount(), 2u);
    ASSERT_TRUE(table.getRecord(0));
    // Reading a freed slot still succeeds and shows it unused.
    EXPECT_EQ(table.record.used, 0);
    EXPECT_EQ(table.record.offset, 0u);

    // Freed slots come back last freed first, 1 then 0; only once the ghost list is empty does the
    // table grow, to slot 3, leaving four slots.
    EXPECT_EQ(nextSlot(), 1u);
    EXPECT_EQ(nextSlot(), 0u);
    EXPECT_EQ(nextSlot(), 3u);
    EXPECT_EQ(ghostCount(), 0u);
    uint32_t slots = 0;
    ASSERT_TRUE(table.getFull(slots));
    EXPECT_EQ(slots, 4u);
}

TEST_F(RefTable, SlotsBeyondTheTableAreRefused)
{
    fill(2);
    // Preset so that the refused read below can be seen to leave record untouched, with its offset
    // still 42.
    table.record = {1, {0, 0, 0}, 0, 42, 42, 0};
    EXPECT_FALSE(table.getRecord(2));
    EXPECT_EQ(table.record.offset, 42u);
    EXPECT_FALSE(table.setRecord(2));
    EXPECT_FALSE(table.delRecord(2));
    // 0xFFFFFFFF is refused like any other slot past the end, and nothing lands on the ghost list.
    EXPECT_FALSE(table.delRecord(0xFFFFFFFF));
    EXPECT_EQ(ghostCount(), 0u);
    EXPECT_FALSE(table.getGhost(0));
}

TEST_F(RefTable, GhostFileHolds1024SlotNumbersBeforeItGrows)
{
    // 1025 slots, one more than the 4096-byte ghost file can list at 4 bytes a number.
    fill(1025);
    for (uint32_t slot = 0; slot < 1024; ++slot)
        ASSERT_TRUE(table.delRecord(slot));
    EXPECT_EQ(entry.auxInfo.space, 4096u);
    // The 1025th number needs bytes 4096 to 4099, so the ghost file grows by its 4096-byte step to
    // 8192, both in the entry and on disk.
    ASSERT_TRUE(table.delRecord(1024));
    EXPECT_EQ(entry.auxInfo.space, 8192u);
    EXPECT_EQ(fileSize(stem + "rg"), 8192u);
    ASSERT_TRUE(table.getGhost(1024));
    EXPECT_EQ(table.ghost, 1024u);
}

TEST_F(RefTable, FollowsItsEntryWhenTheEntryMoves)
{
    fill(1);
    oRefSegInfo moved = entry;
    // Scrambling the old entry shows that after setInfo the table works only through the new one:
    // the existing slot and the next one, 20 bytes each, make 40 in moved.
    std::memset(&entry, 0xFF, sizeof entry);
    ASSERT_TRUE(table.setInfo(&moved));
    EXPECT_EQ(nextSlot(), 1u);
    EXPECT_EQ(moved.mainInfo.full, 40u);
}

TEST(RefSeg, StemMustFitTheFileNameAndHoldANul)
{
    TempDir temp;
    // Sized so that the directory, one separator and the name make a 253-character stem. With "x"
    // added the stem is refused before any file is made, and so is a name filling the whole field
    // with no NUL; the 253-character stem is accepted.
    std::string longest = temp.file(std::string(253 - temp.path().size() - 1, 's'));
    oRefSegInfo entry = entryFor(longest + "x", {4096, 0, 4096});
    oRefSeg table;
    EXPECT_FALSE(table.create(oSegment::tExternal, &entry, 0));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

    std::memset(entry.name, 'n', sizeof entry.name);
    EXPECT_FALSE(table.open(oSegment::tExternal, &entry, 0));

    entry = entryFor(longest, {4096, 0, 4096});
    EXPECT_TRUE(table.create(oSegment::tExternal, &entry, 0));
}

TEST(RefSeg, CreationFailsWhenTheGhostFileCannotBeMade)
{
    TempDir temp;
    std::string stem = temp.file("Blocked.e");
    // A directory at the ghost file's path keeps the "rg" file from being made, so create reports
    // failure.
    std::filesystem::create_directory(stem + "rg");
    oRefSegInfo entry = entryFor(stem, {4096, 0, 4096});
    oRefSeg table;
    EXPECT_FALSE(table.create(oSegment::tExternal, &entry, 0));
}

TEST(DataSeg, AppendsImagesAndReadsThemBack)
{
    TempDir temp;
    std::string stem = temp.file("System.e");
    oDataSegInfo entry = entryFor(stem, {10000, 0, 5000});
    oDataSeg data;
    ASSERT_TRUE(data.create(oSegment::tExternal, &entry));
    EXPECT_EQ(fileSize(stem + "dd"), 10000u);
    EXPECT_EQ(fileSize(stem + "dh"), 4096u);
    std::string filler(9990, 'f');
    uint32_t offset;
    // 9990 bytes fit the 10000 bytes of space; the next 20 would end at 10010, so the file grows
    // by the 5000-byte step to 15000 and the image lands at offset 9990.
    ASSERT_TRUE(data.addRecord(offset, 9990, filler.data()));
    ASSERT_TRUE(data.addRecord(offset, 20, "twenty bytes of data"));
    EXPECT_EQ(offset, 9990u);
    EXPECT_EQ(entry.mainInfo.space, 15000u);
    EXPECT_EQ(fileSize(stem + "dd"), 15000u);

    // The binary starts at 4 bytes, and getRecord hands back all 20.
    d_Binary image(4, 4);
    ASSERT_TRUE(data.getRecord(9990, 20, image));
    EXPECT_EQ(std::string(image.getData(), image.getLength()), "twenty bytes of data");
    ASSERT_TRUE(data.setRecord(9990, 6, "TWENTY"));
    char copy[6];
    ASSERT_TRUE(data.getRecord(9990, 6, copy));
    EXPECT_EQ(std::string(copy, 6), "TWENTY");
    // Reads and writes must end within the 10010 bytes in use: 9991 + 20 and 10000 + 11 both come
    // to 10011.
    EXPECT_FALSE(data.getRecord(9991, 20, copy));
    EXPECT_FALSE(data.setRecord(10000, 11, "beyond full"));
    EXPECT_TRUE(data.sync());
}

TEST(DataSeg, AFailedAppendAnswersNoOffset)
{
    TempDir temp;
    // A step of 0: the 16 bytes of space never grow.
    oDataSegInfo entry = entryFor(temp.file("Fixed.e"), {16, 0, 0});
    oDataSeg data;
    ASSERT_TRUE(data.create(oSegment::tExternal, &entry));
    uint32_t offset = 0;
    EXPECT_FALSE(data.addRecord(offset, 17, "seventeen bytes!!"));
    // A failed append sets the offset to 0xFFFFFFFF instead of leaving the caller's 0.
    EXPECT_EQ(offset, 0xFFFFFFFFu);
}

TEST(DataSeg, HolesAreListedBehindAnyHead)
{
    TempDir temp;
    for (oSegment::types type : {oSegment::tExternal, oSegment::tHeaded}) {
        oDataSegInfo entry = entryFor(temp.file(type == oSegment::tHeaded ? "headed.d" : "plain.e"), {4096, 0, 4096});
        oDataSeg data;
        ASSERT_TRUE(data.create(type, &entry));
        // Preset to nonzero so that the empty count is seen to be written.
        uint32_t holes = 9;
        ASSERT_TRUE(data.getHoles(holes));
        EXPECT_EQ(holes, 0u) << type;
        EXPECT_FALSE(data.getHole(0));
        // Each deleted range becomes a hole; the second is listed at index 1 with its own offset
        // and length, for the headed type as for the plain one.
        ASSERT_TRUE(data.delRecord(100, 30));
        ASSERT_TRUE(data.delRecord(200, 40));
        ASSERT_TRUE(data.getHoles(holes));
        EXPECT_EQ(holes, 2u);
        ASSERT_TRUE(data.getHole(1));
        EXPECT_EQ(data.hole.offset, 200u);
        EXPECT_EQ(data.hole.length, 40u);
    }
}

} // namespace
