// The collision service's ground edges: ray ids, the collection of candidate
// edges into the scratch pad, the crossing query and the slides.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KBasic/CBBox.h"
#include "K/KBasic/CLine.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

// Finds the ground edges near a moving body, and from them the first crossing, the corrected end
// of a sliding step, or the push out of an edge a body stands too close to. Each query works in
// two stages: a collection walks the loaded sectors, klusters and active grounds and lets the
// grounds append edge records to the shared scratch pad, then a loop over those records picks the
// nearest or deepest one. The pad and its count outlive the call, so a query told not to collect
// works on whatever the previous collection left there. A ray id, advanced for each collection and
// stamped on grounds, keeps one ground from being gathered twice. Slide corrections are x and z
// offsets from the end of the requested step, not from its start.
void CKSrvCollision::AdvanceRayID()
{
    // When the id runs out, old stamps could equal new ids and hide grounds from a collection, so
    // the stamps are wiped before counting restarts. It restarts at 1 because 0 is the value a
    // wiped mesh carries.
    if (m_ui16CurrentRayId >= c_ui16LastRayId)
    {
        ResetAllMeshRayID();
        m_ui16CurrentRayId = 1;
    }
    else
    {
        ++m_ui16CurrentRayId;
    }
}

// Puts the stamp of the meshes in the loaded sectors back to 0, which matches no id handed out by
// AdvanceRayID. Without a current level the loop does not start.
void CKSrvCollision::ResetAllMeshRayID()
{
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    for (CKSector* pSector = pLevel ? pLevel->GetNextLoadedSectorReverse(nullptr) : nullptr; pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        for (CKMeshKluster* pKluster = pSector->m_pMeshKlusters; pKluster; pKluster = pKluster->m_pNext)
        {
            for (uint16_t i = 0; i < pKluster->m_ui16NbGrounds; ++i)
            {
                if (CGround* pGround = pKluster->m_ppGrounds[i])
                {
                    pGround->m_ui16RayId = 0;
                }
            }
            for (uint16_t i = 0; i < pKluster->m_ui16NbWalls; ++i)
            {
                if (CWall* pWall = pKluster->m_ppWalls[i])
                {
                    pWall->m_ui16RayId = 0;
                }
            }
            // The third list holds mixed objects, so the class is checked before the cast; other
            // kinds have no ray id to clear.
            for (uint16_t i = 0; i < pKluster->m_ui16NbOthers; ++i)
            {
                IKSerializable* pOther = pKluster->m_ppOthers[i];
                if (pOther && pOther->IsKindOfClass(ICollisionMesh::c_uIdent))
                {
                    static_cast<ICollisionMesh*>(pOther)->m_ui16RayId = 0;
                }
            }
        }
    }
}

// ---- Collection ---------------------------------------------------------------------

namespace
{
// The edge count and the loop indices over the records are 8 bits wide, so the maximum must also
// stay at 255 or below, whatever the pad could hold.
static_assert(CKSrvCollision::c_uMaxEdges * sizeof(SExtrapolated_Edge2D_Full_Infos) <= c_uScratchPadSize,
              "the edge records fit the scratch pad");

// A sector's or kluster's box (max corner first) against the query box:
// strict in x and z, and no test on its top.
inline bool MeetsRegion(float const* a_pfBox, CBBox const& a_Box)
{
    // Indices 0 to 2 are the region's maximum and 3 to 5 its minimum. A query box that only
    // touches a side is refused: a region ending at x = 10 does not meet a box starting at x = 10.
    // A body far above the region still passes, since only the region's bottom is compared.
    return a_Box.m_vMax.x > a_pfBox[3] && a_pfBox[0] > a_Box.m_vMin.x && a_Box.m_vMax.z > a_pfBox[5] &&
           a_pfBox[2] > a_Box.m_vMin.z && a_Box.m_vMax.y > a_pfBox[4];
}

// No masks means every ground passes. Otherwise one shared include bit is enough and one shared
// exclude bit is fatal: with include 4 and exclude 2, flags 5 pass and flags 6 do not. An include
// mask of 0 refuses everything.
inline bool PassesMasks(CGround const& a_Ground, CMasksOfGrdTypeForTests const* a_pMasks)
{
    uint32_t const u32Flags = a_Ground.m_ui16Flags;
    return !a_pMasks || ((u32Flags & a_pMasks->m_ui32Include) && !(u32Flags & a_pMasks->m_ui32Exclude));
}
}  // namespace

// Collection for a body without width: the radius is passed as 0 and the flag picks the ground's
// overload that takes no radius.
void CKSrvCollision::FindAllPotentialGroundEdgesForIntersection(CLine const& a_Line, float a_fHeight, bool a_bOneSided,
                                                                CMasksOfGrdTypeForTests const* a_pMasks,
                                                                CBBox const* a_pBox)
{
    CollectEdges(a_Line, a_fHeight, 0.0f, false, a_bOneSided, a_pMasks, a_pBox);
}

// Collection for a round body. The flag, not the radius value, selects the radius records, so a
// radius of 0 still goes through that path.
void CKSrvCollision::FindAllPotentialGroundEdgesForIntersection(CLine const& a_Line, float a_fRadius, float a_fHeight,
                                                                bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks,
                                                                CBBox const* a_pBox)
{
    CollectEdges(a_Line, a_fHeight, a_fRadius, true, a_bOneSided, a_pMasks, a_pBox);
}

