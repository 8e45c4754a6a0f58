// Split pictures: the style and description stored at every minor, the
// style fallback, the screen corners a layout gives and the nine pieces
// drawn, with repeat counts bounded by the pixels they cover.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// The base description's stored fields, the same for each case. A case's own body is appended
// right after them, so it starts with the first field that the split picture reads itself.
std::string const c_sSplitDescBase =
    "b|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nf|=0\nf|=0\ns|=n\nb|=1\nb|=0\nf|=0\n"
    "s|=\nf|=0\nu|=0\n// typeof(_qCVector)\nu|Vector.Length=0\ns|=\n";

// Builds a whole text save around one body. A null style minor gives the layout without a nested
// style object; otherwise the style and its base class join the class table as Class3 and Class4,
// and that is why the bodies with a nested style open with =C3.
std::string SplitDescFixture(char const* a_szMinor, std::string const& a_sBody, char const* a_szStyleMinor)
{
    std::string const sStyle = a_szStyleMinor ? std::string("*Class3=qCUISplitPictureStyle[191245370](1.") +
                                                    a_szStyleMinor + ")<[12668469]\n*Class4=qI2dElementStyle[12668469](1.0)<[1941868]\n"
                                              : "";
    // The count has to match the ClassN lines that follow: three for the description and its
    // bases, five once the two style lines are added.
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=") + (a_szStyleMinor ? "5" : "3") +
           "\n*Class0=qCUISplitPictureDesc[191245379](1." + a_szMinor +
           ")<[126437069]\n*Class1=qC2dElementDesc[126437069](1.11)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n" +
           sStyle + "*Objects=0\nObject=C0\n{\n" + c_sSplitDescBase + a_sBody + "}\n";
}

// Hands out the same 64 x 64 texture on each call. It is static so that the styles and windows
// pointing at it never outlive it within a test; the cuts are worked out from its dimensions, so
// it needs no picture data.
qCTResourcePtr<qCTexture> qUISplitTestTexture()
{
    static qCTexture s_oTexture;
    s_oTexture._SetDimensions(qCUInt2(64, 64));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_oTexture);
    return p;
}

class qCSplitPictureTest : public qCUiTest
{
public:
    qCSplitPictureTest()
    {
        m_pDesktop->SetSize(1920, 1080, true);
        // DrawAlone counts the log lines that start with quad, so its counts depend on this
        // switch.
        m_o2d.m_bLogQuads = true;
    }
    // Builds and lays out the description on a 1080-pixel root.
    qCUISplitPicture& Build(qCUISplitPictureDesc& a_roDesc)
    {
        // The window has to exist before the layout pass, which writes the corners and cuts into
        // it. The reference returned below is good until the description is destroyed, so a test
        // destroys it before building the same description again.
        a_roDesc.Build(*m_pDesktop);
        a_roDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 1920, 1080));
        return *static_cast<qCUISplitPicture*>(a_roDesc.m_pWindow);
    }
    // The split request and the number of quads it made.
    std::pair<std::string, unsigned int> DrawAlone(qCUIWindow& a_roWindow)
    {
        // Clearing first keeps the quads of an earlier draw out of this count.
        m_oLog.m_vLines.clear();
        qCUiDrawer oDrawer;
        a_roWindow.Draw(oDrawer);
        // The flush comes before the log is read, so that what the draw left in the buffer is
        // counted too.
        m_o2d.Flush2DTextureBuffer();
        std::pair<std::string, unsigned int> o("", 0);
        // Lines starting with quad are only counted; the others are joined without a separator
        // into the request text. A window that draws nothing gives an empty text and 0.
        for (std::string const& s : m_oLog.m_vLines)
            s.rfind("quad", 0) == 0 ? void(++o.second) : void(o.first += s);
        return o;
    }
};
} // namespace

