// What the schema tests' programs share: each runs the action its first argument names on the
// database at its second, in one transaction, and prints what its steps read or the errors that
// ended them.
#ifndef TESSDB_TESTS_PROGRAMMAIN_H
#define TESSDB_TESTS_PROGRAMMAIN_H

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tessdb.h"

// Runs the step; an error that ends it is printed as "<name>: d_Error <kind> <text>".
inline void step(const std::string &name, const std::function<void()> &body)
{
    try {
        body();
    } catch (const d_Error &error) {
        std::cout << name << ": d_Error " << error.get_kind() << " " << error.what() << "\n";
    }
}

// Commits the transaction as the step of that name: "<name>: committed", or the error.
inline void commitStep(const std::string &name, d_Transaction &transaction)
{
    step(name, [&] {
        transaction.commit();
        std::cout << name << ": committed\n";
    });
}

typedef std::map<std::string, std::function<void()>> Scenarios;

// `<program> <scenario> <database>`: start gets the database's path (to open and fill it), then the
// scenario runs, then end (to report what the database holds); an error that ends them is printed
// as the step "scenario". Status 2 for an unknown scenario or too few arguments.
inline int scenarioMain(int argc, char **argv, const Scenarios &scenarios,
                        const std::function<void(const char *path)> &start, const std::function<void()> &end)
{
    if (argc < 3 || !scenarios.count(argv[1]))
        return 2;
    step("scenario", [&] {
        start(argv[2]);
        scenarios.at(argv[1])();
        end();
    });
    return 0;
}

// An action takes the open database and the arguments behind its path.
typedef std::function<void(d_Database &, const std::vector<std::string> &)> ProgramAction;

// `<program> <action> <database> [argument ...]`: opens the database and runs the action in one
// transaction. Status 2 for an unknown action or too few arguments; 1 when an error ends the
// action, printed as "d_Error <kind> <text>".
inline int programMain(int argc, char **argv, const std::map<std::string, ProgramAction> &actions)
{
    if (argc < 3 || !actions.count(argv[1]))
        return 2;
    try {
        d_Database database;
        database.open(argv[2]);
        d_Transaction transaction;
        transaction.begin();
        actions.at(argv[1])(database, std::vector<std::string>(argv + 3, argv + argc));
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.get_kind() << " " << error.what() << "\n";
        return 1;
    }
    return 0;
}

#endif
