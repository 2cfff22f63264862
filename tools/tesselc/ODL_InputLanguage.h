// The ODL front end: parses a file of interface and class definitions into a tree.
#ifndef TESSELC_ODL_INPUTLANGUAGE_H
#define TESSELC_ODL_INPUTLANGUAGE_H

#include <string>

#include "InputLanguage.h"

class ODL_InputLanguage : public InputLanguage {
public:
    // Reports progress on the standard output and answers the node "root"; a syntax error ends
    // the program with status 1.
    Node *parse(const char *text) override;

    // A literal type keyword at the text ("unsigned long" with exactly one blank), the first
    // that matches as a prefix; 0 and an empty out when there is none.
    static int checkLiteral(const char *text, std::string *out);
    // An identifier: letters, digits and underscores, possibly starting with a digit.
    static int checkUserType(const char *text, std::string *out);
    // A literal type keyword, else an identifier.
    static int checkType(const char *text, std::string *out);
};

#endif
