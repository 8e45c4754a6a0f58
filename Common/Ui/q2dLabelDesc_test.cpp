// Label and picture descriptions: hand-written fixtures at every minor, text
// and binary round trips, style lookup and fallback, the zoom and size a
// layout gives a label, picture texture coordinates and aspect ratios, and
// the previews both draw in the editor.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <cstring>
#include <limits>

namespace
{
// The base description at minor 11: position and size 0.5, named "n".
std::string const c_sLabelDescBase =
    "b|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nf|=0\nf|=0\ns|=n\nb|=1\nb|=0\nf|=0\n"
    "s|=\nf|=0\nu|=0\n// typeof(_qCVector)\nu|Vector.Length=0\ns|=\n";
// Goes in front of the raw text in each label body, since the sentence is read before the text at
// every minor.
std::string const c_sNoSentence = "u|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=\n";

// Builds a whole text save around one label. The base class stays at 1.11 whatever the label's own
// minor, so c_sLabelDescBase fits every fixture and only the part after it varies.
std::string LabelFixture(char const* a_szMinor, std::string const& a_sBody, bool a_bStyleClass)
{
    // Minor 4 stores the style as a nested object that names its class by index, so "=C3" in a
    // body needs the Class3 row from here. Older minors have the values inline and no such rows.
    std::string const sStyle = a_bStyleClass ? "*Class3=qCTextStyle[184037338](1.0)<[12668469]\n"
                                               "*Class4=qI2dElementStyle[12668469](1.0)<[1941868]\n"
                                             : "";
    // The class count must agree with the rows that follow: Class0 to Class2 make 3, and the two
    // style rows bring it to 5.
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=") + (a_bStyleClass ? "5" : "3") +
           "\n*Class0=qC2dLabelDesc[126637338](1." + a_szMinor +
           ")<[126437069]\n*Class1=qC2dElementDesc[126437069](1.11)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n" +
           sStyle + "*Objects=0\nObject=C0\n{\n" + c_sLabelDescBase + a_sBody + "}\n";
}

// The picture counterpart of LabelFixture. The cooked flag is a parameter because it decides
// whether loading keeps the stored aspect ratio or takes the texture's.
std::string PictureFixture(char const* a_szMinor, std::string const& a_sBody, bool a_bCooked)
{
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n") + (a_bCooked ? "//FLAGS=1\n//FLAG:Cooked=1\n" : "//FLAGS=0\n") +
           "*Classes=3\n*Class0=qC2dPictureDesc[126637343](1." + a_szMinor +
           ")<[126437069]\n*Class1=qC2dElementDesc[126437069](1.11)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
           "*Objects=0\nObject=C0\n{\n" + c_sLabelDescBase + a_sBody + "}\n";
}

// Text "Hi", colour (0.25, 0.5, 0.75, 1), size 0.05, font ui/Fonts/Title.fnt.
std::string const c_sInlineHead = c_sNoSentence + "s|=ui\ns|=Fonts/Title.fnt\ns|=Hi\nf|=0.25\nf|=0.5\nf|=0.75\nf|=1\nf|=0.05\n";

// Sizes in the tests are shares of this root: a height of 0.1 is 108 pixels, and a line of 1/72 is
// 15.
qCIntRect const c_oLabelDescRoot(0, 0, 1920, 1080);

// Gives the renderer a default font and the desktop the size of c_oLabelDescRoot, so that styles
// without a font of their own can still be measured and laid out.
class qCLabelDescTest : public qCUiTest
{
public:
    qCLabelDescTest()
    {
        m_oRender.m_pDefaultFont._Set(&m_oFont);
        m_pDesktop->SetSize(1920, 1080, true);
    }
    // Clears the default font while the font object it points to still exists, so the renderer is
    // not left with a dangling pointer.
    ~qCLabelDescTest() override { m_oRender.m_pDefaultFont._Set(nullptr); }

