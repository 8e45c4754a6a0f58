// Test support (never in the program): geometries in a temporary resource
// tree as the running game reads them. A geometry component loads with the
// default request, which reads cooked data; the tree's source files are
// copied to where the cooked data of the editor platform lies.
#pragma once

#include <filesystem>
#include <string>

#include "Common/Render/qGeometry.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"

// The tree's archives scanned (the manager on the tree's root) and the
// libraries started; the named geometries of archive "Models" then cooked.
inline bool qGeometryCptStartTree(qCTestResourceTree const& a_roTree, std::initializer_list<char const*> a_lsGeometries)
{
    g_oArchiveManager.Init(qCTStr<char>(a_roTree.Path().c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>((a_roTree / "EngineSettings.ini").c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    for (char const* sz : a_lsGeometries)
    {
        qCResourceRef const oRef("Models"_qs, qCTStr<char>(sz), qCTRegisterClass<qCGeometry>::MetaClass(), false);
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry || pEntry->m_sSourcePath.GetLength() == 0)
            return false;
        qCConfigFileSet oSet;
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                          "_Cooking"_qs, &oSet, &qCCookingPlatform::PfmEditor);
        if (!qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath))
            return false;
        std::error_code oError;
        std::filesystem::copy_file(pEntry->m_sSourcePath.m_sz, oInfo.m_sCookedFilePath.m_sz,
                                   std::filesystem::copy_options::overwrite_existing, oError);
        if (oError)
            return false;
    }
    return true;
}

inline void qGeometryCptStopTree()
{
    qCGeometry::FlushPendingLibraries();
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}
