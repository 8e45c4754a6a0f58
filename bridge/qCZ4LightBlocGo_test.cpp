// Light boxes: placement of the world box, the scene's list, the light
// setters and clipboard, the stored form, and the light-box lighting.
#include "bridge/qCZ4LightBlocGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4GameScene.h"

namespace
{
// Checks light boxes from placement up to the render lights they produce, using small boxes whose
// expected numbers can be worked out by hand. The first tests drive one or two boxes through their
// setters, a scene, the clipboard and both stored forms. The lighting tests build qSLitBox
// objects, pass their pointers to qZ4ComputeLightBoxLighting and compare the resulting directional
// lights. The last ones check the registered editor items and record debug drawing. The clipboard
// is shared by the whole process, so the test that uses it resets it before and after.
qCBox3 Box(float a_fX0, float a_fY0, float a_fZ0, float a_fX1, float a_fY1, float a_fZ1)
{
    return qCBox3(qCVec3(a_fX0, a_fY0, a_fZ0), qCVec3(a_fX1, a_fY1, a_fZ1));
}

// Each coordinate is checked on its own, so a failure shows which one is off. The comparison
// allows a few units of float rounding. Failures are reported at these lines, not at the caller's.
void ExpectBox(qCBox3 const& a_roGot, qCBox3 const& a_roExpected)
{
    EXPECT_FLOAT_EQ(a_roGot.m_v3Min.m_fX, a_roExpected.m_v3Min.m_fX);
    EXPECT_FLOAT_EQ(a_roGot.m_v3Min.m_fY, a_roExpected.m_v3Min.m_fY);
    EXPECT_FLOAT_EQ(a_roGot.m_v3Min.m_fZ, a_roExpected.m_v3Min.m_fZ);
    EXPECT_FLOAT_EQ(a_roGot.m_v3Max.m_fX, a_roExpected.m_v3Max.m_fX);
    EXPECT_FLOAT_EQ(a_roGot.m_v3Max.m_fY, a_roExpected.m_v3Max.m_fY);
    EXPECT_FLOAT_EQ(a_roGot.m_v3Max.m_fZ, a_roExpected.m_v3Max.m_fZ);
}
} // namespace

TEST(qCZ4LightBlocGo, WorldBoxFollowsThePositionNotTheRotationAndRecentresOnAGivenBox)
{
    qCZ4LightBlocGo o;
    // The box is deliberately off-centre in Y, so adding the position to its corners gives a
    // different result from centring it there. At (10, 0, 5), X runs from 9 to 11, Y from 0 to 4
    // and Z from 3 to 7.
    o.SetLocalBox(Box(-1, 0, -2, 1, 4, 2));
    o.SetInitialPos(qCVec3(10, 0, 5));
    ExpectBox(o.GetWorldBox(), Box(9, 0, 3, 11, 4, 7));
    // A quarter turn would swap the X size of 2 with the Z size of 4 if the rotation counted, so
    // the unchanged box proves that it does not.
    o.SetInitialRot(qCQuaternion::FromAtAndUp(qCVec3(1, 0, 0), qCVec3(0, 1, 0)));
    ExpectBox(o.GetWorldBox(), Box(9, 0, 3, 11, 4, 7));

    // The given box measures 4 by 1 by 10, which makes the local box plus and minus (2, 0.5, 5)
    // and replaces the off-centre one set above.
    o.SetWorldBox(Box(2, 4, 6, 6, 5, 16));
    EXPECT_EQ(o.GetInitialPos(), qCVec3(4, 4.5f, 11)) << "the object sits at the box's centre";
    ExpectBox(o.UI_GetBox(), Box(-2, -0.5f, -5, 2, 0.5f, 5));
    ExpectBox(o.GetWorldBox(), Box(2, 4, 6, 6, 5, 16));
    // A flag left set would make later moves stop updating the world box.
    EXPECT_FALSE(o.m_bRecentering);
    // The oriented box must carry the new centre as its translation, not the identity matrix that
    // SetWorldBox stores at first.
    qCOBox3 oOriented;
    o.GetWorldOBox(oOriented);
    EXPECT_EQ(oOriented.m_m4Transform.GetTranslation(), qCVec3(4, 4.5f, 11));

    // While recentring, the world box is not recomputed by the moves.
    o.m_bRecentering = true;
    // The position does change here; only the cached world box stays behind. The recomputation
    // below then catches up, with X from 100 - 2 to 100 + 2.
    o.SetInitialPos(qCVec3(100, 100, 100));
    ExpectBox(o.GetWorldBox(), Box(2, 4, 6, 6, 5, 16));
    o.m_bRecentering = false;
    o.ComputeWorldBox();
    ExpectBox(o.GetWorldBox(), Box(98, 99.5f, 95, 102, 100.5f, 105));

    // Scaling about the box's own centre, even an off-centre box.
    o.SetLocalBox(Box(0, 0, 0, 2, 4, 6));
    // The half size is (1, 2, 3), so the corners move outwards by (1, -1, 0): X grows to -1 and 3,
    // Y shrinks to 1 and 3, and Z stays.
    o.Scale(qCVec3(2, 0.5f, 1));
    ExpectBox(o.UI_GetBox(), Box(-1, 1, 0, 3, 3, 6));
}

