// The benchmark's handling of database directories.
#ifndef TESSBENCH_FILES_H
#define TESSBENCH_FILES_H

#include <cstdint>
#include <string>

// Bytes of every file in the directory: a database and nothing else lives in each.
uint64_t directoryBytes(const std::string &directory);
// A fresh copy of every file of the source directory in the target directory.
void copyDirectory(const std::string &source, const std::string &target);

#endif
