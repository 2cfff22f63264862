// The unit of work: while open it is the active transaction that new and loaded objects join;
// commit writes them, abort discards them, and both destroy every listed object.
#ifndef TESSDB_D_TRANSACTION_H
#define TESSDB_D_TRANSACTION_H

#include <unordered_map>
#include <vector>

#include "d_Object.h"
#include "oArray.h"
#include "oObjectId.h"
#include "oObjectManager.h"

class oInterface;
class oStorage;

class TESSDB_API d_Transaction {
public:
    enum states : int32_t { closed = 0, open = 1, committing = 2, aborting = 3 };

    d_Transaction();
    // Aborts a transaction that is not closed. A trigger that destroys the transaction whose commit
    // runs it ends that commit with 3600 once the trigger returns.
    ~d_Transaction();

    d_Transaction(const d_Transaction &) = delete;
    d_Transaction &operator=(const d_Transaction &) = delete;

    // Registers the transaction and makes it the active one; d_Error 1020 when it is not closed.
    void begin();
    // Writes new, modified and deleted objects, updates the cache and destroys every listed object.
    // Throws 3500, 3502 or 3600 from a failing step (3300 when memory runs out), leaving the
    // transaction committing with what it wrote so far. commit() then runs the commit again from
    // its first pass: each object is written as the first run writes it (a new object keeps its
    // slot and its image's place, a slot already freed is not freed again), and the transaction
    // ends or the error is raised again. Does nothing on a transaction that is neither open nor
    // committing after a failure, nor while its commit runs (a trigger's call). What a trigger
    // changes, deletes or makes is written by the commit that runs it, objects the commit wrote
    // already included. 3600 for the commit of another transaction while a commit runs its
    // triggers: that commit could free the slot of an object the running one is yet to write.
    void commit();
    // Destroys every listed object without writing and unregisters the transaction. Needs no
    // memory: a transaction ended by memory exhaustion is aborted all the same. 3600, nothing
    // done, when called by a trigger of the transaction's own commit.
    void abort();
    void checkpoint() { state = open; }
    // The first listed object with that identifier, whatever its state, or null.
    d_Object *requestObject(const oObjectId &oid) const;
    // Entries of the list that lookups have walked so far because the index did not hold them:
    // the cost of lookups beyond the index, which stays near zero whatever memory was refused.
    uint64_t walkedEntries() const { return entriesWalked; }
    // Whether requestObject answers that very object: what a reference asks at every dereference,
    // so the common case (nothing listed since the last lookup, a near object number) stays inline.
    bool lists(const oObjectId &oid, const d_Object *object) const
    {
        bool indexed = !indexStale && indexedCount == objects.getCount();
        return (indexed && index.holdsNear(oid, object)) || requestObject(oid) == object;
    }
    // Lists the object; false, listing nothing, without the memory for the list or for indexing
    // the entries listed before it.
    bool addObject(d_Object *object);
    // Bytes of memory that finding listed objects by identifier takes so far.
    size_t indexMemory() const;
    // Takes an object out of the list again without destroying it.
    bool removeObject(d_Object *object);

    int32_t getState() const { return state; }
    // A number no other transaction of the process has had: 64 bits never wrap round.
    uint64_t getGeneration() const { return generation; }
    // The active transaction's generation, 0 while none is active: readers of the files check
    // each file once in it (oStorage::slotsIntactIn).
    static uint64_t activeGeneration()
    {
        const d_Transaction *active = oObjectManager::activeTransaction;
        return active ? active->generation : 0;
    }
    // What references stamp the objects of this transaction with: the generation's low half, which
    // begin keeps from 0, the stamp of objects that no transaction lists.
    uint32_t getStamp() const { return uint32_t(generation); }
    d_Object *getLastNew() const { return lastNew; }

    oArray<d_Object *> objects;
    int32_t state;
    d_Object *lastNew;
    // Whether the block lastNew names is still waiting for its constructor, which gives it its
    // identity.
    bool lastNewPending;
    // What the block lastNew names receives when its constructor runs; objects built inside the
    // block (lastNewSize bytes) are its members.
    size_t lastNewSize;
    int32_t lastNewState;
    oObjectId lastNewOid;
    oInterface *lastNewDescription;

private:
    friend class d_Object;
    friend class oNameStore;
    friend class oObjectManager;

