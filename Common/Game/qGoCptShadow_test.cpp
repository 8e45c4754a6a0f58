// The blob shadow on a real scene with a game giving a sphere-physics engine:
// placement from one ray 100 long straight down, its scale, the caster moves
// that cast a ray and those that do not, a miss hiding it for good, and a
// game without an engine (or an engine that gives no agent) leaving it alone.
#include "Common/Game/qGoCptShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qStream.h"
#include "Common/Math/qQuadTree3.h"
#include "Common/Render/q3dGraphNode.h"

namespace
{
class ShadowTestGame : public qIGame
{
public:
    qCPhysicEngine* _GetPhysicEngine() const override { return m_pEngine; }
    qCPhysicEngine* m_pEngine = nullptr;
};

// The ground: a static box whose top is at y = -15 over x 0 to 2, z 1 to 3.
class ShadowOnScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oTree.WriteSquare("Blob.qgeo", 0.5f));
        m_oPartitioning.SetRootBounding(qCBox2(qCVec2(-64.0f, -64.0f), qCVec2(64.0f, 64.0f)));
        m_oEngine.SetPartitioning(&m_oPartitioning);
        m_oGround.m_mTransform.SetRow(3, qCVec3(1.0f, -16.0f, 2.0f));
        m_oGround.m_oLocalBounds = qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
        m_oEngine.RegisterObject(m_oGround);
        m_oGame.m_pEngine = &m_oEngine;
        m_oShadow.m_rrGeometry.Set("Models"_qs, "Blob.qgeo"_qs);
        m_oOwner.AddExistingComponent(m_oShadow, "Shadow"_qs);
        m_oOwner.SetInitialPos(qCVec3(5.0f, 5.0f, 5.0f));
        m_oOwner.SetScene(&m_oScene);
    }
    void TearDown() override
    {
        if (m_oOwner.IsGameRegistered())
            m_oOwner.OnGameUnregister();
        m_oOwner.SetScene(nullptr);
        m_oEngine.UnregisterObject(m_oGround);
    }
    void Register(qIGame* a_pGame)
    {
        m_oOwner.SetGame(a_pGame);
        m_oOwner.OnGameRegister();
    }
    // One frame of the owner, which updates its updatable components.
    void Frame()
    {
        m_tTime.Increment(0.25f);
        m_oOwner.GameUpdate(m_tTime);
    }
    qCBasic3dGraphNode const& Node() const { return *m_oShadow.GetNode(); }

    qCMeshTestTree m_oTree;
    qCQuadTree3 m_oPartitioning{qSPhysicAgentKind::Count};
    qCPhysicEngine m_oEngine;
    qCStaticOBox m_oGround;
    ShadowTestGame m_oGame;
    qCGameScene m_oScene;
    qCPosRotGo m_oOwner;
    qCGoCptShadow m_oShadow;
    qSTime m_tTime;
};
}   // namespace

TEST(qCGoCptShadow, RegistrationRowAndStoredForm)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCGoCptShadow>::ms_pMetaClass;
    EXPECT_EQ(pClass->GetId(), 3876857u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Shadow component");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qCGoCptGeometry>::ms_pMetaClass);
    qCGoCptShadow o;
    EXPECT_TRUE(o.IsGameUpdatable());
    EXPECT_EQ(o.m_fSize, 0.5f);
    o.m_rrGeometry.Set("Models"_qs, "Blob.qgeo"_qs);
    o.m_vScale = qCVec3(1.0f, 2.0f, 3.0f);
    o.m_bCastsShadow = false;
    o.m_vSlidingUvSpeed = qCVec2(0.25f, 0.0f);
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(o, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oBinary));
    qCGoCptShadow oFromText, oFromBinary;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromText, oText)) << oText.m_sContent.m_sz;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oFromBinary, oBinary));
    for (qCGoCptShadow const* p : {&oFromText, &oFromBinary})
    {
        EXPECT_TRUE(p->m_rrGeometry == o.m_rrGeometry);
        EXPECT_EQ(p->m_vScale, o.m_vScale);
        EXPECT_FALSE(p->m_bCastsShadow);
        EXPECT_EQ(p->m_vSlidingUvSpeed, o.m_vSlidingUvSpeed);
    }
}