TEST(qCZ4LightBlocGo, ListedInItsSceneWhileRegisteredAndVisible)
{
    // Declared before the boxes, so it is destroyed after them. A box still listed when an
    // assertion ends the test early can then take itself off a live list.
    qCZ4GameScene oScene;
    qCZ4LightBlocGo oA, oB;
    for (qCZ4LightBlocGo* p : {&oA, &oB})
    {
        p->SetScene(&oScene);
        p->OnGameRegister();
    }
    // A second registration of the same box must not add a second entry.
    oA.OnGameRegister();
    ASSERT_EQ(oScene.m_vpLightBlocs.GetLength(), 2u) << "once each";
    oA.SetVisible(false);
    EXPECT_FALSE(oA.IsVisible());
    ASSERT_EQ(oScene.m_vpLightBlocs.GetLength(), 1u);
    // Checks which box is left as well as how many: hiding oA must not remove oB.
    EXPECT_EQ(oScene.m_vpLightBlocs[0], &oB);
    oA.SetVisible(true);
    EXPECT_EQ(oScene.m_vpLightBlocs.GetLength(), 2u);
    oB.OnGameUnregister();
    ASSERT_EQ(oScene.m_vpLightBlocs.GetLength(), 1u);
    EXPECT_EQ(oScene.m_vpLightBlocs[0], &oA);
    // Both changes really toggle the visibility, so only the registered flag keeps oB off the
    // list.
    oB.SetVisible(false);
    oB.SetVisible(true);
    EXPECT_EQ(oScene.m_vpLightBlocs.GetLength(), 1u) << "an unregistered box stays off the list";
    oA.OnGameUnregister();
    EXPECT_EQ(oScene.m_vpLightBlocs.GetLength(), 0u);
}

