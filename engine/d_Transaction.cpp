// What a transaction lists, what is alive and what the cache and the references may point at,
// at each step. Builds without NDEBUG check these with assert; what input or the disk can cause
// is answered with false or d_Error instead.
//
// Always:
//  L1 `objects` holds each object that a listing operator (persistent or loading new) gave out
//     while this transaction was active and that has not been destroyed since; each is alive and
//     owned by the transaction. A destroyed object never stays listed: it leaves the list (its
//     entry null during the first pass) and the index before its destructor runs.
//  L2 The index holds listed objects only, and answers one only while it still has the
//     identifier it is held under: with the walk of the entries it has not taken (those behind a
//     block not built yet, or the ones it found no memory for), it is the one road from an
//     identifier to a listed object.
//  L3 A reference's cached pointer is a hint stamped with the transaction that listed its object:
//     the low half of its generation, never 0 (stamp 0: an object no transaction lists, such as a
//     transient instance). It is handed out only while a registered transaction of that stamp is
//     found and its index answers the same pointer for the reference's identifier; otherwise the
//     reference resolves again, and the stale pointer is compared, never followed. A transaction
//     2^32 generations away that shares the stamp answers for the pointer all the same.
//  L4 The cache holds record images, never objects. A record written or freed has no image in it
//     from that moment on (the object manager drops the image as it writes).
//  L5 A run of the index stands for list positions, not objects: while a run stands, the entries
//     it covers never move. The list only grows at its end and shrinks from it while the index
//     holds runs; whatever moves entries (closeUp, a removal before the end) empties the index
//     first (ObjectIndex::noRunFrom).
//  L6 Before an object is listed, the index takes every entry listed before it (but a block whose
//     constructor has not run); without the memory for that nothing is listed. So a lookup walks
//     no more than the entries listed since the last listing, whatever memory was refused before.
//  L7 Slots: an object's slot is its own to write or free until another transaction frees it
//     (d_Object::slotLost, set by slotFreed in every other unfinished transaction). A new object
//     never takes an identifier its transaction lists: while the list names an object whose slot
//     was freed, by runs of this commit or by another transaction, new objects take new slots
//     (listsFreedSlots, asked by oObjectManager::reserveSlot alone).
//
// commit():
//  C1 First pass (writeObjects), in list order, also over objects that its triggers list: a clean
//     loaded object leaves index and list, then is destroyed; new, modified and deleted objects
//     are written or freed and stay listed. A trigger that follows a reference to a destroyed
//     object loads it again (L3), and the pass destroys that copy when it reaches it. At the first
//     object to write, the data files grow at once for the images the pass will append. Each
//     object the pass dealt with is marked (d_Object::passDone); a trigger that changes or
//     deletes a marked object takes the mark away, and the pass walks the list again for the
//     unmarked ones, until none is left. Each after-trigger runs once per run (passTriggered).
//     The transaction is the active one while the pass runs, so that what its triggers read, make
//     or delete is its own. While the pass runs (runningPass), another transaction's commit is
//     refused and so is abort() of this one, and commit() of this one does nothing; a trigger
//     that destroys this transaction ends the pass with 3600 without touching it again.
//  N1 Names: a deleted object that a stored name names keeps its slot through the walk. After
//     each walk, the names the transaction bound or unbound and the stored names of the objects
//     it deletes are written into each database's dictionary, whole or not at all, by a scratch
//     transaction of the engine's own (writeNames, oNameStore); only then are those slots freed.
//     So a name never outlives the slot it names, whatever fails between.
//  C2 After the first pass the list is closed up: no null entry and no clean loaded object
//     without outTrans remains, and every file is as long as growth step by step would have made
//     it. When the pass throws (3500, 3502, 3600, or 3300 when memory runs out) the list is
//     closed up and the files settle as well, the transaction stays registered, active and
//     committing, and the records written so far stay written with their images gone (L4).
//  C3 Second pass (updateCache): nothing is written or destroyed; pinned new objects get their
//     permanent cache entries.
//  C4 Destruction (destroyObjects), from the end of the list: each object leaves list and index
//     before its destructor runs; a destructor that loads an object lists it, and it is destroyed
//     in turn. Afterwards list and index are empty and lastNew is null.
//  C5 removeTransaction: the generation is no longer registered, so every reference stamped with
//     it resolves again in a later transaction (L3); the tables that grew ahead of the slots
//     reserved settle.
//
//  C0 Before anything is written: a new or modified object that lost its slot (L7) ends the commit
//     with 2101 naming it; nothing is written and abort() stays available. A deleted object that
//     lost its slot is gone already: its slot is not freed again. No slot is lost once the pass
//     runs, as no other commit runs until it ends.
//
// commit() after a commit that threw (commitFailed) runs C0 to C5 again, over the list as the
// failure left it and as the program changed it since, each object by the state it has now and
// with its trigger called again:
//  R1 A clean loaded object that the failed run destroyed is gone; a reference to it loads it
//     again (L3), and the run destroys that copy in turn.
//  R2 A new object whose slot holds the image a failed run wrote keeps slot and image: it is
//     rewritten as a modified one is, in place when the length is the same (a slot only reserved
//     names no image, oStorage::recordLength). A modified object is rewritten.
//  R3 A deleted object whose slot a failed run freed is not freed again: the slot may be a new
//     object's by now (another transaction's). `freed` notes each object before its slot is
//     freed, drops the note when the free fails, and is emptied when the transaction ends; a
//     ghost's room is made before a slot is freed, so a free is whole or not done.
//  R4 A run that writes every object as the failed run wrote it leaves the files as a commit that
//     never failed would have: the same records in the same places.
//  Objects listed since the failure are new to the pass. A commit running (called by a trigger)
//  is not run again.
//
// abort() is C4 and C5 alone, from any state: nothing is written and the cache is not touched.
//
// Memory: abort and destruction allocate nothing they cannot do without, so that a transaction
// ended by memory exhaustion still ends. The index takes what memory it gets and never throws
// (L2); a cache entry without memory is not made; a load without memory loads nothing; the
// second pass's cache entries are not needed. A first pass that runs out of memory throws 3300.
#include "d_Transaction.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "d_Error.h"
#include "d_Object.h"
#include "d_Ref_Any.h"
#include "oFileSystem.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oMemoryManager.h"
#include "oNameStore.h"
#include "oNameTable.h"
#include "oObjectManager.h"
#include "oRecordStorage.h"
#include "oScopedValue.h"
#include "oStorage.h"