    // Builds the label and runs one layout, which is what sets the zoom and the final size. The
    // reference belongs to this build only: tests call Destroy before building the same
    // description again and then take the new reference.
    qCUILabel& Build(qC2dLabelDesc& a_roDesc)
    {
        a_roDesc.Build(*m_pDesktop);
        a_roDesc.UpdateWindowsRectRec(c_oLabelDescRoot);
        return *static_cast<qCUILabel*>(a_roDesc.m_pWindow);
    }
};
} // namespace

// Loads the inline layouts of minors 0 to 3, then saves each one and reads it back, so that moving
// to the nested form at minor 4 is shown to lose nothing.
TEST(qC2dLabelDesc, InlineStylesOfEveryMinorFillItsOwnStyle)
{
    struct
    {
        char const* m_szMinor;
        // What the minor adds after the shared head: nothing at 0, the two alignments at 1, and
        // the justify flag after them from 2 on.
        std::string m_sTail;
        // Minor 0 stores no alignment, so its row expects 1 for both. The 3 and 7 of the last row
        // must come through unclamped, because values are made fit for drawing only when they are
        // drawn.
        uint32_t m_uH, m_uV;
        bool m_bJustify;
    } const aCases[] = {
        {"0", "", 1, 1, false},
        {"1", "u|=2\nu|=0\n", 2, 0, false},
        {"2", "u|=0\nu|=2\nb|=1\n", 0, 2, true},
        {"3", "u|=3\nu|=7\nb|=1\n", 3, 7, true},            // kept as read
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor);
        qC2dLabelDesc oDesc;
        // Set before the load to show that an inline minor, which has no style name in the file,
        // clears the old one. A name left over could make GetCurrentTextStyle pick a registered
        // style over the one just loaded.
        oDesc.m_sTextStyleName = "stale"_qs;
        ASSERT_TRUE(qUiLoadObject(LabelFixture(c.m_szMinor, c_sInlineHead + c.m_sTail, false), oDesc, false));
        qCTextStyle const& r = oDesc.m_oTextStyle;
        EXPECT_EQ(oDesc.m_sText, "Hi"_qs);
        EXPECT_EQ(r.m_rrFont.m_sStreamId, "Fonts/Title.fnt"_qs);
        EXPECT_EQ(r.m_cColor, qCColor(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(r.m_fSize, 0.05f);
        EXPECT_EQ(r.m_uHAlign, c.m_uH);
        EXPECT_EQ(r.m_uVAlign, c.m_uV);
        EXPECT_EQ(r.m_bJustify, c.m_bJustify);
        EXPECT_EQ(oDesc.m_sTextStyleName.GetLength(), 0u);
        EXPECT_EQ(&oDesc.GetCurrentTextStyle(), &oDesc.m_oTextStyle);

        // Saved at minor 4, through text and binary, and read back the same.
        std::string const sText = SaveText(oDesc);
        EXPECT_NE(sText.find("qC2dLabelDesc[126637338](1.4)"), std::string::npos);
        // Comparing complete text saves covers every stored field at once, including those not
        // checked by name above.
        qC2dLabelDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oDesc), oBinary, true));
        EXPECT_EQ(SaveText(oText), sText);
        EXPECT_EQ(SaveText(oBinary), sText);
        EXPECT_EQ(oText.m_oTextStyle.m_uHAlign, c.m_uH);
    }
    // Any cut fails the object.
    std::string const sFull = LabelFixture("2", c_sInlineHead + "u|=0\nu|=2\nb|=1\n", false);
    qC2dLabelDesc oCut;
    // The cut drops the final justify flag and closes the object again. The brace in the search
    // string matters: the base part also holds a "b|=1", but only the last one is followed by a
    // closing brace. A missing value must fail the load, not fall back to a default.
    EXPECT_FALSE(qUiLoadObject(sFull.substr(0, sFull.find("b|=1\n}")) + "}\n", oCut, false));
}

