// The object image cache: a bounded store of record images keyed by object identifier, with
// permanent entries that are never evicted and loaded entries that are.
#ifndef TESSDB_OCACHEMANAGER_H
#define TESSDB_OCACHEMANAGER_H

#include <map>

#include "oCacheItem.h"
#include "oObjectId.h"

class TESSDB_API oCacheManager {
public:
    oCacheManager();
    ~oCacheManager();

    oCacheManager(const oCacheManager &) = delete;
    oCacheManager &operator=(const oCacheManager &) = delete;

    // Takes the image over. At the limit a loaded entry is refused, and a permanent one evicts the
    // loaded entry with the smallest identifier (refused when there is none). A key its map already
    // holds gets the new image. Refused, the image left to the caller, without the memory for the
    // entry.
    bool insertItem(const oObjectId &oid, d_Binary *image, bool permanent);
    // Whether insertItem would take an entry for the key now, without evicting anything for a
    // loaded one.
    bool accepts(const oObjectId &oid, bool permanent) const;
    // Removes the key from the first map that holds it (loaded, then permanent).
    bool removeItem(const oObjectId &oid);
    // The image under the key, loaded entries first; null when none or when the entry has none.
    d_Binary *operator[](const oObjectId &oid) const;
    // Deletes every entry and its image.
    void clear();
    // Deletes every entry whose identifier names an object of the storage, and its image.
    void removeStorage(uint8_t storageId);
    // Entries already held are not evicted when the limit drops.
    void setSize(uint32_t limit) { size = limit; }
    uint32_t getSize() const { return size; }
    uint32_t getTotal() const { return total; }
    uint32_t getPermanentCount() const { return countA; }
    uint32_t getLoadedCount() const { return countB; }

private:
    typedef std::map<oObjectId, oCacheItem *> ItemMap;
    // Buckets of the keys' hash, each counting the entries of both maps whose key falls in it.
    static const uint32_t cBucketBits = 12;

    // False when neither map holds the key, told by its bucket alone: most loads ask for an
    // object the cache does not hold, and so need no tree search.
    bool mayHold(const oObjectId &oid) const { return keysInBucket[bucketOf(oid)] != 0; }
    static uint32_t bucketOf(const oObjectId &oid);
    // Stores the item under the key, replacing an older item of the same key.
    void store(ItemMap &items, uint32_t &count, const oObjectId &oid, oCacheItem *item);
    bool erase(ItemMap &items, ItemMap::iterator entry, uint32_t &count);
    void eraseStorage(ItemMap &items, uint32_t &count, uint8_t storageId);

    ItemMap permanentItems;
    ItemMap loadedItems;
    uint32_t size;
    uint32_t total;
    uint32_t countA;
    uint32_t countB;
    uint32_t keysInBucket[1u << cBucketBits];
};

#endif
