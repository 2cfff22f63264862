// One open database: its reference tables (one per class) and data file, described by the two
// catalogue files, seen as numbered reference and data segments.
#ifndef TESSDB_OSTORAGE_H
#define TESSDB_OSTORAGE_H

#include <string>

#include "d_String.h"
#include "oArray.h"
#include "oDataSeg.h"
#include "oRecordView.h"
#include "oRefSeg.h"

class oDomain;
class d_Database;

class TESSDB_API oStorage {
public:
    oStorage();
    // Closes every segment, then the two catalogues (each flushes, unmaps and closes its files).
    ~oStorage();

    oStorage(const oStorage &) = delete;
    oStorage &operator=(const oStorage &) = delete;

    // Makes a new database named directory + name on disk: the two catalogues, reference
    // segment 0 and data segment 0 under the stem directory + "System". A creation that fails
    // leaves none of the files it made; a refusal of the platform or of the storage itself (a name
    // too long, another database in the directory) is noted (oFileSystem::noteFailure).
    bool create(const char *name, const d_String &directory, oDomain *domain, uint32_t refSpace, uint32_t refStep,
                uint32_t dataSpace, uint32_t dataStep);
    // Opens the database at directory + name; false when this storage already has a name, or
    // when a catalogue holds what no valid database holds. A refusal is noted with its cause
    // (oFileSystem::noteFailure): no catalogue, a database held by another, files that are not a
    // database (a file the catalogue lists missing among them), or the platform's own reason.
    bool open(const char *path, oDomain *domain);
    // Removes the files of every segment and of both catalogues, and leaves the storage as a
    // failed create does: undoes a creation that the caller cannot complete. False when a file
    // stays.
    bool remove();
    // Adds a reference (data) segment whose files are stem + ".e" + two letters.
    bool addRef(const char *stem, uint32_t space, uint32_t step);
    bool addData(const char *stem, uint32_t space, uint32_t step);
    // Deletes all reference and data segments.
    bool close();

    // Stores {used, segment 0, offset 0, length 0} in the last freed slot of the segment, or in a
    // new one, and answers it; a table that must grow for it grows by its steps.
    bool reservePos(uint32_t segment, uint32_t &slot);
    // The engine's form: a new slot when freed slots are not to be reused, and a table that must
    // grow for it grows ahead of the slots to come, until settle.
    bool reservePos(uint32_t segment, uint32_t &slot, bool reuseFreed);
    // Grows data segment 0 at once for images of count bytes in all, appended next, until settle.
    bool reserveImages(uint32_t count);
    // Gives back what the tables and the data files grew ahead and did not use: each file is then
    // as long as growth step by step would have made it.
    void settle();
    // The length of the image the slot's record names; false for no segment, no slot, a slot that
    // is not used, or one only reserved, which names no image yet.
    bool recordLength(uint32_t segment, uint32_t slot, uint32_t &length) const;
    // Appends the image to data segment 0 and writes the slot's record, without reading it first.
    bool confirmPos(uint32_t segment, uint32_t slot, uint32_t count, const char *bytes);
    // A new image of the slot's object: in place when the length is unchanged, else appended.
    bool setRecord(uint32_t segment, uint32_t slot, uint32_t count, const char *bytes);
    // Clears the target, then gives it the slot's image; false for no segment, no slot, a slot that
    // is not used, or an image outside the data file.
    bool getRecord(uint32_t segment, uint32_t slot, d_Binary &target) const;
    // Shows the slot's image where it lies in the data file, under the same conditions.
    bool viewRecord(uint32_t segment, uint32_t slot, oRecordView &view) const;
    // Every slot record of the segment where it lies, count of them from first, and the used part
    // of a data segment's file where it lies, full bytes from first: for readers of many records,
    // valid until the next write into the storage.
    bool viewSlots(uint32_t segment, const oRefRecord *&first, uint32_t &count) const;
    bool viewImages(uint32_t segment, const char *&first, uint32_t &full) const;
    // No file of the database is known to be shorter than its mapping (oFile::intact): one call
    // to the platform per file, before a database held already is answered again. The catalogues,
    // which describe the rest, first.
    bool intact() const;
    // The same for the files that a read maps, for readers to ask before they read a mapping that
    // a file cut under the program would turn into a signal. Each file is asked of the platform
    // once in a generation of the caller's (oSegment::intactIn), so that a transaction pays for
    // the check at its first read of a file only. The number of slots of any table lies in the
    // reference catalogue; the slots of a table also in its record file; the images of a data
    // segment in the data catalogue and the segment's data file; a record loaded, in its table's
    // slots and the images of data segment 0, which holds every image. True for a table or data
    // segment the storage does not have, which a read then finds no record in.
    bool slotCountsIntactIn(uint64_t generation) const { return refInfo.dataIntactIn(generation); }
    bool slotsIntactIn(uint32_t table, uint64_t generation) const
    {
        oRefSeg *segment = refSegs[table];
        return !segment || (slotCountsIntactIn(generation) && segment->recordsIntactIn(generation));
    }
    bool imagesIntactIn(uint32_t segment, uint64_t generation) const
    {
        oDataSeg *data = dataSegs[segment];
        return !data || (dataInfo.dataIntactIn(generation) && data->dataIntactIn(generation));
    }
    bool recordIntactIn(uint32_t table, uint64_t generation) const
    {
        return slotsIntactIn(table, generation) && imagesIntactIn(0, generation);
    }
    // Frees a used slot; its image stays in the data file.
    bool delRecord(uint32_t segment, uint32_t slot);
    // Slots of the segment, used or not.
    bool countRecords(uint32_t segment, uint32_t &count) const;
    bool countGhosts(uint32_t segment, uint32_t &count) const;
    // Appends the image and stores its record in a new or reused slot in one step.
    bool addRecord(uint32_t segment, uint32_t &slot, uint32_t count, const char *bytes);
    // Frees a slot without looking at it.
    bool abortPos(uint32_t segment, uint32_t slot);
    // The image copied into a new block from oMemoryManager that the caller frees; true with a null
    // block and the stored length when the slot is not used.
    bool getRecord(uint32_t segment, uint32_t slot, uint32_t &length, char *&block) const;

