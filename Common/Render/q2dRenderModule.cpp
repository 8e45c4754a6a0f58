// The device-independent part of the 2D module: the quad queue, rectangles
// and nine-part bitmaps as quads, text laid out by its font, outline
// rectangles, line strips and arrows as lines, and the flushes before
// clipping and transform changes; the back end draws batches and lines.
#include "Common/Render/q2dRenderModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qTexture.h"

// Gathers textured quads in a fixed queue and hands them to the back end in batches that share one
// texture and one blend flag. Split bitmaps and text first build their quads in arrays that are
// kept for reuse, then pass them to Draw2DTexures, which empties the queue when the texture or
// blend changes or room runs out. Lines bypass the queue and go straight to Draw2DLine. Clipping
// and matrix changes flush first, because queued quads belong to the state they were queued under.
// The last quads wait until something calls Flush2DTextureBuffer.
qIMPLEMENT_CLASS(qI2dRenderModule);

// The split-bitmap quads: grown to the largest request, kept until the end.
static qCTVector<qC2dUvRect> g_vDraw2DSplitBitmapRects;

static void _qI2dRenderModuleCleanup(bool a_bInit)
{
    // The call with true has nothing to do, as the array starts empty and grows on demand.
    if (!a_bInit)
        g_vDraw2DSplitBitmapRects.Clear();
}
static qCGlobalFunction _qI2dRenderModuleCleanup_GlobFunc(&_qI2dRenderModuleCleanup, 3000);

// The coordinates go clockwise from the top-left corner, while the screen side is four edges. The
// quad on screen is therefore upright, and turning the picture is a matter of the coordinates.
void qC2dUvRect::Set(float a_fU0, float a_fV0, float a_fU1, float a_fV1, float a_fLeft, float a_fTop, float a_fRight,
                     float a_fBottom, qCColor const& a_roColor)
{
    m_av2Uvs[0] = qCVec2(a_fU0, a_fV0);
    m_av2Uvs[1] = qCVec2(a_fU1, a_fV0);
    m_av2Uvs[2] = qCVec2(a_fU1, a_fV1);
    m_av2Uvs[3] = qCVec2(a_fU0, a_fV1);
    m_fLeft = a_fLeft;
    m_fTop = a_fTop;
    m_fRight = a_fRight;
    m_fBottom = a_fBottom;
    m_cColor = a_roColor;
}

qI2dRenderModule::qI2dRenderModule() : qCTSingleton<qI2dRenderModule>(this)
{
}

qI2dRenderModule::~qI2dRenderModule() = default;

// Null does not prove that the queue is empty, since quads without a texture can be queued too.
qCTexture const* qI2dRenderModule::GetPendingTexture() const
{
    return m_rPendingTexture.Get();
}

// Draws nothing by itself; the back end overrides it to draw one batch with a single texture and
// blend flag.
void qI2dRenderModule::InternalDraw2DTextures(qCTexture const*, qC2dUvRect const*, unsigned int, bool)
{
}

// a_pRects must hold a_uCount quads. Those that go through the queue are copied, so the caller may
// then reuse its array.
void qI2dRenderModule::Draw2DTexures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                     bool a_bBlend)
{
    if (a_uCount > c_uMaxPendingRects)
    {
        // Drawn whole, but after what was queued before it, not over it.
        Flush2DTextureBuffer();
        InternalDraw2DTextures(a_pTexture, a_pRects, a_uCount, a_bBlend);
        return;
    }
    // A batch has one texture and one blend flag, so a change in either ends it, as does a lack of
    // room. The request alone fits, because larger ones returned above.
    if (a_pTexture != m_rPendingTexture.Get() || a_bBlend != m_bPendingBlend ||
        m_uPendingCount + a_uCount > c_uMaxPendingRects)
    {
        // The flush has to come before the two assignments, because it draws the old quads with
        // the pending texture and blend flag.
        Flush2DTextureBuffer();
        m_rPendingTexture._Set(const_cast<qCTexture*>(a_pTexture));
        m_bPendingBlend = a_bBlend;
    }
    std::copy_n(a_pRects, a_uCount, m_aPendingRects + m_uPendingCount);
    m_uPendingCount += a_uCount;
}

