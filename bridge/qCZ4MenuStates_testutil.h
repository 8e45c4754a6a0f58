// Test kit of the game's menu states: small description screens in a
// temporary "Ui" archive, a game object with its desktop layers, scene,
// menu key actions and state stack, frames fed to the key states and key
// actions as the engine's input step would, and the saves manager on a
// fresh folder.
#pragma once

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "bridge/qCZ4Game.h"

#include <filesystem>
#include <string>
#include <vector>

class qCZ4MenuStateTest : public qCWindowDescTest
{
public:
    // Other entries (relative paths) are written with one byte each, for tables written later.
    explicit qCZ4MenuStateTest(std::vector<qSWindowDescTestLevel> const& a_rvLevels,
                               std::vector<std::string> const& a_rvsOtherEntries = {})
        : qCWindowDescTest(a_rvLevels, a_rvsOtherEntries)
    {
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(640, 360, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        m_oGame.AddMenuKeyActions();
        std::filesystem::create_directories(m_oFolder / "_Save");
        g_oSavesMgr.Initialize(qCTStr<char>((m_oFolder / "_Save/").c_str()));
        m_oGame.GrabLocalSettings().Initialize();
    }
    ~qCZ4MenuStateTest() override
    {
        m_oGame.GrabStack().PopAll();
        m_oGame.GrabLocalSettings().Terminate();
        g_oSavesMgr.Terminate();
        m_oGame.RemoveMenuKeyActions();
        m_oGame.m_pGameScene = nullptr;
        for (qCInputKeyState& ro : g_aInputKeyStates)
            ro = qCInputKeyState();
    }
    template <class T>
    T& Push()
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        m_oGame.GrabStack().Push(*p);
        return *p;
    }
    // One frame: the keys held now, the key actions, the stack, the UI.
    void Frame(std::vector<uint32_t> const& a_vuHeld = {}, float a_fDt = 0.0625f)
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
        m_oGame.GrabStack().Update(m_tFrame);
        Run(qSUiFrame(a_fDt));
    }
    // A key struck in one frame and released in the next.
    void Strike(uint32_t a_uKey)
    {
        Frame({a_uKey});
        Frame();
    }

    qCTestFolder m_oFolder;
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qSTime m_tFrame;
};
