// The toolkit's widgets seen on the software rasteriser through the GL 2D
// module: a split panel holding a button, a hovered button, a label, a gauge
// at 0.5 over a translucent back and a circular gauge at 0.75, with the
// cooked skin and system font, against a reviewed PNG in testdata/; and the
// gauge's fill probed to end exactly at its 50th pixel. Picture buttons
// (normal, hovered by the mouse, focused by pad navigation) with titles and a
// flip-book at a fixed time, against a second PNG. Then a command bar over a
// graph panel, against a third. A tool panel: a focused edit field with a
// selection and its caret, a check box of each state, an open section holding
// a colour swatch and an open menu with a filter, a category, a highlighted and
// a greyed item, against a fourth. Gauges on a desktop drawn through the UI's
// entry on a view smaller than the window, against a frame worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qShaderGraphNodes.h"
#include "Common/Ui/q2dGraphPanel.h"
#include "Common/Ui/qUICommandBar.h"
#include "Common/Ui/qUIAnimPicture.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUICheckBox.h"
#include "Common/Ui/qUIColorZoneWindow.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUIOpenCloseWindow.h"
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

class qCGlUiWidgetsTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        std::string const sCooked = std::string(Q_RESOURCE_ROOT) + "_Cooking/";
        LoadSystemFont(m_oFont, m_oPage);
        LoadTexture(m_oSkin, sCooked + "ui/UI.png.Texture.gen", qSTextureFilterMode::Nearest);
        LoadTexture(m_oSliderBg, sCooked + "Editor/Ui/SliderBg.png.Texture.gen", qSTextureFilterMode::Nearest);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pMgr->GetSkin()->SetFont(&m_oFont);
        m_pMgr->GetSkin()->m_pUiTexture._Set(&m_oSkin);
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iWidth, c_iHeight, true);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_o2d.Flush2DTextureBuffer();
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
            m_oFont.m_rPageTexture._Set(nullptr);
            for (qCTexture* p : {&m_oPage, &m_oSkin, &m_oSliderBg})
                m_pModule->UninstallTexture(*p);
        }
        qCGl2dModuleTest::TearDown();
    }
    template <class T>
    T* Add(qCUIWindow& a_roParent, int a_iX, int a_iY, int a_iW, int a_iH)
    {
        T* const p = new T();
        a_roParent.AddChild(*p);
        p->_SetPosition(qCInt2(a_iX, a_iY));
        p->SetSize(a_iW, a_iH, true);
        return p;
    }
    static qCTResourcePtr<qCTexture> Ptr(qCTexture& a_ro)
    {
        qCTResourcePtr<qCTexture> p;
        p._Set(&a_ro);
        return p;
    }
    // Half a ring of outer radius 16 and inner 10 in a 32 x 32 texture: the
    // left half, opaque in the colour.
    qCTexture& HalfRing(qCColor4u const& a_roColor)
    {
        std::vector<qCColor4u> v(32 * 32, qCColor4u(0, 0, 0, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
            {
                float const r = std::hypot(float(x) + 0.5f - 16.0f, float(y) + 0.5f - 16.0f);
                if (r >= 10.0f && r <= 16.0f)
                    v[size_t(y) * 32 + x] = a_roColor;
            }
        return Texture(32, 32, v);
    }

    qCTexture m_oPage, m_oSkin, m_oSliderBg;
    qCFont m_oFont;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
};

TEST_F(qCGlUiWidgetsTest, WidgetsDrawAsReviewed)
{
    qCUISplitPicture* const pPanel = Add<qCUISplitPicture>(*m_pDesktop, 8, 8, 150, 70);
    pPanel->m_pTexture = Ptr(m_oSliderBg);
    pPanel->m_i2TexelStart = qCInt2(3, 3);
    pPanel->m_i2TexelEnd = qCInt2(13, 13);
    pPanel->m_i2ScreenCorner = qCInt2(6, 6);
    pPanel->m_u2Repeat = qCUInt2(1, 1);
    pPanel->m_cColor = qCColor(0.6f, 0.8f, 1.0f, 0.75f);
    qCUIButton* const pButton = Add<qCUIButton>(*pPanel, 10, 10, 80, 24);
    pButton->SetTitle("Play"_qs);
    pButton->m_cTextColor = qColors::White;
    qCUIButton* const pHovered = Add<qCUIButton>(*m_pDesktop, 170, 16, 90, 24);
    pHovered->SetTitle("Options"_qs);
    pHovered->m_cTextColor = qColors::White;
    pHovered->SetFlag(qCUIWindow::c_uFlagMouseOver, true);
    qCUILabel* const pLabel = Add<qCUILabel>(*m_pDesktop, 170, 50, 140, 20);
    pLabel->SetTitle("Zorb 0.75"_qs);
    pLabel->m_cTextColor = qCColor(1.0f, 1.0f, 0.0f, 1.0f);
    qCUIGauge* const pGauge = Add<qCUIGauge>(*m_pDesktop, 20, 110, 100, 12);
    pGauge->m_fPrimary = 0.5f;
    pGauge->m_apTextures[qEUIGaugeTexture::Back] =
        Ptr(Texture(2, 2, std::vector<qCColor4u>(4, qCColor4u(255, 255, 255, 128))));
    pGauge->m_acColors[qEUIGaugeTexture::Back] = qCColor(0.2f, 0.2f, 1.0f, 1.0f);
    pGauge->m_apTextures[qEUIGaugeTexture::Primary] = Ptr(Texture(2, 2, std::vector<qCColor4u>(4, qCColor4u(255, 255, 255, 255))));
    pGauge->m_acColors[qEUIGaugeTexture::Primary] = qColors::Red;
    qCUICircularGauge* const pRing = Add<qCUICircularGauge>(*m_pDesktop, 200, 100, 48, 48);
    pRing->m_apTextures[qEUICircularGaugeTexture::HalfEmptyCircle] = Ptr(HalfRing(qCColor4u(90, 90, 90, 255)));
    pRing->m_apTextures[qEUICircularGaugeTexture::HalfFullCircle] = Ptr(HalfRing(qCColor4u(255, 255, 255, 255)));
    pRing->SetColor(qColors::Green);
    pRing->m_fValue = 0.75f;

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
    m_pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    qSTestImage const oFrame = ReadFrame();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/UiWidgets.png", "UiWidgets"));

    // The fill covers x 20 to 69 of the gauge's row: red there, the back's
    // translucent blue from x 70 on.
    auto const At = [&](int a_iX, int a_iY) { return &oFrame.vRgba[(size_t(a_iY) * oFrame.iWidth + a_iX) * 4]; };
    EXPECT_GE(At(69, 116)[0], 250);
    EXPECT_LE(At(69, 116)[2], 5);
    EXPECT_LE(At(70, 116)[0], 60);
    EXPECT_GE(At(70, 116)[2], 120);
}

// A desktop drawn by the UI's own entry on a view smaller than the window:
// the view is the window's bottom-left 256 x 144 (the GL origin), so the
// desktop's rows start 36 rows down the frame. A stretched gauge at a half and
// a clipped one at a quarter (its cut is a scissor, placed from the view's
// height) over translucent blue backs, against the frame worked out by hand.
TEST_F(qCGlUiWidgetsTest, ADesktopDrawnThroughTheUiEntryFillsTheViewsCornerOfTheWindow)
{
    constexpr int c_iViewWidth = 256, c_iViewHeight = 144, c_iTop = c_iHeight - c_iViewHeight;
    m_pDesktop->SetSize(c_iViewWidth, c_iViewHeight, true);
    qCTexture& rBack = Texture(2, 2, std::vector<qCColor4u>(4, qCColor4u(255, 255, 255, 128)));
    qCTexture& rFill = Texture(2, 2, std::vector<qCColor4u>(4, qCColor4u(255, 255, 255, 255)));
    struct
    {
        int iX, iY;
        float fPrimary;
        bool bClipped;
        int iFill;                             // filled columns
    } const aGauges[] = {{16, 12, 0.5f, false, 50}, {140, 120, 0.25f, true, 25}};
    for (auto const& r : aGauges)
    {
        qCUIGauge* const p = Add<qCUIGauge>(*m_pDesktop, r.iX, r.iY, 100, 12);
        p->m_fPrimary = r.fPrimary;
        p->m_bClipped = r.bClipped;
        p->m_apTextures[qEUIGaugeTexture::Back] = Ptr(rBack);
        p->m_acColors[qEUIGaugeTexture::Back] = qCColor(0.2f, 0.2f, 1.0f, 1.0f);
        p->m_apTextures[qEUIGaugeTexture::Primary] = Ptr(rFill);
        p->m_acColors[qEUIGaugeTexture::Primary] = qColors::Red;
    }
    m_oStates.SetClearColor(qCColor(0.25f, 0.25f, 0.25f, 1.0f));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    qCUiDrawer::RenderDesktopToView(*m_pDesktop, nullptr, nullptr, qCUInt2(c_iViewWidth, c_iViewHeight));
    qSTestImage const oFrame = ReadFrame();

    // Grey 64 everywhere; a back is (51, 51, 255) at 128/255 over it, a fill red.
    auto const Blend = [](int a_iSource, int a_iBelow) {
        return uint8_t(std::lround(a_iSource * 128.0 / 255.0 + a_iBelow * 127.0 / 255.0));
    };
    qSTestImage oExpected = qSTestImage::Filled(c_iWidth, c_iHeight, 64, 64, 64);
    for (auto const& r : aGauges)
        for (int y = r.iY; y < r.iY + 12; ++y)
            for (int x = r.iX; x < r.iX + 100; ++x)
            {
                if (x < r.iX + r.iFill)
                    oExpected.Set(x, c_iTop + y, 255, 0, 0);
                else
                    oExpected.Set(x, c_iTop + y, Blend(51, 64), Blend(51, 64), Blend(255, 64));
            }
    EXPECT_TRUE(FrameIs(oExpected, "UiEntryGauges"));
    // The corners of the first gauge, one pixel inside and outside.
    EXPECT_EQ(oFrame.At(16, c_iTop + 12)[0], 255);
    EXPECT_EQ(oFrame.At(15, c_iTop + 12)[0], 64);
    EXPECT_EQ(oFrame.At(16, c_iTop + 11)[0], 64);
    EXPECT_EQ(oFrame.At(65, c_iTop + 23)[0], 255);
    EXPECT_NEAR(oFrame.At(66, c_iTop + 23)[2], 160, 1);
    EXPECT_EQ(oFrame.At(65, c_iTop + 24)[0], 64);
}

// The button sheet: 32 x 16, red growing to the right, green growing
// downwards, opaque on its left three quarters and half transparent on the
// rest; a white texel marks its top-left corner. The hover sheet: the same
// in blue and green, its top-right corner marked. The flip-book sheet: 4 x 2
// cells of 16, each its own colour, three quarters opaque, a white texel at
// each cell's top-left.
TEST_F(qCGlUiWidgetsTest, PictureButtonsAndAFlipBookDrawAsReviewed)
{
    std::vector<qCColor4u> vSheet(32 * 16), vHover(32 * 16), vCells(64 * 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t const a = x < 24 ? 255 : 128;
            vSheet[size_t(y) * 32 + x] = qCColor4u(uint8_t(x * 8), uint8_t(y * 16), 40, a);
            vHover[size_t(y) * 32 + x] = qCColor4u(20, uint8_t(255 - y * 16), uint8_t(x * 8), a);
        }
    vSheet[0] = qCColor4u(255, 255, 255, 255);
    vHover[31] = qCColor4u(255, 255, 255, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            int const iCell = x / 16 + 4 * (y / 16);
            bool const bMark = x % 16 == 0 && y % 16 == 0;
            vCells[size_t(y) * 64 + x] = bMark ? qCColor4u(255, 255, 255, 255)
                                               : qCColor4u(uint8_t(iCell * 32), uint8_t(255 - iCell * 32),
                                                           uint8_t(iCell & 1 ? 255 : 0), 192);
        }
    qCTexture& rSheet = Texture(32, 16, vSheet);
    qCTexture& rHover = Texture(32, 16, vHover);
    qCTexture& rCells = Texture(64, 32, vCells);

    auto const AddButton = [&](int a_iX, int a_iY, char const* a_szTitle) {
        qCUIPictureButton* const p = m_pDesktop->AddPictureButton(Ptr(rSheet));
        p->_SetPosition(qCInt2(a_iX, a_iY));
        p->SetSize(96, 32, true);
        p->SetTitle(qCTStr<char>(a_szTitle));
        p->SetTextColor(qColors::White);
        p->m_cHoverTextColor = qCColor(1.0f, 1.0f, 0.0f, 1.0f);
        p->m_cHoverPictureColor = qCColor(1.0f, 0.5f, 1.0f, 0.75f);
        p->SetFlag(qCUIWindow::c_uFlagNavigable, true);
        return p;
    };
    qCUIPictureButton* const pNormal = AddButton(8, 8, "Play");
    pNormal->m_rPictureUvs = qCFloatRect(0.0f, 0.0f, 0.75f, 1.0f);
    // Hovered by the mouse with no hover picture: the picture in the hover colours.
    qCUIPictureButton* const pHovered = AddButton(120, 8, "Options");
    pHovered->SetFlag(qCUIWindow::c_uFlagMouseOver, true);
    // Its look follows the focus, given by pad navigation down from the first.
    qCUIPictureButton* const pFocused = AddButton(8, 60, "Quit");
    pFocused->m_bHoverFollowsFocus = true;
    pFocused->m_pHoverPicture = Ptr(rHover);
    pFocused->m_rHoverPictureUvs = qCFloatRect(0.25f, 0.0f, 0.75f, 1.0f);
    pNormal->SetFocus();
    EXPECT_EQ(m_pDesktop->HandleChildrenKeyboardNavigation(qCVec2(0.0f, 1.0f)), pFocused);

    // At 0.35 s and 10 cells a second: cell 3, the last of the top row.
    qCUIAnimPicture* const pFlipBook = Add<qCUIAnimPicture>(*m_pDesktop, 150, 60, 64, 64);
    pFlipBook->m_oInput.m_u2Grid = qCUInt2(4, 2);
    pFlipBook->m_oInput.m_pTexture = Ptr(rCells);
    pFlipBook->m_oSequence.m_uEndFrame = 7;
    pFlipBook->m_oSequence.m_fFps = 10.0f;
    pFlipBook->m_fTime = 0.35f;
    pFlipBook->m_cColor = qCColor(1.0f, 1.0f, 1.0f, 0.75f);

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
    m_pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    EXPECT_TRUE(qMatchesReferencePng(ReadFrame(), std::string(Q_TEST_SOURCE_DIR) + "/testdata/UiPictureButtons.png",
                                     "UiPictureButtons"));
}

// A tool window with a command bar of two categories (a toggled and a
// disabled button, a hidden command behind "More...") over a graph panel:
// three nodes on the repeating grid, two links, the selected input showing
// its value; the cooked editor pictures; against a reviewed PNG.
TEST_F(qCGlUiWidgetsTest, CommandBarAndGraphPanelDrawAsReviewed)
{
    std::string const sIcons = std::string(Q_RESOURCE_ROOT) + "_Cooking/Editor/Icon/";
    qCTexture oUnknown, oMore, oToggled, oGrid, oNodeBox, oPlug;
    struct SPicture { qCTexture* m_p; char const* m_szName; };
    for (SPicture const& r : {SPicture{&oUnknown, "unknonw32"}, {&oMore, "MoreOption32"}, {&oToggled, "toolbar-toggled"},
                              {&oGrid, "Grid64"}, {&oNodeBox, "node-split-bg"}, {&oPlug, "node-plug-bg"}})
        LoadTexture(*r.m_p, sIcons + r.m_szName + ".png.Texture.gen", qSTextureFilterMode::Nearest);
    m_pModule->UninstallTexture(oGrid);   // installed again repeating, as the panel asks for it
    oGrid.m_uUvClampMode = qSTextureUvClampMode::Repeat;
    ASSERT_TRUE(m_pModule->InstallTexture(oGrid));
    qC2dGraphPanel::_GrabEditorPicture(0)._Set(&oGrid);
    qC2dGraphPanel::_GrabEditorPicture(1)._Set(&oNodeBox);
    qC2dGraphPanel::_GrabEditorPicture(2)._Set(&oPlug);

    qCUIWindow* const pTool = Add<qCUIWindow>(*m_pDesktop, 0, 0, c_iWidth, c_iHeight);
    pTool->m_InnerMargin.Set(0);
    qCUICommandBar oBar;
    qCUiSlotCommand* const pCopy = oBar.RegisterSlotCommand("Copy"_qs, "Edit"_qs, ""_qs, qSInputKey::KEY_K, 2, true);
    qCUiSlotCommand* const pPaste = oBar.RegisterSlotCommand("Paste"_qs, "Edit"_qs, ""_qs, true);
    oBar.RegisterSlotCommand("Zoom"_qs, "View"_qs, ""_qs, true);
    oBar.RegisterSlotCommand("Grid"_qs, "View"_qs, ""_qs, false);
    for (qCUICommandBarCategory* pCat : oBar.m_vpCategories)
        for (qIUiCommand* pCommand : pCat->m_vpCommands)
            pCommand->m_rIcon = Ptr(oUnknown);
    pCopy->SetToggled(true);
    oBar.BuildToolBar(*pTool);
    pPaste->SetEnabled(false);
    for (qCUICommandBarCategory* pCat : oBar.m_vpCategories)
    {
        // As a loaded picture would size it.
        qCUIPictureButton* const pMore =
            static_cast<qCUIPictureButton*>(pCat->m_pToolbarWindow->FindChildByIdentifier("CmdBarMoreBtn"_qs));
        pMore->m_pPicture = Ptr(oMore);
        pMore->m_i2MinSize = qCInt2(32, 32);
        pMore->SetSize(32, 32, true);
    }
    oBar.FindCategory("Edit"_qs)->m_rToggledTexture = Ptr(oToggled);
    for (qCUICommandBarCategory* pCat : oBar.m_vpCategories)
        pCat->ChangeState(pCat->m_eState);
    for (qCUIWindow* pRow = oBar.m_pToolbar->GetFirstChild(); pRow; pRow = pRow->GetNextSibling())
        for (qCUIWindow* p = pRow->GetFirstChild(); p; p = p->GetNextSibling())
            p->m_fAlpha = p->IsVisible() ? 1.0f : 0.0f;   // the fades, done
    oBar.m_pToolbar->LayoutChildren(true);

    qCUIWindow* const pHolder = Add<qCUIWindow>(*pTool, 0, 44, c_iWidth, c_iHeight - 44);
    pHolder->m_InnerMargin.Set(0);
    qC2dGraph* const pGraph = q2dGraphCreate<qC2dGraph>();
    pGraph->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "Out"_qs);
    for (int i = 0; i < 3; ++i)
    {
        qI2dGraphNode* const p = q2dGraphCreate<qCShaderGraphNodeAddFloat>();
        pGraph->AddNode(*p, qCTStr<char>(i == 0 ? "a" : i == 1 ? "b" : "c"));
        p->m_vPos = qCVec2(24.0f + 176.0f * float(i % 2), 10.0f + 66.0f * float(i / 2));
        p->m_vSize = qCVec2(96.0f, 56.0f);
    }
    pGraph->AddConnector(pGraph->m_vpNodes[0]->m_vpOutPlugs[0], pGraph->m_vpNodes[1]->m_vpInPlugs[0]);
    pGraph->AddConnector(pGraph->m_vpNodes[2]->m_vpOutPlugs[0], pGraph->m_vpNodes[1]->m_vpInPlugs[1]);
    static_cast<qC2dGraphPlugFloat*>(pGraph->m_vpNodes[1]->m_vpInPlugs[0])->m_tDefaultValue = 0.25f;
    qC2dGraphPanel* const pPanel = new qC2dGraphPanel();
    pHolder->AddChild(*pPanel);
    pPanel->AttachCurrentGraph(*pGraph);
    pPanel->m_vPanOffset = qCVec2(4.0f, 2.0f);   // at zoom 1: the grid's one-texel lines stay whole
    pPanel->m_vpSelectedNodes.Clear();
    pPanel->m_pSelectedPlug = pGraph->m_vpNodes[1]->m_vpInPlugs[0];

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
    m_pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    qSTestImage const oFrame = ReadFrame();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/CommandBarGraphPanel.png",
                                     "CommandBarGraphPanel"));

    pPanel->DetachCurrentGraph();
    oBar.Clear();
    pTool->DestroyAndDelete();
    qISerializer::_DestroyObject(pGraph);
    for (unsigned int u = 0; u < qC2dGraphPanel::c_uEditorPictureCount; ++u)
        qC2dGraphPanel::_GrabEditorPicture(u)._Set(nullptr);
    m_o2d.Flush2DTextureBuffer();
    for (qCTexture* p : {&oUnknown, &oMore, &oToggled, &oGrid, &oNodeBox, &oPlug})
        m_pModule->UninstallTexture(*p);
}

