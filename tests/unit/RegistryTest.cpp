/*
 * Checks that the engine's class registry lays out and finds classes the way the compiler and
 * schema compiler do. Each Registry test builds oClass descriptions with addProperty and registers
 * them with registerInterface in the "layout" domain. It then reads back member offsets, stored
 * slots, sizes and ids through oInterfaceManager. Other tests cover registry behaviour on its own:
 * reference-table numbers, lookup fallback to "System", duplicate names, a second init, type-name
 * parsing, descriptor resolution and the clearing of mangled type names. A derived class can only
 * be described after its base is registered, because the base is looked up by name.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tessdb.h"

namespace {

// Compiled classes whose layout the engine's rule must reproduce member by member.
class CharShort : public d_Object {
public:
    d_Char c;
    d_Short s;
};
class ShortCharLong : public d_Object {
public:
    d_Short s;
    d_Char c;
    d_Long l;
};
class CharDouble : public d_Object {
public:
    d_Char c;
    d_Double d;
    d_Octet o;
};
class Texts : public d_Object {
public:
    d_Boolean flag;
    d_String first;
    d_String second;
    d_UShort tail;
};
class References : public d_Object {
public:
    d_Short s;
    d_Ref<Texts> one;
    d_Ref_Any any;
    d_Float f;
};
class Embedding : public d_Object {
public:
    d_Char c;
    CharShort inner;
    d_Varray<d_Ref<References>> list;
    d_ULong u;
};
class Base : public d_Object {
public:
    d_Double d;
    d_Short s;
};
// Derived's first member is placed in Base's tail padding, which the engine's layout rule must
// reproduce (checked after the size loop).
class Derived : public Base {
public:
    d_Char c;
    d_Long l;
};
class Deeper : public Derived {
public:
    d_Short z;
};

// Every fixture test runs between an init in SetUp and a deinit in TearDown.
struct Registry : ::testing::Test {
    void SetUp() override { oTessel::init(); }
    void TearDown() override { oTessel::deinit(); }

    static oClass *persistent(const char *name)
    {
        oClass *cls = new oClass(name);
        cls->makePersistent();
        return cls;
    }
    // ASSERT_TRUE inside a void helper returns only from the helper, so a refused property lets
    // the test go on and fail later on the missing member.
    static void add(oClass *cls, const char *member, oMember::types type, const char *descriptor = "")
    {
        ASSERT_TRUE(cls->addProperty(member, type, oMember::stored, d_String(descriptor)));
    }
    static void put(oClass *cls)
    {
        ASSERT_TRUE(oInterfaceManager::registerInterface("layout", cls));
    }
    // 0xFFFFFFFF stands for a class or member not found, so the comparison fails with a message
    // instead of dereferencing null.
    static uint32_t offsetOf(const char *cls, const char *member)
    {
        oInterface *found = oInterfaceManager::searchInterface("layout", cls);
        oMember *m = found ? found->searchMember(member) : nullptr;
        return m ? m->mOffset : 0xFFFFFFFF;
    }
    static uint32_t sizeOf(const char *cls) { return oInterfaceManager::searchInterface("layout", cls)->getRoundedSize(); }
};

// The descriptions of the compiled classes above, as the schema compiler would register them.
struct MemberSpec {
    const char *name;
    oMember::types type;
    const char *descriptor;
};
struct ClassSpec {
    const char *name;
    const char *base; // null: a persistent class of its own
    std::vector<MemberSpec> members;
};

// Order matters. CharShort and Texts come before the classes whose descriptors name them, and
// Base, Derived, Deeper come in chain order because each base is searched for in "layout" when its
// subclass is built.
const ClassSpec layoutClasses[] = {
    {"CharShort", nullptr, {{"c", oMember::tChar, ""}, {"s", oMember::tShort, ""}}},
    {"ShortCharLong", nullptr, {{"s", oMember::tShort, ""}, {"c", oMember::tChar, ""}, {"l", oMember::tLong, ""}}},
    {"CharDouble", nullptr, {{"c", oMember::tChar, ""}, {"d", oMember::tDouble, ""}, {"o", oMember::tOctet, ""}}},
    {"Texts",
     nullptr,
     {{"flag", oMember::tBoolean, ""},
      {"first", oMember::tString, ""},
      {"second", oMember::tString, ""},
      {"tail", oMember::tUShort, ""}}},
    {"References",
     nullptr,
     {{"s", oMember::tShort, ""},
      {"one", oMember::tRef, "layout::Texts"},
      {"any", oMember::tRef, ""},
      {"f", oMember::tFloat, ""}}},
    {"Embedding",
     nullptr,
     {{"c", oMember::tChar, ""},
      {"inner", oMember::tObject, "layout::CharShort"},
      {"list", oMember::tObject, "System::d_Varray"},
      {"u", oMember::tULong, ""}}},
    {"Base", nullptr, {{"d", oMember::tDouble, ""}, {"s", oMember::tShort, ""}}},
    {"Derived", "Base", {{"c", oMember::tChar, ""}, {"l", oMember::tLong, ""}}},
    {"Deeper", "Derived", {{"z", oMember::tShort, ""}}},
};

TEST_F(Registry, EngineLayoutEqualsTheCompilersLayout)
{
    for (const ClassSpec &spec : layoutClasses) {
        // Classes without a base are made persistent here; derived ones are created plain and
        // attached to their registered base.
        oClass *cls = spec.base ? new oClass(spec.name) : persistent(spec.name);
        if (spec.base)
            cls->addBase(oInterfaceManager::searchInterface("layout", spec.base));
        for (const MemberSpec &member : spec.members)
            add(cls, member.name, member.type, member.descriptor);
        put(cls);
    }

    const struct {
        const char *cls;
        const char *member;
        size_t compiled;
    } members[] = {
        {"CharShort", "c", offsetof(CharShort, c)},         {"CharShort", "s", offsetof(CharShort, s)},
        {"ShortCharLong", "s", offsetof(ShortCharLong, s)}, {"ShortCharLong", "c", offsetof(ShortCharLong, c)},
        {"ShortCharLong", "l", offsetof(ShortCharLong, l)}, {"CharDouble", "c", offsetof(CharDouble, c)},
        {"CharDouble", "d", offsetof(CharDouble, d)},       {"CharDouble", "o", offsetof(CharDouble, o)},
        {"Texts", "flag", offsetof(Texts, flag)},           {"Texts", "first", offsetof(Texts, first)},
        {"Texts", "second", offsetof(Texts, second)},       {"Texts", "tail", offsetof(Texts, tail)},
        {"References", "s", offsetof(References, s)},       {"References", "one", offsetof(References, one)},
        {"References", "any", offsetof(References, any)},   {"References", "f", offsetof(References, f)},
        {"Embedding", "c", offsetof(Embedding, c)},         {"Embedding", "inner", offsetof(Embedding, inner)},
        {"Embedding", "list", offsetof(Embedding, list)},   {"Embedding", "u", offsetof(Embedding, u)},
        {"Base", "d", offsetof(Base, d)},                   {"Base", "s", offsetof(Base, s)},
        {"Derived", "c", offsetof(Derived, c)},             {"Derived", "l", offsetof(Derived, l)},
        {"Deeper", "z", offsetof(Deeper, z)},               {"Deeper", "d", offsetof(Deeper, d)},
    };
    // The Deeper "d" row checks a member inherited two levels up, reached through the base chain.
    for (const auto &m : members)
        EXPECT_EQ(offsetOf(m.cls, m.member), m.compiled) << m.cls << "::" << m.member;

    const struct {
        const char *cls;
        size_t compiled;
    } sizes[] = {{"CharShort", sizeof(CharShort)},   {"ShortCharLong", sizeof(ShortCharLong)},
                 {"CharDouble", sizeof(CharDouble)}, {"Texts", sizeof(Texts)},
                 {"References", sizeof(References)}, {"Embedding", sizeof(Embedding)},
                 {"Base", sizeof(Base)},             {"Derived", sizeof(Derived)},
                 {"Deeper", sizeof(Deeper)}};
    for (const auto &s : sizes)
        EXPECT_EQ(sizeOf(s.cls), s.compiled) << s.cls;
    // The derived class's first member sits in its base's tail padding.
    EXPECT_LT(offsetOf("Derived", "c"), sizeof(Base));
}

// Stored slots follow declaration order with no padding. c takes 0 (1 byte), s takes 1 (2 bytes),
// l takes 3 (4 bytes), the unstored member gets slot 0 and size 0, and last takes 7 (8 bytes), so
// the stream size is 1+2+4+8 = 15.
TEST_F(Registry, StoredSlotsArePackedWithoutAlignment)
{
    oClass *cls = persistent("Packed");
    add(cls, "c", oMember::tChar);
    add(cls, "s", oMember::tShort);
    add(cls, "l", oMember::tLong);
    ASSERT_TRUE(cls->addProperty("transient", oMember::tLong, oMember::notStored, d_String("")));
    add(cls, "last", oMember::tDouble);
    put(cls);
    const char *names[] = {"c", "s", "l", "transient", "last"};
    const uint32_t slots[] = {0, 1, 3, 0, 7};
    const uint32_t slotSizes[] = {1, 2, 4, 0, 8};
    for (int i = 0; i < 5; ++i) {
        oMember *m = cls->searchMember(names[i]);
        EXPECT_EQ(m->pOffset, slots[i]) << names[i];
        EXPECT_EQ(m->pSize, slotSizes[i]) << names[i];
    }
    EXPECT_EQ(cls->getStreamSize(), 15u);
    // The member that is not stored still takes memory.
    EXPECT_EQ(cls->searchMember("transient")->mSize, 4u);
    EXPECT_GT(cls->searchMember("last")->mOffset, cls->searchMember("transient")->mOffset);
}

// A descriptor naming no registered class leaves the member without a class and memory size, yet
// it still gets an 8-byte stored slot and a d_Object-aligned offset.
TEST_F(Registry, UnknownEmbeddedClassHasNoMemorySizeAndAnEightByteSlot)
{
    oClass *cls = persistent("Odd");
    add(cls, "c", oMember::tChar);
    add(cls, "ghost", oMember::tObject, "layout::Nowhere");
    put(cls);
    oMember *ghost = cls->searchMember("ghost");
    EXPECT_EQ(ghost->mSize, 0u);
    EXPECT_EQ(ghost->typeClass, nullptr);
    EXPECT_EQ(ghost->pSize, 8u);
    EXPECT_EQ(ghost->mOffset % alignof(d_Object), 0u);
}

// Ids below 100 share table 0; a user id maps to id minus 99, so 100 gives 1 and 356 gives 257.
TEST_F(Registry, RefIdsSplitSystemAndUserClasses)
{
    const uint16_t ids[] = {0, 8, 99, 100, 101, 356};
    const uint16_t tables[] = {0, 0, 0, 1, 2, 257};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(oInterfaceManager::getRefId(ids[i]), tables[i]) << ids[i];
}

// The three classes put here get ids 100, 101 and 102, so 103 finds nothing. Searching through
// "layout" also reaches System classes (ids 2 and 5), though System id 9 is absent. An unknown
// domain finds nothing, and System never sees user classes. A null domain searches System only.
TEST_F(Registry, LookupsFallBackToSystemOnlyThroughAKnownDomain)
{
    put(persistent("Own"));
    put(persistent("Second"));
    put(persistent("Third"));
    oDomain *layout = oInterfaceManager::searchDomain("layout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(oInterfaceManager::searchInterface("System", "d_Varray")->getId(), 2);
    EXPECT_EQ(oInterfaceManager::searchInterface("layout", "d_Varray")->getId(), 2);
    EXPECT_EQ(oInterfaceManager::searchInterface("nowhere", "d_Varray"), nullptr);
    EXPECT_EQ(oInterfaceManager::searchInterface("System", "Own"), nullptr);
    EXPECT_EQ(oInterfaceManager::searchInterface(layout, uint16_t(5))->getName(), std::string("d_Association"));
    EXPECT_EQ(oInterfaceManager::searchInterface(layout, uint16_t(102))->getName(), std::string("Third"));
    EXPECT_EQ(oInterfaceManager::searchInterface(layout, uint16_t(103)), nullptr);
    EXPECT_EQ(oInterfaceManager::searchInterface(layout, uint16_t(9)), nullptr);
    EXPECT_EQ(oInterfaceManager::searchInterface(static_cast<oDomain *>(nullptr), "pClass")->getId(), 7);
    EXPECT_EQ(oInterfaceManager::searchInterface(static_cast<oDomain *>(nullptr), uint16_t(100)), nullptr);
}

// Creating a domain name twice yields two domains, but lookups by name answer the first. Two
// classes named "Same" get consecutive ids, and lookup answers the one registered first.
TEST_F(Registry, DuplicateNamesAnswerTheFirst)
{
    oDomain *first = oInterfaceManager::createDomain("twice", 100);
    oDomain *second = oInterfaceManager::createDomain("twice", 100);
    EXPECT_NE(first, second);
    EXPECT_EQ(oInterfaceManager::searchDomain("twice"), first);
    oClass *a = persistent("Same");
    oClass *b = persistent("Same");
    put(a);
    put(b);
    EXPECT_EQ(a->getId(), 100);
    EXPECT_EQ(b->getId(), 101);
    EXPECT_EQ(oInterfaceManager::searchInterface("layout", "Same"), a);
}

// A second init without deinit leaves the original System interfaces answering and adds no domain.
// System holds 18 interfaces, and the one at index 11 has id 11.
TEST_F(Registry, RepeatedInitKeepsTheFirstRegistrationsAnswering)
{
    oInterface *varray = oInterfaceManager::searchInterface("System", "d_Varray");
    oTessel::init();
    EXPECT_EQ(oInterfaceManager::searchInterface("System", "d_Varray"), varray);
    EXPECT_EQ(oInterfaceManager::searchInterface(nullptr, uint16_t(2)), varray);
    EXPECT_EQ(oInterfaceManager::domains.getCount(), 2u);
    EXPECT_EQ(oInterfaceManager::domains[0]->getCount(), 18u);
    EXPECT_EQ(oInterfaceManager::domains[0]->getInterface(11)->getId(), 11);
}

// Matching is case-sensitive and falls back to tObject for anything unknown or empty. Any name
// starting with "d_Ref" counts as a reference ("d_Refuge"), while "d_String" must match exactly
// ("d_Strings" is tObject), and the plain "string" is accepted too.
TEST(RegistryTypes, ParseTypeNames)
{
    const struct {
        const char *name;
        oMember::types type;
    } cases[] = {{"d_Short", oMember::tShort},    {"d_UShort", oMember::tUShort}, {"d_Long", oMember::tLong},
                 {"d_ULong", oMember::tULong},    {"d_Float", oMember::tFloat},   {"d_Double", oMember::tDouble},
                 {"d_Char", oMember::tChar},      {"d_Octet", oMember::tOctet},   {"d_Boolean", oMember::tBoolean},
                 {"d_String", oMember::tString},  {"string", oMember::tString},   {"String", oMember::tObject},
                 {"d_Ref_Any", oMember::tRef},    {"d_Refuge", oMember::tRef},    {"d_Binary", oMember::tBinary},
                 {"d_short", oMember::tObject},   {"", oMember::tObject},         {"d_Strings", oMember::tObject}};
    for (const auto &c : cases)
        EXPECT_EQ(oMember::parseType(c.name), c.type) << '"' << c.name << '"';
}

// A descriptor needs a known domain and a class name separated by one or more colons. Extra colons
// between them are tolerated and anything after the name is ignored, while a missing domain,
// missing name or no separator gives null.
TEST_F(Registry, DescriptorsNameAClassByDomainAndName)
{
    oInterface *array = oInterfaceManager::searchInterface("System", "oArray");
    const struct {
        const char *descriptor;
        oInterface *expected;
    } cases[] = {{"", nullptr},
                 {"oArray", nullptr},
                 {"System::oArray", array},
                 {"System:oArray", array},
                 {"System:::oArray", array},
                 {":oArray", nullptr},
                 {"System::", nullptr},
                 {"nowhere::oArray", nullptr},
                 {"System::oArray::more", array}};
    for (const auto &c : cases)
        EXPECT_EQ(oClass::resolveDescriptor(d_String(c.descriptor)), c.expected) << '"' << c.descriptor << '"';
}

// Both mangling styles are read. The template form with t…Z and the I…E form answer the template
// name, and a nested N…E name answers its last component. The one-letter codes i and t map to
// d_Long and d_UShort, and a pointer type P answers an empty name.
TEST(RegistryTypes, ClearTypeNamesOfEveryEncoding)
{
    const struct {
        const char *encoded;
        const char *plain;
    } cases[] = {{"t5d_Ref1Z7Invoice", "d_Ref"},
                 {"7Invoice", "Invoice"},
                 {"t12d_Dictionary2Z8d_StringZ9d_Ref_Any", "d_Dictionary"},
                 {"10oInterface", "oInterface"},
                 {"P10oInterface", ""},
                 {"5d_RefI7InvoiceE", "d_Ref"},
                 {"N2ns7InvoiceE", "Invoice"},
                 {"i", "d_Long"},
                 {"t", "d_UShort"},
                 {"99Short", "Short"},
                 {"", ""}};
    for (const auto &c : cases) {
        d_String out(64, 64);
        oDynaObject::getClearTypeName(c.encoded, out);
        EXPECT_STREQ(out.c_str(), c.plain) << c.encoded;
    }
    // out is static so the pointer returned from the lambda still points at live text when
    // EXPECT_STREQ reads it.
    EXPECT_STREQ([] {
        static d_String out(64, 64);
        oDynaObject::getClearTypeName(typeid(d_Ref<Texts>).name(), out);
        return out.c_str();
    }(), "d_Ref");
    // The length prefix 150 exceeds the buffer's 64, and the output still holds all 150
    // characters.
    std::string longName = std::to_string(150) + std::string(150, 'x');
    d_String out(64, 64);
    oDynaObject::getClearTypeName(longName.c_str(), out);
    EXPECT_EQ(out.length(), 150u);
}

// An oDynaObject built from a typeid name takes its member type from that name. A reference
// carries no class, while d_Association resolves to the System class of that name.
TEST_F(Registry, ElementDescriptorsOfTheEnginesContainers)
{
    oDynaObject reference(typeid(d_Ref<Texts>).name(), nullptr);
    EXPECT_EQ(reference.type, oMember::tRef);
    EXPECT_EQ(reference.typeClass, nullptr);
    oDynaObject text(typeid(d_String).name(), nullptr);
    EXPECT_EQ(text.type, oMember::tString);
    oDynaObject pair(typeid(d_Association<d_String, d_Ref_Any>).name(), nullptr);
    EXPECT_EQ(pair.type, oMember::tObject);
    EXPECT_EQ(pair.typeClass, oInterfaceManager::searchInterface("System", "d_Association"));
    oDynaObject number(typeid(d_Long).name(), nullptr);
    EXPECT_EQ(number.type, oMember::tLong);
}

} // namespace
