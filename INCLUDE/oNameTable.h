// The names a database's name dictionary binds, held in memory: what the stored dictionary binds
// (read once, at the first need: oNameStore) and, for each unfinished transaction, the names it
// bound or unbound and has not committed yet. A lookup or a bind reads no stored block, and a
// commit learns which of the objects it deletes have names without walking the dictionary.
//
// Who changes what: the binding's name operations change a transaction's pending names; oNameStore
// fills the stored names and records what a commit wrote into the stored dictionary; a commit that
// writes the dictionary's objects by another road (the program's own use of d_Database::names)
// makes the table forget the stored names, which are read again at the next need.
#ifndef TESSDB_ONAMETABLE_H
#define TESSDB_ONAMETABLE_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "oObjectId.h"

class d_Transaction;
class oStorage;

class TESSDB_API oNameTable {
public:
    // A name of the stored dictionary: the object it names and the block whose pair holds it.
    struct Stored {
        oObjectId target;
        oObjectId block;
    };
    // What a commit writes for one name: the stored pair taken away (block set) and a pair bound
    // anew (target set), or either alone.
    struct Change {
        std::string name;
        oObjectId removedFrom;
        oObjectId target;
        bool binds;
    };
    enum answers { bound, unbound, unknown };

    // The table of the storage, made empty (nothing read) at the first ask; null without memory.
    // A commit asks for one storage's table at every object it deletes: the last one answers at once.
    static oNameTable *of(const oStorage *storage)
    {
        return storage == lastStorage && lastTable ? lastTable : make(storage);
    }
    // The storage's table when it has one, and every table with its storage.
    static oNameTable *existing(const oStorage *storage);
    static void forEach(const std::function<void(const oStorage *, oNameTable &)> &visit);
    // Drops the storage's table (the storage is closed), or every table.
    static void forget(const oStorage *storage);
    static void forgetAll();
    // Whether any transaction has names pending: most transactions bind none.
    static bool anyPending() { return overlaysHeld > 0; }
    // The transaction ended: its pending names go.
    static void transactionEnded(const d_Transaction *transaction);
    // Another transaction's commit freed the object's slot: the names a transaction bound to that
    // object and has not committed go, since the identifier may name another object by now.
    static void slotFreed(const d_Transaction *freeing, const oStorage *storage, const oObjectId &oid);

    // Whether the stored names are read; whether they were read whole (a damaged dictionary is read
    // up to the damage: a name not found there may lie beyond it).
    bool isRead() const { return read; }
    // Reading, from an invalidated table: takes each stored pair in the dictionary's order (the
    // first of two pairs of one name answers), and ends. bad_alloc leaves the table not read.
    void addStored(const char *name, const oObjectId &target, const oObjectId &block);
    void finishReading(bool whole);
    // The stored names are no longer known: they are read again at the next need.
    void invalidate();

    // The name as the transaction sees it: its pending change, else the stored name; unknown when
    // the stored names were not read whole and do not hold it.
    answers find(const d_Transaction *transaction, const std::string &name, oObjectId &target) const;
    // Pending changes of the transaction; bad_alloc leaves the table as it was.
    void bind(const d_Transaction *transaction, const std::string &name, const oObjectId &target);
    void unbind(const d_Transaction *transaction, const std::string &name);
    bool hasPending(const d_Transaction *transaction) const;

    // Whether a stored name names the object.
    bool names(const oObjectId &oid) const { return !byTarget.empty() && byTarget.find(keyOf(oid)) != byTarget.end(); }
    // Whether the block holds stored pairs: a write of it by another road changes the stored names.
    bool holdsBlock(const oObjectId &oid) const { return blocks.count(keyOf(oid)) > 0; }

    // What the transaction's commit writes: its pending changes, and the stored names of the objects
    // it deletes (sorted) taken away; a name bound to an object it deletes, or to one that keeps
    // refuses, is not bound. bad_alloc leaves nothing.
    std::vector<Change> changesOf(const d_Transaction *transaction, const std::vector<oObjectId> &deleted,
                                  const std::function<bool(const oObjectId &)> &keeps) const;
    // The changes were written; the names bound went into these blocks (one per change). Without
    // the memory to record them the stored names are forgotten, to be read again.
    void written(const d_Transaction *transaction, const std::vector<Change> &changes,
                 const std::vector<oObjectId> &blocks);

private:
    struct Pending {
        bool bound;
        oObjectId target;
    };
    typedef std::unordered_map<std::string, Pending> PendingNames;
    struct Overlay {
        const d_Transaction *transaction;
        PendingNames names;
    };

    static oNameTable *make(const oStorage *storage);
    static uint64_t keyOf(const oObjectId &oid);

    // Overlays in every table.
    static size_t overlaysHeld;
    static const oStorage *lastStorage;
    static oNameTable *lastTable;
    const PendingNames *pendingOf(const d_Transaction *transaction) const;
    void dropOverlay(const d_Transaction *transaction);
    PendingNames &pendingFor(const d_Transaction *transaction);
    void dropBindsTo(const d_Transaction *freeing, const oObjectId &oid);
    void removeStored(const std::string &name);
    void putStored(const std::string &name, const Stored &stored);

    bool read = false;
    bool whole = false;
    std::unordered_map<std::string, Stored> stored;
    // The stored names of each object, and the blocks that hold stored pairs.
    std::unordered_multimap<uint64_t, const std::string *> byTarget;
    std::unordered_map<uint64_t, uint32_t> blocks;
    // Few transactions are unfinished at once: most programs have one.
    std::vector<Overlay> overlays;
};

#endif
