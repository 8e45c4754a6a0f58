// Auto-pop states on a real state stack: the three phases sampled, zero
// durations, the key that pushed the state, an Escape stroke, the exit
// test, counters that stop under another state, and a picture kind without
// a picture.
#include "Common/ConsolesEngine/qAutoPopGs.h"

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"

#include <cfloat>

namespace
{
// A state that only holds the focus while it is on top.
class qCAutoPopTestCover : public qIGameState
{
    qDECLARE_CLASS(qCAutoPopTestCover, qIGameState, 0x7E57A141u)
};
qIMPLEMENT_CLASS(qCAutoPopTestCover);

class AutoPop : public qCConsolesStateTest
{
public:
    AutoPop()
        : qCConsolesStateTest({{"Page", [](qCGameLevel& l) { WindowDescTestAddGo(l, "PageDesc", "PAGE"); }}})
    {
        m_oGame.PostModuleInitialization();
    }
    // The description and durations are set before the push because OnEnter runs inside it and
    // builds the page from them at once.
    qCAutoPopDescGs* PushDesc(float a_fFadeIn, float a_fDisplay, float a_fFadeOut)
    {
        qCAutoPopDescGs* const p = NewState<qCAutoPopDescGs>();
        p->SetDesc(WindowDescTestRef("Page"));
        p->SetFadeInDuration(a_fFadeIn);
        p->SetDisplayDuration(a_fDisplay);
        p->SetFadeOutDuration(a_fFadeOut);
        m_oStack.Push(m_tFrame, *p);
        return p;
    }
    void Frames(unsigned int a_uCount, std::vector<uint32_t> const& a_vuHeld = {})
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
            Frame(c_fConsolesTestDt, a_vuHeld);
    }
};
} // namespace

TEST_F(AutoPop, FadesInHoldsFadesOutThenPops)
{
    // At 16 frames a second the fade-in takes frames 1 to 16, the display 17 to 48 and the
    // fade-out 49 to 64. A step of 1/16 s is exact in a float, so each timer lands exactly on its
    // duration and no phase takes an extra frame.
    qCAutoPopDescGs* const p = PushDesc(1.0f, 2.0f, 1.0f);
    ASSERT_NE(p->GetPage(), nullptr);
    ASSERT_NE(p->GetPage()->GetFirstChild(), nullptr);
    EXPECT_STREQ(p->GetPage()->GetFirstChild()->m_sIdentifier.m_sz, "PAGE");
    EXPECT_EQ(p->m_oCursorRequest, qCTriBool(false));
    EXPECT_FLOAT_EQ(p->GetPage()->m_fAlpha, 0.0f);
    struct Sample
    {
        unsigned int m_uFrame;   // 16 a second
        float m_fAlpha;
    } const aSamples[] = {{8, 0.5f}, {16, 1.0f}, {17, 1.0f}, {32, 1.0f}, {48, 1.0f}, {56, 0.5f}, {64, 0.0f}};
    unsigned int uFrame = 0;
    for (Sample const& s : aSamples)
    {
        // The table holds frame numbers counted from the push, so only the difference is run: 8,
        // 8, 1, 15, 16, 8 and 8 frames.
        Frames(s.m_uFrame - uFrame);
        uFrame = s.m_uFrame;
        // Asserted before the alpha is read, because p is only good while the state is on the
        // stack.
        ASSERT_EQ(m_oStack.GetCount(), 1u) << uFrame;
        EXPECT_FLOAT_EQ(p->GetPage()->m_fAlpha, s.m_fAlpha) << uFrame;
    }
    Frames(1);   // the frame after 4 s
    EXPECT_EQ(m_oStack.GetCount(), 0u);
    EXPECT_EQ(m_pDesktop->GetFirstChild()->GetNextSibling(), nullptr);   // the game desktop alone
}

