// Reads and patches bytes of files on disk, as another program (or damage) would.
#ifndef TESSDB_TESTS_FILEBYTES_H
#define TESSDB_TESTS_FILEBYTES_H

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

inline std::string readBytes(const std::string &path)
{
    // A path that cannot be opened leaves the stream failed, so the result is then an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t readU32(const std::string &path, uint32_t offset)
{
    std::string bytes = readBytes(path);
    uint32_t value = 0;
    // When the file is shorter than offset plus four bytes, the answer stays 0. The bytes are
    // taken in host byte order.
    if (bytes.size() >= offset + 4u)
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

inline void patchBytes(const std::string &path, uint32_t offset, const std::string &bytes)
{
    // Opening for both input and output keeps the existing contents, so only the patched range
    // changes. A missing file is not created.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline void patchU32(const std::string &path, uint32_t offset, uint32_t value)
{
    // The value's four bytes go in host byte order, the same order readU32 reads them back in.
    patchBytes(path, offset, std::string(reinterpret_cast<const char *>(&value), 4));
}

inline uint64_t fileSize(const std::string &path)
{
    std::error_code error;
    uint64_t size = std::filesystem::file_size(path, error);
    // A missing or unreadable file reports 0, exactly like an empty file.
    return error ? 0 : size;
}

// The names of the files that the two directories do not hold alike: a file in one only, or with
// other bytes.
inline std::vector<std::string> differingFiles(const std::string &one, const std::string &other)
{
    std::set<std::string> names;
    // The set gathers names from both directories so each is compared once.
    for (const std::string &directory : {one, other})
        for (const auto &entry : std::filesystem::directory_iterator(directory))
            names.insert(entry.path().filename().string());
    std::vector<std::string> differing;
    for (const std::string &name : names) {
        std::string first = one + "/" + name;
        std::string second = other + "/" + name;
        bool inBoth = std::filesystem::exists(first) && std::filesystem::exists(second);
        // The bytes are read only when the name exists in both directories.
        if (!inBoth || readBytes(first) != readBytes(second))
            differing.push_back(name);
    }
    return differing;
}

#endif
