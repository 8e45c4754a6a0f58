// The top-down camera: its placement with the defaults and as the entity
// moves, the field of view against the desktops' heights, and the game
// camera's near plane.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"

#include <cmath>

#include "Common/Engine/qGame.h"
#include "Common/Game/qCameraSceneContext.h"

TEST(qCEntityCpntTopDownCamera, FollowsItsEntityFromAbove)
{
    struct qCCameraTestGame : qIGame
    {
    } oGame;
    qCEntityLogicWorld w;
    w.m_oScene._SetGame(&oGame);
    w.Add<qCEntityCpntTopDownCameraSettings>("Cam")->m_bAutoActivate = true;
    w.m_oSpawnData.m_v3Position = qCVec3(2.0f, 0.0f, -3.0f);
    w.Start();
    qCEntityCpntTopDownCamera* const p = w.CpntT<qCEntityCpntTopDownCamera>("Cam");
    // Defaults: 100 from the entity, 0.1 rad (about 5.7 degrees) up, on the yaw pi/4 side, looking at it.
    qCCamera const& c = p->m_oCamera;
    qCVec3 const d = c.m_vPos - c.m_vTarget;
    EXPECT_NEAR(std::sqrt(d.GetSquareNorm()), 100.0f, 1e-3f);
    EXPECT_NEAR(std::asin(d.m_fY / 100.0f) * 57.29578f, 5.73f, 0.01f);
    EXPECT_NEAR(d.m_fX, d.m_fZ, 1e-3f);
    EXPECT_GT(d.m_fX, 0.0f);
    EXPECT_NEAR(c.m_vTarget.m_fX, 2.0f, 1e-6f);
    EXPECT_NEAR(c.m_vTarget.m_fZ, -3.0f, 1e-6f);
    EXPECT_EQ(c.m_fFovY, 70.0f);                               // no desktops: the settings' fov
    EXPECT_EQ(c.m_fNear, 1.0f);
    EXPECT_EQ(p->m_oNearFarModifier.m_oNearFar.m_fMax, 100.0f);
    EXPECT_EQ(p->m_oPosModifier.m_eMode, qECameraTransitionMode::EaseInOut);
    // Every frame: the game camera's near plane is 1, and the placement follows the entity.
    oGame.GrabCamera().SetNear(0.25f);
    w.m_pEntity->SetPosition(qCVec3(10.0f, 0.0f, 0.0f));
    w.Frame(0.04f);
    EXPECT_EQ(oGame.GrabCamera().m_fNear, 1.0f);
    EXPECT_NEAR(c.m_vTarget.m_fX, 10.0f, 1e-6f);
    EXPECT_NEAR(p->m_oPosModifier.m_vPos.m_fX, c.m_vPos.m_fX, 1e-6f);
    // Off: no more updates.
    w.Off("Cam");
    w.m_pEntity->SetPosition(qCVec3(0.0f, 0.0f, 0.0f));
    oGame.GrabCamera().SetNear(0.25f);
    w.Frame(0.04f);
    EXPECT_NEAR(c.m_vTarget.m_fX, 10.0f, 1e-6f);
    EXPECT_EQ(oGame.GrabCamera().m_fNear, 0.25f);
    w.m_oScene.m_pContext->GrabSpawner().DespawnAll();
    w.m_oScene._ClearGame();
}

TEST(qCEntityCpntTopDownCamera, FieldOfViewFollowsTheDesktopHeights)
{
    float const fDouble = 2.0f * std::atan(2.0f * std::tan(35.0f * 0.017453292f)) * 57.29578f;
    struct
    {
        int m_iDesktop, m_iRoot;
        float m_fFov;
    } const aCases[] = {
        {720, 720, 70.0f},
        {1440, 720, fDouble},
        {720, 0, 70.0f},                                        // a root of no height: s = 1
        {0, 0, 70.0f},
    };
    for (auto const& c : aCases)
        EXPECT_NEAR(qCEntityCpntTopDownCamera::ComputeFov(70.0f, c.m_iDesktop, c.m_iRoot), c.m_fFov, 1e-4f)
            << c.m_iDesktop << "/" << c.m_iRoot;
}

