// Test support (never in the program): a temporary resource tree served by
// the archive and library managers for the length of a test, with cooked
// textures written where their loads look.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResource_testutil.h"

class qCRenderResourceTreeTest : public ::testing::Test
{
public:
    // Source files first (AddSource), then Scan, then cooked files.
    void AddSource(std::string const& a_sPath, std::string const& a_sBytes = "x") { m_oTree.Add(a_sPath, a_sBytes); }
    void Scan()
    {
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;
    }
    void TearDown() override
    {
        if (!m_bScanned)
            return;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    static qCResourceRef TextureRef(char const* a_szArchive, char const* a_szStream)
    {
        return qCResourceRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), qCTRegisterClass<qCTexture>::MetaClass(),
                             false);
    }
    // An RGBA8 texture of that size; pixel i holds bytes (i, 2i, 3i, 255 - i).
    static std::vector<unsigned char> Pixels(unsigned int a_uWidth, unsigned int a_uHeight)
    {
        std::vector<unsigned char> v(size_t(a_uWidth) * a_uHeight * 4);
        for (size_t i = 0; i < v.size() / 4; ++i)
        {
            v[i * 4] = static_cast<unsigned char>(i);
            v[i * 4 + 1] = static_cast<unsigned char>(2 * i);
            v[i * 4 + 2] = static_cast<unsigned char>(3 * i);
            v[i * 4 + 3] = static_cast<unsigned char>(255 - i);
        }
        return v;
    }
    static bool WriteRgba(qCResourceRef const& a_roRef, unsigned int a_uWidth, unsigned int a_uHeight)
    {
        std::vector<unsigned char> const v = Pixels(a_uWidth, a_uHeight);
        return qWriteCookedTexture(a_roRef, qCUInt2(a_uWidth, a_uHeight), qSTexturePixelFormat::RGBA8, v.data(), v.size());
    }

protected:
    qCTestResourceTree m_oTree;
    bool m_bScanned = false;
};