// Each case is loaded and checked field by field, then saved and loaded again as text and as
// binary. Last, the same file is cut short and has to be refused.
TEST(qCUISplitPictureDesc, EveryMinorLoadsIntoItsStyle)
{
    struct
    {
        char const* m_szMinor;
        char const* m_szStyleMinor;
        // The 7 in most bodies is the float that loading drops. It differs from the 0 written
        // back, so a value kept by mistake would show in the saved text.
        std::string m_sBody;
        char const* m_szTexture;
        qCInt2 m_i2Corner;
        float m_fCornerX;
        // Files without stored repeats must give the default 1 1. The counts 0 and 4294967295 must
        // come back unchanged, because limiting them is left to drawing.
        qCUInt2 m_u2Repeat;
        qCColor m_cColor;
        char const* m_szStyleName;
    } const aCases[] = {
        {"0", nullptr, "f|=7\nb|=0\nb|=1\nf|=0.02\nf|=0.03\n", "", qCInt2(), 0.02f, qCUInt2(1, 1), qColors::White, ""},
        {"1", nullptr, "s|=ui\ns|=Frame.png\nf|=7\nb|=0\nb|=1\nf|=0.02\nf|=0.03\n", "Frame.png", qCInt2(), 0.02f,
         qCUInt2(1, 1), qColors::White, ""},
        {"2", nullptr, "s|=ui\ns|=Frame.png\ni|=16\ni|=8\nf|=7\nb|=0\nb|=1\nf|=0.02\nf|=0.03\n", "Frame.png",
         qCInt2(16, 8), 0.02f, qCUInt2(1, 1), qColors::White, ""},
        {"3", "1", "=C3\n{\ns|=ui\ns|=Frame.png\ni|=16\ni|=8\nb|=0\nb|=1\nf|=0.02\nf|=0.03\n}\ns|=Panel\nf|=7\n",
         "Frame.png", qCInt2(16, 8), 0.02f, qCUInt2(1, 1), qColors::White, "Panel"},
        {"4", "2", "=C3\n{\ns|=ui\ns|=Frame.png\ni|=16\ni|=8\nb|=0\nb|=1\nf|=0.02\nf|=0.03\nu|=0\nu|=4294967295\n}\ns|=\nf|=0\n",
         "Frame.png", qCInt2(16, 8), 0.02f, qCUInt2(0, 4294967295u), qColors::White, ""},
        {"4", "3",
         "=C3\n{\ns|=ui\ns|=Frame.png\ni|=16\ni|=8\nb|=0\nb|=1\nf|=0.02\nf|=0.03\nu|=3\nu|=1\nf|=1\nf|=0\nf|=0\nf|=0.5\n}\n"
         "s|=Panel\nf|=0\n",
         "Frame.png", qCInt2(16, 8), 0.02f, qCUInt2(3, 1), qCColor(1, 0, 0, 0.5f), "Panel"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor + std::string(" style ") + (c.m_szStyleMinor ? c.m_szStyleMinor : "inline"));
        qCUISplitPictureDesc oDesc;
        // The layouts before 1.3 store no name, so loading them has to empty this one. A leftover
        // name could select a registered style in place of the one just read.
        oDesc.m_sStyleName = "stale"_qs;
        std::string const sFile = SplitDescFixture(c.m_szMinor, c.m_sBody, c.m_szStyleMinor);
        ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false));
        qCUISplitPictureStyle const& r = oDesc.m_oStyle;
        EXPECT_EQ(r.m_rrTexture.m_sStreamId, qCTString<char>(c.m_szTexture));
        EXPECT_EQ(r.m_i2Corner, c.m_i2Corner);
        EXPECT_TRUE(r.m_oCornerSize.m_bAbsolute);
        EXPECT_EQ(r.m_oCornerSize.m_fPosX, c.m_fCornerX);
        EXPECT_EQ(r.m_u2Repeat, c.m_u2Repeat);
        EXPECT_EQ(r.m_cColor, c.m_cColor);
        EXPECT_EQ(oDesc.m_sStyleName, qCTString<char>(c.m_szStyleName));

        std::string const sText = SaveText(oDesc);
        // Whatever minor was loaded, the save ends in the newest layout: the name, the zero float,
        // the closing brace.
        EXPECT_NE(sText.find("s|=" + std::string(c.m_szStyleName) + "\nf|=0\n}"), std::string::npos);   // the float written 0
        qCUISplitPictureDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oDesc), oBinary, true));
        // Comparing whole saved texts covers the fields not checked one by one: a value lost or
        // changed on the way through either format makes them differ.
        EXPECT_EQ(SaveText(oText), sText);
        EXPECT_EQ(SaveText(oBinary), sText);
        // The cut removes the last float. For minors 0 to 2 that is the second corner size, for 3
        // and 4 the dropped float, so even a value nobody keeps must be present for the load to
        // succeed.
        qCUISplitPictureDesc oCut;
        EXPECT_FALSE(qUiLoadObject(sFile.substr(0, sFile.rfind("f|=")), oCut, false));
    }
}

