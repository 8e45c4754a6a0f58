// The six signed world axes, snapping directions to them, their quarter turns,
// and which axes an edited object may move along.
#pragma once

#include "Common/Math/qVec3.h"

#include <cstdint>

struct qAxis3d
{
    // e and e + 3 name the same axis with opposite signs.
    enum EType : unsigned int
    {
        PosX = 0,
        PosY = 1,
        PosZ = 2,
        NegX = 3,
        NegY = 4,
        NegZ = 5,
        Count = 6,
    };

    // The signed axis of the largest absolute component; its sign bit gives the
    // sign, so -0.0 gives the negative axis. A tie with z gives Z; x and y
    // tied give X.
    static EType GetMaxAxis(qCVec3 const& a_v);
    static unsigned int GetAbsMaxAxis(qCVec3 const& a_v);          // 0, 1 or 2
    // The signed axis of the frame closest to the direction; the first of equal
    // candidates. Count (6) only when every product is NaN or -infinity.
    static EType Snap(qCVec3 const& a_vDirection, qCVec3 const& a_vAxisX, qCVec3 const& a_vAxisY, qCVec3 const& a_vAxisZ);
    static EType PlaneSnap(qCVec3 const& a_vDirection, qCVec3 const& a_vAxisX, qCVec3 const& a_vAxisZ);  // X or Z
    static EType WorldPlaneSnap(qCVec3 const& a_vDirection);
    // Which frame axis (0, 1 or 2) has the largest absolute component number
    // a_uAxisIndex; ties keep the earlier axis. a_vOrigin is not used.
    static unsigned int GetAbsMaxAlongAxis(unsigned int a_uAxisIndex, qCVec3 const& a_vOrigin, qCVec3 const& a_vAxisX,
                                           qCVec3 const& a_vAxisY, qCVec3 const& a_vAxisZ);
};

extern char const* const c_asz3Axis3dLabels[qAxis3d::Count];       // "Right", "Up", "At", "Left", "Bottom", "Back"
extern qCVec3 const c_av3Axis3d[qAxis3d::Count];                   // the unit vectors
// [e][a]: the image of axis a under the right-handed quarter turn about e.
extern qAxis3d::EType const c_aaeAxis3dRotation[qAxis3d::Count][qAxis3d::Count];

class qCAxisFreedom
{
public:
    uint8_t m_abFree[3] = {0, 0, 0};    // X, Y, Z: true when free

    bool IsFree(qAxis3d::EType a_eAxis) const { return m_abFree[a_eAxis % 3] != 0; }  // either sign

    static qCAxisFreedom const All;     // every axis free
    static qCAxisFreedom const None;    // no axis free
    static qCAxisFreedom const Y;       // the vertical alone
};
inline constexpr qCAxisFreedom qCAxisFreedom::All{{1, 1, 1}};
inline constexpr qCAxisFreedom qCAxisFreedom::None{{0, 0, 0}};
inline constexpr qCAxisFreedom qCAxisFreedom::Y{{0, 1, 0}};
