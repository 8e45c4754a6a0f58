// Colour-grading settings: the per-pixel blend of the work textures, its
// mends for missing and differently sized textures, and its settings file.
#include "Common/Render/qColorGradingSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// A work texture of that size whose pixels run through every byte value.
qCTResourcePtr<qCTexture> ColorGradingWorkTexture(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uOffset)
{
    qCTResourcePtr<qCTexture> p = qCTexture::RequestEmpty(qCUInt2(a_uWidth, a_uHeight), qCRscRequest(0x125u));
    p->Lock();
    // The format is set before the pixels are allocated, so that the buffer is made for four bytes
    // per pixel.
    p->SetPixelFormat(qSTexturePixelFormat::RGBA8);
    uint8_t* const pBytes = static_cast<uint8_t*>(p->GetOrAllocPixelsRaw(4, 16));
    // Because 7 is odd, its multiples pass through all 256 byte values before repeating. The
    // offset shifts the start: with 101 the first bytes are 101, 108 and 115, so two textures of
    // one size can differ in every byte.
    for (unsigned int u = 0; u < a_uWidth * a_uHeight * 4; ++u)
        pBytes[u] = uint8_t((u * 7 + a_uOffset) & 0xFF);
    p->Unlock();
    return p;
}

// Copies the pixels out, so a snapshot taken before a blend can be compared with the texture
// afterwards.
std::string ColorGradingBytes(qCTResourcePtr<qCTexture> const& a_p)
{
    return std::string(static_cast<char const*>(a_p->GetRawPixels()), size_t(a_p->GetRawPixelsSize()));
}
} // namespace

TEST(qCColorGradingSettings, LerpKeepsAtZeroCopiesExactlyAtOneAndMixesBetween)
{
    // The log is declared before the module that writes to it and the settings come after both.
    // Destruction runs the other way round, so the textures are released while the module still
    // exists.
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCColorGradingSettings oOwn, oOther;
    EXPECT_EQ(oOwn.m_pWorkTexture.Get(), nullptr) << "no default loaded: no work texture";
    oOwn.m_pWorkTexture = ColorGradingWorkTexture(256, 16, 0);
    oOther.m_pWorkTexture = ColorGradingWorkTexture(256, 16, 101);
    std::string const sOwn = ColorGradingBytes(oOwn.m_pWorkTexture), sOther = ColorGradingBytes(oOther.m_pWorkTexture);
    // Two empty strings would also compare equal, so the size is checked before the byte
    // comparisons mean anything.
    ASSERT_EQ(sOwn.size(), 256u * 16u * 4u);
    oOwn.LerpTo(oOther, 0.0f);
    EXPECT_EQ(ColorGradingBytes(oOwn.m_pWorkTexture), sOwn) << "t = 0 keeps every byte";
    // The blend at 0 left the own pixels untouched, so this one still starts from the original
    // bytes.
    oOwn.LerpTo(oOther, 1.0f);
    EXPECT_EQ(ColorGradingBytes(oOwn.m_pWorkTexture), sOther) << "t = 1 copies every byte";

    // Both single pixels begin with the same bytes, 0, 7, 14 and 21; only the red and alpha set
    // below make them differ.
    qCColorGradingSettings oA, oB;
    oA.m_pWorkTexture = ColorGradingWorkTexture(1, 1, 0);
    oB.m_pWorkTexture = ColorGradingWorkTexture(1, 1, 0);
    uint8_t* const pA = static_cast<uint8_t*>(oA.m_pWorkTexture->GetRawPixels());
    uint8_t* const pB = static_cast<uint8_t*>(oB.m_pWorkTexture->GetRawPixels());
    pA[0] = 0;
    pB[0] = 200;
    pA[3] = 255;
    pB[3] = 55;
    oA.LerpTo(oB, 0.5f);
    // Halfway between 0 and 200 is 100, and between 255 and 55 it is 155. The tolerance of 1
    // allows for rounding on the way back to bytes.
    EXPECT_NEAR(int(pA[0]), 100, 1);
    EXPECT_NEAR(int(pA[3]), 155, 1);
}

TEST(qCColorGradingSettings, MissingWorkTexturesAreSkippedAndAnotherSizeIsTaken)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCColorGradingSettings oNone, oAlsoNone;
    oNone.LerpTo(oAlsoNone, 0.5f);          // neither side has one
    EXPECT_EQ(oNone.m_pWorkTexture.Get(), nullptr);
    qCColorGradingSettings oOwn;
    oOwn.m_pWorkTexture = ColorGradingWorkTexture(4, 4, 3);
    std::string const sOwn = ColorGradingBytes(oOwn.m_pWorkTexture);
    oOwn.LerpTo(oNone, 0.5f);
    EXPECT_EQ(ColorGradingBytes(oOwn.m_pWorkTexture), sOwn) << "the other has none: unchanged";
    // The other direction: a side without a work texture does not take one over either.
    oNone.LerpTo(oOwn, 0.5f);
    EXPECT_EQ(oNone.m_pWorkTexture.Get(), nullptr);

    qCColorGradingSettings oBig;
    oBig.m_pWorkTexture = ColorGradingWorkTexture(8, 2, 50);
    // 4 by 4 and 8 by 2 are both 16 pixels, so comparing byte counts would miss the difference;
    // width and height have to be compared themselves. The ratio of 0.25 must have no effect,
    // since the pixels are copied whole.
    oOwn.LerpTo(oBig, 0.25f);
    EXPECT_EQ(oOwn.m_pWorkTexture->GetWidth(), 8u);
    EXPECT_EQ(oOwn.m_pWorkTexture->GetHeight(), 2u);
    EXPECT_EQ(ColorGradingBytes(oOwn.m_pWorkTexture), ColorGradingBytes(oBig.m_pWorkTexture)) << "another size: the other's size and pixels";

    // A reference to a texture that is not there leaves the work texture alone.
    qCColorGradingSettings oMissing;
    oMissing.m_pWorkTexture = ColorGradingWorkTexture(2, 2, 9);
    qCTexture* const pKept = oMissing.m_pWorkTexture.Get();
    oMissing.m_rrTexture = qCResourceRef("nowhere"_qs, "missing.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    oMissing.OnGameRegister();
    EXPECT_EQ(oMissing.m_pWorkTexture.Get(), pKept);
    // Unregistering drops the work texture even though it did not come from the reference.
    oMissing.OnGameUnregister();
    EXPECT_EQ(oMissing.m_pWorkTexture.Get(), nullptr);
}

