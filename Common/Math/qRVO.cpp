// Reciprocal-velocity avoidance: settings, obstacles, grid scoring and drawing.
#include "Common/Math/qRVO.h"

#include "Common/Kernel/qColor.h"
#include "Common/Math/qGeometry.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"

#include <algorithm>
#include <cmath>

qIMPLEMENT_CLASS(qCRVOSettings);

namespace
{
constexpr float c_fRVOHorizon = 1.5f;

float _qRVOLengthXZ(qCVec3 const& a_v)
{
    return std::sqrt(a_v.m_fX * a_v.m_fX + a_v.m_fZ * a_v.m_fZ);
}
} // namespace

// ------------------------------------------------------------- settings

void qCRVOSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RVO settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 9));
    struct
    {
        float qCRVOSettings::*m_pf;
        char const* m_szName;
    } const aWeights[] = {
        {&qCRVOSettings::m_fPenetrationWeight, "m_fPenetrationWeight"}, {&qCRVOSettings::m_fTOIWeight, "m_fTOIWeight"},
        {&qCRVOSettings::m_fSideWeight, "m_fSideWeight"},               {&qCRVOSettings::m_fDVelWeight, "m_fDVelWeight"},
        {&qCRVOSettings::m_fDCurVelWeight, "m_fDCurVelWeight"},         {&qCRVOSettings::m_fDNormVelWeight, "m_fDNormVelWeight"},
    };
    unsigned int uId = c_uClassId;
    for (auto const& r : aWeights)
        _qAddFloatAttribute(a_roMetaClass, ++uId, r.m_szName, _qMemberOffset<qCRVOSettings>(r.m_pf), nullptr)
            .SetCategory("Weight"_qs);
    _qAddAttribute<unsigned int>(a_roMetaClass, ++uId, "m_uCellSideCount", _qMemberOffset<qCRVOSettings>(&qCRVOSettings::m_uCellSideCount),
                                 nullptr)
        .SetCategory("Setup"_qs);
    static_cast<qIMetaField&>(*a_roMetaClass.FindField(uId, false)).AddConstraint(*new qCTMinMetaConstraint<unsigned int>(2));
    _qAddFloatAttribute(a_roMetaClass, ++uId, "m_fBiasRatio", _qMemberOffset<qCRVOSettings>(&qCRVOSettings::m_fBiasRatio), nullptr)
        .SetCategory("Setup"_qs);
    _qAddAttribute<unsigned int>(a_roMetaClass, ++uId, "m_uAdaptiveIteration",
                                 _qMemberOffset<qCRVOSettings>(&qCRVOSettings::m_uAdaptiveIteration), nullptr)
        .SetCategory("Setup"_qs);
    static_cast<qIMetaField&>(*a_roMetaClass.FindField(uId, false)).AddConstraint(*new qCTMinMetaConstraint<unsigned int>(1));
    _qAddFloatAttribute(a_roMetaClass, ++uId, "m_fVelocityScale", _qMemberOffset<qCRVOSettings>(&qCRVOSettings::m_fVelocityScale),
                        nullptr)
        .SetCategory("Setup"_qs);
    static_cast<qIMetaField&>(*a_roMetaClass.FindField(uId, false)).AddConstraint(*new qCTMinMetaConstraint<float>(0.1f));
}

bool qCRVOSettings::Serialize(qISerializer& s)
{
    if (!qISerializable::Serialize(s) || !s.Serialize(m_fPenetrationWeight, nullptr) || !s.Serialize(m_fTOIWeight, nullptr)
        || !s.Serialize(m_fSideWeight, nullptr) || !s.Serialize(m_fDVelWeight, nullptr) || !s.Serialize(m_fDCurVelWeight, nullptr)
        || !s.Serialize(m_fDNormVelWeight, nullptr) || !s.Serialize(m_uCellSideCount, nullptr) || !s.Serialize(m_fBiasRatio, nullptr)
        || !s.Serialize(m_uAdaptiveIteration, nullptr) || !s.Serialize(m_fVelocityScale, nullptr))
        return false;
    Clamp();
    return true;
}

void qCRVOSettings::Clamp()
{
    m_uCellSideCount = std::clamp(m_uCellSideCount, 2u, c_uMaxCellSideCount);
    m_uAdaptiveIteration = std::clamp(m_uAdaptiveIteration, 1u, c_uMaxAdaptiveIteration);
    if (!(m_fVelocityScale >= 0.1f))                    // NaN too
        m_fVelocityScale = 0.1f;
}

// ---------------------------------------------------------------- grids

void qCRVOResultSample::SetCellSideCount(unsigned int a_uCount)
{
    m_uCellSideCount = a_uCount;
    m_vCells.SetLength(a_uCount * a_uCount, true);
    m_iOffsetX = m_iOffsetY = a_uCount ? static_cast<int32_t>((a_uCount - 1) / 2) : 0;
}

