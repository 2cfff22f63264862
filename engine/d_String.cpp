#include "d_String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "d_Error.h"

const char d_String::sepDefault[16] = {'\t', '\n', '\0', ' ', ',', ':', ';', '.',
                                       '\\', '*', '/', '+', '=', '[', ']', '\0'};

namespace {

// Characters that end a word for getWord, whatever separators the caller passes.
bool isWordEnd(char c)
{
    return c == ' ' || c == '\0' || c == '\t' || c == ',' || c == ';' || c == '[' || c == ']' || c == '\n';
}

bool inSet(const char *set, char c)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

} // namespace

d_String::d_String() : d_String(64, 64) {}

d_String::d_String(uint32_t capacity, uint32_t step) : d_Binary(capacity, step)
{
    // Unset: no text is counted, but a reader of the block still meets an empty text.
    if (d_Binary::capacity > 0)
        data[0] = '\0';
}

d_String::d_String(const char *text) : d_Binary(text, uint32_t(std::strlen(text)) + 1) {}

d_String::d_String(const d_String &other) : d_Binary(other.data, other.d_Binary::length) {}

d_String::d_String(int value) : d_Binary(dStartSize, dStep)
{
    *this = value;
}

d_String::d_String(float value) : d_Binary(dStartSize, dStep)
{
    *this = value;
}

// Each change makes room for the whole text and its NUL first, so that one that cannot get the
// memory leaves the string as it was: a string always ends in its NUL.
bool d_String::assignChars(const char *text, uint32_t count)
{
    if (!grow(count + 1))
        return false;
    d_Binary::length = 0;
    set(text, 0, count);
    set("", count, 1);
    return true;
}

void d_String::assign(const char *text, uint32_t count)
{
    if (!assignChars(text, count))
        throw d_Error(3300);
}

bool d_String::appendChars(const char *text, uint32_t count)
{
    // Appending to an unset string writes at 0, as on the empty text.
    uint32_t at = length();
    if (!grow(at + count + 1))
        return false;
    set(text, at, count);
    set("", at + count, 1);
    return true;
}

void d_String::appendRead(char c)
{
    // Without the memory to double, the character still gets the room of a step.
    if (length() + 2 > capacity)
        grow(uint32_t(std::min<uint64_t>(uint64_t(capacity) * 2, UINT32_MAX / 2)));
    if (!appendChars(&c, 1))
        throw d_Error(3300);
}

d_String d_String::joined(const char *text, uint32_t count) const
{
    uint32_t mine = length();
    d_String result(mine + count + 1, dStep);
    if (!result.grow(mine + count + 1))
        throw d_Error(3300);
    result.set(c_str(), 0, mine);
    result.set(text, mine, count);
    result.set("", mine + count, 1);
    return result;
}

bool d_String::assignText(const char *text)
{
    return assignChars(text, uint32_t(std::strlen(text)));
}

bool d_String::appendText(const char *text)
{
    return appendChars(text, uint32_t(std::strlen(text)));
}

d_String &d_String::operator=(const char *text)
{
    assign(text, uint32_t(std::strlen(text)));
    return *this;
}

d_String &d_String::operator=(const d_String &other)
{
    if (this == &other)
        return *this;
    if (!grow(other.d_Binary::length))
        throw d_Error(3300);
    d_Binary::length = 0;
    set(other.data, 0, other.d_Binary::length);
    return *this;
}

d_String &d_String::operator=(int value)
{
    char text[32];
    int count = std::snprintf(text, sizeof text, "%d", value);
    assign(text, uint32_t(count));
    return *this;
}

d_String &d_String::operator=(float value)
{
    // "%f" of a float can need more than 300 characters; ask for the size first.
    int count = std::snprintf(nullptr, 0, "%f", double(value));
    d_Binary text(uint32_t(count) + 1, 0);
    if (text.getCapacity() == 0)
        throw d_Error(3300);
    std::snprintf(text.getData(), size_t(count) + 1, "%f", double(value));
    assign(text.getData(), uint32_t(count));
    return *this;
}

