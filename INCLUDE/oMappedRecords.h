// The records of one storage read where they lie in its mapped files, for a reader of many
// records such as a query: the extent of each reference table and of each data file is taken once,
// and every slot and image is checked against it instead of through the segments for every read.
#ifndef TESSDB_OMAPPEDRECORDS_H
#define TESSDB_OMAPPEDRECORDS_H

#include <vector>

#include "oStorage.h"

class TESSDB_API oMappedRecords {
public:
    // Owns nothing; the storage must outlive it.
    explicit oMappedRecords(const oStorage *storage);

    // The image of the slot where it lies, on oStorage::viewRecord's terms: false for no such
    // table or slot, a slot that is not used, or an image outside its data file. It stays valid
    // until the next write into the storage.
    bool view(uint16_t table, uint32_t slot, const char *&image, uint32_t &length)
    {
        if (table >= tables.size())
            return false;
        Extent<oRefRecord> &slots = tables[table];
        if (slots.taken != generation && !takeTable(table))
            return false;
        if (slot >= slots.count)
            return false;
        const oRefRecord &stored = slots.first[slot];
        uint32_t segment = stored.dataSegment;
        uint32_t offset = stored.offset;
        uint32_t count = stored.length;
        if (!stored.used || segment >= images.size())
            return false;
        Extent<char> &used = images[segment];
        if (used.taken != generation && !takeImages(segment))
            return false;
        if (offset > used.count || count > used.count - offset)
            return false;
        image = used.first + offset;
        length = count;
        return true;
    }
    bool view(uint16_t table, uint32_t slot, oRecordView &record)
    {
        const char *image;
        uint32_t length;
        if (!view(table, slot, image, length))
            return false;
        record.show(image, length);
        return true;
    }

    // A write into the storage may have grown a file and moved its mapping: the extents are taken
    // again before the next read, and earlier views must not be read any more.
    void forget() { ++generation; }

private:
    // Count elements from first, as taken in the generation named by taken.
    template <class T> struct Extent {
        const T *first;
        uint32_t count;
        uint32_t taken;
    };

    // Takes the extent of a table or data file in this generation; false when it has none.
    template <class T>
    bool take(std::vector<Extent<T>> &extents, uint32_t index,
              bool (oStorage::*viewOf)(uint32_t, const T *&, uint32_t &) const);
    bool takeTable(uint16_t table);
    bool takeImages(uint32_t segment);

    const oStorage *storage;
    // By reference table and by data segment, in the storage's order.
    std::vector<Extent<oRefRecord>> tables;
    std::vector<Extent<char>> images;
    // Extents taken in another generation are stale; 0 is never current.
    uint32_t generation;
};

#endif
