/*
 * Records one class property's type, memory size and alignment, taking both from the property's
 * class when it holds an object, and its stream offset and size only when the property is stored.
 */
#include "oProperty.h"

#include "oInterface.h"

oProperty::oProperty(const char *name, oMember::types type, enum oMember::persistent persistent,
                     oInterface *typeClass, uint32_t mOffset, uint32_t pOffset)
    : oMember(property, name)
{
    this->type = type;
    this->persistent = persistent;
    this->typeClass = typeClass;
    this->mOffset = mOffset;
    if (type == tObject && typeClass) {
        mSize = typeClass->getRoundedSize();
        mAlign = typeClass->mAlign;
    } else {
        mSize = getMemorySize(type);
        mAlign = uint32_t(type) < 16 ? mTypeAligns[type] : 1;
    }
    if (persistent == stored) {
        this->pOffset = pOffset;
        pSize = getStreamSize(type);
    }
}
