// A fresh directory for a test's files, and a scope that works inside it.
#ifndef TESSDB_TESTS_TEMPDIR_H
#define TESSDB_TESTS_TEMPDIR_H

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <cstdlib>
#include <unistd.h>
#endif

// Made empty under the system's temporary directory; removed with all it holds at the end.
class TempDir {
public:
    TempDir()
    {
        // Making the directory is what claims a name, so a name taken meanwhile is just skipped.
        std::random_device random;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / ("tessdb-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                root = candidate.string();
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary directory");
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return root; }
    // The directory with its trailing separator, as the engine takes directories. The platform's
    // own separator: the engine splits a path at its last backslash when it has one.
    std::string dir() const { return root + separator; }
    std::string file(const std::string &name) const { return dir() + name; }

private:
    static constexpr char separator = char(std::filesystem::path::preferred_separator);

    std::string root;
};

// Makes the directory the current one until the end of the scope.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string &directory) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~CurrentDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }
    CurrentDirectory(const CurrentDirectory &) = delete;
    CurrentDirectory &operator=(const CurrentDirectory &) = delete;

private:
    std::filesystem::path previous;
};

// For tests that create and sync many databases: memory-backed files keep them quick.
inline void preferMemoryBackedTemp()
{
#ifndef _WIN32
    if (::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 1);
#endif
}

#endif
