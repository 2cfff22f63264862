/*
 * Runs the built tesselc and the road test program as separate processes, each in its own
 * temporary directory. The tests follow a schema from ODL to stored data, and check that a second
 * compile leaves an existing database byte for byte unchanged. They open the catalogue to check
 * class order, ids, offsets and member types, and check each refused schema or path for its last
 * output line and for files left behind. Paths given to the programs are relative to the temporary
 * directory, where the generated headers are also written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"
#include "tessdb.h"

namespace {

// True when the text is at least as long as the tail and its last characters equal it.
bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> filesIn(const std::string &directory)
{
    std::map<std::string, std::string> files;
    // Reads only the directory's own entries, not subdirectories, each as raw bytes.
    for (const auto &entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class SchemaBackEnd : public ::testing::Test {
protected:
    ChildRun run(const std::string &program, const std::vector<std::string> &arguments)
    {
        // Uses the temporary directory as the working directory, so relative database paths and
        // generated headers stay inside it.
        return runProgram(program, arguments, dir.path());
    }
    ChildRun tesselc(const std::string &source, const std::string &database)
    {
        // Writes the source in binary mode so its bytes reach the compiler unchanged, then
        // compiles it into the given database.
        std::ofstream(dir.file("schema.odl"), std::ios::binary) << source;
        return run(TESSELC_PATH, {"schema.odl", database});
    }
    TempDir dir;
};

TEST_F(SchemaBackEnd, TheRoadRunsFromOdlToData)
{
    // The database's directory is created first, because the compiler refuses a path whose
    // directory is missing.
    std::filesystem::create_directory(dir.file("db"));
    ChildRun compiled = run(TESSELC_PATH, {ROAD_ODL, "db/road"});
    ASSERT_EQ(compiled.exitStatus, 0) << compiled.output;
    EXPECT_TRUE(endsWith(compiled.output, "  Generating database header file <road.h>\n"));
    // fill stores objects and prints nothing. check reads them back and prints the values expected
    // below.
    ChildRun filled = run(ROAD_PROGRAM, {"fill", "db/road"});
    EXPECT_EQ(filled.exitStatus, 0);
    EXPECT_EQ(filled.output, "");
    ChildRun checked = run(ROAD_PROGRAM, {"check", "db/road"});
    EXPECT_EQ(checked.exitStatus, 0);
    EXPECT_EQ(checked.output, "-2 -70000 4000000000 65000 1.5 2.25 1 200 q root 2026-12-17 12:00 1798000000 1h\n"
                              "note first\n"
                              "note second\n"
                              "root is its own parent: 1\n"
                              "child child of root\n"
                              "kit 1 owned by Olga under root\n"
                              "kit 2 owned by Olga under root\n");
}

TEST_F(SchemaBackEnd, ASecondRunLeavesTheFilledDatabaseAsItIs)
{
    std::filesystem::create_directory(dir.file("db"));
    ASSERT_EQ(run(TESSELC_PATH, {ROAD_ODL, "db/road"}).exitStatus, 0);
    ASSERT_EQ(run(ROAD_PROGRAM, {"fill", "db/road"}).exitStatus, 0);
    // Snapshot of the filled database. Removing road.h shows that the second run writes the
    // headers again before it reports the database.
    std::map<std::string, std::string> filled = filesIn(dir.file("db"));
    std::filesystem::remove(dir.file("road.h"));

    ChildRun again = run(TESSELC_PATH, {ROAD_ODL, "db/road"});
    // The refusal comes after header generation, with status 1. The database files must compare
    // equal to the snapshot and still pass check.
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(endsWith(again.output, "  Generating database header file <road.h>\n"
                                       "Database error: Database already exist\n"))
        << again.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("road.h")));
    // Compared whole, since a listing of megabytes of bytes would say nothing more.
    EXPECT_TRUE(filesIn(dir.file("db")) == filled);
    EXPECT_EQ(run(ROAD_PROGRAM, {"check", "db/road"}).exitStatus, 0);

    // Replacing it takes removing it first.
    std::filesystem::remove_all(dir.file("db"));
    std::filesystem::create_directory(dir.file("db"));
    EXPECT_EQ(run(TESSELC_PATH, {ROAD_ODL, "db/road"}).exitStatus, 0);
}

TEST_F(SchemaBackEnd, ClassesAreRegisteredInOdlOrderWithTheirMembers)
{
    std::filesystem::create_directory(dir.file("db"));
    ASSERT_EQ(run(TESSELC_PATH, {ROAD_ODL, "db/road"}).exitStatus, 0);
    // The inner block ends the database's lifetime before oTessel::deinit runs.
    oTessel::init();
    {
        d_Database database;
        database.open(dir.file("db/road").c_str());
        oDomain *domain = database.getDomain();
        EXPECT_STREQ(domain->getName(), "road");
        // The road schema has three classes. The first two are expected to get ids 100 and 101 in
        // ODL order, with kit deriving from part.
        ASSERT_EQ(domain->getCount(), 3u);
        oInterface *part = domain->getInterface(0);
        oInterface *kit = domain->getInterface(1);
        EXPECT_EQ(part->getId(), 100);
        EXPECT_EQ(kit->getId(), 101);
        ASSERT_EQ(kit->bases.getCount(), 1u);
        EXPECT_EQ(kit->bases[0], part);
        // The derived class adds no second persistent-object part.
        EXPECT_EQ(kit->searchMember("owner")->mOffset, part->getMemorySize());
        // The derived class's stream is expected to exceed the base's by 12 bytes.
        EXPECT_EQ(kit->getStreamSize(), part->getStreamSize() + 12);
        // Each member name of part with the type the catalogue should record, in declaration
        // order.
        const struct {
            const char *name;
            oMember::types type;
        } members[] = {{"s", oMember::tShort},     {"l", oMember::tLong},      {"ul", oMember::tULong},
                       {"us", oMember::tUShort},   {"f", oMember::tFloat},     {"d", oMember::tDouble},
                       {"b", oMember::tBoolean},   {"o", oMember::tOctet},     {"c", oMember::tChar},
                       {"text", oMember::tString}, {"when", oMember::tString}, {"at", oMember::tString},
                       {"stamp", oMember::tULong}, {"span", oMember::tString}, {"notes", oMember::tObject},
                       {"parent", oMember::tRef},  {"children", oMember::tObject}};
        ASSERT_EQ(part->members.getCount(), 17u);
        for (uint32_t i = 0; i < 17; ++i) {
            EXPECT_STREQ(part->members[i]->getName(), members[i].name);
            EXPECT_EQ(part->members[i]->getType(), members[i].type) << members[i].name;
        }
        // A collection member is stored as an object whose class is d_Varray.
        EXPECT_STREQ(part->searchMember("notes")->typeClass->getName(), "d_Varray");
        // searchMember gives nullptr for a name part does not have as a member.
        EXPECT_EQ(part->searchMember("total"), nullptr);
    }
    oTessel::deinit();
}

TEST_F(SchemaBackEnd, FailuresAreReportedWithStatusOneAndNoDatabase)
{
    // Fixtures for the path failures: "plain" is a file, not a directory, and "other" already
    // holds the catalogue of another database.
    std::ofstream(dir.file("plain")) << "a file, not a directory";
    std::filesystem::create_directory(dir.file("other"));
    std::ofstream(dir.file("other/old.rdd")) << "the catalogue of another database";
    // One character more than a class's files may have for a stem.
    const std::string longName(252, 'L');
    const struct {
        std::string source;
        std::string database;
        std::string lastLine;
    } cases[] = {
        {"class B extends A {};\nclass A {};", "shop", "ERROR: Base class A of class B not found.\n"},
        {"class A {};\nclass B extends C {};", "shop", "ERROR: Base class C of class B not found.\n"},
        {"class B extends B {};", "shop", "ERROR: Base class B of class B not found.\n"},
        {"", "shop", "Database error: Cannot create the database <shop>: The schema has no classes\n"},
        {"class A { attribute long x; };", "plain/shop",
         "Database error: Cannot create the database <plain/shop>: Not a directory\n"},
        {"class A { attribute long x; };", "missing/shop",
         "Database error: Cannot create the database <missing/shop>: No such file or directory\n"},
        {"class A { attribute long x; };", "other/shop",
         "Database error: Cannot create the database <other/shop>: The directory holds another database\n"},
        {"class A {}; class " + longName + " {};", "shop",
         "Database error: Cannot create the database <shop>: File name too long <" + longName + ">\n"},
    };
    for (const auto &c : cases) {
        ChildRun compiled = tesselc(c.source, c.database);
        EXPECT_EQ(compiled.exitStatus, 1) << c.source;
        EXPECT_TRUE(endsWith(compiled.output, c.lastLine)) << compiled.output;
        // No failing case leaves a catalogue, system file or class file in the working directory.
        EXPECT_FALSE(std::filesystem::exists(dir.file("shop.rdd")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("System.erd")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("A.erd")));
    }
    // The foreign database's directory still holds only its original file.
    EXPECT_EQ(filesIn(dir.file("other")).size(), 1u);
}

// The system's own reason, from the call that failed, follows the database's path.
TEST_F(SchemaBackEnd, ADirectoryThatCannotBeWrittenIsReportedAsSuch)
{
    std::ofstream(dir.file("schema.odl")) << "class A { attribute long x; };";
    std::filesystem::create_directory(dir.file("locked"));
    // Gives the owner read and search permission but no write permission.
    std::filesystem::permissions(dir.file("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root may write anywhere: the compiler runs as an ordinary user then, beside its headers.
    if (geteuid() == 0)
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // If this process cannot run the compiler as another user, the test is skipped instead of
    // failed.
    ChildRun compiled = runProgramUnprivileged(TESSELC_PATH, {"schema.odl", "locked/shop"}, dir.path());
    if (compiled.exitStatus == cCannotSwitch)
        GTEST_SKIP() << "this process cannot run a program as another user";
    EXPECT_EQ(compiled.exitStatus, 1);
    EXPECT_TRUE(
        endsWith(compiled.output, "Database error: Cannot create the database <locked/shop>: Permission denied\n"))
        << compiled.output;
    // The failed creation leaves nothing in the locked directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("locked")));
}

} // namespace
