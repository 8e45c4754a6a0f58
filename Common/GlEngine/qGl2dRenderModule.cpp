// The GL 2D module's drawing: quads as unindexed triangles, lines, the
// projection, the transform and the scissor.
#include "Common/GlEngine/qGl2dRenderModule.h"

#include "Common/Render/qGfxView.h"
#include "Common/GlEngine/qGlInternalShader.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/Render/qRenderModule.h"

// Turns rectangles and lines given in pixels into GL draw calls. Textured quads and one-colour
// rectangles wait in the base's queue and come back through InternalDraw2DTextures; gradients and
// lines empty that queue first and then draw directly, which keeps the order of calls on screen.
// Both routes read the combined matrix only when they draw, so quads must leave the queue before
// it changes. The matrices and both programs are file statics, shared by all instances, and
// nothing is drawn until the programs are loaded.
qIMPLEMENT_CLASS(qCGl2dRenderModule);

// The draw calls get the address of the first m_fX and walk on from there, so padding or an extra
// member would shift each later vertex.
static_assert(sizeof(qCVec2) == 2 * sizeof(float), "positions are read as a float array");

static qCMatrix2 g_m2ProjMatrix2d;
static qCMatrix2 g_m2WorldViewProjMatrix2d;
static qCGlInternalShader g_oShaderTextureColor;
static qCGlInternalShader g_oShaderTextureColor_SplitAlphaChannelY;

qCMatrix2 const& qCGl2dRenderModule::GetProjection()
{
    return g_m2ProjMatrix2d;
}

qCMatrix2 const& qCGl2dRenderModule::GetWorldViewProjection()
{
    return g_m2WorldViewProjMatrix2d;
}

// Shared by the first load and the return of a lost context. Both programs use the same vertex
// source and differ only in the pixel stage.
static void _qGl2dLoadShaders()
{
    g_oShaderTextureColor.Load(g_szShaderTextureColorVertexSource, g_szShaderTextureColorPixelSource);
    g_oShaderTextureColor_SplitAlphaChannelY.Load(g_szShaderTextureColorVertexSource,
                                                  g_szShaderTextureColorPixelSource_SplitAlphaChannelY);
}

void qCGl2dRenderModule::LoadModuleResources()
{
    _qGl2dLoadShaders();
}

void qCGl2dRenderModule::FreeModuleResources()
{
    g_oShaderTextureColor.Unload();
    g_oShaderTextureColor_SplitAlphaChannelY.Unload();
    // The buffer's name belongs to this context; the next may be another.
    g_oInternal2dVertexBuffer.FreeVRam();
    // The scratch arrays are refilled for each draw, so dropping them loses nothing; the next draw
    // grows them again.
    m_vLineColors.Clear();
    m_vQuadPositions.Clear();
    m_vQuadColors.Clear();
    m_vQuadUvs.Clear();
}

void qCGl2dRenderModule::HardwareContextLost()
{
    g_oShaderTextureColor.HardwareContextLost();
    g_oShaderTextureColor_SplitAlphaChannelY.HardwareContextLost();
    g_oInternal2dVertexBuffer.HardwareContextLost();
}

void qCGl2dRenderModule::HardwareContextRestored()
{
    // Relies on HardwareContextLost having run before: Load on a program that still counts as
    // loaded compiles nothing.
    _qGl2dLoadShaders();
}

void qCGl2dRenderModule::SetViewSize(qCUInt2 const& a_roSize)
{
    // Nothing is flushed here, so quads still queued would be drawn with the new projection; the
    // queue has to be empty by now. Both sizes are divisors below and must not be zero.
    m_u2ViewSize = a_roSize;
    g_m2ProjMatrix2d = qCMatrix2(2.0f / static_cast<float>(a_roSize.m_uX), 0.0f, 0.0f,
                                 -2.0f / static_cast<float>(a_roSize.m_uY), -1.0f, 1.0f);
    g_m2WorldViewProjMatrix2d = g_m2ProjMatrix2d;
}

void qCGl2dRenderModule::SetMatrix(qCMatrix2 const& a_roMatrix)
{
    // The base goes first because it draws the queued quads, which belong to the old matrix.
    qI2dRenderModule::SetMatrix(a_roMatrix);
    m_m2Transform = a_roMatrix;
    // The matrix acts on a point before the projection does. In a 1280 x 720 view with a shift of
    // 640 to the right, (0, 720) becomes (640, 720) and then (0, -1).
    g_m2WorldViewProjMatrix2d.Mul(g_m2ProjMatrix2d, a_roMatrix);
}

