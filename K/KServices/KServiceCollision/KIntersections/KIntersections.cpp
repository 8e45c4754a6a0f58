// The intersection tests. Every test rejects on per-axis interval checks
// before any square root; roots are taken only for a contact or for the
// quadratic of the sphere forecast. Nothing is written before a test knows it
// has a contact.
#include "K/KServices/KServiceCollision/KIntersections/KIntersections.h"
#include "SceneLib/src/LwFrame.h"

#include <cfloat>
#include <cmath>

#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

// Decides whether two bounding volumes overlap where they stand, or meet while moving through the
// frame, and writes the result into the contact set passed in. The public tests are thin: each
// picks centres, moves and box axes for its two kinds and hands them to a shared routine in the
// unnamed namespace, or runs the reversed test through Swapped. Volumes are cast to their concrete
// kind without a check, so the argument order must fit the test, which the table indexed by both
// kinds takes care of. Contacts differ in what they can tell, so a caller reads the mask first and
// then just the fields it names.
CContactSet* g_aContactSet = nullptr;

namespace
{
// Slack for rounding, used in two ways: a contact time may lie this far before the frame's start,
// and BoxesForecast takes faces with a gap this small as touching.
constexpr float c_fEpsilon = 1e-6f;
// The latest time the sphere forecasts accept: the frame's end plus the same slack, so that a
// contact right at the end is not lost to rounding. BoxesForecast cuts off at exactly 1.
constexpr float c_fLastTime = 1.000001f;

inline CVector3 Sub(CVector3 const& a_a, CVector3 const& a_b)
{
    return CVector3(a_a.x - a_b.x, a_a.y - a_b.y, a_a.z - a_b.z);
}
inline CVector3 Add(CVector3 const& a_a, CVector3 const& a_b)
{
    return CVector3(a_a.x + a_b.x, a_a.y + a_b.y, a_a.z + a_b.z);
}
inline CVector3 Scale(CVector3 const& a_v, float a_f)
{
    return CVector3(a_v.x * a_f, a_v.y * a_f, a_v.z * a_f);
}
inline float Dot(CVector3 const& a_a, CVector3 const& a_b)
{
    return a_a.x * a_b.x + a_a.y * a_b.y + a_a.z * a_b.z;
}
inline float Axis(CVector3 const& a_v, int a_i)
{
    // Any index other than 0 or 1 reads z, so callers keep a_i within 0 to 2.
    return a_i == 0 ? a_v.x : a_i == 1 ? a_v.y : a_v.z;
}
inline CVector3 UnitAxis(int a_i, float a_fSign)
{
    return CVector3(a_i == 0 ? a_fSign : 0.0f, a_i == 1 ? a_fSign : 0.0f, a_i == 2 ? a_fSign : 0.0f);
}

inline CVector3 Centre(IKBoundingVolume const* a_pBV)
{
    // With a frame attached the position comes straight from the frame's world matrix; a volume
    // without one falls back to its own WorldMatrix().
    return a_pBV->m_pFrame ? CVector3(a_pBV->m_pFrame->worldMatrix.pos) : CVector3(a_pBV->WorldMatrix().pos);
}

inline void SetMask(CContactSet* a_pCS, uint32_t a_ui32Bits)
{
    // Bits above the low four belong to others and survive. With a mask of 0x35 and new bits 4,
    // the low 5 is dropped, 0x30 stays and the result is 0x34.
    a_pCS->m_ui32Mask = (a_pCS->m_ui32Mask & ~uint32_t(CContactSet::eMaskAll)) | a_ui32Bits;
}

inline CVector3 const& HalfExtents(IKBoundingVolume const* a_pBV)
{
    // The cast is unchecked: a sphere or cylinder passed here would be read as a box.
    return static_cast<IKBoundingBox const*>(a_pBV)->m_v3HalfExtents;
}

// A moving sphere starts where its frame was at the last update when it
// tracks its frame, else at its frame; either way it moves by its displacement.
inline CVector3 SphereStart(IKBoundingVolume const* a_pBV)
{
    // This too is an unchecked cast, so callers pass a volume of the moving sphere kind.
    auto const* pSphere = static_cast<CKDynamicBoundingSphere const*>(a_pBV);
    return (pSphere->m_ui8BVFlags & IKBoundingVolume::eFlagTracksMotion) ? pSphere->m_v3PreviousPosition
                                                                         : Centre(a_pBV);
}
inline CVector3 const& SphereMove(IKBoundingVolume const* a_pBV)
{
    return static_cast<CKDynamicBoundingSphere const*>(a_pBV)->m_v3Displacement;
}
inline CVector3 const& BoxMove(IKBoundingVolume const* a_pBV)
{
    return static_cast<CKDynamicAABB const*>(a_pBV)->m_v3Displacement;
}

// Each of |d| on x, z and y within a_fReach.
inline bool WithinReach(CVector3 const& a_vDelta, float a_fReach)
{
    // A cube test, not a sphere test: it may pass pairs that are still apart. A delta of (3, 3, 3)
    // passes a reach of 4 although its length is about 5.2, so an exact test has to follow.
    return std::fabs(a_vDelta.x) <= a_fReach && std::fabs(a_vDelta.z) <= a_fReach &&
           std::fabs(a_vDelta.y) <= a_fReach;
}

// Whether S + D t can come within ±R on one axis for t in [0, 1].
inline bool SweptAxisMeets(float a_fS, float a_fD, float a_fR)
{
    // The centre covers the span from S to S + D, and that span must overlap -R to R. With S = 5,
    // D = -3 and R = 1 it ends at 2, and 5 > 1 + 3 rejects it; with D = -4 it ends at 1 and just
    // touches, which passes.
    if (a_fD < 0.0f)
    {
        return !(a_fS < -a_fR || a_fS > a_fR - a_fD);
    }
    return !(a_fS > a_fR || a_fS < -a_fR - a_fD);
}
inline bool SweptMeets(CVector3 const& a_vS, CVector3 const& a_vD, float a_fR)
{
    // Passing is necessary but not sufficient, since the three axes may come within reach at
    // different times of the frame.
    return SweptAxisMeets(a_vS.x, a_vD.x, a_fR) && SweptAxisMeets(a_vS.z, a_vD.z, a_fR) &&
           SweptAxisMeets(a_vS.y, a_vD.y, a_fR);
}

// Spheres of radii rA and rB, B at offset S from A, already within R of each other.

// Sphere pair, A moving by DA and B by DB from their starts.
bool SphereForecast(CVector3 const& a_vPA, CVector3 const& a_vDA, float a_fRA, CVector3 const& a_vPB,
                    CVector3 const& a_vDB, float a_fRB, CContactSet* a_pCS)
{
    // Works in A's view: A stands still and B moves by the difference of the two moves, which
    // leaves one point moving against a sphere of the summed radii. The contact time is then the
    // root of |S + D t| = R.
    float const fR = a_fRA + a_fRB;
    CVector3 const vS = Sub(a_vPB, a_vPA);
    CVector3 const vD = Sub(a_vDB, a_vDA);
    if (!SweptMeets(vS, vD, fR))
    {
        return false;
    }
    // C is the squared distance at the start less the squared reach. At zero or below, the spheres
    // already touch or overlap when the frame begins, so the answer is a depth and no contact
    // time.
    float const fC = Dot(vS, vS) - fR * fR;
    if (fC <= 0.0f)
    {
        SetSphereOverlap(a_vPA, vS, a_fRA, fR, std::sqrt(Dot(vS, vS)), a_pCS);
        return true;
    }
    // The quadratic is A t² + B t + C = 0. With S = (5, 0, 0), D = (-4, 0, 0) and R = 2: A = 16, B
    // = -40, C = 21, the discriminant is 256 and the roots are 0.75 and 1.75. At 0.75 the centres
    // are 2 apart.
    float const fA = Dot(vD, vD);
    float const fB = 2.0f * Dot(vS, vD);
    float fU;
    if (fA != 0.0f)
    {
        float const fDisc = fB * fB - 4.0f * fA * fC;
        // No real root means the path passes the other sphere without coming within R.
        if (fDisc < 0.0f)
        {
            return false;
        }
        float const fRoot = std::sqrt(fDisc);
        float const fT0 = (-fB - fRoot) / (2.0f * fA);
        float const fT1 = (-fB + fRoot) / (2.0f * fA);
        // The smaller root is the moment of first touch, the larger the moment of leaving. C is
        // positive here, so both roots have the same sign; when both are negative the spheres are
        // moving apart, and the range check below drops them.
        fU = (fT1 > fT0 && fT0 >= -c_fEpsilon) ? fT0 : fT1;
    }
    else if (fB != 0.0f)
    {
        // A zero move makes B zero as well, so this linear form is reached when D is so small that
        // its square underflows to zero while B does not.
        fU = -fC / fB;
    }
    else
    {
        return false;
    }
    // Written as a negated range so that a NaN time fails it too.
    if (!(fU >= -c_fEpsilon && fU <= c_fLastTime))
    {
        return false;
    }
    // Must come before the normal is worked out, which divides by R.
    if (fR == 0.0f)
    {
        // Two points meeting: no direction to give, the time and point only.
        SetMask(a_pCS, CContactSet::eMaskContactTime | CContactSet::eMaskContactPoint);
        a_pCS->m_fUDeltaTime = fU;
        a_pCS->m_v3WorldContactPoint = Add(a_vPA, Scale(a_vDA, fU));
        return true;
    }
    SetMask(a_pCS, CContactSet::eMaskContactTime | CContactSet::eMaskNormal | CContactSet::eMaskContactPoint);
    a_pCS->m_fUDeltaTime = fU;
    // At the contact time S + D t has length R, so dividing by R gives a unit vector without
    // another square root.
    a_pCS->m_v3Normale12 = Scale(Add(vS, Scale(vD, fU)), 1.0f / fR);
    // A's centre moved to the contact time, then out by A's radius along the normal: the spot on
    // A's surface where the two meet.
    a_pCS->m_v3WorldContactPoint = Add(Add(a_vPA, Scale(a_vDA, fU)), Scale(a_pCS->m_v3Normale12, a_fRA));
    return true;
}

// A box's three axes: the world's, or an oriented box's frame rows.
struct SBoxAxes
{
    // The tests compare dot products along these axes directly with half extents, so the axes have
    // to be of unit length and at right angles to each other.
    CVector3 m_a[3];
};
inline SBoxAxes WorldAxes()
{
    return {{g_unitXVector, g_unitYVector, g_unitZVector}};
}
inline SBoxAxes FrameAxes(IKBoundingVolume const* a_pBV)
{
    LwMatrix const& m = a_pBV->WorldMatrix();
    // The order matters: rows 0, 1 and 2 pair with the x, y and z half extents.
    return {{CVector3(m.right), CVector3(m.up), CVector3(m.at)}};
}

// Box and sphere where both stand, with the box's axes given. The offsets and
// the vectors found go through the axes, so the oriented box is the same test.
bool BoxSphereStatic(IKBoundingVolume* a_pBox, SBoxAxes const& a_Axes, IKBoundingVolume* a_pSphere,
                     CContactSet* a_pCS)
{
    CVector3 const vC = Centre(a_pBox);
    CVector3 const vP = Centre(a_pSphere);
    CVector3 const vDelta = Sub(vP, vC);
    // Uses the box's bounding radius, so distant pairs leave before any offset is projected onto
    // the axes.
    if (!WithinReach(vDelta, a_pBox->m_fRadius + a_pSphere->m_fRadius))
    {
        return false;
    }
    CVector3 const& vH = HalfExtents(a_pBox);
    float const fR = a_pSphere->m_fRadius;
    float const fR2 = fR * fR;
    float afO[3];
    float afV[3];
    float fE = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float const fO = Dot(vDelta, a_Axes.m_a[i]);
        float const fH = Axis(vH, i);
        // How far the centre lies outside the box on this axis, with its sign, or zero between the
        // two faces. Together the three values form the vector from the box's nearest point to the
        // centre, and fE sums its squared length.
        float const fV = fO < -fH ? fO + fH : fO > fH ? fO - fH : 0.0f;
        afO[i] = fO;
        afV[i] = fV;
        fE += fV * fV;
        // Touching is no contact here. The check sits inside the loop because fE can only grow, so
        // one far axis is enough to stop. A sphere of radius zero fails at once, even inside the
        // box.
        if (fE >= fR2)
        {
            return false;
        }
    }
    if (fE != 0.0f)
    {
        // The centre is outside but nearer than the radius. For half extents of 1 and a sphere of
        // radius 1 at x = 1.5, the length is 0.5, the depth 0.5 and the normal +x.
        float const fLength = std::sqrt(fE);
        float const fInv = 1.0f / fLength;
        CVector3 vN = Add(Add(Scale(a_Axes.m_a[0], afV[0] * fInv), Scale(a_Axes.m_a[1], afV[1] * fInv)),
                          Scale(a_Axes.m_a[2], afV[2] * fInv));
        SetMask(a_pCS, CContactSet::eMaskInterpenetration | CContactSet::eMaskNormal | CContactSet::eMaskContactPoint);
        a_pCS->m_v3Normale12 = vN;
        a_pCS->m_fdInterpenetration = fR - fLength;
        // Lies halfway through the overlap. In the same example the overlap runs from 0.5 to 1 on
        // x, and 1.5 - (1 - 0.25) = 0.75.
        a_pCS->m_v3WorldContactPoint = Sub(vP, Scale(vN, fR - a_pCS->m_fdInterpenetration * 0.5f));
        return true;
    }
    // The centre inside: push out through the nearest face, the first on ties.
    int iBest = 0;
    float fBestG = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float const fH = Axis(vH, i);
        // The signed distance from the nearer face on this axis: negative on the positive side,
        // positive on the negative side. Squares are compared so that the sign plays no part in
        // the choice.
        float const fG = afO[i] < 0.0f ? afO[i] + fH : afO[i] - fH;
        if (i == 0 || fG * fG < fBestG * fBestG)
        {
            iBest = i;
            fBestG = fG;
        }
    }
    if (fBestG != 0.0f)
    {
        SetMask(a_pCS, CContactSet::eMaskInterpenetration | CContactSet::eMaskNormal);
        a_pCS->m_v3Normale12 = Scale(a_Axes.m_a[iBest], fBestG < 0.0f ? 1.0f : -1.0f);
        // The depth is what it takes to push the whole sphere out: from the centre to the face,
        // plus the radius. With a half extent of 2 and an offset of 1.5 that is 0.5 + R. No
        // contact point is given in this case.
        a_pCS->m_fdInterpenetration = fR + std::fabs(fBestG);
    }
    else
    {
        // The centre lies exactly on a face, so the signed distance has no sign to choose a
        // direction by, and just the depth is reported.
        SetMask(a_pCS, CContactSet::eMaskInterpenetration);
        a_pCS->m_fdInterpenetration = fR;
    }
    return true;
}

