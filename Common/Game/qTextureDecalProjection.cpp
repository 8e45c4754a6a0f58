// The decal's mesh: the receiving triangles inside the decal's box that face
// it, lifted along their normals and textured by their place in the box,
// reduced to one quad when they form one flat piece covering the rectangle;
// and the mesh put into the decal's buffer. Receiver data that is not finite
// or indexes past its vertices is skipped triangle by triangle.
#include "Common/Game/qTextureDecalGo.h"

#include <cmath>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qMesh.h"

namespace
{
// Request flags of a receiver's geometry loaded while cooking: its buffers
// keep their triangles after install.
constexpr unsigned int c_uCookGeometryRequest = 4;
// Lower limit for the squared cross product of two triangle edges. The cross product is twice the
// area long, so a right triangle with legs of 0.04 gives 0.0016 squared, 2.56e-6, and is passed
// over, while legs of 0.05 give 6.25e-6 and count.
constexpr float c_fMinPlaneCrossSquare = 3e-6f;

bool _qIsFinite(qCVec3 const& a_v) { return std::isfinite(a_v.m_fX) && std::isfinite(a_v.m_fY) && std::isfinite(a_v.m_fZ); }

bool _qIsFinite(qCMatrix4 const& a_m)
{
    for (auto const& rRow : a_m.m_af)
        for (float f : rRow)
            if (!std::isfinite(f))
                return false;
    return true;
}

// Row-vector transforms written out here so the per-vertex loop inlines them.
inline qCVec3 _qPoint(qCMatrix4 const& m, qCVec3 const& p)
{
    return qCVec3(p.m_fX * m.m_af[0][0] + p.m_fY * m.m_af[1][0] + p.m_fZ * m.m_af[2][0] + m.m_af[3][0],
                  p.m_fX * m.m_af[0][1] + p.m_fY * m.m_af[1][1] + p.m_fZ * m.m_af[2][1] + m.m_af[3][1],
                  p.m_fX * m.m_af[0][2] + p.m_fY * m.m_af[1][2] + p.m_fZ * m.m_af[2][2] + m.m_af[3][2]);
}

// Leaves out row 3, so a direction is turned and scaled but never takes the translation.
inline qCVec3 _qVector(qCMatrix4 const& m, qCVec3 const& v)
{
    return qCVec3(v.m_fX * m.m_af[0][0] + v.m_fY * m.m_af[1][0] + v.m_fZ * m.m_af[2][0],
                  v.m_fX * m.m_af[0][1] + v.m_fY * m.m_af[1][1] + v.m_fZ * m.m_af[2][1],
                  v.m_fX * m.m_af[0][2] + v.m_fY * m.m_af[1][2] + v.m_fZ * m.m_af[2][2]);
}

// What every receiving triangle is tested against.
struct qSDecalFrame
{
    // Decal space to world. Local x and y span the rectangle, local z runs from 0 at the base to
    // m_fDepth.
    qCMatrix4 m_mDecal;
    qCMatrix4 m_mInverse;
    qCVec3 m_vAxis;
    float m_fW = 0.0f, m_fH = 0.0f, m_fDepth = 0.0f;
    // Compared with the sum of three normals along m_vAxis, hence the factor 3 where it is set. It
    // is never above zero.
    float m_fThreshold = 0.0f;
    float m_fUMin = 0.0f, m_fUMax = 0.0f, m_fVMin = 0.0f, m_fVMax = 0.0f;
    // The rectangle cut along the diagonal from (-w, -h) to (w, h), because the overlap test takes
    // triangles.
    qCVec2 m_av2Halves[2][3];
};

// Appends to a_roOut instead of replacing it, so the meshes of several receivers gather in one
// decal mesh. a_mW is the receiver's full transform and serves positions, a_mR is its rotation
// alone and serves normals.
void _qProjectMesh(qCDecalGo const& a_roDecal, qSDecalFrame const& a_roFrame, qSTriangleMesh const& a_roReceiver,
                   qCMatrix4 const& a_mW, qCMatrix4 const& a_mR, qSTriangleMesh& a_roOut)
{
    qSVertex const* const pV = a_roReceiver.m_vVertices.GetData();
    unsigned int const uVertices = a_roReceiver.GetNbVertices();
    float const fOffset = a_roDecal.m_fNormalOffset;
    for (qSTriangle const& rT : a_roReceiver.m_vTriangles)
    {
        uint32_t const* const pu = rT.m_auIndices;
        // Must come before the first vertex read, since the indices are used unchecked from here
        // on.
        if (pu[0] >= uVertices || pu[1] >= uVertices || pu[2] >= uVertices)
            continue;
        qCVec3 p[3], n[3], q[3];
        for (unsigned int k = 0; k < 3; ++k)
            n[k] = _qVector(a_mR, pV[pu[k]].m_v3Normal);
        // The three normals added unnormalised: unit normals must point
        // against the axis within the tolerance. A NaN fails it too.
        if (!((n[0] + n[1] + n[2]).Dot(a_roFrame.m_vAxis) < a_roFrame.m_fThreshold))
            continue;
        bool bFinite = true;
        for (unsigned int k = 0; k < 3; ++k)
        {
            p[k] = _qPoint(a_mW, pV[pu[k]].m_v3Position);
            // Normals are tested here as well because an infinite one can pass the facing test:
            // minus infinity is below the threshold.
            bFinite = bFinite && _qIsFinite(p[k]) && _qIsFinite(n[k]);
        }
        if (!bFinite)
            continue;
        bool bInDepth = false;
        for (unsigned int k = 0; k < 3; ++k)
        {
            q[k] = _qPoint(a_roFrame.m_mInverse, p[k]);
            // One corner between the base and the depth is enough, both ends included.
            bInDepth = bInDepth || (q[k].m_fZ >= 0.0f && q[k].m_fZ <= a_roFrame.m_fDepth);
        }
        if (!bInDepth)
            continue;
        qCVec2 const a(q[0].m_fX, q[0].m_fY), b(q[1].m_fX, q[1].m_fY), c(q[2].m_fX, q[2].m_fY);
        qCVec2 const(&h0)[3] = a_roFrame.m_av2Halves[0];
        qCVec2 const(&h1)[3] = a_roFrame.m_av2Halves[1];
        // Only local x and y count here. Overlapping either half lets the triangle in whole,
        // without clipping, so its corners may lie far outside the rectangle.
        if (!qCVec2::ComputeTriangleOverlap(a, b, c, h0[0], h0[1], h0[2]) &&
            !qCVec2::ComputeTriangleOverlap(a, b, c, h1[0], h1[1], h1[2]))
            continue;
        // Read before AddVertices, so it is the index of the first new vertex. Each triangle
        // brings three vertices of its own and shares none: two triangles make six vertices.
        unsigned int const uFirst = a_roOut.GetNbVertices();
        qSVertex* const pOut = a_roOut.AddVertices(3);
        for (unsigned int k = 0; k < 3; ++k)
        {
            qSVertex& ro = pOut[k];
            // For a unit normal the lift equals the offset: a floor at height 0 with an offset of
            // 0.05 ends up at 0.05.
            ro.m_v3Position = p[k] + n[k] * fOffset;
            ro.m_v3Normal = n[k];
            // The unlifted position decides the texture coordinate.
            float const t = (q[k].m_fX + a_roFrame.m_fW) / (2.0f * a_roFrame.m_fW);
            // Like t, this is 0 at one edge and 1 at the opposite one, and leaves that range for
            // corners beyond the rectangle. With a half width of 0.5 and a decal at x = 1.9, a
            // floor corner at x = -2 has local x -3.9 and t = -3.4.
            float const r = (q[k].m_fY + a_roFrame.m_fH) / (2.0f * a_roFrame.m_fH);
            ro.m_v2TexCoord = qCVec2(a_roFrame.m_fUMin + t * (a_roFrame.m_fUMax - a_roFrame.m_fUMin),
                                     a_roFrame.m_fVMin + r * (a_roFrame.m_fVMax - a_roFrame.m_fVMin));
            ro.m_cColor = a_roDecal.m_cColor;
            if (a_roDecal.m_bVertexColors)
            {
                qCColor const& rc = pV[pu[k]].m_cColor;
                ro.m_cColor = qCColor(ro.m_cColor.m_fR * rc.m_fR, ro.m_cColor.m_fG * rc.m_fG, ro.m_cColor.m_fB * rc.m_fB,
                                      ro.m_cColor.m_fA * rc.m_fA);
            }
        }
        a_roOut.m_vTriangles.Add().Set(uFirst, uFirst + 1, uFirst + 2);
    }
}

// The emitted triangles as one quad when they lie on one plane and cover the
// rectangle (all four corner rays hit), or always under force quad.
void _qReduceToQuad(qCDecalGo const& a_roDecal, qSDecalFrame const& a_roFrame, qSTriangleMesh& a_roMesh)
{
    // The plane is taken from the first triangle above the size limit. If there is none, normal
    // and d stay zero and the projection further down leaves the rectangle's corners where they
    // are.
    qCVec3 vNormal(0.0f, 0.0f, 0.0f);
    float d = 0.0f;
    qSVertex const* const pV = a_roMesh.m_vVertices.GetData();
    for (qSTriangle const& rT : a_roMesh.m_vTriangles)
    {
        qCVec3 const& t0 = pV[rT.m_auIndices[0]].m_v3Position;
        qCVec3 const c = (pV[rT.m_auIndices[1]].m_v3Position - t0).Cross(pV[rT.m_auIndices[2]].m_v3Position - t0);
        float const fSquare = c.GetSquareNorm();
        if (fSquare > c_fMinPlaneCrossSquare)
        {
            vNormal = c * (1.0f / std::sqrt(fSquare));
            d = vNormal.Dot(t0);
            break;
        }
    }
    if (!a_roDecal.m_bForceQuad)
    {
        // Half the lift: with an offset of 0.05 a vertex may stray 0.025 from the plane. One
        // vertex beyond that keeps the whole mesh as triangles.
        float const fTolerance = a_roDecal.m_fNormalOffset * 0.5f;
        for (unsigned int v = 0; v < a_roMesh.GetNbVertices(); ++v)
            if (std::fabs(vNormal.Dot(pV[v].m_v3Position) - d) > fTolerance)
                return;
    }
    float const w = a_roFrame.m_fW, h = a_roFrame.m_fH;
    // Corners and texture coordinates are paired by index, so the two arrays have to keep the same
    // order.
    qCVec3 const avLocal[4] = {qCVec3(-w, -h, 0.0f), qCVec3(-w, h, 0.0f), qCVec3(w, h, 0.0f), qCVec3(w, -h, 0.0f)};
    qCVec2 const av2Uv[4] = {qCVec2(a_roFrame.m_fUMin, a_roFrame.m_fVMin), qCVec2(a_roFrame.m_fUMin, a_roFrame.m_fVMax),
                             qCVec2(a_roFrame.m_fUMax, a_roFrame.m_fVMax), qCVec2(a_roFrame.m_fUMax, a_roFrame.m_fVMin)};
    qCVec3 avCorner[4];
    bool bAllHit = true;
    for (unsigned int i = 0; i < 4; ++i)
    {
        qCVec3 const vP = a_roFrame.m_mDecal.TransformPoint(avLocal[i]);
        // The corner moves along the plane's normal, not along the decal's axis. The ray ends at
        // this point, so a hit means that an emitted triangle lies under the corner.
        qCVec3 const vProjected = vP - vNormal * (vNormal.Dot(vP) - d);
        if (!a_roMesh.RayCastClosest(vP, vProjected, avCorner[i]))
        {
            avCorner[i] = vProjected;
            bAllHit = false;
        }
    }
    if (!bAllHit && !a_roDecal.m_bForceQuad)
        return;
    // Only now may the triangles go: the rays above were cast against them, and the corners they
    // found are held in avCorner.
    a_roMesh.m_vTriangles.Empty();
    a_roMesh.m_vVertices.Empty();
    qSVertex* const pQuad = a_roMesh.AddQuads(1);
    for (unsigned int i = 0; i < 4; ++i)
    {
        pQuad[i].m_v3Position = avCorner[i];
        pQuad[i].m_v2TexCoord = av2Uv[i];
        // The quad faces back along the decal's axis instead of taking the receiver's normals. A
        // decal looking straight down gets (0, 1, 0).
        pQuad[i].m_v3Normal = a_roFrame.m_vAxis * -1.0f;
        pQuad[i].m_cColor = a_roDecal.m_cColor;
    }
}
} // namespace

namespace
{
// Emptied, its blocks kept: a decal rebuilt as it moves refills the same mesh.
void _qEmptyMesh(qSTriangleMesh& a_ro)
{
    a_ro.m_vTriangles.Empty();
    a_ro.m_vVertices.Empty();
    a_ro.DeleteAllVertexLayers();
}
} // namespace

// Returns false, with the mesh left empty, only for a degenerate decal or a matrix that can't be
// inverted. Finding no receiver is a success with no triangles. With a_bLoadGeometries receivers
// whose geometry isn't loaded yet are requested, otherwise they are passed over.
bool qCDecalGo::_BuildTriangleMesh(qSTriangleMesh& a_roMesh, bool a_bLoadGeometries) const
{
    _qEmptyMesh(a_roMesh);
    qSDecalFrame o;
    o.m_mDecal = ComputeDecalMatrix();
    o.m_fW = GetHalfWidth();
    o.m_fH = GetHalfHeight();
    o.m_fDepth = m_fDepth;
    // Written so that NaN sizes count as degenerate too.
    if (!(std::fabs(o.m_fW) >= c_fMinHalfSize) || !(std::fabs(o.m_fH) >= c_fMinHalfSize) || !(o.m_fDepth > 0.0f) ||
        !std::isfinite(o.m_fW) || !std::isfinite(o.m_fH) || !std::isfinite(o.m_fDepth) || !_qIsFinite(o.m_mDecal) ||
        !o.m_mInverse.TryInvert(o.m_mDecal))
        return false;
    o.m_vAxis = o.m_mDecal.GetRow(2);
    // An angle of 0 gives -3, which unit normals can't get below; a quarter turn gives 0, which
    // lets in every triangle facing the decal at all. An angle of 0.1 gives about -2.7, so a flat
    // surface may be tilted by up to roughly 25 degrees.
    o.m_fThreshold = -3.0f * (1.0f - std::sin(m_fAngle));
    // Centre and size become edges: centre 0.25 with size 0.5 gives 0 to 0.5.
    o.m_fUMin = m_v2TexRectCenter.m_fX - m_v2TexRectSize.m_fX * 0.5f;
    o.m_fUMax = m_v2TexRectCenter.m_fX + m_v2TexRectSize.m_fX * 0.5f;
    o.m_fVMin = m_v2TexRectCenter.m_fY - m_v2TexRectSize.m_fY * 0.5f;
    o.m_fVMax = m_v2TexRectCenter.m_fY + m_v2TexRectSize.m_fY * 0.5f;
    float const w = o.m_fW, h = o.m_fH;
    o.m_av2Halves[0][0] = qCVec2(-w, -h);
    o.m_av2Halves[0][1] = qCVec2(-w, h);
    o.m_av2Halves[0][2] = qCVec2(w, h);
    o.m_av2Halves[1][0] = qCVec2(-w, -h);
    o.m_av2Halves[1][1] = qCVec2(w, h);
    o.m_av2Halves[1][2] = qCVec2(w, -h);
    qCOBox3 const oDecalBox(o.m_mDecal, qCBox3(qCVec3(-w, -h, 0.0f), qCVec3(w, h, o.m_fDepth)));

    qCTVector<qCGameObject*> const* pvpObjects = nullptr;
    if (m_bRunTimeBuild)
        pvpObjects = m_pScene ? &m_pScene->GetGameObjects() : nullptr;
    else
        pvpObjects = m_pLevel ? &m_pLevel->GetGameObjects() : nullptr;
    if (pvpObjects)
        for (unsigned int uObject = 0; uObject < pvpObjects->GetLength(); ++uObject)
        {
            // The cast gives null for other kinds of objects and for a null entry alike.
            qCStaticMeshGO const* const pReceiver = dynamic_cast<qCStaticMeshGO const*>((*pvpObjects)[uObject]);
            if (!pReceiver || !pReceiver->m_bReceivesDecals)
                continue;
            qCTResourceRef<qCGeometry> const& rrGeometry = pReceiver->GetGeoCpt().m_rrGeometry;
            if (rrGeometry.IsEmpty())
                continue;
            qCTResourcePtr<qCGeometry> pGeometry = rrGeometry.m_ptrResource;
            if (!pGeometry.Get() && a_bLoadGeometries)
                pGeometry = qCGeometry::Request(rrGeometry, qCRscRequest(c_uCookGeometryRequest));
            if (!pGeometry.Get() || pGeometry->GetMeshCount() == 0)
                continue;
            qCMatrix4 mW, mR;
            mW.SetOrientation(pReceiver->GetInitialRot(), pReceiver->GetInitialScale());
            mW.SetRow(3, pReceiver->GetInitialPos());
            // Rotation without scale, so a scaled receiver's normals keep their length, and with
            // it the facing test and the lift stay unchanged.
            mR.SetOrientation(pReceiver->GetInitialRot());
            if (!_qIsFinite(mW) || !_qIsFinite(mR))
                continue;
            for (unsigned int uMesh = 0; uMesh < pGeometry->GetMeshCount(); ++uMesh)
            {
                qCMesh const* const pMesh = pGeometry->m_vpMeshes[uMesh].Get();
                qCMeshBuffer const* const pBuffer = pMesh ? pMesh->m_pMeshBuffer.Get() : nullptr;
                // The triangles are read from the buffer's first instance, so a buffer without one
                // has nothing to offer.
                if (!pBuffer || pBuffer->m_oInstances.m_vpMeshes.GetLength() == 0)
                    continue;
                // Rejects a whole mesh by its box before the loop over its triangles.
                if (!oDecalBox.Intersects(qCOBox3(mW, pBuffer->GetBBox())))
                    continue;
                _qProjectMesh(*this, o, *pBuffer->m_oInstances.m_vpMeshes[0], mW, mR, a_roMesh);
            }
        }

    // A quad carries one colour at all four corners and would lose the receiver's vertex colours.
    // An empty mesh must stop here too, or force quad would make a quad out of nothing.
    if (m_bVertexColors || a_roMesh.GetNbTriangles() == 0)
        return true;
    _qReduceToQuad(*this, o, a_roMesh);
    return true;
}

void qCDecalGo::BuildMeshAndUpdate3dNode()
{
    qCGeometry* const pGeometry = m_pGeometry.Get();
    qCMesh* const pMesh = pGeometry && pGeometry->GetMeshCount() ? pGeometry->m_vpMeshes[0].Get() : nullptr;
    qCMeshBuffer* const pBuffer = pMesh ? pMesh->m_pMeshBuffer.Get() : nullptr;
    if (!pBuffer)
        return;
    // The first build moves the baked mesh into the buffer, so a second one would find it empty
    // and erase what is drawn.
    if (m_bBaked && m_uBuildCount > 0)
        return;
    pBuffer->Lock();
    pBuffer->InvalidateAllLockFlags();
    // The mesh is filled in place between Lock and Unlock. The result of _BuildTriangleMesh isn't
    // needed: a failure leaves no triangles, and the count below then hides the node.
    qSTriangleMesh* const pTriangles = pBuffer->GrabSingle();
    if (m_bBaked)
        pTriangles->TransferFrom(m_oBakedMesh);
    else
        _BuildTriangleMesh(*pTriangles, false);
    pBuffer->Unlock();
    if (pTriangles->GetNbTriangles() > 0)
    {
        // A decal hidden by script or by its saved state stays hidden.
        if (m_pNode)
            m_pNode->SetVisible(IsVisible());
        // Boxes go from the inside out: buffer, geometry, then graphic object. With no triangles
        // they are left alone, as the node is hidden.
        pBuffer->RecomputeBBox();
        pGeometry->RecomputeBBox();
        if (m_pGraphic)
            m_pGraphic->RecomputeGfxObjectBBox();
    }
    else if (m_pNode)
        m_pNode->SetVisible(false);
    // Counts builds without triangles as well. The test for a baked mesh above relies on it.
    ++m_uBuildCount;
}
