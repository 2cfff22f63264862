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

// Looks the sought identifier up as it is destroyed, as a destructor that follows a reference does.
class LookingBack : public Item {
public:
    ~LookingBack() override { found += oObjectManager::getCurrentTrans()->requestObject(sought) != nullptr; }

    static oObjectId sought;
    static int found;
};
oObjectId LookingBack::sought;
int LookingBack::found = 0;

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
    // Lists count objects of class T under the numbers of a stored table, from the last down: out
    // of slot order, so that the index needs memory for their places.
    template <class T> std::vector<Item *> listedBackwards(uint32_t count)
    {
        storeItems(count);
        std::vector<Item *> items;
        for (uint32_t number = count; number-- > 0;)
            items.push_back(new (itemId(number)) T);
        return items;
    }
    // Entries that lookups walked, and allocations refused, while every allocation is refused.
    struct Starved {
        uint64_t walked;
        long refused;
    };
    template <class Work> Starved starved(Work work)
    {
        uint64_t walkedBefore = transaction.walkedEntries();
        oMemoryManager::failFrom(0);
        work();
        Starved outcome{transaction.walkedEntries() - walkedBefore, oMemoryManager::refusals()};
        oMemoryManager::failAfter(-1);
        return outcome;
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

// Each listed object is indexed before the next is listed, so that lookups cost no walk of the list
// while memory is refused, and a refused allocation is not asked again at every lookup.
TEST_F(ListedObjects, LookupsWalkNoListWhileMemoryIsRefused)
{
    const uint32_t count = 2000;
    std::vector<Item *> items = listedBackwards<Item>(count);
    Starved outcome = starved([&] {
        for (Item *item : items)
            EXPECT_EQ(transaction.requestObject(item->oid), item);
        EXPECT_EQ(transaction.requestObject(itemId(count)), nullptr);
    });
    EXPECT_LE(outcome.walked, uint64_t(count + 1));
    EXPECT_LE(outcome.refused, 1);
    transaction.abort();
}

// The list leaves the index object by object from its end, so a destructor's lookup still finds
// the rest at once.
TEST_F(ListedObjects, AnAbortWhoseDestructorsLookObjectsUpWalksNoListWhileMemoryIsRefused)
{
    const uint32_t count = 2000;
    listedBackwards<LookingBack>(count);
    LookingBack::sought = itemId(count - 1);
    LookingBack::found = 0;
    Starved outcome = starved([&] { transaction.abort(); });
    EXPECT_EQ(LookingBack::found, int(count) - 1);
    EXPECT_LE(outcome.walked, uint64_t(count));
    EXPECT_LE(outcome.refused, 1);
}

} // namespace
