#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ShopSchema.h"
#include "oMemoryManager.h"
#include "oStorage.h"

// The way in to the transactions' generation counter.
struct d_TransactionGenerations {
    static void setLast(uint64_t generation) { d_Transaction::lastGeneration = generation; }
};

namespace {

// An application class derived from a generated one that adds no members, only a trigger.
class CheckedItem : public Item {
public:
    bool d_beforeUpdate() override { return price >= 0; }
};

// An Item compiled with a member that its stored class does not have.
class GrownItem : public Item {
public:
    d_String note;
};

class ReferenceTest : public ShopTest {
protected:
    d_Ref<Item> committedItem(const char *name, d_Long price)
    {
        transaction.begin();
        d_Ref<Item> item = newItem(name, price);
        transaction.commit();
        return item;
    }
    // The reference loads its object again in the running transaction: the one listed there, with
    // the price it was committed with.
    void expectLoadedAgain(d_Ref<Item> &item, d_Long price)
    {
        Item *again = item.ptr();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(transaction.requestObject(item.oid), again);
        EXPECT_EQ(again->price, price);
    }
    d_Transaction transaction;
};

TEST_F(ReferenceTest, NullAndUnresolvedReferencesOutsideATransaction)
{
    d_Ref<Item> null;
    EXPECT_EQ(null.ptr(), nullptr);
    EXPECT_TRUE(null.is_null());
    EXPECT_FALSE(bool(null));
    try {
        null.operator->();
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1016);
    }
    d_Ref<Item> set;
    set.setOid(1, 0, 100, 0);
    EXPECT_TRUE(bool(set));
    try {
        set.ptr();
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1019);
        EXPECT_STREQ(error.what(), "The transaction is not open");
    }
}

TEST_F(ReferenceTest, SameIdentifierResolvesToTheSameListedObject)
{
    d_Ref<Item> first = committedItem("x", 3);
    transaction.begin();
    d_Ref<Item> second;
    second.setOid(1, 0, 100, first.oid.objectNumber);
    Item *loaded = first.ptr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->state, d_Object::loaded);
    EXPECT_EQ(second.ptr(), loaded);
    EXPECT_EQ(transaction.objects.getCount(), 1u);
    transaction.commit();
}

TEST_F(ReferenceTest, AReferenceKeptAcrossTransactionsResolvesAgain)
{
    d_Ref<Item> item = committedItem("kept", 4);
    // A reference the reader may not change resolves all the same.
    const d_Ref<Item> &kept = item;
    for (int round = 0; round < 3; ++round) {
        transaction.begin();
        ASSERT_NE(kept.ptr(), nullptr);
        EXPECT_STREQ(kept->name.c_str(), "kept");
        EXPECT_EQ((*kept).price, 4 + round);
        item->price = 5 + round;
        item->mark_modified();
        transaction.commit();
    }
}

TEST_F(ReferenceTest, LoadsComeFromTheCacheOnceTheImageIsThere)
{
    d_Ref<Item> item = committedItem("cached", 6);
    transaction.begin();
    EXPECT_EQ(item->price, 6);
    transaction.commit();
    EXPECT_NE(oObjectManager::requestObject(item.oid), nullptr);

    // The stored record changes behind the cache's back; the next load still reads the image.
    d_Binary record(256, 64);
    ASSERT_TRUE(database->storage->getRecord(1, item.oid.objectNumber, record));
    d_Long other = 99;
    std::memcpy(record.getData(8), &other, 4);
    ASSERT_TRUE(database->storage->setRecord(1, item.oid.objectNumber, record.getLength(), record.getData()));
    transaction.begin();
    EXPECT_EQ(item->price, 6);
    transaction.commit();

    // A rewrite drops the image, so the next load reads the new record.
    transaction.begin();
    item->price = 7;
    item->mark_modified();
    transaction.commit();
    EXPECT_EQ(oObjectManager::requestObject(item.oid), nullptr);
    transaction.begin();
    EXPECT_EQ(item->price, 7);
    transaction.commit();
}