// Box and moving sphere: the sphere's centre swept against the box widened by
// the radius, slab by slab along the box's axes.
bool BoxSphereForecast(IKBoundingVolume* a_pBox, SBoxAxes const& a_Axes, IKBoundingVolume* a_pSphere,
                       CContactSet* a_pCS)
{
    CVector3 const vC = Centre(a_pBox);
    CVector3 const vP = SphereStart(a_pSphere);
    CVector3 const& vD = SphereMove(a_pSphere);
    CVector3 const& vH = HalfExtents(a_pBox);
    float const fR = a_pSphere->m_fRadius;
    CVector3 const vOffset = Sub(vC, vP);
    // The window of time in which the centre is inside all slabs so far. It starts unbounded, so a
    // sphere that does not move on any axis keeps -FLT_MAX and ends in the static test below.
    float fEnter = -FLT_MAX;
    float fExit = FLT_MAX;
    CVector3 vNormal;
    for (int i = 0; i < 3; ++i)
    {
        float const fW = Dot(vD, a_Axes.m_a[i]);
        float const fA = Dot(vOffset, a_Axes.m_a[i]);
        // The widened box keeps its square corners rather than rounded ones.
        float const fE = Axis(vH, i) + fR;
        // Without motion along this axis the slab sets no times: the centre is either between its
        // faces for the whole frame or never.
        if (fW == 0.0f)
        {
            if (fA - fE > 0.0f || fA + fE < 0.0f)
            {
                return false;
            }
            continue;
        }
        // Times at which the centre crosses the two faces. With a half extent of 1, a radius of
        // 0.5 and a sphere starting 4 before the box and moving 5 towards it, they are 2.5 / 5 =
        // 0.5 and 5.5 / 5 = 1.1.
        float const fT1 = (fA - fE) / fW;
        float const fT2 = (fA + fE) / fW;
        float const fNear = fT1 < fT2 ? fT1 : fT2;
        float const fFar = fT1 < fT2 ? fT2 : fT1;
        if (fNear > fEnter)
        {
            fEnter = fNear;
            // fT1 comes first when the sphere moves along the positive axis; it then enters
            // through the negative face, so the normal is negative. On equal entry times the
            // earlier axis keeps the normal.
            vNormal = Scale(a_Axes.m_a[i], fT1 <= fT2 ? -1.0f : 1.0f);
        }
        if (fFar < fExit)
        {
            fExit = fFar;
        }
        // Either the windows of two axes do not overlap, or the sphere had left the box before the
        // frame began.
        if (fEnter > fExit || fExit < 0.0f)
        {
            return false;
        }
    }
    if (fEnter > c_fLastTime)
    {
        return false;
    }
    if (fEnter < -c_fEpsilon)
    {
        // Inside before the frame began: where the sphere stands now decides.
        return BoxSphereStatic(a_pBox, a_Axes, a_pSphere, a_pCS);
    }
    SetMask(a_pCS, CContactSet::eMaskContactTime | CContactSet::eMaskNormal | CContactSet::eMaskContactPoint);
    a_pCS->m_fUDeltaTime = fEnter;
    a_pCS->m_v3Normale12 = vNormal;
    // Goes back from the centre to the sphere's surface on the box's side. In the example above
    // the centre is at -1.5 and the normal is -1, which gives -1.0, right on the box's face.
    a_pCS->m_v3WorldContactPoint = Sub(Add(vP, Scale(vD, fEnter)), Scale(vNormal, fR));
    return true;
}

