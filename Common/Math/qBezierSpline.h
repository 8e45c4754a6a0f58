// qCBezierSpline: one cubic Bezier segment of four control points relative to
// an origin, with a sampled polyline for drawing and length, a search for the
// closest parameter, and editor handles on its control points. qSpline: the
// free evaluation of a cubic given as four points.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qVec3.h"

class qCDebugDrawInfo;
class qCImRenderer;
class qISerializer;

class qCBezierSpline
{
public:
    qDECLARE_CLASS(qCBezierSpline, qCNullClass, 262701147)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCVec3 m_v3Origin;                                  // added to the control points for world positions
    qCTVector<qCVec3> m_vControlPoints;                 // four for a cubic segment
    unsigned int m_uResolution = 40;                    // sample intervals
    qCTVector<qCVec3> m_vSamples;                       // relative to the origin
    bool m_bSamplesComputed = false;

    qCBezierSpline() { InitCubicPoints(); }

    // t clamped to [0, 1].
    static qCVec3 GetPoint(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3, float a_fT);
    qCVec3 GetPoint(float a_fT) const;
    qCVec3 Evaluate(float a_fT) const;                  // the same curve in power form
    static qCVec3 GetFirstDerivative(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3,
                                     float a_fT);       // t clamped
    static qCVec3 GetFirstDerivative(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, float a_fT);   // quadratic, t as given
    qCVec3 GetVelocity(float a_fT) const;
    qCVec3 GetDirection(float a_fT) const;              // zero where the derivative vanishes

    void ComputePointsOnSpline();                       // resolution + 1 samples
    float ComputeDist();                                // resamples; the polyline's length
    // The sampled parameter in [t0, t1] nearest to p; the two ends are not sampled.
    float CPOB(qCVec3 const& a_p, float a_fT0, float a_fT1) const;
    float ClosestTimeOnBezier(qCVec3 const& a_p) const;
    float GetAlphaPos(qCVec3 const& a_p, qCVec3 const& a_vOffset) const;   // along the chord from point 0 to point 3
    void InitCubicPoints();                             // (0,0,0) to (3,0,0)
    void ResetPoints();                                 // point i at (i, 0, 0), the count kept

    // World positions of the four points; zero unless there are exactly four.
    qCVec3 Ui_GetWorldTargetPos0() const { return _GetWorldTargetPos(0); }
    qCVec3 Ui_GetWorldTargetPos1() const { return _GetWorldTargetPos(1); }
    qCVec3 Ui_GetWorldTargetPos2() const { return _GetWorldTargetPos(2); }
    qCVec3 Ui_GetWorldTargetPos3() const { return _GetWorldTargetPos(3); }
    void Ui_SetWorldTargetPos0(qCVec3 const& a_v) { _SetWorldTargetPos(0, a_v); }
    void Ui_SetWorldTargetPos1(qCVec3 const& a_v) { _SetWorldTargetPos(1, a_v); }
    void Ui_SetWorldTargetPos2(qCVec3 const& a_v) { _SetWorldTargetPos(2, a_v); }
    void Ui_SetWorldTargetPos3(qCVec3 const& a_v) { _SetWorldTargetPos(3, a_v); }

    // Exposes the four control points of the spline to the editor as
    // properties with position aspects on the owner class.
    static void SetEditablePoints(qCMetaClass& a_roOwner);
    void DrawCurve(qCVec3 const& a_vOffset, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo,
                   float a_fSize) const;
    void ShowPoint(int a_iIndex, qCVec3 const& a_vOffset, qCImRenderer const& a_roRenderer,
                   qCDebugDrawInfo const& a_roInfo, float a_fSize) const;   // a blue sphere of radius 0.75
    void DrawPoints(qCVec3 const& a_vOffset, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;

    // The control points in the vector form; the samples are not rebuilt.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

private:
    qCVec3 _GetWorldTargetPos(unsigned int a_uIndex) const;
    void _SetWorldTargetPos(unsigned int a_uIndex, qCVec3 const& a_vWorld);
};

namespace qSpline
{
qCVec3 GetSplinePos(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3, float a_fT);
// Weights 3, 2 and 1: not the exact derivative, and kept so (the flat
// spline meshes are laid out with it).
qCVec3 GetSplineTan(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3, float a_fT);
} // namespace qSpline
