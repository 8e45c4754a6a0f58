// Projectiles on a real scene with a game giving a sphere-physics engine: the
// shadow and the facing of a shot, a resting shot's rotation, the life, the
// emitter's settings, collisions reaching the owner's handler, a game
// without an engine, the geometry swap, and the stored form. Geometries are
// cooked into a small tree, "dungeon"/"dh_shadow.dae" among them.
#include "Common/Game/qGoCptProjectile.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qStream.h"
#include "Common/Math/qQuadTree3.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"

namespace
{
class ProjectileTestGame : public qIGame
{
public:
    qCPhysicEngine* _GetPhysicEngine() const override { return m_pEngine; }
    qCPhysicEngine* m_pEngine = nullptr;
};

struct qSCollisionCounter
{
    void OnCollision(qCCollisionInfo const&) { ++m_uCount; }
    unsigned int m_uCount = 0;
};

// The ground: a static box whose top is at y = -15 over x 0 to 2, z 1 to 3.
class ProjectileOnScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oTree.WriteSquare("Ball.qgeo", 0.1f));
        ASSERT_TRUE(m_oTree.WriteSquare("Other.qgeo", 0.3f));
        ASSERT_TRUE(m_oTree.WriteSquare("dh_shadow.dae", 0.5f, qCColor(0.0f, 0.0f, 0.0f, 0.5f), "dungeon"));
        m_oPartitioning.SetRootBounding(qCBox2(qCVec2(-64.0f, -64.0f), qCVec2(64.0f, 64.0f)));
        m_oEngine.SetPartitioning(&m_oPartitioning);
        m_oGround.m_mTransform.SetRow(3, qCVec3(1.0f, -16.0f, 2.0f));
        m_oGround.m_oLocalBounds = qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
        m_oEngine.RegisterObject(m_oGround);
        m_oGame.m_pEngine = &m_oEngine;
        m_oProjectile.m_rrGeometry.Set("Models"_qs, "Ball.qgeo"_qs);
        m_oOwner.AddExistingComponent(m_oProjectile, "Gun"_qs);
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
    qI3dGraphNode& Root() { return m_oScene.GrabSceneGraph().GrabRootNode(); }
    static qCGraphic3dObject const* Shown(qI3dGraphNode const& a_roNode)
    {
        return a_roNode.m_oObjects.GetLength() ? dynamic_cast<qCGraphic3dObject const*>(a_roNode.m_oObjects.GetFirst())
                                               : nullptr;
    }

    qCMeshTestTree m_oTree{{"dungeon"}};
    qCQuadTree3 m_oPartitioning{qSPhysicAgentKind::Count};
    qCPhysicEngine m_oEngine;
    qCStaticOBox m_oGround;
    ProjectileTestGame m_oGame;
    qCGameScene m_oScene;
    qCPosRotGo m_oOwner;
    qCGoCptProjectile m_oProjectile;
};
}   // namespace

TEST(qCGoCptProjectile, StoredFormIsTheComponentAndTheGeometry)
{
    qCGoCptProjectile o;
    EXPECT_TRUE(o.IsGameUpdatable());
    EXPECT_TRUE(o.UIGetGeometryRef().IsEmpty());
    o.m_rrGeometry.Set("Models"_qs, "Ball.qgeo"_qs);
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(o, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oBinary));
    qCGoCptProjectile oFromText, oFromBinary;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromText, oText)) << oText.m_sContent.m_sz;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oFromBinary, oBinary));
    EXPECT_TRUE(oFromText.m_rrGeometry == o.m_rrGeometry);
    EXPECT_TRUE(oFromBinary.m_rrGeometry == o.m_rrGeometry);
}

// Registration sets the emitter up: life 5, radius 0.1, no bounce, the
// scene's root as parent, registered with the game's engine.
TEST_F(ProjectileOnScene, RegistrationSetsTheEmitterUp)
{
    m_oProjectile.m_oEmitter.m_oSurface.SetBounce(0.7f);
    Register(&m_oGame);
    qCProjectileEmitter const& ro = m_oProjectile.m_oEmitter;
    EXPECT_EQ(ro.m_fLifetime, 5.0f);
    EXPECT_EQ(ro.m_fSphereRadius, 0.1f);
    EXPECT_EQ(ro.m_oSurface.m_fBounce, 0.0f);
    EXPECT_EQ(ro.m_pParentNode, &Root());
    EXPECT_EQ(ro.GetEngine(), &m_oEngine);
    qCPooledSphere* const p = m_oProjectile.Emit(qCVec3(3.0f, 2.0f, 1.0f), qCVec3(0.0f, 0.0f, 5.0f));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_fRadius, 0.1f);
    EXPECT_EQ(p->m_fLifeLeft, 5.0f);
    m_oOwner.OnGameUnregister();
    EXPECT_EQ(ro.GetEngine(), nullptr);
    EXPECT_EQ(Root().m_oChildren.GetLength(), 0u);   // the graphic and shadow nodes went with the spheres
}