// Separating axes of two boxes: the three axes of each and the nine cross
// products. Touching is contact; parallel edges give null cross axes that
// separate nothing.
bool BoxesMeet(IKBoundingVolume* a_pA, SBoxAxes const& a_A, IKBoundingVolume* a_pB, SBoxAxes const& a_B)
{
    // Returns a plain yes or no and leaves the contact set alone; the callers set the mask. One
    // axis on which the projections are apart proves the boxes apart, so each loop can return
    // early.
    CVector3 const vT = Sub(Centre(a_pB), Centre(a_pA));
    if (!WithinReach(vT, a_pA->m_fRadius + a_pB->m_fRadius))
    {
        return false;
    }
    CVector3 const& vHA = HalfExtents(a_pA);
    CVector3 const& vHB = HalfExtents(a_pB);
    float const afA[3] = {vHA.x, vHA.y, vHA.z};
    float const afB[3] = {vHB.x, vHB.y, vHB.z};
    float fR[3][3];
    float fAbs[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // B's axes expressed in A's. The rest of the test works in A's axes and uses these
            // nine products, with their absolute values for the projected extents.
            fR[i][j] = Dot(a_A.m_a[i], a_B.m_a[j]);
            fAbs[i][j] = std::fabs(fR[i][j]);
        }
    }
    float const afT[3] = {Dot(vT, a_A.m_a[0]), Dot(vT, a_A.m_a[1]), Dot(vT, a_A.m_a[2])};
    for (int i = 0; i < 3; ++i)
    {
        // B's half width projected onto A's axis i. For a B with half extents of 1 turned 45
        // degrees about y, this is about 1.414 on A's x, so with A's half extent of 1 the boxes
        // are apart on x beyond about 2.414.
        float const fRB = afB[0] * fAbs[i][0] + afB[1] * fAbs[i][1] + afB[2] * fAbs[i][2];
        if (std::fabs(afT[i]) > afA[i] + fRB)
        {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        float const fRA = afA[0] * fAbs[0][j] + afA[1] * fAbs[1][j] + afA[2] * fAbs[2][j];
        // The offset is held in A's axes, so column j of the matrix turns it into a distance along
        // B's axis j.
        float const fT = afT[0] * fR[0][j] + afT[1] * fR[1][j] + afT[2] * fR[2][j];
        if (std::fabs(fT) > fRA + afB[j])
        {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        // The two axes following i in cyclic order. They are the ones left in a cross product with
        // axis i, which is why the terms for i itself are absent below.
        int const i1 = (i + 1) % 3;
        int const i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            int const j1 = (j + 1) % 3;
            int const j2 = (j + 2) % 3;
            float const fRA = afA[i1] * fAbs[i2][j] + afA[i2] * fAbs[i1][j];
            float const fRB = afB[j1] * fAbs[i][j2] + afB[j2] * fAbs[i][j1];
            // The offset along the cross product of A's axis i and B's axis j. That axis is not
            // brought to unit length; both sides of the comparison scale alike, so no division is
            // needed.
            float const fT = afT[i2] * fR[i1][j] - afT[i1] * fR[i2][j];
            if (std::fabs(fT) > fRA + fRB)
            {
                return false;
            }
        }
    }
    return true;
}

