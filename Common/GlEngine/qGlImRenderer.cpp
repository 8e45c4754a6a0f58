// Immediate-mode primitives on OpenGL: counted, culled, their options' states
// applied and restored; mesh buffers drawn through the render module. Texts
// become triangle meshes, which apply their states only.
#include "Common/GlEngine/qGlImRenderer.h"

#include <cmath>

#include "Common/GlEngine/qGlEngine.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qFontLayout.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderCommon.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qTexture.h"

namespace qGlImRendererLocal
{
qCGfxId const s_oTimeId("time");            // built at start-up, as the other files of the back end do
// The uniform through which DrawMeshBuffer hands the options' colour to the shader.
qCGfxId const s_oColorId("u_color");

// Wide lines are optional in a core context: the width stays within the range it reports.
float ClampLineWidth(float a_fWidth)
{
    // With no GetFloatv entry in the dispatch table the range stays 1 to 1, so any width comes out
    // as 1.
    GLfloat afRange[2] = {1.0f, 1.0f};
    if (g_oGl.GetFloatv)
        g_oGl.GetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, afRange);
    if (!(a_fWidth >= afRange[0]))
        return afRange[0];                  // NaN included
    // With a reported range of 1 to 8, a width of 0.5 gives 1, 5 stays 5 and 12 gives 8.
    return a_fWidth > afRange[1] ? afRange[1] : a_fWidth;
}

// The caller's font wins, then the render module's default. The answer is null when there is no
// module or it has no default font, so callers test it and draw nothing in that case.
qCFont const* DefaultFont(qCTResourcePtr<qCFont> const& a_rpFont)
{
    if (a_rpFont.Get())
        return a_rpFont.Get();
    qIRenderModule const* const pModule = qIRenderModule::Get();
    return pModule ? pModule->m_pDefaultFont.Get() : nullptr;
}
} // namespace qGlImRendererLocal

// Sets the GL state for one primitive, mostly through g_pCurrentGlStates; without that object
// nothing is set, not even the line width and point size that go straight to g_oGl. The texture
// comes last because its branches return early, and by then every other option is in place.
void qApplyDrawOptions(qCImDrawOpt const& a_roOptions)
{
    qCGlStates* const pStates = g_pCurrentGlStates;
    if (!pStates)
        return;
    // Additive wins when both blend flags are set, which matters to the text methods: they force
    // m_bAlphaBlend on but leave m_bAdditive as the caller gave it.
    if (a_roOptions.m_bAdditive)
    {
        pStates->EnableBlend(true);
        pStates->BlendModeAdditive();
    }
    else if (a_roOptions.m_bAlphaBlend)
    {
        pStates->EnableBlend(true);
        pStates->BlendModeAlpha();
    }
    else
        pStates->EnableBlend(false);
    // The threshold is set only when the test is wanted; otherwise the earlier function stays in
    // place, with the test itself switched off below.
    if (a_roOptions.m_bAlphaTest)
        pStates->SetAlphaFunc(GL_GREATER, 0.5f);
    pStates->SetEnableAlphaTest(a_roOptions.m_bAlphaTest);
    pStates->SetWireframeMode(a_roOptions.m_bWireframe);
    pStates->SetFaceCulling(static_cast<int>(a_roOptions.m_eFaceCulling));
    pStates->SetZTest(a_roOptions.m_bDepthTest ? 2 : 0);
    pStates->SetDepthWrite(a_roOptions.m_bDepthWrite);
    g_oGl.LineWidth(qGlImRendererLocal::ClampLineWidth(a_roOptions.m_fSize));
    // m_fSize serves as both line width and point size. GL rejects a point size of zero or less,
    // so those values, and NaN, become 1.
    g_oGl.PointSize(a_roOptions.m_fSize > 0.0f ? a_roOptions.m_fSize : 1.0f);
    // The cast is unchecked: m_pTexture must be null or point at a qCTexture.
    qCTexture const* const pTexture = static_cast<qCTexture const*>(a_roOptions.m_pTexture);
    if (!pTexture)
    {
        pStates->DisableTexture2d();
        return;
    }
    // A texture that is not loaded leaves the 2D texture switch and the binding as the previous
    // draw had them.
    if (pTexture->GetResourceState() != qIResource::Loaded)
        return;
    pStates->EnableTexture2d();
    // A GL texture bind acts on the active unit, so unit 0 has to be selected before Bind.
    g_oGl.ActiveTexture(GL_TEXTURE0);
    if (qCGlTexture const* const pRecord = static_cast<qCGlTexture const*>(pTexture->m_pApi))
        pRecord->Bind();
}

