// The C++ header back end: one header per ODL class and the database header that an
// application includes, written to the current directory.
#ifndef TESSELC_CPP_OUTPUTLANGUAGE_H
#define TESSELC_CPP_OUTPUTLANGUAGE_H

#include <string>

#include "OutputLanguage.h"

class CPP_OutputLanguage : public OutputLanguage {
public:
    // Writes the headers, names each on the standard output and answers the text of the last
    // class header (empty without classes). The database is named by the path's file part.
    std::string translate(Node *root, std::string databasePath) override;

    // The binding's type for an ODL literal type named exactly so; empty for any other name.
    static std::string translateLiteral(std::string type);
};

#endif