// Axis-aligned boxes, B moving by v relative to A over the frame.
bool BoxesForecast(IKBoundingVolume* a_pA, IKBoundingVolume* a_pB, CVector3 const& a_vMove, CContactSet* a_pCS)
{
    // Time 0 has both boxes at their frames' positions; A is held still and B takes the whole
    // relative move. Each axis yields a time of first touch and a time of parting, and the boxes
    // meet if all axes share some time within the frame.
    CVector3 const vA = Centre(a_pA);
    CVector3 const vB = Centre(a_pB);
    CVector3 const& vHA = HalfExtents(a_pA);
    CVector3 const& vHB = HalfExtents(a_pB);
    float fFirst = 0.0f;
    float fLast = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        float const fV = Axis(a_vMove, i);
        float const fAMin = Axis(vA, i) - Axis(vHA, i);
        float const fAMax = Axis(vA, i) + Axis(vHA, i);
        float const fBMin = Axis(vB, i) - Axis(vHB, i);
        float const fBMax = Axis(vB, i) + Axis(vHB, i);
        float fAxisFirst = 0.0f;
        float fAxisLast = 1.0f;
        // B is beyond A on the positive side, so it has to move in the negative direction. With A
        // from 0 to 2, B from 5 to 7 and a move of -6, the first touch is (2 - 5) / -6 = 0.5.
        if (fBMin > fAMax)
        {
            if (!(fV < 0.0f))
            {
                return false;
            }
            fAxisFirst = (fAMax - fBMin) / fV;
            if (fAxisFirst > 1.0f)
            {
                return false;
            }
        }
        else if (fAMin > fBMax)
        {
            if (!(fV > 0.0f))
            {
                return false;
            }
            fAxisFirst = (fAMin - fBMax) / fV;
            if (fAxisFirst > 1.0f)
            {
                return false;
            }
        }
        // Moving down, B parts from A when its upper face passes A's lower one. In the example
        // this is (0 - 7) / -6, about 1.17, which the frame's end at 1 cuts short.
        if (fBMax > fAMin && fV < 0.0f)
        {
            fAxisLast = (fAMin - fBMax) / fV;
        }
        else if (!(fBMax > fAMin && fV == 0.0f))
        {
            // Boxes that merely touch on this axis and are moving apart are dropped here. If they
            // touch without moving on this axis, the window stays open for the whole frame.
            if (!(fAMax > fBMin) || fV < 0.0f)
            {
                return false;
            }
            if (fV > 0.0f)
            {
                fAxisLast = (fAMax - fBMin) / fV;
            }
        }
        // First touch is the latest of the axis entries, since all axes must overlap at once;
        // parting is the earliest of the exits.
        fFirst = fAxisFirst > fFirst ? fAxisFirst : fFirst;
        fLast = fAxisLast < fLast ? fAxisLast : fLast;
    }
    // Overlapping or touching at the start is no forecast.
    if (fFirst <= 0.0f || fLast < fFirst)
    {
        return false;
    }
    // The offset between centres at the contact time, used to find the axis on which the faces
    // have just met. In the example it is 2 on x, equal to the summed half extents.
    CVector3 const vS = Sub(Add(vB, Scale(a_vMove, fFirst)), vA);
    CVector3 const vSum = Add(vHA, vHB);
    a_pCS->m_fUDeltaTime = fFirst;
    for (int i = 0; i < 3; ++i)
    {
        float const fGap = std::fabs(Axis(vS, i)) - Axis(vSum, i);
        if (fGap > -c_fEpsilon && fGap < c_fEpsilon)
        {
            SetMask(a_pCS, CContactSet::eMaskContactTime | CContactSet::eMaskNormal);
            // The first axis with touching faces wins, so an exact edge or corner contact favours
            // x, then y.
            a_pCS->m_v3Normale12 = UnitAxis(i, Axis(vS, i) >= 0.0f ? 1.0f : -1.0f);
            return true;
        }
    }
    // Rounding can leave every gap outside the slack. The contact still stands, but with its time
    // alone.
    SetMask(a_pCS, CContactSet::eMaskContactTime);
    return true;
}

