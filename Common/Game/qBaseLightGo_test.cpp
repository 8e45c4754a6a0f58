// Light objects in a game scene: when the render light exists and shows
// (registration, visibility, the camera switch, a controller), the shadow
// decision, the shadow override stack, the go state, the flare's emission,
// the picking box, the level check, and that lights add no schedule step.
#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qLight_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Engine/qGameReport.h"
#include "Common/Math/qOBox3.h"

qIMPLEMENT_CLASS(qCLightTestController);

namespace
{
class LightObject : public qCLightSceneFixture
{
protected:
    // One light of each kind, by index 0 omni, 1 spot, 2 directional.
    qCBaseLightGo& Kind(unsigned int a_uKind, char const* a_szName)
    {
        // An index above 1 gives a directional light, so callers stay within 0 to 2.
        if (a_uKind == 0)
            return Add<qCOmniLightGo>(a_szName);
        if (a_uKind == 1)
            return Add<qCSpotLightGo>(a_szName);
        return Add<qCDirectionnalLightGo>(a_szName);
    }
    // Asks the light component and not the game object, because the two differ while the camera
    // switch is off or a controller decides.
    static bool Shown(qCBaseLightGo const& a_ro) { return a_ro.GetLightCpt().GetVisible(); }
};

qC3dLightBaseShadow LightTestShadow(float a_fHalfAngle)
{
    qC3dLightBaseShadow o;
    o.m_bEnabled = false;              // stored, never applied
    o.m_vDirection = qCVec3(0.0f, -1.0f, 0.0f);
    // The half angle is repeated in the position's x, so a test can recognise which override is in
    // force from either value.
    o.m_vPosition = qCVec3(a_fHalfAngle, 2.0f, 3.0f);
    o.m_fHalfAngle = a_fHalfAngle;
    return o;
}

// Stand-ins for two objects that push overrides.
struct qSLightTestOwner : public qISerializable
{
};

// A null scheduler counts as having no steps, which lets the counts be compared without a check at
// each call.
unsigned int LightTestSteps(qCScheduler const* a_pScheduler)
{
    unsigned int u = 0;
    if (a_pScheduler)
        for (qIScheduleStep* p = a_pScheduler->m_oSteps.GetFirst(); !a_pScheduler->m_oSteps.IsEnd(p); p = p->GetNext())
            ++u;
    return u;
}
} // namespace