// The coordinates come in texels and are scaled by the reciprocal size: 32 on a texture 128 wide
// becomes 0.25. The four are independent, so the picture may be turned or mirrored within an
// upright quad.
void qI2dRenderModule::Draw2DTexure(qCTexture const* a_pTexture, qCVec2 const& a_vUv0, qCVec2 const& a_vUv1,
                                    qCVec2 const& a_vUv2, qCVec2 const& a_vUv3, qCVec2 const& a_vTopLeft,
                                    qCVec2 const& a_vBottomRight, qCColor const& a_roColor, bool a_bBlend)
{
    // Without a texture there is no texel size: every corner samples (0, 0).
    qCVec2 const vInvSize = a_pTexture ? qCVec2(a_pTexture->GetInvWidth(), a_pTexture->GetInvHeight()) : qCVec2(0.0f, 0.0f);
    qC2dUvRect o;
    qCVec2 const* apv[4] = {&a_vUv0, &a_vUv1, &a_vUv2, &a_vUv3};
    for (unsigned int u = 0; u < 4; ++u)
        o.m_av2Uvs[u] = qCVec2(apv[u]->m_fX * vInvSize.m_fX, apv[u]->m_fY * vInvSize.m_fY);
    o.m_fLeft = a_vTopLeft.m_fX;
    o.m_fTop = a_vTopLeft.m_fY;
    o.m_fRight = a_vBottomRight.m_fX;
    o.m_fBottom = a_vBottomRight.m_fY;
    o.m_cColor = a_roColor;
    Draw2DTexure(a_pTexture, o, a_bBlend);
}

void qI2dRenderModule::Flush2DTextureBuffer()
{
    // An empty queue makes no call to the back end, so flushing more often than needed costs
    // little.
    if (m_uPendingCount == 0)
        return;
    InternalDraw2DTextures(m_rPendingTexture.Get(), m_aPendingRects, m_uPendingCount, m_bPendingBlend);
    m_uPendingCount = 0;
    // Lets go of the texture once its quads are drawn. The blend flag can stay, because the next
    // request is compared with it and sets it again where it differs.
    m_rPendingTexture._Set(nullptr);
}

// Does nothing here; the outline, strip and arrow functions below all rely on the back end's
// override.
void qI2dRenderModule::Draw2DLine(qCVec2 const&, qCVec2 const&, float, qCColor const&)
{
}

namespace
{
// Cells along one side: one when its two edges agree, else one a pixel, at
// most c_uMaxGradientCells (a NaN side gives one).
constexpr unsigned int c_uMaxGradientCells = 32;
unsigned int _q2dGradientCells(float a_fSide, bool a_bVaries)
{
    // The sign is dropped because a negative size, which draws leftwards or upwards, needs as many
    // cells as a positive one.
    float const f = std::fabs(a_fSide);
    if (!a_bVaries || !(f > 1.0f))
        return 1;
    // A side of 5.2 gives 6 cells and one of 40 gives 32. The limit is tested before the cast,
    // since a float too large for an unsigned has no defined conversion.
    return f >= float(c_uMaxGradientCells) ? c_uMaxGradientCells : static_cast<unsigned int>(std::ceil(f));
}
} // namespace

