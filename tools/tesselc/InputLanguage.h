// The base of the compiler's input languages: loads a source file and parses its text.
#ifndef TESSELC_INPUTLANGUAGE_H
#define TESSELC_INPUTLANGUAGE_H

class Node;

class InputLanguage {
public:
    virtual ~InputLanguage() = default;

    // Parses the NUL-terminated text and answers the root of its tree.
    virtual Node *parse(const char *text) = 0;

    // The whole file followed by a NUL, in a buffer that the caller releases with delete[];
    // null when the file cannot be opened or is no regular file that the parser's offsets can span.
    static char *loadFile(const char *path);
};

#endif
