// A fresh directory for a test's files, and a scope that works inside it.
#ifndef TESSDB_TESTS_TEMPDIR_H
#define TESSDB_TESTS_TEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

// Made empty under the system's temporary directory; removed with all it holds at the end.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessdb-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        root = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return root; }
    // The directory with its trailing separator, as the engine takes directories.
    std::string dir() const { return root + "/"; }
    std::string file(const std::string &name) const { return root + "/" + name; }

private:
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

#endif