// A shot at (3, 2, 1) with speed (0, 0, 5): its node shows the ball, its
// shadow node (a sibling under the root) shows "dh_shadow.dae" at
// (3, -0.9, 1) scaled by 0.2; once moving, the node faces along the speed.
TEST_F(ProjectileOnScene, ShadowUnderTheShotAndFacingAlongItsSpeed)
{
    Register(&m_oGame);
    struct qSCase
    {
        qCVec3 vSpeed;
    };
    for (qSCase const c : {qSCase{qCVec3(0.0f, 0.0f, 5.0f)}, qSCase{qCVec3(5.0f, 0.0f, 0.0f)},
                           qSCase{qCVec3(0.0f, 3.0f, -4.0f)}})
    {
        SCOPED_TRACE(c.vSpeed.m_fX + 10.0f * c.vSpeed.m_fY + 100.0f * c.vSpeed.m_fZ);
        auto* const p = dynamic_cast<qCEmitedProjectile*>(m_oProjectile.Emit(qCVec3(3.0f, 2.0f, 1.0f), c.vSpeed));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_pNode, nullptr);
        ASSERT_NE(p->m_pShadowNode, nullptr);
        auto const& roShadow = static_cast<qCBasic3dGraphNode const&>(*p->m_pShadowNode);
        EXPECT_EQ(roShadow.GetParent(), &Root());
        EXPECT_EQ(p->m_pNode->GetParent(), &Root());
        EXPECT_EQ(roShadow.GetTranslation(), qCVec3(3.0f, -0.9f, 1.0f));
        EXPECT_EQ(roShadow.m_vScale, qCVec3(0.2f, 0.2f, 0.2f));
        ASSERT_NE(Shown(roShadow), nullptr);
        ASSERT_NE(Shown(roShadow)->GetGeometry(), nullptr);
        EXPECT_STREQ(Shown(roShadow)->GetGeometry()->GetStreamId().m_sz, "dh_shadow.dae");
        EXPECT_STREQ(Shown(roShadow)->GetGeometry()->GetArchiveId().m_sz, "dungeon");
        ASSERT_NE(Shown(*p->m_pNode), nullptr);
        EXPECT_STREQ(Shown(*p->m_pNode)->GetGeometry()->GetStreamId().m_sz, "Ball.qgeo");
        // The engine moves it, and the shadow and the facing follow.
        qSTime t;
        t.Increment(0.01f);
        m_oEngine.Update(t);
        qCVec3 const vAt = p->GetPosition();
        EXPECT_EQ(roShadow.GetTranslation(), qCVec3(vAt.m_fX, -0.9f, vAt.m_fZ));
        qCQuaternion const qExpected = qCQuaternion::FromAtAndUp(c.vSpeed, qCVec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(p->m_pNode->m_qRotation, qExpected);
        m_oProjectile.Asleep(*p);
    }
    // Facing +x is not the identity: the turn is seen.
    EXPECT_FALSE(qCQuaternion::FromAtAndUp(qCVec3(5.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f)) == qCQuaternion());
}

TEST_F(ProjectileOnScene, ZeroSpeedKeepsTheRotation)
{
    Register(&m_oGame);
    auto* const p = dynamic_cast<qCEmitedProjectile*>(m_oProjectile.Emit(qCVec3(3.0f, 2.0f, 1.0f), qCVec3(5.0f, 0.0f, 0.0f)));
    ASSERT_NE(p, nullptr);
    p->SetPosition(qCVec3(4.0f, 2.0f, 1.0f));
    qCQuaternion const qFacing = p->m_pNode->m_qRotation;
    EXPECT_FALSE(qFacing == qCQuaternion());
    p->SetSpeed(qCVec3(0.0f, 0.0f, 0.0f));
    p->SetPosition(qCVec3(6.0f, 1.0f, 2.0f));
    EXPECT_EQ(p->m_pNode->m_qRotation, qFacing);
    EXPECT_EQ(p->m_pNode->GetTranslation(), qCVec3(6.0f, 1.0f, 2.0f));
    EXPECT_EQ(static_cast<qCBasic3dGraphNode*>(p->m_pShadowNode)->GetTranslation(), qCVec3(6.0f, -0.9f, 2.0f));
}

