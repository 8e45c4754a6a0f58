// The line-of-sight scene context and the line-of-sight component.
#include "Common/GameEntity/qEntityCpntLineOfSight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"

// Computes what an entity can see around itself, as a polygon in the X and Z plane, and keeps a
// mesh in step with it. Link ties the component's two traversers to the occluder tree of the
// scene's context, and activation runs the first update. An update collects the segments in range,
// lists their distinct ends, casts toward those ends and toward four corners, sorts the points
// found by angle and builds the mesh from them. The casts append to the same polygon vector, and
// both sorts share one scratch vector, so the order of these steps matters.
qIMPLEMENT_CLASS(qCLosSceneContext);
qIMPLEMENT_CLASS(qCEntityCpntLineOfSightSettings);
qIMPLEMENT_CLASS(qCEntityCpntLineOfSight);

namespace qEntityCpntLineOfSightLocal
{
// The distance from the eye to a corner of the square around the sight circle, in radii: with
// radius 10 the corner (10, 10) is 14.14 away.
constexpr float c_fSqrt2 = 1.41421356f;
constexpr float c_fPi = 3.14159265f;
constexpr float c_fDirectEpsilon = 0.000001f;
} // namespace qEntityCpntLineOfSightLocal

// ------------------------------------------------------------------ context

void qCLosSceneContext::StaticConstructor(qCMetaClass&) {}

qCLosSceneContext::qCLosSceneContext() : m_oOccluderRootBox(qCVec2(-1000.0f, -1000.0f), qCVec2(1000.0f, 1000.0f))
{
    // The tree gets the same box as the member; SetLosOccluderRootBox keeps the two equal
    // afterwards.
    m_oOccluderNodeTree.SetRootBounding(m_oOccluderRootBox);
}

void qCLosSceneContext::AddToScene(qIGameScene& a_roScene)
{
    qIGameSceneContext::AddToScene(a_roScene);
    // The flag manager may not exist, and it outlasts a single context: with a second scene the
    // flag is already there, so it is looked up before it is registered.
    qCDebugDrawFlagsMgr* const pManager = *qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer();
    if (pManager && !pManager->IsFlagRegistered(c_iDebugDrawFlag))
        pManager->RegisterFlag(c_iDebugDrawFlag, "Line Of Sight"_qs, qIcons::Eye);
}

void qCLosSceneContext::PreGameUpdate(qSTime const&)
{
    m_oOccluderNodeTree._UpdateTreeForm(m_oOccluderNodeTree.m_oRoot, 0);
}

void qCLosSceneContext::SetLosOccluderRootBox(qCBox2 const& a_oBox)
{
    m_oOccluderRootBox = a_oBox;
    m_oOccluderNodeTree.SetRootBounding(a_oBox);
}

qCLosSceneContext* qCLosSceneContext::FindInScene(qIGameScene const* a_pScene)
{
    if (!a_pScene)
        return nullptr;
    // The search goes by kind, not by exact class, so a derived context is found as well. The same
    // test is what makes the static_cast below valid.
    qIMetaClass const* const pKind = qCTRegisterClass<qCLosSceneContext>::ms_pMetaClass;
    return static_cast<qCLosSceneContext*>(
        a_pScene->FindSceneContext([pKind](qIGameSceneContext const& a_ro) { return a_ro.GetMetaClass()->IsKindOf(*pKind); }));
}

// ----------------------------------------------------------------- settings

void qCEntityCpntLineOfSightSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 6 is the highest one Serialize tests for. A new stored field needs the next minor here
    // and its own test there, or data already saved would be read out of step.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 6));
    a_roMetaClass.SetLabel("Line of sight"_qs);
    a_roMetaClass.SetIcon(qIcons::Eye);
}

qCEntityCpntLineOfSightSettings::qCEntityCpntLineOfSightSettings()
{
    // The radius stays 10 when the stored data is older than minor 5, which has no radius picker.
    m_oRadiusPicker.SetOwnerAndDefaultValue(this, 10.0f);
    m_oLocator.SetOwner(this);
}

bool qCEntityCpntLineOfSightSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The stored minor decides which fields are present, and they are read in the order in which
    // they were written. Minor 4, for example, holds the tree switch, the dropped float, the
    // spread, the each-frame switch and the material, while the radius picker and the locator keep
    // their constructor values.
    unsigned int const u =
        qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntLineOfSightSettings>::ms_pMetaClass);
    if (!qIEntityCpntSettings::Serialize(s))
        return false;
    if (u >= 3 && !s.Serialize(m_bUseRayCastTree, ""))
        return false;
    // Data below minor 5 has a float in this place. It is read and thrown away so that the fields
    // after it are found where they are.
    float fDropped = 0.0f;
    if (u < 5 && !s.Serialize(fDropped, ""))
        return false;
    if (u >= 1 && !s.Serialize(m_fSpreadAngle, ""))
        return false;
    if (u >= 4 && !s.Serialize(m_bUpdateEachFrame, ""))
        return false;
    if (u >= 2 && !m_rrMaterial.Serialize(s, ""))
        return false;
    if (u >= 5 && !s.Serialize(m_oRadiusPicker, ""))
        return false;
    return u < 6 || s.Serialize(m_oLocator, "");
}

qIEntityCpnt* qCEntityCpntLineOfSightSettings::NewCpnt() const { return new qCEntityCpntLineOfSight(*this); }

void qCEntityCpntLineOfSightSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    // A reference left empty is valid and is not loaded.
    if (!m_rrMaterial.IsEmpty())
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
}

// Undoes OnGameRegister in reverse: the material goes first, the base last.
void qCEntityCpntLineOfSightSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    m_rrMaterial.Unload();
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

// ---------------------------------------------------------------- component

void qCEntityCpntLineOfSight::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntLineOfSight::qCEntityCpntLineOfSight(qCEntityCpntLineOfSightSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roLosSettings(a_roSettings)
{
}

// After a normal Unlink and Destroy these calls come a second time, so each of them must bear
// being repeated. They also cover a component deleted without those steps.
qCEntityCpntLineOfSight::~qCEntityCpntLineOfSight()
{
    m_oSegmentTraverser.Destroy();
    m_oRayCast.Destroy();
    m_oManualMesh.Destroy();
    m_oMeshNode.DetachFromParent();
}

void qCEntityCpntLineOfSight::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    qI3dGraphNode* pRoot = a_roEntity.m_oNode.GetRootNode();
    // With no root above it, the entity's own node becomes the parent.
    if (!pRoot)
        pRoot = &a_roEntity.m_oNode;
    pRoot->AttachChild(m_oMeshNode);
    m_oManualMesh.Init(m_oMeshNode, m_roLosSettings.m_rrMaterial, "EntityCpntLineOfSight"_qs, nullptr);
    // The fan's points are relative to its node, so the node has to be placed at the entity here
    // and moved again by each update; Init does not know the locator's offset yet.
    qCVec3 const& v = a_roEntity.GetPosition();
    if (!(m_oMeshNode.GetTranslation() == v))
        m_oMeshNode.SetTranslation(v);
}

void qCEntityCpntLineOfSight::Destroy()
{
    // The mesh was set up on the node, so it is destroyed before the node leaves the graph.
    m_oManualMesh.Destroy();
    m_oMeshNode.DetachFromParent();
    qIEntityCpnt::Destroy();
}

void qCEntityCpntLineOfSight::Link()
{
    qIEntityCpnt::Link();
    // The radius listener comes first because its value is handed to the segment traverser below.
    m_oRadiusListener.Init(*m_pEntity, m_roLosSettings.m_oRadiusPicker);
    // In a scene without the context the traversers are never given a tree. _UpdateLos tests for
    // that and then leaves the polygon empty.
    if (qCLosSceneContext* const p = qCLosSceneContext::FindInScene(m_pEntity->m_pScene))
    {
        m_oSegmentTraverser.m_fRadius = m_oRadiusListener.m_oValue.m_fValue;
        m_oSegmentTraverser.Init(p->m_oOccluderNodeTree);
        // The tree cast works with this copy of the spread, taken once per link, whereas the
        // direct cast reads the settings at each call.
        m_oRayCast.m_fSpreadAngle = m_roLosSettings.m_fSpreadAngle;
        m_oRayCast.Init(p->m_oOccluderNodeTree);
    }
    m_roLosSettings.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
}

