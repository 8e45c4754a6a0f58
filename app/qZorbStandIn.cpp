// The root state the program runs on until the front end's exists.
#include "app/qZorbStandIn.h"

#include <cstdio>

#include "Common/Engine/qGame.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qFile.h"
#include "Common/Resource/qArchiveManager.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"

qIMPLEMENT_CLASS(qCZorbStandInRootGs);

// ---- The root state: the game engine's run -------------------------------------

bool qCZorbStandInRootGs::BuildCommandLine(qCTStr<char> const& a_rsRoot, qCTString<char>& a_rsOut)
{
    // The path goes between quotes: a quote inside would end it early and
    // hand the rest of the root to the game engine as arguments.
    if (a_rsRoot.FindFirstIndex('"') != 0xFFFFFFFF)
        return false;
    qCTString<char> sLine;
    sLine.AddPrint("-Path \"%sK\\\" ", qCTString<char>(a_rsRoot).m_sz);
    if (qCCommandLine const* const pLine = *qCCommandLine::_GrabPointer())
        for (unsigned int u = 1; u < pLine->GetCount(); ++u)
        {
            sLine += (*pLine)[u];
            sLine += " ";
        }
    a_rsOut = sLine;
    return true;
}

void qCZorbStandInRootGs::FrameSample(qCCamera& a_roCamera)
{
    a_roCamera.SetPos(qCVec3(1.5f, 1.25f, 2.5f));
    a_roCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
    a_roCamera.SetRequiredUp(qCVec3(0.0f, 1.0f, 0.0f));
    a_roCamera.SetHeightFovInDegree(45.0f);
    a_roCamera.SetNear(0.1f);
    a_roCamera.SetFar(100.0f);
}

void qCZorbStandInRootGs::_Start()
{
    qCTStr<char> const sRoot = g_oArchiveManager.GetRootDirectory();
    qCTString<char> sGame;
    sGame.AddPrint("%sK/GAME.KWN", qCTString<char>(sRoot).m_sz);
    if (!qFile::GetFileExists(sGame))
        return;
    qCTString<char> sLine;
    if (!BuildCommandLine(sRoot, sLine))
    {
        std::fprintf(stderr, "Zorb: the game engine is not started: its data path cannot be given for the resource "
                             "folder \"%s\", which holds a '\"'\n",
                     qCTString<char>(sRoot).m_sz);
        return;
    }
    Zorb_Init(sLine.m_sz);
    m_bRunning = true;
    m_bStepping = true;
    // The game's pipeline draws the game scene through the game's camera.
    if (qIGame* const pGame = GetGame())
        FrameSample(pGame->GrabCamera());
}

void qCZorbStandInRootGs::PreUpdate(qSTime const& a_rt)
{
    qCZ4RootGs::PreUpdate(a_rt);
    if (!m_bStartTried)
    {
        m_bStartTried = true;
        _Start();
    }
    if (!m_bRunning)
        return;
    if (m_bStepping)
        m_bStepping = Zorb_LoopStep();
    qCZ4Bridge::ProcessAsync();
    // The scene's own update: its graph's transforms and drawable objects
    // for this frame's draw of what the drain mirrored.
    GrabGameScene().GameUpdate(a_rt);
}

void qCZorbStandInRootGs::OnExit(qSTime const& a_rt)
{
    if (m_bRunning)
    {
        Zorb_Shutdown();
        m_bRunning = false;
        m_bStepping = false;
    }
    qCZ4RootGs::OnExit(a_rt);
}
