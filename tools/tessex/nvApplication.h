// The explorer program: the one database it works with, and the screen that reports a failure.
#ifndef TESSEX_NVAPPLICATION_H
#define TESSEX_NVAPPLICATION_H

#include "d_Database.h"
#include "d_Error.h"
#include "shApplication.h"
#include "shMenu.h"

class nvApplication : public shApplication {
public:
    nvApplication();
    ~nvApplication();

    // Whether a database is open now.
    bool hasDatabase() const;
    // The error's text under the current screen, kept in view until a key is pressed.
    void showError(const d_Error &error);
    // A sub-menu's loop: draws its screen and hands each command key to command until that answers
    // false; a d_Error shows the error screen and leaves the menu.
    template <class Screen, class Command> void runMenu(shMenu &menu, Screen screen, Command command)
    {
        try {
            do
                screen();
            while (command(menu.getChoice()));
        } catch (const d_Error &error) {
            showError(error);
        }
    }

    // Open or closed; it stays open from one menu to the next.
    d_Database currentDatabase;
};

extern nvApplication application;

#endif
