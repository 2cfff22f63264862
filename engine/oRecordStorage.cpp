#include "oRecordStorage.h"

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

oObjectId oRecordStorage::foreignReference()
{
    return foreign;
}

bool oRecordStorage::refuse(const oObjectId &id)
{
    if (!foreign.isSet())
        foreign = id;
    return false;
}