// Fills the scratch pad for both overloads. Sectors, klusters and grounds are rejected by box in
// that order, so the per-edge work is reached only by grounds near the query.
void CKSrvCollision::CollectEdges(CLine const& a_Line, float a_fHeight, float a_fRadius, bool a_bRadius,
                                  bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks, CBBox const* a_pBox)
{
    AdvanceRayID();
    // Cleared before the early return, so that a missing pad or level leaves an empty collection
    // rather than the records of an earlier one.
    m_ui8EdgeCount = 0;
    auto* pEdges = static_cast<SExtrapolated_Edge2D_Full_Infos*>(m_pScratchPad);
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    if (!pEdges || !pLevel)
    {
        return;
    }
    CBBox box;
    if (a_pBox)
    {
        // A caller's box replaces the one around the step, but it is still raised by the height
        // and widened by the radius below, so it must be given without them.
        box = *a_pBox;
    }
    else
    {
        box.AddPoint(a_Line.m_vOrigin);
        CVector3 const& o = a_Line.m_vOrigin;
        CVector3 const& d = a_Line.m_vDirection;
        box.AddPoint(o.x + d.x, o.y + d.y, o.z + d.z);
    }
    // Only the top is raised: the line runs at the body's base, and the body reaches a_fHeight
    // above it.
    box.m_vMax.y += a_fHeight;
    if (a_bRadius)
    {
        // The radius widens the box in the ground plane only, as the body is treated as upright
        // with a round footprint.
        box.m_vMin.x -= a_fRadius;
        box.m_vMax.x += a_fRadius;
        box.m_vMin.z -= a_fRadius;
        box.m_vMax.z += a_fRadius;
    }
    uint16_t const u16Ray = m_ui16CurrentRayId;
    for (CKSector* pSector = pLevel->GetNextLoadedSectorReverse(nullptr); pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        if (!MeetsRegion(pSector->m_afBox, box))
        {
            continue;
        }
        for (CKMeshKluster* pKluster = pSector->m_pMeshKlusters; pKluster; pKluster = pKluster->m_pNext)
        {
            if (!MeetsRegion(pKluster->m_oBox, box))
            {
                continue;
            }
            for (uint16_t i = 0; i < pKluster->m_ui16NbActiveGrounds; ++i)
            {
                CGround* pGround = pKluster->m_ppActiveGrounds[i];
                CBBox const& g = pGround->m_oBBox;
                // The stamp comes first, as a ground listed in several klusters would otherwise
                // add its edges again. Touching boxes count as meeting here, unlike in
                // MeetsRegion. In height only the ground's lowered or raised bottom is compared,
                // so a ground far below the body stays a candidate and the height rule decides
                // later.
                if (pGround->m_ui16RayId == u16Ray || box.m_vMax.x < g.m_vMin.x || box.m_vMin.x > g.m_vMax.x ||
                    box.m_vMax.z < g.m_vMin.z || box.m_vMin.z > g.m_vMax.z ||
                    box.m_vMax.y < g.m_vMin.y + pGround->m_fLowerOffset ||
                    !(pGround->m_ui16Flags & ICollisionMesh::c_ui16FlagActive) || !PassesMasks(*pGround, a_pMasks))
                {
                    continue;
                }
                // With the pad full the whole walk stops and the edges gathered so far are kept,
                // so which edges are present then depends on the sector and kluster order.
                if (m_ui8EdgeCount >= c_uMaxEdges)
                {
                    return;
                }
                // Stamped after the tests, so a refused ground is tested again if another kluster
                // lists it; the result is the same.
                pGround->m_ui16RayId = u16Ray;
                if (a_bRadius)
                {
                    pGround->FindAllPotentialEdgesForIntersection(pEdges, m_ui8EdgeCount, a_Line, box, a_fRadius,
                                                                  a_bOneSided);
                }
                else
                {
                    pGround->FindAllPotentialEdgesForIntersection(pEdges, m_ui8EdgeCount, a_Line, box, a_bOneSided);
                }
            }
        }
    }
}

// ---- Crossing -----------------------------------------------------------------------

