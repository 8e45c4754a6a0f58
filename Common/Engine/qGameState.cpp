// Game states: focus, pop and push requests, the recursive update; the stack's
// push and pop with their notifications.
#include "Common/Engine/qGameState.h"

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameStateInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <cstdio>

qIMPLEMENT_CLASS(qIGameState);

void qIGameState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Derived states inherit this constructor and stay constructible.
    if (a_roMetaClass.GetId() == c_uClassId)
        qRefuseReflectedConstruction(a_roMetaClass);
}

namespace
{
// With no engine created, this answers false, so states and their stack also work where no engine
// runs.
bool _IsEngineShuttingDown()
{
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    return pEngine && pEngine->IsShuttingDown();
}

// A state's key actions join and leave the input module (once it exists)
// from the front of the state's list.
void _StateKeyActions(qIGameState& a_roState, bool a_bAdd)
{
    qCInputModule* const pModule = *qCInputModule::_GrabPointer();
    if (!pModule)
        return;
    // The list is only walked here and never changed, so the same actions can join and leave again
    // on each later enter and exit.
    qCTNodeList<qCGameStateInputKeyAction, 1>& rlActions = a_roState.m_lKeyActions;
    for (qCGameStateInputKeyAction* p = rlActions.GetFirst(); !rlActions.IsEnd(p);
         p = p->qCTNodeListNode<qCGameStateInputKeyAction, 1>::GetNext())
    {
        if (a_bAdd)
            pModule->AddKeyAction(*p);
        else
            pModule->RemoveKeyAction(*p);
    }
}
} // namespace

void qIGameState::OnEnter(qSTime const&)
{
    _StateKeyActions(*this, true);
}

void qIGameState::OnExit(qSTime const&)
{
    _StateKeyActions(*this, false);
}

void qIGameState::OnGainFocus(qSTime const&)
{
    // Saved before the request is applied, since OnLooseFocus would otherwise restore this state's
    // own mode. With mode 2 in force and a true request, 2 is saved and 0 is set, and losing the
    // focus sets 2 again.
    m_eSavedCursorMode = qPlatform::GetCursorVisibilityMode();
    if (m_oCursorRequest.m_eState == qCTriBool::True)
        qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(0));
    else if (m_oCursorRequest.m_eState == qCTriBool::False)
        qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(1));
}

void qIGameState::OnLooseFocus(qSTime const&)
{
    // The request is read again here, so it must not turn to default while the state is focused,
    // or the saved mode is not put back.
    if (m_oCursorRequest.m_eState != qCTriBool::Default)
        qPlatform::SetCursorVisibilityMode(m_eSavedCursorMode);
}

// Takes over the child: from here on it is either pushed or destroyed through its meta-class.
// Nothing is pushed yet, because DoUpdate applies the request. Asking again for the same child
// changes nothing.
void qIGameState::AskPushChildState(qIGameState& a_roChild)
{
    // One request at a time: an earlier one still waiting is dropped, not leaked.
    if (m_pPendingChild && m_pPendingChild != &a_roChild)
        m_pPendingChild->GetMetaClass()->DestroyObject(m_pPendingChild);
    m_pPendingChild = &a_roChild;
}

void qIGameState::PushChildState(qIGameState& a_roChild)
{
    // Valid only between this state's push and pop, as m_pStack is null outside them. The child
    // lands on the stack's top, whichever state that is.
    m_pStack->Push(a_roChild);
}

// Only sets flags, so it can be called from inside a hook; DoUpdate does the popping later, top
// state first.
void qIGameState::AskPopThisStateRec()
{
    if (m_pChild)
        m_pChild->AskPopThisStateRec();
    m_bPopAsked = true;
}

void qIGameState::AskPopChildStateRec()
{
    if (m_pChild)
        m_pChild->AskPopThisStateRec();
}

bool qIGameState::AskedForPop() const
{
    // Shut-down counts as a request from every state, so a state pushed during it is entered and
    // then popped at once, without the focus.
    return m_bPopAsked || _IsEngineShuttingDown();
}

