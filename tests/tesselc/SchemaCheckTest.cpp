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
        "class Address { attribute string street; };\n"
        "class Person { attribute Address home; attribute set<long> lucky; attribute list<timestamp> seen; };\n"
        "class Customer extends Person { attribute unsigned long code; relationship Person self; void bill(); };",
        "interface A { long f(in int x, out Unknown y); };",
        // A name is reserved only whole: the engine's prefixes and other letter cases are free.
        "class oArrays { attribute long State; attribute long d_Objects; attribute long tessdb_x; };",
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
    for (const char *name : {"oid", "state", "description", "mark_modified", "d_onDelete", "fromStream", "class",
                             "not", "co_await", "d_ULong", "db_errors", "oWholeCopy"})
        EXPECT_TRUE(SchemaCheck::isReserved(name)) << name;
}

} // namespace
