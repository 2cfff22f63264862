// The unit of work: while open it is the active transaction that new and loaded objects join;
// commit writes them, abort discards them, and both destroy every listed object.
#ifndef TESSDB_D_TRANSACTION_H
#define TESSDB_D_TRANSACTION_H

#include "oArray.h"
#include "oObjectId.h"

class d_Object;
class oInterface;

class TESSDB_API d_Transaction {
public:
    enum states : int32_t { closed = 0, open = 1, committing = 2, aborting = 3 };

    d_Transaction();
    // Aborts a transaction that is not closed.
    ~d_Transaction();

    d_Transaction(const d_Transaction &) = delete;
    d_Transaction &operator=(const d_Transaction &) = delete;

    // Registers the transaction and makes it the active one; d_Error 1020 when it is not closed.
    void begin();
    // Writes new, modified and deleted objects, updates the cache and destroys every listed object.
    // Does nothing on a transaction that is not open; throws 3500, 3502 or 3600 from a failing
    // step, leaving the transaction committing.
    void commit();
    // Destroys every listed object without writing and unregisters the transaction.
    void abort();
    void checkpoint() { state = open; }
    // The first listed object with that identifier, whatever its state, or null.
    d_Object *requestObject(const oObjectId &oid) const;
    bool addObject(d_Object *object);
    // Takes an object out of the list again without destroying it.
    bool removeObject(d_Object *object);

    int32_t getState() const { return state; }
    // A number no other transaction of the process has had: what references stamp their objects with.
    uint32_t getGeneration() const { return generation; }
    d_Object *getLastNew() const { return lastNew; }

    // Names the block as the one a listing operator gave out last, with the identity its
    // d_Object constructor takes over.
    void handOver(d_Object *block, size_t size, int32_t objectState, const oObjectId &oid, oInterface *cls);

    oArray<d_Object *> objects;
    int32_t state;
    d_Object *lastNew;
    // What the block lastNew names receives when its constructor runs; objects built inside the
    // block (lastNewSize bytes) are its members.
    size_t lastNewSize;
    int32_t lastNewState;
    oObjectId lastNewOid;
    oInterface *lastNewDescription;

private:
    // Destroys every listed object and empties the list.
    void destroyObjects();
    // Commit's first pass: writes or frees records, destroying clean loaded objects on the way.
    void writeObjects();
    // Commit's second pass: keeps the cache in step with what the first pass wrote.
    void updateCache();

    uint32_t generation;
    static uint32_t lastGeneration;
};

#endif
