// Text against a font: widths, bitmap lines as batches of textured quads,
// outline lines as stroked glyph paths, and flow into a box line by line.
// Texts are 8-bit units, or 16-bit little-endian units for a Unicode font.

#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/tool/2d/Lt2dFont.h"

namespace {

// Four vertices per glyph make a full batch 256 vertices, the most that lt2dFontShowBitmap writes
// to the toolkit's scratch vertices at once. A line of 65 glyphs on one texture goes out as 256
// vertices and then 4.
constexpr LwInt32 lt2dGLYPHSPERBATCH = 64;

LwInt32 TextUnitSize(const Lt2dFont *pFont) { return (pFont->fontFlags & lt2dFontUnicode) ? 2 : 1; }

// Built from unsigned bytes, so 16-bit text needs no alignment and a code is never negative: the
// bytes 0x00 0x4E give 0x4E00. A zero result is the terminator that ends the walks, which for a
// Unicode font takes two zero bytes.
LwInt32 TextUnitAt(const Lt2dFont *pFont, const LwChar *pText) {
    const auto *p = reinterpret_cast<const LwUInt8 *>(pText);
    return TextUnitSize(pFont) == 2 ? LwInt32(p[0] | (p[1] << 8)) : LwInt32(p[0]);
}

// A font's glyph lookup with the glyph array found once per text: the walks
// below ask it once per unit.
struct TextGlyphs {
    const Lt2dFont *m_pFont;
    const Lt2dFontGlyph *m_pGlyphs;
    LwInt32 m_iCount;
    // The count is the smaller of the font's own and the list's, so an index that passes the check
    // in Of stays inside the array.
    explicit TextGlyphs(const Lt2dFont *pFont)
        : m_pFont(pFont), m_pGlyphs(static_cast<const Lt2dFontGlyph *>(_lwSListGetArray(pFont->glyphs))),
          m_iCount(pFont->glyphCount < _lwSListGetNumEntries(pFont->glyphs) ? pFont->glyphCount
                                                                              : _lwSListGetNumEntries(pFont->glyphs)) {}
    // Codes below 128 go through asciiMap, the others through the codeCount entries of codeMap
    // that start at codeBase. Null means the font has no glyph for the code. The code must not be
    // negative, since only the upper bound is tested before asciiMap is read.
    const Lt2dFontGlyph *Of(LwInt32 c) const {
        LwInt32 i = -1;
        if (c < 128)
            i = m_pFont->asciiMap[c];
        else if (c - m_pFont->codeBase >= 0 && c - m_pFont->codeBase < m_pFont->codeCount)
            i = m_pFont->codeMap[c - m_pFont->codeBase];
        return i >= 0 && i < m_iCount ? m_pGlyphs + i : nullptr;
    }
};

// Every unit with a glyph, in order.
template <typename Visit>
void TextForAllGlyphs(const Lt2dFont *pFont, const LwChar *pText, Visit &&visit) {
    const LwInt32 iStep = TextUnitSize(pFont);
    const TextGlyphs glyphs(pFont);
    for (const LwChar *p = pText; LwInt32 c = TextUnitAt(pFont, p); p += iStep)
        if (const Lt2dFontGlyph *pGlyph = glyphs.Of(c))
            visit(*pGlyph);
}

// Leaves one matrix pushed, which the caller must pop on every way out. The baseline shift follows
// the scale and so counts in glyph units: at height 2 a baseline of 0.25 moves the text by half a
// user unit.
void TextPushGlyphSpace(const Lt2dFont *pFont, LwReal fHeight, const LwV2d *pPen) {
    Lt2dCTMPush();
    Lt2dCTMTranslate(pPen->x, pPen->y);
    Lt2dCTMScale(fHeight, fHeight);
    Lt2dCTMTranslate(0, -pFont->baseline);
}

void TextSetTextTexture(LwTexture *pTexture) {
    LwRenderStateSet(lwRENDERSTATETEXTUREFILTER,
                     reinterpret_cast<void *>(static_cast<intptr_t>(pTexture ? LwTextureGetFilterMode(pTexture) : 0)));
    LwRenderStateSet(lwRENDERSTATETEXTURERASTER, pTexture ? LwTextureGetRaster(pTexture) : nullptr);
}

void TextGlyphVertex(LwIm3DVertex *v, LwReal x, LwReal y, LwReal z, LwReal u, LwReal tv, LwRGBA c) {
    _lt2dSetVertex(v, x, y, z, c);
    v->u = u;
    v->v = tv;
}

}  // namespace