// Reads a file already at the current minor, where the style is an object of its own and the style
// name follows it.
TEST(qC2dLabelDesc, MinorFourReadsTheNestedStyleAndName)
{
    // The alignments come last inside the nested object, horizontal before vertical, whereas the
    // inline minors put the justify flag after them. The size is spelled 0.100000001 because that
    // is 0.1 as a float in nine digits, and the save must match it to the character.
    std::string const sFile = LabelFixture("4", c_sNoSentence + "s|=Hello\n=C3\n{\ns|=\ns|=\nf|=1\nf|=0\nf|=0\nf|=1\n"
                                                               "f|=0.100000001\nb|=1\nu|=2\nu|=0\n}\ns|=Title\n",
                                           true);
    qC2dLabelDesc oDesc;
    ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false));
    EXPECT_EQ(oDesc.m_sText, "Hello"_qs);
    EXPECT_EQ(oDesc.m_oTextStyle.m_cColor, qColors::Red);
    EXPECT_EQ(oDesc.m_oTextStyle.m_uHAlign, 2u);
    EXPECT_EQ(oDesc.m_sTextStyleName, "Title"_qs);
    // Holds only while the class rows, the field order and the number format of the saver all
    // match the fixture, so a change to any of them shows up here.
    EXPECT_EQ(SaveText(oDesc), sFile);
}

// The same description is built twice, once with "Title" registered and once without, to show that
// the style is looked up at each build and not stored into the description.
TEST_F(qCLabelDescTest, ARegisteredStyleWinsAndItsOwnReturnsAfterUnregistration)
{
    qC2dLabelDesc oDesc;
    oDesc.m_sText = "Hi"_qs;
    oDesc.m_sTextStyleName = "Title"_qs;
    oDesc.m_oTextStyle.m_cColor = qColors::Green;
    oDesc.m_oTextStyle.m_uHAlign = 3;                      // not an alignment: drawn as 0
    qCTextStyle oTitle;
    oTitle.m_sName = "Title"_qs;
    oTitle.m_cColor = qColors::Red;
    oTitle.m_uHAlign = 2;
    oTitle.m_uVAlign = 9;
    // From here the name "Title" resolves to oTitle. It has to be unregistered before the test
    // ends, or later lookups of that name would still find it.
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oTitle);
    qCUILabel* pLabel = &Build(oDesc);
    // Build casts the window without a check, so its class id is compared before the label's
    // members are read.
    EXPECT_EQ(pLabel->GetClassId(), 5765u);
    EXPECT_EQ(pLabel->m_cTextColor, qColors::Red);
    EXPECT_EQ(pLabel->GetTextHAlign(), qEGfxAlign::Right);
    // The registered style asks for 9, which is no alignment, so it is drawn as 0. Left is that
    // value on the vertical axis too, as both axes share one enumeration.
    EXPECT_EQ(pLabel->GetTextVAlign(), qEGfxAlign::Left);
    EXPECT_FALSE(pLabel->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_FALSE(pLabel->HasFlag(qCUIWindow::c_uFlagFocusOnClick));
    EXPECT_TRUE(pLabel->HasFlag(qCUIWindow::c_uFlagReceiveMouse));   // the label's own default
    oDesc.Destroy(false);

    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(oTitle);
    pLabel = &Build(oDesc);
    EXPECT_EQ(pLabel->m_cTextColor, qColors::Green);
    EXPECT_EQ(pLabel->GetTextHAlign(), qEGfxAlign::Left);
    EXPECT_EQ(oDesc.m_oTextStyle.m_uHAlign, 3u);           // kept, and saved back as read
    // The nested object ends with the horizontal 3 as it was set and the vertical default 1. Had
    // the layout written its corrected 0 back into the style, the search would fail.
    EXPECT_NE(SaveText(oDesc).find("u|=3\nu|=1\n}"), std::string::npos);
    oDesc.Destroy(false);
}

