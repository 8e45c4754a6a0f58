// The 2D render module on OpenGL: batches of textured quads and lines in
// window pixels through the two built-in programs, the 2D projection and
// transform, scissor clipping. Batching, text and nine-part bitmaps are the
// base's. Main thread, current context.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qInt2.h"
#include "Common/Render/q2dRenderModule.h"

class qCGlInternalShader;

class qCGl2dRenderModule : public qI2dRenderModule
{
    qDECLARE_CLASS(qCGl2dRenderModule, qI2dRenderModule, 27251691)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass&) {}

    qCGl2dRenderModule() = default;
    ~qCGl2dRenderModule() override = default;

    char const* GetName() const override { return "GL 2D graphics engine"; }
    void InitializeModule() override {}
    void LoadModuleResources() override;     // both built-in programs
    void FreeModuleResources() override;     // the programs, the stream buffer, the scratch arrays
    void HardwareContextLost() override;     // forgets the programs and the buffer, no GL call
    void HardwareContextRestored() override; // loads the programs again

    // The projection of the next UI pass: pixel (x, y) of a view that size to
    // (2x / width - 1, 1 - 2y / height). The transform is not applied again.
    void SetViewSize(qCUInt2 const& a_roSize);
    // After the pending quads: combined = projection x the matrix.
    void SetMatrix(qCMatrix2 const& a_roMatrix) override;
    // Scissor one pixel wider and higher than the rectangle, from its
    // top-left less one, in the view's bottom-up rows.
    void Enable2dClipping(qCGfxView const* a_pView, qCInt2 const& a_roPos, qCInt2 const& a_roSize) override;
    void Disable2dClipping() override;
    void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor) override;
    // Corners truncated to pixels; the white texture sampled at (0, 0). The
    // four colours (top-left, top-right, bottom-right, bottom-left) are
    // interpolated across the two triangles; one colour joins the queue.
    void Draw2DGradientRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const* a_pColors) override;
    // No culling; alpha blending or none; the split-alpha program for a
    // texture whose alpha lies below its colours.
    void InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                bool a_bBlend) override;

    qCUInt2 const& GetViewSize() const { return m_u2ViewSize; }
    static qCMatrix2 const& GetProjection();
    static qCMatrix2 const& GetWorldViewProjection();

private:
    void _SetQuadStates(bool a_bBlend);     // no culling; alpha blending or none
    // Each quad in its own colour, or, for one quad, in the four corner colours given.
    void _RenderScreenQuads(qCGlInternalShader const& a_roShader, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                            qCTexture const* a_pTexture, qCColor const* a_pCornerColors = nullptr);
    void _RenderScreenLines(qCGlInternalShader const& a_roShader, unsigned int a_uLines, qCVec2 const* a_pvPoints,
                            qCColor const& a_roColor);

    qCUInt2 m_u2ViewSize;
    qCMatrix2 m_m2Transform;
    qCTVector<qCColor> m_vLineColors;
    qCTVector<qCVec2> m_vQuadPositions;
    qCTVector<qCColor> m_vQuadColors;
    qCTVector<qCVec2> m_vQuadUvs;
};