TEST_F(ReferenceTest, DeletedObjectsResolveThroughTheTransactionOnceThenNull)
{
    d_Ref<Item> item = committedItem("gone", 1);
    transaction.begin();
    d_Ref<Item> other;
    other.setOid(1, 0, 100, item.oid.objectNumber);
    Item *loaded = item.ptr();
    item.delete_object();
    EXPECT_TRUE(item.is_null());
    EXPECT_EQ(other.ptr(), loaded);
    EXPECT_EQ(other.ptr(), nullptr);
    transaction.commit();

    // Once committed, the record is gone.
    transaction.begin();
    d_Ref<Item> after;
    after.setOid(1, 0, 100, other.oid.objectNumber);
    EXPECT_EQ(after.ptr(), nullptr);
    EXPECT_EQ(transaction.objects.getCount(), 0u);
    transaction.commit();
}

TEST_F(ReferenceTest, UnresolvableIdentifiersAnswerNullAndLeaveNothingListed)
{
    transaction.begin();
    const oObjectId ids[] = {{1, 7, 100, 0}, {1, 0, 150, 0}, {1, 0, 100, 12345}};
    for (const oObjectId &oid : ids) {
        d_Ref<Item> reference;
        reference.setOid(oid.flag, oid.storageId, oid.classId, oid.objectNumber);
        EXPECT_EQ(reference.ptr(), nullptr);
    }
    EXPECT_EQ(transaction.objects.getCount(), 0u);
    transaction.commit();
}

TEST_F(ReferenceTest, CopiesAndAssignments)
{
    transaction.begin();
    Item *item = newItem("x", 1);
    d_Ref<Item> typed(item);
    typed.outTrans = true;
    d_Ref<Item> typedCopy(typed);
    EXPECT_TRUE(typedCopy.outTrans);
    EXPECT_EQ(typedCopy.ptr(), item);
    d_Ref_Any any(item);
    any.outTrans = true;
    d_Ref_Any anyCopy(any);
    EXPECT_FALSE(anyCopy.outTrans);
    EXPECT_EQ(anyCopy.oid, item->oid);
    EXPECT_EQ(*anyCopy, nullptr);
    EXPECT_EQ(anyCopy.ptr(), nullptr);
    typed = static_cast<Item *>(nullptr);
    EXPECT_TRUE(typed.is_null());
    EXPECT_TRUE(typed.outTrans);
    transaction.commit();
}

TEST_F(ReferenceTest, AReferenceReachesStoredObjectsOfItsClassOrOneOfItsBasesOfTheSameLayout)
{
    transaction.begin();
    oObjectId item = newItem("plain", 3)->oid;
    Gadget *newGadget = new (database, "Gadget") Gadget;
    newGadget->price = 4;
    oObjectId gadget = newGadget->oid;
    transaction.commit();

    const struct {
        const char *what;
        long (*load)(const oObjectId &);
        const oObjectId &oid;
        long kind;
    } cases[] = {
        {"an item as an Item", loadKind<Item>, item, 0},
        {"an item as a class derived from Item without members", loadKind<CheckedItem>, item, 0},
        {"an item as a class derived from Item with a member", loadKind<GrownItem>, item, 1000},
        // A Gadget of this build has the size of an Item: the class decides.
        {"an item as a Gadget, whose base Item is", loadKind<Gadget>, item, 1000},
        {"an item as an Order", loadKind<Order>, item, 1000},
        {"a gadget as a Gadget", loadKind<Gadget>, gadget, 0},
        {"a gadget as an Item, its base", loadKind<Item>, gadget, 1000},
    };
    for (const auto &c : cases) {
        transaction.begin();
        EXPECT_EQ(c.load(c.oid), c.kind) << c.what;
        EXPECT_EQ(transaction.objects.getCount(), c.kind ? 0u : 1u) << c.what;
        transaction.commit();
    }

    // Loaded as what it is, the gadget is reached through its base's reference as well.
    transaction.begin();
    d_Ref<Gadget> asGadget{d_Ref_Any(gadget)};
    Gadget *loaded = asGadget.ptr();
    d_Ref<Item> asItem{d_Ref_Any(gadget)};
    EXPECT_EQ(asItem.ptr(), loaded);
    EXPECT_EQ(asItem->price, 4);
    d_Ref<CheckedItem> checked{d_Ref_Any(item)};
    EXPECT_EQ(checked->price, 3);
    EXPECT_STREQ(checked->name.c_str(), "plain");
    transaction.commit();
}