    // Names the block as the one a listing operator gave out last, with the identity its
    // d_Object constructor takes over.
    void handOver(d_Object *block, size_t size, int32_t objectState, const oObjectId &oid, oInterface *cls);
    // Tells the transaction that a listed object's identifier was changed in place, so that
    // requestObject finds it by the new one.
    void identityChanged() { indexStale = true; }
    // Whether a slot that the transaction lists an object under was freed, by a run of its commit
    // or by another transaction: that slot may be free now. A new object never takes an identifier
    // its transaction lists, so that each identifier names one object; while this answers true,
    // the transaction's new objects take new slots (oObjectManager::reserveSlot).
    bool listsFreedSlots() const { return slotsLost || freed.getCount() > 0; }

    // A listed object changed after the running commit had dealt with it (d_Object::passDone):
    // the commit visits it again.
    void revisit(d_Object *object);
    // A listed object was marked deleted: a commit that dealt with it already visits it again.
    void objectDeleted(d_Object *object);
    // Calls the trigger of an object with the object's transaction kept from ending under it:
    // while it runs, abort() and commit() of that transaction raise `kind` (": a trigger cannot end
    // the transaction that runs it"), and a transaction destroyed meanwhile leaves the object to
    // this call, which destroys it once the trigger is left and raises `kind` with endedReason.
    // `during` (a flag of the object, or null) is set while the trigger runs.
    static bool callTrigger(d_Object *object, bool (d_Object::*trigger)(), d_Long kind, const char *endedReason,
                            bool *during)
    {
        // A transient instance, or a member of an object, is no transaction's to destroy (a block
        // of a query's result, say).
        bool watched = object->description && object->transaction && object->state != d_Object::memberOfNew;
        RunningTrigger running{watched ? object->transaction : nullptr, object, kind, false, runningTriggers};
        runningTriggers = &running;
        if (during)
            *during = true;
        bool agreed;
        try {
            agreed = (object->*trigger)();
        } catch (...) {
            leaveTrigger(running, during, nullptr);
            throw;
        }
        leaveTrigger(running, during, endedReason);
        return agreed;
    }
    // A trigger that runs (callTrigger): the transaction of its object, null once destroyed.
    struct RunningTrigger {
        d_Transaction *transaction;
        d_Object *object;
        d_Long kind;
        bool ended;
        RunningTrigger *outer;
    };
    static RunningTrigger *runningTriggers;
    // The trigger was left, by an exception when endedReason is null.
    static void leaveTrigger(RunningTrigger &running, bool *during, const char *endedReason)
    {
        runningTriggers = running.outer;
        if (running.ended)
            destroyLeftObject(running, endedReason);
        else if (during)
            *during = false;
    }
    // The transaction went while the trigger ran, and its object with it but for this call: destroys
    // the object, and raises the trigger's kind with endedReason unless an exception is under way.
    static void destroyLeftObject(RunningTrigger &running, const char *endedReason);
    // The innermost trigger that runs for an object of this transaction, or null.
    const RunningTrigger *triggerRunning() const;
    // Whether the object's trigger runs while the transaction was destroyed: the trigger's caller
    // destroys it.
    static bool leftToTrigger(const d_Object *object);

    // A transaction of the engine's own, for work inside whatever the program runs (below).
    class Scratch;
    // Ends the transaction without writing and without settling the files, as a scratch does.
    void endScratch();

    // The listed objects by identifier, so that a lookup needs no walk of the list: for each
    // class of each storage, a directory of pages by object number (object numbers are the dense
    // slot numbers of a class's table) as long as the table, and a map for numbers beyond any slot.
    class ObjectIndex {
    public:
        // The index of the list: runs of objects listed one after another stand for positions in it.
        explicit ObjectIndex(oArray<d_Object *> &listed) : list(listed), held(0), runsEnd(0) {}
        ~ObjectIndex() { clear(); }
        ObjectIndex(const ObjectIndex &) = delete;
        ObjectIndex &operator=(const ObjectIndex &) = delete;

        // The object held under the identifier, when it still has that identifier; else null.
        d_Object *find(const oObjectId &oid) const;
        // Whether the object is held by position under the identifier, which find then answers.
        bool holdsNear(const oObjectId &oid, const d_Object *object) const
        {
            d_Object *const *place = placeOf(oid);
            return place && *place == object && object->oid == oid;
        }
        enum insertions { inserted, heldByAnother, noMemory };
        // Holds the object, listed at the position, under its identifier, unless another object
        // holds it already or there is no memory for it (nothing is held then).
        insertions insert(d_Object *object, uint32_t position);
        // Forgets the object; false when it was not held.
        bool erase(const d_Object *object);
        // Forgets every object and gives the pages back.
        void clear();
        bool isEmpty() const { return held == 0; }
        // Whether no run stands for a list position from this one on: only then may the entries
        // there move.
        bool noRunFrom(uint32_t position) const { return runsEnd <= position; }
        // The list lost its entries from count on, which no run stands for any more.
        void listEndsAt(uint32_t count) { runsEnd = runsEnd < count ? runsEnd : count; }
        // Bytes of memory the index holds for the objects it holds.
        size_t memoryHeld() const;