uint64_t d_Transaction::lastGeneration = 0;
d_Transaction *d_Transaction::firstUnfinished = nullptr;
d_Transaction::RunningPass *d_Transaction::runningPass = nullptr;
d_Transaction::RunningTrigger *d_Transaction::runningTriggers = nullptr;

namespace {

// Object numbers below this are held by position whatever the table holds (an identifier made
// up in memory names no table); farther ones by position only when a slot of their table has them.
const uint32_t cNearNumbers = 4096;

// 2101 naming the object whose slot another transaction freed.
d_Error lostSlotError(const d_Object *object)
{
    d_Error error(2101);
    d_Ref_Any::appendIdentity(error, object->oid, object->description) << ": another transaction deleted it";
    return error;
}

// The error of the kind with the reason behind it when there is one: what a trigger must not do
// while it runs, or the system's refusal of a write.
d_Error passError(d_Long kind, const char *reason)
{
    d_Error error(kind);
    if (reason[0] != '\0')
        error << ": " << reason;
    return error;
}

d_Error passError(const char *reason)
{
    return passError(3600, reason);
}

const char *const cTriggerEndsItsTransaction = "a trigger cannot end the transaction that runs it";

// What a write the storage refused raises: 3300 when a request for memory answered null since the
// count was taken, else 3600 with the reason the file layer noted for the disk's refusal.
d_Error refusedWrite(uint64_t shortagesBefore)
{
    return oMemoryManager::shortages() == shortagesBefore ? passError(oFileSystem::failure()) : d_Error(3300);
}

// What a write of the object that failed raises: 3600 naming it and the object of another
// database that a reference of its record names, else refusedWrite.
d_Error writeError(const d_Object *object, uint64_t shortages)
{
    oObjectId foreign = oRecordStorage::foreignReference();
    bool streamed = object->state == d_Object::created || object->state == d_Object::modified;
    if (streamed && foreign.isSet()) {
        d_Error error(3600);
        d_Ref_Any::appendIdentity(error, object->oid, object->description) << ": it refers to";
        d_Ref_Any::appendIdentity(error, foreign, nullptr) << " of another database";
        return error;
    }
    return refusedWrite(shortages);
}

// Slots of the table of the identifier's class: the object numbers its objects can have now.
uint32_t slotsOfTable(const oObjectId &oid)
{
    oStorage *storage = oid.isSet() ? oObjectManager::storageById(oid.storageId) : nullptr;
    uint32_t count = 0;
    if (!storage || !storage->countRecords(oInterfaceManager::getRefId(oid.classId), count))
        return 0;
    return count;
}

} // namespace

