// Element animations: the eased transform, the manager's lookups and its
// unregistration, timed plays and the show animation following the fade.
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// Tests the easing and the matrix on plain numbers, then animations on desktop windows whose time
// is moved on by Run. The manager is one object for the whole process and stores addresses, so
// each test that registers a local animation unregisters it before it goes out of scope. The check
// that m_vpAnims is empty relies on this too. Window results are read from m_m2Anim.m_fTx: the
// windows read that way are 40 wide, so a move of 1 shows as 40.
qCVec2 Apply(qCMatrix2 const& a_m, float a_fX, float a_fY) { return a_m.TransformPoint(qCVec2(a_fX, a_fY)); }

// One key of each curve at 0 and at 1, so that e picks the value between.
void SetKeys(qC2dElementAnim& a_roAnim, qCVec2 a_vMove, qCVec2 a_vScale, float a_fAngle)
{
    // Clearing drops keys left by an earlier call or added by a test. Each curve then has a single
    // key, at 0, and gives that value at any progress until a test adds one at 1.
    a_roAnim.m_oMoveAnim.Clear();
    a_roAnim.m_oScaleAnim.Clear();
    a_roAnim.m_oRotAnim.Clear();
    a_roAnim.m_oMoveAnim.SetOrInsertAt(0.0f, a_vMove);
    a_roAnim.m_oScaleAnim.SetOrInsertAt(0.0f, a_vScale);
    a_roAnim.m_oRotAnim.SetOrInsertAt(0.0f, a_fAngle);
}
} // namespace