TEST(qCZ4LightBlocGo, LightSettersIgnoreIndicesPastTheThreeLightsAndTheClipboardPastesBySlot)
{
    qCZ4LightBlocGo o;
    // Colour and direction both differ from the defaults, so a slot that was not written cannot
    // pass by chance.
    qSLightConfig const oMain{qCColor(1, 0.5f, 0.25f, 1), qCVec3(0, -1, 0)};
    o.SetLightConfig(oMain, 1);
    o.Sc_SetLightColor(qCColor(0, 0, 1, 0.5f), 2);
    // 3 is the first index out of range and 7 lies well past it. Neither may change a light or a
    // member after them.
    o.SetLightConfig(oMain, 3);
    o.Sc_SetLightColor(qColors::Red, 7);
    EXPECT_EQ(o.GetLightConfig(1).m_cColor, oMain.m_cColor);
    EXPECT_EQ(o.GetLightConfig(1).m_vDirection, oMain.m_vDirection);
    EXPECT_EQ(o.GetLightConfig(2).m_cColor, qCColor(0, 0, 1, 0.5f));
    // Sc_SetLightColor changes the colour alone, so slot 2 keeps its default direction.
    EXPECT_EQ(o.GetLightConfig(2).m_vDirection, qCVec3(0, 1, 0));
    EXPECT_EQ(o.GetLightConfig(0).m_cColor, qColors::TransparentBlack);
    // The level is declared right after the light array, so a write to slot 3 would land on it
    // first.
    EXPECT_EQ(o.m_uOcclusionLevel, 0u) << "nothing written past the lights";
    ExpectBox(o.GetWorldBox(), Box(0, 0, 0, 0, 0, 0));

    // The orientation looks along the direction.
    o.UI_SetBackLightOrientation(qCQuaternion::FromAtAndUp(qCVec3(0, 0, 1), qCVec3(0, 1, 0)));
    qCVec3 const v = o.GetLightConfig(2).m_vDirection;
    EXPECT_NEAR(v.m_fZ, 1.0f, 1e-5f);
    qCVec3 const vBack = o.UI_GetBackLightOrientation().ComputeAt();
    EXPECT_NEAR(vBack.m_fZ, 1.0f, 1e-5f);

    // An earlier test in the same process could have left a copy here, and the paste below must
    // find none.
    qCZ4LightBlocGo::GrabClipboard() = qCZ4LightBlocGo::qSClipboard();
    qCZ4LightBlocGo oTarget;
    oTarget.UI_PasteAllLightConfig();
    EXPECT_EQ(oTarget.GetLightConfig(1).m_cColor, qColors::TransparentBlack) << "nothing copied yet";
    o.UI_CopyLightConfigs();
    // Turns slot 1 green after the copy. The pastes below still expect oMain's colour, so the
    // clipboard must hold values and not follow the source box.
    o.Sc_SetLightColor(qColors::Green, 1);   // the clipboard keeps the copy
    struct
    {
        void (qCZ4LightBlocGo::*m_pfPaste)();
        unsigned int m_uSlot;
    } const aPastes[] = {{&qCZ4LightBlocGo::UI_PasteAmbiantLightConfig, 0},
                         {&qCZ4LightBlocGo::UI_PasteDirectionnalLightConfig, 1},
                         {&qCZ4LightBlocGo::UI_PasteBackLightConfig, 2}};
    // Each paste runs on a fresh box that is yellow in all slots, so both a missing write and a
    // write to the wrong slot show up. Slot 0 is expected to turn transparent black, since the
    // source never set its ambient light.
    for (auto const& r : aPastes)
    {
        qCZ4LightBlocGo oOne;
        for (unsigned int u = 0; u < 3; ++u)
            oOne.Sc_SetLightColor(qColors::Yellow, u);
        (oOne.*r.m_pfPaste)();
        for (unsigned int u = 0; u < 3; ++u)
            EXPECT_EQ(oOne.GetLightConfig(u).m_cColor,
                      u != r.m_uSlot ? qColors::Yellow : (u == 1 ? oMain.m_cColor : u == 2 ? qCColor(0, 0, 1, 0.5f) : qColors::TransparentBlack))
                << r.m_uSlot << " " << u;
    }
    oTarget.UI_PasteAllLightConfig();
    EXPECT_EQ(oTarget.GetLightConfig(1).m_cColor, oMain.m_cColor);
    // Compared exactly, because a paste copies the value and computes nothing.
    EXPECT_EQ(oTarget.GetLightConfig(2).m_vDirection.m_fZ, v.m_fZ);
    // Leaves the shared clipboard empty for tests that run later.
    qCZ4LightBlocGo::GrabClipboard() = qCZ4LightBlocGo::qSClipboard();
}

TEST(qCZ4LightBlocGo, StoredFormRoundTripsAndRebuildsTheWorldBox)
{
    qCZ4LightBlocGo oSaved;
    oSaved.SetInitialPos(qCVec3(1, 2, 3));
    oSaved.SetLocalBox(Box(-1, -1, -1, 1, 2, 3));
    oSaved.m_uOcclusionLevel = 7;
    for (unsigned int u = 0; u < 3; ++u)
        oSaved.SetLightConfig({qCColor(0.1f * u, 0.2f, 0.3f, 1.0f - 0.25f * u), qCVec3(1.0f + u, 0, -1)}, u);
    for (bool bBinary : {false, true})
    {
        // A fresh box for each form, so nothing from the text load can hide a gap in the binary
        // one.
        qCZ4LightBlocGo o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(qTestSaveText(oSaved), o));
        EXPECT_EQ(o.m_uOcclusionLevel, 7u);
        ExpectBox(o.UI_GetBox(), oSaved.UI_GetBox());
        // Not part of the stored data: the load derives it as (1, 2, 3) plus the local corners, so
        // Y runs from 2 - 1 to 2 + 2.
        ExpectBox(o.GetWorldBox(), Box(0, 1, 2, 2, 4, 6));
        for (unsigned int u = 0; u < 3; ++u)
        {
            EXPECT_EQ(o.GetLightConfig(u).m_cColor, oSaved.GetLightConfig(u).m_cColor);
            EXPECT_EQ(o.GetLightConfig(u).m_vDirection, oSaved.GetLightConfig(u).m_vDirection);
        }
    }
}

