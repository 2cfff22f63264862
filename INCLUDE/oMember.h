// Member descriptions of the class registry, the member type codes and their size tables.
#ifndef TESSDB_OMEMBER_H
#define TESSDB_OMEMBER_H

#include "d_String.h"

class oInterface;

class TESSDB_API oMember {
public:
    enum types : int32_t {
        tShort = 0,
        tUShort = 1,
        tLong = 2,
        tULong = 3,
        tFloat = 4,
        tDouble = 5,
        tChar = 6,
        tOctet = 7,
        tBoolean = 8,
        tString = 9,
        tRef = 10,
        tArray = 11,
        tBinary = 12,
        tObject = 13,
        tParameter = 14,
        tPointer = 15
    };
    enum persistent : int32_t { notStored = 0, stored = 1 };
    enum kinds : int32_t { property = 0, method = 1 };

    // Bytes of a member in memory on this build, and its alignment there.
    static const uint32_t mTypeSizes[16];
    static const uint32_t mTypeAligns[16];
    // Bytes of a member's slot in a stored record, the same on every build.
    static const uint32_t pTypeSizes[16];

    oMember(kinds kind, const char *name);

    const char *getName() const { return name.c_str(); }
    types getType() const { return type; }
    kinds getKind() const { return kind; }
    bool isStored() const { return persistent == stored; }

    // The type code of a type name: d_Short 0 ... d_Binary 12, anything else 13.
    static types parseType(const char *typeName);
    static uint32_t getMemorySize(types type);
    static uint32_t getStreamSize(types type);
    // Whether a value of the type is stored in its slot, or as a block that its slot describes.
    static bool isFixedSize(types type) { return type <= tBoolean || type == tRef; }
    static bool isBlock(types type)
    {
        return type == tString || type == tArray || type == tBinary || type == tObject;
    }

    kinds kind;
    d_String name;
    uint16_t id;
    uint32_t mOffset;
    uint32_t mSize;
    uint32_t pOffset;
    uint32_t pSize;
    types type;
    // The field shares its name with its type, so the type is named with its enum keyword.
    enum persistent persistent;
    uint32_t items;
    // Memory alignment of the member on this build (the layout rule places it by this).
    uint32_t mAlign;
    // For type 13 the embedded class, for 11 the array class, for a reference its target class.
    oInterface *typeClass;

protected:
    // Not virtual (a description has no virtual functions): it is deleted as the oProperty or
    // oMethod it was made as, never through a pointer to oMember.
    ~oMember();
};

#endif