    private:
        // A page stands for 256 consecutive object numbers (its places fill a block of the engine's
        // pool). Numbers held one after another, each object listed right behind the one before it
        // (a walk over a table in slot order), are a run: the list position of the first is all the
        // page keeps. An object that breaks the run makes the page's places, one for each number,
        // so that memory follows the objects held out of order, not the table's length.
        static const uint32_t cPageBits = 8;
        static const uint32_t cPageLength = 1u << cPageBits;
        struct Page {
            // Null while the page is a run.
            d_Object **places;
            // The run: its first number within the page, how many numbers it holds and the list
            // position of its first object.
            uint32_t first;
            uint32_t length;
            uint32_t position;
        };
        struct ClassSlots {
            uint32_t kind; // the identifier's flag, storage id and class id
            uint32_t pageCount;
            Page *pages;
        };
        static uint32_t kindOf(const oObjectId &oid)
        {
            return uint32_t(oid.flag) | uint32_t(oid.storageId) << 8 | uint32_t(oid.classId) << 16;
        }
        static uint64_t keyOf(const oObjectId &oid);
        const ClassSlots *slotsOf(uint32_t kind) const
        {
            for (const ClassSlots &slots : classes)
                if (slots.kind == kind)
                    return &slots;
            return nullptr;
        }
        // The page of the identifier's number when the directory reaches it; else null.
        Page *pageOf(const oObjectId &oid) const
        {
            const ClassSlots *slots = slotsOf(kindOf(oid));
            uint32_t page = oid.objectNumber >> cPageBits;
            return slots && page < slots->pageCount ? &slots->pages[page] : nullptr;
        }
        // The place of the number (within the page) when the page holds it by position: in the
        // page's places, or the list entry a run stands for. Else null.
        d_Object **placeIn(const Page &page, uint32_t number) const
        {
            if (page.places)
                return &page.places[number];
            uint32_t offset = number - page.first;
            return offset < page.length ? &list.at(page.position + offset) : nullptr;
        }
        d_Object **placeOf(const oObjectId &oid) const
        {
            const Page *page = pageOf(oid);
            return page ? placeIn(*page, oid.objectNumber & (cPageLength - 1)) : nullptr;
        }
        // The object the map holds under the identifier, when it still has that identifier.
        d_Object *findScattered(const oObjectId &oid) const;
        // The page of the identifier's number, the directory lengthened when short; null for a
        // number beyond the slots of its table, or without the memory.
        Page *pageFor(const oObjectId &oid);
        // Lengthens the class's directory to the identifier's number: to the whole table at once,
        // past it (objects made in this transaction) by doubling. False for a number beyond the
        // slots of its table, or without the memory.
        static bool lengthen(ClassSlots &slots, const oObjectId &oid);
        // Gives a run page its places, holding the run's objects there; false, the page left a
        // run, without the memory for them.
        bool breakRun(Page &page);
        // Forgets the object the page holds at the number (within the page): its place is emptied,
        // or the run lets it go, whose list entry the caller takes out.
        void forgetAt(Page &page, uint32_t number);
        bool eraseWhereHeld(const oObjectId &oid, const d_Object *object);
        bool eraseAnywhere(const d_Object *object);

        oArray<d_Object *> &list;
        std::vector<ClassSlots> classes;
        std::unordered_map<uint64_t, d_Object *> scattered;
        uint32_t held;
        // One past the last list position that a run has stood for since the index was cleared.
        uint32_t runsEnd;
    };

