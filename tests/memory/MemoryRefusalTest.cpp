/*
 * Checks the whole output of each memory refusal scenario: one line per step, then the stored
 * customers. Each refused change raises 3300 and leaves the notes "short", and a refused commit
 * stores its changes only when run again.
 */
#include "ScenarioTest.h"

namespace {

class MemoryRefusal : public ::testing::TestWithParam<Scenario> {};

TEST_P(MemoryRefusal, EveryChangeThatFindsNoMemoryRaisesItAndNothingElseIsStored)
{
    expectScenario(GetParam());
}

// The line a step prints when memory is refused; literal concatenation joins it into each expected
// text.
#define NO_MEMORY "d_Error 3300 Cannot allocate memory\n"

// In "commit", the retried commit stores customer 1 recoded to 10 and the new customer 2, listed
// in slot order.
INSTANTIATE_TEST_SUITE_P(Scenarios, MemoryRefusal, ::testing::Values(
    Scenario{"change-new",
             "assign text: " NO_MEMORY
             "assign string: " NO_MEMORY
             "assign copy: " NO_MEMORY
             "assign number: " NO_MEMORY
             "append: " NO_MEMORY
             "join: " NO_MEMORY
             "read line: " NO_MEMORY
             "commit: committed\n"
             "customers: 1(short) 2(short)\n"},
    Scenario{"change-loaded",
             "assign text: " NO_MEMORY
             "assign string: " NO_MEMORY
             "assign copy: " NO_MEMORY
             "assign number: " NO_MEMORY
             "append: " NO_MEMORY
             "join: " NO_MEMORY
             "read line: " NO_MEMORY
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
    scenarioTestName);

} // namespace
