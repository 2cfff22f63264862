#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "OdlTestSupport.h"
#include "SchemaCheck.h"

namespace {

TEST(SchemaCheck, AcceptsWhatTheBackEndsHonourWithoutAWord)
{
    const char *sources[] = {
        "",
        "class Doc { relationship Part part inverse Part::doc; };\n"
        "class Part { relationship Doc doc inverse Doc::part; relationship set<Part> parts; };",
        // An inverse inherited by the target class, named through it or its base; one whose class
        // is a base of the class, which holds its objects too.
        "class Base { relationship Owner owner; }; class Kit extends Base {};\n"
        "class Owner { relationship set<Kit> kits inverse Kit::owner;\n"
        "              relationship list<Kit> old inverse Base::owner; };",
        "class Person {}; class Customer extends Person { relationship set<Order> orders inverse Order::buyer; };\n"
        "class Order { relationship Person buyer; };",
        "class Address { attribute string street; };\n"
        "class Person { attribute Address home; attribute set<long> lucky; attribute list<timestamp> seen; };\n"
        "class Customer extends Person { attribute unsigned long code; relationship Person self; void bill(); };",
        "interface A { long f(in int x, out Unknown y); };",
        // A name is reserved only whole: the engine's prefixes and other letter cases are free.
        "class oArrays { attribute long State; attribute long d_Objects; attribute long tessdb_x; };",
        // The engine reaches its own fields of an object as d_Object's.
        "class Book { attribute long state; attribute string description; attribute long oid; attribute long image;"
        " relationship Book transaction; attribute boolean pinned; attribute short outTrans; };",
    };
    for (const char *source : sources) {
        ParsedSource parsed(source);
        CoutCapture capture;
        EXPECT_TRUE(SchemaCheck::accepts(parsed.root(), "data/shop")) << source;
        EXPECT_EQ(capture.text(), "") << source;
    }
}

// Every class, type and macro that the engine's public headers declare at file scope.
TEST(SchemaCheck, EveryNameThePublicHeadersDeclareIsReserved)
{
    const std::regex declaration("^(?:template\\s*<[^>]*>\\s*)?(?:extern\\s+template\\s+)?"
                                 "(?:class|struct|union|enum(?:\\s+class)?)\\s+(?:TESSDB_API\\s+)?(\\w+)|"
                                 "^typedef\\b[^;]*\\b(\\w+);|^#\\s*define\\s+(\\w+)");
    int names = 0;
    for (const auto &header : std::filesystem::directory_iterator(TESSDB_INCLUDE_DIR)) {
        std::istringstream lines(readFile(header.path().string()));
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch found;
            if (!std::regex_search(line, found, declaration))
                continue;
            std::string name = found[1].matched ? found[1] : found[2].matched ? found[2] : found[3];
            EXPECT_TRUE(SchemaCheck::isReserved(name)) << name << " in " << header.path().filename();
            ++names;
        }
    }
    EXPECT_GT(names, 100);
    for (const char *name : {"mark_modified", "d_onDelete", "fromStream", "class", "not", "co_await", "d_ULong",
                             "db_errors", "oWholeCopy", "cSchemaKey"})
        EXPECT_TRUE(SchemaCheck::isReserved(name)) << name;
}

// A member of a generated class hides d_Object's member of that name from whatever reaches it
// through the generated class: the program calls d_Object's public functions so, while the engine
// reaches d_Object's fields (and its private functions) as d_Object's own.
TEST(SchemaCheck, EveryPublicFunctionOfAnObjectIsReservedAndNoFieldIs)
{
    // The class's own declarations, one indentation step in; bodies of inline functions are deeper.
    const std::regex access("^\\s*(public|protected|private):");
    const std::regex function("^ {4}(?:(?:virtual|static)\\s+)*[\\w:<>]+[\\s*&]+(\\w+)\\s*\\(");
    const std::regex field("^ {4}(?:static\\s+)?[\\w:<>]+[\\s*&]+(\\w+);");
    int functions = 0, fields = 0;
    for (const char *header : {"d_Object.h", "oStreamable.h"}) {
        std::istringstream lines(readFile(std::string(TESSDB_INCLUDE_DIR) + "/" + header));
        std::string line;
        bool inClass = false, inPublic = false;
        while (std::getline(lines, line)) {
            std::smatch found;
            if (line.compare(0, 6, "class ") == 0 || line == "};") {
                inClass = line != "};";
                inPublic = false;
            } else if (!inClass) {
                continue;
            } else if (std::regex_search(line, found, access)) {
                inPublic = found[1] == "public";
            } else if (std::regex_search(line, found, function)) {
                EXPECT_EQ(SchemaCheck::isReserved(found[1]), inPublic) << found[1] << " in " << header;
                ++functions;
            } else if (std::regex_search(line, found, field)) {
                EXPECT_FALSE(SchemaCheck::isReserved(found[1])) << found[1] << " in " << header;
                ++fields;
            }
        }
    }
    EXPECT_GT(functions, 25);
    EXPECT_GT(fields, 8);
}

} // namespace