// One line is the style's size times the root height: 1080 / 72 = 15 pixels
// from a 30-pixel font is zoom 0.5. A text of 200 x 50 at zoom 1 is 4 wide
// for 1 high, so a height of 0.1 x 1080 = 108 gives a width of 432.
TEST_F(qCLabelDescTest, LayoutSetsTheZoomFromTheStyleAndTheWidthFromTheText)
{
    // The test font takes an advance per character and a line height: 8 and 30 pixels here.
    qCTestFont oFont30(8.0f, 30);
    m_oRender.m_pDefaultFont._Set(&oFont30);
    qC2dLabelDesc oDesc;
    oDesc.m_sText = "0123456789"_qs;
    oDesc.m_oTextStyle.m_bJustify = true;
    qCUILabel& rLabel = Build(oDesc);
    EXPECT_FLOAT_EQ(rLabel.GetTextZoom(), 0.5f);
    EXPECT_TRUE(rLabel.m_bJustify);
    oDesc.Destroy(false);

    qCTestFont oFont50(8.0f, 50);
    m_oRender.m_pDefaultFont._Set(&oFont50);
    oDesc.m_sText = "0123456789012345678901234"_qs;   // 25 x 8 = 200 wide
    // With X at 0 the layout takes the width from the height and GetDefaultAspectRatio, so the
    // size depends on the text.
    oDesc.m_fSizeX = 0.0f;
    oDesc.m_fSizeY = 0.1f;
    EXPECT_FLOAT_EQ(oDesc.GetDefaultAspectRatio(), 4.0f);
    qCUILabel& rWide = Build(oDesc);
    EXPECT_EQ(rWide.GetSize(), qCInt2(432, 108));

    // A line height outside (0.01, 1000) or a zoom that is not a number
    // leaves the zoom alone.
    rWide.SetTextZoom(2.0f);
    // A line height of exactly 1000 lies on the open upper bound and is therefore excluded. The
    // zoom of 2 set just before is a value the layout would not produce, so finding it again
    // proves it was left alone.
    qCTestFont oTall(8.0f, 1000);
    m_oRender.m_pDefaultFont._Set(&oTall);
    oDesc.UpdateWindowsRectRec(c_oLabelDescRoot);
    EXPECT_EQ(rWide.GetTextZoom(), 2.0f);
    // The usable font comes back first, so that the NaN size is the only reason left for the zoom
    // to stay as it is.
    m_oRender.m_pDefaultFont._Set(&oFont50);
    oDesc.m_oTextStyle.m_fSize = std::numeric_limits<float>::quiet_NaN();
    oDesc.UpdateWindowsRectRec(c_oLabelDescRoot);
    EXPECT_EQ(rWide.GetTextZoom(), 2.0f);
    oDesc.Destroy(false);
    // The fonts of this test are locals, so the renderer must point at the fixture's font again
    // before they go out of scope.
    m_oRender.m_pDefaultFont._Set(&m_oFont);
}

// Calls the handler directly with each kind of event, before and after the label is built, so no
// real language reload is needed.
TEST_F(qCLabelDescTest, ALanguageReloadRetitlesTheBuiltLabel)
{
    qC2dLabelDesc oDesc;
    oDesc.m_sText = "Before"_qs;
    qCRscEvent oEvent;
    oEvent.m_uKind = qCRscEvent::Reloaded;
    oDesc._OnLanguageReloaded(oEvent);                    // not built: nothing
    qCUILabel& rLabel = Build(oDesc);
    oDesc.m_sText = "After"_qs;
    // Reloading announces the change and Reloaded completes it. Acting on the first could fetch a
    // text that is about to be replaced, so the title must still be the old one.
    oEvent.m_uKind = qCRscEvent::Reloading;
    oDesc._OnLanguageReloaded(oEvent);
    EXPECT_EQ(rLabel.m_sTitle, "Before"_qs);
    oEvent.m_uKind = qCRscEvent::Reloaded;
    oDesc._OnLanguageReloaded(oEvent);
    EXPECT_EQ(rLabel.m_sTitle, "After"_qs);
    qCTString<char> sShort;
    // Without a name of its own, the description is listed under its text.
    oDesc.m_sName.Clear();
    oDesc.BuildShortName(sShort);
    EXPECT_EQ(sShort, "After"_qs);
    oDesc.Destroy(false);
}