// Life 5 with updates of 1 s: five updates bring it to 0, it still flies;
// the sixth puts it to sleep, hiding its node and shadow. A new shot reuses it.
TEST_F(ProjectileOnScene, AsleepAtTheUpdateAfterTheLifeEnds)
{
    Register(&m_oGame);
    auto* const p = dynamic_cast<qCEmitedProjectile*>(m_oProjectile.Emit(qCVec3(3.0f, 2.0f, 1.0f), qCVec3(0.0f, 0.0f, 5.0f)));
    ASSERT_NE(p, nullptr);
    qSTime t;
    for (int i = 1; i <= 6; ++i)
    {
        t.Increment(1.0f);
        m_oOwner.GameUpdate(t);
        bool const bFlying = i <= 5;
        EXPECT_EQ(p->m_bEnabled, bFlying) << i;
        EXPECT_EQ(p->m_pNode->IsVisible(), bFlying) << i;
        EXPECT_EQ(p->m_pShadowNode->IsVisible(), bFlying) << i;
    }
    EXPECT_EQ(m_oProjectile.m_oEmitter.m_vpPool.GetLength(), 1u);
    EXPECT_EQ(m_oProjectile.Emit(qCVec3(), qCVec3(1.0f, 0.0f, 0.0f)), p);
    EXPECT_TRUE(p->m_pShadowNode->IsVisible());
}

TEST_F(ProjectileOnScene, CollisionsReachTheOwnersHandler)
{
    qSCollisionCounter oCounter;
    Register(&m_oGame);
    // Without a handler a collision is harmless.
    qCPooledSphere* p = m_oProjectile.Emit(qCVec3(1.0f, -14.85f, 2.0f), qCVec3(0.0f, -5.0f, 0.0f));
    ASSERT_NE(p, nullptr);
    qSTime t;
    t.Increment(0.1f);
    m_oEngine.Update(t);
    m_oProjectile.Asleep(*p);
    m_oProjectile.m_oCollisionHandler = qCTCall1<qCCollisionInfo const&>(&oCounter, &qSCollisionCounter::OnCollision);
    p = m_oProjectile.Emit(qCVec3(1.0f, -14.85f, 2.0f), qCVec3(0.0f, -5.0f, 0.0f));
    t.Increment(0.1f);
    m_oEngine.Update(t);
    EXPECT_GE(oCounter.m_uCount, 1u);
    // No bounce: it does not fly back up.
    EXPECT_LE(p->m_vVelocity.m_fY, 0.0f);
}

// A game without a physics engine: nothing registered, nothing emitted.
TEST_F(ProjectileOnScene, WithoutAnEngineNothingFlies)
{
    ProjectileTestGame oNoEngine;
    for (qIGame* pGame : {static_cast<qIGame*>(&oNoEngine), static_cast<qIGame*>(nullptr)})
    {
        Register(pGame);
        EXPECT_EQ(m_oProjectile.m_oEmitter.GetEngine(), nullptr);
        EXPECT_EQ(m_oProjectile.Emit(qCVec3(), qCVec3(0.0f, 0.0f, 5.0f)), nullptr);
        m_oOwner.GameUpdate(qSTime());
        m_oOwner.OnGameUnregister();
        EXPECT_EQ(Root().m_oChildren.GetLength(), 0u);
    }
}

// Registered: a new geometry rebuilds the emitter, the old shots going with
// it. Not registered: the reference is only kept, and nothing registers.
TEST_F(ProjectileOnScene, GeometrySwapRebuildsOnlyWhileRegistered)
{
    qCResourceRef const oOther("Models"_qs, "Other.qgeo"_qs, qCTRegisterClass<qCGeometry>::MetaClass());
    m_oOwner.SetGame(&m_oGame);
    m_oProjectile.UISetGeometryRef(oOther);
    EXPECT_TRUE(m_oProjectile.UIGetGeometryRef() == oOther);
    EXPECT_FALSE(m_oProjectile.IsGameRegistered());
    EXPECT_EQ(m_oProjectile.m_oEmitter.GetEngine(), nullptr);
    EXPECT_EQ(Root().m_oChildren.GetLength(), 0u);

    m_oProjectile.UISetGeometryRef(qCResourceRef("Models"_qs, "Ball.qgeo"_qs, qCTRegisterClass<qCGeometry>::MetaClass()));
    Register(&m_oGame);
    ASSERT_NE(m_oProjectile.Emit(qCVec3(), qCVec3(0.0f, 0.0f, 5.0f)), nullptr);
    EXPECT_EQ(Root().m_oChildren.GetLength(), 2u);
    m_oProjectile.UISetGeometryRef(oOther);
    EXPECT_TRUE(m_oProjectile.IsGameRegistered());
    EXPECT_EQ(m_oProjectile.m_oEmitter.GetEngine(), &m_oEngine);
    EXPECT_EQ(Root().m_oChildren.GetLength(), 0u);
    auto* const p = dynamic_cast<qCEmitedProjectile*>(m_oProjectile.Emit(qCVec3(), qCVec3(0.0f, 0.0f, 5.0f)));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(Shown(*p->m_pNode)->GetGeometry()->GetStreamId().m_sz, "Other.qgeo");
}