namespace
{
constexpr float c_fPushBack = 0.002f;  // ends stop this far short of an edge

using SEdge = SExtrapolated_Edge2D_Full_Infos;

// The body's span [e, e + h] against the edge (height g, wall l): gaps and flags bit 0 on acceptance.
inline bool HeightRule(uint8_t a_u8Kind, float a_fG, float a_fL, float a_fE, float a_fH, float& a_rTop, float& a_rBase,
                       uint8_t& a_rFlags)
{
    // Kind 0 has no wall height: it blocks unless it lies above the body's top, even when the body
    // is far over it. With g = 1, e = 3 and h = 2 it is accepted with a base gap of 2. The top gap
    // is not written and bit 0 is cleared, which tells the caller so.
    if (a_u8Kind == 0)
    {
        if (a_fG > a_fE + a_fH)
        {
            return false;
        }
        a_rBase = a_fE - a_fG;
        a_rFlags = static_cast<uint8_t>(a_rFlags & ~1u);
        return true;
    }
    float const fM = a_fG + a_fL;
    // A negative wall height hangs down from the edge, so g is the top and g + l the bottom. With
    // g = 10, l = -4, e = 8 and h = 2 the wall spans 6 to 10, the body 8 to 10, and both gaps are
    // 2.
    if (a_fL < 0.0f)
    {
        if (!(a_fE <= a_fG && a_fE + a_fH >= fM))
        {
            return false;
        }
        a_rTop = a_fG - a_fE;
        a_rBase = a_fE - fM;
    }
    else
    {
        // A wall rising from the edge spans g to g + l. Touching spans count as overlap in both
        // wall cases, and a refusal leaves the gaps and flags as they were, which the search loops
        // rely on to keep the values of their best edge.
        if (!(a_fG <= a_fE + a_fH && a_fE <= fM))
        {
            return false;
        }
        a_rTop = fM - a_fE;
        a_rBase = a_fE - a_fG;
    }
    a_rFlags = static_cast<uint8_t>(a_rFlags | 1u);
    return true;
}

// Applies the height rule at fraction u of the edge, blending the heights at both ends: from 0 at
// the start to 4 at the end, u = 0.25 gives 1.
inline bool HeightRuleAt(SEdge const& a_r, float a_fU, float a_fE, float a_fH, float& a_rTop, float& a_rBase,
                         uint8_t& a_rFlags)
{
    float const fG = a_r.m_fStartHeight * (1.0f - a_fU) + a_r.m_fEndHeight * a_fU;
    float const fL = a_r.m_ui8Kind ? a_r.m_fStartWallHeight * (1.0f - a_fU) + a_r.m_fEndWallHeight * a_fU : 0.0f;
    return HeightRule(a_r.m_ui8Kind, fG, fL, a_fE, a_fH, a_rTop, a_rBase, a_rFlags);
}

inline CLine2D EdgeLine(SEdge const& a_r)
{
    return {{a_r.m_fOriginX, a_r.m_fOriginZ}, {a_r.m_fDx, a_r.m_fDz}};
}

// Drops the height, so crossings are solved in the x and z plane and the body's height is
// recovered afterwards from the parameter t.
inline CLine2D Motion(CLine const& a_Line)
{
    return {{a_Line.m_vOrigin.x, a_Line.m_vOrigin.z}, {a_Line.m_vDirection.x, a_Line.m_vDirection.z}};
}

// A 2D direction made unit; a null one is left null.
inline CVector2 Unit(float a_fX, float a_fZ)
{
    float const fLength = std::sqrt(a_fX * a_fX + a_fZ * a_fZ);
    return fLength > 0.0f ? CVector2{a_fX / fLength, a_fZ / fLength} : CVector2{0.0f, 0.0f};
}

enum EContact
{
    eNoContact,
    eEdgeContact,
    eEndContact,
    eStartContact,
};

// One record of the radius collection against a motion: the moved line,
// else the end circle, else the start circle. A hit whose height test fails
// ends the record. a_fHeightAt(t) is the body's height at t.
template <class THeight>
EContact RadiusContact(SEdge const& a_r, CLine2D const& a_Motion, float a_fRadius, float a_fH, float& a_rBest,
                       float& a_rU, THeight a_fHeightAt, float& a_rTop, float& a_rBase, uint8_t& a_rFlags)
{
    float t = 0.0f, u = 0.0f, t2 = 0.0f;
    // A crossing that is no nearer than the best so far does not end the record: the end circles
    // are still tried. Best, u, gaps and flags change only on an accepted contact, so one set of
    // variables can be passed through a whole loop.
    if (a_Motion.FindLineIntersection(EdgeLine(a_r), t, u) && t < a_rBest)
    {
        if (!HeightRuleAt(a_r, u, a_fHeightAt(t), a_fH, a_rTop, a_rBase, a_rFlags))
        {
            return eNoContact;
        }
        a_rBest = t;
        a_rU = u;
        return eEdgeContact;
    }
    // The circles round off the corners, where the moved line stops short of the body's reach. The
    // end is tried before the start, and the first one accepted is returned even if the other
    // would be hit earlier.
    for (EContact eWhich : {eEndContact, eStartContact})
    {
        bool const bEnd = eWhich == eEndContact;
        CVector2 const vCentre = bEnd ? CVector2{a_r.m_fEndX, a_r.m_fEndZ} : CVector2{a_r.m_fStartX, a_r.m_fStartZ};
        // Just the first of the two parameters is used, as the entry into the circle; t2 is there
        // to satisfy the call.
        if (a_Motion.FindCircleIntersections(vCentre, a_fRadius, t, t2) > 0 && t < a_rBest)
        {
            float const fG = bEnd ? a_r.m_fEndHeight : a_r.m_fStartHeight;
            float const fL = bEnd ? a_r.m_fEndWallHeight : a_r.m_fStartWallHeight;
            if (!HeightRule(a_r.m_ui8Kind, fG, fL, a_fHeightAt(t), a_fH, a_rTop, a_rBase, a_rFlags))
            {
                return eNoContact;
            }
            a_rBest = t;
            a_rU = bEnd ? 1.0f : 0.0f;
            return eWhich;
        }
    }
    return eNoContact;
}

// Meant for the two corner contacts: anything other than the end gives the start, so callers must
// sort out edge contacts first.
inline CVector2 ContactPoint(SEdge const& a_r, EContact a_eContact)
{
    return a_eContact == eEndContact ? CVector2{a_r.m_fEndX, a_r.m_fEndZ} : CVector2{a_r.m_fStartX, a_r.m_fStartZ};
}

void FillCrossing(SEdge const& a_r, CGroundEdgeDatasOut& a_rOut)
{
    a_rOut.m_vEdgeStart = {a_r.m_fOriginX, a_r.m_fStartHeight, a_r.m_fOriginZ};
    a_rOut.m_vEdgeVector = {a_r.m_fDx, a_r.m_fEndHeight - a_r.m_fStartHeight, a_r.m_fDz};
    // The normal is the edge direction turned a quarter: an edge along +x, (1, 0), gives (0, -1),
    // so it depends on which way the edge runs. A null edge gives a null normal.
    CVector2 const n = Unit(a_r.m_fDz, -a_r.m_fDx);
    a_rOut.m_vEdgeNormal = {n.x, 0.0f, n.y};
}
}  // namespace