namespace
{
// A light box at the origin of the given world box, with one colour and
// direction for all three lights.
struct qSLitBox
{
    // The position is never set, so the cases below use local coordinates as world coordinates.
    qSLitBox(qCBox3 const& a_roBox, qCColor const& a_c, qCVec3 const& a_v, unsigned int a_uLevel = 0)
    {
        m_oBox.SetLocalBox(a_roBox);
        m_oBox.m_uOcclusionLevel = a_uLevel;
        for (unsigned int u = 0; u < 3; ++u)
            m_oBox.SetLightConfig({a_c, a_v}, u);
    }
    // The light box cannot be copied, so neither can this wrapper; the cases refer to it by
    // pointer.
    qCZ4LightBlocGo m_oBox;
};

// One case of the table below. The expected colour and direction are read only when m_bLit is
// true, and they hold for all three slots because qSLitBox gives each the same light.
struct qSLightingCase
{
    char const* m_szName;
    std::vector<qSLitBox*> m_vpBoxes;
    bool m_bLit;
    qCColor m_cColor;
    qCVec3 m_vDirection;
};
} // namespace

TEST(qZ4ComputeLightBoxLighting, EdgeCases)
{
    // The volume is 8, and the plane X = 1 cuts it in half, so the half boxes below each have a
    // cover of 0.5.
    qCBox3 const oSampling = Box(0, 0, 0, 2, 2, 2);
    qCColor const a(1.0f, 0.5f, 0.0f, 1.0f), b(0.0f, 0.5f, 1.0f, 1.0f);
    // It lies inside the sampling box but has no thickness, so it covers no volume.
    qSLitBox oFlat(Box(-5, 1, -5, 5, 1, 5), a, qCVec3(0, 1, 0));
    // A direction of length 2 must come out as a unit vector.
    qSLitBox oWhole(Box(-1, -1, -1, 3, 3, 3), a, qCVec3(0, 2, 0));
    qSLitBox oLeftHalf(Box(-1, -1, -1, 1, 3, 3), a, qCVec3(1, 0, 0));
    qSLitBox oRightHalf(Box(1, -1, -1, 3, 3, 3), b, qCVec3(0, 0, 1));
    qSLitBox oHighHalf(Box(-1, -1, -1, 1, 3, 3), b, qCVec3(1, 0, 0), 5);
    qSLitBox oWholeLow(Box(-1, -1, -1, 3, 3, 3), a, qCVec3(0, 0, 1), 0);
    qSLitBox oClear(Box(-1, -1, -1, 3, 3, 3), qCColor(1, 1, 1, 0), qCVec3(0, 1, 0));
    // Each covers half with equal weight, so the directions add up to zero while the colours do
    // not.
    qSLitBox oUp(Box(-1, -1, -1, 1, 3, 3), a, qCVec3(0, 1, 0));
    qSLitBox oDown(Box(1, -1, -1, 3, 3, 3), a, qCVec3(0, -1, 0));
    qSLitBox oInfinite(Box(-1, -1, -1, 3, 3, 3), a, qCVec3(INFINITY, 0, 0));
    // The largest 32-bit level must be capped at 10; used unchecked, it would index far outside
    // the per-level sums.
    qSLitBox oAboveTen(Box(-1, -1, -1, 1, 3, 3), b, qCVec3(1, 0, 0), 0xFFFFFFFFu);
    // Equal weights on (1, 0, 0) and (0, 0, 1) sum to (0.5, 0, 0.5), which normalises to (h, 0,
    // h), with h about 0.707.
    float const h = std::sqrt(0.5f);
    // In the last case, level 10 and level 5 weigh 0.5 each, although both cover the same left
    // half. Weights add up regardless of where the boxes lie, so the total reaches 1 and the level
    // 0 box contributes nothing. The result is colour b alone.
    std::vector<qSLightingCase> const vCases = {
        {"zero-volume box", {&oFlat}, false, {}, {}},
        {"one opaque level-0 box", {&oWhole}, true, a, qCVec3(0, 1, 0)},
        {"two half boxes", {&oLeftHalf, &oRightHalf}, true, qCColor(0.5f, 0.5f, 0.5f, 1.0f), qCVec3(h, 0, h)},
        {"level 5 half over level 0 whole", {&oWholeLow, &oHighHalf}, true, qCColor(0.5f, 0.5f, 0.5f, 1.0f), qCVec3(h, 0, h)},
        {"alpha 0", {&oClear}, false, {}, {}},
        {"cancelling directions", {&oUp, &oDown}, false, {}, {}},
        {"infinite direction", {&oInfinite}, false, {}, {}},
        // A level read past 10 takes the top bucket: over the level-5 box.
        {"level above ten", {&oWholeLow, &oAboveTen, &oHighHalf}, true, qCColor(0.0f, 0.5f, 1.0f, 1.0f), qCVec3(1, 0, 0)},
    };
    qCZ4DynamicLightSettings oSettings;
    for (unsigned int n = 0; n < 3; ++n)
    {
        // Each slot and each kind of intensity gets its own number, so a mix-up between them is
        // caught.
        oSettings.m_afAmbientIntensity[n] = 0.1f + n;
        oSettings.m_afDiffuseIntensity[n] = 0.2f + n;
        oSettings.m_afSpecularIntensity[n] = 0.3f + n;
    }
    for (qSLightingCase const& r : vCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCTVector<qCZ4LightBlocGo*> vpBoxes;
        for (qSLitBox* p : r.m_vpBoxes)
            vpBoxes.AddParam(&p->m_oBox);
        qCRenderLightConfig oConfig(8);
        // A light left in the configuration beforehand must be gone after the call, also in the
        // cases that give no light.
        qCRenderLight oStale;
        oConfig.AddDirectionalRenderLight(oStale);
        qZ4ComputeLightBoxLighting(oSampling, qCVec3(1, 2, 3), vpBoxes, oSettings, oConfig);
        // An assertion, because the loop below indexes the lights by this count.
        ASSERT_EQ(oConfig.m_uDirectionalCount, r.m_bLit ? 3u : 0u);
        EXPECT_EQ(oConfig.GetTotalLightsCount(), oConfig.m_uDirectionalCount);
        for (unsigned int n = 0; n < oConfig.m_uDirectionalCount; ++n)
        {
            qCRenderLight const& l = oConfig.m_pDirectionalLights[n];
            EXPECT_EQ(l.m_uType, unsigned(qCRenderLight::Directional));
            EXPECT_FLOAT_EQ(l.m_cColor.m_fR, r.m_cColor.m_fR) << n;
            EXPECT_FLOAT_EQ(l.m_cColor.m_fG, r.m_cColor.m_fG) << n;
            EXPECT_FLOAT_EQ(l.m_cColor.m_fB, r.m_cColor.m_fB) << n;
            EXPECT_FLOAT_EQ(l.m_cColor.m_fA, r.m_cColor.m_fA) << n;
            // Directions go through a square root, so they get a tolerance; the settings further
            // down are copied and compared exactly.
            EXPECT_NEAR(l.m_vDirection.m_fX, r.m_vDirection.m_fX, 1e-6f) << n;
            EXPECT_NEAR(l.m_vDirection.m_fY, r.m_vDirection.m_fY, 1e-6f) << n;
            EXPECT_NEAR(l.m_vDirection.m_fZ, r.m_vDirection.m_fZ, 1e-6f) << n;
            EXPECT_EQ(l.m_fAmbientIntensity, oSettings.m_afAmbientIntensity[n]);
            EXPECT_EQ(l.m_fDiffuseIntensity, oSettings.m_afDiffuseIntensity[n]);
            EXPECT_EQ(l.m_fSpecularIntensity, oSettings.m_afSpecularIntensity[n]);
            EXPECT_EQ(l.m_fSpecularExponent, 1.0f);
            EXPECT_EQ(l.m_vPosition, qCVec3(1, 2, 3));
        }
    }
}

