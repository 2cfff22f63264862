// The explorer program: the one database it works with, and the screen that reports a failure.
#ifndef TESSEX_NVAPPLICATION_H
#define TESSEX_NVAPPLICATION_H

#include "d_Database.h"
#include "d_Error.h"
#include "shApplication.h"

class nvApplication : public shApplication {
public:
    nvApplication();
    ~nvApplication();

    // Whether a database is open now.
    bool hasDatabase() const;
    // The error's text under the current screen, kept in view until a key is pressed.
    void showError(const d_Error &error);

    // Open or closed; it stays open from one menu to the next.
    d_Database currentDatabase;
};

extern nvApplication application;

#endif
