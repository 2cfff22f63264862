/*
 * Builds the Database menu and runs it through the program's shared menu loop; open and close act
 * on the program's one database and then switch which commands are offered.
 */
#include "nvDatabaseMenu.h"

#include <iostream>

#include "console.h"
#include "nvApplication.h"
#include "oTessel.h"

namespace {

oTessel databaseMenuRoot;

} // namespace

nvDatabaseMenu::nvDatabaseMenu() : shMenu(d_String("Database"))
{
    // Only Open, Help and Exit start enabled; setOpen changes the others after each open or close.
    toolbar->add(shButton(d_String("[O]pen"), 'o', true));
    toolbar->add(shButton(d_String("[C]lose"), 'c', false));
    toolbar->add(shButton(d_String("[I]nfo"), 'i', false));
    toolbar->add(shButton(d_String("[H]elp"), 'h', true));
    toolbar->add(shButton(d_String("[E]xit"), 'e', true));
}

void nvDatabaseMenu::run()
{
    application.runMenu(*this, [this] { show(); }, [this](char key) {
        switch (key) {
        case 'o':
            open();
            break;
        case 'c':
            close();
            break;
        case 'h':
            help();
            break;
        case 'e':
            return false;
        }
        return true;
    });
}

void nvDatabaseMenu::help() {}

void nvDatabaseMenu::open()
{
    std::cout << std::endl << "Insert database name (with full path)" << std::endl << ">> ";
    d_String path(64, 64);
    // The path is read as a word, so it ends at the first blank and the rest of the line is
    // dropped.
    readWord(path);
    std::cout << std::endl << "Opening database <" << path << ">...";
    application.currentDatabase.open(path.c_str());
    // Reached only when open returns. A d_Error thrown there skips this line and is reported by
    // the caller that runs the menu.
    setOpen(true);
}

void nvDatabaseMenu::close()
{
    std::cout << std::endl << "Closing current database..." << std::endl;
    application.currentDatabase.close();
    setOpen(false);
}

void nvDatabaseMenu::setOpen(bool open)
{
    toolbar->setEnabled("[O]pen", !open);
    toolbar->setEnabled("[I]nfo", open);
    toolbar->setEnabled("[C]lose", open);
}