// The recorder with the resource a text box's reference form names.
class qCResourceRecordingImRenderer : public qCRecordingImRenderer
{
public:
    using qCRecordingImRenderer::Draw3dTextInBox;
    // Lets the base record the call first, because that appends the entry whose font is then
    // filled in through back(). The using declaration above keeps the base's other overloads
    // visible, which this override would otherwise hide.
    void Draw3dTextInBox(qCTStr<char> const& a_rs, qCVec3 const& a_vMin, qCVec3 const& a_vMax, qEGfxAlign::Type a_eH,
                         qEGfxAlign::Type a_eV, bool a_bFlag, qCTResourcePtr<qCFont> const& a_rpFont, float a_fSize,
                         bool a_bNoWrap, qCImDrawOpt const& a_o) const override
    {
        qCRecordingImRenderer::Draw3dTextInBox(a_rs, a_vMin, a_vMax, a_eH, a_eV, a_bFlag, a_rpFont, a_fSize, a_bNoWrap, a_o);
        m_vDrawn.back().m_pFont = a_rpFont.m_pObject;
    }
};

// The editor's preview: parent at (100, 50) 400x200 on a 1080-pixel root, so
// the element's half of it runs x 2..6, y -1..-3 in world units. One line is
// the style's share of the root: 1080 / 72 = 15 pixels from a 16-pixel font
// is zoom 0.9375, a world size of 0.01875.
TEST_F(qCLabelDescTest, ThePreviewDrawsTheTextInItsRectangleInTheCurrentStyle)
{
    qCTestFont oFont30(8.0f, 30), oTall(8.0f, 1000);
    qCTextStyle oTitle;
    oTitle.m_sName = "Title"_qs;
    oTitle.m_pFont._Set(&oFont30);
    oTitle.m_cColor = qColors::Green;
    // 1/36 of 1080 is 30 pixels, the line height of oFont30, so the zoom is 1 and the world size
    // 0.02.
    oTitle.m_fSize = 1.0f / 36.0f;                          // 30 pixels: zoom 1
    oTitle.m_uHAlign = 0;
    oTitle.m_uVAlign = 2;
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oTitle);
    struct
    {
        char const* m_szStyleName;
        // Used where the current style has no font of its own. The "Title" row sets it too but
        // expects oFont30, as the style's font comes first.
        qCFont* m_pDefaultFont;
        // Goes into the label's own style in every row. The "Title" row must therefore show h0
        // from the registered style and not this 2, while "Missing" falls back to the own style,
        // whose 7 is drawn as 0.
        uint32_t m_uHAlign;
        // A pixel is 0.02 world units with y pointing up. The left edge 100 gives 2 and the right
        // edge 100 + 200 gives 6; the top 50 gives -1 and the bottom 50 + 100 gives -3.
        char const* m_szLine;
        qCColor m_cColor;
        qCFont const* m_pFont;
    } const aCases[] = {
        {"", &m_oFont, 2, "TextInBox \"Hi\" (2|-1|0) (6|-3|0) h2 v0 j1 size 0.01875 wrap", qColors::Red, &m_oFont},
        {"Title", &m_oFont, 2, "TextInBox \"Hi\" (2|-1|0) (6|-3|0) h0 v2 j0 size 0.02 wrap", qColors::Green, &oFont30},
        {"Missing", &m_oFont, 7, "TextInBox \"Hi\" (2|-1|0) (6|-3|0) h0 v0 j1 size 0.01875 wrap", qColors::Red, &m_oFont},
        // A line height the layout leaves alone: the label's first zoom, 1.
        {"", &oTall, 2, "TextInBox \"Hi\" (2|-1|0) (6|-3|0) h2 v0 j1 size 0.02 wrap", qColors::Red, &oTall},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szLine);
        m_oRender.m_pDefaultFont._Set(c.m_pDefaultFont);
        qC2dLabelDesc oDesc;
        // Position 0 puts the element at the parent's own corner, which keeps the expected
        // coordinates simple.
        oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
        oDesc.m_sText = "Hi"_qs;
        oDesc.m_sTextStyleName = qCTStr<char>(c.m_szStyleName);
        oDesc.m_oTextStyle.m_cColor = qColors::Red;
        oDesc.m_oTextStyle.m_uHAlign = c.m_uHAlign;
        oDesc.m_oTextStyle.m_uVAlign = 0;
        oDesc.m_oTextStyle.m_bJustify = true;
        qCResourceRecordingImRenderer oRenderer;
        // Draws straight from the description: no window has been built, so the preview has to
        // work out rectangle, style and zoom by itself.
        oDesc.DebugDrawSelf(c_oLabelDescRoot, qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u) << oRenderer.Log();
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine, c.m_szLine);
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_oOptions.m_cColor, c.m_cColor);
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_pFont, static_cast<qIResource const*>(c.m_pFont));
        EXPECT_TRUE(oRenderer.m_vDrawn[0].m_oOptions.m_m4Transform.IsRotationIdentity());
    }
    // Undone before the next part and before oTitle goes away. Its pointer to the local font is
    // dropped as well.
    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(oTitle);
    oTitle.m_pFont._Set(nullptr);

    // Turned about its centre (4, -2); without any font, nothing.
    m_oRender.m_pDefaultFont._Set(&m_oFont);
    qC2dLabelDesc oTurned;
    oTurned.m_oPos.m_fPosX = oTurned.m_oPos.m_fPosY = 0.0f;
    oTurned.m_sText = "Hi"_qs;
    oTurned.m_fRotation = 0.5f;
    qCRecordingImRenderer oRenderer;
    oTurned.DebugDrawSelf(c_oLabelDescRoot, qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
    qCMatrix4 const& m = oRenderer.m_vDrawn[0].m_oOptions.m_m4Transform;
    EXPECT_FALSE(m.IsRotationIdentity());
    // A rotation leaves only its pivot in place. The centre, halfway between 2 and 6 and between
    // -1 and -3, must map to itself, which a turn about a corner or the origin would not do.
    qCVec3 const vCentre = m.TransformPoint(qCVec3(4.0f, -2.0f, 0.0f));
    EXPECT_NEAR(vCentre.m_fX, 4.0f, 1e-5f);
    EXPECT_NEAR(vCentre.m_fY, -2.0f, 1e-5f);
    // Emptied so that the check below sees only what the next draw adds.
    oRenderer.Clear();
    m_oRender.m_pDefaultFont._Set(nullptr);
    oTurned.DebugDrawSelf(c_oLabelDescRoot, qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    EXPECT_TRUE(oRenderer.m_vDrawn.empty());
    m_oRender.m_pDefaultFont._Set(&m_oFont);
}

// Calls ComputePixelUVs on a texture that only has dimensions, so neither a file nor a loaded
// resource is needed.
TEST(qC2dPictureDesc, PixelUVsScaleTheFractionsAndIgnoreNonFiniteOnes)
{
    qCTexture oTexture;
    oTexture._SetDimensions(qCUInt2(256, 128));
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    struct
    {
        qCFloatRect m_rUVs;
        // Each fraction times its side of the texture: 0.5 x 256 = 128 and 0.25 x 128 = 32. Huge
        // values stop at 1073741824 either way, because converting a float beyond the integer
        // range is undefined in C++.
        qCIntRect m_oPixels;
    } const aCases[] = {
        {qCFloatRect(0.5f, 0.0f, 0.5f, 1.0f), qCIntRect(128, 0, 128, 128)},
        {qCFloatRect(fNaN, fInf, -fInf, 0.25f), qCIntRect(0, 0, 0, 32)},
        {qCFloatRect(1e30f, -1e30f, 0.0f, 0.0f), qCIntRect(1073741824, -1073741824, 0, 0)},
    };
    for (auto const& c : aCases)
    {
        qC2dPictureDesc oDesc;
        oDesc.m_rUVs = c.m_rUVs;
        EXPECT_EQ(oDesc.ComputePixelUVs(oTexture), c.m_oPixels);
    }
}

// Each minor adds one field to the one before: colour, mouse, UVs, ratio. Fields a row's file does
// not hold are expected at their member defaults.
TEST(qC2dPictureDesc, EveryMinorLoadsAndSavesAtFour)
{
    struct
    {
        char const* m_szMinor;
        std::string m_sBody;
        qCColor m_cColor;
        bool m_bMouse;
        qCFloatRect m_rUVs;
        float m_fRatio;
    } const aCases[] = {
        {"0", "s|=\ns|=\n", qColors::White, false, qCFloatRect(0, 0, 1, 1), 1.0f},
        {"1", "s|=\ns|=\nf|=1\nf|=0\nf|=0\nf|=0.5\n", qCColor(1, 0, 0, 0.5f), false, qCFloatRect(0, 0, 1, 1), 1.0f},
        {"2", "s|=\ns|=\nf|=1\nf|=0\nf|=0\nf|=0.5\nb|=1\n", qCColor(1, 0, 0, 0.5f), true, qCFloatRect(0, 0, 1, 1), 1.0f},
        {"3", "s|=\ns|=\nf|=1\nf|=0\nf|=0\nf|=0.5\nb|=1\n// typeof(qCFloatRect)\nf|=0.5\nf|=0\nf|=0.5\nf|=1\n",
         qCColor(1, 0, 0, 0.5f), true, qCFloatRect(0.5f, 0, 0.5f, 1), 1.0f},
        {"4", "s|=\ns|=\nf|=1\nf|=0\nf|=0\nf|=0.5\nb|=1\n// typeof(qCFloatRect)\nf|=0.5\nf|=0\nf|=0.5\nf|=1\nf|=3\n",
         qCColor(1, 0, 0, 0.5f), true, qCFloatRect(0.5f, 0, 0.5f, 1), 3.0f},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor);
        qC2dPictureDesc oDesc;
        std::string const sFile = PictureFixture(c.m_szMinor, c.m_sBody, false);
        ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false));
        EXPECT_EQ(oDesc.m_cColor, c.m_cColor);
        EXPECT_EQ(oDesc.m_bMouse, c.m_bMouse);
        EXPECT_EQ(oDesc.m_rUVs, c.m_rUVs);
        EXPECT_EQ(oDesc.m_fAspectRatio, c.m_fRatio);
        std::string const sText = SaveText(oDesc);
        qC2dPictureDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oDesc), oBinary, true));
        EXPECT_EQ(SaveText(oText), sText);
        EXPECT_EQ(SaveText(oBinary), sText);
        // Only the row at minor 4 can equal its own file, as the older ones gain the missing
        // fields when saved.
        if (std::string(c.m_szMinor) == "4")
        {
            EXPECT_EQ(sText, sFile);
        }
        // Cutting at the last float hits a different place in each row. At minor 0 that float
        // belongs to the base description, from 1 on to the picture's own fields; the load must
        // fail either way.
        qC2dPictureDesc oCut;
        EXPECT_FALSE(qUiLoadObject(sFile.substr(0, sFile.rfind("f|=")) + "}\n", oCut, false));
    }
}

