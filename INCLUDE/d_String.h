// The text type of the binding: a NUL-terminated string whose length field counts the NUL.
#ifndef TESSDB_D_STRING_H
#define TESSDB_D_STRING_H

#include <iosfwd>

#include "d_Binary.h"

class TESSDB_API d_String : public d_Binary {
public:
    // What take extracts: a prefix, a span of set characters, or a run up to a set character.
    enum modes : int32_t { prefix = 0, span = 1, run = 2 };

    // Tab, newline, NUL, blank and the punctuation the query object splits words at.
    static const char sepDefault[16];

    // An unset string: the capacity and step (64 and 64 by default), no text. It reads as the
    // empty text until assigned.
    d_String();
    d_String(uint32_t capacity, uint32_t step);
    // Every operation below that makes or changes a text raises d_Error 3300 when there is no
    // memory for it, and a string it would have changed stays as it was: a member assigned so is
    // never left, or committed, with a text other than the one the program gave or kept.
    d_String(const char *text);
    d_String(const d_String &other);
    explicit d_String(int value);
    explicit d_String(float value);

    d_String &operator=(const char *text);
    d_String &operator=(const d_String &other);
    d_String &operator=(int value);
    d_String &operator=(float value);
    d_String &operator=(char c);

    d_String operator+(char c) const;
    d_String operator+(const char *text) const;
    d_String operator+(const d_String &other) const;
    d_String &operator+=(char c);
    d_String &operator+=(const char *text);

    // For the engine's layers that answer false rather than throw: the text replaces the string's,
    // or follows it; false, with the string as it was, when there is no memory for it.
    bool assignText(const char *text);
    bool appendText(const char *text);

    const char *c_str() const;
    // Number of characters, without the NUL.
    uint32_t length() const { return d_Binary::length > 0 ? d_Binary::length - 1 : 0; }
    bool operator==(const char *text) const;
    // The character at an index below the length field (the NUL's position included);
    // throws d_Error 1012 beyond it.
    char &operator[](uint32_t index);

    // Index of the first (find) or last (find_last_of) occurrence of the whole text, -1 when absent.
    int32_t find(const char *text) const;
    int32_t find_last_of(const char *text) const;
    // Extracts a token at the position by the mode; see the engine's tokenising rules.
    int32_t take(uint32_t position, modes mode, const char *set, d_String *out) const;
    // First position at or after the given one whose character is not in the set.
    uint32_t jump(const char *set, uint32_t position) const;
    // Word number n of the text into out; its start position, or -1 when there is no such word.
    int32_t getWord(uint32_t n, d_String &out, const char *separators) const;
    // The word that follows the separator at position into out, with position moved to the
    // separator behind it: word n is what the (n+1)-th call from position 0 reads. The start of
    // the word, or -1 when there is none.
    int32_t nextWord(uint32_t &position, d_String &out) const;

private:
    friend TESSDB_API std::istream &operator>>(std::istream &in, d_String &text);

    // Replaces the text by the given characters and a NUL; false, unchanged, without the memory.
    bool assignChars(const char *text, uint32_t count);
    // The same, raising 3300 without the memory.
    void assign(const char *text, uint32_t count);
    // Appends a character of text read a character at a time: a full block doubles, so that a
    // line of n characters is moved a few times, not once every step.
    void appendRead(char c);
    // Appends characters in front of the NUL; false, unchanged, without the memory.
    bool appendChars(const char *text, uint32_t count);
    // A new string holding this text followed by the characters, sized exactly.
    d_String joined(const char *text, uint32_t count) const;
};

// Writes the characters (never the NUL) and flushes.
TESSDB_API std::ostream &operator<<(std::ostream &out, const d_String &text);
// Reads one whole line: the newline is consumed and not stored; a carriage return is kept. A line
// that finds no memory raises 3300 and leaves the string as it was; the line is gone from the stream.
TESSDB_API std::istream &operator>>(std::istream &in, d_String &text);

#endif