    bool destroy() { return name.length() > 0; }
    bool changeRefSpace() { return false; }
    bool changeRefStep() { return false; }
    bool moveRef() { return false; }
    bool delRef() { return false; }
    bool changeDataSpace() { return false; }
    bool changeDataStep() { return false; }
    bool moveData() { return false; }
    bool delData() { return false; }

    const char *getName() const { return name.c_str(); }
    uint8_t getId() const { return id; }

    d_String name;
    uint16_t openCount;
    uint8_t id;
    oArray<oRefSeg *> refSegs;
    oArray<oDataSeg *> dataSegs;
    oDataSeg refInfo;
    oDataSeg dataInfo;
    oDomain *domain;
    d_Database *owner;

private:
    // Takes the exclusive lock on the reference catalogue that keeps every other user out while
    // this storage lives; create makes the catalogue file when it is missing, and says so in made.
    bool lockCatalogue(const std::string &catalogue, bool create, bool &made);
    // Takes the name and the domain, and points the domain at this storage; false when there is no
    // memory for the name.
    bool attach(const char *path, oDomain *newDomain);
    // Opens both catalogues and every segment they list.
    bool readInfo();
    // After a failed create or open: the storage has no name, the domain no longer points here
    // and no segment stays open.
    bool abandon();
    // Stores {used, segment 0, offset 0, length 0} in a slot of the segment (oRefSeg::addRecord).
    bool reserveSlot(uint32_t segment, uint32_t &slot, bool ahead, bool reuseFreed);
    // The segment holding the slot's record in its buffer, or null for no segment or no slot.
    oRefSeg *loadSlot(uint32_t segment, uint32_t slot) const;
    // Where the record's image lies in its data segment's mapping; null when it lies outside the
    // used part or the data segment does not exist.
    const char *imageOf(const oRefRecord &record) const;
    // Appends an image to data segment 0, the one that holds every image.
    bool appendImage(uint32_t count, const char *bytes, uint32_t &offset);

    // The descriptor holding the lock; none while no lock is held (always, on Windows).
    oFile::Handle lockHandle;
};

#endif
