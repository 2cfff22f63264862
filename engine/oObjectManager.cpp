#include "oObjectManager.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "d_Error.h"
#include "d_Object.h"
#include "d_Transaction.h"
#include "oDomain.h"
#include "oFileSystem.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oNameTable.h"
#include "oRecordPlan.h"
#include "oStorage.h"

// Built before the class registry and before any program static, destroyed after them all.
oArray<oStorage *> oObjectManager::storages TESSDB_EARLY_INIT(101)(64, 32);
oArray<d_Transaction *> oObjectManager::transactions TESSDB_EARLY_INIT(101)(64, 32);
oCacheManager oObjectManager::cacheObjects TESSDB_EARLY_INIT(101);
d_Transaction *oObjectManager::activeTransaction = nullptr;
oObjectManager::cachePolicies oObjectManager::cachePolicy = oObjectManager::defaultPolicy;

void oObjectManager::deinit()
{
    oNameTable::forgetAll();
    storages.deleteAll();
    // Every storage id is free again, and an image kept under one would be taken for the object of
    // the same identifier in the next database opened.
    cacheObjects.clear();
}

oStorage *oObjectManager::openDatabase(const char *dir, const char *name)
{
    std::string path = std::string(dir) + name;
    oStorage *open = openStorage(path, name);
    // The classes of a database of that name are registered already: by this database under
    // another spelling of its path, which is attached again, or by another database, whose classes
    // would be taken for this one's.
    oDomain *registered = open ? nullptr : oInterfaceManager::searchDomain(name);
    if (registered && isOpenedAs(registered->storage, path))
        open = registered->storage;
    if (open) {
        ++open->openCount;
        return open;
    }
    if (registered) {
        refuseRegistered(registered, path);
        return nullptr;
    }
    uint8_t id;
    if (!freeStorageId(id))
        return nullptr;
    oDomain *domain = oInterfaceManager::createDomain(name, oInterfaceManager::cStartUserClasses);
    oStorage *storage = domain ? newStorage(id) : nullptr;
    if (storage && storage->open(path.c_str(), domain) && storages.add(storage))
        return storage;
    // A failed open registers nothing, so that the database can be opened once it is whole.
    delete storage;
    oInterfaceManager::removeDomain(domain);
    return nullptr;
}

oStorage *oObjectManager::createDatabase(const char *dir, const char *name, uint32_t refSpace, uint32_t refStep,
                                         uint32_t dataSpace, uint32_t dataStep)
{
    std::string path = std::string(dir) + name;
    oDomain *domain = oInterfaceManager::searchDomain(name);
    if (openStorage(path, name) || (domain && domain->storage)) {
        // Open by another path, or another database of that name is: a domain has one storage.
        refuseRegistered(domain, path);
        return nullptr;
    }
    if (!domain) {
        oFileSystem::noteFailure("The schema has no classes");
        return nullptr;
    }
    uint8_t id;
    d_String directory(64, 64);
    oStorage *storage = freeStorageId(id) && directory.assignText(dir) ? newStorage(id) : nullptr;
    if (!storage)
        return nullptr;
    bool created = storage->create(name, directory, domain, refSpace, refStep, dataSpace, dataStep);
    // A class without its table could never hold an object: the database is made whole or not at all.
    bool whole = created;
    for (oIterator<oInterface *> classes = domain->getInterfaces(); whole && classes.again(); classes++) {
        std::string stem = std::string(dir) + (*classes)->getName();
        whole = storage->addRef(stem.c_str(), dataSpace, dataStep);
    }
    if (whole && storages.add(storage))
        return storage;
    if (created)
        storage->remove();
    delete storage;
    return nullptr;
}

void oObjectManager::abandonDatabase(oStorage *storage, bool created)
{
    if (storage->openCount > 0) {
        --storage->openCount;
        return;
    }
    for (uint32_t i = 0; i < storages.getCount(); ++i)
        if (storages[i] == storage)
            storages.remove(i);
    oNameTable::forget(storage);
    oDomain *domain = storage->domain;
    uint8_t id = storage->getId();
    // Removing the files also detaches the storage from the domain, which the creation found.
    if (created)
        storage->remove();
    delete storage;
    if (!created)
        oInterfaceManager::removeDomain(domain);
    // Images read from it are kept under identifiers of its id, which the next database opened takes.
    cacheObjects.removeStorage(id);
}

