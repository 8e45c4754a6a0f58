// The scroll-bar style and the scroll panel element: stored forms of every
// minor (edited from what the saver writes), bar sizes from the reference
// lengths, and what the built panel and its bar receive.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <limits>
#include <string>

namespace
{
std::string qScrollPanelDescMinor(std::string a_s, char const* a_szFrom, char const* a_szTo)
{
    // Changes the first match only. In a saved panel the outer (1.5) and the nested style's (1.3)
    // differ, so the pattern also picks which of the two headers is edited.
    size_t const u = a_s.find(a_szFrom);
    EXPECT_NE(u, std::string::npos) << a_szFrom;
    if (u != std::string::npos)
        a_s.replace(u, std::string(a_szFrom).size(), a_szTo);
    return a_s;
}

// Drops the last values of the outermost object (the newest, stored last).
std::string qScrollPanelDescDropLast(std::string a_s, unsigned int a_uCount)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
    {
        // A text ending in "b|=0\nf|=0.7\n}" loses "\nf|=0.7" and keeps its brace, so each round
        // removes the value that is last at that moment.
        size_t const uEnd = a_s.rfind("\n}");
        size_t const uStart = a_s.rfind('\n', uEnd - 1);
        a_s.erase(uStart, uEnd - uStart);
    }
    return a_s;
}

qCTResourcePtr<qCTexture> qScrollPanelDescTexture(unsigned int a_uIndex)
{
    // Static, so the textures outlive every pointer handed out. The index must be 0 to 2, and the
    // 8 by 32 size is what the split expectations further down are worked out from.
    static qCTexture s_aTextures[3];
    s_aTextures[a_uIndex]._SetDimensions(qCUInt2(8, 32));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_aTextures[a_uIndex]);
    return p;
}
} // namespace

TEST(qCUISplitScrollBarStyle, EveryMinorKeepsWhatItDoesNotStore)
{
    qCUISplitScrollBarStyle oSaved;
    // Each value set here differs from its default (direction 1, no split, factor 0, white, repeat
    // 1 by 1), so one lost on the way shows.
    oSaved.m_uDirection = 0;
    oSaved.m_bSplit = true;
    oSaved.m_fScrollFactor = 0.7f;
    oSaved.m_acColors[2] = qColors::Red;
    oSaved.m_au2Repeat[1] = qCUInt2(3, 4);
    std::string const sText = SaveText(oSaved);
    ASSERT_NE(sText.find("qCUISplitScrollBarStyle[262099201](1.3)"), std::string::npos);
    {
        qCUISplitScrollBarStyle oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oSaved), oBinary, true));
        for (qCUISplitScrollBarStyle* p : {&oText, &oBinary})
        {
            EXPECT_EQ(0u, p->m_uDirection);
            EXPECT_TRUE(p->m_bSplit);
            EXPECT_EQ(0.7f, p->m_fScrollFactor);
            EXPECT_EQ(qColors::Red, p->m_acColors[2]);
            EXPECT_EQ(qCUInt2(3, 4), p->m_au2Repeat[1]);
            // Saving the loaded object again compares all stored values at once, including those
            // without a check of their own.
            EXPECT_EQ(sText, SaveText(*p));
        }
    }
    {
        qCUISplitScrollBarStyle o;
        // Minor 2 ends before the scroll factor, so one value goes and the factor is left at its
        // default of 0.
        ASSERT_TRUE(qUiLoadObject(qScrollPanelDescDropLast(qScrollPanelDescMinor(sText, "(1.3)", "(1.2)"), 1), o, false));
        EXPECT_EQ(0.0f, o.m_fScrollFactor);
        EXPECT_TRUE(o.m_bSplit);
        EXPECT_EQ(0u, o.m_uDirection);
    }
    {
        qCUISplitScrollBarStyle o;
        // Minor 1 also lacks the split flag, so two values go. The colours are stored earlier and
        // still have to arrive.
        ASSERT_TRUE(qUiLoadObject(qScrollPanelDescDropLast(qScrollPanelDescMinor(sText, "(1.3)", "(1.1)"), 2), o, false));
        EXPECT_EQ(0.0f, o.m_fScrollFactor);
        EXPECT_FALSE(o.m_bSplit);
        EXPECT_EQ(qColors::Red, o.m_acColors[2]);
    }
    {
        // Minor 0: a reference, an i32 pair, two coordinates, a float, a u32
        // pair, a colour, an i32 and a bool, all read and dropped.
        std::string s = qScrollPanelDescMinor(sText, "(1.3)", "(1.0)");
        // Keeps the header and the opening brace and replaces the whole body with a handwritten
        // one.
        size_t const uBody = s.find("{\n") + 2;
        s = s.substr(0, uBody) +
            "s|=ui\ns|=Ui/Old.png\ni|=4\ni|=5\nb|=1\nb|=1\nf|=2\nf|=3\nb|=0\nb|=1\nf|=4\nf|=5\nf|=6\nu|=7\nu|=8\n"
            "f|r=0\nf|g=0\nf|b=0\nf|a=0\ni|=0\nb|=1\n}\n";
        qCUISplitScrollBarStyle o;
        ASSERT_TRUE(qUiLoadObject(s, o, false));
        // The old body holds values unlike the defaults, such as 2 and 3 in its first coordinate
        // and a path in its reference. Any of them reaching a member would break one of these
        // checks.
        EXPECT_EQ(1u, o.m_uDirection);
        EXPECT_TRUE(o.m_arrTextures[0].IsEmpty());
        EXPECT_EQ(1.0f, o.m_oBarSize.m_fPosX);
        EXPECT_EQ(qColors::White, o.m_acColors[0]);
        EXPECT_EQ(qCUInt2(1, 1), o.m_au2Repeat[0]);
        EXPECT_EQ(qCInt2(1, 1), o.m_ai2Corner[0]);
    }
}

