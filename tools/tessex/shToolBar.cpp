/*
 * Keeps owned copies of buttons in display order; display prints enabled labels and blanks for
 * disabled ones, and waitKey reads console keys until one matches the hot key of an enabled
 * button.
 */
#include "shToolBar.h"

#include <iostream>

#include "console.h"
#include "nvApplication.h"
#include "oTessel.h"

namespace {

oTessel toolBarRoot;

} // namespace

shToolBar::shToolBar() : buttons(16, -1) {}

shToolBar::~shToolBar()
{
    buttons.deleteAll();
}

void shToolBar::add(shButton button)
{
    shButton *copy = new shButton(button);
    // When the array does not take the pointer, the copy is deleted here so it does not leak.
    if (!buttons.add(copy))
        delete copy;
}

shButton *shToolBar::find(const char *label) const
{
    for (uint32_t i = 0; i < buttons.getCount(); ++i)
        if (buttons[i]->label == label)
            return buttons[i];
    return nullptr;
}

void shToolBar::setEnabled(const char *label, bool enabled)
{
    if (shButton *button = find(label))
        button->enabled = enabled;
}

char shToolBar::waitKey() const
{
    for (;;) {
        // Only a key that matches the hot key of an enabled button ends the loop, so readKey is
        // called again for every other key.
        int key = readKey();
        for (uint32_t i = 0; i < buttons.getCount(); ++i)
            if (buttons[i]->enabled && buttons[i]->hotKey == key)
                return char(key);
    }
}

void shToolBar::display() const
{
    std::cout << "COMMANDS: ";
    for (uint32_t i = 0; i < buttons.getCount(); ++i) {
        const shButton *button = buttons[i];
        // A disabled command keeps its place in the line, so the others do not move.
        if (button->enabled)
            std::cout << button->label << ' ';
        else
            std::cout << std::string(button->label.length(), ' ');
    }
    std::cout << std::endl;
    std::cout << "Database: <" << application.currentDatabase.getName() << ">" << std::endl;
    drawRule(0);
}