// One ray from the caster, 100 long, straight down: a hit places the node
// at the hit lifted by 0.05 and scales it to twice the size; a miss hides it.
TEST_F(ShadowOnScene, OneRayDownPlacesOrHides)
{
    struct qSCase
    {
        char const* szWhat;
        qCVec3 vCaster;
        float fSize;
        bool bHit;
        qCVec3 vPlaced;
    };
    for (qSCase const c : {qSCase{"a hit at a quarter", qCVec3(1.0f, 10.0f, 2.0f), 0.5f, true, qCVec3(1.0f, -14.95f, 2.0f)},
                           qSCase{"size 1.5: scale 3", qCVec3(0.25f, 10.0f, 1.5f), 1.5f, true, qCVec3(0.25f, -14.95f, 1.5f)},
                           qSCase{"99.5 above: within the ray", qCVec3(1.0f, 84.5f, 2.0f), 0.5f, true, qCVec3(1.0f, -14.95f, 2.0f)},
                           qSCase{"100.5 above: beyond it", qCVec3(1.0f, 85.5f, 2.0f), 0.5f, false, qCVec3()},
                           qSCase{"beside the box", qCVec3(2.5f, 10.0f, 2.0f), 0.5f, false, qCVec3()},
                           qSCase{"below the box: down only", qCVec3(1.0f, -20.0f, 2.0f), 0.5f, false, qCVec3()}})
    {
        SCOPED_TRACE(c.szWhat);
        m_oShadow.m_fSize = c.fSize;
        Register(&m_oGame);
        ASSERT_NE(m_oShadow.GetNode(), nullptr);
        ASSERT_NE(m_oShadow.GetRayCastAgent(), nullptr);
        EXPECT_TRUE(m_oShadow.IsDirty());
        m_oShadow.SetCasterPos(c.vCaster);
        Frame();
        EXPECT_FALSE(m_oShadow.IsDirty());
        EXPECT_EQ(m_oShadow.IsVisible(), c.bHit);
        EXPECT_EQ(Node().IsVisible(), c.bHit);
        qCVec3 const vAt = Node().GetTranslation();
        qCVec3 const vExpected = c.bHit ? c.vPlaced : qCVec3(5.0f, 5.0f, 5.0f);   // else where registration put it
        EXPECT_NEAR(vAt.m_fX, vExpected.m_fX, 1e-4f);
        EXPECT_NEAR(vAt.m_fY, vExpected.m_fY, 1e-4f);
        EXPECT_NEAR(vAt.m_fZ, vExpected.m_fZ, 1e-4f);
        float const fScale = c.bHit ? 2.0f * c.fSize : 1.0f;
        EXPECT_EQ(Node().m_vScale, qCVec3(fScale, fScale, fScale));
        m_oOwner.OnGameUnregister();
        EXPECT_EQ(m_oShadow.GetRayCastAgent(), nullptr);
        m_oShadow.SetVisible(true);
    }
    EXPECT_EQ(m_oPartitioning.GetAgentCount(), 1u) << "every agent given back; the ground's stays";
}