TEST(qCUIScrollPanelDesc, MinorFourValuesWinOverTheNestedStyle)
{
    qCUIScrollPanelDesc oSaved;
    oSaved.m_oStyle.m_uDirection = 0;                      // the nested style says horizontal
    oSaved.m_oStyle.m_fScrollFactor = 0.25f;
    oSaved.m_sStyleName = "Named";
    std::string const sText = SaveText(oSaved);
    ASSERT_NE(sText.find("qCUIScrollPanelDesc[12617668](1.5)"), std::string::npos);
    {
        qCUIScrollPanelDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oSaved), oBinary, true));
        for (qCUIScrollPanelDesc* p : {&oText, &oBinary})
        {
            EXPECT_EQ(0u, p->m_oStyle.m_uDirection);
            EXPECT_EQ(0.25f, p->m_oStyle.m_fScrollFactor);
            EXPECT_EQ("Named"_qs, p->m_sStyleName);
        }
    }
    // The older values go in front of the nested style's header line.
    std::string const sOld = "u|Array.Length=3\ns|=ui\ns|=Ui/Track.png\ns|=\ns|=\ns|=\ns|=\ni|=1\n"
                             "b|=0\nb|=1\nf|=0.05\nf|=0.1\nb|=1\nb|=0\n";
    // The values each minor adds between the older block and the nested style, carried on from one
    // entry to the next. Minor 4 repeats minor 3 because its own addition, the name, comes after
    // the style.
    std::string const sByMinor[] = {"", "b|=1\nf|=9\n", "b|=1\nf|=9\nb|=1\n", "b|=1\nf|=9\nb|=1\nb|=1\n",
                                    "b|=1\nf|=9\nb|=1\nb|=1\n"};
    // The 12 skips "Object=C0\n{\n", the opening of the outer object, so the next lone brace opens
    // the nested style. The line above that brace is the style's header, where the older values
    // are put in.
    size_t const uNested = sText.find("\n{\n", sText.find("Object=C0\n{\n") + 12);
    ASSERT_NE(uNested, std::string::npos);
    size_t const uHeader = sText.rfind('\n', uNested - 1) + 1;
    for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        std::string s = sText.substr(0, uHeader) + sOld + sByMinor[uMinor];
        if (uMinor >= 3)
            s += sText.substr(uHeader);                    // the nested style and, at 4, the name
        else
            s += "}\n";
        // The text copied from the newest form ends with the style name, which minor 3 does not
        // have yet.
        if (uMinor == 3)
            s = qScrollPanelDescDropLast(s, 1);
        // The loop number becomes the digit of the minor, so 3 turns "(1.5)<" into "(1.3)<" in the
        // outer header.
        s = qScrollPanelDescMinor(s, "(1.5)<", (std::string("(1.") + char('0' + uMinor) + ")<").c_str());
        qCUIScrollPanelDesc o;
        ASSERT_TRUE(qUiLoadObject(s, o, false)) << s;
        EXPECT_EQ(1u, o.m_oStyle.m_uDirection) << "the value read before the style";
        EXPECT_EQ("Ui/Track.png"_qs, o.m_oStyle.m_arrTextures[0].m_sStreamId);
        EXPECT_TRUE(o.m_oStyle.m_oBarSize.m_bAbsolute);
        EXPECT_EQ(0.05f, o.m_oStyle.m_oBarSize.m_fPosX);
        EXPECT_TRUE(o.m_oStyle.m_bScrollAtEnd);
        // Below minor 3 no style is nested, so the factor stays at its default of 0. From 3 on it
        // comes from the nested style, as the older values have none to put over it.
        EXPECT_EQ(uMinor >= 3 ? 0.25f : 0.0f, o.m_oStyle.m_fScrollFactor) << "the nested style's own";
        EXPECT_EQ(uMinor == 4 ? "Named"_qs : ""_qs, o.m_sStyleName);
    }
}

