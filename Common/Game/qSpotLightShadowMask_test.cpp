// The spot-light shadow mask on a light of a scene with a camera context:
// the cone's half angle, the too-near rule, stacking of two masks, the
// camera switch, the one entry a mask ever holds on its light (activation
// after a switch, repeated applies, unregistration), and its cinematic bloc
// played by a cinematic of the same level.
#include "Common/Game/qSpotLightShadowMaskGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qLight_testutil.h"
#include "Common/Game/qLightObjects_testutil.h"

namespace
{
// Checks the mask by reading the shadow override entries kept by the light's component. The
// fixture puts a camera context and the light "Spot" into a scene; tests add masks that name the
// light, call Register to resolve the names, then drive the masks through activation, the
// camera-changed signal, their setters or a cinematic. After each step a test compares the mask's
// own flags with the number, owner and content of the entries. Activity and application are
// checked apart, since a mask may be applied while inactive, or active without an entry.
class ShadowMask : public qCLightSceneFixture
{
protected:
    // The context must be in the scene before a test calls Register, because registration is when
    // a mask takes it into m_pCameraContext and joins its signal.
    void SetUp() override
    {
        qCLightSceneFixture::SetUp();
        m_pContext = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pLight = &Add<qCSpotLightGo>("Spot");
    }
    void TearDown() override
    {
        // Registered masks hold the context by raw pointer and listen to its signal, so they have
        // to leave before the context is destroyed below.
        if (m_bIn)
            Unregister();
        m_oScene.DestroySceneContext(*m_pContext);
        qCLightSceneFixture::TearDown();
    }
    // A mask on the light "Spot", at a_vPos with the half extents given.
    qCSpotLightShadowMaskGo& AddMask(char const* a_szName, qCVec3 const& a_vPos, qCVec3 const& a_vHalf,
                                     char const* a_szCamera = nullptr)
    {
        qCSpotLightShadowMaskGo& ro = Add<qCSpotLightShadowMaskGo>(a_szName);
        ro.m_oLightPtr.SetTargetName("level:Spot"_qs);
        if (a_szCamera)
            ro.m_oCamPtr.SetTargetName(qCTStr<char>(a_szCamera));
        // The light is known only by name at this point, so this stores the position without
        // applying anything; the reference resolves in Register.
        ro.SetInitialPos(a_vPos);
        ro.m_v3HalfExtent = a_vHalf;
        return ro;
    }
    // The entries of one owner on the light, and the owner of the one in force.
    unsigned int EntriesOf(qCSpotLightShadowMaskGo const& a_ro) const
    {
        unsigned int u = 0;
        qCTVector<qCGoCptLightBase::qSShadowOvr> const& rv = m_pLight->GetLightCpt().m_vShadowOverrides;
        // The comparison adds 0 or 1 for each entry, so a mask that was pushed twice shows up as 2
        // rather than passing as present.
        for (unsigned int i = 0; i < rv.GetLength(); ++i)
            u += rv[i].m_pOwner == static_cast<qISerializable const*>(&a_ro);
        return u;
    }
    unsigned int Entries() const { return m_pLight->GetLightCpt().m_vShadowOverrides.GetLength(); }
    // Overrides stack in the order they were pushed, so the one in force is the last element. Null
    // means that the light has no override.
    qISerializable const* TopOwner() const
    {
        qCTVector<qCGoCptLightBase::qSShadowOvr> const& rv = m_pLight->GetLightCpt().m_vShadowOverrides;
        return rv.GetLength() ? rv[rv.GetLength() - 1].m_pOwner : nullptr;
    }
    // A function that returns a value cannot use ASSERT, so an empty stack is recorded as a
    // failure and the caller gets a default-constructed shadow.
    qC3dLightBaseShadow Top() const
    {
        qC3dLightBaseShadow o;
        EXPECT_TRUE(m_pLight->GetLightCpt().GetTopShadowOverride(o));
        return o;
    }

