// A command of a menu: the label shown in its command line and the key that runs it.
#ifndef TESSEX_SHBUTTON_H
#define TESSEX_SHBUTTON_H

#include "d_String.h"

class shButton {
public:
    shButton(d_String label, char hotKey, bool enabled);
    ~shButton();

    // The text shown in the command line, for instance "[D]atabase"; also the button's name.
    d_String label;
    // The lower-case letter that runs the command.
    char hotKey;
    bool enabled;
};

#endif
