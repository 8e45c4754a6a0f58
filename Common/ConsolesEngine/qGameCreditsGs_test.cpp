// The credits on a real state stack: line styles and wrapped heights from a
// localized table, the three scroll speeds, the end of the scroll, the back
// key and a page without its moving frame.
#include "Common/ConsolesEngine/qGameCreditsGs.h"

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Ui/qUIButton.h"

#include <cmath>
#include <string>

namespace
{
// Builds a credits page and line descriptions in memory, with fractions chosen to give whole
// pixels, and runs the credits over them. The fixture writes a small localized table, makes one
// credits line per id and connects three keys. Each test pushes the state, which builds everything
// at once, and then steps frames of 0.0625 s, holding keys where needed. Since that step sums
// exactly in binary, the tests can expect exact frame counts. They compare positions, heights and
// the stack count.
qC2dElementDesc* CreditsTestFrame(qC2dElementDesc& a_roParent, char const* a_szName, float a_fY, float a_fHeight)
{
    qC2dElementDesc* const p = WindowDescTestAdd<qC2dElementDesc>(a_roParent, a_szName);
    p->m_oPos.SetPosX(0.0f);
    p->m_oPos.SetPosY(a_fY);
    p->m_oPivot.SetPosX(0.0f);
    p->m_oPivot.SetPosY(0.0f);
    p->m_fSizeX = 1.0f;
    p->m_fSizeY = a_fHeight;
    return p;
}

// A line: a 72-pixel window (0.4 of the line frame's 180) whose 36-pixel
// label is 160 pixels wide: 20 characters of the 8-pixel test font a line.
qSWindowDescTestLevel CreditsTestLine(char const* a_szLevel, char const* a_szRoot)
{
    // The lambda keeps only the pointer to the root's name, so the text must outlive it; the
    // callers pass string literals.
    return {a_szLevel, [a_szRoot](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "LineDesc", a_szRoot);
                ro.m_oRootElement.m_fSizeY = 0.4f;
                qC2dElementDesc* const pLabel = WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, "LABEL");
                pLabel->m_fSizeX = 0.25f;
                pLabel->m_fSizeY = 0.5f;
            }};
}

// The page (the game desktop's 640 by 360 root) fades over 0.5 s; the moving
// frame covers it, the line frame fills its lower half (from 180 pixels).
std::vector<qSWindowDescTestLevel> CreditsLevels()
{
    return {
        {"CreditsPage",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "PageDesc", "PAGE");
             // The same half second applies to fading in and fading out, eight frames each.
             ro.m_oRootElement.m_fShowHideTime = 0.5f;
             WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, "BACK_BUTTON");
             qC2dElementDesc* const pMoving = CreditsTestFrame(ro.m_oRootElement, "MOVING_FRAME", 0.0f, 1.0f);
             CreditsTestFrame(*pMoving, "LINE_FRAME", 0.5f, 0.5f);
         }},
        {"PageWithoutMoving",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "PageDesc", "PAGE");
             ro.m_oRootElement.m_fShowHideTime = 0.5f;
             // The line frame hangs directly under the page here, so lines are still built and
             // _BuildLines has to cope with a null moving frame.
             CreditsTestFrame(ro.m_oRootElement, "LINE_FRAME", 0.5f, 0.5f);
         }},
        CreditsTestLine("BigLine", "BIG"),
        CreditsTestLine("TitleLine", "TITLE"),
        CreditsTestLine("NameLine", "NAME"),
    };
}

