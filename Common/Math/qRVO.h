// Reciprocal-velocity avoidance: from one agent and the positioning nodes
// around it, a velocity on the ground plane close to the wanted one that
// keeps clear of the others. Candidate velocities are cells of a square grid
// scored with six weighted costs; the cheapest cell is refined a fixed number
// of times. Nothing is allocated per computation once the grids are sized.
#pragma once

#include "Common/Kernel/qArray.h"
#include "Common/Math/qGlobalPositioningNodeRoot.h"
#include "Common/Serialization/qSerializable.h"

class qCImRenderer;

class qCRVOSettings : public qISerializable
{
    qDECLARE_CLASS(qCRVOSettings, qISerializable, 213113692)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Stored limits: level data bypasses the editor's minimums.
    static constexpr unsigned int c_uMaxCellSideCount = 64;
    static constexpr unsigned int c_uMaxAdaptiveIteration = 16;

    float m_fPenetrationWeight = 20.0f;
    float m_fTOIWeight = 2.5f;
    float m_fSideWeight = 0.75f;
    float m_fDVelWeight = 2.0f;
    float m_fDCurVelWeight = 1.0f;
    float m_fDNormVelWeight = 0.0f;
    float m_fVelocityScale = 1.0f;                      // at least 0.1
    uint32_t m_uCellSideCount = 7;                      // 2 to 64
    float m_fBiasRatio = 0.7f;
    uint32_t m_uAdaptiveIteration = 3;                  // 1 to 16

    // The ten values in table order, unnamed; read values are brought into their limits.
    bool Serialize(qISerializer& a_roSerializer) override;
    void Clamp();
};

class qCRVOObstacle
{
public:
    virtual ~qCRVOObstacle() = default;
    qCGlobalPositioningNode const* m_pNode = nullptr;
    qCVec3 m_v3Apex;
    qCVec3 m_v3Direction;                               // agent to node on XZ, unit
    qCVec3 m_v3Perpendicular;
    float m_fOpeningAngle = 0.0f;                       // full angle of the collision cone
    qCVec3 m_v3NodePoint;
    float m_fDistance = 0.0f;
    float m_fRadius = 0.0f;                             // agent and node together
    float m_fSideSign = 1.0f;
};

class qCRVOResultCell
{
public:
    virtual ~qCRVOResultCell() = default;
    bool m_bInvalid = true;                             // not scored
    float m_fPenetrationCost = 0.0f;
    float m_fTOICost = 0.0f;
    float m_fSideCost = 0.0f;
    float m_fDVelCost = 0.0f;
    float m_fDCurVelCost = 0.0f;
    float m_fDNormVelCost = 0.0f;
    float m_fTotalCost = 0.0f;

    void Clear() { *this = qCRVOResultCell(); }
};

// One grid: n x n cells, row by row (index = column + row n), coordinates offset to centre it.
class qCRVOResultSample
{
public:
    virtual ~qCRVOResultSample() = default;
    float m_fCellSize = 0.0f;
    uint32_t m_uCellSideCount = 0;
    int32_t m_iOffsetX = 0;
    int32_t m_iOffsetY = 0;
    qCVec3 m_v3Center;
    float m_fMaxCost = 0.0f;
    qCTVector<qCRVOResultCell> m_vCells;

    void SetCellSideCount(unsigned int a_uCount);
    bool IsCoordValid(int a_iX, int a_iY) const;
    unsigned int GetCellIndex(int a_iX, int a_iY) const;
    void GetCellCoord(unsigned int a_uIndex, int& a_riX, int& a_riY) const;
    qCVec3 ComputeCellPosition(int a_iX, int a_iY) const;
    void ClearResult();
    void DebugDraw(qCImRenderer const& a_roRenderer, float a_fHeight) const;
    void DebugDrawCell(qCImRenderer const& a_roRenderer, unsigned int a_uIndex, float a_fHeight) const;
};

class qCRVOResult
{
public:
    static constexpr unsigned int c_uMaxObstacles = 100;

    virtual ~qCRVOResult() = default;
    qCRVOSettings const* m_pSettings = nullptr;
    qCVec3 m_v3Position;                                // written by the caller
    float m_fRadius = 0.0f;                             // written by the caller
    qCVec3 m_v3CurrentVelocity;                         // the three velocities stored scaled
    qCVec3 m_v3TargetVelocity;
    float m_fVelocityMax = 0.0f;
    qCVec3 m_v3BestVelocity;                            // in the caller's units
    uint32_t m_uObstacleCount = 0;
    qCTArrayBase<qCRVOObstacle, c_uMaxObstacles> m_aObstacles;
    qCTVector<qCRVOResultSample> m_vSamples;

    void SetSettings(qCRVOSettings const& a_roSettings);
    void SetCurrentVelocity(qCVec3 const& a_v) { m_v3CurrentVelocity = a_v * _GetScale(); }
    void SetTargetVelocity(qCVec3 const& a_v) { m_v3TargetVelocity = a_v * _GetScale(); }
    void SetVelocityMax(float a_f) { m_fVelocityMax = a_f * _GetScale(); }
    qCVec3 GetCurrentVelocity() const { return m_v3CurrentVelocity * (1.0f / _GetScale()); }
    qCVec3 GetTargetVelocity() const { return m_v3TargetVelocity * (1.0f / _GetScale()); }
    float GetVelocityMax() const { return m_fVelocityMax / _GetScale(); }

    void ComputeObstacles(qCGpnConstPtrVector const& a_vpNodes);   // the first 100 usable nodes
    bool ComputeObstacleTOI(qCRVOObstacle& a_roObstacle, qCGlobalPositioningNode const& a_roNode) const;
    qCVec3 ComputeBestVelocity();                       // the target velocity without obstacles
    void ComputeResultSample(qCRVOResultSample& a_roSample);
    void ComputeResultSampleCell(qCRVOResultSample& a_roSample, unsigned int a_uIndex);
    void ClearResult();
    void DebugDraw(qCImRenderer const& a_roRenderer) const;
    void DebugDrawObstacle(qCImRenderer const& a_roRenderer, qCRVOObstacle const& a_roObstacle) const;

private:
    float _GetScale() const;                            // 1 without settings, never below 0.1
    void _SizeSamples();
};
