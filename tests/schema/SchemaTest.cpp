// End to end through the real tesselc and programs compiled from the headers it writes: programs
// meet databases of another version of their schema, two classes that refer to each other are
// followed both ways whichever of them the schema defines first, and names with digits are queried.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

const std::string cRefused =
    ": d_Error 1000 Local (client) class definition doesn't match to the server class definition\n";
const std::string cPerson = "person Ada 36\n";
const std::string cCustomer = "customer Mira Holt 32\n";

class SchemaPrograms : public ::testing::Test {
protected:
    ChildRun run(const std::string &program, const std::vector<std::string> &arguments)
    {
        return runProgram(program, arguments, dir.path());
    }
    // Creates the database at the path (directory and name) from the schema.
    void compile(const std::string &odl, const std::string &database)
    {
        std::filesystem::create_directories(dir.file(database).substr(0, dir.file(database).rfind('/')));
        ChildRun compiled = run(TESSELC_PATH, {odl, database});
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.output;
    }
    // The stock database made and filled with its two Item2 objects.
    void fillStock()
    {
        compile(ODL_DIR "/stock.odl", "stock/stock");
        EXPECT_EQ(run(STOCK_PROGRAM, {"fill", "stock/stock"}).output, "");
    }
    // What the program of the schema's variant prints when it fills or reads the database.
    std::string probe(const std::string &variant, const std::string &action, const std::string &database)
    {
        ChildRun probed = run(std::string(PROBES_DIR) + "/schema_probe_" + variant, {action, database});
        EXPECT_EQ(probed.exitStatus, 0) << variant << " " << action << ": " << probed.output;
        return probed.output;
    }

    TempDir dir;
};

TEST_F(SchemaPrograms, AProgramOfAnotherVersionOfTheSchemaIsRefusedTheChangedClassBothWays)
{
    compile(BUSINESS_ODL, "old/business");
    EXPECT_EQ(probe("original", "fill", "old/business"), "");
    for (const char *variant : {"added", "removed", "retyped"}) {
        EXPECT_EQ(probe(variant, "read", "old/business"), cPerson + "customer" + cRefused) << variant;
        EXPECT_EQ(probe(variant, "fill", "old/business"), "customer" + cRefused) << variant;
    }
    // What was refused was not written, and what was written reads as it was.
    EXPECT_EQ(probe("original", "read", "old/business"), cPerson + cCustomer);

    compile(ODL_DIR "/business-added.odl", "new/business");
    EXPECT_EQ(probe("added", "fill", "new/business"), "");
    EXPECT_EQ(probe("added", "read", "new/business"), cPerson + cCustomer);
    EXPECT_EQ(probe("original", "read", "new/business"), cPerson + "customer" + cRefused);
    EXPECT_EQ(probe("original", "fill", "new/business"), "customer" + cRefused);
}

TEST_F(SchemaPrograms, TwoClassesThatReferToEachOtherAreFollowedBothWaysWhicheverComesFirst)
{
    const struct {
        const char *cls, *path, *id;
    } paths[] = {{"Doc", "Doc->part->id = 2", "1"}, {"Part", "Part->doc->id = 1", "2"}};
    for (const char *odl : {"pair.odl", "pair-reversed.odl"}) {
        SCOPED_TRACE(odl);
        std::string database = std::string(odl, std::string(odl).find('.')) + "/pair";
        compile(std::string(ODL_DIR) + "/" + odl, database);
        EXPECT_EQ(run(PAIR_PROGRAM, {"fill", database}).output, "");
        // Counted by a later process, which opens the database afresh.
        EXPECT_EQ(run(PAIR_PROGRAM, {"count", database}).output, "Doc->part->id = 2: 1\nPart->doc->id = 1: 1\n");
        for (const auto &path : paths) {
            ChildRun shown = runProgramWithInput(TESSEX_PATH, dir.path(), "q" + database + "\nn" + path.cls + "\n" +
                                                                              path.path + "\nx ee");
            std::string object = "- DISPLAY OBJECT -\nClass: " + std::string(path.cls) + " - Size: 12\nid\t";
            std::string::size_type found = shown.output.find(object);
            ASSERT_NE(found, std::string::npos) << shown.output;
            EXPECT_EQ(shown.output.find("\t\t Value: " + std::string(path.id) + "\n", found),
                      shown.output.find("\t\t Value: ", found));
            EXPECT_EQ(shown.output.find("ERROR"), std::string::npos) << shown.output;
        }
    }
}

TEST_F(SchemaPrograms, AClassAndAMemberWithDigitsAreNamedInAPredicateOfAProgramAndOfTessex)
{
    fillStock();
    EXPECT_EQ(run(STOCK_PROGRAM, {"select", "stock/stock", "Item2.size2 = 7", "Item2->size2>7"}).output,
              "Item2.size2 = 7: 1 first 7 all 7\nItem2->size2>7: 1 first 8 all 8\n");
    ChildRun shown = runProgramWithInput(TESSEX_PATH, dir.path(), "qstock/stock\nnItem2\nItem2.size2 = 7\nx ee");
    std::string object = "- DISPLAY OBJECT -\nClass: Item2 - Size: 12\nsize2\t";
    std::string::size_type found = shown.output.find(object);
    ASSERT_NE(found, std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("\t\t Value: 7\n", found), shown.output.find("\t\t Value: ", found));
    EXPECT_EQ(shown.output.find("- DISPLAY OBJECT -", found + 1), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("ERROR"), std::string::npos) << shown.output;
}

TEST_F(SchemaPrograms, IntegerLiteralsReachEveryValueOfAnUnsignedLongAndNoFurther)
{
    fillStock();
    // Item2 7: code (unsigned long) 3000000000, balance (long) -1294967296, the same 32 bits;
    // Item2 8: code 5, balance 5.
    const char *const predicates[] = {"Item2.code = 3000000000", "Item2.code = 3000000000 + 0",
                                      "Item2.code > 2147483647", "Item2.balance = 3000000000",
                                      "Item2.balance < 3000000000", "Item2.code = 4294967296"};
    std::vector<std::string> arguments = {"select", "stock/stock"};
    arguments.insert(arguments.end(), std::begin(predicates), std::end(predicates));
    EXPECT_EQ(run(STOCK_PROGRAM, arguments).output,
              "Item2.code = 3000000000: 1 first 7 all 7\n"
              "Item2.code = 3000000000 + 0: 1 first 7 all 7\n"
              "Item2.code > 2147483647: 1 first 7 all 7\n"
              "Item2.balance = 3000000000: 0 first 0 all\n"
              "Item2.balance < 3000000000: 2 first 7 all 7 8\n"
              "Item2.code = 4294967296: d_Error 3200 Syntax error in query predicate. <4294967296> is larger "
              "than 4294967295.\n");
    ChildRun shown =
        runProgramWithInput(TESSEX_PATH, dir.path(), "qstock/stock\nnItem2\nItem2.code = 4294967296\nx ee");
    EXPECT_NE(shown.output.find("ERROR: Syntax error in query predicate. <4294967296> is larger than 4294967295."),
              std::string::npos)
        << shown.output;
}

} // namespace
