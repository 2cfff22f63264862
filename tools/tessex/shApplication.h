// The program object that draws menu screens; its texts describe the program.
#ifndef TESSEX_SHAPPLICATION_H
#define TESSEX_SHAPPLICATION_H

#include "d_String.h"

class shToolBar;

class shApplication {
public:
    shApplication();
    ~shApplication();

    shApplication(const shApplication &) = delete;
    shApplication &operator=(const shApplication &) = delete;

    // Clears the screen and writes the toolbar's header lines.
    void showMenu(shToolBar *toolbar);

    d_String title;
    d_String version;
    d_String notice;
};

#endif