void qCEntityCpntLineOfSight::Unlink()
{
    m_oWorldLocator.Destroy();
    // The traversers work on a tree that belongs to the scene's context, so they let go of it
    // while the component is being unlinked.
    m_oSegmentTraverser.Destroy();
    m_oRayCast.Destroy();
    m_oRadiusListener.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntLineOfSight::InternActivate()
{
    m_oManualMesh.Show();
    // Computed at once, so the polygon and the fan are current before the first post-update or
    // radius change.
    _UpdateLos();
    // One way of updating or the other: with an update each frame a new radius is picked up by the
    // next post-update, and listening for it too would compute the same polygon twice.
    if (m_roLosSettings.m_bUpdateEachFrame)
    {
        ConnectToPostUpdate(c_iPostUpdatePriority);
        m_bPostUpdateJoined = true;
    }
    else
        m_oRadiusListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntLineOfSight::_OnLosRadiusChange);
}

void qCEntityCpntLineOfSight::InternDeactivate()
{
    // The radius listener itself lives until Unlink, so its callback is emptied here; otherwise a
    // new radius would go on updating a hidden fan. The last polygon is kept and can still be
    // read.
    m_oRadiusListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    // Goes by what was really joined, not by the setting, so joining and leaving stay paired.
    if (m_bPostUpdateJoined)
    {
        DisconnectToPostUpdate(c_iPostUpdatePriority);
        m_bPostUpdateJoined = false;
    }
    m_oManualMesh.Hide();
}

qCVec3 qCEntityCpntLineOfSight::_ComputeEye() const
{
    // Only the offset's translation: the entity's turn and bones do not move the eye.
    return m_pEntity->GetPosition() + m_oWorldLocator.m_mOffset.GetTranslation();
}

void qCEntityCpntLineOfSight::_UpdateLos()
{
    using namespace qEntityCpntLineOfSightLocal;
    if (!m_pEntity)
        return;
    qCVec3 const vEye = _ComputeEye();
    if (!(m_oMeshNode.GetTranslation() == vEye))
        m_oMeshNode.SetTranslation(vEye);
    float const fRadius = m_oRadiusListener.m_oValue.m_fValue;
    m_vLosPolygon.Empty();
    // From here on the work is flat: the Y of a 2D vector holds a world Z.
    qCVec2 const vEye2(vEye.m_fX, vEye.m_fZ);
    if (m_oSegmentTraverser.m_pTree)
    {
        m_oSegmentTraverser.m_v2Center = vEye2;
        m_oSegmentTraverser.m_fRadius = fRadius;
        // Comes after the new centre and radius are set and before the query that depends on them.
        m_oSegmentTraverser.UpdateAgent();
        m_vSegments.Empty();
        m_oSegmentTraverser.GetAllSegmentInRange(&m_vSegments);
    }
    if (m_oRayCast.m_pTree)
    {
        // Both variants need the segments in range, since their ends are the targets of the casts;
        // the tree only replaces the search for what blocks a ray.
        _ListDistinctEnds();
        bool const bTree = m_roLosSettings.m_bUseRayCastTree;
        for (unsigned int u = 0; u < m_vVertices.GetLength(); ++u)
        {
            // The ends are in world coordinates, the casts and the polygon relative to the eye.
            qCVec2 const v = m_vVertices[u] - vEye2;
            bTree ? _ComputeLosToVertexWithTraverser(vEye2, v, fRadius) : _ComputeLosToVertexWithoutTraverser(vEye2, v, fRadius);
        }
        // The corners lie at 45, 135, 225 and 315 degrees, at (10, 10), (-10, 10) and so on for
        // radius 10. They give the polygon its outline where no wall stands; without them an open
        // field would have no points.
        for (int k = 0; k < 4; ++k)
        {
            float const a = c_fPi * 0.25f + static_cast<float>(k) * c_fPi * 0.5f;
            float const fCorner = c_fSqrt2 * fRadius;
            qCVec2 const v = qCVec2(std::cos(a), std::sin(a)) * fCorner;
            bTree ? _CastWithTraverser(vEye2, v, fCorner, fRadius) : _CastWithoutTraverser(vEye2, v, fCorner, fRadius);
        }
    }
    // The points were added in the order of the casts; the sort turns them into an outline running
    // around the eye before the mesh is built.
    _SortPolygonByAngle();
    m_oManualMesh.BuildLosMesh(m_vLosPolygon, fRadius, qColors::White);
}