bool qCRVOResultSample::IsCoordValid(int a_iX, int a_iY) const
{
    int const x = a_iX + m_iOffsetX, y = a_iY + m_iOffsetY, n = static_cast<int>(m_uCellSideCount);
    return x >= 0 && x < n && y >= 0 && y < n;
}

unsigned int qCRVOResultSample::GetCellIndex(int a_iX, int a_iY) const
{
    return static_cast<unsigned int>(a_iX + m_iOffsetX + (a_iY + m_iOffsetY) * static_cast<int>(m_uCellSideCount));
}

void qCRVOResultSample::GetCellCoord(unsigned int a_uIndex, int& a_riX, int& a_riY) const
{
    a_riX = static_cast<int>(a_uIndex % m_uCellSideCount) - m_iOffsetX;
    a_riY = static_cast<int>(a_uIndex / m_uCellSideCount) - m_iOffsetY;
}

qCVec3 qCRVOResultSample::ComputeCellPosition(int a_iX, int a_iY) const
{
    return qCVec3(static_cast<float>(a_iX) * m_fCellSize + m_v3Center.m_fX, 0.0f,
                  static_cast<float>(a_iY) * m_fCellSize + m_v3Center.m_fZ);
}

void qCRVOResultSample::ClearResult()
{
    for (qCRVOResultCell& r : m_vCells)
        r.Clear();
    m_fMaxCost = 0.0f;
}

void qCRVOResultSample::DebugDraw(qCImRenderer const& a_roRenderer, float a_fHeight) const
{
    for (unsigned int u = 0; u < m_vCells.GetLength(); ++u)
        DebugDrawCell(a_roRenderer, u, a_fHeight);
}

void qCRVOResultSample::DebugDrawCell(qCImRenderer const& a_roRenderer, unsigned int a_uIndex, float a_fHeight) const
{
    qCRVOResultCell const& c = m_vCells[a_uIndex];
    if (c.m_bInvalid)
        return;
    int x, y;
    GetCellCoord(a_uIndex, x, y);
    qCVec3 vAt = ComputeCellPosition(x, y);
    vAt.m_fY = a_fHeight;
    qCColor oColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (m_fMaxCost > 1e-7f)
    {
        float const f = 1.0f / m_fMaxCost;
        oColor = qCColor(c.m_fPenetrationCost * f + c.m_fTOICost, (c.m_fDVelCost + c.m_fDCurVelCost + c.m_fDNormVelCost) * f,
                         c.m_fSideCost * f, 1.0f);
    }
    float const h = m_fCellSize * 0.5f;
    a_roRenderer.DrawQuad(vAt, qCVec3(h, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, h), qCImDrawOpt(oColor));
}

// ------------------------------------------------------------- computer

float qCRVOResult::_GetScale() const
{
    if (!m_pSettings)
        return 1.0f;
    float const f = m_pSettings->m_fVelocityScale;
    return f >= 0.1f ? f : 0.1f;
}

void qCRVOResult::SetSettings(qCRVOSettings const& a_roSettings)
{
    m_pSettings = &a_roSettings;
    _SizeSamples();
}

void qCRVOResult::_SizeSamples()
{
    if (!m_pSettings)
        return;
    unsigned int const uCount = std::clamp(m_pSettings->m_uAdaptiveIteration, 1u, qCRVOSettings::c_uMaxAdaptiveIteration);
    unsigned int const n = std::clamp(m_pSettings->m_uCellSideCount, 2u, qCRVOSettings::c_uMaxCellSideCount);
    if (m_vSamples.GetLength() != uCount)
        m_vSamples.SetLength(uCount, true);
    for (qCRVOResultSample& r : m_vSamples)
        if (r.m_uCellSideCount != n)
            r.SetCellSideCount(n);
}

void qCRVOResult::ComputeObstacles(qCGpnConstPtrVector const& a_vpNodes)
{
    m_uObstacleCount = 0;
    for (unsigned int u = 0; u < a_vpNodes.GetLength() && m_uObstacleCount < c_uMaxObstacles; ++u)
        if (a_vpNodes[u] && ComputeObstacleTOI(m_aObstacles[m_uObstacleCount], *a_vpNodes[u]))
            ++m_uObstacleCount;
}