inline void NegateNormal(CContactSet* a_pCS)
{
    a_pCS->m_v3Normale12 = CVector3(-a_pCS->m_v3Normale12.x, -a_pCS->m_v3Normale12.y, -a_pCS->m_v3Normale12.z);
}

// The reversed test with the volumes exchanged; its normal then points the other way.
template <TIntersectionTest t_Reversed>
inline bool Swapped(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    // The reversed test writes the set itself, so on a miss it is passed on untouched. Time, depth
    // and point do not depend on the order of the volumes; the direction does.
    if (!t_Reversed(a_pBV2, a_pBV1, a_pCS))
    {
        return false;
    }
    NegateNormal(a_pCS);
    return true;
}
}  // namespace

CVector3 GetBoundingVolumeCentre(IKBoundingVolume const* a_pBV)
{
    // Gives code outside this file the same centre the tests use, so a centre read once can serve
    // many calls of FindSphere_Sphere_StaticIntersectionAt with the same outcome as the volume
    // test.
    return Centre(a_pBV);
}

bool FindSphere_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    return FindSphere_Sphere_StaticIntersectionAt(Centre(a_pBV1), a_pBV1->m_fRadius, Centre(a_pBV2), a_pBV2->m_fRadius,
                                                  a_pCS);
}

// Volume 1 is given no move and needs nothing beyond a centre and a radius; volume 2 is read as a
// moving sphere.
bool FindStaticSphere_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                         CContactSet* a_pCS)
{
    return SphereForecast(Centre(a_pBV1), g_nullVector, a_pBV1->m_fRadius, SphereStart(a_pBV2), SphereMove(a_pBV2),
                          a_pBV2->m_fRadius, a_pCS);
}