uint64_t d_Transaction::ObjectIndex::keyOf(const oObjectId &oid)
{
    return uint64_t(kindOf(oid)) << 32 | oid.objectNumber;
}

d_Object *d_Transaction::ObjectIndex::find(const oObjectId &oid) const
{
    // An object held is answered only while it still has the identifier it is held under.
    if (d_Object **place = placeOf(oid))
        if (*place && (*place)->oid == oid)
            return *place;
    return findScattered(oid);
}

d_Object *d_Transaction::ObjectIndex::findScattered(const oObjectId &oid) const
{
    if (scattered.empty())
        return nullptr;
    auto found = scattered.find(keyOf(oid));
    return found != scattered.end() && found->second->oid == oid ? found->second : nullptr;
}

size_t d_Transaction::ObjectIndex::memoryHeld() const
{
    size_t bytes = scattered.size() * (sizeof(uint64_t) + sizeof(d_Object *));
    for (const ClassSlots &slots : classes) {
        bytes += size_t(slots.pageCount) * sizeof(Page);
        for (uint32_t page = 0; page < slots.pageCount; ++page)
            if (slots.pages[page].places)
                bytes += cPageLength * sizeof(d_Object *);
    }
    return bytes;
}

bool d_Transaction::ObjectIndex::lengthen(ClassSlots &slots, const oObjectId &oid)
{
    uint32_t tableSlots = slotsOfTable(oid);
    uint32_t number = oid.objectNumber;
    if (number >= std::max(tableSlots, cNearNumbers))
        return false;
    uint32_t pagesOfTable = uint32_t((uint64_t(tableSlots) + cPageLength - 1) >> cPageBits);
    uint32_t count = std::max({(number >> cPageBits) + 1, slots.pageCount * 2, pagesOfTable});
    void *grown = oMemoryManager::realloc(slots.pages, size_t(count) * sizeof(Page));
    if (!grown)
        return false;
    slots.pages = static_cast<Page *>(grown);
    std::fill(slots.pages + slots.pageCount, slots.pages + count, Page{nullptr, 0, 0, 0});
    slots.pageCount = count;
    return true;
}

d_Transaction::ObjectIndex::Page *d_Transaction::ObjectIndex::pageFor(const oObjectId &oid)
{
    uint32_t kind = kindOf(oid);
    ClassSlots *slots = const_cast<ClassSlots *>(slotsOf(kind));
    if (!slots) {
        classes.push_back(ClassSlots{kind, 0, nullptr});
        slots = &classes.back();
    }
    uint32_t page = oid.objectNumber >> cPageBits;
    if (page >= slots->pageCount && !lengthen(*slots, oid))
        return nullptr;
    return &slots->pages[page];
}

bool d_Transaction::ObjectIndex::breakRun(Page &page)
{
    d_Object **places = static_cast<d_Object **>(oMemoryManager::alloc(cPageLength * sizeof(d_Object *)));
    if (!places)
        return false;
    std::fill(places, places + cPageLength, nullptr);
    for (uint32_t i = 0; i < page.length; ++i)
        places[page.first + i] = list.at(page.position + i);
    page = Page{places, 0, 0, 0};
    return true;
}

d_Transaction::ObjectIndex::insertions d_Transaction::ObjectIndex::insert(d_Object *object, uint32_t position)
{
    const oObjectId &oid = object->oid;
    uint32_t number = oid.objectNumber & (cPageLength - 1);
    // A lookup may come from an abort's destructors when memory has run out: the index then
    // holds less, and never throws.
    try {
        Page *page = pageFor(oid);
        d_Object **place = page ? placeIn(*page, number) : nullptr;
        if ((place && *place && (*place)->oid == oid) || findScattered(oid))
            return heldByAnother;
        if (page && !page->places) {
            bool extendsRun = page->length == 0 ||
                              (number == page->first + page->length && position == page->position + page->length);
            if (extendsRun) {
                if (page->length == 0)
                    *page = Page{nullptr, number, 0, position};
                ++page->length;
                ++held;
                runsEnd = std::max(runsEnd, position + 1);
                return inserted;
            }
            if (!breakRun(*page))
                return noMemory;
        }
        // The place answers for the identifier unless it holds an object under an identifier that
        // object no longer has; then the map holds the new one.
        place = page ? &page->places[number] : nullptr;
        if (place && !*place)
            *place = object;
        else
            scattered[keyOf(oid)] = object;
    } catch (const std::bad_alloc &) {
        return noMemory;
    }
    ++held;
    return inserted;
}

