// The colour, size and image effectors on hand-filled tanks: one table per
// kind from its edge cases, the size kinds' margins, the legacy kinds and
// fading near the game camera.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qEngineParticleEffectors.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffector_testutil.h"

namespace
{
// Compares channel by channel with a tolerance, since interpolated values are rarely exact. The
// checks do not abort, so one run reports every channel that is off; a tolerance of 0 asks for
// equality.
void _qLooksExpectColor(qCColor const& a_c, qCColor const& a_cExpected, float a_fTolerance = 1e-5f)
{
    EXPECT_NEAR(a_c.m_fR, a_cExpected.m_fR, a_fTolerance);
    EXPECT_NEAR(a_c.m_fG, a_cExpected.m_fG, a_fTolerance);
    EXPECT_NEAR(a_c.m_fB, a_cExpected.m_fB, a_fTolerance);
    EXPECT_NEAR(a_c.m_fA, a_cExpected.m_fA, a_fTolerance);
}

// A game whose camera the fade reads.
class qCLooksTestGame : public qIGame
{
};
} // namespace

// Follows the default ramp through a life time of 2. A life of 1 is position 0.5 and gives (0.5,
// 0, 0, 0.5); a life of 0.002 is position 0.999, where about 0.001 of red and alpha is left, hence
// the wider tolerance.
TEST(qC3dParticleEffectorColorRamp, RedAtEmissionAndNearlyTransparentBlackAtDeath)
{
    struct qSCase
    {
        float m_fLife;                      // of a life time of 2
        qCColor m_cExpected;
        float m_fTolerance;
    };
    qSCase const aCases[] = {
        {2.0f, qCColor(1, 0, 0, 1), 0.0f},
        {1.0f, qCColor(0.5f, 0, 0, 0.5f), 1e-6f},
        {0.002f, qCColor(0, 0, 0, 0), 1e-3f},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_fLife);
        qTEffectorRig<qC3dParticleEffectorColorRampSettings, qC3dParticleEffectorColorRamp> o(1);
        o.P(0).m_fLifeTime = 2.0f;
        o.P(0).m_fLife = r.m_fLife;
        // The starting colour differs from the first two expected colours in all four channels, so
        // a channel left unwritten would show.
        o.P(0).m_cColor = qCColor(0, 1, 1, 0.25f);
        o.Run();
        _qLooksExpectColor(o.P(0).m_cColor, r.m_cExpected, r.m_fTolerance);
    }
}

// Runs three kinds on separate rigs for the same life. At life 0.25 the position is 0.75: the
// alpha ramp gives 1 - 0.75 * 0.8 = 0.4, the fade gives 0.25 and the image ramp 0.75 * 7 = 5.25.
TEST(qC3dParticleEffectorAlphaAndImage, AlphaRampFadeWithLifeAndSubImageWriteOnlyTheirValue)
{
    // Alpha ramp 1 -> 0.2; image ramp 0 -> 7; fade: life over life time.
    struct qSCase
    {
        float m_fLife;                      // of 1
        float m_fRampAlpha;
        float m_fFadeAlpha;
        float m_fImage;
    };
    qSCase const aCases[] = {{1.0f, 1.0f, 1.0f, 0.0f}, {0.5f, 0.6f, 0.5f, 3.5f}, {0.25f, 0.4f, 0.25f, 5.25f}};
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_fLife);
        qTEffectorRig<qC3dParticleEffectorAlphaRampSettings, qC3dParticleEffectorAlphaRamp> oAlpha;
        // The default ramp already has a key at 1, so this replaces its value and leaves the key
        // at 0 with alpha 1.
        oAlpha.m_oSettings.m_oAlphaOverTime.SetOrInsertAt(1.0f, 0.2f);
        oAlpha.P(0).m_fLife = r.m_fLife;
        oAlpha.P(0).m_cColor = qCColor(0.1f, 0.2f, 0.3f, 0.9f);
        oAlpha.Run();
        _qLooksExpectColor(oAlpha.P(0).m_cColor, qCColor(0.1f, 0.2f, 0.3f, r.m_fRampAlpha));

        qTEffectorRig<qC3dParticleEffectorFadeWithLifeSettings, qC3dParticleEffectorFadeWithLife> oFade;
        oFade.P(0).m_fLife = r.m_fLife;
        oFade.P(0).m_cColor = qCColor(0.1f, 0.2f, 0.3f, 0.9f);
        oFade.Run();
        EXPECT_EQ(oFade.P(0).m_cColor.m_fA, r.m_fFadeAlpha);   // exactly 1 in the update of emission
        // Red must come out exactly as it went in, because the fade writes the alpha alone.
        EXPECT_EQ(oFade.P(0).m_cColor.m_fR, 0.1f);

        qTEffectorRig<qC3dParticleEffectorSubImageIndexSettings, qC3dParticleEffectorSubImageIndex> oImage;
        oImage.P(0).m_fLife = r.m_fLife;
        oImage.Run();
        EXPECT_NEAR(oImage.P(0).m_fSubImage, r.m_fImage, 1e-5f);
    }
}

