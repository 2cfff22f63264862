// The record walk of one class, worked out once from its description: every stored member of its
// base levels and of its own, in record order, with where its value lies in memory and its slot
// in the record. Also the reading and writing of one member's slot, which every walk goes through.
#ifndef TESSDB_ORECORDPLAN_H
#define TESSDB_ORECORDPLAN_H

#include <vector>

#include "oMember.h"

class d_Binary;
class oInterface;

class TESSDB_API oRecordPlan {
public:
    // The walk of the class as its description and its bases' stand now.
    explicit oRecordPlan(const oInterface &cls);

    // Sets every stored member of the object at object from the record. False when a member's
    // slot, descriptor or block lies outside the record: nothing is read past it, that member is
    // left as it was and the others are read.
    bool read(char *object, const d_Binary &record) const;
    // Writes every stored member into the record, whose fixed area the caller has reserved. False
    // when a member could not get the memory for its block, or is a reference the record cannot
    // hold (oRecordStorage::store); the others are written.
    bool write(char *object, d_Binary &record) const;
    // The length of the record that writing the object would make: exact but for arrays, which
    // it counts as empty blocks, and embedded objects that write themselves otherwise than by
    // their class's walk.
    uint64_t recordLength(const char *object) const;

    // Reads the value at address from its slot at pOffset of the record, under the conditions of
    // read. typeClass: the class of an embedded object or of an array's elements, or null.
    static bool readSlot(char *address, const d_Binary &record, oMember::types type, uint32_t pOffset,
                         oInterface *typeClass);
    // Writes the value at address into the record: a fixed value into its slot at pOffset (a
    // reference as oRecordStorage::store keeps it), a variable one as a block behind the fixed area
    // with its descriptor in the slot.
    static bool writeSlot(char *address, d_Binary &record, oMember::types type, uint32_t pOffset,
                          oInterface *typeClass);

    // Sets the fixed-size value of the type at address from the bytes of its slot. A bool holds 0
    // or 1 only; a damaged byte of any other value still reads as true. A reference names an
    // object of the storage being read (oRecordStorage::load).
    static void readFixed(char *address, const char *bytes, oMember::types type);

private:
    struct Step {
        oMember::types type;
        uint32_t mOffset;
        uint32_t pOffset;
        oInterface *typeClass;
    };

    std::vector<Step> steps;
    // The record's fixed area: every slot, in front of the blocks.
    uint32_t fixedArea;
    // Where the last slot of the steps ends; no further than the fixed area in a sound description.
    uint64_t slotsEnd;
};

#endif
