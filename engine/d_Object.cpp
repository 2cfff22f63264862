#include "d_Object.h"

#include <cstring>
#include <new>

#include "d_Database.h"
#include "d_Error.h"
#include "d_Transaction.h"
#include "oDomain.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oMemoryManager.h"
#include "oObjectManager.h"
#include "oRecordPlan.h"
#include "oRecordStorage.h"
#include "oStorage.h"

namespace {

// Engine memory for an object of the active transaction, not cleared; null without a transaction.
void *blockAsItComes(size_t size)
{
    return oObjectManager::activeTransaction ? oMemoryManager::alloc(size) : nullptr;
}

// The one class of the domain that a compiled class of that size and members key can hold; null
// for a class that carries no key, or a key that several classes or none have.
const oInterface *classOfKey(const oDomain *domain, size_t size, uint64_t schemaKey)
{
    const oInterface *found = nullptr;
    for (uint16_t i = 0; schemaKey && domain && i < domain->getCount(); ++i) {
        const oInterface *cls = domain->getInterface(i);
        if (cls->fitsCompiled(size, schemaKey)) {
            if (found)
                return nullptr;
            found = cls;
        }
    }
    return found;
}

} // namespace

d_Object *d_Object::refusedBlock = nullptr;
d_Long d_Object::refusedKind = 0;
const oInterface *d_Object::refusedClass = nullptr;
const oInterface *d_Object::refusedCompiled = nullptr;

uint32_t d_Object::partSize()
{
    // Derived members may sit in the part's tail padding, so the part ends behind its last field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return uint32_t(offsetof(d_Object, pinned) + sizeof(bool));
#pragma GCC diagnostic pop
}

d_Object::d_Object()
    : state(created), slotLost(false), beingDeleted(false), passMarks(0),
      transaction(oObjectManager::activeTransaction), image(nullptr), description(nullptr), outTrans(false),
      pinned(oObjectManager::cachePolicy == oObjectManager::pinNewObjects)
{
    if (this == refusedBlock) {
        // The persistent new found no class for this object: nothing may be built in the block,
        // which the new-expression frees through the matching delete.
        refusedBlock = nullptr;
        if (refusedClass)
            throw refusedClass->compiledRefusal(refusedCompiled ? refusedCompiled->getName() : nullptr);
        throw d_Error(refusedKind);
    }
    d_Transaction *active = transaction;
    if (!active)
        return;
    d_Object *owner = active->lastNew;
    if (owner == this) {
        // The block a listing operator gave out last: the object takes the identity it was given.
        state = active->lastNewState;
        oid = active->lastNewOid;
        description = active->lastNewDescription;
        active->lastNewPending = false;
    } else if (owner) {
        const char *start = reinterpret_cast<const char *>(owner);
        const char *self = reinterpret_cast<const char *>(this);
        // Only an object built inside the block of the object under construction is its member;
        // anything else built meanwhile (on the stack, say) stays transient.
        if (self > start && self < start + active->lastNewSize) {
            oid.set(active->lastNewOid.flag, active->lastNewOid.storageId, 0, 0);
            state = memberOfNew;
        }
    }
}

d_Object::~d_Object() {}

void d_Object::d_activate() {}
void d_Object::d_deactivate() {}

bool d_Object::activated()
{
    d_activate();
    return true;
}

bool d_Object::deactivated()
{
    d_deactivate();
    return true;
}
bool d_Object::d_afterNew() { return true; }
bool d_Object::d_beforeUpdate() { return true; }
bool d_Object::d_afterUpdate() { return true; }
bool d_Object::d_onDelete() { return true; }

void *d_Object::newObject(size_t size)
{
    void *block = blockAsItComes(size);
    // A member the program never assigns is stored as zeros, not as whatever the heap held.
    if (block)
        std::memset(block, 0, size);
    return block;
}

void *d_Object::newPersistent(size_t size, d_Database *database, const char *className, uint64_t schemaKey) noexcept
{
    if (!className)
        return nullptr;
    void *block = newObject(size);
    if (!block)
        return nullptr;
    d_Transaction *active = oObjectManager::activeTransaction;
    if (!database) {
        active->lastNew = nullptr;
        return block;
    }
    oStorage *storage = database->storage;
    oInterface *cls = storage ? oInterfaceManager::searchInterface(storage->domain, className) : nullptr;
    if (!cls || !cls->fitsCompiled(size, schemaKey)) {
        // The constructor refuses the block: 1001 for an unknown class, 1000 for a compiled class
        // of another layout than the stored description, by which its members are written.
        refusedBlock = static_cast<d_Object *>(block);
        refusedKind = cls ? 1000 : 1001;
        refusedClass = cls;
        refusedCompiled = cls ? classOfKey(storage->domain, size, schemaKey) : nullptr;
        return block;
    }
    d_Object *object = static_cast<d_Object *>(block);
    uint32_t slot;
    if (!active->addObject(object)) {
        oMemoryManager::free(block);
        return nullptr;
    }
    if (!oObjectManager::reserveSlot(storage, cls->getId(), slot)) {
        active->removeObject(object);
        active->lastNew = nullptr;
        oMemoryManager::free(block);
        return nullptr;
    }
    active->handOver(object, size, created, oObjectId(1, storage->getId(), cls->getId(), slot), cls);
    return block;
}

