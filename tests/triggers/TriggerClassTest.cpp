/*
 * Runs each scenario of the trigger_class program through expectScenario and compares its printed
 * output with the text listed here: extents of classes derived from Customer are refused, and
 * deleting a customer runs the trigger of the class it was built as.
 */
#include "ScenarioTest.h"

namespace {

class TriggerClass : public ::testing::TestWithParam<Scenario> {};

TEST_P(TriggerClass, ATriggerRunsForTheClassAnObjectIsBuiltAsAndEveryRefusalNamesTheClass)
{
    expectScenario(GetParam());
}

// The refusal printed when customer 1, already read as a Customer, is reached or deleted through
// d_Ref<CustomerT>; both steps expect this same text.
#define READ_AS_ANOTHER "d_Error 1016 The reference is null <Customer>, read as <CustomerT>\n"

INSTANTIATE_TEST_SUITE_P(Scenarios, TriggerClass, ::testing::Values(
    Scenario{"extents",
             "without members: d_Error 2200 The extent is invalid <CustomerT>: select the extent of <Customer> and "
             "reach its objects through d_Ref<CustomerT>\n"
             "with a member: d_Error 2200 The extent is invalid <MarkedCustomer>\n"
             "customers: 1 2\n"},
    // Customer 1 is deleted as the Customer it was read as, with no trigger of CustomerT.
    Scenario{"trigger-of-the-class-built",
             "read: 1\n"
             "reach: " READ_AS_ANOTHER
             "delete: " READ_AS_ANOTHER
             "CustomerT::d_onDelete 2\n"
             "CustomerT::d_onDelete 3\n"
             "commit: committed\n"
             "customers:\n"}),
    scenarioTestName);

} // namespace
