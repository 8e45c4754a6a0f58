// Test help for the resource tests: the archive manager set on a root for the
// life of a scope, and a temporary resource tree built file by file.
#pragma once

#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

// Init on the root; ShutDown at the end, so no archive outlives the test.
class qCResourceRootScope
{
public:
    explicit qCResourceRootScope(std::string const& a_sRoot) { g_oArchiveManager.Init(qCTStr<char>(a_sRoot)); }
    ~qCResourceRootScope() { g_oArchiveManager.ShutDown(); }
    qCResourceRootScope(qCResourceRootScope const&) = delete;
    qCResourceRootScope& operator=(qCResourceRootScope const&) = delete;
};

// A temporary root; files are written with their folders.
class qCTestResourceTree : public qCTestFolder
{
public:
    void Add(std::string const& a_sRelative, std::string const& a_sBytes = "x")
    {
        std::filesystem::path const oPath = std::filesystem::path(Path()) / a_sRelative;
        std::filesystem::create_directories(oPath.parent_path());
        Write(oPath.string(), a_sBytes);
    }
    void AddFolder(std::string const& a_sRelative)
    {
        std::filesystem::create_directories(std::filesystem::path(Path()) / a_sRelative);
    }
};

// The tree's archives scanned with its "EngineSettings.ini" (the archive
// manager already on its root) and the libraries started on them; the caller
// shuts both down.
inline void qStartLibrariesOnTree(qCTestResourceTree const& a_roTree)
{
    g_oArchiveManager.ScanArchives(qCTStr<char>(a_roTree / "EngineSettings.ini"));
    g_oLibraryManager.Init(&g_oArchiveManager);
}
