/*
 * Wraps std::filesystem for the benchmark's database directories: sizing one, emptying it, copying
 * it.
 */
#include "Files.h"

#include <filesystem>

namespace fs = std::filesystem;

uint64_t directoryBytes(const std::string &directory)
{
    uint64_t bytes = 0;
    // Not recursive: only files directly in the directory are counted.
    for (const fs::directory_entry &entry : fs::directory_iterator(directory))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

void makeEmptyDirectory(const std::string &directory)
{
    // A missing path is no error here; remove_all then removes nothing.
    fs::remove_all(directory);
    fs::create_directories(directory);
}

void copyDirectory(const std::string &source, const std::string &target)
{
    fs::copy(source, target, fs::copy_options::recursive);
}