// Keys that order every float, NaN included (a sort given a comparison that
// is not a strict order may read past its range): NaN sorts below all.
namespace qEntityCpntLineOfSightLocal
{
inline float SortKey(float a_f) { return std::isnan(a_f) ? -std::numeric_limits<float>::infinity() : a_f; }
} // namespace qEntityCpntLineOfSightLocal

void qCEntityCpntLineOfSight::_ListDistinctEnds()
{
    using namespace qEntityCpntLineOfSightLocal;
    // Each end once (exact comparison), in segment order: sorted by
    // coordinates to find the repeats, then listed in their first order.
    m_vVertices.Empty();
    m_vKeyed.Empty();
    // Ends are numbered through the segments: an even number is a start, an odd one a far end. End
    // 5 is the far end of segment 2.
    unsigned int const uEnds = m_vSegments.GetLength() * 2;
    for (unsigned int u = 0; u < uEnds; ++u)
    {
        qCLosSegment const& r = m_vSegments[u / 2];
        qCVec2 const v = u % 2 ? r.m_v2Start + r.m_v2Dir : r.m_v2Start;
        m_vKeyed.AddParam(qSLosKeyed{SortKey(v.m_fX) + 0.0f, SortKey(v.m_fY) + 0.0f, u, v});
    }
    std::sort(m_vKeyed.begin(), m_vKeyed.end(), [](qSLosKeyed const& a_a, qSLosKeyed const& a_b) {
        if (a_a.m_fKey0 != a_b.m_fKey0)
            return a_a.m_fKey0 < a_b.m_fKey0;
        if (a_a.m_fKey1 != a_b.m_fKey1)
            return a_a.m_fKey1 < a_b.m_fKey1;
        // Equal points are ordered by their number, so the first one listed leads its run and is
        // the one kept.
        return a_a.m_uIndex < a_b.m_uIndex;
    });
    m_vKeep.Empty();
    // Each entry is written below, because the numbers in the sorted list are those from 0 to
    // uEnds - 1, each once.
    m_vKeep.SetLength(uEnds, false);
    for (unsigned int u = 0; u < uEnds; ++u)
    {
        qCVec2 const& v = m_vKeyed[u].m_v2Point;
        // Equal points are neighbours after the sort, so a look at the one before is enough. For
        // walls (-2,5)-(0,6) and (0,6)-(2,5), ends 1 and 2 are equal, end 2 is dropped and three
        // remain.
        bool const bRepeat = u > 0 && m_vKeyed[u - 1].m_v2Point == v;
        m_vKeep[m_vKeyed[u].m_uIndex] = bRepeat ? 0 : 1;
    }
    for (unsigned int u = 0; u < uEnds; ++u)
        if (m_vKeep[u])
        {
            qCLosSegment const& r = m_vSegments[u / 2];
            m_vVertices.AddParam(u % 2 ? r.m_v2Start + r.m_v2Dir : r.m_v2Start);
        }
}

void qCEntityCpntLineOfSight::_SortPolygonByAngle()
{
    using namespace qEntityCpntLineOfSightLocal;
    // By decreasing angle, each angle computed once; points of equal angle keep no particular order.
    m_vKeyed.Empty();
    for (unsigned int u = 0; u < m_vLosPolygon.GetLength(); ++u)
    {
        qCVec2 const& v = m_vLosPolygon[u];
        // atan2 gives angles from -pi to pi, so the outline starts near the negative X axis on the
        // side of positive Y: (-10, 10) at 135 degrees comes before (10, 10) at 45.
        m_vKeyed.AddParam(qSLosKeyed{SortKey(std::atan2(v.m_fY, v.m_fX)), 0.0f, u, v});
    }
    std::sort(m_vKeyed.begin(), m_vKeyed.end(),
              [](qSLosKeyed const& a_a, qSLosKeyed const& a_b) { return a_a.m_fKey0 > a_b.m_fKey0; });
    // The scratch holds copies of the points, so writing back in the new order overwrites nothing
    // still needed.
    for (unsigned int u = 0; u < m_vKeyed.GetLength(); ++u)
        m_vLosPolygon[u] = m_vKeyed[u].m_v2Point;
}

void qCEntityCpntLineOfSight::_ComputeLosToVertexWithTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fRadius)
{
    _CastWithTraverser(a_vEye, a_v, std::sqrt(a_v.m_fX * a_v.m_fX + a_v.m_fY * a_v.m_fY), a_fRadius);
}

void qCEntityCpntLineOfSight::_CastWithTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fLength, float a_fRadius)
{
    using namespace qEntityCpntLineOfSightLocal;
    // A target less than 0.000002 from the eye has no usable direction and adds no point.
    float const fSq = a_v.m_fX * a_v.m_fX + a_v.m_fY * a_v.m_fY;
    if (fSq < 0.000000000004f)
        return;
    float const d = a_fLength;
    qCVec2 const u = d > 0.0001f ? a_v * (1.0f / d) : qCVec2(0.0f, 0.0f);
    // The ray reaches at least as far as a corner, so it can run on past a nearer end. Times are
    // fractions of L: for the end (-2, 5) and radius 10, d is 5.385, L is 14.142 and the end lies
    // at 0.381.
    float const L = std::max(d, c_fSqrt2 * a_fRadius);
    m_oRayCast.m_v2Origin = a_vEye;
    m_oRayCast.m_v2Dir = u * L;
    m_oRayCast.UpdateAgent();
    qCVec2 vStop;
    m_oRayCast.RayCast(vStop);
    float const t = m_oRayCast.m_fTimeOfImpact;
    // A stop beyond the target means that sight grazes past it, which gives two points: the target
    // and the place where sight ends. A corner has d equal to L, so its ratio is 1, a time of 1 is
    // not beyond it, and it gives one point.
    if (d / L < t)
    {
        // A single cast (no spread) has no side rays: sight goes on along the
        // ray itself, not along the side ray some earlier double cast left.
        qCVec2 const vGoOn = m_oRayCast.m_fSpreadAngle > 0.0f ? m_oRayCast.GetLastRayCastFurthestRayDir() : u * L;
        m_vLosPolygon.AddParam(a_v);
        m_vLosPolygon.AddParam(vGoOn * t);
    }
    else
        m_vLosPolygon.AddParam(vStop - a_vEye);
}

void qCEntityCpntLineOfSight::_ComputeLosToVertexWithoutTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fRadius)
{
    _CastWithoutTraverser(a_vEye, a_v, std::sqrt(a_v.m_fX * a_v.m_fX + a_v.m_fY * a_v.m_fY), a_fRadius);
}

