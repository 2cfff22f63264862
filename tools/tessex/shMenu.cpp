/*
 * Owns a toolbar on the heap; show passes it to the application to draw, and getChoice waits on
 * its keys.
 */
#include "shMenu.h"

#include "nvApplication.h"
#include "oTessel.h"

namespace {

oTessel menuRoot;

} // namespace

shMenu::shMenu(d_String title) : title(title), toolbar(new shToolBar()) {}

shMenu::~shMenu()
{
    delete toolbar;
}

void shMenu::show()
{
    application.showMenu(toolbar);
}

char shMenu::getChoice()
{
    return toolbar->waitKey();
}
