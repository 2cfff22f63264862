// The stored side of a database's names: reads its name dictionary into the storage's name table
// at the first need, and writes what a commit changes back into it, whole or not at all. Both run
// in a transaction of the engine's own, so that neither lists the dictionary's objects in the
// program's transactions nor writes what those changed.
#ifndef TESSDB_ONAMESTORE_H
#define TESSDB_ONAMESTORE_H

#include <vector>

#include "oNameTable.h"

class d_Object;
class d_Transaction;
class oStorage;

class TESSDB_API oNameStore {
public:
    // The identifier of the storage's name dictionary: the first object of every database.
    static oObjectId dictionaryOf(const oStorage *storage);
    // The storage's name table, its stored names read: 3300 without the memory for them. A
    // dictionary that cannot be read (damaged) is read up to the damage.
    static oNameTable &tableOf(const oStorage *storage)
    {
        oNameTable *table = oNameTable::of(storage);
        return table && table->isRead() ? *table : readTable(storage);
    }
    // Writes the names that the transaction's commit changes (its pending names; the stored names
    // of the objects it deletes, sorted, go) into each database's dictionary, each dictionary
    // whole or not at all: 3300 without memory, 3600 when the disk refuses, 1016 when the
    // dictionary cannot be read where a change lies.
    static void write(const d_Transaction &committing, const std::vector<oObjectId> &deleted);
    // Whether the transaction has names to write.
    static bool hasPending(const d_Transaction &transaction);
    // A commit writes the object by its own road: when it is the name dictionary or one of its
    // blocks, the stored names are read again at the next need.
    static void writtenElsewhere(const d_Object *object);

private:
    static oNameTable &readTable(const oStorage *storage);
    static void read(const oStorage *storage, oNameTable &table);
    static void writeInto(const d_Transaction &committing, const oStorage *storage, oNameTable &table,
                          const std::vector<oObjectId> &deleted);
};

#endif
