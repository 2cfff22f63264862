// A menu screen: a title and the toolbar of its commands.
#ifndef TESSEX_SHMENU_H
#define TESSEX_SHMENU_H

#include "shToolBar.h"

class shMenu {
public:
    explicit shMenu(d_String title);
    // Deletes the toolbar and its buttons.
    ~shMenu();

    shMenu(const shMenu &) = delete;
    shMenu &operator=(const shMenu &) = delete;

    // Clears the screen and draws the menu's header lines.
    void show();
    // The key of the enabled command the user picks.
    char getChoice();

    d_String title;
    shToolBar *toolbar;
};

#endif