// The same caster position casts nothing (the ground may go, the shadow
// stays); a move casts again. After a miss the shadow stays hidden, even
// over ground, since a hidden shadow is not updated.
TEST_F(ShadowOnScene, OnlyMovesCastAndAMissHidesForGood)
{
    Register(&m_oGame);
    m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.0f));
    Frame();
    ASSERT_TRUE(m_oShadow.IsVisible());
    m_oEngine.UnregisterObject(m_oGround);
    m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.0f));
    EXPECT_FALSE(m_oShadow.IsDirty());
    Frame();
    EXPECT_TRUE(m_oShadow.IsVisible()) << "no ray was cast";
    EXPECT_NEAR(Node().GetTranslation().m_fY, -14.95f, 1e-4f);

    m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.5f));
    Frame();
    EXPECT_FALSE(m_oShadow.IsVisible()) << "moved: a ray, and nothing below";
    m_oEngine.RegisterObject(m_oGround);
    m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.0f));
    EXPECT_TRUE(m_oShadow.IsDirty());
    Frame();
    EXPECT_FALSE(m_oShadow.IsVisible());
    EXPECT_FALSE(Node().IsVisible());
    EXPECT_TRUE(m_oShadow.IsDirty()) << "a hidden shadow is not updated";
}

// No engine, or an engine without partitioning that gives no agent: the
// update has no ray to cast and does nothing (the shadow stays unplaced).
TEST_F(ShadowOnScene, WithoutAnAgentTheUpdateDoesNothing)
{
    qCPhysicEngine oNoPartitioning;
    ShadowTestGame oRefusing;
    oRefusing.m_pEngine = &oNoPartitioning;
    qIGame oNoEngine;
    struct qSCase
    {
        char const* szWhat;
        qIGame* pGame;
    };
    for (qSCase const c : {qSCase{"no game", nullptr}, qSCase{"a game without an engine", &oNoEngine},
                           qSCase{"an engine that gives no agent", &oRefusing}})
    {
        SCOPED_TRACE(c.szWhat);
        Register(c.pGame);
        EXPECT_EQ(m_oShadow.GetRayCastAgent(), nullptr);
        m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.0f));
        Frame();
        EXPECT_TRUE(m_oShadow.IsVisible());
        EXPECT_EQ(Node().GetTranslation(), qCVec3(5.0f, 5.0f, 5.0f));
        EXPECT_EQ(Node().m_vScale, qCVec3(1.0f, 1.0f, 1.0f));
        m_oOwner.OnGameUnregister();
    }
}

// The engine moved to another partitioning under a registered shadow: the
// ray follows the ground there, and the agent goes back through it. An
// engine gone before the shadow leaves it an empty agent, which finds
// nothing and goes with the shadow.
TEST_F(ShadowOnScene, TheRayFollowsItsEngineAndOutlivesIt)
{
    qCQuadTree3 oOther{qSPhysicAgentKind::Count};
    oOther.SetRootBounding(qCBox2(qCVec2(-64.0f, -64.0f), qCVec2(64.0f, 64.0f)));
    Register(&m_oGame);
    m_oEngine.SetPartitioning(&oOther);
    m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.0f));
    Frame();
    EXPECT_TRUE(m_oShadow.IsVisible());
    EXPECT_NEAR(Node().GetTranslation().m_fY, -14.95f, 1e-4f);
    m_oOwner.OnGameUnregister();
    EXPECT_EQ(oOther.GetAgentCount(), 1u) << "the ground's only";
    EXPECT_EQ(m_oPartitioning.GetAgentCount(), 0u);
    m_oEngine.SetPartitioning(&m_oPartitioning);

    ShadowTestGame oGame;
    {
        auto pEngine = std::make_unique<qCPhysicEngine>();
        pEngine->SetPartitioning(&oOther);
        oGame.m_pEngine = pEngine.get();
        Register(&oGame);
        ASSERT_NE(m_oShadow.GetRayCastAgent(), nullptr);
        EXPECT_EQ(oOther.GetAgentCount(), 1u);
    }
    oGame.m_pEngine = nullptr;
    EXPECT_EQ(oOther.GetAgentCount(), 0u);
    m_oShadow.SetCasterPos(qCVec3(1.0f, 10.0f, 2.5f));
    Frame();
    EXPECT_FALSE(m_oShadow.IsVisible());
    m_oOwner.OnGameUnregister();
    EXPECT_EQ(m_oShadow.GetRayCastAgent(), nullptr);
    m_oOwner.SetGame(&m_oGame);
}