// Both volumes are read as moving spheres, and the one contact time is a fraction of each one's
// own displacement.
bool FindDynamicSphere_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                          CContactSet* a_pCS)
{
    return SphereForecast(SphereStart(a_pBV1), SphereMove(a_pBV1), a_pBV1->m_fRadius, SphereStart(a_pBV2),
                          SphereMove(a_pBV2), a_pBV2->m_fRadius, a_pCS);
}

// The world axes are used whatever the frame's rotation is, so turning the frame does not turn
// this box.
bool FindAABB_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    return BoxSphereStatic(a_pBV1, WorldAxes(), a_pBV2, a_pCS);
}

bool FindOBB_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    return BoxSphereStatic(a_pBV1, FrameAxes(a_pBV1), a_pBV2, a_pCS);
}

bool FindStaticAABB_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                       CContactSet* a_pCS)
{
    return BoxSphereForecast(a_pBV1, WorldAxes(), a_pBV2, a_pCS);
}

bool FindStaticOBB_DynamicSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                      CContactSet* a_pCS)
{
    // The slabs along the rows cost more: first the swept bounding spheres.
    if (!SweptMeets(Sub(SphereStart(a_pBV2), Centre(a_pBV1)), SphereMove(a_pBV2),
                    a_pBV1->m_fRadius + a_pBV2->m_fRadius))
    {
        return false;
    }
    return BoxSphereForecast(a_pBV1, FrameAxes(a_pBV1), a_pBV2, a_pCS);
}

// Measures the sphere against an upright cylinder, height first and then the horizontal distance.
// From volume 2 it takes just the centre and bounding radius, which is what lets the table use it
// for other kinds.
bool FindAACylinder_Sphere_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    auto const* pCylinder = static_cast<CKAACylinder const*>(a_pBV1);
    CVector3 const vC = Centre(a_pBV1);
    CVector3 const vP = Centre(a_pBV2);
    float const fR = a_pBV2->m_fRadius;
    float const fRho = pCylinder->m_fCylinderRadius;
    float const fH = pCylinder->m_fHalfHeight;
    if (!WithinReach(Sub(vP, vC), a_pBV1->m_fRadius + fR))
    {
        return false;
    }
    float const fDy = vP.y - vC.y;
    float fVy = 0.0f;
    if (fDy < -fH)
    {
        fVy = fDy + fH;
        if (!(fVy > -fR))
        {
            return false;
        }
    }
    else if (fDy > fH)
    {
        fVy = fDy - fH;
        if (!(fVy < fR))
        {
            return false;
        }
    }
    float fE = fVy * fVy;
    float const fDx = vP.x - vC.x;
    float const fDz = vP.z - vC.z;
    float const fQ = fDx * fDx + fDz * fDz;
    // Compared as squares, so the root of the horizontal distance is taken just for centres that
    // are near enough but outside the cylinder's radius.
    if (!(fQ < (fR + fRho) * (fR + fRho)))
    {
        return false;
    }
    float fVx = 0.0f;
    float fVz = 0.0f;
    if (fQ > fRho * fRho)
    {
        float const fS = std::sqrt(fQ);
        fE += (fS - fRho) * (fS - fRho);
        if (!(fE < fR * fR))
        {
            return false;
        }
        // Keeps the part of the horizontal offset beyond the cylinder's side. For an offset of (3,
        // 4) and a radius of 4, the distance is 5, the factor 0.2 and the rest (0.6, 0.8), of
        // length 1.
        fVx = fDx * (1.0f - fRho / fS);
        fVz = fDz * (1.0f - fRho / fS);
    }
    if (fE != 0.0f)
    {
        float const fLength = std::sqrt(fE);
        CVector3 const vN(fVx / fLength, fVy / fLength, fVz / fLength);
        SetMask(a_pCS, CContactSet::eMaskInterpenetration | CContactSet::eMaskNormal | CContactSet::eMaskContactPoint);
        a_pCS->m_v3Normale12 = vN;
        a_pCS->m_fdInterpenetration = fR - fLength;
        a_pCS->m_v3WorldContactPoint = Sub(vP, Scale(vN, fR - a_pCS->m_fdInterpenetration * 0.5f));
        return true;
    }
    // The centre inside the cylinder.
    float const fT = fDy < 0.0f ? fDy + fH : fDy - fH;
    float fK;
    CVector3 vN;
    if (fQ > 0.0f)
    {
        // The way out leads to the rim of the nearer cap, not straight to the side or the cap.
        // With a radius of 4, a half height of 5 and a centre at x = 1, y = 1, the rim is 3 out
        // and 4 up, so fK is 5 and the direction (0.6, 0.8, 0).
        float const fS = std::sqrt(fQ);
        fK = std::sqrt(fT * fT + (fRho - fS) * (fRho - fS));
        vN = CVector3(fDx * (fRho / fS - 1.0f), -fT, fDz * (fRho / fS - 1.0f));
    }
    else
    {
        fK = std::sqrt(fT * fT + fRho * fRho);
        vN = CVector3(1.0f, -fT, 0.0f);
    }
    if (fK == 0.0f)
    {
        // A centre exactly on the rim gives no direction: the depth and point only,
        // as for spheres with the same centre.
        SetMask(a_pCS, CContactSet::eMaskInterpenetration | CContactSet::eMaskContactPoint);
        a_pCS->m_fdInterpenetration = fR;
        a_pCS->m_v3WorldContactPoint = vP;
        return true;
    }
    SetMask(a_pCS, CContactSet::eMaskInterpenetration | CContactSet::eMaskNormal | CContactSet::eMaskContactPoint);
    a_pCS->m_v3Normale12 = Scale(vN, 1.0f / fK);
    // The distance to the rim plus the radius, so 5 + R in that example. The contact point is the
    // sphere's centre itself.
    a_pCS->m_fdInterpenetration = fR + fK;
    a_pCS->m_v3WorldContactPoint = vP;
    return true;
}