// The sampling box is 2 wide in X and oQuarter ends at 0.5, so it covers a quarter. No other box
// fills the remaining three quarters, and the colour and alpha drop to 0.25 of their value instead
// of being scaled back up.
TEST(qZ4ComputeLightBoxLighting, ExactWithOneWholeBoxAndDarkerWhenPartlyCovered)
{
    qCColor const c(0.3f, 0.7f, 0.9f, 1.0f);
    qSLitBox oWhole(Box(-10, -10, -10, 10, 10, 10), c, qCVec3(0, 0, -3));
    qSLitBox oQuarter(Box(-10, -10, -10, 0.5f, 10, 10), c, qCVec3(0, 0, -3));
    qCZ4DynamicLightSettings const oSettings;
    qCRenderLightConfig oConfig(4);
    for (qSLitBox* p : {&oWhole, &oQuarter})
    {
        qCTVector<qCZ4LightBlocGo*> vpBoxes;
        vpBoxes.AddParam(&p->m_oBox);
        qZ4ComputeLightBoxLighting(Box(0, 0, 0, 2, 1, 1), qCVec3(), vpBoxes, oSettings, oConfig);
        ASSERT_EQ(oConfig.m_uDirectionalCount, 3u);
        // 1 and 0.25 are powers of two, so scaling by them brings no rounding and the colours can
        // be compared exactly.
        float const k = p == &oWhole ? 1.0f : 0.25f;
        EXPECT_EQ(oConfig.m_pDirectionalLights[1].m_cColor, qCColor(c.m_fR * k, c.m_fG * k, c.m_fB * k, k)) << k;
        // Partial cover dims the colour but must not shorten the direction, which is normalised in
        // both cases.
        EXPECT_EQ(oConfig.m_pDirectionalLights[1].m_vDirection, qCVec3(0, 0, -1));
    }
}