void d_Transaction::ObjectIndex::forgetAt(Page &page, uint32_t number)
{
    if (page.places) {
        page.places[number] = nullptr;
        return;
    }
    // Objects leave mostly from either end of a run: the last listed, or the first as commit walks
    // the list. One between others stays in the run, which stands for the list's entries: the
    // caller empties its entry right after, or removes it and drops the index (the later entries
    // move), so that erasing needs no memory.
    uint32_t offset = number - page.first;
    if (offset == 0) {
        ++page.first;
        ++page.position;
        --page.length;
    } else if (offset + 1 == page.length) {
        --page.length;
    }
}

bool d_Transaction::ObjectIndex::eraseWhereHeld(const oObjectId &oid, const d_Object *object)
{
    if (Page *page = pageOf(oid)) {
        uint32_t number = oid.objectNumber & (cPageLength - 1);
        d_Object **place = placeIn(*page, number);
        if (place && *place == object) {
            forgetAt(*page, number);
            return true;
        }
    }
    auto found = scattered.find(keyOf(oid));
    if (found == scattered.end() || found->second != object)
        return false;
    scattered.erase(found);
    return true;
}

bool d_Transaction::ObjectIndex::erase(const d_Object *object)
{
    if (held == 0)
        return false;
    bool erased = eraseWhereHeld(object->oid, object) || eraseAnywhere(object);
    if (erased)
        --held;
    return erased;
}

bool d_Transaction::ObjectIndex::eraseAnywhere(const d_Object *object)
{
    // The object may be held under an identifier it no longer has.
    for (ClassSlots &slots : classes)
        for (uint32_t index = 0; index < slots.pageCount; ++index) {
            Page &page = slots.pages[index];
            for (uint32_t number = 0; number < cPageLength; ++number) {
                d_Object **place = placeIn(page, number);
                if (place && *place == object) {
                    forgetAt(page, number);
                    return true;
                }
            }
        }
    for (auto entry = scattered.begin(); entry != scattered.end(); ++entry)
        if (entry->second == object) {
            scattered.erase(entry);
            return true;
        }
    return false;
}

void d_Transaction::ObjectIndex::clear()
{
    for (ClassSlots &slots : classes) {
        for (uint32_t page = 0; page < slots.pageCount; ++page)
            oMemoryManager::free(slots.pages[page].places);
        oMemoryManager::free(slots.pages);
    }
    classes.clear();
    scattered.clear();
    held = 0;
    runsEnd = 0;
}

d_Transaction::d_Transaction()
    : objects(1024, 1024), state(closed), lastNew(nullptr), lastNewPending(false), lastNewSize(0), lastNewState(0),
      lastNewOid(0, 0, 0, 0), lastNewDescription(nullptr), generation(0), nextUnfinished(nullptr),
      previousUnfinished(nullptr), commitFailed(false), freed(0, 64), freedEarlier(0), slotsLost(false),
      revisitNeeded(false), index(objects), indexedCount(0), duplicatesListed(false),
      indexStale(false), indexStarved(false), starvedAtReleases(0), entriesWalked(0)
{
}

void d_Transaction::handOver(d_Object *block, size_t size, int32_t objectState, const oObjectId &oid, oInterface *cls)
{
    lastNew = block;
    lastNewPending = true;
    lastNewSize = size;
    lastNewState = objectState;
    lastNewOid = oid;
    lastNewDescription = cls;
}

d_Transaction::~d_Transaction()
{
    // The pass and the triggers that a trigger destroys the transaction in touch nothing of it any
    // more; the objects whose triggers run are left to them (leftToTrigger).
    if (runningPass && runningPass->transaction == this)
        *runningPass = RunningPass{nullptr, true};
    for (RunningTrigger *running = runningTriggers; running; running = running->outer)
        if (running->transaction == this) {
            running->transaction = nullptr;
            running->ended = true;
        }
    if (state != closed)
        end();
}

void d_Transaction::begin()
{
    if (state != closed)
        throw d_Error(1020);
    if (!oObjectManager::addTransaction(this))
        throw d_Error(3300);
    // The 2^32nd transaction and every one 2^32 later would stamp their objects as listed by none.
    do
        generation = ++lastGeneration;
    while (getStamp() == 0);
    state = open;
    lastNew = nullptr;
    commitFailed = false;
    slotsLost = false;
    linkUnfinished();
}

