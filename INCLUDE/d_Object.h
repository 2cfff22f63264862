// Base of every persistent class: identity, life-cycle state, owning transaction and class
// description, the allocation operators that list objects in the active transaction, and the
// record walk that stores and loads members in place.
#ifndef TESSDB_D_OBJECT_H
#define TESSDB_D_OBJECT_H

#include <cstddef>

#include "oObjectId.h"
#include "oStreamable.h"

class d_Database;
class d_Transaction;
class oInterface;

class TESSDB_API d_Object : public oStreamable {
public:
    enum states { memberOfNew = 0, loaded = 3, created = 4, modified = 5, deleted = 6 };

    d_Object();
    d_Object(const d_Object &) = delete;
    d_Object &operator=(const d_Object &) = delete;

    // Writes the object's record: the members of every base level, then its own. False when the
    // record could not get the memory for all of it, or a reference in it names an object of
    // another database (oRecordStorage::foreignReference tells which).
    bool toStream(d_Binary &record, oInterface *cls) override;
    // Sets the stored members from a record; false, with nothing read past it, for a record too
    // short for its slots or blocks.
    bool fromStream(d_Binary &record, oInterface *cls) override;
    virtual ~d_Object();
    virtual void d_activate();
    virtual void d_deactivate();
    virtual bool d_afterNew();
    virtual bool d_beforeUpdate();
    virtual bool d_afterUpdate();
    virtual bool d_onDelete();

    // Engine memory for an object of the active transaction; null without one.
    static void *newObject(size_t size);
    // A new persistent object of the named class, listed in the active transaction with a reserved
    // record slot. Null without a transaction or slot; an unregistered class makes the
    // new-expression throw d_Error 1001, a stored class that the compiled class (of that size and
    // members key, 0 for none) cannot hold 1000 with the class's name (oInterface::fitsCompiled).
    static void *newPersistent(size_t size, d_Database *database, const char *className,
                               uint64_t schemaKey) noexcept;
    // The in-memory instance of a stored object, listed in the active transaction; null when its
    // stored class does not fit the compiled class (oInterface::fitsCompiled).
    static void *newLoaded(size_t size, const oObjectId &oid, uint64_t schemaKey) noexcept;
    // The two above for a class that carries no members key: its size alone is checked.
    static void *operator new(size_t size, d_Database *database, const char *className) noexcept
    {
        return newPersistent(size, database, className, 0);
    }
    static void *operator new(size_t size, const oObjectId &oid) noexcept { return newLoaded(size, oid, 0); }
    // A transient instance, never listed or written; null without a transaction.
    static void *operator new(size_t size) noexcept;
    static void *operator new(size_t size, char *) noexcept;
    static void operator delete(void *block);
    // Free the block when a constructor throws out of the matching new-expression.
    static void operator delete(void *block, d_Database *, const char *);
    static void operator delete(void *block, const oObjectId &);
    static void operator delete(void *block, char *);

    void mark_modified();
    // Decodes one named member from bytes in record form; false for no class or no such member.
    bool setMember(const char *memberName, const void *bytes, long length);
    bool setProperty(unsigned short, d_String) { return false; }
    bool getMember(const char *, long) const { return false; }
    void pin() { pinned = true; }
    void unpin() { pinned = false; }
    void setOutTrans() { outTrans = true; }
    bool isOutTrans() const { return outTrans; }

    // Bytes of the persistent-object part that a derived class's members follow (no tail padding).
    static uint32_t partSize();

