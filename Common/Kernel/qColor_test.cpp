// Colour conversions and interpolation, and the video frame conversion
// against a floating-point BT.601 reference.
#include "Common/Kernel/qColor.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The tolerance of 1e-5 lets an expected value be written with five decimals: 128 / 255 is
// 0.501961 and passes as 0.50196.
void _ExpectColor(qCColor const& a_r, float a_fR, float a_fG, float a_fB, float a_fA)
{
    EXPECT_NEAR(a_r.m_fR, a_fR, 1e-5f);
    EXPECT_NEAR(a_r.m_fG, a_fG, 1e-5f);
    EXPECT_NEAR(a_r.m_fB, a_fB, 1e-5f);
    EXPECT_NEAR(a_r.m_fA, a_fA, 1e-5f);
}

// Values outside the byte range are cut before the rounding, so a reference of -18.6 becomes 0 and
// one of 300 becomes 255, as in the converted pixel.
int _Clip(double a_d) { return a_d < 0 ? 0 : (a_d > 255 ? 255 : static_cast<int>(std::lround(a_d))); }
} // namespace

TEST(qCColor, DefaultIsOpaqueWhite)
{
    _ExpectColor(qCColor(), 1, 1, 1, 1);
}

TEST(qCColor, Hexadecimal)
{
    // The starting alpha of 0.4 is there to be overwritten: six digits must set it to 1, eight
    // digits must take it from the last pair.
    qCColor c(0.1f, 0.2f, 0.3f, 0.4f);
    c.FromHexa("ff8000");
    _ExpectColor(c, 1, 0.50196f, 0, 1);
    c.FromHexa("00000080");
    _ExpectColor(c, 0, 0, 0, 0.50196f);
    // Fewer than three bytes keep the colour (then clamped).
    qCColor d(2.0f, 0.5f, -1.0f, 1.0f);
    // One byte is too short to be a colour, so the components stay, but the clamp still runs: 2
    // becomes 1 and -1 becomes 0.
    d.FromHexa("ff");
    _ExpectColor(d, 1, 0.5f, 0, 1);

    qCTString<char> s("#");
    // The "#" must survive because ToHexa appends. 0.5 x 255 is 127.5 and is truncated to 7f, not
    // rounded to 80; 1.5 and -1 are clamped to ff and 00.
    qCColor(1.5f, 0.5f, -1.0f, 1.0f).ToHexa(s);
    EXPECT_TRUE(s == "#ff7f00ff") << s.m_sz;
    qCTString<char> sNan;
    // A NaN component must still give two digits, here 00, so that the text keeps its length of
    // eight.
    qCColor(std::nanf(""), 0, 0, 0).ToHexa(sNan);
    EXPECT_TRUE(sNan == "00000000");
}

TEST(qCColor, WordsBytesAndNormalising)
{
    qCColor c;
    // From the low byte up the word holds 00, 00, FF, 80, which gives red 0, green 0, blue 1 and
    // alpha 128 / 255.
    c.FromUInt(0x80FF0000u);
    _ExpectColor(c, 0, 0, 1, 0.50196f);
    qCColor n;
    float fScale = 0;
    // The maximum 2 divides red, green and blue and comes back as the scale. Alpha takes no part
    // and stays 0.3.
    qCColor(2, 1, 0.5f, 0.3f).NormalizeTo(n, fScale);
    _ExpectColor(n, 1, 0.5f, 0.25f, 0.3f);
    EXPECT_FLOAT_EQ(fScale, 2);
    // A maximum of exactly 1 is not above 1, so the colour passes unchanged with scale 1.
    qCColor(0.5f, 1, 0.5f, 0.3f).NormalizeTo(n, fScale);
    _ExpectColor(n, 0.5f, 1, 0.5f, 0.3f);
    EXPECT_FLOAT_EQ(fScale, 1);
    qCColor k;
    k.Clamp01(qCColor(-1, 0.5f, 7, 1));
    _ExpectColor(k, 0, 0.5f, 1, 1);
}

