// Text seen on the software rasteriser through the GL 2D module with the
// cooked system font: a line against a composite the test builds from the
// glyph table and the page's pixels, a wrapped paragraph, a doubled line and
// a clipped one against PNG references kept in testdata/, the fallback
// and skipped characters against the frames of their stand-ins, and
// translucent coloured text on a coloured view through the UI's entry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Render/qFont.h"

class qCGl2dTextTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        std::string const sCooked = std::string(Q_RESOURCE_ROOT) + "_Cooking/ui/";
        ASSERT_TRUE(m_oFont.m_oBmFont.LoadFromText(qCTStr<char>((sCooked + "SystemFont.fnt.Font.gen").c_str())));
        ASSERT_TRUE(qISerializable::LoadContentFromFile(m_oPage, (sCooked + "SystemFont_0.png.Texture.gen").c_str(), true));
        // Linear sampling, as the page is drawn: at scale 1 it meets texel centres.
        m_oPage.m_uMinFilter = m_oPage.m_uMagFilter = qSTextureFilterMode::Linear;
        m_oPage.m_bNoMips = true;
        m_oPage.m_uUvClampMode = qSTextureUvClampMode::Clamp;
        m_oPage.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
        m_oPage.InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallTexture(m_oPage));
        m_oFont.m_rPageTexture._Set(&m_oPage);
        m_oFont.RecomputeFontUv();
        Clear();
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_o2d.Flush2DTextureBuffer();
            m_oFont.m_rPageTexture._Set(nullptr);
            m_pModule->UninstallTexture(m_oPage);
        }
        qCGl2dModuleTest::TearDown();
    }
    void Clear()
    {
        m_oStates.SetClearColor(qColors::Black);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    }
    qSTestImage Draw(char const* a_szText, float a_fScale = 1.0f)
    {
        Clear();
        m_o2d.Draw2DText(qCTStr<char>(a_szText), qCVec2(8.0f, 8.0f), qColors::White, &m_oFont, a_fScale, nullptr);
        m_o2d.Flush2DTextureBuffer();
        return ReadFrame();
    }
    std::string Reference(char const* a_szName) const
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }

    qCTexture m_oPage;
    qCFont m_oFont;
};

namespace
{
// One UTF-8 code point at p, moving p past it (the test's texts are valid).
unsigned int Gl2dTextNextCode(char const*& a_rp)
{
    unsigned char const c = static_cast<unsigned char>(*a_rp++);
    if (c < 0x80)
        return c;
    unsigned int const uMore = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    unsigned int uCode = c & (0x3F >> uMore);
    for (unsigned int u = 0; u < uMore; ++u)
        uCode = (uCode << 6) | (static_cast<unsigned char>(*a_rp++) & 0x3F);
    return uCode;
}

// The text in that colour blended glyph by glyph into the image as the GL
// blend does it (source alpha: the page's alpha times the colour's), from
// the page's own alpha values; the frame reads opaque.
void Gl2dTextComposite(qSTestImage& a_roImage, qCFont const& a_roFont, qCTexture const& a_roPage, char const* a_szText,
                       int a_iX, int a_iY, qCColor const& a_roColor)
{
    uint8_t const* const pPage = static_cast<uint8_t const*>(a_roPage.GetRawPixels());
    float const afColor[3] = {a_roColor.m_fR, a_roColor.m_fG, a_roColor.m_fB};
    int iPen = a_iX;
    for (char const* p = a_szText; *p;)
    {
        qCBmFontChar const* const pChar = a_roFont.m_oBmFont.FindCharOrDegrade(Gl2dTextNextCode(p));
        if (!pChar)
            continue;
        for (int j = 0; j < static_cast<int>(pChar->height); ++j)
            for (int i = 0; i < static_cast<int>(pChar->width); ++i)
            {
                int const x = iPen + static_cast<int>(pChar->xoffset) + i;
                int const y = a_iY + static_cast<int>(pChar->yoffset) + j;
                size_t const uTexel = (size_t(pChar->y) + size_t(j)) * a_roPage.GetWidth() + size_t(pChar->x) + size_t(i);
                float const fA = static_cast<float>(pPage[uTexel * 4 + 3]) / 255.0f * a_roColor.m_fA;
                uint8_t* const pOut = a_roImage.At(x, y);
                for (unsigned int k = 0; k < 3; ++k)
                {
                    float const fOut = afColor[k] * fA + static_cast<float>(pOut[k]) / 255.0f * (1.0f - fA);
                    pOut[k] = static_cast<uint8_t>(std::lround(fOut * 255.0f));
                }
            }
        iPen += static_cast<int>(pChar->xadvance);
    }
}
qSTestImage Gl2dTextComposite(qCFont const& a_roFont, qCTexture const& a_roPage, char const* a_szText, int a_iX,
                              int a_iY, int a_iWidth, int a_iHeight)
{
    qSTestImage o = qSTestImage::Filled(a_iWidth, a_iHeight, 0, 0, 0, 255);
    Gl2dTextComposite(o, a_roFont, a_roPage, a_szText, a_iX, a_iY, qColors::White);
    return o;
}
} // namespace

