#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

// As a reader runs it: in a directory where tesselc made its database, again and again.
TEST(ReadmeTriggers, TheExamplePrintsWhatTheReadmeSaysOnEveryRun)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    ASSERT_EQ(runProgram(TESSELC_PATH, {TRIGGERS_ODL, "data/" TRIGGERS_DATABASE}, dir.path()).exitStatus, 0);
    for (int run = 1; run <= 3; ++run) {
        ChildRun ran = runProgram(TRIGGERS_PROGRAM, {}, dir.path());
        EXPECT_EQ(ran.exitStatus, 0) << "run " << run;
        EXPECT_EQ(ran.output, "Collected notes, edition 2\nLetters, edition 1\n0 books left\n") << "run " << run;
    }
}

} // namespace