    qCCameraSceneContext* m_pContext = nullptr;
    qCSpotLightGo* m_pLight = nullptr;
};

// A quaternion for a turn about X, in x, y, z, w order, built from half the angle: π/2 gives about
// (0.7071, 0, 0, 0.7071).
qCQuaternion ShadowMaskTurnX(float a_fRadians)
{
    return qCQuaternion(std::sin(a_fRadians * 0.5f), 0.0f, 0.0f, std::cos(a_fRadians * 0.5f));
}
} // namespace

TEST_F(ShadowMask, TheHalfAngleIsTheSmallestConeFromTheLightHoldingTheBox)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // With the light at the origin, the widest corner sets the angle. The unit box 10 ahead has
    // its near corners at (±1, ±1, 9), so the cosine is 9/√83; the far ones at z = 11 lie closer
    // to the axis. A half depth of 3 brings the near corners to z = 7, giving 7/√51. Turned a
    // quarter about X, that 3 lies along Y, so the corner is (1, 3, 9) and the cosine 9/√91.
    struct
    {
        char const* m_szWhat;
        qCVec3 m_vPos;
        qCVec3 m_vHalf;
        float m_fTurnX;     // the mask's rotation about X
        // The box around the light has corners behind it, at z = -1.5, so the angle stops at the
        // maximum. A box of no size has all its corners on the axis, giving 0. NaN extents must
        // end at the maximum too.
        float m_fAngle;
    } const aCases[] = {
        {"unit box 10 ahead", qCVec3(0, 0, 10), qCVec3(1, 1, 1), 0.0f, std::acos(9.0f / std::sqrt(83.0f))},
        {"long box 10 ahead", qCVec3(0, 0, 10), qCVec3(1, 1, 3), 0.0f, std::acos(7.0f / std::sqrt(51.0f))},
        {"long box turned up", qCVec3(0, 0, 10), qCVec3(1, 1, 3), 1.5707964f, std::acos(9.0f / std::sqrt(91.0f))},
        {"box around the light", qCVec3(0, 0, 0.5f), qCVec3(2, 2, 2), 0.0f, 1.5607964f},
        {"box of no size", qCVec3(3, 0, 4), qCVec3(0, 0, 0), 0.0f, 0.0f},
        {"half extents of NaN", qCVec3(0, 0, 10), qCVec3(fNaN, 1, 1), 0.0f, 1.5607964f},
    };
    std::vector<qCSpotLightShadowMaskGo*> vpMasks;
    for (auto const& r : aCases)
    {
        qCSpotLightShadowMaskGo& ro = AddMask(r.m_szWhat, r.m_vPos, r.m_vHalf);
        ro.SetInitialRot(ShadowMaskTurnX(r.m_fTurnX));
        ro.SetInitialPos(r.m_vPos);
        vpMasks.push_back(&ro);
    }
    Register();
    for (size_t u = 0; u < vpMasks.size(); ++u)
    {
        SCOPED_TRACE(aCases[u].m_szWhat);
        // An unresolved light would make ComputeHalfAngle return its π/4 fallback, so the
        // reference is checked first to keep a naming failure apart from a wrong angle.
        ASSERT_EQ(vpMasks[u]->GetTargetLight(), m_pLight);
        float const f = vpMasks[u]->ComputeHalfAngle();
        ASSERT_FALSE(std::isnan(f));
        EXPECT_NEAR(f, aCases[u].m_fAngle, 2e-6f);
    }
    // Pins the first case's formula to a plain number, so that the table does not rest on the acos
    // expressions alone.
    EXPECT_NEAR(std::acos(9.0f / std::sqrt(83.0f)), 0.1559f, 1e-4f);
}