d_String &d_String::operator=(char c)
{
    assign(&c, 1);
    return *this;
}

d_String d_String::operator+(char c) const
{
    return joined(&c, 1);
}

d_String d_String::operator+(const char *text) const
{
    return joined(text, uint32_t(std::strlen(text)));
}

d_String d_String::operator+(const d_String &other) const
{
    return joined(other.c_str(), other.length());
}

d_String &d_String::operator+=(char c)
{
    if (!appendChars(&c, 1))
        throw d_Error(3300);
    return *this;
}

d_String &d_String::operator+=(const char *text)
{
    if (!appendText(text))
        throw d_Error(3300);
    return *this;
}

const char *d_String::c_str() const
{
    return d_Binary::length > 0 ? data : "";
}

bool d_String::operator==(const char *text) const
{
    return std::strcmp(c_str(), text) == 0;
}

char &d_String::operator[](uint32_t index)
{
    if (index >= d_Binary::length)
        throw d_Error(1012);
    return data[index];
}

int32_t d_String::find(const char *text) const
{
    const char *base = c_str();
    const char *hit = std::strstr(base, text);
    return hit ? int32_t(hit - base) : -1;
}

int32_t d_String::find_last_of(const char *text) const
{
    const char *base = c_str();
    const char *hit = std::strstr(base, text);
    int32_t last = -1;
    while (hit) {
        last = int32_t(hit - base);
        if (*hit == '\0')
            break; // an empty text matches only once, at the end
        hit = std::strstr(hit + 1, text);
    }
    return last;
}

int32_t d_String::take(uint32_t position, modes mode, const char *set, d_String *out) const
{
    const char *text = c_str();
    if (position > length())
        return -1;
    const char *start = text + position;
    if (mode == prefix) {
        size_t count = std::strlen(set);
        return std::strncmp(start, set, count) == 0 ? int32_t(count) : -1;
    }
    if (mode != span && mode != run)
        return -1;
    const char *end = start;
    while (*end != '\0' && inSet(set, *end) == (mode == span))
        ++end;
    if (end == start)
        return -1;
    if (out)
        out->assign(start, uint32_t(end - start));
    return int32_t(end - text);
}

uint32_t d_String::jump(const char *set, uint32_t position) const
{
    const char *text = c_str();
    if (position > length())
        return position;
    while (inSet(set, text[position]))
        ++position;
    return position;
}

int32_t d_String::nextWord(uint32_t &position, d_String &out) const
{
    const char *text = c_str();
    if (position > length() || text[position] == '\0')
        return -1;
    // The character behind the separator starts the word, whatever it is.
    uint32_t start = position + 1;
    if (text[start] == '\0')
        return -1;
    uint32_t end = start + 1;
    while (!isWordEnd(text[end]))
        ++end;
    out.assign(text + start, end - start);
    position = end;
    return int32_t(start);
}

int32_t d_String::getWord(uint32_t n, d_String &out, const char *) const
{
    out = "";
    if (c_str()[0] == '\0')
        return -1;
    // Position 0 counts as the separator in front of word 0.
    uint32_t position = 0;
    int32_t start = -1;
    for (uint32_t k = 0; k <= n; ++k)
        if ((start = nextWord(position, out)) < 0) {
            out = "";
            return -1;
        }
    return start;
}

std::ostream &operator<<(std::ostream &out, const d_String &text)
{
    out.write(text.c_str(), std::streamsize(text.length()));
    out.flush();
    return out;
}

std::istream &operator>>(std::istream &in, d_String &text)
{
    // The line is read aside, so that a line that finds no memory leaves the old text in place.
    d_String line("");
    std::streambuf *buffer = in.rdbuf();
    for (;;) {
        int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n')
            break;
        line.appendRead(char(c));
    }
    in.width(0);
    text = line;
    return in;
}
