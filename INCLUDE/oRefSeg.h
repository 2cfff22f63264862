// A reference table: fixed 20-byte slot records that tell where each object's image lies, and a
// stack of freed slot numbers that new objects reuse, last freed first.
#ifndef TESSDB_OREFSEG_H
#define TESSDB_OREFSEG_H

#include "oDataSeg.h"

// A reference segment's catalogue entry has the layout of a data segment's.
typedef oDataSegInfo oRefSegInfo;

// A slot record as stored: slot n lies at n * 20 in the record file.
struct oRefRecord {
    uint8_t used;          // 1 while the slot holds an object
    uint8_t reserved[3];   // zero
    uint32_t dataSegment;  // the storage's data segment that holds the image
    uint32_t offset;       // the image's offset in that segment's data file
    uint32_t length;       // the image's length; 0 while the slot is only reserved
    uint32_t reservedTail; // zero
};

static_assert(sizeof(oRefRecord) == 20, "a slot record is stored as 20 bytes");

class TESSDB_API oRefSeg {
public:
    oRefSeg();
    // Destroys the record segment, then the ghost segment.
    ~oRefSeg() = default;

    oRefSeg(const oRefSeg &) = delete;
    oRefSeg &operator=(const oRefSeg &) = delete;

    // Keeps the id and creates (opens) stem + "rd" with mainInfo, then stem + "rg" with auxInfo;
    // true only when both succeed. Opening refuses a table that no valid database holds: a part of
    // a slot or of a ghost, or a ghost that names a slot in use or beyond the table.
    bool create(oSegment::types type, oRefSegInfo *entry, uint16_t newId);
    bool open(oSegment::types type, oRefSegInfo *entry, uint16_t newId, const char *directory = nullptr);

    // Stores the record buffer in the last freed slot, or in a new slot when none is free or freed
    // slots are not to be reused. Ghosts on top of the stack that name no free slot are dropped on
    // the way. Ahead, a table that must grow for the new slot grows ahead of the slots to come
    // (oSegment::reserve) until it settles.
    bool addRecord(uint32_t &slot, bool ahead = false, bool reuseFreed = true);
    // Gives back the room grown ahead that no slot took (oSegment::settle).
    bool settle() { return records.settle(); }
    // Writes the record buffer, marked unused, to the slot and pushes the slot on the ghost stack.
    bool delRecord(uint32_t slot);
    // Write and read the record buffer; false for a slot beyond the table.
    bool setRecord(uint32_t slot);
    bool getRecord(uint32_t slot);
    // The slot's record where it lies in the record file, leaving the buffer alone; false for a
    // slot beyond the table.
    bool viewRecord(uint32_t slot, const oRefRecord *&stored) const;
    // Every slot record where it lies in the record file, count of them from first; false when the
    // file is not usable.
    bool viewRecords(const oRefRecord *&first, uint32_t &count) const;
    // Number of slots, used or not.
    bool getFull(uint32_t &count) const;
    bool getGhosts(uint32_t &count) const;
    // Reads ghost entry i into the ghost buffer.
    bool getGhost(uint32_t i);
    // Flushes the record file, then the ghost file.
    bool sync();
    // Neither file is known to be shorter than its mapping.
    bool intact() const { return records.intact() && ghosts.intact(); }
    // The record file, which reads of slots map, is not known to be cut (oSegment::intactIn).
    bool recordsIntactIn(uint64_t generation) const { return records.intactIn(generation); }
    bool destroy() { return true; }
    // Closes and removes both files: undoes a creation that cannot be completed. False when
    // either stays.
    bool remove();

    // Points both files at the entry's new place after the catalogue holding it has moved.
    bool setInfo(oRefSegInfo *moved)
    {
        return records.setInfo(&moved->mainInfo, oDataSeg::growthNoteOf(moved)) &&
               ghosts.setInfo(&moved->auxInfo, oDataSeg::growthNoteOf(moved));
    }
    uint16_t getId() const { return id; }

    // The segment's number in its storage: the index of its catalogue entry.
    uint16_t id;

private:
    oSegment ghosts;

public:
    // The last ghost read.
    uint32_t ghost;
    // What the storage fills before addRecord and setRecord, and reads after getRecord.
    oRefRecord record;

private:
    // Where the slot lies in the record file; false beyond the table.
    bool slotOffset(uint32_t slot, uint32_t &offset) const;
    // A slot of the table whose record is not in use.
    bool isFree(uint32_t slot) const;
    // Reads ghost entry i without touching the ghost buffer.
    bool ghostAt(uint32_t i, uint32_t &slot) const;
    // Whole slots and ghosts, every ghost naming a free slot of the table.
    bool wellFormed() const;

    oSegment records;
};

#endif
