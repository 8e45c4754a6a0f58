// Test help for the physical game objects: a scene with (or without) the
// recording physics back end, an empty resource tree whose collision meshes
// are all missing (so they take the unit box), owners for components, and
// text rewrites of stored classes to older minors. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameScene.h"
#include "Common/Physics/qPhysics_testutil.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// An archive "Col" with nothing in it: every collision mesh asked for is
// missing and gets the unit box.
class qCPhysicsGameTree
{
public:
    qCPhysicsGameTree()
    {
        m_oTree.AddFolder("Col");
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~qCPhysicsGameTree()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCTestResourceTree m_oTree;
};

// A scene with the recording back end attached (or none); the log is cleared.
class qCPhysicsGameScene
{
public:
    explicit qCPhysicsGameScene(bool a_bWorld = true) : m_bWorld(a_bWorld)
    {
        g_vsPhysicsTestLog.clear();
        if (m_bWorld)
            m_oScene.AddSceneContext(m_oContext);
        m_oScene.m_tTime.m_fDelta = 0.5f;
    }
    ~qCPhysicsGameScene()
    {
        if (m_bWorld)
            m_oScene.RemoveSceneContext(m_oContext);
    }
    qCPhysicsTestWorld& World() { return m_oContext.m_oWorld; }

    qCGameScene m_oScene;
    qCPhysicsTestSceneContext m_oContext;
    bool m_bWorld;
};

template <class T>
bool PhysicsGameLoad(std::string const& a_s, T& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

// The log lines from the first on, joined by ", ".
inline std::string PhysicsGameLog(size_t a_uFirst = 0)
{
    std::string s;
    for (size_t u = a_uFirst; u < g_vsPhysicsTestLog.size(); ++u)
        s += (s.empty() ? "" : ", ") + g_vsPhysicsTestLog[u];
    return s;
}
