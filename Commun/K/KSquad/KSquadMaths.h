// The small vector maths of the squad code: headings, bounded turns towards a
// direction and a frame built from an at axis. Headings here are acos of x,
// mirrored when z > 0 (the squads' own convention, kept apart from the
// vector's angle queries on purpose).
#pragma once

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"

namespace ksquad
{
inline CVector3 Add(CVector3 const& a, CVector3 const& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline CVector3 Sub(CVector3 const& a, CVector3 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVector3 Scale(CVector3 const& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(CVector3 const& a, CVector3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CVector3 Cross(CVector3 const& a, CVector3 const& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
CVector3 Normalized(CVector3 const& a);  // the null vector stays null
}  // namespace ksquad

// For a unit horizontal v: acos(v.x), or 2*pi - acos(v.x) when v.z > 0.
float GetYRotationAngle(CVector3 const& a_v);
// Unit vectors. v x target null: v unchanged, false. Within the angle: v :=
// target, true. Else v turns by the angle towards target, false.
bool RotateVectorTowards(CVector3& a_v, CVector3 const& a_vTarget, float a_fMaxAngle);
// The same in the horizontal plane (both taken with y := 0, v normalised).
bool RotateVectorAroundYTowards(CVector3& a_v, CVector3 const& a_vTarget, float a_fMaxAngle);
// at := a_vAt, right := normalise(up x at), up := at x right; a vertical at
// gives right (1, 0, 0) and up (0, 0, 1). Position kept, type flags cleared.
void BuildMatrixFromAt(CMatrix34& a_rMatrix, CVector3 const& a_vAt);
