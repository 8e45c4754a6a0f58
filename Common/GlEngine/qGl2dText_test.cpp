// Text seen on the software rasteriser through the GL 2D module with the
// cooked system font: a line against a composite the test builds from the
// glyph table and the page's pixels, a wrapped paragraph, a doubled line and
// a clipped one against PNG references kept in testdata/, and the fallback
// and skipped characters against the frames of their stand-ins.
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

// The white text blended over black glyph by glyph as the GL blend does it
// (source alpha), from the page's own alpha values; the frame reads opaque.
qSTestImage Gl2dTextComposite(qCFont const& a_roFont, qCTexture const& a_roPage, char const* a_szText, int a_iX,
                              int a_iY, int a_iWidth, int a_iHeight)
{
    qSTestImage o = qSTestImage::Filled(a_iWidth, a_iHeight, 0, 0, 0, 255);
    uint8_t const* const pPage = static_cast<uint8_t const*>(a_roPage.GetRawPixels());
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
                float const fA = static_cast<float>(pPage[uTexel * 4 + 3]) / 255.0f;
                uint8_t* const pOut = o.At(x, y);
                for (unsigned int k = 0; k < 3; ++k)
                {
                    float const fOut = fA + static_cast<float>(pOut[k]) / 255.0f * (1.0f - fA);
                    pOut[k] = static_cast<uint8_t>(std::lround(fOut * 255.0f));
                }
            }
        iPen += static_cast<int>(pChar->xadvance);
    }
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
