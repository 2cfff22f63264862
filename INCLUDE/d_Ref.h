// The typed reference to a persistent class T: resolved through the active transaction, the
// object cache or the storage. The engine's fields of T are reached as d_Object's, since a member
// of T may have the same name.
#ifndef TESSDB_D_REF_H
#define TESSDB_D_REF_H

#include <cstddef>
#include <typeinfo>

#include "d_Error.h"
#include "d_Object.h"
#include "d_Ref_Any.h"
#include "d_Transaction.h"
#include "oObjectManager.h"
#include "oSchemaKey.h"

template <class T> class d_Ref {
public:
    d_Ref() : cachedObject(nullptr), outTrans(false), stamp(0) { oid.flag = 0; }
    d_Ref(T *object) : cachedObject(object), outTrans(false), stamp(d_Ref_Any::stampOf(object))
    {
        if (object)
            oid = object->d_Object::oid;
        else
            oid.flag = 0;
    }
    d_Ref(const d_Ref &other) = default;
    // A typed view of an untyped reference: the identifier only.
    explicit d_Ref(const d_Ref_Any &other) : oid(other.oid), cachedObject(nullptr), outTrans(false), stamp(0) {}
    ~d_Ref() {}

    d_Ref &operator=(const d_Ref &other) = default;
    d_Ref &operator=(T *object)
    {
        if (object)
            oid = object->d_Object::oid;
        else
            oid.flag = 0;
        cachedObject = object;
        stamp = d_Ref_Any::stampOf(object);
        return *this;
    }
    operator d_Ref_Any() const { return d_Ref_Any(oid); }

    void setOid(uint8_t flag, uint8_t storageId, uint16_t classId, uint32_t objectNumber)
    {
        oid.set(flag, storageId, classId, objectNumber);
    }

    // The object, loaded on first use in the transaction; null for a null or unresolvable
    // reference and for an object deleted in the transaction. Throws 1019 without a transaction.
    // A const reference resolves too: what it caches is no part of its value.
    T *ptr() const;
    // The object; throws 1016 for a null or unresolvable reference, 1000 when it names a stored
    // object that a T cannot hold (of another class, or of another layout or members), 3100
    // (d_Database::filesReplacedError) when the files its load reads were replaced or cut under
    // the program.
    T *operator->() const
    {
        T *object = ptr();
        if (!object)
            throw d_Ref_Any::unresolvedError(oid, typeid(T), sizeof(T), oSchemaKeyOf<T>::value);
        return object;
    }
    T &operator*() const { return *operator->(); }
    bool is_null() const { return !oid.isSet() && !cachedObject; }
    explicit operator bool() const { return !is_null(); }
    void clear()
    {
        oid.clear();
        cachedObject = nullptr;
    }
    // Marks the object deleted (a transient one is destroyed at once); the reference is null
    // afterwards. A reference not read yet is read first, as -> reads it, with the same errors; a
    // null one deletes nothing, and neither does a cascade that reaches the object again while
    // its d_onDelete runs. Throws 3503 when the object's d_onDelete refuses.
    void delete_object();

    oObjectId oid;
    mutable T *cachedObject;
    bool outTrans;
    mutable uint32_t stamp;

private:
    // Whether the cached object may still be handed out (d_Ref_Any::stillListed). The active
    // transaction's index is asked inline: repeated dereferences are the hot path of navigation.
    bool cacheHolds() const
    {
        if (stamp == 0)
            return true;
        d_Transaction *active = oObjectManager::activeTransaction;
        if (active && active->getStamp() == stamp)
            return active->lists(oid, cachedObject);
        return d_Ref_Any::stillListed(oid, cachedObject, stamp);
    }
    // The cached object while it may still be handed out; a destroyed one is forgotten.
    T *cached() const
    {
        if (cachedObject && !cacheHolds()) {
            cachedObject = nullptr;
            stamp = 0;
        }
        return cachedObject;
    }
};

template <class T> T *d_Ref<T>::ptr() const
{
    if (T *object = cached())
        return object->d_Object::state == d_Object::deleted ? nullptr : object;
    if (!oid.isSet())
        return nullptr;
    if (d_Object *listed = d_Ref_Any::findListed(oid)) {
        // The object the transaction holds must be a T: a damaged identifier can name one of
        // another compiled class (another kind of collection block, say) already loaded. Mostly
        // it is of class T itself, which needs no search of the class tree.
        cachedObject = typeid(*listed) == typeid(T) ? static_cast<T *>(listed) : dynamic_cast<T *>(listed);
        stamp = cachedObject ? d_Ref_Any::stampOf(listed) : 0;
        return cachedObject;
    }
    T *object = new (oid) T;
    if (!object)
        return nullptr;
    if (!d_Ref_Any::completeLoad(object, outTrans, typeid(T)))
        return nullptr;
    cachedObject = object;
    stamp = d_Ref_Any::stampOf(object);
    return cachedObject;
}

template <class T> void d_Ref<T>::delete_object()
{
    if (is_null())
        return;
    d_Object *object = cached();
    if (!object)
        object = operator->();
    object->markDeleted();
    oid.flag = 0;
    cachedObject = nullptr;
}

#endif
