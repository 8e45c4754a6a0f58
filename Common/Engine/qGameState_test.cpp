#include "Common/Engine/qGameState.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"

namespace
{
// The reflection phases of start-up, once for this program: states are built
// and destroyed through their meta-classes.
class qCEngineReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCEngineReflectionStartUp);

// A game whose stack the test drives; its own hooks log nothing.
class qCStackTest : public testing::Test
{
protected:
    qCRecordingState& Push(char const* a_szName, bool a_bPopInOnEnter = false)
    {
        qCRecordingState* const p = qNewRecordingState(&m_oLog, a_szName);
        p->m_bPopInOnEnter = a_bPopInOnEnter;
        m_oGame.GrabStack().Push(m_t, *p);
        return *p;
    }
    std::string Take()
    {
        std::string s = m_oLog.m_s;
        m_oLog.m_s.clear();
        return s;
    }

    qSEngineCallLog m_oLog;
    qCRecordingGame m_oGame{m_oLog, "G"};
    qSTime m_t;
};
} // namespace

TEST_F(qCStackTest, PushAndPopNotifyInOrder)
{
    qCGameStateStack& roStack = m_oGame.GrabStack();
    roStack.Pop(m_t);  // the recording game's silent state
    Push("A");
    EXPECT_EQ(Take(), "A.OnEnter A.OnGainFocus ");
    // A state that asks to pop inside its OnEnter goes during the push.
    Push("B", true);
    EXPECT_EQ(Take(), "A.OnChildPushing A.OnLooseFocus A.OnChildPushed B.OnEnter "
                      "A.OnChildPoping B.OnExit B.Destroyed A.OnGainFocus A.OnChildPoped ");
    EXPECT_EQ(roStack.GetCount(), 1u);
    EXPECT_EQ(roStack.GetTop()->GetChildState(), nullptr);
    roStack.PopAll(m_t);
    EXPECT_EQ(Take(), "A.OnLooseFocus A.OnExit A.Destroyed ");
}