TEST(qZ4ComputeLightBoxLighting, NaNAndInfiniteBoxesLightNothing)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    // One NaN corner makes the volume NaN. It fails the "greater than 0" test, so the cover is 0.
    qSLitBox oNaN(Box(fNaN, 0, 0, 1, 1, 1), qColors::White, qCVec3(0, 1, 0));
    qSLitBox oInfinite(Box(-fInf, -fInf, -fInf, fInf, fInf, fInf), qColors::White, qCVec3(0, 1, 0));
    qCZ4DynamicLightSettings const oSettings;
    qCRenderLightConfig oConfig(4);
    qCTVector<qCZ4LightBlocGo*> vpBoxes;
    vpBoxes.AddParam(&oNaN.m_oBox);
    qZ4ComputeLightBoxLighting(Box(0, 0, 0, 1, 1, 1), qCVec3(), vpBoxes, oSettings, oConfig);
    EXPECT_EQ(oConfig.m_uDirectionalCount, 0u) << "NaN light box";
    vpBoxes.Clear();
    vpBoxes.AddParam(&oInfinite.m_oBox);
    // The two sampling boxes are stopped at different places. The NaN one fails the volume check
    // at the start of the lighting. The infinite one passes it, but its overlap is infinite too,
    // and infinity over infinity is NaN, which GetCover turns into 0.
    for (qCBox3 const& oSampling : {Box(fNaN, 0, 0, 1, 1, 1), Box(-fInf, 0, 0, fInf, 1, 1)})
    {
        qZ4ComputeLightBoxLighting(oSampling, qCVec3(), vpBoxes, oSettings, oConfig);
        EXPECT_EQ(oConfig.m_uDirectionalCount, 0u);
    }
}