// a_pColors must hold four colours, clockwise from the top-left corner.
void qI2dRenderModule::Draw2DGradientRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const* a_pColors)
{
    // A quad carries one colour: where the corners differ, the rectangle is
    // cut into cells, each filled with the corners' blend at its centre. At
    // most 32 x 32 cells, so one gradient stays within one batch.
    qCColor const& rTopLeft = a_pColors[0];
    qCColor const& rTopRight = a_pColors[1];
    qCColor const& rBottomRight = a_pColors[2];
    qCColor const& rBottomLeft = a_pColors[3];
    // Columns are needed when the colour changes from left to right along the top or the bottom
    // edge. Red at both top corners and blue at both bottom ones gives one column and as many rows
    // as the height asks for.
    unsigned int const uColumns = _q2dGradientCells(a_vSize.m_fX, !(rTopLeft == rTopRight && rBottomLeft == rBottomRight));
    unsigned int const uRows = _q2dGradientCells(a_vSize.m_fY, !(rTopLeft == rBottomLeft && rTopRight == rBottomRight));
    // The cells are plain colour, so they use the render module's white texture. Without a render
    // module they are queued with no texture.
    qIRenderModule const* const pRender = qIRenderModule::Get();
    qCTexture const* const pWhite = pRender ? pRender->m_apBuiltInTextures[qIRenderModule::White].Get() : nullptr;
    for (unsigned int y = 0; y < uRows; ++y)
        for (unsigned int x = 0; x < uColumns; ++x)
        {
            // Cell x ends at the same quotient that cell x + 1 starts at, so neighbours share an
            // edge without a gap or an overlap.
            float const fU0 = float(x) / float(uColumns), fU1 = float(x + 1) / float(uColumns);
            float const fV0 = float(y) / float(uRows), fV1 = float(y + 1) / float(uRows);
            qC2dUvRect o;
            o.m_fLeft = a_vPos.m_fX + a_vSize.m_fX * fU0;
            o.m_fTop = a_vPos.m_fY + a_vSize.m_fY * fV0;
            o.m_fRight = x + 1 == uColumns ? a_vPos.m_fX + a_vSize.m_fX : a_vPos.m_fX + a_vSize.m_fX * fU1;
            o.m_fBottom = y + 1 == uRows ? a_vPos.m_fY + a_vSize.m_fY : a_vPos.m_fY + a_vSize.m_fY * fV1;
            // The blend takes the bottom-left colour before the bottom-right one, unlike
            // a_pColors. With four columns the centres lie at 0.125, 0.375, 0.625 and 0.875, so
            // the outer cells come near the corner colours without reaching them.
            o.m_cColor.Lerp4(rTopLeft, rTopRight, rBottomLeft, rBottomRight, (fU0 + fU1) * 0.5f, (fV0 + fV1) * 0.5f);
            Draw2DTexure(pWhite, o, true);
        }
}

void qI2dRenderModule::Enable2dClipping(qCGfxView const*, qCInt2 const&, qCInt2 const&)
{
    // What is queued was meant for the clipping in force until now, so it has to be drawn before a
    // back end changes it.
    Flush2DTextureBuffer();
}

void qI2dRenderModule::Disable2dClipping()
{
    // Quads queued while clipping was on must be drawn while it is still on, or they would appear
    // outside the clipped area.
    Flush2DTextureBuffer();
}

void qI2dRenderModule::SetMatrix(qCMatrix2 const& a_roMatrix)
{
    // Flushed before the assignment, so that the back end draws the waiting quads while the old
    // matrix is still current.
    Flush2DTextureBuffer();
    m_m2Current = a_roMatrix;
}

void qI2dRenderModule::Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor)
{
    // Four equal colours give one column and one row, so a plain rectangle costs a single quad.
    qCColor const ac[4] = {a_roColor, a_roColor, a_roColor, a_roColor};
    Draw2DGradientRect(a_vPos, a_vSize, ac);
}

void qI2dRenderModule::Draw2DLineRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, float a_fWidth,
                                      qCColor const& a_roColor)
{
    // The corners are joined in a ring, each line starting where the one before it ended and the
    // last returning to a_vPos.
    qCVec2 const vTopRight(a_vPos.m_fX + a_vSize.m_fX, a_vPos.m_fY);
    qCVec2 const vBottomRight = a_vPos + a_vSize;
    qCVec2 const vBottomLeft(a_vPos.m_fX, a_vPos.m_fY + a_vSize.m_fY);
    Draw2DLine(a_vPos, vTopRight, a_fWidth, a_roColor);
    Draw2DLine(vTopRight, vBottomRight, a_fWidth, a_roColor);
    Draw2DLine(vBottomRight, vBottomLeft, a_fWidth, a_roColor);
    Draw2DLine(vBottomLeft, a_vPos, a_fWidth, a_roColor);
}

void qI2dRenderModule::Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                       qCColor const& a_roColor)
{
    // Starts at 1 because a line needs the point before it: n points give n - 1 lines, and none or
    // one gives nothing. The strip is not closed.
    for (unsigned int u = 1; u < a_uCount; ++u)
        Draw2DLine(a_pvPoints[u - 1], a_pvPoints[u], a_fWidth, a_roColor);
}

