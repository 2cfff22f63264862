/*
 * Stores a database's schema as persistent objects that the database allocates. pDatabase walks
 * the domain's interfaces and creates one pClass for each, added to its class list. Each pClass
 * copies the class's name, id and sizes, links to bases already present in that list, and creates
 * a pProperty for each property member. A pProperty copies the member's layout fields and, for a
 * class-typed member, a "domain::class" descriptor. A failed allocation throws d_Error(3102).
 */
#include "oSchema.h"

#include <string>

#include "d_Database.h"
#include "oClass.h"
#include "oDomain.h"
#include "oProperty.h"
#include "oStorage.h"

pProperty::pProperty()
    : name(64, 64), id(0), mOffset(0), mSize(0), pOffset(0), pSize(0), type(0), pers(false), items(0), emb(64, 64)
{
}

pProperty::pProperty(oProperty *member)
    : name(member->getName()), id(member->id), mOffset(member->mOffset), mSize(member->mSize),
      pOffset(member->pOffset), pSize(member->pSize), type(d_UShort(member->type)),
      pers(member->persistent == oMember::stored), items(member->items), emb("")
{
    if (oInterface *typeClass = member->typeClass) {
        // A class without a domain gives "::Name".
        std::string descriptor = std::string(typeClass->domain ? typeClass->domain->getName() : "") + "::" +
                                 typeClass->getName();
        emb = descriptor.c_str();
    }
}

pProperty::~pProperty() {}

pDatabase::pDatabase() : name(64, 64), id(0) {}

pDatabase::pDatabase(d_Database *database) : name(64, 64), id(0)
{
    oDomain *domain = database->getDomain();
    for (oIterator<oInterface *> walk = domain->getInterfaces(); walk.again(); walk++) {
        // This class joins the list only after its constructor runs, so it can find only bases
        // that the iteration stored before it.
        pClass *stored = new (database, "pClass") pClass(database, this, static_cast<oClass *>(*walk));
        if (!stored)
            throw d_Error(3102);
        classes.insert_element(d_Ref<pClass>(stored));
    }
}

pDatabase::~pDatabase() {}

pClass::pClass() : name(64, 64), id(0), mSize(0), pSize(0) {}

pClass::pClass(d_Database *database, pDatabase *root, oClass *cls)
    : name(cls->getName()), id(cls->getId()), mSize(cls->getMemorySize()), pSize(cls->getStreamSize())
{
    for (uint32_t b = 0; b < cls->bases.getCount(); ++b) {
        const char *baseName = cls->bases[b]->getName();
        // Bases are matched by name; if several stored classes share the name, each one is linked.
        d_Iterator<d_Ref<pClass>> walk = root->classes.create_iterator();
        d_Ref<pClass> storedClass;
        while (walk.next(storedClass))
            if (std::strcmp(storedClass->name.c_str(), baseName) == 0)
                baseList.insert_element(storedClass);
    }
    for (uint32_t m = 0; m < cls->members.getCount(); ++m) {
        oMember *member = cls->members[m];
        // Members of other kinds get no stored record.
        if (member->getKind() != oMember::property)
            continue;
        pProperty *stored = new (database, "pProperty") pProperty(static_cast<oProperty *>(member));
        if (!stored)
            throw d_Error(3102);
        propertyList.insert_element(d_Ref<pProperty>(stored));
    }
}

pClass::~pClass() {}
