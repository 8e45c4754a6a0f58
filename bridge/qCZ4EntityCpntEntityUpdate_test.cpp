// The movable and effect entity updates: an entity kept on a scene-graph
// movable, and on the entity point a node effect gives it, whether active or
// not; the host's effect-entity calls reach the effect update.
#include "bridge/qCZ4EntityCpntFxEntityUpdate.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdate.h"

#include "Common/GameEntity/qEntityCpntFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
// A node effect whose answers the test sets, recording the entities it is told to forget.
class CZ4TestNodeFx : public INodeFx
{
public:
    unsigned GetClassID() const override { return 99; }
    bool HasEntity(qCSpawnable const*) const override { return m_bHas; }
    CVector3 GetEntityPos(qCSpawnable const*) const override { return m_vPos; }
    CVector3 GetEntityDir(qCSpawnable const*) const override { return m_vDir; }
    void RemoveEntity(qCSpawnable const* a_p) override { m_vpRemoved.push_back(a_p); }

    bool m_bHas = true;
    CVector3 m_vPos, m_vDir;
    std::vector<qCSpawnable const*> m_vpRemoved;
};

qCVec3 Turned(qCEntity const& a_ro, qCVec3 const& a_v) { return a_ro.GetOrientation().TransformVector(a_v); }

void ExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-5f);
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-5f);
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 1e-5f);
}
} // namespace

TEST_F(qCZ4MirrorCpntTest, MovableEntityTakesTheWorldTranslationAndLooksAlongTheAtRow)
{
    AddCpnt<qCZ4EntityCpntMovableEntityUpdateSettings>("Movable");
    Begin();
    LwMatrix& rWorld = m_oLeaf.WorldMatrix();
    rWorld.right = {0.0f, 0.0f, 1.0f};
    rWorld.up = {-1.0f, 0.0f, 0.0f};
    rWorld.at = {0.0f, -1.0f, 0.0f};
    qCEntity* const pEntity = Spawn(&m_oLeaf);
    EXPECT_EQ(Cpnt<qCZ4EntityCpntMovableEntityUpdate>(*pEntity, "Movable")->GetMovable(), &m_oLeaf);
    m_oScene.Frame();
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(7.0f, 8.0f, 9.0f));
    ExpectNear(Turned(*pEntity, qCVec3(0.0f, 0.0f, 1.0f)), qCVec3(0.0f, -1.0f, 0.0f));
    ExpectNear(Turned(*pEntity, qCVec3(0.0f, 1.0f, 0.0f)), qCVec3(-1.0f, 0.0f, 0.0f));

    // Scaled to nothing, a movable gives no direction: the entity keeps its
    // orientation (never a NaN one) while it still follows.
    for (LwV3d* pRow : {&rWorld.at, &rWorld.up})
    {
        LwV3d const vKept = *pRow;
        *pRow = {0.0f, 0.0f, 0.0f};
        rWorld.pos = {1.0f, 1.0f, 1.0f};
        m_oScene.Frame();
        EXPECT_EQ(pEntity->GetPosition(), qCVec3(1.0f, 1.0f, 1.0f));
        ExpectNear(Turned(*pEntity, qCVec3(0.0f, 0.0f, 1.0f)), qCVec3(0.0f, -1.0f, 0.0f));
        *pRow = vKept;
        rWorld.pos = {7.0f, 8.0f, 9.0f};
    }

    // A hook is no movable: that entity stays put.
    qCEntity* const pOther = Spawn(MakeHook<CZ4TestPlainHook>(&m_oLeaf));
    EXPECT_EQ(Cpnt<qCZ4EntityCpntMovableEntityUpdate>(*pOther, "Movable")->GetMovable(), nullptr);
    m_oScene.Frame();
    EXPECT_EQ(pOther->GetPosition(), qCVec3(0.0f, 0.0f, 0.0f));
}

