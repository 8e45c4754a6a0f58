// A whole menu screen built from a description tree on the software
// rasteriser: a split-picture panel holding a title label (its show
// animation stopped half-way), three picture buttons, a clipped gauge, a
// scroll panel of ten rows skinned by a named scroll-bar style and a
// multi-choice. The tree is written with the text saver and read back, laid
// out at 640 by 360 to a dump compared exactly, and drawn against a reviewed
// PNG (at half size); the gauge's fills and the scroll thumb are probed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/q2dButtonDesc.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementClasses.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUIWindowMgr.h"

// Builds one options menu from element descriptions, draws it, and checks layout and pixels
// separately. SetUp makes the font, window manager and a 640 by 360 desktop. The test then saves
// and reloads a description tree, gives it generated textures, builds windows under the desktop
// and adjusts them as running menu code would. Dump records the resulting window tree as text, and
// the drawn frame is read back for the picture comparison and the probes. The tree must be
// destroyed before TearDown removes the desktop its windows hang from.
class qCGlUiMenuScreenTest : public qCGl2dModuleTest
{
protected:
    qCGlUiMenuScreenTest()
    {
        // Set in the constructor, so the values are in place before SetUp runs. They must agree
        // with the desktop size and with oRoot in the test, or probed pixels would not match
        // window coordinates.
        m_iFrameWidth = 640;
        m_iFrameHeight = 360;
    }
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        // Returning here leaves the manager and desktop null; TearDown tests the same condition
        // before it touches them.
        if (!HasContext())
            return;
        LoadSystemFont(m_oFont, m_oPage);
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pMgr->GetSkin()->SetFont(&m_oFont);
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(640, 360, true);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            // Pending 2D drawing goes out first, while the textures it may use are still
            // installed. The desktop then goes before its manager, and the font and module let go
            // of their pointers before the page texture is uninstalled.
            m_o2d.Flush2DTextureBuffer();
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
        }
        qCGl2dModuleTest::TearDown();
    }
    static qCTResourcePtr<qCTexture> Ptr(qCTexture& a_ro)
    {
        qCTResourcePtr<qCTexture> p;
        p._Set(&a_ro);
        return p;
    }
    // Four equal texels give the same colour wherever the texture is sampled, so the tint alone
    // decides what a probe should read.
    qCTexture& Plain(qCColor4u const& a_ro) { return Texture(2, 2, std::vector<qCColor4u>(4, a_ro)); }
    // Adds a child of the wanted description type and gives it a name and a rectangle. Position
    // and size are fractions of the parent unless the caller sets the absolute flags afterwards,
    // as the list rows do. The name matters: the test finds elements again by it after reloading.
    template <class T>
    static T& Child(qC2dElementDesc& a_roParent, char const* a_szName, float a_fX, float a_fY, float a_fW, float a_fH)
    {
        // The cast holds because the meta class passed in is that of T itself.
        T* const p = static_cast<T*>(a_roParent.NewChild(*qCTRegisterClass<T>::MetaClass()));
        p->m_sName = qCTString<char>(a_szName);
        p->m_oPos.m_fPosX = a_fX;
        p->m_oPos.m_fPosY = a_fY;
        p->m_fSizeX = a_fW;
        p->m_fSizeY = a_fH;
        return *p;
    }
    // Averages each 2 by 2 block per channel, alpha included. Adding 2 before dividing by 4 rounds
    // to nearest: 10, 11, 11, 11 sum to 43 and give 45 / 4 = 11. The largest case, 1022 / 4 = 255,
    // still fits a byte.
    static qSTestImage HalfSize(qSTestImage const& a_ro)
    {
        qSTestImage o = qSTestImage::Filled(a_ro.iWidth / 2, a_ro.iHeight / 2, 0, 0, 0, 0);
        for (int y = 0; y < o.iHeight; ++y)
            for (int x = 0; x < o.iWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    o.At(x, y)[c] = uint8_t((a_ro.At(2 * x, 2 * y)[c] + a_ro.At(2 * x + 1, 2 * y)[c] +
                                             a_ro.At(2 * x, 2 * y + 1)[c] + a_ro.At(2 * x + 1, 2 * y + 1)[c] + 2) / 4);
        return o;
    }
    // Depth first: identifier, class id, rectangle, title, alpha.
    static void Dump(qCUIWindow const& a_ro, std::string& a_rs, unsigned int a_uDepth = 0)
    {
        qCIntRect const& r = a_ro.m_Rect;
        char ac[256];
        std::snprintf(ac, sizeof(ac), "%s %u [%d %d %d %d] \"%s\" alpha %.2f\n", a_ro.m_sIdentifier.m_sz,
                      a_ro.GetClassId(), r.m_i2TopLeft.m_iX, r.m_i2TopLeft.m_iY, r.m_i2Size.m_iX, r.m_i2Size.m_iY,
                      a_ro.m_sTitle.m_sz, a_ro.m_fAlpha);
        a_rs += std::string(a_uDepth * 2, ' ') + ac;
        // Children follow in sibling order, so a changed order alters the dump even when every
        // rectangle stays the same.
        for (qCUIWindow* p = a_ro.GetFirstChild(); p; p = p->GetNextSibling())
            Dump(*p, a_rs, a_uDepth + 1);
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
};

TEST_F(qCGlUiMenuScreenTest, AMenuScreenBuildsFromItsDescriptionAsReviewed)
{
    // The tree, as the layout editor would store it.
    std::string sSaved;
    {
        qCUISplitPictureDesc oPanel;
        oPanel.m_sName = "PANEL";
        // A margin of 0.05 on each side of the root, about 32 by 18 pixels.
        oPanel.m_oPos.m_fPosX = oPanel.m_oPos.m_fPosY = 0.05f;
        oPanel.m_fSizeX = oPanel.m_fSizeY = 0.9f;
        oPanel.m_oStyle.m_i2Corner = qCInt2(4, 4);
        oPanel.m_oStyle.m_oCornerSize.m_fPosX = oPanel.m_oStyle.m_oCornerSize.m_fPosY = 0.025f;
        oPanel.m_oStyle.m_u2Repeat = qCUInt2(1, 1);
        oPanel.m_oStyle.m_cColor = qCColor(0.7f, 0.8f, 1.0f, 0.85f);

        qC2dLabelDesc& rTitle = Child<qC2dLabelDesc>(oPanel, "TITLE", 0.05f, 0.03f, 0.5f, 0.12f);
        rTitle.m_sText = "Options";
        rTitle.m_oTextStyle.m_fSize = 0.06f;
        rTitle.m_oTextStyle.m_cColor = qCColor(1.0f, 0.9f, 0.2f, 1.0f);
        rTitle.m_oTextStyle.m_uHAlign = 0;
        // Only a name is stored here; the animation called MenuPop is registered further down,
        // before Build.
        rTitle.m_sShowHideAnim = "MenuPop";
        char const* const aszButtons[] = {"PLAY", "LOAD", "QUIT"};
        char const* const aszTexts[] = {"Play", "Load", "Quit"};
        for (unsigned int u = 0; u < 3; ++u)
        {
            // Tops fall at 0.2, 0.35 and 0.5; with a height of 0.12 that leaves a gap of 0.03
            // between buttons.
            qC2dButtonDesc& r = Child<qC2dButtonDesc>(oPanel, aszButtons[u], 0.05f, 0.2f + 0.15f * float(u), 0.3f, 0.12f);
            r.m_sTempText = aszTexts[u];
            r.m_oTextColor = qColors::White;
            r.m_oPictureColor = u == 2 ? qCColor(1.0f, 0.6f, 0.6f, 1.0f) : qColors::White;
        }
        qCUIGaugeDesc& rGauge = Child<qCUIGaugeDesc>(oPanel, "HEALTH", 0.05f, 0.7f, 0.4f, 0.06f);
        rGauge.m_bClipped = true;
        rGauge.m_acColors[qEUIGaugeTexture::Back] = qCColor(0.3f, 0.3f, 0.3f, 1.0f);
        rGauge.m_acColors[qEUIGaugeTexture::Primary] = qColors::Red;
        rGauge.m_acColors[qEUIGaugeTexture::Secondary] = qCColor(1.0f, 0.6f, 0.0f, 1.0f);

        qCUIScrollPanelDesc& rList = Child<qCUIScrollPanelDesc>(oPanel, "LIST", 0.5f, 0.2f, 0.45f, 0.5f);
        rList.m_sStyleName = "MenuScroll";
        for (unsigned int u = 0; u < 10; ++u)
        {
            std::string const sName = "ROW" + std::to_string(u);
            // Rows in multiples of the root height: 30 pixels apart, 27 high.
            qC2dLabelDesc& r = Child<qC2dLabelDesc>(rList, sName.c_str(), 0.0f, float(u) / 12.0f, 0.35f, 0.075f);
            r.m_oPos.m_bAbsolute = true;
            r.m_bSizeAbsolute = true;
            r.m_sText = qCTString<char>(("Row " + std::to_string(u + 1)).c_str());
            r.m_oTextStyle.m_fSize = 0.05f;
            r.m_oTextStyle.m_uHAlign = 0;
            // Alternating colours make neighbouring rows differ, so a scroll offset wrong by one
            // row shows in the picture.
            r.m_oTextStyle.m_cColor = u % 2 ? qColors::White : qCColor(0.6f, 1.0f, 0.6f, 1.0f);
        }

        qC2dElementDesc& rChoice = Child<qC2dElementDesc>(oPanel, "DIFFICULTY", 0.05f, 0.85f, 0.4f, 0.1f);
        // The class id makes this plain element a multi-choice; the test later casts its
        // m_pElementClass to that type.
        rChoice.m_uElementClassId = qC2dMultiChoiceClass::c_uClassId;
        Child<qC2dButtonDesc>(rChoice, "ENUM_PREV", 0.0f, 0.0f, 0.15f, 1.0f).m_sTempText = "<";
        Child<qC2dButtonDesc>(rChoice, "ENUM_NEXT", 0.85f, 0.0f, 0.15f, 1.0f).m_sTempText = ">";
        qC2dLabelDesc& rValue = Child<qC2dLabelDesc>(rChoice, "VALUE", 0.2f, 0.0f, 0.6f, 1.0f);
        rValue.m_oTextStyle.m_fSize = 0.05f;
        // The text is all that outlives this block: the tree and every reference into it end here,
        // so what follows depends on what was saved and reloaded.
        sSaved = SaveText(oPanel);
    }
    qCUISplitPictureDesc oTree;
    ASSERT_TRUE(qUiLoadObject(sSaved, oTree, false));

    // The pictures, made here and given where the resources would have been loaded.
    std::vector<qCColor4u> vPanel(16 * 16), vSheet(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The edge is 4 texels wide on all sides, matching the style's corner of 4 by 4, and
            // surrounds a translucent 8 by 8 centre.
            bool const bEdge = x < 4 || y < 4 || x >= 12 || y >= 12;
            vPanel[size_t(y) * 16 + x] = bEdge ? qCColor4u(uint8_t(120 + x * 8), 200, 255, 255) : qCColor4u(20, 30, 70, 200);
        }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            vSheet[size_t(y) * 32 + x] = qCColor4u(uint8_t(40 + x * 6), uint8_t(60 + y * 8), 90, x < 24 ? 255 : 160);
    // Together with the gradients, one white texel at the top left makes a flipped or shifted
    // picture visible.
    vSheet[0] = qCColor4u(255, 255, 255, 255);
    oTree.m_oStyle.m_pTexture = Ptr(Texture(16, 16, vPanel));
    qCTexture& rSheet = Texture(32, 16, vSheet);
    // The search is recursive because the two ENUM buttons sit one level deeper, under DIFFICULTY.
    // Each name must belong to a button description, as the cast is unchecked.
    for (char const* sz : {"PLAY", "LOAD", "QUIT", "ENUM_PREV", "ENUM_NEXT"})
        static_cast<qC2dButtonDesc*>(oTree.FindChildRec(qCTStr<char>(sz)))->m_pPic = Ptr(rSheet);
    auto* const pGaugeDesc = static_cast<qCUIGaugeDesc*>(oTree.FindChildRec("HEALTH"_qs));
    pGaugeDesc->m_apTextures[qEUIGaugeTexture::Back] = Ptr(Plain(qCColor4u(255, 255, 255, 255)));
    pGaugeDesc->m_apTextures[qEUIGaugeTexture::Primary] = Ptr(Plain(qCColor4u(255, 255, 255, 255)));
    pGaugeDesc->m_apTextures[qEUIGaugeTexture::Secondary] = Ptr(Plain(qCColor4u(255, 255, 255, 255)));

    qCUISplitScrollBarStyle oScrollStyle;
    oScrollStyle.m_sName = "MenuScroll";
    oScrollStyle.m_oBarSize.m_fPosX = 0.05f;
    oScrollStyle.m_oBarSize.m_fPosY = 0.1f;
    oScrollStyle.m_apTextures[qSScrollBarTexture::ScrollBkg] = Ptr(Plain(qCColor4u(90, 90, 110, 255)));
    oScrollStyle.m_apTextures[qSScrollBarTexture::ScrollCursor] = Ptr(Plain(qCColor4u(0, 230, 230, 255)));
    // Style and animation are registered before Build under the names the tree carries.
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oScrollStyle);
    qC2dElementAnim oPop;
    oPop.m_sName = "MenuPop";
    oPop.m_oScaleAnim.SetOrInsertAt(0.0f, qCVec2(0.5f, 0.5f));
    oPop.m_oScaleAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 1.0f));
    oPop.m_oRotAnim.SetOrInsertAt(0.0f, 0.3f);
    oPop.m_oRotAnim.SetOrInsertAt(1.0f, 0.0f);
    qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(oPop);

    qCIntRect const oRoot(0, 0, 640, 360);
    // Build creates the windows reached below through m_pWindow; the second call gives them their
    // rectangles from the root.
    oTree.Build(*m_pDesktop);
    oTree.UpdateWindowsRectRec(oRoot);

    // What a menu's code does: the rows go into the scrolling layer, which
    // takes their height, then the sixth to eighth rows are brought into view.
    auto* const pList = static_cast<qCUIScrollPanel*>(oTree.FindChildRec("LIST"_qs)->m_pWindow);
    ASSERT_NE(nullptr, pList->GetScrollingLayer());
    qCUILayoutWindow& rLayer = *pList->GetScrollingLayer();
    rLayer.m_pLayouter = &qIUILayouter::Null;
    // The loop walks the descriptions, not the window siblings, so moving windows to another
    // parent does not disturb it.
    for (qC2dElementDesc* p : oTree.FindChildRec("LIST"_qs)->m_vpChildren)
        rLayer.AddChild(*p->m_pWindow);
    // The rows now have a different parent, so rectangles are worked out again before the layer
    // gets its height.
    oTree.UpdateWindowsRectRec(oRoot);
    // Ten rows 30 pixels apart make 300. The height is set before the scroll size is computed from
    // it.
    rLayer.SetSize(rLayer.GetWidth(), 300, true);
    pList->ComputeScrollSize();
    // The row with index 5 starts at 5 * 30 = 150, and the slot of index 7 ends at 8 * 30 = 240.
    pList->ViewScrollTopBottom(150, 240);

    auto* const pChoice = static_cast<qC2dMultiChoiceClass*>(oTree.FindChildRec("DIFFICULTY"_qs)->m_pElementClass);
    ASSERT_NE(nullptr, pChoice);
    for (char const* sz : {"Easy", "Normal", "Hard"})
        pChoice->AddChoice(qCTStr<char>(sz), 0);
    // Indices count from zero, so this selects Normal.
    pChoice->SetCurrentChoiceIndex(1);

    auto* const pGauge = static_cast<qCUIGauge*>(pGaugeDesc->m_pWindow);
    // The secondary value is larger, so a strip of its colour shows beyond the primary fill.
    pGauge->m_fPrimary = 0.6f;
    pGauge->m_fSecondary = 0.8f;
    // The title's show: its fade stopped half-way.
    qCUIWindow& rTitle = *oTree.FindChildRec("TITLE"_qs)->m_pWindow;
    rTitle.m_fAlpha = 0.5f * rTitle.m_fAlphaWhenVisible;
    rTitle._UpdateMatrixFromAnimation();

    std::string sDump;
    Dump(*m_pDesktop, sDump);
    std::string const sGolden = std::string(Q_TEST_SOURCE_DIR) + "/testdata/UiMenuScreen.txt";
    // An EXPECT, so a layout difference still lets the picture be compared in the same run.
    EXPECT_EQ(qReferenceText(sGolden, sDump), sDump) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = oRoot;
    m_pDesktop->DrawWithChildren(oDrawer);
    // The flush must come before ReadFrame, or drawing still waiting would be absent from the
    // image.
    m_o2d.Flush2DTextureBuffer();
    qSTestImage const oFrame = ReadFrame();
    // Reference images are kept at most 320 by 180: the frame is compared at
    // half size, each pixel the mean of four; the probes below read it whole.
    qSTestImage const oHalf = HalfSize(oFrame);
    std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/UiMenuScreen.png";
    EXPECT_TRUE(qMatchesReferencePng(oHalf, sReference, "UiMenuScreen"));

    auto const At = [&](int a_iX, int a_iY) { return &oFrame.vRgba[(size_t(a_iY) * oFrame.iWidth + a_iX) * 4]; };
    // Clipped fills: the primary ends at trunc(0.6 w), the secondary at trunc(0.8 w).
    qCInt2 const i2Gauge = pGauge->ComputeScreenPosition();
    int const w = pGauge->GetWidth(), y = i2Gauge.m_iY + pGauge->GetHeight() / 2;
    // For a width of 200, the primary covers columns 0 to 119, the secondary shows from 120 to
    // 159, and the back starts at 160.
    int const iPrimary = i2Gauge.m_iX + int(0.6f * float(w)), iSecondary = i2Gauge.m_iX + int(0.8f * float(w));
    EXPECT_GE(At(iPrimary - 1, y)[0], 250);
    EXPECT_LE(At(iPrimary - 1, y)[1], 5);
    // The secondary's green of 0.6 is 153 out of 255; the primary has none, so this pair of probes
    // fixes the boundary to one pixel.
    EXPECT_GE(At(iPrimary, y)[1], 140);
    EXPECT_LE(At(iPrimary, y)[1], 165);
    EXPECT_GE(At(iSecondary - 1, y)[1], 140);
    // The back's 0.3 is about 76, far from the 255 red of either fill.
    EXPECT_LE(At(iSecondary, y)[0], 90);
    EXPECT_GE(At(iSecondary, y)[0], 60);
    // The thumb is drawn where the bar says it is.
    qCUIScrollBar const& rBar = *pList->GetScrollBar();
    qCIntRect const oThumb = rBar.ComputeThumbRect();
    // Requires a thumb tall enough for its middle to lie clear of its ends.
    ASSERT_GT(oThumb.m_i2Size.m_iY, 4);
    qCInt2 const i2Bar = rBar.ComputeScreenPosition();
    // The thumb rectangle is relative to the bar, so the bar's screen position is added to reach
    // frame pixels.
    unsigned char const* const pThumb = At(i2Bar.m_iX + oThumb.m_i2TopLeft.m_iX + oThumb.m_i2Size.m_iX / 2,
                                           i2Bar.m_iY + oThumb.m_i2TopLeft.m_iY + oThumb.m_i2Size.m_iY / 2);
    // The cursor texture is (0, 230, 230) and the track (90, 90, 110), so these bounds cannot be
    // met by the track.
    EXPECT_LE(pThumb[0], 10);
    EXPECT_GE(pThumb[1], 220);
    EXPECT_GE(pThumb[2], 220);

    // The windows go first, then the animation and style they were built with. Both managers are
    // shared beyond this test, so the entries are taken out again while the local objects still
    // exist.
    oTree.Destroy(false);
    qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(oPop);
    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(oScrollStyle);
}