TEST(qC2dElementAnim, TheEasingIsSlowAtBothEndsAndClamped)
{
    struct
    {
        // For 0.25 the cosine of -0.75 pi is about -0.7071, and (1 - 0.7071) / 2 is the 0.1464
        // expected. From 0 to 2 the cosine goes through a full period, which brings 2 back to 0.
        float m_fProgress, m_fEased;
    } const aCases[] = {{0.0f, 0.0f}, {0.25f, 0.1464466f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 0.0f}};
    for (auto const& c : aCases)
        EXPECT_NEAR(qC2dElementAnim::Ease(c.m_fProgress), c.m_fEased, 1e-6f) << c.m_fProgress;
    EXPECT_EQ(qC2dElementAnim::Ease(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(qC2dElementAnim, ScaleKeepsTheCentreRotationFollowsAndMoveAddsTheSize)
{
    qC2dElementAnim oAnim;
    qCMatrix2 m;
    // The constructor's keys mean scale 1, angle 0 and no move, so the result is the exact
    // identity at any progress.
    for (float fProgress : {0.0f, 0.3f, 1.0f})
    {
        oAnim.UpdateTransform(qCVec2(100, 100), qCVec2(50, 50), fProgress, m);
        EXPECT_EQ(m, qCMatrix2::Identity) << fProgress;
    }

    SetKeys(oAnim, qCVec2(0, 0), qCVec2(2, 2), 0.0f);
    oAnim.UpdateTransform(qCVec2(100, 100), qCVec2(50, 50), 1.0f, m);
    EXPECT_EQ(Apply(m, 125, 125), qCVec2(125, 125));
    // The corner lies 25 from the centre 125 on both axes and 50 after doubling: 125 - 50 = 75.
    EXPECT_EQ(Apply(m, 100, 100), qCVec2(75, 75));

    SetKeys(oAnim, qCVec2(1, 0), qCVec2(1, 1), 0.0f);
    oAnim.UpdateTransform(qCVec2(100, 100), qCVec2(50, 20), 1.0f, m);
    EXPECT_EQ(Apply(m, 100, 100), qCVec2(150, 100));

    // A non-uniform scale then a quarter turn: (150, 110) is 25 right of the
    // centre (125, 110), 50 after the scale, then turned onto the y axis.
    SetKeys(oAnim, qCVec2(0, 0), qCVec2(2, 1), std::numbers::pi_v<float> / 2);
    oAnim.UpdateTransform(qCVec2(100, 100), qCVec2(50, 20), 1.0f, m);
    qCVec2 const v = Apply(m, 150, 110);
    EXPECT_NEAR(v.m_fX, 125.0f, 1e-4f);
    EXPECT_NEAR(v.m_fY, 160.0f, 1e-4f);

    // Curves without keys are left out.
    oAnim.m_oMoveAnim.Clear();
    oAnim.m_oScaleAnim.Clear();
    oAnim.m_oRotAnim.Clear();
    oAnim.UpdateTransform(qCVec2(100, 100), qCVec2(50, 20), 0.5f, m);
    EXPECT_EQ(m, qCMatrix2::Identity);
}

TEST(qC2dElementAnim, TheStoredFormRoundTripsAndACutFileChangesNothing)
{
    qC2dElementAnim oAnim;
    oAnim.m_fDuration = 0.25f;
    SetKeys(oAnim, qCVec2(1, 0), qCVec2(2, 3), 0.5f);
    oAnim.m_oScaleAnim.SetOrInsertAt(1.0f, qCVec2(4, 4));
    for (bool bBinary : {false, true})
    {
        std::string const sFile = bBinary ? SaveBinary(oAnim) : SaveText(oAnim);
        qC2dElementAnim oRead;
        ASSERT_TRUE(qUiLoadObject(sFile, oRead, bBinary)) << sFile;
        EXPECT_EQ(oRead.m_fDuration, 0.25f);
        EXPECT_EQ(oRead.m_oScaleAnim.GetKeysCount(), 2u);
        // Halfway between (2, 3) and (4, 4); both keys must have been read to get it.
        EXPECT_EQ(oRead.m_oScaleAnim.EvalAt(0.5f), qCVec2(3, 3.5f));
        EXPECT_EQ(oRead.m_oRotAnim.EvalAt(0.0f), 0.5f);
        EXPECT_EQ(bBinary ? SaveBinary(oRead) : SaveText(oRead), sFile);

        qC2dElementAnim oCut;
        // The duration is stored first, so half a file may well hold it, yet 1.0 and the scale (1,
        // 1) below are the constructor's values: the load kept nothing of what it read.
        EXPECT_FALSE(qUiLoadObject(sFile.substr(0, sFile.size() / 2), oCut, bBinary));
        EXPECT_EQ(oCut.m_fDuration, 1.0f);
        EXPECT_EQ(oCut.m_oScaleAnim.EvalAt(0.0f), qCVec2(1, 1));
    }
}

TEST(qC2dElementAnimMgr, TheFirstRegisteredOfANameIsFoundUntilUnregistered)
{
    qC2dElementAnimMgr& rMgr = qC2dElementAnimMgr::GrabAnimManager();
    qC2dElementAnim oFirst, oSecond;
    oFirst.m_sName = "pop"_qs;
    oSecond.m_sName = "pop"_qs;
    rMgr.Register2dElemAnim(oFirst);
    rMgr.Register2dElemAnim(oSecond);
    EXPECT_EQ(rMgr.FindAnim("pop"_qs), &oFirst);
    EXPECT_EQ(rMgr.FindAnim("Pop"_qs), nullptr);
    rMgr.Unregister2dElemAnim(oFirst);
    EXPECT_EQ(rMgr.FindAnim("pop"_qs), &oSecond);
    rMgr.Unregister2dElemAnim(oFirst);   // absent: nothing
    rMgr.Unregister2dElemAnim(oSecond);
    EXPECT_EQ(rMgr.FindAnim("pop"_qs), nullptr);
    EXPECT_EQ(rMgr.m_vpAnims.GetLength(), 0u);
}

TEST_F(qCUiTest, ATimedPlayRunsToItsEndOrWrapsWhenLooping)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    pWindow->SetSize(40, 20, true);
    qC2dElementAnim oAnim;
    SetKeys(oAnim, qCVec2(0, 0), qCVec2(1, 1), 0.0f);
    oAnim.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(1, 0));
    oAnim.m_fDuration = 1.0f;
    oAnim.m_sName = "slide"_qs;
    qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(oAnim);

    EXPECT_FALSE(pWindow->PlayAnimation(""_qs, false));
    EXPECT_FALSE(pWindow->PlayAnimation("none"_qs, false));
    ASSERT_TRUE(pWindow->PlayAnimation("slide"_qs, false));
    EXPECT_TRUE(pWindow->IsInTimeSignal());
    Run({0.5f});
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, 20.0f, 1e-4f);   // eased 0.5 of the width
    Run({0.75f});
    // 0.5 + 0.75 passes the duration of 1, so the progress is held at 1 instead of falling back
    // along the easing curve.
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, 40.0f, 1e-4f);   // held at the end, then stopped
    EXPECT_EQ(pWindow->m_pPlayingAnim, nullptr);
    EXPECT_FALSE(pWindow->IsInTimeSignal());

    ASSERT_TRUE(pWindow->PlayAnimation(oAnim, true));
    Run({0.75f});
    Run({0.75f});
    // 0.75 + 0.75 = 1.5 wraps to 0.5 with a duration of 1, which is eased 0.5 and half of the
    // width, 20.
    EXPECT_FLOAT_EQ(pWindow->m_fAnimTime, 0.5f);
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, 20.0f, 1e-4f);

    // Unregistering stops the play: no window keeps a dangling pointer.
    qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(oAnim);
    EXPECT_EQ(pWindow->m_pPlayingAnim, nullptr);
    EXPECT_FALSE(pWindow->IsInTimeSignal());
}