TEST_F(qCSplitPictureTest, AbsoluteCornersFollowTheRootAndANamedStyleWins)
{
    qCUISplitPictureDesc oDesc;
    oDesc.m_bSizeAbsolute = true;
    oDesc.m_oStyle.m_pTexture = qUISplitTestTexture();
    oDesc.m_oStyle.m_i2Corner = qCInt2(16, 16);
    oDesc.m_oStyle.m_oCornerSize.m_bAbsolute = true;
    oDesc.m_oStyle.m_oCornerSize.m_fPosX = oDesc.m_oStyle.m_oCornerSize.m_fPosY = 0.02f;
    // Two element sizes must give the same corner: an absolute size is a fraction of the root's
    // height, 1080 x 0.02 = 21.6, and does not depend on the element.
    for (float fSize : {0.1f, 0.5f})
    {
        oDesc.m_fSizeX = oDesc.m_fSizeY = fSize;
        qCUISplitPicture& r = Build(oDesc);
        EXPECT_EQ(r.GetClassId(), 191244891u);
        EXPECT_FALSE(r.HasFlag(qCUIWindow::c_uFlagReceiveMouse));
        EXPECT_EQ(r.m_i2ScreenCorner, qCInt2(22, 22)) << fSize;   // 21.6 rounded
        EXPECT_EQ(r.m_i2TexelStart, qCInt2(16, 16));
        // The second cut mirrors the first: 64 - 16 = 48.
        EXPECT_EQ(r.m_i2TexelEnd, qCInt2(48, 48));
        oDesc.Destroy(false);
    }
    // Relative corners are fractions of the element's own size.
    oDesc.m_oStyle.m_oCornerSize.m_bAbsolute = false;
    // Only X changes; Y keeps the 0.02 set above. The element is 0.2 of 1920 x 1080, which is 384
    // x 216, so Y gives 4.32 and rounds to 4.
    oDesc.m_oStyle.m_oCornerSize.m_fPosX = 0.25f;
    oDesc.m_fSizeX = oDesc.m_fSizeY = 0.2f;
    EXPECT_EQ(Build(oDesc).m_i2ScreenCorner, qCInt2(96, 4));   // 384 x 0.25, 216 x 0.02 (rounded)
    oDesc.Destroy(false);

    qCUISplitPictureStyle oNamed;
    oNamed.m_sName = "Panel"_qs;
    // The description's own style stays white, so the colour of the built window tells which of
    // the two styles was used.
    oNamed.m_cColor = qColors::Red;
    oNamed.m_u2Repeat = qCUInt2(2, 2);
    oNamed.m_pTexture = qUISplitTestTexture();
    oDesc.m_sStyleName = "Panel"_qs;
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oNamed);
    EXPECT_EQ(Build(oDesc).m_cColor, qColors::Red);
    oDesc.Destroy(false);
    // The description still names Panel here, so the next build shows that a name without a
    // registered style falls back to the description's own. It also takes the local style out of
    // the manager before it goes out of scope.
    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(oNamed);
    EXPECT_EQ(Build(oDesc).m_cColor, qColors::White);
    oDesc.Destroy(false);

    // Cuts outside the texture are held to it.
    oDesc.m_sStyleName.Clear();
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. X is held
    // to 0 and Y to 64, so the second cuts become 64 - 0 = 64 and 64 - 64 = 0.
    oDesc.m_oStyle.m_i2Corner = qCInt2(-2147483647 - 1, 2147483647);
    qCUISplitPicture& rWild = Build(oDesc);
    EXPECT_EQ(rWild.m_i2TexelStart, qCInt2(0, 64));
    EXPECT_EQ(rWild.m_i2TexelEnd, qCInt2(64, 0));
    oDesc.Destroy(false);

    // No texture: a window that draws nothing.
    qCUISplitPictureDesc oBare;
    qCUISplitPicture& rBare = Build(oBare);
    EXPECT_EQ(rBare.m_pTexture.Get(), nullptr);
    EXPECT_EQ(DrawAlone(rBare), std::make_pair(std::string(), 0u));
    oBare.Destroy(false);
}