class GameCredits : public qCConsolesStateTest
{
public:
    GameCredits() : qCConsolesStateTest(CreditsLevels(), {"Texts/Credits~LTK.xls"})
    {
        // An earlier test in the same process may already have added the kind; then only its
        // language is set.
        if (qLocal::IsKindExisting("LTK"_qs))
            qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::FR);
        else
            qLocal::AddKind("LTK"_qs, qSLanguage::FR);
        std::string const sCooked = qCookedLocalTextPath(m_oText);
        EXPECT_FALSE(sCooked.empty());
        // The three lists run in parallel: the entry at one position in the .FR and .RAW lists is
        // the text of the id at that position here.
        WriteList(sCooked, {"BigTitle_A", "Title_B", "Name_C", "Other_D"});
        WriteList(sCooked + ".FR", {"Game", "Team", "A name long enough to wrap on three lines", "Nobody"});
        WriteList(sCooked + ".RAW", {"Game", "Team", "A name long enough to wrap on three lines", "Nobody"});
        // "Other_D" has no style in Push, which makes it the line that must take no room.
        for (char const* sz : {"BigTitle_A", "Title_B", "Name_C", "Other_D"})
        {
            qCGameCreditsLine* const p =
                qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
            p->m_oSentence.Set(m_oText, qCTStr<char>(sz));
            m_oCredits.m_vpLines.AddParam(p);
        }
        m_oCredits.OnGameRegister();
        m_oGame.PostModuleInitialization();
        m_oBack.SetKeys(qSInputKey::KEY_Esc, 0, 0);
        m_oFast.SetKeys(qSInputKey::KEY_Down, 0, 0);
        m_oOther.SetKeys(qSInputKey::KEY_Up, 0, 0);
        for (qCInputKeyAction* p : {&m_oBack, &m_oFast, &m_oOther})
            p->AddToModule(1);
    }
    ~GameCredits() override
    {
        // The states hold pointers to the credits and the keys, which are members of this class
        // and die before the base's stack. Popping first lets OnExit run while they are still
        // alive.
        m_oStack.PopAll(m_tFrame);
        m_oCredits.OnGameUnregister();
    }
    qCGameCreditsGs* Push(char const* a_szPage)
    {
        qCGameCreditsGs* const p = NewState<qCGameCreditsGs>();
        p->Setup(m_oGame, m_oScene, m_oCredits);
        p->SetupCreditDesc(WindowDescTestRef(a_szPage), -1);
        // BigTitle has to come before Title: the id "BigTitle_A" contains both labels and the
        // first match wins.
        p->SetupLineCreditDesc(qSGameCreditsLineType::BigTitle, WindowDescTestRef("BigLine"));
        p->SetupLineCreditDesc(qSGameCreditsLineType::Title, WindowDescTestRef("TitleLine"));
        p->SetupLineCreditDesc(qSGameCreditsLineType::Name, WindowDescTestRef("NameLine"));
        p->SetupInputs(m_oBack, m_oFast, m_oOther);
        m_oStack.Push(m_tFrame, *p);
        return p;
    }
    // The same keys are held in each of the frames.
    void Frames(unsigned int a_uCount, std::vector<uint32_t> const& a_vuHeld = {})
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
            Frame(c_fConsolesTestDt, a_vuHeld);
    }

    qCTResourceRef<qCLocalText> const m_oText{"Texts"_qs, "Credits~LTK.xls"_qs};
    qCGameCredits m_oCredits;
    qCInputKeyAction m_oBack, m_oFast, m_oOther;
};

constexpr unsigned int c_uFadeFrames = 8;      // 0.5 s
constexpr unsigned int c_uSecondFrames = 16;   // 1 s
} // namespace

TEST_F(GameCredits, LinesTakeTheFirstMatchingStyleAndTheirWrappedHeight)
{
    qCGameCreditsGs* const p = Push("CreditsPage");
    ASSERT_NE(p->GetPage(), nullptr);
    qCUIWindow* const pLineFrame = p->GetPage()->FindChildByIdentifierRec("LINE_FRAME"_qs);
    ASSERT_NE(pLineFrame, nullptr);
    std::string s;
    // Siblings are visited in the order they were built. The two y values are the position set and
    // the one laid out, and they have to agree.
    for (qCUIWindow* pLine = pLineFrame->GetFirstChild(); pLine; pLine = pLine->GetNextSibling())
    {
        qCUILabel const* const pLabel = pLine->FindChildByIdentifierRecT<qCUILabel>("LABEL"_qs);
        s += qUiFormat("%s y %d/%d h %d label %d '%s'\n", pLine->m_sIdentifier.m_sz, pLine->GetPos().m_iY,
                       pLine->m_LastRect.m_i2TopLeft.m_iY, pLine->GetHeight(), pLabel->GetHeight(),
                       pLabel->m_sTitle.m_sz);
    }
    // One text line is 16 pixels, three 48: a 36-pixel label shrinks its
    // 72-pixel line by 20 or grows it by 12. "Other_D" matches no style: no room.
    EXPECT_EQ(s, "BIG y 0/0 h 52 label 16 'Game'\n"
                 "TITLE y 52/52 h 52 label 16 'Team'\n"
                 "NAME y 104/104 h 84 label 48 'A name long enough to wrap on three lines'\n");
    // The line frame shrinks or grows to the sum of its lines, 52 + 52 + 84, while its own
    // position stays.
    EXPECT_EQ(pLineFrame->GetHeight(), 188);
    EXPECT_EQ(pLineFrame->GetPos().m_iY, 180);
    EXPECT_EQ(p->GetMovingFrame()->GetHeight(), 188 + 180);
}

TEST_F(GameCredits, ScrollSpeedFollowsTheKeyHeld)
{
    // Push sets no speeds, so the defaults 50, 300 and 10 apply, and one second of frames raises
    // the page by just that many pixels.
    struct Case
    {
        uint32_t m_uKey;   // 0: none
        int m_iRisen;
    } const aCases[] = {{0, 50}, {qSInputKey::KEY_Down, 300}, {qSInputKey::KEY_Up, 10}};
    for (Case const& c : aCases)
    {
        qCGameCreditsGs* const p = Push("CreditsPage");
        ASSERT_NE(p->GetMovingFrame(), nullptr);
        int const iStart = p->GetMovingFrame()->GetPos().m_iY;
        // The eighth frame brings the timer to 0 but returns before the move, so the full second
        // that follows is all scrolling.
        Frames(c_uFadeFrames);   // the page fading in: nothing moves
        EXPECT_EQ(p->GetMovingFrame()->GetPos().m_iY, iStart);
        std::vector<uint32_t> vuHeld;
        if (c.m_uKey)
            vuHeld.push_back(c.m_uKey);
        Frames(c_uSecondFrames, vuHeld);
        EXPECT_EQ(p->GetMovingFrame()->GetPos().m_iY, iStart - c.m_iRisen) << c.m_uKey;
        // Each speed gets a new state with a page at its start position.
        m_oStack.PopAll(m_tFrame);
    }
}

