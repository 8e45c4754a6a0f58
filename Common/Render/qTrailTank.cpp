// The trail tank: trail points and their incremental bounds, trail recycling,
// the ribbon mesh built from every trail, the stored form and the device
// install through the render module. No lock of its own: one owner on the
// main thread.
#include <cmath>

#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps ribbons of points and turns them into one mesh. The tank owns its trails through
// m_vpTrails; m_lRecycled only links some of those same trails, so a released trail is still drawn
// and saved until its points are gone. Each trail's box grows with every point put in and is
// recomputed from scratch only when a leaving point touched it. BuildTriangleMesh reads those
// points and boxes, and Serialize stores the points and rebuilds the boxes on load.
qIMPLEMENT_CLASS(qCTrailTank);

qCTLibrary<qCTrailTank> g_oTrailTankLibrary;

namespace qTrailTankImpl
{
constexpr float c_fBig = 3.402823466e+38f;
// A loaded tank never holds more trails (the vector reader caps points alike).
constexpr unsigned int c_uMaxLoaded = 1000000;
// Serves twice: as the life below which a tail point is clipped, and as the smallest life
// difference worth dividing by.
constexpr float c_fClipEpsilon = 1e-7f;

// Leaves the box inverted, minimum above maximum, which marks it empty and lets the first point
// extended into it set both corners.
void ResetBox(qCBox3& a_roBox)
{
    a_roBox.m_v3Min = qCVec3(c_fBig);
    a_roBox.m_v3Max = qCVec3(-c_fBig);
}

// Exact float comparison is enough because the faces were taken from the same sums that are tested
// here. The inside test comes first, since a point can share a face's x and still lie beyond the
// box in y.
bool OnFace(qCBox3 const& a_roBox, qCVec3 const& a_v)
{
    qCVec3 const& lo = a_roBox.m_v3Min;
    qCVec3 const& hi = a_roBox.m_v3Max;
    bool const bInside = a_v.m_fX >= lo.m_fX && a_v.m_fX <= hi.m_fX && a_v.m_fY >= lo.m_fY && a_v.m_fY <= hi.m_fY
                         && a_v.m_fZ >= lo.m_fZ && a_v.m_fZ <= hi.m_fZ;
    return bInside
           && (a_v.m_fX == lo.m_fX || a_v.m_fX == hi.m_fX || a_v.m_fY == lo.m_fY || a_v.m_fY == hi.m_fY
               || a_v.m_fZ == lo.m_fZ || a_v.m_fZ == hi.m_fZ);
}

// Writes the two edge vertices of one point, +side at v = 1 and -side at v = 0. Only position,
// texture coordinate and colour are set.
void SetPair(qSVertex* a_pPair, qCVec3 const& a_vPos, qCVec3 const& a_vSide, float a_fU, qCColor const& a_cColor)
{
    a_pPair[0].m_v3Position = a_vPos + a_vSide;
    a_pPair[0].m_v2TexCoord = qCVec2(a_fU, 1.0f);
    a_pPair[0].m_cColor = a_cColor;
    a_pPair[1].m_v3Position = a_vPos - a_vSide;
    a_pPair[1].m_v2TexCoord = qCVec2(a_fU, 0.0f);
    a_pPair[1].m_cColor = a_cColor;
}
} // namespace qTrailTankImpl

// ---------------------------------------------------------------- point and trail

bool qCTrailPoint::Serialize(qISerializer& s, char const*)
{
    // The order of these fields is the stored form. Speed is left out.
    return m_v3Pos.Serialize(s, "") && m_v3Side.Serialize(s, "") && qSTSerialize<qCColor>::Serialize(s, m_cColor, "")
           && s.Serialize(m_fLife, "");
}

// Covers both ribbon edges, not the centre: position 0 with side (0, 1, 0) spans y from -1 to 1.
void qCTrail::_Extend(qCTrailPoint const& a_ro)
{
    m_oBounds.Extend(a_ro.m_v3Pos - a_ro.m_v3Side);
    m_oBounds.Extend(a_ro.m_v3Pos + a_ro.m_v3Side);
}

bool qCTrail::_IsOnBorder(qCTrailPoint const& a_ro) const
{
    return qTrailTankImpl::OnFace(m_oBounds, a_ro.m_v3Pos - a_ro.m_v3Side)
           || qTrailTankImpl::OnFace(m_oBounds, a_ro.m_v3Pos + a_ro.m_v3Side);
}

void qCTrail::InsertLastPoint(qCTrailPoint const& a_ro)
{
    _Extend(a_ro);
    m_vPoints.AddParam(a_ro);
}

// Needs at least one point, as the unsigned index would wrap on an empty trail. The box only
// grows, so the replaced point's extent stays in it until a recompute.
void qCTrail::SetLastPoint(qCTrailPoint const& a_ro)
{
    _Extend(a_ro);
    m_vPoints[m_vPoints.GetLength() - 1] = a_ro;
}

void qCTrail::RecycleFirstPointToLast(qCTrailPoint const& a_ro)
{
    // Tested before the removal, while the point still exists. The recompute waits until a_ro is
    // appended, so it covers the new point too; an empty trail just gains a point.
    bool const bRecompute = m_vPoints.GetLength() > 0 && _IsOnBorder(m_vPoints[0]);
    if (m_vPoints.GetLength() > 0)
        m_vPoints.Remove(0);
    m_vPoints.AddParam(a_ro);
    if (bRecompute)
        ComputeBounds();
    else
        _Extend(a_ro);
}

void qCTrail::RemoveFirstPoint()
{
    if (m_vPoints.GetLength() == 0)
        return;
    bool const bRecompute = _IsOnBorder(m_vPoints[0]);
    m_vPoints.Remove(0);
    if (bRecompute)
        ComputeBounds();
}

void qCTrail::ComputeBounds()
{
    // _Extend can only widen a box, so shrinking has to start from the empty one.
    qTrailTankImpl::ResetBox(m_oBounds);
    for (unsigned int u = 0; u < m_vPoints.GetLength(); ++u)
        _Extend(m_vPoints[u]);
}

void qCTrail::RemoveAllPoints()
{
    m_vPoints.Clear();
    qTrailTankImpl::ResetBox(m_oBounds);
}

// ---------------------------------------------------------------- tank

void qCTrailTank::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RenderTarget"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    g_oTrailTankLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

bool qCTrailTank::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallTrailTank(*this);
}

bool qCTrailTank::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    // Without a module there is nothing to uninstall from, so this succeeds where Install fails.
    return !pModule || pModule->UninstallTrailTank(*this);
}

bool qCTrailTank::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

// The tank keeps ownership; the pointer holds until RemoveTrail, ClearAllTrails or a load.
qCTrail* qCTrailTank::AddTrail()
{
    qCTrail* const p = new qCTrail();
    m_vpTrails.AddParam(p);
    return p;
}

qCTrail* qCTrailTank::AddOrRecycleTrail()
{
    // Released trails that still have points are passed over because they are still being drawn.
    // The search starts with the latest released.
    for (qCTrail* p = m_lRecycled.GetFirst(); !m_lRecycled.IsEnd(p); p = p->GetNext())
        if (p->m_vPoints.GetLength() == 0)
        {
            m_lRecycled.Remove(*p);
            p->m_fLifeTime = 1.0f;
            p->m_fDrag = 1.0f;
            return p;
        }
    return AddTrail();
}

void qCTrailTank::RecycleTrail(qCTrail& a_ro)
{
    // A second release of a linked trail is ignored.
    if (a_ro.IsLinked())
        return;
    m_lRecycled.AddFirst(a_ro);
}

void qCTrailTank::RemoveTrail(qCTrail& a_ro)
{
    // Unlinked before the delete, or the list would keep a dead trail. A trail that is not in
    // m_vpTrails is not deleted.
    if (a_ro.GetOwner() == &m_lRecycled)
        m_lRecycled.Remove(a_ro);
    if (m_vpTrails.FindAndRemove(&a_ro))
        delete &a_ro;
}

void qCTrailTank::ClearAllTrails()
{
    // The list is emptied first, while the trails it links still exist.
    while (!m_lRecycled.IsEmpty())
        m_lRecycled.RemoveFirst();
    for (unsigned int u = 0; u < m_vpTrails.GetLength(); ++u)
        delete m_vpTrails[u];
    m_vpTrails.Clear();
}

