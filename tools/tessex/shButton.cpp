/*
 * Stores a menu command's label, hot key and enabled state as given.
 */
#include "shButton.h"

#include "oTessel.h"

namespace {

oTessel buttonRoot;

} // namespace

shButton::shButton(d_String label, char hotKey, bool enabled) : label(label), hotKey(hotKey), enabled(enabled) {}

shButton::~shButton() {}
