// The press-start screen on a real state stack: keys held since it appeared,
// pad directions, the blink after the start delay, skip-at-once, a screen
// without its label, the hooks and the config's validity.
#include "Common/ConsolesEngine/qEngagementGs.h"

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"
#include "Common/Ui/qUIButton.h"

#include <cmath>
#include <string>

namespace
{
// Builds two small UI levels in memory, pushes the state over them and steps it frame by frame
// with chosen keys held. Results are read from the stack count, the label's colour and a global
// string in which the two window hooks leave their trace. The fixture empties that string for each
// test. The last test needs neither stack nor level and checks only the config.
std::vector<qSWindowDescTestLevel> EngagementLevels()
{
    return {
        {"Engagement",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "EngagementDesc", "ROOT");
             qC2dElementDesc& r = ro.m_oRootElement;
             for (char const* sz : {"ENGAGEMENT_FRAME", "XONE_FRAME", "PS4_FRAME", "SWITCH_FRAME",
                                    "XONE_CHANGE_PROFILE_FRAME"})
                 WindowDescTestAdd<qC2dElementDesc>(r, sz)->m_fShowHideTime = 0.5f;
             qC2dElementDesc* const pPc = WindowDescTestAdd<qC2dElementDesc>(r, "PC_FRAME");
             // The fade time gives the frame a moment when it is visible with alpha still 0, which
             // the blink test reads right after the push.
             pPc->m_fShowHideTime = 0.5f;
             // Three different colour values, so that a blink touching more than alpha would show.
             WindowDescTestAdd<qC2dLabelDesc>(*pPc, "PRESS_START_LABEL")->m_oTextStyle.m_cColor =
                 qCColor(0.25f, 0.5f, 0.75f, 1.0f);
         }},
        // A label of that name outside "PC_FRAME" is not the one.
        {"NoLabel",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "NoLabelDesc", "ROOT");
             // The frame exists but is empty. A label lookup from the window's root would find the
             // sibling below; one from this frame must return null.
             WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "PC_FRAME");
             WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, "PRESS_START_LABEL");
         }},
    };
}

// The hooks are plain function pointers without a context argument, so they cannot reach the
// fixture and write here instead.
std::string g_sEngagementHooks;
void EngagementCreated(qCUIWindow& a_ro) { g_sEngagementHooks += "created " + std::string(a_ro.m_sIdentifier.m_sz) + ";"; }
void EngagementDestroying(qCUIWindow& a_ro)
{
    // Each call appends one entry ending in a semicolon, so a single comparison checks the order
    // and the number of calls.
    g_sEngagementHooks += "destroying " + std::string(a_ro.m_sIdentifier.m_sz) + ";";
}

class Engagement : public qCConsolesStateTest
{
public:
    Engagement() : qCConsolesStateTest(EngagementLevels()) { g_sEngagementHooks.clear(); }

    // Left and top keep their 0, so the edges 640 and 480 are also the window's size.
    qCEngagementGsConfig Config(char const* a_szLevel)
    {
        qCEngagementGsConfig o;
        o.m_pScene = &m_oScene;
        o.m_pParent = m_pDesktop;
        o.m_oDesc = WindowDescTestRef(a_szLevel);
        o.m_iRight = 640;
        o.m_iBottom = 480;
        o.m_pfUiCreated = &EngagementCreated;
        o.m_pfUiDestroying = &EngagementDestroying;
        return o;
    }
    // Setup comes before the push because the push already runs OnEnter, which reads the config;
    // the window can be checked without a frame in between.
    qCEngagementGs* Push(char const* a_szLevel, bool a_bSkip = false)
    {
        qCEngagementGs* const p = NewState<qCEngagementGs>();
        p->Setup(Config(a_szLevel), a_bSkip);
        m_oStack.Push(m_tFrame, *p);
        return p;
    }
};
} // namespace

TEST_F(Engagement, AKeyHeldSinceEnterMustBeReleasedFirst)
{
    uint32_t const uA = qSInputKey::KEY_A, uPadUp = qSInputKey::KEY_PadButton12, uStick = qSInputKey::KEY_PadButton16;
    // The key goes down one frame before the push, so OnEnter finds it held.
    Frame(c_fConsolesTestDt, {uA});
    qCEngagementGs* const p = Push("Engagement");
    ASSERT_NE(p->GetWindow(), nullptr);
    EXPECT_EQ(g_sEngagementHooks, "created ROOT;");
    struct Step
    {
        std::vector<uint32_t> m_vuHeld;
        // Whether the state is still on the stack after this step's frame.
        bool m_bStays;
    } const aSteps[] = {
        {{uA}, true},                               // held since enter
        {{uA}, true},
        {{uPadUp, uStick}, true},                   // directions and sticks count as released
        {{uPadUp, uStick, qSInputKey::KEY_PadButton0}, false},   // a pad button is a new press
    };
    // Traced through PostUpdate: in steps one and two A is down and the released flag is false, so
    // nothing happens. Step three counts as nothing down and sets the flag. Step four is then a
    // press and pops.
    for (Step const& s : aSteps)
    {
        ASSERT_EQ(m_oStack.GetCount(), 1u);
        Frame(c_fConsolesTestDt, s.m_vuHeld);
        EXPECT_EQ(m_oStack.GetCount(), s.m_bStays ? 1u : 0u);
    }
    // The pop ran OnExit: the second hook was called, the window left the desktop and the level
    // lost its last use.
    EXPECT_EQ(g_sEngagementHooks, "created ROOT;destroying ROOT;");
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr);
    EXPECT_EQ(Uses("Engagement"), 0u);
}

