/*
 * Tests oArray, whose constructor takes a capacity and a growth step, and oIterator, which walks
 * it by index. The cases cover growth by the step, doubling growth counted through the allocation
 * switch, arrays that refuse what does not fit, and insertion, removal and replacement by
 * position. They also cover assignment, searches that pass over null pointers, and an iterator
 * whose index stays on the next element after a removal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oArray.h"

namespace {

// Adds one to the shared counter when destroyed, so a test can count what deleteAll and deleteObj
// delete; only value 2 answers the name "two", and the id is the value.
struct Counted {
    explicit Counted(int value, int *deletions) : value(value), deletions(deletions) {}
    ~Counted() { ++*deletions; }
    const char *getName() const { return value == 2 ? "two" : "other"; }
    int getId() const { return value; }
    int value;
    int *deletions;
};

// Copies the counted elements in index order, so slots past getCount are left out of the
// comparison.
std::vector<long> contents(const oArray<long> &array)
{
    std::vector<long> values;
    for (uint32_t i = 0; i < array.getCount(); ++i)
        values.push_back(array[i]);
    return values;
}

// A capacity of 64 with step -1 grows by half the capacity, 32, so the 65th add succeeds and
// elements up to index 95 are kept without a refusal.
TEST(Array, HalfCapacityStepGrowsOnceFull)
{
    oArray<long> array(64, -1);
    for (long i = 0; i < 64; ++i)
        ASSERT_TRUE(array.add(i));
    uint32_t position = 0;
    // position receives 65 for the element stored at index 64, so it counts from one.
    ASSERT_TRUE(array.add(64, &position));
    EXPECT_EQ(position, 65u);
    for (long i = 65; i < 96; ++i)
        ASSERT_TRUE(array.add(i));
    EXPECT_EQ(array.getCount(), 96u);
    EXPECT_EQ(array[95], 95);
}

TEST(Array, AListAddedToOneByOneDoublesAndIsMovedAFewTimes)
{
    oArray<long> array(64, -1);
    // By its step of 32 the array would be moved 31248 times on the way to a million elements.
    oMemoryManager::failAfter(20);
    // Doubling from 64 reaches 1048576 after fourteen growths, fewer than the 20 allocations the
    // switch lets through before refusing one.
    for (long i = 0; i < 1000000; ++i)
        if (!array.addDoubling(i))
            break;
    // Still pending means no allocation was refused, so every growth fit within those 20
    // allocations.
    bool allAdded = oMemoryManager::failurePending();
    oMemoryManager::failAfter(-1);
    EXPECT_TRUE(allAdded);
    ASSERT_EQ(array.getCount(), 1000000u);
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(array[999999], 999999);
    // A fixed array still refuses what does not fit.
    oArray<long> fixed(1, 0);
    EXPECT_TRUE(fixed.addDoubling(1));
    EXPECT_FALSE(fixed.addDoubling(2));
}

// A step of 0 keeps the capacity fixed, so both add and insert are refused once it is full. A
// capacity of 1 with step -1 also refuses the second element, as half of one element leaves no
// room to grow.
TEST(Array, FixedCapacityRefusesTheNextElement)
{
    oArray<long> array(3, 0);
    for (long i = 0; i < 3; ++i)
        ASSERT_TRUE(array.add(i));
    EXPECT_FALSE(array.add(3));
    EXPECT_FALSE(array.insert(9, 0));
    EXPECT_EQ(contents(array), (std::vector<long>{0, 1, 2}));
    oArray<long> single(1, -1);
    EXPECT_TRUE(single.add(1));
    EXPECT_FALSE(single.add(2));
}

// insert takes the value, then the position, and a position past the count (100) appends. remove
// and replace refuse a position at or past the count, and the slot freed at the end reads 0.
TEST(Array, InsertRemoveReplace)
{
    oArray<long> array(4, 4);
    array.add(1);
    array.add(2);
    ASSERT_TRUE(array.insert(0, 0));
    ASSERT_TRUE(array.insert(9, 100));
    EXPECT_EQ(contents(array), (std::vector<long>{0, 1, 2, 9}));
    ASSERT_TRUE(array.remove(1));
    EXPECT_FALSE(array.remove(3));
    ASSERT_TRUE(array.replace(7, 2));
    EXPECT_FALSE(array.replace(7, 3));
    EXPECT_EQ(contents(array), (std::vector<long>{0, 2, 7}));
    EXPECT_EQ(array[3], 0);
}

// The target, built with capacity 2 and step 0, takes a third element after assign, so it has
// taken the source's capacity as well as its elements. Assigning an empty array leaves a count of
// 0.
TEST(Array, AssignTakesTheOtherCapacityAndCount)
{
    oArray<long> source(8, 8);
    source.add(5);
    source.add(6);
    oArray<long> target(2, 0);
    target.add(1);
    ASSERT_TRUE(target.assign(source));
    EXPECT_EQ(contents(target), (std::vector<long>{5, 6}));
    EXPECT_TRUE(target.add(7));
    oArray<long> empty(8, 8);
    ASSERT_TRUE(target.assign(empty));
    EXPECT_EQ(target.getCount(), 0u);
}

// Both searches pass over the null slot. deleteAll deletes just the two non-null objects, empties
// the array and leaves slot 0 null.
TEST(Array, SearchesAndDeleteAllSkipNulls)
{
    int deletions = 0;
    oArray<Counted *> array(4, -1);
    array.add(new Counted(1, &deletions));
    array.add(nullptr);
    array.add(new Counted(2, &deletions));
    EXPECT_EQ(array.searchByName("two")->value, 2);
    EXPECT_EQ(array.searchByName("none"), nullptr);
    EXPECT_EQ(array.searchById(1)->value, 1);
    EXPECT_EQ(array.searchById(7), nullptr);
    array.deleteAll();
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(array.getCount(), 0u);
    EXPECT_EQ(array[0], nullptr);
}

TEST(Iterator, RemovingEveryElementFromTheStartEndsEmptyAtZero)
{
    int deletions = 0;
    oArray<Counted *> array(4, -1);
    for (int i = 0; i < 3; ++i)
        array.add(new Counted(i, &deletions));
    // deleteObj deletes the current object and closes its slot, so the index stays at 0 as the
    // next element moves down. again() turns false once the array is empty, and remove then fails.
    oIterator<Counted *> walk(&array, 0);
    int visited = 0;
    while (walk.again()) {
        ++visited;
        ASSERT_TRUE(walk.deleteObj());
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(array.getCount(), 0u);
    EXPECT_EQ(walk.getIndex(), 0);
    EXPECT_FALSE(walk.remove());
}

TEST(Iterator, RemovingTheLastElementStepsBack)
{
    int a = 1, b = 2, c = 3;
    oArray<int *> array(4, -1);
    array.add(&a);
    array.add(&b);
    array.add(&c);
    oIterator<int *> walk;
    // Removing the last element, at index 2, moves the index back to 1, so the iterator still
    // rests on an element.
    walk.assign(&array, 2);
    ASSERT_TRUE(walk.remove());
    EXPECT_EQ(walk.getIndex(), 1);
    EXPECT_TRUE(walk.again());
    EXPECT_EQ(*walk, &b);
    // An index past the count or below zero reads null, again() is false past the end, and ++ from
    // -1 reaches 0.
    walk.assign(&array, 5);
    EXPECT_FALSE(walk.again());
    EXPECT_EQ(*walk, nullptr);
    walk.assign(&array, -1);
    EXPECT_EQ(*walk, nullptr);
    walk++;
    EXPECT_EQ(walk.getIndex(), 0);
}

// Capacity 2 with step 2 grows twice to hold five elements. Removing an even value keeps the index
// on its successor, so only odd values need ++. Removing 4, the last, would step back onto 3,
// which is why the loop breaks there, leaving 1 and 3.
TEST(Iterator, WalkThatRemovesSomeVisitsEachOnce)
{
    int values[5] = {0, 1, 2, 3, 4};
    oArray<int *> array(2, 2);
    for (int &value : values)
        array.add(&value);
    std::vector<int> seen;
    oIterator<int *> walk(&array, 0);
    while (walk.again()) {
        int *current = *walk;
        seen.push_back(*current);
        if (*current % 2 == 0) {
            walk.remove();
            if (current == &values[4])
                break;
        } else {
            walk++;
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(array.getCount(), 2u);
}

} // namespace
