/*
 * Checks that a persistent class described by oClass properties writes a Sample object into an
 * exact record layout and reads it back. SetUp registers six stored properties in member order.
 * expected() builds the record bytes by hand. The tests compare toStream output with it, parse it
 * with fromStream, check empty and null values, and feed damaged copies that must be refused. Each
 * test releases the association's key and value descriptors before its Sample goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tessdb.h"

namespace {

// A class with two strings, a reference, an embedded array and an association, then a short.
class Sample : public d_Object {
public:
    d_String first;
    d_String second;
    d_Ref_Any reference;
    oArray<d_Ref_Any> references{4, -1};
    d_Short tail;
    d_Association<d_String, d_Ref_Any> pair;
};

std::string bytes(const d_Binary &record)
{
    return std::string(record.getData(), record.getLength());
}

template <class T> std::string raw(T value)
{
    // Copies the value's bytes in host byte order, so the hand-built images use the same order as
    // the host.
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

std::string u32(uint32_t value)
{
    return raw(value);
}

std::string oid(uint16_t classId, uint32_t number)
{
    // Builds an eight-byte identifier: two leading bytes, then a 16-bit class id, then a 32-bit
    // number.
    return std::string("\x01\x00", 2) + raw(classId) + raw(number);
}

struct RecordTest : ::testing::Test {
    void SetUp() override
    {
        // Properties are added in declaration order, and the fixed slot area follows that order.
        oTessel::init();
        cls = new oClass("Sample");
        cls->makePersistent();
        cls->addProperty("first", oMember::tString, oMember::stored, d_String(""));
        cls->addProperty("second", oMember::tString, oMember::stored, d_String(""));
        cls->addProperty("reference", oMember::tRef, oMember::stored, d_String(""));
        cls->addProperty("references", oMember::tArray, oMember::stored, d_String("System::oArray"));
        cls->addProperty("tail", oMember::tShort, oMember::stored, d_String(""));
        cls->addProperty("pair", oMember::tObject, oMember::stored, d_String("System::d_Association"));
        oInterfaceManager::registerInterface("records", cls);
    }
    void TearDown() override { oTessel::deinit(); }

    // The sample's record: 42 bytes of slots, then the blocks in member order.
    std::string expected() const
    {
        // Each array entry and the association's key and value carry a length prefix. That is
        // u32(8) before each 8-byte identifier and u32(4) before "key" with its terminator, so
        // entries is 24 bytes and pair is 20.
        std::string entries = u32(8) + oid(100, 1) + u32(8) + oid(101, 2);
        std::string pair = u32(4) + std::string("key", 4) + u32(8) + oid(102, 3);
        // The slots are first (offset 42, length 3), second (45, 4), reference as 8 inline bytes,
        // references (49, 24), tail as 2 bytes, and pair (73, 20). That gives 4+4+4+4+8+4+4+2+4+4
        // = 42. The blocks follow at 42, 45, 49 and 73, and the record ends at 93.
        std::string fixed = u32(42) + u32(3) + u32(45) + u32(4) + oid(100, 5) + u32(49) + u32(24) +
                            raw(d_Short(-2)) + u32(73) + u32(20);
        // Strings are stored with their terminating zero, so "ab" takes 3 bytes.
        return fixed + std::string("ab", 3) + std::string("xyz", 4) + entries + pair;
    }

    void fill(Sample &sample)
    {
        sample.first = "ab";
        sample.second = "xyz";
        sample.reference.setOid(1, 0, 100, 5);
        // The element descriptor is what lets the array write its entries.
        sample.references.setDynaObject(new oDynaObject(typeid(d_Ref_Any).name(), nullptr));
        sample.references.add(d_Ref_Any(oObjectId(1, 0, 100, 1)));
        sample.references.add(d_Ref_Any(oObjectId(1, 0, 101, 2)));
        sample.tail = -2;
        sample.pair.key = "key";
        sample.pair.value.setOid(1, 0, 102, 3);
        // These descriptors are allocated here and freed by releaseDescriptors at the end of each
        // test.
        sample.pair.keyDynaObject = new oDynaObject(typeid(d_String).name(), nullptr);
        sample.pair.valueDynaObject = new oDynaObject(typeid(d_Ref_Any).name(), nullptr);
    }

    oClass *cls = nullptr;
};

TEST_F(RecordTest, WrittenByteForByte)
{
    // This is the 42-byte slot area worked out in expected().
    EXPECT_EQ(cls->getStreamSize(), 42u);
    EXPECT_EQ(cls->searchMember("references")->mOffset, offsetof(Sample, references));
    EXPECT_EQ(cls->searchMember("pair")->mOffset, offsetof(Sample, pair));
    Sample sample;
    fill(sample);
    d_Binary record(256, 64);
    ASSERT_TRUE(sample.toStream(record, cls));
    EXPECT_EQ(bytes(record), expected());
    sample.pair.releaseDescriptors();
}

TEST_F(RecordTest, ReadBackMemberByMember)
{
    Sample sample;
    std::string image = expected();
    d_Binary record(image.data(), uint32_t(image.size()));
    ASSERT_TRUE(sample.fromStream(record, cls));
    EXPECT_STREQ(sample.first.c_str(), "ab");
    // The length of 3 includes the terminator read from the block.
    EXPECT_EQ(sample.first.getLength(), 3u);
    EXPECT_STREQ(sample.second.c_str(), "xyz");
    EXPECT_EQ(sample.reference.oid, oObjectId(1, 0, 100, 5));
    ASSERT_EQ(sample.references.getCount(), 2u);
    EXPECT_EQ(sample.references[1].oid, oObjectId(1, 0, 101, 2));
    // fromStream attaches a reference-typed element descriptor to the array.
    EXPECT_EQ(sample.references.getDynaObject()->type, oMember::tRef);
    EXPECT_EQ(sample.tail, -2);
    EXPECT_STREQ(sample.pair.key.c_str(), "key");
    EXPECT_EQ(sample.pair.value.oid, oObjectId(1, 0, 102, 3));
    sample.pair.releaseDescriptors();
}

TEST_F(RecordTest, EmptyValuesGiveEmptyBlocks)
{
    Sample sample;
    sample.reference.setOid(0, 0, 0, 0);
    sample.tail = 0;
    sample.pair.keyDynaObject = new oDynaObject(typeid(d_String).name(), nullptr);
    sample.pair.valueDynaObject = new oDynaObject(typeid(d_Ref_Any).name(), nullptr);
    d_Binary record(256, 64);
    sample.toStream(record, cls);
    // Unset strings and an array without element descriptor write empty blocks.
    EXPECT_EQ(bytes(record).substr(0, 8), u32(42) + u32(0));
    // Offset 24 is the references slot (4+4+4+4+8). With both strings empty, its block still
    // starts at 42.
    EXPECT_EQ(bytes(record).substr(24, 8), u32(42) + u32(0));
    Sample back;
    ASSERT_TRUE(back.fromStream(record, cls));
    EXPECT_STREQ(back.first.c_str(), "");
    EXPECT_FALSE(back.reference.oid.isSet());
    EXPECT_EQ(back.references.getCount(), 0u);
    EXPECT_FALSE(back.pair.value.oid.isSet());
    sample.pair.releaseDescriptors();
    back.pair.releaseDescriptors();
}

TEST_F(RecordTest, NullReferencesAreStoredAsEightZeroBytesWhateverElseTheyHold)
{
    Sample sample;
    fill(sample);
    // Null, with the other identifier fields left as clearing a reference leaves them.
    sample.reference.setOid(0, 0, 100, 5);
    sample.references.at(1).setOid(0, 0, 101, 2);
    sample.pair.value.setOid(0, 0, 102, 3);
    d_Binary record(256, 64);
    ASSERT_TRUE(sample.toStream(record, cls));
    // The reference slot follows two 8-byte string slots, at 16. The second entry is at 49+4+8+4 =
    // 65, and the pair's value is at 73+4+4+4 = 85.
    std::string nulls = expected();
    for (size_t slot : {16, 65, 85}) // the member's slot, the second array entry, the pair's value
        nulls.replace(slot, 8, std::string(8, '\0'));
    EXPECT_EQ(bytes(record), nulls);
    sample.pair.releaseDescriptors();
}

TEST_F(RecordTest, DamagedRecordsAreRefusedWithoutReadingPastThem)
{
    const std::string image = expected();
    const struct {
        const char *damage;
        size_t at;       // where the bytes are changed (npos: the record is cut instead)
        std::string put; // what they become
        size_t keep;     // how much of the record is kept
    } cases[] = {
        {"cut inside the fixed area", std::string::npos, "", 30},
        {"cut inside the blocks", std::string::npos, "", 60},
        {"string block past the end", 0, u32(200), image.size()},
        {"string length past the end", 4, u32(0xFFFFFFF0u), image.size()},
        {"array entry past its block", 49, u32(100), image.size()},
        {"association key past its block", 73, u32(50), image.size()},
    };
    // Cutting at 30 ends inside the 42-byte slot area, and cutting at 60 ends inside the array
    // block at 49..73. Offset 200 points past the 93-byte record. Adding length 0xFFFFFFF0 to
    // offset 42 wraps to 26 in 32 bits, so that case tests a wrapped sum. Offset 49 is the first
    // entry's prefix, now 100 against a 24-byte block. Offset 73 is the key's prefix, now 50
    // against a 20-byte block.
    for (const auto &c : cases) {
        std::string damaged = image.substr(0, c.keep);
        if (c.at != std::string::npos)
            damaged.replace(c.at, c.put.size(), c.put);
        d_Binary record(damaged.data(), uint32_t(damaged.size()));
        Sample sample;
        EXPECT_FALSE(sample.fromStream(record, cls)) << c.damage;
        // Runs on every pass, whether or not fromStream accepted the record.
        sample.pair.releaseDescriptors();
    }
}

} // namespace