void d_Transaction::linkUnfinished()
{
    previousUnfinished = nullptr;
    nextUnfinished = firstUnfinished;
    if (firstUnfinished)
        firstUnfinished->previousUnfinished = this;
    firstUnfinished = this;
}

void d_Transaction::unlinkUnfinished()
{
    if (previousUnfinished)
        previousUnfinished->nextUnfinished = nextUnfinished;
    else if (firstUnfinished == this)
        firstUnfinished = nextUnfinished;
    if (nextUnfinished)
        nextUnfinished->previousUnfinished = previousUnfinished;
    nextUnfinished = previousUnfinished = nullptr;
}

void d_Transaction::slotFreed(const d_Object *object)
{
    for (d_Transaction *other = firstUnfinished; other; other = other->nextUnfinished)
        if (other != object->transaction)
            other->loseSlot(object->oid);
    oNameTable::slotFreed(object->transaction, oObjectManager::storageOf(object), object->oid);
}

void d_Transaction::loseSlot(const oObjectId &oid)
{
    d_Object *listed = requestObject(oid);
    if (!listed)
        return;
    listed->slotLost = true;
    slotsLost = true;
    if (!duplicatesListed)
        return;
    for (uint32_t i = 0; i < objects.getCount(); ++i)
        if (objects[i] && objects[i]->oid == oid)
            objects[i]->slotLost = true;
}

void d_Transaction::revisit(d_Object *object)
{
    object->passMarks &= uint8_t(~d_Object::passDone);
    revisitNeeded = true;
}

void d_Transaction::objectDeleted(d_Object *object)
{
    if (object->passMarks & d_Object::passDone)
        revisit(object);
}

const d_Transaction::RunningTrigger *d_Transaction::triggerRunning() const
{
    for (const RunningTrigger *running = runningTriggers; running; running = running->outer)
        if (running->transaction == this)
            return running;
    return nullptr;
}

bool d_Transaction::leftToTrigger(const d_Object *object)
{
    for (const RunningTrigger *running = runningTriggers; running; running = running->outer)
        if (running->ended && running->object == object)
            return true;
    return false;
}

void d_Transaction::destroyLeftObject(RunningTrigger &running, const char *endedReason)
{
    delete running.object;
    if (endedReason)
        throw passError(running.kind, endedReason);
}

void d_Transaction::refuseLostSlots() const
{
    // Most commits lose no slot, and walk the list once. No slot is lost while the pass runs: no
    // other commit runs meanwhile.
    for (uint32_t i = 0; slotsLost && i < objects.getCount(); ++i) {
        const d_Object *object = objects[i];
        if (object && object->slotLost && (object->state == d_Object::created || object->state == d_Object::modified))
            throw lostSlotError(object);
    }
}

void d_Transaction::writeObjects()
{
    refuseLostSlots();
    // Most objects leave the index in this pass, so it starts empty and is filled again only if
    // a trigger looks an object up.
    forgetIndex();
    // What runs that failed freed is looked up by halves from here on.
    freedEarlier = freed.getCount();
    if (freedEarlier > 0)
        std::sort(&freed.at(0), &freed.at(0) + freedEarlier);
    // A destroyed object leaves a null entry, and the list closes up once at the end: closing it
    // up at every destruction would move the rest of the list each time. Most commits walk the
    // list once; a trigger that changes what the pass wrote already, or deletes a named object,
    // makes it walk again for what is left to write.
    bool reserved = false;
    try {
        do {
            revisitNeeded = false;
            namedDeletions.clear();
            for (uint32_t i = 0; i < objects.getCount(); ++i)
                if (objects[i] && !(objects[i]->passMarks & d_Object::passDone))
                    visit(i, reserved);
            writeNames();
        } while (revisitNeeded);
    } catch (const std::bad_alloc &) {
        if (!passEnded())
            keepWritten();
        throw d_Error(3300);
    } catch (...) {
        if (!passEnded())
            keepWritten();
        throw;
    }
    closeUp();
    oObjectManager::settleStorages();
    assert(keepsOnlyWrittenObjects());
}

