// Trail nodes: their file form, control-point histories and ribbon vertices.
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

// Keeps ribbons behind moving anchors and writes them into the vertices of one shared mesh. A load
// reads the trail records, and the post-load step gives each trail its two histories, without
// which the update skips it. A running frame then takes two passes: the first pushes new
// world-space heads into the histories or lets a trail fade, the second samples the curves and
// fills the locked mesh at a running offset. The geometry goes on to be drawn just when a trail
// moved.
K_REGISTER_CLASS(CTrailNodeFx, 11, 27, 1);

namespace
{
// The bytes of a trail record besides its two handles.
constexpr uint64_t c_u64TrailPlainBytes = 1 + 1 + 4 + 4 + 4;

// Drops the oldest point. It walks from the top down so that no point is overwritten before it is
// copied: 4, 3, 2, 1 becomes 4, 4, 3, 2. Slot 0 keeps the former head, which stays in use when no
// anchor can be computed.
void TrailShift(CVector3* a_pSide, uint32_t a_uCount)
{
    for (uint32_t k = a_uCount; k-- > 1;)
    {
        a_pSide[k] = a_pSide[k - 1];
    }
}
}  // namespace

CTrailNodeFx::~CTrailNodeFx()
{
    FreeTrails();
}

// The pointer and the count are cleared at the end, so a second call, such as the destructor's
// after Destroy, finds nothing to free.
void CTrailNodeFx::FreeTrails()
{
    for (uint32_t i = 0; m_ppTrails && i < m_ui32TrailCount; ++i)
    {
        if (m_ppTrails[i])
        {
            delete[] m_ppTrails[i]->m_pCtrlPts;
        }
        delete m_ppTrails[i];
    }
    delete[] m_ppTrails;
    m_ppTrails = nullptr;
    m_ui32TrailCount = 0;
}

void CTrailNodeFx::Destroy()
{
    CNode::Destroy();
    FreeTrails();
}

// Trails held before are dropped first, even if the load then fails or the type carries no trails.
// The histories are not allocated here but in PostLoad.
int CTrailNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    FreeTrails();
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // The count is checked against the bytes left before anything is allocated from it. A record
    // has 14 plain bytes and two handles; the product is made in 64 bits, so a count of 0x10000000
    // asks for 3,758,096,384 bytes and no count can wrap.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        uint64_t(KFileBytesLeft(a_pFile)) < u32Count * c_u64TrailPlainBytes ||
        !KReferencesFit(a_pFile, 2 * uint64_t(u32Count)))
    {
        return 0;
    }
    if (u32Count)
    {
        m_ppTrails = new (std::nothrow) STrailNodeData*[u32Count]();
        if (!m_ppTrails)
        {
            return 0;
        }
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        STrailNodeData* pTrail = new STrailNodeData;
        m_ppTrails[i] = pTrail;
        // Counted before its fields are read, so that a failure inside the record lets FreeTrails
        // release this trail too.
        m_ui32TrailCount = i + 1;
        if (!KFileReadExact(a_pFile, &pTrail->m_ui8BoneA, 1) || !KFileReadExact(a_pFile, &pTrail->m_ui8BoneB, 1) ||
            !KFileReadExact(a_pFile, &pTrail->m_ui32Color, 4) ||
            !KReadTypedReference(a_pFile, pTrail->m_pHotSpotA, CSGHotSpot::c_uIdent) ||
            !KReadTypedReference(a_pFile, pTrail->m_pHotSpotB, CSGHotSpot::c_uIdent) ||
            !KFileReadExact(a_pFile, &pTrail->m_ui32PointsPerSide, 4) ||
            !KFileReadExact(a_pFile, &pTrail->m_ui32VertexCount, 4) ||
            pTrail->m_ui32PointsPerSide > c_u32MaxPointsPerSide)
        {
            FreeTrails();
            return 0;
        }
    }
    return 1;
}

int CTrailNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CNode::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return SaveTrails(a_pFile) ? 1 : 0;
}

// The fields go out in the order Load reads them, so the two must change together. Flags, fade
// counter and fixed points are not stored; a loaded trail starts with their defaults.
bool CTrailNodeFx::SaveTrails(IKFile* a_pFile) const
{
    bool bOk = a_pFile->Write(&m_ui32TrailCount, 4) == 4;
    for (uint32_t i = 0; bOk && i < m_ui32TrailCount; ++i)
    {
        STrailNodeData const& t = *m_ppTrails[i];
        bOk = a_pFile->Write(&t.m_ui8BoneA, 1) == 1 && a_pFile->Write(&t.m_ui8BoneB, 1) == 1 &&
              a_pFile->Write(&t.m_ui32Color, 4) == 4 && KWriteReference(a_pFile, t.m_pHotSpotA) &&
              KWriteReference(a_pFile, t.m_pHotSpotB) && a_pFile->Write(&t.m_ui32PointsPerSide, 4) == 4 &&
              a_pFile->Write(&t.m_ui32VertexCount, 4) == 4;
    }
    return bOk;
}

