// The objects of one persistent class of an open database, selected by a predicate of the query
// language.
#ifndef TESSDB_D_EXTENT_H
#define TESSDB_D_EXTENT_H

#include <string>
#include <typeinfo>

#include "d_Database.h"
#include "d_Error.h"
#include "d_Iterator.h"
#include "d_Ref.h"
#include "d_Ref_Any.h"
#include "d_Varray.h"
#include "oDomain.h"
#include "oDynaObject.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oSQLLanguage.h"
#include "oSchemaKey.h"

template <class T> class d_Extent {
public:
    // 1002 on a database that is not open; 2200 naming T when neither its classes nor the system's
    // have T's name (d_Ref_Any::extentRefusal). The flag is not used.
    d_Extent(const d_Database *db, bool unused = false);
    ~d_Extent() {}

    d_Extent(const d_Extent &) = delete;
    d_Extent &operator=(const d_Extent &) = delete;

    // Replaces the result by the matching objects, in slot order, and answers a walk over them; a
    // walk from an earlier call must not be used afterwards.
    d_Iterator<d_Ref<T>> select(const char *predicate)
    {
        result.remove_all();
        oSQLLanguage::collect(database, description->getId(), predicate, &result);
        return result.create_iterator();
    }
    // The first matching object, or a null reference.
    d_Ref<T> select_element(const char *predicate) const
    {
        return d_Ref<T>(oSQLLanguage::executeOne(database, description->getId(), predicate));
    }
    uint32_t count(const char *predicate) { return oSQLLanguage::countObjects(database, description->getId(), predicate); }
    // Slots of the class's reference table, freed ones included.
    uint32_t cardinality() const
    {
        return oSQLLanguage::countObjects(description->domain ? description->domain->storage : nullptr,
                                          description->getId());
    }

    d_Database *database;
    oInterface *description;
    d_Varray<d_Ref<T>> result;
};

template <class T>
d_Extent<T>::d_Extent(const d_Database *db, bool) : database(const_cast<d_Database *>(db)), description(nullptr)
{
    if (!db || !db->storage)
        throw d_Error(1002);
    std::string name = oDynaObject::clearTypeName(typeid(T).name());
    description = oInterfaceManager::searchInterface(db->getDomain(), name.c_str());
    if (!description)
        throw d_Ref_Any::extentRefusal(db->getDomain(), typeid(T), sizeof(T), oSchemaKeyOf<T>::value);
}

#endif
