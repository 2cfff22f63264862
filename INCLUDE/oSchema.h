// The stored schema of a database: one pDatabase root, one pClass per class and one pProperty per
// data member, written when the database is created and read back when it is opened.
#ifndef TESSDB_OSCHEMA_H
#define TESSDB_OSCHEMA_H

#include "d_Ref.h"
#include "d_String.h"
#include "d_Varray.h"

class d_Database;
class oClass;
class oProperty;
class pClass;

class TESSDB_API pProperty : public d_Object {
public:
    // The form a reference loads a stored member into.
    pProperty();
    // A copy of a member description.
    explicit pProperty(oProperty *member);
    ~pProperty();

    d_String name;
    d_UShort id;
    d_ULong mOffset;
    d_ULong mSize;
    d_ULong pOffset;
    d_ULong pSize;
    d_UShort type;
    d_Boolean pers;
    d_ULong items;
    // "Domain::Class" of the member's class, or the empty text.
    d_String emb;
};

class TESSDB_API pDatabase : public d_Object {
public:
    pDatabase();
    // Stores one pClass per class of the database's domain, in the domain's order.
    explicit pDatabase(d_Database *database);
    ~pDatabase();

    d_String name;
    d_UShort id;
    d_Varray<d_Ref<pClass>> classes;
};

class TESSDB_API pClass : public d_Object {
public:
    pClass();
    // Stores the class's member list, and references to its bases among the classes stored before.
    pClass(d_Database *database, pDatabase *root, oClass *cls);
    ~pClass();

    d_String name;
    d_UShort id;
    d_ULong mSize;
    d_ULong pSize;
    // The stored members are named "bases" (holding the property list) and "properties" (holding
    // the base-class list), in this order: stored databases rely on those names and positions.
    d_Varray<d_Ref<pProperty>> propertyList;
    d_Varray<d_Ref<pClass>> baseList;
};

// Built once in the library.
extern template class TESSDB_API oCollBlock<d_Ref<pClass>>;
extern template class TESSDB_API oCollBlock<d_Ref<pProperty>>;

#endif
