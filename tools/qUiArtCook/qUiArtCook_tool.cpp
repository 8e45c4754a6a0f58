// Draws the user interface's own pictures and writes them as cooked textures
// into a resource tree, so the toolkit has a skin without any outside art:
//   ui/UI.png                 the skin: rows of 43 pixels, 196 wide, one flat
//                             colour per row inside a 6-pixel darker border;
//                             check-box cells 25 x 25 at (0, 301) and (25, 301)
//   Editor/Ui/SliderBg.png    the slider's 16 x 16 nine-patch
//   Editor/Icon/...           the tool widgets' 16 x 16 icons: arrows down and
//                             right, the section's open and close marks, the
//                             edit field's clear cross
//   Editor/Icon/...32         the command bar's 32 x 32 buttons: the unknown
//                             command, "More...", the toggled background
//   Editor/Ui/border_resize_* the splitter bar and sizer band: 8 x 32 (x) and
//                             32 x 8 (y), a grip in the fixed top/left part
//   Editor/Icon/icon-copy.png, icon-paste.png (16 x 16), Document-icon.png
//                             (32 x 32): the ramp menu's and the dock's icons
//   Editor/Icon/Grid64.png    the graph panel's 64 x 64 background grid, its
//   Editor/Icon/node-*.png    32 x 32 node box (title band above y 17) and
//                             8 x 8 plug marker
//   samples/Flare.png         the sample lens flare: a soft white disc, 64 x 64
//   samples/Lens1.mat.ot      the sample lens material: additive, vertex
//                             colour, on the "Lens" shader (u_texture times
//                             the vertex colour)
//   samples/Materials/default_particle.mat.ot, Textures/default_particle.png
//                             the particle material the default sphere
//                             billboard setup names (qWriteParticleSample)
//   PostFx/LightingFx.mat.ot  the game's full-screen materials, each on its
//   PostFx/PostFx.mat.ot      shader: the lighting pass ("LightingFx"), the
//   PostFx/NoPostFx.mat.ot    colour pass ("ColorPostFx") and the colour pass
//                             switched off ("DirectCopy")
//   shaders/RGBTable16x1.png  the identity colour-grading table: 16 slices of
//                             16 x 16 side by side, red across a slice, green
//                             down, blue from slice to slice (16 levels each)
// Later pictures of the toolkit join this tool.
//   qUiArtCook <resource root with a trailing slash>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qParticleSample.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "tools/qUiArtCook/qUiArtPicture.h"

