#include "oSchemaManager.h"

#include <memory>

#include "d_Database.h"
#include "oClass.h"
#include "oInterfaceManager.h"
#include "oSchema.h"
#include "oStorage.h"

namespace {

// The identifier of the schema root: the second object of every new database.
const uint16_t cRootClass = 6;
const uint32_t cRootSlot = 1;

template <class T> T *resolve(d_Ref<T> &reference)
{
    T *object = reference.ptr();
    if (!object)
        throw d_Error(1016);
    return object;
}

// Calls visit with every object a stored list refers to, in list order.
template <class T, class Visit> void forEachStored(d_Varray<d_Ref<T>> &list, Visit visit)
{
    d_Iterator<d_Ref<T>> walk = list.create_iterator();
    while (walk.not_done()) {
        d_Ref<T> reference = *walk;
        visit(resolve(reference));
        walk.advance(false);
    }
}

} // namespace

bool oSchemaManager::createSchema(d_Database *database)
{
    pDatabase *root = new (database, "pDatabase") pDatabase(database);
    return root != nullptr;
}

bool oSchemaManager::loadSchema(d_Database *database, const char *domainName)
{
    oDomain *domain = database->getDomain();
    d_Ref<pDatabase> root;
    root.setOid(1, database->storage->getId(), cRootClass, cRootSlot);
    forEachStored(resolve(root)->classes, [&](pClass *stored) {
        std::unique_ptr<oClass> cls(new oClass(stored->name.c_str()));
        if (stored->baseList.total != 0) {
            forEachStored(stored->baseList, [&](pClass *base) {
                if (oInterface *found = oInterfaceManager::searchInterface(domain, base->name.c_str()))
                    cls->addBase(found);
            });
        } else {
            cls->makePersistent();
        }
        forEachStored(stored->propertyList, [&](pProperty *member) {
            enum oMember::persistent persistent = member->pers ? oMember::stored : oMember::notStored;
            if (!cls->addProperty(member->name.c_str(), oMember::types(member->type), persistent, member->emb))
                throw d_Error(1016);
        });
        if (!oInterfaceManager::registerInterface(domainName, cls.get()))
            throw d_Error(3300);
        cls.release();
    });
    return true;
}
