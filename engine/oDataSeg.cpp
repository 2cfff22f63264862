#include "oDataSeg.h"

#include <cstring>

namespace {

const uint32_t cNoOffset = 0xFFFFFFFF;

// The entry's stem followed by the suffix; false when the stem has no NUL inside its field (a
// damaged catalogue) or the whole name does not fit. With a directory, the stem's own directory
// is replaced by it.
bool fileName(const oDataSegInfo *entry, const char *directory, const char *suffix,
              char (&name)[oDataSeg::cMaxFileName])
{
    size_t stem = strnlen(entry->name, sizeof entry->name);
    if (stem == sizeof entry->name)
        return false;
    const char *start = entry->name;
    size_t lead = 0;
    if (directory) {
        for (size_t i = 0; i < stem; ++i)
            if (entry->name[i] == '/' || entry->name[i] == '\\')
                start = entry->name + i + 1;
        stem -= size_t(start - entry->name);
        lead = std::strlen(directory);
    }
    size_t tail = std::strlen(suffix);
    if (lead + stem + tail + 1 > sizeof name)
        return false;
    if (lead > 0)
        std::memcpy(name, directory, lead);
    std::memcpy(name + lead, start, stem);
    std::memcpy(name + lead + stem, suffix, tail + 1);
    return true;
}

bool setUp(bool create, oSegment &segment, const char *path, oSegment::types type, oSegmentInfo *info,
           uint32_t *note)
{
    // Only entries of a catalogue, which external segments live in, keep a growth note.
    if (type == oSegment::tExternal)
        segment.setGrowthNote(note);
    return create ? segment.create(path, type, info) : segment.open(path, type, info);
}

} // namespace

const uint32_t oDataSeg::cMaxFileName;

oDataSeg::oDataSeg() : hole{0, 0} {}

bool oDataSeg::setUpPair(bool create, oSegment::types type, oDataSegInfo *entry, oSegment &first,
                         const char *firstSuffix, oSegment &second, const char *secondSuffix, const char *directory)
{
    char firstName[cMaxFileName];
    char secondName[cMaxFileName];
    if (!entry || !fileName(entry, directory, firstSuffix, firstName) ||
        !fileName(entry, directory, secondSuffix, secondName))
        return false;
    if (!setUp(create, first, firstName, type, &entry->mainInfo, growthNoteOf(entry)))
        return false;
    if (setUp(create, second, secondName, type, &entry->auxInfo, growthNoteOf(entry))) {
        // The two files share the note, and either may be the one whose growth was cut short:
        // it is spent once both have been settled by it. A note spent already is not written again,
        // which would make its page one to write back.
        if (type == oSegment::tExternal && *growthNoteOf(entry) != 0)
            *growthNoteOf(entry) = 0;
        return true;
    }
    // Half a pair would be a file that no catalogue names.
    if (create)
        first.remove();
    return false;
}

bool oDataSeg::create(oSegment::types type, oDataSegInfo *entry)
{
    return setUpPair(true, type, entry, data, "dd", holes, "dh");
}

bool oDataSeg::open(oSegment::types type, oDataSegInfo *entry, const char *directory)
{
    uint32_t holeBytes;
    return setUpPair(false, type, entry, data, "dd", holes, "dh", directory) && holes.getFull(holeBytes) &&
           (holeBytes - holes.getBase()) % sizeof(oHole) == 0;
}

bool oDataSeg::remove()
{
    bool dataRemoved = data.remove();
    bool holesRemoved = holes.remove();
    return dataRemoved && holesRemoved;
}

bool oDataSeg::addRecord(uint32_t &offset, uint32_t count, const char *bytes)
{
    offset = cNoOffset;
    uint32_t landed;
    if (!data.add(landed, count, bytes))
        return false;
    offset = landed;
    return true;
}

bool oDataSeg::setRecord(uint32_t offset, uint32_t count, const char *bytes)
{
    return data.set(offset, count, bytes);
}

bool oDataSeg::getRecord(uint32_t offset, uint32_t count, d_Binary &target) const
{
    return data.get(offset, count, target);
}

bool oDataSeg::getRecord(uint32_t offset, uint32_t count, char *buffer) const
{
    return data.get(offset, count, buffer);
}

bool oDataSeg::delRecord(uint32_t offset, uint32_t length)
{
    hole = {offset, length};
    uint32_t landed;
    return holes.add(landed, sizeof hole, reinterpret_cast<const char *>(&hole));
}

// Hole entries lie behind the hole file's head, when it has one, so that a head never reads as
// a hole.
bool oDataSeg::getHoles(uint32_t &count) const
{
    uint32_t full;
    if (!holes.getFull(full))
        return false;
    count = (full - holes.getBase()) / sizeof(oHole);
    return true;
}

bool oDataSeg::getHole(uint32_t i)
{
    uint64_t offset = holes.getBase() + uint64_t(i) * sizeof(oHole);
    return offset <= UINT32_MAX && holes.get(uint32_t(offset), sizeof hole, reinterpret_cast<char *>(&hole));
}

bool oDataSeg::sync()
{
    bool dataSynced = data.sync();
    bool holesSynced = holes.sync();
    return dataSynced && holesSynced;
}
