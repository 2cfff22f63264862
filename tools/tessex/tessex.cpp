// The console explorer: opens a database, runs queries over its classes and shows the objects
// found, driven by single keys from the menus.
#include "console.h"
#include "nvMainMenu.h"
#include "oTessel.h"

namespace {

// Every unit of the program starts the engine with a root of its own, so the engine runs before
// the statics of any unit are built, whatever order they are built in.
oTessel tessexRoot;

} // namespace

int main()
{
    try {
        nvMainMenu menu;
    } catch (const shEndOfInput &) {
        // Nothing is left to ask for: the program ends as if the user had left it.
    }
    return 0;
}
