// qCImRenderer: the immediate-mode debug drawing interface every debug-draw
// operation receives. A render back end implements the primitives; the
// derived operations here are built on them once, with their geometry in
// fixed local arrays: nothing allocates, nothing is kept between calls. The
// mesh, texture and font handles belong to the render layer and pass through
// by reference only. Main thread only (DrawIcosahedron fills a static buffer).
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qVec2.h"

class qCBox3;
class qCCone;
class qCCylinder;
class qCFont;
class qCLine3d;
class qCMeshBuffer;
class qCOBox3;
class qCPlaneSet;
class qCRenderContext;
class qCTexture;
class qIMetaItem;
struct qSImDrawArc;
struct qSImDrawFrustum;
struct qSImDrawFrustumPoints;
class qSTriangleMesh;
template <class T> class qCTResourcePtr;

// Which of an item's editor icons to draw.
struct qEMetaIconType
{
    enum Type : unsigned int
    {
        Normal = 0,
        Disabled = 1,                                   // desaturated
        Black = 2,
        Red = 3,
    };
};

class qCImRenderer
{
public:
    // One vertex of a primitive quad or triangle.
    struct qCImVx
    {
        qCVec3 m_v3Position;
        float m_afUv[2] = {0.0f, 0.0f};
    };

    qCVec3 m_v3ViewPos;                                 // arrows and distance-sized icons scale with the distance to it
    qCVec3 m_v3ViewUp;                                  // the vertical of facing icons
    qCVec3 m_v3ViewBack;                                // from the scene towards the viewer
    qCPlaneSet const* m_pCullPlanes = nullptr;          // the back end culls every primitive against them
    qCRenderContext* m_pRenderContext = nullptr;        // the back end draws mesh buffers in it
    void* m_pReserved = nullptr;                        // used by no operation

    qCImRenderer() = default;
    virtual ~qCImRenderer() = default;