TEST(qCUIScrollPanelDesc, BarSizesFromTheReferenceLength)
{
    // Expected sizes are fraction times reference length: 0.05 of 400 is 20, of 300 is 15, of 1080
    // is 54. For a height of 201, 2.5125 rounds to 3 and exactly 100.5 gives 100. The last row has
    // a product far beyond an int, which is held at 1073741824, or 2 to the power 30.
    struct qSCase
    {
        char const* m_szName;
        uint32_t m_uDirection;
        bool m_bAbsolute;
        float m_fX, m_fY;
        qCInt2 m_i2Panel;
        unsigned int m_uThickness, m_uStep;
    } const aCases[] = {
        {"relative vertical: the panel's height", 1, false, 0.05f, 0.1f, qCInt2(300, 400), 20, 40},
        {"relative horizontal: the panel's width", 0, false, 0.05f, 0.1f, qCInt2(300, 400), 15, 30},
        {"absolute: the root's height", 1, true, 0.05f, 0.1f, qCInt2(300, 400), 54, 108},
        {"absolute whatever the panel", 0, true, 0.05f, 0.1f, qCInt2(7, 9), 54, 108},
        {"rounded as layouts round", 1, false, 0.0125f, 0.5f, qCInt2(300, 201), 3, 100},
        {"negative: none", 1, false, -0.05f, -1.0f, qCInt2(300, 400), 0, 0},
        {"not a number: none", 1, false, std::numeric_limits<float>::quiet_NaN(), 1e30f, qCInt2(300, 400), 0, 1073741824},
    };
    for (qSCase const& c : aCases)
    {
        qCUISplitScrollBarStyle o;
        o.m_uDirection = c.m_uDirection;
        o.m_oBarSize.m_bAbsolute = c.m_bAbsolute;
        o.m_oBarSize.m_fPosX = c.m_fX;
        o.m_oBarSize.m_fPosY = c.m_fY;
        // Both start at 7, which no case expects, so an output that was never written shows.
        unsigned int uThickness = 7, uStep = 7;
        qCUIScrollPanelDesc::ComputeBarSizes(o, qCIntRect(0, 0, 1920, 1080), c.m_i2Panel, uThickness, uStep);
        EXPECT_EQ(c.m_uThickness, uThickness) << c.m_szName;
        EXPECT_EQ(c.m_uStep, uStep) << c.m_szName;
    }
}

