// The base of the compiler's back ends, each of which turns the parse tree into its output.
#ifndef TESSELC_OUTPUTLANGUAGE_H
#define TESSELC_OUTPUTLANGUAGE_H

#include <string>

class Node;

class OutputLanguage {
public:
    virtual ~OutputLanguage() = default;

    // Produces the back end's output for the tree of the database at the path given on the
    // command line.
    virtual std::string translate(Node *root, std::string databasePath) = 0;

    // Creates or truncates the file and writes the NUL-terminated text in one call. A file that
    // cannot be opened is left alone, silently: the run goes on without it.
    static void WriteFile(const char *fileName, const char *text);
};

#endif