void qCEntityCpntLineOfSight::_CastWithoutTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fLength, float a_fRadius)
{
    using namespace qEntityCpntLineOfSightLocal;
    float const fSq = a_v.m_fX * a_v.m_fX + a_v.m_fY * a_v.m_fY;
    if (fSq < 0.000000000004f)
        return;
    float const d = a_fLength;
    qCVec2 const u = d > 0.0001f ? a_v * (1.0f / d) : qCVec2(0.0f, 0.0f);
    // As in the tree variant, the ray runs on past a near target to the distance of a corner.
    float const L = std::max(d, c_fSqrt2 * a_fRadius);
    qCVec2 const vRay = u * L;
    float const fTheta = std::atan2(vRay.m_fY, vRay.m_fX);
    float const fLength = vRay.GetNorm();
    float const fSpread = m_roLosSettings.m_fSpreadAngle;
    // Two rays, turned by the spread to either side of the target. At the free end of a wall one
    // of them strikes the wall and the other slips past it.
    qCVec2 const vA = qCVec2(std::cos(fTheta + fSpread), std::sin(fTheta + fSpread)) * fLength;
    qCVec2 const vB = qCVec2(std::cos(fTheta - fSpread), std::sin(fTheta - fSpread)) * fLength;
    // Starting at 1 caps both rays at their full length when nothing is struck.
    float tA = 1.0f, tB = 1.0f;
    // Each cast tests both rays against the segments in range, so the work grows with the square
    // of their number: 10 segments with 20 distinct ends take 24 casts of 20 tests.
    for (qCLosSegment const& r : m_vSegments)
    {
        tA = std::min(tA, qIntersect::ComputeTimeOfImpact(a_vEye, vA, r.m_v2Start, r.m_v2Dir, c_fDirectEpsilon));
        tB = std::min(tB, qIntersect::ComputeTimeOfImpact(a_vEye, vB, r.m_v2Start, r.m_v2Dir, c_fDirectEpsilon));
    }
    // The ray that gets further decides. At the end (-2, 5) of a wall to (2, 5), vB stops at about
    // 0.381 and vA runs to 1, so sight goes on. Behind that wall, for an end at (-1, 8), both stop
    // at about 0.356, short of its 0.57, and the one point is (-0.625, 5).
    float const t = std::max(tA, tB);
    if (d / L < t)
    {
        m_vLosPolygon.AddParam(a_v);
        // The far point lies on the side ray that got through, not on the line to the target,
        // which would touch the wall's end.
        m_vLosPolygon.AddParam((tA >= tB ? vA : vB) * t);
    }
    else
        m_vLosPolygon.AddParam(vRay * t);
}

void qCEntityCpntLineOfSight::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // Either the flag shared by the scene or this component's own setting is enough.
    if (!m_pEntity || !(a_roInfo.HasFlag(qCLosSceneContext::c_iDebugDrawFlag) || m_roLosSettings.m_bDebugDraw))
        return;
    qCVec3 const vPos = m_pEntity->GetPosition();
    qCImDrawOpt const oBlue(qColors::Blue), oRed(qColors::Red);
    a_roRenderer.DrawCircleXZ(vPos, m_oRadiusListener.m_oValue.m_fValue, oBlue);
    for (qCLosSegment const& r : m_vSegments)
        a_roRenderer.DrawCircleXZ(qCVec3(r.m_v2Start.m_fX, vPos.m_fY, r.m_v2Start.m_fY), 0.2f, oBlue);
    if (!m_oRayCast.m_pTree)
        return;
    unsigned int const uCount = m_vLosPolygon.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCVec2 const& p = m_vLosPolygon[u];
        // The first point is joined to the last one, which closes the outline. With no points the
        // loop does not run, so uCount - 1 cannot wrap.
        qCVec2 const& q = m_vLosPolygon[u == 0 ? uCount - 1 : u - 1];
        qCVec3 const vPoint = vPos + qCVec3(p.m_fX, 0.0f, p.m_fY);
        qCVec3 const vHigh = vPoint + qCVec3(0.0f, vPos.m_fY, 0.0f);
        a_roRenderer.DrawCircleXZ(vHigh, 0.1f, oRed);
        a_roRenderer.DrawLine(vPos, vPoint, oRed);
        a_roRenderer.DrawLine(vPos + qCVec3(q.m_fX, vPos.m_fY, q.m_fY), vPoint, oRed);
    }
}