bool qCRVOResult::ComputeObstacleTOI(qCRVOObstacle& a_roObstacle, qCGlobalPositioningNode const& a_roNode) const
{
    if (!a_roNode.m_bRadiusValid || !a_roNode.m_bPositionValid)
        return false;
    float const dx = a_roNode.m_v3Position.m_fX - m_v3Position.m_fX, dz = a_roNode.m_v3Position.m_fZ - m_v3Position.m_fZ;
    float const d = std::sqrt(dx * dx + dz * dz);
    if (!(d > 1e-7f))
        return false;
    a_roObstacle.m_pNode = &a_roNode;
    a_roObstacle.m_fDistance = d;
    a_roObstacle.m_fRadius = m_fRadius + a_roNode.m_fRadius;
    a_roObstacle.m_v3Direction = qCVec3(dx / d, 0.0f, dz / d);
    a_roObstacle.m_v3Perpendicular = qCVec3(-a_roObstacle.m_v3Direction.m_fZ, 0.0f, a_roObstacle.m_v3Direction.m_fX);
    a_roObstacle.m_fOpeningAngle = 2.0f * std::asin(std::clamp(a_roObstacle.m_fRadius / d, -1.0f, 1.0f));
    qCVec3 w = m_v3TargetVelocity;
    if (a_roNode.m_bVelocityValid)
    {
        qCVec3 const a = (a_roNode.m_v3Velocity + m_v3TargetVelocity) * 0.5f;
        a_roObstacle.m_v3Apex = m_v3Position + a;
        a_roObstacle.m_v3NodePoint = a_roNode.m_v3Position + a;
        w = m_v3TargetVelocity - a;
    }
    else
    {
        a_roObstacle.m_v3Apex = m_v3Position;
        a_roObstacle.m_v3NodePoint = a_roNode.m_v3Position;
    }
    float const fSide = a_roObstacle.m_v3Direction.m_fX * w.m_fZ - a_roObstacle.m_v3Direction.m_fZ * w.m_fX;
    a_roObstacle.m_fSideSign = fSide > 0.0f ? -1.0f : 1.0f;
    return true;
}

qCVec3 qCRVOResult::ComputeBestVelocity()
{
    _SizeSamples();
    float const fScale = _GetScale();
    qCVec3 vBest = m_v3TargetVelocity;
    // No obstacle, no settings or no room to move: the wanted velocity stands.
    if (m_uObstacleCount == 0 || !m_pSettings || m_vSamples.GetLength() == 0 || !(m_fVelocityMax > 1e-7f))
    {
        m_v3BestVelocity = vBest * (1.0f / fScale);
        return m_v3BestVelocity;
    }
    float const fBias = m_pSettings->m_fBiasRatio;
    for (unsigned int i = 0; i < m_vSamples.GetLength(); ++i)
    {
        qCRVOResultSample& r = m_vSamples[i];
        if (i == 0)
        {
            r.m_fCellSize = (2.0f * m_fVelocityMax / static_cast<float>(r.m_uCellSideCount)) * fBias;
            r.m_v3Center = m_v3Position + m_v3TargetVelocity * (1.0f - fBias);
        }
        else
        {
            qCRVOResultSample const& rPrevious = m_vSamples[i - 1];
            r.m_fCellSize = rPrevious.m_fCellSize * 0.5f;
            r.m_v3Center = qCVec3(vBest.m_fX + m_v3Position.m_fX, 0.0f, vBest.m_fZ + m_v3Position.m_fZ);
        }
        ComputeResultSample(r);
        unsigned int uBest = 0;
        bool bFound = false;
        for (unsigned int u = 0; u < r.m_vCells.GetLength(); ++u)
            if (!r.m_vCells[u].m_bInvalid && (!bFound || r.m_vCells[u].m_fTotalCost < r.m_vCells[uBest].m_fTotalCost))
            {
                uBest = u;
                bFound = true;
            }
        int x, y;
        r.GetCellCoord(uBest, x, y);
        qCVec3 const vCell = r.ComputeCellPosition(x, y);
        vBest = qCVec3(vCell.m_fX - m_v3Position.m_fX, 0.0f, vCell.m_fZ - m_v3Position.m_fZ);
    }
    m_v3BestVelocity = vBest * (1.0f / fScale);
    return m_v3BestVelocity;
}

void qCRVOResult::ComputeResultSample(qCRVOResultSample& a_roSample)
{
    a_roSample.m_fMaxCost = 0.0f;
    for (unsigned int u = 0; u < a_roSample.m_vCells.GetLength(); ++u)
        ComputeResultSampleCell(a_roSample, u);
}

