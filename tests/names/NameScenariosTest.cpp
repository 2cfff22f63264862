#include "ScenarioTest.h"

namespace {

class NameScenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(NameScenarios, ANameAnswersItsOwnObjectOrNothingWhateverFailsOrOverlaps)
{
    expectScenario(GetParam());
}

// What the names answer when every customer is as the start left it but those named here.
#define NAMES(c3, c5, c6, c9, rest) \
    "names: c0=0 c1=1 c2=2 c3=" c3 " c4=4 c5=" c5 " c6=" c6 " c7=7 c8=8 c9=" c9 " " rest "\n"

INSTANTIATE_TEST_SUITE_P(Scenarios, NameScenarios, ::testing::Values(
    // The slot of the deleted customer 5 is not freed while its name is stored: the new customer
    // takes another.
    Scenario{"deleted-then-trigger-refuses",
             "commit: d_Error 3502 Trigger d_afterUpdate() returned false\n"
             "taking: committed\n"
             NAMES("3", "5", "6", "9", "six=- new=- taker=50 t2name=-")},
    // A name bound to a customer that another commit deleted meanwhile is not stored.
    Scenario{"bind-then-other-deletes",
             "second: committed\n"
             "first: committed\n"
             "taking: committed\n"
             NAMES("3", "5", "-", "9", "six=- new=- taker=60 t2name=-")},
    // Each commit writes its own names, not a copy of the dictionary that undoes another's.
    Scenario{"bind-while-other-unbinds",
             "second: committed\n"
             "first: committed\n"
             "taking: committed\n"
             NAMES("3", "5", "6", "-", "six=- new=1 taker=90 t2name=-")},
    Scenario{"other-binds-then-abort",
             "second: committed\n"
             NAMES("3", "5", "6", "9", "six=- new=- taker=- t2name=42")},
    // The later deletion of customer 3 leaves the names of the customer in its slot alone.
    Scenario{"delete-in-a-slot-another-freed",
             "second: committed\n"
             "taking: committed\n"
             "first: committed\n"
             NAMES("-", "-", "6", "9", "six=- new=- taker=33 t2name=-")},
    Scenario{"delete-every-tenth",
             "filling: committed\n"
             "deleting: committed\n"
             "names of deleted customers unbound: 50\n"
             "names answering their own customers: 50\n"
             "looking: committed\n"
             NAMES("3", "5", "6", "9", "six=- new=- taker=- t2name=-")},
    // Memory refused at each point of a commit that deletes named customers, which is then run
    // again or given up: it raises 3300, and no name answers another customer.
    Scenario{"every-failure-point",
             "names of every round: each answers its own customer or none\n"
             NAMES("3", "5", "6", "9", "six=- new=- taker=- t2name=-")}),
    scenarioTestName);

} // namespace

namespace {

// What the commits of every failure point stored is read right by a later process.
TEST(NameScenarios, ALaterProcessFindsEveryNameOfTheFailedCommitsRight)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("database"));
    ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, "database/business"}, dir.path()).exitStatus, 0);
    ASSERT_EQ(runProgram(SCENARIO_PROGRAM, {"every-failure-point", "database/business"}, dir.path()).exitStatus, 0);
    ChildRun later = runProgram(SCENARIO_PROGRAM, {"check-rounds", "database/business"}, dir.path());
    EXPECT_EQ(later.exitStatus, 0);
    EXPECT_EQ(later.output, "names of every round: each answers its own customer or none\n"
                            "names: c0=0 c1=1 c2=2 c3=3 c4=4 c5=5 c6=6 c7=7 c8=8 c9=9 six=- new=- taker=- t2name=-\n");
}

} // namespace
