// The derived drawing operations of the immediate-mode renderer, each built
// on the back end's primitives with its geometry in local arrays.
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qImRenderModule.h"

#include "Common/Math/qIcosahedron.h"
#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qLine3d.h"
#include "Common/Reflection/qMetaItem.h"

#include <cmath>

// Breaks arrows, cones, frustums, gauges, icons and pictures down into calls on DrawLine,
// DrawQuad, DrawCircle and DrawSphere. Short overloads fill in a frame, axes or texture corners
// and pass on to a fuller overload. Polyline shapes list their corners in visiting order and go
// through DrawLine3d or DrawSegments, which issue one DrawLine per segment. Icons and arrow heads
// read the view members, so these must be set before drawing. The ImDraw methods of box, sphere
// and cylinder lead back into the same calls. The default options are constant-initialised, so
// they are ready before dynamic initialisers run.
constinit qCImDrawOpt const qCImDrawOpt::DefaultValues;

namespace
{
// Compared with squared lengths, so it stands for a length of about 0.0017.
constexpr float c_fImRendererSmallSquare = 3e-6f;

// Divides by the length without a test, so the caller must rule out a zero vector.
qCVec3 _qImRenderer_Unit(qCVec3 const& a_v) { return a_v * (1.0f / a_v.GetNorm()); }

// The unit of n x d, or +X when that is too short to normalise.
qCVec3 _qImRenderer_Side(qCVec3 const& a_vNormal, qCVec3 const& a_vDirection)
{
    qCVec3 const vSide = a_vNormal.Cross(a_vDirection);
    // A normal parallel to the direction gives a zero cross product; the fixed axis keeps the
    // outline finite instead of dividing by zero.
    return vSide.GetSquareNorm() <= c_fImRendererSmallSquare ? qCVec3::UnitX : _qImRenderer_Unit(vSide);
}

qCVec3 _qImRenderer_At0(qCVec2 const& a_v) { return qCVec3(a_v.m_fX, a_v.m_fY, 0.0f); }

// One inverted axis is enough to make a box empty. The comparison is strict, so a flat box such as
// (0,0,0) to (1,0,1) still counts as drawable.
bool _qImRenderer_IsEmpty(qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    return a_vMin.m_fX > a_vMax.m_fX || a_vMin.m_fY > a_vMax.m_fY || a_vMin.m_fZ > a_vMax.m_fZ;
}

// Rewritten on every call: DrawIcosahedron is not reentrant.
qCVec3 s_av3ImRendererIcosahedronEdges[60];
} // namespace

// ---------------------------------------------------------------- forwarding

void qCImRenderer::DrawMeshBuffer(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCImDrawOpt const& a_roOptions) const
{
    DrawMeshBuffer(a_rpBuffer, qCMatrix4::Identity, a_roOptions);
}

void qCImRenderer::DrawTriangleMesh(qSTriangleMesh const& a_roMesh, qCImDrawOpt const& a_roOptions) const
{
    DrawTriangleMesh(a_roMesh, qCMatrix4::Identity, a_roOptions);
}

void qCImRenderer::DrawCircleXZ(qCVec3 const& a_vCentre, float a_fRadius, qCImDrawOpt const& a_roOptions) const
{
    // Passes the axes directly, which skips the cross products of the overload that takes a
    // normal.
    DrawCircle(a_vCentre, a_fRadius, qCVec3::UnitX, qCVec3::UnitZ, a_roOptions);
}

void qCImRenderer::Draw2dCircle(qCVec2 const& a_vCentre, float a_fRadius, qCImDrawOpt const& a_roOptions) const
{
    DrawCircle(_qImRenderer_At0(a_vCentre), a_fRadius, qCVec3::UnitX, qCVec3::UnitY, a_roOptions);
}

void qCImRenderer::DrawCylinder(float a_fRadius, float a_fTop, float a_fBottom, qCMatrix4 const& a_m,
                                qCImDrawOpt const& a_roOptions) const
{
    qCCylinder oCylinder;
    oCylinder.m_fRadius = a_fRadius;
    oCylinder.m_fTop = a_fTop;
    oCylinder.m_fBottom = a_fBottom;
    DrawCylinder(oCylinder, a_m, a_roOptions);
}