namespace
{
struct qCZ4FxEntityUpdateTest : qCZ4MirrorCpntTest
{
    qCZ4FxEntityUpdateTest()
    {
        AddRecorder("Fx");
        m_pSettings = AddCpnt<qCZ4EntityCpntFxEntityUpdateSettings>("Update", false);
        Begin();
        m_pEntity = Spawn(&m_oNode);
        m_pUpdate = Cpnt<qCZ4EntityCpntFxEntityUpdate>(*m_pEntity, "Update");
    }
    // The node goes first: its entities with it.
    ~qCZ4FxEntityUpdateTest() override { m_oScene.m_pEntitySceneContext->GrabSpawner().DespawnAll(); }
    CZ4TestNodeFx m_oNode;
    qCZ4EntityCpntFxEntityUpdateSettings* m_pSettings = nullptr;
    qCEntity* m_pEntity = nullptr;
    qCZ4EntityCpntFxEntityUpdate* m_pUpdate = nullptr;
};
} // namespace

// Inactive, the entity still follows the node; a short direction keeps the
// orientation, a node that no longer lists the entity keeps it all.
TEST_F(qCZ4FxEntityUpdateTest, TheEntityFollowsTheNodeFromInitToDestroy)
{
    ASSERT_NE(m_pUpdate, nullptr);
    EXPECT_FALSE(m_pUpdate->IsActivated());
    EXPECT_EQ(m_pUpdate->GetNodeFx(), &m_oNode);
    m_oNode.m_vPos = CVector3(1.0f, 2.0f, 3.0f);
    m_oNode.m_vDir = CVector3(2.0f, 0.0f, 0.0f);
    m_oScene.Frame();
    EXPECT_EQ(m_pEntity->GetPosition(), qCVec3(1.0f, 2.0f, 3.0f));
    ExpectNear(Turned(*m_pEntity, qCVec3(0.0f, 0.0f, 1.0f)), qCVec3(1.0f, 0.0f, 0.0f));

    struct
    {
        bool m_bHas;
        CVector3 m_vDir;
        qCVec3 m_vLook;
    } const aRows[] = {
        {true, CVector3(0.0f, 0.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f)},
        {true, CVector3(0.0f, 0.0f, 0.00173f), qCVec3(1.0f, 0.0f, 0.0f)},   // squared 2.99e-6
        {true, CVector3(0.0f, 0.0f, 0.00174f), qCVec3(0.0f, 0.0f, 1.0f)},   // squared 3.03e-6
        {false, CVector3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 1.0f)},
    };
    qCVec3 vExpected(1.0f, 2.0f, 3.0f);
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(&r - aRows);
        float const fX = 4.0f + static_cast<float>(&r - aRows);
        m_oNode.m_vPos = CVector3(fX, 0.0f, 0.0f);
        m_oNode.m_bHas = r.m_bHas;
        m_oNode.m_vDir = r.m_vDir;
        m_oScene.Frame();
        if (r.m_bHas)
            vExpected = qCVec3(fX, 0.0f, 0.0f);
        EXPECT_EQ(m_pEntity->GetPosition(), vExpected);
        ExpectNear(Turned(*m_pEntity, qCVec3(0.0f, 0.0f, 1.0f)), r.m_vLook);
    }

    m_pEntity->Despawn(true);
    EXPECT_EQ(m_oNode.m_vpRemoved, (std::vector<qCSpawnable const*>{m_pEntity}));
    m_oScene.Frame();   // the step no longer holds the freed component (ASan)
}

