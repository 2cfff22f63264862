/*
 * Caches, per storage, the names stored in its dictionary plus each transaction's pending binds
 * and unbinds. Three maps stay in step through putStored and removeStored: stored gives a name's
 * target and block, byTarget leads from a target's key back to its names, and blocks counts names
 * per dictionary block. find asks the transaction's overlay before the stored names. changesOf
 * turns an overlay and the deleted objects into a commit's writes, and written applies them. The
 * static overlaysHeld counts overlays across tables so most calls return early when there are
 * none.
 */
#include "oNameTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

typedef std::vector<std::pair<const oStorage *, std::unique_ptr<oNameTable>>> Tables;

// One table for each storage that asked for one; a program holds few databases at once. Built
// before any program static and destroyed after them, as the storages are.
Tables allTables TESSDB_EARLY_INIT(101);

Tables &tables()
{
    return allTables;
}


} // namespace

size_t oNameTable::overlaysHeld = 0;
const oStorage *oNameTable::lastStorage = nullptr;
oNameTable *oNameTable::lastTable = nullptr;

// A one-entry cache of the last lookup; forget and forgetAll clear lastTable, so it cannot point
// into a removed table.
oNameTable *oNameTable::existing(const oStorage *storage)
{
    if (storage == lastStorage && lastTable)
        return lastTable;
    for (auto &entry : tables())
        if (entry.first == storage) {
            lastStorage = storage;
            lastTable = entry.second.get();
            return lastTable;
        }
    return nullptr;
}

void oNameTable::forEach(const std::function<void(const oStorage *, oNameTable &)> &visit)
{
    for (auto &entry : tables())
        visit(entry.first, *entry.second);
}