void qI2dRenderModule::Draw2DLineStrip(qCVec2 const* a_pvPoints, unsigned int a_uCount, float a_fWidth,
                                       qCColor const& a_roColor, float a_fScale, qCVec2 const& a_vOffset)
{
    // With nothing to scale or shift, the points are passed on as they are, which saves the
    // arithmetic for each line.
    if (a_fScale == 1.0f && a_vOffset.m_fX == 0.0f && a_vOffset.m_fY == 0.0f)
    {
        Draw2DLineStrip(a_pvPoints, a_uCount, a_fWidth, a_roColor);
        return;
    }
    // The scale applies about the origin, before the offset: (10, 20) at scale 2 with offset (5,
    // 5) lands on (25, 45). The line width is not scaled.
    for (unsigned int u = 1; u < a_uCount; ++u)
        Draw2DLine(a_pvPoints[u - 1] * a_fScale + a_vOffset, a_pvPoints[u] * a_fScale + a_vOffset, a_fWidth,
                   a_roColor);
}

void qI2dRenderModule::Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHeadSize, float a_fWidth,
                                   qCColor const& a_roColor)
{
    qCVec2 vD = a_vTo - a_vFrom;
    float const fLength = vD.GetNorm();
    // vD is brought to twice the head size. Below the limit it is left as it is, so the division
    // never meets zero and the head shrinks to almost a point.
    if (fLength > 0.0001f)
        vD = vD * (2.0f * a_fHeadSize / fLength);
    // At right angles to vD and half as long, so the head is as long as it is wide. From (0, 0) to
    // (10, 0) with head size 2, vD is (4, 0) and the head's lines end at (6, -2) and (6, 2).
    qCVec2 const vSide(0.5f * vD.m_fY, -0.5f * vD.m_fX);
    Draw2DLine(a_vFrom, a_vTo, a_fWidth, a_roColor);
    Draw2DLine(a_vTo, a_vTo - vD + vSide, a_fWidth, a_roColor);
    Draw2DLine(a_vTo, a_vTo - vD - vSide, a_fWidth, a_roColor);
}

// How many tiles of the inner texture span fit the inner screen span at the
// texture's proportion to its inset; 1 where a size is zero or nothing fits.
static unsigned int _q2dSplitTileCount(int a_iInset, int a_iInner, float a_fUvInset, float a_fUvInner)
{
    // These are the cases in which one of the divisions below would be by zero.
    if (a_iInset == 0 || a_fUvInset == 0.0f || a_fUvInner == a_fUvInset)
        return 1;
    // With a screen inset of 8 and an inner edge at 72, the span is 8 insets. With 0.125 and 0.375
    // in the texture it is 2 insets, so 4 tiles fit.
    float const fCount = ((static_cast<float>(a_iInner) - static_cast<float>(a_iInset)) / static_cast<float>(a_iInset)) /
                         ((a_fUvInner - a_fUvInset) / a_fUvInset);
    // Beyond any screen's pixels, and kept inside what an unsigned can hold.
    float const fRounded = std::round(std::min(fCount, 65535.0f));
    // The result is at least 1, which the caller needs because it divides by it. Negative counts
    // and those that round to 0 end up here as 1.
    return fRounded >= 1.0f ? static_cast<unsigned int>(fRounded) : 1;
}

void qI2dRenderModule::_QueueSplitRects(qCTexture const* a_pTexture, unsigned int a_uCount)
{
    // The count is passed on its own because the array may be longer, still holding quads of an
    // earlier and larger bitmap.
    Draw2DTexures(a_pTexture, g_vDraw2DSplitBitmapRects.GetData(), a_uCount, true);
}