void qCImRenderer::DrawSphere(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const
{
    qCMatrix4 mFrame;
    // Only the translation row is written; the other rows are those of a default-constructed
    // matrix.
    mFrame.SetRow(3, a_vCenter);
    DrawSphere(mFrame, a_fRadius, a_roOptions);
}

void qCImRenderer::DrawSphereCircle(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const
{
    // Three great circles, one around each world axis, give the outline of a sphere without
    // drawing its surface.
    DrawCircle(a_vCenter, a_fRadius, qCVec3::UnitX, a_roOptions);
    DrawCircle(a_vCenter, a_fRadius, qCVec3::UnitY, a_roOptions);
    DrawCircle(a_vCenter, a_fRadius, qCVec3::UnitZ, a_roOptions);
}

void qCImRenderer::DrawCircle(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vNormal,
                              qCImDrawOpt const& a_roOptions) const
{
    // The cross product with (1,1,1) yields a vector in the circle's plane, and crossing that with
    // the normal yields the second one at right angles to it. For the normal +X they are (0,-1,1)
    // and (0,1,1), each 1.41 long, so the back end receives axes longer than a unit.
    qCVec3 const a = a_vNormal.Cross(qCVec3::UnitAll);
    DrawCircle(a_vCentre, a_fRadius, a, a.Cross(a_vNormal), a_roOptions);
}

void qCImRenderer::DrawOBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m, qCImDrawOpt const& a_roOptions) const
{
    // The test comes first because the corner overload takes two bare points and is called only
    // for a box that has passed it.
    if (!_qImRenderer_IsEmpty(a_oBox.m_v3Min, a_oBox.m_v3Max))
        DrawOBox(a_oBox.m_v3Min, a_oBox.m_v3Max, a_m, a_roOptions);
}

void qCImRenderer::DrawOBox(qCOBox3 const& a_oBox, qCImDrawOpt const& a_roOptions) const
{
    if (!_qImRenderer_IsEmpty(a_oBox.m_b3Box.m_v3Min, a_oBox.m_b3Box.m_v3Max))
        DrawOBox(a_oBox.m_b3Box, a_oBox.m_m4Transform, a_roOptions);
}

void qCImRenderer::DrawAABox(qCBox3 const& a_oBox, qCImDrawOpt const& a_roOptions) const
{
    if (!_qImRenderer_IsEmpty(a_oBox.m_v3Min, a_oBox.m_v3Max))
        DrawAABox(a_oBox.m_v3Min, a_oBox.m_v3Max, a_roOptions);
}

void qCImRenderer::DrawAABoxCorners(qCBox3 const& a_oBox, float a_fCornerSize, qCImDrawOpt const& a_roOptions) const
{
    if (!_qImRenderer_IsEmpty(a_oBox.m_v3Min, a_oBox.m_v3Max))
        DrawAABoxCorners(a_oBox.m_v3Min, a_oBox.m_v3Max, a_fCornerSize, a_roOptions);
}

void qCImRenderer::DrawIcon(qIMetaItem const& a_roItem, qCVec3 const& a_vPosition, float a_fSize, qEMetaIconType::Type) const
{
    // GetIcon supplies a path, so this ends in the path overload and not in the texture one below.
    if (a_roItem.HasIcon())
        DrawIcon(a_roItem.GetIcon(), a_vPosition, a_fSize, qColors::White);
}

void qCImRenderer::DrawLine3d(qCLine3d const& a_roLine, qCImDrawOpt const& a_roOptions) const
{
    DrawLine3d(qCTBuffer<qCVec3 const>(a_roLine.m_vPoints.GetData(), a_roLine.m_vPoints.GetLength()), a_roOptions);
}

void qCImRenderer::DrawFacing3dText(qCTStr<char> const&, qCTResourcePtr<qCFont> const&, qCVec3 const&, float,
                                    qCImDrawOpt const&) const
{
}

void qCImRenderer::DrawFacing3dText(qCTStr<char> const&, qCFont const&, qCVec3 const&, float, qCImDrawOpt const&) const
{
}

// ---------------------------------------------------------------- quads, triangles and icons

void qCImRenderer::DrawQuad(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3,
                            qCImDrawOpt const& a_roOptions) const
{
    // The corners must run around the outline in order, since the texture corners are handed out
    // in that same order.
    DrawQuad({a_p0, {0, 0}}, {a_p1, {1, 0}}, {a_p2, {1, 1}}, {a_p3, {0, 1}}, a_roOptions);
}

void qCImRenderer::DrawQuad(qCVec3 const& a_vCentre, qCVec3 const& a_vHalfA, qCVec3 const& a_vHalfB,
                            qCImDrawOpt const& a_roOptions) const
{
    // Visits the corners around the rectangle, not crosswise. The first, +A+B, gets texture corner
    // (0,0), so u grows against a_vHalfB and v against a_vHalfA.
    DrawQuad(a_vCentre + a_vHalfA + a_vHalfB, a_vCentre + a_vHalfA - a_vHalfB, a_vCentre - a_vHalfA - a_vHalfB,
             a_vCentre - a_vHalfA + a_vHalfB, a_roOptions);
}

void qCImRenderer::Draw2dQuad(qCVec2 const& a_p0, qCVec2 const& a_p1, qCVec2 const& a_p2, qCVec2 const& a_p3,
                              qCImDrawOpt const& a_roOptions) const
{
    DrawQuad(_qImRenderer_At0(a_p0), _qImRenderer_At0(a_p1), _qImRenderer_At0(a_p2), _qImRenderer_At0(a_p3), a_roOptions);
}

void qCImRenderer::DrawTriangle(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCImDrawOpt const& a_roOptions) const
{
    // All three corners share texture coordinate (0,0), so a texture in the options does not vary
    // across the triangle.
    DrawTriangle({a_p0, {0, 0}}, {a_p1, {0, 0}}, {a_p2, {0, 0}}, a_roOptions);
}

void qCImRenderer::DrawIcon(qCTResourcePtr<qCTexture> const& a_rpTexture, qCVec3 const& a_vPosition, float a_fSize,
                            qCColor const& a_rcColor) const
{
    float fHalf = 0.5f * a_fSize;
    // Exactly zero is the request for a constant apparent size. At a distance of 10 the half side
    // becomes 0.2, at 20 it becomes 0.4, which looks equally large.
    if (a_fSize == 0.0f)
    {
        float const fDistance = (a_vPosition - m_v3ViewPos).GetNorm();
        // Leaves out an icon practically at the eye. An explicit size never reaches this test, so
        // such an icon is drawn at any distance.
        if (fDistance < 0.1f)
            return;
        fHalf = 0.02f * fDistance;
    }
    qCVec3 const b = _qImRenderer_Unit(m_v3ViewUp) * fHalf;
    // Up cross back points to the viewer's right: +Y cross +Z is +X. Swapping the operands would
    // mirror the icon.
    qCVec3 const a = _qImRenderer_Unit(m_v3ViewUp.Cross(m_v3ViewBack)) * fHalf;
    qCImDrawOpt oOptions(a_rcColor);
    // The options hold the address of the caller's handle, so that handle has to stay alive for as
    // long as the options are used.
    oOptions.m_pTexture = &a_rpTexture;
    oOptions.m_fSize = 1.0f;
    oOptions.m_bAlphaTest = true;
    oOptions.m_bWireframe = false;
    // Starts at the top left and goes on to the top right, so texture corner (0,0) lands at the
    // top left as the viewer sees it.
    DrawQuad(a_vPosition - a + b, a_vPosition + a + b, a_vPosition + a - b, a_vPosition - a - b, oOptions);
}

namespace
{
qCImDrawOpt _qImRenderer_PictureOptions(qCImDrawOpt const& a_roOptions, qCTResourcePtr<qCTexture> const& a_rpTexture)
{
    // Starting from a copy keeps the caller's remaining settings, such as the colour, while the
    // assignments below override whatever the caller chose for these fields.
    qCImDrawOpt oOptions(a_roOptions);
    oOptions.m_pTexture = &a_rpTexture;
    oOptions.m_bWireframe = false;
    oOptions.m_fSize = 1.0f;
    oOptions.m_bAlphaBlend = true;
    oOptions.m_bDepthWrite = false;
    // With depth neither tested nor written, pictures cover one another purely in the order they
    // are drawn.
    oOptions.m_bDepthTest = false;
    return oOptions;
}
} // namespace

void qCImRenderer::Draw2dPicture(qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                                 qCTResourcePtr<qCTexture> const& a_rpTexture, qCImDrawOpt const& a_roOptions) const
{
    qCVec2 const& tl = a_vTopLeft;
    qCVec2 const& br = a_vBottomRight;
    DrawQuad(qCVec3(tl.m_fX, tl.m_fY, 0), qCVec3(br.m_fX, tl.m_fY, 0), qCVec3(br.m_fX, br.m_fY, 0), qCVec3(tl.m_fX, br.m_fY, 0),
             _qImRenderer_PictureOptions(a_roOptions, a_rpTexture));
}

void qCImRenderer::Draw2dPicture(qCVec2 const& a_vTopLeft, qCVec2 const& a_vBottomRight,
                                 qCTResourcePtr<qCTexture> const& a_rpTexture, qCVec2 const a_av2Uvs[4],
                                 qCImDrawOpt const& a_roOptions) const
{
    qCVec2 const& tl = a_vTopLeft;
    qCVec2 const& br = a_vBottomRight;
    // The index ties each coordinate to its corner: 0 top left, 1 top right, 2 bottom right, 3
    // bottom left. The array must therefore hold four entries in that order.
    auto const Vx = [a_av2Uvs](float a_fX, float a_fY, unsigned int a_u) {
        return qCImVx{qCVec3(a_fX, a_fY, 0), {a_av2Uvs[a_u].m_fX, a_av2Uvs[a_u].m_fY}};
    };
    DrawQuad(Vx(tl.m_fX, tl.m_fY, 0), Vx(br.m_fX, tl.m_fY, 1), Vx(br.m_fX, br.m_fY, 2), Vx(tl.m_fX, br.m_fY, 3),
             _qImRenderer_PictureOptions(a_roOptions, a_rpTexture));
}

// ---------------------------------------------------------------- lines

void qCImRenderer::DrawLine3d(qCTBuffer<qCVec3 const> const& a_avPoints, qCImDrawOpt const& a_roOptions) const
{
    // Written as u + 1 < length because the length is unsigned: length - 1 would wrap round for an
    // empty buffer and the loop would run far past it.
    for (unsigned int u = 0; u + 1 < a_avPoints.GetLength(); ++u)
        DrawLine(a_avPoints[u], a_avPoints[u + 1], a_roOptions.m_fSize, a_roOptions.m_cColor, a_roOptions);
}

void qCImRenderer::DrawSegments(qCTBuffer<qCVec3> const& a_avPoints, float a_fWidth, qCColor const& a_rcColor,
                                qCImDrawOpt const& a_roOptions) const
{
    // Steps by two so that neighbouring pairs stay unconnected. An odd last point is dropped: five
    // points give 0-1 and 2-3, and point 4 is ignored.
    for (unsigned int u = 0; u + 1 < a_avPoints.GetLength(); u += 2)
        DrawLine(a_avPoints[u], a_avPoints[u + 1], a_fWidth, a_rcColor, a_roOptions);
}

void qCImRenderer::Draw2dLineRect(qCVec2 const& a_vA, qCVec2 const& a_vB, float a_fWidth, qCImDrawOpt const& a_roOptions) const
{
    // These are the two corners not given. For A (0,0) and B (4,2) they are (4,0) and (0,2), and
    // the four lines then close the loop at A.
    qCVec2 const vAB(a_vB.m_fX, a_vA.m_fY), vBA(a_vA.m_fX, a_vB.m_fY);
    Draw2dLine(a_vA, vAB, a_fWidth, a_roOptions);
    Draw2dLine(vAB, a_vB, a_fWidth, a_roOptions);
    Draw2dLine(a_vB, vBA, a_fWidth, a_roOptions);
    Draw2dLine(vBA, a_vA, a_fWidth, a_roOptions);
}

void qCImRenderer::Draw2dLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float, qCImDrawOpt const& a_roOptions) const
{
    DrawLine(_qImRenderer_At0(a_vFrom), _qImRenderer_At0(a_vTo), a_roOptions);
}

