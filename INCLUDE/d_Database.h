// The application's handle on one database: opens or creates its storage, rebuilds or stores its
// schema, and names persistent objects through a dictionary held as the database's first object.
#ifndef TESSDB_D_DATABASE_H
#define TESSDB_D_DATABASE_H

#include <string>

#include "d_Dictionary.h"
#include "d_Ref.h"
#include "d_Ref_Any.h"
#include "d_String.h"

class d_Project;
class oDomain;
class oNameTable;
class oStorage;

class TESSDB_API d_Database {
public:
    d_Database();
    // Closes the handle (close); the storage stays open until oTessel::deinit.
    ~d_Database();

    d_Database(const d_Database &) = delete;
    d_Database &operator=(const d_Database &) = delete;

    // Opens the database at the path (directory and name) and rebuilds its classes; a database
    // open in this process already, by any path to its files, is attached again. 1003 on an open
    // handle; 3100 " <path>: " and why when it cannot be opened ("no such database", "the database
    // is open in another program" or "in this program", "another database of that name is open in
    // this program", "256 databases are open in this program", "not a database", or the system's
    // reason), and 3100
    // " <path>. Unknow error." when its schema cannot be read, and filesReplacedError when a
    // database attached again has a file cut shorter than its mapping since. A failed open leaves the handle
    // closed and nothing of the database registered.
    void open(const char *path);
    // Creates the database for the classes registered in the domain named after the path's file
    // name, stores its schema and its empty name dictionary. 1003 on an open handle, else 3102
    // " <path>: " and why (the system's reason, oFileSystem::failure, or the engine's), with the
    // handle closed and none of the files the creation made left behind.
    void create(d_Project &project, const char *path, uint32_t refSpace, uint32_t refStep, uint32_t dataSpace,
                uint32_t dataStep);
    // Detaches the handle; the storage stays registered and open, and held by another handle
    // attached to it, if there is one, for the objects of the database still in use.
    void close();
    // Directory and name of the open database, or the empty text.
    d_String getName() const;
    oDomain *getDomain() const;
    // What a read raises when a table of a class the open database has cannot be read any more: its
    // mapping no longer matches the file, whose bytes were replaced under it (a backup copied onto
    // it, say), or a file is shorter than its mapping (oStorage::intact). 3100 " <path>: its files
    // were replaced while it was open".
    d_Error filesReplacedError() const { return filesReplacedError(getName().c_str()); }
    // The same for the database at the path, for readers that hold its storage only.
    static d_Error filesReplacedError(const char *path);

    // A block for a new object of the class, listed with its identity and slot, with no
    // constructor run; null for an unknown class.
    d_Object *newObject(const char *className);
    // The name operations see the names as the active transaction does: those its commit will
    // write over the database's stored names. Each needs an open handle (1002) and an active
    // transaction (1019); 1016 when the name dictionary is damaged before the name, 3300 without
    // memory. A commit writes the transaction's names into the dictionary and takes the names of
    // the objects it deletes away, before it frees their slots; a name bound to an object that
    // another commit deleted meanwhile is not stored.
    // 1011 when the name is bound already.
    void set_object_name(const d_Ref_Any &reference, const char *name);
    // Moves the binding of oldName to newName (1011 when bound, 1005 when oldName is not); a null
    // newName removes oldName.
    void rename_object(const char *oldName, const char *newName);
    // 1005 when the name is not bound.
    d_Ref_Any lookup_object(const char *name);

    d_Ref<d_Dictionary<d_String, d_Ref_Any>> names;
    oStorage *storage;

private:
    // Attaches the handle to the storage; it becomes the storage's owner (oObjectManager::
    // getDatabase, through which the database's collections make their blocks) unless another
    // attached handle is.
    void attach(oStorage *opened);
    // Closes the handle. The storages it owns pass to another handle attached to them; with none,
    // a closed handle stays owner and a destroyed one leaves no owner behind.
    void detach(bool destroyed);
    // Undoes the opening or creation of the attached storage after a failure; the handle is closed.
    void abandon(bool created);
    // The names of the open database: 1002 on a closed handle, 1019 without an active transaction.
    oNameTable &nameTable() const;
    // The object the name names for the active transaction: 1005 when unbound, 1016 when unknown.
    oObjectId boundTo(const oNameTable &table, const std::string &name) const;
    // 1011 when the name is bound for the active transaction, 1016 when unknown.
    void refuseBound(const oNameTable &table, const std::string &name) const;

    // The next handle attached to a storage, in the list of them all.
    d_Database *nextAttached;
};

#endif