namespace
{
// The logic world with a game and a camera context in its scene.
struct qSTopDownCameraWorld
{
    explicit qSTopDownCameraWorld(bool a_bAutoActivate, float a_fBlendTime)
    {
        m_oWorld.m_oScene._SetGame(&m_oGame);
        m_pContext = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        m_oWorld.m_oScene.AddSceneContext(*m_pContext);
        qCEntityCpntTopDownCameraSettings* const p = m_oWorld.Add<qCEntityCpntTopDownCameraSettings>("Cam");
        p->m_bAutoActivate = a_bAutoActivate;
        p->m_fBlendTime = a_fBlendTime;
        m_oWorld.Start();
        m_pCpnt = m_oWorld.CpntT<qCEntityCpntTopDownCamera>("Cam");
    }
    ~qSTopDownCameraWorld()
    {
        m_oWorld.m_oScene.m_pContext->GrabSpawner().DespawnAll();
        m_oWorld.m_oScene.DestroySceneContext(*m_pContext);
        m_oWorld.m_oScene._ClearGame();
    }
    // On and fully in, then off and partly blended out (with a blend time of 2).
    void BlendOutPartly()
    {
        m_oWorld.On("Cam");
        RunTree(2.0f);
        m_oWorld.Off("Cam");
        RunTree(0.5f);
    }
    bool InRoot(qCCameraModifier const& a_ro) const { return m_pContext->GrabRootModifier().HasModifier(a_ro); }
    bool BothInRoot() const { return InRoot(m_pCpnt->m_oPosModifier) && InRoot(m_pCpnt->m_oNearFarModifier); }
    // One update of the context's modifier tree on the game's camera.
    void RunTree(float a_fDelta)
    {
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_pContext->GrabRootModifier().Update(t, m_oGame.GrabCamera(), 1.0f);
    }

    qIGame m_oGame;
    qCEntityLogicWorld m_oWorld;
    qCCameraSceneContext* m_pContext = nullptr;
    qCEntityCpntTopDownCamera* m_pCpnt = nullptr;
};
} // namespace

TEST(qCEntityCpntTopDownCamera, InTheStartingPassBothModifiersAreInAtOnce)
{
    qSTopDownCameraWorld w(true, 2.0f);
    ASSERT_TRUE(w.BothInRoot());
    EXPECT_EQ(w.m_pCpnt->m_oPosModifier.m_fWeight, 1.0f);
    EXPECT_EQ(w.m_pCpnt->m_oNearFarModifier.m_fWeight, 1.0f);
    w.RunTree(0.04f);
    EXPECT_EQ(w.m_pCpnt->m_oPosModifier.m_fWeight, 1.0f);
    EXPECT_NEAR(w.m_oGame.GrabCamera().m_vPos.m_fX, w.m_pCpnt->m_oCamera.m_vPos.m_fX, 1e-4f) << "the placement shows";
    EXPECT_EQ(w.m_oGame.GrabCamera().m_fFar, 100.0f);
}

TEST(qCEntityCpntTopDownCamera, ActivatedLaterItBlendsInAndOut)
{
    qSTopDownCameraWorld w(false, 2.0f);
    EXPECT_FALSE(w.InRoot(w.m_pCpnt->m_oPosModifier));
    w.m_oWorld.On("Cam");
    ASSERT_TRUE(w.BothInRoot());
    w.RunTree(1.0f);
    EXPECT_NEAR(w.m_pCpnt->m_oPosModifier.m_fWeight, 0.5f, 1e-5f) << "halfway through the ease";
    EXPECT_NEAR(w.m_pCpnt->m_oNearFarModifier.m_fWeight, 0.5f, 1e-5f);
    w.RunTree(1.0f);
    EXPECT_EQ(w.m_pCpnt->m_oPosModifier.m_fWeight, 1.0f);
    w.m_oWorld.Off("Cam");
    EXPECT_TRUE(w.BothInRoot()) << "blending out first";
    w.RunTree(1.0f);
    EXPECT_TRUE(w.BothInRoot());
    EXPECT_NEAR(w.m_pCpnt->m_oPosModifier.m_fWeight, 0.5f, 1e-5f);
    w.RunTree(1.0f);
    EXPECT_FALSE(w.InRoot(w.m_pCpnt->m_oPosModifier));
    EXPECT_FALSE(w.InRoot(w.m_pCpnt->m_oNearFarModifier));
}