// Undoes only the DisableTexture2d that options without a texture cause. Blending, depth, culling,
// wireframe and sizes stay as last applied, so a draw must apply its own options rather than count
// on defaults.
void qUnApplyDrawOptions(qCImDrawOpt const&)
{
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->EnableTexture2d();
}

// ------------------------------------------------------------------ culling

bool qCGlImRenderer::_CountAndCullBox(qCBox3 const& a_oBox) const
{
    // Counted before the test, so g_uImrCount includes the culled primitives and g_uImrCullCount
    // is a subset of it. True means culled; without cull planes nothing is.
    ++g_uImrCount;
    if (!m_pCullPlanes || !m_pCullPlanes->IsBoxOutside(a_oBox))
        return false;
    ++g_uImrCullCount;
    return true;
}

// The sphere counterpart of _CountAndCullBox, with the same counters and the same meaning of the
// answer.
bool qCGlImRenderer::_CountAndCullSphere(qCVec3 const& a_vCentre, float a_fRadius) const
{
    ++g_uImrCount;
    if (!m_pCullPlanes || !m_pCullPlanes->IsSphereOutside(a_vCentre, a_fRadius))
        return false;
    ++g_uImrCullCount;
    return true;
}

// ------------------------------------------------------------------ primitives

void qCGlImRenderer::DrawSphere(qCMatrix4 const& a_mFrame, float a_fRadius, qCImDrawOpt const&) const
{
    _CountAndCullSphere(a_mFrame.GetTranslation(), a_fRadius);
}

void qCGlImRenderer::DrawCylinder(qCCylinder const& a_roCylinder, qCMatrix4 const& a_m, qCImDrawOpt const&) const
{
    // Bottom and top may come in either order, so they are sorted before they become the box's Y
    // range. Both are offsets from the centre: centre (0,0,0), radius 2, bottom 3 and top -1 give
    // the corners (-2,-1,-2) and (2,3,2), which a_m then transforms.
    float const fLow = a_roCylinder.m_fBottom < a_roCylinder.m_fTop ? a_roCylinder.m_fBottom : a_roCylinder.m_fTop;
    float const fHigh = a_roCylinder.m_fBottom < a_roCylinder.m_fTop ? a_roCylinder.m_fTop : a_roCylinder.m_fBottom;
    qCVec3 const vRadius(a_roCylinder.m_fRadius, 0.0f, a_roCylinder.m_fRadius);
    qCBox3 oBox;
    oBox.Transform(a_m, a_roCylinder.m_v3Center - vRadius + qCVec3(0.0f, fLow, 0.0f),
                   a_roCylinder.m_v3Center + vRadius + qCVec3(0.0f, fHigh, 0.0f));
    _CountAndCullBox(oBox);
}

