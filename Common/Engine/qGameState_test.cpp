#include "Common/Engine/qGameState.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qTexture.h"
#include "Common/Reflection/qMetaClass.h"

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
    // What the tests released (tanks, geometries, meshes, buffers, materials,
    // textures, render targets) waits in its libraries: it goes while the
    // classes that destroy it still live. Other environments' order is not
    // known, so this is the one place that flushes.
    void TearDown() override
    {
        g_oParticleTankLibrary.FlushPendingResources();
        qCGeometry::FlushPendingLibraries();
        g_oTextureLibrary.FlushPendingResources();
        g_oRenderTargetLibrary.FlushPendingResources();
        qCGlobalFunction::InvokeAll(false, 3700, 7000);
    }
};
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCEngineReflectionStartUp);

// A game that logs its updates around the base's.
class qCStackGame : public qIGame
{
public:
    explicit qCStackGame(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) {}
    bool PreUpdate(qSTime const& a_rt) override
    {
        m_roLog.Add("G.PreUpdate");
        return qIGame::PreUpdate(a_rt);
    }
    void PostUpdate(qSTime const&) override { m_roLog.Add("G.PostUpdate"); }
    qSEngineCallLog& m_roLog;
};

// A game whose stack the test drives.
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
    qCStackGame m_oGame{m_oLog};
    qSTime m_t;
};
} // namespace

TEST_F(qCStackTest, PushAndPopNotifyInOrder)
{
    qCGameStateStack& roStack = m_oGame.GrabStack();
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

// A, B, C: B asks to pop with its children; the next update pops C at B's
// turn, then B at its own; A ends with the focus.
TEST_F(qCStackTest, ARecursivePopTakesTheChildrenFirstInOneUpdate)
{
    qCRecordingState& roA = Push("A");
    qCRecordingState& roB = Push("B");
    Push("C");
    Take();
    roB.AskPopThisStateRec();
    EXPECT_TRUE(m_oGame.GrabStack().Update(m_t));
    // C asked and has the focus: B pops it in place of updating it.
    EXPECT_EQ(Take(), "A.PreUpdate B.PreUpdate "
                      "B.OnChildPoping C.OnLooseFocus C.OnExit C.Destroyed B.OnGainFocus B.OnChildPoped "
                      "B.PostUpdate A.OnChildPoping B.OnLooseFocus B.OnExit B.Destroyed A.OnGainFocus A.OnChildPoped "
                      "A.PostUpdate ");
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 1u);
    EXPECT_TRUE(roA.HasFocus(false));
    m_oGame.GrabStack().PopAll(m_t);
}

// A pending child waits while its asker is not on top, and is pushed in the
// first update after the asker has the focus again.
TEST_F(qCStackTest, APendingChildWaitsForItsAskerToHaveTheFocus)
{
    qCRecordingState& roA = Push("A");
    qCRecordingState& roB = Push("B");
    roA.AskPushChildState(*qNewRecordingState(&m_oLog, "P"));
    Take();
    m_oGame.GrabStack().Update(m_t);
    EXPECT_EQ(Take(), "A.PreUpdate B.PreUpdate B.PostUpdate A.PostUpdate ");
    roB.AskPopThisStateRec();
    m_oGame.GrabStack().Update(m_t);
    Take();
    m_oGame.GrabStack().Update(m_t);
    EXPECT_EQ(Take(), "A.OnChildPushing A.OnLooseFocus A.OnChildPushed P.OnEnter P.OnGainFocus "
                      "A.PreUpdate P.PreUpdate P.PostUpdate A.PostUpdate ");
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 2u);
    m_oGame.GrabStack().PopAll(m_t);
}

// A child asked for but never pushed (the run ended first, or its asker
// left) goes with its asker, unentered; a later request replaces an earlier
// one, which goes at once.
TEST_F(qCStackTest, APendingChildNeverPushedGoesWithItsAsker)
{
    qCRecordingState& roA = Push("A");
    Push("B");
    Take();
    roA.AskPushChildState(*qNewRecordingState(&m_oLog, "P"));
    roA.AskPushChildState(*qNewRecordingState(&m_oLog, "Q"));
    EXPECT_EQ(Take(), "P.Destroyed ");
    m_oGame.GrabStack().PopAll(m_t);
    EXPECT_EQ(Take(), "A.OnChildPoping B.OnLooseFocus B.OnExit B.Destroyed A.OnGainFocus A.OnChildPoped "
                      "A.OnLooseFocus A.OnExit Q.Destroyed A.Destroyed ");
}