TEST_F(GameCredits, TheScrollEndsAtStartMinusHeightThenFadesAndPops)
{
    qCGameCreditsGs* const p = Push("CreditsPage");
    qCUIWindow* const pMoving = p->GetMovingFrame();
    ASSERT_NE(pMoving, nullptr);
    // 368 pixels at 300 a second, 18.75 a frame: the 20th frame reaches the end.
    Frames(c_uFadeFrames);
    unsigned int uFrames = 0;
    // After 19 frames the page has risen 356.25 pixels; the 20th would make it 375 and is held at
    // 368. The limit of 40 ends the loop if the state never leaves.
    while (!p->IsLeaving() && uFrames < 40)
    {
        Frame(c_fConsolesTestDt, {qSInputKey::KEY_Down});
        ++uFrames;
    }
    ASSERT_TRUE(p->IsLeaving());
    EXPECT_EQ(uFrames, 20u);
    // The moving frame can still be read, because leaving keeps the page until OnExit.
    EXPECT_EQ(pMoving->GetPos().m_iY, -368);
    EXPECT_FALSE(p->GetPage()->IsVisible());   // fading out
    // The timer starts to run in the frame after the switch, so seven frames leave the state on
    // the stack and the eighth pops it.
    Frames(c_uFadeFrames - 1);
    EXPECT_EQ(m_oStack.GetCount(), 1u);
    Frames(1);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
    EXPECT_EQ(m_pDesktop->GetFirstChild()->GetFirstChild()->GetFirstChild(), nullptr);   // nothing left on the layer
}

TEST_F(GameCredits, TheBackKeyLeavesAtOnce)
{
    qCGameCreditsGs* const p = Push("CreditsPage");
    // Two frames of scrolling after the fade-in: 6.25 pixels, shown as 6.
    Frames(c_uFadeFrames + 2);
    int const iY = p->GetMovingFrame()->GetPos().m_iY;
    Frame(c_fConsolesTestDt, {qSInputKey::KEY_Esc});
    EXPECT_TRUE(p->IsLeaving());
    // With the stroke's frame the page has risen 9.375, shown as 9, three more than before. These
    // two frames must add nothing, since leaving does not scroll.
    Frames(2);
    EXPECT_EQ(p->GetMovingFrame()->GetPos().m_iY, iY - 3);   // the stroke's frame still moved (50 × 0.0625)
    // More frames than the fade still needs; the rest run on an empty stack.
    Frames(c_uFadeFrames);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

TEST_F(GameCredits, WithoutAMovingFrameTheCreditsLeaveAfterTheFadeIn)
{
    qCGameCreditsGs* const p = Push("PageWithoutMoving");
    ASSERT_NE(p->GetPage(), nullptr);
    EXPECT_EQ(p->GetMovingFrame(), nullptr);
    // The fade-in is waited out even though there is nothing to scroll; the frame after it
    // switches to leaving.
    Frames(c_uFadeFrames);
    EXPECT_FALSE(p->IsLeaving());
    Frames(1);
    EXPECT_TRUE(p->IsLeaving());
    Frames(c_uFadeFrames);
    EXPECT_EQ(m_oStack.GetCount(), 0u);
}

// A page whose fade time is not a finite duration leaves at once: the
// credits do not stay up for ever once the player asked to go.
TEST_F(GameCredits, AFadeTimeThatCannotRunDownStillLeaves)
{
    // Neither value can be counted down: NaN fails every comparison with 0, and infinity less a
    // frame time is still infinity.
    for (float const fFade : {std::nanf(""), HUGE_VALF})
    {
        qCGameCreditsGs* const p = Push("CreditsPage");
        Frames(c_uFadeFrames + 2);
        ASSERT_NE(p->GetPage(), nullptr);
        // Changed after the fade-in, so only the timer set on leaving reads it.
        p->GetPage()->m_fFadeDuration = fFade;
        Frame(c_fConsolesTestDt, {qSInputKey::KEY_Esc});
        EXPECT_TRUE(p->IsLeaving()) << fFade;
        // Three frames are well short of the page's usual half second, so the bad value must turn
        // into a very short wait or none.
        Frames(3);
        EXPECT_EQ(m_oStack.GetCount(), 0u) << fFade;
        // Leaves the stack empty for the second value even when the check above fails.
        m_oStack.PopAll(m_tFrame);
    }
}
