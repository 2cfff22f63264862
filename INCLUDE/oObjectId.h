// The 8-byte identity of a persistent object. Its memory layout is its stored layout.
#ifndef TESSDB_OOBJECTID_H
#define TESSDB_OOBJECTID_H

#include <cstring>

#include "d_Types.h"

class oObjectId {
public:
    // The null identifier, all eight bytes zero.
    oObjectId() : flag(0), storageId(0), classId(0), objectNumber(0) {}
    oObjectId(uint8_t newFlag, uint8_t newStorageId, uint16_t newClassId, uint32_t newObjectNumber)
        : flag(newFlag), storageId(newStorageId), classId(newClassId), objectNumber(newObjectNumber)
    {
    }

    bool isSet() const { return flag != 0; }
    void clear() { flag = 0; }
    void set(uint8_t newFlag, uint8_t newStorageId, uint16_t newClassId, uint32_t newObjectNumber)
    {
        flag = newFlag;
        storageId = newStorageId;
        classId = newClassId;
        objectNumber = newObjectNumber;
    }

    // Equal when all eight bytes are.
    bool operator==(const oObjectId &other) const { return std::memcmp(this, &other, 8) == 0; }
    bool operator!=(const oObjectId &other) const { return !(*this == other); }
    // Unsigned byte-by-byte order of the stored bytes: the order of the object cache. The bytes
    // compare as one big-endian number.
    bool operator<(const oObjectId &other) const { return orderKey() < other.orderKey(); }

    uint8_t flag;
    uint8_t storageId;
    uint16_t classId;
    uint32_t objectNumber;

private:
    // The eight bytes as a little-endian number, reversed.
    uint64_t orderKey() const
    {
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "identifiers are read little-endian");
        uint64_t key;
        std::memcpy(&key, this, 8);
        return __builtin_bswap64(key);
    }
};

static_assert(sizeof(oObjectId) == 8, "an object identifier is eight bytes");

#endif