int CTrailNodeFx::PostLoad(ESerializationType a_eType)
{
    int const iResult = CNode::PostLoad(a_eType);
    InitializeData();
    return iResult;
}

void CTrailNodeFx::InitializeData()
{
    // One block a trail: its size follows the trail's own record, however
    // many trails the node has.
    for (uint32_t i = 0; i < m_ui32TrailCount; ++i)
    {
        STrailNodeData& t = *m_ppTrails[i];
        // A repeated call replaces the old block and loses its history. N = 0 gives no block,
        // which the update and the reset test for.
        delete[] t.m_pCtrlPts;
        t.m_pCtrlPts = t.m_ui32PointsPerSide ? new CVector3[2 * size_t(t.m_ui32PointsPerSide)] : nullptr;
    }
}

// Passes the registration on to the hot spots whose handles the trail record stores. A null trail,
// a null hot spot or another type still gives 1.
int CTrailNodeFx::RecursiveRegistrationTrail(STrailNodeData* a_pTrail, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel || !a_pTrail)
    {
        return 1;
    }
    for (CSGHotSpot* p : {a_pTrail->m_pHotSpotA, a_pTrail->m_pHotSpotB})
    {
        if (p)
        {
            p->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

void CTrailNodeFx::ToParentWorld(CVector3& a_rv, bool a_bComputed) const
{
    if (a_bComputed && m_pParent)
    {
        CMatrix34 const mParent(m_pParent->WorldMatrix());
        mParent.TransformPoints(&a_rv, &a_rv, 1);
    }
}

bool CTrailNodeFx::BoneAnchor(uint8_t a_u8Bone, CVector3& a_rOut) const
{
    // A parent that is no animated node, or a bone it lacks, gives no anchor.
    if (!m_pParent || !m_pParent->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        return false;
    }
    LwMatrix const* pBone = static_cast<CAnimatedNode const*>(m_pParent)->GetNodeRelativeBoneMatrix(a_u8Bone);
    if (!pBone)
    {
        return false;
    }
    a_rOut = CVector3(pBone->pos);
    return true;
}

// Each side has its own flag, as one can fail while the other holds. Bone positions are relative
// to the parent and are moved to world space here; fixed points are taken as they stand, and hot
// spots give world positions themselves.
void CTrailNodeFx::Heads(STrailNodeData const& a_Trail, CVector3& a_rA, CVector3& a_rB, bool& a_rbA,
                         bool& a_rbB) const
{
    a_rbA = a_rbB = false;
    switch (GetAnchorMode())
    {
        case eAnchorBones:
            a_rbA = BoneAnchor(a_Trail.m_ui8BoneA, a_rA);
            a_rbB = BoneAnchor(a_Trail.m_ui8BoneB, a_rB);
            ToParentWorld(a_rA, a_rbA);
            ToParentWorld(a_rB, a_rbB);
            break;
        case eAnchorFixed:
            a_rA = a_Trail.m_vFixedA;
            a_rB = a_Trail.m_vFixedB;
            a_rbA = a_rbB = true;
            break;
        case eAnchorHotSpots:
            a_rbA = a_Trail.m_pHotSpotA && a_Trail.m_pHotSpotA->ComputeHotSpotWorldPosition(a_rA);
            a_rbB = a_Trail.m_pHotSpotB && a_Trail.m_pHotSpotB->ComputeHotSpotWorldPosition(a_rB);
            break;
        default:
            break;
    }
}

// Fills each side with a single point, so the ribbon has no length along its history. In modes
// other than bones a failed anchor falls back to the world's origin, since ToParentWorld is then
// told to do nothing. N is returned even when there is no block.
uint32_t CTrailNodeFx::ResetCtrlPtsToBonePosition(STrailNodeData* a_pTrail)
{
    if (!a_pTrail)
    {
        return 0;
    }
    CVector3 vA, vB;
    bool bA = false, bB = false;
    Heads(*a_pTrail, vA, vB, bA, bB);
    // A bone that cannot be read puts its side on the parent's origin.
    bool const bBones = GetAnchorMode() == eAnchorBones;
    if (!bA)
    {
        vA = CVector3();
        ToParentWorld(vA, bBones);
    }
    if (!bB)
    {
        vB = CVector3();
        ToParentWorld(vB, bBones);
    }
    uint32_t const uCount = a_pTrail->m_ui32PointsPerSide;
    for (uint32_t k = 0; a_pTrail->m_pCtrlPts && k < uCount; ++k)
    {
        a_pTrail->m_pCtrlPts[k] = vA;
        a_pTrail->m_pCtrlPts[uCount + k] = vB;
    }
    return uCount;
}

void CTrailNodeFx::ResetTrailDataBeforeSave()
{
    for (uint32_t i = 0; i < m_ui32TrailCount; ++i)
    {
        ResetCtrlPtsToBonePosition(m_ppTrails[i]);
    }
}

void CTrailNodeFx::SampleCurve(CVector3 const* a_pPoints, uint32_t a_uCount, uint64_t a_u64Samples, uint64_t a_u64First)
{
    // One point, one sample or no scratch pad: every sample on the start point.
    m_vCurve.assign(a_u64First, a_pPoints[0]);
    if (a_u64First == 0 || a_uCount < 2)
    {
        return;
    }
    CVector3 const* pPoints = a_pPoints;
    if (a_u64First < a_u64Samples)
    {
        // A ribbon cut by the end of its mesh: its first samples are those of
        // the curve's part up to the last one written, whose control points
        // are the left edge of the reduction there.
        float const fS = float(double(a_u64First - 1) / double(a_u64Samples - 1));
        // With 8 samples wanted and 5 that fit, fS is 4/7; quarter steps on the cut curve then
        // fall on 0, 1/7, 2/7, 3/7 and 4/7 of the whole one. The work follows the mesh, not the
        // vertex count in the record.
        m_vCurveLeft.assign(a_pPoints, a_pPoints + a_uCount);
        for (uint32_t uLevel = 1; uLevel < a_uCount; ++uLevel)
        {
            // The reduction is done in place, so k runs downwards: each step needs its neighbour k
            // - 1 from the level before. Entry uLevel is final after its level.
            for (uint32_t k = a_uCount - 1; k >= uLevel; --k)
            {
                CVector3 const& p = m_vCurveLeft[k - 1];
                CVector3 const& q = m_vCurveLeft[k];
                m_vCurveLeft[k] = CVector3(p.x + (q.x - p.x) * fS, p.y + (q.y - p.y) * fS, p.z + (q.z - p.z) * fS);
            }
        }
        pPoints = m_vCurveLeft.data();
    }
    ::Decasteljau(int(a_uCount), pPoints, int(a_u64First), m_vCurve.data());
}

void CTrailNodeFx::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden() || !a_pTime || a_pTime->GetState() != IKTime::eRunning)
    {
        return;
    }
    if (TrailUpdate(a_pTime))
    {
        ExtractGeometries(a_ppAccumulators, a_pTime);
    }
}