// During shut-down no state gets the focus back while the stack empties, and
// the game's update answers false in the frame of the last pop.
TEST_F(qCStackTest, ShutDownEmptiesTheStackWithoutGivingBackTheFocus)
{
    qCTestEngine oEngine(m_oLog);
    Push("A");
    Push("B");
    Take();
    oEngine.ForceShutDownOnBruteExit(false);
    // B goes at A's turn; A, left without the focus, waits for the exit.
    EXPECT_TRUE(m_oGame.Update(m_t));
    EXPECT_EQ(Take(), "G.PreUpdate A.PreUpdate A.OnChildPoping B.OnLooseFocus B.OnExit B.Destroyed A.OnChildPoped "
                      "A.PostUpdate G.PostUpdate ");
    // The exit pops the rest, still without the focus.
    m_oGame.qIGame::ExitGame(m_t);
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u);
    EXPECT_EQ(Take().find("OnGainFocus"), std::string::npos);
    // Exiting with an empty stack only marks the game.
    m_oGame.qIGame::ExitGame(m_t);
    EXPECT_TRUE(m_oGame.IsExiting());
}

TEST_F(qCStackTest, TheLastPopEndsTheGamesUpdate)
{
    qCRecordingState& roA = Push("A");
    Take();
    EXPECT_TRUE(m_oGame.Update(m_t));
    EXPECT_EQ(Take(), "G.PreUpdate A.PreUpdate A.PostUpdate G.PostUpdate ");
    roA.AskPopThisStateRec();
    EXPECT_FALSE(m_oGame.Update(m_t));
    EXPECT_EQ(Take(), "G.PreUpdate A.PreUpdate A.PostUpdate A.OnLooseFocus A.OnExit A.Destroyed ");
}

TEST_F(qCStackTest, SearchesByExactClassAndByKind)
{
    qCGameStateStack& roStack = m_oGame.GrabStack();
    qCRecordingState& roA = Push("A");
    qCRecordingSubState* const pSub = qNewRecordingState<qCRecordingSubState>(&m_oLog, "S");
    roStack.Push(m_t, *pSub);
    Push("C");
    qIMetaClass const& roBase = *qCTRegisterClass<qCRecordingState>::MetaClass();
    qIMetaClass const& roDerived = *qCTRegisterClass<qCRecordingSubState>::MetaClass();
    EXPECT_EQ(roStack.FindTopMost(roDerived), pSub);
    EXPECT_EQ(roStack.FindTopMost(roBase), roStack.GetTop());
    EXPECT_EQ(roStack.FindTopMostOfKind(roBase), roStack.GetTop());
    EXPECT_EQ(roStack.FindTopMostOfKind(*qCTRegisterClass<qIGameState>::MetaClass()), roStack.GetTop());
    EXPECT_EQ(roStack.FindTopMost(*qCTRegisterClass<qIGameState>::MetaClass()), nullptr);
    EXPECT_EQ(roStack.GetTop()->FindFirstParentState(roBase), &roA);
    EXPECT_EQ(roStack.GetTop()->FindFirstParentState(roDerived), pSub);
    roStack.PopAll(m_t);
}

// The cursor mode follows the request while the state has the focus, and the
// saved mode comes back when it loses it; a default request leaves it alone.
TEST_F(qCStackTest, TheCursorModeFollowsTheFocusedStatesRequest)
{
    typedef qPlatform::qCursorVisibilityMode::EType tMode;
    struct Case
    {
        qCTriBool m_oRequest;
        unsigned int m_uWhileFocused;
    } const aCases[] = {{qCTriBool(true), 0}, {qCTriBool(false), 1}, {qCTriBool(), 2}};
    for (Case const& c : aCases)
    {
        qPlatform::SetCursorVisibilityMode(static_cast<tMode>(2));
        qCRecordingState* const p = qNewRecordingState(nullptr, "A");
        p->m_oCursorRequest = c.m_oRequest;
        m_oGame.GrabStack().Push(m_t, *p);
        EXPECT_EQ(static_cast<unsigned int>(qPlatform::GetCursorVisibilityMode()), c.m_uWhileFocused);
        m_oGame.GrabStack().Pop(m_t);
        EXPECT_EQ(static_cast<unsigned int>(qPlatform::GetCursorVisibilityMode()), 2u);
    }
    qPlatform::SetCursorVisibilityMode(static_cast<tMode>(0));
}

