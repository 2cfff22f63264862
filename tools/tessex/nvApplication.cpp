/*
 * Holds the explorer's one program object, which the menus share: its describing texts, the test
 * for an open database, and the error screen.
 */
#include "nvApplication.h"

#include <iostream>

#include "console.h"
#include "oTessel.h"

namespace {

oTessel nvApplicationRoot;

} // namespace

nvApplication application;

nvApplication::nvApplication()
{
    version = "1.0.5b";
    title = "tessex, the tessdb console explorer";
    notice = "Opens a database, runs queries over its classes and shows the objects found.";
}

nvApplication::~nvApplication() {}

bool nvApplication::hasDatabase() const
{
    // A database counts as open while its name is not empty.
    return currentDatabase.getName().length() > 0;
}

void nvApplication::showError(const d_Error &error)
{
    std::cout << std::endl << std::endl << "ERROR: " << error.what() << std::endl;
    waitAnyKey();
}
