// The allocator's header and alignment, contents kept across reallocation,
// the byte totals, and the fatal path of requests the heap cannot satisfy.
#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A request the heap cannot satisfy must reach our fatal path, not the
// sanitizer's own report.
extern "C" const char* __asan_default_options()
{
    // The runtime looks this function up by name at start-up, so its name and C linkage must stay
    // as they are. With the option set, a failed malloc returns null and the allocator under test
    // gets to handle it.
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace
{
// A parent process sees only the low eight bits of an exit status: 1000 is 3 * 256 + 232, so the
// death tests below look for 232.
constexpr int c_iFatalExitStatusMemory = 1000 & 0xFF;

// Both totals only run upwards, so their difference is the number of bytes in use. Tests compare
// it with a value taken at their own start, which cancels out blocks that others still hold.
uint64_t _Live()
{
    return g_sTotalAlloc.load() - g_sTotalDealloc.load();
}

uintptr_t _Address(void const* a_p)
{
    return reinterpret_cast<uintptr_t>(a_p);
}

// Writes a pattern that depends on the offset and the seed but not on the size. As 31 is odd, the
// pattern repeats only every 256 bytes, so contents shifted by a smaller distance do not match.
void _Fill(void* a_pBlock, size_t a_sSize, unsigned a_uSeed)
{
    for (size_t s = 0; s < a_sSize; ++s)
        static_cast<unsigned char*>(a_pBlock)[s] = static_cast<unsigned char>(s * 31 + a_uSeed);
}

// Needs the seed given to _Fill. The size may be smaller than the one filled, because the pattern
// of a prefix does not depend on the length; the shrinking tests rely on this.
bool _Holds(void const* a_pBlock, size_t a_sSize, unsigned a_uSeed)
{
    for (size_t s = 0; s < a_sSize; ++s)
        if (static_cast<unsigned char const*>(a_pBlock)[s] != static_cast<unsigned char>(s * 31 + a_uSeed))
            return false;
    return true;
}
} // namespace

TEST(qCBasicAllocator, BlocksAreAlignedAfterTheirHeaderInsideTheRawAllocation)
{
    for (size_t const sAlign : {1, 2, 4, 8, 16, 32, 64, 128, 4096})
    {
        for (size_t const sSize : {0, 1, 15, 16, 17, 100, 4096, 65536})
        {
            SCOPED_TRACE(testing::Message() << "size " << sSize << " alignment " << sAlign);
            void* const pBlock = qCBasicAllocator::Allocate(sSize, sAlign);
            uintptr_t const uBase = _Address(qCRealignAllocator::_ReadBase(pBlock));
            EXPECT_EQ(_Address(pBlock) % sAlign, 0u);
            // At least 16 bytes lie between the raw base and the block, which leaves room for the
            // header.
            EXPECT_GE(_Address(pBlock), uBase + 16);
            // The end of the block is bounded by a raw allocation of size + alignment + 15 bytes.
            // For size 100 and alignment 64 the block may end at most 179 bytes after the base, so
            // it starts at most 79 after it.
            EXPECT_LE(_Address(pBlock) + sSize, uBase + sSize + sAlign + 15);
            EXPECT_EQ(qCRealignAllocator::_ReadSize(pBlock), sSize);
            // For alignments up to 16 no padding is expected beyond the header, so the offset is
            // exactly 16.
            if (sAlign <= 16)
            {
                EXPECT_EQ(_Address(pBlock), uBase + 16);
            }
            _Fill(pBlock, sSize, 7);       // the sanitizer catches a block too short
            qCBasicAllocator::Deallocate(pBlock, sSize, sAlign);
        }
    }
}

TEST(qCBasicAllocator, ZeroByteBlocksAreDistinctAndUsable)
{
    // Even an empty request must give a block of its own, with an address that can be reallocated
    // and released like the others.
    void* const p1 = qCBasicAllocator::Allocate(0, 16);
    void* const p2 = qCBasicAllocator::Allocate(0, 16);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(_Address(p1) % 16, 0u);
    // Reallocate takes over p1, so from here on only p3 and p2 are released.
    void* const p3 = qCBasicAllocator::Reallocate(p1, 0, 8, 16);
    _Fill(p3, 8, 1);
    EXPECT_TRUE(_Holds(p3, 8, 1));
    qCBasicAllocator::Deallocate(p3, 8, 16);
    qCBasicAllocator::Deallocate(p2, 0, 16);
}

TEST(qCBasicAllocator, ReallocationKeepsTheLeadingBytesAndTheTotalsTrackLiveBytes)
{
    for (size_t const sAlign : {1, 16, 64, 256, 4096})
    {
        SCOPED_TRACE(testing::Message() << "alignment " << sAlign);
        uint64_t const sLiveBefore = _Live();
        void* pBlock = qCBasicAllocator::Allocate(40, sAlign);
        _Fill(pBlock, 40, 3);
        void* const pOther = qCBasicAllocator::Allocate(24, sAlign);   // a second live block
        // The two live blocks count with the sizes asked for, 40 + 24 = 64; header and padding are
        // not part of the totals.
        EXPECT_EQ(_Live() - sLiveBefore, 64u);

        pBlock = qCBasicAllocator::Reallocate(pBlock, 40, 4000, sAlign);
        EXPECT_EQ(_Address(pBlock) % sAlign, 0u);
        EXPECT_TRUE(_Holds(pBlock, 40, 3));
        // The old size leaves the total and the new one enters it: 4000 + 24 = 4024.
        EXPECT_EQ(_Live() - sLiveBefore, 4024u);

        pBlock = qCBasicAllocator::Reallocate(pBlock, 4000, 10, sAlign);
        EXPECT_EQ(_Address(pBlock) % sAlign, 0u);
        // After shrinking only the first 10 bytes can be checked; they still carry the pattern
        // written when the block had 40.
        EXPECT_TRUE(_Holds(pBlock, 10, 3));
        EXPECT_EQ(qCRealignAllocator::_ReadSize(pBlock), 10u);
        // 10 bytes of this block and 24 of the other one remain.
        EXPECT_EQ(_Live() - sLiveBefore, 34u);

        qCBasicAllocator::Deallocate(pBlock, 10, sAlign);
        qCBasicAllocator::Deallocate(pOther, 24, sAlign);
        EXPECT_EQ(_Live(), sLiveBefore);
    }
}

// Above an alignment of 16 a moved block may sit at another offset from its
// new base: the contents must follow. Many reallocations with other blocks in
// between make the heap move the block to bases of every residue.
TEST(qCBasicAllocator, OverAlignedReallocationMovesTheContentsWithTheOffset)
{
    for (size_t const sAlign : {32, 64, 256})
    {
        SCOPED_TRACE(testing::Message() << "alignment " << sAlign);
        size_t sSize = 8;
        void* pBlock = qCBasicAllocator::Allocate(sSize, sAlign);
        _Fill(pBlock, sSize, 5);
        std::vector<void*> apKeep;
        unsigned uOffsetChanges = 0;
        uintptr_t uOffset = _Address(pBlock) - _Address(qCRealignAllocator::_ReadBase(pBlock));
        for (int i = 0; i < 200; ++i)
        {
            // The blocks kept here take 1, 17, 33 and so on up to 97 bytes in turn and stay
            // allocated until the end of the round.
            apKeep.push_back(qCBasicAllocator::Allocate(static_cast<size_t>(i % 7) * 16 + 1, 1));
            // The size climbs from 8 to 8 + 49 * 24 = 1184 and falls back to 8 at every fiftieth
            // step, so both growing and a large shrink are covered.
            size_t const sNew = 8 + static_cast<size_t>(i % 50) * 24;
            pBlock = qCBasicAllocator::Reallocate(pBlock, sSize, sNew, sAlign);
            ASSERT_EQ(_Address(pBlock) % sAlign, 0u);
            // Only the smaller of the old and the new size is sure to hold old contents; bytes
            // gained by growing are unspecified.
            ASSERT_TRUE(_Holds(pBlock, sSize < sNew ? sSize : sNew, 5));
            sSize = sNew;
            // The whole new size is filled again, because the next round checks up to this many
            // bytes.
            _Fill(pBlock, sSize, 5);
            uintptr_t const uNewOffset = _Address(pBlock) - _Address(qCRealignAllocator::_ReadBase(pBlock));
            uOffsetChanges += uNewOffset != uOffset;
            uOffset = uNewOffset;
        }
        // Guards the test itself: if the offset had never changed, the checks above would have
        // passed without exercising the case they are meant for.
        EXPECT_GT(uOffsetChanges, 0u);
        qCBasicAllocator::Deallocate(pBlock, sSize, sAlign);
        for (void* p : apKeep)
            qCBasicAllocator::Deallocate(p);
    }
}

TEST(qCBasicAllocator, DeallocationCountsTheRecordedSize)
{
    uint64_t const sReleased = g_sTotalDealloc.load();
    void* const pBlock = qCBasicAllocator::Allocate(100, 8);
    qCBasicAllocator::Deallocate(pBlock, 5, 1);     // the sizes passed back are not used
    // The total grows by the 100 bytes recorded at allocation, not by the 5 passed back.
    EXPECT_EQ(g_sTotalDealloc.load() - sReleased, 100u);
}

TEST(qCBasicAllocator, GuardAndMemoryManagerGoThroughTheAllocator)
{
    uint64_t const sLiveBefore = _Live();
    {
        // The inner scope ends the guard's life, and its destructor must give back the 48 bytes
        // before the total is compared again.
        qCBasicAllocator::qCGuard const oGuard(48, 64);
        EXPECT_EQ(_Address(oGuard.m_pBlock) % 64, 0u);
        EXPECT_EQ(oGuard.m_sSize, 48u);
        EXPECT_EQ(_Live() - sLiveBefore, 48u);
    }
    EXPECT_EQ(_Live(), sLiveBefore);

    qIMemoryManager& rManager = qIMemoryManager::GetBasic();
    EXPECT_EQ(&rManager, &g_oBasicMemMgr);
    void* pBlock = rManager.Allocate(12, 16);
    _Fill(pBlock, 12, 9);
    pBlock = rManager.Reallocate(pBlock, 12, 300, 16);
    EXPECT_TRUE(_Holds(pBlock, 12, 9));
    EXPECT_EQ(_Live() - sLiveBefore, 300u);
    rManager.Deallocate(pBlock, 300);
    EXPECT_EQ(_Live(), sLiveBefore);
}

TEST(qMemZero, ClearsExactlyTheGivenBytes)
{
    unsigned char acBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Clears indexes 1 to 5, so the untouched neighbours at 0 and 6 would show a write one byte
    // too far on either side.
    qMemZero(acBytes + 1, 5);
    unsigned char const acExpected[8] = {1, 0, 0, 0, 0, 0, 7, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(acBytes[i], acExpected[i]) << i;
    qMemZero(nullptr, 0);       // nothing to touch
}

TEST(qCRefCountObject, StartsWithNoReferenceAndNoLibrary)
{
    qCRefCountObject const oObject;
    EXPECT_EQ(oObject.m_iRefCount, 0);
    EXPECT_EQ(oObject.m_pLibrary, nullptr);
}

// GoogleTest runs suites whose name ends in DeathTest before the others, which keeps the child
// processes away from threads started by other tests.
TEST(qCBasicAllocatorDeathTest, RequestsTheHeapCannotSatisfyAreFatal)
{
    char const* const szMessage = "Fatal error: A fatal error occurred";
    // The sum of size, header and padding would wrap here: SIZE_MAX - 8 plus 31 is 22 in 64 bits.
    // A wrapped sum would turn into a small request that succeeds, so this case differs from the
    // next one, where nothing wraps and the heap has to refuse.
    EXPECT_EXIT(qCBasicAllocator::Allocate(SIZE_MAX - 8, 16), testing::ExitedWithCode(c_iFatalExitStatusMemory), szMessage);
    EXPECT_EXIT(qCBasicAllocator::Allocate(SIZE_MAX / 2, 16), testing::ExitedWithCode(c_iFatalExitStatusMemory), szMessage);
    // The statement runs in the child process, so the block allocated in it does not touch the
    // totals of the parent.
    EXPECT_EXIT(
        {
            void* const pBlock = qCBasicAllocator::Allocate(16, 16);
            qCBasicAllocator::Reallocate(pBlock, 16, SIZE_MAX / 2, 16);
        },
        testing::ExitedWithCode(c_iFatalExitStatusMemory), szMessage);
}
