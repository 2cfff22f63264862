#include "Scenarios.h"

bool Scenario::onInvoices() const
{
    return action == Action::path || action == Action::join || action == Action::visitInOrder ||
           action == Action::visitAtRandom;
}

const std::vector<Scenario> &scenarios()
{
    // The customers' scenarios in each database's order: the counts find the codes of the
    // updates run before them.
    static const std::vector<Scenario> all = {
        {"create, commit", Action::create, false, 0, 0.8},
        {"count code = K", Action::count, false, 2, 0.3},
        {"select, load each", Action::load, false, 4, 0.7},
        {"load, modify, commit", Action::modify, false, 0, 0.8},
        {"path code = K", Action::path, false, 2, 0.3},
        {"navigate, slot order, JOIN", Action::join, false, 5, 0},
        {"navigate, slot order, keys", Action::visitInOrder, false, 5, 0.3},
        {"navigate, random order, keys", Action::visitAtRandom, false, 5, 0.3},
        {"reopen, count", Action::count, true, 2, 0.5},
        {"reopen, load each", Action::load, true, 4, 0.7},
        {"reopen, load, modify, commit", Action::modify, true, 0, 0.8},
        {"reopen, path", Action::path, true, 2, 0.3},
        {"reopen, navigate slot, JOIN", Action::join, true, 5, 0},
        {"reopen, navigate slot, keys", Action::visitInOrder, true, 5, 0.3},
        {"reopen, navigate random, keys", Action::visitAtRandom, true, 5, 0.3},
    };
    return all;
}