void d_Transaction::visit(uint32_t position, bool &reserved)
{
    d_Object *object = objects[position];
    if (object->state == d_Object::created || object->state == d_Object::modified) {
        if (!reserved) {
            // The data files grow once for what the pass will append from here on.
            oObjectManager::reserveImages(objects, position);
            reserved = true;
        }
        runTrigger(object);
    }
    // A write the storage refuses failed for want of memory when a request answered null
    // meanwhile, else the disk refused it, for the reason the file layer notes (writeError).
    uint64_t shortages = oMemoryManager::shortages();
    oFileSystem::clearFailure();
    bool written = true;
    switch (object->state) {
    case d_Object::loaded:
        if (!object->outTrans) {
            unindex(object, position);
            objects.at(position) = nullptr;
            delete object;
            if (passEnded())
                throw passError("a destructor destroyed the transaction whose commit ran it");
            return;
        }
        break;
    case d_Object::created:
        written = oObjectManager::newObject(object);
        oNameStore::writtenElsewhere(object);
        break;
    case d_Object::modified:
        written = oObjectManager::updateObject(object);
        oNameStore::writtenElsewhere(object);
        break;
    case d_Object::deleted:
        if (waitsForItsNames(object))
            return;
        written = object->slotLost || freeRecord(object);
        break;
    default:
        break;
    }
    if (!written)
        throw writeError(object, shortages);
    object->passMarks |= d_Object::passDone;
}

void d_Transaction::runTrigger(d_Object *object)
{
    if (object->passMarks & d_Object::passTriggered)
        return;
    bool isNew = object->state == d_Object::created;
    bool agreed = callTrigger(object, isNew ? &d_Object::d_afterNew : &d_Object::d_afterUpdate, 3600,
                              "a trigger destroyed the transaction whose commit ran it", nullptr);
    if (!agreed)
        throw d_Error(isNew ? 3500 : 3502);
    object->passMarks |= d_Object::passTriggered;
}

bool d_Transaction::waitsForItsNames(d_Object *object)
{
    if (object->slotLost)
        return false;
    oStorage *storage = oObjectManager::storageOf(object);
    if (!storage || !oNameStore::tableOf(storage).names(object->oid))
        return false;
    // The slot is freed once no stored name names it (writeNames), so that no road through a
    // failure leaves a name on a freed slot.
    namedDeletions.push_back(object);
    return true;
}

void d_Transaction::writeNames()
{
    if (namedDeletions.empty() && !oNameStore::hasPending(*this))
        return;
    // The stored names of every object the commit deletes go, whichever walk deleted it.
    std::vector<oObjectId> deleted;
    for (uint32_t i = 0; i < objects.getCount(); ++i)
        if (objects[i] && objects[i]->state == d_Object::deleted && !objects[i]->slotLost)
            deleted.push_back(objects[i]->oid);
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    oNameStore::write(*this, deleted);
    for (d_Object *object : namedDeletions) {
        uint64_t shortages = oMemoryManager::shortages();
        oFileSystem::clearFailure();
        if (!freeRecord(object))
            throw refusedWrite(shortages);
        object->passMarks |= d_Object::passDone;
    }
    namedDeletions.clear();
}

void d_Transaction::keepWritten()
{
    closeUp();
    // What was written stays, in files as long as growth step by step would have made them.
    oObjectManager::settleStorages();
}

bool d_Transaction::freeRecord(d_Object *object)
{
    // By now the slot may be another object's.
    if (freedBefore(object))
        return true;
    // Noted first, so that a slot freed is always known as freed.
    if (!freed.addDoubling(object))
        throw d_Error(3300);
    if (!oObjectManager::deleteObject(object)) {
        freed.remove(freed.getCount() - 1);
        return false;
    }
    slotFreed(object);
    return true;
}

bool d_Transaction::freedBefore(d_Object *object)
{
    if (freedEarlier == 0)
        return false;
    d_Object **first = &freed.at(0);
    return std::binary_search(first, first + freedEarlier, object);
}

bool d_Transaction::keepsOnlyWrittenObjects() const
{
    for (uint32_t i = 0; i < objects.getCount(); ++i) {
        const d_Object *object = objects[i];
        if (!object || (object->state == d_Object::loaded && !object->outTrans))
            return false;
    }
    return true;
}

void d_Transaction::closeUp()
{
    // The objects kept move to other positions, which the index's runs stand for (L5).
    forgetIndex();
    // The marks of the pass go with it: a run that follows calls every trigger again and writes
    // every object again.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < objects.getCount(); ++i) {
        d_Object *object = objects[i];
        if (object) {
            object->passMarks = 0;
            objects.at(kept++) = object;
        }
    }
    while (objects.getCount() > kept)
        objects.remove(objects.getCount() - 1);
}

