#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

struct Scenario {
    const char *name;
    const char *output;
};

class MemoryRefusal : public ::testing::TestWithParam<Scenario> {};

TEST_P(MemoryRefusal, EveryChangeThatFindsNoMemoryRaisesItAndNothingElseIsStored)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("database"));
    ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, "database/business"}, dir.path()).exitStatus, 0);
    ChildRun run = runProgram(MEMORY_REFUSAL, {GetParam().name, "database/business"}, dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, GetParam().output);
}

#define NO_MEMORY "d_Error 3300 Cannot allocate memory\n"

INSTANTIATE_TEST_SUITE_P(Scenarios, MemoryRefusal, ::testing::Values(
    Scenario{"change-new",
             "assign text: " NO_MEMORY
             "assign string: " NO_MEMORY
             "append: " NO_MEMORY
             "commit: committed\n"
             "customers: 1(short) 2(short)\n"},
    Scenario{"change-loaded",
             "assign text: " NO_MEMORY
             "assign string: " NO_MEMORY
             "append: " NO_MEMORY
             "commit: committed\n"
             "customers: 1(short)\n"},
    Scenario{"add-product",
             "insert: " NO_MEMORY
             "commit: committed\n"
             "customers: 1(short)\n"},
    Scenario{"commit",
             "commit: " NO_MEMORY
             "again: committed\n"
             "customers: 10(short) 2(short)\n"}),
    [](const ::testing::TestParamInfo<Scenario> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace
