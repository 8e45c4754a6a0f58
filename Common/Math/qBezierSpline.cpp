// Bezier evaluation, sampling, the closest-parameter search, the stored form
// and the spline's debug drawing.
#include "Common/Math/qBezierSpline.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMetaAspects.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qValueSerialization.h"

#include <cfloat>
#include <cstdio>

// Evaluates a cubic Bezier curve through four control points stored relative to m_v3Origin, and
// samples, searches, stores and draws it. ComputePointsOnSpline fills the sample list that
// ComputeDist sums and DrawPoints draws, while the closest-point search evaluates the curve
// directly. Moving a point through _SetWorldTargetPos resamples at once. Initialising, resetting
// or loading the points does not, so the samples describe the former curve until
// ComputePointsOnSpline or ComputeDist runs again.
qIMPLEMENT_CLASS(qCBezierSpline);

namespace
{
// NaN fails both comparisons and is returned unchanged.
float _qClamp01(float a_f) { return a_f < 0.0f ? 0.0f : (a_f > 1.0f ? 1.0f : a_f); }
} // namespace

void qCBezierSpline::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("BezierSpline"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
}

// ---------------------------------------------------------------- evaluation

qCVec3 qCBezierSpline::GetPoint(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3, float a_fT)
{
    float const t = _qClamp01(a_fT);
    float const u = 1.0f - t;
    // The four weights add up to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. Clamping t first
    // means values outside 0 to 1 give an end point.
    return a_p0 * (u * u * u) + a_p1 * (3.0f * u * u * t) + a_p2 * (3.0f * u * t * t) + a_p3 * (t * t * t);
}

// The stored-point forms need four points; a spline loaded with fewer has no
// curve and gives the origin (relative zero) rather than reading past them.
qCVec3 qCBezierSpline::GetPoint(float a_fT) const
{
    if (m_vControlPoints.GetLength() < 4)
        return qCVec3();
    qCVec3 const* const p = m_vControlPoints.GetData();
    return GetPoint(p[0], p[1], p[2], p[3], a_fT);
}

qCVec3 qCBezierSpline::Evaluate(float a_fT) const
{
    if (m_vControlPoints.GetLength() < 4)
        return qCVec3();
    qCVec3 const* const p = m_vControlPoints.GetData();
    float const t = _qClamp01(a_fT);
    // The same cubic as GetPoint, rearranged in powers of t and nested to save multiplications. At
    // t = 1 the terms cancel down to p[3]. Rounding can make the two forms differ in the last
    // bits.
    return p[0] + ((p[1] - p[0]) * 3.0f + ((p[2] + p[0]) * 3.0f - p[1] * 6.0f + ((p[1] - p[2]) * 3.0f - p[0] + p[3]) * t) * t) * t;
}

qCVec3 qCBezierSpline::GetFirstDerivative(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3,
                                          float a_fT)
{
    float const t = _qClamp01(a_fT);
    float const u = 1.0f - t;
    // Change of position per unit of t, not per unit of length. Evenly spaced points such as x =
    // 0, 1, 2, 3 give a constant 3, since 3uu + 6ut + 3tt = 3 when u + t = 1.
    return (a_p1 - a_p0) * (3.0f * u * u) + (a_p2 - a_p1) * (6.0f * u * t) + (a_p3 - a_p2) * (3.0f * t * t);
}

qCVec3 qCBezierSpline::GetFirstDerivative(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, float a_fT)
{
    // The three-point, quadratic form. Here t is not clamped, so values outside 0 to 1
    // extrapolate.
    return (a_p1 - a_p0) * (2.0f * (1.0f - a_fT)) + (a_p2 - a_p1) * (2.0f * a_fT);
}

qCVec3 qCBezierSpline::GetVelocity(float a_fT) const
{
    if (m_vControlPoints.GetLength() < 4)
        return qCVec3();
    qCVec3 const* const p = m_vControlPoints.GetData();
    return GetFirstDerivative(p[0], p[1], p[2], p[3], a_fT);
}

qCVec3 qCBezierSpline::GetDirection(float a_fT) const
{
    qCVec3 const v = GetVelocity(a_fT);
    float const fSquare = v.GetSquareNorm();
    // The limit applies to the squared length, so speeds below about 0.0017 give the zero vector
    // instead of dividing by almost nothing. This happens at t = 0 when the first two points
    // coincide, so callers must accept a direction without length.
    return fSquare > 3e-6f ? v / std::sqrt(fSquare) : qCVec3();
}

// ---------------------------------------------------------------- sampling

void qCBezierSpline::ComputePointsOnSpline()
{
    m_vSamples.Clear();
    // Both ends are included, so there is one sample more than m_uResolution: a resolution of 4
    // samples t = 0, 0.25, 0.5, 0.75 and 1.
    for (unsigned int k = 0; k <= m_uResolution; ++k)
        m_vSamples.AddParam(GetPoint(static_cast<float>(k) / static_cast<float>(m_uResolution)));
    m_bSamplesComputed = true;
}

