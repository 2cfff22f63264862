// What the system tells of one mapping of this process, from /proc/self/smaps (Linux only).
#ifndef TESSDB_TESTS_MAPPINGFIGURES_H
#define TESSDB_TESTS_MAPPINGFIGURES_H

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

// The number behind the field's name (kilobytes for a size) in the entry of the mapping that holds
// the address; none when no mapping holds it or its entry lacks the field.
inline std::optional<uint64_t> mappingFigure(const void *address, const std::string &field)
{
    std::ifstream maps("/proc/self/smaps");
    uintptr_t wanted = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t start, end;
        char dash;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
        } else if (inside && line.compare(0, field.size() + 1, field + ":") == 0) {
            uint64_t value;
            if (std::istringstream(line.substr(field.size() + 1)) >> value)
                return value;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Kilobytes of the mapping that holds the address whose pages are dirty: written since they were
// last written back, or taken writable.
inline uint64_t dirtyKilobytes(const void *address)
{
    return mappingFigure(address, "Shared_Dirty").value_or(0) + mappingFigure(address, "Private_Dirty").value_or(0);
}

#endif
