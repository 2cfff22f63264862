/*
 * Unit tests pin down how oFile and oSegment behave on real files in a fresh temporary directory.
 * The oFile tests cover path splitting, the path length limit, create emptying a file, and
 * transfers through the mapping and through the handle. On POSIX they also check which pages
 * become resident after a mapped file grows. The oSegment tests build either a headed segment,
 * whose first 12 bytes hold the {space, full, step} head, or an external one, whose info lives in
 * the caller's oSegmentInfo. They then check where appends land, how space grows by whole steps,
 * that transfers stay below the fill, and that damaged infos are refused at open.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

#include "MappingFigures.h"
#endif

#include "FileBytes.h"
#include "PlatformFiles.h"
#include "TempDir.h"
#include "oSegment.h"

namespace {

// Stops at the first NUL, so comparisons see the characters without the terminator that getLength
// counts.
std::string text(const d_String &value)
{
    return value.c_str();
}

// The head {space, full, step} at the start of a segment's file.
std::vector<uint32_t> headOf(const std::string &path)
{
    // Headed segments keep space, full and step at offsets 0, 4 and 8, which is why a headed
    // segment's first append lands at offset 12.
    return {readU32(path, 0), readU32(path, 4), readU32(path, 8)};
}

struct PathCase {
    const char *path;
    const char *directory;
    const char *name;
};

// Lets gtest name a failing case by its path.
std::ostream &operator<<(std::ostream &out, const PathCase &c)
{
    return out << c.path;
}

class ExtractPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ExtractPath, SplitsAfterTheLastBackslashElseTheLastSlash)
{
    // Both outputs start non-empty so the test shows extractPath overwrites them, for example with
    // the empty directory of "business".
    d_String directory("stale");
    d_String name("stale");
    oFile::extractPath(d_String(GetParam().path), directory, name);
    EXPECT_EQ(text(directory), GetParam().directory);
    EXPECT_EQ(text(name), GetParam().name);
    // Both parts are texts, the empty one too: their lengths count the NUL.
    EXPECT_EQ(directory.getLength(), text(directory).size() + 1);
    EXPECT_EQ(name.getLength(), text(name).size() + 1);
}

// A backslash wins even when a slash follows it: "a\\b/c" splits into "a\\" and "b/c". A trailing
// slash leaves an empty name, and no separator leaves an empty directory.
INSTANTIATE_TEST_SUITE_P(Paths, ExtractPath,
                         ::testing::Values(PathCase{"db/business", "db/", "business"},
                                           PathCase{"business", "", "business"},
                                           PathCase{"a\\b/c", "a\\", "b/c"},
                                           PathCase{"/x/y/z", "/x/y/", "z"}, PathCase{"dir/", "dir/", ""}));

// A file path in a fresh directory.
class File : public ::testing::Test {
protected:
    // Makes the file 64 bytes long.
    bool make() { return file.create(path.c_str(), oFile::readWrite) && file.setSize(64); }

    TempDir temp;
    std::string path = temp.file("f");
    oFile file;
};

TEST_F(File, RefusesAPathLongerThanItsPathField)
{
    // The name's length is derived from cMaxPath and the directory's length so that this path is
    // the longest accepted; adding "b" makes it one too long for both create and open.
    std::string longest = temp.file(std::string(oFile::cMaxPath - temp.path().size() - 1, 'a'));
    EXPECT_FALSE(file.create((longest + "b").c_str(), oFile::readWrite));
    EXPECT_FALSE(file.open((longest + "b").c_str(), oFile::readWrite, oFile::noPermissions));
    ASSERT_TRUE(file.create(longest.c_str(), oFile::readWrite));
    EXPECT_STREQ(file.getPath(), longest.c_str());
}

TEST_F(File, CreateEmptiesAnExistingFileAndAnEmptyFileCannotBeMapped)
{
    // Old content lets the test show that create truncates rather than keeps it.
    std::ofstream(path) << "hello";
    ASSERT_TRUE(file.create(path.c_str(), oFile::readWrite));
    EXPECT_EQ(fileSize(path), 0u);
    // A zero-length file cannot be mapped, so a file must be sized, as make does, before map.
    EXPECT_FALSE(file.map());
    // A second create on an open oFile is refused, while close succeeds twice in a row.
    EXPECT_FALSE(file.create(path.c_str(), oFile::readWrite));
    EXPECT_TRUE(file.close());
    EXPECT_TRUE(file.close());
}

TEST_F(File, MappedBytesReachTheFile)
{
    ASSERT_TRUE(make());
    uint32_t size = 0;
    ASSERT_TRUE(file.getSize(size));
    EXPECT_EQ(size, 64u);
    ASSERT_TRUE(file.map());
    ASSERT_TRUE(file.set(10, 3, "abc"));
    char read[3];
    ASSERT_TRUE(file.get(10, 3, read));
    EXPECT_EQ(std::string(read, 3), "abc");
    // target already holds "xy" and get appends to it, so reading "bc" from offset 11 yields
    // "xybc".
    d_Binary target("xy", 2);
    ASSERT_TRUE(file.get(11, 2, target));
    EXPECT_EQ(std::string(target.getData(), target.getLength()), "xybc");
    ASSERT_TRUE(file.unmap());
    // address starts non-null so the test can see getMapAddress reset it to null after unmap.
    char *address = &read[0];
    file.getMapAddress(address);
    EXPECT_EQ(address, nullptr);
    EXPECT_FALSE(file.unmap());
    EXPECT_TRUE(file.seek(5, oFile::fromStart));
    EXPECT_FALSE(file.seek(5, oFile::fromEnd));
    ASSERT_TRUE(file.close());
    // Only the 3 bytes at offset 10 are set, and the rest is zero: 10 + 3 + 51 = 64.
    EXPECT_EQ(readBytes(path), std::string(10, '\0') + "abc" + std::string(51, '\0'));
}

#ifdef _WIN32
TEST_F(File, AnOpenFileIsNotOpenedASecondTime)
{
    ASSERT_TRUE(make());
    oFile second;
    EXPECT_FALSE(second.open(path.c_str(), oFile::readWrite, oFile::noPermissions));
    EXPECT_FALSE(second.open(path.c_str(), oFile::readOnly, oFile::noPermissions));
    EXPECT_FALSE(second.create(path.c_str(), oFile::readWrite));
    EXPECT_EQ(fileSize(path), 64u);
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(second.open(path.c_str(), oFile::readWrite, oFile::noPermissions));
}
#else
TEST_F(File, HandleTransfersMeetTheMapping)
{
    ASSERT_TRUE(make());
    // Bytes written through the handle before map are seen through the mapping, and bytes set
    // through the mapping are read back through the handle after unmap.
    ASSERT_EQ(file.writeAt(10, 3, "abc"), 3);
    ASSERT_TRUE(file.map());
    char read[3];
    ASSERT_TRUE(file.get(10, 3, read));
    EXPECT_EQ(std::string(read, 3), "abc");
    ASSERT_TRUE(file.set(20, 2, "zz"));
    ASSERT_TRUE(file.unmap());
    char back[2];
    EXPECT_EQ(file.readAt(20, 2, back), 2);
    EXPECT_EQ(std::string(back, 2), "zz");
    // write without an offset is expected to land at 22, just past the range the last readAt
    // covered.
    EXPECT_EQ(file.write(1, "!"), 1);
    EXPECT_EQ(file.readAt(22, 1, back), 1);
    EXPECT_EQ(back[0], '!');
}

TEST_F(File, AMappedFileThatGrowsHasThePagesOfARangeAboutToBeWrittenAtOnceAndNoOthers)
{
    ASSERT_TRUE(make());
    ASSERT_TRUE(file.map());
    // Grows by 1 MiB, far more than the pages taken later, so untouched pages would show up in Rss
    // if resize made them resident.
    const uint32_t grown = 64 + (1u << 20);
    ASSERT_TRUE(file.resize(grown));
    char *address = nullptr;
    file.getMapAddress(address);
    EXPECT_EQ(mappingFigure(address, "Rss"), 0u);
    // Two pages, the first of them in part.
    const uint32_t page = uint32_t(::sysconf(_SC_PAGESIZE));
    // The range starts 10 bytes into page 100 and is one page long, so it touches pages 100 and
    // 101: two pages of Rss, counted in kilobytes.
    file.takePages(page * 100 + 10, page);
    EXPECT_EQ(mappingFigure(address, "Rss"), 2 * page / 1024);
    ASSERT_TRUE(file.set(grown - 3, 3, "end"));
    ASSERT_TRUE(file.unmap());
    ASSERT_TRUE(file.close());
    // The write at the new end reaches the file, so the mapping covers the grown size.
    EXPECT_EQ(readBytes(path), std::string(grown - 3, '\0') + "end");
}
#endif

// A segment file in a fresh directory.
class SegmentFile : public ::testing::Test {
protected:
    // Space 10000 and 9000 bytes in use.
    void makeNineTenthsFull(oSegment::types type, uint32_t step = 5000)
    {
        // The full of 77 is stale: create resets the fill to 0 for an external segment and to 12
        // for a headed one.
        external = {10000, 77, step};
        ASSERT_TRUE(segment.create(path.c_str(), type, &external));
        uint32_t offset;
        // Subtracting getBase makes the fill end at exactly 9000 for either type.
        std::string filler(9000 - segment.getBase(), 'f');
        ASSERT_TRUE(segment.add(offset, uint32_t(filler.size()), filler.data()));
        ASSERT_EQ(offset, segment.getBase());
    }

    // Its file can then be read as another program reads it: Windows lets nobody open a file
    // that the engine holds.
    void closeSegment() { held.reset(); }

    TempDir temp;
    std::string path = temp.file("segment");
    oSegmentInfo external;
    // The optional lets closeSegment destroy the segment mid-test; segment is a reference into it
    // and must not be used after the reset.
    std::optional<oSegment> held{std::in_place};
    oSegment &segment = *held;
};

TEST_F(SegmentFile, HeadedSegmentStartsWithItsHeadAndAppendsBehindIt)
{
    // The given full of 999 is ignored; the head ends with full 15, that is 12 head bytes plus 3.
    oSegmentInfo given = {4096, 999, 4096};
    ASSERT_TRUE(segment.create(path.c_str(), oSegment::tHeaded, &given));
    EXPECT_EQ(fileSize(path), 4096u);
    uint32_t offset;
    ASSERT_TRUE(segment.add(offset, 3, "abc"));
    EXPECT_EQ(offset, 12u);
    closeSegment();
    EXPECT_EQ(headOf(path), (std::vector<uint32_t>{4096, 15, 4096}));
    EXPECT_EQ(readBytes(path).substr(12), "abc" + std::string(4096 - 15, '\0'));
}

#ifndef _WIN32
// Keeps the ranges whose pages the file layer is asked to take at once.
class PageTakingFiles : public PlatformFiles {
public:
    // Each range is recorded and still forwarded, so the mapping behaves as it would without the
    // override.
    void takePages(char *address, uint32_t count) override
    {
        taken.emplace_back(address, count);
        PlatformFiles::takePages(address, count);
    }

    std::vector<std::pair<char *, uint32_t>> taken;
};

TEST_F(SegmentFile, AnAppendThatGrowsTheFileByALargeStepTakesAndDirtiesOnlyThePagesItWrites)
{
    PageTakingFiles files;
    FilesInUse inUse(files);
    const uint32_t page = uint32_t(::sysconf(_SC_PAGESIZE));
    // Space is one page and the step is 1024 pages. A one-page append after the 12-byte head does
    // not fit, so space grows by one step to 1025 pages.
    oSegmentInfo given = {page, 0, 1024 * page};
    ASSERT_TRUE(segment.create(path.c_str(), oSegment::tHeaded, &given));
    std::string appended(page, 'a');
    uint32_t offset;
    ASSERT_TRUE(segment.add(offset, uint32_t(appended.size()), appended.data()));
    ASSERT_EQ(segment.getInfo()->space, 1025 * page);
    char *address;
    ASSERT_TRUE(segment.getDirect(0, address));
    // Only the appended range, at its place in the mapping, is taken at once; none of the other
    // new pages are.
    EXPECT_EQ(files.taken, (std::vector<std::pair<char *, uint32_t>>{{address + offset, page}}));
    // A dirty page is written back whether it was used or not: here the head's page, which the
    // bytes begin in, and the next.
    EXPECT_LE(dirtyKilobytes(address), 2 * page / 1024);
}
#endif

TEST_F(SegmentFile, MadeOverAnOldFileItKeepsNothingOfIt)
{
    // An old file shorter and one longer than the new segment.
    for (uint32_t oldSize : {100u, 20000u}) {
        // 'o' bytes would show in the comparisons below if any of the old file survived.
        std::ofstream(path, std::ios::binary) << std::string(oldSize, 'o');
        {
            // Scoped so the segment is destroyed before the file is read, as Windows needs.
            oSegment made;
            oSegmentInfo given = {4096, 999, 4096};
            ASSERT_TRUE(made.create(path.c_str(), oSegment::tHeaded, &given));
        }
        // Full is just the head, with 999 ignored, and the longer old file is cut back to 4096
        // bytes.
        EXPECT_EQ(headOf(path), (std::vector<uint32_t>{4096, 12, 4096})) << oldSize;
        EXPECT_EQ(readBytes(path).substr(12), std::string(4096 - 12, '\0')) << oldSize;
    }
}

TEST_F(SegmentFile, ExternalSegmentStartsEmptyAtOffsetZero)
{
    oSegmentInfo info = {10000, 123, 5000};
    ASSERT_TRUE(segment.create(path.c_str(), oSegment::tExternal, &info));
    // create writes back into the caller's info, and that same object then tracks the fill, as
    // info.full after add shows.
    EXPECT_EQ(info.full, 0u);
    EXPECT_EQ(fileSize(path), 10000u);
    // offset starts at 1, so reading 0 proves that add set it.
    uint32_t offset = 1;
    ASSERT_TRUE(segment.add(offset, 4, "abcd"));
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(info.full, 4u);
}

struct GrowthCase {
    oSegment::types type;
    uint32_t count;
    uint32_t spaceAfter;
};

std::ostream &operator<<(std::ostream &out, const GrowthCase &c)
{
    return out << "type " << c.type << ", " << c.count << " bytes";
}

class SegmentGrowth : public SegmentFile, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(SegmentGrowth, GrowsByWholeStepsAndKeepsItsBytesAndHead)
{
    const GrowthCase &c = GetParam();
    makeNineTenthsFull(c.type);
    std::string appended(c.count, 'n');
    // Distinct first and last bytes catch an append that is shifted or cut short.
    appended[0] = 'F';
    appended.back() = 'L';
    uint32_t offset = 0;
    ASSERT_TRUE(segment.add(offset, c.count, appended.data()));
    EXPECT_EQ(offset, 9000u);
    const oSegmentInfo *info = segment.getInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->space, c.spaceAfter);
    EXPECT_EQ(info->full, 9000u + c.count);
    EXPECT_EQ(info->step, 5000u);
    EXPECT_EQ(fileSize(path), c.spaceAfter);
    d_Binary read(16, 16);
    // Starting one byte early checks that the last filler byte survived the growth beside the new
    // bytes.
    ASSERT_TRUE(segment.get(8999, c.count + 1, read));
    EXPECT_EQ(std::string(read.getData(), read.getLength()), "f" + appended);
    if (c.type == oSegment::tHeaded) {
        closeSegment();
        EXPECT_EQ(headOf(path), (std::vector<uint32_t>{c.spaceAfter, 9000u + c.count, 5000u}));
    } else {
        // An external segment keeps pointing at the caller's info.
        EXPECT_EQ(info, &external);
    }
}

// From full 9000 and space 10000: 1000 fits exactly. 1001 needs 10001, which is one step, to
// 15000. 5001 needs 14001, still one step. 11001 needs 20001, which is two steps, to 25000.
INSTANTIATE_TEST_SUITE_P(Steps, SegmentGrowth,
                         ::testing::Values(GrowthCase{oSegment::tExternal, 1000, 10000},
                                           GrowthCase{oSegment::tExternal, 1001, 15000},
                                           GrowthCase{oSegment::tExternal, 5001, 15000},
                                           GrowthCase{oSegment::tExternal, 11001, 25000},
                                           GrowthCase{oSegment::tHeaded, 1000, 10000},
                                           GrowthCase{oSegment::tHeaded, 1001, 15000},
                                           GrowthCase{oSegment::tHeaded, 11001, 25000}));

TEST_F(SegmentFile, WithoutAStepAnAppendThatDoesNotFitIsRefused)
{
    // With step 0 the space can never grow.
    makeNineTenthsFull(oSegment::tExternal, 0);
    std::string bytes(1001, 'x');
    uint32_t offset = 7;
    EXPECT_FALSE(segment.add(offset, 1001, bytes.data()));
    // A refused add leaves offset, fill and file size as they were.
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(external.full, 9000u);
    EXPECT_EQ(fileSize(path), 10000u);
}

#ifndef _WIN32
// The failure comes from a file size limit, which only POSIX systems set per process.
TEST_F(SegmentFile, AFailedGrowthLeavesTheSegmentTrueAndUsable)
{
    makeNineTenthsFull(oSegment::tHeaded);
    // The platform then refuses to extend any file past 12000 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // 12000 is below the 15000 that one step needs.
    limited.rlim_cur = 12000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string bytes(1001, 'x');
    uint32_t offset;
    bool grew = segment.add(offset, 1001, bytes.data());
    // Restored right after the add so nothing later runs under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(grew);
    const oSegmentInfo *info = segment.getInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->space, 10000u);
    EXPECT_EQ(info->full, 9000u);
    EXPECT_EQ(fileSize(path), 10000u);
    // An append that fits without growth still works after the failed growth.
    ASSERT_TRUE(segment.add(offset, 1000, bytes.data()));
    EXPECT_EQ(offset, 9000u);
    // The file's head already shows full 10000 while the segment is still open.
    EXPECT_EQ(readU32(path, 4), 10000u);
}

// Windows keeps the file open, and an open file cannot be renamed or replaced there.
TEST_F(SegmentFile, AFileReplacedWhileMappedIsNotGrownAndGrowsAgainOnceItIsBack)
{
    makeNineTenthsFull(oSegment::tHeaded);
    // A byte-identical copy takes the path, as a restore or an rsync would put it; the mapped file
    // stays reachable under another name.
    std::string kept = temp.file("kept");
    std::string copy = temp.file("copy");
    // The hard link keeps the mapped file reachable under kept once rename gives path to the copy.
    ASSERT_EQ(::link(path.c_str(), kept.c_str()), 0);
    std::string bytes = readBytes(path);
    std::ofstream(copy, std::ios::binary) << bytes;
    ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);

    std::string appended(2000, 'a');
    uint32_t offset = 7;
    // This add needs growth and is refused while path names the copy, and the copy stays
    // byte-identical.
    EXPECT_FALSE(segment.add(offset, 2000, appended.data()));
    EXPECT_EQ(offset, 7u);
    EXPECT_TRUE(readBytes(path) == bytes);
    const oSegmentInfo *info = segment.getInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->space, 10000u);
    EXPECT_EQ(info->full, 9000u);
    // An append that needs no growth still succeeds, bringing full to 10000.
    ASSERT_TRUE(segment.add(offset, 1000, appended.data()));

    ASSERT_EQ(std::rename(kept.c_str(), path.c_str()), 0);
    // With the mapped file back under path, growth works: 12000 needed, one step to 15000.
    ASSERT_TRUE(segment.add(offset, 2000, appended.data()));
    EXPECT_EQ(offset, 10000u);
    closeSegment();
    EXPECT_EQ(headOf(path), (std::vector<uint32_t>{15000, 12000, 5000}));
}
#endif

TEST_F(SegmentFile, TransfersStayInsideTheUsedPart)
{
    makeNineTenthsFull(oSegment::tExternal);
    std::string twenty(20, 'w');
    // A range crossing the fill of 9000 is refused, and one ending exactly at 9000 is accepted;
    // reads follow the same rule.
    EXPECT_FALSE(segment.set(9000 - 10, 20, twenty.data()));
    EXPECT_TRUE(segment.set(9000 - 20, 20, twenty.data()));
    char buffer[21];
    EXPECT_FALSE(segment.get(9000 - 10, 20, buffer));
    EXPECT_TRUE(segment.get(9000 - 21, 21, buffer));
    EXPECT_EQ(std::string(buffer, 21), "f" + twenty);
    // get appends to target's "ab", and a read starting at the fill itself is refused.
    d_Binary target("ab", 2);
    EXPECT_FALSE(segment.get(9000, 1, target));
    ASSERT_TRUE(segment.get(8999, 1, target));
    EXPECT_EQ(std::string(target.getData(), target.getLength()), "abw");
}

TEST_F(SegmentFile, DelPopsTheLastBytesButNeverAHead)
{
    // By the headed create below, this info's full is 5, yet that segment still starts at the
    // head's 12.
    oSegmentInfo info = {64, 0, 0};
    ASSERT_TRUE(segment.create(path.c_str(), oSegment::tExternal, &info));
    uint32_t offset;
    ASSERT_TRUE(segment.add(offset, 8, "12345678"));
    // Deleting more than the 8 bytes in use fails.
    EXPECT_FALSE(segment.del(9));
    ASSERT_TRUE(segment.del(4));
    EXPECT_EQ(info.full, 4u);
    ASSERT_TRUE(segment.add(offset, 1, "x"));
    // The next add reuses the freed bytes.
    EXPECT_EQ(offset, 4u);

    oSegment headed;
    ASSERT_TRUE(headed.create(temp.file("headed").c_str(), oSegment::tHeaded, &info));
    ASSERT_TRUE(headed.add(offset, 4, "abcd"));
    // Deleting 5 of the 4 bytes after the head would cut into it; deleting 4 leaves full at 12.
    EXPECT_FALSE(headed.del(5));
    EXPECT_TRUE(headed.del(4));
    uint32_t full = 0;
    headed.getFull(full);
    EXPECT_EQ(full, 12u);
}

TEST_F(SegmentFile, OpenTakesTheHeadOrTheGivenInfo)
{
    makeNineTenthsFull(oSegment::tHeaded);
    closeSegment();
    {
        oSegment reopened;
        // Without an info an external open is refused; a headed open reads its info from the file.
        ASSERT_FALSE(reopened.open(path.c_str(), oSegment::tExternal, nullptr));
        ASSERT_TRUE(reopened.open(path.c_str(), oSegment::tHeaded, nullptr));
        uint32_t full = 0;
        ASSERT_TRUE(reopened.getFull(full));
        EXPECT_EQ(full, 9000u);
    }

    // Without a head of its own the segment reads the file from its first byte.
    oSegment headless;
    // Space matches the file, and full 40 caps what can be read.
    oSegmentInfo info = {10000, 40, 5000};
    ASSERT_TRUE(headless.open(path.c_str(), oSegment::tExternal, &info));
    uint32_t space = 0;
    // Offset 0 is the head's space field, since an external segment has no base.
    ASSERT_TRUE(headless.get(0, 4, reinterpret_cast<char *>(&space)));
    EXPECT_EQ(space, 10000u);
    // 37 + 4 = 41 passes the full of 40.
    EXPECT_FALSE(headless.get(37, 4, reinterpret_cast<char *>(&space)));
}

struct DamageCase {
    const char *what;
    oSegment::types type;
    oSegmentInfo info; // the external info, or the head written over the file's
    uint32_t fileSize;
};

std::ostream &operator<<(std::ostream &out, const DamageCase &c)
{
    return out << c.what;
}

class DamagedSegment : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSegment, IsRefusedAtOpen)
{
    const DamageCase &c = GetParam();
    TempDir temp;
    std::string path = temp.file("segment");
    {
        oFile file;
        ASSERT_TRUE(file.create(path.c_str(), oFile::readWrite));
        ASSERT_TRUE(file.setSize(c.fileSize));
    }
    oSegmentInfo info = c.info;
    // Headed cases write info over the file's first 12 bytes as its head; a file shorter than 12
    // bytes gets none.
    if (c.type == oSegment::tHeaded && c.fileSize >= 12)
        patchBytes(path, 0, std::string(reinterpret_cast<const char *>(&info), 12));
    oSegment segment;
    EXPECT_FALSE(segment.open(path.c_str(), c.type, &info));
    uint32_t offset;
    // After a failed open, add must fail too.
    EXPECT_FALSE(segment.add(offset, 1, "x"));
}

// Each case breaks one rule: full above space, space unlike the file's size, a headed full below
// the 12-byte head, a file shorter than a head, or an empty file.
INSTANTIATE_TEST_SUITE_P(
    Infos, DamagedSegment,
    ::testing::Values(DamageCase{"external fill past its space", oSegment::tExternal, {4096, 4097, 4096}, 4096},
                      DamageCase{"external space not the file's", oSegment::tExternal, {8192, 0, 4096}, 4096},
                      DamageCase{"head fill past its space", oSegment::tHeaded, {4096, 5000, 4096}, 4096},
                      DamageCase{"head fill inside the head", oSegment::tHeaded, {4096, 4, 4096}, 4096},
                      DamageCase{"head space not the file's", oSegment::tHeaded, {409600, 12, 4096}, 4096},
                      DamageCase{"file shorter than a head", oSegment::tHeaded, {0, 0, 0}, 8},
                      DamageCase{"empty file", oSegment::tExternal, {0, 0, 0}, 0}));

} // namespace
