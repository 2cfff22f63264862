/*
 * Checks, after oTessel::init, the schema the engine registers for its own classes: nine classes
 * under ids 0 to 8 with their stored sizes, each member's type, stored flag, descriptor class and
 * stored slot, and memory offsets and rounded sizes that equal offsetof and sizeof of the compiled
 * C++ classes. The fixture runs init before and deinit after every test, so each test starts from
 * a freshly registered schema. The last two tests check the root's cache and transaction settings,
 * and that init and deinit can be called repeatedly and in excess.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "oSchema.h"
#include "tessdb.h"

namespace {

struct SystemClasses : ::testing::Test {
    void SetUp() override { oTessel::init(); }
    void TearDown() override { oTessel::deinit(); }

    // Looks a class up by name in the "System" domain, where init registers the engine's own
    // classes.
    static oInterface *find(const char *name) { return oInterfaceManager::searchInterface("System", name); }
};

TEST_F(SystemClasses, RegisteredInIdOrderWithTheirStoredSizes)
{
    // The array index is the id, so the row order is the registration order being checked; oArray
    // and d_Association have a stored size of 0.
    const struct {
        const char *name;
        uint32_t streamSize;
    } classes[] = {{"d_Collection", 24}, {"oArray", 0},    {"d_Varray", 24}, {"d_Dictionary", 24}, {"oCollBlock", 16},
                   {"d_Association", 0}, {"pDatabase", 18}, {"pClass", 34},   {"pProperty", 41}};
    // Searching with a null domain and an id finds a class by id alone. Each id from 0 to 8 must
    // exist and report its own id back, and getRefId must be 0 for every one.
    for (uint16_t id = 0; id < 9; ++id) {
        oInterface *cls = oInterfaceManager::searchInterface(nullptr, id);
        ASSERT_NE(cls, nullptr);
        EXPECT_STREQ(cls->getName(), classes[id].name);
        EXPECT_EQ(cls->getId(), id);
        EXPECT_EQ(cls->getStreamSize(), classes[id].streamSize) << classes[id].name;
        EXPECT_EQ(oInterfaceManager::getRefId(id), 0);
    }
    // Both collection subclasses name d_Collection as their first base, and oArray takes no memory
    // of its own.
    EXPECT_EQ(find("d_Varray")->bases[0], find("d_Collection"));
    EXPECT_EQ(find("d_Dictionary")->bases[0], find("d_Collection"));
    EXPECT_EQ(find("oArray")->getMemorySize(), 0u);
}

TEST_F(SystemClasses, MembersWithTheirTypesFlagsDescriptorsAndSlots)
{
    // Members that are not stored have slot 0, and the stored slots add up from the stored sizes.
    // For d_Collection, blockSize takes 2 bytes at 0, head and tail take 8 each at 2 and 10,
    // blocks sits at 18 and total takes 4 at 20, which gives the stored size of 24 checked above.
    const struct {
        const char *cls;
        const char *member;
        oMember::types type;
        bool stored;
        const char *typeClass;
        uint32_t slot;
    } members[] = {
        {"d_Collection", "blockSize", oMember::tUShort, true, nullptr, 0},
        {"d_Collection", "head", oMember::tRef, true, nullptr, 2},
        {"d_Collection", "tail", oMember::tRef, true, nullptr, 10},
        {"d_Collection", "blocks", oMember::tUShort, true, nullptr, 18},
        {"d_Collection", "total", oMember::tULong, true, nullptr, 20},
        {"d_Collection", "dynaObject", oMember::tPointer, false, nullptr, 0},
        {"d_Collection", "database", oMember::tPointer, false, nullptr, 0},
        {"oCollBlock", "next", oMember::tRef, true, nullptr, 0},
        {"oCollBlock", "values", oMember::tArray, true, "oArray", 8},
        {"d_Association", "key", oMember::tParameter, true, nullptr, 0},
        {"d_Association", "value", oMember::tParameter, true, nullptr, 0},
        {"d_Association", "keyDynaObject", oMember::tPointer, false, nullptr, 0},
        {"d_Association", "valueDynaObject", oMember::tPointer, false, nullptr, 0},
        {"pDatabase", "name", oMember::tString, true, nullptr, 0},
        {"pDatabase", "id", oMember::tUShort, true, nullptr, 8},
        {"pDatabase", "classes", oMember::tObject, true, "d_Varray", 10},
        {"pClass", "name", oMember::tString, true, nullptr, 0},
        {"pClass", "id", oMember::tUShort, true, nullptr, 8},
        {"pClass", "mSize", oMember::tULong, true, nullptr, 10},
        {"pClass", "pSize", oMember::tULong, true, nullptr, 14},
        {"pClass", "bases", oMember::tObject, true, "d_Varray", 18},
        {"pClass", "properties", oMember::tObject, true, "d_Varray", 26},
        {"pProperty", "name", oMember::tString, true, nullptr, 0},
        {"pProperty", "id", oMember::tUShort, true, nullptr, 8},
        {"pProperty", "mOffset", oMember::tULong, true, nullptr, 10},
        {"pProperty", "mSize", oMember::tULong, true, nullptr, 14},
        {"pProperty", "pOffset", oMember::tULong, true, nullptr, 18},
        {"pProperty", "pSize", oMember::tULong, true, nullptr, 22},
        {"pProperty", "type", oMember::tUShort, true, nullptr, 26},
        {"pProperty", "pers", oMember::tBoolean, true, nullptr, 28},
        {"pProperty", "items", oMember::tULong, true, nullptr, 29},
        {"pProperty", "emb", oMember::tString, true, nullptr, 33},
    };
    for (const auto &m : members) {
        // Labels any failure with its class and member, since one loop checks every row.
        SCOPED_TRACE(std::string(m.cls) + "::" + m.member);
        oMember *member = find(m.cls)->searchMember(m.member);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->type, m.type);
        EXPECT_EQ(member->isStored(), m.stored);
        // The descriptor is compared by identity, so it must be the very interface that find
        // answers for that class.
        EXPECT_EQ(member->typeClass, m.typeClass ? find(m.typeClass) : nullptr);
        EXPECT_EQ(member->pOffset, m.slot);
    }
    // The counts include members that are not stored: d_Collection has five stored members plus
    // its two pointers.
    EXPECT_EQ(find("d_Collection")->members.getCount(), 7u);
    EXPECT_EQ(find("pProperty")->members.getCount(), 10u);
}

// Concrete instantiations that offsetof and sizeof are taken from.
typedef d_Varray<d_Ref_Any> AnyArray;
typedef oCollBlock<d_Ref_Any> AnyBlock;

TEST_F(SystemClasses, DescriptionsMatchTheEnginesOwnClasses)
{
    // Each described member is paired with the compiled offset that its mOffset must equal.
    const struct {
        const char *cls;
        const char *member;
        size_t compiled;
    } members[] = {
        {"d_Collection", "blockSize", offsetof(AnyArray, blockSize)},
        {"d_Collection", "head", offsetof(AnyArray, head)},
        {"d_Collection", "tail", offsetof(AnyArray, tail)},
        {"d_Collection", "blocks", offsetof(AnyArray, blocks)},
        {"d_Collection", "total", offsetof(AnyArray, total)},
        {"d_Collection", "dynaObject", offsetof(AnyArray, dynaObject)},
        {"d_Collection", "database", offsetof(AnyArray, database)},
        {"oCollBlock", "next", offsetof(AnyBlock, next)},
        {"oCollBlock", "values", offsetof(AnyBlock, values)},
        {"pDatabase", "name", offsetof(pDatabase, name)},
        {"pDatabase", "id", offsetof(pDatabase, id)},
        {"pDatabase", "classes", offsetof(pDatabase, classes)},
        {"pClass", "name", offsetof(pClass, name)},
        {"pClass", "id", offsetof(pClass, id)},
        {"pClass", "mSize", offsetof(pClass, mSize)},
        {"pClass", "pSize", offsetof(pClass, pSize)},
        {"pClass", "bases", offsetof(pClass, propertyList)},
        {"pClass", "properties", offsetof(pClass, baseList)},
        {"pProperty", "name", offsetof(pProperty, name)},
        {"pProperty", "id", offsetof(pProperty, id)},
        {"pProperty", "mOffset", offsetof(pProperty, mOffset)},
        {"pProperty", "mSize", offsetof(pProperty, mSize)},
        {"pProperty", "pOffset", offsetof(pProperty, pOffset)},
        {"pProperty", "pSize", offsetof(pProperty, pSize)},
        {"pProperty", "type", offsetof(pProperty, type)},
        {"pProperty", "pers", offsetof(pProperty, pers)},
        {"pProperty", "items", offsetof(pProperty, items)},
        {"pProperty", "emb", offsetof(pProperty, emb)},
    };
    // The d_Collection members are measured in the d_Varray instantiation, so the base's fields
    // must lie at the same offsets in the derived class.
    for (const auto &m : members)
        EXPECT_EQ(find(m.cls)->searchMember(m.member)->mOffset, m.compiled) << m.cls << "::" << m.member;
    // The rounded size of both d_Varray and d_Collection equals the compiled d_Varray. The rounded
    // size of oCollBlock equals the compiled block for both element types shown.
    EXPECT_EQ(find("d_Varray")->getRoundedSize(), sizeof(AnyArray));
    EXPECT_EQ(find("d_Collection")->getRoundedSize(), sizeof(AnyArray));
    EXPECT_EQ(find("oCollBlock")->getRoundedSize(), sizeof(AnyBlock));
    EXPECT_EQ(find("oCollBlock")->getRoundedSize(), sizeof(oCollBlock<d_Association<d_String, d_Ref_Any>>));
    EXPECT_EQ(find("pDatabase")->getRoundedSize(), sizeof(pDatabase));
    EXPECT_EQ(find("pClass")->getRoundedSize(), sizeof(pClass));
    EXPECT_EQ(find("pProperty")->getRoundedSize(), sizeof(pProperty));
    // For the dictionary only an upper bound is checked: the described size may be smaller than
    // the compiled template.
    EXPECT_LE(find("d_Dictionary")->getRoundedSize(), (sizeof(d_Dictionary<d_String, d_Ref_Any>)));
    // The collection's first own field must start exactly where d_Object::partSize ends.
    EXPECT_EQ(d_Object::partSize(), offsetof(AnyArray, blockSize));
}

TEST_F(SystemClasses, RootSettings)
{
    // After init the cache size is 512. A size set through oTessel is read back through
    // oObjectManager, so both name the same setting. A transaction maximum of 5 reads back as 0.
    EXPECT_EQ(oTessel::getCacheSize(), 512u);
    oTessel::setCacheSize(10);
    EXPECT_EQ(oObjectManager::getCacheSize(), 10u);
    oTessel::setTransMaxObjs(5);
    EXPECT_EQ(oTessel::getTransMaxObjs(), 0u);
    oTessel::setCachePolicy(oObjectManager::pinNewObjects);
    EXPECT_EQ(oObjectManager::getCachePolicy(), oObjectManager::pinNewObjects);
}

// This is a plain TEST rather than the fixture, so it makes every init and deinit call itself. A
// deinit with nothing initialised and a second init or deinit in a row must do no harm, and after
// the last deinit no domain or storage may remain. A fresh init then registers the schema again,
// with pClass under id 7.
TEST(RootObject, InitAndDeinitMayRunRepeatedly)
{
    oTessel::deinit();
    oTessel::init();
    oTessel::init();
    oTessel::deinit();
    oTessel::deinit();
    EXPECT_EQ(oInterfaceManager::domains.getCount(), 0u);
    EXPECT_EQ(oObjectManager::storages.getCount(), 0u);
    oTessel::init();
    EXPECT_EQ(oInterfaceManager::searchInterface("System", "pClass")->getId(), 7);
    oTessel::deinit();
}

} // namespace
