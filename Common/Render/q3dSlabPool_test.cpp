// The slab pool: blocks made one after another lie one after another, a
// freed-out slab is cut again from its start, blocks it did not make go back
// to the general allocator, and threads never share a block. Nodes made by
// reflection and deleted like any other node.
#include "Common/Render/q3dSlabPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Common/Kernel/qMemory.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"

namespace
{
size_t _qSlabRounded(size_t a_sSize)
{
    return (a_sSize + qC3dSlabPool::c_sStep - 1) / qC3dSlabPool::c_sStep * qC3dSlabPool::c_sStep;
}
} // namespace

TEST(qC3dSlabPool, BlocksOfOneSizeLieOneAfterAnotherAndKeepTheirBytes)
{
    size_t const asSizes[] = {1, 8, 16, 17, 168, 208, 232, qC3dSlabPool::c_sLargest};
    for (size_t sSize : asSizes)
    {
        SCOPED_TRACE(sSize);
        qC3dSlabPool oPool;
        size_t const sStride = _qSlabRounded(sSize);
        unsigned int const uCount = unsigned(qC3dSlabPool::c_sSlabSize / sStride) + 3;   // into a second slab
        std::vector<unsigned char*> vp;
        for (unsigned int i = 0; i < uCount; ++i)
        {
            unsigned char* const p = static_cast<unsigned char*>(oPool.Allocate(sSize));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % qC3dSlabPool::c_sStep, 0u);
            std::memset(p, int(i & 0xff), sSize);
            vp.push_back(p);
        }
        unsigned int const uPerSlab = unsigned(qC3dSlabPool::c_sSlabSize / sStride);
        for (unsigned int i = 1; i < uPerSlab; ++i)
            EXPECT_EQ(vp[i], vp[i - 1] + sStride) << i;
        EXPECT_EQ(oPool.GetSlabCount(), 2u);
        for (unsigned int i = 0; i < uCount; ++i)
        {
            EXPECT_TRUE(oPool.Owns(vp[i]));
            EXPECT_EQ(vp[i][0], i & 0xff);
            EXPECT_EQ(vp[i][sSize - 1], i & 0xff);
            oPool.Deallocate(vp[i], sSize);
        }
    }
}

// A level torn down in any order and built again lies as packed as the first
// time, in no new slab; a block freed while its slab still holds others is
// reused before anything new is cut.
TEST(qC3dSlabPool, AFreedOutSlabIsCutAgainFromItsStart)
{
    struct SCase
    {
        char const* m_szName;
        unsigned int m_uStart, m_uStep;   // the order blocks are freed in: start, start + step, ... mod count
    };
    SCase const aCases[] = {{"in order", 0, 1}, {"reversed", 999, 999}, {"scattered", 5, 7}, {"middle out", 500, 13}};
    unsigned int const uCount = 1000;   // three slabs of 208-byte blocks, a fourth of 160-byte ones
    auto const Size = [](unsigned int i) -> size_t { return i % 4 == 3 ? 160 : 208; };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        qC3dSlabPool oPool;
        std::vector<void*> vpFirst;
        for (unsigned int i = 0; i < uCount; ++i)
            vpFirst.push_back(oPool.Allocate(Size(i)));
        unsigned int const uSlabs = oPool.GetSlabCount();
        EXPECT_EQ(uSlabs, 4u);
        for (unsigned int k = 0, i = c.m_uStart; k < uCount; ++k, i = (i + c.m_uStep) % uCount)
            oPool.Deallocate(vpFirst[i], Size(i));
        std::vector<char*> vpAgain;
        for (unsigned int i = 0; i < uCount; ++i)
            vpAgain.push_back(static_cast<char*>(oPool.Allocate(Size(i))));
        EXPECT_EQ(oPool.GetSlabCount(), uSlabs);
        // Each size's blocks follow one another but where a slab is full.
        for (size_t sSize : {size_t(160), size_t(208)})
        {
            char* pLast = nullptr;
            unsigned int uBreaks = 0;
            for (unsigned int i = 0; i < uCount; ++i)
                if (Size(i) == sSize)
                {
                    uBreaks += pLast && vpAgain[i] != pLast + sSize;
                    pLast = vpAgain[i];
                }
            EXPECT_EQ(uBreaks, sSize == 160 ? 0u : 2u) << sSize;
        }
        oPool.Deallocate(vpAgain[10], 208);
        EXPECT_EQ(oPool.Allocate(208), vpAgain[10]);
        for (unsigned int i = 0; i < uCount; ++i)
            oPool.Deallocate(vpAgain[i], Size(i));
        // Emptied slabs serve any size: nothing new is taken.
        void* const pOther = oPool.Allocate(48);
        EXPECT_TRUE(oPool.Owns(pOther));
        EXPECT_EQ(oPool.GetSlabCount(), uSlabs);
        oPool.Deallocate(pOther, 48);
    }
}

