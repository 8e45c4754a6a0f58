// What a person sees of a game button: 96 x 32 on the software rasteriser
// through the GL 2D module, its background a 4 x 1 sheet of flat colours
// written as a cooked texture and loaded back, an asymmetric half-transparent
// picture and "OK" in the system font; one reviewed PNG per state (each state
// tinted its own way), and probes on the sheet cell, the picture and beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Game/qUIGameButton.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
// One saturated colour per sheet cell: red, green, blue, yellow. No two match, so a probe tells
// which cell was drawn, and full alpha lets it expect plain cell colour times tint.
qCColor4u const c_aoGlButtonCells[4] = {qCColor4u(255, 0, 0, 255), qCColor4u(0, 255, 0, 255), qCColor4u(0, 0, 255, 255),
                                        qCColor4u(255, 255, 0, 255)};

// SetUp builds the font, the sheet and the window manager; TearDown also runs after a SetUp that
// stopped early, so it tests what was reached before releasing it.
class qCGlGameButtonTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        // Without a context the manager and desktop stay null and m_bScanned stays false, which
        // TearDown reads as nothing to release.
        if (!HasContext())
            return;
        LoadSystemFont(m_oFont, m_oPage);

        // The sheet: four 4 x 4 cells side by side, written by the project's
        // own cooked-texture writer into a scanned tree, then read back.
        m_oTree.Add("ui/ButtonSheet.png");
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Set before the first ASSERT below: a failing ASSERT returns from SetUp at once, and
        // TearDown still has to shut both managers down.
        m_bScanned = true;
        qCResourceRef const oRef("ui"_qs, "ButtonSheet.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false);
        std::vector<qCColor4u> vPixels(16 * 4);
        // u % 16 is the column and a cell is four columns wide: pixel 21 lies in column 5, so it
        // takes cell 1, green.
        for (unsigned int u = 0; u < vPixels.size(); ++u)
            vPixels[u] = c_aoGlButtonCells[(u % 16) / 4];
        ASSERT_TRUE(qWriteCookedTexture(oRef, qCUInt2(16, 4), qSTexturePixelFormat::RGBA8, vPixels.data(),
                                        vPixels.size() * 4));
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        ASSERT_NE(pEntry, nullptr);
        qCConfigFileSet oSet;
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
        qCResourceCookingInfo const oInfo(*qCTRegisterClass<qCTexture>::MetaClass(), *pEntry,
                                          qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs, &oSet,
                                          &qCCookingPlatform::PfmEditor);
        // Nearest filtering keeps neighbouring cells from mixing at their borders, where linear
        // filtering would blend red into green.
        LoadTexture(m_oSheet, oInfo.m_sCookedFilePath.m_sz, qSTextureFilterMode::Nearest);

        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pMgr->GetSkin()->SetFont(&m_oFont);
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iWidth, c_iHeight, true);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_o2d.Flush2DTextureBuffer();
            if (m_pMgr)
            {
                // The desktop is removed while its manager still exists; m_pDesktop is a plain
                // pointer and is not used after this.
                m_pMgr->_RemoveDesktop(*m_pDesktop);
                m_pMgr->FreeModuleResources();
                m_pMgr.reset();
            }
            m_oFont.m_rPageTexture._Set(nullptr);
            // A SetUp stopped by an ASSERT can leave the sheet uninstalled, hence the look at the
            // install state before UninstallTexture.
            for (qCTexture* p : {&m_oPage, &m_oSheet})
                if (p->m_uInstallState == 1)
                    m_pModule->UninstallTexture(*p);
        }
        if (m_bScanned)
        {
            // The library manager was initialised with a pointer to the archive manager, so it is
            // shut down first.
            g_oLibraryManager.ShutDown();
            g_oArchiveManager.ShutDown();
        }
        qCGl2dModuleTest::TearDown();
    }

    qCTestResourceTree m_oTree;
    bool m_bScanned = false;
    qCTexture m_oPage, m_oSheet;
    qCFont m_oFont;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
};
} // namespace

