// The signed axes, their labels and quarter turns, and snapping.
#include "Common/Math/qAxis3d.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Tables for the six signed axes, and functions that choose the one closest to a direction. The
// tables are indexed by the enum, and the choosers build their result as an index in that same
// order, so positive axes must stay at 0 to 2 with their opposites three places later. Results are
// worked out from the arguments alone. Snap can return Count, which lies one past the end of each
// table, so test for it before indexing.
char const* const c_asz3Axis3dLabels[qAxis3d::Count] = {"Right", "Up", "At", "Left", "Bottom", "Back"};

qCVec3 const c_av3Axis3d[qAxis3d::Count] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

namespace
{
constexpr qAxis3d::EType X = qAxis3d::PosX, Y = qAxis3d::PosY, Z = qAxis3d::PosZ;
constexpr qAxis3d::EType NX = qAxis3d::NegX, NY = qAxis3d::NegY, NZ = qAxis3d::NegZ;

float _qComponent(qCVec3 const& a_v, unsigned int a_uIndex)
{
    return a_uIndex == 0 ? a_v.m_fX : a_uIndex == 1 ? a_v.m_fY : a_v.m_fZ;
}

qAxis3d::EType _qSigned(unsigned int a_uIndex, float a_fComponent)
{
    // A test with < 0 would miss -0.0, so the sign is read from the bits. An x of -3 gives 0 + 3,
    // NegX.
    bool const bNegative = (std::bit_cast<uint32_t>(a_fComponent) & 0x80000000u) != 0;
    return qAxis3d::EType(bNegative ? a_uIndex + 3 : a_uIndex);
}
} // namespace

qAxis3d::EType const c_aaeAxis3dRotation[qAxis3d::Count][qAxis3d::Count] = {
    {X, Z, NY, NX, NZ, Y},   // about +X
    {NZ, Y, X, Z, NY, NX},   // about +Y
    {Y, NX, Z, NY, X, NZ},   // about +Z
    {X, NZ, Y, NX, Z, NY},   // about -X
    {Z, Y, NX, NZ, NY, X},   // about -Y
    {NY, X, Z, Y, NX, NZ},   // about -Z
};

unsigned int qAxis3d::GetAbsMaxAxis(qCVec3 const& a_v)
{
    float const fX = std::fabs(a_v.m_fX), fY = std::fabs(a_v.m_fY), fZ = std::fabs(a_v.m_fZ);
    // Strict comparisons send ties with z to the last branch: {0, -2, 2} passes 2 > 0, fails 2 > 2
    // and gives 2.
    if (fY > fX)
        return fY > fZ ? 1u : 2u;
    return fX > fZ ? 0u : 2u;
}

qAxis3d::EType qAxis3d::GetMaxAxis(qCVec3 const& a_v)
{
    unsigned int const uIndex = GetAbsMaxAxis(a_v);
    return _qSigned(uIndex, _qComponent(a_v, uIndex));
}

qAxis3d::EType qAxis3d::Snap(qCVec3 const& a_vDirection, qCVec3 const& a_vAxisX, qCVec3 const& a_vAxisY,
                             qCVec3 const& a_vAxisZ)
{
    float const dX = a_vDirection.Dot(a_vAxisX), dY = a_vDirection.Dot(a_vAxisY), dZ = a_vDirection.Dot(a_vAxisZ);
    // Listed in enum order, so the winning position is the result. NaN fails each comparison and
    // leaves uBest at Count.
    float const afValues[Count] = {dX, dY, dZ, -dX, -dY, -dZ};
    float fBest = -3.4028235e38f;
    unsigned int uBest = Count;
    for (unsigned int i = 0; i < Count; ++i)
        if (afValues[i] > fBest)
        {
            fBest = afValues[i];
            uBest = i;
        }
    return EType(uBest);
}

qAxis3d::EType qAxis3d::PlaneSnap(qCVec3 const& a_vDirection, qCVec3 const& a_vAxisX, qCVec3 const& a_vAxisZ)
{
    float const dX = a_vDirection.Dot(a_vAxisX), dZ = a_vDirection.Dot(a_vAxisZ);
    // Equal sizes fall through to Z, and a zero vector ends as NegZ because 0 > 0 fails.
    if (std::fabs(dX) > std::fabs(dZ))
        return dX > 0.0f ? PosX : NegX;
    return dZ > 0.0f ? PosZ : NegZ;
}

qAxis3d::EType qAxis3d::WorldPlaneSnap(qCVec3 const& a_vDirection)
{
    return PlaneSnap(a_vDirection, qCVec3::UnitX, qCVec3::UnitZ);
}

unsigned int qAxis3d::GetAbsMaxAlongAxis(unsigned int a_uAxisIndex, qCVec3 const&, qCVec3 const& a_vAxisX,
                                         qCVec3 const& a_vAxisY, qCVec3 const& a_vAxisZ)
{
    float fBest = std::fabs(_qComponent(a_vAxisX, a_uAxisIndex));
    unsigned int uBest = 0;
    if (float const f = std::fabs(_qComponent(a_vAxisY, a_uAxisIndex)); f > fBest)
    {
        fBest = f;
        uBest = 1;
    }
    if (std::fabs(_qComponent(a_vAxisZ, a_uAxisIndex)) > fBest)
        uBest = 2;
    return uBest;
}
