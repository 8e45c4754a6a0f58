// The three light kinds: the spot's distance rules and shadow mode, the
// omni's unclamped range and world offset, the angle script methods, the
// rotation and position setters, and the render node marked changed only on
// a real change.
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qLight_testutil.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qSpotLightGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImRenderer_testutil.h"

namespace
{
// Checks the spot, omni and directional lights at two levels. The plain tests build a component or
// a light object alone and read the range, angle or shadow mode that its setters derive for the
// render light. The fixture tests register whole objects in a scene and follow position, rotation,
// visibility and debug drawing through to the render node. Most tests are tables of cases, traced
// by name or value so that a failure shows its row.
class LightKinds : public qCLightSceneFixture
{
};

// A quaternion holds half the angle: a turn of 1 radian gives y = sin 0.5, about 0.479, and w =
// cos 0.5, about 0.878.
qCQuaternion LightKindsTurnY(float a_fRadians)
{
    return qCQuaternion(0.0f, std::sin(a_fRadians * 0.5f), 0.0f, std::cos(a_fRadians * 0.5f));
}
} // namespace

// The two setters resolve a conflict differently. Setting distance 2 with falloff 4 raises the
// distance to 4, a range of 0 to 8. Setting falloff 20 with distance 10 cuts the falloff to 10, a
// range of 0 to 20. A negative falloff becomes 0. NaN passes through the distance setter but turns
// into 0 in the falloff setter.
TEST(qCGoCptSpotLight, TheDistanceStaysAtOrAboveTheFalloffWhichStaysWithinIt)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        float m_fDistance;   // before
        float m_fFalloff;    // before
        char m_cSet;         // 'd': SetDistance, 'f': SetDistanceFalloff
        float m_fValue;
        float m_fDistanceAfter;
        float m_fFalloffAfter;
    } const aCases[] = {
        {10.0f, 4.0f, 'd', 2.0f, 4.0f, 4.0f},
        {10.0f, 4.0f, 'd', 6.0f, 6.0f, 4.0f},
        {10.0f, 0.0f, 'f', -1.0f, 10.0f, 0.0f},
        {10.0f, 3.0f, 'f', 0.0f, 10.0f, 0.0f},
        {10.0f, 0.0f, 'f', 20.0f, 10.0f, 10.0f},
        {10.0f, 0.0f, 'f', 2.5f, 10.0f, 2.5f},
        {10.0f, 4.0f, 'd', fNaN, fNaN, 4.0f},
        {10.0f, 4.0f, 'f', fNaN, 10.0f, 0.0f},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(std::string(1, r.m_cSet) + std::to_string(r.m_fValue));
        qCGoCptSpotLight o;
        // The starting pair is written straight to the fields, so the only clamping seen is that
        // of the one setter under test.
        o.m_fDistance = r.m_fDistance;
        o.m_fDistanceFalloff = r.m_fFalloff;
        if (r.m_cSet == 'd')
            o.SetDistance(r.m_fValue);
        else
            o.SetDistanceFalloff(r.m_fValue);
        // NaN is not equal even to itself, so it needs its own check, and the range derived from
        // it is not compared.
        if (std::isnan(r.m_fDistanceAfter))
        {
            EXPECT_TRUE(std::isnan(o.GetDistance()));
        }
        else
        {
            EXPECT_EQ(o.GetDistance(), r.m_fDistanceAfter);
            // The render light must match the clamped values, not the requested ones: distance 6
            // with falloff 4 gives 2 to 10.
            EXPECT_EQ(o.m_oLight.m_fDistMin, r.m_fDistanceAfter - r.m_fFalloffAfter);
            EXPECT_EQ(o.m_oLight.m_fDistMax, r.m_fDistanceAfter + r.m_fFalloffAfter);
        }
        EXPECT_EQ(o.GetDistanceFalloff(), r.m_fFalloffAfter);
    }
}

TEST(qCGoCptSpotLight, ShadowModeAfterAllLightsWinsOverShadowOnly)
{
    struct
    {
        bool m_bOnly;
        bool m_bAfter;
        int m_iMode;
    } const aCases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
    // Each pair of flags is applied in both orders, since the mode has to follow from both flags
    // together and not from whichever setter ran last. With both set the result is 2 either way.
    for (auto const& r : aCases)
    {
        qCGoCptSpotLight o;
        o.SetShadowOnly(r.m_bOnly);
        o.SetShadowAfterAllLights(r.m_bAfter);
        EXPECT_EQ(o.m_oLight.m_iSpotShadowMode, r.m_iMode) << r.m_bOnly << r.m_bAfter;
        qCGoCptSpotLight oOther;   // the other order of the setters
        oOther.SetShadowAfterAllLights(r.m_bAfter);
        oOther.SetShadowOnly(r.m_bOnly);
        EXPECT_EQ(oOther.m_oLight.m_iSpotShadowMode, r.m_iMode) << r.m_bOnly << r.m_bAfter;
    }
}

