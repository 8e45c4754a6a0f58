// The 2D element animation object: its reflection, publication under the
// object's name while registered, its stored form and its preview.
#include <cmath>

#include "Common/Game/q2dElementAnimGo.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUiStored_testutil.h"

// Checks the object's reflection data, its publication in the shared animation manager, its stored
// form in text and binary, and its debug preview. Publication is driven through a test scene and
// direct register and unregister calls, then read back with FindAnim. The preview test swaps in a
// clock it sets itself and reads the lines from a recording renderer, so its results do not depend
// on the real time.
TEST(qC2dElementAnimGo, ReflectsAsAnImmaterialUiObject)
{
    qCMetaClass const& r = static_cast<qCMetaClass const&>(*qCTRegisterClass<qC2dElementAnimGo>::MetaClass());
    EXPECT_EQ(qC2dElementAnimGo::c_uClassId, 263907419u);
    EXPECT_STREQ(r.GetLabel().m_sz, "2d Element Anim");
    EXPECT_EQ(r.GetSuperClass(), qCTRegisterClass<qIImmaterialGo>::MetaClass());
    ASSERT_NE(r.FindMember(263912597, false), nullptr);
    EXPECT_STREQ(r.FindMember(263912597, false)->GetName().m_sz, "m_oAnim");
}

TEST(qC2dElementAnimGo, PublishesItsAnimationUnderTheNameItHadAtRegistration)
{
    qCLogicTestScene oScene;
    qC2dElementAnimMgr& rMgr = qC2dElementDesc::GrabAnimManager();
    // The manager is shared and may already hold animations, so the end of the test compares with
    // this length instead of zero.
    unsigned int const uBefore = rMgr.m_vpAnims.GetLength();
    // Two objects take the same name to show how duplicates behave: the lookup gives the first
    // registered, and the second takes over once the first leaves.
    qC2dElementAnimGo oSpin, oTwin;
    oSpin.SetGoName("Spin"_qs);
    oTwin.SetGoName("Spin"_qs);
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), nullptr);
    oScene.Add(oSpin);
    oScene.Add(oTwin);
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), &oSpin.m_oAnim) << "the first registered";
    oSpin.SetGoName("Turn"_qs);
    EXPECT_EQ(rMgr.FindAnim("Turn"_qs), nullptr) << "renamed only at the next registration";
    // The object is now called "Turn" while its published animation still carries "Spin";
    // withdrawal must remove this animation and leave the twin's.
    oSpin.OnGameUnregister();
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), &oTwin.m_oAnim);
    oSpin.OnGameRegister();
    EXPECT_EQ(rMgr.FindAnim("Turn"_qs), &oSpin.m_oAnim);
    {
        // Destroyed while registered: its animation leaves the manager.
        qC2dElementAnimGo* const p = new qC2dElementAnimGo;
        p->SetGoName("Gone"_qs);
        oScene.Add(*p);
        EXPECT_EQ(rMgr.FindAnim("Gone"_qs), &p->m_oAnim);
        delete p;
        EXPECT_EQ(rMgr.FindAnim("Gone"_qs), nullptr);
    }
    // Both objects live until the end of the test, so they are withdrawn by hand before the length
    // is compared.
    oSpin.OnGameUnregister();
    oTwin.OnGameUnregister();
    EXPECT_EQ(rMgr.FindAnim("Spin"_qs), nullptr);
    EXPECT_EQ(rMgr.m_vpAnims.GetLength(), uBefore);
}

TEST(qC2dElementAnimGo, RoundTripsItsAnimation)
{
    qC2dElementAnimGo oAnim;
    oAnim.SetGoName("Bounce"_qs);
    // The values here, such as 0.75 and 1.25, are exact in binary floating point, so the checks
    // below can compare for equality without a tolerance.
    oAnim.m_oAnim.m_fDuration = 0.75f;
    oAnim.m_oAnim.m_oScaleAnim.SetOrInsertAt(0.5f, qCVec2(1.25f, 1.5f));
    oAnim.m_oAnim.m_oRotAnim.SetOrInsertAt(1.0f, 2.0f);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        // A fresh object for each form, so the binary pass cannot succeed on values left by the
        // text pass.
        qC2dElementAnimGo oBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(oAnim) : SaveText(oAnim), oBack, bBinary));
        EXPECT_STREQ(oBack.GetGoName().m_sz, "Bounce");
        EXPECT_EQ(oBack.m_oAnim.m_fDuration, 0.75f);
        EXPECT_EQ(oBack.m_oAnim.m_oScaleAnim.EvalAt(0.5f).m_fY, 1.5f);
        EXPECT_EQ(oBack.m_oAnim.m_oRotAnim.EvalAt(1.0f), 2.0f);
    }
}