namespace
{
class qCScrollPanelDescTest : public qCUiTest
{
public:
    // Sets the desktop to the same size as the root rectangle that the tests pass to the layout.
    qCScrollPanelDescTest() { m_pDesktop->SetSize(1920, 1080, true); }
    ~qCScrollPanelDescTest() override
    {
        for (qI2dElementStyle const* p : m_vpRegistered)
            qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(*p);
    }
    std::vector<qI2dElementStyle const*> m_vpRegistered;
};
} // namespace

TEST_F(qCScrollPanelDescTest, BuildsSizesAndSkinsThePanelFromTheCurrentStyle)
{
    qCUIScrollPanelDesc oDesc;                             // 960 by 540 in the 1920 by 1080 root
    qCUISplitScrollBarStyle& o = oDesc.m_oStyle;
    o.m_oBarSize.m_fPosX = 0.05f;
    o.m_oBarSize.m_fPosY = 0.1f;
    o.m_bSplit = true;
    o.m_fScrollFactor = 0.5f;
    o.m_bScrollAtEnd = true;
    o.m_bFixedCursorSize = true;
    o.m_bCursorSizeFlag = true;
    o.m_fCursorSize = 30.0f;
    // Only the thumb, index 1, gets a look of its own, so its values also show that the index is
    // carried through to the bar.
    o.m_aoCornerSize[1].m_fPosX = o.m_aoCornerSize[1].m_fPosY = 0.01f;
    o.m_ai2Corner[1] = qCInt2(2, 3);
    o.m_au2Repeat[1] = qCUInt2(0, 2);
    o.m_acColors[1] = qColors::Red;
    o.m_apTextures[1] = qScrollPanelDescTexture(1);        // the thumb alone is loaded
    oDesc.Build(*m_pDesktop);
    oDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 1920, 1080));
    auto* const pPanel = dynamic_cast<qCUIScrollPanel*>(oDesc.m_pWindow);
    ASSERT_NE(nullptr, pPanel);
    EXPECT_EQ(qCInt2(960, 540), pPanel->GetSize());
    // The panel is vertical by default and its size relative, so both come from the height of 540:
    // 0.05 gives 27 and 0.1 gives 54.
    EXPECT_EQ(27u, pPanel->m_uBarThickness);
    EXPECT_EQ(54u, pPanel->m_uWheelStep);
    EXPECT_EQ(0.5f, pPanel->m_fScrollSpeed);
    EXPECT_TRUE(pPanel->m_bAnchoredToEnd);
    EXPECT_TRUE(pPanel->m_bFixedCursorSize && pPanel->m_bCursorSizeInPixels);
    EXPECT_EQ(30.0f, pPanel->m_fCursorSize);
    qCUIScrollBar const& rBar = *pPanel->GetScrollBar();
    // The bar takes the last 27 of the 960 pixels, so it starts at 933 and runs the full height.
    EXPECT_EQ(qCIntRect(933, 0, 27, 540), rBar.m_Rect);   // along the right edge
    EXPECT_TRUE(rBar.m_bSplit);
    EXPECT_EQ(nullptr, rBar.m_apTextures[0].Get());        // not loaded: not handed over
    EXPECT_EQ(nullptr, rBar.m_apTextures[2].Get());
    EXPECT_EQ(o.m_apTextures[1].Get(), rBar.m_apTextures[1].Get());
    EXPECT_EQ(qCInt2(2, 3), rBar.m_ai2Split1[1]);
    // The second cut is what the first leaves of the 8 by 32 texture: 8 - 2 and 32 - 3.
    EXPECT_EQ(qCInt2(6, 29), rBar.m_ai2Split2[1]);
    EXPECT_EQ(qCInt2(19, 11), rBar.m_ai2Corner[1]);       // 0.01 of the root: 19.2 and 10.8
    EXPECT_EQ(qCUInt2(0, 2), rBar.m_au2Repeat[1]);
    EXPECT_EQ(qColors::Red, rBar.m_acColors[1]);
    // Stored corners outside the texture are held to it, not carried into the second cut.
    o.m_ai2Corner[1] = qCInt2(std::numeric_limits<int>::min(), 40);
    // Another layout pass is enough, since it reads the style again. The window is not rebuilt, so
    // rBar still refers to the same bar.
    oDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 1920, 1080));
    // The lowest int is raised to 0 and 40 is lowered to the height of 32, which leaves 8 and 0
    // for the second cut.
    EXPECT_EQ(qCInt2(0, 32), rBar.m_ai2Split1[1]);
    EXPECT_EQ(qCInt2(8, 0), rBar.m_ai2Split2[1]);
    oDesc.Destroy(false);
    o.m_apTextures[1]._Set(nullptr);
}

