/*
 * Tracks, for each reference table and data segment of one storage, whether it was found intact
 * against a checked generation and which generation last took a view of it. take asks the storage
 * for both and notes any failure in unreadableMet.
 */
#include "oMappedRecords.h"

oMappedRecords::oMappedRecords(const oStorage *storage, uint64_t checkedGeneration)
    : storage(storage), checkedGeneration(checkedGeneration),
      tables(storage->refSegs.getCount(), Extent<oRefRecord>{nullptr, 0, 0, false}),
      images(storage->dataSegs.getCount(), Extent<char>{nullptr, 0, 0, false}), generation(1),
      unreadableMet(false)
{
}

template <class T>
bool oMappedRecords::take(std::vector<Extent<T>> &extents, uint32_t index,
                          bool (oStorage::*intactIn)(uint32_t, uint64_t) const,
                          bool (oStorage::*viewOf)(uint32_t, const T *&, uint32_t &) const)
{
    Extent<T> &extent = extents[index];
    // Checked stays true once found, so the intactness check runs only once per extent.
    extent.checked = extent.checked || (storage->*intactIn)(index, checkedGeneration);
    if (!extent.checked || !(storage->*viewOf)(index, extent.first, extent.count)) {
        unreadableMet = true;
        return false;
    }
    extent.taken = generation;
    return true;
}

bool oMappedRecords::takeTable(uint16_t table)
{
    return take(tables, table, &oStorage::slotsIntactIn, &oStorage::viewSlots);
}

bool oMappedRecords::takeImages(uint32_t segment)
{
    return take(images, segment, &oStorage::imagesIntactIn, &oStorage::viewImages);
}