LwReal Lt2dFontGetStringWidth(const Lt2dFont *pFont, const LwChar *pText, LwReal fHeight) {
    LwReal fWidth = 0;
    TextForAllGlyphs(pFont, pText, [&](const Lt2dFontGlyph &glyph) { fWidth += glyph.width + pFont->intergapSpacing; });
    return fWidth * fHeight;
}

// The width is for height 1, so the caller scales it. Units without a glyph add to neither result:
// "azb" without a glyph for z counts 2.
const Lt2dFont *_lt2dFontGetStringInfo(const Lt2dFont *pFont, const LwChar *pText, LwReal *pWidth, LwInt32 *pCount) {
    *pWidth = 0;
    *pCount = 0;
    TextForAllGlyphs(pFont, pText, [&](const Lt2dFontGlyph &glyph) {
        *pWidth += glyph.width + pFont->intergapSpacing;
        ++*pCount;
    });
    return pFont;
}

// Answers for the whole text: one missing glyph gives 0, and an empty text gives 1.
LwInt32 Lt2dFontHasCharacter(const Lt2dFont *pFont, const LwChar *pText) {
    for (const LwChar *p = pText; LwInt32 c = TextUnitAt(pFont, p); p += TextUnitSize(pFont))
        if (!_lt2dFontGlyphOf(pFont, c))
            return 0;
    return 1;
}

LwReal Lt2dFontGetHeight(const Lt2dFont *pFont) {
    LwV2d xs, ys, o;
    Lt2dDeviceGetStep(&xs, &ys, &o);
    return pFont->height * LwV2dLength(&ys);
}

Lt2dFont *Lt2dFontShow(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen, Lt2dBrush *pBrush) {
    return pFont ? pFont->show(pFont, pText, fHeight, pPen, pBrush) : nullptr;
}