    // ------------------------------------------------ back-end primitives
    virtual void DrawSphere(qCMatrix4 const& a_mFrame, float a_fRadius, qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawTriangleMesh(qSTriangleMesh const& a_roMesh, qCMatrix4 const& a_m,
                                  qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCMatrix4 const& a_m,
                                qCImDrawOpt const& a_roOptions) const = 0;
    // The two axes need not be unit or orthogonal: the back end decides.
    virtual void DrawCircle(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vAxis1, qCVec3 const& a_vAxis2,
                            qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawArc(qSImDrawArc const& a_roArc) const = 0;     // with the arc's own options
    virtual void DrawPie(qSImDrawArc const& a_roArc) const = 0;
    virtual void DrawCylinder(qCCylinder const& a_roCylinder, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawQuad(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2, qCImVx const& a_v3,
                          qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawTriangle(qCImVx const& a_v0, qCImVx const& a_v1, qCImVx const& a_v2,
                              qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawPolygon(qCTBuffer<qCVec3> const& a_avPoints, qCImDrawOpt const& a_roOptions) const = 0;
    // Draws the item's icon path in white, when it has one; the type is not used here.
    virtual void DrawIcon(qIMetaItem const& a_roItem, qCVec3 const& a_vPosition, float a_fSize,
                          qEMetaIconType::Type a_eType) const;
    virtual void DrawIcon(qCTStr<char> const& a_rsPath, qCVec3 const& a_vPosition, float a_fSize,
                          qCColor const& a_rcColor) const = 0;
    // A viewer-facing square of side a_fSize; a size of exactly 0 keeps a
    // constant apparent size (half side 0.02 x distance, nothing within 0.1).
    virtual void DrawIcon(qCTResourcePtr<qCTexture> const& a_rpTexture, qCVec3 const& a_vPosition, float a_fSize,
                          qCColor const& a_rcColor) const;
    virtual void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, qCColor const& a_rcColor,
                          qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawPoints(qCTBuffer<qCVec3> const& a_avPoints, qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawOBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCMatrix4 const& a_m,
                          qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawAABox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawAABoxCorners(qCVec3 const& a_vMin, qCVec3 const& a_vMax, float a_fCornerSize,
                                  qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawFacing3dText(qCTStr<char> const& a_rsText, qCTResourcePtr<qCFont> const& a_rpFont,
                                  qCVec3 const& a_vPosition, float a_fSize, qCColor const& a_rcColor) const = 0;
    virtual void DrawFacing3dText(qCTStr<char> const& a_rsText, qCFont const& a_roFont, qCVec3 const& a_vPosition,
                                  float a_fSize, qCColor const& a_rcColor) const = 0;
    // Nothing here: a back end that can draw text overrides them.
    virtual void DrawFacing3dText(qCTStr<char> const& a_rsText, qCTResourcePtr<qCFont> const& a_rpFont,
                                  qCVec3 const& a_vPosition, float a_fSize, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawFacing3dText(qCTStr<char> const& a_rsText, qCFont const& a_roFont, qCVec3 const& a_vPosition,
                                  float a_fSize, qCImDrawOpt const& a_roOptions) const;
    virtual void Draw3dTextInBox(qCTStr<char> const& a_rsText, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                                 qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, bool a_bFlag,
                                 qCTResourcePtr<qCFont> const& a_rpFont, float a_fSize, bool a_bNoWrap,
                                 qCImDrawOpt const& a_roOptions) const = 0;
    virtual void Draw3dTextInBox(qCTStr<char> const& a_rsText, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                                 qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign, bool a_bFlag,
                                 qCFont const& a_roFont, float a_fSize, bool a_bNoWrap,
                                 qCImDrawOpt const& a_roOptions) const = 0;

    // ------------------------------------------------ derived operations
    // One 22-point polyline: shaft, head and its base diamond. The head is
    // 0.02 x size x the distance from the viewer to its tip long (a constant
    // apparent size); nothing within 0.1 of the viewer or for a length of 3e-6.
    virtual void DrawArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSize, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawTriangleMesh(qSTriangleMesh const& a_roMesh, qCImDrawOpt const& a_roOptions) const;
    // Axes n x (1, 1, 1) and that x n, neither normalised.
    virtual void DrawCircle(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vNormal,
                            qCImDrawOpt const& a_roOptions) const;
    // Count - 1 lines in the options' size and colour; fewer than two points draw nothing.
    virtual void DrawLine3d(qCTBuffer<qCVec3 const> const& a_avPoints, qCImDrawOpt const& a_roOptions) const;
    // An arrow per axis row, red, green, blue, from the translation.
    virtual void DrawMatrix(qCMatrix4 const& a_m, float a_fLength, float a_fArrowSize, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawLightStar(qCVec3 const& a_vCentre, qCColor const& a_rcColor, float a_fSphereRadius, float a_fRayLength,
                               qCImDrawOpt const& a_roOptions) const;
    // Count / 2 separate segments, points 2i to 2i + 1.
    virtual void DrawSegments(qCTBuffer<qCVec3> const& a_avPoints, float a_fWidth, qCColor const& a_rcColor,
                              qCImDrawOpt const& a_roOptions) const;
    // The box forms draw nothing for an empty box (a minimum above its maximum).
    virtual void DrawOBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawOBox(qCOBox3 const& a_oBox, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawAABox(qCBox3 const& a_oBox, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawAABoxCorners(qCBox3 const& a_oBox, float a_fCornerSize, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawSphere(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const;   // a translated frame
    virtual void DrawSphereCircle(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const;
    // Eight lines from the eye to the far rectangle at the target, 4:3, the
    // field of view in degrees; looking straight up or down the horizontal is +X.
    virtual void DrawFrustum(qCVec3 const& a_vEye, qCVec3 const& a_vTarget, float a_fFovDegrees,
                             qCImDrawOpt const& a_roOptions) const;
    virtual void DrawFrustum(qSImDrawFrustum const& a_roFrustum, qCImDrawOpt const& a_roOptions) const;
    // Its twelve edges as one 16-point polyline.
    virtual void DrawFrustum(qSImDrawFrustumPoints const& a_roPoints, qCImDrawOpt const& a_roOptions) const;
    virtual void DrawCone(qCCone const& a_roCone, qCImDrawOpt const& a_roOptions) const;
    // At z = 0, textured, wireframe and depth off, alpha blended.
    virtual void Draw2dPicture(qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                               qCTResourcePtr<qCTexture> const& a_rpTexture, qCImDrawOpt const& a_roOptions) const;
    virtual void Draw2dPicture(qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                               qCTResourcePtr<qCTexture> const& a_rpTexture, qCVec2 const a_av2Uvs[4],
                               qCImDrawOpt const& a_roOptions) const;
    // Four lines from corner a round to the opposite corner b and back.
    virtual void Draw2dLineRect(qCVec2 const& a_vA, qCVec2 const& a_vB, float a_fWidth, qCImDrawOpt const& a_roOptions) const;
    // At z = 0; the line's width is the options' size, the argument unused.
    virtual void Draw2dLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCImDrawOpt const& a_roOptions) const;
    virtual void Draw2dArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fSize, qCImDrawOpt const& a_roOptions) const;

    void DrawCircleXZ(qCVec3 const& a_vCentre, float a_fRadius, qCImDrawOpt const& a_roOptions) const;
    void DrawCylinder(float a_fRadius, float a_fTop, float a_fBottom, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const;
    void DrawQuad(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3,
                  qCImDrawOpt const& a_roOptions) const;             // texture corners (0,0), (1,0), (1,1), (0,1)
    void DrawQuad(qCVec3 const& a_vCentre, qCVec3 const& a_vHalfA, qCVec3 const& a_vHalfB, qCImDrawOpt const& a_roOptions) const;
    void DrawTriangle(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCImDrawOpt const& a_roOptions) const;
    void DrawLine3d(qCLine3d const& a_roLine, qCImDrawOpt const& a_roOptions) const;
    // The 30 edges of the unit icosahedron, only with the wireframe switch on.
    void DrawIcosahedron(qCImDrawOpt const& a_roOptions) const;
    void Draw2dQuad(qCVec2 const& a_p0, qCVec2 const& a_p1, qCVec2 const& a_p2, qCVec2 const& a_p3,
                    qCImDrawOpt const& a_roOptions) const;
    void Draw2dCircle(qCVec2 const& a_vCentre, float a_fRadius, qCImDrawOpt const& a_roOptions) const;
    void Draw2dFlatArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, qCColor const& a_rcColor, float a_fWidth,
                         float a_fHeadWidth, float a_fHeadLength) const;
    // A closed 8-point outline in the plane of the normal.
    void DrawFlatArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3 const& a_vNormal, qCColor const& a_rcColor,
                       float a_fWidth, float a_fHeadWidth, float a_fHeadLength) const;
    // Filled from the start to value / maximum of the length, the rest after
    // it; unclamped, and empty when maximum is 0 or the ratio is not finite.
    void DrawLineGauge(float a_fValue, float a_fMaximum, float a_fLength, qCVec3 const& a_vCentre, qCVec3 const& a_vDirection,
                       qCColor const& a_rcRestColor, qCColor const& a_rcFilledColor) const;
    // A flat triangle pointing along the direction.
    void DrawFlatStroke(qCVec3 const& a_vCentre, qCVec3 const& a_vDirection, qCVec3 const& a_vNormal, qCColor const& a_rcColor,
                        float a_fWidth, float a_fLength) const;
    // A sector in the horizontal plane through the apex, 16 arc segments.
    void DrawFlatYCone(qCVec3 const& a_vApex, qCVec3 const& a_vDirection, qCColor const& a_rcColor, float a_fLength,
                       float a_fAngle) const;
    // Handed to the render module, which keeps and draws it over its duration.
    void AddAnimatedSphere(qCVec3 const& a_vStartCenter, qCVec3 const& a_vEndCenter, float a_fStartRadius, float a_fEndRadius,
                           float a_fDuration, qCColor const& a_rcColor) const;
};
