// The explorer's first menu: the way into the database and query menus, and out of the program.
#ifndef TESSEX_NVMAINMENU_H
#define TESSEX_NVMAINMENU_H

#include "shMenu.h"

class nvMainMenu : public shMenu {
public:
    // Runs the menu until the user leaves it.
    nvMainMenu();

    void run();
    void help();
};

#endif