// The host switches the update and passes the node's impulses on; without an
// effect component the impulse does nothing.
TEST_F(qCZ4FxEntityUpdateTest, HostCallsReachTheUpdateAndItsEffect)
{
    qCZ4MirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    roHost.ActivateFxEntity(m_pEntity, true);
    EXPECT_TRUE(m_pUpdate->IsActivated());
    roHost.FxEntityImpulse(m_pEntity);
    EXPECT_FALSE(m_pUpdate->m_bImpulseDone);
    roHost.ActivateFxEntity(m_pEntity, false);
    EXPECT_FALSE(m_pUpdate->IsActivated());
    EXPECT_FALSE(roHost.HasFxEntityComponents(reinterpret_cast<SKMirrorEntitySettings const*>(&m_pGo->GetEntitySettings())));

    // With an effect: started by the update's activation until the first
    // impulse, stopped by its deactivation unless emission is manual.
    qIEntityCpnt* const pFx = qEntityTestCpnt(*m_pEntity, "Fx");
    m_pUpdate->m_pFxCpnt = pFx;
    qEntityTestTakeLog();
    roHost.ActivateFxEntity(m_pEntity, true);
    roHost.ActivateFxEntity(m_pEntity, false);
    m_pSettings->m_bManualEmission = true;
    roHost.ActivateFxEntity(m_pEntity, true);
    roHost.ActivateFxEntity(m_pEntity, false);
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Fx", "off Fx", "on Fx"}));
    qIEntityCpnt::SafeDeactivate(pFx);
    m_oNode.m_vPos = CVector3(6.0f, 0.0f, 0.0f);
    roHost.FxEntityImpulse(m_pEntity);
    EXPECT_TRUE(m_pUpdate->m_bImpulseDone);
    EXPECT_EQ(m_pEntity->GetPosition(), qCVec3(6.0f, 0.0f, 0.0f)) << "placed before the effect starts";
    EXPECT_TRUE(pFx->IsActivated());
    qIEntityCpnt::SafeDeactivate(pFx);
    qEntityTestTakeLog();
    roHost.ActivateFxEntity(m_pEntity, true);
    EXPECT_EQ(qEntityTestTakeLog(), std::vector<std::string>{}) << "after an impulse only impulses start it";
    m_pUpdate->m_pFxCpnt = nullptr;
}

// With the engine's effect kind: an empty picker takes the entity's first
// effect, and the host answers that the entity settings hold both components
// (the particle node makes entities only then).
TEST_F(qCZ4MirrorCpntTest, TheEffectUpdatePicksTheEntitysEffectAndTheHostSeesBothKinds)
{
    qCZ4MirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    SKMirrorEntitySettings const* const pSettings =
        reinterpret_cast<SKMirrorEntitySettings const*>(&m_pGo->GetEntitySettings());
    AddRecorder("Other");
    AddCpnt<qCEntityCpntFxSettings>("Effect", false);
    EXPECT_FALSE(roHost.HasFxEntityComponents(pSettings)) << "an effect without its update";
    EXPECT_FALSE(roHost.HasFxEntityComponents(nullptr));
    AddCpnt<qCZ4EntityCpntFxEntityUpdateSettings>("Update", false);
    EXPECT_TRUE(roHost.HasFxEntityComponents(pSettings));
    Begin();
    CZ4TestNodeFx oNode;
    qCEntity* const pEntity = Spawn(&oNode);
    ASSERT_NE(pEntity, nullptr);
    qCZ4EntityCpntFxEntityUpdate* const pUpdate = Cpnt<qCZ4EntityCpntFxEntityUpdate>(*pEntity, "Update");
    qIEntityCpnt* const pEffect = Cpnt<qCEntityCpntFx>(*pEntity, "Effect");
    ASSERT_NE(pUpdate, nullptr);
    ASSERT_NE(pEffect, nullptr);
    EXPECT_EQ(pUpdate->m_pFxCpnt, pEffect);
    roHost.ActivateFxEntity(pEntity, true);
    EXPECT_TRUE(pEffect->IsActivated()) << "the update's activation starts the effect";
    roHost.ActivateFxEntity(pEntity, false);
    EXPECT_FALSE(pEffect->IsActivated());
    pEntity->Despawn(true);   // before its node goes
}
