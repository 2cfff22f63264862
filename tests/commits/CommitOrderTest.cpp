#include "ScenarioTest.h"

namespace {

class CommitOrder : public ::testing::TestWithParam<Scenario> {};

TEST_P(CommitOrder, EachCommitWritesWhatItsTransactionAskedAndNothingOfAnother)
{
    expectScenario(GetParam());
}

// The refusal of a commit that would write an object whose slot another transaction freed.
#define LOST(slot)                                                                                                     \
    "d_Error 2101 The object is already locked in exclusive mode <Customer 1,0,101," #slot ">: another transaction "   \
    "deleted it\n"

// What a trigger that ends the transaction running it raises, or meets.
#define ENDING "a trigger cannot end the transaction that runs it\n"
#define DESTROYED "a trigger destroyed the transaction that ran it\n"
// A commit that finds the disk full (here, a file that may grow no more) with the system's reason.
#define FULL_DISK "d_Error 3600 Error on transaction commit: File too large\n"

INSTANTIATE_TEST_SUITE_P(Scenarios, CommitOrder, ::testing::Values(
    // The new objects take slots of their own, not customer 3's, which stays deleted.
    Scenario{"new-after-failed-commit",
             "full disk: " FULL_DISK
             "reached through the pointer's reference: 78\n"
             "again: committed\n"
             "customers: 0 1 2 4 5 6 7 8 9(nine) 77(seventy-seven) 78(seventy-eight)\n"},
    Scenario{"full-disk-after-a-refused-open",
             "open: d_Error 3100 Cannot open the database <missing/shop>: no such database\n"
             "full disk: " FULL_DISK
             "again: committed\n"
             "customers: 0 1 2 3 4 5 6 7 8 9(nine) 100(hundred)\n"},
    Scenario{"new-in-a-trigger-after-a-free",
             "founding: committed\n"
             "customers: 0 1 2 4 5 6 7 8 9(nine) 50(fifty) 51(fifty-one)\n"},
    Scenario{"retry-over-a-taken-slot",
             "first, full disk: " FULL_DISK
             "second: committed\n"
             "third: committed\n"
             "first again: " LOST(10)
             "customers: 0 1 2 3 4 5 6 7 8 9(nine) 5000(five thousand)\n"},
    // Refused before anything is written: customer 1, listed first, keeps its code.
    Scenario{"change-over-a-freed-slot",
             "second: committed\n"
             "first: " LOST(3)
             "last: committed\n"
             "customers: 0 1 2 7000(seven thousand) 4 5 6 7 8 9(nine)\n"},
    Scenario{"change-over-a-taken-slot",
             "second: committed\n"
             "third: committed\n"
             "first: " LOST(3)
             "last: committed\n"
             "customers: 0 1 2 6000(six thousand) 4 5 6 7 8 9(nine) 7000(seven thousand)\n"},
    // A slot never freed: the later commit wins.
    Scenario{"both-change",
             "second: committed\n"
             "third: committed\n"
             "first: committed\n"
             "customers: 0 1 2 333(mine) 4 5 6 7 8 9(nine) 6000(six thousand)\n"},
    // Deleted already: the later deletion leaves the slot's new object alone.
    Scenario{"both-delete",
             "second: committed\n"
             "third: committed\n"
             "first: committed\n"
             "customers: 0 1 2 6000(six thousand) 4 5 6 7 8 9(nine)\n"},
    Scenario{"delete-unread",
             "refusing: d_Error 3503 Trigger d_onDelete() returned false\n"
             "untyped: d_Error 1015 The reference is invalid and the database cannot resolve it <Customer>: delete it "
             "through a d_Ref<Customer>\n"
             "deleting: committed\n"
             "customers: 3 4 6 7 8\n"},
    // Customer 2's trigger acts on the new customer 20 and on customer 1, which the commit wrote
    // before it: what it does is written, or refused.
    Scenario{"trigger-deletes-a-written-object",
             "commit: committed\n"
             "customers: 0 12 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"trigger-renames-a-written-object",
             "commit: committed\n"
             "customers: 0 11(renamed) 12 3 4 5 6 7 8 9(nine) 20(new renamed)\n"},
    // Dealt with by the state its trigger leaves it in.
    Scenario{"trigger-deletes-its-own-object",
             "commit: committed\n"
             "customers: 0 11 3 4 5 6 7 8 9(nine) 20\n"},
    Scenario{"trigger-aborts-its-commit",
             "commit: d_Error 3600 Error on transaction commit: a trigger cannot end the transaction whose commit "
             "runs it\n"
             "customers: 0 11 2 3 4 5 6 7 8 9(nine) 20\n"},
    Scenario{"trigger-destroys-its-transaction",
             "commit: d_Error 3600 Error on transaction commit: a trigger destroyed the transaction whose commit ran "
             "it\n"
             "customers: 0 11 2 3 4 5 6 7 8 9(nine) 20\n"},
    // Another commit could free the slot of customer 3, which the running commit writes later.
    Scenario{"trigger-commits-another-transaction",
             "own: d_Error 3600 Error on transaction commit: another transaction's commit is running its triggers\n"
             "commit: committed\n"
             "customers: 0 11 12 13 4 5 6 7 8 9(nine) 20\n"},
    // The slot that the failed commit freed is named by the stale customer 3 that T1 lists.
    Scenario{"new-after-another-failed-commit",
             "second: d_Error 3502 Trigger d_afterUpdate() returned false\n"
             "new: 77\n"
             "first: committed\n"
             "customers: 0 1 2 4 5 6 7 8 9(nine) 77(seventy-seven)\n"},
    Scenario{"cascade-to-itself",
             "naming: committed\n"
             "deleting: committed\n"
             "customers: 0 1 2 3 6 7 8 9(nine)\n"},
    Scenario{"refused-cascade-to-itself",
             "naming: committed\n"
             "cascade: d_Error 3503 Trigger d_onDelete() returned false\n"
             "deleting: committed\n"
             "customers: 0 1 2 3 4(twin) 6 7 8 9(nine)\n"},
    // The new customer takes the slot of the deleted one, whose name went with it; a reference
    // kept finds no object, then the new one.
    Scenario{"name-of-a-deleted-object",
             "deleting: committed\n"
             "kept: d_Error 1016 The reference is null\n"
             "kept: committed\n"
             "taking: committed\n"
             "kept after: 99\n"
             "kept after: committed\n"
             "lookup: d_Error 1005 Element not found\n"
             "looking: committed\n"
             "customers: 0 1 2 3 4 5 6 7 8 99(taker)\n"},
    // The deletion is the committing transaction's, not the active one's that aborts afterwards.
    Scenario{"trigger-acts-for-its-own-commit",
             "mine: committed\n"
             "customers: 0 1(renamed) 2 4 5 6 7 8 9(nine)\n"},
    // A commit of its own transaction from a trigger does nothing: no commit within the commit.
    Scenario{"trigger-commits-its-own-transaction",
             "commit: committed\n"
             "customers: 0 11 12 3 4 5 6 7 8 9(nine) 20\n"},
    // A trigger run by delete_object or mark_modified cannot end its transaction; one that
    // destroys it takes its objects with it.
    Scenario{"delete-trigger-aborts",
             "delete: d_Error 3503 Trigger d_onDelete() returned false: " ENDING
             "commit: committed\n"
             "customers: 0 11 2 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"delete-trigger-commits",
             "delete: d_Error 3503 Trigger d_onDelete() returned false: " ENDING
             "commit: committed\n"
             "customers: 0 11 2 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"delete-trigger-destroys",
             "delete: d_Error 3503 Trigger d_onDelete() returned false: " DESTROYED
             "customers: 0 1 2 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"update-trigger-aborts",
             "change: d_Error 3501 Trigger d_beforeUpdate() returned false: " ENDING
             "commit: committed\n"
             "customers: 0 11 2 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"update-trigger-destroys",
             "change: d_Error 3501 Trigger d_beforeUpdate() returned false: " DESTROYED
             "customers: 0 1 2 3 4 5 6 7 8 9(nine)\n"},
    // Nor a d_activate, run as a reference loads its object.
    Scenario{"load-trigger-aborts",
             "load: d_Error 1016 The reference is null: " ENDING
             "commit: committed\n"
             "customers: 0 11 2 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"load-trigger-destroys",
             "load: d_Error 1016 The reference is null: " DESTROYED
             "customers: 0 1 2 3 4 5 6 7 8 9(nine)\n"},
    // Each trigger runs once per run of the commit, and a run again calls every one again.
    Scenario{"triggers-change-each-other",
             "commit: committed\n"
             "ages: 1 1\n"
             "customers: 0 11 12 3 4 5 6 7 8 9(nine)\n"},
    Scenario{"retried-commit-calls-every-trigger",
             "trigger 11\ntrigger 12\ntrigger 13\n"
             "commit: d_Error 3502 Trigger d_afterUpdate() returned false\n"
             "trigger 11\ntrigger 12\ntrigger 13\n"
             "again: committed\n"
             "customers: 0 11 12 13 4 5 6 7 8 9(nine)\n"},
    // The names of customers that a trigger deletes go with them, also of one written before.
    Scenario{"trigger-deletes-named-objects",
             "naming: committed\n"
             "commit: committed\n"
             "taking: committed\n"
             "one: d_Error 1005 Element not found\n"
             "nine: d_Error 1005 Element not found\n"
             "looking: committed\n"
             "customers: 0 98(taker) 12 3 4 5 6 7 8 99(taker) 20\n"}),
    scenarioTestName);

} // namespace