bool FindAACylinder_AACylinder_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                  CContactSet* a_pCS)
{
    auto const* pA = static_cast<CKAACylinder const*>(a_pBV1);
    auto const* pB = static_cast<CKAACylinder const*>(a_pBV2);
    CVector3 const vDelta = Sub(Centre(a_pBV2), Centre(a_pBV1));
    // The height check is the cheapest and comes first. Caps that exactly meet still count as
    // contact.
    if (std::fabs(vDelta.y) > pA->m_fHalfHeight + pB->m_fHalfHeight)
    {
        return false;
    }
    float const fR = pA->m_fCylinderRadius + pB->m_fCylinderRadius;
    if (std::fabs(vDelta.x) > fR || std::fabs(vDelta.z) > fR)
    {
        return false;
    }
    float const fD2 = vDelta.x * vDelta.x + vDelta.z * vDelta.z;
    if (fD2 > fR * fR)
    {
        return false;  // touching is contact
    }
    float const fD = std::sqrt(fD2);
    if (fD > 0.0f)
    {
        SetMask(a_pCS, CContactSet::eMaskInterpenetration | CContactSet::eMaskNormal);
        // The normal is horizontal and the depth is the horizontal overlap, whatever the height
        // overlap is. For radii 1 and 2 and an offset of (1.5, 2) the distance is 2.5, the depth
        // 0.5 and the normal (0.6, 0, 0.8).
        a_pCS->m_v3Normale12 = CVector3(vDelta.x / fD, 0.0f, vDelta.z / fD);
        a_pCS->m_fdInterpenetration = fR - fD;
    }
    else
    {
        // With a common axis there is no horizontal direction, so no normal is given.
        SetMask(a_pCS, CContactSet::eMaskInterpenetration);
        a_pCS->m_fdInterpenetration = fR;
    }
    return true;
}

// Reports a point but neither normal nor depth, so a caller that needs a direction has to find it
// another way.
bool FindAABB_AABB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    CVector3 const vA = Centre(a_pBV1);
    CVector3 const vB = Centre(a_pBV2);
    CVector3 const& vHA = HalfExtents(a_pBV1);
    CVector3 const& vHB = HalfExtents(a_pBV2);
    float afPoint[3];
    for (int i = 0; i < 3; ++i)
    {
        float const fS = Axis(vB, i) - Axis(vA, i);
        float const fK = Axis(vHA, i) + Axis(vHB, i);
        float const fO = fS > 0.0f ? fK - fS : fK + fS;
        // Touching faces are no contact, unlike in BoxesMeet. The point is gathered in a local
        // array because a later axis can still reject the pair.
        if (fO <= 0.0f)
        {
            return false;
        }
        // Steps back half the overlap from A's face on B's side. With A at 0, B at 3 and half
        // extents of 2, the overlap is 1 and the point 2 - 0.5 = 1.5, midway between 1 and 2.
        afPoint[i] = fS > 0.0f ? Axis(vA, i) + Axis(vHA, i) - fO * 0.5f : Axis(vA, i) - Axis(vHA, i) + fO * 0.5f;
    }
    SetMask(a_pCS, CContactSet::eMaskContactPoint);
    a_pCS->m_v3WorldContactPoint = CVector3(afPoint[0], afPoint[1], afPoint[2]);
    return true;
}

bool FindStaticAABB_DynamicAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                     CContactSet* a_pCS)
{
    return BoxesForecast(a_pBV1, a_pBV2, BoxMove(a_pBV2), a_pCS);
}

bool FindDynamicAABB_DynamicAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                      CContactSet* a_pCS)
{
    // B's move less A's is the motion of B as seen from A, which is what BoxesForecast expects.
    return BoxesForecast(a_pBV1, a_pBV2, Sub(BoxMove(a_pBV2), BoxMove(a_pBV1)), a_pCS);
}

