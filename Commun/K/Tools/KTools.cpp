// The common characters' free functions.
#include "Commun/K/Tools/KTools.h"

#include <cmath>

#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
constexpr float c_fToolsPi = 3.1415927f;
constexpr float c_fToolsTwoPi = 6.2831855f;
// Past this many turns the angle is first reduced by fmod, so the loops below
// take a few steps at most (an infinite angle would never leave them).
constexpr float c_fToolsFarAngle = 64.0f * c_fToolsTwoPi;
constexpr uint32_t c_u32KeepsOpaqueFlag = 0x800;

// fmod keeps the sign of its input, so a far angle lands strictly between minus and plus one turn,
// leaving the callers' loops a step or so. An infinite angle becomes not-a-number here, and since
// each comparison with that is false, both loops end at once.
float BringNear(float a_fAngle)
{
    return std::fabs(a_fAngle) <= c_fToolsFarAngle ? a_fAngle : std::fmod(a_fAngle, c_fToolsTwoPi);
}

// The geometry must not be null; one without a material doesn't keep opaque. The kind is a bit
// field inside the material's flags, masked out and shifted down before the range test.
bool KeepsOpaque(CGeometry const* a_pGeometry)
{
    if (!(a_pGeometry->m_ui32RenderingFlags & c_u32KeepsOpaqueFlag) || !a_pGeometry->m_pMaterial)
    {
        return false;
    }
    uint32_t const u32Kind =
        (a_pGeometry->m_pMaterial->m_ui32Flags & CMaterial::eFlagFxMask) >> CMaterial::eFlagFxShift;
    return u32Kind >= 1 && u32Kind <= 6;
}
}  // namespace

float NormalizeAngleZeroToTwoPi(float a_fAngle)
{
    a_fAngle = BringNear(a_fAngle);
    while (a_fAngle < 0.0f)
    {
        a_fAngle += c_fToolsTwoPi;
    }
    // Has to follow the loop that adds turns: -1e-9 plus a turn rounds to exactly 2pi, and only
    // this >= test brings it back to 0.
    while (a_fAngle >= c_fToolsTwoPi)
    {
        a_fAngle -= c_fToolsTwoPi;
    }
    // A tiny negative angle plus a turn rounds onto 2pi, which the loop above
    // takes back to 0; nothing can leave it below 0.
    return a_fAngle;
}

float NormalizeAngleMinusPiToPi(float a_fAngle)
{
    a_fAngle = BringNear(a_fAngle);
    while (a_fAngle < -c_fToolsPi)
    {
        a_fAngle += c_fToolsTwoPi;
    }
    while (a_fAngle >= c_fToolsPi)
    {
        a_fAngle -= c_fToolsTwoPi;
    }
    // Rounding at the seam may step just below -pi; -pi is the nearest bound.
    return a_fAngle < -c_fToolsPi ? -c_fToolsPi : a_fAngle;
}

float GetMinYAngleBetweenVectors(CVector3 const& a_vA, CVector3 const& a_vB)
{
    // The order of the arguments matters: from +x to +z gives pi/2, from +z to +x gives 3pi/2.
    return NormalizeAngleZeroToTwoPi(a_vB.GetAngleAroundYAxis() - a_vA.GetAngleAroundYAxis());
}

void TurnDirectionXZ(CVector3& a_rvDirection, float a_fAngle)
{
    if (a_rvDirection.x == 0.0f && a_rvDirection.y == 0.0f && a_rvDirection.z == 0.0f)
    {
        return;
    }
    float const fCos = std::cos(a_fAngle);
    float const fSin = std::sin(a_fAngle);
    // Both results come from the old x and z, so the vector is written only once they are ready. A
    // positive angle turns +x towards +z.
    float const fX = fCos * a_rvDirection.x - fSin * a_rvDirection.z;
    float const fZ = fCos * a_rvDirection.z + fSin * a_rvDirection.x;
    float const fLength = std::sqrt(fX * fX + fZ * fZ);
    a_rvDirection = fLength != 0.0f ? CVector3(fX / fLength, 0.0f, fZ / fLength) : CVector3(fX, 0.0f, fZ);
}

void ComputePosOnCircle(CVector3 const& a_vCenter, CVector3 const& a_vDirection, float a_fStep, float a_fRadius,
                        CVector3* a_pvOut, unsigned char a_u8Count, CVector3* a_pvLast)
{
    CVector3 vDirection = a_vDirection;
    for (unsigned i = 0; i < a_u8Count; ++i)
    {
        // The turn comes before the write, so the first position lies one step past the start
        // direction. It also restores unit length, so a start direction of (2, 0, 0) still gives
        // points at the radius.
        TurnDirectionXZ(vDirection, a_fStep);
        a_pvOut[i] = CVector3(a_vCenter.x + vDirection.x * a_fRadius, a_vCenter.y,
                              a_vCenter.z + vDirection.z * a_fRadius);
    }
    if (a_pvLast)
    {
        *a_pvLast = vDirection;
    }
}