// Nearest crossing for a body without width. If edges were collected but none is accepted, the
// result's t is left at 2, so the return value must be checked before reading it.
bool CKSrvCollision::FindBestIntersectionWithGroundEdges(CLine const& a_Line, float a_fHeight, CGroundEdgeDatasOut& a_rOut,
                                                         bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks,
                                                         bool a_bCollect)
{
    CVector3 const& o = a_Line.m_vOrigin;
    CVector3 const& d = a_Line.m_vDirection;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
    {
        return false;
    }
    // Without a fresh collection the one-sided flag and the masks have no effect, as they act
    // while edges are gathered.
    if (a_bCollect)
    {
        FindAllPotentialGroundEdgesForIntersection(a_Line, a_fHeight, a_bOneSided, a_pMasks, nullptr);
    }
    auto const* pEdges = static_cast<SEdge const*>(m_pScratchPad);
    if (!m_ui8EdgeCount || !pEdges)
    {
        return false;
    }
    // The step ends at t = 1, so 2 lies beyond it and the first accepted crossing replaces it.
    a_rOut.m_fT = 2.0f;
    CLine2D const motion = Motion(a_Line);
    SEdge const* pBest = nullptr;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        SEdge const& r = pEdges[i];
        float t = 0.0f, u = 0.0f;
        // The height rule must stay last in this condition: it writes the gaps and flags, and
        // running it for a farther crossing would overwrite those of the best edge.
        if (motion.FindLineIntersection(EdgeLine(r), t, u) && t < a_rOut.m_fT &&
            HeightRuleAt(r, u, o.y + d.y * t, a_fHeight, a_rOut.m_fTopGap, a_rOut.m_fBaseGap, a_rOut.m_ui8Flags))
        {
            a_rOut.m_ui8Flags = static_cast<uint8_t>(a_rOut.m_ui8Flags & ~CGroundEdgeDatasOut::c_u8FlagEndPoint);
            a_rOut.m_fT = t;
            a_rOut.m_fU = u;
            pBest = &r;
        }
    }
    if (!pBest)
    {
        return false;
    }
    FillCrossing(*pBest, a_rOut);
    return true;
}

// The same search for a round body, which may touch an edge along its length or at one of its
// ends; the kind of contact is remembered because it decides the normal.
bool CKSrvCollision::FindBestIntersectionWithGroundEdges(CLine const& a_Line, float a_fRadius, float a_fHeight,
                                                         CGroundEdgeDatasOut& a_rOut, bool a_bOneSided,
                                                         CMasksOfGrdTypeForTests const* a_pMasks, bool a_bCollect)
{
    CVector3 const& o = a_Line.m_vOrigin;
    CVector3 const& d = a_Line.m_vDirection;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
    {
        return false;
    }
    if (a_bCollect)
    {
        FindAllPotentialGroundEdgesForIntersection(a_Line, a_fRadius, a_fHeight, a_bOneSided, a_pMasks, nullptr);
    }
    auto const* pEdges = static_cast<SEdge const*>(m_pScratchPad);
    if (!m_ui8EdgeCount || !pEdges)
    {
        return false;
    }
    a_rOut.m_fT = 2.0f;
    CLine2D const motion = Motion(a_Line);
    auto heightAt = [&o, &d](float a_fT) { return o.y + d.y * a_fT; };
    SEdge const* pBest = nullptr;
    EContact eBest = eNoContact;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        EContact const e = RadiusContact(pEdges[i], motion, a_fRadius, a_fHeight, a_rOut.m_fT, a_rOut.m_fU, heightAt,
                                         a_rOut.m_fTopGap, a_rOut.m_fBaseGap, a_rOut.m_ui8Flags);
        if (e != eNoContact)
        {
            pBest = &pEdges[i];
            eBest = e;
        }
    }
    if (!pBest)
    {
        return false;
    }
    FillCrossing(*pBest, a_rOut);
    if (eBest == eEdgeContact)
    {
        a_rOut.m_ui8Flags = static_cast<uint8_t>(a_rOut.m_ui8Flags & ~CGroundEdgeDatasOut::c_u8FlagEndPoint);
    }
    else
    {
        // At a corner the normal runs from the corner to the body's centre at contact. A centre 3
        // in x and 4 in z away gives (0.6, 0.8). It replaces the edge normal that FillCrossing has
        // just written.
        CVector2 const c = ContactPoint(*pBest, eBest);
        CVector2 const n = Unit(o.x + d.x * a_rOut.m_fT - c.x, o.z + d.z * a_rOut.m_fT - c.y);
        a_rOut.m_vEdgeNormal = {n.x, 0.0f, n.y};
        a_rOut.m_ui8Flags = static_cast<uint8_t>(a_rOut.m_ui8Flags | CGroundEdgeDatasOut::c_u8FlagEndPoint);
    }
    return true;
}

// ---- Sliding ------------------------------------------------------------------------

namespace
{
// The slides' collection box: the step's end and the two points beside its origin.
CBBox SlideBox(CLine const& a_Line)
{
    CVector3 const& o = a_Line.m_vOrigin;
    CVector3 const& d = a_Line.m_vDirection;
    CBBox box;
    box.m_vMin.x = std::min(std::min(o.x + d.z, o.x - d.z), o.x + d.x);
    box.m_vMax.x = std::max(std::max(o.x + d.z, o.x - d.z), o.x + d.x);
    box.m_vMin.z = std::min(std::min(o.z - d.x, o.z + d.x), o.z + d.z);
    box.m_vMax.z = std::max(std::max(o.z - d.x, o.z + d.x), o.z + d.z);
    box.m_vMin.y = std::min(o.y, o.y + d.y);
    box.m_vMax.y = std::max(o.y, o.y + d.y);
    return box;
}

inline void ClearFlag(uint8_t& a_rFlags, uint8_t a_u8Bit)
{
    a_rFlags = static_cast<uint8_t>(a_rFlags & ~a_u8Bit);
}

inline void SetFlag(uint8_t& a_rFlags, uint8_t a_u8Bit)
{
    a_rFlags = static_cast<uint8_t>(a_rFlags | a_u8Bit);
}

// The result that stops the step 0.002 before the crossing at t (or cancels it).
CSlideGroundEdgeDatasOut StopResult(CSlideGroundEdgeDatasOut const& a_Out, CVector3 const& a_vD, float a_fT)
{
    CSlideGroundEdgeDatasOut stop = a_Out;
    float const fLength = std::sqrt(a_vD.x * a_vD.x + a_vD.z * a_vD.z);
    // Also guards the division: a step with no x or z length fails this test and is cancelled.
    if (a_fT * fLength > c_fPushBack)
    {
        // The correction is measured back from the step's end. For length 10 and t = 0.5 the
        // factor is (5 - 10 - 0.002) / 10 = -0.5002, which leaves the body 4.998 from its start.
        float const fBack = (a_fT * fLength - fLength - c_fPushBack) / fLength;
        stop.m_vCorrection = {a_vD.x * fBack, 0.0f, a_vD.z * fBack};
    }
    else
    {
        stop.m_vCorrection = {-a_vD.x, 0.0f, -a_vD.z};
    }
    SetFlag(stop.m_ui8Flags, CSlideGroundEdgeDatasOut::c_u8FlagValid);
    return stop;
}

inline float Dot2(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return a_vA.x * a_vB.x + a_vA.z * a_vB.z;
}
}  // namespace