TEST_F(qCUiTest, ADurationThatIsNotPositiveHasNoTimedPlay)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    qC2dElementAnim oAnim;
    // None of the three is greater than 0. No play starts, so the window keeps no pointer to the
    // local animation and nothing has to be unregistered.
    for (float fDuration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        oAnim.m_fDuration = fDuration;
        EXPECT_FALSE(pWindow->PlayAnimation(oAnim, true)) << fDuration;
        EXPECT_EQ(pWindow->m_pPlayingAnim, nullptr);
        EXPECT_FALSE(pWindow->IsInTimeSignal());
    }
}

TEST_F(qCUiTest, AShowAnimationFollowsTheFadeAndIsForgottenOnUnregistration)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    pWindow->SetSize(40, 20, true);
    // With a fade of one second, the seconds given to Run are also the change in alpha while the
    // full alpha is 1.
    pWindow->m_fFadeDuration = 1.0f;
    qC2dElementAnim oAnim;
    SetKeys(oAnim, qCVec2(-1, 0), qCVec2(1, 1), 0.0f);
    oAnim.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(0, 0));
    qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(oAnim);
    pWindow->_SetShowAnim(&oAnim);

    pWindow->HideRightNow();
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, -40.0f, 1e-4f);   // alpha 0: the start of the curve
    pWindow->Show();
    Run({0.5f});
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 0.5f);
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, -20.0f, 1e-4f);
    Run({0.5f});
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, 0.0f, 1e-4f);

    // Half the full alpha is the whole way when the full alpha is a half.
    pWindow->SetAlphaWhenVisible(0.5f);
    pWindow->HideRightNow();
    pWindow->_SetVisible(true, true);
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, 0.0f, 1e-4f);

    pWindow->Hide();
    Run({0.5f});
    // Easing gives 0.5 only at progress 0.5, so alpha is at half of its full 0.5 here: the
    // progress is alpha divided by the full alpha.
    EXPECT_NEAR(pWindow->m_m2Anim.m_fTx, -20.0f, 1e-4f);
    // Done in the middle of the fade, so the window has to go back to the identity at once and not
    // stay 20 to the left.
    qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(oAnim);
    EXPECT_EQ(pWindow->m_pShowAnim, nullptr);
    EXPECT_EQ(pWindow->m_m2Anim, qCMatrix2::Identity);
    Run({0.5f});   // the fade ends without the animation
    EXPECT_EQ(pWindow->m_fAlpha, 0.0f);
    EXPECT_EQ(pWindow->m_m2Anim, qCMatrix2::Identity);
}