TEST(qC3dSlabPool, BlocksItDidNotMakeGoBackToTheGeneralAllocator)
{
    qC3dSlabPool oPool;
    void* const pMine = oPool.Allocate(64);
    struct SCase
    {
        char const* m_szName;
        size_t m_sSize;
    };
    SCase const aCases[] = {{"small, made outside", 64}, {"larger than any class", qC3dSlabPool::c_sLargest + 1},
                            {"much larger", 4096}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        void* const p = c.m_sSize > qC3dSlabPool::c_sLargest ? oPool.Allocate(c.m_sSize)
                                                             : qCBasicAllocator::Allocate(c.m_sSize, 16);
        EXPECT_FALSE(oPool.Owns(p));
        uint64_t const uBefore = g_sTotalDealloc.load();
        oPool.Deallocate(p, c.m_sSize);
        EXPECT_EQ(g_sTotalDealloc.load() - uBefore, c.m_sSize);
    }
    EXPECT_TRUE(oPool.Owns(pMine));
    EXPECT_FALSE(oPool.Owns(static_cast<char*>(pMine) - 1));
    EXPECT_FALSE(oPool.Owns(static_cast<char*>(pMine) + qC3dSlabPool::c_sSlabSize));
    oPool.Deallocate(pMine, 64);
}

TEST(qC3dSlabPool, ThreadsNeverShareABlock)
{
    qC3dSlabPool oPool;
    unsigned int const uThreads = 4, uRounds = 50, uPer = 200;
    std::vector<std::vector<void*>> vvpKept(uThreads);
    std::vector<unsigned int> vuBad(uThreads, 0);
    std::vector<std::thread> vThreads;
    for (unsigned int t = 0; t < uThreads; ++t)
        vThreads.emplace_back([&, t] {
            size_t const sSize = 48 + 16 * (t % 2);   // two threads share each class
            for (unsigned int r = 0; r < uRounds; ++r)
            {
                std::vector<unsigned int*> vp;
                for (unsigned int i = 0; i < uPer; ++i)
                {
                    unsigned int* const p = static_cast<unsigned int*>(oPool.Allocate(sSize));
                    std::fill(p, p + sSize / sizeof(unsigned int), t * 100000 + i);
                    vp.push_back(p);
                }
                for (unsigned int i = 0; i < uPer; ++i)
                {
                    if (vp[i][0] != t * 100000 + i || vp[i][sSize / sizeof(unsigned int) - 1] != t * 100000 + i)
                        ++vuBad[t];
                    if (r + 1 == uRounds && i % 10 == 0)
                        vvpKept[t].push_back(vp[i]);
                    else
                        oPool.Deallocate(vp[i], sSize);
                }
            }
        });
    for (std::thread& r : vThreads)
        r.join();
    std::vector<void*> vpAll;
    for (unsigned int t = 0; t < uThreads; ++t)
    {
        EXPECT_EQ(vuBad[t], 0u) << t;
        vpAll.insert(vpAll.end(), vvpKept[t].begin(), vvpKept[t].end());
    }
    std::sort(vpAll.begin(), vpAll.end());
    EXPECT_EQ(std::adjacent_find(vpAll.begin(), vpAll.end()), vpAll.end());
    for (unsigned int t = 0; t < uThreads; ++t)
        for (void* p : vvpKept[t])
            oPool.Deallocate(p, 48 + 16 * (t % 2));
}

// Reflection makes a node in a block of the general allocator; its parent
// deletes it like a node made by new.
TEST(qC3dSlabPool, ANodeAndObjectMadeByReflectionAreDestroyedLikeOnesMadeByNew)
{
    qCBasic3dGraphNode* const pParent = new qCBasic3dGraphNode;
    qCBasic3dGraphNode* const pMade = new qCBasic3dGraphNode;
    qCBasic3dGraphNode* const pReflected =
        qCTRegisterClass<qCBasic3dGraphNode>::MetaClass()->CreateObjectPtrT<qCBasic3dGraphNode>();
    qCGraphic3dObject* const pObject =
        qCTRegisterClass<qCGraphic3dObject>::MetaClass()->CreateObjectPtrT<qCGraphic3dObject>();
    ASSERT_NE(pReflected, nullptr);
    ASSERT_NE(pObject, nullptr);
    qC3dSlabPool& roShared = qC3dSlabPool::GrabShared();
    EXPECT_FALSE(roShared.Owns(pReflected));
    EXPECT_FALSE(roShared.Owns(pObject));
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(roShared.Owns(pMade));
#endif
    pParent->AttachChild(*pMade);
    pParent->AttachChild(*pReflected);
    pReflected->AttachObject(*pObject);
    uint64_t const uBefore = g_sTotalDealloc.load();
    pParent->DestroyAllChildren();
    // The reflected node and object went back to the general allocator.
    EXPECT_GE(g_sTotalDealloc.load() - uBefore, sizeof(qCBasic3dGraphNode) + sizeof(qCGraphic3dObject));
    delete pParent;
}
