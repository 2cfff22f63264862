#include "oMappedRecords.h"

oMappedRecords::oMappedRecords(const oStorage *storage)
    : storage(storage), tables(storage->refSegs.getCount(), Extent<oRefRecord>{nullptr, 0, 0}),
      images(storage->dataSegs.getCount(), Extent<char>{nullptr, 0, 0}), generation(1)
{
}

template <class T>
bool oMappedRecords::take(std::vector<Extent<T>> &extents, uint32_t index,
                          bool (oStorage::*viewOf)(uint32_t, const T *&, uint32_t &) const)
{
    Extent<T> &extent = extents[index];
    if (!(storage->*viewOf)(index, extent.first, extent.count))
        return false;
    extent.taken = generation;
    return true;
}

bool oMappedRecords::takeTable(uint16_t table)
{
    return take(tables, table, &oStorage::viewSlots);
}

bool oMappedRecords::takeImages(uint32_t segment)
{
    return take(images, segment, &oStorage::viewImages);
}
