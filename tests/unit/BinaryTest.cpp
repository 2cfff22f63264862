/*
 * Tests d_Binary, a byte buffer with a length, a capacity and a growth step. The cases cover
 * growth by whole steps, buffers with step 0 that refuse, writes and reads at positions, reserve,
 * cut and append. They also cover deep copies, and an assignment that keeps the old bytes when
 * memory is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "StepOutcome.h"
#include "d_Binary.h"
#include "oMemoryManager.h"

namespace {

// Bytes written from position 0 into a work buffer, with the capacity expected afterwards.
struct GrowthCase {
    uint32_t written;
    uint32_t capacityAfter;
};

std::ostream &operator<<(std::ostream &out, const GrowthCase &c)
{
    return out << c.written << " bytes";
}

class BinaryGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(BinaryGrowth, GrowsByWholeStepsPastTheEnd)
{
    d_Binary buffer(d_Binary::dStartSize, d_Binary::dStep);
    std::string bytes(GetParam().written, 'x');
    ASSERT_TRUE(buffer.set(bytes.data(), 0, uint32_t(bytes.size())));
    EXPECT_EQ(buffer.getCapacity(), GetParam().capacityAfter);
    EXPECT_EQ(buffer.getLength(), GetParam().written);
}

// 256 bytes fit without growth, 257 give 320 and 320 give 384, so the capacity always ends past
// the last byte written.
INSTANTIATE_TEST_SUITE_P(WorkBuffer, BinaryGrowth,
                         ::testing::Values(GrowthCase{256, 256}, GrowthCase{257, 320}, GrowthCase{320, 384}));

TEST(Binary, FixedBufferRefusesAWriteThatDoesNotFit)
{
    // With step 0 the capacity stays 8, so a write ending at 9 and a reserve of 9 are both refused
    // and leave the length at 4.
    d_Binary buffer(8, 0);
    ASSERT_TRUE(buffer.set("abcd", 0, 4));
    EXPECT_FALSE(buffer.set("12345", 4, 5));
    EXPECT_EQ(buffer.getLength(), 4u);
    EXPECT_EQ(buffer.getCapacity(), 8u);
    EXPECT_FALSE(buffer.reserve(9));
    EXPECT_EQ(buffer.getLength(), 4u);
}

TEST(Binary, SetBehindTheLengthKeepsTheBytesBetween)
{
    // clear drops the length to 0 but keeps the bytes, so writing at position 4 sets the length to
    // 6 and exposes the old "abcd".
    d_Binary buffer(16, 16);
    buffer.set("abcdefgh", 0, 8);
    buffer.clear();
    buffer.set("XY", 4, 2);
    EXPECT_EQ(buffer.getLength(), 6u);
    EXPECT_EQ(std::string(buffer.getData(), 6), "abcdXY");
}

TEST(Binary, GetIntoATargetKeepsTheLargerLength)
{
    // get copies 4 bytes from position 2 over the start of the target, which keeps its length of
    // 10 because that exceeds the 4 written.
    d_Binary source("0123456789", 10);
    d_Binary target("abcdefghij", 10);
    ASSERT_TRUE(source.get(target, 2, 4));
    EXPECT_EQ(target.getLength(), 10u);
    EXPECT_EQ(std::string(target.getData(), 10), "2345efghij");
}

TEST(Binary, GetPositionRules)
{
    // Position 3, equal to the length, gives an empty copy, while 4 is refused. A count of 0
    // copies everything from the position, and into a char buffer a count of 100 is cut to the 2
    // bytes that remain.
    d_Binary source("abc", 3);
    d_Binary target(4, 4);
    EXPECT_TRUE(source.get(target, 3, 0));
    EXPECT_EQ(target.getLength(), 0u);
    EXPECT_FALSE(source.get(target, 4, 0));
    EXPECT_TRUE(source.get(target, 1, 0));
    EXPECT_EQ(std::string(target.getData(), target.getLength()), "bc");

    char out[8] = {};
    EXPECT_TRUE(source.get(out, 1, 100));
    EXPECT_STREQ(out, "bc");
    EXPECT_FALSE(source.get(out, 4, 1));
}

TEST(Binary, ReserveRaisesTheLengthWithoutReallocating)
{
    // A reserve within the capacity only raises the length and keeps the data pointer; a smaller
    // reserve never lowers it.
    d_Binary buffer(256, 64);
    char *before = buffer.getData();
    ASSERT_TRUE(buffer.reserve(100));
    EXPECT_EQ(buffer.getLength(), 100u);
    EXPECT_EQ(buffer.getData(), before);
    ASSERT_TRUE(buffer.reserve(10));
    EXPECT_EQ(buffer.getLength(), 100u);
}

TEST(Binary, CutMovesTheRestDown)
{
    d_Binary buffer("abcdef", 6);
    // Removes two bytes starting at position 1, so "def" moves down behind "a".
    buffer.cut(1, 2);
    EXPECT_EQ(std::string(buffer.getData(), buffer.getLength()), "adef");
}

TEST(Binary, CopiesAreDeep)
{
    // The copy-constructed and the assigned buffer each hold their own bytes, so a write to any
    // one leaves the others as they were.
    d_Binary first("abc", 3);
    d_Binary second(first);
    second.set("X", 0, 1);
    d_Binary third(4, 4);
    third = first;
    first.set("Y", 1, 1);
    EXPECT_EQ(std::string(second.getData(), 3), "Xbc");
    EXPECT_EQ(std::string(third.getData(), 3), "abc");
    EXPECT_EQ(std::string(first.getData(), 3), "aYc");
}

TEST(Binary, AnAssignmentWithoutMemoryRaises3300AndKeepsTheBytes)
{
    d_Binary target("old", 3);
    std::string bytes(300, 'x');
    d_Binary longer(bytes.data(), uint32_t(bytes.size()));
    // failFrom(0) refuses every allocation from the first on, so growing the target to 300 bytes
    // raises 3300 before its bytes change.
    oMemoryManager::failFrom(0);
    long kind = run([&] { target = longer; });
    oMemoryManager::failAfter(-1);
    EXPECT_EQ(kind, 3300);
    EXPECT_EQ(std::string(target.getData(), target.getLength()), "old");
}

TEST(Binary, AppendWritesBehindTheUsedPart)
{
    // Appending five bytes to capacity 2 with step 2 grows it by two steps, to 6.
    d_Binary buffer(2, 2);
    buffer.append("ab", 2);
    d_Binary more("cde", 3);
    buffer.append(more);
    EXPECT_EQ(std::string(buffer.getData(), buffer.getLength()), "abcde");
    EXPECT_EQ(buffer.getCapacity(), 6u);
}

} // namespace
