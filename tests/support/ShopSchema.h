// A small schema compiled into the tests and registered in code the way the schema compiler
// registers a database's classes, with a fixture that starts the engine around each test.
#ifndef TESSDB_TESTS_SHOPSCHEMA_H
#define TESSDB_TESTS_SHOPSCHEMA_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TempDir.h"
#include "tessdb.h"

class Item : public d_Object {
public:
    d_String name;
    d_Long price;
};

class Order : public d_Object {
public:
    d_ULong number;
    d_Ref<Item> first;
    d_Varray<d_Ref<Item>> items;
    d_String note;
};

// A kind of Item two levels below the persistent root.
class Gadget : public Item {
public:
    d_Short weight;
};

class Widget : public Gadget {
public:
    d_Char grade;
    d_String label;
};

// Registers the shop classes in the domain named name, in this order: Item 100, Order 101,
// Gadget 102, Widget 103.
inline void registerShop(const char *name)
{
    d_String none("");
    d_String itemRef = d_String(name) + "::Item";
    oClass *item = new oClass("Item");
    item->makePersistent();
    item->addProperty("name", oMember::tString, oMember::stored, none);
    item->addProperty("price", oMember::tLong, oMember::stored, none);
    oInterfaceManager::registerInterface(name, item);

    oClass *order = new oClass("Order");
    order->makePersistent();
    order->addProperty("number", oMember::tULong, oMember::stored, none);
    order->addProperty("first", oMember::tRef, oMember::stored, itemRef);
    order->addProperty("items", oMember::tObject, oMember::stored, d_String("System::d_Varray"));
    order->addProperty("note", oMember::tString, oMember::stored, none);
    oInterfaceManager::registerInterface(name, order);

    oClass *gadget = new oClass("Gadget");
    gadget->addBase(item);
    gadget->addProperty("weight", oMember::tShort, oMember::stored, none);
    oInterfaceManager::registerInterface(name, gadget);

    oClass *widget = new oClass("Widget");
    widget->addBase(gadget);
    widget->addProperty("grade", oMember::tChar, oMember::stored, none);
    widget->addProperty("label", oMember::tString, oMember::stored, none);
    oInterfaceManager::registerInterface(name, widget);
}

// Makes a database of the shop classes at the path (named after its file name, "shop" as a rule)
// in a process of its own making: the engine is started, the classes registered and the database
// created, then the engine is stopped again, so that the caller opens the database as a later
// process would.
inline void createShopDatabase(const std::string &path)
{
    oTessel::init();
    registerShop(std::filesystem::path(path).filename().string().c_str());
    {
        d_Database database;
        d_Project project;
        database.create(project, path.c_str(), 100000, 50000, 10000, 5000);
    }
    oTessel::deinit();
}

// Each item's name by its price, read in a transaction of its own; false when a price is found
// twice.
inline bool itemsOnce(d_Database &database, std::map<d_Long, std::string> &items)
{
    bool once = true;
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Item> extent(&database);
    d_Iterator<d_Ref<Item>> walk = extent.select("");
    d_Ref<Item> item;
    while (walk.next(item))
        once = items.emplace(item->price, item->name.c_str()).second && once;
    transaction.commit();
    return once;
}

// How a load through a d_Ref<T> of the identifier ends in the running transaction: 0 when it
// reads the object, else the kind that operator-> raises.
template <class T> long loadKind(const oObjectId &oid)
{
    d_Ref<T> reference{d_Ref_Any(oid)};
    try {
        reference.operator->();
    } catch (const d_Error &error) {
        EXPECT_EQ(reference.ptr(), nullptr);
        return error.get_kind();
    }
    return 0;
}

// The engine started, the shop classes registered and a database "shop" created in a fresh
// directory. reopen() restarts the engine and opens the database again, as a new process would.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oTessel::init();
        registerShop("shop");
        d_Project project;
        database = new d_Database();
        database->create(project, path().c_str(), 100000, 50000, 10000, 5000);
    }

    void TearDown() override
    {
        delete database;
        oTessel::deinit();
    }

    std::string path() const { return temp.file("shop"); }

    void reopen()
    {
        delete database;
        oTessel::deinit();
        oTessel::init();
        database = new d_Database();
        database->open(path().c_str());
    }

    Item *newItem(const char *name, d_Long price)
    {
        Item *item = new (database, "Item") Item;
        item->name = name;
        item->price = price;
        return item;
    }

    TempDir temp;
    d_Database *database = nullptr;
};

#endif
