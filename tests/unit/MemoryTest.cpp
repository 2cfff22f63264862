// Engine memory: the size-class pool on its own (so that the sanitizer build, whose engine takes
// every block from the C heap, still checks it), and the memory manager's blocks of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

#if defined(__linux__)
#include <cerrno>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "MappingFigures.h"
#endif

#include "oMemoryManager.h"
#include "oSlabPool.h"

namespace {

// Fills a block with a pattern of its own, and checks it.
void fill(void *block, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<unsigned char *>(block)[i] = static_cast<unsigned char>(seed * 31 + i);
}

bool holds(const void *block, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const unsigned char *>(block)[i] != static_cast<unsigned char>(seed * 31 + i))
            return false;
    return true;
}

// The alignment that any type of the size may have: the largest power of two that divides the
// size, up to the largest alignment of all.
size_t alignmentFor(size_t size)
{
    size_t alignment = 1;
    while (alignment < alignof(std::max_align_t) && size % (alignment * 2) == 0)
        alignment *= 2;
    return alignment;
}

struct ClassCase {
    size_t asked;
    size_t given;
};

std::ostream &operator<<(std::ostream &out, const ClassCase &c)
{
    return out << c.asked << " bytes";
}

class SlabPoolClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(SlabPoolClass, GivesAlignedBlocksOfTheClassThatHoldTheirBytesApart)
{
    // Enough blocks of the largest class to fill several slabs.
    const unsigned cBlocks = 200;
    oSlabPool pool;
    std::vector<void *> blocks;
    for (unsigned i = 0; i < cBlocks; ++i) {
        void *block = pool.take(GetParam().asked);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignmentFor(GetParam().given), 0u);
        EXPECT_EQ(oSlabPool::sizeOf(block), GetParam().given);
        EXPECT_TRUE(pool.owns(block));
        EXPECT_TRUE(pool.owns(static_cast<char *>(block) + GetParam().given - 1));
        fill(block, GetParam().given, i);
        blocks.push_back(block);
    }
    for (unsigned i = 0; i < cBlocks; ++i)
        EXPECT_TRUE(holds(blocks[i], GetParam().given, i)) << "block " << i;
    for (void *block : blocks)
        pool.give(block);
}

INSTANTIATE_TEST_SUITE_P(SizeClasses, SlabPoolClass,
                         ::testing::Values(ClassCase{0, 8}, ClassCase{1, 8}, ClassCase{16, 16}, ClassCase{17, 24},
                                           ClassCase{136, 136}, ClassCase{250, 256}, ClassCase{256, 256},
                                           ClassCase{257, 320}, ClassCase{1000, 1024}, ClassCase{1025, 1280},
                                           ClassCase{1536, 1536}, ClassCase{oSlabPool::cLargestBlock, 2048}));

TEST(SlabPool, MemoryFreedInOneRoundServesTheNextWhateverSizesItAsks)
{
    // Each round, like a transaction, takes many blocks of one size and gives them all back in
    // another order; the sizes change from round to round.
    const size_t cSizes[] = {48, 700, 144, 64, 1024};
    const unsigned cBlocksPerRound = 20000;
    const unsigned cRounds = 40;
    oSlabPool pool;
    std::mt19937 random(7);
    size_t regionsAfterFirstRounds = 0;
    for (unsigned round = 0; round < cRounds; ++round) {
        size_t size = cSizes[round % 5];
        std::vector<void *> blocks;
        for (unsigned i = 0; i < cBlocksPerRound; ++i) {
            blocks.push_back(pool.take(size));
            ASSERT_NE(blocks.back(), nullptr);
        }
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (void *block : blocks)
            pool.give(block);
        if (round == 4)
            regionsAfterFirstRounds = pool.regionCount();
    }
    EXPECT_GT(regionsAfterFirstRounds, 0u);
    EXPECT_EQ(pool.regionCount(), regionsAfterFirstRounds);
}

TEST(SlabPool, TellsItsBlocksFromEveryOtherAddress)
{
    oSlabPool pool;
    EXPECT_FALSE(pool.owns(nullptr));
    // Blocks over more regions than the first table of regions holds.
    std::vector<void *> blocks;
    while (pool.regionCount() < 20)
        blocks.push_back(pool.take(oSlabPool::cLargestBlock));
    std::vector<void *> others;
    for (size_t size : {size_t(8), size_t(1000), size_t(100000)})
        others.push_back(std::malloc(size));
    int local = 0;
    for (void *block : blocks)
        EXPECT_TRUE(pool.owns(block));
    for (void *other : others)
        EXPECT_FALSE(pool.owns(other));
    EXPECT_FALSE(pool.owns(&local));
    for (void *other : others)
        std::free(other);
    for (void *block : blocks)
        pool.give(block);
}

