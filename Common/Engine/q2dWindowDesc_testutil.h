// Test kit of the window descriptions: a temporary archive "Ui" whose
// description levels are written by the level writer before the libraries
// start, a game scene streaming from it, and the UI test's desktop 0 with its
// recording 2D module.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUi_testutil.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

// A name with a folder ("InGame/Hud") is taken as is, any other lives in "Menus".
inline std::string WindowDescTestEntry(std::string const& a_sName)
{
    return (a_sName.find('/') == std::string::npos ? "Menus/" + a_sName : a_sName) + ".level.ot";
}

inline qCResourceRef WindowDescTestRef(std::string const& a_sName)
{
    return qCResourceRef("Ui"_qs, qCTStr<char>(WindowDescTestEntry(a_sName).c_str()), nullptr);
}

template <class T>
T* WindowDescTestAdd(qC2dElementDesc& a_roParent, char const* a_szName)
{
    T* const p = static_cast<T*>(a_roParent.NewChild(*qCTRegisterClass<T>::MetaClass()));
    if (p && a_szName)
        p->m_sName = qCTStr<char>(a_szName);
    return p;
}

// A description object named a_szName whose root element is a_szRoot.
inline qC2dWindowDescGo& WindowDescTestAddGo(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szRoot)
{
    qC2dWindowDescGo* const p = q2dGraphCreate<qC2dWindowDescGo>();
    p->SetGoName(qCTStr<char>(a_szName));
    // The root covers its rectangle from the top-left corner.
    p->m_oRootElement.m_sName = qCTStr<char>(a_szRoot);
    p->m_oRootElement.m_fSizeX = p->m_oRootElement.m_fSizeY = 1.0f;
    p->m_oRootElement.m_oPos.SetPosX(0.0f);
    p->m_oRootElement.m_oPos.SetPosY(0.0f);
    p->m_oRootElement.m_oPivot.SetPosX(0.0f);
    p->m_oRootElement.m_oPivot.SetPosY(0.0f);
    a_roLevel.AddGameObject(*p);
    return *p;
}

struct qSWindowDescTestLevel
{
    std::string m_sName;
    std::function<void(qCGameLevel&)> m_fnFill;
};

// Written before the libraries start, read back through the game streams.
class qCWindowDescTestArchive
{
public:
    // Other entries (relative paths) are written with one byte each.
    explicit qCWindowDescTestArchive(std::vector<qSWindowDescTestLevel> const& a_rvLevels,
                                     std::vector<std::string> const& a_rvsOtherEntries = {})
    {
        m_oTree.AddFolder("Ui/Menus");
        for (qSWindowDescTestLevel const& ro : a_rvLevels)
            Write(ro);
        for (std::string const& s : a_rvsOtherEntries)
            m_oTree.Add(s);
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);   // the archive has no cooked data
    }
    ~qCWindowDescTestArchive()
    {
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    void Write(qSWindowDescTestLevel const& a_ro)
    {
        qCGameLevel oLevel;
        if (a_ro.m_fnFill)
            a_ro.m_fnFill(oLevel);
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oId.m_oIdentifier.m_oRef = WindowDescTestRef(a_ro.m_sName);
        oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
        std::string const sPath = m_oTree / ("Ui/" + WindowDescTestEntry(a_ro.m_sName));
        std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
    }

    qCTestResourceTree m_oTree;
    qCRscRequest m_oDefaultRequest;
};

// Desktop 0 of the UI test, a scene streaming from the archive. Members go
// in reverse: the scene before the archive.
class qCWindowDescTest : public qCUiTest
{
public:
    explicit qCWindowDescTest(std::vector<qSWindowDescTestLevel> const& a_rvLevels,
                              std::vector<std::string> const& a_rvsOtherEntries = {})
        : m_oArchive(a_rvLevels, a_rvsOtherEntries)
    {
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
    }
    ~qCWindowDescTest() override
    {
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
    }
    unsigned int Uses(std::string const& a_sName)
    {
        qCStreamedGameLevel const* const p = m_oScene.GrabStreamer().FindLevel(WindowDescTestRef(a_sName));
        return p ? p->m_uMasterCount : 0u;
    }
    // Frames of a_fDt seconds through the window manager (fades advance).
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
            Run(qSUiFrame(a_fDt));
    }

    qCWindowDescTestArchive m_oArchive;
    qCGameScene m_oScene;
};
