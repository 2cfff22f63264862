#include "oSegment.h"

#include <algorithm>
#include <cassert>

#include "oFileSystem.h"

oSegment::oSegment()
    : info(nullptr), type(tExternal), growthNote(nullptr), settledSpace(0), foundIntactIn(cNoGeneration)
{
}

bool oSegment::adopt(types newType, oSegmentInfo *newInfo)
{
    type = newType;
    info = newInfo;
    if (!usable() || info->full < getBase())
        return abandon();
    return true;
}

bool oSegment::abandon()
{
    info = nullptr;
    file.unmap();
    file.close();
    return false;
}

bool oSegment::discard()
{
    abandon();
    return oFileSystem::current().remove(file.getPath());
}

bool oSegment::mapped()
{
    // The mapping needs no handle until the file grows: a schema of thousands of classes must not
    // run out of descriptors.
    return file.map() && file.release();
}

bool oSegment::remove()
{
    return usable() && discard();
}

bool oSegment::create(const char *path, types newType, oSegmentInfo *newInfo)
{
    // Checked before the file is touched, so that a wrong call empties nothing.
    if (!newInfo || (newType != tExternal && newType != tHeaded) ||
        (newType == tHeaded && newInfo->space < cHeadSize))
        return false;
    if (!file.create(path, oFile::readWrite))
        return false;
    // From here on the file is this creation's own, and goes again when the creation fails.
    if (file.setSize(newInfo->space) && mapped() && adoptNew(newType, newInfo))
        return true;
    discard();
    return false;
}

bool oSegment::adoptNew(types newType, oSegmentInfo *newInfo)
{
    if (newType == tExternal) {
        newInfo->full = 0;
        return adopt(newType, newInfo);
    }
    oSegmentInfo head = {newInfo->space, cHeadSize, newInfo->step};
    file.set(0, cHeadSize, reinterpret_cast<const char *>(&head));
    char *address;
    file.getMapAddress(address);
    return adopt(newType, reinterpret_cast<oSegmentInfo *>(address));
}

bool oSegment::open(const char *path, types newType, oSegmentInfo *newInfo)
{
    if ((newType == tExternal && !newInfo) || (newType != tExternal && newType != tHeaded))
        return false;
    if (!file.open(path, oFile::readWrite, oFile::noPermissions))
        return false;
    if (!mapped())
        return abandon();
    if (newType == tExternal) {
        settleGrowth(newInfo);
        return adopt(newType, newInfo);
    }
    if (file.getMapLength() < cHeadSize)
        return abandon();
    char *address;
    file.getMapAddress(address);
    return adopt(newType, reinterpret_cast<oSegmentInfo *>(address));
}

void oSegment::settleGrowth(oSegmentInfo *found)
{
    if (!growthNote || *growthNote == 0)
        return;
    uint32_t length = file.getMapLength();
    uint32_t change = length > found->space ? length - found->space : found->space - length;
    if (*growthNote == length && change > 0 && length >= found->full && found->step > 0 &&
        change % found->step == 0)
        found->space = length;
}

bool oSegment::checkIntact(uint64_t generation) const
{
    if (!file.intact())
        return false;
    if (generation != 0)
        foundIntactIn = generation;
    return true;
}

bool oSegment::resizeTo(uint32_t newSpace)
{
    // Until the info records the new space, the note says the file may have it: a process stopped
    // in between leaves a file of another length than its info, which would otherwise read as
    // damaged.
    bool noted = type == tExternal && growthNote;
    if (noted)
        *growthNote = newSpace;
    bool resized = file.resize(newSpace);
    // A head moves with the mapping.
    if (type == tHeaded) {
        char *address;
        file.getMapAddress(address);
        info = reinterpret_cast<oSegmentInfo *>(address);
    }
    if (resized)
        info->space = newSpace;
    if (noted)
        *growthNote = 0;
    return resized;
}

uint64_t oSegment::spaceFor(uint64_t used, uint32_t from) const
{
    if (used <= from)
        return from;
    uint64_t steps = (used - from + info->step - 1) / info->step;
    return from + steps * info->step;
}

bool oSegment::makeRoom(uint32_t count, uint64_t ahead)
{
    if (count <= info->space - info->full)
        return true;
    if (info->step == 0)
        return false;
    uint64_t newSpace = spaceFor(uint64_t(info->full) + count, info->space);
    newSpace = spaceFor(std::max(newSpace, uint64_t(info->space) + ahead), info->space);
    if (newSpace > UINT32_MAX || !resizeTo(uint32_t(newSpace)))
        return false;
    // Only the bytes that grew the file are sure to be written: the rest of a step may never be.
    file.takePages(info->full, count);
    return true;
}

bool oSegment::reserve(uint32_t count, bool ahead)
{
    if (!usable())
        return false;
    if (settledSpace == 0)
        settledSpace = info->space;
    return makeRoom(count, ahead ? info->space - settledSpace : 0);
}

bool oSegment::settle()
{
    uint32_t from = settledSpace;
    settledSpace = 0;
    if (from == 0 || !usable())
        return from == 0;
    // What growth step by step from the space kept would have reached.
    uint64_t stepwise = spaceFor(info->full, from);
    return stepwise >= info->space || resizeTo(uint32_t(stepwise));
}

bool oSegment::add(uint32_t &offset, uint32_t count, const char *bytes)
{
    if (!usable() || !makeRoom(count, 0))
        return false;
    offset = info->full;
    file.set(offset, count, bytes);
    info->full += count;
    return true;
}

bool oSegment::set(uint32_t offset, uint32_t count, const char *bytes)
{
    if (!usable() || uint64_t(offset) + count > info->full)
        return false;
    return file.set(offset, count, bytes);
}

bool oSegment::get(uint32_t offset, uint32_t count, d_Binary &target) const
{
    if (!usable() || uint64_t(offset) + count > info->full)
        return false;
    return file.get(offset, count, target);
}

bool oSegment::get(uint32_t offset, uint32_t count, char *buffer) const
{
    if (!usable() || uint64_t(offset) + count > info->full)
        return false;
    return file.get(offset, count, buffer);
}

bool oSegment::del(uint32_t count)
{
    // A headed segment never pops its head: the next append would land on it.
    if (!usable() || count > info->full - getBase())
        return false;
    info->full -= count;
    return true;
}

bool oSegment::getDirect(uint32_t offset, char *&address) const
{
    if (!usable())
        return false;
    assert(offset <= info->full);
    file.getMapAddress(address);
    address += offset;
    return true;
}

bool oSegment::setInfo(oSegmentInfo *moved, uint32_t *movedNote)
{
    if (type != tExternal || !moved)
        return false;
    info = moved;
    growthNote = movedNote;
    return true;
}