#if defined(__linux__)
// Pages of the range that are in memory.
size_t residentPages(const void *start, size_t bytes)
{
    size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(bytes / page);
    if (::mincore(const_cast<void *>(start), bytes, resident.data()) != 0)
        return 0;
    return size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char flags) { return flags & 1; }));
}

// Whether the system backs the mapping that holds the address with huge pages when it can, as
// its memory map tells; false when it does not say.
bool hugePagesAllowed(const void *address)
{
    return mappingFigure(address, "THPeligible").value_or(0) == 1;
}

bool systemHasHugePages()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(setting, modes) && modes.find("[never]") == std::string::npos;
}

TEST(SlabPool, ALargeBlockIsRegionsOfItsOwnBackedByHugePagesAndGoesBackWhole)
{
    oSlabPool pool;
    void *small = pool.take(64);
    const size_t size = oSlabPool::cLargeBlock * 3;
    void *large = pool.take(size);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % alignof(std::max_align_t), 0u);
    EXPECT_GE(oSlabPool::sizeOf(large), size);
    EXPECT_TRUE(pool.owns(large));
    EXPECT_TRUE(pool.owns(static_cast<char *>(large) + size - 1));
    EXPECT_EQ(pool.regionCount(), 1u);
    if (systemHasHugePages()) {
        EXPECT_TRUE(hugePagesAllowed(large));
    }
    fill(large, size, 5);
    EXPECT_TRUE(holds(large, size, 5));
    pool.give(large);
    EXPECT_FALSE(pool.owns(large));
    EXPECT_FALSE(pool.owns(static_cast<char *>(large) + size - 1));
    EXPECT_TRUE(pool.owns(small));
    pool.give(small);
}

TEST(SlabPool, ThePoolGetsEachRegionsPagesAtOnce)
{
    // Whether the system can be asked for a range's pages in one call.
    void *probe = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
#if defined(MADV_POPULATE_WRITE)
    bool populates = ::madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
#else
    bool populates = false;
#endif
    ::munmap(probe, 4096);
    if (!populates)
        GTEST_SKIP() << "the system cannot fill a range at once";
    oSlabPool pool;
    void *block = pool.take(64);
    ASSERT_NE(block, nullptr);
    // The region's first block is the only one touched so far.
    uintptr_t region = reinterpret_cast<uintptr_t>(block) & ~uintptr_t(oSlabPool::cRegionBytes - 1);
    size_t pages = oSlabPool::cRegionBytes / size_t(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(residentPages(reinterpret_cast<void *>(region), oSlabPool::cRegionBytes), pages);
    pool.give(block);
}

// What the filler a test puts in was asked, and the code it answers.
struct FillerCalls {
    int answer;
    int count;
    void *start;
    size_t bytes;
};
FillerCalls fillerCalls;

int answeringFiller(void *start, size_t bytes)
{
    fillerCalls.count += 1;
    fillerCalls.start = start;
    fillerCalls.bytes = bytes;
    return fillerCalls.answer;
}

// Puts in a filler that answers the code, and the system's own back however the scope ends.
class AnsweringFiller {
public:
    explicit AnsweringFiller(int code)
    {
        fillerCalls = FillerCalls{code, 0, nullptr, 0};
        oSlabPool::useFiller(answeringFiller);
    }
    ~AnsweringFiller() { oSlabPool::useFiller(nullptr); }
    AnsweringFiller(const AnsweringFiller &) = delete;
    AnsweringFiller &operator=(const AnsweringFiller &) = delete;
};

// Whether any page of the range is mapped in the process.
bool mapped(const void *start, size_t bytes)
{
    std::vector<unsigned char> resident(bytes / size_t(::sysconf(_SC_PAGESIZE)));
    return ::mincore(const_cast<void *>(start), bytes, resident.data()) == 0 || errno != ENOMEM;
}

class SlabPoolShortOfPages : public ::testing::TestWithParam<int> {};

TEST_P(SlabPoolShortOfPages, ARegionWhosePagesTheSystemCannotSupplyGoesBackAndTheNextIsAskedForAgain)
{
    AnsweringFiller filler(GetParam());
    oSlabPool pool;
    EXPECT_EQ(pool.take(64), nullptr);
    ASSERT_EQ(fillerCalls.count, 1);
    EXPECT_EQ(fillerCalls.bytes, oSlabPool::cRegionBytes);
    EXPECT_FALSE(mapped(fillerCalls.start, fillerCalls.bytes));
    EXPECT_EQ(pool.regionCount(), 0u);
    fillerCalls.answer = 0;
    void *block = pool.take(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fillerCalls.count, 2);
    pool.give(block);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SlabPoolShortOfPages, ::testing::Values(ENOMEM, EFAULT));

TEST(MemoryManager, ARegionTheSystemRefusedIsAskedForAgainOnlyOnceMemoryCameBack)
{
    AnsweringFiller filler(ENOMEM);
    // Blocks of a class nothing else takes, until its slabs are full and a region is asked for.
    const size_t cSize = 1900;
    std::vector<void *> blocks;
    while (fillerCalls.count == 0 && blocks.size() < 10000)
        blocks.push_back(oMemoryManager::alloc(cSize));
    if (fillerCalls.count == 0) {
        for (void *block : blocks)
            oMemoryManager::free(block);
        GTEST_SKIP() << "the engine takes no block from its pool here";
    }
    // The C heap serves them while the system has no region to give.
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(oMemoryManager::alloc(cSize));
        ASSERT_NE(blocks.back(), nullptr);
    }
    EXPECT_EQ(fillerCalls.count, 1);
    oMemoryManager::free(blocks.back());
    blocks.pop_back();
    blocks.push_back(oMemoryManager::alloc(cSize));
    EXPECT_EQ(fillerCalls.count, 2);
    for (void *block : blocks)
        oMemoryManager::free(block);
}

