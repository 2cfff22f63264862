// Runs code that may end its process (or a whole program) in a child, keeping what it wrote to
// the standard output and how it ended.
#ifndef TESSDB_TESTS_CHILDPROCESS_H
#define TESSDB_TESTS_CHILDPROCESS_H

#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildRun {
    int exitStatus = -1; // -1 when the child did not exit normally (a signal, a failed fork)
    std::string output;  // everything the child wrote to its standard output
};

// The body runs in a forked child whose standard output goes to a pipe; a body that returns ends
// the child with status 0.
inline ChildRun runInChild(const std::function<void()> &body)
{
    ChildRun run;
    int channel[2];
    if (pipe(channel) != 0)
        return run;
    // Whatever this process has buffered must not be written a second time by the child.
    std::cout.flush();
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        close(channel[1]);
        body();
        std::cout.flush();
        std::fflush(nullptr);
        _exit(0);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return run;
    }
    char block[4096];
    for (;;) {
        ssize_t got = read(channel[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.output.append(block, size_t(got));
    }
    close(channel[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

// A child that tells this process when it is ready, by the byte it writes: a program holding a
// database open, a commit about to start. After its body the child waits until this process lets
// it go (wait, or the end of the scope); this process may kill it before.
class ReadyChild {
public:
    // The body gets the descriptor to write its byte to.
    explicit ReadyChild(const std::function<void(int ready)> &body)
    {
        int ready[2];
        // Closed on exec: the programs run meanwhile must not keep the child waiting.
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        std::cout.flush();
        std::fflush(nullptr);
        child = fork();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            body(ready[1]);
            char byte;
            while (read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char byte;
        if (child > 0 && read(ready[0], &byte, 1) == 1)
            told = byte;
        close(ready[0]);
    }
    ~ReadyChild() { wait(); }
    ReadyChild(const ReadyChild &) = delete;
    ReadyChild &operator=(const ReadyChild &) = delete;

    // The byte the child wrote, or -1 when it ended (or could not start) without writing one.
    int readyByte() const { return told; }
    void kill()
    {
        if (child > 0)
            ::kill(child, SIGKILL);
    }
    // Lets the child go and waits for its end.
    void wait()
    {
        if (release[1] >= 0)
            close(release[1]);
        release[1] = -1;
        if (child > 0)
            waitpid(child, nullptr, 0);
        child = -1;
    }

private:
    int release[2] = {-1, -1};
    pid_t child = -1;
    int told = -1;
};

// Replaces the child by the program with the arguments (argv[0] is the program's path), run in
// the directory; ends the child with 127 when that fails.
inline void execProgram(const std::string &program, const std::vector<std::string> &arguments,
                        const std::string &directory)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    if (chdir(directory.c_str()) == 0)
        execv(program.c_str(), argv.data());
    _exit(127);
}

// Runs the program with the arguments in the directory.
inline ChildRun runProgram(const std::string &program, const std::vector<std::string> &arguments,
                           const std::string &directory)
{
    return runInChild([&] { execProgram(program, arguments, directory); });
}

// The status of a child that could not become an ordinary user.
const int cCannotSwitch = 126;

// Runs the program as runProgram does, as an ordinary user (the one that owns nothing) when this
// process is root, whom file permissions do not stop; status cCannotSwitch when that is refused.
inline ChildRun runProgramUnprivileged(const std::string &program, const std::vector<std::string> &arguments,
                                       const std::string &directory)
{
    const uid_t nobody = 65534;
    bool root = geteuid() == 0;
    return runInChild([&] {
        if (root && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(cCannotSwitch);
        execProgram(program, arguments, directory);
    });
}

// Runs the program in the directory with the text as its whole standard input; the text must fit
// in a pipe (64 KiB), which is filled before the program starts.
inline ChildRun runProgramWithInput(const std::string &program, const std::string &directory, const std::string &input)
{
    return runInChild([&] {
        int channel[2];
        if (pipe(channel) != 0 || write(channel[1], input.data(), input.size()) != ssize_t(input.size()))
            _exit(127);
        close(channel[1]);
        dup2(channel[0], STDIN_FILENO);
        close(channel[0]);
        execProgram(program, {}, directory);
    });
}

#endif