// The texture is 256 x 128; the stored ratio 3 stays only in a cooked file.
class qCPictureDescTextureTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCPictureDescTextureTest, ACookedFileKeepsItsRatioOtherwiseTheTextureGivesIt)
{
    AddSource("Ui/Img/Pic.png");
    Scan();
    // The texture has to exist before the descriptions are read, because loading a picture also
    // loads its texture.
    ASSERT_TRUE(WriteRgba(TextureRef("Ui", "Img/Pic.png"), 256, 128));
    std::string const sBody =
        "s|=Ui\ns|=Img/Pic.png\nf|=1\nf|=1\nf|=1\nf|=1\nb|=0\n// typeof(qCFloatRect)\nf|=0.5\nf|=0\nf|=0.5\nf|=1\nf|=3\n";
    qC2dPictureDesc oCooked, oPlain;
    ASSERT_TRUE(qUiLoadObject(PictureFixture("4", sBody, true), oCooked, false));
    ASSERT_TRUE(qUiLoadObject(PictureFixture("4", sBody, false), oPlain, false));
    EXPECT_EQ(oCooked.m_fAspectRatio, 3.0f);
    // 256 / 128 = 2, the ratio of the whole texture. The UVs select its left-to-right half, 128 x
    // 128, and would give 1, so they play no part in it.
    EXPECT_EQ(oPlain.m_fAspectRatio, 2.0f);
    ASSERT_NE(oPlain.m_pTexture.Get(), nullptr);
    qCTString<char> sShort;
    oPlain.BuildShortName(sShort);
    EXPECT_EQ(sShort, "n"_qs);
    // The name "n" wins while it is set; once it is cleared, the file name of the texture without
    // its folder takes over.
    oPlain.m_sName.Clear();
    oPlain.BuildShortName(sShort);
    EXPECT_EQ(sShort, "Pic.png"_qs);

