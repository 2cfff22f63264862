#include "d_Transaction.h"

#include "d_Error.h"
#include "d_Object.h"
#include "oObjectManager.h"

uint32_t d_Transaction::lastGeneration = 0;

d_Transaction::d_Transaction()
    : objects(1024, 1024), state(closed), lastNew(nullptr), lastNewSize(0), lastNewState(0), lastNewOid(0, 0, 0, 0),
      lastNewDescription(nullptr), generation(0)
{
}

void d_Transaction::handOver(d_Object *block, size_t size, int32_t objectState, const oObjectId &oid, oInterface *cls)
{
    lastNew = block;
    lastNewSize = size;
    lastNewState = objectState;
    lastNewOid = oid;
    lastNewDescription = cls;
}

d_Transaction::~d_Transaction()
{
    if (state != closed)
        abort();
}

void d_Transaction::begin()
{
    if (state != closed)
        throw d_Error(1020);
    if (!oObjectManager::addTransaction(this))
        throw d_Error(3300);
    generation = ++lastGeneration;
    state = open;
    lastNew = nullptr;
}

void d_Transaction::writeObjects()
{
    oIterator<d_Object *> walk(&objects, 0);
    while (walk.again()) {
        d_Object *object = *walk;
        bool written = true;
        switch (object->state) {
        case d_Object::loaded:
            if (!object->outTrans) {
                bool wasLast = walk.getIndex() == int32_t(objects.getCount()) - 1;
                walk.deleteObj();
                if (wasLast)
                    return;
                continue;
            }
            break;
        case d_Object::created:
            if (!object->d_afterNew())
                throw d_Error(3500);
            written = oObjectManager::newObject(object);
            break;
        case d_Object::modified:
            if (!object->d_afterUpdate())
                throw d_Error(3502);
            written = oObjectManager::updateObject(object);
            break;
        case d_Object::deleted:
            written = oObjectManager::deleteObject(object);
            break;
        default:
            break;
        }
        if (!written)
            throw d_Error(3600);
        walk++;
    }
}

void d_Transaction::updateCache()
{
    for (uint32_t i = 0; i < objects.getCount(); ++i) {
        d_Object *object = objects[i];
        if (object->state == d_Object::created && object->pinned)
            oObjectManager::addObjectCache(object->oid, object->image, true);
        else if (object->state == d_Object::modified || object->state == d_Object::deleted)
            oObjectManager::removeObjectCache(object->oid);
    }
}

void d_Transaction::commit()
{
    if (state != open)
        return;
    state = committing;
    if (objects.getCount() > 0) {
        writeObjects();
        updateCache();
        destroyObjects();
    }
    oObjectManager::removeTransaction(this);
    state = closed;
}

void d_Transaction::abort()
{
    state = aborting;
    destroyObjects();
    oObjectManager::removeTransaction(this);
    state = closed;
}

void d_Transaction::destroyObjects()
{
    // A destructor may look at the list, so each object leaves it before it is destroyed.
    while (objects.getCount() > 0) {
        d_Object *object = objects[objects.getCount() - 1];
        objects.remove(objects.getCount() - 1);
        delete object;
    }
    lastNew = nullptr;
}

d_Object *d_Transaction::requestObject(const oObjectId &oid) const
{
    for (uint32_t i = 0; i < objects.getCount(); ++i) {
        d_Object *object = objects[i];
        if (object->oid == oid)
            return object;
    }
    return nullptr;
}

bool d_Transaction::addObject(d_Object *object)
{
    return objects.add(object);
}

bool d_Transaction::removeObject(d_Object *object)
{
    for (uint32_t i = 0; i < objects.getCount(); ++i)
        if (objects[i] == object)
            return objects.remove(i);
    return false;
}
