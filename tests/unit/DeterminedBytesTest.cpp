// Every byte the engine writes is determined by the data: the same work, run twice over heaps that
// hold different garbage, leaves byte-identical database files.
#include <gtest/gtest.h>

// Processes are forked and glibc's allocator is told what to leave in new blocks: the test belongs
// to the POSIX build. (The sanitizer's allocator ignores that and fills new blocks alike each run.)
#ifndef _WIN32

#include <malloc.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "ShopSchema.h"
#include "TempDir.h"

namespace {

Item *newItem(d_Database &database, const char *name, d_Long price)
{
    Item *item = new (&database, "Item") Item;
    if (name)
        item->name = name;
    item->price = price;
    return item;
}

// Creates the shop database "shop" in the current directory and fills it: strings set, empty and
// never assigned, references set, null and cleared, a number never assigned, collections over one
// and two blocks, names bound, renamed and unbound, objects deleted and records rewritten longer.
void fillShop()
{
    createShopDatabase("shop");
    oTessel::init();
    {
        d_Database database;
        database.open("shop");
        d_Transaction transaction;
        transaction.begin();
        Item *apple = newItem(database, "apple", 3);
        Item *empty = newItem(database, "", 0);
        newItem(database, nullptr, 1);
        Order *full = new (&database, "Order") Order;
        full->number = 1;
        full->first = apple;
        full->items.insert_element(d_Ref<Item>(apple));
        full->items.insert_element(d_Ref<Item>(empty));
        full->note = "first order";
        Order *bare = new (&database, "Order") Order;
        bare->number = 2;
        Order *cleared = new (&database, "Order") Order;
        cleared->first = empty;
        cleared->first.clear();
        Widget *widget = new (&database, "Widget") Widget;
        widget->name = "widget";
        widget->grade = 'A';
        widget->label = "boxed";
        database.set_object_name(d_Ref_Any(full), "full");
        database.set_object_name(d_Ref_Any(apple), "apple");
        database.set_object_name(d_Ref_Any(empty), "empty");
        transaction.commit();

        transaction.begin();
        d_Ref<Order> order(database.lookup_object("full"));
        order->mark_modified();
        order->note = "first order, rewritten with a longer note";
        for (d_Long i = 0; i < 70; ++i)
            order->items.insert_element(d_Ref<Item>(newItem(database, "many", i)));
        d_Ref<Item> gone(database.lookup_object("empty"));
        gone.delete_object();
        database.rename_object("apple", "pome");
        database.rename_object("empty", nullptr);
        transaction.commit();
    }
    oTessel::deinit();
}

// Runs the work in a child whose new heap blocks all hold the byte's complement.
void fillShopOverGarbage(const TempDir &directory, int garbage)
{
    ChildRun child = runInChild([&] {
        mallopt(M_PERTURB, garbage);
        CurrentDirectory inside(directory.path());
        fillShop();
    });
    ASSERT_EQ(child.exitStatus, 0) << child.output;
}

TEST(DeterminedBytes, TheSameWorkWritesTheSameFilesWhateverTheHeapHeld)
{
    TempDir first;
    TempDir second;
    fillShopOverGarbage(first, 0x11);
    fillShopOverGarbage(second, 0xa5);
    size_t compared = 0;
    for (const auto &file : std::filesystem::directory_iterator(first.path())) {
        std::string name = file.path().filename().string();
        std::string written = readBytes(file.path().string());
        std::string again = readBytes(second.file(name));
        ASSERT_EQ(written.size(), again.size()) << name;
        size_t differs = 0;
        while (differs < written.size() && written[differs] == again[differs])
            ++differs;
        EXPECT_EQ(differs, written.size()) << name << " differs first at byte " << differs;
        ++compared;
    }
    EXPECT_GE(compared, 16u);
}

} // namespace

#endif
