// The menu that opens and closes the program's database.
#ifndef TESSEX_NVDATABASEMENU_H
#define TESSEX_NVDATABASEMENU_H

#include "shMenu.h"

class nvDatabaseMenu : public shMenu {
public:
    nvDatabaseMenu();

    // Runs the menu until the user leaves it or an error is reported.
    void run();
    void help();
    // Asks for a path and opens the database there; d_Error when it cannot be opened.
    void open();
    void close();

private:
    // The commands available with the database open, or with it closed.
    void setOpen(bool open);
};

#endif
