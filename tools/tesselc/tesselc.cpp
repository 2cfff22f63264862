// The ODL schema compiler: tesselc <odl file> <database name>, or tesselc --help (-h).
#include <cstring>
#include <iostream>
#include <memory>

#include "CPP_OutputLanguage.h"
#include "ODL_InputLanguage.h"
#include "SchemaCheck.h"
#include "TESSEL_OutputLanguage.h"
#include "tesselc.h"

int main(int argc, char **argv)
{
    ODL_InputLanguage odl;
    CPP_OutputLanguage cpp;
    TESSEL_OutputLanguage schema;

    std::cout << "Tessel ODBMS ODL Compiler v. " << tesselcVersion << "\n";
    bool helpAsked = argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc < 3 || helpAsked) {
        std::cout << "Format: tesselc <odl file> <database name>\n";
        return helpAsked ? 0 : 1;
    }
    std::unique_ptr<char[]> source(InputLanguage::loadFile(argv[1]));
    if (!source) {
        std::cout << "ERROR: Source file " << argv[1] << " not found.\n";
        return 1;
    }
    // A syntax error ends the program inside parse, before any file is written.
    Node *root = odl.parse(source.get());
    // A schema that cannot be honoured writes nothing either.
    if (!SchemaCheck::accepts(root, argv[2]))
        return 1;

    cpp.translate(root, argv[2]);
    schema.translate(root, argv[2]);
    // A database that was not made is a failure that build systems must notice.
    return schema.succeeded() ? 0 : 1;
}
