#include "ParseRule.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

const char ParseRule::blanks[] = " \t\r\n";
int ParseRule::countRow = 1;
void (*ParseRule::beforeFatalEnd)() = [] {};

namespace {

// How many characters the display shows before the error position, and behind it.
const long cContextBefore = 20;
const long cContextAfter = 19;

bool inPattern(const char *pattern, char c)
{
    return c != '\0' && std::strchr(pattern, c) != nullptr;
}

// Line breaks and tabs would break the context line apart.
char shown(char c)
{
    return c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
}

} // namespace

int ParseRule::check(const char *text, modes mode, const char *pattern, std::string *out)
{
    int length = 0;
    if (mode == keyword) {
        // A NUL in the text differs from every pattern character, so the comparison stops there.
        for (const char *p = pattern; *p != '\0'; ++p, ++length)
            if (text[length] != *p) {
                length = 0;
                break;
            }
    } else {
        bool wanted = mode == fromSet;
        while (text[length] != '\0' && inPattern(pattern, text[length]) == wanted)
            ++length;
    }
    if (out)
        out->assign(text, size_t(length));
    return length;
}

int ParseRule::jump(const char *text, const char *set)
{
    int length = 0;
    for (; inPattern(set, text[length]); ++length)
        if (text[length] == '\n')
            ++countRow;
    return length;
}

void ParseRule::error(const char *text, int pos, const char *msg, bool fatal)
{
    // The position may lie anywhere; the display keeps to the characters from the text pointer
    // up to its NUL, the caret standing at most one column behind the last of them.
    long at = 0;
    while (at < pos && text[at] != '\0')
        ++at;
    long start = at > cContextBefore ? at - cContextBefore : 0;

    std::string context;
    for (long i = start; i <= at + cContextAfter && text[i] != '\0'; ++i)
        context += shown(text[i]);

    std::cout << "\n\n"
              << "  " << context << "\n"
              << "  " << std::string(size_t(at - start), '-') << "^\n"
              << "  ERROR: Line " << countRow << " = " << msg << "\n\n";
    if (fatal) {
        std::cout << "  1 error(s) found. Abort compilation.\n";
        std::cout.flush();
        beforeFatalEnd();
        std::exit(1);
    }
}

void ParseRule::extractPath(const std::string &path, std::string &dir, std::string &file)
{
    std::string::size_type separator = path.rfind('\\');
    if (separator == std::string::npos)
        separator = path.rfind('/');
    std::string::size_type split = separator == std::string::npos ? 0 : separator + 1;
    dir = path.substr(0, split);
    file = path.substr(split);
}
