// The process-wide service between the binding and the storages: open storages, registered
// transactions, the active transaction, the image cache and the record operations of objects.
#ifndef TESSDB_OOBJECTMANAGER_H
#define TESSDB_OOBJECTMANAGER_H

#include <string>

#include "oArray.h"
#include "oCacheManager.h"
#include "oObjectId.h"

class d_Database;
class d_Object;
class d_Transaction;
class oDomain;
class oStorage;

class TESSDB_API oObjectManager {
public:
    enum cachePolicies : int32_t { defaultPolicy = 0, pinNewObjects = 1 };

    static oArray<oStorage *> storages;
    static oArray<d_Transaction *> transactions;
    static oCacheManager cacheObjects;
    static d_Transaction *activeTransaction;
    static cachePolicies cachePolicy;

    static bool init() { return true; }
    // Deletes every open storage, which syncs, unmaps and closes its files, and empties the cache
    // of their images.
    static void deinit();

    // Storages a program can hold at once: the ids an identifier's storage byte can carry.
    static const uint32_t cStorageIds = 256;

    // The storage open in this process for dir + name, by that path, by the bare name or by any
    // other path to the same files, answered again with its openCount raised; or a newly opened
    // one with a new domain and the lowest storage id that no open storage has. Null when the
    // database cannot be opened, another database's domain has that name, or every storage id is
    // taken (the reason noted with oFileSystem::noteFailure). A failed opening leaves no domain
    // and no storage behind.
    static oStorage *openDatabase(const char *dir, const char *name);
    // A new database for the classes registered in the domain named name, with a reference table
    // for every class and the lowest free storage id; null, with none of the files it made left
    // behind, when any part fails, the database or another of that name is open in this process,
    // or every storage id is taken (the reason noted with oFileSystem::noteFailure, but for want
    // of memory).
    static oStorage *createDatabase(const char *dir, const char *name, uint32_t refSpace, uint32_t refStep,
                                    uint32_t dataSpace, uint32_t dataStep);
    // Undoes the openDatabase or createDatabase that answered the storage, for a caller that could
    // not finish with it: a storage answered again only loses that opening; any other leaves the
    // list and is deleted, a created one with its files, an opened one with the domain its
    // opening made, and its id is free again, with no image of the cache left under it.
    static void abandonDatabase(oStorage *storage, bool created);
    // The database handle of the open storage with that id.
    static d_Database *getDatabase(uint8_t storageId);

    // The record operations of a persistent object; each answers false when its storage cannot be
    // found or refuses. Writing or freeing a record drops the object's cache entry first
    // (removeObjectCache), so that no image older than the record survives, also when the commit
    // that writes it fails later.
    static bool createObject(d_Object *object);
    // Reserves a record slot for a new object of the class in the storage. A new object never
    // takes an identifier that the active transaction lists: while it lists an object whose slot
    // was freed (d_Transaction::listsFreedSlots), the slot is a new one, else a freed one first.
    static bool reserveSlot(oStorage *storage, uint16_t classId, uint32_t &slot);
    static bool newObject(d_Object *object);
    static bool updateObject(d_Object *object);
    static bool deleteObject(d_Object *object);
    // The object's record made into the buffer, and the buffer stored as its record (the cached
    // image dropped): the two halves of a write, for a caller that makes every image before it
    // stores any. False when the object's storage is not found, the image lacks memory, or the
    // storage refuses.
    static bool imageOf(d_Object *object, d_Binary &record);
    static bool storeImage(d_Object *object, const d_Binary &record, bool isNew);
    // The bytes that storing an image of that length appends to the storage's data file: none
    // when the object's record is rewritten in place.
    static uint64_t appendedLength(const oStorage *storage, const d_Object *object, uint64_t length);
    // Fills the object from its record and offers the image to the cache.
    static bool loadObject(const oObjectId &oid, d_Object *object);
    // Grows the data files once for the images that writing the new and modified objects from
    // position on will append (the modified ones whose record changes its length), so that a
    // commit does not grow them step by step; settleStorages gives back what they did not take.
    static void reserveImages(const oArray<d_Object *> &objects, uint32_t position);
    // Settles every open storage (oStorage::settle).
    static void settleStorages();
    static d_Binary *requestObject(const oObjectId &oid) { return cacheObjects[oid]; }
    static d_Binary *searchObject(const oObjectId &oid) { return cacheObjects[oid]; }
    static bool lockObject(const oObjectId &) { return true; }

    static bool addTransaction(d_Transaction *transaction);
    // Unregisters the transaction and every one registered after it; none stays active. The
    // storages settle.
    static void removeTransaction(d_Transaction *transaction);
    // The same without settling the storages, for a transaction that ends inside another's work.
    static void unregisterTransaction(d_Transaction *transaction);
    static bool addObjectCache(const oObjectId &oid, d_Binary *image, bool permanent);
    static bool removeObjectCache(const oObjectId &oid);
    static uint32_t getCacheSize() { return cacheObjects.getSize(); }
    static cachePolicies getCachePolicy() { return cachePolicy; }
    static void setCachePolicy(cachePolicies policy) { cachePolicy = policy; }
    static d_Transaction *getCurrentTrans() { return activeTransaction; }

    // The open storage with that id, and its class domain.
    static oStorage *storageById(uint8_t storageId);
    static oDomain *domainOfStorage(uint8_t storageId);
    // The storage that holds the object: its class's database, else the one its identifier names.
    static oStorage *storageOf(const d_Object *object);

private:
    // The storage open for the path, else the one opened by the bare name; null when neither is.
    static oStorage *openStorage(const std::string &path, const char *name);
    // Whether the storage is open on the files of the database at path, whatever the spelling.
    static bool isOpenedAs(const oStorage *storage, const std::string &path);
    // Notes why the database at path cannot be opened or created while the domain of its name is
    // registered: another database of that name holds it, or this one (or no storage) does.
    static void refuseRegistered(const oDomain *registered, const std::string &path);
    // The lowest storage id that no open storage has; false, the reason noted, when none is left.
    static bool freeStorageId(uint8_t &id);
    // A new storage of that id, or null when there is no memory for it.
    static oStorage *newStorage(uint8_t id);
    // Writes the object's record with the storage operation given.
    static bool writeObject(d_Object *object, bool isNew);
};

#endif