TEST_F(qCGl2dTextTest, ALineMatchesTheCompositeOfItsGlyphs)
{
    char const* const szText = "Zorb 0123, \xC3\x89LAN \xC3\xA0 c\xC3\xB4t\xC3\xA9!";
    qSTestImage const oFrame = Draw(szText);
    EXPECT_TRUE(qMatchesReference(oFrame, Gl2dTextComposite(m_oFont, m_oPage, szText, 8, 8, c_iWidth, c_iHeight),
                                  "TextLine"));
}

TEST_F(qCGl2dTextTest, AParagraphAScaledLineAndAClippedLineMatchTheirReferences)
{
    // With a wrap width the paragraph starts at the rectangle's left edge
    // (the horizontal alignment is Left); it is centred vertically.
    qCColor const cAmber(1.0f, 0.75f, 0.25f, 0.85f);
    m_o2d.Draw2DRect(qCVec2(10.0f, 10.0f), qCVec2(200.0f, 100.0f), qCColor(0.1f, 0.1f, 0.3f, 1.0f));
    m_o2d.Draw2DTextInRect("Pack my box with five dozen liquor jugs, then wrap the quick brown fox over the lazy "
                           "dog until the line is justified."_qs,
                           qCVec2(10.0f, 10.0f), qCVec2(200.0f, 100.0f), qEGfxAlign::Center, qEGfxAlign::Center,
                           cAmber, &m_oFont, 1.0f, true, nullptr);
    m_o2d.Flush2DTextureBuffer();
    EXPECT_TRUE(qMatchesReferencePng(ReadFrame(), Reference("TextParagraph"), "TextParagraph"));

    EXPECT_TRUE(qMatchesReferencePng(Draw("Zorb 0123, \xC3\x89LAN!", 2.0f), Reference("TextScale2"), "TextScale2"));

    Clear();
    m_o2d.Enable2dClipping(nullptr, qCInt2(40, 60), qCInt2(90, 14));
    m_o2d.Draw2DText("Clipped at both ends, and below"_qs, qCVec2(20.0f, 60.0f), qColors::Yellow, &m_oFont, 1.0f,
                     nullptr);
    m_o2d.Disable2dClipping();
    EXPECT_TRUE(qMatchesReferencePng(ReadFrame(), Reference("TextClipped"), "TextClipped"));
}

TEST_F(qCGl2dTextTest, FallbackAndSkippedCharactersDrawAsTheirStandIns)
{
    // U+015D draws as 's'; U+4E2D has no glyph and takes no room.
    EXPECT_TRUE(qMatchesReference(Draw("a\xC5\x9Dz"), Draw("asz"), "TextFallback"));
    EXPECT_TRUE(qMatchesReference(Draw("a\xE4\xB8\xADz"), Draw("az"), "TextSkipped"));
    EXPECT_FALSE(qCompareImages(Draw("a\xE4\xB8\xADz"), Draw("a z")).bMatch);   // the frames do tell texts apart
}