TEST_F(ShadowMask, WithoutALightTheAngleIsAQuarterTurnAndNothingIsApplied)
{
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1));
    // Replaces the name set by AddMask with one that no object in the level bears, so the
    // reference stays null after Register.
    ro.m_oLightPtr.SetTargetName("level:Nobody"_qs);
    Register();
    EXPECT_EQ(ro.GetTargetLight(), nullptr);
    EXPECT_FLOAT_EQ(ro.ComputeHalfAngle(), 0.7853982f);
    // Activation sets the active flag even when there is no light to push to, which is why
    // IsActive and IsApplied differ here.
    ro.Sc_Activate();
    EXPECT_TRUE(ro.IsActive());
    EXPECT_FALSE(ro.IsApplied());
    ro.Sc_Deactivate();
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(ShadowMask, TheOverrideCarriesTheConeDisabledAndNothingWithinATenthOfTheLight)
{
    // The rule measures straight-line distance, not each axis. (0.05, 0.05, 0.05) is about 0.087
    // away and pushes nothing, while (0.08, 0.08, 0) is about 0.113 away and applies although each
    // coordinate is below 0.1.
    struct
    {
        qCVec3 m_vPos;
        bool m_bApplies;
    } const aCases[] = {
        {qCVec3(0.099f, 0, 0), false},     {qCVec3(0.05f, 0.05f, 0.05f), false}, {qCVec3(0, 0, -0.099f), false},
        {qCVec3(0.11f, 0, 0), true},       {qCVec3(0.08f, 0.08f, 0), true},      {qCVec3(0, 0, 10), true},
    };
    // With the light at the origin, a mask's position is also the vector from the light to it, so
    // its length and direction can be used directly below.
    m_pLight->SetInitialPos(qCVec3(0, 0, 0));
    std::vector<qCSpotLightShadowMaskGo*> vpMasks;
    for (auto const& r : aCases)
        vpMasks.push_back(&AddMask("Mask", r.m_vPos, qCVec3(0.01f, 0.01f, 0.01f)));
    Register();
    for (size_t u = 0; u < vpMasks.size(); ++u)
    {
        auto const& r = aCases[u];
        qCSpotLightShadowMaskGo& ro = *vpMasks[u];
        SCOPED_TRACE(std::to_string(r.m_vPos.m_fX) + " " + std::to_string(r.m_vPos.m_fY) + " " + std::to_string(r.m_vPos.m_fZ));
        // Each mask is deactivated before the next one is activated, so Top() inside the loop can
        // only be the entry of the mask under test.
        ro.Sc_Activate();
        EXPECT_EQ(ro.IsApplied(), r.m_bApplies);
        EXPECT_EQ(EntriesOf(ro), r.m_bApplies ? 1u : 0u);
        if (r.m_bApplies)
        {
            qC3dLightBaseShadow const o = Top();
            EXPECT_FALSE(o.m_bEnabled) << "the light component enables it";
            EXPECT_EQ(o.m_vPosition, qCVec3(0, 0, 0));
            qCVec3 vDir = r.m_vPos;
            vDir.SelfNormalizeOr(qCVec3(0, 0, 1));
            // Both vectors have unit length, so a dot product of 1 means that they point the same
            // way: from the light to the mask.
            EXPECT_NEAR(o.m_vDirection.Dot(vDir), 1.0f, 1e-6f);
            EXPECT_FLOAT_EQ(o.m_fHalfAngle, ro.ComputeHalfAngle());
            // What reaches the render light: enabled, with the same cone.
            ASSERT_NE(m_pLight->GetLightCpt().GetLight(), nullptr);
            EXPECT_TRUE(m_pLight->GetLightCpt().GetLight()->m_bShadowOverrideActive);
            EXPECT_FLOAT_EQ(m_pLight->GetLightCpt().GetLight()->m_fShadowOverrideHalfAngle, o.m_fHalfAngle);
        }
        // Also run for the masks that were too near to apply: deactivating one that has no entry
        // must leave the light's stack empty.
        ro.Sc_Deactivate();
        EXPECT_EQ(Entries(), 0u);
    }
}