// Moves a body without width along the first edge it meets, up to a second one if that is in the
// way. It returns 0 when the step needs no correction and 2 when a_rOut holds one; a_pSecond, if
// given, receives the plain stop at the first edge. Fields other than the valid flag may have been
// touched even when 0 is returned.
int CKSrvCollision::SlideOnGroundEdges(CLine const& a_Line, float a_fHeight, CSlideGroundEdgeDatasOut& a_rOut,
                                       CSlideGroundEdgeDatasOut* a_pSecond, CMasksOfGrdTypeForTests const* a_pMasks,
                                       bool a_bCollect)
{
    using Out = CSlideGroundEdgeDatasOut;
    CVector3 const& o = a_Line.m_vOrigin;
    CVector3 const& d = a_Line.m_vDirection;
    if (a_pSecond)
    {
        ClearFlag(a_pSecond->m_ui8Flags, Out::c_u8FlagValid);
    }
    if (a_bCollect)
    {
        CBBox const box = SlideBox(a_Line);
        FindAllPotentialGroundEdgesForIntersection(a_Line, a_fHeight, false, a_pMasks, &box);
    }
    auto* pEdges = static_cast<SEdge*>(m_pScratchPad);
    if (!m_ui8EdgeCount || !pEdges || (d.x == 0.0f && d.z == 0.0f))
    {
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return 0;
    }
    CLine2D const motion = Motion(a_Line);
    float fBest = 2.0f;
    int iFirst = -1;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        SEdge& r = pEdges[i];
        float const fLength = std::sqrt(r.m_fDx * r.m_fDx + r.m_fDz * r.m_fDz);
        if (fLength == 0.0f)
        {
            continue;  // a degenerate edge has no normal to slide along
        }
        // The normals are written back into the pad, because the second search below reads them
        // from the records.
        r.m_fNormalX = r.m_fDz / fLength;
        r.m_fNormalZ = -r.m_fDx / fLength;
        // Positive when the start lies on the side the normal points away from. Such edges are
        // ignored, so an edge blocks from its front and lets a body leave from behind.
        if ((r.m_fOriginX - o.x) * r.m_fNormalX + (r.m_fOriginZ - o.z) * r.m_fNormalZ > 0.0f)
        {
            continue;  // the step starts behind it
        }
        float t = 0.0f, u = 0.0f;
        if (motion.FindLineIntersection(EdgeLine(r), t, u) && t < fBest &&
            HeightRuleAt(r, u, o.y + d.y * t, a_fHeight, a_rOut.m_fTopGap, a_rOut.m_fBaseGap, a_rOut.m_ui8Flags))
        {
            a_rOut.m_fContactHeight = o.y + d.y * t;
            fBest = t;
            iFirst = i;
        }
    }
    if (iFirst < 0)
    {
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return 0;
    }
    SEdge const& first = pEdges[iFirst];
    float const fT = fBest;
    // How far the step's end must be pushed along the normal to lie 0.002 in front of the edge.
    // With a movement of -10 along the normal and t = 0.6 this is -10 * -0.4 + 0.002 = 4.002. A
    // negative value means the step already leads away from the edge.
    float const fP = (first.m_fNormalX * d.x + first.m_fNormalZ * d.z) * (fT - 1.0f) + c_fPushBack;
    if (fP < 0.0f)
    {
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return 0;
    }
    a_rOut.m_vNormal = {first.m_fNormalX, 0.0f, first.m_fNormalZ};
    // Taken before the second search, which overwrites the normal, gaps and contact height in
    // a_rOut; this copy keeps those of the first edge.
    Out const stop = StopResult(a_rOut, d, fT);
    if (a_pSecond)
    {
        *a_pSecond = stop;
    }
    CVector2 const vEnd{o.x + d.x, o.z + d.z};
    CVector2 const vP0{vEnd.x + stop.m_vCorrection.x, vEnd.y + stop.m_vCorrection.z};
    CVector2 const vQ{vEnd.x + fP * first.m_fNormalX, vEnd.y + fP * first.m_fNormalZ};
    // The slide runs from the stopped position to the pushed-out end, both 0.002 off the first
    // edge, so it runs along that edge.
    CLine2D const slide{vP0, {vQ.x - vP0.x, vQ.y - vP0.y}};
    float fS = 2.0f;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        SEdge const& r = pEdges[i];
        float s = 0.0f, u = 0.0f;
        // The first edge is left out because the slide starts right beside it, and null edges
        // because the first loop gave them no normal. The height rule comes last again, so that
        // refused or farther edges leave the result alone.
        if (i == iFirst || (r.m_fDx == 0.0f && r.m_fDz == 0.0f) || !slide.FindLineIntersection(EdgeLine(r), s, u) ||
            s >= fS || !HeightRuleAt(r, u, o.y + d.y * s, a_fHeight, a_rOut.m_fTopGap, a_rOut.m_fBaseGap, a_rOut.m_ui8Flags))
        {
            continue;
        }
        a_rOut.m_fContactHeight = o.y + d.y * s;
        a_rOut.m_vNormal = {r.m_fNormalX, 0.0f, r.m_fNormalZ};
        fS = s;
    }
    if (fS < 2.0f)
    {
        CVector2 const v{fS * slide.m_vDirection.x, fS * slide.m_vDirection.y};
        float const fV = std::sqrt(v.x * v.x + v.y * v.y);
        if (fV > c_fPushBack)
        {
            float const fK = (fV - c_fPushBack) / fV;
            // Stops 0.002 short of the second edge along the slide, then expresses that position
            // relative to the step's end.
            a_rOut.m_vCorrection = {vP0.x + v.x * fK - vEnd.x, 0.0f, vP0.y + v.y * fK - vEnd.y};
        }
        else
        {
            // There is no room to move along the first edge, so the body stays at the stop in
            // front of it, with the first edge's normal and gaps.
            a_rOut = stop;
        }
        SetFlag(a_rOut.m_ui8Flags, Out::c_u8FlagSecondEdge | Out::c_u8FlagValid);
        return 2;
    }
    a_rOut.m_vCorrection = {fP * first.m_fNormalX, 0.0f, fP * first.m_fNormalZ};
    ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagSecondEdge);
    SetFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
    return 2;
}