TEST_F(AutoPop, ZeroDurationsPopInTheFirstFocusedUpdate)
{
    PushDesc(0.0f, 0.0f, 0.0f);
    // The first update skips only the exit test and the keys. The phases still run, find three
    // zero durations and fall through to the pop.
    Frames(1);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

TEST_F(AutoPop, TheKeyOfThePushingFrameIsSkippedAndANewStrokeOfEscapePops)
{
    PushDesc(1.0f, 2.0f, 1.0f);
    Frames(1, {qSInputKey::KEY_Esc});   // stroked as the state arrives
    Frames(2, {qSInputKey::KEY_Esc});   // still held: no new stroke
    // One frame without the key, so that the next press counts as a new stroke. Only four frames
    // have passed by now, far from the 65th that would pop by time.
    Frames(1);
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    Frames(1, {qSInputKey::KEY_Esc});
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

TEST_F(AutoPop, TheExitTestPopsAfterTheFirstFrame)
{
    struct qSTest
    {
        // True from the first call on, so a single call is enough to pop; the counter shows how
        // often the state asked.
        bool Ask(qSTime const&) { return ++m_uCalls > 0; }
        unsigned int m_uCalls = 0;
    } oTest;
    qCAutoPopDescGs* const p = PushDesc(1.0f, 2.0f, 1.0f);
    p->m_oExitTest = qIAutoPopGs::tExitTest(&oTest, &qSTest::Ask);
    Frames(1);
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    // Zero calls show that the first update returns before the exit test, not merely that its
    // answer was ignored.
    EXPECT_EQ(oTest.m_uCalls, 0u);
    Frames(1);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
    EXPECT_EQ(oTest.m_uCalls, 1u);
}

TEST_F(AutoPop, CountersStopWhileAnotherStateIsOnTop)
{
    qCAutoPopDescGs* const p = PushDesc(1.0f, 2.0f, 1.0f);
    Frames(8);
    EXPECT_FLOAT_EQ(p->GetPage()->m_fAlpha, 0.5f);
    qCAutoPopTestCover* const pCover = NewState<qCAutoPopTestCover>();
    m_oStack.Push(m_tFrame, *pCover);
    // Sixteen frames would be enough to finish the fade-in if its timer ran under the cover, so an
    // alpha still at 0.5 shows that it stood still.
    Frames(16);
    EXPECT_FLOAT_EQ(p->GetPage()->m_fAlpha, 0.5f);
    pCover->AskPopThisStateRec();
    Frames(1);
    ASSERT_EQ(m_oStack.GetCount(), 1u);
    // Eight more frames complete the 16 of the fade-in. Had the uncovering frame counted too, the
    // last one would fall in the display, which also has alpha 1.
    Frames(8);
    EXPECT_FLOAT_EQ(p->GetPage()->m_fAlpha, 1.0f);
}

TEST_F(AutoPop, APictureKindWithoutAPicturePopsAtOnce)
{
    // No SetPicture call, so the reference still holds just the texture class, which OnEnter
    // treats as nothing to show.
    qCAutoPopPictureGs* const p = NewState<qCAutoPopPictureGs>();
    m_oStack.Push(m_tFrame, *p);
    ASSERT_EQ(m_oStack.GetCount(), 1u);   // not popped inside the push
    EXPECT_EQ(p->GetPage(), nullptr);
    Frames(1);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

TEST(AutoPopDescInfo, TheLowestFloatTakesEachDefault)
{
    qCAutoPopDescInfo o;
    qCResourceRef const oRef("Ui"_qs, "Menus/Intro.level.ot"_qs, nullptr);
    o.Set(oRef, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    EXPECT_EQ(o.m_oDesc, oRef);
    EXPECT_EQ(o.m_fDisplayDuration, 2.0f);
    EXPECT_EQ(o.m_fFadeInDuration, 1.0f);
    EXPECT_EQ(o.m_fFadeOutDuration, 1.0f);
    // Three different values, so a mix-up between the durations would show; the 0 must be stored
    // as it is and not be taken for unset.
    o.Set(oRef, 0.5f, 0.0f, 3.0f);
    EXPECT_EQ(o.m_fDisplayDuration, 0.5f);
    EXPECT_EQ(o.m_fFadeInDuration, 0.0f);
    EXPECT_EQ(o.m_fFadeOutDuration, 3.0f);
}