void d_Transaction::updateCache()
{
    // The images of rewritten and freed records were dropped as the first pass wrote them.
    for (uint32_t i = 0; i < objects.getCount(); ++i) {
        d_Object *object = objects[i];
        if (object->state == d_Object::created && object->pinned)
            oObjectManager::addObjectCache(object->oid, object->image, true);
    }
}

namespace {

// Makes the transaction the active one while a commit runs its triggers, so that what they read,
// make or delete is the commit's, and gives the former one back, unless it has ended meanwhile.
class ActiveDuringPass {
public:
    explicit ActiveDuringPass(d_Transaction *committing) : former(oObjectManager::activeTransaction)
    {
        oObjectManager::activeTransaction = committing;
    }
    ~ActiveDuringPass()
    {
        const oArray<d_Transaction *> &registered = oObjectManager::transactions;
        for (uint32_t i = 0; i < registered.getCount(); ++i)
            if (registered[i] == former) {
                oObjectManager::activeTransaction = former;
                return;
            }
        oObjectManager::activeTransaction = nullptr;
    }
    ActiveDuringPass(const ActiveDuringPass &) = delete;
    ActiveDuringPass &operator=(const ActiveDuringPass &) = delete;

private:
    d_Transaction *former;
};

} // namespace

void d_Transaction::commit()
{
    if (runningPass && runningPass->transaction != this)
        throw passError("another transaction's commit is running its triggers");
    // A trigger's commit of the transaction whose commit runs it does nothing, whatever its state.
    if (runningPass)
        return;
    if (const RunningTrigger *running = triggerRunning())
        throw passError(running->kind, cTriggerEndsItsTransaction);
    if (state != open && !(state == committing && commitFailed))
        return;
    state = committing;
    commitFailed = false;
    // Names bound to objects the transaction never read list nothing, and are written all the same.
    if (objects.getCount() > 0 || oNameStore::hasPending(*this)) {
        {
            // The pass is known while it runs, whichever way it leaves.
            RunningPass pass{this, false};
            oScopedValue<RunningPass *> running(runningPass, &pass);
            ActiveDuringPass active(this);
            try {
                writeObjects();
            } catch (...) {
                if (!pass.ended)
                    commitFailed = true;
                throw;
            }
        }
        updateCache();
        destroyObjects();
    }
    oObjectManager::removeTransaction(this);
    unlinkUnfinished();
    oNameTable::transactionEnded(this);
    state = closed;
}

void d_Transaction::abort()
{
    if (runningPass && runningPass->transaction == this)
        throw passError("a trigger cannot end the transaction whose commit runs it");
    if (const RunningTrigger *running = triggerRunning())
        throw passError(running->kind, cTriggerEndsItsTransaction);
    end();
}

void d_Transaction::end()
{
    state = aborting;
    destroyObjects();
    oObjectManager::removeTransaction(this);
    unlinkUnfinished();
    oNameTable::transactionEnded(this);
    state = closed;
}

void d_Transaction::endScratch()
{
    state = aborting;
    destroyObjects();
    oObjectManager::unregisterTransaction(this);
    unlinkUnfinished();
    state = closed;
}

d_Transaction::Scratch::Scratch() : former(oObjectManager::activeTransaction)
{
    transaction.begin();
}

d_Transaction::Scratch::~Scratch()
{
    transaction.endScratch();
    oObjectManager::activeTransaction = former;
}

void d_Transaction::Scratch::writeWhole(oStorage *storage)
{
    // Every image is made, and the room for all of them taken, before the first is stored.
    std::vector<d_Object *> written;
    std::vector<std::unique_ptr<d_Binary>> images;
    uint64_t appended = 0;
    const oArray<d_Object *> &listed = transaction.objects;
    for (uint32_t i = 0; i < listed.getCount(); ++i) {
        d_Object *object = listed[i];
        if (object->state != d_Object::created && object->state != d_Object::modified)
            continue;
        std::unique_ptr<d_Binary> image(new d_Binary(d_Binary::dStartSize, d_Binary::dStep));
        if (!oObjectManager::imageOf(object, *image))
            throw d_Error(3300);
        appended += oObjectManager::appendedLength(storage, object, image->getLength());
        written.push_back(object);
        images.push_back(std::move(image));
    }
    uint64_t shortages = oMemoryManager::shortages();
    oFileSystem::clearFailure();
    if (appended > UINT32_MAX || !storage->reserveImages(uint32_t(appended)))
        throw refusedWrite(shortages);
    for (size_t i = 0; i < written.size(); ++i)
        if (!oObjectManager::storeImage(written[i], *images[i], written[i]->state == d_Object::created))
            throw refusedWrite(shortages);
}

