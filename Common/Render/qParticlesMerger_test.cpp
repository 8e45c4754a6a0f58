// The billboard merger: batching by key, the batch limit, the identity
// matrix by address, clearing, and the primitives it hands over.
#include <gtest/gtest.h>

#include "Common/Render/qParticlesMerger.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
// Fills tanks, passes them to a merger and checks the batches and primitives that come out. The
// first test compares the living count of each merge for several sequences of tanks. The second
// follows a single batch through appending, inserting, clearing and refilling, so its statements
// depend on their order. The last checks the type of merger a scene graph provides.
void _qMergerFill(qCParticleTank& a_ro, unsigned int a_uCount, float a_fX)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
        a_ro.RequestParticle(qCVec3(a_fX, 0, 0), 0.0f);
    a_ro._ComputeParticlesBounds();
}

// Numbers such as 0x1000 and 0x2000 serve as distinct addresses with no object behind them; the
// merger only compares and copies the pointer.
qCMaterial* _qMergerMaterial(int a_i) { return reinterpret_cast<qCMaterial*>(static_cast<std::uintptr_t>(0x1000 * a_i)); }
} // namespace

TEST(qCParticlesMerger, Batches)
{
    struct qSTank
    {
        int m_iMaterial;
        unsigned char m_u8Lighting, m_u8Receives, m_u8Casts;
        unsigned int m_uCount;
    };
    struct qSCase
    {
        char const* m_szName;
        // In the third case each later tank differs from the first in exactly one key field, so a
        // field dropped from the comparison would show as a shorter list.
        std::vector<qSTank> m_vTanks;
        std::vector<unsigned int> m_vMergeCounts;   // newest first
    };
    qSCase const aCases[] = {
        {"two small tanks share a merge", {{1, 1, 0, 1, 20}, {1, 1, 0, 1, 20}}, {40}},
        {"receives flag is not compared", {{1, 1, 0, 1, 20}, {1, 1, 1, 1, 20}}, {40}},
        {"material, lighting and casts are", {{1, 1, 0, 1, 2}, {2, 1, 0, 1, 2}, {1, 0, 0, 1, 2}, {1, 1, 0, 0, 2}},
         {2, 2, 2, 2}},
        {"16382 fits, 16383 opens a new merge at the front", {{1, 1, 0, 1, 16000}, {1, 1, 0, 1, 382}, {1, 1, 0, 1, 1}},
         {1, 16382}},
        {"an empty tank still takes a merge", {{1, 1, 0, 1, 0}}, {0}},
    };
    for (qSCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        qCParticlesMerger oMerger;
        for (qSTank const& r : rCase.m_vTanks)
        {
            // The tank is destroyed before the counts are read, so the batch has to own copies of
            // its particles.
            qCParticleTank oTank;
            _qMergerFill(oTank, r.m_uCount, 1.0f);
            oMerger.AddParticles({_qMergerMaterial(r.m_iMaterial), r.m_u8Lighting, r.m_u8Receives, r.m_u8Casts}, oTank,
                                 qCMatrix4::Identity);
        }
        std::vector<unsigned int> v;
        for (auto it = oMerger.m_lMerges.GetFirst(); !it.IsEnd(); it.Next())
            v.push_back(it->m_pTank->m_uLivingCount);
        EXPECT_EQ(v, rCase.m_vMergeCounts);
    }
}

