// A persistent collection: a chain of blocks of up to blockSize values each, with references to
// the first and the last block. Values are appended to the last block.
#ifndef TESSDB_D_COLLECTION_H
#define TESSDB_D_COLLECTION_H

#include <typeinfo>

#include "d_Iterator.h"
#include "oObjectManager.h"

class d_Database;

template <class T> class d_Collection : public d_Object {
public:
    static const uint16_t dBlockSize = 64;

    // A collection of a database (a persistent object or a member of one) gets its database, and a
    // descriptor of its element type with its first block; any other is transient.
    explicit d_Collection(uint16_t elementsPerBlock);
    // Releases the element descriptor; a transient collection also releases its blocks.
    virtual ~d_Collection();

    // Appends a copy of the element. Creating a block needs an active transaction (3300 without, and
    // when there is no memory for a block or the value); a block that cannot be loaded gives 1016.
    void insert_element(const T &element);
    // Deletes every block and empties the collection.
    void remove_all();
    d_Iterator<T> create_iterator() const { return d_Iterator<T>(this); }
    virtual bool allows_duplicates() const = 0;
    virtual bool is_ordered() const = 0;

    uint16_t blockSize;
    d_Ref<oCollBlock<T>> head;
    d_Ref<oCollBlock<T>> tail;
    uint16_t blocks;
    uint32_t total;
    oDynaObject *dynaObject;
    d_Database *database;

private:
    oCollBlock<T> *newBlock();
    static oCollBlock<T> *resolve(d_Ref<oCollBlock<T>> &reference);
};

template <class T>
d_Iterator<T>::d_Iterator(const d_Collection<T> *walked)
    : collection(walked), block(walked->head), index(0), mark(walked->head.oid), steps(0), power(1)
{
}

template <class T>
d_Collection<T>::d_Collection(uint16_t elementsPerBlock)
    : blockSize(elementsPerBlock), blocks(0), total(0), dynaObject(nullptr), database(nullptr)
{
    if (oid.isSet())
        database = oObjectManager::getDatabase(oid.storageId);
}

template <class T> d_Collection<T>::~d_Collection()
{
    delete dynaObject;
    if (database)
        return;
    // Blocks of a transient collection belong to no transaction: they go with the collection.
    oCollBlock<T> *walked = head.oid.isSet() ? nullptr : head.cachedObject;
    while (walked) {
        oCollBlock<T> *following = walked->next.oid.isSet() ? nullptr : walked->next.cachedObject;
        delete walked;
        walked = following;
    }
}

template <class T> oCollBlock<T> *d_Collection<T>::resolve(d_Ref<oCollBlock<T>> &reference)
{
    oCollBlock<T> *block = reference.ptr();
    if (!block)
        throw d_Error(1016);
    return block;
}

template <class T> oCollBlock<T> *d_Collection<T>::newBlock()
{
    // Made with the first block: most collections are loaded to be read, and never need one.
    if (database && !dynaObject)
        dynaObject = new oDynaObject(typeid(T).name(), oObjectManager::domainOfStorage(oid.storageId));
    oCollBlock<T> *block = new (database, "oCollBlock") oCollBlock<T>(blockSize, dynaObject);
    if (!block)
        throw d_Error(3300);
    return block;
}

template <class T> void d_Collection<T>::insert_element(const T &element)
{
    if (head.is_null()) {
        head = newBlock();
        mark_modified();
        tail = head;
    }
    oCollBlock<T> *last = resolve(tail);
    if (last->getCount() >= blockSize) {
        oCollBlock<T> *added = newBlock();
        mark_modified();
        last->next = added;
        last->mark_modified();
        tail = added;
        last = added;
    }
    // A value the block cannot take for want of memory is not counted.
    if (!last->add(element))
        throw d_Error(3300);
    ++total;
}

template <class T> void d_Collection<T>::remove_all()
{
    d_Ref<oCollBlock<T>> walked = head;
    while (!walked.is_null()) {
        oCollBlock<T> *block = resolve(walked);
        // Every block passed is marked deleted, so a damaged chain that leads back to one of them
        // has nothing left to delete.
        if (block->state == d_Object::deleted)
            break;
        d_Ref<oCollBlock<T>> following = block->next;
        walked.delete_object();
        walked = following;
    }
    total = 0;
    head.clear();
    tail.clear();
    mark_modified();
}

#endif
