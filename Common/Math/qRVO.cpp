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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Chooses a velocity that takes an agent round its neighbours by scoring a square grid of
// candidate velocities on the ground plane. ComputeObstacles first turns nearby nodes into
// obstacle records from the agent's position, radius and target velocity, so those must be set
// beforehand. ComputeBestVelocity then scores the first grid, takes the cheapest valid cell and
// centres the next, finer grid on it until the samples run out. Each cell's cost sums collision,
// passing-side and velocity-change terms, weighted by the settings. The grids keep their costs
// afterwards, and the debug drawing reads them.
qIMPLEMENT_CLASS(qCRVOSettings);

namespace
{
// Looks ahead this far for impacts: a cell with no hit before it pays no time-of-impact cost. An
// impact at 0.6 pays (1.5 - 0.6) / 1.5 = 0.6 of the weight.
constexpr float c_fRVOHorizon = 1.5f;

// A velocity that is not finite is no velocity: one such neighbour would
// make every cell's total a NaN.
bool _qRVOVelocityUsable(qCGlobalPositioningNode const& a_roNode)
{
    qCVec3 const& v = a_roNode.m_v3Velocity;
    return a_roNode.m_bVelocityValid && std::isfinite(v.m_fX) && std::isfinite(v.m_fY) && std::isfinite(v.m_fZ);
}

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
    // Field ids count up from the class id in registration order: the six weights take +1 to +6,
    // then m_uCellSideCount +7, m_fBiasRatio +8, m_uAdaptiveIteration +9 and m_fVelocityScale +10.
    // Inserting or reordering an entry shifts the ids after it.
    unsigned int uId = c_uClassId;
    for (auto const& r : aWeights)
        _qAddFloatAttribute(a_roMetaClass, ++uId, r.m_szName, _qMemberOffset<qCRVOSettings>(r.m_pf), nullptr)
            .SetCategory("Weight"_qs);
    _qAddAttribute<unsigned int>(a_roMetaClass, ++uId, "m_uCellSideCount", _qMemberOffset<qCRVOSettings>(&qCRVOSettings::m_uCellSideCount),
                                 nullptr)
        .SetCategory("Setup"_qs);
    // uId still holds the id of the field just added, so this lookup has to come before the next
    // ++uId. The minimum matches the lower bound in Clamp.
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
    // The order of these calls is the order of the values in the stream. The || chain stops at the
    // first failure and returns before Clamp, so only a complete pass is brought into range.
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
    // A weight or ratio that is not a number would make every cell's total
    // one, and the grid's corner the choice: the default stands instead.
    qCRVOSettings const oDefaults;
    for (float qCRVOSettings::*pf : {&qCRVOSettings::m_fPenetrationWeight, &qCRVOSettings::m_fTOIWeight, &qCRVOSettings::m_fSideWeight,
                                     &qCRVOSettings::m_fDVelWeight, &qCRVOSettings::m_fDCurVelWeight,
                                     &qCRVOSettings::m_fDNormVelWeight, &qCRVOSettings::m_fBiasRatio})
        if (!std::isfinite(this->*pf))
            this->*pf = oDefaults.*pf;
    // Both counts set how much work ComputeBestVelocity does: cells per grid grow with the square
    // of the first, and the number of grids is the second. The upper bounds keep a bad value from
    // asking for huge grids.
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
    // Coordinates are centred on zero. With 5 cells a side the offset is 2 and they run -2..2;
    // with 4 it is 1 and they run -1..2, one further on the positive side. A count of zero is
    // handled apart because the unsigned subtraction would wrap.
    m_iOffsetX = m_iOffsetY = a_uCount ? static_cast<int32_t>((a_uCount - 1) / 2) : 0;
}

bool qCRVOResultSample::IsCoordValid(int a_iX, int a_iY) const
{
    int const x = a_iX + m_iOffsetX, y = a_iY + m_iOffsetY, n = static_cast<int>(m_uCellSideCount);
    return x >= 0 && x < n && y >= 0 && y < n;
}

