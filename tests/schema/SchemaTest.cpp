// End to end through the real tesselc and programs compiled from the headers it writes: programs
// meet databases of another version of their schema, two classes that refer to each other are
// followed both ways whichever of them the schema defines first, names with digits are queried,
// and members named like the engine's fields of every object are what the program and the queries
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

// What a program prints for a step that the engine refused for the stored class, read as the
// compiled class when that is another.
std::string refused(const std::string &step, const std::string &cls, const std::string &readAs = "")
{
    return step + ": d_Error 1000 Local (client) class definition doesn't match to the server class definition <" +
           cls + ">" + (readAs.empty() ? "" : ", read as <" + readAs + ">") + "\n";
}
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
    // What the program of the sample schema's variant prints when it fills or reads the database.
    std::string probe(const std::string &variant, const std::string &action, const std::string &database)
    {
        return runProbe("schema_probe_" + variant, action, database);
    }
    // The same for the program of a version of the shelf schema.
    std::string shelf(const std::string &version, const std::string &action, const std::string &database)
    {
        return runProbe("shelf_probe_" + version, action, database);
    }
    std::string runProbe(const std::string &program, const std::string &action, const std::string &database)
    {
        ChildRun probed = run(std::string(PROBES_DIR) + "/" + program, {action, database});
        EXPECT_EQ(probed.exitStatus, 0) << program << " " << action << ": " << probed.output;
        return probed.output;
    }

    TempDir dir;
};

TEST_F(SchemaPrograms, AProgramOfAnotherVersionOfTheSchemaIsRefusedTheChangedClassBothWays)
{
    compile(BUSINESS_ODL, "old/business");
    EXPECT_EQ(probe("original", "fill", "old/business"), "");
    for (const char *variant : {"added", "removed", "retyped"}) {
        EXPECT_EQ(probe(variant, "read", "old/business"), cPerson + refused("customer", "Customer")) << variant;
        EXPECT_EQ(probe(variant, "fill", "old/business"), refused("customer", "Customer")) << variant;
    }
    // What was refused was not written, and what was written reads as it was.
    EXPECT_EQ(probe("original", "read", "old/business"), cPerson + cCustomer);

    compile(ODL_DIR "/business-added.odl", "new/business");
    EXPECT_EQ(probe("added", "fill", "new/business"), "");
    EXPECT_EQ(probe("added", "read", "new/business"), cPerson + cCustomer);
    EXPECT_EQ(probe("original", "read", "new/business"), cPerson + refused("customer", "Customer"));
    EXPECT_EQ(probe("original", "fill", "new/business"), refused("customer", "Customer"));
}

// A version of the shelf schema whose classes keep their sizes, and the classes its change reaches:
// the changed class, the classes derived from it and those that embed it.
struct ShelfVersion {
    const char *name;
    std::vector<std::string> refusedClasses;
};

// What a program of a version prints for each class of the shelf schema: the refusal of a class the
// other version changed, else what its step prints on success.
std::string shelfSteps(const ShelfVersion &version, const std::vector<std::string> &printedOnSuccess)
{
    const char *const classes[] = {"Place", "Item", "Book", "Note"};
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        std::string step = classes[i];
        step[0] = char(step[0] - 'A' + 'a');
        bool refusedClass = std::find(version.refusedClasses.begin(), version.refusedClasses.end(), classes[i]) !=
                            version.refusedClasses.end();
        text += refusedClass ? refused(step, classes[i]) : printedOnSuccess[i];
    }
    return text;
}

TEST_F(SchemaPrograms, AMemberChangeThatKeepsTheClassSizeIsRefusedBothWaysAndMovesNoByte)
{
    const ShelfVersion versions[] = {
        {"padded", {"Item", "Book"}},           // a long in the padding behind a double
        {"booleans", {"Book"}},                 // a boolean behind another
        {"swapped", {"Place", "Item", "Book"}}, // two shorts of the embedded Place swapped
        {"renamed", {"Item", "Book"}},          // a member renamed in Book's base
        {"retyped", {"Book"}},                  // a short made unsigned
    };
    const std::string original = "place 3 12\n"
                                 "item Dune 9.5 1 3 12\n"
                                 "book Dune 9.5 1 3 12 1 1965\n"
                                 "note return by Friday\n";
    const std::vector<std::string> readByVersion = {"place ok\n", "item ok\n", "book ok\n", "note ok\n"};
    // A fill prints nothing for a class it is not refused, whichever program fills.
    const std::vector<std::string> filled(4, "");
    compile(ODL_DIR "/shelf.odl", "original/shelf");
    EXPECT_EQ(shelf("original", "fill", "original/shelf"), "");
    EXPECT_EQ(shelf("original", "read", "original/shelf"), original);
    // An application class derived from Book without members of its own takes Book's key.
    EXPECT_EQ(shelf("original", "fill-derived", "original/shelf"), "");
    EXPECT_EQ(shelf("original", "read-derived", "original/shelf"), "derived Dune 9.5 1 3 12 1 1999\n");
    // A book reached through a collection and by its name.
    EXPECT_EQ(shelf("original", "fill-links", "original/shelf"), "");
    const std::string links = "listed Dune 9.5 1 3 12 1 1965\nnamed Dune 9.5 1 3 12 1 1965\n";
    EXPECT_EQ(shelf("original", "links", "original/shelf"), links);
    for (const ShelfVersion &version : versions) {
        SCOPED_TRACE(version.name);
        EXPECT_EQ(shelf(version.name, "read", "original/shelf"), shelfSteps(version, readByVersion));
        EXPECT_EQ(shelf(version.name, "links", "original/shelf"), refused("listed", "Book") + refused("named", "Book"));
        EXPECT_EQ(shelf(version.name, "fill", "original/shelf"), shelfSteps(version, filled));

        std::string own = std::string(version.name) + "/shelf";
        compile(std::string(ODL_DIR) + "/shelf-" + version.name + ".odl", own);
        EXPECT_EQ(shelf(version.name, "fill", own), "");
        EXPECT_EQ(shelf(version.name, "read", own), shelfSteps({"", {}}, readByVersion));
        EXPECT_EQ(shelf("original", "read", own),
                  shelfSteps(version, {"place 0 0\n", "item  0 0 0 0\n", "book  0 0 0 0 0 0\n", "note \n"}));
        EXPECT_EQ(shelf("original", "fill", own), shelfSteps(version, filled));
    }
    // Whatever the other versions were refused or allowed, the original reads what it wrote.
    EXPECT_EQ(shelf("original", "read", "original/shelf"), original);
    EXPECT_EQ(shelf("original", "links", "original/shelf"), links);
}

