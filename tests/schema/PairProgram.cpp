// An application of a schema of two classes that refer to each other: it links a Doc and a Part
// both ways, or counts them by a path through each reference in a later process.
// Usage: pair_program fill|count <database>
#include <iostream>

#include "pair.h"

#include "ProgramMain.h"

oTessel tesselApplication;

int main(int argc, char **argv)
{
    ProgramAction fill = [](d_Database &database, const std::vector<std::string> &) {
        Doc *doc = new (&database, "Doc") Doc;
        Part *part = new (&database, "Part") Part;
        doc->id = 1;
        part->id = 2;
        doc->part = part;
        part->doc = doc;
    };
    ProgramAction count = [](d_Database &database, const std::vector<std::string> &) {
        d_Extent<Doc> docs(&database);
        d_Extent<Part> parts(&database);
        std::cout << "Doc->part->id = 2: " << docs.count("Doc->part->id = 2") << "\n"
                  << "Part->doc->id = 1: " << parts.count("Part->doc->id = 1") << "\n";
    };
    return programMain(argc, argv, {{"fill", fill}, {"count", count}});
}