Lt2dFont *lt2dFontShowBitmap(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen, Lt2dBrush *pBrush) {
    if (!pFont)
        return nullptr;
    Lt2dGlobals &g = lt2dGlobals;
    const LwReal z = Lt2d3dMatrix ? 0.0f : g.layerDepth;
    TextPushGlyphSpace(pFont, fHeight, pPen);
    // Called for its effect on g.ctmResult, which HandOverGlyphs passes on with each batch; the
    // returned pointer is not needed.
    _lt2dCTMGet();
    // The line's width at height 1 is the divisor of the gradient fractions below, so a zero width
    // leaves first, with the matrix popped and the pen unmoved.
    const LwReal T = Lt2dFontGetStringWidth(pFont, pText, 1);
    if (T == 0 || TextUnitAt(pFont, pText) == 0) {
        Lt2dCTMPop();
        return pFont;
    }
    // Without a ready device the walk still runs, so the pen advances as if the text had been
    // drawn.
    const bool bDraw = _lt2dDeviceReady(), bGradient = pBrush && (pBrush->brushFlags & lt2dBrushGradient);
    const LwRGBA flat = pBrush ? pBrush->flatColor : LwRGBA{255, 255, 255, 255};
    LwIm3DVertex *pVertices = g.scratchVertices;
    LwInt32 iPending = 0;
    LwTexture *pCurrent = nullptr;
    bool bFirst = true;
    LwReal x = 0;
    auto HandOverGlyphs = [&] {
        if (bDraw && iPending > 0)
            _lt2dIm3DTransform(pVertices, LwUInt32(4 * iPending), &g.ctmResult, 5);
        iPending = 0;
    };
    TextForAllGlyphs(pFont, pText, [&](const Lt2dFontGlyph &glyph) {
        // Pending quads must go out before the texture state changes, or they would be drawn with
        // the next glyph's texture. bFirst is needed because a first glyph with a null texture
        // equals the initial pCurrent and would otherwise never set the state.
        if (iPending == lt2dGLYPHSPERBATCH || bFirst || glyph.texture != pCurrent) {
            HandOverGlyphs();
            if (bFirst || glyph.texture != pCurrent) {
                if (bDraw)
                    TextSetTextTexture(glyph.texture);
                pCurrent = glyph.texture;
                bFirst = false;
            }
            if (pBrush && pBrush->texture && (pBrush->brushFlags & lt2dBrushTextured))
                pBrush->brushFlags &= ~lt2dBrushTextured;
        }
        const LwReal w = glyph.width;
        LwRGBA bottomLeft = flat, topLeft = flat, bottomRight = flat, topRight = flat;
        // Shades are taken at the glyph's place in the whole line, not within the glyph. With four
        // glyphs of width 0.5 and no spacing, T is 2 and the first glyph's right edge takes the
        // shade at 0.25.
        if (bGradient) {
            const Lt2dBrushShade bl = _lt2dBrushRowShade(&pBrush->bottom, &pBrush->bottomDelta, x / T);
            const Lt2dBrushShade tl = _lt2dBrushRowShade(&pBrush->top, &pBrush->topDelta, x / T);
            const Lt2dBrushShade br = _lt2dBrushRowShade(&pBrush->bottom, &pBrush->bottomDelta, (x + w) / T);
            const Lt2dBrushShade tr = _lt2dBrushRowShade(&pBrush->top, &pBrush->topDelta, (x + w) / T);
            bottomLeft = _lt2dColorBytes(&bl.color);
            topLeft = _lt2dColorBytes(&tl.color);
            bottomRight = _lt2dColorBytes(&br.color);
            topRight = _lt2dColorBytes(&tr.color);
        }
        LwIm3DVertex *v = pVertices + 4 * iPending++;
        TextGlyphVertex(v, x, 0, z, glyph.uv[0], glyph.uv[3], bottomLeft);
        TextGlyphVertex(v + 1, x, 1, z, glyph.uv[0], glyph.uv[1], topLeft);
        TextGlyphVertex(v + 2, x + w, 0, z, glyph.uv[2], glyph.uv[3], bottomRight);
        TextGlyphVertex(v + 3, x + w, 1, z, glyph.uv[2], glyph.uv[1], topRight);
        x += w + pFont->intergapSpacing;
    });
    HandOverGlyphs();
    // x was summed in glyph units, spacing after the last glyph included, so a following call
    // continues where this text ended.
    pPen->x += x * fHeight;
    Lt2dCTMPop();
    return pFont;
}

// Advances by moving the pushed matrix, so the pop undoes it and the caller's pen stays where it
// was. A glyph with a texture is passed over without an advance; one without a path still
// advances.
Lt2dFont *lt2dFontShowOutline(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen, Lt2dBrush *pBrush) {
    if (!pFont)
        return nullptr;
    TextPushGlyphSpace(pFont, fHeight, pPen);
    TextForAllGlyphs(pFont, pText, [&](const Lt2dFontGlyph &glyph) {
        if (glyph.texture)
            return;
        DefaultPathStroke2d(glyph.path, pBrush);
        Lt2dCTMTranslate(glyph.width + pFont->intergapSpacing, 0);
    });
    Lt2dCTMPop();
    return pFont;
}

