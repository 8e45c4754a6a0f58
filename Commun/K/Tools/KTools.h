// Free functions the common characters share: angles around the vertical axis
// (radians), horizontal directions (y = 0) turned about it, positions on a
// circle, the transparency of a node's geometries, the animation end test,
// vector turning, the random values and accessor records. No state of their own.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KCore/KGlobal.h"

class CGeometry;
class CNode;

// Brought into [0, 2pi) by whole turns; never 2pi itself, even where a float
// sum rounds onto it. Not-a-number stays so.
float NormalizeAngleZeroToTwoPi(float a_fAngle);
// Brought into [-pi, pi) by whole turns.
float NormalizeAngleMinusPiToPi(float a_fAngle);
// The angle around the vertical from a to b, in [0, 2pi).
float GetMinYAngleBetweenVectors(CVector3 const& a_vA, CVector3 const& a_vB);
// Turned about the vertical, y dropped, then normalised; a null vector stays as
// it is, and a turned vector of length 0 (a vertical one) stays unnormalised.
void TurnDirectionXZ(CVector3& a_rvDirection, float a_fAngle);
// Turns the direction by the step a_u8Count times, writing centre + direction
// x radius (the centre's height) after each turn into a_pvOut[i]; a_pvLast,
// when given, receives the last direction (the start one for a count of 0).
void ComputePosOnCircle(CVector3 const& a_vCenter, CVector3 const& a_vDirection, float a_fStep, float a_fRadius,
                        CVector3* a_pvOut, unsigned char a_u8Count, CVector3* a_pvLast);
// Each geometry of the node turns white with the alpha. Geometries that keep
// opaque (flag 0x800 and a material kind of 1 to 6) stay at 255 and do not
// blend; the others blend when the alpha is not 255. Their properties are
// recomputed only when the blending bit changes.
void ChangeNodeTransparency(CNode* a_pNode, unsigned char a_u8Alpha);
// The geometry's colour takes the alpha under the rule above (the water
// effects share it); its colour channels stay.
void KSetGeometryAlpha(CGeometry* a_pGeometry, unsigned char a_u8Alpha);
// Every geometry of the node fades under that rule, each keeping its own
// colour channels (a fading object keeps its colours; ChangeNodeTransparency
// would turn it white). No node: nothing.
void KSetNodeGeometriesAlpha(CNode* a_pNode, unsigned char a_u8Alpha);

class CAnimatedNode;
class IKSerializable;

// ---- Animation end ------------------------------------------------------------

// Whether an animation of duration d at time t completes within a step:
// (t - trunc(t / d) d) + step >= d. A duration of 0 or less never completes
// (the division has no meaning there).
bool KIsAnimationEnding(float a_fTime, float a_fDuration, float a_fStep);
// The node's current animation under that test; a node without one (or no
// node) never completes.
bool KIsNodeAnimationEnding(CAnimatedNode const* a_pNode, float a_fStep);

// ---- Vector turning ----------------------------------------------------------

// Moves current towards target by a step of length a_fStep along their
// difference d: when step^2 exceeds |d|^2 it lands on the target. Nothing
// moves when they are equal. True when current changed.
bool KTurnVectorTowards(CVector3& a_rvCurrent, CVector3 const& a_vTarget, float a_fStep);

// ---- Random values, as functions of k = KRand() & 0xFFFF ----------------------

// The low 16 bits of the engine's generator.
inline uint32_t KRandK()
{
    return KRand() & 0xFFFFu;
}
// k / 65535: [0, 1], both ends reached.
inline float KRandUnit(uint32_t a_uK)
{
    return float(a_uK) / 65535.0f;
}
// 1 - k * 65537 / 2^31, worked in 64 bits and answered exactly as a double
// (a float would round the bottom onto -1): k = 65535 gives -1 + 2^-31.
inline double KRandSignedWide(uint32_t a_uK)
{
    return double((int64_t(1) << 31) - int64_t(a_uK) * 65537) / 2147483648.0;
}
// 1 - k * 2 / 65535: exactly 1 at k = 0 and -1 at k = 65535. Kept apart from
// the wide form: the two differ in the last bits and each caller names its own.
inline float KRandSignedHalf(uint32_t a_uK)
{
    return 1.0f - float(a_uK) * 2.0f / 65535.0f;
}

// ---- Typed accessor records ----------------------------------------------------

// What GetInfo answered for an accessor id: the object, its accessor and the
// kind of value it gives. Read calls it only when there is one, so a reader
// never calls through a function pointer of another signature.
struct SKAccessor
{
    IKSerializable* m_pObject = nullptr;
    KFnAccessor m_pfFunction = nullptr;
    EKValueType m_eKind = eValueBool;

    bool IsValid() const { return m_pObject && m_pfFunction; }
    UKValue Read(unsigned a_uArgument) const;  // zero bytes when not valid
};
// Asks the object for the accessor of that id; an empty record when the
// object is null or does not answer 0 with an accessor.
SKAccessor KAskAccessor(IKSerializable* a_pObject, uint32_t a_u32Id);
