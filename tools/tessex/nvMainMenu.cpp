/*
 * Builds the first menu; its constructor runs the loop, so constructing it returns only when the
 * user exits. Each database or query choice builds a fresh sub-menu, runs it and drops it, so a
 * sub-menu's state lasts for one visit. Only the program's database carries over from one menu to
 * the next.
 */
#include "nvMainMenu.h"

#include <iostream>

#include "console.h"
#include "nvApplication.h"
#include "nvDatabaseMenu.h"
#include "nvQueryMenu.h"
#include "oTessel.h"

namespace {

oTessel mainMenuRoot;

} // namespace

nvMainMenu::nvMainMenu() : shMenu(d_String("MainMenu"))
{
    toolbar->add(shButton(d_String("[D]atabase"), 'd', true));
    toolbar->add(shButton(d_String("[Q]uery"), 'q', true));
    toolbar->add(shButton(d_String("[O]bject"), 'o', false));
    toolbar->add(shButton(d_String("[H]elp"), 'h', true));
    toolbar->add(shButton(d_String("[E]xit"), 'e', true));
    run();
}

void nvMainMenu::run()
{
    for (;;) {
        show();
        switch (getChoice()) {
        case 'd': {
            nvDatabaseMenu menu;
            menu.run();
            break;
        }
        case 'q': {
            nvQueryMenu menu;
            // The query menu's constructor may already have asked for a database; when none is
            // open after that, the menu is skipped.
            if (menu.isReady())
                menu.run();
            break;
        }
        case 'h':
            help();
            break;
        case 'e':
            if (application.hasDatabase())
                application.currentDatabase.close();
            return;
        }
    }
}

void nvMainMenu::help()
{
    static const char *const lines[] = {"[D]atabase....: Access to Database menu.", "[Q]uery.......: Access to Query menu.",
                                        "[O]bject......: Access to Objects menu.", "[H]elp........: This Help.",
                                        "[E]xit........: Exit from the application."};
    writeHelp(lines, sizeof lines / sizeof lines[0]);
}