void qCImRenderer::Draw2dArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fSize, qCImDrawOpt const& a_roOptions) const
{
    // The head size still depends on the distance in space from m_v3ViewPos to the tip at z = 0,
    // not on a size in the plane.
    DrawArrow(_qImRenderer_At0(a_vFrom), _qImRenderer_At0(a_vTo), a_fSize, a_roOptions);
}

void qCImRenderer::DrawArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSize, qCImDrawOpt const& a_roOptions) const
{
    // Measured to the tip, because that is where the head sits; the tail may be much nearer or
    // farther.
    float const fDistance = (a_vTo - m_v3ViewPos).GetNorm();
    if (fDistance < 0.1f)
        return;
    qCVec3 const D = a_vTo - a_vFrom;
    float const L = D.GetNorm();
    if (L <= 3e-6f)
        return;
    qCVec3 const u = D * (1.0f / L);
    // The head's length and also its half width: for a tip 50 away and size 1 it is 1. Nothing
    // limits it to the arrow's length, so on a short arrow the head can reach back past the tail.
    float const h = 0.02f * fDistance * a_fSize;
    qCVec3 s = u.Cross(qCVec3::UnitAll);
    if (s == qCVec3::Null)                              // along (1, 1, 1) either way
        s = u.Cross(qCVec3(-1.0f, -0.75f, 0.33f));
    s = s.GetSquareNorm() > c_fImRendererSmallSquare ? _qImRenderer_Unit(s) * h : qCVec3::UnitX;
    // Perpendicular to both the shaft and s, which makes the second diagonal of the head's base.
    // Its length still carries the shaft's length, so it is rescaled further down.
    qCVec3 t = D.Cross(s);
    float const fSideLength = t.GetNorm();
    // A size of 0 makes h, s and t all zero. Leaving here with the bare shaft avoids dividing by
    // that zero length.
    if (fSideLength <= 3e-6f)
    {
        qCVec3 const avShaft[2] = {a_vFrom, a_vTo};
        DrawLine3d(qCTBuffer<qCVec3 const>(avShaft, 2), a_roOptions);
        return;
    }
    t = t * (h / fSideLength);
    // Centre of the head's base, one head length back from the tip. With the tip at (10,0,0), a
    // shaft along +X and h = 1 it is (9,0,0).
    qCVec3 const b = a_vTo - u * h;
    qCVec3 const& to = a_vTo;
    // Shaft, the four head edges, then the base diamond and its diagonals.
    qCVec3 const av[22] = {a_vFrom, to, b - s, to, b + s, to, b - t, to, b + t, to, b - s,
                           b - t,   b - s, b + t, b + s, b - t, b + s, b + t, b - s, b + s, b - t, b + t};
    DrawLine3d(qCTBuffer<qCVec3 const>(av, 22), a_roOptions);
}

void qCImRenderer::DrawMatrix(qCMatrix4 const& a_m, float a_fLength, float a_fArrowSize, qCImDrawOpt const& a_roOptions) const
{
    qCColor const acColors[3] = {qColors::Red, qColors::Green, qColors::Blue};
    qCVec3 const vOrigin = a_m.GetTranslation();
    // Rows are normalised before scaling, so a matrix that contains scale still shows arrows of
    // a_fLength. The row's colour replaces the one in the caller's options.
    for (unsigned int u = 0; u < 3; ++u)
        DrawArrow(vOrigin, vOrigin + _qImRenderer_Unit(a_m.GetRow(u)) * a_fLength, a_fArrowSize,
                  qCImDrawOpt(a_roOptions, acColors[u]));
}

void qCImRenderer::DrawLightStar(qCVec3 const& a_vCentre, qCColor const& a_rcColor, float a_fSphereRadius, float a_fRayLength,
                                 qCImDrawOpt const& a_roOptions) const
{
    // The sphere takes its colour from the options, while a_rcColor applies to the rays only.
    DrawSphere(a_vCentre, a_fSphereRadius, a_roOptions);
    float const l = a_fRayLength;
    // Six rays along the axes and twelve along the face diagonals. The diagonals are not
    // normalised, so they are 1.41 times as long as a_fRayLength.
    qCVec3 const avRays[18] = {{l, 0, 0},  {-l, 0, 0}, {0, l, 0},  {0, -l, 0},  {0, 0, l},  {0, 0, -l},
                               {l, l, 0},  {l, -l, 0}, {-l, l, 0}, {-l, -l, 0}, {0, l, l},  {0, -l, l},
                               {0, l, -l}, {0, -l, -l}, {l, 0, l}, {-l, 0, l},  {l, 0, -l}, {-l, 0, -l}};
    qCVec3 av[36];
    for (unsigned int u = 0; u < 18; ++u)
    {
        av[2 * u] = a_vCentre;
        // Every ray starts again at the centre, because DrawSegments reads the points in separate
        // pairs.
        av[2 * u + 1] = a_vCentre + avRays[u];
    }
    DrawSegments(qCTBuffer<qCVec3>(av, 36), 1.0f, a_rcColor, a_roOptions);
}

// ---------------------------------------------------------------- cones and frustums

void qCImRenderer::DrawCone(qCCone const& a_roCone, qCImDrawOpt const& a_roOptions) const
{
    qCVec3 const& vApex = a_roCone.m_v3Apex;
    qCVec3 const& vAt = a_roCone.m_v3At;
    // The base lies m_fHeight from the apex only if the axis m_v3At is a unit vector; b further
    // down relies on that as well.
    qCVec3 const c = vApex + vAt * a_roCone.m_fHeight;
    // The half angle is in radians. At 0.785, or 45 degrees, a height of 2 gives a base radius of
    // about 2.
    float const r = std::tan(a_roCone.m_fHalfAngle) * a_roCone.m_fHeight;
    // An axis along Y would make its cross product with Y zero, and normalising that would divide
    // by zero, so X takes over as the reference.
    qCVec3 const vReference = vAt.IsCollinear(qCVec3::UnitY) ? qCVec3::UnitX : qCVec3::UnitY;
    qCVec3 const a = _qImRenderer_Unit(vAt.Cross(vReference)) * r;
    qCVec3 const b = vAt.Cross(a);
    // Two upright triangles at right angles in one stroke. Passing through c each time also draws
    // the diameters of the base, and the circle below adds the rim.
    qCVec3 const av[9] = {vApex, c + a, c, c - a, vApex, c + b, c, c - b, vApex};
    DrawLine3d(qCTBuffer<qCVec3 const>(av, 9), a_roOptions);
    DrawCircle(c, r, vAt, a_roOptions);
}

void qCImRenderer::DrawFrustum(qCVec3 const& a_vEye, qCVec3 const& a_vTarget, float a_fFovDegrees,
                               qCImDrawOpt const& a_roOptions) const
{
    qCVec3 D = a_vTarget - a_vEye;
    qCVec3 h, v;
    // Close to vertical, Y cross D is too short to give a dependable horizontal. The limit applies
    // to the squared horizontal offset, so it is about 0.03 units.
    if (D.m_fX * D.m_fX + D.m_fZ * D.m_fZ < 0.001f)
    {
        if (std::fabs(D.m_fY) < 0.01f)
            D = qCVec3::UnitY;
        h = qCVec3::UnitX;
        v = _qImRenderer_Unit(D.Cross(qCVec3::UnitX));
    }
    else
    {
        h = _qImRenderer_Unit(qCVec3::UnitY.Cross(D));
        v = _qImRenderer_Unit(D.Cross(h));
    }
    // Half the height of the far rectangle, so the angle is the vertical field of view. At 90
    // degrees and a distance of 10, y is 10 and x about 13.3.
    float const y = std::tan(a_fFovDegrees * 0.5f * 3.14159265f / 180.0f) * D.GetNorm();
    float const x = y * 1.3333334f;
    qCVec3 const c1 = a_vTarget + v * y + h * x, c2 = a_vTarget + v * y - h * x;
    qCVec3 const c3 = a_vTarget - v * y - h * x, c4 = a_vTarget - v * y + h * x;
    DrawLine(a_vEye, c1, a_roOptions);
    DrawLine(a_vEye, c2, a_roOptions);
    DrawLine(a_vEye, c3, a_roOptions);
    DrawLine(a_vEye, c4, a_roOptions);
    DrawLine(c1, c2, a_roOptions);
    DrawLine(c2, c3, a_roOptions);
    DrawLine(c3, c4, a_roOptions);
    DrawLine(c4, c1, a_roOptions);
}

void qCImRenderer::DrawFrustum(qSImDrawFrustum const& a_roFrustum, qCImDrawOpt const& a_roOptions) const
{
    qSImDrawFrustumPoints oPoints;
    a_roFrustum.ComputePoints(oPoints);
    DrawFrustum(oPoints, a_roOptions);
}

void qCImRenderer::DrawFrustum(qSImDrawFrustumPoints const& a_roPoints, qCImDrawOpt const& a_roOptions) const
{
    // Goes round points 0 to 3, crosses to 4, goes round the other four, then picks up the
    // remaining links 5-1, 2-6 and 7-3. A single stroke cannot avoid retracing, so 4-5, 1-2 and
    // 6-7 are drawn twice. Points i and i + 4 must be partners for the links to be edges.
    static constexpr unsigned char c_auOrder[16] = {0, 1, 2, 3, 0, 4, 7, 6, 5, 4, 5, 1, 2, 6, 7, 3};
    qCVec3 av[16];
    for (unsigned int u = 0; u < 16; ++u)
        av[u] = a_roPoints.m_av3Points[c_auOrder[u]];
    DrawLine3d(qCTBuffer<qCVec3 const>(av, 16), a_roOptions);
}