bool qIGameState::HasFocus(bool a_bCountModal) const
{
    if (m_bFocus || !a_bCountModal)
        return m_bFocus;
    qCUIWindowMgr const* const pUi = qCUIWindowMgr::Get();
    return pUi && pUi->HasTopModal();
}

void qIGameState::SetFocus(bool a_bFocus, qSTime const& a_rt)
{
    // Pop also takes the focus from a state that never had it, such as one popped inside its own
    // push. Without this test OnLooseFocus would restore a cursor mode that was never saved.
    if (m_bFocus == a_bFocus)
        return;
    // Changed before the hook runs, so HasFocus already gives the new answer inside it.
    m_bFocus = a_bFocus;
    if (a_bFocus)
        OnGainFocus(a_rt);
    else
        OnLooseFocus(a_rt);
}

qIGameState* qIGameState::FindFirstParentState(qIMetaClass const& a_roClass) const
{
    for (qIGameState* p = m_pParent; p; p = p->m_pParent)
        if (p->GetMetaClass() == &a_roClass)
            return p;
    return nullptr;
}

// Updates this state between its two hooks, with the child's whole update nested in the middle.
// The last Pop may destroy this very object, so nothing may touch a member after it.
void qIGameState::DoUpdate(qSTime const& a_rt)
{
    // Done before PreUpdate, so a child pushed here gets its first update in this same pass,
    // through the recursion below.
    if (m_pPendingChild && HasFocus(true))
    {
        qIGameState* const pChild = m_pPendingChild;
        // Cleared before the push: a hook that asks for another child during the push would
        // otherwise destroy the one being pushed, and its own request would then be lost.
        m_pPendingChild = nullptr;
        PushChildState(*pChild);
    }
    PreUpdate(a_rt);
    if (m_pChild)
    {
        // A child under further states lacks the focus flag, so it is updated instead and its own
        // children get their turn to pop first.
        if (m_pChild->AskedForPop() && m_pChild->HasFocus(true))
            m_pStack->Pop(a_rt);
        else
            m_pChild->DoUpdate(a_rt);
    }
    PostUpdate(a_rt);
    // The stack pops its top: a state below the top reaches here focused only
    // through a modal window.
    if (HasFocus(true) && AskedForPop())
        m_pStack->Pop(a_rt);
}

qCGameStateStack::~qCGameStateStack()
{
    // Reads the last frame time from m_roGame, so the game must still be usable when its stack is
    // destroyed.
    PopAll();
}

void qCGameStateStack::Push(qIGameState& a_roState)
{
    Push(m_roGame.GetLastFrameTime(), a_roState);
}

void qCGameStateStack::Push(qSTime const& a_rt, qIGameState& a_roState)
{
    // Tested before any hook or link changes. Slots 0 to 63 are valid, so a count of 64 must stop
    // here; the code below relies on _Fatal not returning.
    if (m_uCount >= c_uMaxStates)
        qAssertion::_Fatal("qCGameStateStack::Push", "more than 64 game states", __LINE__);
    if (qIGameState* const pTop = GetTop())
    {
        // The old top hears OnChildPushing while it still has the focus, and OnChildPushed once
        // both links are set. At that moment the child is not yet in a slot and has no game or
        // stack pointer.
        pTop->OnChildPushing(a_rt);
        pTop->SetFocus(false, a_rt);
        pTop->m_pChild = &a_roState;
        a_roState.m_pParent = pTop;
        pTop->OnChildPushed(a_rt);
    }
    if (s_bTrace)
        std::fprintf(stderr, "state push %s\n", a_roState.GetMetaClass()->GetName().m_sz);
    // The slot and the back pointers are filled before OnEnter, so the state can use GetGame and
    // GetStack there.
    m_apStates[m_uCount++] = &a_roState;
    a_roState.m_pGame = &m_roGame;
    a_roState.m_pStack = this;
    a_roState.OnEnter(a_rt);
    // Such a state is destroyed by this Pop, so a caller must not use its reference after the push
    // without knowing that it stayed.
    if (a_roState.AskedForPop())
        Pop(a_rt);
    else
        a_roState.SetFocus(true, a_rt);
}

