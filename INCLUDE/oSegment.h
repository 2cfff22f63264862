// An append-only store of bytes in a mapped file, with a recorded size, fill level and growth
// step that grow the file by whole steps.
#ifndef TESSDB_OSEGMENT_H
#define TESSDB_OSEGMENT_H

#include "oFile.h"

// Stored little-endian, in this order, in a file head or in a catalogue entry.
struct oSegmentInfo {
    uint32_t space; // size of the segment's file in bytes
    uint32_t full;  // bytes in use: where the next append lands
    uint32_t step;  // growth step in bytes; 0 never grows
};

static_assert(sizeof(oSegmentInfo) == 12, "a segment info is stored as three 32-bit words");

class TESSDB_API oSegment {
public:
    // Where the info lives: outside the file (in another segment's mapping, full counting from
    // the first byte of the file), or in the first bytes of the file itself (full counting them).
    enum types : int32_t { tExternal = 0, tHeaded = 1 };

    static const uint32_t cHeadSize = sizeof(oSegmentInfo);

    oSegment();
    // The file's destructor writes the mapping back, unmaps and closes.
    ~oSegment() = default;

    oSegment(const oSegment &) = delete;
    oSegment &operator=(const oSegment &) = delete;

    // Makes the file (an existing one is emptied) of the info's space, zero-filled and reserved on
    // the disk, and maps it; a headed segment copies the info into its head. Either way the
    // segment starts empty. A creation that fails after making the file removes it again.
    bool create(const char *path, types type, oSegmentInfo *info);
    // Opens and maps an existing file; a headed segment takes its info from the head, an
    // external one uses the given info. Refuses infos that do not describe the file truly.
    bool open(const char *path, types type, oSegmentInfo *info);

    // Appends, growing the file by whole steps when the bytes do not fit.
    bool add(uint32_t &offset, uint32_t count, const char *bytes);
    // Grows the file by whole steps, when needed, so that count more bytes fit: room for appends
    // to come, grown at once. The first reservation since the last settle keeps the space as it
    // was. Ahead, the file grows by at least as much again as it has since then, so that appends
    // reserved one by one grow it a few times in all.
    bool reserve(uint32_t count, bool ahead);
    // Gives back the room reserved that appends did not take: the space becomes what growth step
    // by step from the space kept would have made it. True when nothing was reserved.
    bool settle();
    // Overwrites or reads bytes inside the used part only.
    bool set(uint32_t offset, uint32_t count, const char *bytes);
    // Appends the bytes behind the target's used part.
    bool get(uint32_t offset, uint32_t count, d_Binary &target) const;
    bool get(uint32_t offset, uint32_t count, char *buffer) const;
    // Pops the last count bytes of the used part (the file keeps them); never the head.
    bool del(uint32_t count);
    // The address of an offset in the mapping; callers keep within the used part.
    bool getDirect(uint32_t offset, char *&address) const;
    // The address of a range inside the used part, for reading in place; null beyond it. Inline:
    // every record read passes here twice.
    const char *view(uint32_t offset, uint32_t count) const
    {
        if (!usable() || uint64_t(offset) + count > info->full)
            return nullptr;
        char *address;
        file.getMapAddress(address);
        return address + offset;
    }
    // Inline too: a count of slots reads it, and every table and data file a query takes.
    bool getFull(uint32_t &full) const
    {
        if (!usable())
            return false;
        full = info->full;
        return true;
    }
    // The file is not known to be shorter than its mapping (oFile::intact).
    bool intact() const { return file.intact(); }
    // The same, asked of the platform once in a generation of the caller's (a transaction): a file
    // found intact in the generation answers so at once until the caller's generation changes.
    // Generation 0 asks every time.
    bool intactIn(uint64_t generation) const { return generation == foundIntactIn || checkIntact(generation); }
    bool sync() { return file.sync(); }
    // Unmaps, closes and removes the file of a created or opened segment, which is then closed:
    // undoes a creation that cannot be completed. False when the segment has no file.
    bool remove();
    bool destroy() { return true; }

    // Points an external segment at its info's new place after the memory holding it has moved,
    // and at its growth note there.
    bool setInfo(oSegmentInfo *moved, uint32_t *movedNote);
    // Where an external segment notes the size its file is growing to until its info records it,
    // in the same memory as the info: open then tells a growth cut short from a damaged info and
    // completes it. Set before open; null keeps no note.
    void setGrowthNote(uint32_t *note) { growthNote = note; }
    const oSegmentInfo *getInfo() const { return usable() ? info : nullptr; }
    types getType() const { return type; }
    // Bytes before the first stored byte: the head of a headed segment.
    uint32_t getBase() const { return type == tHeaded ? cHeadSize : 0; }

private:
    // Mapped, with an info whose fill fits its space and whose space is the mapped file's size:
    // what every transfer needs to stay inside the mapping, whatever a file or catalogue holds.
    bool usable() const
    {
        char *address;
        file.getMapAddress(address);
        return address && info && info->full <= info->space && info->space == file.getMapLength();
    }
    // Takes the info after a successful create or open, when it describes the mapped file.
    bool adopt(types newType, oSegmentInfo *newInfo);
    // Leaves the segment closed after a failed create or open.
    bool abandon();
    // Takes a new file's info as create describes; false leaves the segment closed.
    bool adoptNew(types newType, oSegmentInfo *newInfo);
    // Leaves the segment closed and removes its file; false when the file stays.
    bool discard();
    // Maps the open file and lets its handle go.
    bool mapped();
    // Gives the file and its mapping the new space; on failure both stay as they were.
    bool resizeTo(uint32_t newSpace);
    // The space of whole steps above from that holds used bytes: from itself when they fit.
    uint64_t spaceFor(uint64_t used, uint32_t from) const;
    // Grows the file, when count more bytes do not fit, to the fewest steps that hold them and at
    // least ahead bytes more, with the pages of those count bytes taken at once.
    bool makeRoom(uint32_t count, uint64_t ahead);
    // Settles an info against its file by the growth note: a file as long as the note says took a
    // change of whole steps whose info was not recorded, which is recorded now.
    void settleGrowth(oSegmentInfo *found);
    // Asks the platform whether the file is intact; when it is, keeps the generation unless it is 0.
    bool checkIntact(uint64_t generation) const;

    oFile file;
    oSegmentInfo *info;
    types type;
    uint32_t *growthNote;
    // The space when the first reservation since the last settle was made; 0 for none.
    uint32_t settledSpace;
    // The last generation the file was found intact in; never 0, which is asked every time.
    mutable uint64_t foundIntactIn;
    // What foundIntactIn holds before a check: a generation no transaction reaches.
    static const uint64_t cNoGeneration = ~uint64_t(0);
};

#endif
