/*
 * Checks d_String's length conventions, number texts, search and token members, stream reading and
 * writing, and its behaviour when oMemoryManager refuses allocations. Refusals are armed with
 * failAfter or failFrom and disarmed with failAfter(-1) before any assertion, so later allocations
 * succeed. run turns a thrown error into its kind, or cDone when nothing was thrown.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "StepOutcome.h"
#include "d_Error.h"
#include "d_String.h"
#include "oMemoryManager.h"

namespace {

// length leaves out the terminating NUL and getLength counts it; the joined abcd gets a block of
// exactly 5 bytes.
TEST(String, LengthCountsTheTerminatingNul)
{
    d_String abc("abc");
    EXPECT_EQ(abc.length(), 3u);
    EXPECT_EQ(abc.getLength(), 4u);
    d_String joined = d_String("ab") + d_String("cd");
    EXPECT_EQ(joined.getLength(), 5u);
    EXPECT_STREQ(joined.c_str(), "abcd");
    EXPECT_EQ(joined.getCapacity(), 5u);
}

TEST(String, AssigningACharacterGivesAOneCharacterString)
{
    d_String text("hello");
    text = 'x';
    EXPECT_STREQ(text.c_str(), "x");
    EXPECT_EQ(text.getLength(), 2u);
}

TEST(String, NumberTexts)
{
    EXPECT_STREQ(d_String(42).c_str(), "42");
    // Floats print with six decimals; 3.0e38f prints 39 digits before its point, so the point sits
    // at index 39.
    EXPECT_STREQ(d_String(1.5f).c_str(), "1.500000");
    d_String big(64, 64);
    big = 3.0e38f;
    EXPECT_EQ(std::string(big.c_str()).find('.'), 39u);
}

TEST(String, UnsetStringReadsAndAppendsAsTheEmptyText)
{
    // A string built from two sizes holds no text: getLength is 0 yet c_str and appends treat it
    // as empty text.
    d_String unset(64, 64);
    EXPECT_EQ(unset.getLength(), 0u);
    EXPECT_STREQ(unset.c_str(), "");
    EXPECT_EQ(unset.length(), 0u);
    unset += 'a';
    EXPECT_STREQ(unset.c_str(), "a");
    EXPECT_EQ(unset.getLength(), 2u);
    d_String other(64, 64);
    EXPECT_STREQ((other + "xy").c_str(), "xy");
}

TEST(String, IndexingBeyondTheLengthFieldThrows1012)
{
    d_String abc("abc");
    // Index 3 is the NUL, inside getLength 4; index 4 throws d_Error kind 1012.
    EXPECT_EQ(abc[3], '\0');
    try {
        abc[4];
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1012);
        EXPECT_STREQ(error.what(), "Position out of range");
    }
}

TEST(String, Find)
{
    EXPECT_EQ(d_String("abc").find("b"), 1);
    EXPECT_EQ(d_String("abc").find("x"), -1);
    EXPECT_EQ(d_String("a/b/c").find_last_of("/"), 3);
    EXPECT_EQ(d_String("abc").find_last_of("/"), -1);
    EXPECT_EQ(d_String("aaa").find_last_of("aa"), 1);
}

struct TakeCase {
    const char *text;
    uint32_t position;
    d_String::modes mode;
    const char *set;
    int32_t answer;
    const char *out;
};

std::ostream &operator<<(std::ostream &out, const TakeCase &c)
{
    return out << '"' << c.text << "\" at " << c.position << " mode " << int(c.mode) << " set \"" << c.set << '"';
}

class StringTake : public ::testing::TestWithParam<TakeCase> {};

TEST_P(StringTake, ExtractsTheToken)
{
    const TakeCase &c = GetParam();
    d_String out("untouched");
    EXPECT_EQ(d_String(c.text).take(c.position, c.mode, c.set, &out), c.answer);
    EXPECT_STREQ(out.c_str(), c.out);
}

// span returns the end of the run of set characters and writes it to out; prefix reports a leading
// match of set without touching out; run collects up to the first set character or the end; an
// empty set for span or an unknown mode fails.
INSTANTIATE_TEST_SUITE_P(
    Modes, StringTake,
    ::testing::Values(TakeCase{"ab12cd", 2, d_String::span, "0123456789", 4, "12"},
                      TakeCase{"ab12cd", 0, d_String::span, "0123456789", -1, "untouched"},
                      TakeCase{"abc", 0, d_String::prefix, "ab", 2, "untouched"},
                      TakeCase{"xbc", 0, d_String::prefix, "ab", -1, "untouched"},
                      TakeCase{"Dom::Cls", 0, d_String::run, ":", 3, "Dom"},
                      TakeCase{"abc", 0, d_String::run, "", 3, "abc"},
                      TakeCase{"abc", 0, d_String::span, "", -1, "untouched"},
                      TakeCase{"abc", 0, d_String::modes(7), "a", -1, "untouched"}));

TEST(String, JumpSkipsSetCharacters)
{
    // jump returns the first position at or after the start not in set, or the length when every
    // character is.
    EXPECT_EQ(d_String("Dom::Cls").jump(":", 3), 5u);
    EXPECT_EQ(d_String("  x").jump(" ", 0), 2u);
    EXPECT_EQ(d_String("   ").jump(" ", 0), 3u);
    EXPECT_EQ(d_String("abc").jump("", 1), 1u);
}

TEST(String, GetWordStartsWordZeroAtPositionOne)
{
    // Word 0 is read from position 1, so its first character is skipped; a missing word returns -1
    // and empties word.
    d_String text("select from x");
    d_String word(64, 64);
    EXPECT_EQ(text.getWord(0, word, d_String::sepDefault), 1);
    EXPECT_STREQ(word.c_str(), "elect");
    EXPECT_EQ(text.getWord(1, word, d_String::sepDefault), 7);
    EXPECT_STREQ(word.c_str(), "from");
    EXPECT_EQ(text.getWord(2, word, d_String::sepDefault), 12);
    EXPECT_STREQ(word.c_str(), "x");
    EXPECT_EQ(text.getWord(3, word, d_String::sepDefault), -1);
    EXPECT_STREQ(word.c_str(), "");
    EXPECT_EQ(d_String("a").getWord(0, word, ""), -1);
    EXPECT_EQ(d_String("").getWord(0, word, ""), -1);
}

TEST(String, SepDefaultReadsAsTabAndNewline)
{
    // As a C string sepDefault reads as tab and newline, but bytes beyond its first NUL continue
    // the separator table.
    EXPECT_STREQ(d_String::sepDefault, "\t\n");
    EXPECT_EQ(d_String::sepDefault[4], ',');
    EXPECT_EQ(d_String::sepDefault[14], ']');
}

TEST(String, ReadingLinesKeepsCarriageReturns)
{
    // Lines split at newline only, keeping the carriage return; the last line sets eof without
    // fail, and a further read gives empty text.
    std::istringstream in("ab\r\ncd");
    d_String line(64, 64);
    in >> line;
    EXPECT_STREQ(line.c_str(), "ab\r");
    EXPECT_FALSE(in.eof());
    in >> line;
    EXPECT_STREQ(line.c_str(), "cd");
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
    in >> line;
    EXPECT_STREQ(line.c_str(), "");
}

TEST(String, ALineOfFourMegabytesIsReadWithAFewAllocations)
{
    std::string line(4u << 20, 'x');
    line.back() = 'y';
    std::istringstream in(line + "\nnext");
    d_String text(64, 64);
    // Growing by a step of 64 for every 64 characters would take 65536 (re)allocations.
    oMemoryManager::failAfter(40);
    in >> text;
    bool allRead = oMemoryManager::failurePending();
    oMemoryManager::failAfter(-1);
    EXPECT_TRUE(allRead);
    ASSERT_EQ(text.length(), line.size());
    EXPECT_TRUE(std::string(text.c_str()) == line);
    in >> text;
    EXPECT_STREQ(text.c_str(), "next");
}

TEST(String, ACharacterAppendedWithoutMemoryRaises3300AndKeepsTheText)
{
    d_String full("abc"); // its block holds exactly its text
    // Every allocation from the first is refused, so the append throws 3300 and the old text
    // stays.
    oMemoryManager::failFrom(0);
    long kind = run([&] { full += 'd'; });
    oMemoryManager::failAfter(-1);
    EXPECT_EQ(kind, 3300);
    EXPECT_STREQ(full.c_str(), "abc");
}

TEST(String, ALineThatFindsNoMemoryRaises3300AndKeepsTheOldText)
{
    const std::string line(300, 'n');
    // Memory is refused from each of the read's allocations on in turn, until it needs none more.
    for (long n = 0;; ++n) {
        std::istringstream in(line + "\n");
        d_String text("old");
        oMemoryManager::failFrom(n);
        long kind = run([&] { in >> text; });
        // Without a refusal, n has passed the read's last allocation, so the read must complete
        // and the loop ends.
        bool refused = oMemoryManager::refusals() > 0;
        oMemoryManager::failAfter(-1);
        if (!refused) {
            EXPECT_EQ(kind, cDone);
            EXPECT_EQ(text.c_str(), line);
            break;
        }
        EXPECT_EQ(kind, 3300) << "refused from allocation " << n;
        EXPECT_STREQ(text.c_str(), "old") << "refused from allocation " << n;
    }
}

TEST(String, WritingOmitsTheNul)
{
    std::ostringstream out;
    out << d_String("ab") << d_String("") << d_String(64, 64);
    EXPECT_EQ(out.str(), "ab");
}

TEST(String, CopiesAndAssignmentsAreDeep)
{
    d_String first("abc");
    d_String second(first);
    d_String third(64, 64);
    third = first;
    first = "zz";
    EXPECT_STREQ(second.c_str(), "abc");
    EXPECT_STREQ(third.c_str(), "abc");
    EXPECT_TRUE(third == "abc");
    EXPECT_FALSE(third == "ab");
}

} // namespace
