/*
 * Unit tests for ParseRule's static helpers: keyword and set matching, blank skipping with line
 * counting, path splitting, and the error display. A second group covers InputLanguage::loadFile.
 * A fatal error ends the process, so that case runs in a child through runInChild.
 * ParseRule::countRow is shared static state, so each test that depends on it sets it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "InputLanguage.h"
#include "OdlTestSupport.h"
#include "ParseRule.h"
#include "TempDir.h"

namespace {

// The character set used with fromSet to match identifiers and numbers alike.
const char cIdentifier[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

// A text, a mode and a pattern, with the length check should return and the text it should store.
struct CheckCase {
    const char *text;
    ParseRule::modes mode;
    const char *pattern;
    int length;
    const char *match;
};

TEST(ParseRule, CheckMatchesByMode)
{
    // keyword compares a case-sensitive prefix and gives 0 when the text ends or reaches a NUL
    // first. fromSet counts leading characters that are in the set. upToSet counts characters
    // until one in the set or the end of the text.
    const CheckCase cases[] = {
        {"longName", ParseRule::keyword, "long", 4, "long"},   // no word boundary
        {"lon", ParseRule::keyword, "long", 0, ""},            // the text ends first
        {"lo\0ng", ParseRule::keyword, "long", 0, ""},         // a NUL ends the text
        {"Long", ParseRule::keyword, "long", 0, ""},
        {"9lives x", ParseRule::fromSet, cIdentifier, 6, "9lives"},
        {"123", ParseRule::fromSet, cIdentifier, 3, "123"},
        {";x", ParseRule::fromSet, cIdentifier, 0, ""},
        {"abc def", ParseRule::upToSet, " ", 3, "abc"},
        {"abcdef", ParseRule::upToSet, ";", 6, "abcdef"},
        {"", ParseRule::upToSet, ";", 0, ""},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from "stale" shows that check overwrites the match even when nothing matches.
        // Calling it again with nullptr shows it gives the same length without storing a match.
        std::string match = "stale";
        EXPECT_EQ(ParseRule::check(c.text, c.mode, c.pattern, &match), c.length);
        EXPECT_EQ(match, c.match);
        EXPECT_EQ(ParseRule::check(c.text, c.mode, c.pattern, nullptr), c.length);
    }
}

TEST(ParseRule, JumpSkipsBlanksAndCountsLineFeedsOnly)
{
    // countRow is static and carries over from earlier tests, so it is set first. "\r\n\r\n  x"
    // skips 6 characters and counts two line feeds, giving 3.
    ParseRule::countRow = 1;
    EXPECT_EQ(ParseRule::jump("\r\n\r\n  x", ParseRule::blanks), 6);
    EXPECT_EQ(ParseRule::countRow, 3);
    // CRs are skipped but not counted. The following " \n" adds one line feed, giving 4.
    EXPECT_EQ(ParseRule::jump("\r\r\t x", ParseRule::blanks), 4);
    EXPECT_EQ(ParseRule::jump(" \n", ParseRule::blanks), 2); // stops at the end of the text
    EXPECT_EQ(ParseRule::countRow, 4);
}

TEST(ParseRule, ExtractPathSplitsBehindTheLastBackslashElseTheLastSlash)
{
    // The split falls after the last backslash even when a slash comes later ("a\\b/c"). The
    // directory keeps its separator, and a path with no separator gives an empty directory.
    struct {
        const char *path, *dir, *file;
    } const cases[] = {
        {"a\\b/c", "a\\", "b/c"}, {"/tmp/db/sales", "/tmp/db/", "sales"}, {"sales", "", "sales"},
        {"data/", "data/", ""},   {"", "", ""},                           {"c:\\x\\shop", "c:\\x\\", "shop"},
    };
    for (const auto &c : cases) {
        std::string dir = "stale", file = "stale";
        ParseRule::extractPath(c.path, dir, file);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
}

// A position given to error, the characters it should display, and the number of hyphens before
// the caret.
struct DisplayCase {
    const char *text;
    int pos;
    const char *context; // the characters shown
    size_t hyphens;
};

TEST(ParseRule, ErrorDisplayKeepsWithinTheText)
{
    // For position 30, the display shows 20 characters before it and 20 from it, indices 10 to 49.
    // The caret follows 20 hyphens.
    const std::string sixty = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWX";
    // Positions are clamped to the text: 500 shows as 3 and -7 as 0. A tab, CR and LF each show as
    // one blank, so position 4 in "a\tb\r\nc" puts the caret under the second blank.
    const DisplayCase cases[] = {
        {"class A { long x }", 5, "class A { long x }", 5},
        {sixty.c_str(), 30, "klmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN", 20},
        {"abc", 3, "abc", 3},     // the end of the text: the caret behind the last character
        {"abc", 500, "abc", 3},   // beyond the end
        {"abc", -7, "abc", 0},    // before the start
        {"", 0, "", 0},
        {"a\tb\r\nc", 4, "a b  c", 4},
    };
    for (const DisplayCase &c : cases) {
        SCOPED_TRACE(c.pos);
        ParseRule::countRow = 7;
        CoutCapture capture;
        // With false as the last argument, error prints the display and returns, so the output can
        // be captured in this process.
        ParseRule::error(c.text, c.pos, "Invalid Syntax", false);
        EXPECT_EQ(capture.text(), "\n\n  " + std::string(c.context) + "\n  " + std::string(c.hyphens, '-') +
                                      "^\n  ERROR: Line 7 = Invalid Syntax\n\n");
    }
}

TEST(ParseRule, FatalErrorEndsTheProgramWithStatusOne)
{
    ChildRun run = runInChild([] {
        ParseRule::countRow = 1;
        // Position 27 is the '}'. The context starts 20 characters earlier, at the blank before
        // '{', which gives three leading blanks and 20 hyphens.
        ParseRule::error("class A { attribute long x };", 27, "Missing character ';'", true);
    });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "\n\n"
                          "   { attribute long x };\n"
                          "  --------------------^\n"
                          "  ERROR: Line 1 = Missing character ';'\n"
                          "\n"
                          "  1 error(s) found. Abort compilation.\n");
}

TEST(InputLanguage, LoadFileGivesTheWholeFileAndANul)
{
    TempDir dir;
    // Content covers an empty file, a NUL followed by high bytes in the middle, and 100000 bytes.
    // All must come back whole, followed by a terminating NUL.
    const std::string contents[] = {std::string(), std::string("class A {};\0\xff\x01 tail", 17),
                                    std::string(100000, 'x')};
    for (const std::string &content : contents) {
        // Truncation makes each content replace the previous one in the same file.
        std::ofstream(dir.file("src.odl"), std::ios::binary | std::ios::trunc) << content;
        std::unique_ptr<char[]> text(InputLanguage::loadFile(dir.file("src.odl").c_str()));
        ASSERT_TRUE(text);
        EXPECT_EQ(std::string(text.get(), content.size()), content);
        EXPECT_EQ(text[content.size()], '\0');
    }
}

TEST(InputLanguage, LoadFileAnswersNullForWhatIsNoReadableFile)
{
    TempDir dir;
    EXPECT_EQ(InputLanguage::loadFile(dir.file("missing.odl").c_str()), nullptr);
    // Both a missing file and a path that names a directory give nullptr.
    EXPECT_EQ(InputLanguage::loadFile(dir.path().c_str()), nullptr);
}

} // namespace
