#include "oMappedRecords.h"

oMappedRecords::oMappedRecords(const oStorage *storage)
    : storage(storage), tables(storage->refSegs.getCount(), Extent<oRefRecord>{nullptr, 0, 0}),
      images(storage->dataSegs.getCount(), Extent<char>{nullptr, 0, 0}), generation(1)
{
}

bool oMappedRecords::takeTable(uint16_t table)
{
    Extent<oRefRecord> &slots = tables[table];
    if (!storage->viewSlots(table, slots.first, slots.count))
        return false;
    slots.taken = generation;
    return true;
}

bool oMappedRecords::takeImages(uint32_t segment)
{
    Extent<char> &used = images[segment];
    if (!storage->viewImages(segment, used.first, used.count))
        return false;
    used.taken = generation;
    return true;
}