oStorage *oObjectManager::openStorage(const std::string &path, const char *name)
{
    oStorage *open = storages.searchByName(path.c_str());
    return open ? open : storages.searchByName(name);
}

bool oObjectManager::isOpenedAs(const oStorage *storage, const std::string &path)
{
    return storage && oFileSystem::current().sameFile((path + ".rdd").c_str(),
                                                      (std::string(storage->getName()) + ".rdd").c_str());
}

void oObjectManager::refuseRegistered(const oDomain *registered, const std::string &path)
{
    if (registered && registered->storage && !isOpenedAs(registered->storage, path))
        oFileSystem::noteFailure("Another database of that name is open in this program", nullptr,
                                 oFileSystem::namesakeHeldHere);
    else
        oFileSystem::noteFailure("The database is open in this program", nullptr, oFileSystem::heldHere);
}

bool oObjectManager::freeStorageId(uint8_t &id)
{
    bool taken[cStorageIds] = {};
    for (uint32_t i = 0; i < storages.getCount(); ++i)
        if (storages[i])
            taken[storages[i]->getId()] = true;
    for (uint32_t free = 0; free < cStorageIds; ++free)
        if (!taken[free]) {
            id = uint8_t(free);
            return true;
        }
    oFileSystem::noteFailure("256 databases are open in this program");
    return false;
}

oStorage *oObjectManager::newStorage(uint8_t id)
{
    try {
        oStorage *storage = new oStorage();
        storage->id = id;
        return storage;
    } catch (const d_Error &) {
        return nullptr; // no memory for its lists of segments
    }
}

oStorage *oObjectManager::storageById(uint8_t storageId)
{
    return storages.searchById(storageId);
}

oDomain *oObjectManager::domainOfStorage(uint8_t storageId)
{
    oStorage *storage = storageById(storageId);
    return storage ? storage->domain : nullptr;
}

d_Database *oObjectManager::getDatabase(uint8_t storageId)
{
    oStorage *storage = storageById(storageId);
    return storage ? storage->owner : nullptr;
}

oStorage *oObjectManager::storageOf(const d_Object *object)
{
    if (object->description && object->description->domain && object->description->domain->storage)
        return object->description->domain->storage;
    return storageById(object->oid.storageId);
}

bool oObjectManager::reserveSlot(oStorage *storage, uint16_t classId, uint32_t &slot)
{
    bool reuseFreed = !activeTransaction || !activeTransaction->listsFreedSlots();
    return storage && storage->reservePos(oInterfaceManager::getRefId(classId), slot, reuseFreed);
}

bool oObjectManager::createObject(d_Object *object)
{
    uint32_t slot;
    if (!reserveSlot(storageOf(object), object->oid.classId, slot))
        return false;
    object->oid.objectNumber = slot;
    // The object may be listed under its former identifier.
    for (uint32_t i = 0; i < transactions.getCount(); ++i)
        transactions[i]->identityChanged();
    return true;
}

bool oObjectManager::imageOf(d_Object *object, d_Binary &record)
{
    return storageOf(object) && object->toStream(record, nullptr);
}

bool oObjectManager::storeImage(d_Object *object, const d_Binary &record, bool isNew)
{
    oStorage *storage = storageOf(object);
    if (!storage)
        return false;
    // Whether or not the write gets through, the record may no longer be the cached image.
    removeObjectCache(object->oid);
    uint16_t table = oInterfaceManager::getRefId(object->oid.classId);
    // A new object whose slot holds its image already, written by a run of its commit that failed,
    // is rewritten like a modified one: in place when the length is the same.
    uint32_t stored;
    if (isNew && !storage->recordLength(table, object->oid.objectNumber, stored))
        return storage->confirmPos(table, object->oid.objectNumber, record.getLength(), record.getData());
    return storage->setRecord(table, object->oid.objectNumber, record.getLength(), record.getData());
}

uint64_t oObjectManager::appendedLength(const oStorage *storage, const d_Object *object, uint64_t length)
{
    uint32_t stored;
    bool inPlace = storage->recordLength(oInterfaceManager::getRefId(object->oid.classId), object->oid.objectNumber,
                                         stored) &&
                   stored == length;
    return inPlace ? 0 : length;
}

bool oObjectManager::writeObject(d_Object *object, bool isNew)
{
    d_Binary record(d_Binary::dStartSize, d_Binary::dStep);
    if (imageOf(object, record))
        return storeImage(object, record, isNew);
    // The record may no longer be the cached image, also when no image of it could be made.
    removeObjectCache(object->oid);
    return false;
}