TEST(qCEntityCpntTopDownCamera, AnEntityStoppingItsComponentsTakesBothOutAtOnce)
{
    qSTopDownCameraWorld w(true, 2.0f);
    ASSERT_TRUE(w.BothInRoot());
    qCEntityCpntTopDownCamera* const p = w.m_pCpnt;
    qCCameraModifier const* const pNearFar = &p->m_oNearFarModifier;
    qCCameraModifier const* const pPos = &p->m_oPosModifier;
    w.m_oWorld.m_oScene.m_pContext->GrabSpawner().DespawnAll();
    EXPECT_FALSE(w.InRoot(*pNearFar));
    EXPECT_FALSE(w.InRoot(*pPos));
    EXPECT_EQ(w.m_pContext->GrabRootModifier().m_vChildren.GetLength(), 0u);
}

// A blend time from data that is 0 or not a number would divide the ease by
// nothing: both come in fully at once and leave at once.
TEST(qCEntityCpntTopDownCamera, ABlendTimeThatIsNoPositiveNumberStartsFullyInAndLeavesAtOnce)
{
    for (float f : {0.0f, std::nanf(""), -1.0f, INFINITY})
    {
        qSTopDownCameraWorld w(false, f);
        w.m_oWorld.On("Cam");
        ASSERT_TRUE(w.BothInRoot()) << f;
        w.RunTree(0.04f);
        EXPECT_EQ(w.m_pCpnt->m_oPosModifier.m_fWeight, 1.0f) << f;
        EXPECT_EQ(w.m_pCpnt->m_oNearFarModifier.m_fWeight, 1.0f) << f;
        EXPECT_TRUE(std::isfinite(w.m_oGame.GrabCamera().m_vPos.m_fX)) << f;
        w.m_oWorld.Off("Cam");
        EXPECT_FALSE(w.InRoot(w.m_pCpnt->m_oPosModifier)) << f;
        EXPECT_FALSE(w.InRoot(w.m_pCpnt->m_oNearFarModifier)) << f;
    }
}

// The modifiers live in the component: an entity freed while they blend out
// must not leave them in the root for the next camera update to read.
TEST(qCEntityCpntTopDownCamera, AnEntityFreedWhileItsModifiersBlendOutLeavesNothingBehind)
{
    qSTopDownCameraWorld w(false, 2.0f);
    w.BlendOutPartly();
    ASSERT_TRUE(w.BothInRoot()) << "still blending out";
    w.m_oWorld.m_oScene.m_pContext->GrabSpawner().DespawnAll();
    EXPECT_EQ(w.m_pContext->GrabRootModifier().m_vChildren.GetLength(), 0u);
    w.RunTree(0.5f);                                            // read freed modifiers before (address sanitizer)
}

// Turned on again while blending out, each modifier stays once in the root
// (twice, it would apply twice a frame and outlive its component's removal).
TEST(qCEntityCpntTopDownCamera, OnAgainWhileBlendingOutKeepsEachModifierOnce)
{
    qSTopDownCameraWorld w(false, 2.0f);
    w.BlendOutPartly();
    w.m_oWorld.On("Cam");
    EXPECT_EQ(w.m_pContext->GrabRootModifier().m_vChildren.GetLength(), 2u);
    ASSERT_TRUE(w.BothInRoot());
    w.m_oWorld.m_oScene.m_pContext->GrabSpawner().DespawnAll();    // stopping: removed at once
    EXPECT_EQ(w.m_pContext->GrabRootModifier().m_vChildren.GetLength(), 0u);
    w.RunTree(0.5f);
}