// Unlike the spot, the omni accepts a falloff larger than its radius: radius 3 and falloff 5 give
// 3 - 5 = -2 and 3 + 5 = 8, and the negative minimum is kept.
TEST(qCGoCptOmniLight, TheRangeIsRadiusMinusAndPlusFalloffUnclamped)
{
    struct
    {
        float m_fRadius;
        float m_fFalloff;
        float m_fMin;
        float m_fMax;
    } const aCases[] = {{3.0f, 5.0f, -2.0f, 8.0f}, {5.0f, 0.0f, 5.0f, 5.0f}, {4.0f, 2.0f, 2.0f, 6.0f}};
    for (auto const& r : aCases)
    {
        qCGoCptOmniLight o;
        // The falloff goes in first here and the radius first below. Both orders must agree, so
        // each setter has to recompute the range from the two current values.
        o.SetFalloff(r.m_fFalloff);
        o.SetRadius(r.m_fRadius);
        EXPECT_EQ(o.m_oLight.m_fDistMin, r.m_fMin) << r.m_fRadius;
        EXPECT_EQ(o.m_oLight.m_fDistMax, r.m_fMax) << r.m_fRadius;
        qCGoCptOmniLight oOther;
        oOther.SetRadius(r.m_fRadius);
        oOther.SetFalloff(r.m_fFalloff);
        EXPECT_EQ(oOther.m_oLight.m_fDistMin, r.m_fMin) << r.m_fRadius;
    }
}

TEST(qCSpotLightGo, AngleScriptMethodsTakeDegreesAndTheInnerAngleChangesNothing)
{
    qCSpotLightGo o;
    float const fMinBefore = o.m_oLightCpt.m_fAngleMin;
    o.Sc_SetAngleMax(45.0f);
    // 45 degrees times pi / 180 is 0.785398 radians; the script method converts, while the stored
    // angle and the render light are in radians.
    EXPECT_NEAR(o.GetAngleMax(), 0.785398f, 1e-6f);
    EXPECT_EQ(o.m_oLightCpt.m_oLight.m_fAngleMax, o.GetAngleMax());
    o.Sc_SetAngleMin(10.0f);
    // The script call for the inner angle is accepted but leaves the component's inner angle as it
    // was before.
    EXPECT_EQ(o.m_oLightCpt.m_fAngleMin, fMinBefore);
    EXPECT_EQ(o.m_oLightCpt.m_oLight.m_fAngleMax, o.GetAngleMax());
    // 3 radians is about 172 degrees and reaches the render light unchanged.
    o.SetAngleMax(3.0f);   // radians, no clamp here
    EXPECT_EQ(o.m_oLightCpt.m_oLight.m_fAngleMax, 3.0f);
}

TEST_F(LightKinds, RotationTurnsSpotAndDirectionalAtOnceAndIsIgnoredOnAnOmni)
{
    qCOmniLightGo& roOmni = Add<qCOmniLightGo>("Omni");
    qCSpotLightGo& roSpot = Add<qCSpotLightGo>("Spot");
    qCDirectionnalLightGo& roDir = Add<qCDirectionnalLightGo>("Dir");
    Register();
    qCQuaternion const q = LightKindsTurnY(1.0f);
    // The omni drops the rotation entirely: the object still reports identity, its node is not
    // turned and no axis is offered as free.
    roOmni.SetRot(q);
    EXPECT_EQ(roOmni.GetRot(), qCQuaternion::Identity);
    EXPECT_EQ(roOmni.m_oLightCpt.m_oLight.m_qRotation, qCQuaternion::Identity);
    for (qAxis3d::EType e : {qAxis3d::PosX, qAxis3d::PosY, qAxis3d::PosZ})
        EXPECT_FALSE(roOmni.GetRotFreedom().IsFree(e));
    EXPECT_TRUE(roSpot.GetRotFreedom().IsFree(qAxis3d::PosY));
    for (qCBaseLightGo* p : {static_cast<qCBaseLightGo*>(&roSpot), static_cast<qCBaseLightGo*>(&roDir)})
    {
        p->SetRot(q);
        EXPECT_EQ(p->GetRot(), q);
        // Read right after SetRot with no scene update between, so the setter itself must write
        // the node.
        EXPECT_EQ(static_cast<qCBasic3dGraphNode*>(p->GetLightCpt().GetLight())->m_qRotation, q);
        // SetRot changes the current rotation only; the initial one stays as built.
        EXPECT_EQ(p->GetInitialRot(), qCQuaternion::Identity);
    }
}

