#include <gtest/gtest.h>

#include <memory>

#include "ShopSchema.h"
#include "oStorage.h"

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
    for (int round = 0; round < 3; ++round) {
        transaction.begin();
        ASSERT_NE(item.ptr(), nullptr);
        EXPECT_STREQ(item->name.c_str(), "kept");
        EXPECT_EQ(item->price, 4 + round);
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

} // namespace