// a_a to a_d are the texture's cuts in texels, from the outer top-left to the outer bottom-right.
// On screen a_e and a_f are the inner edges measured from a_g, while a_h is the outer bottom-right
// corner itself. A repeat of 0 in a direction has the tile count worked out from the sizes.
void qI2dRenderModule::Draw2DSplitBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                         qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                         qCInt2 const& a_g, qCInt2 const& a_h, qCUInt2 const& a_roRepeat,
                                         qCColor const& a_roColor)
{
    float const fInvW = a_pTexture ? a_pTexture->GetInvWidth() : 0.0f;
    float const fInvH = a_pTexture ? a_pTexture->GetInvHeight() : 0.0f;
    float const ua = static_cast<float>(a_a.m_iX) * fInvW, ub = static_cast<float>(a_b.m_iX) * fInvW;
    float const uc = static_cast<float>(a_c.m_iX) * fInvW, ud = static_cast<float>(a_d.m_iX) * fInvW;
    float const va = static_cast<float>(a_a.m_iY) * fInvH, vb = static_cast<float>(a_b.m_iY) * fInvH;
    float const vc = static_cast<float>(a_c.m_iY) * fInvH, vd = static_cast<float>(a_d.m_iY) * fInvH;
    unsigned int const uCols = a_roRepeat.m_uX ? a_roRepeat.m_uX : _q2dSplitTileCount(a_e.m_iX, a_f.m_iX, ub, uc);
    unsigned int const uRows = a_roRepeat.m_uY ? a_roRepeat.m_uY : _q2dSplitTileCount(a_e.m_iY, a_f.m_iY, vb, vc);
    // The tiles divide the inner span evenly, so they may be a little larger or smaller than their
    // texels: from 8 to 72 in 4 columns each is 16 wide.
    float const fTileW = (static_cast<float>(a_f.m_iX) - static_cast<float>(a_e.m_iX)) / static_cast<float>(uCols);
    float const fTileH = (static_cast<float>(a_f.m_iY) - static_cast<float>(a_e.m_iY)) / static_cast<float>(uRows);
    // Outer left, inner left, inner right, inset-wide right edge, outer right; likewise down.
    float const x0 = static_cast<float>(a_g.m_iX), x1 = x0 + static_cast<float>(a_e.m_iX);
    float const x2 = x0 + static_cast<float>(a_f.m_iX), x3 = static_cast<float>(a_h.m_iX);
    float const y0 = static_cast<float>(a_g.m_iY), y1 = y0 + static_cast<float>(a_e.m_iY);
    float const y2 = y0 + static_cast<float>(a_f.m_iY), y3 = static_cast<float>(a_h.m_iY);
    // The repeated cells on the right and at the bottom end one inset beyond the inner edge, while
    // the corners run to a_h. The two agree when a_h is a_g + a_f + a_e.
    float const fRightEdge = x2 + static_cast<float>(a_e.m_iX), fBottomEdge = y2 + static_cast<float>(a_e.m_iY);

    // Four corners, two rows of columns, two columns of rows, and the inside: 3 columns and 2 rows
    // give 4 + 6 + 4 + 6 = 20. The sum is 64-bit because the caller's repeat counts may be large.
    unsigned long long const uTotal = 4ull + 2ull * uCols + 2ull * uRows + 1ull * uCols * uRows;
    if (uTotal > 0xFFFFFFFFull)
        return;                              // no queue can hold it
    unsigned int const uCount = static_cast<unsigned int>(uTotal);
    // The array is grown but not shrunk, so drawing bitmaps of similar size again needs no new
    // memory.
    if (g_vDraw2DSplitBitmapRects.GetLength() < uCount)
        g_vDraw2DSplitBitmapRects.SetLength(uCount, true);
    // p is not checked against the end. The blocks below must write exactly uCount quads, so a
    // change to one of them has to be matched in uTotal.
    qC2dUvRect* p = g_vDraw2DSplitBitmapRects.GetData();
    (p++)->Set(ua, va, ub, vb, x0, y0, x1, y1, a_roColor);
    for (unsigned int i = 0; i < uCols; ++i)
    {
        // Worked out from the index each time instead of by adding up, so rounding errors do not
        // grow along the row.
        float const x = x1 + static_cast<float>(i) * fTileW;
        (p++)->Set(ub, va, uc, vb, x, y0, x + fTileW, y1, a_roColor);
    }
    (p++)->Set(uc, va, ud, vb, x2, y0, x3, y1, a_roColor);
    // Left column: the texture's left part is repeated downwards, once for each row of the inside.
    for (unsigned int j = 0; j < uRows; ++j)
    {
        float const y = y1 + static_cast<float>(j) * fTileH;
        (p++)->Set(ua, vb, ub, vc, x0, y, x1, y + fTileH, a_roColor);
    }
    // The inside goes column by column. Each tile shows the same middle piece of the texture in
    // full.
    for (unsigned int k = 0; k < uCols; ++k)
        for (unsigned int l = 0; l < uRows; ++l)
        {
            float const x = x1 + static_cast<float>(k) * fTileW, y = y1 + static_cast<float>(l) * fTileH;
            (p++)->Set(ub, vb, uc, vc, x, y, x + fTileW, y + fTileH, a_roColor);
        }
    for (unsigned int j = 0; j < uRows; ++j)
    {
        float const y = y1 + static_cast<float>(j) * fTileH;
        (p++)->Set(uc, vb, ud, vc, x2, y, fRightEdge, y + fTileH, a_roColor);
    }
    (p++)->Set(ua, vc, ub, vd, x0, y2, x1, y3, a_roColor);
    // Bottom row, with the same x positions as the top row, so the tiles line up from edge to
    // edge.
    for (unsigned int i = 0; i < uCols; ++i)
    {
        float const x = x1 + static_cast<float>(i) * fTileW;
        (p++)->Set(ub, vc, uc, vd, x, y2, x + fTileW, fBottomEdge, a_roColor);
    }
    (p++)->Set(uc, vc, ud, vd, x2, y2, x3, y3, a_roColor);
    _QueueSplitRects(a_pTexture, uCount);
}

