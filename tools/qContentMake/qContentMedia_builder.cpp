// The sample content's media, all drawn or synthesised here:
//   ui/Controls/ButtonControls{PcMouseKeyboard,Ps4,XOne,Switch}.png
//                 the controller pictures: 512 x 256, 8 x 4 cells of 64 x 64,
//                 each picture inside its cell with a clear 4-pixel margin, in
//                 the cells the input atlases' default layouts read
//   ui/Textures/icon_helm.png   the helmet icon texts carry, 32 x 32
//   KAudio/Musiques/Theme.ogg   a music stream (Ogg Vorbis, stereo)
//   KAudio/Sons/*.wav           a few effects
//   KAudio/Voix/{EN,FR}/0001.wav  the first voice line, per authored language
//   Videos/{Corvane,Vandrel,QEngine}.ogv + .ogg   2 s title cards and chords
//   Videos/18/W_V18.ogv + _MainAudio.ogg, _EN.ogg, _FR.ogg   the ending video
//   Videos/VideoDecode.mat.ot   the material video pictures draw with
// Sounds, musics and videos are also copied to their cooked names, where the
// resource system opens them (KAudio's files as sounds and as musics).
// Text on pictures is drawn with the system font's cooked page. Everything is
// seeded or fixed, so a second run writes the same bytes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/Audio/qSound.h"
#include "Common/Input/qInputKey.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShader.h"
#include "Common/Video/qVideo.h"
#include "Platform/Sound/PfSound_testutil.h"
#include "tools/qClipMaker/qClipEncoder.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"
#include "tools/qUiArtCook/qUiArtPicture.h"