bool CTrailNodeFx::TrailUpdate(IKTime*)
{
    bool bMoved = false;
    bool bColors = false;
    CVector3 vLastA, vLastB;  // the heads written last, shown by collapsed trails
    for (uint32_t i = 0; i < m_ui32TrailCount; ++i)
    {
        STrailNodeData& t = *m_ppTrails[i];
        uint32_t const uCount = t.m_ui32PointsPerSide;
        // Taken before the skip below, so that a collapsed trail with a new colour also gets the
        // prelight colours locked.
        bColors = bColors || (t.m_ui8Flags & c_u8ColorChanged);
        bool const bEmitting = (t.m_ui8Flags & c_u8Emitting) != 0;
        if (!t.m_pCtrlPts || !uCount || (!bEmitting && !t.m_ui8FadeCounter))
        {
            continue;
        }
        CVector3* pA = t.m_pCtrlPts;
        CVector3* pB = t.m_pCtrlPts + uCount;
        TrailShift(pA, uCount);
        TrailShift(pB, uCount);
        CVector3 vA, vB;
        bool bA = false, bB = false;
        Heads(t, vA, vB, bA, bB);
        pA[0] = bA ? vA : pA[0];
        pB[0] = bB ? vB : pB[0];
        if (!bEmitting)
        {
            // A counter past the history flattens nothing until it comes down to it.
            uint32_t const c = t.m_ui8FadeCounter;
            // After the shift, the tail from c on is drawn in to point c - 1. For N = 8 and
            // counter 3, points 3 to 7 take point 2 and the counter drops to 2. The skip above
            // leaves c at least 1 here, so c - 1 cannot wrap.
            for (uint32_t k = c; k < uCount; ++k)
            {
                pA[k] = pA[c - 1];
                pB[k] = pB[c - 1];
            }
            t.m_ui8FadeCounter = uint8_t(c - 1);
        }
        vLastA = pA[0];
        vLastB = pB[0];
        bMoved = true;
    }
    // The second pass waits until all heads are known, because a collapsed trail may take those of
    // a trail after it. If nothing moved, the mesh is not locked and a changed colour stays
    // pending.
    LpGeometry* pGeometry = bMoved && m_pFirstGeometry ? m_pFirstGeometry->FindLpGeometry() : nullptr;
    if (pGeometry && LpGeometryGetNumMorphTargets(pGeometry) > 0 &&
        LpGeometryLock(pGeometry, GeometryLockVertices | (bColors ? GeometryLockPrelight : 0)))
    {
        LwV3d* pVertices = LpMorphTargetGetVertices(LpGeometryGetMorphTarget(pGeometry, 0));
        LwRGBA* pColors = LpGeometryGetPreLightColors(pGeometry);
        uint64_t const u64Vertices = uint64_t(LpGeometryGetNumVertices(pGeometry));
        uint64_t u64Offset = 0;  // the trails before this one
        for (uint32_t i = 0; i < m_ui32TrailCount; ++i)
        {
            STrailNodeData& t = *m_ppTrails[i];
            uint32_t const uCount = t.m_ui32PointsPerSide;
            uint64_t const u64Half = t.m_ui32VertexCount / 2;
            if ((t.m_ui8Flags & c_u8ColorChanged) && t.m_ui32VertexCount > 1)
            {
                for (uint64_t v = u64Offset; pColors && v < u64Offset + t.m_ui32VertexCount && v < u64Vertices; ++v)
                {
                    std::memcpy(&pColors[v], &t.m_ui32Color, 4);
                }
                t.m_ui8Flags &= uint8_t(~c_u8ColorChanged);
            }
            // Side B's vertices follow side A's: past the mesh on A, past it on B too.
            uint64_t const u64RoomA = pVertices && u64Offset < u64Vertices ? std::min(u64Half, u64Vertices - u64Offset) : 0;
            // With 5 vertices in the mesh and V = 16, side A has room for 5 and side B for 0, as B
            // would start at vertex 8. The comparison comes first so that the unsigned subtraction
            // cannot wrap.
            uint64_t const u64RoomB = pVertices && u64Offset + u64Half < u64Vertices
                                          ? std::min(u64Half, u64Vertices - u64Offset - u64Half)
                                          : 0;
            if (t.m_ui8FadeCounter && t.m_pCtrlPts && uCount)
            {
                SampleCurve(t.m_pCtrlPts, uCount, u64Half, u64RoomA);
                // Copied out before side B is sampled, because both sides use m_vCurve.
                for (uint64_t k = 0; k < u64RoomA; ++k)
                {
                    pVertices[u64Offset + k] = {m_vCurve[k].x, m_vCurve[k].y, m_vCurve[k].z};
                }
                SampleCurve(t.m_pCtrlPts + uCount, uCount, u64Half, u64RoomB);
                for (uint64_t k = 0; k < u64RoomB; ++k)
                {
                    pVertices[u64Offset + u64Half + k] = {m_vCurve[k].x, m_vCurve[k].y, m_vCurve[k].z};
                }
            }
            else
            {
                for (uint64_t k = 0; k < u64RoomA; ++k)
                {
                    pVertices[u64Offset + k] = {vLastA.x, vLastA.y, vLastA.z};
                }
                for (uint64_t k = 0; k < u64RoomB; ++k)
                {
                    pVertices[u64Offset + u64Half + k] = {vLastB.x, vLastB.y, vLastB.z};
                }
            }
            // The whole V is added, so an odd V leaves its last vertex without a position and the
            // next trail still starts in its own place.
            u64Offset += t.m_ui32VertexCount;
        }
        m_pFirstGeometry->UnlockGeometry();
    }
    if (m_ui32TrailCount && m_pFirstGeometry && m_pFirstGeometry->m_pAtomic)
    {
        LpAtomic* pAtomic = m_pFirstGeometry->m_pAtomic;
        // Without a parent the node's own position is read, so this must come before the world
        // matrix is reset below.
        LwV3d const vCentre = m_pParent ? m_pParent->WorldMatrix().pos : WorldMatrix().pos;
        pAtomic->boundingSphere = {vCentre, c_fSphereRadius};
        pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    }
    // The vertices are in world space already.
    LwMatrix& rWorld = WorldMatrix();
    rWorld.right = {1.0f, 0.0f, 0.0f};
    rWorld.up = {0.0f, 1.0f, 0.0f};
    rWorld.at = {0.0f, 0.0f, 1.0f};
    rWorld.pos = {0.0f, 0.0f, 0.0f};
    rWorld.flags = 0x00020003;
    return bMoved;
}