TEST_F(qCGlGameButtonTest, EachStateDrawsAsReviewed)
{
    // The picture: an opaque L (left column, bottom row) over a half-transparent square.
    std::vector<qCColor4u> vPicture(8 * 8, qCColor4u(255, 255, 255, 128));
    // With i = 3 this makes pixel 24 opaque, the left end of row 3, and pixel 59, the fourth of
    // the bottom row.
    for (int i = 0; i < 8; ++i)
        vPicture[size_t(i) * 8] = vPicture[7 * 8 + size_t(i)] = qCColor4u(255, 255, 255, 255);
    qCTexture& rPicture = Texture(8, 8, vPicture);

    qCUIGameButton* const p = new qCUIGameButton;
    m_pDesktop->AddChild(*p);
    p->_SetPosition(qCInt2(20, 20));
    // The button covers x 20..115 and y 20..51. The 8 x 8 picture, offset by 4 and drawn at 24 x
    // 24, shows a texel as 3 x 3 pixels, so its opaque column is x 24..26 and its opaque row y
    // 45..47.
    p->SetSize(96, 32, true);
    p->SetTitle("OK"_qs);
    p->m_iTextHeight = 16;
    p->m_v2PictureOffset = qCInt2(4, 4);
    p->m_v2PictureSize = qCInt2(24, 24);
    qCColor const aoTints[5] = {qColors::White, qCColor(1.0f, 1.0f, 0.5f, 1.0f), qCColor(0.5f, 1.0f, 1.0f, 1.0f),
                                qCColor(1.0f, 0.5f, 1.0f, 1.0f), qCColor(0.5f, 0.5f, 0.5f, 1.0f)};
    qCColor const aoPictureTints[5] = {qColors::White, qCColor(1.0f, 0.0f, 1.0f, 1.0f), qCColor(0.0f, 1.0f, 1.0f, 1.0f),
                                       qCColor(0.0f, 0.25f, 1.0f, 1.0f), qCColor(0.25f, 0.25f, 0.25f, 1.0f)};
    for (unsigned int u = 0; u < 5; ++u)
    {
        p->m_arBackgroundTextures[u]._Set(&m_oSheet);
        p->m_arPictures[u]._Set(&rPicture);
        p->m_aoBackgroundColors[u] = aoTints[u];
        p->m_aoPictureColors[u] = aoPictureTints[u];
        p->m_aoTextColors[u] = u == 4 ? qCColor(0.5f, 0.5f, 0.5f, 1.0f) : qColors::Black;
        p->m_aoStateAnims[u].m_bSheetAnimated = true;
        p->m_aoStateAnims[u].m_uColumns = 4;
    }
    char const* const aszNames[5] = {"GameButtonStandard", "GameButtonHovered", "GameButtonPressed",
                                     "GameButtonActive", "GameButtonDisabled"};
    for (unsigned int u = 0; u < 5; ++u)
    {
        SCOPED_TRACE(aszNames[u]);
        p->SetButtonState(static_cast<qSUIGameButtonState::EType>(u), false);
        // Five states share four cells: Disabled, state 4, shows cell 0 again.
        unsigned int const uCell = u % 4;
        // The middle of a cell at 12 cells per second, away from rounding at its ends: cell 2 gets
        // 2.5 / 12 = 0.208 s. It is set after SetButtonState, which restarts the sheet.
        p->m_fSheetTime = (static_cast<float>(uCell) + 0.5f) / 12.0f;
        ASSERT_EQ(p->GetCurrentSheetCell(), uCell);
        m_oStates.SetClearColor(qColors::Black);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
        m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        qSTestImage const oFrame = ReadFrame();
        EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + aszNames[u] + ".png",
                                         aszNames[u]));
        // Probes (rows top first): the sheet cell tinted at the bottom-left
        // corner, the picture's opaque column, its half-transparent inside
        // over the cell, and black beside the button.
        auto const Pixel = [&](int a_iX, int a_iY, int a_iChannel) {
            return static_cast<int>(oFrame.vRgba[(size_t(a_iY) * c_iWidth + a_iX) * 4 + a_iChannel]);
        };
        qCColor4u const& c = c_aoGlButtonCells[uCell];
        int const aiCell[3] = {c.m_u8R, c.m_u8G, c.m_u8B};
        float const afTint[3] = {aoTints[u].m_fR, aoTints[u].m_fG, aoTints[u].m_fB};
        float const afPicture[3] = {aoPictureTints[u].m_fR, aoPictureTints[u].m_fG, aoPictureTints[u].m_fB};
        for (int k = 0; k < 3; ++k)
        {
            // For Active, cell 3 is yellow (255, 255, 0) and the tint (1, 0.5, 1), which gives
            // 255, 127.5, 0. The tolerance of 2 takes up the rounding to bytes.
            float const fBack = static_cast<float>(aiCell[k]) * afTint[k];
            EXPECT_NEAR(Pixel(21, 50, k), fBack, 2.0f) << k;
            // The picture covers exactly x 24..47, y 24..47: its edges are probed on both sides.
            for (auto [iX, iY] : {std::pair{24, 30}, std::pair{26, 30}, std::pair{40, 47}, std::pair{24, 47}})
                EXPECT_NEAR(Pixel(iX, iY, k), 255.0f * afPicture[k], 2.0f) << k << " at " << iX << " " << iY;
            for (auto [iX, iY] : {std::pair{23, 30}, std::pair{40, 48}})
                EXPECT_NEAR(Pixel(iX, iY, k), fBack, 2.0f) << k << " at " << iX << " " << iY;
            // The picture's alpha of 128 / 255 is a little over one half, so the tolerance is
            // wider here. Standard over red expects 255 in red and 127.5 in green and blue.
            EXPECT_NEAR(Pixel(40, 30, k), 0.5f * 255.0f * afPicture[k] + 0.5f * fBack, 3.0f) << k;
            EXPECT_EQ(Pixel(18, 30, k), 0) << k;
            EXPECT_EQ(Pixel(118, 30, k), 0) << k;
        }
    }
    for (unsigned int u = 0; u < 5; ++u)
    {
        p->m_arBackgroundTextures[u]._Set(nullptr);
        p->m_arPictures[u]._Set(nullptr);
    }
    // The sheet input holds a texture reference of its own, which clearing the arrays does not
    // drop.
    p->m_oSheetInput.m_pTexture._Set(nullptr);
}
