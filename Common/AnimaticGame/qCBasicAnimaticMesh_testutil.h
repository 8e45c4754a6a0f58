// Test help for the mesh settings' users: a resource tree whose "Models" and
// "Materials" archives exist and hold no file, with the archive manager and
// the libraries started on it for the scope's life. Each request then makes
// its own resource (default content) under the request it was given.
#pragma once

#include "Common/Resource/qResource_testutil.h"

class qCMeshSettingsResourceScope
{
public:
    qCMeshSettingsResourceScope()
    {
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        m_oTree.AddFolder("Models");
        m_oTree.AddFolder("Materials");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~qCMeshSettingsResourceScope()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCMeshSettingsResourceScope(qCMeshSettingsResourceScope const&) = delete;
    qCMeshSettingsResourceScope& operator=(qCMeshSettingsResourceScope const&) = delete;

    qCTestResourceTree m_oTree;
};