void d_Transaction::destroyObjects()
{
    // Objects leave from the end of the list, which the index follows without memory (L5), so
    // a destructor that looks an object up finds the rest at once, also when memory ran out.
    if (indexStale)
        forgetIndex();
    // A destructor may look at the list, so each object leaves it before it is destroyed.
    while (objects.getCount() > 0) {
        uint32_t last = objects.getCount() - 1;
        d_Object *object = objects[last];
        unlist(last);
        // A first pass that a trigger ended by destroying the transaction leaves null entries, and
        // an object whose trigger destroyed it is destroyed when the trigger is left.
        if (!object || (runningTriggers && leftToTrigger(object)))
            continue;
        // Asked of the index alone, which a lookup would fill with the rest of the list.
        assert(index.find(object->oid) != object);
        delete object;
    }
    assert(indexedCount == 0 && index.isEmpty());
    lastNew = nullptr;
    while (freed.getCount() > 0)
        freed.remove(freed.getCount() - 1);
    freedEarlier = 0;
}

void d_Transaction::forgetIndex() const
{
    index.clear();
    indexedCount = 0;
    duplicatesListed = false;
    indexStale = false;
    indexStarved = false;
}

bool d_Transaction::indexListed(bool retry) const
{
    if (indexStale)
        forgetIndex();
    // A refused allocation is not asked again at every lookup: only once memory came back.
    if (indexStarved && !retry && starvedAtReleases == oMemoryManager::releases())
        return false;
    indexStarved = false;
    d_Object *unbuilt = lastNewPending ? lastNew : nullptr;
    for (; indexedCount < objects.getCount(); ++indexedCount) {
        d_Object *object = objects[indexedCount];
        if (!object)
            continue;
        if (object == unbuilt)
            break;
        ObjectIndex::insertions insertion = index.insert(object, indexedCount);
        if (insertion == ObjectIndex::noMemory) {
            indexStarved = true;
            starvedAtReleases = oMemoryManager::releases();
            return false;
        }
        if (insertion == ObjectIndex::heldByAnother)
            duplicatesListed = true;
    }
    return true;
}

d_Object *d_Transaction::findUnindexed(const oObjectId &oid) const
{
    d_Object *unbuilt = lastNewPending ? lastNew : nullptr;
    for (uint32_t i = indexedCount; i < objects.getCount(); ++i) {
        d_Object *object = objects[i];
        ++entriesWalked;
        if (object && object != unbuilt && object->oid == oid)
            return object;
    }
    return nullptr;
}

void d_Transaction::unindex(d_Object *object, uint32_t position) const
{
    if (position >= indexedCount || !object || !index.erase(object) || !duplicatesListed)
        return;
    // The object was the first listed with its identifier: the next one now is. Where the index
    // cannot take it at once, it is built anew at the next lookup.
    for (uint32_t i = 0; i < indexedCount; ++i) {
        d_Object *listed = objects[i];
        if (i != position && listed && listed->oid == object->oid) {
            // Held by the one leaving while its entry is still listed, or without the memory.
            if (index.insert(listed, i) != ObjectIndex::inserted)
                indexStale = true;
            return;
        }
    }
}

size_t d_Transaction::indexMemory() const
{
    return index.memoryHeld();
}

d_Object *d_Transaction::requestObject(const oObjectId &oid) const
{
    // Most lookups find nothing listed since the last one.
    if (indexStale || indexedCount < objects.getCount())
        indexListed(false);
    d_Object *found = index.find(oid);
    if (!found)
        found = findUnindexed(oid);
    assert(!found || found->transaction == this);
    return found;
}

bool d_Transaction::addObject(d_Object *object)
{
    // L6: the entries listed before are indexed first.
    return indexListed(true) && objects.addDoubling(object);
}

bool d_Transaction::removeObject(d_Object *object)
{
    // An object is listed once, and the ones taken out again are the last listed.
    for (uint32_t i = objects.getCount(); i-- > 0;)
        if (objects[i] == object) {
            unlist(i);
            return true;
        }
    return false;
}

void d_Transaction::unlist(uint32_t position)
{
    bool last = position + 1 == objects.getCount();
    if (last) {
        unindex(objects[position], position);
        if (position < indexedCount)
            --indexedCount;
    } else {
        forgetIndex(); // the later entries move down, and the index's runs stand for positions (L5)
    }
    assert(index.noRunFrom(position + 1));
    objects.remove(position);
    index.listEndsAt(objects.getCount());
}
