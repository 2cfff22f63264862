#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include "ChildProcess.h"
#include "TempDir.h"
#include "business.h"

namespace {

const std::string databasePath = "database/business";
const std::string pressKey = "\n\nPress a key to continue...\n";

// A menu screen: the screen cleared, the command line, the database line and the rule.
std::string screen(const std::string &commands, const std::string &database)
{
    return "\033[H\033[2J" "COMMANDS: " + commands + "\nDatabase: <" + database + ">\n" + std::string(79, '-') + "\n";
}

// A command line: each enabled label and a blank, each disabled one as blanks of its length.
std::string commands(const std::vector<std::pair<std::string, bool>> &buttons)
{
    std::string line;
    for (const auto &button : buttons)
        line += button.second ? button.first + " " : std::string(button.first.size(), ' ');
    return line;
}

std::string mainMenu(const std::string &database = "")
{
    return screen("[D]atabase [Q]uery         [H]elp [E]xit ", database);
}

std::string databaseMenu()
{
    return screen(commands({{"[O]pen", true}, {"[C]lose", false}, {"[I]nfo", false}, {"[H]elp", true}, {"[E]xit", true}}),
                  "");
}

// The query menu's screen with the sample database open; runnable once a query with a condition
// is set. The menu itself adds the query below it.
std::string queryScreen(bool runnable)
{
    return screen(commands({{"[N]ew", true},
                            {"[M]odify", runnable},
                            {"e[X]ecute", runnable},
                            {"[L]oad", true},
                            {"[S]ave", runnable},
                            {"[H]elp", true},
                            {"[E]xit", true}}),
                  databasePath);
}

std::string queryMenu(bool runnable, const std::string &extent = "<none>", const std::string &condition = "<none>")
{
    return queryScreen(runnable) + "\nExtent.....: " + extent + "\nCondition..: " + condition + "\n";
}

std::string openDialogue(const std::string &path)
{
    return "\nInsert database name (with full path)\n>> \nOpening database <" + path + ">...";
}

std::string errorScreen(const std::string &text)
{
    return "\n\nERROR: " + text + "\n" + pressKey;
}

const std::string extentList = "\nEXTENT LIST:\n\n(0)Person\n(1)Customer\n(2)Invoice\n(3)Product\nSelect an extent >> ";
const std::string conditionPrompt = "\nCondition >> ";

std::string objectHeader(const std::string &cls, int storedSize)
{
    return "- DISPLAY OBJECT -\nClass: " + cls + " - Size: " + std::to_string(storedSize) + "\n";
}

// The start of a member entry: its name, type code, memory offset/size and stored offset/size.
std::string entryStart(const std::string &name, int type, size_t memoryOffset, size_t memorySize, int storedOffset,
                       int storedSize)
{
    return name + "\t Kind: Prop.\tType: " + std::to_string(type) + "\tMemory: " + std::to_string(memoryOffset) + "/" +
           std::to_string(memorySize) + "\tPerm.: " + std::to_string(storedOffset) + "/" +
           std::to_string(storedSize) + "\n\t\t Value: ";
}

std::string member(const std::string &name, int type, size_t memoryOffset, size_t memorySize, int storedOffset,
                   int storedSize, const std::string &value)
{
    return entryStart(name, type, memoryOffset, memorySize, storedOffset, storedSize) + value + "\n";
}

// A customer as samplefill makes it; the compiled class holds its members at the offsets shown.
std::string customerBlock(int code)
{
    return objectHeader("Customer", 30) +
           member("name", 9, offsetof(Customer, name), sizeof(d_String), 0, 8, "Mira") +
           member("surname", 9, offsetof(Customer, surname), sizeof(d_String), 8, 8, "Holt") +
           member("age", 0, offsetof(Customer, age), sizeof(d_Short), 16, 2, "32") +
           member("code", 3, offsetof(Customer, code), sizeof(d_ULong), 18, 4, std::to_string(code)) +
           member("notes", 9, offsetof(Customer, notes), sizeof(d_String), 22, 8, "This is a test");
}

// Keys and lines that open the sample database on the way into the query menu.
const std::string enterQueryMenu = "q" + databasePath + "\n";

std::string newQuery(const std::string &extent, const std::string &condition)
{
    return "n" + extent + "\n" + condition + "\n";
}

// What the screen shows from the main menu up to a new query's extent choice.
const std::string upToExtentChoice = mainMenu() + openDialogue(databasePath) + queryMenu(false) + queryScreen(false) +
                                     extentList;

std::string session(const std::string &directory, const std::string &input)
{
    ChildRun run = runProgramWithInput(TESSEX_PATH, directory, input);
    EXPECT_EQ(run.exitStatus, 0) << "input: " << input;
    return run.output;
}

// A working directory holding the sample database with three customers and their invoices.
class Explorer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(dir.file("database"));
        ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, databasePath}, dir.path()).exitStatus, 0);
        ASSERT_EQ(runProgram(SAMPLES_DIR "/samplefill", {"3"}, dir.path()).exitStatus, 0);
        ASSERT_EQ(runProgram(SAMPLES_DIR "/samplebill", {"3", "2"}, dir.path()).exitStatus, 0);
    }

    std::string run(const std::string &input) { return session(dir.path(), input); }

    TempDir dir;
};