TEST(ReferenceDump, WritesTheIdentifierAsFourNumbers)
{
    d_Ref_Any reference;
    reference.setOid(1, 0, 103, 7);
    std::unique_ptr<char[]> text(reference.dump());
    EXPECT_STREQ(text.get(), "1,0,103,7");
    d_Ref_Any null;
    null.setOid(0, 255, 65535, 4294967295u);
    std::unique_ptr<char[]> wide(null.dump());
    EXPECT_STREQ(wide.get(), "0,255,65535,4294967295");
}

// Without its database open the class is not known by name, and no placeholder stands for it.
TEST(ReferenceDelete, AnUntypedReferenceWithoutItsDatabaseRefusesWithoutNamingAClass)
{
    oTessel::init();
    d_Ref_Any reference;
    reference.setOid(1, 0, 100, 0);
    try {
        reference.delete_object();
        ADD_FAILURE() << "deleted";
    } catch (const d_Error &error) {
        EXPECT_STREQ(error.what(),
                     "The reference is invalid and the database cannot resolve it: delete it through a d_Ref of its class");
    }
    oTessel::deinit();
}

TEST_F(ReferenceTest, OutsideTransactionFlagKeepsLoadedObjectsThroughTheFirstPass)
{
    d_Ref<Item> item = committedItem("x", 1);
    transaction.begin();
    item.outTrans = true;
    Item *loaded = item.ptr();
    EXPECT_TRUE(loaded->isOutTrans());
    transaction.commit();
    EXPECT_EQ(transaction.objects.getCount(), 0u);
}

// An item whose d_afterNew reads, through a reference, an item listed (and so destroyed by the
// first pass) before it, and refuses one price. An application class adds no data members to the
// generated class it derives from: what it needs lies outside its objects.
class CheckingItem : public Item {
public:
    bool d_afterNew() override
    {
        seenPrice = checked->price;
        return seenPrice != refusedPrice;
    }
    static d_Ref<Item> checked;
    static d_Long refusedPrice;
    static d_Long seenPrice;
};
d_Ref<Item> CheckingItem::checked;
d_Long CheckingItem::refusedPrice = -1;
d_Long CheckingItem::seenPrice = 0;

// An order whose destructor reads the price of its first item, which its transaction may have
// destroyed before it.
class FollowingOrder : public Order {
public:
    ~FollowingOrder() override
    {
        Item *item = first.ptr();
        seenPrice = item ? item->price : -1;
    }
    static d_Long seenPrice;
};
d_Long FollowingOrder::seenPrice = 0;

TEST_F(ReferenceTest, ATriggerFollowingAReferenceDuringCommitGetsALiveObject)
{
    d_Ref<Item> item = committedItem("checked", 8);
    transaction.begin();
    ASSERT_EQ(item->price, 8); // listed before the new object: the first pass destroys it first
    new (database, "Item") CheckingItem;
    CheckingItem::checked = item;
    CheckingItem::refusedPrice = -1;
    transaction.commit();
    EXPECT_EQ(CheckingItem::seenPrice, 8);
    EXPECT_EQ(transaction.objects.getCount(), 0u);
}

TEST_F(ReferenceTest, AReferenceToAnObjectAFailedCommitDestroyedLoadsItAgain)
{
    d_Ref<Item> item = committedItem("clean", 3);
    transaction.begin();
    ASSERT_EQ(item->price, 3);
    new (database, "Item") CheckingItem;
    CheckingItem::checked = item;
    CheckingItem::refusedPrice = 3;
    EXPECT_THROW(transaction.commit(), d_Error);
    // The first pass destroyed the clean item while the transaction stays registered and active.
    ASSERT_EQ(transaction.getState(), d_Transaction::committing);
    expectLoadedAgain(item, 3);
    transaction.abort();
}