void qCGl2dRenderModule::Enable2dClipping(qCGfxView const* a_pView, qCInt2 const& a_roPos, qCInt2 const& a_roSize)
{
    // Called before the scissor changes, so whatever the base draws here is still under the old
    // one.
    qI2dRenderModule::Enable2dClipping(a_pView, a_roPos, a_roSize);
    if (!g_pCurrentGlStates)
        return;
    // Without a view, the size from the last SetViewSize counts. The height is made signed so that
    // the subtraction below can go under zero without wrapping.
    int const iViewHeight = static_cast<int>(a_pView ? a_pView->GetSize().m_uY : m_u2ViewSize.m_uY);
    // GL counts rows from the bottom. In a 720 high view, position (100, 50) and size (200, 100)
    // give x 99, y 720 - 1 - 50 - 100 = 569 and 201 x 101 pixels, which are columns 99 to 299 and
    // rows 50 to 150 from the top.
    g_pCurrentGlStates->EnableScisors(a_roPos.m_iX - 1, iViewHeight - 1 - a_roPos.m_iY - a_roSize.m_iY,
                                      a_roSize.m_iX + 1, a_roSize.m_iY + 1);
}

void qCGl2dRenderModule::Disable2dClipping()
{
    // Must come before the scissor is switched off: the base draws the quads queued under the
    // clip, and they would otherwise spill over its edges.
    qI2dRenderModule::Disable2dClipping();
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->DisableScisors();
}

void qCGl2dRenderModule::Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth,
                                    qCColor const& a_roColor)
{
    g_oGl.LineWidth(a_fWidth);
    qCVec2 const av[2] = {a_vFrom, a_vTo};
    _RenderScreenLines(g_oShaderTextureColor, 1, av, a_roColor);
}

void qCGl2dRenderModule::Draw2DGradientRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const* a_pColors)
{
    qIRenderModule const* const pRender = qIRenderModule::Get();
    qCTexture const* const pWhite = pRender ? pRender->m_apBuiltInTextures[qIRenderModule::White].Get() : nullptr;
    // The far corner is truncated after the sum, not the size on its own. Position (10.7, 20.2)
    // with size (5.5, 5.5) ends at (16.2, 25.7), so it covers columns 10 to 15 and rows 20 to 24.
    qCInt2 const oTopLeft(a_vPos), oBottomRight(a_vPos + a_vSize);
    qCVec2 const vZero(0.0f, 0.0f);
    // Reads four colours in every case, so the caller's array must hold that many. The comparison
    // decides between the queue and a separate draw call.
    bool const bFlat = a_pColors[1] == a_pColors[0] && a_pColors[2] == a_pColors[0] && a_pColors[3] == a_pColors[0];
    if (bFlat)
    {
        Draw2DTexure(pWhite, vZero, vZero, vZero, vZero, qCVec2(oTopLeft), qCVec2(oBottomRight), a_pColors[0], true);
        return;
    }
    // A queued quad carries one colour: a gradient is drawn on its own, after
    // what is queued, with a colour at each corner.
    Flush2DTextureBuffer();
    // The quad's own colour is left alone, since the corner colours passed below replace it.
    qC2dUvRect oQuad;
    oQuad.m_fLeft = static_cast<float>(oTopLeft.m_iX);
    oQuad.m_fTop = static_cast<float>(oTopLeft.m_iY);
    oQuad.m_fRight = static_cast<float>(oBottomRight.m_iX);
    oQuad.m_fBottom = static_cast<float>(oBottomRight.m_iY);
    for (qCVec2& rv : oQuad.m_av2Uvs)
        rv = vZero;
    // This path bypasses InternalDraw2DTextures, so it sets the states itself; the flush may have
    // ended on a batch without blending.
    _SetQuadStates(true);
    _RenderScreenQuads(g_oShaderTextureColor, &oQuad, 1, pWhite, a_pColors);
}

void qCGl2dRenderModule::_SetQuadStates(bool a_bBlend)
{
    if (qCGlStates* const pStates = g_pCurrentGlStates)
    {
        pStates->SetFaceCulling(0);
        pStates->EnableBlend(a_bBlend);
        if (a_bBlend)
            pStates->BlendModeAlpha();
    }
}

void qCGl2dRenderModule::InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects,
                                                unsigned int a_uCount, bool a_bBlend)
{
    _SetQuadStates(a_bBlend);
    // Bit 0 of the image-processing word: the alpha was moved below the colours.
    bool const bSplitAlpha = a_pTexture && (a_pTexture->m_uUserWord & 1u) != 0;
    _RenderScreenQuads(bSplitAlpha ? g_oShaderTextureColor_SplitAlphaChannelY : g_oShaderTextureColor, a_pRects,
                       a_uCount, a_pTexture);
}

