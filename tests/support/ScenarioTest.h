// What the tests of the scenario programs share: each runs one scenario of its program on a new
// database of the sample schema and compares all the program printed.
#ifndef TESSDB_TESTS_SCENARIOTEST_H
#define TESSDB_TESTS_SCENARIOTEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

struct Scenario {
    const char *name;
    const char *output;
};

// Runs the scenario of SCENARIO_PROGRAM on a database that tesselc makes from the sample schema in
// a new directory: the program ends normally and prints the output.
inline void expectScenario(const Scenario &scenario)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("database"));
    ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, "database/business"}, dir.path()).exitStatus, 0);
    ChildRun run = runProgram(SCENARIO_PROGRAM, {scenario.name, "database/business"}, dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, scenario.output);
}

// The scenario's name as a test name: its dashes made underscores.
inline std::string scenarioTestName(const ::testing::TestParamInfo<Scenario> &info)
{
    std::string name = info.param.name;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

#endif
