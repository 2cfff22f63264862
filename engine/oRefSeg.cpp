#include "oRefSeg.h"

namespace {

const uint32_t cNoSlot = 0xFFFFFFFF;
const uint32_t cGhostSize = sizeof(uint32_t);
} // namespace

oRefSeg::oRefSeg() : id(0), ghost(0), record{0, {0, 0, 0}, 0, 0, 0, 0} {}

bool oRefSeg::create(oSegment::types type, oRefSegInfo *entry, uint16_t newId)
{
    id = newId;
    return oDataSeg::setUpPair(true, type, entry, records, "rd", ghosts, "rg");
}

bool oRefSeg::open(oSegment::types type, oRefSegInfo *entry, uint16_t newId, const char *directory)
{
    id = newId;
    return oDataSeg::setUpPair(false, type, entry, records, "rd", ghosts, "rg", directory) && wellFormed();
}

bool oRefSeg::wellFormed() const
{
    uint32_t recordBytes;
    uint32_t ghostBytes;
    if (!records.getFull(recordBytes) || !ghosts.getFull(ghostBytes) ||
        (recordBytes - records.getBase()) % sizeof record != 0 || (ghostBytes - ghosts.getBase()) % cGhostSize != 0)
        return false;
    // One read per ghost: stacks are short, and a table's slots are never walked here.
    uint32_t count = (ghostBytes - ghosts.getBase()) / cGhostSize;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t slot;
        if (!ghostAt(i, slot) || !isFree(slot))
            return false;
    }
    return true;
}

bool oRefSeg::isFree(uint32_t slot) const
{
    const oRefRecord *stored;
    return viewRecord(slot, stored) && !stored->used;
}

bool oRefSeg::remove()
{
    bool recordsRemoved = records.remove();
    bool ghostsRemoved = ghosts.remove();
    return recordsRemoved && ghostsRemoved;
}

// Slots and ghosts lie behind a file's head, when it has one (the storage's reference tables have
// none), so that a head never reads as a slot or a ghost.
bool oRefSeg::slotOffset(uint32_t slot, uint32_t &offset) const
{
    uint32_t count;
    if (!getFull(count) || slot >= count)
        return false;
    offset = records.getBase() + slot * uint32_t(sizeof record);
    return true;
}

bool oRefSeg::addRecord(uint32_t &slot, bool ahead, bool reuseFreed)
{
    slot = cNoSlot;
    uint32_t ghostCount;
    if (!getGhosts(ghostCount))
        return false;
    for (; reuseFreed && ghostCount > 0; --ghostCount) {
        if (!getGhost(ghostCount - 1))
            return false;
        if (isFree(ghost)) {
            slot = ghost;
            return setRecord(slot) && ghosts.del(cGhostSize);
        }
        // A ghost that names a slot in use (or none) is dropped, never reused: the slot holds a
        // live object, and the next free slot or a new one serves instead.
        if (!ghosts.del(cGhostSize))
            return false;
    }
    // A table that cannot grow ahead still grows by the steps the slot needs.
    if (ahead)
        records.reserve(sizeof record, true);
    uint32_t offset;
    if (!records.add(offset, sizeof record, reinterpret_cast<const char *>(&record)))
        return false;
    slot = (offset - records.getBase()) / uint32_t(sizeof record);
    return true;
}

bool oRefSeg::delRecord(uint32_t slot)
{
    // The ghost's room is made first: a slot freed without its ghost would be lost to new objects,
    // and freeing it again would be refused, the slot being free.
    uint32_t offset;
    if (!slotOffset(slot, offset) || !ghosts.reserve(cGhostSize, false))
        return false;
    record.used = 0;
    return setRecord(slot) && ghosts.add(offset, cGhostSize, reinterpret_cast<const char *>(&slot));
}

bool oRefSeg::setRecord(uint32_t slot)
{
    uint32_t offset;
    return slotOffset(slot, offset) && records.set(offset, sizeof record, reinterpret_cast<const char *>(&record));
}

bool oRefSeg::getRecord(uint32_t slot)
{
    uint32_t offset;
    return slotOffset(slot, offset) && records.get(offset, sizeof record, reinterpret_cast<char *>(&record));
}

bool oRefSeg::viewRecord(uint32_t slot, const oRefRecord *&stored) const
{
    uint64_t offset = records.getBase() + uint64_t(slot) * sizeof(oRefRecord);
    const char *address = offset <= UINT32_MAX ? records.view(uint32_t(offset), sizeof(oRefRecord)) : nullptr;
    if (!address)
        return false;
    stored = reinterpret_cast<const oRefRecord *>(address);
    return true;
}

bool oRefSeg::viewRecords(const oRefRecord *&first, uint32_t &count) const
{
    if (!getFull(count))
        return false;
    const char *address = records.view(records.getBase(), count * uint32_t(sizeof(oRefRecord)));
    if (!address)
        return false;
    first = reinterpret_cast<const oRefRecord *>(address);
    return true;
}

bool oRefSeg::getFull(uint32_t &count) const
{
    uint32_t full;
    if (!records.getFull(full))
        return false;
    count = (full - records.getBase()) / uint32_t(sizeof record);
    return true;
}

bool oRefSeg::getGhosts(uint32_t &count) const
{
    uint32_t full;
    if (!ghosts.getFull(full))
        return false;
    count = (full - ghosts.getBase()) / cGhostSize;
    return true;
}

bool oRefSeg::getGhost(uint32_t i)
{
    return ghostAt(i, ghost);
}

bool oRefSeg::ghostAt(uint32_t i, uint32_t &slot) const
{
    uint64_t offset = ghosts.getBase() + uint64_t(i) * cGhostSize;
    return offset <= UINT32_MAX && ghosts.get(uint32_t(offset), cGhostSize, reinterpret_cast<char *>(&slot));
}

bool oRefSeg::sync()
{
    bool recordsSynced = records.sync();
    bool ghostsSynced = ghosts.sync();
    return recordsSynced && ghostsSynced;
}
