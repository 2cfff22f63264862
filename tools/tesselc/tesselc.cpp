// The ODL schema compiler: tesselc <odl file> <database name>.
#include <iostream>
#include <memory>

#include "CPP_OutputLanguage.h"
#include "ODL_InputLanguage.h"
#include "tesselc.h"

int main(int argc, char **argv)
{
    ODL_InputLanguage odl;
    CPP_OutputLanguage cpp;
    // SCHEMA BACK END: constructed here, after the C++ back end (it starts the engine).

    std::cout << "Tessel ODBMS ODL Compiler v. " << tesselcVersion << "\n";
    if (argc < 3) {
        std::cout << "Format: tesselc <odl file> <database name>\n";
        return 1;
    }
    std::unique_ptr<char[]> source(InputLanguage::loadFile(argv[1]));
    if (!source) {
        std::cout << "ERROR: Source file " << argv[1] << " not found.\n";
        return 1;
    }
    // A syntax error ends the program inside parse, before any file is written.
    Node *root = odl.parse(source.get());

    cpp.translate(root, argv[2]);
    // SCHEMA BACK END: runs here, after the headers are written, with the same root and path;
    // it registers the classes and creates the database. Its failures leave the status at 0.
    return 0;
}
