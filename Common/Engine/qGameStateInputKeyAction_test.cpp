// A state's key actions: they list themselves newest first for their whole
// life and are in the input module exactly between the state's OnEnter and
// OnExit; the game's update runs the module's cheat callbacks.
#include "Common/Engine/qGameStateInputKeyAction.h"

#include "Common/Engine/qGame.h"
#include "Common/Input/qInputModule.h"

#include <gtest/gtest.h>

namespace
{
class qCShortcutState : public qIGameState
{
public:
    qCGameStateInputKeyAction m_oQuit{*this, "Quit"_qs, qSInputKey::KEY_Q, 2};   // Ctrl+Q
    qCGameStateInputKeyAction m_oHelp{*this, "Help"_qs};
};

struct qSCheatCounter
{
    unsigned int m_uCalls = 0;
    void OnCheats(qCInputModule&) { ++m_uCalls; }
};
} // namespace

TEST(qGameStateInputKeyAction, ActionsAreInTheModuleWhileTheirStateIsEntered)
{
    qSTime const t;
    {
        qCShortcutState oState;
        ASSERT_EQ(oState.m_lKeyActions.GetLength(), 2u);
        EXPECT_EQ(oState.m_lKeyActions.GetFirst(), &oState.m_oHelp);   // the newest first
        EXPECT_EQ(std::string(oState.m_oQuit.m_sName.m_sz), "Quit");
        EXPECT_EQ(oState.m_oQuit.GetValue(0), qSInputKeyActionValue(qSInputKey::KEY_Q, false, true, false));
        EXPECT_FALSE(oState.m_oQuit.IsInModule());

        oState.OnEnter(t);
        EXPECT_TRUE(oState.m_oQuit.IsInModule());
        EXPECT_TRUE(oState.m_oHelp.IsInModule());
        {
            qCGameStateInputKeyAction const oCopy(oState.m_oQuit);   // the action only: not listed
            EXPECT_EQ(oState.m_lKeyActions.GetLength(), 2u);
            EXPECT_FALSE(oCopy.IsInModule());
        }
        oState.OnExit(t);
        EXPECT_FALSE(oState.m_oQuit.IsInModule());
        EXPECT_FALSE(oState.m_oHelp.IsInModule());

        oState.OnEnter(t);   // destroyed while entered: the actions leave the module on their own
    }
    EXPECT_TRUE(qCInputModule::GetKeyActions().IsEmpty());
}

TEST(qGameStateInputKeyAction, EachGameUpdateRunsTheCheatCallbacksOnce)
{
    qSCheatCounter oCounter;
    qCInputModule& roModule = **qCInputModule::_GrabPointer();
    roModule.m_oCheatCbs.Add(&oCounter, &qSCheatCounter::OnCheats);
    qIGame oGame;
    EXPECT_FALSE(oGame.Update(qSTime()));   // no state: the run ends, after the callbacks
    EXPECT_EQ(oCounter.m_uCalls, 1u);
    roModule.m_oCheatCbs.Remove(qCTCall1<qCInputModule&>(&oCounter, &qSCheatCounter::OnCheats));
}