TEST(SlabPool, ASystemThatDoesNotKnowTheRequestIsAskedOnceInTheProcessAndItsRegionsServe)
{
    AnsweringFiller filler(EINVAL);
    oSlabPool pool;
    void *block = pool.take(64);
    ASSERT_NE(block, nullptr);
    fill(block, 64, 1);
    EXPECT_TRUE(holds(block, 64, 1));
    oSlabPool other;
    void *otherBlock = other.take(64);
    ASSERT_NE(otherBlock, nullptr);
    EXPECT_EQ(fillerCalls.count, 1);
    other.give(otherBlock);
    pool.give(block);
}
#endif

struct ResizeCase {
    size_t from;
    size_t to;
};

std::ostream &operator<<(std::ostream &out, const ResizeCase &c)
{
    return out << c.from << " to " << c.to << " bytes";
}

class MemoryManagerResize : public ::testing::TestWithParam<ResizeCase> {
protected:
    void TearDown() override { oMemoryManager::failAfter(-1); }
};

TEST_P(MemoryManagerResize, KeepsTheBytesUpToTheSmallerSize)
{
    void *block = oMemoryManager::alloc(GetParam().from);
    ASSERT_NE(block, nullptr);
    fill(block, GetParam().from, 1);
    void *resized = oMemoryManager::realloc(block, GetParam().to);
    ASSERT_NE(resized, nullptr);
    EXPECT_TRUE(holds(resized, std::min(GetParam().from, GetParam().to), 1));
    fill(resized, GetParam().to, 2);
    EXPECT_TRUE(holds(resized, GetParam().to, 2));
    oMemoryManager::free(resized);
}

TEST_P(MemoryManagerResize, ARefusedResizeKeepsTheBlock)
{
    void *block = oMemoryManager::alloc(GetParam().from);
    ASSERT_NE(block, nullptr);
    fill(block, GetParam().from, 3);
    oMemoryManager::failAfter(0);
    EXPECT_EQ(oMemoryManager::realloc(block, GetParam().to), nullptr);
    EXPECT_TRUE(holds(block, GetParam().from, 3));
    oMemoryManager::free(block);
}

// Within a class, from one class to another, from the classes to the C heap and back, and to and
// from large blocks.
INSTANTIATE_TEST_SUITE_P(EverySize, MemoryManagerResize,
                         ::testing::Values(ResizeCase{0, 16}, ResizeCase{10, 16}, ResizeCase{64, 128},
                                           ResizeCase{300, 20}, ResizeCase{1000, 1025}, ResizeCase{1025, 5000},
                                           ResizeCase{5000, 100}, ResizeCase{100, 100000},
                                           ResizeCase{100000, 3 << 20}, ResizeCase{2000, 2 << 20},
                                           ResizeCase{3 << 20, 5 << 20}, ResizeCase{3 << 20, 100}));

} // namespace