TEST_F(ShadowMask, TheLaterOfTwoMasksWinsAndLeavingBringsTheEarlierBack)
{
    qCSpotLightShadowMaskGo& roA = AddMask("A", qCVec3(0, 0, 10), qCVec3(1, 1, 1));
    // B's corner (3, 3, 9) gives about 0.44 radians against A's 0.156. The wider cone still wins
    // below, so the order of activation decides and not the narrowness.
    qCSpotLightShadowMaskGo& roB = AddMask("B", qCVec3(0, 0, 10), qCVec3(3, 3, 1));
    Register();
    roA.Sc_Activate();
    roA.Sc_Activate();
    EXPECT_EQ(Entries(), 1u) << "activating twice pushes one override";
    roB.Sc_Activate();
    EXPECT_EQ(TopOwner(), &roB);
    EXPECT_FLOAT_EQ(Top().m_fHalfAngle, roB.ComputeHalfAngle());
    roB.Sc_Deactivate();
    EXPECT_EQ(TopOwner(), &roA);
    EXPECT_FLOAT_EQ(Top().m_fHalfAngle, roA.ComputeHalfAngle());
    roA.Sc_Deactivate();
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(ShadowMask, TheCameraSwitchAppliesWhateverTheActivityAndAnotherCameraRemoves)
{
    qCCameraGameObject& roCam = Add<qCCameraGameObject>("Cam");
    qCCameraGameObject& roOther = Add<qCCameraGameObject>("Other");
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1), "level:Cam");
    qCSpotLightShadowMaskGo& roNoCam = AddMask("NoCam", qCVec3(0, 0, 8), qCVec3(1, 1, 1));
    Register();
    ASSERT_EQ(ro.GetCamera(), &roCam);
    ASSERT_EQ(ro.m_pCameraContext, m_pContext);

    // Calling the signal directly plays the part of a camera switch. The mask is applied because
    // the camera is the one it refers to, without its active flag being touched.
    m_pContext->m_oCameraChanged.Call(&roCam);
    EXPECT_FALSE(ro.IsActive());
    EXPECT_TRUE(ro.IsApplied());
    EXPECT_EQ(EntriesOf(ro), 1u);
    EXPECT_EQ(EntriesOf(roNoCam), 0u) << "without a camera reference a switch changes nothing";
    m_pContext->m_oCameraChanged.Call(&roOther);
    EXPECT_EQ(EntriesOf(ro), 0u);

    ro.Sc_Activate();
    roNoCam.Sc_Activate();
    // roNoCam's camera is null as well, yet it does not count as matching the null passed here:
    // its entry stays, while the mask that names a camera loses its own.
    m_pContext->m_oCameraChanged.Call(nullptr);
    EXPECT_TRUE(ro.IsActive());
    EXPECT_FALSE(ro.IsApplied()) << "a switch to no camera removes even an active mask";
    EXPECT_EQ(EntriesOf(ro), 0u);
    EXPECT_EQ(EntriesOf(roNoCam), 1u);
}