oNameTable *oNameTable::make(const oStorage *storage)
{
    if (oNameTable *table = existing(storage))
        return table;
    try {
        tables().emplace_back(storage, std::unique_ptr<oNameTable>(new oNameTable()));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return existing(storage);
}

void oNameTable::forget(const oStorage *storage)
{
    lastTable = nullptr;
    auto &all = tables();
    // The forgotten table's overlays leave the global count before it is erased.
    for (auto &entry : all)
        if (entry.first == storage)
            overlaysHeld -= entry.second->overlays.size();
    all.erase(std::remove_if(all.begin(), all.end(), [storage](const auto &entry) { return entry.first == storage; }),
              all.end());
}

void oNameTable::forgetAll()
{
    lastTable = nullptr;
    overlaysHeld = 0;
    tables().clear();
}

void oNameTable::transactionEnded(const d_Transaction *transaction)
{
    if (overlaysHeld == 0)
        return;
    for (auto &entry : tables())
        entry.second->dropOverlay(transaction);
}

void oNameTable::slotFreed(const d_Transaction *freeing, const oStorage *storage, const oObjectId &oid)
{
    if (overlaysHeld == 0)
        return;
    if (oNameTable *table = existing(storage))
        table->dropBindsTo(freeing, oid);
}

// Each table holds at most one overlay per transaction, as pendingFor reuses an existing one, so
// erasing the first match drops it.
void oNameTable::dropOverlay(const d_Transaction *transaction)
{
    for (auto overlay = overlays.begin(); overlay != overlays.end(); ++overlay)
        if (overlay->transaction == transaction) {
            overlays.erase(overlay);
            --overlaysHeld;
            return;
        }
}

// Binds of other transactions to the freed object are erased; an overlay left empty still counts
// in overlaysHeld.
void oNameTable::dropBindsTo(const d_Transaction *freeing, const oObjectId &oid)
{
    for (Overlay &overlay : overlays) {
        // The freeing transaction's own binds stay: changesOf weighs them against the deleted list
        // and keeps.
        if (overlay.transaction == freeing)
            continue;
        for (auto name = overlay.names.begin(); name != overlay.names.end();)
            if (name->second.bound && name->second.target == oid)
                name = overlay.names.erase(name);
            else
                ++name;
    }
}

uint64_t oNameTable::keyOf(const oObjectId &oid)
{
    uint64_t key;
    // The key is the first eight bytes of the id as it lies in memory.
    std::memcpy(&key, &oid, sizeof key);
    return key;
}

void oNameTable::addStored(const char *name, const oObjectId &target, const oObjectId &block)
{
    std::string key(name);
    // The first pair read for a name wins; a later one with the same name is ignored.
    if (stored.count(key) == 0)
        putStored(key, Stored{target, block});
}

void oNameTable::finishReading(bool readWhole)
{
    read = true;
    whole = readWhole;
}

void oNameTable::invalidate()
{
    read = false;
    whole = false;
    byTarget.clear();
    blocks.clear();
    stored.clear();
}

void oNameTable::putStored(const std::string &name, const Stored &value)
{
    // emplace does not replace an existing name, so callers remove it or check first. byTarget
    // keeps a pointer to the key held in stored, so removeStored erases that pointer before the
    // name.
    auto placed = stored.emplace(name, value).first;
    try {
        byTarget.emplace(keyOf(value.target), &placed->first);
        ++blocks[keyOf(value.block)];
    } catch (...) {
        // The three maps agree, or the name is not held.
        auto names = byTarget.equal_range(keyOf(value.target));
        for (auto entry = names.first; entry != names.second; ++entry)
            if (entry->second == &placed->first) {
                byTarget.erase(entry);
                break;
            }
        stored.erase(placed);
        throw;
    }
}

void oNameTable::removeStored(const std::string &name)
{
    auto found = stored.find(name);
    if (found == stored.end())
        return;
    auto names = byTarget.equal_range(keyOf(found->second.target));
    for (auto entry = names.first; entry != names.second; ++entry)
        if (entry->second == &found->first) {
            byTarget.erase(entry);
            break;
        }
    auto block = blocks.find(keyOf(found->second.block));
    if (block != blocks.end() && --block->second == 0)
        blocks.erase(block);
    stored.erase(found);
}

const oNameTable::PendingNames *oNameTable::pendingOf(const d_Transaction *transaction) const
{
    for (const Overlay &overlay : overlays)
        if (overlay.transaction == transaction)
            return &overlay.names;
    return nullptr;
}

oNameTable::PendingNames &oNameTable::pendingFor(const d_Transaction *transaction)
{
    // pendingOf points into this table's own overlays, so the names can be handed out writable.
    if (const PendingNames *pending = pendingOf(transaction))
        return const_cast<PendingNames &>(*pending);
    overlays.push_back(Overlay{transaction, PendingNames()});
    ++overlaysHeld;
    return overlays.back().names;
}

oNameTable::answers oNameTable::find(const d_Transaction *transaction, const std::string &name,
                                     oObjectId &target) const
{
    if (const PendingNames *pending = pendingOf(transaction)) {
        auto change = pending->find(name);
        if (change != pending->end()) {
            target = change->second.target;
            // An overlay entry decides even when it unbinds, hiding a stored name.
            return change->second.bound ? bound : unbound;
        }
    }
    auto found = stored.find(name);
    if (found != stored.end()) {
        target = found->second.target;
        return bound;
    }
    // A name neither pending nor stored is unbound only if the whole dictionary was read; after
    // damage it is unknown.
    return whole ? unbound : unknown;
}

void oNameTable::bind(const d_Transaction *transaction, const std::string &name, const oObjectId &target)
{
    // A later bind or unbind of the same name in one transaction replaces the earlier one.
    pendingFor(transaction)[name] = Pending{true, target};
}

void oNameTable::unbind(const d_Transaction *transaction, const std::string &name)
{
    pendingFor(transaction)[name] = Pending{false, oObjectId()};
}

bool oNameTable::hasPending(const d_Transaction *transaction) const
{
    if (overlaysHeld == 0)
        return false;
    const PendingNames *pending = pendingOf(transaction);
    return pending && !pending->empty();
}

std::vector<oNameTable::Change> oNameTable::changesOf(const d_Transaction *transaction,
                                                      const std::vector<oObjectId> &deleted,
                                                      const std::function<bool(const oObjectId &)> &keeps) const
{
    // deleted must be sorted, as binary_search expects.
    auto isDeleted = [&deleted](const oObjectId &oid) {
        return oid.isSet() && std::binary_search(deleted.begin(), deleted.end(), oid);
    };
    std::vector<Change> changes;
    const PendingNames *pending = pendingOf(transaction);
    if (pending)
        for (const auto &entry : *pending) {
            const Pending &change = entry.second;
            // A bind counts only if its target is neither deleted nor rejected by keeps.
            bool binds = change.bound && !isDeleted(change.target) && keeps(change.target);
            auto found = stored.find(entry.first);
            bool storedNow = found != stored.end();
            // Example: a name stored to X with a pending bind to X, or not stored with a pending
            // unbind, needs no write. A name bound to Y with a pending bind to X becomes a change
            // that removes it from Y's block and binds it to X.
            if (storedNow ? binds && found->second.target == change.target : !binds)
                continue; // stored as it is to be
            changes.push_back(Change{entry.first, storedNow ? found->second.block : oObjectId(), change.target, binds});
        }
    // The names of the objects deleted that no pending change covers.
    for (const oObjectId &oid : deleted) {
        // Each stored name of a deleted object becomes a removal unless the overlay already has a
        // change for that name.
        auto names = byTarget.equal_range(keyOf(oid));
        for (auto entry = names.first; entry != names.second; ++entry)
            if (!pending || pending->count(*entry->second) == 0)
                changes.push_back(Change{*entry->second, stored.at(*entry->second).block, oObjectId(), false});
    }
    return changes;
}

void oNameTable::written(const d_Transaction *transaction, const std::vector<Change> &changes,
                         const std::vector<oObjectId> &boundIn)
{
    try {
        for (size_t i = 0; i < changes.size(); ++i) {
            // The old entry is removed first, since putStored does not replace, and boundIn gives
            // the block the new pair went into.
            removeStored(changes[i].name);
            if (changes[i].binds)
                putStored(changes[i].name, Stored{changes[i].target, boundIn[i]});
        }
    } catch (const std::bad_alloc &) {
        // Memory refused part way leaves the names incomplete, so the table is emptied to be read
        // again.
        invalidate();
    }
    // What the transaction had pending is stored now, or dropped on purpose.
    dropOverlay(transaction);
}
