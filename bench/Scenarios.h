// The scenarios of the comparison, in the order of the table's rows, and the targets this engine
// is held to in each.
#ifndef TESSBENCH_SCENARIOS_H
#define TESSBENCH_SCENARIOS_H

#include <cstdint>
#include <vector>

// What a scenario asks of a system (see Workload).
enum class Action {
    create,
    count,
    load,
    modify,
    path,
    join,
    visitInOrder,
    visitAtRandom,
    countRepeatedly,
    sizeRepeatedly,
    countInTransactions,
    deleteInTransactions
};

// The database a scenario works on: every system makes one of each in every run (see Driver.h).
enum class Data { customers, invoices, smallExtent, namedCustomers };

struct Scenario {
    const char *name;
    Action action;
    // Runs in a new process that opens the database, the opening timed with the rest; otherwise in
    // a new process that has opened the database and read it once before the clock starts (see
    // Driver.h), creating in one that has opened the empty database.
    bool fresh;
    // The most this engine's time may be, as a multiple of the limit's and of the best SQLite
    // settings' time; 0 where no such target applies.
    double limitTarget;
    double sqliteTarget;

    Data data() const;
    // The calls or objects the scenario's time is spread over at size N: N, but for the commits
    // that delete one customer each, whose number stops at cDeletionsAtMost (deletionsAt): a
    // synced commit of SQLite's default setting takes a millisecond.
    uint32_t calls(uint32_t size) const;
    // Whether the limit has a loop of its own for the scenario (else it writes through the engine,
    // or, for the small extent, asks the engine as this engine does).
    bool hasLimit() const
    {
        return action != Action::create && action != Action::modify && action != Action::deleteInTransactions &&
               data() != Data::smallExtent;
    }
};

const std::vector<Scenario> &scenarios();

#endif
