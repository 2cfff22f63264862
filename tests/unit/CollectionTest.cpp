/*
 * Tests d_Varray and d_Dictionary against the shop schema. A collection keeps its elements in
 * linked blocks of 64, reached from head and tail, with a running total. The cases cover starting
 * a second block, appending after a reopen, ending a walk, and remove_all freeing stored blocks.
 * They also cover a first block emptied by removals, insertion outside a transaction, transient
 * collections, and dictionary bindings kept across a reopen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ShopSchema.h"
#include "oStorage.h"

namespace {

// orderWith opens and commits the transaction member itself, while callers of prices and of the
// iterators hold it open around them, since these load objects.
class CollectionTest : public ShopTest {
protected:
    // A committed order whose items hold count new items priced 0 .. count - 1.
    d_Ref<Order> orderWith(int count)
    {
        transaction.begin();
        d_Ref<Order> order = new (database, "Order") Order;
        for (int i = 0; i < count; ++i)
            order->items.insert_element(d_Ref<Item>(newItem("i", i)));
        transaction.commit();
        return order;
    }
    // Lists the item prices in collection order, with -1 for a null reference.
    std::vector<d_Long> prices(d_Ref<Order> &order)
    {
        std::vector<d_Long> seen;
        d_Iterator<d_Ref<Item>> walk = order->items.create_iterator();
        d_Ref<Item> item;
        while (walk.next(item))
            seen.push_back(item.is_null() ? -1 : item->price);
        return seen;
    }
    static std::vector<d_Long> upTo(int count)
    {
        std::vector<d_Long> values;
        for (int i = 0; i < count; ++i)
            values.push_back(i);
        return values;
    }
    d_Transaction transaction;
};

TEST_F(CollectionTest, TheSixtyFifthElementStartsALinkedSecondBlock)
{
    d_Ref<Order> order = orderWith(65);
    transaction.begin();
    // The 65th element overflows the first block of 64 into a second, which the first links to by
    // its next id, while total counts both blocks.
    oCollBlock<d_Ref<Item>> *first = order->items.head.ptr();
    oCollBlock<d_Ref<Item>> *second = order->items.tail.ptr();
    EXPECT_EQ(first->getCount(), 64u);
    EXPECT_EQ(second->getCount(), 1u);
    EXPECT_EQ(first->next.oid, second->oid);
    EXPECT_EQ(order->items.total, 65u);
    transaction.commit();
    // After the reopen, the prices are read from the database, so both blocks and their link must
    // have been stored.
    reopen();
    transaction.begin();
    EXPECT_EQ(prices(order), upTo(65));
    transaction.commit();
}

TEST_F(CollectionTest, AppendingAfterACommitRewritesTheLoadedTailBlock)
{
    d_Ref<Order> order = orderWith(64);
    reopen();
    transaction.begin();
    // The new element starts a block behind the loaded full tail, whose link changes. The tail
    // must therefore be written again, along with the order marked modified, for the reopened read
    // to reach 64.
    order->items.insert_element(d_Ref<Item>(newItem("late", 64)));
    order->mark_modified();
    transaction.commit();
    reopen();
    transaction.begin();
    EXPECT_EQ(prices(order), upTo(65));
    transaction.commit();
}

TEST_F(CollectionTest, AWalkOverExactlyOneFullBlockEndsWithoutASecond)
{
    d_Ref<Order> order = orderWith(64);
    transaction.begin();
    d_Iterator<d_Ref<Item>> walk = order->items.create_iterator();
    int seen = 0;
    // With exactly 64 elements the walk stops with index 64 on the first block, since no next
    // block exists to move to.
    while (walk.not_done()) {
        ++seen;
        walk.advance(false);
    }
    EXPECT_EQ(seen, 64);
    EXPECT_FALSE(walk.block.is_null());
    EXPECT_EQ(walk.index, 64);
    d_Ref<Item> untouched;
    d_Iterator<d_Ref<Item>> exhausted = order->items.create_iterator();
    while (exhausted.next(untouched)) {
    }
    d_Ref<Item> marker;
    marker.setOid(1, 0, 100, 4242);
    // next on an exhausted iterator answers false and leaves its argument as it was (object number
    // 4242). Dereferencing or removing then throws d_Error.
    EXPECT_FALSE(exhausted.next(marker));
    EXPECT_EQ(marker.oid.objectNumber, 4242u);
    EXPECT_THROW(*exhausted, d_Error);
    EXPECT_THROW(exhausted.remove_element(), d_Error);
    transaction.commit();
}

TEST_F(CollectionTest, RemoveAllEmptiesAStoredCollectionAndFreesItsBlocks)
{
    d_Ref<Order> order = orderWith(70);
    transaction.begin();
    // remove_all clears head and total, and mark_modified makes the commit write the order. The
    // two stored blocks that held 70 elements are freed, which countGhosts reports.
    order->items.remove_all();
    order->mark_modified();
    EXPECT_TRUE(order->items.head.is_null());
    EXPECT_EQ(order->items.total, 0u);
    transaction.commit();
    uint32_t freed = 0;
    database->storage->countGhosts(0, freed);
    EXPECT_EQ(freed, 2u);
    reopen();
    transaction.begin();
    EXPECT_TRUE(prices(order).empty());
    order->items.insert_element(d_Ref<Item>(newItem("again", 9)));
    EXPECT_EQ(prices(order), std::vector<d_Long>{9});
    // remove_all on a collection that is already empty is accepted.
    order->items.remove_all();
    order->items.remove_all();
    transaction.commit();
}

TEST_F(CollectionTest, AnEmptiedFirstBlockYieldsOneDefaultElement)
{
    d_Ref<Order> order = orderWith(66);
    transaction.begin();
    d_Iterator<d_Ref<Item>> walk = order->items.create_iterator();
    // Removing all 64 elements of the first block keeps total at 66. The emptied block then yields
    // one default, null element before 64 and 65.
    for (int i = 0; i < 64; ++i)
        walk.remove_element();
    EXPECT_EQ(order->items.total, 66u);
    transaction.commit();
    transaction.begin();
    EXPECT_EQ((std::vector<d_Long>{-1, 64, 65}), prices(order));
    transaction.commit();
}

TEST_F(CollectionTest, ReplaceElementRewritesTheValueInPlace)
{
    d_Ref<Order> order = orderWith(3);
    transaction.begin();
    d_Iterator<d_Ref<Item>> walk = order->items.create_iterator();
    // advance moves to the second element, which replace_element overwrites in place, keeping the
    // other two.
    walk.advance();
    walk.replace_element(d_Ref<Item>(newItem("new", 50)));
    transaction.commit();
    transaction.begin();
    EXPECT_EQ((std::vector<d_Long>{0, 50, 2}), prices(order));
    transaction.commit();
}

TEST_F(CollectionTest, InsertWithoutATransactionThrows3300)
{
    // Without an open transaction, inserting throws 3300 and allocates no block, so head stays
    // null.
    d_Varray<d_Ref_Any> loose;
    try {
        loose.insert_element(d_Ref_Any());
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 3300);
    }
    EXPECT_TRUE(loose.head.is_null());
}

TEST_F(CollectionTest, TransientCollectionsKeepTheirBlocksAcrossTransactions)
{
    d_Varray<d_String> words;
    transaction.begin();
    // 130 strings fill three blocks held outside the database, and they are read back whole in the
    // next transaction.
    for (int i = 0; i < 130; ++i)
        words.insert_element(d_String(i));
    transaction.commit();
    transaction.begin();
    d_Iterator<d_String> walk = words.create_iterator();
    d_String word(64, 64);
    int count = 0;
    while (walk.next(word))
        EXPECT_STREQ(word.c_str(), d_String(count++).c_str());
    EXPECT_EQ(count, 130);
    transaction.commit();
}

TEST_F(CollectionTest, DictionaryBindsLooksUpAndUnbinds)
{
    transaction.begin();
    d_Ref<d_Dictionary<d_String, d_Ref_Any>> names =
        new (database, "d_Dictionary") d_Dictionary<d_String, d_Ref_Any>();
    d_Ref_Any first(oObjectId(1, 0, 100, 1));
    d_Ref_Any second(oObjectId(1, 0, 100, 2));
    names->bind(d_String("a"), first);
    names->bind(d_String("b"), second);
    // Binding an existing key replaces its value, so three binds leave 2 entries in the first
    // block. After contains_key finds "b", position refers to that entry, bound to second.
    names->bind(d_String("a"), second);
    EXPECT_EQ(names->head.ptr()->getCount(), 2u);
    EXPECT_EQ(names->lookup(d_String("a")).oid, second.oid);
    EXPECT_TRUE(names->contains_key(d_String("b")));
    EXPECT_EQ((*names->position).value.oid, second.oid);
    EXPECT_FALSE(names->contains_key(d_String("c")));
    // lookup of an unbound key throws and unbind of one is ignored. After the reopen, "b" is still
    // bound, and the lookup of unbound "a" fails with 1005.
    EXPECT_THROW(names->lookup(d_String("c")), d_Error);
    names->unbind(d_String("c"));
    names->unbind(d_String("a"));
    EXPECT_FALSE(names->contains_key(d_String("a")));
    transaction.commit();
    reopen();
    transaction.begin();
    EXPECT_EQ(names->lookup(d_String("b")).oid, second.oid);
    try {
        names->lookup(d_String("a"));
        FAIL() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1005);
    }
    transaction.commit();
}

} // namespace
