/*
 * Tests the byte-wise ordering of oObjectId and oCacheManager, which keeps d_Binary images by id
 * as loaded or permanent entries. A loaded insert is refused at the limit, 512 when none is set,
 * while a permanent insert evicts the smallest loaded key to make room. The tests delete only the
 * images an insert refuses.
 */
#include <gtest/gtest.h>

#include <set>

#include "oCacheManager.h"

namespace {

// An id in database 1 with the given class and object number, and 0 in the second field.
oObjectId key(uint16_t classId, uint32_t number)
{
    return oObjectId(1, 0, classId, number);
}

// A one-byte image carrying tag, so a lookup shows which insert it found.
d_Binary *image(char tag)
{
    return new d_Binary(&tag, 1);
}

TEST(ObjectId, OrderIsByteWiseInStoredOrder)
{
    // Ids compare by their stored bytes, with the class before the number. Object 256 sorts before
    // 255 and class 356 before 101, as fits a low-byte-first layout.
    EXPECT_LT(key(100, 256), key(100, 255));
    EXPECT_LT(key(356, 9), key(101, 0));
    EXPECT_NE(oObjectId(1, 0, 100, 0), oObjectId(2, 0, 100, 0));
    EXPECT_EQ(oObjectId(1, 0, 100, 5), key(100, 5));
    oObjectId cleared = key(100, 5);
    // clear only unsets the id; its class and number fields keep their values.
    cleared.clear();
    EXPECT_FALSE(cleared.isSet());
    EXPECT_EQ(cleared.classId, 100);
    EXPECT_EQ(cleared.objectNumber, 5u);
}

TEST(Cache, LoadedEntriesStopAtTheLimit)
{
    oCacheManager cache;
    for (uint32_t i = 0; i < 512; ++i)
        ASSERT_TRUE(cache.insertItem(key(100, i), image('a'), false));
    d_Binary *refused = image('b');
    EXPECT_FALSE(cache.insertItem(key(100, 512), refused, false));
    delete refused;
    EXPECT_EQ(cache.getTotal(), 512u);
    EXPECT_EQ(cache[key(100, 512)], nullptr);
}

TEST(Cache, PermanentEntryEvictsTheSmallestLoadedKey)
{
    oCacheManager cache;
    // With a limit of 3, the permanent insert evicts key(100, 256), the smallest loaded key in
    // byte order, rather than 255. The next two evict the remaining loaded entries, and a fourth
    // permanent entry is refused.
    cache.setSize(3);
    cache.insertItem(key(100, 255), image('a'), false);
    cache.insertItem(key(100, 256), image('b'), false);
    cache.insertItem(key(101, 0), image('c'), false);
    ASSERT_TRUE(cache.insertItem(key(200, 0), image('p'), true));
    EXPECT_EQ(cache.getTotal(), 3u);
    EXPECT_EQ(cache[key(100, 256)], nullptr);
    EXPECT_NE(cache[key(100, 255)], nullptr);
    ASSERT_TRUE(cache.insertItem(key(201, 0), image('q'), true));
    ASSERT_TRUE(cache.insertItem(key(202, 0), image('r'), true));
    d_Binary *refused = image('s');
    EXPECT_FALSE(cache.insertItem(key(203, 0), refused, true));
    delete refused;
    EXPECT_EQ(cache.getPermanentCount(), 3u);
    EXPECT_EQ(cache.getLoadedCount(), 0u);
}

TEST(Cache, KeyInBothMapsAnswersTheLoadedEntryFirst)
{
    oCacheManager cache;
    cache.insertItem(key(100, 1), image('p'), true);
    // One key may be held both as permanent and as loaded; lookups and removeItem take the loaded
    // entry first. A null image is accepted and counts in the total, though a lookup of it answers
    // null.
    cache.insertItem(key(100, 1), image('l'), false);
    EXPECT_EQ(*cache[key(100, 1)]->getData(), 'l');
    EXPECT_TRUE(cache.removeItem(key(100, 1)));
    EXPECT_EQ(*cache[key(100, 1)]->getData(), 'p');
    EXPECT_TRUE(cache.removeItem(key(100, 1)));
    EXPECT_EQ(cache[key(100, 1)], nullptr);
    EXPECT_FALSE(cache.removeItem(key(100, 1)));
    EXPECT_TRUE(cache.insertItem(key(100, 1), nullptr, true));
    EXPECT_EQ(cache[key(100, 1)], nullptr);
    EXPECT_EQ(cache.getTotal(), 1u);
}

TEST(Cache, LoweringTheLimitEvictsNothingHeld)
{
    oCacheManager cache;
    cache.insertItem(key(100, 1), image('a'), false);
    cache.insertItem(key(100, 2), image('b'), false);
    // Lowering the limit below the two entries held evicts neither. A loaded insert is then
    // refused, while a permanent one evicts a loaded entry, so the total stays at 2.
    cache.setSize(1);
    EXPECT_EQ(cache.getTotal(), 2u);
    d_Binary *refused = image('c');
    EXPECT_FALSE(cache.insertItem(key(100, 3), refused, false));
    delete refused;
    EXPECT_TRUE(cache.insertItem(key(100, 4), image('d'), true));
    EXPECT_EQ(cache.getTotal(), 2u);
}

TEST(Cache, AnEntryIsFoundExactlyWhileItIsHeld)
{
    // Keys close together and far apart, of two classes, held, evicted, removed and cleared.
    oCacheManager cache;
    // The set mirrors the cache. Class 102 sorts after classes 100 and 101, so held.begin() is the
    // smallest loaded key, the one each permanent insert evicts; numbers 4099 apart spread the
    // keys widely.
    cache.setSize(64);
    std::set<oObjectId> held;
    for (uint32_t i = 0; i < 64; ++i) {
        oObjectId loaded = key(uint16_t(100 + i % 2), i * 4099);
        ASSERT_TRUE(cache.insertItem(loaded, image('l'), false));
        held.insert(loaded);
    }
    for (uint32_t i = 0; i < 8; ++i) {
        ASSERT_TRUE(cache.insertItem(key(102, i), image('p'), true));
        held.erase(held.begin());
        held.insert(key(102, i));
    }
    for (uint32_t i = 8; i < 64; i += 3) {
        oObjectId removed = key(uint16_t(100 + i % 2), i * 4099);
        // removeItem answers true exactly when the model still held the key, that is when no
        // permanent insert had evicted it.
        EXPECT_EQ(cache.removeItem(removed), held.erase(removed) == 1);
    }
    // Each loaded, permanent and unused nearby key must be found exactly when the model holds it.
    for (uint32_t i = 0; i < 64; ++i)
        for (oObjectId asked : {key(uint16_t(100 + i % 2), i * 4099), key(102, i), key(100, i)})
            EXPECT_EQ(cache[asked] != nullptr, held.count(asked) == 1) << asked.classId << " " << asked.objectNumber;
    // After clear nothing is found, and the cache still accepts new entries.
    cache.clear();
    EXPECT_EQ(cache[key(102, 0)], nullptr);
    ASSERT_TRUE(cache.insertItem(key(102, 0), image('a'), false));
    EXPECT_NE(cache[key(102, 0)], nullptr);
}

} // namespace
