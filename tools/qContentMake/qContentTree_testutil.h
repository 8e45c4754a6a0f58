// The content tests' view of the generated resource tree (ZorbResources/, as
// the build step ZorbContent writes it): the archive and library managers
// initialised and scanned on it for each test, shut down after; paths and
// bytes of its files. Reads only: a test that writes makes its own tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "cmake/qTestPaths.h"

class qCContentTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qCTString<char> const sRoot(Q_RESOURCE_ROOT);
        g_oArchiveManager.Init(sRoot);
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bOpen = true;
    }
    void TearDown() override
    {
        if (!m_bOpen)
            return;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_bOpen = false;
    }

    static std::string Root() { return Q_RESOURCE_ROOT; }  // ends with '/'
    // A file of the tree by its path from the root ("K/GAME.KWN", "_Cooking/ui/UI.png.Texture.gen").
    static std::filesystem::path PathOf(std::string const& a_sRelative) { return std::filesystem::path(Root()) / a_sRelative; }
    static std::string Read(std::string const& a_sRelative)
    {
        std::ifstream oFile(PathOf(a_sRelative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>());
    }

    bool m_bOpen = false;
};

// Every regular file under a folder, by its path from that folder, with its bytes.
inline std::map<std::string, std::string> qContentTreeFiles(std::filesystem::path const& a_oFolder)
{
    std::map<std::string, std::string> m;
    std::error_code oError;
    for (auto const& rEntry : std::filesystem::recursive_directory_iterator(a_oFolder, oError))
        if (rEntry.is_regular_file())
        {
            std::ifstream oFile(rEntry.path(), std::ios::binary);
            m[std::filesystem::relative(rEntry.path(), a_oFolder).generic_string()] =
                std::string(std::istreambuf_iterator<char>(oFile), std::istreambuf_iterator<char>());
        }
    return m;
}
