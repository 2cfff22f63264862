// The records of one storage read where they lie in its mapped files, for a reader of many
// records such as a query: the extent of each reference table and of each data file is taken once,
// and every slot and image is checked against it instead of through the segments for every read.
#ifndef TESSDB_OMAPPEDRECORDS_H
#define TESSDB_OMAPPEDRECORDS_H

#include <vector>

#include "oStorage.h"

class TESSDB_API oMappedRecords {
public:
    // Owns nothing; the storage must outlive it. Each table and data file is checked for a cut
    // (oStorage::slotsIntactIn) in the generation given, at its first read.
    oMappedRecords(const oStorage *storage, uint64_t checkedGeneration);

    // What a slot shows: its image; no image (a slot beyond the table, not used, or whose record
    // names an image outside its data file, a damaged record that a load refuses too); or nothing
    // readable, since its table or data file no longer is what the catalogue describes, as when
    // files were replaced under the storage.
    enum outcomes { shown, noImage, unreadable };

    // The image of the slot where it lies, valid until the next write into the storage.
    outcomes find(uint16_t table, uint32_t slot, const char *&image, uint32_t &length)
    {
        if (table >= tables.size())
            return noImage;
        Extent<oRefRecord> &slots = tables[table];
        if (slots.taken != generation && !takeTable(table))
            return unreadable;
        if (slot >= slots.count)
            return noImage;
        const oRefRecord &stored = slots.first[slot];
        if (!stored.used)
            return noImage;
        uint32_t segment = stored.dataSegment;
        uint32_t offset = stored.offset;
        uint32_t count = stored.length;
        if (segment >= images.size())
            return noImage;
        Extent<char> &used = images[segment];
        if (used.taken != generation && !takeImages(segment))
            return unreadable;
        if (offset > used.count || count > used.count - offset)
            return noImage;
        image = used.first + offset;
        length = count;
        return shown;
    }
    // The same on oStorage::viewRecord's terms: false for anything but an image shown.
    bool view(uint16_t table, uint32_t slot, const char *&image, uint32_t &length)
    {
        return find(table, slot, image, length) == shown;
    }
    outcomes find(uint16_t table, uint32_t slot, oRecordView &record)
    {
        const char *image;
        uint32_t length;
        outcomes found = find(table, slot, image, length);
        if (found == shown)
            record.show(image, length);
        return found;
    }
    bool view(uint16_t table, uint32_t slot, oRecordView &record) { return find(table, slot, record) == shown; }

    // Whether a read so far found a table or data file unreadable: a reader that counts a missing
    // value as no match (a path through a reference) asks, so as not to answer as if it read all.
    bool metUnreadable() const { return unreadableMet; }

    // A write into the storage may have grown a file and moved its mapping: the extents are taken
    // again before the next read, and earlier views must not be read any more.
    void forget() { ++generation; }

private:
    // Count elements from first, as taken in the generation named by taken; checked once its
    // file was found intact.
    template <class T> struct Extent {
        const T *first;
        uint32_t count;
        uint32_t taken;
        bool checked;
    };

    // Takes the extent of a table or data file in this generation, its files checked at the first
    // take; false when it has none or a file is cut.
    template <class T>
    bool take(std::vector<Extent<T>> &extents, uint32_t index, bool (oStorage::*intactIn)(uint32_t, uint64_t) const,
              bool (oStorage::*viewOf)(uint32_t, const T *&, uint32_t &) const);
    bool takeTable(uint16_t table);
    bool takeImages(uint32_t segment);

    const oStorage *storage;
    uint64_t checkedGeneration;
    // By reference table and by data segment, in the storage's order.
    std::vector<Extent<oRefRecord>> tables;
    std::vector<Extent<char>> images;
    // Extents taken in another generation are stale; 0 is never current.
    uint32_t generation;
    bool unreadableMet;
};

#endif
