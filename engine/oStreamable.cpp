/*
 * Turns values and object members into byte blocks and back. Fixed-size types go through
 * oRecordPlan, strings and binaries are copied as raw bytes, and arrays and objects hand the work
 * to their own toStream or fromStream. The member functions find a value at the object address
 * plus mOffset and its place in the record at pOffset. Members that are not stored are skipped and
 * count as success.
 */
#include "oStreamable.h"

#include <cstring>

#include "d_String.h"
#include "oInterface.h"
#include "oRecordPlan.h"
#include "oRecordView.h"

bool oStreamable::toStream(d_Binary &, oInterface *)
{
    // The base toStream writes nothing and fails, so a streamable that does not override it cannot
    // be written.
    return false;
}

bool oStreamable::typeToStream(char *address, d_Binary &out, oMember::types type, oInterface *cls)
{
    // out is emptied first, so a type that writes nothing still leaves an empty block.
    out.clear();
    if (oMember::isFixedSize(type))
        return oRecordPlan::writeSlot(address, out, type, 0, nullptr);
    switch (type) {
    case oMember::tString:
    case oMember::tBinary: {
        d_Binary *value = reinterpret_cast<d_Binary *>(address);
        return out.set(value->getData(), 0, value->getLength());
    }
    case oMember::tArray:
    case oMember::tObject:
        // One that fails, at its first byte or part way, is incomplete: its block would read as one
        // without elements.
        return reinterpret_cast<oStreamable *>(address)->toStream(out, cls);
    default:
        return true;
    }
}

bool oStreamable::typeFromStream(char *address, const char *bytes, oMember::types type, uint32_t length,
                                 oInterface *cls)
{
    if (oMember::isFixedSize(type)) {
        // A block shorter than the type's stored size is refused before anything is read from it.
        if (length < oMember::pTypeSizes[type])
            return false;
        oRecordPlan::readFixed(address, bytes, type);
        return true;
    }
    switch (type) {
    case oMember::tString: {
        const char *end = static_cast<const char *>(std::memchr(bytes, '\0', length));
        // count is the text up to the first NUL, or the whole block when there is none. For
        // example, bytes "ab\0x" with length 4 give count 2.
        uint32_t count = end ? uint32_t(end - bytes) : length;
        d_String *value = reinterpret_cast<d_String *>(address);
        value->clear();
        // The text and the NUL that ends it in the block go in one copy when they fit; else the
        // text, then a NUL, grow the string in two steps.
        if (end && count < value->getCapacity())
            return value->set(bytes, 0, count + 1);
        // For "abc" with length 3 and no NUL, three bytes are copied first, then a NUL is set at
        // position 3.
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
    // A member that is not stored leaves the record as it is.
    if (!member->isStored())
        return true;
    return oRecordPlan::writeSlot(object + member->mOffset, record, member->type, member->pOffset,
                                  member->typeClass);
}

bool oStreamable::memberFromStream(char *object, const d_Binary &record, oMember *member, bool)
{
    return valueFromStream(object + member->mOffset, record, member);
}

bool oStreamable::valueFromStream(char *address, const d_Binary &record, oMember *member)
{
    if (!member->isStored())
        return true;
    return oRecordPlan::readSlot(address, record, member->type, member->pOffset, member->typeClass);
}
