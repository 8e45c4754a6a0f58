// The immediate-mode debug renderer on OpenGL: every primitive is counted,
// those with bounds are culled against the view's planes, and the draw
// options' states are set and restored through the current state cache. Only
// mesh buffers reach the GPU, drawn through the render module with their
// material; the other primitives leave no picture on this back end. Main
// thread, while a view renders.
#pragma once

#include "Common/Math/qImRenderer.h"

class qCGlImRenderer : public qCImRenderer
{
public:
    qCGlImRenderer() = default;
    ~qCGlImRenderer() override = default;

    void DrawSphere(qCMatrix4 const& a_mFrame, float a_fRadius, qCImDrawOpt const& a_roOptions) const override;
    void DrawTriangleMesh(qSTriangleMesh const& a_roMesh, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const override;
    // Not counted without vertices; culled by its box under the matrix; else
    // drawn with the options' material (the module's default without one)
    // and "u_color" set to the options' colour, without lights.
    void DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCMatrix4 const& a_m,
                        qCImDrawOpt const& a_roOptions) const override;
    void DrawCircle(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vAxis1, qCVec3 const& a_vAxis2,
                    qCImDrawOpt const& a_roOptions) const override;
    void DrawArc(qSImDrawArc const& a_roArc) const override;
    void DrawPie(qSImDrawArc const& a_roArc) const override;
    void DrawCylinder(qCCylinder const& a_roCylinder, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const override;
    void DrawQuad(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2, qCImVx const& a_v3,
                  qCImDrawOpt const& a_roOptions) const override;
    // Not counted; a triangle with two vertices closer than sqrt(3e-6) changes nothing.
    void DrawTriangle(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2, qCImDrawOpt const& a_roOptions) const override;
    void DrawPolygon(qCTBuffer<qCVec3> const& a_avPoints, qCImDrawOpt const& a_roOptions) const override;   // not counted
    // Draws nothing until items carry editor icons here.
    void DrawIcon(qIMetaItem const& a_roItem, qCVec3 const& a_vPosition, float a_fSize,
                  qEMetaIconType::Type a_eType) const override;
    // The file's texture through the interface icon request, then the base's icon.
    void DrawIcon(qCTStr<char> const& a_rsPath, qCVec3 const& a_vPosition, float a_fSize,
                  qCColor const& a_rcColor) const override;
    using qCImRenderer::DrawIcon;
    void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, qCColor const& a_rcColor,
                  qCImDrawOpt const& a_roOptions) const override;
    void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCImDrawOpt const& a_roOptions) const override;
    void DrawPoints(qCTBuffer<qCVec3> const& a_avPoints, qCImDrawOpt const& a_roOptions) const override;
    void DrawOBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const override;
    void DrawAABox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCImDrawOpt const& a_roOptions) const override;
    void DrawAABoxCorners(qCVec3 const& a_vMin, qCVec3 const& a_vMax, float a_fCornerSize,
                          qCImDrawOpt const& a_roOptions) const override;
    // The reference forms use the render module's default font when the reference is empty.
    void DrawFacing3dText(qCTStr<char> const& a_rsText, qCTResourcePtr<qCFont> const& a_rpFont, qCVec3 const& a_vPosition,
                          float a_fSize, qCColor const& a_rcColor) const override;
    void DrawFacing3dText(qCTStr<char> const& a_rsText, qCFont const& a_roFont, qCVec3 const& a_vPosition, float a_fSize,
                          qCColor const& a_rcColor) const override;
    void DrawFacing3dText(qCTStr<char> const& a_rsText, qCTResourcePtr<qCFont> const& a_rpFont, qCVec3 const& a_vPosition,
                          float a_fSize, qCImDrawOpt const& a_roOptions) const override;
    // A camera-facing label centred on the position, of constant apparent size.
    void DrawFacing3dText(qCTStr<char> const& a_rsText, qCFont const& a_roFont, qCVec3 const& a_vPosition, float a_fSize,
                          qCImDrawOpt const& a_roOptions) const override;
    void Draw3dTextInBox(qCTStr<char> const& a_rsText, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                         qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, bool a_bFlag,
                         qCTResourcePtr<qCFont> const& a_rpFont, float a_fSize, bool a_bNoWrap,
                         qCImDrawOpt const& a_roOptions) const override;
    void Draw3dTextInBox(qCTStr<char> const& a_rsText, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                         qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, bool a_bFlag, qCFont const& a_roFont,
                         float a_fSize, bool a_bNoWrap, qCImDrawOpt const& a_roOptions) const override;
    void DrawArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSize, qCImDrawOpt const& a_roOptions) const override
    {
        qCImRenderer::DrawArrow(a_vFrom, a_vTo, a_fSize, a_roOptions);
    }
    void DrawLine3d(qCTBuffer<qCVec3 const> const& a_avPoints, qCImDrawOpt const& a_roOptions) const override;
    using qCImRenderer::DrawCircle;
    using qCImRenderer::DrawLine3d;
    using qCImRenderer::DrawMeshBuffer;
    using qCImRenderer::DrawTriangleMesh;
    using qCImRenderer::DrawSphere;
    using qCImRenderer::DrawOBox;
    using qCImRenderer::DrawAABox;
    using qCImRenderer::DrawAABoxCorners;
    using qCImRenderer::DrawQuad;
    using qCImRenderer::DrawTriangle;
    using qCImRenderer::DrawCylinder;

private:
    // Counts the primitive; true (and counted culled) when the planes reject the box.
    bool _CountAndCullBox(qCBox3 const& a_oBox) const;
    bool _CountAndCullSphere(qCVec3 const& a_vCentre, float a_fRadius) const;
};

// The draw options' states on the current state cache (nothing without one):
// blending (additive wins over alpha), the alpha test (greater than 0.5),
// wireframe, face culling, depth test (less or equal) and write, line width
// (within the context's aliased range) and point size, and the texture on
// unit 0 (2D texturing off without one; an unloaded one changes nothing).
void qApplyDrawOptions(qCImDrawOpt const& a_roOptions);
void qUnApplyDrawOptions(qCImDrawOpt const& a_roOptions);     // 2D texturing back on
