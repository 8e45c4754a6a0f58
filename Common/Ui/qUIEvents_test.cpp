// The pressable helper's click rule and the drag payload's reset.
#include "Common/Ui/qUi_testutil.h"

namespace
{
// One step: over the owner or quit, and the buttons held now (L = 1, R = 2).
struct qSPressStep
{
    bool m_bOver;
    // Each step's mask also serves as the previous frame's mask of the next step, which is how
    // presses and releases come about.
    unsigned int m_uHeld;
    qCInt2 m_i2Pos;
};

// Every case runs its steps on a fresh helper and adds one digit per step, so a failure shows at
// which step a click was missing or extra.
TEST(qCUIPressableHelper, ClicksFollowPressAndReleaseOverTheOwner)
{
    struct
    {
        char const* m_szWhat;
        std::vector<qSPressStep> m_vSteps;
        std::string m_sClicks;                 // one digit per step: 1 where a click completes
    } const aCases[] = {
        {"the first call always counts", {{true, 0, {0, 0}}}, "0"},
        {"click on release over the owner", {{true, 1, {5, 5}}, {true, 1, {5, 5}}, {true, 0, {5, 5}}}, "001"},
        {"leave and release outside: no click, the next one clicks",
         {{true, 1, {5, 5}}, {false, 1, {}}, {false, 0, {}}, {true, 1, {6, 6}}, {true, 0, {6, 6}}}, "00001"},
        {"press outside, come in held, release: nothing",
         {{false, 1, {}}, {true, 1, {5, 5}}, {true, 0, {5, 5}}}, "000"},
        {"armed kept across a quit", {{true, 1, {5, 5}}, {false, 1, {}}, {true, 1, {7, 7}}, {true, 0, {7, 7}}},
         "0001"},
        {"the right button clicks too", {{true, 2, {5, 5}}, {true, 0, {5, 5}}}, "01"},
        {"a still mouse without buttons is ignored", {{true, 0, {5, 5}}, {true, 0, {5, 5}}}, "00"},
    };
    for (auto const& roCase : aCases)
    {
        qCUIPressableHelper oHelper;
        // Zero means no button was held before the first step, so a button held there counts as
        // pressed.
        unsigned int uPrevious = 0;
        std::string sClicks;
        for (qSPressStep const& roStep : roCase.m_vSteps)
        {
            qCUIMouseBtnStatus const oStatus = qCUiTest::BuildStatus(roStep.m_uHeld, uPrevious);
            // Quit steps update this too. In the case that presses outside, the button therefore
            // arrives over the owner as held but not pressed, and the helper is not armed.
            uPrevious = roStep.m_uHeld;
            if (roStep.m_bOver)
                sClicks += oHelper.OnMouseOver(roStep.m_i2Pos, oStatus) ? "1" : "0";
            else
            {
                oHelper.OnMouseQuit();
                // A quit cannot click, but it still needs its digit to keep the string in step
                // with the list.
                sClicks += "0";
            }
        }
        EXPECT_EQ(sClicks, roCase.m_sClicks) << roCase.m_szWhat;
    }
    qCUIPressableHelper oFresh;
    EXPECT_EQ(oFresh.m_i2LastMousePos, qCInt2(2147483647, 2147483647));
}

TEST(qCUIMouseBtnStatus, TheWheelUpWinsAndPressesLastOneFrame)
{
    qCUIMouseBtnStatus const oBoth = qCUiTest::BuildStatus(qSUiFrame::WheelUp | qSUiFrame::WheelDown, 0);
    EXPECT_EQ(oBoth.m_iWheel, 1);
    EXPECT_EQ(qCUiTest::BuildStatus(qSUiFrame::WheelDown, 0).m_iWheel, -1);
    // The same mask for this frame and the previous one means held: down, but no longer pressed.
    qCUIMouseBtnStatus const oHeld = qCUiTest::BuildStatus(qSUiFrame::M, qSUiFrame::M);
    EXPECT_TRUE(oHeld.m_Middle.m_bDown);
    EXPECT_FALSE(oHeld.m_Middle.m_bPressed);
    // Nothing held now and the button held before gives a release.
    EXPECT_TRUE(qCUiTest::BuildStatus(0, qSUiFrame::Fwd).m_Forward.m_bReleased);
}
} // namespace