void qCRVOResult::ComputeResultSampleCell(qCRVOResultSample& a_roSample, unsigned int a_uIndex)
{
    qCRVOResultCell& rCell = a_roSample.m_vCells[a_uIndex];
    rCell.Clear();
    int x, y;
    a_roSample.GetCellCoord(a_uIndex, x, y);
    qCVec3 const c = a_roSample.ComputeCellPosition(x, y);
    qCVec3 const vFlatPos(m_v3Position.m_fX, 0.0f, m_v3Position.m_fZ);
    if (_qRVOLengthXZ(c - vFlatPos) > a_roSample.m_fCellSize + m_fVelocityMax)
        return;
    float T = c_fRVOHorizon, P = 0.0f, S = 0.0f;
    qCVec3 const vCandidate(c.m_fX - m_v3Position.m_fX, 0.0f, c.m_fZ - m_v3Position.m_fZ);
    for (unsigned int k = 0; k < m_uObstacleCount; ++k)
    {
        qCRVOObstacle const& o = m_aObstacles[k];
        qCGlobalPositioningNode const& n = *o.m_pNode;
        qCVec3 v = vCandidate;
        if (n.m_bVelocityValid)
            v = v * 2.0f - n.m_v3Velocity - m_v3CurrentVelocity;
        // The reciprocal share may bring back the velocities' Y: the ground plane only.
        v.m_fY = 0.0f;
        float t0 = 0.0f, t1 = 0.0f;
        if (qGeometryXZ::SweepCircleCircle(vFlatPos, m_fRadius, v, qCVec3(n.m_v3Position.m_fX, 0.0f, n.m_v3Position.m_fZ),
                                           n.m_fRadius, t0, t1))
        {
            if (t0 >= 0.0f)
                T = std::min(T, t0);
            else if (t1 > 0.0f)
                P += t1;
        }
        float const fAlong = 2.0f * o.m_v3Direction.Dot(v), fAcross = 2.0f * o.m_fSideSign * o.m_v3Perpendicular.Dot(v);
        S += std::clamp(std::min(fAlong, fAcross), 0.0f, 1.0f);
    }
    if (m_uObstacleCount)
        S /= static_cast<float>(m_uObstacleCount);
    qCRVOSettings const& s = *m_pSettings;
    float const fTwoMax = 2.0f * m_fVelocityMax;
    rCell.m_fPenetrationCost = P * s.m_fPenetrationWeight;
    rCell.m_fTOICost = ((c_fRVOHorizon - T) / c_fRVOHorizon) * s.m_fTOIWeight;
    rCell.m_fSideCost = S * s.m_fSideWeight;
    rCell.m_fDVelCost = _qRVOLengthXZ(c - (m_v3Position + m_v3TargetVelocity)) / fTwoMax * s.m_fDVelWeight;
    rCell.m_fDCurVelCost = _qRVOLengthXZ(c - (m_v3Position + m_v3CurrentVelocity)) / fTwoMax * s.m_fDCurVelWeight;
    rCell.m_fDNormVelCost =
        std::fabs(_qRVOLengthXZ(m_v3TargetVelocity) - _qRVOLengthXZ(c - m_v3Position)) / m_fVelocityMax * s.m_fDNormVelWeight;
    rCell.m_fTotalCost = rCell.m_fPenetrationCost + rCell.m_fTOICost + rCell.m_fSideCost + rCell.m_fDVelCost
        + rCell.m_fDCurVelCost + rCell.m_fDNormVelCost;
    rCell.m_bInvalid = false;
    if (rCell.m_fTotalCost > a_roSample.m_fMaxCost)
        a_roSample.m_fMaxCost = rCell.m_fTotalCost;
}

void qCRVOResult::ClearResult()
{
    for (qCRVOResultSample& r : m_vSamples)
        r.ClearResult();
}

void qCRVOResult::DebugDraw(qCImRenderer const& a_roRenderer) const
{
    for (unsigned int i = 0; i < m_vSamples.GetLength(); ++i)
        m_vSamples[i].DebugDraw(a_roRenderer, -0.1f + 0.02f * static_cast<float>(i));
    qCVec3 const vUp(0.0f, 1.0f, 0.0f);
    a_roRenderer.DrawFlatArrow(m_v3Position, m_v3Position + m_v3TargetVelocity, vUp, qColors::Cyan, 0.05f, 0.5f, 0.5f);
    a_roRenderer.DrawFlatArrow(m_v3Position, m_v3Position + m_v3BestVelocity, vUp, qColors::Red, 0.05f, 0.5f, 0.5f);
    a_roRenderer.DrawCircle(m_v3Position, m_fVelocityMax, vUp, qCImDrawOpt(qColors::White));
}

void qCRVOResult::DebugDrawObstacle(qCImRenderer const& a_roRenderer, qCRVOObstacle const& a_roObstacle) const
{
    a_roRenderer.DrawFlatYCone(a_roObstacle.m_v3Apex, a_roObstacle.m_v3Direction, qColors::Red, 100.0f, a_roObstacle.m_fOpeningAngle);
    a_roRenderer.DrawCircle(a_roObstacle.m_v3NodePoint, a_roObstacle.m_fRadius, qCVec3(0.0f, 1.0f, 0.0f), qCImDrawOpt(qColors::Red));
}