// Row by row, with no range check; IsCoordValid is the test for that. With 5 cells a side, (1, 0)
// gives 3 + 2 * 5 = 13.
unsigned int qCRVOResultSample::GetCellIndex(int a_iX, int a_iY) const
{
    return static_cast<unsigned int>(a_iX + m_iOffsetX + (a_iY + m_iOffsetY) * static_cast<int>(m_uCellSideCount));
}

// Undoes GetCellIndex: with 5 cells a side, 13 gives 13 % 5 - 2 = 1 and 13 / 5 - 2 = 0. The side
// count must not be zero, as it is the divisor.
void qCRVOResultSample::GetCellCoord(unsigned int a_uIndex, int& a_riX, int& a_riY) const
{
    a_riX = static_cast<int>(a_uIndex % m_uCellSideCount) - m_iOffsetX;
    a_riY = static_cast<int>(a_uIndex / m_uCellSideCount) - m_iOffsetY;
}

// A cell is a point in the world, namely the agent's position plus a candidate velocity, so
// callers subtract the position to get the velocity back. The grid's second axis is world Z, and Y
// comes out as zero.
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
    if (a_uIndex >= m_vCells.GetLength())               // no such cell
        return;
    qCRVOResultCell const& c = m_vCells[a_uIndex];
    if (c.m_bInvalid)
        return;
    int x, y;
    GetCellCoord(a_uIndex, x, y);
    qCVec3 vAt = ComputeCellPosition(x, y);
    vAt.m_fY = a_fHeight;
    qCColor oColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Costs are scaled by the dearest cell of this grid, so colours compare cells within one
    // sample but not between samples. When all costs are close to zero the cell stays black, which
    // avoids the division.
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
    // Repeats the lower bound of Clamp because the settings may have been changed since they were
    // clamped. The result is a divisor in ComputeBestVelocity; a NaN fails the comparison and
    // gives 0.1 as well.
    return f >= 0.1f ? f : 0.1f;
}

void qCRVOResult::SetSettings(qCRVOSettings const& a_roSettings)
{
    // The settings are referred to, not copied: an edit made later takes effect at the next
    // ComputeBestVelocity, which sizes the samples again.
    m_pSettings = &a_roSettings;
    _SizeSamples();
}

// Brings the number of grids and their side length in line with the settings. Sizes are touched
// only when they differ, so repeated calls with unchanged settings leave the cells and their costs
// alone.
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

// Fills the slots in list order. The count moves on only when a node is accepted, so a rejected
// node's slot is used again by the next one. Once c_uMaxObstacles are taken the rest of the list
// is ignored, so the order of the nodes decides who is kept. The records point at the nodes, which
// must stay alive until the cells have been scored.
void qCRVOResult::ComputeObstacles(qCGpnConstPtrVector const& a_vpNodes)
{
    m_uObstacleCount = 0;
    for (unsigned int u = 0; u < a_vpNodes.GetLength() && m_uObstacleCount < c_uMaxObstacles; ++u)
        if (a_vpNodes[u] && ComputeObstacleTOI(m_aObstacles[m_uObstacleCount], *a_vpNodes[u]))
            ++m_uObstacleCount;
}

