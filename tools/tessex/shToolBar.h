// The buttons of one menu in display order: the menu's command line and its key wait.
#ifndef TESSEX_SHTOOLBAR_H
#define TESSEX_SHTOOLBAR_H

#include "oArray.h"
#include "shButton.h"

class shToolBar {
public:
    shToolBar();
    // Deletes every button.
    ~shToolBar();

    shToolBar(const shToolBar &) = delete;
    shToolBar &operator=(const shToolBar &) = delete;

    // Appends a copy of the button.
    void add(shButton button);
    // The first button with that label, or null.
    shButton *find(const char *label) const;
    // Switches the labelled button on or off; an unknown label changes nothing.
    void setEnabled(const char *label, bool enabled);
    // Waits for the key of an enabled button and answers it; every other key is ignored.
    char waitKey() const;
    // The command line, the database line and the rule of a menu screen.
    void display() const;

    oArray<shButton *> buttons;
};

#endif
