// Editor windows on the software rasteriser at 320 x 180: a splitter (mode
// 0, first pane 120) whose second pane holds a dock of three tabs, the first
// a tree of six items with one selected, and a float ramp below the dock; a
// colour ramp in the first pane. One reviewed PNG after each of three
// injected steps (a branch opened, the second tab chosen, a ramp key
// dragged). Then the colour picker alone, at red and its own size, seen
// through the same desktop in three frames (its top at y 0, -180, -360).
// Probes at fixed pixels guard each picture.
#include <gtest/gtest.h>

#include <string>

#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIColorPickWindow.h"
#include "Common/Ui/qUIColorZoneWindow.h"
#include "Common/Ui/qUIDockTabWindow.h"
#include "Common/Ui/qUIRamp.h"
#include "Common/Ui/qUISplitterWindow.h"
#include "Common/Ui/qUITreeView.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

class qCGlEditorWindowsTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (IsSkipped())
            return;
        LoadSystemFont(m_oFont, m_oPage);
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        std::string const sEditor = std::string(Q_RESOURCE_ROOT) + "_Cooking/Editor/";
        LoadTexture(m_oBarX, sEditor + "Ui/border_resize_x.png.Texture.gen", qSTextureFilterMode::Nearest);
        LoadTexture(m_oOpen, sEditor + "Icon/open-close-open.png.Texture.gen", qSTextureFilterMode::Nearest);
        LoadTexture(m_oClose, sEditor + "Icon/open-close-close.png.Texture.gen", qSTextureFilterMode::Nearest);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pMgr->GetSkin()->SetFont(&m_oFont);
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(320, 180, true);
        m_pDesktop->m_cBackground = qCColor(0.15f, 0.2f, 0.3f, 1.0f);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            m_o2d.Flush2DTextureBuffer();
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            for (qCTexture* p : {&m_oPage, &m_oBarX, &m_oOpen, &m_oClose})
                m_pModule->UninstallTexture(*p);
            for (qCTexture* p : m_vpInstalled)
                m_pModule->UninstallTexture(*p);
        }
        qCGl2dModuleTest::TearDown();
    }
    static qCTResourcePtr<qCTexture> Ptr(qCTexture& a_ro)
    {
        qCTResourcePtr<qCTexture> p;
        p._Set(&a_ro);
        return p;
    }
    // A texture the windows filled on the CPU, installed as the program's
    // resource system would.
    void Install(qCTexture* a_pTexture)
    {
        ASSERT_TRUE(a_pTexture);
        a_pTexture->m_uMinFilter = a_pTexture->m_uMagFilter = qSTextureFilterMode::Nearest;
        a_pTexture->m_bNoMips = true;
        a_pTexture->m_uUvClampMode = qSTextureUvClampMode::Clamp;
        a_pTexture->InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallTexture(*a_pTexture));
        a_pTexture->m_eLoadState = qIResource::Loaded;
        a_pTexture->m_uInstallState = 1;
        m_vpInstalled.push_back(a_pTexture);
    }
    void Mouse(qCInt2 const& a_roPos, bool a_bLeft)
    {
        qCUIMouseBtnStatus o;
        o.m_Left.m_bDown = a_bLeft;
        o.m_Left.m_bPressed = a_bLeft && !m_bLeft;
        o.m_Left.m_bReleased = !a_bLeft && m_bLeft;
        m_bLeft = a_bLeft;
        m_pMgr->_InjectMouseInformation(*m_pDesktop, a_roPos, o);
    }
    void Click(qCInt2 const& a_roPos)
    {
        Mouse(a_roPos, true);
        Mouse(a_roPos, false);
    }
    qSTestImage DrawFrame()
    {
        m_pModule->Clear(qColors::Black, true, false, false);
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
        m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        return ReadFrame();
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }

    qCTexture m_oPage, m_oBarX, m_oOpen, m_oClose;
    qCFont m_oFont;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    std::vector<qCTexture*> m_vpInstalled;
    bool m_bLeft = false;
};

