/*
 * Tests how persistent objects are created, listed by the active transaction and written on
 * commit, using the ShopTest fixture's database and schema. ObjectTest adds two helpers. One reads
 * the fill level of the first data segment, so a test can tell whether a commit wrote anything.
 * The other reads the ghost count of a class table, which a test checks after an object is deleted
 * before commit. Most tests begin the shared transaction, place objects with new naming a database
 * and class, then commit or abort. A test that leaves the transaction committing must abort it to
 * close it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "ShopSchema.h"
#include "oSchema.h"
#include "oStorage.h"

namespace {

// Counts CountedItem constructions; it is shared by all tests, so each test resets it to zero
// before the step it checks.
int constructed = 0;

// An Item whose constructor bumps constructed, so a test can tell whether a refused or failing new
// still ran the constructor.
class CountedItem : public Item {
public:
    CountedItem() { ++constructed; }
};

class ObjectTest : public ShopTest {
protected:
    // Comparing this value before and after a commit shows whether the commit added any record to
    // the segment.
    uint32_t dataFull()
    {
        uint32_t full = 0;
        database->storage->dataSegs[0]->getFull(full);
        return full;
    }
    // The class id is mapped to its reference table through getRefId before the storage counts
    // that table's ghosts.
    uint32_t ghosts(uint16_t classId)
    {
        uint32_t count = 0;
        database->storage->countGhosts(oInterfaceManager::getRefId(classId), count);
        return count;
    }
    // Shared by every step of a test; a test that leaves it committing must abort it so that it
    // closes.
    d_Transaction transaction;
};

TEST_F(ObjectTest, NewOutsideATransactionYieldsNullAndConstructsNothing)
{
    constructed = 0;
    // Both the database placement form and the plain form of new answer null here, and constructed
    // staying 0 shows the constructor was skipped.
    EXPECT_EQ(new (database, "Item") CountedItem, nullptr);
    EXPECT_EQ(new CountedItem, nullptr);
    EXPECT_EQ(constructed, 0);
}

// Builds a T in memory that holds the byte everywhere, as a heap block may.
template <class T> T *buildOver(void *memory, unsigned char garbage)
{
    std::memset(memory, garbage, sizeof(T));
    // Global placement new bypasses the class's own operator new, so only the constructors run
    // over the garbage bytes.
    return ::new (memory) T;
}

TEST_F(ObjectTest, ObjectsBuiltOverGarbageHaveEveryFieldSet)
{
    // One buffer large enough for all three types is reused for each build, aligned for any of
    // them.
    alignas(std::max_align_t) unsigned char memory[sizeof(pProperty) + sizeof(pClass) + sizeof(Item)];
    // Runs once outside and once inside a transaction, since the constructor reads the current
    // transaction and must clear oid and pinned in either case.
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            transaction.begin();
        Item *item = buildOver<Item>(memory, 0xab);
        EXPECT_EQ(item->state, d_Object::created);
        EXPECT_EQ(item->oid, oObjectId(0, 0, 0, 0)) << inTransaction;
        EXPECT_EQ(item->transaction, oObjectManager::getCurrentTrans());
        EXPECT_EQ(item->image, nullptr);
        EXPECT_EQ(item->description, nullptr);
        EXPECT_FALSE(item->outTrans);
        EXPECT_FALSE(item->pinned) << inTransaction;
        item->~Item();
    }
    // Closes the transaction begun in the second pass.
    transaction.abort();

    pProperty *property = buildOver<pProperty>(memory, 0xcd);
    // Every scalar must read zero even though each byte held 0xcd before construction.
    const d_ULong scalars[] = {property->id,    property->mOffset, property->mSize, property->pOffset,
                               property->pSize, property->type,    property->pers,  property->items};
    for (d_ULong scalar : scalars)
        EXPECT_EQ(scalar, 0u);
    property->~pProperty();
    pClass *cls = buildOver<pClass>(memory, 0xcd);
    // Checks id, mSize and pSize together after construction over 0xcd bytes.
    EXPECT_EQ(cls->id + cls->mSize + cls->pSize, 0u);
    cls->~pClass();
}

TEST_F(ObjectTest, UnregisteredClassThrows1001AndLeavesNothingListed)
{
    transaction.begin();
    Item *first = newItem("first", 1);
    constructed = 0;
    try {
        // The unregistered class is refused with kind 1001 before the constructor runs.
        new (database, "Nowhere") CountedItem;
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1001);
        EXPECT_STREQ(error.what(), "The class is not registered in the database schema");
    }
    EXPECT_EQ(constructed, 0);
    // Only first is still listed and still the last new object, so the failed new left no trace.
    EXPECT_EQ(transaction.objects.getCount(), 1u);
    EXPECT_EQ(transaction.getLastNew(), first);
    transaction.commit();
}

TEST_F(ObjectTest, CompiledClassOfAnotherSizeThanItsDescriptionIsRefused)
{
    // The engine writes the members where the description puts them, which is not where a compiled
    // class of another layout has them.
    class GrownItem : public Item {
    public:
        d_String note;
    };
    // In each case the compiled class's size differs from the description: a plain Item placed as
    // Order is smaller, and GrownItem placed as Item is larger by its d_String.
    const struct {
        const char *what;
        std::function<void()> create;
    } cases[] = {
        {"smaller", [this] { new (database, "Order") Item; }},
        {"larger", [this] { new (database, "Item") GrownItem; }},
    };
    transaction.begin();
    for (const auto &c : cases) {
        try {
            c.create();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const d_Error &error) {
            EXPECT_EQ(error.get_kind(), 1000) << c.what;
        }
        // A refused new must leave the transaction's list empty.
        EXPECT_EQ(transaction.objects.getCount(), 0u) << c.what;
    }
    // The matching class still works after the refusals, so they left the transaction usable.
    EXPECT_NE(new (database, "Item") CountedItem, nullptr);
    transaction.abort();
}

TEST_F(ObjectTest, NewObjectsGetIdentityAndSlotsInTheirClassTable)
{
    transaction.begin();
    Item *a = newItem("a", 1);
    Item *b = newItem("b", 2);
    Order *order = new (database, "Order") Order;
    // The third field of an object id is the class id and the fourth counts slots from 0 per
    // class. Item is 100 and Order is 101, so a and b take slots 0 and 1 and order takes slot 0.
    EXPECT_EQ(a->oid, oObjectId(1, 0, 100, 0));
    EXPECT_EQ(b->oid, oObjectId(1, 0, 100, 1));
    EXPECT_EQ(order->oid, oObjectId(1, 0, 101, 0));
    EXPECT_EQ(a->state, d_Object::created);
    EXPECT_EQ(a->description, oInterfaceManager::searchInterface("shop", "Item"));
    // A member object built with its owner shares the owner's database but has no slot of its own.
    EXPECT_EQ(order->items.oid, oObjectId(1, 0, 0, 0));
    EXPECT_EQ(order->items.state, d_Object::memberOfNew);
    EXPECT_EQ(order->items.database, database);
    // Anything else built meanwhile stays transient, also with the new object still last.
    d_Varray<d_Ref<Item>> local;
    EXPECT_FALSE(local.oid.isSet());
    EXPECT_EQ(local.database, nullptr);
    transaction.commit();
    // Commit closes the transaction and clears the current one.
    EXPECT_EQ(transaction.getState(), d_Transaction::closed);
    EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr);
}

TEST_F(ObjectTest, TransientInstancesAreNeverListed)
{
    transaction.begin();
    // Plain new inside a transaction builds a transient Item with no oid or description.
    Item *transient = new Item;
    ASSERT_NE(transient, nullptr);
    EXPECT_FALSE(transient->oid.isSet());
    EXPECT_EQ(transient->description, nullptr);
    EXPECT_EQ(transaction.objects.getCount(), 0u);
    // A null database still builds an object, but without an oid.
    Item *dangling = new (nullptr, "Item") Item;
    EXPECT_FALSE(dangling->oid.isSet());
    // Placement with a null char pointer answers null instead of an object.
    EXPECT_EQ(new (static_cast<char *>(nullptr)) Item, nullptr);
    transaction.commit();
    // The transient objects are not listed by the transaction, so the test deletes them itself.
    delete transient;
    delete dangling;
}

TEST_F(ObjectTest, MarkModifiedMovesOnlyLoadedObjects)
{
    transaction.begin();
    d_Ref<Item> item = newItem("x", 1);
    EXPECT_EQ(item->state, d_Object::created);
    // mark_modified leaves a created object created; only an object loaded in a later transaction
    // moves to modified.
    item->mark_modified();
    EXPECT_EQ(item->state, d_Object::created);
    transaction.commit();

    transaction.begin();
    // The ref loads the committed item in this new transaction, so the item is a loaded object and
    // moves to modified.
    item->mark_modified();
    EXPECT_EQ(item->state, d_Object::modified);
    Item *same = item.ptr();
    d_Ref<Item> other(same);
    // Deleting through a second ref to the same object marks it deleted, and a later mark_modified
    // does not move it back.
    other.delete_object();
    same->mark_modified();
    EXPECT_EQ(same->state, d_Object::deleted);
    transaction.abort();
}

TEST_F(ObjectTest, CommitOfLoadedObjectsWritesNothingAndDestroysThem)
{
    transaction.begin();
    d_Ref<Item> item = newItem("x", 1);
    transaction.commit();
    // This is the baseline after the item's first write, taken before the read-only transaction.
    uint32_t before = dataFull();

    transaction.begin();
    // Reading price loads the item, which puts it in the transaction's list.
    EXPECT_EQ(item->price, 1);
    EXPECT_EQ(transaction.objects.getCount(), 1u);
    transaction.commit();
    // An unmodified loaded object adds nothing to the segment on commit, and commit empties the
    // list.
    EXPECT_EQ(dataFull(), before);
    EXPECT_EQ(transaction.objects.getCount(), 0u);
}

// The record of the slot as the storage holds it.
std::string recordOf(d_Database *database, const oObjectId &oid)
{
    oRecordView record;
    // Answers an empty string when viewRecord fails for the slot.
    if (!database->storage->viewRecord(oInterfaceManager::getRefId(oid.classId), oid.objectNumber, record))
        return std::string();
    return std::string(record.getData(), record.getLength());
}

// Gives engine memory of the size back holding the byte everywhere, as blocks of objects
// destroyed before may.
void leaveGarbage(size_t size, unsigned char garbage)
{
    // Four blocks are allocated before any is freed, so each holds its own memory and all of them
    // carry the byte when given back.
    void *blocks[4];
    for (void *&block : blocks) {
        block = oMemoryManager::alloc(size);
        std::memset(block, garbage, size);
    }
    for (void *block : blocks)
        oMemoryManager::free(block);
}

TEST_F(ObjectTest, ALoadedObjectRewrittenAsItWasStoresTheRecordItWasLoadedFrom)
{
    transaction.begin();
    oObjectId item = newItem("item", -3)->oid;
    Order *newOrder = new (database, "Order") Order;
    newOrder->number = 7;
    newOrder->note = "note";
    oObjectId order = newOrder->oid;
    Widget *newWidget = new (database, "Widget") Widget;
    newWidget->name = "widget";
    newWidget->grade = 'w';
    newWidget->label = "label";
    oObjectId widget = newWidget->oid;
    transaction.commit();
    std::string records[] = {recordOf(database, item), recordOf(database, order), recordOf(database, widget)};

    // If the memory manager reuses freed blocks, the loads below build their objects over 0xee
    // bytes, and any field a load leaves unset would change the rewritten record.
    for (size_t size : {sizeof(Item), sizeof(Order), sizeof(Widget)})
        leaveGarbage(size, 0xee);
    transaction.begin();
    // Each reference made from an oid loads its object in this transaction, and mark_modified
    // makes commit rewrite it from its members.
    d_Ref<Item>(d_Ref_Any(item))->mark_modified();
    d_Ref<Order>(d_Ref_Any(order))->mark_modified();
    d_Ref<Widget>(d_Ref_Any(widget))->mark_modified();
    transaction.commit();
    // Rewritten unchanged, each record must match the first commit's bytes exactly.
    EXPECT_EQ(recordOf(database, item), records[0]);
    EXPECT_EQ(recordOf(database, order), records[1]);
    EXPECT_EQ(recordOf(database, widget), records[2]);
}

TEST_F(ObjectTest, CleanObjectBeforeANewOneIsDestroyedAndTheNewOneWritten)
{
    transaction.begin();
    d_Ref<Item> old = newItem("old", 1);
    transaction.commit();

    transaction.begin();
    // Loading old lists a clean object ahead of fresh; the commit must destroy old and still write
    // fresh, as the read below shows.
    EXPECT_EQ(old->price, 1);
    d_Ref<Item> fresh = newItem("fresh", 2);
    transaction.commit();

    transaction.begin();
    EXPECT_STREQ(fresh->name.c_str(), "fresh");
    EXPECT_EQ(fresh->price, 2);
    transaction.commit();
}

TEST_F(ObjectTest, NewThenDeletedFreesItsSlotAndWritesNothing)
{
    transaction.begin();
    d_Ref<Item> doomed = newItem("doomed", 1);
    uint32_t slot = doomed->oid.objectNumber;
    // Baseline taken while doomed exists but has not been written yet.
    uint32_t before = dataFull();
    doomed.delete_object();
    // delete_object on a new object nulls the ref.
    EXPECT_TRUE(doomed.is_null());
    transaction.commit();
    // The commit writes nothing, and the Item table (class 100) gains one ghost slot.
    EXPECT_EQ(dataFull(), before);
    EXPECT_EQ(ghosts(100), 1u);

    transaction.begin();
    Item *reuser = newItem("reuser", 2);
    // The next new Item takes the slot the deleted one freed.
    EXPECT_EQ(reuser->oid.objectNumber, slot);
    transaction.commit();
}

// An Item whose triggers answer false one at a time, chosen by which: 0 after new, 1 before
// update, 2 after update, 3 on delete, and -1 lets all of them pass. which is static, so one
// object's triggers can be switched between steps.
class Refusing : public Item {
public:
    static int which;
    bool d_afterNew() override { return which != 0; }
    bool d_beforeUpdate() override { return which != 1; }
    bool d_afterUpdate() override { return which != 2; }
    bool d_onDelete() override { return which != 3; }
};
int Refusing::which = -1;

TEST_F(ObjectTest, TriggersThatAnswerFalseRaiseTheirErrors)
{
    transaction.begin();
    Refusing::which = 0;
    new (database, "Item") Refusing;
    try {
        transaction.commit();
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 3500);
    }
    // The failed commit leaves the transaction committing and still current.
    EXPECT_EQ(transaction.getState(), d_Transaction::committing);
    EXPECT_EQ(oObjectManager::getCurrentTrans(), &transaction);
    try {
        // begin on a committing transaction throws 1020; only abort closes it.
        transaction.begin();
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1020);
    }
    transaction.abort();
    EXPECT_EQ(transaction.getState(), d_Transaction::closed);
    EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr);

    transaction.begin();
    Refusing::which = -1;
    d_Ref<Refusing> kept = new (database, "Item") Refusing;
    transaction.commit();

    // Each case pairs a trigger with its error kind and the step that fires it. mark_modified
    // fires d_beforeUpdate at once, d_afterUpdate fires only at commit, and delete_object fires
    // d_onDelete after ptr has loaded the object.
    const struct {
        int which;
        d_Long kind;
        void (*step)(d_Ref<Refusing> &, d_Transaction &);
    } cases[] = {
        {1, 3501, [](d_Ref<Refusing> &object, d_Transaction &) { object->mark_modified(); }},
        {2, 3502,
         [](d_Ref<Refusing> &object, d_Transaction &open) {
             object->mark_modified();
             open.commit();
         }},
        {3, 3503,
         [](d_Ref<Refusing> &object, d_Transaction &) {
             object.ptr();
             object.delete_object();
         }},
    };
    for (const auto &c : cases) {
        transaction.begin();
        Refusing::which = c.which;
        try {
            c.step(kept, transaction);
            FAIL() << "no error for " << c.kind;
        } catch (const d_Error &error) {
            EXPECT_EQ(error.get_kind(), c.kind);
        }
        // A refused update or delete leaves the ref set.
        EXPECT_FALSE(kept.is_null());
        // Abort closes the transaction, whatever state the case left it in, before the next case.
        transaction.abort();
    }
}

TEST_F(ObjectTest, FailedWriteThrows3600AndLeavesTheTransactionCommitting)
{
    transaction.begin();
    d_Ref<Item> item = newItem("x", 1);
    transaction.commit();

    transaction.begin();
    item->mark_modified();
    // Pointing the oid at slot 999999 makes the write of the modified object fail at commit.
    item->oid.objectNumber = 999999;
    try {
        transaction.commit();
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 3600);
        EXPECT_STREQ(error.what(), "Error on transaction commit");
    }
    EXPECT_EQ(transaction.getState(), d_Transaction::committing);
    // Run again, the commit meets the same failure.
    try {
        transaction.commit();
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 3600);
    }
    EXPECT_EQ(transaction.getState(), d_Transaction::committing);
    transaction.abort();
    // Abort releases the listed objects even after failed commits.
    EXPECT_EQ(transaction.objects.getCount(), 0u);
}

TEST_F(ObjectTest, SetMemberDecodesOneNamedMemberInRecordForm)
{
    transaction.begin();
    Item *item = newItem("x", 1);
    d_Long price = 77;
    // A 12-byte record with the 4-byte price at offset 8; setMember decodes only the member it
    // names.
    char record[12] = {};
    std::memcpy(record + 8, &price, 4);
    EXPECT_TRUE(item->setMember("price", record, sizeof record));
    EXPECT_EQ(item->price, 77);
    // An unknown member name answers false.
    EXPECT_FALSE(item->setMember("nothing", record, sizeof record));
    // A length of 9 cannot hold 4 bytes at offset 8, so the call is refused and price keeps 77.
    EXPECT_FALSE(item->setMember("price", record, 9));
    EXPECT_EQ(item->price, 77);
    transaction.abort();
}

TEST_F(ObjectTest, AbortOnAClosedTransactionStillClearsTheActiveOne)
{
    d_Transaction other;
    other.begin();
    // Aborting the closed fixture transaction still clears the current transaction, although other
    // is the one open.
    transaction.abort();
    EXPECT_EQ(oObjectManager::getCurrentTrans(), nullptr);
    other.abort();
}

TEST_F(ObjectTest, RecordsOfEveryBaseLevelAreStoredAndRead)
{
    transaction.begin();
    Widget *widget = new (database, "Widget") Widget;
    widget->name = "w";
    widget->price = 5;
    widget->weight = 7;
    widget->grade = 'A';
    widget->label = "deep";
    d_Ref<Widget> kept = widget;
    transaction.commit();
    // After reopen, kept.ptr() must rebuild the Widget from storage, with the members of each base
    // level.
    reopen();

    d_Transaction again;
    again.begin();
    Widget *loaded = kept.ptr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name.c_str(), "w");
    EXPECT_EQ(loaded->price, 5);
    EXPECT_EQ(loaded->weight, 7);
    EXPECT_EQ(loaded->grade, 'A');
    EXPECT_STREQ(loaded->label.c_str(), "deep");
    again.commit();
}

} // namespace
