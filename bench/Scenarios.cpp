#include "Scenarios.h"

#include "Workload.h"

Data Scenario::data() const
{
    switch (action) {
    case Action::path:
    case Action::join:
    case Action::visitInOrder:
    case Action::visitAtRandom:
        return Data::invoices;
    case Action::countRepeatedly:
    case Action::sizeRepeatedly:
    case Action::countInTransactions:
        return Data::smallExtent;
    case Action::deleteInTransactions:
        return Data::namedCustomers;
    default:
        return Data::customers;
    }
}

uint32_t Scenario::calls(uint32_t size) const
{
    return action == Action::deleteInTransactions ? deletionsAt(size) : size;
}

const std::vector<Scenario> &scenarios()
{
    // The customers' scenarios in each database's order: the counts find the codes of the
    // updates run before them. Creating and every fresh process touch new memory, where a machine
    // whose page faults are dear counts most: there this engine is held to SQLite's best time. Only
    // counting has a target against the limit: a load's limit makes a flat object in memory touched
    // beforehand, a bound for comparison and for growth, not a time an engine that builds each
    // object with its specified string buffers can be held to.
    static const std::vector<Scenario> all = {
        {"create, commit", Action::create, false, 0, 1},
        {"count code = K", Action::count, false, 2, 0.3},
        {"select, load each", Action::load, false, 0, 0.7},
        {"load, modify, commit", Action::modify, false, 0, 0.8},
        {"path code = K", Action::path, false, 2, 0.3},
        {"navigate, slot order, JOIN", Action::join, false, 0, 0},
        {"navigate, slot order, keys", Action::visitInOrder, false, 0, 0.3},
        {"navigate, random order, keys", Action::visitAtRandom, false, 0, 0.3},
        {"reopen, count", Action::count, true, 2, 1},
        {"reopen, load each", Action::load, true, 0, 1},
        {"reopen, load, modify, commit", Action::modify, true, 0, 1},
        {"reopen, path", Action::path, true, 2, 1},
        {"reopen, navigate slot, JOIN", Action::join, true, 0, 1},
        {"reopen, navigate slot, keys", Action::visitInOrder, true, 0, 1},
        {"reopen, navigate random, keys", Action::visitAtRandom, true, 0, 1},
        // N calls on an extent of cSmallExtentSize customers: what a call costs beside the records it
        // reads, in one transaction and in a transaction each.
        {"count K x N, 10 objects", Action::countRepeatedly, false, 0, 0},
        {"cardinality x N, 10 objects", Action::sizeRepeatedly, false, 0, 0},
        {"begin, count K, commit x N", Action::countInTransactions, false, 0, 0},
        // Commits of one deletion each beside cNamedCustomerCount named customers, each customer
        // reached by its identifier (SQLite: its row id): a commit's cost for the names of what it
        // deletes must not grow with the names the database holds.
        {"delete one, commit x N, 10^4 names", Action::deleteInTransactions, false, 0, 0},
    };
    return all;
}