// A mask applied by a switch and then activated, or applied again by its
// setters, holds one entry on its light, which one deactivation removes.
TEST_F(ShadowMask, AMaskNeverHoldsTwoEntriesOnItsLight)
{
    qCCameraGameObject& roCam = Add<qCCameraGameObject>("Cam");
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1), "level:Cam");
    Register();
    m_pContext->m_oCameraChanged.Call(&roCam);
    // The switch has already pushed an entry, so activation must replace it. A second push would
    // leave one behind after the single deactivation that follows.
    ro.Sc_Activate();
    EXPECT_EQ(EntriesOf(ro), 1u);
    ro.Sc_Deactivate();
    EXPECT_EQ(EntriesOf(ro), 0u) << "nothing of the mask stays on the light";

    ro.Sc_Activate();
    m_pContext->m_oCameraChanged.Call(&roCam);
    m_pContext->m_oCameraChanged.Call(&roCam);
    EXPECT_EQ(EntriesOf(ro), 1u) << "each later apply replaces the entry";
    // From the light at the origin, (0, 5, 5) normalizes to a Y of 5/√50 = √0.5, which the old
    // position on the Z axis could not give.
    ro.SetInitialPos(qCVec3(0, 5, 5));
    EXPECT_EQ(EntriesOf(ro), 1u);
    EXPECT_NEAR(Top().m_vDirection.m_fY, std::sqrt(0.5f), 1e-6f) << "the entry is the new position's";
    ro.Ui_SetHalfExtent(qCVec3(2, 2, 2));
    EXPECT_EQ(EntriesOf(ro), 1u);
    EXPECT_FLOAT_EQ(Top().m_fHalfAngle, ro.ComputeHalfAngle());
    ro.Sc_Deactivate();
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(ShadowMask, MovingAnInactiveMaskAppliesItAndUnregistrationTakesItsEntryAway)
{
    qCCameraGameObject& roCam = Add<qCCameraGameObject>("Cam");
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1), "level:Cam");
    Register();
    // A new position is re-applied whenever the light is resolved, so this pushes an entry with
    // neither an activation nor a camera switch before it.
    ro.SetInitialPos(qCVec3(0, 0, 12));
    EXPECT_FALSE(ro.IsActive());
    EXPECT_EQ(EntriesOf(ro), 1u);
    m_pContext->m_oCameraChanged.Call(&roCam);
    ASSERT_EQ(EntriesOf(ro), 1u);
    // The light stays registered (another level keeps it) while the mask leaves.
    m_oLevel.RemoveGameObject(ro);
    EXPECT_EQ(EntriesOf(ro), 0u) << "no entry may name a mask that left";
    EXPECT_EQ(ro.m_pCameraContext, nullptr);
    // Taken after the mask has left, so the comparison below shows that a call does not change the
    // listener list; the empty stack shows that the mask did not react.
    unsigned int const uListeners = m_pContext->m_oCameraChanged.GetCount();
    m_pContext->m_oCameraChanged.Call(&roCam);
    EXPECT_EQ(Entries(), 0u) << "the mask no longer listens";
    EXPECT_EQ(m_pContext->m_oCameraChanged.GetCount(), uListeners);
    // Once removed from the level, the mask is the test's to destroy. This comes last because the
    // checks above still read it.
    qISerializer::_DestroyObject(&ro);
}

TEST_F(ShadowMask, NamingAnotherLightTakesTheEntryOffTheFormerOne)
{
    qCSpotLightGo& roOther = Add<qCSpotLightGo>("Other");
    roOther.SetInitialPos(qCVec3(0, 4, 0));
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1));
    Register();
    ro.Sc_Activate();
    ASSERT_EQ(EntriesOf(ro), 1u);
    // This reference carries only a name. Ui_SetLightPtr has to resolve it itself, as Register has
    // already run.
    qCTGoPtr<qCBaseLightGo> oOther;
    oOther.SetTargetName("level:Other"_qs);
    // The entry comes off the former light, but nothing is pushed on the new one yet; that waits
    // for the next apply, here the move below.
    ro.Ui_SetLightPtr(oOther);
    EXPECT_EQ(ro.GetTargetLight(), &roOther);
    EXPECT_EQ(EntriesOf(ro), 0u) << "nothing of the mask stays on the light it left";
    EXPECT_FALSE(ro.IsApplied());
    ro.SetInitialPos(qCVec3(0, 0, 9));   // re-applied on the new light
    EXPECT_EQ(roOther.GetLightCpt().m_vShadowOverrides.GetLength(), 1u);
    ro.Sc_Deactivate();
    EXPECT_EQ(roOther.GetLightCpt().m_vShadowOverrides.GetLength(), 0u);
}