// Looks for the deepest edge band that holds the point and gives the push that takes it out. It
// relies on the normals stored in the records. The valid flag is cleared on failure, so a caller
// that still has a result of its own must set the flag again; normal, gaps and correction then
// stay untouched.
bool CKSrvCollision::IsInsideEdgeSpace(CVector3 const& a_vPoint, float a_fRadius, float a_fHeight,
                                       CSlideGroundEdgeDatasOut& a_rOut) const
{
    using Out = CSlideGroundEdgeDatasOut;
    ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagSecondEdge);
    auto const* pEdges = static_cast<SEdge const*>(m_pScratchPad);
    if (!m_ui8EdgeCount || !pEdges)
    {
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return false;
    }
    CVector3 const& q = a_vPoint;
    float fBest = std::numeric_limits<float>::lowest();
    bool bFound = false, bOnSegment = false;
    float const fR2 = a_fRadius * a_fRadius;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        SEdge const& r = pEdges[i];
        // Distance from the point to the record's line along the normal, which is the depth inside
        // the band. From 0 to the radius is inside; negative means the point is already in front
        // of the line.
        float const fK = (r.m_fOriginX - q.x) * r.m_fNormalX + (r.m_fOriginZ - q.z) * r.m_fNormalZ;
        // Once a hit along an edge's length is found, only a deeper one can replace it. Until then
        // a corner hit does not hinder it: an edge at depth 0.1 replaces a corner at depth 0.4.
        if (!(fK >= 0.0f && fK <= a_fRadius) || (bOnSegment && !(fK > fBest)))
        {
            continue;
        }
        float const fLength2 = r.m_fDx * r.m_fDx + r.m_fDz * r.m_fDz;
        // The point is first pushed onto the line and then measured as a fraction of the edge's
        // length. A null edge gets -1, which fails the range test and leaves just its ends to be
        // tried.
        float const fU = fLength2 > 0.0f ? ((q.x + fK * r.m_fNormalX - r.m_fOriginX) * r.m_fDx +
                                            (q.z + fK * r.m_fNormalZ - r.m_fOriginZ) * r.m_fDz) /
                                               fLength2
                                         : -1.0f;
        if (fU >= 0.0f && fU <= 1.0f &&
            HeightRuleAt(r, fU, q.y, a_fHeight, a_rOut.m_fTopGap, a_rOut.m_fBaseGap, a_rOut.m_ui8Flags))
        {
            a_rOut.m_vNormal = {r.m_fNormalX, 0.0f, r.m_fNormalZ};
            // A depth of 0.2 gives a push of 0.202, so the point ends clear of the line and not on
            // it, where it would count as inside again.
            a_rOut.m_vCorrection = {(fK + c_fPushBack) * r.m_fNormalX, 0.0f, (fK + c_fPushBack) * r.m_fNormalZ};
            a_rOut.m_fContactHeight = q.y;
            bFound = bOnSegment = true;
            fBest = fK;
            continue;
        }
        if (bOnSegment)
        {
            continue;
        }
        float const fEndX = q.x - r.m_fEndX, fEndZ = q.z - r.m_fEndZ;
        float const fStartX = q.x - r.m_fStartX, fStartZ = q.z - r.m_fStartZ;
        float const fEnd2 = fEndX * fEndX + fEndZ * fEndZ, fStart2 = fStartX * fStartX + fStartZ * fStartZ;
        bool bEnd = false;
        // Picks the nearer end within the radius; at equal distance the end wins over the start.
        // Squared distances are compared, so the root is taken for the chosen one alone.
        if (fEnd2 <= fR2)
        {
            bEnd = !(fStart2 <= fR2 && fStart2 < fEnd2);
        }
        else if (!(fStart2 <= fR2))
        {
            continue;
        }
        float const fDistance2 = bEnd ? fEnd2 : fStart2;
        // The depth into a corner's circle: radius 0.5 at a distance of 0.3 gives 0.2. It must
        // beat the best depth before the height rule runs, as that writes into the result.
        float const fDepth = a_fRadius - std::sqrt(fDistance2);
        float const fG = bEnd ? r.m_fEndHeight : r.m_fStartHeight;
        float const fL = bEnd ? r.m_fEndWallHeight : r.m_fStartWallHeight;
        if (!(fDepth > fBest) || !HeightRule(r.m_ui8Kind, fG, fL, q.y, a_fHeight, a_rOut.m_fTopGap, a_rOut.m_fBaseGap,
                                             a_rOut.m_ui8Flags))
        {
            continue;
        }
        // Standing on the end point itself: out along the edge's normal.
        CVector2 n = bEnd ? Unit(fEndX, fEndZ) : Unit(fStartX, fStartZ);
        if (n.x == 0.0f && n.y == 0.0f)
        {
            n = {r.m_fNormalX, r.m_fNormalZ};
        }
        a_rOut.m_vNormal = {n.x, 0.0f, n.y};
        a_rOut.m_vCorrection = {(fDepth + c_fPushBack) * n.x, 0.0f, (fDepth + c_fPushBack) * n.y};
        a_rOut.m_fContactHeight = q.y;
        bFound = true;
        fBest = fDepth;
    }
    if (bFound)
    {
        SetFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
    }
    else
    {
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
    }
    return bFound;
}