namespace
{
int _qUiArtCookFail(char const* a_szWhat, char const* a_szWhere)
{
    std::fprintf(stderr, "qUiArtCook: %s %s\n", a_szWhat, a_szWhere);
    return 1;
}

// The skin's rows: window, frame, pressed, button hovered (v 129), button
// (v 172), field, selection, and the check-box row at v 301.
qSUiArtImage _qUiArtSkin()
{
    constexpr unsigned int c_uRow = 43, c_uCellWidth = 196, c_uBorder = 6;
    uint32_t const auColors[] = {0xB4BCC8FF, 0x8C96A0FF, 0x5A78B4FF, 0x78B4F0FF,
                                 0x4682C8FF, 0xF0F0E6FF, 0xF0C850FF};
    qSUiArtImage o(256, 8 * c_uRow);
    for (unsigned int u = 0; u < sizeof(auColors) / sizeof(auColors[0]); ++u)
        o.Cell(0, u * c_uRow, c_uCellWidth, c_uRow, c_uBorder, auColors[u]);
    // Check boxes: empty, then ticked with a dark square in the middle.
    o.Cell(0, 7 * c_uRow, 25, 25, 2, 0xF0F0F0FF);
    o.Cell(25, 7 * c_uRow, 25, 25, 2, 0xF0F0F0FF);
    o.Fill(25 + 7, 7 * c_uRow + 7, 11, 11, 0x282828FF);
    return o;
}

qSUiArtImage _qUiArtSliderBg()
{
    qSUiArtImage o(16, 16);
    o.Cell(0, 0, 16, 16, 3, 0xDCDCDCFF);
    return o;
}

// A 16 x 16 icon from a predicate on the pixel (x, y): dark where it holds,
// transparent elsewhere.
template <class F>
qSUiArtImage _qUiArtIcon(F a_fInside)
{
    qSUiArtImage o(16, 16);
    for (unsigned int y = 0; y < 16; ++y)
        for (unsigned int x = 0; x < 16; ++x)
            if (a_fInside(static_cast<int>(x), static_cast<int>(y)))
                o.Fill(x, y, 1, 1, 0x303030FF);
    return o;
}

// A picture of any size from a function of the pixel giving its colour.
template <class F>
qSUiArtImage _qUiArtPicture(unsigned int a_uWidth, unsigned int a_uHeight, F a_fColor)
{
    qSUiArtImage o(a_uWidth, a_uHeight);
    for (unsigned int y = 0; y < a_uHeight; ++y)
        for (unsigned int x = 0; x < a_uWidth; ++x)
            o.Fill(x, y, 1, 1, a_fColor(static_cast<int>(x), static_cast<int>(y)));
    return o;
}

// Level i of 16 is i x 17, so 0 and 15 are exactly 0 and 255.
qSUiArtImage _qUiArtColorTable()
{
    qSUiArtImage o(256, 16);
    for (unsigned int y = 0; y < 16; ++y)
        for (unsigned int x = 0; x < 256; ++x)
            o.Fill(x, y, 1, 1, ((x % 16) * 17u) << 24 | (y * 17u) << 16 | ((x / 16) * 17u) << 8 | 0xFFu);
    return o;
}

// A soft disc: alpha falls from 1 at the centre to 0 at the rim.
qSUiArtImage _qUiArtFlare()
{
    constexpr unsigned int c_uSize = 64;
    qSUiArtImage o(c_uSize, c_uSize);
    for (unsigned int y = 0; y < c_uSize; ++y)
        for (unsigned int x = 0; x < c_uSize; ++x)
        {
            float const fX = (float(x) + 0.5f) / c_uSize * 2.0f - 1.0f, fY = (float(y) + 0.5f) / c_uSize * 2.0f - 1.0f;
            float const fD = std::sqrt(fX * fX + fY * fY);
            float const fA = fD >= 1.0f ? 0.0f : (1.0f - fD) * (1.0f - fD);
            o.Fill(x, y, 1, 1, 0xFFFFFF00u | uint32_t(fA * 255.0f + 0.5f));
        }
    return o;
}

} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qUiArtCook <resource root/>\n");
        return 2;
    }
    std::string const sRoot = a_aszArgv[1];
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    // An archive of the tree exists once its cooking folder does.
    for (char const* szArchive : {"ui", "Editor", "samples", "@shaders", "PostFx"})
    {
        std::string const sFolder = sRoot + "_Cooking/" + szArchive;
        if (!qCreateDirectory(qCTStr<char>(sFolder.c_str()), qSDirectoryCreate::ExistingIsSuccess, true))
            return _qUiArtCookFail("cannot create", sFolder.c_str());
    }
    std::string const sConfig = sRoot + "EngineSettings.ini";
    g_oArchiveManager.Init(qCTStr<char>(sRoot.c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>(sConfig.c_str()));
    // The particle material requests its texture, which the library then holds.
    g_oLibraryManager.Init(&g_oArchiveManager);
    if (!qUiArtWriteTexture("ui", "UI.png", _qUiArtSkin()))
        return _qUiArtCookFail("cannot write", "ui/UI.png");
    if (!qUiArtWriteTexture("Editor", "Ui/SliderBg.png", _qUiArtSliderBg()))
        return _qUiArtCookFail("cannot write", "Editor/Ui/SliderBg.png");
    if (!qUiArtWriteTexture("shaders", "RGBTable16x1.png", _qUiArtColorTable()))
        return _qUiArtCookFail("cannot write", "shaders/RGBTable16x1.png");
    struct
    {
        char const* m_szStream;
        qSUiArtImage m_oImage;
    } const aIcons[] = {
        {"Icon/16-arrow-down.png", _qUiArtIcon([](int x, int y) { return y >= 5 && y <= 10 && x >= 3 + (y - 5) && x <= 12 - (y - 5); })},
        {"Icon/16-arrow-right.png", _qUiArtIcon([](int x, int y) { return x >= 5 && x <= 10 && y >= 3 + (x - 5) && y <= 12 - (x - 5); })},
        // Shown on a closed section (it opens): a plus; on an open one: a minus.
        {"Icon/open-close-open.png", _qUiArtIcon([](int x, int y) { return (y >= 7 && y <= 8 && x >= 3 && x <= 12) || (x >= 7 && x <= 8 && y >= 3 && y <= 12); })},
        {"Icon/open-close-close.png", _qUiArtIcon([](int x, int y) { return y >= 7 && y <= 8 && x >= 3 && x <= 12; })},
        {"Icon/16-clear-X.png", _qUiArtIcon([](int x, int y) { return x >= 3 && x <= 12 && (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1); })},
        // A question mark on a grey tile.
        {"Icon/unknonw32.png", _qUiArtPicture(32, 32, [](int x, int y) -> uint32_t {
             bool const bMark = (y >= 7 && y <= 9 && x >= 11 && x <= 20) || (x >= 19 && x <= 21 && y >= 7 && y <= 15) ||
                                (y >= 14 && y <= 16 && x >= 14 && x <= 21) || (x >= 14 && x <= 16 && y >= 14 && y <= 20) ||
                                (x >= 14 && x <= 16 && y >= 23 && y <= 25);
             return bMark ? 0x303030FF : (x < 2 || y < 2 || x > 29 || y > 29) ? 0x646464FF : 0xA0A0A0FF;
         })},
        // Three dots.
        {"Icon/MoreOption32.png", _qUiArtPicture(32, 32, [](int x, int y) -> uint32_t {
             bool const bDot = y >= 14 && y <= 17 && ((x >= 6 && x <= 9) || (x >= 14 && x <= 17) || (x >= 22 && x <= 25));
             return bDot ? 0x303030FF : 0x00000000;
         })},
        // A light frame behind a toggled button's icon.
        {"Icon/toolbar-toggled.png", _qUiArtPicture(32, 32, [](int x, int y) -> uint32_t {
             return (x < 2 || y < 2 || x > 29 || y > 29) ? 0x3C64B4FF : 0xB4C8F0FF;
         })},
        // The bar pictures: a grey body between dark edges, grip dots in the
        // part that is not stretched (rows or columns 5 to 19).
        {"Ui/border_resize_x.png", _qUiArtPicture(8, 32, [](int x, int y) -> uint32_t {
             if (x == 0 || x == 7)
                 return 0x505050FF;
             return (y == 8 || y == 11 || y == 14) && x >= 3 && x <= 4 ? 0x303030FF : 0xB4B4B4FF;
         })},
        {"Ui/border_resize_y.png", _qUiArtPicture(32, 8, [](int x, int y) -> uint32_t {
             if (y == 0 || y == 7)
                 return 0x505050FF;
             return (x == 8 || x == 11 || x == 14) && y >= 3 && y <= 4 ? 0x303030FF : 0xB4B4B4FF;
         })},
        // Two overlapping sheets; a sheet on a board.
        {"Icon/icon-copy.png", _qUiArtIcon([](int x, int y) {
             bool const bBack = (x == 2 || x == 9 || y == 2 || y == 11) && x >= 2 && x <= 9 && y >= 2 && y <= 11;
             bool const bFront = (x == 6 || x == 13 || y == 5 || y == 14) && x >= 6 && x <= 13 && y >= 5 && y <= 14;
             return bBack || bFront;
         })},
        {"Icon/icon-paste.png", _qUiArtIcon([](int x, int y) {
             bool const bBoard = (x == 2 || x == 12 || y == 3 || y == 14) && x >= 2 && x <= 12 && y >= 3 && y <= 14;
             bool const bClip = y >= 1 && y <= 3 && x >= 5 && x <= 9;
             bool const bSheet = x >= 7 && x <= 14 && y >= 7 && y <= 13;
             return bBoard || bClip || bSheet;
         })},
        // A page with a folded corner and three lines of text.
        {"Icon/Document-icon.png", _qUiArtPicture(32, 32, [](int x, int y) -> uint32_t {
             if (x < 6 || x > 25 || y < 3 || y > 28 || x - 18 > y - 3 + 0)
                 return 0x00000000;
             if (x == 6 || x == 25 || y == 3 || y == 28 || x - 18 == y - 3)
                 return 0x404040FF;
             return (y == 12 || y == 17 || y == 22) && x >= 10 && x <= 21 ? 0x6080C0FF : 0xF8F8F8FF;
         })},
        // Lines every 16 pixels, stronger every 64, on white: repeated over the graph.
        {"Icon/Grid64.png", _qUiArtPicture(64, 64, [](int x, int y) -> uint32_t {
             if (x == 0 || y == 0)
                 return 0xA0A0A0FF;
             return (x % 16 == 0 || y % 16 == 0) ? 0xD2D2D2FF : 0xFFFFFFFF;
         })},
        // The node box: a dark title band above y 17, a light body, a one-pixel edge.
        {"Icon/node-split-bg.png", _qUiArtPicture(32, 32, [](int x, int y) -> uint32_t {
             if (x == 0 || y == 0 || x == 31 || y == 31)
                 return 0x282828FF;
             return y < 17 ? 0x8CA0C8FF : 0xF0F0F0FF;
         })},
        // A round plug marker, tinted by the plug's colour when drawn.
        {"Icon/node-plug-bg.png", _qUiArtPicture(8, 8, [](int x, int y) -> uint32_t {
             int const dx = 2 * x - 7, dy = 2 * y - 7;
             return dx * dx + dy * dy <= 64 ? 0xFFFFFFFF : 0x00000000;
         })},
    };
    for (auto const& roIcon : aIcons)
        if (!qUiArtWriteTexture("Editor", roIcon.m_szStream, roIcon.m_oImage))
            return _qUiArtCookFail("cannot write", roIcon.m_szStream);
    if (!qUiArtWriteTexture("samples", "Flare.png", _qUiArtFlare()))
        return _qUiArtCookFail("cannot write", "samples/Flare.png");
    {
        qCMaterial oLens;
        oLens.m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "Lens.px.ot"_qs);
        oLens.m_uAlphaMode = qCMaterial::AlphaMode::Additive;
        oLens.m_bUsesVertexColor = true;
        oLens.SetFaceCulling(qCMaterial::NoCulling);
        if (!qUiArtWriteMaterial("samples", "Lens1.mat.ot", oLens))
            return _qUiArtCookFail("cannot write", "samples/Lens1.mat.ot");
    }
    if (!qWriteParticleSample())
        return _qUiArtCookFail("cannot write", "samples/Materials/default_particle.mat.ot");
    struct
    {
        char const* m_szStream;
        char const* m_szShader;
    } const aPostFx[] = {
        {"LightingFx.mat.ot", "LightingFx.px.ot"},
        {"PostFx.mat.ot", "ColorPostFx.px.ot"},
        {"NoPostFx.mat.ot", "DirectCopy.px.ot"},
    };
    for (auto const& ro : aPostFx)
    {
        qCMaterial oFx;
        oFx.m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, qCTStr<char>(ro.m_szShader));
        oFx.SetFaceCulling(qCMaterial::NoCulling);
        if (!qUiArtWriteMaterial("PostFx", ro.m_szStream, oFx))
            return _qUiArtCookFail("cannot write", ro.m_szStream);
    }
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
    qCGlobalFunction::InvokeAll(false);
    std::printf("qUiArtCook: ui/UI.png 256x344, Editor/Ui/SliderBg.png 16x16, 5 Editor/Icon pictures 16x16, samples/Flare.png 64x64, "
                "samples/Lens1.mat.ot, samples/Materials/default_particle.mat.ot with its 4x4 texture, PostFx/LightingFx.mat.ot, PostFx.mat.ot and NoPostFx.mat.ot, shaders/RGBTable16x1.png 256x16, the command bar's three 32x32, the graph panel's grid 64x64, "
                "node box 32x32 and plug 8x8, the bar pictures 8x32 and 32x8, copy and paste 16x16, the document 32x32\n");
    return 0;
}