namespace
{
struct qSGlEditorPixel
{
    int m_iX, m_iY;
    uint8_t m_uR, m_uG, m_uB;
};

::testing::AssertionResult qGlEditorProbe(qSTestImage const& a_roFrame, qSGlEditorPixel const& a_ro)
{
    uint8_t const* const p = a_roFrame.At(a_ro.m_iX, a_ro.m_iY);
    if (std::abs(p[0] - a_ro.m_uR) <= 3 && std::abs(p[1] - a_ro.m_uG) <= 3 && std::abs(p[2] - a_ro.m_uB) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a_ro.m_iX << ", " << a_ro.m_iY << ") is " << int(p[0]) << " "
                                         << int(p[1]) << " " << int(p[2]) << ", not " << int(a_ro.m_uR) << " "
                                         << int(a_ro.m_uG) << " " << int(a_ro.m_uB);
}
} // namespace

TEST_F(qCGlEditorWindowsTest, SplitterDockTreeAndRampAsReviewed)
{
    qCUISplitterWindow* const pSplitter = new qCUISplitterWindow();
    m_pDesktop->AddChild(*pSplitter);
    pSplitter->SetSize(320, 180, true);
    pSplitter->m_pFirstPane->SetWidth(120);
    pSplitter->SetSplitterMode(qCUISplitterWindow::ESplitterMode::LeftFixed, 120);
    pSplitter->m_oSizerPicture = Ptr(m_oBarX);
    qCUIWindow& rRight = *pSplitter->m_pSecondPane;

    // The dock over the upper 112 rows of the second pane, its first tab the tree.
    qCUIDockTabWindow* const pDock = new qCUIDockTabWindow();
    rRight.AddChild(*pDock);
    pDock->SetIdentifier("Tools");
    pDock->SetSize(rRight.GetWidth(), 112, true);
    qCUITreeView* const pTree = new qCUITreeView();
    pTree->SetIdentifier("Scene");
    pTree->SetTitle("Scene");
    pTree->m_bDrawBackground = false;
    pTree->m_pOpenArrow = Ptr(m_oOpen);
    pTree->m_pCloseArrow = Ptr(m_oClose);
    pTree->m_cTextColor = qColors::White;
    pDock->AddTab(*pTree, true);
    qCUITreeViewItem* const pWorld = pTree->Add("World", true);
    qCUITreeViewItem* const pCamera = pTree->AddChild(*pWorld, "Camera", false);
    qCUITreeViewItem* const pLights = pTree->AddChild(*pWorld, "Lights", false);
    pTree->AddChild(*pLights, "Sun", false);
    pTree->AddChild(*pLights, "Fill", false);
    pTree->AddChild(*pWorld, "Props", false);
    pTree->SetSingleSelected(pCamera, false);
    qCColor const acTabs[2] = {qCColor(0.9f, 0.6f, 0.1f, 1.0f), qCColor(0.2f, 0.7f, 0.3f, 1.0f)};
    char const* const aszTabs[2] = {"Light", "Notes"};
    for (unsigned int u = 0; u < 2; ++u)
    {
        qCUIColorZoneWindow* const pZone = new qCUIColorZoneWindow();
        pZone->SetIdentifier(aszTabs[u]);
        pZone->SetTitle(aszTabs[u]);
        pZone->m_cColor = acTabs[u];
        pDock->AddTab(*pZone, false);
        pZone->HideRightNow();
    }

    // The float ramp below the dock.
    qCUIFloatRamp* const pRamp = new qCUIFloatRamp();
    rRight.AddChild(*pRamp);
    pRamp->_SetPosition(qCInt2(0, 114));
    pRamp->SetSize(rRight.GetWidth(), 66, true);
    qCFloatRamp oCurve;
    oCurve.SetOrInsertAt(0.0f, 0.0f);
    oCurve.SetOrInsertAt(0.25f, 3.0f);
    oCurve.SetOrInsertAt(1.0f, 1.0f);
    pRamp->SetDisplayed(oCurve);

    // A colour ramp filling the first pane below its top.
    qCUIColorRamp* const pColors = new qCUIColorRamp();
    pSplitter->m_pFirstPane->AddChild(*pColors);
    pColors->_SetPosition(qCInt2(0, 100));
    pColors->SetSize(120, 80, true);
    qCColorRamp oColors;
    oColors.SetOrInsertAt(0.0f, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    oColors.SetOrInsertAt(0.5f, qCColor(0.0f, 0.0f, 1.0f, 0.5f));
    pColors->SetDisplayed(oColors);

    qSTestImage const oStart = DrawFrame();
    // The bar at x 120..127, the active tab's light grey, the selected row.
    EXPECT_TRUE(qGlEditorProbe(oStart, {123, 60, 180, 180, 180}));
    EXPECT_TRUE(qGlEditorProbe(oStart, {188, 10, 191, 191, 191}));
    EXPECT_TRUE(qGlEditorProbe(oStart, {300, 50, 179, 179, 255}));
    // The colour ramp's client area starts at (5, 105), 110 wide and 70 high:
    // its bands shade from the key at column 5 to the key at column 60, the
    // colours (rows 130..163) from red to blue and the alpha greys (rows
    // 114..129) from 1 to 0.5; at column x, t = (x + 0.5 - 5) / 55. Past the
    // last key, its colour and grey.
    ASSERT_EQ(qCInt2(110, 70), qCInt2(pColors->GetClientWidth(), pColors->GetClientHeight()));
    EXPECT_TRUE(qGlEditorProbe(oStart, {6, 147, 248, 0, 7}));          // t 0.027
    EXPECT_TRUE(qGlEditorProbe(oStart, {32, 147, 128, 0, 128}));       // t 0.5
    EXPECT_TRUE(qGlEditorProbe(oStart, {58, 147, 7, 0, 248}));         // t 0.973
    EXPECT_TRUE(qGlEditorProbe(oStart, {90, 147, 0, 0, 255}));
    EXPECT_TRUE(qGlEditorProbe(oStart, {6, 120, 253, 253, 253}));      // 1 - t / 2
    EXPECT_TRUE(qGlEditorProbe(oStart, {32, 120, 191, 191, 191}));
    EXPECT_TRUE(qGlEditorProbe(oStart, {58, 120, 131, 131, 131}));
    EXPECT_TRUE(qGlEditorProbe(oStart, {90, 120, 128, 128, 128}));

    // 1. Open "Lights" with its arrow: the tree's client area starts at
    // (128 + 5, 20 + 5); "Lights" is the third row, its arrow at x 15..29.
    int const iRowY = 20 + 5 + 2 * 16 + 8;
    Click(qCInt2(128 + 5 + 20, iRowY));
    ASSERT_TRUE(pLights->m_bOpen);
    qSTestImage const oOpened = DrawFrame();
    EXPECT_TRUE(qMatchesReferencePng(oOpened, Reference("EditorWindowsOpened"), "EditorWindowsOpened"));
    EXPECT_TRUE(qGlEditorProbe(oOpened, {300, 50, 179, 179, 255}));

    // 2. The second tab: the tree hides, the orange swatch fills the dock.
    Click(qCInt2(128 + 150, 10));
    qSTestImage const oSecond = DrawFrame();
    EXPECT_TRUE(qMatchesReferencePng(oSecond, Reference("EditorWindowsSecondTab"), "EditorWindowsSecondTab"));
    EXPECT_TRUE(qGlEditorProbe(oSecond, {200, 60, 230, 153, 26}));
    EXPECT_TRUE(qGlEditorProbe(oSecond, {260, 10, 191, 191, 191}));

    // 3. Drag the key at 0.25 to the right in the ramp's key strip.
    int const iStripY = 114 + 5 + (66 - 10) - 10 + 4;
    int const iKeyX = 128 + 5 + int(0.25f * float(pRamp->GetClientWidth()));
    Mouse(qCInt2(iKeyX, iStripY), true);
    Mouse(qCInt2(iKeyX + 40, iStripY), true);
    Mouse(qCInt2(iKeyX + 40, iStripY), false);
    ASSERT_EQ(3u, pRamp->GetDisplayed().GetKeysCount());
    EXPECT_FALSE(pRamp->GetDisplayed().HasKeyAt(0.25f));
    qSTestImage const oDragged = DrawFrame();
    EXPECT_TRUE(qMatchesReferencePng(oDragged, Reference("EditorWindowsKeyDragged"), "EditorWindowsKeyDragged"));
    // The selected key's marker is red where the key now is.
    EXPECT_TRUE(qGlEditorProbe(oDragged, {iKeyX + 40, 114 + 5 + 66 - 10 - 11 + 2, 255, 0, 0}));
}

TEST_F(qCGlEditorWindowsTest, ColourPickerAtRedInThreeFrames)
{
    qCColorPickWindow* const pPicker = new qCColorPickWindow();
    m_pDesktop->AddChild(*pPicker);
    pPicker->SetInitialColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    for (qCTexture* p : {pPicker->m_pCursorTexture.Get(), pPicker->m_pFieldTexture.Get(),
                         pPicker->m_pMainSliderTexture.Get(), pPicker->m_pAlphaSliderTexture.Get()})
        Install(p);
    ASSERT_EQ(qCInt2(298, 478), pPicker->GetSize());
    char const* const aszNames[3] = {"ColorPickerTop", "ColorPickerMiddle", "ColorPickerBottom"};
    for (int i = 0; i < 3; ++i)
    {
        pPicker->_SetPosition(qCInt2(0, -180 * i));
        qSTestImage const oFrame = DrawFrame();
        EXPECT_TRUE(qMatchesReferencePng(oFrame, Reference(aszNames[i]), aszNames[i]));
        if (i == 0)
        {
            // Field: top left black (lightness 0), the right column at mid-height red.
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 2, 5 + 2, 0, 0, 0}));
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 250, 5 + 125, 248, 2, 2}));
            // The hue tick at the top (red's hue), the slider green a third down;
            // the alpha slider's top black.
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 262, 5, 0, 0, 0}));
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 262, 5 + 85, 0, 255, 0}));
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 280, 5 + 2, 0, 0, 0}));
        }
        if (i == 1)
        {
            // The current-colour swatch (red) beside the white one, rows 260..275.
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 48, 5 + 268 - 180, 255, 0, 0}));
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 16, 5 + 268 - 180, 255, 255, 255}));
        }
        if (i == 2)
        {
            // Palette: black and white at the ends of the greys, red first of the hues.
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 7, 5 + 396 + 7 - 360, 0, 0, 0}));
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 256 + 7, 5 + 396 + 7 - 360, 255, 255, 255}));
            EXPECT_TRUE(qGlEditorProbe(oFrame, {5 + 7, 5 + 412 + 7 - 360, 255, 0, 0}));
        }
    }
}