// A stored class changed under the program names the class alone (above); an object taken for one
// of another class names both, the program's class too.
TEST_F(SchemaPrograms, AnObjectTakenForAnotherClassIsRefusedNamingBothClasses)
{
    compile(ODL_DIR "/shelf.odl", "original/shelf");
    EXPECT_EQ(shelf("original", "fill", "original/shelf"), "");
    EXPECT_EQ(shelf("original", "fill-links", "original/shelf"), "");
    EXPECT_EQ(shelf("original", "mistyped", "original/shelf"),
              refused("named", "Book", "Note") + refused("found", "Book", "Item") + refused("listed", "Book", "Place") +
                  refused("made", "Book", "Note"));
}

// A backup copied onto the files of a database that a program holds open, as cp or rsync --inplace
// does, smaller or larger than the files the program mapped, or of as many customers with a
// shorter data file: the files keep their identity, and the program's next read, a load through a
// reference kept from before or a query, finds that they are not the ones it opened any more,
// where reading the cut files would end it with a signal.
TEST_F(SchemaPrograms, AQueryOnFilesReplacedUnderTheProgramSaysSo)
{
    const std::string replaced = ": d_Error 3100 Cannot open the database <held/business>: its files were replaced "
                                 "while it was open\n";
    const struct {
        int backup, held;
        const char *heldNotes;
    } cases[] = {{3, 2003, ""}, {2003, 3, ""}, {2003, 2003, "notes that make the held data file the longer"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.backup) + " customers over " + std::to_string(c.held));
        std::filesystem::remove_all(dir.file("backup"));
        std::filesystem::remove_all(dir.file("held"));
        compile(BUSINESS_ODL, "backup/business");
        EXPECT_EQ(run(RESTORE_PROGRAM, {"fill", "backup/business", std::to_string(c.backup)}).output, "");
        compile(BUSINESS_ODL, "held/business");
        EXPECT_EQ(run(RESTORE_PROGRAM, {"fill", "held/business", std::to_string(c.held), c.heldNotes}).output, "");
        ChildRun restored = run(RESTORE_PROGRAM, {"restore", "held/business", "backup"});
        EXPECT_EQ(restored.exitStatus, 0);
        EXPECT_EQ(restored.output, "count " + std::to_string(c.held) + "\nselect 0 1\nfirst 1\n" + "kept" + replaced +
                                       "count" + replaced + "select" + replaced + "first" + replaced);
    }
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

TEST_F(SchemaPrograms, MembersNamedLikeTheEnginesFieldsStoreQueryAndNavigate)
{
    compile(ODL_DIR "/names.odl", "names/names");
    const std::string dune = "Dune 3 dune.png 41 7 1 2 on fiction\n";
    const std::string emma = "Emma 6 emma.png 42 8 0 5 on poetry\n";
    const std::string gone = "Gone 4 gone.png 43 9 0 0 on poetry\n";
    EXPECT_EQ(run(NAMES_PROGRAM, {"fill", "names/names"}).output, "before commit: " + emma);
    ChildRun checked = run(NAMES_PROGRAM, {"check", "names/names"});
    EXPECT_EQ(checked.exitStatus, 0);
    EXPECT_EQ(checked.output, "Book.description = 'Dune': " + dune + "Book.state = 6: " + emma +
                                  "Book.image = 'emma.png': " + emma + "Book.transaction = 41: " + dune +
                                  "Book.oid = 8: " + emma + "Book.pinned: " + dune + "Book.outTrans = 5: " + emma +
                                  "Book->shelf->state = 9: " + dune + "Book->shelf->oid->oid = 8: " + emma +
                                  "Book->shelf->oid->oid = 8: " + gone +
                                  "Shelf.description = 'poetry': poetry 6 pine 71 holds " + emma +
                                  "Shelf.state = 9: fiction 9 oak 70 holds " + dune +
                                  "Shelf.image = 'pine': poetry 6 pine 71 holds " + emma +
                                  "Shelf.transaction = 70: fiction 9 oak 70 holds " + dune +
                                  "Shelf->oid->state = 6: poetry 6 pine 71 holds " + emma);
    EXPECT_EQ(run(NAMES_PROGRAM, {"count", "names/names"}).output, "after commit: 1 of state 5, 2 books\n");
}

} // namespace