TEST(qCParticlesMerger, TheIdentityIsRecognizedByAddressAndPrimitivesFollowTheKey)
{
    qCParticlesMerger oMerger;
    qCParticleTank oTank;
    _qMergerFill(oTank, 2, 1.0f);
    qCMatrix4 oMoved = qCMatrix4::Identity;
    oMoved.SetRow(3, qCVec3(0, 5, 0));
    // Equal in value but at another address, so it takes the transforming path and must still
    // leave the positions as they were.
    qCMatrix4 const oCopy = qCMatrix4::Identity;
    qSBillboardParticleMergeInfo const oKey{_qMergerMaterial(3), 1, 1, 0};
    oMerger.AddParticles(oKey, oTank, qCMatrix4::Identity);
    oMerger.AddParticles(oKey, oTank, oMoved);
    oMerger.AddParticles(oKey, oTank, oCopy);
    ASSERT_EQ(oMerger.m_lMerges.GetLength(), 1u);
    // The reference stays good to the end of the test because clearing keeps both the merge and
    // its tank.
    qCParticleTank const& rBatch = *oMerger.m_lMerges.GetFirst()->m_pTank;
    ASSERT_EQ(rBatch.m_uLivingCount, 6u);
    EXPECT_EQ(rBatch.m_vSprites[0].m_v3Pos, qCVec3(1, 0, 0));
    // Each call appended two particles: slots 0 and 1 are untransformed, 2 and 3 moved by 5 in y,
    // 4 and 5 went through the copy.
    EXPECT_EQ(rBatch.m_vSprites[2].m_v3Pos, qCVec3(1, 5, 0));
    EXPECT_EQ(rBatch.m_vSprites[4].m_v3Pos, qCVec3(1, 0, 0));

    qCTestPrimitiveHandler oHandler;
    oMerger.InsertPrimitives(oHandler);
    ASSERT_EQ(oHandler.m_vPrimitives.size(), 1u);
    qCDrawPrimitive const& r = oHandler.m_vPrimitives[0];
    EXPECT_EQ(r.m_pMaterial, _qMergerMaterial(3));
    EXPECT_EQ(r.m_pWorldMatrix, &qCMatrix4::Identity);
    EXPECT_EQ(static_cast<qCParticleRenderData const*>(r.m_pParticleData)->m_pTank, &rBatch);
    EXPECT_EQ(*r.m_pWorldBox, rBatch.GetBBox());
    EXPECT_FALSE(r.m_bUnlit);
    EXPECT_TRUE(r.m_bReceiveShadows);
    EXPECT_FALSE(r.m_bCastShadows);

    // Cleared and not refilled: nothing drawn, the merge kept for reuse.
    oMerger.ClearParticles();
    // Emptied first, since the handler still holds the primitive from the earlier insert.
    oHandler.m_vPrimitives.clear();
    oMerger.InsertPrimitives(oHandler);
    EXPECT_TRUE(oHandler.m_vPrimitives.empty());
    EXPECT_EQ(oMerger.m_lMerges.GetLength(), 1u);
    // Its slots stay; the next view's particles and box start afresh.
    EXPECT_EQ(rBatch.m_vSprites.GetLength(), 6u);
    EXPECT_EQ(rBatch.m_uLivingCount, 0u);
    EXPECT_FALSE(qIsBox3Valid(rBatch.GetBBox()));
    oMerger.AddParticles(oKey, oTank, oMoved);
    EXPECT_EQ(rBatch.m_uLivingCount, 2u);
    // Slot 0 held (1, 0, 0) before, so the refill starts again at the front and does not append
    // after the six old slots.
    EXPECT_EQ(rBatch.m_vSprites[0].m_v3Pos, qCVec3(1, 5, 0));
    qCParticlesMerger oFresh;
    oFresh.AddParticles(oKey, oTank, oMoved);
    // A merger that never saw the earlier particles gives the box to expect; bounds left over from
    // before would still reach down to y = 0.
    EXPECT_EQ(rBatch.GetBBox(), oFresh.m_lMerges.GetFirst()->m_pTank->GetBBox());
}

TEST(qCParticlesMerger, EverySceneGraphHasOne)
{
    qCSceneGraph oGraph;
    // The cast gives null for a missing merger as well as for one of another type.
    EXPECT_NE(dynamic_cast<qCParticlesMerger*>(oGraph.GetParticlesMerger()), nullptr);
}