TEST_F(LightObject, ALightHiddenAtRegistrationHasNoRenderLightUntilShown)
{
    for (unsigned int uKind = 0; uKind < 3; ++uKind)
    {
        SCOPED_TRACE(uKind);
        qCBaseLightGo& ro = Kind(uKind, "Hidden");
        // Both flags are turned off before Register, since registration hands both of them to the
        // light component.
        ro.SetVisibleOnStart(false);
        ro.SetVisible(false);
        Register();
        EXPECT_EQ(ro.GetLightCpt().GetLight(), nullptr);
        EXPECT_FALSE(Shown(ro));
        // Hiding the component directly must not create a render light on the way.
        ro.GetLightCpt().Hide();
        EXPECT_EQ(ro.GetLightCpt().GetLight(), nullptr) << "no light is created to be hidden";
        EXPECT_EQ(RenderLightCount(), 0u);
        // The first show creates the light and puts it under the scene graph's root.
        ro.SetVisible(true);
        ASSERT_NE(ro.GetLightCpt().GetLight(), nullptr);
        EXPECT_TRUE(Shown(ro));
        EXPECT_EQ(ro.GetLightCpt().GetLight()->GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
        EXPECT_EQ(RenderLightCount(), 1u);
        // The light is taken out of the scene, then out of the level, and only then destroyed, so
        // the next kind starts with a render light count of 0.
        Unregister();
        m_oLevel.RemoveGameObject(ro);
        qISerializer::_DestroyObject(&ro);
    }
}

TEST_F(LightObject, ShowHideShowReuseOneRenderLightAndUnregistrationRemovesIt)
{
    for (unsigned int uKind = 0; uKind < 3; ++uKind)
    {
        SCOPED_TRACE(uKind);
        qCBaseLightGo& ro = Kind(uKind, "Light");
        Register();
        // The pointer stays usable after unregistration because the render light is embedded in
        // the kind and is detached, not freed. The parent check below relies on that.
        qC3dLightBase* const pLight = ro.GetLightCpt().GetLight();
        ASSERT_NE(pLight, nullptr);
        EXPECT_TRUE(pLight->IsVisible());
        ro.SetVisible(false);
        EXPECT_EQ(ro.GetLightCpt().GetLight(), pLight);
        EXPECT_FALSE(pLight->IsVisible());
        EXPECT_EQ(RenderLightCount(), 1u) << "hidden, still in the graph";
        ro.SetVisible(true);
        EXPECT_EQ(ro.GetLightCpt().GetLight(), pLight);
        EXPECT_TRUE(pLight->IsVisible());
        Unregister();
        EXPECT_EQ(ro.GetLightCpt().GetLight(), nullptr);
        EXPECT_EQ(pLight->GetParent(), nullptr);
        EXPECT_EQ(RenderLightCount(), 0u);
        Register();
        EXPECT_EQ(ro.GetLightCpt().GetLight(), pLight) << "the kind's embedded light again";
        Unregister();
        m_oLevel.RemoveGameObject(ro);
        qISerializer::_DestroyObject(&ro);
    }
}

TEST_F(LightObject, ShadowIsCastWhenAskedAndTheQualityReachesTheThreshold)
{
    struct
    {
        bool m_bCasts;
        unsigned int m_uQuality;
        unsigned int m_uThreshold;
        bool m_bShadow;
    } const aCases[] = {
        {true, 100, 100, true}, {true, 99, 100, false}, {false, 200, 100, false}, {true, 0, 0, true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(std::to_string(r.m_uQuality) + "/" + std::to_string(r.m_uThreshold));
        // Set before Register, because the level is read when the render light is created.
        qCRenderSettings::Grab().m_uShadowQuality = r.m_uQuality;
        qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
        ro.m_oLightCpt.m_bCastsShadow = r.m_bCasts;
        ro.m_oLightCpt.m_uQualityLevelToEnableShadow = r.m_uThreshold;
        Register();
        ASSERT_NE(ro.m_oLightCpt.GetLight(), nullptr);
        EXPECT_EQ(ro.m_oLightCpt.GetLight()->m_bCastShadows, r.m_bShadow);
        // This answer ignores whether the light casts: the third case expects true here although
        // no shadow is cast.
        EXPECT_EQ(ro.m_oLightCpt.GetShadowEnabledByQualityLevel(), r.m_uQuality >= r.m_uThreshold);
        Unregister();
        m_oLevel.RemoveGameObject(ro);
        qISerializer::_DestroyObject(&ro);
    }

    // Only creation and the two setters read the quality level.
    qCRenderSettings::Grab().m_uShadowQuality = 50;
    qCSpotLightGo& ro = Add<qCSpotLightGo>("Spot");
    ro.m_oLightCpt.m_bCastsShadow = true;
    Register();
    qC3dLightBase& roLight = *ro.m_oLightCpt.GetLight();
    // The threshold is left at its default, which has to lie above 50 for this check to hold.
    EXPECT_FALSE(roLight.m_bCastShadows);
    qCRenderSettings::Grab().m_uShadowQuality = 500;
    // Hiding and showing keeps the same render light, so nothing is created that would read the
    // new level.
    ro.SetVisible(false);
    ro.SetVisible(true);
    EXPECT_FALSE(roLight.m_bCastShadows) << "a later quality change does not reach an existing light";
    // The setter evaluates again, and 500 reaches the new threshold of 400.
    ro.m_oLightCpt.SetQualityLevelToEnableshadow(400);
    EXPECT_TRUE(roLight.m_bCastShadows);
    ro.m_oLightCpt.SetCastsShadow(false);
    EXPECT_FALSE(roLight.m_bCastShadows);
}

TEST_F(LightObject, TheLastPushedOverrideStillPresentIsInForce)
{
    qCSpotLightGo& ro = Add<qCSpotLightGo>("Spot");
    // Hidden at registration, so there is no render light yet and the first override has to wait
    // in the component.
    ro.SetVisibleOnStart(false);
    ro.SetVisible(false);
    qSLightTestOwner oA, oB, oC;
    ro.SetShadowOverride(LightTestShadow(0.2f), &oA);   // before the light exists
    Register();
    ro.SetVisible(true);
    qC3dLightBase& roLight = *ro.m_oLightCpt.GetLight();
    // Active on the render light although the pushed entry has its own flag off: being on the
    // stack is what counts.
    EXPECT_TRUE(roLight.m_bShadowOverrideActive) << "applied at creation";
    EXPECT_EQ(roLight.m_fShadowOverrideHalfAngle, 0.2f);

    ro.SetShadowOverride(LightTestShadow(0.3f), &oB);
    EXPECT_EQ(roLight.m_fShadowOverrideHalfAngle, 0.3f);
    EXPECT_EQ(roLight.m_vShadowOverrideDirection, qCVec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(roLight.m_vShadowOverridePosition, qCVec3(0.3f, 2.0f, 3.0f));
    ro.ClearShadowOverride(&oC);                        // pushed nothing
    // An owner without an entry removes nothing, so A and B both remain.
    EXPECT_EQ(ro.m_oLightCpt.m_vShadowOverrides.GetLength(), 2u);
    // A lies below B, so removing it shortens the stack without changing the override in force.
    ro.ClearShadowOverride(&oA);
    EXPECT_TRUE(roLight.m_bShadowOverrideActive);
    EXPECT_EQ(roLight.m_fShadowOverrideHalfAngle, 0.3f) << "B holds";
    qC3dLightBaseShadow oTop;
    ASSERT_TRUE(ro.m_oLightCpt.GetTopShadowOverride(oTop));
    EXPECT_FALSE(oTop.m_bEnabled) << "the entry keeps its own flag";
    ro.ClearShadowOverride(&oB);
    // With the last entry gone the render light drops the override, and asking for the top one
    // reports false.
    EXPECT_FALSE(roLight.m_bShadowOverrideActive);
    EXPECT_FALSE(ro.m_oLightCpt.GetTopShadowOverride(oTop));

    // One owner may push twice: its first entry goes first.
    ro.SetShadowOverride(LightTestShadow(0.4f), &oA);
    ro.SetShadowOverride(LightTestShadow(0.5f), &oB);
    ro.SetShadowOverride(LightTestShadow(0.6f), &oA);
    ro.ClearShadowOverride(&oA);
    // The stack was A 0.4, B 0.5, A 0.6. The first clear takes A's 0.4 and leaves 0.6 on top; the
    // second takes 0.6 and leaves B's 0.5.
    EXPECT_EQ(roLight.m_fShadowOverrideHalfAngle, 0.6f);
    ro.ClearShadowOverride(&oA);
    EXPECT_EQ(roLight.m_fShadowOverrideHalfAngle, 0.5f);
}

TEST_F(LightObject, TheCameraSwitchHidesTheLightAndItsFlareUnlessIgnored)
{
    struct
    {
        bool m_bIgnore;
        bool m_bVisible;
        bool m_bShownOff;   // after SetCameraEnabled(false)
        bool m_bShownOn;    // after SetCameraEnabled(true)
    } const aCases[] = {
        {false, true, false, true},
        {false, false, false, false},
        {true, true, true, true},
        {true, false, false, false},
    };
    int iCase = 0;
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(iCase);
        // Lights of earlier cases stay in the level and are registered again with the next one, so
        // each case needs names of its own for its settings to be found.
        std::string const sName = "Flare" + std::to_string(iCase++);
        qCOmniLightGo& ro = Add<qCOmniLightGo>(("Light" + sName).c_str());
        AddSettings(sName.c_str());
        ro.m_oLensFlare.m_oSettingsPtr.SetTargetName(qCTStr<char>(("level:" + sName).c_str()));
        ro.m_bIgnoreCamera = r.m_bIgnore;
        Register();
        ro.SetVisible(r.m_bVisible);
        ro.SetCameraEnabled(false);
        EXPECT_EQ(Shown(ro), r.m_bShownOff);
        EXPECT_EQ(ro.m_oLensFlare.m_oHelper.IsInLayer(), r.m_bShownOff);
        // The stored switch stays true on a light that ignores cameras and goes false on the
        // others, so here it equals the ignore flag.
        EXPECT_EQ(ro.IsCameraEnabled(), r.m_bIgnore);
        ro.SetCameraEnabled(true);
        EXPECT_EQ(Shown(ro), r.m_bShownOn);
        EXPECT_EQ(ro.m_oLensFlare.m_oHelper.IsInLayer(), r.m_bShownOn);
        Unregister();
    }
}

TEST_F(LightObject, SetVisibleWithTheCurrentValueDoesNothing)
{
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    Register();
    ASSERT_TRUE(Shown(ro));
    // Written straight to the field, because SetCameraEnabled would evaluate the rule at once.
    ro.m_bCameraEnabled = false;    // changed without a re-evaluation
    // The light is already visible, so the call returns early and the switch set above has no
    // effect yet.
    ro.SetVisible(true);
    EXPECT_TRUE(Shown(ro));
    ro.SetVisible(false);
    EXPECT_FALSE(Shown(ro));
    ro.SetVisible(true);
    EXPECT_FALSE(Shown(ro)) << "a real change re-evaluates with the switch";
}

TEST_F(LightObject, RegistrationConsultsNeitherTheCameraSwitchNorTheController)
{
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    qCLightTestController& roController = Add<qCLightTestController>("Ctrl");
    ro.m_oController.SetTargetName("level:Ctrl"_qs);
    // By the light's own rule this would hide it, yet registration looks only at IsVisible.
    ro.m_bCameraEnabled = false;
    Register();
    EXPECT_TRUE(Shown(ro));
    // The controller's name is set and the light registers, but it is asked nothing and told
    // nothing until the game starts or something changes.
    EXPECT_EQ(roController.m_sLog, "");
    // The components register in order: the flare, then the kind's.
    ASSERT_EQ(ro.GetComponents().GetLength(), 2u);
    EXPECT_STREQ(ro.GetComponents()[0]->GetComponentName().m_sz, "Lens flare");
    EXPECT_STREQ(ro.GetComponents()[1]->GetComponentName().m_sz, "Omni");
}

TEST_F(LightObject, AResolvedControllerTakesTheDecisionsAndHearsStartAndStop)
{
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    qCLightTestController& roController = Add<qCLightTestController>("Ctrl");
    ro.m_oController.SetTargetName("level:Ctrl"_qs);
    Register();
    ASSERT_EQ(ro.m_oController.Get(), &roController);
    qC3dLightBase* const pLight = ro.m_oLightCpt.GetLight();
    ASSERT_NE(pLight, nullptr);

    m_oScene.GameStart();
    // Only the beginning of the log is compared: the light must be added before anything else, and
    // calls that follow during the start are allowed.
    EXPECT_EQ(roController.m_sLog.rfind("add Omni;", 0), 0u) << roController.m_sLog;
    roController.m_sLog.clear();
    ro.SetVisible(false);
    ro.SetCameraEnabled(false);
    qCGoStateBaseLight oState;
    oState.m_bVisible = true;
    oState.m_bCameraEnabled = true;
    ro.LoadGoState(oState);
    // The two setters give one update each. Loading gives the third through its change of
    // visibility, then the loaded call, which takes the place of a final update.
    EXPECT_EQ(roController.m_sLog, "update Omni;update Omni;update Omni;loaded Omni;");
    // The light was hidden in between and still shows, since the calls went to the controller and
    // this one changes nothing on the render light.
    EXPECT_TRUE(pLight->IsVisible()) << "left to the controller";
    // The loaded state puts back the switch that SetCameraEnabled had turned off above.
    EXPECT_TRUE(ro.IsCameraEnabled());
    roController.m_sLog.clear();
    m_oScene.GameStop();
    EXPECT_EQ(roController.m_sLog, "remove Omni;");
}

TEST_F(LightObject, TheGoStateKeepsVisibilityAndTheCameraSwitch)
{
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    ro.m_bIgnoreCamera = true;
    Register();
    // The state is made through the light's own meta class and given back to it at the end, so
    // that the same class creates and destroys it.
    qIGoState* const pState = static_cast<qIGoState*>(ro.GetGoStateType()->CreateObject());
    ASSERT_NE(pState, nullptr);
    ro.SetVisible(false);
    ro.SaveGoState(*pState);
    EXPECT_FALSE(static_cast<qCGoStateBaseLight*>(pState)->m_bVisible);
    EXPECT_TRUE(static_cast<qCGoStateBaseLight*>(pState)->m_bCameraEnabled);
    // Both values are reversed against the light's current ones, so the checks after loading
    // cannot pass by chance.
    static_cast<qCGoStateBaseLight*>(pState)->m_bVisible = true;
    static_cast<qCGoStateBaseLight*>(pState)->m_bCameraEnabled = false;
    ro.LoadGoState(*pState);
    EXPECT_TRUE(ro.IsVisible());
    EXPECT_FALSE(ro.IsCameraEnabled()) << "restored even while cameras are ignored";
    // Loading first makes the light visible with the switch still on, then evaluates again with
    // the switch off, so it ends up hidden.
    EXPECT_FALSE(Shown(ro));
    ro.GetGoStateType()->DestroyObject(pState);
}

TEST_F(LightObject, ThePickingBoxGrowsWithTheCameraDistance)
{
    qIGame oGame;
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    // The light is never registered: the box needs only the initial position and the game's
    // cameras.
    ro.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    ro.SetGame(&oGame);
    struct
    {
        float m_fDistance;
        bool m_bFree;
        float m_fHalf;
    } const aCases[] = {{5.0f, false, 0.25f},
                        {100.0f, false, 2.0f},
                        {100.0f, true, 2.0f},
                        {0.0f, false, 0.25f},
                        {std::numeric_limits<float>::quiet_NaN(), false, 0.25f}};   // a broken camera keeps the floor
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fDistance);
        oGame.m_bFreeCam = r.m_bFree;
        qCCamera& roUsed = r.m_bFree ? oGame.GrabFreeCamera() : oGame.GrabCamera();
        qCCamera& roOther = r.m_bFree ? oGame.GrabCamera() : oGame.GrabFreeCamera();
        roUsed.m_vPos = qCVec3(1.0f, 2.0f, 3.0f + r.m_fDistance);
        // The camera not in use stands 1000 away, which would give a half size of 20, so reading
        // the wrong one fails the test.
        roOther.m_vPos = qCVec3(1.0f, 2.0f, 3.0f + 1000.0f);
        qCOBox3 oBox;
        ro.GetWorldOBox(oBox);
        EXPECT_NEAR(oBox.m_b3Box.m_v3Max.m_fX, r.m_fHalf, 1e-5f);
        EXPECT_NEAR(oBox.m_b3Box.m_v3Min.m_fY, -r.m_fHalf, 1e-5f);
        EXPECT_EQ(oBox.m_m4Transform.GetRow(3), qCVec3(1.0f, 2.0f, 3.0f));
    }
    // The game is a local object while the light belongs to the fixture's level and outlives it,
    // so the pointer is cleared before the game goes.
    ro.SetGame(nullptr);
}