    // A texture without height has no ratio.
    oPlain.m_pTexture->_SetDimensions(qCUInt2(256, 0));
    // Dividing by a height of 0 gives no usable ratio, so it falls back to 1.
    oPlain._RefreshPictureRatio();
    EXPECT_EQ(oPlain.m_fAspectRatio, 1.0f);
    // The size was changed on the texture object, not on the description, so it is put back before
    // the texture is released.
    oPlain.m_pTexture->_SetDimensions(qCUInt2(256, 128));
    oCooked.OnGameUnregister();
    EXPECT_EQ(oCooked.m_pTexture.Get(), nullptr);
    oPlain.OnGameUnregister();
}

// The preview loads the texture when it is not yet and draws its UV part as
// a tinted quad over the rectangle (x 2..6, y -1..-3 in world units);
// coordinates that are not finite count as 0.
TEST_F(qCPictureDescTextureTest, ThePreviewDrawsTheTexturePartTintedAndNothingWithoutTexture)
{
    AddSource("Ui/Img/Pic.png");
    Scan();
    ASSERT_TRUE(WriteRgba(TextureRef("Ui", "Img/Pic.png"), 256, 128));
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    struct
    {
        qCFloatRect m_rUVs;
        // The far UV edge is the start plus the width: 0.5 + 0.5 = 1. In the second row the NaN
        // start and the infinite width both count as 0, so u is 0 at all corners while v runs from
        // 0.25 to 0.25 + 0.5 = 0.75.
        char const* m_szLine;
    } const aCases[] = {
        {qCFloatRect(0.5f, 0.0f, 0.5f, 1.0f), "Quad (2|-1|0)uv0.5,0 (6|-1|0)uv1,0 (6|-3|0)uv1,1 (2|-3|0)uv0.5,1 c(1 0 0 0.5)"},
        {qCFloatRect(fNaN, 0.25f, fInf, 0.5f), "Quad (2|-1|0)uv0,0.25 (6|-1|0)uv0,0.25 (6|-3|0)uv0,0.75 (2|-3|0)uv0,0.75 c(1 0 0 0.5)"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szLine);
        qC2dPictureDesc oDesc;
        oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
        oDesc.m_rrTexture = TextureRef("Ui", "Img/Pic.png");
        oDesc.m_rUVs = c.m_rUVs;
        oDesc.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 0.5f);
        // Makes sure that the draw itself causes the load checked after it.
        ASSERT_EQ(oDesc.m_pTexture.Get(), nullptr);
        qCRecordingImRenderer oRenderer;
        oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
        // DebugDrawSelf is const and can still store the texture, because m_pTexture is mutable.
        ASSERT_NE(oDesc.m_pTexture.Get(), nullptr);
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u) << oRenderer.Log();
        qCRecordingImRenderer::qSPrimitive const& r = oRenderer.m_vDrawn[0];
        // Only the start of the line is compared: corners, UVs and tint. Whatever the recorder
        // writes after that is left open.
        EXPECT_EQ(r.m_sLine.substr(0, std::strlen(c.m_szLine)), c.m_szLine);
        ASSERT_NE(r.m_oOptions.m_pTexture, nullptr);
        // The draw options point at the resource pointer and not at the texture, hence the cast
        // before the textures are compared.
        EXPECT_EQ(static_cast<qCTResourcePtr<qCTexture> const*>(r.m_oOptions.m_pTexture)->Get(), oDesc.m_pTexture.Get());
        oDesc.OnGameUnregister();
    }
    // A picture without a texture reference must record nothing at all, not an untextured quad.
    qC2dPictureDesc oEmpty;
    qCRecordingImRenderer oRenderer;
    oEmpty.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    EXPECT_TRUE(oRenderer.m_vDrawn.empty());
}