void qCGameStateStack::Pop()
{
    Pop(m_roGame.GetLastFrameTime());
}

void qCGameStateStack::Pop(qSTime const& a_rt)
{
    if (m_uCount == 0)
        qAssertion::_Fatal("qCGameStateStack::Pop", "the game-state stack is empty", __LINE__);
    qIGameState* const pTop = m_apStates[m_uCount - 1];
    qIGameState* const pParent = m_uCount > 1 ? m_apStates[m_uCount - 2] : nullptr;
    if (pParent)
        pParent->OnChildPoping(a_rt);
    if (s_bTrace)
        std::fprintf(stderr, "state pop %s\n", pTop->GetMetaClass()->GetName().m_sz);
    // Focus goes before OnExit, the reverse of the push, so the cursor mode is back before the
    // state takes its key actions out.
    pTop->SetFocus(false, a_rt);
    pTop->OnExit(a_rt);
    // A child it asked for and never got pushed goes with it.
    if (qIGameState* const pPending = pTop->m_pPendingChild)
    {
        pTop->m_pPendingChild = nullptr;
        pPending->GetMetaClass()->DestroyObject(pPending);
    }
    // The slot is emptied and the links cut before the object goes, so the stack no longer counts
    // the state while its destructor runs.
    m_apStates[--m_uCount] = nullptr;
    pTop->m_pParent = nullptr;
    pTop->m_pGame = nullptr;
    pTop->m_pStack = nullptr;
    pTop->GetMetaClass()->DestroyObject(pTop);
    if (pParent)
    {
        if (!_IsEngineShuttingDown())
            pParent->SetFocus(true, a_rt);
        // Cleared before OnChildPoped, so a child pushed from that hook keeps the link that Push
        // sets.
        pParent->m_pChild = nullptr;
        pParent->OnChildPoped(a_rt);
    }
}

void qCGameStateStack::PopAll()
{
    PopAll(m_roGame.GetLastFrameTime());
}

void qCGameStateStack::PopAll(qSTime const& a_rt)
{
    while (m_uCount)
        Pop(a_rt);
}

void qCGameStateStack::StoppingGame()
{
    for (unsigned int i = 0; i < m_uCount; ++i)
        m_apStates[i]->OnGameStopping();
}

bool qCGameStateStack::Update(qSTime const& a_rt)
{
    if (m_uCount == 0)
        return false;
    // The flags of all states are cleared before the first update, so no state sees a flag left
    // from the last frame, not even one of a state above it.
    for (unsigned int i = 0; i < m_uCount; ++i)
        m_apStates[i]->m_bFrameFlag = false;
    // Only the bottom state is called; each DoUpdate passes the call on to its child.
    m_apStates[0]->DoUpdate(a_rt);
    return m_uCount != 0;
}

qIGameState* qCGameStateStack::FindTopMost(qIMetaClass const& a_roClass) const
{
    // The test comes before the decrement, which suits an unsigned index: a count of 3 visits 2,
    // 1, 0 and a count of 0 visits nothing.
    for (unsigned int i = m_uCount; i-- > 0;)
        if (m_apStates[i]->GetMetaClass() == &a_roClass)
            return m_apStates[i];
    return nullptr;
}

qIGameState* qCGameStateStack::FindTopMostOfKind(qIMetaClass const& a_roClass) const
{
    for (unsigned int i = m_uCount; i-- > 0;)
    {
        qIMetaClass const* const pClass = m_apStates[i]->GetMetaClass();
        if (pClass == &a_roClass || pClass->IsChildOfClass(a_roClass))
            return m_apStates[i];
    }
    return nullptr;
}