TEST_F(LightObject, TheFlareTakesTheClampedDiffuseIntensityAndItsPosition)
{
    qCSpotLightGo& ro = Add<qCSpotLightGo>("Spot");
    qCOmniLightGo& roRef = Add<qCOmniLightGo>("Ref");
    struct
    {
        float m_fDiffuse;
        float m_fIntensity;
    } const aIntensities[] = {{2.5f, 1.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f},
                              {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (auto const& r : aIntensities)
    {
        ro.m_oLightCpt.SetDiffuseIntensity(r.m_fDiffuse);
        qSLensFlareEmissionParam o;
        // Goes through the stored call and not the method itself, which also checks that the
        // constructor connected the flare to this light.
        ro.GrabLensFlare().m_oHelper.GetPool().m_oEmissionCall(o);   // the source the light installed
        EXPECT_EQ(o.m_fIntensity, r.m_fIntensity) << r.m_fDiffuse;
    }

    // A quarter turn about y: the light faces +x.
    qCQuaternion const qTurn(0.0f, std::sin(0.785398163f), 0.0f, std::cos(0.785398163f));
    ro.SetInitialPos(qCVec3(1.0f, 0.0f, 0.0f));
    ro.SetInitialRot(qTurn);
    roRef.SetInitialPos(qCVec3(0.0f, 5.0f, 0.0f));
    ro.m_v3LensFlareOffset = qCVec3(0.0f, 0.0f, 2.0f);
    Register();
    qSLensFlareEmissionParam o;
    ro._ComputeLensFlareEmissionParam(o);
    EXPECT_EQ(o.m_vPosition, qCVec3(1.0f, 0.0f, 0.0f)) << "the offset waits for its flag";
    EXPECT_NEAR(o.m_vDirection.m_fX, 1.0f, 1e-5f);
    ro.m_bUseLensFlareOffset = true;
    // The offset (0, 0, 2) becomes (2, 0, 0) under the turn and adds to the position's x of 1.
    EXPECT_NEAR(ro.ComputeLensFlarePosition().m_fX, 3.0f, 1e-5f) << "the offset turned with the light";
    ro.m_oLensFlarePosGo.SetTargetName("level:Ref"_qs);
    // The light is registered already, so a name given now has to be resolved by hand.
    ro.m_oLensFlarePosGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    qCVec3 const v = ro.ComputeLensFlarePosition();
    EXPECT_NEAR(v.m_fY, 5.0f, 1e-5f);
    // The reference stands at (0, 5, 0) without a turn, so the offset stays along z and the result
    // is (0, 5, 2). The light's own turn no longer counts.
    EXPECT_NEAR(v.m_fZ, 2.0f, 1e-5f) << "the reference's own frame (no turn)";
    ro.ForceLensFlareWorldPosition(qCVec3(-4.0f, -5.0f, -6.0f));
    // The reference and the offset flag are still set, yet the forced position comes back exactly,
    // with nothing added.
    EXPECT_EQ(ro.ComputeLensFlarePosition(), qCVec3(-4.0f, -5.0f, -6.0f));
}

TEST_F(LightObject, TheLevelCheckNamesTheReferencesThatDoNotResolve)
{
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    Add<qCOmniLightGo>("Other");
    struct
    {
        char const* m_szFlarePos;
        char const* m_szController;
        qSGameCheck::EType m_eCheck;
        std::vector<std::string> m_vsTexts;
    } const aCases[] = {
        {"level:Nobody", "level:Nobody", qSGameCheck::PreStart,
         {"Cannot resolve lens flare position", "Cannot resolve controller"}},
        {"level:Other", "level:Nobody", qSGameCheck::PreStart, {"Cannot resolve controller"}},
        {"level:Other", "level:Other", qSGameCheck::PreStart, {"Cannot resolve controller"}},   // not a controller
        {"level:Nobody", "level:Nobody", qSGameCheck::PostStart, {}},
        {"", "", qSGameCheck::PreStart, {}},
    };
    Register();
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(std::string(r.m_szFlarePos) + " " + r.m_szController);
        ro.m_oLensFlarePosGo.SetTargetName(qCTStr<char>(r.m_szFlarePos));
        ro.m_oController.SetTargetName(qCTStr<char>(r.m_szController));
        qCGameReport oReport;
        ro.GameCheck(r.m_eCheck, oReport);
        std::vector<std::string> vs;
        for (unsigned int u = 0; u < oReport.GetEntryCount(); ++u)
        {
            std::string const s = oReport.GetEntry(u).m_sMessage.m_sz;
            // Only the text before the first colon is compared, so any detail that follows it in
            // the message does not matter.
            vs.push_back(s.substr(0, s.find(':')));
            EXPECT_EQ(oReport.GetEntry(u).m_pAtom, &ro);
        }
        // The whole list is compared, so a missing warning, an extra one or a different order
        // fails.
        EXPECT_EQ(vs, r.m_vsTexts);
    }
}

// Lights are event driven: a scene of 100 lights runs no step of its own.
TEST_F(LightObject, AHundredLightsAddNoScheduleStep)
{
    qCScheduler* const pGraphScheduler = m_oScene.GrabSceneGraph().GrabScheduler();
    unsigned int const uScene = LightTestSteps(&m_oScene.m_oScheduler);
    unsigned int const uGraph = LightTestSteps(pGraphScheduler);
    Register();
    m_oScene.GameStart();
    // Counted in a started scene without lights, so that steps the start itself might add are not
    // blamed on the lights.
    unsigned int const uEmptyScene = LightTestSteps(&m_oScene.m_oScheduler);
    unsigned int const uEmptyGraph = LightTestSteps(pGraphScheduler);
    m_oScene.GameStop();
    Unregister();
    ASSERT_EQ(uEmptyScene, uScene);

    AddSettings("Flare");
    std::vector<qCBaseLightGo*> vpLights;
    for (unsigned int u = 0; u < 100; ++u)
    {
        // The kinds alternate, giving 34 omni, 33 spot and 33 directional lights.
        qCBaseLightGo& ro = Kind(u % 3, ("L" + std::to_string(u)).c_str());
        ro.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Flare"_qs);
        vpLights.push_back(&ro);
    }
    Register();
    m_oScene.GameStart();
    // Makes sure that all the lights really are in the graph; equal step counts would prove
    // nothing without them.
    EXPECT_EQ(RenderLightCount(), 100u);
    EXPECT_EQ(LightTestSteps(&m_oScene.m_oScheduler), uEmptyScene);
    EXPECT_EQ(LightTestSteps(pGraphScheduler), uEmptyGraph);
    for (qCBaseLightGo* p : vpLights)
    {
        EXPECT_FALSE(p->IsGameUpdatable());
        // The components are checked as well, since a light that needs no update could still own
        // one that does.
        for (unsigned int u = 0; u < p->GetComponents().GetLength(); ++u)
            EXPECT_FALSE(p->GetComponents()[u]->IsGameUpdatable());
    }
    EXPECT_EQ(uGraph, uEmptyGraph);
    m_oScene.GameStop();
}