TEST(ExplorerWithoutDatabase, ExitAtOnceShowsTheMainMenuOnlyAndIgnoresOtherKeys)
{
    const std::string mainScreen = "\033[H\033[2J"
                                   "COMMANDS: [D]atabase [Q]uery         [H]elp [E]xit \n"
                                   "Database: <>\n" +
                                   std::string(79, '-') + "\n";
    for (const std::string input : {"e", "oOQDHE\n \te"}) {
        TempDir empty;
        EXPECT_EQ(session(empty.path(), input), mainScreen) << input;
        EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
    }
}

TEST(ExplorerWithoutDatabase, HelpIsWrittenBelowTheMainMenu)
{
    TempDir empty;
    EXPECT_EQ(session(empty.path(), "h e"), mainMenu() + "\n[D]atabase....: Access to Database menu.\n" +
                                                "\n[Q]uery.......: Access to Query menu.\n" +
                                                "\n[O]bject......: Access to Objects menu.\n" +
                                                "\n[H]elp........: This Help.\n" +
                                                "\n[E]xit........: Exit from the application.\n" + pressKey +
                                                mainMenu());
}

TEST(ExplorerWithoutDatabase, AWrongPathShowsTheErrorAndReturnsToTheMainMenu)
{
    const std::string path = "/nowhere/business";
    const std::string failure =
        openDialogue(path) + errorScreen("Cannot open the database <" + path + ">: no such database") + mainMenu();
    TempDir empty;
    EXPECT_EQ(session(empty.path(), "q" + path + "\n e"), mainMenu() + failure);
    EXPECT_EQ(session(empty.path(), "do  " + path + " ignored\n e"), mainMenu() + databaseMenu() + failure);
}

TEST_F(Explorer, ACustomerQueryShowsPersonMembersFirstAndTheSameObjectsOnEveryRun)
{
    const std::string condition = "Customer.code > 0";
    const std::string found = customerBlock(1) + customerBlock(2) + pressKey + queryMenu(true, "Customer", condition);
    EXPECT_EQ(run(enterQueryMenu + newQuery("1", condition) + "x x ee"),
              upToExtentChoice + conditionPrompt + queryMenu(true, "Customer", condition) + found + found +
                  mainMenu(databasePath));
}

TEST_F(Explorer, AClassNamedByTheUserIsChosenAndItsReferencesShowAsFourNumbers)
{
    typedef d_Varray<d_Ref<Product>> Products;
    std::string output = run(enterQueryMenu + newQuery("Invoice", "Invoice.number = 1") + "x ee");
    std::string invoice =
        queryMenu(true, "Invoice", "Invoice.number = 1") + objectHeader("Invoice", 20) +
        member("number", 3, offsetof(Invoice, number), sizeof(d_ULong), 0, 4, "1") +
        member("ownCustomer", 10, offsetof(Invoice, ownCustomer), sizeof(d_Ref_Any), 4, 8, "1,0,101,1") +
        entryStart("products", 13, offsetof(Invoice, products), sizeof(Products), 12, 8) +
        objectHeader("d_Varray", 24) +
        member("blockSize", 1, offsetof(Products, blockSize), sizeof(uint16_t), 0, 2, "64");
    EXPECT_EQ(output.substr(0, upToExtentChoice.size() + conditionPrompt.size()), upToExtentChoice + conditionPrompt);
    EXPECT_NE(output.find(invoice), std::string::npos) << output;
    EXPECT_NE(output.find(member("total", 3, offsetof(Products, total), sizeof(uint32_t), 20, 4, "2")),
              std::string::npos);
    // Only the invoice numbered 1 is found.
    EXPECT_EQ(output.find("Class: Invoice", output.find(invoice) + invoice.size()), std::string::npos);
}