TEST_F(ReferenceTest, ADestructorFollowingAReferenceGetsALiveObject)
{
    transaction.begin();
    Order *order = new (database, "Order") Order;
    order->first = newItem("first", 9);
    d_Ref<FollowingOrder> kept{d_Ref_Any(order)};
    transaction.commit();
    for (bool commit : {true, false}) {
        transaction.begin();
        // The order is listed before its item, so the item is destroyed first: by the first pass
        // of a commit (the order, modified, survives it), or by the destruction from the end.
        ASSERT_EQ(kept->first->price, 9);
        kept->mark_modified();
        FollowingOrder::seenPrice = 0;
        if (commit)
            transaction.commit();
        else
            transaction.abort();
        EXPECT_EQ(FollowingOrder::seenPrice, 9) << (commit ? "commit" : "abort");
        EXPECT_EQ(transaction.objects.getCount(), 0u);
    }
}

TEST_F(ReferenceTest, AReferenceResolvedBeforeAnAbortResolvesAgain)
{
    d_Ref<Item> item = committedItem("aborted", 2);
    transaction.begin();
    Item *first = item.ptr();
    ASSERT_NE(first, nullptr);
    transaction.abort();
    transaction.begin();
    expectLoadedAgain(item, 2);
    transaction.commit();
}

TEST_F(ReferenceTest, AReferenceResolvedInThe4GiBthTransactionResolvesAgainAfterIt)
{
    d_Ref<Item> item = committedItem("counted", 7);
    // The next transaction is the 2^32nd of the process: its generation's low half is 0, the stamp
    // of objects that no transaction lists.
    d_TransactionGenerations::setLast(UINT32_MAX);
    transaction.begin();
    EXPECT_GT(transaction.getGeneration(), uint64_t(UINT32_MAX));
    ASSERT_NE(item.ptr(), nullptr);
    transaction.commit();
    transaction.begin();
    expectLoadedAgain(item, 7);
    transaction.commit();
}

TEST_F(ReferenceTest, AReferenceToATransientInstanceKeepsItAfterTheTransaction)
{
    transaction.begin();
    Item *transient = new Item;
    transient->price = 12;
    d_Ref<Item> reference(transient);
    transaction.commit();
    EXPECT_EQ(reference.ptr(), transient);
    EXPECT_EQ(reference->price, 12);
    delete transient;
}

// Triggers that make a commit fail part way: one refuses, the other makes its own write run out of
// memory (a record larger than the work buffer, whose growth is refused).
class RefusingItem : public Item {
public:
    bool d_afterUpdate() override { return false; }
};

class FailingWriteItem : public Item {
public:
    bool d_afterUpdate() override
    {
        name = std::string(400, 'w').c_str();
        oMemoryManager::failAfter(1);
        return true;
    }
};

template <class Failing> void failCommitAfterAWrite(d_Transaction &transaction, const oObjectId &written,
                                                    const oObjectId &failing)
{
    transaction.begin();
    d_Ref<Item> first{d_Ref_Any(written)};
    first->mark_modified();
    first->price = 100; // written before the failing one
    d_Ref<Failing> second{d_Ref_Any(failing)};
    second->mark_modified();
    EXPECT_THROW(transaction.commit(), d_Error);
    oMemoryManager::failAfter(-1);
    transaction.abort();
}

TEST_F(ReferenceTest, QueryAndReferenceAgreeAfterACommitThatFailedPartWay)
{
    for (bool refusing : {true, false}) {
        transaction.begin();
        d_Ref<Item> written = newItem("written", refusing ? 1 : 2);
        d_Ref<Item> failing = newItem("failing", 3);
        transaction.commit();
        transaction.begin(); // both images enter the cache
        ASSERT_EQ(written->price, refusing ? 1 : 2);
        ASSERT_EQ(failing->price, 3);
        transaction.commit();
        ASSERT_NE(oObjectManager::requestObject(written.oid), nullptr);

        if (refusing)
            failCommitAfterAWrite<RefusingItem>(transaction, written.oid, failing.oid);
        else
            failCommitAfterAWrite<FailingWriteItem>(transaction, written.oid, failing.oid);

        transaction.begin();
        d_Extent<Item> items(database);
        EXPECT_EQ(items.count("Item.price = 100"), 1u) << refusing;
        EXPECT_EQ(written->price, 100) << refusing;
        d_Ref<Item> found = items.select_element("Item.price = 100");
        EXPECT_EQ(found.oid, written.oid);
        // The rewrite is done, so the next round finds one object of that price again.
        written->mark_modified();
        written->price = 0;
        transaction.commit();
    }
}

} // namespace