// Push-out for a body standing still. The collection box is then the point widened by the radius
// and raised by the height.
bool CKSrvCollision::FindInsideEdgeSpace(CVector3 const& a_vPoint, float a_fRadius, float a_fHeight,
                                         CSlideGroundEdgeDatasOut& a_rOut, CMasksOfGrdTypeForTests const* a_pMasks,
                                         bool a_bCollect)
{
    if (a_bCollect)
    {
        CLine line;
        line.m_vOrigin = a_vPoint;  // a null direction: the edges around the point
        FindAllPotentialGroundEdgesForIntersection(line, a_fRadius, a_fHeight, false, a_pMasks, nullptr);
    }
    if (!m_ui8EdgeCount)
    {
        ClearFlag(a_rOut.m_ui8Flags, CSlideGroundEdgeDatasOut::c_u8FlagValid);
        return false;
    }
    return IsInsideEdgeSpace(a_vPoint, a_fRadius, a_fHeight, a_rOut);
}

// Slide for a round body. It returns 0 when the step needs no correction, 2 for a stop or slide
// against edges met on the way, and 3 when the result comes from pushing a position out of an edge
// band. The positions it proposes after a slide are checked against the bands too, since sliding
// along one edge can end inside another.
int CKSrvCollision::SlideOnGroundEdges(CLine const& a_Line, float a_fRadius, float a_fHeight,
                                       CSlideGroundEdgeDatasOut& a_rOut, CSlideGroundEdgeDatasOut* a_pSecond,
                                       CMasksOfGrdTypeForTests const* a_pMasks, bool a_bCollect)
{
    using Out = CSlideGroundEdgeDatasOut;
    CVector3 const& o = a_Line.m_vOrigin;
    CVector3 const& d = a_Line.m_vDirection;
    CVector3 const vEnd3{o.x + d.x, o.y + d.y, o.z + d.z};
    if (a_pSecond)
    {
        ClearFlag(a_pSecond->m_ui8Flags, Out::c_u8FlagValid);
    }
    if (a_bCollect)
    {
        CBBox const box = SlideBox(a_Line);
        FindAllPotentialGroundEdgesForIntersection(a_Line, a_fRadius, a_fHeight, false, a_pMasks, &box);
    }
    auto const* pEdges = static_cast<SEdge const*>(m_pScratchPad);
    if (!m_ui8EdgeCount || !pEdges)
    {
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return 0;
    }
    // Standing in a band and stepping further in: back to the pushed-out start.
    auto startInside = [&]() {
        // The push counts only if it opposes the step; a body that is inside a band but walking
        // out of it is let go on.
        if (IsInsideEdgeSpace(o, a_fRadius, a_fHeight, a_rOut) && Dot2(a_rOut.m_vCorrection, d) < 0.0f)
        {
            // The push was measured from the start. Subtracting the step makes it relative to the
            // step's end, so that adding it there lands on the start plus the push.
            a_rOut.m_vCorrection.x -= d.x;
            a_rOut.m_vCorrection.z -= d.z;
            if (a_pSecond)
            {
                *a_pSecond = a_rOut;
            }
            return true;
        }
        return false;
    };
    // Used when no edge stops the step on its way: the end may still lie in a band. Its push is
    // already relative to the end and needs no conversion.
    auto endTest = [&]() {
        if (IsInsideEdgeSpace(vEnd3, a_fRadius, a_fHeight, a_rOut))
        {
            if (a_pSecond)
            {
                *a_pSecond = a_rOut;
            }
            return 3;
        }
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return 0;
    };
    if (startInside())
    {
        return 3;
    }
    // Without movement in the plane there is nothing to cross, and only the standing position can
    // be corrected.
    if (d.x == 0.0f && d.z == 0.0f)
    {
        return endTest();
    }
    CLine2D const motion = Motion(a_Line);
    auto stepHeight = [&o, &d](float a_fT) { return o.y + d.y * a_fT; };
    float fT = 2.0f, fU = 0.0f;
    int iFirst = -1;
    EContact eFirst = eNoContact;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        SEdge const& r = pEdges[i];
        // Measured from the edge's start point, not from the origin of the moved line, so a body
        // already inside the band but in front of the edge itself is still stopped by it.
        if ((r.m_fStartX - o.x) * r.m_fNormalX + (r.m_fStartZ - o.z) * r.m_fNormalZ > 0.0f)
        {
            continue;  // the step starts behind it
        }
        EContact const e = RadiusContact(r, motion, a_fRadius, a_fHeight, fT, fU, stepHeight, a_rOut.m_fTopGap,
                                         a_rOut.m_fBaseGap, a_rOut.m_ui8Flags);
        if (e != eNoContact)
        {
            // RadiusContact has just stored the new best in fT, so this is the height at the
            // accepted contact.
            a_rOut.m_fContactHeight = stepHeight(fT);
            iFirst = i;
            eFirst = e;
        }
    }
    if (iFirst < 0)
    {
        return endTest();
    }
    SEdge const& first = pEdges[iFirst];
    CVector2 n{first.m_fNormalX, first.m_fNormalZ};
    if (eFirst != eEdgeContact)
    {
        CVector2 const c = ContactPoint(first, eFirst);
        // At a corner the body slides along the tangent of the circle, so the normal points from
        // the corner to the centre at contact.
        n = Unit(o.x + d.x * fT - c.x, o.z + d.z * fT - c.y);
        a_rOut.m_vNormal = {n.x, 0.0f, n.y};
    }
    float const fP = (n.x * d.x + n.y * d.z) * (fT - 1.0f) + c_fPushBack;
    // The contact is with an edge or corner the step is leaving, so there is nothing to slide on
    // and the standing tests decide.
    if (fP < 0.0f)
    {
        return startInside() ? 3 : endTest();
    }
    if (eFirst == eEdgeContact)
    {
        a_rOut.m_vNormal = {n.x, 0.0f, n.y};
    }
    CVector2 const vEnd{vEnd3.x, vEnd3.z};
    CVector2 const vS{fP * n.x, fP * n.y};
    Out const stop = StopResult(a_rOut, d, fT);
    if (a_pSecond)
    {
        *a_pSecond = stop;
    }
    CVector2 const vP0{vEnd.x + stop.m_vCorrection.x, vEnd.y + stop.m_vCorrection.z};
    CLine2D const slide{vP0, {vEnd.x + vS.x - vP0.x, vEnd.y + vS.y - vP0.y}};
    float const fC = stepHeight(fT);
    // The slide starts at the contact height and ends at the height of the step's end: from 1 to
    // 3, half way along gives 2.
    auto slideHeight = [fC, &vEnd3](float a_fS) { return fC + (vEnd3.y - fC) * a_fS; };
    float fS = 2.0f, fSecondU = 0.0f;
    for (uint8_t i = 0; i < m_ui8EdgeCount; ++i)
    {
        if (i == iFirst)
        {
            continue;
        }
        SEdge const& r = pEdges[i];
        // Edges are not filtered by side here, as the direction of the slide differs from that of
        // the step. fS shrinks with each accepted contact, so the last one accepted is the
        // nearest.
        EContact const e = RadiusContact(r, slide, a_fRadius, a_fHeight, fS, fSecondU, slideHeight, a_rOut.m_fTopGap,
                                         a_rOut.m_fBaseGap, a_rOut.m_ui8Flags);
        if (e == eNoContact)
        {
            continue;
        }
        a_rOut.m_fContactHeight = slideHeight(fS);
        CVector2 m{r.m_fNormalX, r.m_fNormalZ};
        if (e != eEdgeContact)
        {
            CVector2 const c = ContactPoint(r, e);
            m = Unit(vP0.x + slide.m_vDirection.x * fS - c.x, vP0.y + slide.m_vDirection.y * fS - c.y);
        }
        a_rOut.m_vNormal = {m.x, 0.0f, m.y};
    }
    if (fS >= 2.0f)
    {
        // Nothing blocks the slide, so its far end is tried as the final position.
        CVector3 const vTarget{vEnd3.x + vS.x, vEnd3.y, vEnd3.z + vS.y};
        if (IsInsideEdgeSpace(vTarget, a_fRadius, a_fHeight, a_rOut))
        {
            // The push is relative to the target, which itself lies vS away from the step's end,
            // so both are added.
            a_rOut.m_vCorrection.x += vS.x;
            a_rOut.m_vCorrection.z += vS.y;
            return 3;
        }
        a_rOut.m_vCorrection = {vS.x, 0.0f, vS.y};
        ClearFlag(a_rOut.m_ui8Flags, Out::c_u8FlagSecondEdge);
        // The failed check above has cleared the valid flag, so it has to be set again for the
        // plain slide.
        SetFlag(a_rOut.m_ui8Flags, Out::c_u8FlagValid);
        return 2;
    }
    CVector2 const v{fS * slide.m_vDirection.x, fS * slide.m_vDirection.y};
    float const fV = std::sqrt(v.x * v.x + v.y * v.y);
    if (fV > c_fPushBack)
    {
        float const fK = (fV - c_fPushBack) / fV;
        // The position 0.002 before the second contact, at the height of the step's end. It is
        // checked against the bands before it is accepted.
        CVector3 const vP{vP0.x + v.x * fK, vEnd3.y, vP0.y + v.y * fK};
        if (IsInsideEdgeSpace(vP, a_fRadius, a_fHeight, a_rOut))
        {
            // Adds the offset from the step's end to this position, as the push was measured from
            // the position itself.
            a_rOut.m_vCorrection.x += vP.x - vEnd3.x;
            a_rOut.m_vCorrection.z += vP.z - vEnd3.z;
            return 3;
        }
        a_rOut.m_vCorrection = {vP.x - vEnd3.x, 0.0f, vP.z - vEnd3.z};
        SetFlag(a_rOut.m_ui8Flags, Out::c_u8FlagSecondEdge | Out::c_u8FlagValid);
        return 2;
    }
    // The second contact lies within 0.002 of the stop, so the slide is dropped. The start is then
    // checked, and a push found there is turned into an offset from the step's end by subtracting
    // the step.
    a_rOut = stop;
    if (IsInsideEdgeSpace(o, a_fRadius, a_fHeight, a_rOut))
    {
        a_rOut.m_vCorrection.x -= d.x;
        a_rOut.m_vCorrection.z -= d.z;
        return 3;
    }
    // Set again because the failed check cleared the valid flag of the copied stop.
    SetFlag(a_rOut.m_ui8Flags, Out::c_u8FlagSecondEdge | Out::c_u8FlagValid);
    return 2;
}