TEST_F(qCScrollPanelDescTest, ANamedStyleWinsAndAnUnknownNameFallsBack)
{
    qCUISplitScrollBarStyle oNamed;
    oNamed.m_sName = "Menu";
    oNamed.m_uDirection = 0;
    oNamed.m_oBarSize.m_fPosX = 0.1f;
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oNamed);
    m_vpRegistered.push_back(&oNamed);
    qCUIScrollPanelDesc oDesc;
    oDesc.m_sStyleName = "Menu";
    // Comparing addresses shows that the registered object itself is returned and not a copy.
    EXPECT_EQ(&oNamed, &oDesc.GetCurrentSplitScrollBarStyle());
    oDesc.Build(*m_pDesktop);
    oDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 1920, 1080));
    auto* const pPanel = dynamic_cast<qCUIScrollPanel*>(oDesc.m_pWindow);
    ASSERT_NE(nullptr, pPanel);
    // The named style is horizontal, so the thickness is 0.1 of the width: 96 pixels, starting at
    // 540 - 96 = 444.
    EXPECT_EQ(qCIntRect(0, 444, 960, 96), pPanel->GetScrollBar()->m_Rect);   // 0.1 of the width, at the bottom
    oDesc.Destroy(false);
    oDesc.m_sStyleName = "Nobody";
    EXPECT_EQ(&oDesc.m_oStyle, &oDesc.GetCurrentSplitScrollBarStyle());
}

TEST(qCUIScrollPanelDesc, ThePreviewOutlinesTheBar)
{
    qCUIScrollPanelDesc oDesc;
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    // The default vertical direction takes the thickness from the element's height, and 0.1 of 100
    // is 10 pixels.
    oDesc.m_oStyle.m_oBarSize.m_fPosX = 0.1f;
    qCRecordingImRenderer oRenderer;
    // Parent at (100, 50) 400x200: the element runs (100, 50) to (300, 150), a 10-pixel bar.
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    // The outline arrives as four separate lines. The first starts at the bar's top left, 290 by
    // 50 pixels, drawn at (5.8, -1); the second ends at its bottom right, 300 by 150, drawn at (6,
    // -3).
    ASSERT_EQ(4u, oRenderer.m_vDrawn.size()) << oRenderer.Log();
    EXPECT_NEAR(5.8f, oRenderer.m_vDrawn[0].m_vPoints[0].m_fX, 1e-5f);
    EXPECT_NEAR(-1.0f, oRenderer.m_vDrawn[0].m_vPoints[0].m_fY, 1e-5f);
    EXPECT_NEAR(6.0f, oRenderer.m_vDrawn[1].m_vPoints[1].m_fX, 1e-5f);
    EXPECT_NEAR(-3.0f, oRenderer.m_vDrawn[1].m_vPoints[1].m_fY, 1e-5f);
    EXPECT_EQ(qColors::Green, oRenderer.m_vDrawn[0].m_oOptions.m_cColor);
}