bool qCRVOResult::ComputeObstacleTOI(qCRVOObstacle& a_roObstacle, qCGlobalPositioningNode const& a_roNode) const
{
    if (!a_roNode.m_bRadiusValid || !a_roNode.m_bPositionValid || !std::isfinite(a_roNode.m_fRadius))
        return false;
    float const dx = a_roNode.m_v3Position.m_fX - m_v3Position.m_fX, dz = a_roNode.m_v3Position.m_fZ - m_v3Position.m_fZ;
    float const d = std::sqrt(dx * dx + dz * dz);
    if (!(d > 1e-7f) || !std::isfinite(d))             // on the agent, or nowhere
        return false;
    a_roObstacle.m_pNode = &a_roNode;
    a_roObstacle.m_fDistance = d;
    // The two radii are added so that the agent can be treated as a point against a larger circle.
    a_roObstacle.m_fRadius = m_fRadius + a_roNode.m_fRadius;
    a_roObstacle.m_v3Direction = qCVec3(dx / d, 0.0f, dz / d);
    // The direction turned a quarter on the ground plane: (1, 0, 0) gives (0, 0, 1).
    a_roObstacle.m_v3Perpendicular = qCVec3(-a_roObstacle.m_v3Direction.m_fZ, 0.0f, a_roObstacle.m_v3Direction.m_fX);
    // The full angle of the cone that touches the circle: radius 1 at distance 2 gives 2 *
    // asin(0.5) = 60 degrees. When the circles overlap the ratio exceeds 1, and the clamp gives
    // 180 degrees instead of a NaN.
    a_roObstacle.m_fOpeningAngle = 2.0f * std::asin(std::clamp(a_roObstacle.m_fRadius / d, -1.0f, 1.0f));
    qCVec3 w = m_v3TargetVelocity;
    if (_qRVOVelocityUsable(a_roNode))
    {
        // For a moving neighbour the cone is shifted by the average of both velocities, so each
        // side takes half of the avoidance. What is left in w is the wanted velocity as seen from
        // the shifted apex.
        qCVec3 const a = (a_roNode.m_v3Velocity + m_v3TargetVelocity) * 0.5f;
        a_roObstacle.m_v3Apex = m_v3Position + a;
        a_roObstacle.m_v3NodePoint = a_roNode.m_v3Position + a;
        w = m_v3TargetVelocity - a;
    }
    else
    {
        // Without a usable velocity the neighbour counts as standing still: the cone starts at the
        // agent, and w stays the whole target velocity.
        a_roObstacle.m_v3Apex = m_v3Position;
        a_roObstacle.m_v3NodePoint = a_roNode.m_v3Position;
    }
    // This equals the dot product of w and the perpendicular, so its sign tells on which side the
    // agent already wants to pass. The sign stored is the opposite, which makes the side term
    // charge for switching sides. With direction (1, 0, 0) and w = (1, 0, 0.2) it is 0.2 and the
    // sign -1: a relative velocity with Z 0.3 costs nothing, one with Z -0.3 gives 2 * 0.3 = 0.6.
    // An exact zero counts as +1.
    float const fSide = a_roObstacle.m_v3Direction.m_fX * w.m_fZ - a_roObstacle.m_v3Direction.m_fZ * w.m_fX;
    a_roObstacle.m_fSideSign = fSide > 0.0f ? -1.0f : 1.0f;
    return true;
}

qCVec3 qCRVOResult::ComputeBestVelocity()
{
    // The settings may have been edited since SetSettings, so the grids are sized before use.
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
            // The bias shrinks the first grid and moves it towards the target velocity. With a
            // maximum of 4, 8 cells a side and a bias of 0.5, cells are 0.5 wide and the centre
            // lies at half the target velocity. A bias of 1 centres the grid on standing still and
            // spans the full range of speeds.
            r.m_fCellSize = (2.0f * m_fVelocityMax / static_cast<float>(r.m_uCellSideCount)) * fBias;
            r.m_v3Center = m_v3Position + m_v3TargetVelocity * (1.0f - fBias);
        }
        else
        {
            qCRVOResultSample const& rPrevious = m_vSamples[i - 1];
            // Each further grid has the same number of cells at half the size, so it covers half
            // the width around the best cell so far: 0.5, then 0.25, then 0.125.
            r.m_fCellSize = rPrevious.m_fCellSize * 0.5f;
            r.m_v3Center = qCVec3(vBest.m_fX + m_v3Position.m_fX, 0.0f, vBest.m_fZ + m_v3Position.m_fZ);
        }
        ComputeResultSample(r);
        unsigned int uBest = 0;
        bool bFound = false;
        // The strict comparison lets the lowest index win a tie, which keeps the choice
        // repeatable. Invalid cells hold no score and must not compete.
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
    // The search runs in unscaled velocities and only the result is divided by the scale, just as
    // in the early return above.
    m_v3BestVelocity = vBest * (1.0f / fScale);
    return m_v3BestVelocity;
}

