/*
 * Caches object images by object id in two maps, one for permanent items and one for loaded ones,
 * under a shared limit of 512 entries. The per-map counts, the total and the per-bucket key counts
 * change only through store and erase, which keeps them in step. Once the cache is full, a new
 * permanent item evicts the first loaded entry and a new loaded item is refused. Replacing an id
 * that is already held never grows the cache.
 */
#include "oCacheManager.h"

#include <algorithm>
#include <iterator>
#include <new>

oCacheManager::oCacheManager() : size(512), total(0), countA(0), countB(0), keysInBucket() {}

oCacheManager::~oCacheManager()
{
    clear();
}

void oCacheManager::clear()
{
    for (auto &entry : permanentItems)
        delete entry.second;
    for (auto &entry : loadedItems)
        delete entry.second;
    permanentItems.clear();
    loadedItems.clear();
    total = countA = countB = 0;
    std::fill(std::begin(keysInBucket), std::end(keysInBucket), 0u);
}

void oCacheManager::removeStorage(uint8_t storageId)
{
    eraseStorage(permanentItems, countA, storageId);
    eraseStorage(loadedItems, countB, storageId);
}

void oCacheManager::eraseStorage(ItemMap &items, uint32_t &count, uint8_t storageId)
{
    for (auto entry = items.begin(); entry != items.end();) {
        // Taken before erasing, because erase invalidates the current iterator.
        auto following = std::next(entry);
        if (entry->first.storageId == storageId)
            erase(items, entry, count);
        entry = following;
    }
}

uint32_t oCacheManager::bucketOf(const oObjectId &oid)
{
    // Fibonacci hashing: neighbouring object numbers of a class spread over the buckets.
    uint32_t key = oid.objectNumber ^ (uint32_t(oid.classId) << 16 | uint32_t(oid.storageId) << 8 | oid.flag);
    return (key * 0x9E3779B1u) >> (32 - cBucketBits);
}

void oCacheManager::store(ItemMap &items, uint32_t &count, const oObjectId &oid, oCacheItem *item)
{
    auto found = items.find(oid);
    // A repeated id replaces its item in place and deletes the old item together with its image,
    // so no count changes.
    if (found != items.end()) {
        delete found->second;
        found->second = item;
        return;
    }
    items.emplace(oid, item);
    ++keysInBucket[bucketOf(oid)];
    ++count;
    ++total;
}

bool oCacheManager::erase(ItemMap &items, ItemMap::iterator entry, uint32_t &count)
{
    --keysInBucket[bucketOf(entry->first)];
    delete entry->second;
    items.erase(entry);
    --count;
    --total;
    // Always true, so removeItem can answer with it directly.
    return true;
}

bool oCacheManager::accepts(const oObjectId &oid, bool permanent) const
{
    if (total < size)
        return true;
    const ItemMap &items = permanent ? permanentItems : loadedItems;
    // When full, a permanent item is accepted if a loaded one can be evicted for it, and any item
    // whose id is already in its own map is accepted as a replacement.
    return (permanent && !loadedItems.empty()) || (mayHold(oid) && items.count(oid) != 0);
}

bool oCacheManager::insertItem(const oObjectId &oid, d_Binary *image, bool permanent)
{
    if (!accepts(oid, permanent))
        return false;
    ItemMap &items = permanent ? permanentItems : loadedItems;
    uint32_t &count = permanent ? countA : countB;
    // Only a new permanent item reaches this point, and accepts has then ensured that a loaded
    // entry exists to evict, in map order.
    if (total >= size && items.count(oid) == 0)
        erase(loadedItems, loadedItems.begin(), countB);
    // Entries are made while commits end and objects load, also when memory has run out.
    oCacheItem *item = new (std::nothrow) oCacheItem(image, permanent);
    if (!item)
        return false;
    try {
        store(items, count, oid, item);
    } catch (const std::bad_alloc &) {
        // The image is detached so that deleting the item leaves it alone, and the caller keeps it
        // on failure.
        item->image = nullptr;
        delete item;
        return false;
    }
    return true;
}

bool oCacheManager::removeItem(const oObjectId &oid)
{
    if (!mayHold(oid))
        return false;
    auto loaded = loadedItems.find(oid);
    if (loaded != loadedItems.end())
        return erase(loadedItems, loaded, countB);
    auto kept = permanentItems.find(oid);
    if (kept != permanentItems.end())
        return erase(permanentItems, kept, countA);
    return false;
}

d_Binary *oCacheManager::operator[](const oObjectId &oid) const
{
    if (!mayHold(oid))
        return nullptr;
    auto loaded = loadedItems.find(oid);
    if (loaded != loadedItems.end())
        return loaded->second->image;
    auto kept = permanentItems.find(oid);
    return kept != permanentItems.end() ? kept->second->image : nullptr;
}
