// A store of object images: a data file that images are appended to, and a hole file that lists
// freed ranges. Also the form of the two catalogues of a database.
#ifndef TESSDB_ODATASEG_H
#define TESSDB_ODATASEG_H

#include <cstddef>

#include "oSegment.h"

// A catalogue entry: the stem of a segment's two file names and the live infos of both files.
struct oDataSegInfo {
    // The stem, NUL-terminated; the bytes behind the NUL are zero, but for the growth note of the
    // segment's files (the last four, behind the NUL of every stem that fits a file name) while one
    // of them grows.
    char name[260];
    // The second file: the hole file of a data segment, the ghost file of a reference segment.
    oSegmentInfo auxInfo;
    // The first file: the data file of a data segment, the record file of a reference segment.
    oSegmentInfo mainInfo;
};

static_assert(sizeof(oDataSegInfo) == 284 && offsetof(oDataSegInfo, auxInfo) == 260 &&
                  offsetof(oDataSegInfo, mainInfo) == 272,
              "a catalogue entry is stored as 284 bytes");

class TESSDB_API oDataSeg {
public:
    // An entry of the hole file.
    struct oHole {
        uint32_t offset;
        uint32_t length;
    };

    oDataSeg();
    // Destroys the hole segment, then the data segment.
    ~oDataSeg() = default;

    oDataSeg(const oDataSeg &) = delete;
    oDataSeg &operator=(const oDataSeg &) = delete;

    // Creates (opens) stem + "dd" with mainInfo, then stem + "dh" with auxInfo; true only when
    // both succeed. Opening with a directory looks for the files there, whatever directory the
    // stem was written with; it refuses a hole file of no whole number of holes.
    bool create(oSegment::types type, oDataSegInfo *entry);
    bool open(oSegment::types type, oDataSegInfo *entry, const char *directory = nullptr);

    // Appends the image; the offset reads 0xFFFFFFFF unless the append succeeds.
    bool addRecord(uint32_t &offset, uint32_t count, const char *bytes);
    // Room in the data file for images of count bytes in all, appended next (oSegment::reserve).
    bool reserve(uint32_t count) { return data.reserve(count, false); }
    // Gives back the reserved room the images did not take (oSegment::settle).
    bool settle() { return data.settle(); }
    // Overwrites in place inside the used part.
    bool setRecord(uint32_t offset, uint32_t count, const char *bytes);
    // Appends the image behind the target's used part.
    bool getRecord(uint32_t offset, uint32_t count, d_Binary &target) const;
    bool getRecord(uint32_t offset, uint32_t count, char *buffer) const;
    bool getDirect(uint32_t offset, char *&address) const { return data.getDirect(offset, address); }
    // The image where it lies in the data file; null outside the used part.
    const char *viewRecord(uint32_t offset, uint32_t count) const { return data.view(offset, count); }
    bool getFull(uint32_t &full) const { return data.getFull(full); }
    // Pops the last count bytes of the data file: a catalogue drops an entry it could not use.
    bool delLast(uint32_t count) { return data.del(count); }
    // Lists the range as a hole.
    bool delRecord(uint32_t offset, uint32_t length);
    bool getHoles(uint32_t &count) const;
    // Reads hole entry i into the hole buffer.
    bool getHole(uint32_t i);
    // Flushes the data file, then the hole file.
    bool sync();
    // Neither file is known to be shorter than its mapping.
    bool intact() const { return data.intact() && holes.intact(); }
    // The data file, which reads of images and entries map, is not known to be cut
    // (oSegment::intactIn).
    bool dataIntactIn(uint64_t generation) const { return data.intactIn(generation); }
    bool destroy() { return false; }
    // Closes and removes both files: undoes a creation that cannot be completed. False when
    // either stays.
    bool remove();

    // Points both files at the entry's new place after the catalogue holding it has moved.
    bool setInfo(oDataSegInfo *moved)
    {
        return data.setInfo(&moved->mainInfo, growthNoteOf(moved)) &&
               holes.setInfo(&moved->auxInfo, growthNoteOf(moved));
    }
    // The growth note that the files of an entry share (one grows at a time).
    static uint32_t *growthNoteOf(oDataSegInfo *entry)
    {
        return reinterpret_cast<uint32_t *>(entry->name + cMaxFileName);
    }

    // Creates or opens the two files of an entry: stem + first suffix with mainInfo, then stem +
    // second suffix with auxInfo. False when the stem has no NUL or does not fit a file name; a
    // failed creation leaves neither file behind.
    static bool setUpPair(bool create, oSegment::types type, oDataSegInfo *entry, oSegment &first,
                          const char *firstSuffix, oSegment &second, const char *secondSuffix,
                          const char *directory = nullptr);

    // Stem, suffix and NUL of a file name fit in this many bytes.
    static const uint32_t cMaxFileName = 256;

private:
    oSegment data;

public:
    oHole hole;

private:
    oSegment holes;
};

#endif
