// The benchmark's handling of database directories.
#ifndef TESSBENCH_FILES_H
#define TESSBENCH_FILES_H

#include <cstdint>
#include <string>

// Bytes of every file in the directory: a database and nothing else lives in each.
uint64_t directoryBytes(const std::string &directory);
// An empty directory at the path, whatever was there.
void makeEmptyDirectory(const std::string &directory);
// Copies every file of the source directory into the target directory.
void copyDirectory(const std::string &source, const std::string &target);

#endif
