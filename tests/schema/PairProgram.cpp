// An application of a schema of two classes that refer to each other: it links a Doc and a Part
// both ways, or counts them by a path through each reference in a later process.
// Usage: pair_program fill|count <database>
#include <cstring>
#include <iostream>

#include "pair.h"

oTessel tesselApplication;

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    try {
        d_Database database;
        database.open(argv[2]);
        d_Transaction transaction;
        transaction.begin();
        if (std::strcmp(argv[1], "fill") == 0) {
            Doc *doc = new (&database, "Doc") Doc;
            Part *part = new (&database, "Part") Part;
            doc->id = 1;
            part->id = 2;
            doc->part = part;
            part->doc = doc;
        } else {
            d_Extent<Doc> docs(&database);
            d_Extent<Part> parts(&database);
            std::cout << "Doc->part->id = 2: " << docs.count("Doc->part->id = 2") << "\n"
                      << "Part->doc->id = 1: " << parts.count("Part->doc->id = 1") << "\n";
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.get_kind() << " " << error.what() << "\n";
        return 1;
    }
    return 0;
}