// The middle column three times: 4 corners, 3 + 3 edges across, 1 + 1 down,
// 3 middles. Stored counts beyond the middle's pixels stop there.
TEST_F(qCSplitPictureTest, RepeatsDrawTheMiddleThatOftenWithinItsPixels)
{
    // This window is made without a description, so the fields that a layout would fill are set by
    // hand below.
    qCUISplitPicture* const p = new qCUISplitPicture();
    m_pDesktop->AddChild(*p);
    p->SetSize(100, 60, true);
    p->m_pTexture = qUISplitTestTexture();
    p->m_i2TexelStart = qCInt2(16, 16);
    p->m_i2TexelEnd = qCInt2(48, 48);
    p->m_i2ScreenCorner = qCInt2(10, 10);
    // The window's alpha multiplies the colour's alpha: 0.5 x 0.5 is the 0.25 expected at the end
    // of the request.
    p->m_fAlpha = 0.5f;
    p->m_cColor = qCColor(1.0f, 1.0f, 1.0f, 0.5f);
    struct
    {
        qCUInt2 m_u2Stored;
        char const* m_szRepeat;
        // With X repeats across and Y down, the count is 4 + 2X + 2Y + XY; for 3 and 1 that is 4 +
        // 6 + 2 + 3 = 15.
        unsigned int m_uQuads;
    } const aCases[] = {
        {qCUInt2(1, 1), "rep 1 1", 9},
        {qCUInt2(3, 1), "rep 3 1", 15},
        // Worked out from the scales: (80 / 10) / (32 / 16) = 4 across, (40 / 10) / 2 = 2 down.
        {qCUInt2(0, 0), "rep 4 2", 4 + 2 * 4 + 2 * 2 + 4 * 2},
        {qCUInt2(4294967295u, 4294967295u), "rep 80 40", 4 + 2 * 80 + 2 * 40 + 80 * 40},
    };
    for (auto const& c : aCases)
    {
        p->m_u2Repeat = c.m_u2Stored;
        std::pair<std::string, unsigned int> const o = DrawAlone(*p);
        // The corners of 10 leave a middle from 10,10 to 90,50 inside the 100 x 60 window. That is
        // 80 x 40 pixels, where the huge stored counts stop.
        EXPECT_NE(o.first.find(std::string("scr 10 10 90 50 0 0 100 60 ") + c.m_szRepeat + " (1.00 1.00 1.00 0.25)"),
                  std::string::npos)
            << o.first;
        EXPECT_EQ(o.second, c.m_uQuads) << c.m_szRepeat;
    }
    // A wide middle still stops at 256 pieces; a negative middle draws one.
    struct
    {
        // A stored 0 needs a corner both on screen and in the texture to take a scale from; with
        // either at 0 one piece is drawn. The last row has a middle of 105 - 20 = 85 pixels: (85 /
        // 10) / (32 / 16) = 4.25, drawn as 4. A corner of 60 in 100 pixels leaves a middle of -20.
        unsigned int m_uStored;
        int m_iCorner, m_iSize, m_iStart, m_iEnd;
        unsigned int m_uDrawn;
    } const aAxes[] = {
        {4294967295u, 10, 100000, 16, 48, 256}, {0, 1, 100000, 16, 48, 256}, {0, 1, 100000, 0, 48, 1},
        {0, 0, 100, 16, 48, 1},                  {7, 60, 100, 16, 48, 1},    {0, 10, 105, 16, 48, 4},
    };
    for (auto const& c : aAxes)
        EXPECT_EQ(qUISplitPictureRepeat(c.m_uStored, c.m_iCorner, c.m_iSize, c.m_iStart, c.m_iEnd), c.m_uDrawn)
            << c.m_uStored << " " << c.m_iCorner << " " << c.m_iSize;
}

