#include "oStreamable.h"

#include <cstring>

#include "d_String.h"
#include "oInterface.h"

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

// An embedded object of a class that was never registered has no known extent in memory, so
// nothing is read from or written to its place: it streams as an empty block.
bool isUnknownObject(const oMember *member)
{
    return member->type == oMember::tObject && member->typeClass == nullptr;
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
        return out.set(address, 0, oMember::pTypeSizes[type]);
    switch (type) {
    case oMember::tString:
    case oMember::tBinary: {
        d_Binary *value = reinterpret_cast<d_Binary *>(address);
        return out.set(value->getData(), 0, value->getLength());
    }
    case oMember::tArray:
    case oMember::tObject:
        reinterpret_cast<oStreamable *>(address)->toStream(out, cls);
        return true;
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
        d_Binary work(bytes, length);
        if (length > 0 && work.getLength() != length)
            return false;
        return reinterpret_cast<oStreamable *>(address)->fromStream(work, cls);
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
    if (!isFixedSize(type) && !isBlock(type))
        return true;
    d_Binary work(d_Binary::dStartSize, d_Binary::dStep);
    oInterface *cls = isFixedSize(type) ? nullptr : member->typeClass;
    if (!isUnknownObject(member) && !typeToStream(object + member->mOffset, work, type, cls))
        return false;
    if (isFixedSize(type))
        return record.set(work.getData(), member->pOffset, oMember::pTypeSizes[type]);
    BlockDescriptor descriptor = {record.getLength(), work.getLength()};
    return record.set(reinterpret_cast<const char *>(&descriptor), member->pOffset, sizeof descriptor) &&
           record.append(work);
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
