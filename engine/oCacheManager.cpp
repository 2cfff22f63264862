#include "oCacheManager.h"

oCacheManager::oCacheManager() : size(512), total(0), countA(0), countB(0) {}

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
}

void oCacheManager::store(ItemMap &items, uint32_t &count, const oObjectId &oid, oCacheItem *item)
{
    auto found = items.find(oid);
    if (found != items.end()) {
        delete found->second;
        found->second = item;
        return;
    }
    items.emplace(oid, item);
    ++count;
    ++total;
}

bool oCacheManager::erase(ItemMap &items, ItemMap::iterator entry, uint32_t &count, uint32_t &total)
{
    delete entry->second;
    items.erase(entry);
    --count;
    --total;
    return true;
}

bool oCacheManager::accepts(const oObjectId &oid, bool permanent) const
{
    if (total < size)
        return true;
    const ItemMap &items = permanent ? permanentItems : loadedItems;
    return items.count(oid) != 0 || (permanent && !loadedItems.empty());
}

bool oCacheManager::insertItem(const oObjectId &oid, d_Binary *image, bool permanent)
{
    if (!accepts(oid, permanent))
        return false;
    ItemMap &items = permanent ? permanentItems : loadedItems;
    uint32_t &count = permanent ? countA : countB;
    if (total >= size && items.count(oid) == 0)
        erase(loadedItems, loadedItems.begin(), countB, total);
    store(items, count, oid, new oCacheItem(image, permanent));
    return true;
}

bool oCacheManager::removeItem(const oObjectId &oid)
{
    auto loaded = loadedItems.find(oid);
    if (loaded != loadedItems.end())
        return erase(loadedItems, loaded, countB, total);
    auto kept = permanentItems.find(oid);
    if (kept != permanentItems.end())
        return erase(permanentItems, kept, countA, total);
    return false;
}

d_Binary *oCacheManager::operator[](const oObjectId &oid) const
{
    auto loaded = loadedItems.find(oid);
    if (loaded != loadedItems.end())
        return loaded->second->image;
    auto kept = permanentItems.find(oid);
    return kept != permanentItems.end() ? kept->second->image : nullptr;
}
