/*
 * Draws a menu screen by clearing the terminal and letting the toolbar write its lines.
 */
#include "shApplication.h"

#include "console.h"
#include "oTessel.h"
#include "shToolBar.h"

namespace {

oTessel shApplicationRoot;

} // namespace

shApplication::shApplication() : title(64, 64), version(64, 64), notice(64, 64) {}

shApplication::~shApplication() {}

void shApplication::showMenu(shToolBar *toolbar)
{
    clearScreen();
    toolbar->display();
}
