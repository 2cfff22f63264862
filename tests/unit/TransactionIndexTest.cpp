// Finding listed objects by identifier: the first listed object with the identifier answers,
// whatever its state, while objects join and leave the list.
#include <gtest/gtest.h>

#include <vector>

#include "ShopSchema.h"

namespace {

const uint16_t cItemClass = 100;

oObjectId itemId(uint32_t number)
{
    return oObjectId(1, 0, cItemClass, number);
}

// Records what the active transaction answers for two identifiers when it runs its d_afterNew,
// and refuses when told to.
class Looking : public Item {
public:
    bool d_afterNew() override
    {
        for (const oObjectId &oid : sought)
            seen.push_back(oObjectManager::getCurrentTrans()->requestObject(oid));
        return !refuse;
    }

    static std::vector<oObjectId> sought;
    static std::vector<d_Object *> seen;
    static bool refuse;
};
std::vector<oObjectId> Looking::sought;
std::vector<d_Object *> Looking::seen;
bool Looking::refuse = false;

class ListedObjects : public ShopTest {
protected:
    // An instance listed under the identifier, the way a reference lists the object it loads.
    Item *listed(uint32_t number) { return new (itemId(number)) Item; }
    // Commits count items, in slots 0 to count - 1, and begins the transaction anew.
    void storeItems(uint32_t count)
    {
        transaction.begin();
        for (uint32_t i = 0; i < count; ++i)
            newItem("stored", d_Long(i));
        transaction.commit();
        transaction.begin();
    }
    d_Transaction transaction;
};

TEST_F(ListedObjects, TheFirstListedWithAnIdentifierAnswersUntilItLeavesTheList)
{
    transaction.begin();
    Item *first = listed(7);
    Item *other = listed(8);
    Item *second = listed(7);
    first->state = d_Object::deleted;
    EXPECT_EQ(transaction.requestObject(itemId(7)), first);
    ASSERT_TRUE(transaction.removeObject(first));
    EXPECT_EQ(transaction.requestObject(itemId(7)), second);
    ASSERT_TRUE(transaction.removeObject(second));
    EXPECT_EQ(transaction.requestObject(itemId(7)), nullptr);
    EXPECT_EQ(transaction.requestObject(itemId(8)), other);
    EXPECT_FALSE(transaction.removeObject(first));
    delete first;
    delete second;
    transaction.abort();
}

TEST_F(ListedObjects, IdentifiersFarApartAndOfOtherClassesAreToldApart)
{
    transaction.begin();
    const uint32_t numbers[] = {0, 5000, 4000000000u, 3, 70000};
    std::vector<Item *> items;
    for (uint32_t number : numbers)
        items.push_back(listed(number));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(transaction.requestObject(itemId(numbers[i])), items[i]) << numbers[i];
    EXPECT_EQ(transaction.requestObject(itemId(4)), nullptr);
    EXPECT_EQ(transaction.requestObject(oObjectId(1, 0, cItemClass + 1, 3)), nullptr);
    EXPECT_EQ(transaction.requestObject(oObjectId(0, 0, cItemClass, 3)), nullptr);
    transaction.abort();
    EXPECT_EQ(transaction.requestObject(itemId(3)), nullptr);
}

TEST_F(ListedObjects, ObjectsAcrossTheTableAndPastItAreFound)
{
    // A table longer than a page of the index, then objects made past its end in the
    // transaction that looks its objects up.
    const uint32_t stored = 2100;
    storeItems(stored);
    std::vector<Item *> items;
    for (uint32_t number : {2099u, 0u, 1024u, 1023u})
        items.push_back(listed(number));
    EXPECT_EQ(transaction.requestObject(itemId(2099)), items[0]);
    for (uint32_t i = 0; i < stored; ++i)
        items.push_back(newItem("made", d_Long(i)));
    for (Item *item : items)
        EXPECT_EQ(transaction.requestObject(item->oid), item) << item->oid.objectNumber;
    EXPECT_EQ(transaction.requestObject(itemId(1)), nullptr);
    EXPECT_EQ(transaction.requestObject(itemId(2 * stored)), nullptr);
    transaction.abort();
}

TEST_F(ListedObjects, ObjectsListedInSlotOrderAreFoundWithoutMemoryForEachNumber)
{
    // A walk over a table in slot order, as a select and a load of each object makes it; then
    // objects out of order, which do take their numbers' places.
    const uint32_t stored = 5000;
    storeItems(stored);
    std::vector<Item *> items;
    for (uint32_t number = 0; number < stored / 2; ++number)
        items.push_back(listed(number));
    for (Item *item : items)
        EXPECT_EQ(transaction.requestObject(item->oid), item) << item->oid.objectNumber;
    EXPECT_LT(transaction.indexMemory(), stored / 2);
    for (uint32_t number = stored - 1; number >= stored / 2; --number)
        items.push_back(listed(number));
    for (Item *item : items)
        EXPECT_EQ(transaction.requestObject(item->oid), item) << item->oid.objectNumber;
    EXPECT_EQ(transaction.requestObject(itemId(stored)), nullptr);
    transaction.abort();
}

TEST_F(ListedObjects, ObjectsLeavingARunOfObjectsListedInOrderLeaveTheOthersFound)
{
    // Commit's first pass destroys the clean objects of a run that a trigger had indexed, from its
    // front and from between kept (modified) ones; a second trigger then looks every object up.
    const uint32_t stored = 3000;
    storeItems(stored);
    new (database, "Item") Looking;
    std::vector<Item *> items;
    for (uint32_t number = 0; number < stored; ++number) {
        items.push_back(listed(number));
        if (number % 3 == 1)
            items.back()->mark_modified();
    }
    new (database, "Item") Looking;
    Looking::sought.clear();
    for (Item *item : items)
        Looking::sought.push_back(item->oid);
    Looking::seen.clear();
    Looking::refuse = false;
    transaction.commit();
    ASSERT_EQ(Looking::seen.size(), 2 * size_t(stored));
    for (uint32_t number = 0; number < stored; ++number) {
        EXPECT_EQ(Looking::seen[number], items[number]) << number;
        EXPECT_EQ(Looking::seen[stored + number], number % 3 == 1 ? items[number] : nullptr) << number;
    }
}

TEST_F(ListedObjects, AnObjectGivenANewSlotIsFoundByItsNewIdentifier)
{
    transaction.begin();
    Item *item = listed(2);
    EXPECT_EQ(transaction.requestObject(itemId(2)), item);
    ASSERT_TRUE(oObjectManager::createObject(item));
    EXPECT_NE(item->oid.objectNumber, 2u);
    EXPECT_EQ(transaction.requestObject(itemId(2)), nullptr);
    EXPECT_EQ(transaction.requestObject(item->oid), item);
    transaction.abort();
}

TEST_F(ListedObjects, DuringCommitOnlyObjectsStillListedAreFound)
{
    transaction.begin();
    d_Ref<Item> before = newItem("before", 1);
    d_Ref<Item> after = newItem("after", 2);
    transaction.commit();

    for (bool refuse : {false, true}) {
        transaction.begin();
        // Commit's first pass destroys the clean object listed before the new one and has not
        // reached the one listed after it when the new one's trigger runs.
        Item *cleanBefore = before.ptr();
        ASSERT_NE(cleanBefore, nullptr);
        d_Ref<Looking> looking = new (database, "Item") Looking;
        Item *cleanAfter = after.ptr();
        Looking::sought = {before.oid, after.oid};
        Looking::seen.clear();
        Looking::refuse = refuse;
        if (!refuse) {
            transaction.commit();
            EXPECT_EQ(transaction.objects.getCount(), 0u);
        } else {
            EXPECT_THROW(transaction.commit(), d_Error);
            // The list closed up behind the destroyed object and still answers lookups.
            ASSERT_EQ(transaction.objects.getCount(), 2u);
            EXPECT_EQ(transaction.objects[0], looking.cachedObject);
            EXPECT_EQ(transaction.objects[1], cleanAfter);
            EXPECT_EQ(transaction.requestObject(before.oid), nullptr);
            EXPECT_EQ(transaction.requestObject(after.oid), cleanAfter);
            EXPECT_EQ(transaction.requestObject(looking.oid), looking.cachedObject);
            transaction.abort();
        }
        ASSERT_EQ(Looking::seen.size(), 2u);
        EXPECT_EQ(Looking::seen[0], nullptr);
        EXPECT_EQ(Looking::seen[1], cleanAfter);
    }
}

} // namespace