// The value of every entry of the member shown, each behind a blank.
std::string valuesShown(const std::string &shown, const std::string &entry)
{
    std::string values;
    for (size_t at = shown.find(entry); at != std::string::npos; at = shown.find(entry, at)) {
        at += entry.size();
        values += " " + shown.substr(at, shown.find('\n', at) - at);
    }
    return values;
}

// Both databases stay registered, the closed one too, each answering its own objects; the second
// one's references show its place in the program.
TEST_F(Explorer, ADatabaseOpenedAfterAnotherWasClosedShowsItsOwnObjects)
{
    const std::string other = "other/shop";
    std::filesystem::create_directory(dir.file("other"));
    ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, other}, dir.path()).exitStatus, 0);
    ASSERT_EQ(runProgram(TWO_DATABASES_PROGRAM, {"fill", other, "500", "2"}, dir.path()).output, "");
    std::string output = run("do" + databasePath + "\nco" + other + "\ne" + "q" + newQuery("1", "Customer.code > 0") +
                             "x " + newQuery("2", "Invoice.number > 0") + "x ee");
    const std::string opened = "Opening database <" + other + ">...";
    ASSERT_NE(output.find(opened), std::string::npos) << output;
    std::string shown = output.substr(output.find(opened));
    EXPECT_EQ(valuesShown(shown, entryStart("code", 3, offsetof(Customer, code), sizeof(d_ULong), 18, 4)),
              " 500 501")
        << shown;
    const std::string ownCustomer =
        entryStart("ownCustomer", 10, offsetof(Invoice, ownCustomer), sizeof(d_Ref_Any), 4, 8);
    EXPECT_EQ(valuesShown(shown, ownCustomer), " 1,1,101,0") << shown;
}

TEST_F(Explorer, ASyntaxErrorInTheConditionIsShownAndLeavesTheQueryMenu)
{
    const struct {
        const char *condition;
        const char *detail;
    } cases[] = {
        {"code > 0", "Unknow symbol <code > 0>."},
        {"Invoice.number = 1", "<Invoice> is not the class of the query."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(enterQueryMenu + newQuery("1", c.condition) + "x e"),
                  upToExtentChoice + conditionPrompt + queryMenu(true, "Customer", c.condition) +
                      errorScreen("Syntax error in query predicate. " + std::string(c.detail)) +
                      mainMenu(databasePath));
}

TEST_F(Explorer, AnExtentAnswerNamingNoClassClearsTheQueryAndSkipsTheCondition)
{
    const std::string condition = "Customer.code > 0";
    for (const std::string answer : {"4", "12345678901234567890", "Nobody", "customer", ""}) {
        // With nothing left to run, x is ignored like any key without a command.
        EXPECT_EQ(run(enterQueryMenu + newQuery("1", condition) + "n" + answer + "\nxee"),
                  upToExtentChoice + conditionPrompt + queryMenu(true, "Customer", condition) +
                      queryScreen(true) + extentList + queryMenu(false) +
                      mainMenu(databasePath))
            << "answer: " << answer;
    }
}

TEST_F(Explorer, EndOfInputAnywhereEndsTheProgramNormally)
{
    const std::vector<std::string> inputs = {"", "h", "d", "do", "do" + databasePath + "\n", "q", enterQueryMenu,
                                             enterQueryMenu + "h", enterQueryMenu + "n", enterQueryMenu + "n1\n",
                                             enterQueryMenu + newQuery("1", "Customer.code > 0") + "x",
                                             enterQueryMenu + newQuery("1", "code") + "x"};
    for (const std::string &input : inputs)
        run(input);
}

// The program's side of a pseudo-terminal, read up to what the test waits for.
class Terminal {
public:
    explicit Terminal(int fd) : fd(fd) {}
    ~Terminal() { close(fd); }

    void type(char key) { ASSERT_EQ(write(fd, &key, 1), 1); }
    // Whether the text appears after the last text waited for.
    bool waitFor(const std::string &text)
    {
        for (;;) {
            size_t found = shown.find(text, seen);
            if (found != std::string::npos) {
                seen = found + text.size();
                return true;
            }
            if (!readMore())
                return false;
        }
    }
    // Whether the program closes the terminal, which it does when it ends.
    bool waitForEnd()
    {
        while (readMore()) {
        }
        return ended;
    }

private:
    // False once the terminal is closed or, so that a broken program cannot hang the test, after
    // a long while without output.
    bool readMore()
    {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 30000) <= 0)
            return false;
        char block[4096];
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            return true;
        if (got <= 0) {
            ended = true;
            return false;
        }
        shown.append(block, size_t(got));
        return true;
    }

    int fd;
    std::string shown;
    size_t seen = 0;
    bool ended = false;
};