namespace
{
// The clock is a plain function pointer and can carry no state, so the time it reports lives in
// this variable.
long long s_i2dAnimGoClockMs = 0;
long long _q2dAnimGoClock() { return s_i2dAnimGoClockMs; }

// The preview's clock replaced for one test.
struct qS2dAnimGoClockScope
{
    // Installed and restored by scope, because a failing ASSERT returns from the test early and
    // would otherwise leave the fake clock in place for later tests.
    qS2dAnimGoClockScope() { qC2dElementAnimGo::_InstallPreviewClock(&_q2dAnimGoClock); }
    ~qS2dAnimGoClockScope() { qC2dElementAnimGo::_InstallPreviewClock(nullptr); }
};
} // namespace

// The rectangle moves right by its width over the duration; the preview is
// at the clock's whole seconds modulo the duration.
TEST(qC2dElementAnimGo, PreviewDrawsTheRectangleAtTheClocksWholeSeconds)
{
    qS2dAnimGoClockScope const oClock;
    qC2dElementAnimGo oAnim;
    oAnim.m_oAnim.m_oMoveAnim.SetOrInsertAt(0.0f, qCVec2(0.0f, 0.0f));
    // Movement counts in rectangle sizes: a key of 1 in x is one width of 15, so halfway through
    // the shift is 7.5.
    oAnim.m_oAnim.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 0.0f));
    qCDebugDrawInfo oInfo;
    oInfo.m_bSecondaryEmphasis = true;
    struct
    {
        float m_fDuration;
        long long m_iMs;
        bool m_bSecond;
        float m_fShiftX;                                // of the rectangle; < 0: nothing drawn
    } const aCases[] = {
        {2.0f, 1999, true, 7.5f},                       // 1 s of 2: t = 0.5, eased 0.5
        {2.0f, 2000, true, 0.0f},                       // 2 s of 2: t = 0
        {2.0f, 5000, true, 7.5f},                       // 5 s: 1 of 2
        {2.0f, 1999, false, -1.0f},                     // without the second emphasis
        {0.0f, 1999, true, -1.0f},
        {-2.0f, 1999, true, -1.0f},
        {std::nanf(""), 1999, true, -1.0f},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << r.m_fDuration << " s at " << r.m_iMs << " ms");
        oAnim.m_oAnim.m_fDuration = r.m_fDuration;
        // 1999 ms tells truncation from rounding: truncated it is 1 s, so t = 0.5 and the shift is
        // 7.5, while rounding would give 2 s, t = 0 and no shift.
        s_i2dAnimGoClockMs = r.m_iMs;
        oInfo.m_bSecondaryEmphasis = r.m_bSecond;
        qCRecordingImRenderer oRenderer;
        oAnim.DebugDraw(oRenderer, oInfo);
        if (r.m_fShiftX < 0.0f)
        {
            EXPECT_TRUE(oRenderer.m_vDrawn.empty());
            continue;
        }
        // Fatal on a mismatch, since the loop below indexes four recorded lines.
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 4u);
        // The unmoved corners in drawing order. Checking both ends of each line proves the outline
        // closes: the last runs from (-7.5, -5) back to (-7.5, 5), and with a shift of 7.5 the
        // first runs from (0, 5) to (15, 5).
        qCVec2 const av[4] = {qCVec2(-7.5f, 5.0f), qCVec2(7.5f, 5.0f), qCVec2(7.5f, -5.0f), qCVec2(-7.5f, -5.0f)};
        for (unsigned int i = 0; i < 4; ++i)
        {
            ASSERT_EQ(oRenderer.m_vDrawn[i].m_vPoints.size(), 2u);
            qCVec3 const& rFrom = oRenderer.m_vDrawn[i].m_vPoints[0];
            qCVec3 const& rTo = oRenderer.m_vDrawn[i].m_vPoints[1];
            EXPECT_NEAR(rFrom.m_fX, av[i].m_fX + r.m_fShiftX, 1e-4f) << i;
            EXPECT_NEAR(rFrom.m_fY, av[i].m_fY, 1e-4f) << i;
            EXPECT_NEAR(rTo.m_fX, av[(i + 1) % 4].m_fX + r.m_fShiftX, 1e-4f) << i;
            EXPECT_NEAR(rTo.m_fY, av[(i + 1) % 4].m_fY, 1e-4f) << i;
        }
    }
}