// Shows that the runtime paints from its own copy: settings changed between two runs have no
// effect until the next binding.
TEST(qC3dParticleEffectorColorConstant, PaintsTheColourInUseWhichFollowsTheSettings)
{
    qTEffectorRig<qC3dParticleEffectorColorConstantSettings, qC3dParticleEffectorColorConstant> o(2);
    EXPECT_EQ(qC3dParticleEffectorColorConstant().m_cColor, qCColor(1, 1, 1, 1));   // before any binding
    o.Run();
    EXPECT_EQ(o.P(1).m_cColor, qCColor(1, 0, 0, 1));
    o.m_oSettings.m_oColor = qCColor(0, 0, 1, 0.5f);
    o.Run();
    EXPECT_EQ(o.P(1).m_cColor, qCColor(1, 0, 0, 1));   // a copy: changed at the next binding
    // Binding again copies the new colour from the settings, and the following run paints blue
    // with alpha 0.5.
    o.Bind();
    o.Run();
    EXPECT_EQ(o.P(0).m_cColor, qCColor(0, 0, 1, 0.5f));
}

TEST(qC3dParticleEffectorApplyParentColor, TintsOnlyInASubEffectAndAccumulates)
{
    qTEffectorRig<qC3dParticleEffectorApplyParentColorSettings, qC3dParticleEffectorApplyParentColor> o;
    o.P(0).m_cColor = qCColor(1, 0.5f, 1, 1);
    // The context has no parent particle yet, so this run must leave the colour alone.
    o.Run();
    EXPECT_EQ(o.P(0).m_cColor, qCColor(1, 0.5f, 1, 1));
    qCParticleTankSprite oParent;
    oParent.m_cColor = qCColor(0.5f, 1, 0, 0.5f);
    o.m_oCtx.m_pParentParticle = &oParent;
    o.Run();
    EXPECT_EQ(o.P(0).m_cColor, qCColor(0.5f, 0.5f, 0, 0.5f));
    // The second run multiplies the tinted result once more: red goes from 0.5 to 0.25, while
    // green stays at 0.5 because the parent's green is 1. The factors are exact in binary, which
    // allows equality checks.
    o.Run();
    EXPECT_EQ(o.P(0).m_cColor, qCColor(0.25f, 0.5f, 0, 0.25f));
}

