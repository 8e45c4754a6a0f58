// A hero's weapon trail as the level shows it: Corlan walks and turns on the
// hero level fixture with a two-bone trail on his model switched on by the
// level (ExtActivateTrailFx); each frame the scene graph places his model,
// then the trail takes its new heads. Both ribbons hold the bones' world
// positions of the frames gone by, newest first, and the trail stays on
// through the animations he plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroLevel.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"

namespace
{
constexpr uint32_t c_uTrailPoints = 5;
constexpr int c_iTrailFrames = 60;

class CTrailDrop : public IAccumulator
{
public:
    void AddRendableObject(IRendableObject*) override {}
};

class CKHkR5HeroTrailLevelTest : public kr5hero::TR5HeroLevelFixture<>
{
public:
    void SetUp() override
    {
        kr5hero::TR5HeroLevelFixture<>::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        // The trail samples its curves in the game loop's scratch pad.
        if (!g_pScratchPad)
        {
            g_pScratchPad = m_pOwnPad = std::malloc(c_uScratchPadSize);
        }
        // Two bones of Corlan's model: a blade's hilt and tip.
        std::memset(&m_Hierarchy, 0, sizeof m_Hierarchy);
        std::memset(m_aBones, 0, sizeof m_aBones);
        m_aBones[0].pos = {0.3f, 1.1f, 0.4f};
        m_aBones[1].pos = {0.5f, 1.6f, 1.2f};
        m_Hierarchy.nodeCount = 2;
        m_Hierarchy.matrices = m_aBones;
        CAnimatedNode& model = m_aR5Nodes[0];
        model.m_pHierarchy = &m_Hierarchy;
        model.AttachChild(&m_Trail);
        m_Trail.m_ui32Flags = (m_Trail.m_ui32Flags & ~0x180u) | uint32_t(CTrailNodeFx::eAnchorBones) << 7;
        m_Trail.m_ppTrails = new STrailNodeData*[1];
        m_Trail.m_ui32TrailCount = 1;
        STrailNodeData* pData = m_Trail.m_ppTrails[0] = new STrailNodeData;
        pData->m_ui32PointsPerSide = c_uTrailPoints;
        pData->m_ui8BoneA = 0;
        pData->m_ui8BoneB = 1;
        m_Trail.InitializeData();
        m_apTrails[0] = &m_Trail;  // trail 0; the others absent
        m_aR5[0].m_ppTrails = m_apTrails;
        for (IAccumulator*& p : m_apAccumulators)
        {
            p = &m_Drop;
        }
    }
    void TearDown() override
    {
        if (m_aR5)
        {
            m_aR5[0].m_ppTrails = nullptr;
            m_aR5Nodes[0].DetachChild(&m_Trail);
            m_aR5Nodes[0].m_pHierarchy = nullptr;
        }
        m_Trail.Destroy();
        if (m_pOwnPad)
        {
            std::free(m_pOwnPad);
            g_pScratchPad = nullptr;
        }
        kr5hero::TR5HeroLevelFixture<>::TearDown();
    }
    STrailNodeData const& Trail() const { return *m_Trail.m_ppTrails[0]; }

    void* m_pOwnPad = nullptr;
    LpHAnimHierarchy m_Hierarchy;
    alignas(16) LwMatrix m_aBones[2];
    CTrailNodeFx m_Trail;
    IKSerializable* m_apTrails[6] = {};
    CTrailDrop m_Drop;
    IAccumulator* m_apAccumulators[c_u32AccumulatorCount] = {};
};
}  // namespace

TEST_F(CKHkR5HeroTrailLevelTest, AWalkingTurningHeroLeavesBothRibbonsOnItsBonesPastWorldPositions)
{
    CKHkR5Hero& corlan = m_aR5[0];
    m_R5Group.FirstTimeInitializeDatas();
    m_R5Group.Restart();
    m_aR5Nodes[0].UpdateSceneGraph(true);
    corlan.ExtActivateTrailFx(0, true);
    ASSERT_TRUE(Trail().m_ui8Flags & CTrailNodeFx::c_u8Emitting);
    std::vector<CVector3> vHistoryA, vHistoryB;
    float fTurned = 0.0f;
    CVector3 const vStart = corlan.m_vPosition;
    for (int i = 0; i < c_iTrailFrames; ++i)
    {
        m_W.m_Time.m_afDeltas[IKTime::eGame] = kherolevel::c_fLevelDt;
        m_W.m_Time.m_afTotals[IKTime::eGame] += kherolevel::c_fLevelDt;
        // Ahead, then a wide turn to the right, then back to the left.
        m_Sticks.m_Hero = i < 20 ? CVector2{0.0f, 1.0f} : i < 40 ? CVector2{1.0f, 0.6f} : CVector2{-1.0f, 0.3f};
        float const fHeadingBefore = corlan.GetHeading();
        m_R5Group.Update(&m_W.m_Time);
        for (int h = 0; h < 3; ++h)
        {
            m_aR5[h].Update(&m_W.m_Time);
        }
        NodesClock();
        fTurned += std::fabs(std::remainder(corlan.GetHeading() - fHeadingBefore, 6.2831853f));
        // The scene graph's pass places the model; the trail's pass follows.
        m_aR5Nodes[0].UpdateSceneGraph(true);
        CMatrix34 const mModel(m_aR5Nodes[0].WorldMatrix());
        CVector3 vA, vB;
        CVector3 const vBoneA(m_aBones[0].pos), vBoneB(m_aBones[1].pos);
        mModel.TransformPoints(&vA, &vBoneA, 1);
        mModel.TransformPoints(&vB, &vBoneB, 1);
        vHistoryA.push_back(vA);
        vHistoryB.push_back(vB);
        m_Trail.UpdateAndExtract(m_apAccumulators, &m_W.m_Time);
        ASSERT_TRUE(Trail().m_ui8Flags & CTrailNodeFx::c_u8Emitting) << "frame " << i << ": the level's trail stays on";
        if (i + 1 < int(c_uTrailPoints))
        {
            continue;
        }
        // Newest first: each side on its own bone's last positions in the world.
        for (uint32_t k = 0; k < c_uTrailPoints; ++k)
        {
            CVector3 const& vWantA = vHistoryA[size_t(i) - k];
            CVector3 const& vWantB = vHistoryB[size_t(i) - k];
            CVector3 const& vGotA = Trail().m_pCtrlPts[k];
            CVector3 const& vGotB = Trail().m_pCtrlPts[c_uTrailPoints + k];
            ASSERT_NEAR(vGotA.x, vWantA.x, 1e-4f) << "frame " << i << " side A point " << k;
            ASSERT_NEAR(vGotA.y, vWantA.y, 1e-4f) << "frame " << i << " side A point " << k;
            ASSERT_NEAR(vGotA.z, vWantA.z, 1e-4f) << "frame " << i << " side A point " << k;
            ASSERT_NEAR(vGotB.x, vWantB.x, 1e-4f) << "frame " << i << " side B point " << k;
            ASSERT_NEAR(vGotB.y, vWantB.y, 1e-4f) << "frame " << i << " side B point " << k;
            ASSERT_NEAR(vGotB.z, vWantB.z, 1e-4f) << "frame " << i << " side B point " << k;
        }
    }
    // He did walk and turn: the ribbons followed a moving, turning model.
    float const fDx = corlan.m_vPosition.x - vStart.x;
    float const fDz = corlan.m_vPosition.z - vStart.z;
    EXPECT_GT(fDx * fDx + fDz * fDz, 4.0f);
    EXPECT_GT(fTurned, 1.0f);
}