TEST_F(Engagement, TheLabelBlinksOnceTheStartDelayIsOver)
{
    qCEngagementGs* const p = NewState<qCEngagementGs>();
    p->Setup(Config("Engagement"), false);
    // Four frames of 0.0625 s.
    p->m_fStartDelay = 0.25f;
    m_oStack.Push(m_tFrame, *p);
    qCUILabel* const pLabel = p->GetPressStartLabel();
    ASSERT_NE(pLabel, nullptr);
    qCUIWindow* const pPc = p->GetWindow()->FindChildByIdentifierRec("PC_FRAME"_qs);
    EXPECT_FALSE(p->GetWindow()->FindChildByIdentifierRec("XONE_FRAME"_qs)->IsVisible());
    EXPECT_FALSE(p->GetWindow()->FindChildByIdentifierRec("XONE_CHANGE_PROFILE_FRAME"_qs)->IsVisible());
    EXPECT_TRUE(pPc->IsVisible());   // fading in
    EXPECT_FLOAT_EQ(pPc->m_fAlpha, 0.0f);
    // The fourth frame takes the delay to exactly 0 but still returns early, so the label keeps
    // alpha 1 there too.
    for (unsigned int u = 0; u < 4; ++u)   // the delay: no blink yet
    {
        Frame(c_fConsolesTestDt);
        EXPECT_FLOAT_EQ(pLabel->m_cTextColor.m_fA, 1.0f) << u;
    }
    // The angle advances before the colour is set, so the first blinking frame already shows t =
    // 0.0625 and the count starts at 1. At u = 12, t is 0.75 and alpha about 0.535. The tolerance
    // covers the angle being summed frame by frame while the test multiplies.
    for (unsigned int u = 1; u <= 12; ++u)
    {
        Frame(c_fConsolesTestDt);
        float const t = static_cast<float>(u) * c_fConsolesTestDt;
        EXPECT_NEAR(pLabel->m_cTextColor.m_fA, 0.5f + 0.5f * std::cos(2.0f * t), 1e-5f) << t;
        EXPECT_FLOAT_EQ(pLabel->m_cTextColor.m_fR, 0.25f);
        EXPECT_FLOAT_EQ(pLabel->m_cTextColor.m_fB, 0.75f);
    }
    EXPECT_EQ(m_oStack.GetCount(), 1u);
}

TEST_F(Engagement, SkipAtOncePopsInTheFirstFocusedFrame)
{
    Push("Engagement", true);
    // OnEnter does not pop by itself; the request comes from the first PostUpdate.
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    Frame(c_fConsolesTestDt);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

TEST_F(Engagement, WithoutThePressStartLabelTheKeysStillPop)
{
    qCEngagementGs* const p = Push("NoLabel");
    ASSERT_NE(p->GetWindow(), nullptr);
    EXPECT_EQ(p->GetPressStartLabel(), nullptr);
    Frame(c_fConsolesTestDt);
    // With a null label PostUpdate passes over the colour change and still reaches the key test,
    // where Space is the new press.
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Space});
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

TEST(EngagementGsConfig, IsValidNeedsSceneWindowDescriptionAndARectangleValue)
{
    // Default objects are enough, since IsValid only compares pointers and values and never looks
    // into them.
    qCGameScene oScene;
    qCUIWindow oWindow;
    // The first two rows are valid, the second with a single edge set. Each of the others takes
    // away one condition, so a dropped check fails exactly one row.
    struct Case
    {
        bool m_bScene, m_bWindow, m_bDesc;
        int m_aiRect[4];
        bool m_bValid;
    } const aCases[] = {
        {true, true, true, {0, 0, 640, 480}, true},
        {true, true, true, {0, 0, 0, 1}, true},
        {true, true, true, {0, 0, 0, 0}, false},
        {false, true, true, {0, 0, 640, 480}, false},
        {true, false, true, {0, 0, 640, 480}, false},
        {true, true, false, {0, 0, 640, 480}, false},
    };
    for (Case const& c : aCases)
    {
        qCEngagementGsConfig o;
        o.m_pScene = c.m_bScene ? &oScene : nullptr;
        o.m_pParent = c.m_bWindow ? &oWindow : nullptr;
        if (c.m_bDesc)
            o.m_oDesc = qCResourceRef("Ui"_qs, "Menus/Engagement.level.ot"_qs, nullptr);
        o.m_iLeft = c.m_aiRect[0];
        o.m_iTop = c.m_aiRect[1];
        o.m_iRight = c.m_aiRect[2];
        o.m_iBottom = c.m_aiRect[3];
        EXPECT_EQ(o.IsValid(), c.m_bValid) << c.m_bScene << c.m_bWindow << c.m_bDesc << c.m_aiRect[3];
    }
}