TEST(qC3dParticleEffectorSizeKinds, SizesFromTheScaleAndMarginsReplaced)
{
    qTEffectorRig<qC3dParticleEffectorSizeConstantSettings, qC3dParticleEffectorSizeConstant> oConstant;
    oConstant.m_oSettings.m_fSize = 3.0f;
    oConstant.P(0).m_fSizeScale = 0.5f;
    oConstant.Run();
    EXPECT_EQ(oConstant.P(0).m_v2HalfSize, qCVec2(1.5f, 1.5f));
    // The 100 passed in must not show in the result: constant size answers with its own 3.
    EXPECT_EQ(oConstant.m_oSettings.ModifyParticlesHalfSizeMargin(100.0f), 3.0f);

    struct qSCase
    {
        char const* m_szName;
        float m_fKey0, m_fKey1;
        float m_fAspect;
        float m_fLife;                      // of 1
        qCVec2 m_vExpected;                 // size scale 2
        float m_fMargin;
    };
    qSCase const aCases[] = {
        {"aspect 0.5: half heights of half the widths", 1.0f, 3.0f, 0.5f, 0.5f, qCVec2(4, 2), 3.0f},
        {"aspect 2 widens the margin", 1.0f, 3.0f, 2.0f, 1.0f, qCVec2(2, 4), 6.0f},
        {"a negative largest key counts by its size", -4.0f, -2.0f, 1.0f, 1.0f, qCVec2(-8, -8), 2.0f},
    };
    // In the first row life 0.5 samples 2 between the keys 1 and 3; scale 2 makes the half width 4
    // and aspect 0.5 the half height 2. In the second, full life samples 1, giving (2, 4), while
    // the margin comes from the largest key: 3 * 2 = 6.
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorSizeRampSettings, qC3dParticleEffectorSizeRamp> o;
        o.m_oSettings.m_oSizeOverTime.SetOrInsertAt(0.0f, r.m_fKey0);
        o.m_oSettings.m_oSizeOverTime.SetOrInsertAt(1.0f, r.m_fKey1);
        o.m_oSettings.m_fAspectRatio = r.m_fAspect;
        o.P(0).m_fLife = r.m_fLife;
        o.P(0).m_fSizeScale = 2.0f;
        o.Run();
        EXPECT_NEAR(o.P(0).m_v2HalfSize.m_fX, r.m_vExpected.m_fX, 1e-5f);
        EXPECT_NEAR(o.P(0).m_v2HalfSize.m_fY, r.m_vExpected.m_fY, 1e-5f);
        EXPECT_EQ(o.m_oSettings.ModifyParticlesHalfSizeMargin(50.0f), r.m_fMargin);
    }
}

// Applies the three legacy kinds in turn to one particle. At life 1 of a given 2 the position is
// 0.5, so the colour is mid grey, the ramp size is 2 * 2 = 4 and the shrinking size is 1 * 0.5 * 2
// = 1. Position 0 is full life, 1 the end of it.
TEST(qC3dParticleEffectorLegacyKinds, SampledFromDeathToBirthWithTheirOwnFields)
{
    qCColorRamp oColors;
    oColors.SetValidRange(0.0f, 1.0f);
    oColors.SetOrInsertAt(0.0f, qCColor(0, 0, 0, 0));
    oColors.SetOrInsertAt(1.0f, qCColor(1, 1, 1, 1));
    qCFloatRamp oSizes;
    oSizes.SetValidRange(0.0f, 1.0f);
    oSizes.SetOrInsertAt(0.0f, 0.0f);
    oSizes.SetOrInsertAt(1.0f, 4.0f);
    struct qSCase
    {
        float m_fLife;                      // the creator's life is 2: inverse 0.5
        bool m_bAlpha;
        qCColor m_cExpected;                // from alpha 0.3
        float m_fRampSize;                  // ramp value x size 2 (aspect 3, scale 1)
        float m_fShrinkSize;                // size 2
    };
    qSCase const aCases[] = {
        {1.0f, false, qCColor(0.5f, 0.5f, 0.5f, 0.3f), 4.0f, 1.0f},
        {1.0f, true, qCColor(0.5f, 0.5f, 0.5f, 0.5f), 4.0f, 1.0f},
        {3.0f, true, qCColor(0, 0, 0, 0), 0.0f, 3.0f},   // past the given life: u = 0
        {0.5f, false, qCColor(0.75f, 0.75f, 0.75f, 0.3f), 6.0f, 0.5f},
    };
    // The third row separates the two size kinds: a life of 3 is capped to position 0 for the
    // ramp, which gives 0, whereas the shrinking kind has no cap and gives 3.
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_fLife);
        qCParticleTank oTank;
        oTank.RequestParticle();
        qCParticleTankSprite& rp = oTank.m_vSprites[0];
        rp = qCParticleTankSprite();
        rp.m_fLife = r.m_fLife;
        // Deliberately unlike the given life of 2: a kind that divided by this value would land on
        // position 0.8 instead of 0.5 for a life of 1.
        rp.m_fLifeTime = 5.0f;
        rp.m_cColor = qCColor(0, 0, 0, 0.3f);
        qIPartEffectorCtx oCtx;
        qC3dParticleEffectorColorRampOld oColor;
        oColor.m_pRamp = &oColors;
        oColor.m_fInvLife = 0.5f;
        oColor.m_bApplyAlpha = r.m_bAlpha;
        oColor.UpdateTank(oTank, oCtx);
        _qLooksExpectColor(rp.m_cColor, r.m_cExpected);
        qC3dParticleEffectorSizeRampOld oRamp;
        oRamp.m_pRamp = &oSizes;
        oRamp.m_fInvLife = 0.5f;
        oRamp.m_fSize = 2.0f;
        oRamp.m_fAspectRatio = 3.0f;
        oRamp.UpdateTank(oTank, oCtx);
        EXPECT_NEAR(rp.m_v2HalfSize.m_fX, r.m_fRampSize, 1e-5f);
        EXPECT_NEAR(rp.m_v2HalfSize.m_fY, r.m_fRampSize * 3.0f, 1e-5f);
        qC3dParticleModSizeWithLifeOld oShrink;
        oShrink.m_fInvLife = 0.5f;
        oShrink.m_fSize = 2.0f;
        // Overwrites the half size the ramp kind has just written, so the ramp's checks have to
        // come before this call. The aspect ratio is left at 1, hence equal sides.
        oShrink.UpdateTank(oTank, oCtx);
        EXPECT_NEAR(rp.m_v2HalfSize.m_fX, r.m_fShrinkSize, 1e-5f);
        EXPECT_NEAR(rp.m_v2HalfSize.m_fY, r.m_fShrinkSize, 1e-5f);
    }
    // Without a ramp the legacy ramps leave the particle.
    qTEffectorRig<qC3dParticleEffectorFadeWithLifeSettings, qC3dParticleEffectorFadeWithLife> o;
    o.P(0).m_cColor = qCColor(0.1f, 0.2f, 0.3f, 0.4f);
    // The ramp pointer is null by default, so the update returns before it touches a particle.
    qC3dParticleEffectorColorRampOld oNone;
    oNone.UpdateTank(o.m_oTank, o.m_oCtx);
    EXPECT_EQ(o.P(0).m_cColor, qCColor(0.1f, 0.2f, 0.3f, 0.4f));
}

