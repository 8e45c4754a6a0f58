// Test kit of the front-end states: the description-level kit with a game,
// its real state stack and key frames fed to the input module's key states
// and key actions, as the engine's input step would.
#pragma once

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"

#include <vector>

// A frame length that is a binary fraction: timers reach 0 exactly.
constexpr float c_fConsolesTestDt = 0.0625f;

struct qCConsolesTestGame : qIGame
{
};

class qCConsolesStateTest : public qCWindowDescTest
{
public:
    explicit qCConsolesStateTest(std::vector<qSWindowDescTestLevel> const& a_rvLevels,
                                 std::vector<std::string> const& a_rvsOtherEntries = {})
        : qCWindowDescTest(a_rvLevels, a_rvsOtherEntries), m_oStack(m_oGame)
    {
        // Every key active, as with a pad connected.
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
    }
    ~qCConsolesStateTest() override
    {
        m_oStack.PopAll(m_tTime);
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
    }
    template <class T>
    static T* NewState()
    {
        return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    }
    // One frame: the keys held now, the key actions, the stack, the UI fades.
    void Frame(float a_fDt, std::vector<uint32_t> const& a_vuHeld = {})
    {
        m_tFrame.Increment(a_fDt);
        for (uint32_t k = 1; k < qSInputKey::KEY_Count; ++k)
        {
            bool bDown = false;
            for (uint32_t h : a_vuHeld)
                bDown = bDown || h == k;
            g_aInputKeyStates[k].Update(m_tFrame, bDown);
        }
        for (qCInputKeyAction* p = qCInputModule::GetKeyActions().GetFirst(); !qCInputModule::GetKeyActions().IsEnd(p);
             p = p->GetNext())
            p->Update(m_tFrame);
        m_oStack.Update(m_tFrame);
        Run(qSUiFrame(a_fDt));
    }

    qCConsolesTestGame m_oGame;
    qCGameStateStack m_oStack;
    qSTime m_tFrame;
};