TEST_F(ShadowMask, StartAndStopFollowTheActiveOnStartFlag)
{
    qCSpotLightShadowMaskGo& roOn = AddMask("On", qCVec3(0, 0, 10), qCVec3(1, 1, 1));
    qCSpotLightShadowMaskGo& roOff = AddMask("Off", qCVec3(0, 0, 8), qCVec3(1, 1, 1));
    // Set before the scene starts, because GameStart reads the flag to choose which masks to
    // activate. roOff keeps the default of false.
    roOn.m_bActiveOnStart = true;
    Register();
    m_oScene.GameStart();
    EXPECT_TRUE(roOn.IsActive());
    EXPECT_EQ(EntriesOf(roOn), 1u);
    EXPECT_FALSE(roOff.IsActive());
    EXPECT_EQ(EntriesOf(roOff), 0u);
    m_oScene.GameStop();
    EXPECT_FALSE(roOn.IsActive());
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(ShadowMask, DebugDrawShowsTheArrowInTheStateDisplayAndTheConeWhenSelected)
{
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1));
    Register();
    qCShapeCallImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_bAlternateMode = true;
    ro.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.m_sCalls, "arrow;");
    oRenderer.m_sCalls.clear();
    oInfo.m_bAlternateMode = false;
    ro.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.m_sCalls, "obox;") << "unselected: the box only";
    oRenderer.m_sCalls.clear();
    oInfo.m_bEmphasis = true;
    ro.DebugDraw(oRenderer, oInfo);
    // rfind with position 0 can match only at the start of the string, so this is a prefix test:
    // the box is drawn before anything else.
    EXPECT_EQ(oRenderer.m_sCalls.rfind("obox;", 0), 0u) << oRenderer.m_sCalls;
    EXPECT_NE(oRenderer.m_sCalls.find("arrow;cone;"), std::string::npos) << oRenderer.m_sCalls;
}

// The bloc on a cinematic of the mask's level: the mask is active exactly
// while the play is inside the bloc.
TEST_F(ShadowMask, TheBlocActivatesOnEnteringAndDeactivatesOnLeaving)
{
    qCSpotLightShadowMaskGo& ro = AddMask("Mask", qCVec3(0, 0, 10), qCVec3(1, 1, 1));
    Register();
    // The second round names a mask that does not exist: the bloc must play through without a
    // target and leave the real mask untouched.
    for (char const* szTarget : {"level:Mask", "level:Nobody"})
    {
        SCOPED_TRACE(szTarget);
        bool const bResolves = std::string(szTarget) == "level:Mask";
        qCCinematic oCinematic;
        oCinematic.m_fDuration = 2.0f;
        // The "level:" name is looked up through this context, so the scene and level are set
        // before LoadBlocsData resolves the bloc's reference.
        oCinematic.m_oContext.m_pScene = &m_oScene;
        oCinematic.m_oContext.m_pLevel = &m_oLevel;
        qCSpotLightShadowMaskCineBloc* const pBloc =
            qCTRegisterClass<qCSpotLightShadowMaskCineBloc>::MetaClass()->CreateObjectPtrT<qCSpotLightShadowMaskCineBloc>();
        // The expected string below depends on this default length, as the test sets only the
        // start time.
        EXPECT_EQ(pBloc->GetDuration(), 1.0f);
        pBloc->m_fStartTime = 0.5f;
        pBloc->m_pShadowMask.SetTargetName(qCTStr<char>(szTarget));
        oCinematic.AddBloc(*pBloc);
        oCinematic.LoadBlocsData();
        EXPECT_EQ(pBloc->m_pShadowMask.Get() != nullptr, bResolves);
        oCinematic.m_oPlayer.Restart(false, 0.0f, true);
        std::string sSeen;
        for (int i = 0; i < 8; ++i)
        {
            oCinematic.m_oPlayer.Update(qSTime{0.25f, 0.0f});
            // A is active with one entry and a dot is inactive with none; "?" and "!" mark a flag
            // and a light that disagree.
            sSeen += ro.IsActive() ? (EntriesOf(ro) == 1 ? "A" : "?") : (EntriesOf(ro) == 0 ? "." : "!");
        }
        // The bloc spans 0.5 to 1.5 and the steps end at 0.25, 0.5 and so on up to 2.0. The five
        // from 0.5 to 1.5 fall inside, with both ends counted, and the last two are past it.
        EXPECT_EQ(sSeen, bResolves ? ".AAAAA.." : "........");
        oCinematic.m_oPlayer.Stop();
        oCinematic.UnloadBlocsData();
        EXPECT_EQ(pBloc->m_pShadowMask.Get(), nullptr);
    }
}
