#include "oSchemaManager.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

// Whether the text can name a class or a member: a run of letters, digits and underscores, as the
// schema compiler reads a name.
bool isName(const d_String &text)
{
    const char *name = text.c_str();
    size_t length = std::strlen(name);
    return length > 0 && std::strspn(name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == length;
}

// A stored member must give the class the slot it was stored with: the fixed area is laid out by
// the same rule whatever the build, so a slot elsewhere means a damaged member (its type, its flag
// or a member before it). The kinds that no class of a database stores are refused too.
bool storedAsRebuilt(const pProperty *stored, const oMember *rebuilt)
{
    if (rebuilt->isStored() && (rebuilt->type == oMember::tParameter || rebuilt->type == oMember::tPointer))
        return false;
    return rebuilt->pOffset == stored->pOffset && rebuilt->pSize == stored->pSize;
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
    // A reference may name a class stored after its own: it finds it once every class is registered.
    // The stored members stay listed in this transaction until the caller commits it.
    std::vector<std::pair<oMember *, const pProperty *>> laterTargets;
    // A stored schema that contradicts itself is refused as unreadable: classes are read and written
    // in place by the layout it gives.
    forEachStored(resolve(root)->classes, [&](pClass *stored) {
        if (!isName(stored->name))
            throw d_Error(1016);
        std::unique_ptr<oClass> cls(new oClass(stored->name.c_str()));
        if (!(cls->name == stored->name.c_str()))
            throw d_Error(3300);
        uint32_t listedBases = 0;
        forEachStored(stored->baseList, [&](pClass *base) {
            ++listedBases;
            if (oInterface *found = oInterfaceManager::searchInterface(domain, base->name.c_str()))
                cls->addBase(found);
        });
        // Without the base it names a class would have no persistent part, and a second base would
        // lay its members over the first's.
        if (listedBases > 1 || cls->bases.getCount() != listedBases)
            throw d_Error(1016);
        if (listedBases == 0)
            cls->makePersistent();
        forEachStored(stored->propertyList, [&](pProperty *member) {
            enum oMember::persistent persistent = member->pers ? oMember::stored : oMember::notStored;
            if (!isName(member->name) ||
                !cls->addProperty(member->name.c_str(), oMember::types(member->type), persistent, member->emb))
                throw d_Error(1016);
            oMember *added = cls->members[cls->members.getCount() - 1];
            if (!storedAsRebuilt(member, added))
                throw d_Error(1016);
            // Only a reference: an embedded object's size was needed for the layout already.
            if (added->type == oMember::tRef && !added->typeClass)
                laterTargets.emplace_back(added, member);
        });
        if (cls->getStreamSize() != stored->pSize)
            throw d_Error(1016);
        if (!oInterfaceManager::registerInterface(domainName, cls.get()))
            throw d_Error(3300);
        cls.release();
    });
    for (const auto &target : laterTargets)
        target.first->typeClass = oClass::resolveDescriptor(target.second->emb);
    return true;
}
