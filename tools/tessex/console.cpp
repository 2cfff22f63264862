#include "console.h"

#include <iostream>
#include <limits>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "oTessel.h"

namespace {

oTessel consoleRoot;

// Keys and lines share the standard input's one buffer, so a scripted session can mix them.
int nextCharacter()
{
    std::cout.flush();
    return std::cin.rdbuf()->sbumpc();
}

#ifdef _WIN32
int readRawKey()
{
    return _isatty(_fileno(stdin)) ? _getch() : nextCharacter();
}
#else
// A terminal hands over each key as it is pressed, without showing it, for this one read only:
// the dialogues' lines are typed with the terminal's own echo and editing.
int readRawKey()
{
    termios saved;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
        return nextCharacter();
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    int key = nextCharacter();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return key;
}
#endif

} // namespace

int lineWidth = 79;

void clearScreen()
{
    std::cout << "\033[H\033[2J";
}

int readKey()
{
    int key = readRawKey();
    if (key == std::char_traits<char>::eof())
        throw shEndOfInput();
    return key;
}

void drawRule(int startColumn)
{
    for (int column = startColumn; column < lineWidth; ++column)
        std::cout << '-';
    std::cout << std::endl;
}

void readLine(d_String &line)
{
    std::cout.flush();
    std::cin >> line;
    if (std::cin.eof() && line.length() == 0)
        throw shEndOfInput();
}

void readWord(d_String &word)
{
    std::string text;
    if (!(std::cin >> text))
        throw shEndOfInput();
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    word = text.c_str();
}

void waitAnyKey()
{
    std::cout << std::endl << std::endl << "Press a key to continue..." << std::endl;
    readKey();
}

void writeHelp(const char *const *lines, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::cout << std::endl << lines[i] << std::endl;
    waitAnyKey();
}
