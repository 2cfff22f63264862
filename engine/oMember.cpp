#include "oMember.h"

#include <cstring>

#include "d_Object.h"
#include "d_Ref_Any.h"
#include "oArray.h"

// Memory sizes and alignments are those of the real member types on this build; a type-13 member
// takes its class's, and an embedded object of an unknown class is aligned as a persistent object.
const uint32_t oMember::mTypeSizes[16] = {
    sizeof(d_Short), sizeof(d_UShort), sizeof(d_Long),      sizeof(d_ULong),  sizeof(d_Float), sizeof(d_Double),
    sizeof(d_Char),  sizeof(d_Octet),  sizeof(d_Boolean),   sizeof(d_String), sizeof(d_Ref_Any),
    sizeof(oArray<char>), sizeof(d_Binary), 0, 0, sizeof(void *)};

// The sizes and alignments of the parts, pinned for every target built, as the persistent-object
// part's layout is (d_Object.h): a member's offset in every generated class follows from them.
static_assert(sizeof(d_Short) == 2 && sizeof(d_UShort) == 2 && sizeof(d_Long) == 4 && sizeof(d_ULong) == 4 &&
                  sizeof(d_Char) == 1 && sizeof(d_Octet) == 1,
              "the numbers are of fixed width");
static_assert(sizeof(d_String) == 24 && alignof(d_String) == 8, "a string member is 24 bytes");
static_assert(sizeof(d_Ref_Any) == 24 && alignof(d_Ref_Any) == 8, "a reference member is 24 bytes");
static_assert(sizeof(oArray<char>) == 48 && alignof(oArray<char>) == 8, "an array member is 48 bytes");
static_assert(sizeof(d_Binary) == 24 && alignof(d_Binary) == 8, "a byte-buffer member is 24 bytes");

const uint32_t oMember::mTypeAligns[16] = {
    alignof(d_Short), alignof(d_UShort), alignof(d_Long),      alignof(d_ULong),  alignof(d_Float), alignof(d_Double),
    alignof(d_Char),  alignof(d_Octet),  alignof(d_Boolean),   alignof(d_String), alignof(d_Ref_Any),
    alignof(oArray<char>), alignof(d_Binary), alignof(d_Object), 1, alignof(void *)};

// Slot sizes of the stored record: the same on every build.
const uint32_t oMember::pTypeSizes[16] = {2, 2, 4, 4, 4, 8, 1, 1, 1, 8, 8, 8, 8, 8, 0, 4};

oMember::oMember(kinds kind, const char *name)
    : kind(kind), name(64, 64), id(0), mOffset(0), mSize(0), pOffset(0), pSize(0), type(tObject),
      persistent(notStored), items(0), mAlign(1), typeClass(nullptr)
{
    // Without memory the name stays short, which the registry checks.
    this->name.assignText(name);
}

oMember::~oMember() {}

oMember::types oMember::parseType(const char *typeName)
{
    static const struct {
        const char *name;
        types type;
    } exact[] = {{"d_Short", tShort},   {"d_UShort", tUShort}, {"d_Long", tLong},     {"d_ULong", tULong},
                 {"d_Float", tFloat},   {"d_Double", tDouble}, {"d_Char", tChar},     {"d_Octet", tOctet},
                 {"d_Boolean", tBoolean}, {"d_String", tString}, {"string", tString}};
    for (const auto &entry : exact)
        if (std::strcmp(typeName, entry.name) == 0)
            return entry.type;
    if (std::strncmp(typeName, "d_Ref", 5) == 0)
        return tRef;
    if (std::strcmp(typeName, "d_Binary") == 0)
        return tBinary;
    return tObject;
}

uint32_t oMember::getMemorySize(types type)
{
    return uint32_t(type) < 16 ? mTypeSizes[type] : 0;
}

uint32_t oMember::getStreamSize(types type)
{
    return uint32_t(type) < 16 ? pTypeSizes[type] : 0;
}