TEST_F(LightKinds, SetPosMovesTheLightAndTheNextCreationUsesTheInitialPosition)
{
    qCSpotLightGo& ro = Add<qCSpotLightGo>("Spot");
    ro.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    Register();
    ro.SetPos(qCVec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(ro.GetPos(), qCVec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(ro.m_oLightCpt.m_oLight.GetTranslation(), qCVec3(7.0f, 8.0f, 9.0f));
    // The current and initial positions are separate values: moving a registered light leaves its
    // starting place untouched.
    EXPECT_EQ(ro.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    // A second registration starts again from the initial position, so the move to (7, 8, 9) is
    // lost.
    Unregister();
    Register();
    EXPECT_EQ(ro.m_oLightCpt.m_oLight.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(ro.m_oLightCpt.m_oLight.IsVisible());
    Unregister();
    EXPECT_FALSE(ro.m_oLightCpt.m_oLight.IsVisible()) << "the spot's node is invisible outside creation";
}

TEST_F(LightKinds, TheOmniOffsetIsAddedToTheInitialPositionInWorldAxes)
{
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    ro.SetInitialPos(qCVec3(5.0f, 0.0f, 0.0f));
    Register();
    ro.SetPos(qCVec3(-9.0f, 0.0f, 0.0f));
    // Setting the offset places the light again from the initial position: (5, 0, 0) + (0, 1, 0) =
    // (5, 1, 0). The earlier move to x = -9 is dropped, and GetPos goes back to 5 as well, without
    // the offset.
    ro.m_oLightCpt.SetPosOffset(qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(ro.m_oLightCpt.m_oLight.GetTranslation(), qCVec3(5.0f, 1.0f, 0.0f));
    EXPECT_EQ(ro.GetPos(), qCVec3(5.0f, 0.0f, 0.0f));
    // A later SetPos keeps the offset and adds it to the new position: (2, 2, 2) becomes (2, 3, 2)
    // on the node.
    ro.SetPos(qCVec3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(ro.m_oLightCpt.m_oLight.GetTranslation(), qCVec3(2.0f, 3.0f, 2.0f));
}

TEST_F(LightKinds, TheRenderNodeIsMarkedChangedOnlyOnARealChange)
{
    qCSpotLightGo& roSpot = Add<qCSpotLightGo>("Spot");
    qCOmniLightGo& roOmni = Add<qCOmniLightGo>("Omni");
    qCDirectionnalLightGo& roDir = Add<qCDirectionnalLightGo>("Dir");
    Register();
    qCQuaternion const q = LightKindsTurnY(0.5f);
    struct
    {
        qCBaseLightGo* m_pLight;
        bool m_bRot;
        // Whether the setter gets a new value; otherwise it gets the value the light already has.
        bool m_bChange;
    } const aCases[] = {
        {&roSpot, false, false}, {&roSpot, false, true}, {&roSpot, true, false}, {&roSpot, true, true},
        {&roOmni, false, false}, {&roOmni, false, true}, {&roDir, true, false},  {&roDir, true, true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(std::string(r.m_pLight->GetGoName().m_sz) + (r.m_bRot ? " rot " : " pos ") + (r.m_bChange ? "new" : "same"));
        qCBasic3dGraphNode& roNode = *r.m_pLight->GetLightCpt().GetLight();
        qCVec3 const vPos = r.m_pLight->GetPos();
        qCQuaternion const qRot = r.m_pLight->GetRot();
        // Brings the graph up to date and then clears the flag by hand, so a dirty flag found
        // afterwards can only come from the setter call below.
        m_oScene.GrabSceneGraph().ForceUpdateAllNodes();
        roNode.SetFlag(qI3dGraphNode::FlagWorldDirty, false);
        // The new rotation must differ from the current one, so the quarter-radian turn is used
        // when the light already stands at q.
        if (r.m_bRot)
            r.m_pLight->SetRot(r.m_bChange ? (qRot == q ? LightKindsTurnY(0.25f) : q) : qRot);
        else
            r.m_pLight->SetPos(r.m_bChange ? vPos + qCVec3(0.0f, 0.0f, 1.0f) : vPos);
        EXPECT_EQ(roNode.IsWorldDirty(), r.m_bChange);
    }
}

namespace
{
// Keeps the icons and sphere outlines asked for, as "icon <type>" and
// "circle <radius>" lines; the rest goes to the recording base.
class qCLightKindsDrawRecorder : public qCRecordingImRenderer
{
public:
    using qCRecordingImRenderer::DrawIcon;
    // Records the icon type as its number, which is how the cases tell a shown, a switched-off and
    // a hidden light apart.
    void DrawIcon(qIMetaItem const&, qCVec3 const&, float, qEMetaIconType::Type a_eType) const override
    {
        m_sShapes += "icon " + std::to_string(static_cast<unsigned int>(a_eType)) + ";";
    }
    void DrawSphereCircle(qCVec3 const&, float a_fRadius, qCImDrawOpt const&) const override
    {
        // The radius is cut to a whole number, so the cases use radii and falloffs whose sums and
        // differences are whole.
        m_sShapes += "circle " + std::to_string(static_cast<int>(a_fRadius)) + ";";
    }
    // Mutable because the draw methods overridden here are const.
    mutable std::string m_sShapes;
};
} // namespace

TEST_F(LightKinds, ShapesAreDrawnUnderTheLightFlagAndIconsTellHiddenFromSwitchedOff)
{
    // The flag manager is global and outlives this test. The flag is registered only if missing,
    // and its active state is remembered, so the end of the test can put both back for other
    // tests.
    bool const bRegistered = g_oDebugDrawFlagMgr.IsFlagRegistered(qSDebugDrawFlag::Light);
    qCDebugDrawFlag* const pFlag = bRegistered ? g_oDebugDrawFlagMgr._FindFlag(qSDebugDrawFlag::Light)
                                               : &g_oDebugDrawFlagMgr.RegisterFlag(qSDebugDrawFlag::Light, "Light"_qs, qCTStr<char>());
    bool const bWasActive = pFlag->m_bActive;
    qCOmniLightGo& ro = Add<qCOmniLightGo>("Omni");
    ro.m_oLightCpt.SetRadius(5.0f);
    ro.m_oLightCpt.SetFalloff(2.0f);
    Register();
    struct
    {
        bool m_bFlag;
        bool m_bEmphasis;
        bool m_bVisible;
        bool m_bCamera;
        // With radius 5 and falloff 2 the outlines are 5 + 2 = 7 and 5 - 2 = 3. They need the
        // flag, emphasis and a light that is on; without emphasis only the icon remains, as the
        // game has not been started.
        char const* m_szShapes;
    } const aCases[] = {
        {false, true, true, true, ""},
        {true, false, true, true, "icon 0;"},
        {true, true, true, true, "icon 0;circle 7;circle 3;"},
        {true, true, false, true, "icon 2;"},     // hidden: the black icon alone
        {true, true, true, false, "icon 1;"},     // switched off by the camera
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szShapes);
        pFlag->m_bActive = r.m_bFlag;
        ro.SetVisible(r.m_bVisible);
        ro.SetCameraEnabled(r.m_bCamera);
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = r.m_bEmphasis;
        qCLightKindsDrawRecorder oRenderer;
        ro.DebugDraw(oRenderer, oInfo);
        // A non-fatal check, so a failing case still reaches the lines that restore the global
        // flag.
        EXPECT_EQ(oRenderer.m_sShapes, r.m_szShapes);
    }
    // The last case left the camera switch off, which would suppress the outlines.
    ro.SetCameraEnabled(true);
    ro.m_oLightCpt.SetFalloff(0.0f);
    pFlag->m_bActive = true;
    qCDebugDrawInfo oInfo;
    oInfo.m_bEmphasis = true;
    qCLightKindsDrawRecorder oRenderer;
    ro.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.m_sShapes, "icon 0;circle 5;") << "no inner outline without a falloff";
    pFlag->m_bActive = bWasActive;
    if (!bRegistered)
        g_oDebugDrawFlagMgr.UnregisterFlag(qSDebugDrawFlag::Light);
}