void qI2dRenderModule::Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                                qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e,
                                                qCInt2 const& a_f, qCInt2 const& a_g, qCInt2 const& a_h,
                                                qCColor const& a_roColor)
{
    // One tile each way stretches the middle over the whole inner span and leaves the tile count
    // unused.
    Draw2DSplitBitmap(a_pTexture, a_a, a_b, a_c, a_d, a_e, a_f, a_g, a_h, qCUInt2(1, 1), a_roColor);
}

void qI2dRenderModule::Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                                qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e,
                                                qCInt2 const& a_f, qCColor const& a_roColor)
{
    float const fInvW = a_pTexture ? a_pTexture->GetInvWidth() : 0.0f;
    float const fInvH = a_pTexture ? a_pTexture->GetInvHeight() : 0.0f;
    // Texture columns and rows a, b, c, d; screen columns e, B, G, f with the
    // corners at their texel size.
    float const afU[4] = {float(a_a.m_iX) * fInvW, float(a_b.m_iX) * fInvW, float(a_c.m_iX) * fInvW,
                          float(a_d.m_iX) * fInvW};
    float const afV[4] = {float(a_a.m_iY) * fInvH, float(a_b.m_iY) * fInvH, float(a_c.m_iY) * fInvH,
                          float(a_d.m_iY) * fInvH};
    // The outer columns keep their width in texels and the middle takes the rest. Texture cuts at
    // 0, 8, 24 and 32 on a box from 100 to 200 give the screen columns 100, 108, 192 and 200.
    float const afX[4] = {float(a_e.m_iX), float(a_e.m_iX) + (float(a_b.m_iX) - float(a_a.m_iX)),
                          float(a_f.m_iX) - (float(a_d.m_iX) - float(a_c.m_iX)), float(a_f.m_iX)};
    float const afY[4] = {float(a_e.m_iY), float(a_e.m_iY) + (float(a_b.m_iY) - float(a_a.m_iY)),
                          float(a_f.m_iY) - (float(a_d.m_iY) - float(a_c.m_iY)), float(a_f.m_iY)};
    if (g_vDraw2DSplitBitmapRects.GetLength() < 9)
        g_vDraw2DSplitBitmapRects.SetLength(9, true);
    qC2dUvRect* p = g_vDraw2DSplitBitmapRects.GetData();
    // Cell (r, c) runs between entries c and c + 1 across and r and r + 1 down, so neighbours take
    // their common edge from the same entry.
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            (p++)->Set(afU[c], afV[r], afU[c + 1], afV[r + 1], afX[c], afY[r], afX[c + 1], afY[r + 1], a_roColor);
    _QueueSplitRects(a_pTexture, 9);
}

void qI2dRenderModule::ClearCache()
{
    // Gives up the quads kept for text. The next text drawn makes the array long enough again.
    m_vRectCache.Clear();
}

void qI2dRenderModule::_EnsureRectCacheLength(unsigned int a_uLength)
{
    if (m_vRectCache.GetLength() < a_uLength)
        m_vRectCache.SetLength(a_uLength, false);
}