bool FindOBB_OBB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    if (!BoxesMeet(a_pBV1, FrameAxes(a_pBV1), a_pBV2, FrameAxes(a_pBV2)))
    {
        return false;
    }
    // A contact with no details: clearing the low bits keeps results of an earlier test in this
    // set from being taken for this one's.
    SetMask(a_pCS, 0);
    return true;
}

bool FindOBB_AABB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    if (!BoxesMeet(a_pBV1, FrameAxes(a_pBV1), a_pBV2, WorldAxes()))
    {
        return false;
    }
    SetMask(a_pCS, 0);
    return true;
}

bool FindSphere_OBB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    // The shared box test casts its first volume to a box, so the box has to be passed first.
    return Swapped<FindOBB_Sphere_StaticIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindSphere_AABB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    return Swapped<FindAABB_Sphere_StaticIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindSphere_AACylinder_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    return Swapped<FindAACylinder_Sphere_StaticIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindAABB_OBB_StaticIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2, CContactSet* a_pCS)
{
    // The low mask bits end up clear, so the return value is the whole answer.
    return Swapped<FindOBB_AABB_StaticIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindDynamicSphere_StaticSphere_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                         CContactSet* a_pCS)
{
    // The forecast reads the displacement from its second volume, hence the exchange.
    return Swapped<FindStaticSphere_DynamicSphere_ForecastIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindDynamicSphere_StaticOBB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                      CContactSet* a_pCS)
{
    return Swapped<FindStaticOBB_DynamicSphere_ForecastIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindDynamicSphere_StaticAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                       CContactSet* a_pCS)
{
    return Swapped<FindStaticAABB_DynamicSphere_ForecastIntersection>(a_pBV1, a_pBV2, a_pCS);
}

bool FindDynamicAABB_StaticAABB_ForecastIntersection(IKBoundingVolume* a_pBV1, IKBoundingVolume* a_pBV2,
                                                     CContactSet* a_pCS)
{
    // Exchanging the boxes makes the moving one volume 2, whose displacement the forecast uses.
    return Swapped<FindStaticAABB_DynamicAABB_ForecastIntersection>(a_pBV1, a_pBV2, a_pCS);
}

// Every kind meets a cylinder as a sphere of its bounding radius; a moving box
// meets spheres and oriented boxes as a static one.
TIntersectionTest const g_aIntersectionTests[c_iBoundingKindCount][c_iBoundingKindCount] = {
    {FindSphere_Sphere_StaticIntersection, FindSphere_OBB_StaticIntersection,
     FindStaticSphere_DynamicSphere_ForecastIntersection, FindSphere_AABB_StaticIntersection,
     FindSphere_AABB_StaticIntersection, FindSphere_AACylinder_StaticIntersection},
    {FindOBB_Sphere_StaticIntersection, FindOBB_OBB_StaticIntersection,
     FindStaticOBB_DynamicSphere_ForecastIntersection, FindOBB_AABB_StaticIntersection,
     FindOBB_AABB_StaticIntersection, FindSphere_AACylinder_StaticIntersection},
    {FindDynamicSphere_StaticSphere_ForecastIntersection, FindDynamicSphere_StaticOBB_ForecastIntersection,
     FindDynamicSphere_DynamicSphere_ForecastIntersection, FindDynamicSphere_StaticAABB_ForecastIntersection,
     FindDynamicSphere_StaticAABB_ForecastIntersection, FindSphere_AACylinder_StaticIntersection},
    {FindAABB_Sphere_StaticIntersection, FindAABB_OBB_StaticIntersection,
     FindStaticAABB_DynamicSphere_ForecastIntersection, FindAABB_AABB_StaticIntersection,
     FindStaticAABB_DynamicAABB_ForecastIntersection, FindSphere_AACylinder_StaticIntersection},
    {FindAABB_Sphere_StaticIntersection, FindAABB_OBB_StaticIntersection,
     FindStaticAABB_DynamicSphere_ForecastIntersection, FindDynamicAABB_StaticAABB_ForecastIntersection,
     FindDynamicAABB_DynamicAABB_ForecastIntersection, FindSphere_AACylinder_StaticIntersection},
    {FindAACylinder_Sphere_StaticIntersection, FindAACylinder_Sphere_StaticIntersection,
     FindAACylinder_Sphere_StaticIntersection, FindAACylinder_Sphere_StaticIntersection,
     FindAACylinder_Sphere_StaticIntersection, FindAACylinder_AACylinder_StaticIntersection},
};

// Copies the table entry by entry; taking the array by reference makes the compiler check both
// dimensions. To judge by the tests, the kinds run sphere, oriented box, moving sphere,
// axis-aligned box, moving axis-aligned box, cylinder. Raising c_iBoundingKindCount without adding
// a row and a column leaves null pointers in the table and in each copy.
void FillIntersectionTests(TIntersectionTest (&a_aTable)[c_iBoundingKindCount][c_iBoundingKindCount])
{
    for (int i = 0; i < c_iBoundingKindCount; ++i)
    {
        for (int j = 0; j < c_iBoundingKindCount; ++j)
        {
            a_aTable[i][j] = g_aIntersectionTests[i][j];
        }
    }
}