void qCTrailTank::BuildTriangleMesh(qSTriangleMesh& a_roMesh, qCBox3& a_roBox) const
{
    using namespace qTrailTankImpl;
    ResetBox(a_roBox);
    unsigned int uVertices = 0, uTriangles = 0;
    // This count must skip the same trails as the writing loop below, or pV and pT would leave the
    // sized vectors. Trails of 3 and 2 points give 10 vertices and 12 triangles.
    for (unsigned int t = 0; t < m_vpTrails.GetLength(); ++t)
        if (unsigned int const n = m_vpTrails[t]->m_vPoints.GetLength(); n >= 2)
        {
            uVertices += 2 * n;
            uTriangles += 4 * (n - 1);
        }
    // The mesh's content is replaced by one two-faced strip per trail, as
    // AddStrip lays them out. The mesh is rebuilt every frame: its vectors are
    // sized once to the total and written in place, so that a steady frame
    // neither allocates nor constructs vertices it then overwrites.
    if (a_roMesh.m_vpVertexLayers.GetLength() > 0)
        a_roMesh.DeleteAllVertexLayers();
    a_roMesh.SetVertexCount(uVertices);
    a_roMesh.SetTriangleCount(uTriangles);
    qSVertex* pV = a_roMesh.m_vVertices.GetData();
    qSTriangle* pT = a_roMesh.m_vTriangles.GetData();
    unsigned int uFirst = 0;
    for (unsigned int t = 0; t < m_vpTrails.GetLength(); ++t)
    {
        qCTrail const& rTrail = *m_vpTrails[t];
        unsigned int const n = rTrail.m_vPoints.GetLength();
        if (n < 2)
            continue;
        qSTriangleMesh::_FillStripTriangles(pT, uFirst, n - 1, true);
        pT += 4 * (n - 1);
        uFirst += 2 * n;
        qCTrailPoint const* const p = rTrail.m_vPoints.GetData();
        // No lifetime: every point is expired, at coordinate 0.
        float const fInvLife = rTrail.m_fLifeTime > 0.0f ? 1.0f / rTrail.m_fLifeTime : 0.0f;
        unsigned int u = 0;
        if (p[0].m_fLife <= -c_fClipEpsilon)
        {
            // The tail starts where life crosses 0 between the first two points.
            float const fDelta = p[0].m_fLife - p[1].m_fLife;
            // Lives -0.5 and 0.5 give -0.5 / -1 = 0.5, halfway. Nearly equal lives keep the first
            // point.
            float const fT = std::fabs(fDelta) > c_fClipEpsilon ? p[0].m_fLife / fDelta : 0.0f;
            qCColor cColor;
            cColor.Lerp(p[0].m_cColor, p[1].m_cColor, fT);
            SetPair(pV, p[0].m_v3Pos + (p[1].m_v3Pos - p[0].m_v3Pos) * fT,
                    p[0].m_v3Side + (p[1].m_v3Side - p[0].m_v3Side) * fT, 0.0f, cColor);
            pV += 2;
            // The clipped pair stands in for point 0, so the trail still fills exactly 2 * n
            // vertices.
            u = 1;
        }
        for (; u < n; ++u, pV += 2)
            SetPair(pV, p[u].m_v3Pos, p[u].m_v3Side, p[u].m_fLife * fInvLife, p[u].m_cColor);
        // The whole trail's box is joined, including any part of the tail that was clipped.
        a_roBox.Extend(rTrail.m_oBounds);
    }
}

bool qCTrailTank::Serialize(qISerializer& s)
{
    using namespace qTrailTankImpl;
    if (!qIResource::Serialize(s) || !m_oBounds.Serialize(s, ""))
        return false;
    unsigned int uCount = m_vpTrails.GetLength();
    if (!s.Serialize(uCount, ""))
        return false;
    if (s.IsSaving())
    {
        for (unsigned int t = 0; t < uCount; ++t)
            if (!qSTSerialize<qCTVector<qCTrailPoint>>::Serialize(s, m_vpTrails[t]->m_vPoints, ""))
                return false;
        return true;
    }
    // Cleared before the count is checked, so a refused count leaves no trails behind.
    ClearAllTrails();
    // Each trail takes at least its point count.
    if (uCount > c_uMaxLoaded || uCount > s.GetRemainingInput())
        return false;
    for (unsigned int t = 0; t < uCount; ++t)
    {
        // Added before its points are read, so the tank already owns it if reading fails.
        qCTrail* const pTrail = AddTrail();
        if (!qSTSerialize<qCTVector<qCTrailPoint>>::Serialize(s, pTrail->m_vPoints, ""))
        {
            ClearAllTrails();
            return false;
        }
        pTrail->ComputeBounds();
    }
    return true;
}