namespace
{
// Per obstacle, what every cell's sweep and side test share, one array per
// term so that four obstacles go through at once. The sweep is the
// circle-circle sweep worked out on the ground plane, where the Y terms are
// zeros, in the same operation order, and the sums run in obstacle order:
// every cost comes out to the bit (a zero may change sign, which no cost can
// show). Entries past the count up to a multiple of four are obstacles that
// are never met.
struct qSRVOObstacleTerms
{
    static constexpr unsigned int N = qCRVOResult::c_uMaxObstacles;
    static_assert(N % 4 == 0, "whole groups of four");

    // Sixteen-byte alignment is required here: the sweep reads these arrays with _mm_load_ps,
    // which faults on an unaligned address.
    alignas(16) float m_afDx[N];                        // node minus agent, flat
    alignas(16) float m_afDz[N];
    // Negative when the circles already overlap. An offset of (3, 4) with a combined radius of 2
    // gives 25 - 4 = 21.
    alignas(16) float m_afC[N];                         // |D|^2 - R^2
    alignas(16) float m_afNodeVelX[N];
    alignas(16) float m_afNodeVelZ[N];
    alignas(16) float m_afDirX[N];
    alignas(16) float m_afDirZ[N];
    alignas(16) float m_afAcrossX[N];                   // the perpendicular
    alignas(16) float m_afAcrossZ[N];
    alignas(16) float m_afAcrossScale[N];               // 2 x the side sign
    alignas(16) uint32_t m_auReciprocal[N];             // all bits set for a node with a velocity
    unsigned int m_uCount = 0;
};

void qRVOPrepareObstacles(qCRVOResult const& a_roResult, qSRVOObstacleTerms& a_roTerms)
{
    float const px = a_roResult.m_v3Position.m_fX, pz = a_roResult.m_v3Position.m_fZ;
    unsigned int const uCount = std::min(a_roResult.m_uObstacleCount, qSRVOObstacleTerms::N);
    a_roTerms.m_uCount = uCount;
    for (unsigned int k = 0; k < uCount; ++k)
    {
        qCRVOObstacle const& o = a_roResult.m_aObstacles[k];
        qCGlobalPositioningNode const& n = *o.m_pNode;
        float const fDx = n.m_v3Position.m_fX - px, fDz = n.m_v3Position.m_fZ - pz;
        float const R = a_roResult.m_fRadius + n.m_fRadius;
        a_roTerms.m_afDx[k] = fDx;
        a_roTerms.m_afDz[k] = fDz;
        a_roTerms.m_afC[k] = fDx * fDx + fDz * fDz - R * R;
        // Copied even when the velocity is unusable; the zero mask set below makes the sweep take
        // the plain candidate instead, so a NaN here reaches no cost.
        a_roTerms.m_afNodeVelX[k] = n.m_v3Velocity.m_fX;
        a_roTerms.m_afNodeVelZ[k] = n.m_v3Velocity.m_fZ;
        a_roTerms.m_afDirX[k] = o.m_v3Direction.m_fX;
        a_roTerms.m_afDirZ[k] = o.m_v3Direction.m_fZ;
        a_roTerms.m_afAcrossX[k] = o.m_v3Perpendicular.m_fX;
        a_roTerms.m_afAcrossZ[k] = o.m_v3Perpendicular.m_fZ;
        a_roTerms.m_afAcrossScale[k] = 2.0f * o.m_fSideSign;
        a_roTerms.m_auReciprocal[k] = _qRVOVelocityUsable(n) ? 0xFFFFFFFFu : 0u;
    }
    // Fills up the last group of four: with 5 obstacles, entries 5 to 7 are padded, and with 8
    // none are. The sweep loads whole groups, and the arrays are otherwise uninitialised.
    for (unsigned int k = uCount; k < (uCount + 3) / 4 * 4; ++k)
    {
        a_roTerms.m_afDx[k] = a_roTerms.m_afDz[k] = 0.0f;
        a_roTerms.m_afC[k] = INFINITY;                  // never met: the root's argument is -inf or NaN
        a_roTerms.m_afNodeVelX[k] = a_roTerms.m_afNodeVelZ[k] = 0.0f;
        a_roTerms.m_afDirX[k] = a_roTerms.m_afDirZ[k] = a_roTerms.m_afAcrossX[k] = a_roTerms.m_afAcrossZ[k] = 0.0f;
        a_roTerms.m_afAcrossScale[k] = 0.0f;
        a_roTerms.m_auReciprocal[k] = 0u;
    }
}

// The candidate velocity against every obstacle: the least time of impact
// (from the horizon down), the summed penetration and the summed side term.
void qRVOSweepObstacles(qSRVOObstacleTerms const& a_roTerms, float a_fCandX, float a_fCandZ, float a_fCurX, float a_fCurZ,
                        float& a_rfT, float& a_rfP, float& a_rfS)
{
    unsigned int const uCount = a_roTerms.m_uCount;
#if defined(__x86_64__)
    // SSE2: each lane does what the scalar loop below does for its obstacle;
    // a lane that does not count gives +inf to the minimum and 0 to the sum.
    alignas(16) float afP[qSRVOObstacleTerms::N];
    alignas(16) float afS[qSRVOObstacleTerms::N];
    __m128 const vCandX = _mm_set1_ps(a_fCandX), vCandZ = _mm_set1_ps(a_fCandZ);
    __m128 const vCurX = _mm_set1_ps(a_fCurX), vCurZ = _mm_set1_ps(a_fCurZ);
    __m128 const vTwo = _mm_set1_ps(2.0f), vZero = _mm_setzero_ps(), vOne = _mm_set1_ps(1.0f);
    __m128 const vMinSpeed = _mm_set1_ps(0.0001f), vInfinity = _mm_set1_ps(INFINITY);
    __m128 vT = vInfinity;
    int iPenetrating = 0;
    for (unsigned int k = 0; k < uCount; k += 4)
    {
        __m128 const vRec = _mm_load_ps(reinterpret_cast<float const*>(a_roTerms.m_auReciprocal + k));
        // A moving neighbour is met with twice the candidate less its velocity and the agent's
        // current one, which is how the avoidance is shared. Candidate 2, neighbour -1 and current
        // 1 give 4 + 1 - 1 = 4.
        __m128 const vRecX = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(vCandX, vTwo), _mm_load_ps(a_roTerms.m_afNodeVelX + k)), vCurX);
        __m128 const vRecZ = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(vCandZ, vTwo), _mm_load_ps(a_roTerms.m_afNodeVelZ + k)), vCurZ);
        __m128 const vx = _mm_or_ps(_mm_and_ps(vRec, vRecX), _mm_andnot_ps(vRec, vCandX));
        __m128 const vz = _mm_or_ps(_mm_and_ps(vRec, vRecZ), _mm_andnot_ps(vRec, vCandZ));
        __m128 const V = _mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vz, vz));
        __m128 const vVD = _mm_add_ps(_mm_mul_ps(vx, _mm_load_ps(a_roTerms.m_afDx + k)),
                                      _mm_mul_ps(vz, _mm_load_ps(a_roTerms.m_afDz + k)));
        // The circles touch when V*t^2 - 2*vVD*t + C = 0, and m is the reduced discriminant. With
        // offset (5, 0), combined radius 1 and velocity (4, 0), V is 16, vVD is 20 and C is 24, so
        // m = 400 - 384 = 16. The root is 4, and the contact lasts from t0 = 1 to t1 = 1.5.
        __m128 const m = _mm_sub_ps(_mm_mul_ps(vVD, vVD), _mm_mul_ps(V, _mm_load_ps(a_roTerms.m_afC + k)));
        // Lanes that barely move or never touch are ruled out here. They still go through the
        // divisions below, but their results are masked away, and masking m first keeps the root
        // from seeing a negative number.
        __m128 const vHit = _mm_and_ps(_mm_cmpge_ps(V, vMinSpeed), _mm_cmpge_ps(m, vZero));
        __m128 const vRoot = _mm_sqrt_ps(_mm_and_ps(vHit, m));
        __m128 const t0 = _mm_div_ps(_mm_sub_ps(vVD, vRoot), V);
        __m128 const t1 = _mm_div_ps(_mm_add_ps(vVD, vRoot), V);
        __m128 const vAhead = _mm_and_ps(vHit, _mm_cmpge_ps(t0, vZero));
        // Contact that began in the past and is not over means the circles overlap now, and t1 is
        // the time needed to get clear. With offset (1, 0) and combined radius 2, moving at (1, 0)
        // takes 3 and moving at (-1, 0) takes 1, so backing out is cheaper. If t1 is not positive
        // either, the contact is behind and costs nothing.
        __m128 const vInside = _mm_and_ps(_mm_andnot_ps(vAhead, vHit), _mm_cmpgt_ps(t1, vZero));
        vT = _mm_min_ps(vT, _mm_or_ps(_mm_and_ps(vAhead, t0), _mm_andnot_ps(vAhead, vInfinity)));
        _mm_store_ps(afP + k, _mm_and_ps(vInside, t1));
        iPenetrating |= _mm_movemask_ps(vInside);
        __m128 const vAlong = _mm_mul_ps(vTwo, _mm_add_ps(_mm_mul_ps(_mm_load_ps(a_roTerms.m_afDirX + k), vx),
                                                          _mm_mul_ps(_mm_load_ps(a_roTerms.m_afDirZ + k), vz)));
        __m128 const vAcross = _mm_mul_ps(_mm_load_ps(a_roTerms.m_afAcrossScale + k),
                                          _mm_add_ps(_mm_mul_ps(_mm_load_ps(a_roTerms.m_afAcrossX + k), vx),
                                                     _mm_mul_ps(_mm_load_ps(a_roTerms.m_afAcrossZ + k), vz)));
        // min(along, across) as std::min; then clamped into 0..1 as std::clamp, a NaN kept.
        __m128 const vSide = _mm_min_ps(vOne, _mm_max_ps(vZero, _mm_min_ps(vAcross, vAlong)));
        _mm_store_ps(afS + k, vSide);
    }
    alignas(16) float afT[4];
    _mm_store_ps(afT, vT);
    // a_rfT comes in as the horizon, so impacts later than that change nothing.
    for (float f : afT)
        a_rfT = std::min(a_rfT, f);
    // Added one by one rather than lane by lane, because float sums depend on their order and this
    // has to match the scalar loop. The loop is skipped when no lane overlaps, since it would only
    // add zeros.
    if (iPenetrating)
        for (unsigned int k = 0; k < uCount; ++k)
            a_rfP += afP[k];
    for (unsigned int k = 0; k < uCount; ++k)
        a_rfS += afS[k];