TEST_F(qCGlUiWidgetsTest, ToolWidgetsDrawAsReviewed)
{
    qCUIOpenCloseWindow::_ClearOpenStatusMap();
    qCUIWindow* const pPanel = Add<qCUIWindow>(*m_pDesktop, 4, 4, 180, 172);
    pPanel->m_pLayouter = &qIUILayouter::Null;

    qCUIEdit* const pEdit = pPanel->AddEdit("Hello tools"_qs);
    pEdit->_SetPosition(qCInt2(4, 4));
    pEdit->SetSize(150, 20, true);
    pEdit->m_bSelectAllOnFocus = false;
    m_pMgr->SetFocus(pEdit);
    pEdit->m_Selection.SetSelectionStartEnd(6, 11);        // "tools", the caret at its end
    m_pMgr->m_tLastUpdate.m_fTime = 0.5f;                  // the caret's visible half of the blink

    // The undetermined box shows the render module's 1 x 1 placeholder texture.
    qCTexture& rPlaceholder = Texture(1, 1, std::vector<qCColor4u>(1, qCColor4u(136, 136, 255, 255)));
    ASSERT_EQ(static_cast<qIRenderModule*>(m_pModule.get()), qIRenderModule::Get());
    m_pModule->m_pDefaultTexture._Set(&rPlaceholder);
    qCTriBool::EType const aeStates[] = {qCTriBool::True, qCTriBool::False, qCTriBool::Default};
    char const* const aszTitles[] = {"On", "Off", "Mixed"};
    for (int i = 0; i < 3; ++i)
    {
        qCUICheckBox* const pBox = pPanel->AddCheckBox(qCTStr<char>(aszTitles[i]), false);
        pBox->SetChecked(aeStates[i]);
        pBox->UpdCheckStatus();
        pBox->_SetPosition(qCInt2(4, 32 + 20 * i));
        pBox->SetSize(80, 18, true);
        pBox->LayoutChildren(true);
    }

    qCUIOpenCloseWindow* const pSection = pPanel->AddOpenClose("Colour"_qs, nullptr);
    pSection->_SetPosition(qCInt2(4, 96));
    pSection->SetSize(160, 60, true);
    qCUIColorZoneWindow* const pSwatch = Add<qCUIColorZoneWindow>(*pSection->m_pPanel, 0, 0, 60, 24);
    pSwatch->m_cColor = qCColor(1.0f, 0.0f, 0.0f, 0.5f);
    pSwatch->m_i2MinSize = qCInt2(60, 24);
    pSection->SetOpen(true);
    pSection->LayoutChildren(true);

    // Drawn as the manager shows it, without taking the edit's focus.
    qCUIMenu* const pMenu = new qCUIMenu();
    pMenu->AddItem("Shapes"_qs)->m_bCategory = true;
    for (char const* sz : {"Cube", "Cone", "Sphere", "Cylinder"})
        pMenu->AddItem(qCTStr<char>(sz));
    pMenu->m_vpItems[4]->m_bGreyed = true;
    m_pDesktop->AddChild(*pMenu);
    pMenu->_SetPosition(qCInt2(196, 20));
    pMenu->m_sFilter = "c"_qs;                             // Cube, Cone, Cylinder; the category stays
    pMenu->FilterItemVisibility();
    pMenu->SetPreselectedIndex(2);
    int const L = static_cast<int>(m_oFont.GetLineHeight());
    pMenu->SetSize(pMenu->CalcMinSizeWithChildren().m_iX + 10, 5 * L + 10, true);
    pMenu->_SetVisible(true, true);

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
    m_pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    EXPECT_TRUE(qMatchesReferencePng(ReadFrame(), std::string(Q_TEST_SOURCE_DIR) + "/testdata/UiToolWidgets.png",
                                     "UiToolWidgets"));
    m_pModule->m_pDefaultTexture._Set(nullptr);
    qCUIOpenCloseWindow::_ClearOpenStatusMap();
}