    int32_t state;
    oObjectId oid;
    // Set by the object manager when another transaction of the program frees the object's slot
    // after this object was listed: the slot is no longer this object's to write or free. It
    // fills the padding in front of `transaction`, so the part keeps its size and layout.
    bool slotLost;
    // Set while the object's d_onDelete runs: a cascade that reaches the object again deletes it
    // once, and a refusal leaves it as it was.
    bool beingDeleted;
    // How far the running commit has dealt with the object: passDone once its present state is
    // written, freed or kept, passTriggered once its after-trigger was called. A change made after
    // passDone (mark_modified, markDeleted) clears passDone, and the commit visits it again. Both
    // fill the padding in front of `transaction` too.
    uint8_t passMarks;
    static const uint8_t passDone = 1;
    static const uint8_t passTriggered = 2;
    d_Transaction *transaction;
    d_Binary *image;
    oInterface *description;
    bool outTrans;
    bool pinned;

private:
    template <class T> friend class d_Ref;
    // What d_Ref::delete_object does to the object it reaches: calls d_onDelete, unless the object
    // is deleted already or its d_onDelete is running, and marks it deleted (3503, the object left
    // as it was, when the trigger refuses); a transient instance is destroyed at once. Not public,
    // so that a schema may name a member so.
    void markDeleted();
    // d_activate and d_deactivate in the form the transaction's watch over triggers calls.
    bool activated();
    bool deactivated();
    static void releaseListedBlock(void *block);
    // Walks the class's members in record order (every base level first) with the operation.
    bool walk(d_Binary &record, oInterface *cls, bool writing);

    // The block that the persistent new gave out for a class it cannot build, the error its
    // constructor throws, and the stored class it refused (null for a class it did not find).
    static d_Object *refusedBlock;
    static d_Long refusedKind;
    static const oInterface *refusedClass;
    // The class of the database whose layout and members the compiled class has, when the class
    // refused is another; null when none is known.
    static const oInterface *refusedCompiled;
};

// Every target built (Linux x86-64 with g++ or clang++, Windows x64 with MinGW-w64) lays the part
// out alike: the engine stores and loads members at offsets worked out from it (oMember), the
// classes tesselc generates have their members where those offsets say, and tessex reads them
// there. A change here changes every class's layout and must be made knowingly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void *) == 8, "the targets built are 64-bit");
static_assert(sizeof(d_Object) == 56 && alignof(d_Object) == 8, "the persistent-object part is 56 bytes");
static_assert(offsetof(d_Object, state) == 8 && offsetof(d_Object, oid) == 12 && offsetof(d_Object, slotLost) == 20 &&
                  offsetof(d_Object, transaction) == 24 && offsetof(d_Object, image) == 32 &&
                  offsetof(d_Object, description) == 40 && offsetof(d_Object, outTrans) == 48 &&
                  offsetof(d_Object, pinned) == 49,
              "the persistent-object part's fields follow its table of virtual functions in this order");
#pragma GCC diagnostic pop

// What tesselc writes into every class it generates: the key of the class's members (oSchemaKey)
// and the two listing operators that hand it to the engine, which builds or loads an object of the
// class in place only over a stored class with the same key, with the deallocations that match
// them. An application class derived from a generated class without members of its own takes its
// key with its layout.
#define TESSDB_SCHEMA_KEY(key)                                                                       \
public:                                                                                              \
    static constexpr uint64_t cSchemaKey = key;                                                      \
    using d_Object::operator new;                                                                    \
    using d_Object::operator delete;                                                                 \
    static void *operator new(size_t size, d_Database *database, const char *className) noexcept     \
    {                                                                                                \
        return d_Object::newPersistent(size, database, className, cSchemaKey);                       \
    }                                                                                                \
    static void *operator new(size_t size, const oObjectId &oid) noexcept                            \
    {                                                                                                \
        return d_Object::newLoaded(size, oid, cSchemaKey);                                           \
    }                                                                                                \
    static void operator delete(void *block, d_Database *database, const char *className)            \
    {                                                                                                \
        d_Object::operator delete(block, database, className);                                       \
    }                                                                                                \
    static void operator delete(void *block, const oObjectId &oid)                                   \
    {                                                                                                \
        d_Object::operator delete(block, oid);                                                       \
    }

#endif