#else
    for (unsigned int k = 0; k < uCount; ++k)
    {
        // The reciprocal share may bring back the velocities' Y: the ground plane only.
        float vx = a_fCandX, vz = a_fCandZ;
        if (a_roTerms.m_auReciprocal[k])
        {
            vx = vx * 2.0f - a_roTerms.m_afNodeVelX[k] - a_fCurX;
            vz = vz * 2.0f - a_roTerms.m_afNodeVelZ[k] - a_fCurZ;
        }
        float const V = vx * vx + vz * vz;
        float const fVD = vx * a_roTerms.m_afDx[k] + vz * a_roTerms.m_afDz[k];
        if (V >= 0.0001f)
        {
            float const m = fVD * fVD - V * a_roTerms.m_afC[k];
            if (m >= 0.0f)
            {
                float const fRoot = std::sqrt(m);
                float const t0 = (fVD - fRoot) / V;
                if (t0 >= 0.0f)
                    a_rfT = std::min(a_rfT, t0);
                else
                {
                    float const t1 = (fVD + fRoot) / V;
                    if (t1 > 0.0f)
                        a_rfP += t1;
                }
            }
        }
        // The side term counts only while the velocity heads towards the obstacle and leans to the
        // side opposite the chosen one: taking the smaller of the two and clamping at zero needs
        // both to be positive. It saturates at 1 for each obstacle.
        float const fAlong = 2.0f * (a_roTerms.m_afDirX[k] * vx + a_roTerms.m_afDirZ[k] * vz);
        float const fAcross = a_roTerms.m_afAcrossScale[k] * (a_roTerms.m_afAcrossX[k] * vx + a_roTerms.m_afAcrossZ[k] * vz);
        a_rfS += std::clamp(std::min(fAlong, fAcross), 0.0f, 1.0f);
    }