// Puts the camera at z = 10, which makes the distances 0.5, 2, 3 and 10 against an interval of 1
// to 3. At distance 2 the factor is (2 - 1) / (3 - 1) = 0.5, and alpha 0.8 becomes 0.4.
TEST(qC3dParticleEffectorFadeNearCam, HidesScalesOrLeavesByTheCameraDistance)
{
    qCLooksTestGame oGame;
    oGame.GrabCamera().SetPos(qCVec3(0, 0, 10));
    qCGameScene oScene;
    struct qSCase
    {
        char const* m_szName;
        float m_fZ;                         // the particle on the camera's axis; interval 1..3
        float m_fExpected;                  // from alpha 0.8
    };
    qSCase const aCases[] = {
        {"closer than the minimum: hidden", 9.5f, 0.0f},
        {"halfway: scaled by half", 8.0f, 0.4f},
        {"at the maximum: untouched", 7.0f, 0.8f},
        {"beyond: untouched", 0.0f, 0.8f},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorFadeNearCamSettings, qC3dParticleEffectorFadeNearCam> o;
        o.P(0).m_v3Pos = qCVec3(0, 0, r.m_fZ);
        o.P(0).m_cColor.m_fA = 0.8f;
        o.Run();                            // no scene: nothing
        EXPECT_EQ(o.P(0).m_cColor.m_fA, 0.8f);
        o.m_oCtx.m_pGameScene = &oScene;
        o.Run();                            // a scene without a game: nothing
        EXPECT_EQ(o.P(0).m_cColor.m_fA, 0.8f);
        // Scene and game are now both present, so this is the first run in the row that can change
        // the alpha.
        oScene._SetGame(&oGame);
        o.Run();
        EXPECT_NEAR(o.P(0).m_cColor.m_fA, r.m_fExpected, 1e-5f);
        // The node moved 20 along z: the camera comes into its frame and the particle is far.
        qCMatrix4 m = qCMatrix4::Identity;
        // With the node at z = 20 the particles lie at 29.5, 28, 27 and 20 in the world, at least
        // 10 from the camera and so beyond the interval in each row.
        m.SetRow(3, qCVec3(0, 0, 20));
        o.m_oCtx.m_pWorldMatrix = &m;
        // The previous run may have scaled the alpha, so it is set back before the untouched value
        // is checked.
        o.P(0).m_cColor.m_fA = 0.8f;
        o.Run();
        EXPECT_EQ(o.P(0).m_cColor.m_fA, 0.8f);
        // The scene is shared by the rows. Taking the game away again lets the next row start with
        // its check of a scene without a game.
        oScene._SetGame(nullptr);
    }
}
