#include "oRecordPlan.h"

#include <algorithm>
#include <cstring>

#include "d_Binary.h"
#include "oInterface.h"
#include "oObjectId.h"
#include "oRecordStorage.h"
#include "oStreamable.h"

namespace {

// A block descriptor in a fixed slot: where a variable-length member's bytes lie in the record.
struct BlockDescriptor {
    uint32_t offset;
    uint32_t length;
};
static_assert(sizeof(BlockDescriptor) == 8, "a block descriptor is eight bytes");

// Copies a fixed value of its slot's size (1, 2, 4 or 8 bytes): each size as a plain move.
void copyFixed(char *to, const char *from, uint32_t size)
{
    switch (size) {
    case 1:
        *to = *from;
        break;
    case 2:
        std::memcpy(to, from, 2);
        break;
    case 4:
        std::memcpy(to, from, 4);
        break;
    default:
        std::memcpy(to, from, 8);
        break;
    }
}

// An embedded object of a class that was never registered has no known extent in memory, so
// nothing is read from or written to its place: it streams as an empty block.
bool isUnknownObject(oMember::types type, const oInterface *typeClass)
{
    return type == oMember::tObject && typeClass == nullptr;
}

// Appends a variable-length value behind the record's fixed area, with its descriptor in the slot.
bool appendBlock(d_Binary &record, uint32_t slot, const char *bytes, uint32_t count)
{
    BlockDescriptor descriptor = {record.getLength(), count};
    return record.set(reinterpret_cast<const char *>(&descriptor), slot, sizeof descriptor) &&
           record.append(bytes, count);
}

// Writes a fixed-size value into its slot; false for a reference the record cannot hold
// (oRecordStorage::store).
bool writeFixed(char *slot, const char *address, oMember::types type)
{
    if (type == oMember::tRef)
        return oRecordStorage::store(address, slot);
    copyFixed(slot, address, oMember::pTypeSizes[type]);
    return true;
}

} // namespace

oRecordPlan::oRecordPlan(const oInterface &cls) : fixedArea(cls.getStreamSize()), slotsEnd(0)
{
    cls.forEachMember([this](const oMember *member) {
        oMember::types type = member->getType();
        // Parameters and transient pointers have no slot: the walk passes them by.
        if (!member->isStored() || (!oMember::isFixedSize(type) && !oMember::isBlock(type)))
            return;
        steps.push_back(Step{type, member->mOffset, member->pOffset, member->typeClass});
        slotsEnd = std::max<uint64_t>(slotsEnd, uint64_t(member->pOffset) + oMember::pTypeSizes[type]);
    });
}

bool oRecordPlan::read(char *object, const d_Binary &record) const
{
    // A record that holds every slot needs no check for a fixed value.
    bool holdsSlots = record.getLength() >= slotsEnd;
    bool complete = true;
    for (const Step &step : steps) {
        char *address = object + step.mOffset;
        if (holdsSlots && oMember::isFixedSize(step.type))
            readFixed(address, record.getData(step.pOffset), step.type);
        else
            complete = readSlot(address, record, step.type, step.pOffset, step.typeClass) && complete;
    }
    return complete;
}

bool oRecordPlan::write(char *object, d_Binary &record) const
{
    // A fixed value goes straight into its slot when the record holds every slot already.
    bool holdsSlots = record.getLength() >= slotsEnd;
    bool complete = true;
    for (const Step &step : steps) {
        char *address = object + step.mOffset;
        if (holdsSlots && oMember::isFixedSize(step.type))
            complete = writeFixed(record.getData(step.pOffset), address, step.type) && complete;
        else
            complete = writeSlot(address, record, step.type, step.pOffset, step.typeClass) && complete;
    }
    return complete;
}

uint64_t oRecordPlan::recordLength(const char *object) const
{
    uint64_t length = fixedArea;
    for (const Step &step : steps) {
        const char *address = object + step.mOffset;
        if (step.type == oMember::tString || step.type == oMember::tBinary)
            length += reinterpret_cast<const d_Binary *>(address)->getLength();
        else if (step.type == oMember::tObject && step.typeClass)
            length += step.typeClass->recordPlan().recordLength(address);
    }
    return length;
}

bool oRecordPlan::readSlot(char *address, const d_Binary &record, oMember::types type, uint32_t pOffset,
                           oInterface *typeClass)
{
    if (!oMember::isFixedSize(type) && !oMember::isBlock(type))
        return true;
    uint32_t slotSize = oMember::pTypeSizes[type];
    uint32_t length = record.getLength();
    if (pOffset > length || slotSize > length - pOffset)
        return false;
    const char *slot = record.getData(pOffset);
    if (oMember::isFixedSize(type)) {
        readFixed(address, slot, type);
        return true;
    }
    BlockDescriptor descriptor;
    std::memcpy(&descriptor, slot, sizeof descriptor);
    if (descriptor.offset > length || descriptor.length > length - descriptor.offset)
        return false;
    if (isUnknownObject(type, typeClass))
        return true;
    return oStreamable::typeFromStream(address, record.getData(descriptor.offset), type, descriptor.length,
                                       typeClass);
}

bool oRecordPlan::writeSlot(char *address, d_Binary &record, oMember::types type, uint32_t pOffset,
                            oInterface *typeClass)
{
    // Fixed values and the bytes of strings and buffers go into the record as they lie in the
    // object; only arrays and embedded objects are streamed into a work buffer first.
    if (oMember::isFixedSize(type)) {
        char slot[sizeof(oObjectId)];
        return writeFixed(slot, address, type) && record.set(slot, pOffset, oMember::pTypeSizes[type]);
    }
    if (type == oMember::tString || type == oMember::tBinary) {
        const d_Binary *value = reinterpret_cast<const d_Binary *>(address);
        return appendBlock(record, pOffset, value->getData(), value->getLength());
    }
    if (!oMember::isBlock(type))
        return true;
    d_Binary work(d_Binary::dStartSize, d_Binary::dStep);
    if (!isUnknownObject(type, typeClass) && !oStreamable::typeToStream(address, work, type, typeClass))
        return false;
    return appendBlock(record, pOffset, work.getData(), work.getLength());
}

void oRecordPlan::readFixed(char *address, const char *bytes, oMember::types type)
{
    if (type == oMember::tBoolean)
        *reinterpret_cast<bool *>(address) = bytes[0] != 0;
    else if (type == oMember::tRef)
        oRecordStorage::load(bytes, address);
    else
        copyFixed(address, bytes, oMember::pTypeSizes[type]);
}