#endif
}

void qRVOScoreCell(qCRVOResult const& a_roResult, qCRVOResultSample& a_roSample, unsigned int a_uIndex,
                   qSRVOObstacleTerms const& a_roTerms)
{
    qCRVOResultCell& rCell = a_roSample.m_vCells[a_uIndex];
    rCell.Clear();
    int x, y;
    a_roSample.GetCellCoord(a_uIndex, x, y);
    qCVec3 const c = a_roSample.ComputeCellPosition(x, y);
    qCVec3 const& p = a_roResult.m_v3Position;
    qCVec3 const vFlatPos(p.m_fX, 0.0f, p.m_fZ);
    float const fVelocityMax = a_roResult.m_fVelocityMax;
    // Only candidates within the maximum speed are scored, with one cell size of slack so that
    // cells across the rim still count: a maximum of 4 and cells of 0.5 let centres up to 4.5
    // through. The others never reach the line that marks a cell as valid.
    if (_qRVOLengthXZ(c - vFlatPos) > a_roSample.m_fCellSize + fVelocityMax)
        return;
    float T = c_fRVOHorizon, P = 0.0f, S = 0.0f;
    qRVOSweepObstacles(a_roTerms, c.m_fX - p.m_fX, c.m_fZ - p.m_fZ, a_roResult.m_v3CurrentVelocity.m_fX,
                       a_roResult.m_v3CurrentVelocity.m_fZ, T, P, S);
    unsigned int const uCount = a_roTerms.m_uCount;
    // The side term is an average, so it does not grow with the crowd, while the penetration term
    // stays a sum. The test avoids dividing by zero when a grid is scored without obstacles.
    if (uCount)
        S /= static_cast<float>(uCount);
    qCRVOSettings const& s = *a_roResult.m_pSettings;
    // Two velocities within the maximum speed differ by at most twice that speed, so this brings
    // both distance terms to about 0..1 before weighting. The maximum must not be zero;
    // ComputeBestVelocity returns early in that case.
    float const fTwoMax = 2.0f * fVelocityMax;
    qCVec3 const& vTarget = a_roResult.m_v3TargetVelocity;
    rCell.m_fPenetrationCost = P * s.m_fPenetrationWeight;
    rCell.m_fTOICost = ((c_fRVOHorizon - T) / c_fRVOHorizon) * s.m_fTOIWeight;
    rCell.m_fSideCost = S * s.m_fSideWeight;
    rCell.m_fDVelCost = _qRVOLengthXZ(c - (p + vTarget)) / fTwoMax * s.m_fDVelWeight;
    rCell.m_fDCurVelCost = _qRVOLengthXZ(c - (p + a_roResult.m_v3CurrentVelocity)) / fTwoMax * s.m_fDCurVelWeight;
    // Compares speeds only, whatever the heading: target speed 3, candidate speed 2 and maximum 4
    // give 0.25. It lets the agent turn aside without also slowing down.
    rCell.m_fDNormVelCost = std::fabs(_qRVOLengthXZ(vTarget) - _qRVOLengthXZ(c - p)) / fVelocityMax * s.m_fDNormVelWeight;
    rCell.m_fTotalCost = rCell.m_fPenetrationCost + rCell.m_fTOICost + rCell.m_fSideCost + rCell.m_fDVelCost
        + rCell.m_fDCurVelCost + rCell.m_fDNormVelCost;
    rCell.m_bInvalid = false;
    // Only ever raised here, for DebugDrawCell to scale by. ComputeResultSample resets it before a
    // full pass.
    if (rCell.m_fTotalCost > a_roSample.m_fMaxCost)
        a_roSample.m_fMaxCost = rCell.m_fTotalCost;
}
} // namespace

