#include "console.h"

#include <iostream>
#include <limits>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <signal.h>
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
// The terminal's settings outside a key read, which a signal that ends the program puts back.
termios lineSettings;

const int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr size_t endingSignalCount = sizeof endingSignals / sizeof endingSignals[0];

// Runs once (the handler resets itself) and then ends the program by the signal as before.
void restoreTerminalAndEnd(int signalNumber)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &lineSettings);
    raise(signalNumber);
}

// While it lives the terminal hands over each key as it is pressed, without showing it; the
// settings come back when it ends, however the read is left, and when a signal ends the program.
class KeyByKey {
public:
    KeyByKey()
    {
        struct sigaction restoring = {};
        restoring.sa_handler = restoreTerminalAndEnd;
        restoring.sa_flags = SA_RESETHAND;
        sigemptyset(&restoring.sa_mask);
        for (size_t i = 0; i < endingSignalCount; ++i) {
            sigaction(endingSignals[i], nullptr, &previous[i]);
            // A signal the program was started to ignore stays ignored.
            if (previous[i].sa_handler != SIG_IGN)
                sigaction(endingSignals[i], &restoring, nullptr);
        }
        termios keySettings = lineSettings;
        keySettings.c_lflag &= tcflag_t(~(ICANON | ECHO));
        keySettings.c_cc[VMIN] = 1;
        keySettings.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &keySettings);
    }
    ~KeyByKey()
    {
        tcsetattr(STDIN_FILENO, TCSANOW, &lineSettings);
        for (size_t i = 0; i < endingSignalCount; ++i)
            sigaction(endingSignals[i], &previous[i], nullptr);
    }
    KeyByKey(const KeyByKey &) = delete;
    KeyByKey &operator=(const KeyByKey &) = delete;

private:
    struct sigaction previous[endingSignalCount];
};

// A terminal hands over each key as it is pressed, without showing it, for this one read only:
// the dialogues' lines are typed with the terminal's own echo and editing.
int readRawKey()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &lineSettings) != 0)
        return nextCharacter();
    KeyByKey keyByKey;
    return nextCharacter();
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
