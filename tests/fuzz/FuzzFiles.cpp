// A small database whose files were damaged: the input picks files, places and bytes to change
// (or a length to cut a file to). Opening, querying, loading through references, walking the
// collections and writing must each end in a clean result or a d_Error of the kinds that name
// such failures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "EverySchema.h"
#include "TempDir.h"
#include "oSchema.h"
#include "oStorage.h"

namespace {

struct StoredFile {
    std::string name;
    std::string bytes;
    // Edits land in the part that holds something, and a little behind it.
    uint32_t edited;
};

std::vector<StoredFile> files;
std::string workDirectory;
// The slots (in System.erd) of the stored schema's class and member descriptions, in stored order.
std::vector<uint32_t> schemaSlots;
// Selectors from this one below 128 aim at the stored schema.
const uint8_t cFirstSchemaSelector = 96;

// The kinds a reader may meet on a damaged database.
bool expectedKind(long kind)
{
    for (long allowed : {1000L, 1005L, 1011L, 1016L, 2200L, 3100L, 3200L, 3300L, 3600L})
        if (kind == allowed)
            return true;
    return false;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        std::abort();
    ::close(descriptor);
}

uint32_t usedLength(const std::string &bytes)
{
    size_t last = bytes.find_last_not_of('\0');
    size_t used = last == std::string::npos ? 0 : last + 1;
    return uint32_t(std::min(bytes.size(), used + 32));
}

// The image of a slot in the data file, from the record of a slot table as first written.
bool image(const std::string &table, uint32_t slot, uint32_t &offset, uint32_t &length)
{
    if ((uint64_t(slot) + 1) * 20 > table.size())
        return false;
    std::memcpy(&offset, table.data() + slot * 20 + 8, 4);
    std::memcpy(&length, table.data() + slot * 20 + 12, 4);
    return length > 0;
}

// Every class and member description of the stored schema of the database at the path, in a
// started engine.
std::vector<uint32_t> storedSchemaSlots(const std::string &path)
{
    std::vector<uint32_t> slots;
    d_Database database;
    database.open(path.c_str());
    d_Transaction transaction;
    transaction.begin();
    d_Ref<pDatabase> root{d_Ref_Any(oObjectId(1, database.storage->getId(), 6, 1))};
    d_Iterator<d_Ref<pClass>> classes = root->classes.create_iterator();
    d_Ref<pClass> cls;
    while (classes.next(cls)) {
        slots.push_back(cls.oid.objectNumber);
        d_Iterator<d_Ref<pProperty>> members = cls->propertyList.create_iterator();
        d_Ref<pProperty> member;
        while (members.next(member))
            slots.push_back(member.oid.objectNumber);
    }
    transaction.commit();
    return slots;
}

size_t fileIndex(const char *name)
{
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name == name)
            return i;
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every run writes the files and the engine syncs them when it stops: memory-backed files
    // keep that from reaching a disk.
    if (::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 0);
    static TempDir pristine;
    static TempDir work;
    makeEveryDatabase(pristine.file("every"));
    oTessel::init();
    schemaSlots = storedSchemaSlots(pristine.file("every"));
    oTessel::deinit();
    for (const auto &entry : std::filesystem::directory_iterator(pristine.path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back({entry.path().filename().string(), bytes, usedLength(bytes)});
    }
    std::sort(files.begin(), files.end(), [](const StoredFile &a, const StoredFile &b) { return a.name < b.name; });
    workDirectory = work.dir();
    return 0;
}

// Each edit is five bytes: a selector, three bytes of place (22 bits) and kind (2 bits), and a
// value. A selector below 96 picks a file and the place lies in what the file holds; one from 128
// on picks a slot table and the place is a slot (first byte) and a position in that slot's image
// in the data file (the rest), so that edits land on the fields of records; one from 96 to 127
// does the same with the slots of the stored schema's class and member descriptions.
// Kinds: 0 sets the byte, 1 flips bits of it, 2 adds to it, 3 cuts the file at the place.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const size_t tables[] = {fileIndex("System.erd"), fileIndex("Piece.erd"), fileIndex("Every.erd")};
    static const size_t images = fileIndex("System.edd");
    // Only the files that an edit touches are copied.
    std::vector<std::string> edited(files.size());
    std::vector<bool> touched(files.size(), false);
    for (size_t at = 0; at + 5 <= size; at += 5) {
        const uint8_t *edit = data + at;
        uint32_t place = uint32_t(edit[1]) | uint32_t(edit[2]) << 8 | uint32_t(edit[3] & 0x3F) << 16;
        uint32_t kind = edit[3] >> 6;
        size_t index = edit[0] % files.size();
        if (edit[0] >= cFirstSchemaSelector) {
            bool schema = edit[0] < 128;
            const StoredFile &table = files[schema ? tables[0] : tables[edit[0] % 3]];
            uint32_t slot = schema ? schemaSlots[edit[1] % schemaSlots.size()]
                                   : edit[1] % std::max<uint32_t>(1, table.edited / 20);
            uint32_t offset, length;
            if (!image(table.bytes, slot, offset, length))
                continue;
            index = images;
            place = offset + (place >> 8) % length;
        }
        if (!touched[index]) {
            edited[index] = files[index].bytes;
            touched[index] = true;
        }
        std::string &bytes = edited[index];
        uint32_t span = std::min(files[index].edited, uint32_t(bytes.size()));
        if (span == 0)
            continue;
        place %= span;
        if (kind == 0)
            bytes[place] = char(edit[4]);
        else if (kind == 1)
            bytes[place] = char(bytes[place] ^ edit[4]);
        else if (kind == 2)
            bytes[place] = char(bytes[place] + edit[4]);
        else
            bytes.resize(place);
    }
    for (size_t i = 0; i < files.size(); ++i)
        writeFile(workDirectory + files[i].name, touched[i] ? edited[i] : files[i].bytes);

    oTessel::init();
    EveryReading reading = readEveryDatabase(workDirectory + "every");
    oTessel::deinit();
    for (long kind : reading.errors)
        if (!expectedKind(kind))
            std::abort();
    return 0;
}
