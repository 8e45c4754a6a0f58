// Free functions the common characters share: angles around the vertical axis
// (radians), horizontal directions (y = 0) turned about it, positions on a
// circle and the transparency of a node's geometries. No state of their own.
#pragma once

#include "K/KBasic/CVector3.h"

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