    // Empties the index: the next lookup indexes the list from its start.
    void forgetIndex() const;
    // Takes the entries listed since into the index, in list order so that the first listed
    // object with an identifier is the one the index answers. Stops at a block whose constructor
    // has not run yet (it has no identity so far), and where there is no memory for the index:
    // lookups then walk the entries not indexed. Where memory was refused, it tries again only
    // when asked to retry or once engine memory was given back since. False when it stopped for
    // want of memory.
    bool indexListed(bool retry) const;
    // The first entry not indexed that has the identifier, or null; a block whose constructor has
    // not run is passed by.
    d_Object *findUnindexed(const oObjectId &oid) const;
    // Keeps the index right when the entry at the position leaves the list (the entry is still
    // there, or already null).
    void unindex(d_Object *object, uint32_t position) const;
    // Takes the entry at the position out of the list and the index.
    void unlist(uint32_t position);
    // Closes up the entries that commit's first pass left null.
    void closeUp();
    // Destroys every listed object and empties the list.
    void destroyObjects();
    // Commit's first pass: writes or frees records, destroying clean loaded objects on the way,
    // and visits again what its triggers changed after it was written.
    void writeObjects();
    // C0: a new or modified object that lost its slot ends the commit (2101) before any write.
    void refuseLostSlots() const;
    // Writes, frees, keeps or destroys the object at the position by the state it has after its
    // trigger; `reserved` tells whether the files grew for the pass's images already.
    void visit(uint32_t position, bool &reserved);
    // Calls the new or modified object's after-trigger, once per run of the commit: 3500 or 3502
    // when it refuses, 3600 when it destroyed this transaction.
    void runTrigger(d_Object *object);
    // Whether a stored name names the deleted object: its slot then waits in namedDeletions until
    // writeNames took the names away.
    bool waitsForItsNames(d_Object *object);
    // Writes the names the commit changes (its pending names, those of the objects it deletes)
    // into each database's dictionary, then frees the slots that waited for it.
    void writeNames();
    // Ends the transaction without writing: abort's work, also for the destructor.
    void end();
    // The object's slot was freed: every other unfinished transaction of the program that lists an
    // object under its identifier marks that object as having lost its slot (d_Object::slotLost).
    static void slotFreed(const d_Object *object);
    // Marks every object listed under the identifier as having lost its slot.
    void loseSlot(const oObjectId &oid);
    // Links the transaction into (out of) the program's unfinished transactions.
    void linkUnfinished();
    void unlinkUnfinished();
    // After a first pass that throws: closes up the list and settles the files.
    void keepWritten();
    // Frees the deleted object's record and slot, unless a run of this commit that failed did.
    bool freeRecord(d_Object *object);
    // Whether a run of this commit that failed freed the object's slot.
    bool freedBefore(d_Object *object);
    // Whether the list, after the first pass, holds only objects that the pass wrote, freed or
    // kept on purpose (outTrans): no null entry, no clean loaded object.
    bool keepsOnlyWrittenObjects() const;
    // Commit's second pass: gives pinned new objects their permanent cache entries.
    void updateCache();

    uint64_t generation;
    static uint64_t lastGeneration;
    // The transactions begun and not yet ended, registered or not: each may still write.
    static d_Transaction *firstUnfinished;
    d_Transaction *nextUnfinished;
    d_Transaction *previousUnfinished;
    // Whether the last run of commit failed, so that commit runs it again.
    bool commitFailed;
    // The deleted objects whose slots runs of this commit freed, until the transaction ends; the
    // first freedEarlier of them, freed by runs that failed, sorted.
    oArray<d_Object *> freed;
    uint32_t freedEarlier;
    // Whether an object of this transaction lost its slot (loseSlot), so that commit looks for them.
    bool slotsLost;
    // Whether the running pass must walk the list again: an object it dealt with was changed
    // (revisit).
    bool revisitNeeded;
    // The deleted objects of the running walk whose slots wait until their names are written away.
    std::vector<d_Object *> namedDeletions;
    // The first pass of a commit while it runs: its transaction, null once a trigger destroyed it
    // (ended tells). One pass runs at a time, as commits of other transactions are refused meanwhile.
    struct RunningPass {
        d_Transaction *transaction;
        bool ended;
    };
    static RunningPass *runningPass;
    // Whether a trigger destroyed the transaction of the pass that runs.
    static bool passEnded() { return runningPass->ended; }
    // Tests set lastGeneration through this class, to reach the generations a long-running program
    // reaches; the engine defines it nowhere.
    friend struct d_TransactionGenerations;

    // The index covers the first indexedCount entries of the list. After duplicate identifiers
    // were listed, removing the first of them looks for the next one in the list; after an
    // identifier changed in place, the next lookup builds the index anew.
    mutable ObjectIndex index;
    mutable uint32_t indexedCount;
    mutable bool duplicatesListed;
    mutable bool indexStale;
    // Whether the index last stopped for want of memory, and how much engine memory had been
    // given back by then (oMemoryManager::releases).
    mutable bool indexStarved;
    mutable uint64_t starvedAtReleases;
    mutable uint64_t entriesWalked;
};

// A transaction of the engine's own, for work inside whatever the program runs (reading and
// writing the name dictionary): begun and active while it lives, it then destroys what it listed
// without writing and hands the active transaction back.
class d_Transaction::Scratch {
public:
    // 3300 when the transaction cannot be registered.
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    // Writes every new and modified object it lists into the storage, or none: 3300 without the
    // memory for their images, 3600 when the disk refuses the room for them.
    void writeWhole(oStorage *storage);

private:
    d_Transaction *former;
    d_Transaction transaction;
};

#endif
