// The untyped reference: an object identifier, the object it resolved to, and the flag that keeps
// objects it loads outside the transaction's commit walk. It has the layout of every d_Ref<T>.
#ifndef TESSDB_D_REF_ANY_H
#define TESSDB_D_REF_ANY_H

#include <cstddef>
#include <typeinfo>

#include "d_Error.h"
#include "oObjectId.h"

class d_Object;
class oDomain;
class oInterface;

class TESSDB_API d_Ref_Any {
public:
    d_Ref_Any();
    d_Ref_Any(const d_Ref_Any &other);
    d_Ref_Any(const oObjectId &oid);
    d_Ref_Any(d_Object *object);
    ~d_Ref_Any();
    d_Ref_Any &operator=(const d_Ref_Any &other);

    void setOid(uint8_t flag, uint8_t storageId, uint16_t classId, uint32_t objectNumber);
    // "flag,storage,class,number" in decimal, in a new text the caller releases with delete[].
    char *dump() const;
    // An untyped reference never loads an object.
    d_Object *operator*() const { return nullptr; }
    d_Object *ptr() const { return nullptr; }
    d_Object *ptr_load() const { return nullptr; }
    d_Object *ptr_check() const { return nullptr; }
    void clear() {}
    // Deletes nothing, since it cannot build the object whose class's d_onDelete must run: a set
    // reference throws 1015 naming the class, so that the deletion is not lost without a word.
    void delete_object() const;
    bool is_null() const { return !oid.isSet() && !cachedObject; }

    // Resolution steps shared by every d_Ref<T>.
    // Whether an object cached under the stamp may still be handed out, judged without looking at
    // the object: stamp 0 (an object no transaction lists) always may; otherwise the registered
    // transaction of that stamp must list that very object under the identifier. Two transactions
    // 2^32 apart share a stamp: the one asked answers for the pointer, so a wrong one only makes
    // the reference resolve again.
    static bool stillListed(const oObjectId &oid, const d_Object *cached, uint32_t stamp);
    // The stamp to cache an object under.
    static uint32_t stampOf(const d_Object *object);
    // The object the active transaction lists under the identifier, or null; throws 1019 without
    // an active transaction.
    static d_Object *findListed(const oObjectId &oid);
    // Fills a freshly loaded object of the compiled class from the cache or the storage; on failure
    // unlists and destroys it and answers null. A record is read in place, so the stored class must
    // be the compiled class or, for an application class that the database does not know, the
    // nearest of its bases that the database knows. A damaged identifier can name any other class.
    static d_Object *completeLoad(d_Object *object, bool outTrans, const std::type_info &compiled);
    // The error a reference to the identifier raises when it resolves to nothing: 3100
    // (d_Database::filesReplacedError) when a file that loading it reads is cut shorter than its
    // mapping, or its class's table no longer matches its file; 1000, with the stored class's
    // name, when the identifier names a stored class that the compiled class (of that size and
    // members key) cannot hold: of another layout, or another class, when ", read as <compiled
    // class>" follows; else 1016, followed by the same detail when the transaction holds the
    // object as one of another compiled class (read first through its reference).
    static d_Error unresolvedError(const oObjectId &oid, const std::type_info &compiled, size_t compiledSize,
                                   uint64_t compiledKey);
    // Appends " <class identifier>" to the error, as in " <Customer 1,0,101,3>": the class given,
    // else the stored class the identifier names in its open database (none when it names none).
    static d_Error &appendIdentity(d_Error &error, const oObjectId &oid, const oInterface *cls);
    // The error an extent of a compiled class that the database does not know raises: 2200 naming
    // it and, for an application class that can hold the objects of the nearest base the database
    // knows (a class derived from a generated one without members of its own), the road to them.
    static d_Error extentRefusal(oDomain *domain, const std::type_info &compiled, size_t compiledSize,
                                 uint64_t compiledKey);

    oObjectId oid;
    d_Object *cachedObject;
    bool outTrans;
    // The stamp of the transaction that listed cachedObject (0: owned by none).
    uint32_t stamp;
};

#endif