// The module's own font comes first, then the render module's. The result is null when there is
// neither, and the text functions then draw nothing.
qCFont const* qI2dRenderModule::GetDefaultFont() const
{
    if (m_pDefaultFont)
        return m_pDefaultFont;
    qIRenderModule const* const pRender = qIRenderModule::Get();
    return pRender ? pRender->m_pDefaultFont.Get() : nullptr;
}

template <class T>
void qI2dRenderModule::_DrawTxt(qCTStr<T> const& a_rsText, qCVec2 const& a_vStart, qCFont const& a_roFont,
                                qCFontDrawSettings const& a_roSettings)
{
    // Makes room for one quad per character before the font fills the array. It stays at the
    // longest length so far, so shorter texts reuse it.
    _EnsureRectCacheLength(a_rsText.GetLength());
    unsigned int uCount = 0;
    a_roFont.BuildRects(m_vRectCache, uCount, a_rsText, a_vStart.m_fX, a_vStart.m_fY, a_roSettings);
    // uCount comes from the font and says how many quads belong to this text; entries after that
    // may be left from a longer one. They share the font's page texture and so go in one request.
    if (uCount != 0)
        Draw2DTexures(a_roFont.m_rPageTexture.Get(), m_vRectCache.m_ptData, uCount, true);
}

void qI2dRenderModule::Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor,
                                  qCFont const* a_pFont, float a_fScale, qITextDrawRectModifier* a_pModifier)
{
    if (a_rsText.GetLength() == 0)
        return;
    qCFont const* const pFont = a_pFont ? a_pFont : GetDefaultFont();
    if (!pFont)
        return;
    // Text placed by a point has no box to break lines at, so wrapping is off here.
    qCFontDrawSettings const oSettings(a_roColor, a_fScale, qCFontDrawSettings::c_fNoWrap,
                                       qSFontCharacterFallback::Degrade, a_pModifier);
    _DrawTxt(a_rsText, a_vPos, *pFont, oSettings);
}

template <class T>
void qI2dRenderModule::_DrawTxtInRect(qCTStr<T> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                      qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                      qCColor const& a_roColor, qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                      qITextDrawRectModifier* a_pModifier)
{
    if (a_rsText.GetLength() == 0)
        return;
    qCFont const* const pFont = a_pFont ? a_pFont : GetDefaultFont();
    if (!pFont)
        return;
    // The box's width limits the lines only when wrapping is asked for. Otherwise the box serves
    // for alignment alone.
    qCFontDrawSettings const oSettings(a_roColor, a_fScale, a_bWrap ? a_vSize.m_fX : qCFontDrawSettings::c_fNoWrap,
                                       qSFontCharacterFallback::Degrade, a_pModifier);
    qCFont::qSTextDisplay oStart;
    // The font turns the box's edges and the alignment into a start point. Measuring and drawing
    // use the same settings, because a different scale or wrap width would make the start point
    // wrong for the lines drawn.
    pFont->ComputeTextDisplaySettings(a_rsText, a_vPos.m_fX, a_vPos.m_fY, a_vPos.m_fX + a_vSize.m_fX,
                                      a_vPos.m_fY + a_vSize.m_fY, a_eHAlign, a_eVAlign, oSettings, oStart);
    _DrawTxt(a_rsText, qCVec2(oStart.x, oStart.y), *pFont, oSettings);
}

// This form and the wide one share one template, so both kinds of text are placed by the same
// steps.
void qI2dRenderModule::Draw2DTextInRect(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                        qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                        qCColor const& a_roColor, qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                        qITextDrawRectModifier* a_pModifier)
{
    _DrawTxtInRect(a_rsText, a_vPos, a_vSize, a_eHAlign, a_eVAlign, a_roColor, a_pFont, a_fScale, a_bWrap,
                   a_pModifier);
}

void qI2dRenderModule::Draw2DTextInRect(qCTStr<wchar_t> const& a_rsText, qCVec2 const& a_vPos, qCVec2 const& a_vSize,
                                        qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                        qCColor const& a_roColor, qCFont const* a_pFont, float a_fScale, bool a_bWrap,
                                        qITextDrawRectModifier* a_pModifier)
{
    _DrawTxtInRect(a_rsText, a_vPos, a_vSize, a_eHAlign, a_eVAlign, a_roColor, a_pFont, a_fScale, a_bWrap,
                   a_pModifier);
}
