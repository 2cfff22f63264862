// The console under the explorer's menus: the screen, single keys, the rule under a menu's
// command lines, and the lines its dialogues read.
#ifndef TESSEX_CONSOLE_H
#define TESSEX_CONSOLE_H

#include <cstddef>

#include "d_String.h"

// Width of the rule drawn under a menu's command lines.
extern int lineWidth;

// Thrown when the standard input ends: every menu is left and the program ends normally.
struct shEndOfInput {};

void clearScreen();
// One key: unechoed and without Enter from a terminal, the next character of any other input.
int readKey();
// A "-" for every column from the start column up to lineWidth, then a line end.
void drawRule(int startColumn);
// One whole line without its end.
void readLine(d_String &line);
// One word, blanks and line ends before it skipped; the rest of its line is discarded.
void readWord(d_String &word);
// The prompt that keeps a screen in view until a key is pressed.
void waitAnyKey();
// A help screen: each line set apart by line ends, then the key prompt.
void writeHelp(const char *const *lines, size_t count);

#endif
