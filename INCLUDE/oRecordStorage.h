// The storage whose record is being written or read, for the identifiers that go into or out of
// it. Every database stores its references with storage id 0 in their storage-id byte; in memory
// an identifier carries the id of its object's open storage, so that several databases can be
// open at once. Whoever writes or fills an object from a record sets the storage for that long.
#ifndef TESSDB_ORECORDSTORAGE_H
#define TESSDB_ORECORDSTORAGE_H

#include <cstddef>
#include <cstring>

#include "oObjectId.h"

class TESSDB_API oRecordStorage {
public:
    // Records written or read until the scope ends are those of the storage that the object's
    // identifier names; a null identifier (an object of no storage) keeps the enclosing scope's.
    // Without any scope, the storage is the one of id 0.
    explicit oRecordStorage(const oObjectId &object);
    explicit oRecordStorage(uint8_t storageId);
    ~oRecordStorage();
    oRecordStorage(const oRecordStorage &) = delete;
    oRecordStorage &operator=(const oRecordStorage &) = delete;

    // Writes the identifier at reference into the eight bytes at slot as the record keeps it:
    // zeros for a null one. False, the identifier noted (foreignReference), for an object of
    // another storage, which the stored bytes would name an object of this one instead. Inline:
    // every reference of every record written passes here.
    static bool store(const char *reference, char *slot)
    {
        const oObjectId *id = reinterpret_cast<const oObjectId *>(reference);
        if (!id->isSet()) {
            // A null reference keeps its other fields in memory (clear() leaves them), not in the record.
            std::memset(slot, 0, sizeof *id);
            return true;
        }
        if (id->storageId != current)
            return refuse(*id);
        std::memcpy(slot, id, sizeof *id);
        slot[offsetof(oObjectId, storageId)] = 0;
        return true;
    }
    // Sets the identifier at reference from the eight bytes of a slot: a set one names an object of
    // the storage.
    static void load(const char *slot, char *reference)
    {
        oObjectId *id = reinterpret_cast<oObjectId *>(reference);
        std::memcpy(id, slot, sizeof *id);
        if (id->isSet())
            id->storageId = current;
    }
    // The first identifier that store refused since the outermost scope began; null when none.
    static oObjectId foreignReference();

private:
    // Notes the identifier, unless one was noted before; answers false.
    static bool refuse(const oObjectId &id);

    static uint8_t current;
    static uint32_t depth;
    static oObjectId foreign;
    uint8_t former;
};

#endif