void KSetGeometryAlpha(CGeometry* a_pGeometry, unsigned char a_u8Alpha)
{
    bool const bKeepsOpaque = KeepsOpaque(a_pGeometry);
    a_pGeometry->m_Color.alpha = bKeepsOpaque ? 255 : a_u8Alpha;
    uint32_t const u32Blending = !bKeepsOpaque && a_u8Alpha != 255 ? CGeometry::c_u32AlphaBit : 0u;
    // The alpha is already stored by now, so going from 128 to 100 changes the colour and stops
    // here, while 255 to 128 sets the bit and goes on.
    if ((a_pGeometry->m_ui32RenderingFlags & CGeometry::c_u32AlphaBit) == u32Blending)
    {
        return;
    }
    a_pGeometry->m_ui32RenderingFlags = (a_pGeometry->m_ui32RenderingFlags & ~CGeometry::c_u32AlphaBit) | u32Blending;
    a_pGeometry->UpdateProperties();
}

void KSetNodeGeometriesAlpha(CNode* a_pNode, unsigned char a_u8Alpha)
{
    if (!a_pNode)
    {
        return;
    }
    for (CGeometry* pGeometry = a_pNode->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        KSetGeometryAlpha(pGeometry, a_u8Alpha);
    }
}

void ChangeNodeTransparency(CNode* a_pNode, unsigned char a_u8Alpha)
{
    if (!a_pNode)
    {
        return;
    }
    for (CGeometry* pGeometry = a_pNode->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        // The alpha written here is provisional: the next call puts 255 back for a geometry that
        // keeps opaque.
        pGeometry->m_Color = {255, 255, 255, a_u8Alpha};
        KSetGeometryAlpha(pGeometry, a_u8Alpha);
    }
}

bool KIsAnimationEnding(float a_fTime, float a_fDuration, float a_fStep)
{
    // The duration test comes first, so the division never sees 0. At time 2.75 with duration 1
    // and step 0.25, the time within the cycle is 0.75, and 0.75 + 0.25 reaches the end.
    return a_fDuration > 0.0f && a_fStep + (a_fTime - a_fDuration * std::trunc(a_fTime / a_fDuration)) >= a_fDuration;
}

bool KIsNodeAnimationEnding(CAnimatedNode const* a_pNode, float a_fStep)
{
    return a_pNode && a_pNode->m_pCurrentAnimation &&
           KIsAnimationEnding(a_pNode->m_fAnimTime, a_pNode->m_pCurrentAnimation->duration, a_fStep);
}

bool KTurnVectorTowards(CVector3& a_rvCurrent, CVector3 const& a_vTarget, float a_fStep)
{
    // Without this exit, equal vectors and a step of 0 would reach the division below with a
    // length of 0.
    if (a_rvCurrent == a_vTarget)
    {
        return false;
    }
    CVector3 const d(a_vTarget.x - a_rvCurrent.x, a_vTarget.y - a_rvCurrent.y, a_vTarget.z - a_rvCurrent.z);
    float const fSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (a_fStep * a_fStep > fSquared)
    {
        a_rvCurrent = a_vTarget;
        return true;
    }
    // For a difference of (3, 0, 4) and a step of 1, the scale is 1 / 5 and the move is (0.6, 0,
    // 0.8).
    float const fScale = a_fStep / std::sqrt(fSquared);
    a_rvCurrent.x += d.x * fScale;
    a_rvCurrent.y += d.y * fScale;
    a_rvCurrent.z += d.z * fScale;
    // Also answered for a step of 0, where the vector stays put short of its target.
    return true;
}

UKValue SKAccessor::Read(unsigned a_uArgument) const
{
    return IsValid() ? m_pfFunction(m_pObject, a_uArgument) : UKValue{};
}

SKAccessor KAskAccessor(IKSerializable* a_pObject, uint32_t a_u32Id)
{
    SKAccessor accessor;
    if (!a_pObject)
    {
        return accessor;
    }
    CKAccessorPointerInfoData info(a_u32Id);
    // Both tests are needed, since an object may answer 0 and still offer no accessor.
    if (a_pObject->GetInfo(&info, eGetInfoAccessor) == 0 && info.m_pfAccessor)
    {
        // The record borrows the object, which must outlive every Read made through it.
        accessor.m_pObject = a_pObject;
        accessor.m_pfFunction = info.m_pfAccessor;
        accessor.m_eKind = EKValueType(info.m_u32Result);
    }
    return accessor;
}