TEST(qCZ4LightBlocGo, EditorSurface)
{
    qIMetaClass const& ro = *qCTRegisterClass<qCZ4LightBlocGo>::ms_pMetaClass;
    EXPECT_STREQ(ro.GetLabel().m_sz, "Zorb Light Box");
    EXPECT_EQ(ro.GetVersion(), qMakeClassVersion(1, 0));
    // Each row ties an id to its name and label. Items registered without a label, such as the box
    // property, expect one derived from the name.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
    } const aRows[] = {
        {260371261, "m_uOcclusionLevel", "Occlusion level"},   // labelled after its name
        {260371262, "m_asLightConfig[0].m_cColor", "Ambient Color"},
        {260371263, "m_asLightConfig[1].m_cColor", "Main Light Color"},
        {260371264, "UI_GetMainLightOrientation/UI_SetMainLightOrientation", "Main Light Direction"},
        {260371265, "m_asLightConfig[2].m_cColor", "Back Light Color"},
        {260371266, "UI_GetBackLightOrientation/UI_SetBackLightOrientation", "Back Light Direction"},
        {260371267, "Sc_SetLightColor", "Set Light Color"},
        {260371268, "UI_GetBox/UI_SetBox", "Box"},
        {260371269, "UI_CopyLightConfigs", "Copy Light Config"},
        {260371270, "UI_PasteAllLightConfig", "All"},
        {260371271, "UI_PasteAmbiantLightConfig", "Ambiant"},
        {260371272, "UI_PasteDirectionnalLightConfig", "Directionnal"},
        {260371273, "UI_PasteBackLightConfig", "Backlight"},
    };
    // The ids cover fields and methods, so a row not found among the fields is looked up among the
    // methods.
    for (auto const& r : aRows)
    {
        qIMetaItem const* p = ro.FindField(r.m_uId, false);
        if (!p)
            p = ro.FindMethod(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel);
    }
    // The attributes are the members themselves.
    qCZ4LightBlocGo o;
    // Offsets were measured on another instance during registration; here they must lead to the
    // same members of this one.
    for (auto const& [uId, pMember] : {std::pair<unsigned int, void const*>{260371261, &o.m_uOcclusionLevel},
                                       {260371262, &o.m_asLightConfig[0].m_cColor},
                                       {260371265, &o.m_asLightConfig[2].m_cColor}})
    {
        qIMetaAttribute const* const pAttribute = ro.FindAttribute(uId, false);
        ASSERT_NE(pAttribute, nullptr) << uId;
        EXPECT_EQ(pAttribute->m_uOffset, static_cast<unsigned long>(static_cast<char const*>(pMember) -
                                                                  reinterpret_cast<char const*>(&o)))
            << uId;
    }
}

TEST(qCZ4LightBlocGo, TheEditorClampsTheOcclusionLevelToTen)
{
    qIMetaClass const& ro = *qCTRegisterClass<qCZ4LightBlocGo>::ms_pMetaClass;
    qIMetaAttribute const* const pAttribute = ro.FindAttribute(260371261, false);
    ASSERT_NE(pAttribute, nullptr);
    // Exactly one constraint, so the element read below exists and nothing else alters the value.
    ASSERT_EQ(pAttribute->m_vpConstraints.GetLength(), 1u);
    qCTString<char> sText;
    pAttribute->m_vpConstraints[0]->AppendText(sText);
    EXPECT_STREQ(sText.m_sz, "clamp to range [0..10]");
    qCZ4LightBlocGo o;
    // 10 is the last value kept and 11 the first one lowered; the largest value checks that
    // nothing wraps around.
    for (auto const& [uIn, uOut] : {std::pair<unsigned int, unsigned int>{0, 0}, {7, 7}, {10, 10}, {11, 10}, {0xFFFFFFFFu, 10}})
    {
        unsigned int uValue = uIn;
        qCVariant oValue;
        oValue.Construct(&uValue, *qTGetNativeMetaClass<unsigned int>(), false);
        // A value out of range is still accepted: the call returns true and stores 10.
        EXPECT_TRUE(pAttribute->SetValue(&o, oValue, 0, 0)) << uIn;
        EXPECT_EQ(o.m_uOcclusionLevel, uOut) << uIn;
    }
}

