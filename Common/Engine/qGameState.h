// Game states and the stack that holds them. The top state has the focus; a
// state asks to push a child or to pop itself and the stack applies the
// request during its update, bottom state first, with the notifications in a
// fixed order. The stack owns its states: a popped state is destroyed through
// its meta-class, so every state class is registered. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qTriBool.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Serialization/qSerializable.h"

class qIGame;
class qCGameStateStack;
class qIGameState;
class qCGameStateInputKeyAction;

class qIGameState : public qIBase
{
    qDECLARE_VIRTUAL_CLASS(qIGameState, qCNullClass, 5790)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);  // a base only: not built by reflection
    qIGameState() = default;
    ~qIGameState() override = default;
    qIGameState(qIGameState const&) = delete;
    qIGameState& operator=(qIGameState const&) = delete;

    virtual bool OnAskedBruteExit() { return true; }
    virtual void OnEnter(qSTime const& a_rt);        // adds the state's key actions to the input module
    virtual void OnExit(qSTime const& a_rt);         // removes them
    virtual void OnChildPushing(qSTime const&) {}
    virtual void OnChildPushed(qSTime const&) {}
    virtual void OnChildPoping(qSTime const&) {}
    virtual void OnChildPoped(qSTime const&) {}
    virtual void OnLooseFocus(qSTime const& a_rt);   // restores the saved cursor mode unless the request is default
    virtual void OnGainFocus(qSTime const& a_rt);    // saves the cursor mode, then applies the request
    virtual void PreUpdate(qSTime const&) {}
    virtual void PostUpdate(qSTime const&) {}
    virtual void OnGameStopping() {}

    // Applied by the next update once this state is focused; an earlier
    // request still waiting is destroyed, and one never applied goes when
    // this state is popped.
    void AskPushChildState(qIGameState& a_roChild);
    void PushChildState(qIGameState& a_roChild);      // now, at the game's last frame time
    void PushChildState(qSTime const&, qIGameState& a_roChild) { PushChildState(a_roChild); }
    void AskPopThisStateRec();                        // the states above first, then this one
    void AskPopChildStateRec();
    bool AskedForPop() const;                         // asked, or the engine is shutting down
    // The focus flag; with a_bCountModal an open UI modal window counts too.
    bool HasFocus(bool a_bCountModal) const;
    void SetFocus(bool a_bFocus, qSTime const& a_rt); // OnGainFocus or OnLooseFocus on a change
    qIGameState* FindFirstParentState(qIMetaClass const& a_roClass) const;  // parents only, exact class
    void SetChildState(qIGameState* a_pChild) { m_pChild = a_pChild; }
    void DoUpdate(qSTime const& a_rt);

    qIGameState* GetParentState() const { return m_pParent; }
    qIGameState* GetChildState() const { return m_pChild; }
    qIGame* GetGame() const { return m_pGame; }
    qCGameStateStack* GetStack() const { return m_pStack; }

    qIGameState* m_pParent = nullptr;
    qIGameState* m_pChild = nullptr;
    qCGameStateStack* m_pStack = nullptr;
    qIGame* m_pGame = nullptr;
    qIGameState* m_pPendingChild = nullptr;
    bool m_bPopAsked = false;
    bool m_bFrameFlag = false;              // cleared by each stack update; for derived states
    bool m_bFocus = false;
    qPlatform::qCursorVisibilityMode::EType m_eSavedCursorMode = static_cast<qPlatform::qCursorVisibilityMode::EType>(1);
    qCTriBool m_oCursorRequest;             // the cursor mode wanted while focused
    // Each key action links itself here while it exists (newest first); the
    // actions are members of the derived state, so the list is empty by the
    // time this destructor runs.
    qCTNodeList<qCGameStateInputKeyAction, 1> m_lKeyActions;
};

class qCGameStateStack
{
public:
    static constexpr unsigned int c_uMaxStates = 64;

    // Tests only: each push and pop writes "state push <class>" or "state pop
    // <class>" on standard error, so a run of the program can be followed.
    static inline bool s_bTrace = false;

    explicit qCGameStateStack(qIGame& a_roGame) : m_roGame(a_roGame) {}
    ~qCGameStateStack();                    // pops what is left, without the engine's time
    qCGameStateStack(qCGameStateStack const&) = delete;
    qCGameStateStack& operator=(qCGameStateStack const&) = delete;

    // A 65th state is refused with a fatal error (the slots are fixed).
    void Push(qIGameState& a_roState);
    void Push(qSTime const& a_rt, qIGameState& a_roState);
    // Popping an empty stack is a fatal error.
    void Pop();
    void Pop(qSTime const& a_rt);
    void PopAll();
    void PopAll(qSTime const& a_rt);
    void StoppingGame();                    // OnGameStopping, bottom first
    bool Update(qSTime const& a_rt);        // false when empty before or after the update
    qIGameState* FindTopMost(qIMetaClass const& a_roClass) const;        // exact class, from the top
    qIGameState* FindTopMostOfKind(qIMetaClass const& a_roClass) const;  // the class or a descendant

    unsigned int GetCount() const { return m_uCount; }
    qIGameState* GetState(unsigned int a_uIndex) const { return m_apStates[a_uIndex]; }  // 0 = bottom
    qIGameState* GetTop() const { return m_uCount ? m_apStates[m_uCount - 1] : nullptr; }

    unsigned int m_uCount = 0;
    qIGameState* m_apStates[c_uMaxStates] = {};
    qIGame& m_roGame;
};
