// The tokeniser's matchers, the blank skipping that counts source lines, and the syntax error
// display shared by every grammar rule.
#ifndef TESSELC_PARSERULE_H
#define TESSELC_PARSERULE_H

#include <string>

class ParseRule {
public:
    enum modes : int {
        fromSet = 0,  // the longest run of characters that all occur in the pattern
        upToSet = 1,  // the longest run of characters none of which occurs in the pattern
        keyword = 2   // the pattern itself, as a prefix of the text (no word boundary needed)
    };

    // Space, tab, carriage return and line feed: what separates tokens.
    static const char blanks[];

    // The source line that error messages name: 1 plus the line feeds skipped so far.
    static int countRow;
    // Run by a fatal error once its display is written, before the program ends with status 1. A
    // program that parses many sources in one process (a fuzzer) sets one that throws, so that the
    // parse unwinds instead; the default does nothing.
    static void (*beforeFatalEnd)();

    // Length of the match at the text (0 when nothing matches); the matched characters go to
    // out when it is not null. No match ever runs past the text's terminating NUL.
    static int check(const char *text, modes mode, const char *pattern, std::string *out);
    // Number of characters at the text that occur in the set, counting the line feeds among them.
    static int jump(const char *text, const char *set);
    // Writes the syntax error display for the error at text + pos; a fatal error then ends the
    // program with status 1.
    static void error(const char *text, int pos, const char *msg, bool fatal);
    // Splits the path behind its last backslash or, without one, its last slash.
    static void extractPath(const std::string &path, std::string &dir, std::string &file);

    ParseRule() = delete;
};

#endif