float qCBezierSpline::ComputeDist()
{
    // Samples afresh on each call, so the length always fits the current points. It is a sum of
    // straight chords and so falls slightly short of a bent curve's true length; a higher
    // m_uResolution narrows the gap.
    ComputePointsOnSpline();
    float fLength = 0.0f;
    for (unsigned int u = 1; u < m_vSamples.GetLength(); ++u)
        fLength += (m_vSamples[u] - m_vSamples[u - 1]).GetNorm();
    return fLength;
}

// Returns the t of the sample nearest to a_p among those strictly inside the interval; the
// interval's ends are not tried. With a resolution of 10 over 0 to 1 it tries 0.1 to 0.9. Below 2
// there is no inner sample, and the answer is 0. The point must be relative to the spline's
// origin, as the control points are.
float qCBezierSpline::CPOB(qCVec3 const& a_p, float a_fT0, float a_fT1) const
{
    if (m_uResolution < 2)
        return 0.0f;
    float const fStart = _qClamp01(a_fT0);
    // The step is taken from the clamped ends, so a window reaching past the curve shrinks: -0.05
    // to 0.15 becomes 0 to 0.15.
    float const fStep = (_qClamp01(a_fT1) - fStart) / static_cast<float>(m_uResolution);
    float fBest = FLT_MAX;
    float fBestT = 0.0f;
    for (unsigned int i = 1; i < m_uResolution; ++i)
    {
        float const t = fStart + static_cast<float>(i) * fStep;
        float const fDist = (Evaluate(t) - a_p).GetNorm();
        if (fDist < fBest)
        {
            fBest = fDist;
            fBestT = t;
        }
    }
    return fBestT;
}

float qCBezierSpline::ClosestTimeOnBezier(qCVec3 const& a_p) const
{
    // A coarse pass over the whole curve, then four passes around the best t so far with half
    // widths of 0.1, 0.011, 0.0012 and 0.00014. The later passes only refine, so the coarse pass
    // decides which stretch of the curve is searched. The first window reaches the neighbouring
    // coarse samples when m_uResolution is at least 10.
    float t = CPOB(a_p, 0.0f, 1.0f);
    float w = 0.1f;
    for (int i = 0; i < 4; ++i)
    {
        t = CPOB(a_p, t - w, t + w);
        w /= 9.0f;
    }
    return t;
}

float qCBezierSpline::GetAlphaPos(qCVec3 const& a_p, qCVec3 const& a_vOffset) const
{
    if (m_vControlPoints.GetLength() < 4)
        return 0.0f;
    // Works on the straight segment between the first and last points, so the two middle points
    // have no influence.
    return qGetSegmentNearestPointLerp(m_vControlPoints[0] + a_vOffset, m_vControlPoints[3] + a_vOffset, a_p);
}

void qCBezierSpline::InitCubicPoints()
{
    m_vControlPoints.Clear();
    for (int i = 0; i < 4; ++i)
        m_vControlPoints.AddParam(static_cast<float>(i), 0.0f, 0.0f);
}

// Keeps the number of points and spreads them along x, whereas InitCubicPoints always leaves four.
void qCBezierSpline::ResetPoints()
{
    for (unsigned int u = 0; u < m_vControlPoints.GetLength(); ++u)
        m_vControlPoints[u] = qCVec3(static_cast<float>(u), 0.0f, 0.0f);
}

qCVec3 qCBezierSpline::_GetWorldTargetPos(unsigned int a_uIndex) const
{
    // Needs exactly four points and does not check the index, so callers must pass 0 to 3.
    return m_vControlPoints.GetLength() == 4 ? m_vControlPoints[a_uIndex] + m_v3Origin : qCVec3();
}

void qCBezierSpline::_SetWorldTargetPos(unsigned int a_uIndex, qCVec3 const& a_vWorld)
{
    if (a_uIndex >= m_vControlPoints.GetLength())
        return;
    // Points are stored relative to the origin: with the origin at x = 10, a world x of 12 is
    // stored as 2.
    m_vControlPoints[a_uIndex] = a_vWorld - m_v3Origin;
    // Called for its side effect of refreshing the samples; the length is dropped.
    ComputeDist();
}

bool qCBezierSpline::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCVec3>>::Serialize(a_roSerializer, m_vControlPoints, a_szName);
    // Reading goes into a separate list, so a failed read leaves the current points as they were.
    // The number of points read is not checked here, which is why the evaluators test for four.
    qCTVector<qCVec3> vRead;
    if (!qSTSerialize<qCTVector<qCVec3>>::Serialize(a_roSerializer, vRead, a_szName))
        return false;
    m_vControlPoints = vRead;
    return true;
}

// ---------------------------------------------------------------- editor