void *d_Object::newLoaded(size_t size, const oObjectId &oid, uint64_t schemaKey) noexcept
{
    oStorage *storage = oObjectManager::storageById(oid.storageId);
    if (!storage)
        return nullptr;
    oInterface *cls = oInterfaceManager::searchInterface(storage->domain, oid.classId);
    // The record is read into a block of this size through the class's offsets.
    if (!cls || !cls->fitsCompiled(size, schemaKey))
        return nullptr;
    // Not zeroed: the load sets every stored member, and the constructors every other field.
    void *block = blockAsItComes(size);
    if (!block)
        return nullptr;
    d_Transaction *active = oObjectManager::activeTransaction;
    if (!active->addObject(static_cast<d_Object *>(block))) {
        oMemoryManager::free(block);
        return nullptr;
    }
    active->handOver(static_cast<d_Object *>(block), size, loaded, oid, cls);
    return block;
}

void *d_Object::operator new(size_t size) noexcept
{
    void *block = newObject(size);
    if (block)
        oObjectManager::activeTransaction->lastNew = nullptr;
    return block;
}

void *d_Object::operator new(size_t, char *) noexcept
{
    return nullptr;
}

void d_Object::operator delete(void *block)
{
    oMemoryManager::free(block);
}

void d_Object::releaseListedBlock(void *block)
{
    // A constructor threw out of a listing new-expression: the block leaves the transaction's
    // list before it is freed (its reserved slot stays reserved, as after an abort).
    if (d_Transaction *active = oObjectManager::activeTransaction) {
        active->removeObject(static_cast<d_Object *>(block));
        if (active->lastNew == block)
            active->lastNew = nullptr;
    }
    oMemoryManager::free(block);
}

void d_Object::operator delete(void *block, d_Database *, const char *)
{
    releaseListedBlock(block);
}

void d_Object::operator delete(void *block, const oObjectId &)
{
    releaseListedBlock(block);
}

void d_Object::operator delete(void *block, char *)
{
    oMemoryManager::free(block);
}

void d_Object::mark_modified()
{
    if (!d_Transaction::callTrigger(this, &d_Object::d_beforeUpdate, 3501,
                                    "a trigger destroyed the transaction that ran it", nullptr))
        throw d_Error(3501);
    if (state == loaded) {
        if (!oObjectManager::lockObject(oid))
            throw d_Error(2101);
        state = modified;
    }
    // A deleted object whose slot the running commit freed has nothing more to write.
    if ((passMarks & passDone) && state != deleted)
        transaction->revisit(this);
}

void d_Object::markDeleted()
{
    if (state == deleted || beingDeleted)
        return;
    if (!d_Transaction::callTrigger(this, &d_Object::d_onDelete, 3503,
                                    "a trigger destroyed the transaction that ran it", &beingDeleted))
        throw d_Error(3503);
    if (!description) {
        if (state != memberOfNew)
            delete this; // a transient instance; a member object goes with its owner
        return;
    }
    state = deleted;
    if (transaction)
        transaction->objectDeleted(this);
}

bool d_Object::walk(d_Binary &record, oInterface *cls, bool writing)
{
    char *self = reinterpret_cast<char *>(this);
    const oRecordPlan &plan = cls->recordPlan();
    return writing ? plan.write(self, record) : plan.read(self, record);
}

bool d_Object::toStream(d_Binary &record, oInterface *cls)
{
    if (!description)
        description = cls;
    if (!description)
        return false;
    oRecordStorage storage(oid);
    // A record that could not get the memory for all of it is not whole: false, so that it is not
    // stored as if it were. Nor is one that met a reference to another storage's object.
    bool complete = record.reserve(description->pSize) && walk(record, description, true);
    d_Transaction::callTrigger(this, &d_Object::deactivated, 3600, "a trigger destroyed the transaction whose commit ran it",
                               nullptr);
    return complete;
}

bool d_Object::fromStream(d_Binary &record, oInterface *cls)
{
    if (!description)
        description = cls;
    if (!description)
        return false;
    oRecordStorage storage(oid);
    bool complete = walk(record, description, false);
    d_Transaction::callTrigger(this, &d_Object::activated, 1016, "a trigger destroyed the transaction that ran it",
                               nullptr);
    return complete;
}

bool d_Object::setMember(const char *memberName, const void *bytes, long length)
{
    if (!description || length < 0)
        return false;
    oMember *member = description->searchMember(memberName);
    if (!member)
        return false;
    d_Binary work(d_Binary::dStartSize, d_Binary::dStep);
    work.set(static_cast<const char *>(bytes), 0, uint32_t(length));
    oRecordStorage storage(oid);
    return oStreamable::memberFromStream(reinterpret_cast<char *>(this), work, member, false);
}