// The text must be writable, because each line is cut in place while it is shown. Null can come
// back after some lines were already drawn: three lines in a box two heights tall show two and
// then fail.
Lt2dFont *Lt2dFontFlow(Lt2dFont *pFont, LwChar *pText, LwReal fHeight, const Lt2dBBox *pBox, LwInt32 iJustify,
                       Lt2dBrush *pBrush) {
    // A height that is not positive never moves a line down: nothing fits.
    if (!pFont || !(fHeight > 0))
        return nullptr;
    const LwInt32 iStep = TextUnitSize(pFont);
    // The part of the free width that goes left of the line: half for 1, all for 2, none
    // otherwise. Widths here are in glyph units, hence the factor fHeight. At height 1, a line of
    // width 1 in a box of 1.05 starts 0.05 in when iJustify is 2.
    const LwReal f = iJustify == 1 ? 0.5f * fHeight : iJustify == 2 ? fHeight : 0.0f;
    const LwReal L = pBox->w / fHeight;
    LwReal y = pBox->y + pBox->h - fHeight;
    // Draws the units from s up to e (exclusive), the text cut there for the call.
    auto ShowLine = [&](LwChar *s, LwChar *e, LwReal fUsed) {
        // The unit at e belongs to the text still to be flowed, so it is put back after the call.
        // A 16-bit text needs both bytes cleared to end there.
        LwChar saved[2] = {e[0], iStep == 2 ? e[1] : LwChar(0)};
        e[0] = 0;
        if (iStep == 2)
            e[1] = 0;
        LwV2d pen = {pBox->x + (L - fUsed) * f, y};
        pFont->show(pFont, s, fHeight, &pen, pBrush);
        e[0] = saved[0];
        if (iStep == 2)
            e[1] = saved[1];
    };
    const TextGlyphs glyphs(pFont);
    // The advances of the codes below 128 looked up once: the walk is then a table read per unit.
    LwReal aAdvance[128];
    for (LwInt32 c = 0; c < 128; ++c) {
        const Lt2dFontGlyph *pGlyph = glyphs.Of(c);
        aAdvance[c] = pGlyph ? pGlyph->width + pFont->intergapSpacing : 0.0f;
    }
    // s is the start of the line, k the latest place to break and p the unit being read; W and Wk
    // are the widths from s to p and to k.
    LwChar *s = pText, *k = pText, *p = pText;
    LwReal W = 0, Wk = 0;
    bool F = true;
    while (LwInt32 c = iStep == 2 ? TextUnitAt(pFont, p) : LwInt32(static_cast<LwUInt8>(*p))) {
        if (c == ' ' && F) {
            k = p;
            Wk = W;
            F = false;
        } else {
            if (c == '\n') {
                // The break lies after the line feed, so the feed is passed to show with its line,
                // while Wk leaves out its advance.
                k = p + iStep;
                Wk = W;
            }
            F = true;
        }
        if (c < 128) {
            W += aAdvance[c];
        } else if (const Lt2dFontGlyph *pGlyph = glyphs.Of(c)) {
            W += pGlyph->width + pFont->intergapSpacing;
        }
        // With "aa bb", glyphs of 0.5, no glyph for the space and L at 1.05, the first b brings W
        // to 1.5. "aa" is shown with Wk at 1, and the walk restarts at "bb".
        if (c == '\n' || W > L) {
            // A word wider than the box never fits: every line down to the
            // box's bottom would be empty and the answer null. Said at once, so
            // a box of many lines (or of a height the steps cannot pass) does
            // not keep the caller.
            if (k == s)
                return nullptr;
            ShowLine(s, k, Wk);
            // Spaces at the break are dropped, so the next line starts on another unit or on the
            // terminator.
            while (TextUnitAt(pFont, k) == ' ')
                k += iStep;
            y -= fHeight;
            // Tested only after a step down, so the first line is shown even in a box lower than
            // one text height.
            if (y < pBox->y)
                return nullptr;
            s = p = k;
            W = Wk = 0;
            F = true;
            continue;
        }
        p += iStep;
    }
    // The rest has no break left to make and is shown as it is, even when empty, as after a final
    // line feed.
    ShowLine(s, p, W);
    return pFont;
}