// The editor's preview cuts the element like the window: corners of their
// screen size in world units (a pixel is 0.02, Y up), the texture cut at its
// corners, and the tint on every piece.
TEST(qCUISplitPictureDesc, ThePreviewDrawsTheNinePiecesAtTheCuts)
{
    qCUISplitPictureDesc oDesc;
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    oDesc.m_oStyle.m_pTexture = qUISplitTestTexture();
    oDesc.m_oStyle.m_i2Corner = qCInt2(16, 8);
    oDesc.m_oStyle.m_oCornerSize.m_bAbsolute = true;
    oDesc.m_oStyle.m_oCornerSize.m_fPosX = oDesc.m_oStyle.m_oCornerSize.m_fPosY = 0.02f;   // 21.6 pixels: 22
    oDesc.m_oStyle.m_cColor = qColors::Red;
    qCRecordingImRenderer oRenderer;
    // Parent at (100, 50) 400x200: the element runs x 2..6, y -1..-3.
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    // The loop below indexes nine entries, so a wrong count has to stop the test here.
    ASSERT_EQ(9u, oRenderer.m_vDrawn.size()) << oRenderer.Log();
    // The element is 200 x 100 pixels, half of its parent each way. A corner of 22 pixels is 0.44
    // units, which puts the inner cuts at 2.44 and 5.56 across, and at -1.44 and -2.56 down.
    float const afX[4] = {2.0f, 2.44f, 5.56f, 6.0f}, afY[4] = {-1.0f, -1.44f, -2.56f, -3.0f};
    for (unsigned int u = 0; u < 9; ++u)
    {
        // The pieces are expected row by row from the top, left to right within a row. Point 0 is
        // a piece's upper left corner and point 2 the opposite one, so these two fix its whole
        // rectangle.
        unsigned int const i = u % 3, j = u / 3;
        std::vector<qCVec3> const& v = oRenderer.m_vDrawn[u].m_vPoints;
        ASSERT_EQ(4u, v.size());
        EXPECT_NEAR(afX[i], v[0].m_fX, 1e-5f) << u;
        EXPECT_NEAR(afY[j], v[0].m_fY, 1e-5f) << u;
        EXPECT_NEAR(afX[i + 1], v[2].m_fX, 1e-5f) << u;
        EXPECT_NEAR(afY[j + 1], v[2].m_fY, 1e-5f) << u;
        EXPECT_EQ(qColors::Red, oRenderer.m_vDrawn[u].m_oOptions.m_cColor) << u;
    }
    // The middle piece spans the texture between its cuts: u 0.25..0.75, v 0.125..0.875.
    EXPECT_NE(std::string::npos, oRenderer.m_vDrawn[4].m_sLine.find("uv0.25,0.125")) << oRenderer.m_vDrawn[4].m_sLine;
    // The far cuts lie at 64 - 16 = 48 and 64 - 8 = 56 texels; divided by 64 they give 0.75 and
    // 0.875.
    EXPECT_NE(std::string::npos, oRenderer.m_vDrawn[4].m_sLine.find("uv0.75,0.875")) << oRenderer.m_vDrawn[4].m_sLine;

    // Without a loaded texture nothing is drawn.
    oDesc.m_oStyle.m_pTexture._Set(nullptr);
    // Without this the nine pieces recorded above would still be in the list.
    oRenderer.Clear();
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    EXPECT_TRUE(oRenderer.m_vDrawn.empty());
}