bool oObjectManager::newObject(d_Object *object)
{
    return writeObject(object, true);
}

bool oObjectManager::updateObject(d_Object *object)
{
    return writeObject(object, false);
}

bool oObjectManager::deleteObject(d_Object *object)
{
    oStorage *storage = storageOf(object);
    if (!storage)
        return false;
    removeObjectCache(object->oid);
    return storage->delRecord(oInterfaceManager::getRefId(object->oid.classId), object->oid.objectNumber);
}

bool oObjectManager::loadObject(const oObjectId &oid, d_Object *object)
{
    oStorage *storage = storageOf(object);
    if (!storage)
        return false;
    uint16_t table = oInterfaceManager::getRefId(oid.classId);
    // A load may be the transaction's first read of the files: a cut since the last transaction
    // fails it, instead of ending the program at the mapping's end.
    if (!storage->recordIntactIn(table, d_Transaction::activeGeneration()))
        return false;
    if (!cacheObjects.accepts(oid, false)) {
        // The cache would refuse the image, so none is made: the object is filled from the record
        // where it lies.
        oRecordView record;
        return storage->viewRecord(table, oid.objectNumber, record) && object->fromStream(record, object->description);
    }
    // The object's d_activate may throw: the image goes with the exception.
    std::unique_ptr<d_Binary> image(new (std::nothrow) d_Binary(d_Binary::dStartSize, d_Binary::dStep));
    if (!image || !storage->getRecord(table, oid.objectNumber, *image) ||
        !object->fromStream(*image, object->description))
        return false;
    if (addObjectCache(oid, image.get(), false))
        image.release();
    return true;
}

void oObjectManager::reserveImages(const oArray<d_Object *> &objects, uint32_t position)
{
    // Nearly always one storage.
    std::vector<std::pair<oStorage *, uint64_t>> appended;
    for (uint32_t i = position; i < objects.getCount(); ++i) {
        const d_Object *object = objects[i];
        bool isNew = object && object->state == d_Object::created;
        oStorage *storage = object && object->description && (isNew || object->state == d_Object::modified)
                                ? storageOf(object)
                                : nullptr;
        if (!storage)
            continue;
        uint64_t length = appendedLength(
            storage, object, object->description->recordPlan().recordLength(reinterpret_cast<const char *>(object)));
        if (length == 0)
            continue; // rewritten in place
        auto entry = std::find_if(appended.begin(), appended.end(),
                                  [storage](const std::pair<oStorage *, uint64_t> &e) { return e.first == storage; });
        if (entry != appended.end()) {
            entry->second += length;
            continue;
        }
        try {
            appended.emplace_back(storage, length);
        } catch (const std::bad_alloc &) {
            return; // the images grow the files step by step
        }
    }
    // A reservation the disk refuses leaves the images to grow the file step by step.
    for (const auto &entry : appended)
        entry.first->reserveImages(uint32_t(std::min<uint64_t>(entry.second, UINT32_MAX)));
}

void oObjectManager::settleStorages()
{
    for (uint32_t i = 0; i < storages.getCount(); ++i)
        storages[i]->settle();
}

bool oObjectManager::addTransaction(d_Transaction *transaction)
{
    if (!transactions.add(transaction))
        return false;
    activeTransaction = transaction;
    return true;
}

void oObjectManager::removeTransaction(d_Transaction *transaction)
{
    unregisterTransaction(transaction);
    // The tables grew ahead of the slots the transaction reserved.
    settleStorages();
}

void oObjectManager::unregisterTransaction(d_Transaction *transaction)
{
    oIterator<d_Transaction *> walk(&transactions, 0);
    bool found = false;
    while (walk.again()) {
        if (*walk == transaction)
            found = true;
        if (found) {
            bool wasLast = walk.getIndex() == int32_t(transactions.getCount()) - 1;
            walk.remove();
            if (wasLast)
                break;
        } else {
            walk++;
        }
    }
    activeTransaction = nullptr;
}

bool oObjectManager::addObjectCache(const oObjectId &oid, d_Binary *image, bool permanent)
{
    return cacheObjects.insertItem(oid, image, permanent);
}

bool oObjectManager::removeObjectCache(const oObjectId &oid)
{
    return cacheObjects.removeItem(oid);
}
