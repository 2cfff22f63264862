#include "oRecordStorage.h"

#include <cstring>

uint8_t oRecordStorage::current = 0;
uint32_t oRecordStorage::depth = 0;
oObjectId oRecordStorage::foreign;

oRecordStorage::oRecordStorage(const oObjectId &object) : oRecordStorage(object.isSet() ? object.storageId : current)
{
}

oRecordStorage::oRecordStorage(uint8_t storageId) : former(current)
{
    // A refusal is told to the writer of the outermost record, which nested records are part of.
    if (depth++ == 0)
        foreign = oObjectId();
    current = storageId;
}

oRecordStorage::~oRecordStorage()
{
    current = former;
    --depth;
}

bool oRecordStorage::refused() const
{
    return foreign.isSet();
}

oObjectId oRecordStorage::foreignReference()
{
    return foreign;
}

bool oRecordStorage::store(const char *reference, char *slot)
{
    oObjectId id;
    std::memcpy(&id, reference, sizeof id);
    if (!id.isSet()) {
        // A null reference keeps its other fields in memory (clear() leaves them), not in the record.
        std::memset(slot, 0, sizeof id);
        return true;
    }
    if (id.storageId != current) {
        if (!foreign.isSet())
            foreign = id;
        return false;
    }
    id.storageId = 0;
    std::memcpy(slot, &id, sizeof id);
    return true;
}

void oRecordStorage::load(const char *slot, char *reference)
{
    oObjectId *id = reinterpret_cast<oObjectId *>(reference);
    std::memcpy(id, slot, sizeof *id);
    if (id->isSet())
        id->storageId = current;
}