// The 64 slots are a hard bound: a 65th push and a pop of an empty stack are
// refused with a fatal error instead of writing or reading outside them.
TEST_F(qCStackTest, SixtyFourStatesAtMostAndNoPopOfAnEmptyStack)
{
    qCGameStateStack& roStack = m_oGame.GrabStack();
    while (roStack.GetCount() < qCGameStateStack::c_uMaxStates)
        Push("X");
    EXPECT_EXIT(Push("Y"), ::testing::ExitedWithCode(1000 & 0xFF), "");
    roStack.PopAll(m_t);
    EXPECT_EXIT(roStack.Pop(m_t), ::testing::ExitedWithCode(1000 & 0xFF), "");
}

// A state without the focus counts an open modal window of the UI as focus
// when asked to; without a window manager there is no modal.
TEST(qIGameState, AnOpenModalWindowCountsAsFocusWhenAsked)
{
    qIGameState oState;
    EXPECT_FALSE(oState.HasFocus(true));
    qCUIWindowMgr oMgr;
    qCUIDesktop* const pDesktop = oMgr._AddDesktop(nullptr);
    qCUIWindow* const pModal = new qCUIWindow();
    EXPECT_FALSE(oState.HasFocus(true));
    oMgr._ShowModalWindow(*pModal, true, false, *pDesktop);
    EXPECT_TRUE(oState.HasFocus(true));
    EXPECT_FALSE(oState.HasFocus(false));
    oMgr.HideModalWindow(*pModal);
    EXPECT_FALSE(oState.HasFocus(true));
    pModal->DestroyAndDelete();
    oMgr._RemoveDesktop(*pDesktop);
    oMgr.FreeModuleResources();
}

TEST(qIGame, IsASerializableClassLabelledGameAndStatesARootClass)
{
    qIMetaClass const& roGame = *qCTRegisterClass<qIGame>::MetaClass();
    EXPECT_EQ(roGame.GetId(), 5789u);
    EXPECT_TRUE(roGame.IsChildOfClass(*qCTRegisterClass<qISerializable>::MetaClass()));
    qCTString<char> sLabel;
    roGame.AppendLabel(sLabel);
    EXPECT_TRUE(sLabel.Equals("Game"));
    qIMetaClass const& roState = *qCTRegisterClass<qIGameState>::MetaClass();
    EXPECT_EQ(roState.GetId(), 5790u);
    EXPECT_EQ(roState.GetSuperClass(), nullptr);
    // Both are bases only: reflection never builds or copies a bare one.
    for (qIMetaClass const* p : {&roGame, &roState})
    {
        qCMetaClass const& roClass = dynamic_cast<qCMetaClass const&>(*p);
        EXPECT_EQ(roClass.m_pfDefaultConstruct, nullptr) << roClass.GetName().m_sz;
        EXPECT_EQ(roClass.m_pfCopyConstruct, nullptr) << roClass.GetName().m_sz;
        EXPECT_TRUE(roClass.HasFlag(qIMetaItem::c_uFlagAbstract)) << roClass.GetName().m_sz;
    }
    // A derived state inherits the static constructor, not the refusal.
    qCMetaClass const& roDerived = dynamic_cast<qCMetaClass const&>(*qCTRegisterClass<qCRecordingState>::MetaClass());
    EXPECT_NE(roDerived.m_pfDefaultConstruct, nullptr);
    EXPECT_FALSE(roDerived.HasFlag(qIMetaItem::c_uFlagAbstract));
}

// The trace names each pushed and popped state's class, in order; off, nothing.
TEST_F(qCStackTest, TheTraceNamesEachPushAndPop)
{
    struct Case
    {
        bool m_bTrace;
        char const* m_szErr;
    } const aCases[] = {{true, "state push qCRecordingState\nstate push qCRecordingState\n"
                               "state pop qCRecordingState\nstate pop qCRecordingState\n"},
                        {false, ""}};
    for (Case const& c : aCases)
    {
        qCGameStateStack::s_bTrace = c.m_bTrace;
        testing::internal::CaptureStderr();
        Push("A");
        Push("B");
        m_oGame.GrabStack().PopAll(m_t);
        std::string const sErr = testing::internal::GetCapturedStderr();
        qCGameStateStack::s_bTrace = false;
        EXPECT_EQ(sErr, c.m_szErr);
        Take();
    }
}