// The texture's GL record; a texture without one samples the white texture.
static void _qGl2dBindTexture(qCTexture const* a_pTexture, int a_iLocation)
{
    // The cast is unchecked: m_pApi must be null or point to a qCGlTexture.
    qCGlTexture const* pRecord = a_pTexture ? static_cast<qCGlTexture const*>(a_pTexture->m_pApi) : nullptr;
    if (!pRecord)
        if (qIRenderModule const* const pRender = qIRenderModule::Get())
            if (qCTexture const* const pWhite = pRender->m_apBuiltInTextures[qIRenderModule::White].Get())
                pRecord = static_cast<qCGlTexture const*>(pWhite->m_pApi);
    if (pRecord)
        pRecord->BindAndSet(0, a_iLocation);
}

void qCGl2dRenderModule::_RenderScreenQuads(qCGlInternalShader const& a_roShader, qC2dUvRect const* a_pRects,
                                            unsigned int a_uCount, qCTexture const* a_pTexture,
                                            qCColor const* a_pCornerColors)
{
    if (!a_roShader.IsLoaded())
        return;
    // The program is bound before the texture location and the matrix are set, because GL uniforms
    // go to the program in use.
    a_roShader.Bind();
    _qGl2dBindTexture(a_pTexture, a_roShader.GetTextureLocation());
    unsigned int const uVertices = a_uCount * 6;
    // The three arrays are always resized and cleared together, so the length of one stands for
    // all. They never shrink between draws, so the draw call takes its count from a_uCount, not
    // from their length.
    if (m_vQuadPositions.GetLength() < uVertices)
    {
        m_vQuadPositions.SetLength(uVertices, false);
        m_vQuadColors.SetLength(uVertices, false);
        m_vQuadUvs.SetLength(uVertices, false);
    }
    // Fetched only after the resize, which may move the storage.
    qCVec2* pPosition = m_vQuadPositions.GetData();
    qCColor* pColor = m_vQuadColors.GetData();
    qCVec2* pUv = m_vQuadUvs.GetData();
    // Top-left, top-right, bottom-right; top-left, bottom-right, bottom-left.
    static unsigned int const s_auCorner[6] = {0, 1, 2, 0, 2, 3};
    for (unsigned int u = 0; u < a_uCount; ++u)
    {
        qC2dUvRect const& r = a_pRects[u];
        // Clockwise from the top left. The texture coordinates and the corner colours use the same
        // order, so one index picks all three.
        qCVec2 const av[4] = {qCVec2(r.m_fLeft, r.m_fTop), qCVec2(r.m_fRight, r.m_fTop),
                              qCVec2(r.m_fRight, r.m_fBottom), qCVec2(r.m_fLeft, r.m_fBottom)};
        for (unsigned int uCorner : s_auCorner)
        {
            *pPosition++ = av[uCorner];
            *pColor++ = a_pCornerColors ? a_pCornerColors[uCorner] : r.m_cColor;
            *pUv++ = r.m_av2Uvs[uCorner];
        }
    }
    a_roShader.SetTransformMatrix(g_m2WorldViewProjMatrix2d);
    // The count is in triangles: 10 quads make 20 triangles and 60 vertices.
    a_roShader.Draw2dUnindexedTriangles(a_uCount * 2, &m_vQuadPositions.GetData()->m_fX, m_vQuadColors.GetData(),
                                        m_vQuadUvs.GetData());
}

void qCGl2dRenderModule::_RenderScreenLines(qCGlInternalShader const& a_roShader, unsigned int a_uLines,
                                            qCVec2 const* a_pvPoints, qCColor const& a_roColor)
{
    // Quads wait in the batch: drawn first, so a line drawn after them stays on top.
    Flush2DTextureBuffer();
    if (!a_roShader.IsLoaded())
        return;
    a_roShader.Bind();
    // The flat-normal pixel, not white: line colours are multiplied by it.
    if (qIRenderModule const* const pRender = qIRenderModule::Get())
        if (qCTexture const* const pFlat = pRender->m_apBuiltInTextures[qIRenderModule::FlatNormal].Get())
            if (qCGlTexture const* const pRecord = static_cast<qCGlTexture const*>(pFlat->m_pApi))
                pRecord->BindAndSet(0, a_roShader.GetTextureLocation());
    a_roShader.SetTransformMatrix(g_m2WorldViewProjMatrix2d);
    if (m_vLineColors.GetLength() < a_uLines * 2)
        m_vLineColors.SetLength(a_uLines * 2, false);
    // Each line has two end points and both get the same colour; entries left over from a longer
    // earlier call are not touched or drawn.
    for (unsigned int u = 0; u < a_uLines * 2; ++u)
        m_vLineColors[u] = a_roColor;
    // No texture coordinates are passed, so that attribute stays disabled and the whole line
    // samples a single point of the texture.
    a_roShader.Draw2dUnindexedLines(a_uLines, &a_pvPoints->m_fX, m_vLineColors.GetData(), nullptr);
}
