#include "oStreamable.h"

#include <cstring>

#include "d_String.h"
#include "oInterface.h"
#include "oObjectId.h"
#include "oRecordView.h"

namespace {

// A block descriptor in a fixed slot: where a variable-length member's bytes lie in the record.
struct BlockDescriptor {
    uint32_t offset;
    uint32_t length;
};
static_assert(sizeof(BlockDescriptor) == 8, "a block descriptor is eight bytes");

bool isFixedSize(oMember::types type)
{
    return type <= oMember::tBoolean || type == oMember::tRef;
}

bool isBlock(oMember::types type)
{
    return type == oMember::tString || type == oMember::tArray || type == oMember::tBinary ||
           type == oMember::tObject;
}

// The bytes a fixed-size value is stored as: a null reference keeps its other identifier fields in
// memory (clear() leaves them), but its record gets eight zero bytes.
const char *storedBytes(const char *address, oMember::types type)
{
    static const char nullIdentifier[sizeof(oObjectId)] = {};
    if (type == oMember::tRef && !reinterpret_cast<const oObjectId *>(address)->isSet())
        return nullIdentifier;
    return address;
}

// An embedded object of a class that was never registered has no known extent in memory, so
// nothing is read from or written to its place: it streams as an empty block.
bool isUnknownObject(const oMember *member)
{
    return member->type == oMember::tObject && member->typeClass == nullptr;
}

// Appends a variable-length value behind the record's fixed area, with its descriptor in the slot.
bool appendBlock(d_Binary &record, uint32_t slot, const char *bytes, uint32_t count)
{
    BlockDescriptor descriptor = {record.getLength(), count};
    return record.set(reinterpret_cast<const char *>(&descriptor), slot, sizeof descriptor) &&
           record.append(bytes, count);
}

} // namespace

bool oStreamable::toStream(d_Binary &, oInterface *)
{
    return false;
}

bool oStreamable::typeToStream(char *address, d_Binary &out, oMember::types type, oInterface *cls)
{
    out.clear();
    if (isFixedSize(type))
        return out.set(storedBytes(address, type), 0, oMember::pTypeSizes[type]);
    switch (type) {
    case oMember::tString:
    case oMember::tBinary: {
        d_Binary *value = reinterpret_cast<d_Binary *>(address);
        return out.set(value->getData(), 0, value->getLength());
    }
    case oMember::tArray:
    case oMember::tObject:
        // An object that writes nothing (an array without element descriptor) gives an empty block;
        // one that fails part way is incomplete.
        return reinterpret_cast<oStreamable *>(address)->toStream(out, cls) || out.getLength() == 0;
    default:
        return true;
    }
}

bool oStreamable::typeFromStream(char *address, const char *bytes, oMember::types type, uint32_t length,
                                 oInterface *cls)
{
    if (isFixedSize(type)) {
        if (length < oMember::pTypeSizes[type])
            return false;
        // A bool holds 0 or 1 only; a damaged byte of any other value still reads as true.
        if (type == oMember::tBoolean)
            *reinterpret_cast<bool *>(address) = bytes[0] != 0;
        else
            std::memcpy(address, bytes, oMember::pTypeSizes[type]);
        return true;
    }
    switch (type) {
    case oMember::tString: {
        const char *end = static_cast<const char *>(std::memchr(bytes, '\0', length));
        uint32_t count = end ? uint32_t(end - bytes) : length;
        d_String *value = reinterpret_cast<d_String *>(address);
        value->clear();
        return value->set(bytes, 0, count) && value->set("", count, 1);
    }
    case oMember::tBinary:
        return reinterpret_cast<d_Binary *>(address)->set(bytes, 0, length);
    case oMember::tArray:
    case oMember::tObject: {
        oRecordView block(bytes, length);
        return reinterpret_cast<oStreamable *>(address)->fromStream(block, cls);
    }
    default:
        return true;
    }
}

bool oStreamable::memberToStream(char *object, d_Binary &record, oMember *member, bool)
{
    if (!member->isStored())
        return true;
    oMember::types type = member->type;
    char *address = object + member->mOffset;
    // Fixed values and the bytes of strings and buffers go into the record as they lie in the
    // object; only arrays and embedded objects are streamed into a work buffer first.
    if (isFixedSize(type))
        return record.set(storedBytes(address, type), member->pOffset, oMember::pTypeSizes[type]);
    if (type == oMember::tString || type == oMember::tBinary) {
        const d_Binary *value = reinterpret_cast<const d_Binary *>(address);
        return appendBlock(record, member->pOffset, value->getData(), value->getLength());
    }
    if (!isBlock(type))
        return true;
    d_Binary work(d_Binary::dStartSize, d_Binary::dStep);
    if (!isUnknownObject(member) && !typeToStream(address, work, type, member->typeClass))
        return false;
    return appendBlock(record, member->pOffset, work.getData(), work.getLength());
}

bool oStreamable::memberFromStream(char *object, const d_Binary &record, oMember *member, bool)
{
    return valueFromStream(object + member->mOffset, record, member);
}

bool oStreamable::valueFromStream(char *address, const d_Binary &record, oMember *member)
{
    if (!member->isStored())
        return true;
    oMember::types type = member->type;
    if (!isFixedSize(type) && !isBlock(type))
        return true;
    uint32_t slotSize = oMember::pTypeSizes[type];
    uint32_t length = record.getLength();
    if (member->pOffset > length || slotSize > length - member->pOffset)
        return false;
    const char *slot = record.getData(member->pOffset);
    if (isFixedSize(type))
        return typeFromStream(address, slot, type, slotSize, nullptr);
    BlockDescriptor descriptor;
    std::memcpy(&descriptor, slot, sizeof descriptor);
    if (descriptor.offset > length || descriptor.length > length - descriptor.offset)
        return false;
    if (isUnknownObject(member))
        return true;
    return typeFromStream(address, record.getData(descriptor.offset), type, descriptor.length, member->typeClass);
}
