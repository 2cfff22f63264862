#include "d_Database.h"

#include <functional>
#include <new>
#include <string>

#include "d_Project.h"
#include "d_Transaction.h"
#include "oDomain.h"
#include "oFile.h"
#include "oFileSystem.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oNameStore.h"
#include "oObjectManager.h"
#include "oSchemaManager.h"
#include "oStorage.h"

namespace {

// False when there was no memory for the parts, which would then name another database.
bool splitPath(const char *path, d_String &directory, d_String &name)
{
    d_String whole(64, 64);
    if (!whole.assignText(path))
        return false;
    oFile::extractPath(whole, directory, name);
    return directory.length() + name.length() == whole.length();
}

const char *const cNotADatabase = "not a database";

// Every handle attached to a storage, linked through nextAttached, the last attached first.
d_Database *attachedHandles = nullptr;

// The kind's text for the path, with the reason behind it when there is one.
d_Error refusal(long kind, const char *path, const char *reason)
{
    d_Error error(kind);
    error << " <" << path << ">";
    if (reason)
        error << ": " << reason;
    return error;
}

// 3102 for the path, with the reason the files gave, or else the one given, behind it.
d_Error creationError(const char *path, const char *otherwise)
{
    return refusal(3102, path, oFileSystem::failure()[0] != '\0' ? oFileSystem::failure() : otherwise);
}

// Why the files refused an open, in an open's words; any other refused call keeps the system's
// text. Null when nothing was noted.
const char *openingReason()
{
    switch (oFileSystem::failureCause()) {
    case oFileSystem::noCause:
        return nullptr;
    case oFileSystem::missing:
        return "no such database";
    case oFileSystem::heldElsewhere:
        return "the database is open in another program";
    case oFileSystem::heldHere:
        return "the database is open in this program";
    case oFileSystem::namesakeHeldHere:
        return "another database of that name is open in this program";
    case oFileSystem::malformed:
        return cNotADatabase;
    case oFileSystem::otherCause:
        break;
    }
    return oFileSystem::failure();
}

// 1015 naming the object of another open database that a name of this one cannot keep.
d_Error foreignObjectError(const oObjectId &oid)
{
    d_Error error(1015);
    d_Ref_Any::appendIdentity(error, oid, nullptr) << ": it names an object of another database";
    return error;
}

// A name as the table keeps it; 3300 without the memory for it.
std::string keyOf(const char *name)
{
    try {
        return std::string(name ? name : "");
    } catch (const std::bad_alloc &) {
        throw d_Error(3300);
    }
}

// Makes a change of the transaction's pending names; 3300 without the memory for it.
void changeName(const std::function<void()> &change)
{
    try {
        change();
    } catch (const std::bad_alloc &) {
        throw d_Error(3300);
    }
}

} // namespace

d_Database::d_Database() : storage(nullptr), nextAttached(nullptr) {}

d_Database::~d_Database()
{
    detach(true);
}

void d_Database::attach(oStorage *opened)
{
    storage = opened;
    nextAttached = attachedHandles;
    attachedHandles = this;
    // A handle attaching a database again leaves it to the handle holding it: the new one may end first.
    if (!storage->owner || storage->owner->storage != storage)
        storage->owner = this;
}

void d_Database::detach(bool destroyed)
{
    for (d_Database **link = &attachedHandles; *link; link = &(*link)->nextAttached)
        if (*link == this) {
            *link = nextAttached;
            break;
        }
    storage = nullptr;
    // Only storages still registered are looked at: the handle may outlive oTessel::deinit.
    for (uint32_t i = 0; i < oObjectManager::storages.getCount(); ++i) {
        oStorage *held = oObjectManager::storages[i];
        if (!held || held->owner != this)
            continue;
        d_Database *other = attachedHandles;
        while (other && other->storage != held)
            other = other->nextAttached;
        if (other || destroyed)
            held->owner = other;
    }
}

void d_Database::close()
{
    detach(false);
}

void d_Database::open(const char *path)
{
    if (storage)
        throw d_Error(1003);
    oFileSystem::clearFailure();
    d_String directory(64, 64), name(64, 64);
    oStorage *opened = splitPath(path, directory, name) ? oObjectManager::openDatabase(directory.c_str(), name.c_str())
                                                       : nullptr;
    if (!opened)
        throw refusal(3100, path, openingReason());
    attach(opened);
    // A storage answered again keeps the mappings it made then, which a file cut since would end
    // the first read of with a signal; one opened now has just mapped its files as they are.
    if (storage->openCount > 0 && !storage->intact()) {
        d_Error replaced = filesReplacedError();
        abandon(false);
        throw replaced;
    }
    // A storage answered again (a database opened twice) has its classes registered already:
    // loading them a second time would give them further ids.
    bool schemaKnown = storage->domain && storage->domain->getCount() > 0;
    try {
        d_Transaction schemaTransaction;
        schemaTransaction.begin();
        names.oid = oNameStore::dictionaryOf(storage);
        names.outTrans = true;
        if (!schemaKnown)
            oSchemaManager::loadSchema(this, name.c_str());
        schemaTransaction.commit();
    } catch (...) {
        abandon(false);
        throw refusal(3100, path, nullptr) << ". Unknow error.";
    }
    // Each class keeps its objects in a table of its own: a catalogue listing fewer is no database's.
    if (storage->domain && storage->refSegs.getCount() <= storage->domain->getCount()) {
        abandon(false);
        throw refusal(3100, path, cNotADatabase);
    }
}