TEST(qCColor, Interpolation)
{
    qCColor c;
    c.Lerp(qCColor(0, 0, 0, 0), qCColor(1, 1, 1, 1), 0.25f);
    _ExpectColor(c, 0.25f, 0.25f, 0.25f, 0.25f);
    // At the centre each corner weighs 0.25. Each component is 1 in a single corner, so a corner
    // left out or weighted wrongly shows up in its own component.
    c.Lerp4(qCColor(0, 0, 0, 0), qCColor(1, 0, 0, 0), qCColor(0, 1, 0, 0), qCColor(0, 0, 1, 1), 0.5f, 0.5f);
    _ExpectColor(c, 0.25f, 0.25f, 0.25f, 0.25f);
    qCColor4u u;
    // U = 1 with V = 0 must give the second corner exactly, which fixes U as the direction from
    // the first corner to the second.
    u.Lerp4(qCColor4u(0, 0, 0, 0), qCColor4u(255, 0, 0, 0), qCColor4u(0, 255, 0, 0), qCColor4u(0, 0, 255, 255), 1.0f, 0.0f);
    EXPECT_EQ(u, qCColor4u(255, 0, 0, 0));
}

TEST(qCColor, Hsl)
{
    qCColor c(0, 0, 0, 0.5f);
    c.SetFromHSL(0, 1, 0.5f);
    _ExpectColor(c, 1, 0, 0, 0.5f);
    // Without saturation the hue must not matter: all three components equal the lightness.
    for (float const fHue : {0.0f, 0.3f, 0.9f})
    {
        c.SetFromHSL(fHue, 0, 0.25f);
        _ExpectColor(c, 0.25f, 0.25f, 0.25f, 0.5f);
    }
    c.SetFromHSL(1.0f / 3.0f, 1, 0.5f);
    _ExpectColor(c, 0, 1, 0, 0.5f);
    // At lightness 0.75 and full saturation the spread is 1 - |2 x 0.75 - 1| = 0.5, so the
    // components run from 0.5 to 1, with blue at the top.
    c.SetFromHSL(2.0f / 3.0f, 1, 0.75f);
    _ExpectColor(c, 0.5f, 0.5f, 1, 0.5f);
}

TEST(qCColor4u, Conversions)
{
    EXPECT_EQ(qCColor4u(qCColor(1, 0.5f, 0, 1)), qCColor4u(255, 127, 0, 255));
    // 1.5 x 255 is 382 after truncation, and its low eight bits are 126.
    EXPECT_EQ(qCColor4u(qCColor(1.5f, 0, 0, 1)).m_u8R, static_cast<uint8_t>(382 & 0xFF));   // wrapped, not clamped
    EXPECT_EQ(qCColor4u(qCColor(1e30f, std::nanf(""), 0, 1)).m_u8R, 0);                    // no undefined conversion
    EXPECT_EQ(qCColor4u(0x04030201u), qCColor4u(1, 2, 3, 4));
    uint8_t const au8[4] = {9, 8, 7, 6};
    EXPECT_EQ(qCColor4u(au8), qCColor4u(9, 8, 7, 6));
    EXPECT_EQ(qCColor4u::Black, qCColor4u(0, 0, 0, 255));
    EXPECT_EQ(qCColor4u::BlackYUV, qCColor4u(0, 128, 128, 255));
    qCColor4u g(255, 0, 0, 7);
    // Only red contributes: 0.2126 x 255 is 54.2, stored as 54 in all three components.
    g.SelfDesaturate();
    EXPECT_EQ(g, qCColor4u(54, 54, 54, 7));
    qCColor4u s(0, 0, 0, 0);
    s.Set(1, 2, 3, 4);
    EXPECT_EQ(s, qCColor4u(1, 2, 3, 4));
    qCColor f(qCColor4u(255, 0, 51, 255));
    EXPECT_NEAR(f.m_fB, 0.2f, 1e-6f);
}