void qCImRenderer::DrawIcosahedron(qCImDrawOpt const& a_roOptions) const
{
    if (!a_roOptions.m_bWireframe)
        return;
    qCTBuffer<qCVec3 const> const avVertices = qIcosahedron::GetVertices();
    // Counts points, not edges: 30 edges with two ends each fill the 60 entries exactly.
    unsigned int uCount = 0;
    for (qSTriangle const& roTriangle : qIcosahedron::GetTriangles())
        for (unsigned int k = 0; k < 3; ++k)
        {
            // Each edge appears once in each winding: keep the ascending one.
            uint32_t const i = roTriangle.m_auIndices[k], j = roTriangle.m_auIndices[(k + 1) % 3];
            // The second condition keeps both writes inside the static buffer, whatever the
            // triangle list holds.
            if (i < j && uCount + 2 <= 60)
            {
                s_av3ImRendererIcosahedronEdges[uCount++] = avVertices[i];
                s_av3ImRendererIcosahedronEdges[uCount++] = avVertices[j];
            }
        }
    DrawSegments(qCTBuffer<qCVec3>(s_av3ImRendererIcosahedronEdges, uCount), a_roOptions.m_fSize, a_roOptions.m_cColor,
                 a_roOptions);
}

// ---------------------------------------------------------------- flat shapes and gauges

void qCImRenderer::Draw2dFlatArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, qCColor const& a_rcColor, float a_fWidth,
                                   float a_fHeadWidth, float a_fHeadLength) const
{
    DrawFlatArrow(_qImRenderer_At0(a_vFrom), _qImRenderer_At0(a_vTo), qCVec3::UnitZ, a_rcColor, a_fWidth, a_fHeadWidth,
                  a_fHeadLength);
}

void qCImRenderer::DrawFlatArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCVec3 const& a_vNormal, qCColor const& a_rcColor,
                                 float a_fWidth, float a_fHeadWidth, float a_fHeadLength) const
{
    qCVec3 const D = a_vTo - a_vFrom;
    // A missing direction must not be normalised. Such an arrow gets +Z and length 0, so its head
    // still has a defined outline.
    bool const bShort = D.GetSquareNorm() <= c_fImRendererSmallSquare;
    qCVec3 const u = bShort ? qCVec3::UnitZ : _qImRenderer_Unit(D);
    float const L = bShort ? 0.0f : D.GetNorm();
    qCVec3 const s = _qImRenderer_Side(a_vNormal, u);
    // The neck, where shaft and head meet. With a length of 10 and a head of 3 it lies 7 from the
    // start; a head longer than the arrow puts it behind the start.
    qCVec3 const h = a_vFrom + u * (L - a_fHeadLength);
    qCVec3 const w = s * (a_fWidth * 0.5f), k = s * (a_fHeadWidth * 0.5f);
    // Runs up one side, over the tip and down the other, then repeats the first point, since
    // DrawLine3d does not close a polyline itself.
    qCVec3 const av[8] = {a_vFrom + w, h + w, h + k, a_vTo, h - k, h - w, a_vFrom - w, a_vFrom + w};
    DrawLine3d(qCTBuffer<qCVec3 const>(av, 8), qCImDrawOpt(a_rcColor));
}

void qCImRenderer::DrawFlatStroke(qCVec3 const& a_vCentre, qCVec3 const& a_vDirection, qCVec3 const& a_vNormal,
                                  qCColor const& a_rcColor, float a_fWidth, float a_fLength) const
{
    // The side vector is made a unit first, so the width holds for a direction of any length. The
    // length below does scale with the direction, which should therefore be a unit vector.
    qCVec3 const s = _qImRenderer_Side(a_vNormal, a_vDirection) * (a_fWidth * 0.5f);
    qCVec3 const vBack = a_vCentre - a_vDirection * (a_fLength * 0.5f);
    qCVec3 const av[4] = {vBack + s, a_vCentre + a_vDirection * (a_fLength * 0.5f), vBack - s, vBack + s};
    DrawLine3d(qCTBuffer<qCVec3 const>(av, 4), qCImDrawOpt(a_rcColor));
}