// Amber text, 80 % opaque, on a teal view smaller than the window, through
// the UI's own entry: the view is the window's bottom-left corner (the GL
// origin), 36 rows below the frame's top; each glyph texel blends the colour
// over the teal by the page's alpha times the colour's, and the window
// outside the view keeps its purple clear. A probe inside a glyph and one on
// its soft edge carry the values worked out by hand.
TEST_F(qCGl2dTextTest, ColouredTextBlendsOverAColouredViewThroughTheUiEntry)
{
    constexpr int c_iViewWidth = 256, c_iViewHeight = 144, c_iTop = c_iHeight - c_iViewHeight;
    qCColor const cTeal(0.0f, 0.4f, 0.4f, 1.0f), cAmber(1.0f, 0.6f, 0.2f, 0.8f);   // (0, 102, 102), (255, 153, 51, 204)
    char const* const szText = "Zorb 0123";
    m_oStates.SetClearColor(qCColor(0.5f, 0.0f, 0.5f, 1.0f));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    m_pModule->BeginRenderingUiOnView(qCUInt2(c_iViewWidth, c_iViewHeight));
    m_o2d.Draw2DRect(qCVec2(0.0f, 0.0f), qCVec2(c_iViewWidth, c_iViewHeight), cTeal);
    m_o2d.Draw2DText(qCTStr<char>(szText), qCVec2(8.0f, 8.0f), cAmber, &m_oFont, 1.0f, nullptr);
    m_pModule->EndRenderingUiOnView();
    qSTestImage const oFrame = ReadFrame();

    qSTestImage oExpected = qSTestImage::Filled(c_iWidth, c_iHeight, 128, 0, 128);
    for (int y = c_iTop; y < c_iHeight; ++y)
        for (int x = 0; x < c_iViewWidth; ++x)
            oExpected.Set(x, y, 0, 102, 102);
    Gl2dTextComposite(oExpected, m_oFont, m_oPage, szText, 8, 8 + c_iTop, cAmber);
    EXPECT_TRUE(FrameIs(oExpected, "TextColouredView"));

    // The 'Z': a texel the page covers fully and one it covers in part.
    qCBmFontChar const* const pZ = m_oFont.m_oBmFont.FindCharOrDegrade('Z');
    ASSERT_NE(pZ, nullptr);
    uint8_t const* const pPage = static_cast<uint8_t const*>(m_oPage.GetRawPixels());
    int iFullX = -1, iFullY = -1, iEdgeX = -1, iEdgeY = -1, iEdgeAlpha = 0;
    for (int j = 0; j < static_cast<int>(pZ->height); ++j)
        for (int i = 0; i < static_cast<int>(pZ->width); ++i)
        {
            int const iAlpha = pPage[((size_t(pZ->y) + size_t(j)) * m_oPage.GetWidth() + size_t(pZ->x) + size_t(i)) * 4 + 3];
            int const x = 8 + static_cast<int>(pZ->xoffset) + i, y = 8 + c_iTop + static_cast<int>(pZ->yoffset) + j;
            if (iAlpha == 255 && iFullX < 0)
                iFullX = x, iFullY = y;
            if (iAlpha >= 96 && iAlpha <= 160 && iEdgeX < 0)
                iEdgeX = x, iEdgeY = y, iEdgeAlpha = iAlpha;
        }
    ASSERT_GE(iFullX, 0);
    ASSERT_GE(iEdgeX, 0);
    // Inside: 0.8 of the amber over 0.2 of the teal.
    uint8_t const* const pFull = oFrame.At(iFullX, iFullY);
    EXPECT_NEAR(pFull[0], 204, 1);
    EXPECT_NEAR(pFull[1], 143, 1);
    EXPECT_NEAR(pFull[2], 61, 1);
    // On the edge: a = 0.8 * alpha / 255 of the amber over the rest of the teal.
    float const a = 0.8f * float(iEdgeAlpha) / 255.0f;
    uint8_t const* const pEdge = oFrame.At(iEdgeX, iEdgeY);
    EXPECT_NEAR(pEdge[0], 255.0f * a, 1.5f);
    EXPECT_NEAR(pEdge[1], 153.0f * a + 102.0f * (1.0f - a), 1.5f);
    EXPECT_NEAR(pEdge[2], 51.0f * a + 102.0f * (1.0f - a), 1.5f);
}