TEST(qCZ4LightBlocGo, DebugDrawPlainAndEmphasised)
{
    qCZ4LightBlocGo o;
    o.SetWorldBox(Box(2, 4, 6, 6, 5, 16));   // centre (4, 4.5, 11)
    // Three different colours, so the drawn primitives can be told apart by colour alone.
    qCColor const cAmbient(0.1f, 0.2f, 0.3f, 1.0f), cMain(1.0f, 0.5f, 0.0f, 1.0f), cBack(0.0f, 0.0f, 1.0f, 1.0f);
    o.SetLightConfig({cAmbient, qCVec3(0, 1, 0)}, 0);
    o.SetLightConfig({cMain, qCVec3(1, 0, 0)}, 1);
    o.SetLightConfig({cBack, qCVec3(0, 0, -1)}, 2);
    qCVec3 const vCentre(4, 4.5f, 11);
    using R = qCRecordingImRenderer;
    // The primitives of one colour reach from the centre to the point.
    auto const Reaches = [&](R const& a_r, qCColor const& a_c, qCVec3 const& a_vTo) {
        bool bFrom = false, bTo = false;
        for (R::qSPrimitive const& p : a_r.m_vDrawn)
            if (p.m_oOptions.m_cColor == a_c)
                for (qCVec3 const& v : p.m_vPoints)
                {
                    bFrom |= (v - vCentre).GetSquareNorm() < 1e-8f;
                    bTo |= (v - a_vTo).GetSquareNorm() < 1e-8f;
                }
        return bFrom && bTo;
    };
    auto const Has = [](R const& a_r, std::string const& a_s) {
        for (R::qSPrimitive const& p : a_r.m_vDrawn)
            if (p.m_sLine.rfind(a_s, 0) == 0)
                return true;
        return false;
    };
    std::string const sBox = "AABox " + R::V(qCVec3(2, 4, 6)) + " " + R::V(qCVec3(6, 5, 16)) + " ";
    {
        R oPlain;
        o.DebugDraw(oPlain, qCDebugDrawInfo());
        EXPECT_TRUE(Has(oPlain, sBox + R::C(qCColor(1, 0, 0, 1)))) << oPlain.Log();
        EXPECT_TRUE(Has(oPlain, "Sphere at " + R::V(vCentre) + " r0.15 " + R::C(cAmbient))) << oPlain.Log();
        // The plain line is as long as the direction, so it ends one unit from the centre.
        EXPECT_TRUE(Has(oPlain, "Line " + R::V(vCentre) + " " + R::V(qCVec3(5, 4.5f, 11)) + " " + R::C(cMain))) << oPlain.Log();
        EXPECT_TRUE(Has(oPlain, "Line " + R::V(vCentre) + " " + R::V(qCVec3(4, 4.5f, 10)) + " " + R::C(cBack))) << oPlain.Log();
        // (6, 4.5, 11) is where the arrow would end, at twice the direction.
        EXPECT_FALSE(Reaches(oPlain, cMain, qCVec3(6, 4.5f, 11))) << "no arrow";
    }
    // Sets one flag per pass, since either one alone must switch to the emphasised drawing.
    for (int iFlag = 0; iFlag < 2; ++iFlag)
    {
        qCDebugDrawInfo oInfo;
        (iFlag == 0 ? oInfo.m_bEmphasis : oInfo.m_bSecondaryEmphasis) = true;
        // A new recorder for each pass, so primitives of the first flag cannot satisfy the checks
        // of the second.
        R oEmphasis;
        o.DebugDraw(oEmphasis, oInfo);
        EXPECT_TRUE(Has(oEmphasis, sBox + R::C(qCColor(0, 1, 0, 1)))) << iFlag << oEmphasis.Log();
        EXPECT_FALSE(Has(oEmphasis, sBox + R::C(qCColor(1, 0, 0, 1)))) << iFlag;
        // The text stops before the colour, so a sphere of any colour would fail this.
        EXPECT_FALSE(Has(oEmphasis, "Sphere at " + R::V(vCentre) + " r0.15")) << iFlag << ": a star, not the sphere";
        EXPECT_TRUE(Reaches(oEmphasis, cMain, qCVec3(6, 4.5f, 11))) << iFlag << ": the main arrow, twice the direction";
        EXPECT_TRUE(Reaches(oEmphasis, cBack, qCVec3(4, 4.5f, 9))) << iFlag << ": the back arrow";
        // Looks only for the ambient colour, without assuming which primitives make up the star.
        bool bAmbient = false;
        for (R::qSPrimitive const& p : oEmphasis.m_vDrawn)
            bAmbient |= p.m_oOptions.m_cColor == cAmbient;
        EXPECT_TRUE(bAmbient) << iFlag << ": the star in the ambient colour";
    }
}