void qCRVOResult::ComputeResultSample(qCRVOResultSample& a_roSample)
{
    a_roSample.m_fMaxCost = 0.0f;
    if (!m_pSettings)                                   // nothing to weigh the cells by
        return;
    // The terms depend on the obstacles and the agent but not on the cell, so they are worked out
    // once for the whole grid.
    qSRVOObstacleTerms oTerms;
    qRVOPrepareObstacles(*this, oTerms);
    for (unsigned int u = 0; u < a_roSample.m_vCells.GetLength(); ++u)
        qRVOScoreCell(*this, a_roSample, u, oTerms);
}

void qCRVOResult::ComputeResultSampleCell(qCRVOResultSample& a_roSample, unsigned int a_uIndex)
{
    if (a_uIndex >= a_roSample.m_vCells.GetLength() || !m_pSettings)   // no such cell, or nothing to weigh it by
        return;
    qSRVOObstacleTerms oTerms;
    qRVOPrepareObstacles(*this, oTerms);
    // Scores one cell with the same code as a full pass. The grid's maximum cost is not reset, so
    // it can rise but does not fall if this cell was the dearest.
    qRVOScoreCell(*this, a_roSample, a_uIndex, oTerms);
}

void qCRVOResult::ClearResult()
{
    for (qCRVOResultSample& r : m_vSamples)
        r.ClearResult();
}