void qCBezierSpline::SetEditablePoints(qCMetaClass& a_roOwner)
{
    using tGetter = qCVec3 (qCBezierSpline::*)() const;
    using tSetter = void (qCBezierSpline::*)(qCVec3 const&);
    // Both arrays are indexed by point number, so getter and setter must stay in the same order.
    static tGetter const c_apfGet[4] = {&qCBezierSpline::Ui_GetWorldTargetPos0, &qCBezierSpline::Ui_GetWorldTargetPos1,
                                        &qCBezierSpline::Ui_GetWorldTargetPos2, &qCBezierSpline::Ui_GetWorldTargetPos3};
    static tSetter const c_apfSet[4] = {&qCBezierSpline::Ui_SetWorldTargetPos0, &qCBezierSpline::Ui_SetWorldTargetPos1,
                                        &qCBezierSpline::Ui_SetWorldTargetPos2, &qCBezierSpline::Ui_SetWorldTargetPos3};
    qCMetaClass& roSpline = *static_cast<qCMetaClass*>(qCTRegisterClass<qCBezierSpline>::ms_pMetaClass);
    for (unsigned int u = 0; u < 4; ++u)
    {
        char acName[64];
        std::snprintf(acName, sizeof(acName), "Ui_GetWorldTargetPos%u/Ui_SetWorldTargetPos%u", u, u);
        // Four consecutive fixed ids, one for each point. They let a later owner find the property
        // registered by the first.
        unsigned int const uId = 263722930 + u;
        // Several owners share the spline's four properties.
        auto* pField = static_cast<qIMetaField*>(roSpline.FindMember(uId, false));
        if (!pField)
        {
            qIMetaProperty& roProperty =
                _qRegisterAccessorProperty<qCBezierSpline>(roSpline, uId, qCTStr<char>(acName), c_apfGet[u], c_apfSet[u]);
            roProperty.SetUnit(qCUnit::M);
            roProperty.SetFlag(qIMetaItem::c_uFlagOption1, false);
            pField = &roProperty;
        }
        // The properties are shared, but each owner gets an aspect of its own for each point.
        qCPosRotMetaAspect* const pAspect = new qCPosRotMetaAspect();
        char acLabel[16];
        std::snprintf(acLabel, sizeof(acLabel), "Point %u", u);
        pAspect->SetLabel(qCTStr<char>(acLabel));
        pAspect->SetFromFields(pField, nullptr, qCVec3(1.0f, 1.0f, 1.0f));
        // Registering the aspect sets its class, which adds its adapters there.
        a_roOwner.RegisterAspect(*pAspect, qIMetaItem::GetNewDynamicId(), "PosRot"_qs);
    }
}

// ---------------------------------------------------------------- drawing

void qCBezierSpline::DrawCurve(qCVec3 const& a_vOffset, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo,
                               float a_fSize) const
{
    // Draws the control points as spheres; the curve itself comes from DrawPoints. The size is
    // passed on, but ShowPoint ignores it.
    for (unsigned int u = 0; u < m_vControlPoints.GetLength(); ++u)
        ShowPoint(static_cast<int>(u), a_vOffset, a_roRenderer, a_roInfo, a_fSize);
}

void qCBezierSpline::ShowPoint(int a_iIndex, qCVec3 const& a_vOffset, qCImRenderer const& a_roRenderer,
                               qCDebugDrawInfo const&, float) const
{
    if (a_iIndex < 0 || static_cast<unsigned int>(a_iIndex) >= m_vControlPoints.GetLength())
        return;
    a_roRenderer.DrawSphere(a_vOffset + m_vControlPoints[static_cast<unsigned int>(a_iIndex)], 0.75f,
                            qCImDrawOpt(qColors::Blue));
}

void qCBezierSpline::DrawPoints(qCVec3 const& a_vOffset, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    // Being const, this cannot sample for itself: ComputePointsOnSpline must have run, and one
    // line needs two samples.
    if (!m_bSamplesComputed || m_vSamples.GetLength() < 2)
        return;
    for (unsigned int i = 1; i < m_vSamples.GetLength(); ++i)
    {
        qCVec3 const vSample = m_vSamples[i] + a_vOffset;
        a_roRenderer.DrawLine(m_vSamples[i - 1] + a_vOffset, vSample, 0.3f, qColors::White, qCImDrawOpt::DefaultValues);
        // Sample i belongs to t = i / m_uResolution only while the resolution is the one used for
        // sampling, so resample after changing it. The green line is one unit long, or has no
        // length where the direction is zero.
        qCVec3 const vDirection = GetDirection(static_cast<float>(i) / static_cast<float>(m_uResolution));
        a_roRenderer.DrawLine(vSample, vSample + vDirection, 0.3f, qColors::Green, qCImDrawOpt::DefaultValues);
    }
}

// ---------------------------------------------------------------- free forms

qCVec3 qSpline::GetSplinePos(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3, float a_fT)
{
    // Same weights as qCBezierSpline::GetPoint but without the clamp, so t outside 0 to 1
    // continues past the end points.
    float const u = 1.0f - a_fT;
    return a_p0 * (u * u * u) + a_p1 * (3.0f * u * u * a_fT) + a_p2 * (3.0f * u * a_fT * a_fT) + a_p3 * (a_fT * a_fT * a_fT);
}

qCVec3 qSpline::GetSplineTan(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3 const& a_p2, qCVec3 const& a_p3, float a_fT)
{
    float const u = 1.0f - a_fT;
    return (a_p1 - a_p0) * (3.0f * u * u) + (a_p2 - a_p1) * (2.0f * a_fT * u) + (a_p3 - a_p2) * (a_fT * a_fT);
}