namespace
{
constexpr unsigned int c_uMediaCell = 64;
constexpr unsigned int c_uMediaMargin = 4;
// The title cards: a 320 x 180 picture in a 320 x 192 frame (Theora frame
// sides are multiples of 16), 2 s at 25 pictures a second.
constexpr unsigned int c_uMediaCardWidth = 320, c_uMediaCardHeight = 180, c_uMediaFrameHeight = 192;
constexpr unsigned int c_uMediaVideoFps = 25, c_uMediaVideoSeconds = 2;

// The system font's glyphs and page pixels, for drawing text into pictures.
class qCMediaFont
{
public:
    bool Load()
    {
        // The page first, holding its pixels: the font's own request then shares it.
        m_pPage = qCTexture::Request(qCResourceRef("ui"_qs, "SystemFont_0.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false),
                                     qCRscRequest(qCTexture::c_uRqKeepPixels));
        m_pFont = qCFont::Request(qCResourceRef("ui"_qs, "SystemFont.fnt"_qs, qCTRegisterClass<qCFont>::MetaClass(), false),
                                  qCRscRequest::Default);
        qCTexture const* const pPage = m_pPage.Get();
        return m_pFont.Get() && m_pFont->GetResourceState() == qIResource::Loaded && pPage && pPage->GetRawPixels()
               && pPage->GetRawPixelsSize() >= uint64_t(pPage->GetWidth()) * pPage->GetHeight() * 4;
    }
    // The coverage of one line of text at scale 1: a_ruWidth x line height bytes.
    std::vector<float> Mask(std::string const& a_sText, unsigned int& a_ruWidth, unsigned int& a_ruHeight) const
    {
        qCFont const& roFont = *m_pFont.Get();
        qCTexture const& roPage = *m_pPage.Get();
        uint8_t const* const pPixels = static_cast<uint8_t const*>(roPage.GetRawPixels());
        a_ruWidth = 0;
        for (char c : a_sText)
            a_ruWidth += unsigned(std::max(0.0f, roFont._GetBmFontChar(uint8_t(c)).xadvance));
        a_ruHeight = roFont.GetLineHeight();
        std::vector<float> v(size_t(a_ruWidth) * a_ruHeight, 0.0f);
        int iPen = 0;
        for (char c : a_sText)
        {
            qCBmFontChar const& ro = roFont._GetBmFontChar(uint8_t(c));
            for (int y = 0; y < int(ro.height); ++y)
                for (int x = 0; x < int(ro.width); ++x)
                {
                    int const iX = iPen + int(ro.xoffset) + x, iY = int(ro.yoffset) + y;
                    unsigned int const uSx = unsigned(ro.x) + unsigned(x), uSy = unsigned(ro.y) + unsigned(y);
                    if (iX < 0 || iY < 0 || unsigned(iX) >= a_ruWidth || unsigned(iY) >= a_ruHeight
                        || uSx >= roPage.GetWidth() || uSy >= roPage.GetHeight())
                        continue;
                    float& rf = v[size_t(iY) * a_ruWidth + unsigned(iX)];
                    rf = std::max(rf, float(pPixels[(size_t(uSy) * roPage.GetWidth() + uSx) * 4 + 3]) / 255.0f);
                }
            iPen += int(std::max(0.0f, ro.xadvance));
        }
        return v;
    }
    // The text centred in the box, as large as fits up to a_fMaxScale, sampled
    // bilinearly from the line's coverage.
    void Draw(qSUiArtImage& a_roImage, int a_iX, int a_iY, int a_iW, int a_iH, std::string const& a_sText, uint32_t a_uRgba,
              float a_fMaxScale) const
    {
        unsigned int uW = 0, uH = 0;
        std::vector<float> const vMask = Mask(a_sText, uW, uH);
        if (uW == 0 || uH == 0)
            return;
        float const fScale = std::min({a_fMaxScale, float(a_iW) / float(uW), float(a_iH) / float(uH)});
        int const iW = int(float(uW) * fScale), iH = int(float(uH) * fScale);
        int const iLeft = a_iX + (a_iW - iW) / 2, iTop = a_iY + (a_iH - iH) / 2;
        auto fAt = [&](int x, int y) {
            return x < 0 || y < 0 || unsigned(x) >= uW || unsigned(y) >= uH ? 0.0f : vMask[size_t(y) * uW + unsigned(x)];
        };
        for (int y = 0; y < iH; ++y)
            for (int x = 0; x < iW; ++x)
            {
                float const fU = (float(x) + 0.5f) / fScale - 0.5f, fV = (float(y) + 0.5f) / fScale - 0.5f;
                int const iU = int(std::floor(fU)), iV = int(std::floor(fV));
                float const fA = fU - float(iU), fB = fV - float(iV);
                float const f = (fAt(iU, iV) * (1 - fA) + fAt(iU + 1, iV) * fA) * (1 - fB)
                                + (fAt(iU, iV + 1) * (1 - fA) + fAt(iU + 1, iV + 1) * fA) * fB;
                a_roImage.Blend(iLeft + x, iTop + y, a_uRgba, f);
            }
    }

private:
    qCTResourcePtr<qCTexture> m_pPage;
    qCTResourcePtr<qCFont> m_pFont;
};

// Shapes as coverage over a cell, four samples a pixel for soft edges.
template <class F>
void _qMediaShape(qSUiArtImage& a_roImage, int a_iX, int a_iY, int a_iW, int a_iH, uint32_t a_uRgba, F a_fInside)
{
    for (int y = 0; y < a_iH; ++y)
        for (int x = 0; x < a_iW; ++x)
        {
            int iIn = 0;
            for (int s = 0; s < 4; ++s)
                iIn += a_fInside(float(x) + 0.25f + 0.5f * float(s & 1), float(y) + 0.25f + 0.5f * float(s >> 1)) ? 1 : 0;
            a_roImage.Blend(a_iX + x, a_iY + y, a_uRgba, float(iIn) / 4.0f);
        }
}

void _qMediaRoundRect(qSUiArtImage& a_roImage, int a_iX, int a_iY, int a_iW, int a_iH, float a_fRadius, uint32_t a_uRgba)
{
    _qMediaShape(a_roImage, a_iX, a_iY, a_iW, a_iH, a_uRgba, [&](float x, float y) {
        float const dx = std::max({a_fRadius - x, 0.0f, x - (float(a_iW) - a_fRadius)});
        float const dy = std::max({a_fRadius - y, 0.0f, y - (float(a_iH) - a_fRadius)});
        return dx * dx + dy * dy <= a_fRadius * a_fRadius;
    });
}

void _qMediaDisc(qSUiArtImage& a_roImage, float a_fCx, float a_fCy, float a_fRadius, uint32_t a_uRgba)
{
    int const iX = int(a_fCx - a_fRadius) - 1, iY = int(a_fCy - a_fRadius) - 1, iSide = int(2 * a_fRadius) + 3;
    _qMediaShape(a_roImage, iX, iY, iSide, iSide, a_uRgba, [&](float x, float y) {
        float const dx = float(iX) + x - a_fCx, dy = float(iY) + y - a_fCy;
        return dx * dx + dy * dy <= a_fRadius * a_fRadius;
    });
}

// A key cap filling the cell inside its margin: dark rim, light top face.
void _qMediaKeyCap(qSUiArtImage& a_roImage, int a_iX, int a_iY)
{
    int const iSide = int(c_uMediaCell - 2 * c_uMediaMargin);
    _qMediaRoundRect(a_roImage, a_iX + int(c_uMediaMargin), a_iY + int(c_uMediaMargin), iSide, iSide, 8.0f, 0x3C3C44FF);
    _qMediaRoundRect(a_roImage, a_iX + int(c_uMediaMargin) + 3, a_iY + int(c_uMediaMargin) + 2, iSide - 6, iSide - 9, 6.0f,
                     0xE6E6EEFF);
}

// A triangle pointing in one of four directions (0 up, 1 down, 2 left, 3 right) in the box.
void _qMediaArrow(qSUiArtImage& a_roImage, int a_iX, int a_iY, int a_iSide, unsigned int a_uDirection, uint32_t a_uRgba)
{
    float const fS = float(a_iSide);
    _qMediaShape(a_roImage, a_iX, a_iY, a_iSide, a_iSide, a_uRgba, [&](float x, float y) {
        float u = x, v = y;   // v runs from the tip to the base
        if (a_uDirection == 1)
            v = fS - y;
        else if (a_uDirection == 2)
            u = y, v = x;
        else if (a_uDirection == 3)
            u = y, v = fS - x;
        return std::fabs(u - fS / 2) <= v / 2;
    });
}

// What a cell of a controller picture shows.
struct qSMediaCell
{
    enum EKind : unsigned int { KeyLabel, KeyArrow, FaceButton, Trigger, Shoulder, Stick, DPad, Pill, Mouse, NoKey };
    unsigned int m_uColumn, m_uRow;
    EKind m_eKind;
    char const* m_szLabel;      // label, or the shape's name for the face buttons of the shaped pad
    unsigned int m_uVariant;    // arrow or pad direction, mouse part
    uint32_t m_uRgba;           // the face colour where it has one
};

// The mouse: body, the part pressed in colour (0 left, 1 right, 2 middle,
// 3 wheel up, 4 wheel down, 5 forward, 6 back).
void _qMediaMouse(qSUiArtImage& a_roImage, int a_iX, int a_iY, unsigned int a_uPart)
{
    int const iL = a_iX + 19, iT = a_iY + 6, iW = 36, iH = 52;
    _qMediaRoundRect(a_roImage, iL, iT, iW, iH, 16.0f, 0x3C3C44FF);
    _qMediaRoundRect(a_roImage, iL + 2, iT + 2, iW - 4, iH - 4, 14.0f, 0xE6E6EEFF);
    uint32_t const uHot = 0xE04030FF;
    if (a_uPart == 0 || a_uPart == 1)
        _qMediaShape(a_roImage, iL + 2 + (a_uPart == 1 ? (iW - 4) / 2 + 1 : 0), iT + 2, (iW - 4) / 2 - 1, 20, uHot,
                     [&](float x, float y) {
                         float const cx = a_uPart == 0 ? 14.0f : float((iW - 4) / 2 - 1) - 14.0f;
                         return y >= 14.0f || (x - cx) * (x - cx) + (y - 14.0f) * (y - 14.0f) <= 196.0f;
                     });
    a_roImage.Fill(unsigned(iL + iW / 2 - 1), unsigned(iT + 2), 2, 22, 0x3C3C44FF);
    a_roImage.Fill(unsigned(iL + 2), unsigned(iT + 22), unsigned(iW - 4), 2, 0x3C3C44FF);
    _qMediaRoundRect(a_roImage, iL + iW / 2 - 4, iT + 6, 8, 13, 3.0f, a_uPart >= 2 && a_uPart <= 4 ? uHot : 0x8C8C96FF);
    if (a_uPart == 3 || a_uPart == 4)
        _qMediaArrow(a_roImage, a_iX + 5, a_iY + (a_uPart == 3 ? 6 : 36), 12, a_uPart == 3 ? 0 : 1, uHot);
    if (a_uPart == 5 || a_uPart == 6)
    {
        _qMediaRoundRect(a_roImage, iL - 2, iT + 28 + (a_uPart == 6 ? 10 : 0), 6, 8, 2.0f, uHot);
        _qMediaArrow(a_roImage, a_iX + 4, a_iY + 32, 12, a_uPart == 5 ? 2 : 3, uHot);
    }
}

// The four face shapes of the shaped pad: cross, circle, square, triangle.
void _qMediaFaceShape(qSUiArtImage& a_roImage, int a_iX, int a_iY, unsigned int a_uShape, uint32_t a_uRgba)
{
    float const c = 32.0f;
    _qMediaShape(a_roImage, a_iX, a_iY, 64, 64, a_uRgba, [&](float x, float y) {
        float const dx = x - c, dy = y - c;
        switch (a_uShape)
        {
        case 0: return std::fabs(dx) <= 12 && std::fabs(dy) <= 12 && (std::fabs(dx - dy) <= 3.5f || std::fabs(dx + dy) <= 3.5f);
        case 1: return dx * dx + dy * dy <= 144.0f && dx * dx + dy * dy >= 64.0f;
        case 2: return std::max(std::fabs(dx), std::fabs(dy)) <= 11 && std::max(std::fabs(dx), std::fabs(dy)) >= 8;
        default:
        {
            // A triangle outline, tip up.
            float const fOuter = std::fabs(dx) * 1.8f - (dy + 10.0f), fInner = std::fabs(dx) * 1.8f - (dy + 4.5f);
            return dy >= -12 && dy <= 10 && fOuter <= 0 && (dy >= 7 || fInner >= 0);
        }
        }
    });
}

void _qMediaDrawCell(qSUiArtImage& a_roImage, qCMediaFont const& a_roFont, qSMediaCell const& a_ro)
{
    int const iX = int(a_ro.m_uColumn * c_uMediaCell), iY = int(a_ro.m_uRow * c_uMediaCell);
    int const iM = int(c_uMediaMargin);
    uint32_t const uInk = 0x202028FF;
    switch (a_ro.m_eKind)
    {
    case qSMediaCell::KeyLabel:
        _qMediaKeyCap(a_roImage, iX, iY);
        a_roFont.Draw(a_roImage, iX + iM + 6, iY + iM + 6, 64 - 2 * iM - 12, 64 - 2 * iM - 16, a_ro.m_szLabel, uInk, 2.0f);
        break;
    case qSMediaCell::KeyArrow:
        _qMediaKeyCap(a_roImage, iX, iY);
        _qMediaArrow(a_roImage, iX + 20, iY + 18, 24, a_ro.m_uVariant, uInk);
        break;
    case qSMediaCell::FaceButton:
        _qMediaDisc(a_roImage, float(iX) + 32, float(iY) + 32, 27.5f, 0x28282EFF);
        if (a_ro.m_szLabel[0] == '#')
            _qMediaFaceShape(a_roImage, iX, iY, a_ro.m_uVariant, a_ro.m_uRgba);
        else
            a_roFont.Draw(a_roImage, iX + 14, iY + 14, 36, 36, a_ro.m_szLabel, a_ro.m_uRgba, 2.0f);
        break;
    case qSMediaCell::Trigger:
        _qMediaRoundRect(a_roImage, iX + 12, iY + iM, 40, 64 - 2 * iM, 14.0f, 0x28282EFF);
        _qMediaRoundRect(a_roImage, iX + 15, iY + iM + 3, 34, 18, 9.0f, 0x5A5A64FF);
        a_roFont.Draw(a_roImage, iX + 14, iY + 26, 36, 26, a_ro.m_szLabel, 0xF0F0F0FF, 1.5f);
        break;
    case qSMediaCell::Shoulder:
        _qMediaRoundRect(a_roImage, iX + iM, iY + 16, 64 - 2 * iM, 32, 10.0f, 0x28282EFF);
        a_roFont.Draw(a_roImage, iX + iM + 6, iY + 19, 64 - 2 * iM - 12, 26, a_ro.m_szLabel, 0xF0F0F0FF, 1.5f);
        break;
    case qSMediaCell::Stick:
        _qMediaDisc(a_roImage, float(iX) + 32, float(iY) + 32, 27.5f, 0x28282EFF);
        _qMediaDisc(a_roImage, float(iX) + 32, float(iY) + 32, 19.5f, 0x5A5A64FF);
        a_roFont.Draw(a_roImage, iX + 18, iY + 18, 28, 28, a_ro.m_szLabel, 0xF0F0F0FF, 2.0f);
        break;
    case qSMediaCell::DPad:
        for (unsigned int u = 0; u < 4; ++u)
        {
            int const aiX[] = {22, 22, 6, 38}, aiY[] = {6, 38, 22, 22};
            _qMediaRoundRect(a_roImage, iX + aiX[u], iY + aiY[u], 20, 20, 4.0f, u == a_ro.m_uVariant ? 0xE04030FF : 0x28282EFF);
        }
        a_roImage.Fill(unsigned(iX + 22), unsigned(iY + 22), 20, 20, 0x28282EFF);
        _qMediaArrow(a_roImage, iX + 26 + (a_ro.m_uVariant == 2 ? -16 : a_ro.m_uVariant == 3 ? 16 : 0),
                     iY + 26 + (a_ro.m_uVariant == 0 ? -16 : a_ro.m_uVariant == 1 ? 16 : 0), 12, a_ro.m_uVariant, 0xF0F0F0FF);
        break;
    case qSMediaCell::Pill:
        _qMediaRoundRect(a_roImage, iX + iM, iY + 20, 64 - 2 * iM, 24, 12.0f, 0x28282EFF);
        a_roFont.Draw(a_roImage, iX + iM + 8, iY + 22, 64 - 2 * iM - 16, 20, a_ro.m_szLabel, 0xF0F0F0FF, 1.5f);
        break;
    case qSMediaCell::Mouse:
        _qMediaMouse(a_roImage, iX, iY, a_ro.m_uVariant);
        break;
    case qSMediaCell::NoKey:
        // A grey cap, struck through.
        _qMediaRoundRect(a_roImage, iX + iM, iY + iM, 64 - 2 * iM, 64 - 2 * iM, 8.0f, 0x8C8C96FF);
        _qMediaShape(a_roImage, iX + iM, iY + iM, 64 - 2 * iM, 64 - 2 * iM, 0xC03028FF,
                     [](float x, float y) { return std::fabs(x + y - 56.0f) <= 2.5f; });
        break;
    }
}

// The pads differ by their labels and colours; the cells are the default pad layout's.
struct qSMediaPad
{
    char const* m_szStream;
    char const* m_aszFace[4];       // buttons 0 to 3; "#" draws the shapes instead
    uint32_t m_auFace[4];
    char const* m_aszTrigger[2];    // left, right
    char const* m_aszShoulder[2];
    char const* m_aszStartBack[2];
};

std::vector<qSMediaCell> _qMediaPadCells(qSMediaPad const& a_ro)
{
    std::vector<qSMediaCell> v;
    for (unsigned int u = 0; u < 4; ++u)
        v.push_back({u, 0, qSMediaCell::FaceButton, a_ro.m_aszFace[u], u, a_ro.m_auFace[u]});
    v.push_back({4, 0, qSMediaCell::Trigger, a_ro.m_aszTrigger[0], 0, 0});
    v.push_back({5, 0, qSMediaCell::Trigger, a_ro.m_aszTrigger[1], 0, 0});
    v.push_back({6, 0, qSMediaCell::Shoulder, a_ro.m_aszShoulder[0], 0, 0});
    v.push_back({7, 0, qSMediaCell::Shoulder, a_ro.m_aszShoulder[1], 0, 0});
    v.push_back({0, 1, qSMediaCell::Stick, "L", 0, 0});
    v.push_back({1, 1, qSMediaCell::Stick, "R", 0, 0});
    for (unsigned int u = 0; u < 4; ++u)
        v.push_back({2 + u, 1, qSMediaCell::DPad, "", u, 0});
    v.push_back({0, 2, qSMediaCell::Pill, a_ro.m_aszStartBack[0], 0, 0});
    v.push_back({1, 2, qSMediaCell::Pill, a_ro.m_aszStartBack[1], 0, 0});
    return v;
}

std::vector<qSMediaCell> _qMediaKeyboardCells()
{
    auto fLabel = [](uint32_t a_uKey) { return qSInputKey::GetShortLabel(a_uKey); };
    std::vector<qSMediaCell> v = {
        {0, 0, qSMediaCell::KeyLabel, "", 0, 0},   // the blank cap labels are drawn on
        {3, 0, qSMediaCell::Mouse, "", 0, 0}, {4, 0, qSMediaCell::Mouse, "", 1, 0}, {5, 0, qSMediaCell::Mouse, "", 2, 0},
        {6, 0, qSMediaCell::Mouse, "", 3, 0}, {7, 0, qSMediaCell::Mouse, "", 4, 0},
        {6, 3, qSMediaCell::Mouse, "", 5, 0}, {7, 3, qSMediaCell::Mouse, "", 6, 0},
        {0, 1, qSMediaCell::KeyArrow, "", 0, 0}, {1, 1, qSMediaCell::KeyArrow, "", 1, 0},
        {2, 1, qSMediaCell::KeyArrow, "", 2, 0}, {3, 1, qSMediaCell::KeyArrow, "", 3, 0},
        {5, 3, qSMediaCell::NoKey, "", 0, 0},
    };
    uint32_t const auLabelled[][3] = {{69, 4, 1}, {70, 5, 1}, {71, 6, 1}, {72, 7, 1},
                                      {81, 0, 2}, {74, 1, 2}, {75, 2, 2}, {78, 3, 2}, {79, 4, 2}};
    for (auto const& au : auLabelled)
        v.push_back({au[1], au[2], qSMediaCell::KeyLabel, fLabel(au[0]), 0, 0});
    return v;
}

bool _qMediaWriteTexture(qSContentContext& a_rContext, char const* a_szStream, qSUiArtImage const& a_roImage)
{
    return qContentWriteTexture(a_rContext, "ui", a_szStream, a_roImage.m_uWidth, a_roImage.m_uHeight, a_roImage.m_vPixels);
}

bool _qMediaControllers(qSContentContext& a_rContext, qCMediaFont const& a_roFont)
{
    qSMediaPad const aoPads[] = {
        {"Controls/ButtonControlsXOne.png", {"A", "B", "X", "Y"}, {0x50C050FF, 0xE04848FF, 0x4888E8FF, 0xE8C838FF},
         {"LT", "RT"}, {"LB", "RB"}, {"MENU", "VIEW"}},
        {"Controls/ButtonControlsPs4.png", {"#", "#", "#", "#"}, {0x88A8F0FF, 0xF06070FF, 0xE890D0FF, 0x40D0B0FF},
         {"L2", "R2"}, {"L1", "R1"}, {"OPTIONS", "SHARE"}},
        {"Controls/ButtonControlsSwitch.png", {"B", "A", "Y", "X"}, {0xF0F0F0FF, 0xF0F0F0FF, 0xF0F0F0FF, 0xF0F0F0FF},
         {"ZL", "ZR"}, {"L", "R"}, {"+", "-"}},
    };
    for (qSMediaPad const& ro : aoPads)
    {
        qSUiArtImage oImage(8 * c_uMediaCell, 4 * c_uMediaCell);
        for (qSMediaCell const& roCell : _qMediaPadCells(ro))
            _qMediaDrawCell(oImage, a_roFont, roCell);
        if (!_qMediaWriteTexture(a_rContext, ro.m_szStream, oImage))
            return false;
    }
    qSUiArtImage oKeyboard(8 * c_uMediaCell, 4 * c_uMediaCell);
    for (qSMediaCell const& roCell : _qMediaKeyboardCells())
        _qMediaDrawCell(oKeyboard, a_roFont, roCell);
    return _qMediaWriteTexture(a_rContext, "Controls/ButtonControlsPcMouseKeyboard.png", oKeyboard);
}

// A helmet seen from the front: a steel dome with a dark visor slit and a
// diamond on the brow.
qSUiArtImage _qMediaHelmet()
{
    qSUiArtImage o(32, 32);
    _qMediaShape(o, 0, 0, 32, 32, 0x5A6470FF, [](float x, float y) {
        float const dx = x - 16.0f, dy = y - 17.0f;
        return (dy <= 0 && dx * dx + dy * dy <= 196.0f) || (dy > 0 && dy <= 12 && std::fabs(dx) <= 14.0f - dy * 0.3f);
    });
    _qMediaShape(o, 0, 0, 32, 32, 0xB4C0CCFF, [](float x, float y) {
        float const dx = x - 16.0f, dy = y - 17.0f;
        return (dy <= 0 && dx * dx + dy * dy <= 132.0f) || (dy > 0 && dy <= 10 && std::fabs(dx) <= 11.5f - dy * 0.3f);
    });
    o.Fill(7, 17, 18, 3, 0x1E2228FF);
    o.Fill(15, 20, 2, 8, 0x1E2228FF);
    _qMediaShape(o, 0, 0, 32, 32, 0x40C8F0FF, [](float x, float y) { return std::fabs(x - 16.0f) + std::fabs(y - 10.0f) <= 4.0f; });
    return o;
}

// The cooked copies of a file read as it is: sounds, musics and videos open
// their cooked file, which for them is the source's bytes.
bool _qMediaCook(qSContentContext& a_rContext, char const* a_szArchive, std::string const& a_sStream,
                 std::vector<qIMetaClass const*> const& a_vpClasses)
{
    std::filesystem::path const oSource = std::filesystem::path(a_rContext.m_sRoot) / a_szArchive / a_sStream;
    for (qIMetaClass const* pClass : a_vpClasses)
    {
        std::string sCooked;
        if (!qContentCookedPath(a_rContext, a_szArchive, a_sStream, *pClass, sCooked))
            return false;
        std::error_code oError;
        std::filesystem::copy_file(oSource, sCooked, std::filesystem::copy_options::overwrite_existing, oError);
        if (oError)
        {
            a_rContext.m_sError = "cannot cook " + oSource.string();
            return false;
        }
    }
    return true;
}

// Notes summed, with an attack and an exponential decay, interleaved over the channels.
std::vector<float> _qMediaNotes(std::vector<float> const& a_vfHz, float a_fSeconds, float a_fDecay, int a_iChannels,
                                int a_iRate)
{
    size_t const uFrames = size_t(a_fSeconds * float(a_iRate));
    std::vector<float> v(uFrames * size_t(a_iChannels), 0.0f);
    for (size_t i = 0; i < uFrames; ++i)
    {
        float const t = float(i) / float(a_iRate);
        float f = 0.0f;
        for (float const fHz : a_vfHz)
            f += std::sin(2.0f * 3.14159265f * fHz * t);
        float const fEnvelope = std::min(1.0f, t * 200.0f) * std::exp(-a_fDecay * t) * std::min(1.0f, (a_fSeconds - t) * 200.0f);
        for (int c = 0; c < a_iChannels; ++c)
            v[i * size_t(a_iChannels) + size_t(c)] = 0.3f * f / float(a_vfHz.size()) * fEnvelope;
    }
    return v;
}

bool _qMediaAudio(qSContentContext& a_rContext)
{
    // The music: four chords of a second each, stereo.
    std::vector<float> vMusic;
    std::vector<float> const avChords[] = {{261.63f, 329.63f, 392.0f}, {220.0f, 261.63f, 329.63f},
                                           {174.61f, 220.0f, 261.63f}, {196.0f, 246.94f, 293.66f}};
    for (auto const& v : avChords)
    {
        std::vector<float> const vChord = _qMediaNotes(v, 1.0f, 1.0f, 2, 22050);
        vMusic.insert(vMusic.end(), vChord.begin(), vChord.end());
    }
    std::vector<uint8_t> const vOgg = PfSoundTest::EncodeOgg(vMusic, 2, 22050, 0.2f);
    if (vOgg.empty())
    {
        a_rContext.m_sError = "the music cannot be encoded";
        return false;
    }
    std::vector<qIMetaClass const*> const vpAudio = {qCTRegisterClass<qCSound>::MetaClass(), qCTRegisterClass<qCMusic>::MetaClass()};
    if (!qContentWriteFile(a_rContext, "KAudio/Musiques/Theme.ogg", vOgg) || !_qMediaCook(a_rContext, "KAudio", "Musiques/Theme.ogg", vpAudio))
        return false;
    struct
    {
        char const* m_szPath;
        std::vector<float> m_vfHz;
        float m_fSeconds, m_fDecay;
    } const aEffects[] = {
        {"Sons/Step.wav", {110.0f}, 0.12f, 30.0f},
        {"Sons/Hit.wav", {180.0f, 233.0f}, 0.25f, 18.0f},
        {"Sons/Pickup.wav", {880.0f, 1318.5f}, 0.3f, 10.0f},
        // Level 0's fountain splash (short, falling away) and ambience (2 s, even, looped).
        {qContentWorld::c_szFountainSound, {523.25f, 659.25f, 783.99f}, 0.4f, 9.0f},
        {qContentWorld::c_szAmbienceSound, {110.0f, 164.81f}, 2.0f, 0.0f},
        // The voice lines stand in as a two-note tone per language.
        {"Voix/EN/0001.wav", {330.0f, 495.0f}, 0.8f, 2.0f},
        {"Voix/FR/0001.wav", {294.0f, 441.0f}, 0.8f, 2.0f},
    };
    for (auto const& ro : aEffects)
        if (!qContentWriteFile(a_rContext, std::string("KAudio/") + ro.m_szPath,
                               PfSoundTest::WriteWav(_qMediaNotes(ro.m_vfHz, ro.m_fSeconds, ro.m_fDecay, 1, 22050), 1, 22050, 16))
            || !_qMediaCook(a_rContext, "KAudio", ro.m_szPath, vpAudio))
            return false;
    return true;
}

// A title card: a dark gradient, the name large and a line under it.
qSUiArtImage _qMediaCard(qCMediaFont const& a_roFont, char const* a_szTitle, char const* a_szLine, uint32_t a_uAccent)
{
    qSUiArtImage o(c_uMediaCardWidth, c_uMediaCardHeight);
    for (unsigned int y = 0; y < o.m_uHeight; ++y)
    {
        unsigned int const u = 16 + y * 40 / o.m_uHeight;
        o.Fill(0, y, o.m_uWidth, 1, u << 24 | u << 16 | (u + 12) << 8 | 0xFF);
    }
    o.Fill(40, 112, 240, 2, a_uAccent);
    a_roFont.Draw(o, 20, 40, 280, 68, a_szTitle, 0xF0F0F0FF, 3.0f);
    a_roFont.Draw(o, 20, 120, 280, 24, a_szLine, a_uAccent, 1.0f);
    return o;
}

// The card into the planes of a 4:2:0 frame, at the picture offset, faded
// from and to black over the first and last quarter second.
qFClipPicture _qMediaCardSource(qSUiArtImage const& a_roCard, qSClipOptions const& a_roClip)
{
    return [oCard = a_roCard, oClip = a_roClip](unsigned int a_uIndex, std::vector<uint8_t>& a_rvY, std::vector<uint8_t>& a_rvCb,
                                                std::vector<uint8_t>& a_rvCr) {
        unsigned int const uFade = oClip.m_uFps / 4, uLast = oClip.m_uPictures - 1;
        float const fLight = std::min({1.0f, float(a_uIndex + 1) / float(uFade), float(uLast - a_uIndex + 1) / float(uFade)});
        unsigned int const uW = oClip.m_uFrameWidth, uCw = uW / 2;
        for (unsigned int y = 0; y < oCard.m_uHeight; ++y)
            for (unsigned int x = 0; x < oCard.m_uWidth; ++x)
            {
                uint8_t const* p = &oCard.m_vPixels[(size_t(y) * oCard.m_uWidth + x) * 4];
                float const r = p[0] * fLight, g = p[1] * fLight, b = p[2] * fLight;
                unsigned int const uFx = x + oClip.m_uPicX, uFy = y + oClip.m_uPicY;
                a_rvY[size_t(uFy) * uW + uFx] = uint8_t(16.5f + 0.2568f * r + 0.5041f * g + 0.0979f * b);
                if ((uFx & 1) == 0 && (uFy & 1) == 0)
                {
                    size_t const uC = size_t(uFy / 2) * uCw + uFx / 2;
                    a_rvCb[uC] = uint8_t(128.5f - 0.1482f * r - 0.2910f * g + 0.4392f * b);
                    a_rvCr[uC] = uint8_t(128.5f + 0.4392f * r - 0.3678f * g - 0.0714f * b);
                }
            }
    };
}

bool _qMediaVideos(qSContentContext& a_rContext, qCMediaFont const& a_roFont)
{
    std::filesystem::path const oVideos = std::filesystem::path(a_rContext.m_sRoot) / "Videos";
    qSClipOptions oClip;
    oClip.m_uFrameWidth = c_uMediaCardWidth;
    oClip.m_uFrameHeight = c_uMediaFrameHeight;
    oClip.m_uPicWidth = c_uMediaCardWidth;
    oClip.m_uPicHeight = c_uMediaCardHeight;
    oClip.m_uPicX = 0;
    oClip.m_uPicY = (c_uMediaFrameHeight - c_uMediaCardHeight) / 2;
    oClip.m_uFps = c_uMediaVideoFps;
    oClip.m_uPictures = c_uMediaVideoFps * c_uMediaVideoSeconds;
    struct
    {
        char const* m_szVideo;
        char const* m_szTitle;
        char const* m_szLine;
        uint32_t m_uAccent;
        std::vector<float> m_vfChord;
    } const aCards[] = {
        {"Corvane", "Corvane", "presents", 0xE0A040FF, {220.0f, 277.18f, 329.63f}},
        {"Vandrel", "Vandrel", "a game by", 0x60B0E0FF, {196.0f, 246.94f, 293.66f}},
        {"QEngine", "QEngine", "made with", 0x80D080FF, {261.63f, 329.63f, 392.0f}},
        {"18/W_V18", "The End", "thank you for playing", 0xD0D0D0FF, {174.61f, 220.0f, 261.63f}},
    };
    for (auto const& ro : aCards)
    {
        oClip.m_fPicture = _qMediaCardSource(_qMediaCard(a_roFont, ro.m_szTitle, ro.m_szLine, ro.m_uAccent), oClip);
        std::filesystem::path const oVideo = oVideos / (std::string(ro.m_szVideo) + ".ogv");
        std::error_code oError;
        std::filesystem::create_directories(oVideo.parent_path(), oError);
        if (oError || !qClipWrite(oVideo.string(), oClip))
        {
            a_rContext.m_sError = "cannot write " + oVideo.string();
            return false;
        }
        if (!_qMediaCook(a_rContext, "Videos", std::string(ro.m_szVideo) + ".ogv", {qCTRegisterClass<qCVideo>::MetaClass()}))
            return false;
    }
    float const fSeconds = float(c_uMediaVideoSeconds);
    struct
    {
        char const* m_szTrack;
        std::vector<float> m_vfHz;
    } const aTracks[] = {
        {"Corvane.ogg", {220.0f, 277.18f, 329.63f}},
        {"Vandrel.ogg", {196.0f, 246.94f, 293.66f}},
        {"QEngine.ogg", {261.63f, 329.63f, 392.0f}},
        {"18/W_V18_MainAudio.ogg", {174.61f, 220.0f, 261.63f}},
        // The language tracks: one voice-like note each, told apart by pitch.
        {"18/W_V18_EN.ogg", {330.0f}},
        {"18/W_V18_FR.ogg", {294.0f}},
    };
    for (auto const& ro : aTracks)
    {
        if (!qClipWriteAudio((oVideos / ro.m_szTrack).string(), ro.m_vfHz, fSeconds))
        {
            a_rContext.m_sError = "cannot write " + (oVideos / ro.m_szTrack).string();
            return false;
        }
        if (!_qMediaCook(a_rContext, "Videos", ro.m_szTrack, {qCTRegisterClass<qCMusic>::MetaClass()}))
            return false;
    }
    // The pictures come as Y, Cb, Cr bytes; the "VideoDecode" shader turns them into colours.
    qCMaterial oDecode;
    oDecode.m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "VideoDecode.px.ot"_qs);
    oDecode.m_uAlphaMode = qCMaterial::AlphaMode::Blend;
    oDecode.m_bUsesVertexColor = true;
    oDecode.SetFaceCulling(qCMaterial::NoCulling);
    return qContentSaveCooked(a_rContext, "Videos", "VideoDecode.mat.ot", *qCTRegisterClass<qCMaterial>::MetaClass(), oDecode);
}

bool _qContentBuildMedia(qSContentContext& a_rContext)
{
    qCMediaFont oFont;
    if (!oFont.Load())
    {
        a_rContext.m_sError = "the system font is not cooked in " + a_rContext.m_sRoot + "_Cooking/ui";
        return false;
    }
    return _qMediaControllers(a_rContext, oFont) && _qMediaWriteTexture(a_rContext, "Textures/icon_helm.png", _qMediaHelmet())
           && _qMediaAudio(a_rContext) && _qMediaVideos(a_rContext, oFont);
}

// After the system font (the build's own step), before anything that shows these.
qCContentBuilderRegistrar const s_oMediaBuilder("Media", 400, &_qContentBuildMedia, {"ui", "Videos", "KAudio"});
} // namespace