void qCRVOResult::DebugDraw(qCImRenderer const& a_roRenderer) const
{
    // Each finer grid is drawn 0.02 higher than the one before, at -0.1, -0.08 and so on, so that
    // the coarse cells do not cover it.
    for (unsigned int i = 0; i < m_vSamples.GetLength(); ++i)
        m_vSamples[i].DebugDraw(a_roRenderer, -0.1f + 0.02f * static_cast<float>(i));
    qCVec3 const vUp(0.0f, 1.0f, 0.0f);
    a_roRenderer.DrawFlatArrow(m_v3Position, m_v3Position + m_v3TargetVelocity, vUp, qColors::Cyan, 0.05f, 0.5f, 0.5f);
    // The best velocity has already been divided by the velocity scale, so this arrow ends at the
    // chosen cell only when the scale is 1.
    a_roRenderer.DrawFlatArrow(m_v3Position, m_v3Position + m_v3BestVelocity, vUp, qColors::Red, 0.05f, 0.5f, 0.5f);
    a_roRenderer.DrawCircle(m_v3Position, m_fVelocityMax, vUp, qCImDrawOpt(qColors::White));
}

void qCRVOResult::DebugDrawObstacle(qCImRenderer const& a_roRenderer, qCRVOObstacle const& a_roObstacle) const
{
    // Expects a record filled by ComputeObstacleTOI. Apex and circle centre carry the same
    // velocity shift, so the cone still fits the circle of the combined radius.
    a_roRenderer.DrawFlatYCone(a_roObstacle.m_v3Apex, a_roObstacle.m_v3Direction, qColors::Red, 100.0f, a_roObstacle.m_fOpeningAngle);
    a_roRenderer.DrawCircle(a_roObstacle.m_v3NodePoint, a_roObstacle.m_fRadius, qCVec3(0.0f, 1.0f, 0.0f), qCImDrawOpt(qColors::Red));
}
