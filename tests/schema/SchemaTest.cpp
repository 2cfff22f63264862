// End to end through the real tesselc and programs compiled from the headers it writes: programs
// meet databases of another version of their schema, two classes that refer to each other are
// followed both ways whichever of them the schema defines first, and members named like the
// engine's fields of every object are what the program and the queries read.
#include <gtest/gtest.h>

#include <filesystem>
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
                                  "Shelf->oid->state = 6: poetry 6 pine 71 holds " + emma +
                                  "after commit: 1 of state 5, 2 books\n");
}

} // namespace