void qCImRenderer::DrawLineGauge(float a_fValue, float a_fMaximum, float a_fLength, qCVec3 const& a_vCentre,
                                 qCVec3 const& a_vDirection, qCColor const& a_rcRestColor, qCColor const& a_rcFilledColor) const
{
    // A gauge of no maximum (or a ratio that is no number) shows empty rather
    // than a split at infinity; past its ends it runs on, as it is told.
    float fRatio = a_fMaximum != 0.0f ? a_fValue / a_fMaximum : 0.0f;
    if (!std::isfinite(fRatio))
        fRatio = 0.0f;
    qCVec3 const vHalf = a_vDirection * (a_fLength * 0.5f);
    qCVec3 const vStart = a_vCentre - vHalf, vEnd = a_vCentre + vHalf;
    // With value 25, maximum 100, length 4 and a unit direction, the split lies 1 from the start.
    // At a ratio of 1.5 it lies beyond the end, and the rest line runs back from there to vEnd.
    qCVec3 const vSplit = vStart + a_vDirection * (fRatio * a_fLength);
    DrawLine(vStart, vSplit, 0.1f, a_rcFilledColor, qCImDrawOpt::DefaultValues);
    DrawLine(vSplit, vEnd, 0.1f, a_rcRestColor, qCImDrawOpt::DefaultValues);
}

void qCImRenderer::DrawFlatYCone(qCVec3 const& a_vApex, qCVec3 const& a_vDirection, qCColor const& a_rcColor, float a_fLength,
                                 float a_fAngle) const
{
    // Heading in radians from +Z towards +X, taken from Z alone and so meant for a horizontal unit
    // direction. The clamp stops a rounding error such as 1.0000001 from turning acos into a NaN.
    float fHeading = std::acos(std::fmax(-1.0f, std::fmin(1.0f, a_vDirection.m_fZ)));
    // acos cannot tell left from right, so the sign comes from X. For (-1,0,0) it gives 1.57,
    // negated to -1.57, and the sine then points to -X again.
    if (a_vDirection.m_fX < 0.0f)
        fHeading = -fHeading;
    // Half the angle goes to either side of the heading. Sixteen steps need seventeen points, and
    // ArcPoint(16) lands on the far edge.
    float const fStart = fHeading - a_fAngle * 0.5f, fStep = a_fAngle / 16.0f;
    auto const ArcPoint = [&](unsigned int a_u) {
        float const a = fStart + fStep * static_cast<float>(a_u);
        return a_vApex + qCVec3(std::sin(a) * a_fLength, 0.0f, std::cos(a) * a_fLength);
    };
    qCImDrawOpt const& roOptions = qCImDrawOpt::DefaultValues;
    DrawLine(a_vApex, ArcPoint(0), 0.1f, a_rcColor, roOptions);
    for (unsigned int u = 0; u < 16; ++u)
        DrawLine(ArcPoint(u), ArcPoint(u + 1), 0.1f, a_rcColor, roOptions);
    DrawLine(ArcPoint(16), a_vApex, 0.1f, a_rcColor, roOptions);
}

// ---------------------------------------------------------------- shapes drawn in a frame

void qCBox3::ImDraw(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCImDrawOpt const& a_roOptions) const
{
    // Goes through the form that takes a box, so an empty box draws nothing here either.
    a_roRenderer.DrawOBox(*this, a_m, a_roOptions);
}

void qCSphere::ImDraw(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCImDrawOpt const& a_roOptions) const
{
    // DrawSphere takes only a frame and a radius, so the sphere's own centre has to be worked into
    // a copy of the frame.
    qCMatrix4 mFrame(a_m);
    mFrame.LocalTranslate(m_v3Center);
    a_roRenderer.DrawSphere(mFrame, m_fRadius, a_roOptions);
}

void qCCylinder::ImDraw(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCImDrawOpt const& a_roOptions) const
{
    a_roRenderer.DrawCylinder(*this, a_m, a_roOptions);
}

void qCImRenderer::AddAnimatedSphere(qCVec3 const& a_vStartCenter, qCVec3 const& a_vEndCenter, float a_fStartRadius,
                                     float a_fEndRadius, float a_fDuration, qCColor const& a_rcColor) const
{
    // Without a render module the request is dropped silently. The sphere goes to the module and
    // not through this renderer's primitives, because it has to outlast the call.
    if (qCImRenderModule* const pModule = *qCImRenderModule::_GrabPointer())
        pModule->AddAnimatedSphere(a_vStartCenter, a_vEndCenter, a_fStartRadius, a_fEndRadius, a_fDuration, a_rcColor);
}