void qCGlImRenderer::DrawOBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCMatrix4 const& a_m,
                              qCImDrawOpt const& a_roOptions) const
{
    qCBox3 oBox;
    // The corners are in the space of a_m, while the cull test takes the transformed box.
    oBox.Transform(a_m, a_vMin, a_vMax);
    if (!_CountAndCullBox(oBox))
        qUnApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawAABox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCImDrawOpt const& a_roOptions) const
{
    if (!_CountAndCullBox(qCBox3(a_vMin, a_vMax)))
        qUnApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawAABoxCorners(qCVec3 const& a_vMin, qCVec3 const& a_vMax, float,
                                      qCImDrawOpt const& a_roOptions) const
{
    if (!_CountAndCullBox(qCBox3(a_vMin, a_vMax)))
        qUnApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCImDrawOpt const& a_roOptions) const
{
    // Counts by hand, as the two helpers know only boxes and spheres. A culled line leaves the GL
    // state untouched.
    ++g_uImrCount;
    if (m_pCullPlanes && m_pCullPlanes->IsLineOutside(a_vFrom, a_vTo))
    {
        ++g_uImrCullCount;
        return;
    }
    qApplyDrawOptions(a_roOptions);
    qUnApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float, qCColor const&,
                              qCImDrawOpt const& a_roOptions) const
{
    // The extra width and colour are not used; a_roOptions alone decides the state. The forwarded
    // call does the counting, so counting here too would count the line twice.
    DrawLine(a_vFrom, a_vTo, a_roOptions);
}

void qCGlImRenderer::DrawCircle(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const&, qCVec3 const&,
                                qCImDrawOpt const& a_roOptions) const
{
    // Written as a negation so that NaN is caught along with zero and negative radii. Such a
    // circle counts as a primitive but not as a culled one, and changes no state.
    if (!(a_fRadius > 0.0f))
    {
        ++g_uImrCount;
        return;
    }
    // The sphere around the centre holds the circle whatever plane it lies in, so the two axes are
    // not needed for culling.
    if (_CountAndCullSphere(a_vCentre, a_fRadius))
        return;
    qApplyDrawOptions(a_roOptions);
    qUnApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawArc(qSImDrawArc const& a_roArc) const
{
    // An arc may come without options; the shared defaults then stand in, so the code below needs
    // no null test.
    qCImDrawOpt const& roOptions = a_roArc.m_pOptions ? *a_roArc.m_pOptions : qCImDrawOpt::DefaultValues;
    if (!(a_roArc.m_oArc.m_fRadius > 0.0f))
    {
        ++g_uImrCount;
        return;
    }
    // Tests the sphere of the full circle, not the arc's own extent, so a short arc may pass
    // although it lies outside, but a visible one is not culled for its angles.
    if (_CountAndCullSphere(a_roArc.m_oArc.m_v3Center, a_roArc.m_oArc.m_fRadius))
        return;
    qApplyDrawOptions(roOptions);
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->SetWireframeMode(roOptions.m_bWireframe);
    qUnApplyDrawOptions(roOptions);
}

// The sphere DrawArc culls with also contains the centre, so it covers a pie as well as an arc.
void qCGlImRenderer::DrawPie(qSImDrawArc const& a_roArc) const { DrawArc(a_roArc); }

void qCGlImRenderer::DrawQuad(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2, qCImVx const& a_v3,
                              qCImDrawOpt const&) const
{
    // Starts as a single point at the first corner and grows over the other three, so the corners
    // may come in any order.
    qCBox3 oBox(a_v0.m_v3Position, a_v0.m_v3Position);
    oBox.Extend(a_v1.m_v3Position);
    oBox.Extend(a_v2.m_v3Position);
    oBox.Extend(a_v3.m_v3Position);
    _CountAndCullBox(oBox);
}

void qCGlImRenderer::DrawTriangle(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2,
                                  qCImDrawOpt const& a_roOptions) const
{
    // Compares the squared distance, which saves a root: the limit of 3e-6 is a distance of about
    // 0.0017. Corners 0.001 apart give 1e-6 and count as one; 0.002 apart give 4e-6 and are
    // distinct.
    auto const Near = [](qCVec3 const& a_a, qCVec3 const& a_b) {
        qCVec3 const v = a_a - a_b;
        return v.Dot(v) < 3e-6f;
    };
    // A triangle with two coinciding corners has no area and returns before any state changes.
    // Three distinct corners on one line are not caught.
    if (Near(a_v0.m_v3Position, a_v1.m_v3Position) || Near(a_v1.m_v3Position, a_v2.m_v3Position)
        || Near(a_v0.m_v3Position, a_v2.m_v3Position))
        return;
    qApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawPolygon(qCTBuffer<qCVec3> const&, qCImDrawOpt const& a_roOptions) const
{
    qApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawLine3d(qCTBuffer<qCVec3 const> const&, qCImDrawOpt const& a_roOptions) const
{
    ++g_uImrCount;
    qApplyDrawOptions(a_roOptions);
}

void qCGlImRenderer::DrawPoints(qCTBuffer<qCVec3> const&, qCImDrawOpt const& a_roOptions) const
{
    ++g_uImrCount;
    qApplyDrawOptions(a_roOptions);
}

// The text methods end here, so each text drawn counts as one primitive. There is no cull test on
// this path.
void qCGlImRenderer::DrawTriangleMesh(qSTriangleMesh const&, qCMatrix4 const&, qCImDrawOpt const& a_roOptions) const
{
    ++g_uImrCount;
    qApplyDrawOptions(a_roOptions);
    qUnApplyDrawOptions(a_roOptions);
}

// Draws a mesh buffer through the render module with the options' material, or the first built-in
// one. It needs a module, a material and m_pRenderContext; if one is lacking, the options are
// still applied and unapplied but nothing is drawn.
void qCGlImRenderer::DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCMatrix4 const& a_m,
                                    qCImDrawOpt const& a_roOptions) const
{
    qCMeshBuffer* const pBuffer = a_rpBuffer.Get();
    // A null or empty buffer is not counted at all, unlike a culled one.
    if (!pBuffer || pBuffer->GetVertexCount() == 0)
        return;
    ++g_uImrCount;
    // The buffer's box is in its own space, so a_m goes along with it to the test.
    if (m_pCullPlanes && m_pCullPlanes->IsBoxOutside(pBuffer->GetBBox(), a_m))
    {
        ++g_uImrCullCount;
        return;
    }
    qApplyDrawOptions(a_roOptions);
    qIRenderModule* const pModule = qIRenderModule::Get();
    qCMaterial* pMaterial = const_cast<qCMaterial*>(static_cast<qCMaterial const*>(a_roOptions.m_pMaterial));
    if (!pMaterial && pModule)
        pMaterial = pModule->m_apBuiltInMaterials[0].Get();
    if (pModule && pMaterial && m_pRenderContext)
    {
        // Culling was settled above, so the primitive gets a box large enough to stand for
        // everywhere. It is static because the primitive keeps only its address.
        static qCBox3 const s_oEverywhere(qCVec3(-100000.0f, -100000.0f, -100000.0f),
                                          qCVec3(100000.0f, 100000.0f, 100000.0f));
        // The primitive borrows the buffer, matrix, box and material by pointer, so it must not
        // outlive this call.
        qCDrawPrimitiveEx oPrimitive;
        oPrimitive.m_pMeshData = pBuffer;
        oPrimitive.m_pWorldMatrix = &a_m;
        oPrimitive.m_pWorldBox = &s_oEverywhere;
        oPrimitive.m_pMaterial = pMaterial;
        oPrimitive.m_bUnlit = true;         // no light configuration: no lights
        // This has to come before the effect is set up, which takes its variant from
        // m_pShaderVariant.
        oPrimitive.SelectShaderVariant(*m_pRenderContext);
        qCRenderEffect oEffect;
        oEffect.m_pVariant = oPrimitive.m_pShaderVariant;
        // When the effect does not bind, the material is neither applied nor unapplied and Unbind
        // is skipped, so the pairs stay balanced.
        if (oEffect.Bind())
        {
            pModule->ApplyMaterial(*pMaterial, oEffect);
            // Sent after ApplyMaterial, so that the options' colour replaces a u_color the
            // material may have set.
            qCShaderParamSet oColor;
            oColor.AddParamVec4(qGlImRendererLocal::s_oColorId);
            oColor.SetParamVec4(qGlImRendererLocal::s_oColorId, a_roOptions.m_cColor);
            oEffect.ApplyParams(oColor, qCRenderEffectApplyHint{0, true});
            pModule->ApplyPrimitiveParams(*pMaterial, oPrimitive, *m_pRenderContext, oEffect);
            pModule->DrawPrimitive(oPrimitive, m_pRenderContext, &oEffect);
            // Undone in reverse order: the material first, while the effect it was applied to is
            // still bound, then the effect.
            pModule->UnApplyMaterial(*pMaterial);
            oEffect.Unbind();
        }
    }
    qUnApplyDrawOptions(a_roOptions);
}

// ------------------------------------------------------------------ icons

void qCGlImRenderer::DrawIcon(qIMetaItem const& a_roItem, qCVec3 const& a_vPosition, float a_fSize,
                              qEMetaIconType::Type a_eType) const
{
    qCTResourcePtr<qCTexture> pTexture;
    pTexture._Set(qGetMetaItemIconTexture(a_roItem, a_eType));
    // An item without an icon texture draws nothing.
    if (pTexture.Get())
        qCImRenderer::DrawIcon(pTexture, a_vPosition, a_fSize, qColors::White);
}

void qCGlImRenderer::DrawIcon(qCTStr<char> const& a_rsPath, qCVec3 const& a_vPosition, float a_fSize,
                              qCColor const& a_rcColor) const
{
    qCTResourcePtr<qCTexture> const pTexture = qCTexture::RequestFromFilePath(a_rsPath, qCTexture::RqUi);
    qCImRenderer::DrawIcon(pTexture, a_vPosition, a_fSize, a_rcColor);
}

// ------------------------------------------------------------------ text

void qCGlImRenderer::DrawFacing3dText(qCTStr<char> const& a_rsText, qCTResourcePtr<qCFont> const& a_rpFont,
                                      qCVec3 const& a_vPosition, float a_fSize, qCColor const& a_rcColor) const
{
    // Returns before the font lookup, so an empty text costs nothing.
    if (!a_rsText.GetLength())
        return;
    if (qCFont const* const pFont = qGlImRendererLocal::DefaultFont(a_rpFont))
        DrawFacing3dText(a_rsText, *pFont, a_vPosition, a_fSize, qCImDrawOpt(qCImDrawOpt::DefaultValues, a_rcColor));
}

void qCGlImRenderer::DrawFacing3dText(qCTStr<char> const& a_rsText, qCFont const& a_roFont, qCVec3 const& a_vPosition,
                                      float a_fSize, qCColor const& a_rcColor) const
{
    if (!a_rsText.GetLength())
        return;
    DrawFacing3dText(a_rsText, a_roFont, a_vPosition, a_fSize, qCImDrawOpt(qCImDrawOpt::DefaultValues, a_rcColor));
}

void qCGlImRenderer::DrawFacing3dText(qCTStr<char> const& a_rsText, qCTResourcePtr<qCFont> const& a_rpFont,
                                      qCVec3 const& a_vPosition, float a_fSize, qCImDrawOpt const& a_roOptions) const
{
    // An empty text is left to the overload called here, which tests for it.
    if (qCFont const* const pFont = qGlImRendererLocal::DefaultFont(a_rpFont))
        DrawFacing3dText(a_rsText, *pFont, a_vPosition, a_fSize, a_roOptions);
}

// The other facing-text overloads end here. The mesh is built at size 1 in the font's own units,
// then a matrix turns it to the viewer and scales it with its distance.
void qCGlImRenderer::DrawFacing3dText(qCTStr<char> const& a_rsText, qCFont const& a_roFont, qCVec3 const& a_vPosition,
                                      float a_fSize, qCImDrawOpt const& a_roOptions) const
{
    if (!a_rsText.GetLength())
        return;
    // A copy, so the caller's options stay as they were. Glyphs need the font's page texture and
    // blending, and with depth writes on, the transparent parts of their quads would hide what is
    // drawn behind them later.
    qCImDrawOpt oOptions(a_roOptions);
    oOptions.m_bWireframe = false;
    oOptions.m_fSize = 1.0f;
    oOptions.m_pTexture = a_roFont.m_rPageTexture.Get();
    oOptions.m_bAlphaBlend = true;
    oOptions.m_bDepthWrite = false;
    qSTriangleMesh oMesh;
    a_roFont.BuildMesh(oMesh, a_rsText, qCFontDrawSettings(a_roOptions.m_cColor, 1.0f, qCFontDrawSettings::c_fNoWrap,
                                                            qSFontCharacterFallback::Degrade, nullptr));
    // Measured before any scaling; only the width is used, to centre the text below.
    qCBox3 oBounds;
    oMesh.ComputeVerticesBoundingBox(oBounds);
    // m_v3ViewBack points towards the viewer, so the dot product is negative for a point in front
    // and the negative factor makes the scale positive. It grows with depth, which keeps the
    // text's apparent size steady in a perspective view. For unit view vectors, 100 units ahead at
    // size 16 gives -100 * 16 * -0.0025 = 4.
    float const fScale = (a_vPosition - m_v3ViewPos).Dot(m_v3ViewBack) * a_fSize * -0.0025f;
    qCMatrix4 m = qCMatrix4::Identity;
    // Up cross back gives the viewer's right. The scale is already in vX, so the centring below
    // must not apply it again.
    qCVec3 const vX = m_v3ViewUp.Cross(m_v3ViewBack) * fScale;
    m.SetRow(0, vX);
    m.SetRow(1, m_v3ViewUp * fScale);
    m.SetRow(2, m_v3ViewBack * fScale);
    // Moves the origin left by half the text's width: with a width of 10 and a scale of 4 that is
    // 20 units. The height is not centred.
    m.SetRow(3, a_vPosition - vX * (oBounds.GetExtent().m_fX * 0.5f));
    DrawTriangleMesh(oMesh, m, oOptions);
}

void qCGlImRenderer::Draw3dTextInBox(qCTStr<char> const& a_rsText, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                                     qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, bool a_bFlag,
                                     qCTResourcePtr<qCFont> const& a_rpFont, float a_fSize, bool a_bNoWrap,
                                     qCImDrawOpt const& a_roOptions) const
{
    if (qCFont const* const pFont = qGlImRendererLocal::DefaultFont(a_rpFont))
        Draw3dTextInBox(a_rsText, a_vMin, a_vMax, a_eHAlign, a_eVAlign, a_bFlag, *pFont, a_fSize, a_bNoWrap, a_roOptions);
}

// Lays the text out in the box's X and Y range and draws it unrotated. The Z of both corners is
// not used.
void qCGlImRenderer::Draw3dTextInBox(qCTStr<char> const& a_rsText, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                                     qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, bool,
                                     qCFont const& a_roFont, float a_fSize, bool a_bNoWrap,
                                     qCImDrawOpt const& a_roOptions) const
{
    if (!a_rsText.GetLength())
        return;
    // Sorts the corners, so they may be passed in any order and the wrap width below is not
    // negative.
    float const fX0 = std::fmin(a_vMin.m_fX, a_vMax.m_fX), fX1 = std::fmax(a_vMin.m_fX, a_vMax.m_fX);
    float const fY0 = std::fmin(a_vMin.m_fY, a_vMax.m_fY), fY1 = std::fmax(a_vMin.m_fY, a_vMax.m_fY);
    // Declared outside the wrap call because sText may refer to its characters until the layout is
    // done.
    qCTString<char> sWrapped;
    qCTStr<char> const sText = a_bNoWrap ? a_rsText : a_roFont.ComputeWrappedText(a_rsText, sWrapped, fX1 - fX0, a_fSize);
    // Any wrapping has been done by now, so the font is told not to wrap again. The size goes in
    // here, which is why the matrix below carries no scale, unlike in DrawFacing3dText.
    qCFontDrawSettings const oSettings(a_roOptions.m_cColor, a_fSize, qCFontDrawSettings::c_fNoWrap,
                                       qSFontCharacterFallback::Degrade, nullptr);
    qSTriangleMesh oMesh;
    a_roFont.BuildMesh(oMesh, sText, oSettings);
    qCImDrawOpt oOptions(a_roOptions);
    oOptions.m_pTexture = a_roFont.m_rPageTexture.Get();
    // The text colour already went to the font through oSettings, so the options carry plain
    // white.
    oOptions.m_cColor = qColors::White;
    oOptions.m_bAlphaBlend = true;
    oOptions.m_bDepthWrite = false;
    oOptions.m_bWireframe = false;
    oOptions.m_fSize = 1.0f;
    qCFont::qSTextDisplay oDisplay;
    // Takes the same text and settings as BuildMesh, so that the position fits the mesh. The
    // larger Y is passed first, as the top edge.
    a_roFont.ComputeTextDisplaySettings(sText, fX0, fY1, fX1, fY0, a_eHAlign, a_eVAlign, oSettings, oDisplay);
    qCMatrix4 m = qCMatrix4::Identity;
    // Only a translation: alignment decides X and Y, and the text lies in the plane z = 0.
    m.SetRow(3, qCVec3(oDisplay.x, oDisplay.y, 0.0f));
    DrawTriangleMesh(oMesh, m, oOptions);
}
