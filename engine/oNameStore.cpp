/*
 * Moves name bindings between a storage's dictionary object and its oNameTable cache. readTable
 * loads the stored pairs on first use. write turns each read table's pending changes of a
 * committing transaction into dictionary edits and then reports them back to the table.
 * writtenElsewhere drops a cache whose dictionary or blocks were written some other way. Failures
 * caused by refused memory become error 3300, told apart from damage by comparing the memory
 * manager's shortage count before and after.
 */
#include "oNameStore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "d_Dictionary.h"
#include "d_Error.h"
#include "d_Ref_Any.h"
#include "d_Transaction.h"
#include "oInterfaceManager.h"
#include "oMemoryManager.h"
#include "oStorage.h"

namespace {

typedef d_Dictionary<d_String, d_Ref_Any> Dictionary;
typedef oCollBlock<d_Association<d_String, d_Ref_Any>> Block;

// The name dictionary is the first object of every database: slot 0 of the system classes' table.
const uint16_t cDictionaryClass = 3;
const uint16_t cBlockClass = 4;
const uint32_t cDictionarySlot = 0;


// What a reference that could not be read raises: 3300 when memory was refused meanwhile, else
// the dictionary is damaged there.
d_Error unreadable(uint64_t shortagesBefore)
{
    // Example: 5 shortages before and 6 now answers 3300, while 5 still answers 1016.
    return d_Error(oMemoryManager::shortages() != shortagesBefore ? 3300 : 1016);
}

template <class T> T *resolve(const oObjectId &oid)
{
    uint64_t shortages = oMemoryManager::shortages();
    d_Ref<T> reference;
    reference.setOid(oid.flag, oid.storageId, oid.classId, oid.objectNumber);
    T *object = reference.ptr();
    if (!object)
        throw unreadable(shortages);
    return object;
}

// Whether the object's slot holds an object (written, or reserved by a new one): a name is not
// stored on a slot that another commit freed.
bool slotInUse(const oStorage *storage, const oObjectId &oid)
{
    // An unset id, or one in another storage, is not checked here and counts as in use.
    if (!oid.isSet() || oid.storageId != storage->getId())
        return true;
    const oRefRecord *first;
    uint32_t count;
    // A table that cannot be viewed, or an object number past its slot count, answers false.
    return storage->viewSlots(oInterfaceManager::getRefId(oid.classId), first, count) && oid.objectNumber < count &&
           first[oid.objectNumber].used;
}

} // namespace

oObjectId oNameStore::dictionaryOf(const oStorage *storage)
{
    return oObjectId(1, storage->getId(), cDictionaryClass, cDictionarySlot);
}

oNameTable &oNameStore::readTable(const oStorage *storage)
{
    oNameTable *table = oNameTable::of(storage);
    if (!table)
        throw d_Error(3300);
    // A table is read once and then served until it is invalidated.
    if (!table->isRead())
        read(storage, *table);
    return *table;
}

void oNameStore::read(const oStorage *storage, oNameTable &table)
{
    uint64_t shortages = oMemoryManager::shortages();
    try {
        d_Transaction::Scratch scratch;
        // Emptied first, so a throw part way leaves the table unread rather than half read.
        table.invalidate();
        bool whole = true;
        try {
            Dictionary *names = resolve<Dictionary>(dictionaryOf(storage));
            d_Iterator<d_Association<d_String, d_Ref_Any>> walk = names->create_iterator();
            while (walk.not_done()) {
                // Read where the block holds the pair: a copy could find no memory for its key.
                Block *block = walk.block.cachedObject;
                // An index past the block's count holds no pair and is skipped.
                if (walk.index < block->getCount()) {
                    const d_Association<d_String, d_Ref_Any> &pair = block->values.at(walk.index);
                    table.addStored(pair.key.c_str(), pair.value.oid, walk.block.oid);
                }
                walk.advance(false);
            }
        } catch (const d_Error &error) {
            // A damaged dictionary is known up to the damage; memory refused leaves it unread.
            if (error.get_kind() != 1016 || oMemoryManager::shortages() != shortages)
                throw d_Error(3300);
            whole = false;
        }
        table.finishReading(whole);
    } catch (const std::bad_alloc &) {
        table.invalidate();
        throw d_Error(3300);
    } catch (...) {
        // The 3300 raised by the inner handler also lands here, so every failure leaves the table
        // invalidated.
        table.invalidate();
        throw;
    }
}

bool oNameStore::hasPending(const d_Transaction &transaction)
{
    if (!oNameTable::anyPending())
        return false;
    bool pending = false;
    oNameTable::forEach([&](const oStorage *, oNameTable &table) { pending = pending || table.hasPending(&transaction); });
    return pending;
}

void oNameStore::write(const d_Transaction &committing, const std::vector<oObjectId> &deleted)
{
    oNameTable::forEach([&](const oStorage *storage, oNameTable &table) {
        // Only tables already read are written; an unread one is left as it is.
        if (table.isRead())
            writeInto(committing, storage, table, deleted);
    });
}

void oNameStore::writeInto(const d_Transaction &committing, const oStorage *storage, oNameTable &table,
                           const std::vector<oObjectId> &deleted)
{
    std::vector<oNameTable::Change> changes;
    std::vector<oObjectId> boundIn;
    try {
        // The changes and the block list are made before the dictionary is touched, so memory
        // refused here raises 3300 with nothing written.
        changes = table.changesOf(&committing, deleted,
                                  [storage](const oObjectId &target) { return slotInUse(storage, target); });
        boundIn.resize(changes.size());
    } catch (const std::bad_alloc &) {
        throw d_Error(3300);
    }
    if (!changes.empty()) {
        d_Transaction::Scratch scratch;
        Dictionary *names = resolve<Dictionary>(dictionaryOf(storage));
        for (size_t i = 0; i < changes.size(); ++i) {
            const oNameTable::Change &change = changes[i];
            // A name stored before is first removed from the block that holds it, found by
            // comparing keys.
            if (change.removedFrom.isSet()) {
                Block *block = resolve<Block>(change.removedFrom);
                for (uint32_t at = 0; at < block->getCount(); ++at)
                    if (std::strcmp(block->values.at(at).key.c_str(), change.name.c_str()) == 0) {
                        block->remove(uint16_t(at));
                        break;
                    }
            }
            if (change.binds) {
                names->store(d_String(change.name.c_str()), d_Ref_Any(change.target), false);
                // The dictionary's tail after store is taken as the block that now holds the pair,
                // so the table knows where the name lies.
                boundIn[i] = names->tail.oid;
            }
        }
        scratch.writeWhole(const_cast<oStorage *>(storage));
    }
    // Called even without changes, so the transaction's pending names are dropped.
    table.written(&committing, changes, boundIn);
}

void oNameStore::writtenElsewhere(const d_Object *object)
{
    const oObjectId &oid = object->oid;
    // Only dictionary and block objects can hold names; any other object returns at once.
    if (oid.classId != cDictionaryClass && oid.classId != cBlockClass)
        return;
    oNameTable::forEach([&](const oStorage *storage, oNameTable &table) {
        // An invalidated table is read again on its next use.
        if (table.isRead() && (oid == dictionaryOf(storage) || table.holdsBlock(oid)))
            table.invalidate();
    });
}