TEST(qCColorGradingSettings, StoresOnlyTheTextureReference)
{
    qCColorGradingSettings oSaved;
    oSaved.m_rrTexture = qCResourceRef("grades"_qs, "Warm.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
    // The text and the binary form go through the same loading function and must give the same
    // reference.
    for (std::string const& s : {SaveText(oSaved), SaveBinary(oSaved)})
    {
        qCColorGradingSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_rrTexture, static_cast<qCResourceRef const&>(oSaved.m_rrTexture));
    }
}

TEST(qCColorGradingSettings, TheCookedDefaultTableIsTheIdentity)
{
    qCTexture oTable;
    std::string const sPath = std::string(Q_RESOURCE_ROOT) + "_Cooking/@shaders/RGBTable16x1.png.Texture.gen";
    ASSERT_TRUE(qISerializable::LoadContentFromFile(oTable, sPath.c_str(), true)) << sPath;
    ASSERT_EQ(oTable.GetWidth(), 256u);
    ASSERT_EQ(oTable.GetHeight(), 16u);
    ASSERT_EQ(oTable.m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    qCColor4u const* const p = static_cast<qCColor4u const*>(oTable.GetRawPixels());
    ASSERT_NE(p, nullptr);
    // The table is sixteen tiles of 16 by 16 side by side: red grows within a tile, green down the
    // rows and blue from tile to tile. Steps of 17 turn 0 to 15 into 0 to 255. At x = 17, y = 15
    // the pixel is red 17, green 255, blue 17.
    for (unsigned int y = 0; y < 16; ++y)
        for (unsigned int x = 0; x < 256; ++x)
            ASSERT_EQ(p[y * 256 + x], qCColor4u(uint8_t(x % 16 * 17), uint8_t(y * 17), uint8_t(x / 16 * 17), 255))
                << x << "," << y;
}

TEST(qCColorGradingSettings, ResetToDefaultCopiesTheLoadedDefaultTable)
{
    qCTString<char> const sRoot(Q_RESOURCE_ROOT);
    // The archives are set up and scanned before the library manager, which is given a pointer to
    // them. The shutdown at the end runs in the reverse order.
    g_oArchiveManager.Init(sRoot);
    ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTString<char>(sRoot, "EngineSettings.ini")));
    g_oLibraryManager.Init(&g_oArchiveManager);
    {
        qSRenderCallLog oLog;
        qCRecordingRenderModule oModule(oLog);
        qCColorGradingSettings::LoadDefaultColorGradingTexture();
        qCTexture const* const pDefault = qCColorGradingSettings::GetDefaultColorGradingTexture().Get();
        ASSERT_NE(pDefault, nullptr);
        EXPECT_FALSE(pDefault->m_bDefaultLoaded) << "the cooked table, not the stand-in";
        {
            qCColorGradingSettings oSettings;   // its constructor resets to the default
            ASSERT_NE(oSettings.m_pWorkTexture.Get(), nullptr);
            // Blending writes into the work texture, so sharing the default itself would change it
            // for every other settings object.
            EXPECT_NE(oSettings.m_pWorkTexture.Get(), pDefault) << "a copy of its own";
            EXPECT_EQ(oSettings.m_pWorkTexture->GetWidth(), 256u);
            EXPECT_EQ(oSettings.m_pWorkTexture->GetHeight(), 16u);
            ASSERT_NE(oSettings.m_pWorkTexture->GetRawPixels(), nullptr) << "kept for blending";
            qCColor4u const* const p = static_cast<qCColor4u const*>(oSettings.m_pWorkTexture->GetRawPixels());
            // Index 255 is the end of the first row: the last column of the last tile, so red and
            // blue are full and green is 0.
            EXPECT_EQ(p[255], qCColor4u(255, 0, 255, 255));
            EXPECT_EQ(p[15 * 256 + 17], qCColor4u(17, 255, 17, 255));
        }
        // The default is held by a static pointer that outlives this scope, so it is released here
        // while the render module still exists.
        qCColorGradingSettings::UnloadDefaultColorGradingTexture();
        EXPECT_EQ(qCColorGradingSettings::GetDefaultColorGradingTexture().Get(), nullptr);
    }
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}