TEST(qColorConversion, MatchesTheBt601Reference)
{
    // One 2x2 block per (U, V) pair, Y varying inside the block: every
    // component within one step of the floating-point conversion (green
    // takes 0.813 of V).
    std::vector<int> const vSamples = {0, 16, 17, 64, 100, 128, 160, 200, 235, 240, 255};
    unsigned int const uWidth = 2, uHeight = 2;
    for (int const iU : vSamples)
        for (int const iV : vSamples)
            for (int const iY : vSamples)
            {
                // All four luma samples are equal, so the four output pixels share one expected
                // colour.
                uint8_t const au8Y[4] = {uint8_t(iY), uint8_t(iY), uint8_t(iY), uint8_t(iY)};
                uint8_t const u8U = uint8_t(iU), u8V = uint8_t(iV);
                qCColor4u aOut[4];
                qColorConversion::YUV422_TO_RGBA32(aOut, au8Y, &u8U, &u8V, uWidth, uHeight, uWidth * 4, uWidth, 1);
                // The reference expands luma from 16..235 to the full range, 1.164 x (235 - 16)
                // being 254.9, and centres the chroma on 128.
                double const dY = 1.164 * (iY - 16), dU = iU - 128.0, dV = iV - 128.0;
                int const iR = _Clip(dY + 1.596 * dV), iG = _Clip(dY - 0.392 * dU - 0.813 * dV), iB = _Clip(dY + 2.017 * dU);
                for (qCColor4u const& c : aOut)
                {
                    // The byte is promoted to int before the subtraction, so a result below the
                    // reference gives a small negative difference instead of wrapping.
                    ASSERT_LE(std::abs(c.m_u8R - iR), 1) << iY << "," << iU << "," << iV;
                    ASSERT_LE(std::abs(c.m_u8G - iG), 1) << iY << "," << iU << "," << iV;
                    ASSERT_LE(std::abs(c.m_u8B - iB), 1) << iY << "," << iU << "," << iV;
                    ASSERT_EQ(c.m_u8A, 255);
                }
            }
}

TEST(qColorConversion, BlackWhiteAndWholeBlocksOnly)
{
    // A 3 x 3 frame: only the top-left 2 x 2 block is whole.
    uint8_t const au8Y[9] = {16, 235, 99, 16, 235, 99, 99, 99, 99};
    // Only the first chroma sample belongs to the whole block. The others are 1, far from the
    // neutral 128, so using one of them would tint the output.
    uint8_t const au8U[4] = {128, 1, 1, 1}, au8V[4] = {128, 1, 1, 1};
    qCColor4u aOut[9];
    // The fill value marks the pixels that the conversion must leave alone.
    for (qCColor4u& c : aOut)
        c = qCColor4u(7, 7, 7, 7);
    qColorConversion::YUV422_TO_RGBA32(aOut, au8Y, au8U, au8V, 3, 3, 3 * 4, 3, 2);
    EXPECT_EQ(aOut[0], qCColor4u(0, 0, 0, 255));
    EXPECT_EQ(aOut[1], qCColor4u(255, 255, 255, 255));
    EXPECT_EQ(aOut[3], qCColor4u(0, 0, 0, 255));
    EXPECT_EQ(aOut[4], qCColor4u(255, 255, 255, 255));
    // Indices 2 and 5 are the third column, 6 to 8 the third row.
    for (unsigned int const i : {2u, 5u, 6u, 7u, 8u})
        EXPECT_EQ(aOut[i], qCColor4u(7, 7, 7, 7)) << i;

    // The output is reused, so the border still holds the fill value. Luma is copied here without
    // expansion: 235 stays 235.
    qColorConversion::YUV422_TO_YUV32(aOut, au8Y, au8U, au8V, 3, 3, 3 * 4, 3, 2);
    EXPECT_EQ(aOut[1], qCColor4u(235, 128, 128, 255));
    EXPECT_EQ(aOut[8], qCColor4u(7, 7, 7, 7));
}

TEST(qColorConversion, ClipTable)
{
    // The two ends of the table are read as well: 639 is 255 + 384, as far above the byte range as
    // -384 is below it.
    EXPECT_EQ(g_ColorConversionClip[-384], 0);
    EXPECT_EQ(g_ColorConversionClip[-1], 0);
    EXPECT_EQ(g_ColorConversionClip[0], 0);
    EXPECT_EQ(g_ColorConversionClip[200], 200);
    EXPECT_EQ(g_ColorConversionClip[255], 255);
    EXPECT_EQ(g_ColorConversionClip[639], 255);
}