void d_Database::create(d_Project &, const char *path, uint32_t refSpace, uint32_t refStep, uint32_t dataSpace,
                        uint32_t dataStep)
{
    if (storage)
        throw d_Error(1003);
    oFileSystem::clearFailure();
    d_String directory(64, 64), name(64, 64);
    oStorage *made = splitPath(path, directory, name)
                         ? oObjectManager::createDatabase(directory.c_str(), name.c_str(), refSpace, refStep,
                                                          dataSpace, dataStep)
                         : nullptr;
    if (!made)
        throw creationError(path, nullptr);
    attach(made);
    try {
        d_Transaction schemaTransaction;
        schemaTransaction.begin();
        names = new (this, "d_Dictionary") d_Dictionary<d_String, d_Ref_Any>();
        names.outTrans = true;
        if (names.is_null() || !oSchemaManager::createSchema(this))
            throw d_Error(3102);
        schemaTransaction.commit();
    } catch (const d_Error &error) {
        abandon(true);
        // Without a reason from the files, the error that ended the work says why (no memory, say).
        throw creationError(path, error.get_kind() == 3102 ? nullptr : error.what());
    } catch (...) {
        abandon(true);
        throw creationError(path, nullptr);
    }
}

void d_Database::abandon(bool created)
{
    oStorage *failed = storage;
    detach(false);
    oObjectManager::abandonDatabase(failed, created);
    names.clear();
}

d_String d_Database::getName() const
{
    return storage ? d_String(storage->getName()) : d_String("");
}

oDomain *d_Database::getDomain() const
{
    return storage ? storage->domain : nullptr;
}

d_Error d_Database::filesReplacedError(const char *path)
{
    return refusal(3100, path, "its files were replaced while it was open");
}

d_Object *d_Database::newObject(const char *className)
{
    if (!storage)
        throw d_Error(1002);
    oInterface *cls = oInterfaceManager::searchInterface(storage->domain, className);
    if (!cls)
        return nullptr;
    return static_cast<d_Object *>(d_Object::operator new(cls->getRoundedSize(), this, className));
}

oNameTable &d_Database::nameTable() const
{
    if (!storage)
        throw d_Error(1002);
    if (!oObjectManager::activeTransaction)
        throw d_Error(1019);
    return oNameStore::tableOf(storage);
}

oObjectId d_Database::boundTo(const oNameTable &table, const std::string &name) const
{
    oObjectId target;
    switch (table.find(oObjectManager::activeTransaction, name, target)) {
    case oNameTable::bound:
        return target;
    case oNameTable::unbound:
        throw d_Error(1005);
    case oNameTable::unknown:
        break;
    }
    // The dictionary could be read only up to damage, beyond which the name may lie.
    throw d_Error(1016);
}

void d_Database::refuseBound(const oNameTable &table, const std::string &name) const
{
    oObjectId target;
    switch (table.find(oObjectManager::activeTransaction, name, target)) {
    case oNameTable::bound:
        throw d_Error(1011);
    case oNameTable::unknown:
        throw d_Error(1016);
    case oNameTable::unbound:
        break;
    }
}

void d_Database::set_object_name(const d_Ref_Any &reference, const char *name)
{
    oNameTable &table = nameTable();
    // The dictionary's records keep the identifiers of this database's objects only.
    if (reference.oid.isSet() && reference.oid.storageId != storage->getId())
        throw foreignObjectError(reference.oid);
    std::string key = keyOf(name);
    refuseBound(table, key);
    changeName([&] { table.bind(oObjectManager::activeTransaction, key, reference.oid); });
}

void d_Database::rename_object(const char *oldName, const char *newName)
{
    oNameTable &table = nameTable();
    std::string oldKey = keyOf(oldName);
    if (newName) {
        std::string newKey = keyOf(newName);
        refuseBound(table, newKey);
        oObjectId bound = boundTo(table, oldKey);
        changeName([&] { table.bind(oObjectManager::activeTransaction, newKey, bound); });
    }
    changeName([&] { table.unbind(oObjectManager::activeTransaction, oldKey); });
}

d_Ref_Any d_Database::lookup_object(const char *name)
{
    const oNameTable &table = nameTable();
    return d_Ref_Any(boundTo(table, keyOf(name)));
}