TEST(ExplorerOnATerminal, KeysAreTakenWithoutEnter)
{
    TempDir empty;
    int fd;
    pid_t child = forkpty(&fd, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0)
        execProgram(TESSEX_PATH, {}, empty.path());
    const std::string rule = std::string(79, '-');
    bool ended;
    {
        Terminal terminal(fd);
        EXPECT_TRUE(terminal.waitFor(rule));
        terminal.type('h');
        EXPECT_TRUE(terminal.waitFor("[E]xit........: Exit from the application."));
        EXPECT_TRUE(terminal.waitFor("Press a key to continue..."));
        terminal.type('e');
        EXPECT_TRUE(terminal.waitFor(rule));
        terminal.type('e');
        ended = terminal.waitForEnd();
    }
    EXPECT_TRUE(ended);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// tessex on a pseudo-terminal whose program side the test holds open too, so that the terminal's
// settings can still be read once the program has ended.
class ExplorerTerminal {
public:
    explicit ExplorerTerminal(const std::string &directory)
    {
        int master = -1;
        if (openpty(&master, &programSide, nullptr, nullptr, nullptr) != 0)
            return;
        startModes = localModes();
        child = fork();
        if (child == 0) {
            close(master);
            const rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (login_tty(programSide) != 0)
                _exit(127);
            execProgram(TESSEX_PATH, {}, directory);
        }
        screen = std::make_unique<Terminal>(master);
    }
    ~ExplorerTerminal()
    {
        if (child > 0 && !ended) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        screen.reset();
        if (programSide >= 0)
            close(programSide);
    }

    bool started() const { return child > 0 && screen; }
    Terminal &terminal() { return *screen; }
    void send(int signalNumber) { kill(child, signalNumber); }
    // The terminal's local modes (echo, lines, signal keys), 0 when they cannot be read.
    tcflag_t localModes() const
    {
        termios settings;
        return tcgetattr(programSide, &settings) == 0 ? settings.c_lflag : 0;
    }
    tcflag_t modesAtStart() const { return startModes; }
    // Whether the program turns the echo off (to read a key) before a long while has passed.
    bool waitForKeyByKey()
    {
        return eventually([this] { return (localModes() & ECHO) == 0; });
    }
    // How the program ended (waitpid's status), or -1 when it has not ended after a long while.
    int waitForEnd()
    {
        int status = 0;
        ended = eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
        return ended ? status : -1;
    }

private:
    // Whether the condition comes true before a long while has passed; asked once a millisecond.
    template <class Condition> static bool eventually(Condition condition)
    {
        for (int round = 0; round < 30000; ++round) {
            if (condition())
                return true;
            usleep(1000);
        }
        return false;
    }

    int programSide = -1;
    tcflag_t startModes = 0;
    pid_t child = -1;
    bool ended = false;
    std::unique_ptr<Terminal> screen;
};

TEST(ExplorerOnATerminal, EveryWayOutOfAKeyWaitGivesTheTerminalItsEchoBack)
{
    struct WayOut {
        const char *name;
        char typed;     // a key typed at the terminal, or 0
        int sent;       // a signal sent to the program, or 0
        int endsBy;     // the signal that ends the program, or 0 for a normal end
    };
    const WayOut waysOut[] = {{"Ctrl-C", '\x03', 0, SIGINT},
                              {"Ctrl-\\", '\x1c', 0, SIGQUIT},
                              {"SIGTERM", 0, SIGTERM, SIGTERM},
                              {"SIGHUP", 0, SIGHUP, SIGHUP},
                              {"the exit key", 'e', 0, 0}};
    for (const WayOut &wayOut : waysOut) {
        TempDir empty;
        ExplorerTerminal explorer(empty.path());
        ASSERT_TRUE(explorer.started());
        ASSERT_TRUE(explorer.terminal().waitFor(std::string(79, '-'))) << wayOut.name;
        ASSERT_TRUE(explorer.waitForKeyByKey()) << wayOut.name;
        if (wayOut.typed)
            explorer.terminal().type(wayOut.typed);
        else
            explorer.send(wayOut.sent);
        int status = explorer.waitForEnd();
        if (wayOut.endsBy) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == wayOut.endsBy) << wayOut.name << ": " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wayOut.name << ": " << status;
        }
        EXPECT_TRUE(explorer.localModes() & ECHO) << wayOut.name;
        EXPECT_EQ(explorer.localModes(), explorer.modesAtStart()) << wayOut.name;
    }
}

} // namespace
