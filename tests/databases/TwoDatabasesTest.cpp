#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "TempDir.h"

namespace {

// What a program run printed, with its status: 0 for a normal end.
std::string output(const ChildRun &run)
{
    return run.exitStatus == 0 ? run.output : "status " + std::to_string(run.exitStatus) + ": " + run.output;
}

// A directory holding a/alpha (customers 0 to 2) and b/beta (customers 500 to 504), each made by
// tesselc from the sample schema and filled by a program of its own.
class TwoDatabases : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *database : {"a/alpha", "b/beta"}) {
            std::filesystem::create_directory(dir.file(std::string(database, 1)));
            ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, database}, dir.path()).exitStatus, 0);
        }
        ASSERT_EQ(run({"fill", "a/alpha", "0", "3"}), "");
        ASSERT_EQ(run({"fill", "b/beta", "500", "5"}), "");
    }

    std::string run(const std::vector<std::string> &arguments, const TempDir *where = nullptr)
    {
        return output(runProgram(SCENARIO_PROGRAM, arguments, (where ? where : &dir)->path()));
    }

    // Another directory holding both databases as they are now.
    void copyDatabases(const TempDir &to)
    {
        std::filesystem::copy(dir.path(), to.path(), std::filesystem::copy_options::recursive);
    }

    TempDir dir;
};

const std::string alphaAsFilled = "a/alpha: customers 0(c0) 1(c1) 2(c2), count 3; first 0; invoice 0 for 0 with p0\n";
const std::string betaAsFilled =
    "b/beta: customers 500(c500) 501(c501) 502(c502) 503(c503) 504(c504), count 5; first 500; invoice 500 for 500 "
    "with p500\n";
const std::string alphaChanged =
    "a/alpha: customers 0(c0 changed) 1(c1) 2(c2), count 3; first 0; invoice 0 for 0 with p0 added; added 1\n";
const std::string betaChanged = "b/beta: customers 500(c500 changed) 501(c501) 502(c502) 503(c503) 504(c504), "
                                "count 5; first 500; invoice 500 for 500 with p500 added; added 501\n";

TEST_F(TwoDatabases, EachAnswersAndStoresItsOwnObjectsInEitherOrderAsIfItWereOpenAlone)
{
    // The same change made to each database alone.
    TempDir aloneDir;
    copyDatabases(aloneDir);
    ASSERT_EQ(run({"change", "a/alpha"}, &aloneDir), "");
    ASSERT_EQ(run({"change", "b/beta"}, &aloneDir), "");
    for (bool alphaFirst : {true, false}) {
        TempDir both;
        copyDatabases(both);
        std::string first = alphaFirst ? "a/alpha" : "b/beta", second = alphaFirst ? "b/beta" : "a/alpha";
        EXPECT_EQ(run({"both", first, second}, &both),
                  alphaFirst ? alphaAsFilled + betaAsFilled + alphaChanged + betaChanged
                             : betaAsFilled + alphaAsFilled + betaChanged + alphaChanged)
            << first;
        EXPECT_EQ(run({"alone", "a/alpha"}, &both), alphaChanged) << first;
        EXPECT_EQ(run({"alone", "b/beta"}, &both), betaChanged) << first;
        // The references stored name their objects by the bytes a database opened alone stores.
        for (const char *directory : {"a", "b"})
            EXPECT_EQ(differingFiles(both.file(directory), aloneDir.file(directory)), std::vector<std::string>())
                << first << ", " << directory;
    }
}

TEST_F(TwoDatabases, AReferenceToTheOtherDatabasesObjectIsRefusedByTheCommitUntilTheProgramMendsIt)
{
    // The commit stops at the object that holds the reference, naming both; what it wrote before
    // stays written, as after any commit that fails. A name is refused as it is bound.
    const std::string refusal = "d_Error 3600 Error on transaction commit <";
    const std::string stranger = "> of another database\n";
    EXPECT_EQ(run({"foreign", "a/alpha", "b/beta"}),
              "member: " + refusal + "Invoice 1,0,102,1>: it refers to <Customer 1,1,101,0" + stranger +
                  "member mended: committed\n"
                  "element: " + refusal + "oCollBlock 1,0,4,24>: it refers to <Product 1,1,103,0" + stranger +
                  "element mended: committed\n"
                  "name: d_Error 1015 The reference is invalid and the database cannot resolve it <Customer "
                  "1,1,101,0>: it names an object of another database\n"
                  "name refused: committed\n"
                  "invoices 0 for 0 with 1 products; 7 for 0 with 0 products; 8 for nobody with 0 products; "
                  "stranger unbound\n");
    EXPECT_EQ(run({"alone", "b/beta"}), betaAsFilled);
}

TEST_F(TwoDatabases, AnotherSpellingOfAnOpenDatabasesPathAttachesItAgain)
{
    std::filesystem::create_directory_symlink(dir.file("b"), dir.file("link"));
    std::vector<std::string> arguments = {"spellings", "b/beta"};
    std::string attached;
    for (const std::string &path : {std::string("./b/beta"), std::string("a/../b/beta"), dir.file("b/beta"),
                                    std::string("link/beta")}) {
        arguments.push_back(path);
        attached += path + ": b/beta, customers 5\n";
    }
    EXPECT_EQ(run(arguments), attached + "invoice 9 with p9\n");
}

} // namespace
