// The electric arc: a jagged ribbon between two points, facing the camera,
// rebuilt from random numbers at a fixed period, with one random side branch,
// a random lifetime and an alpha fade in and out. Its node's first geometry
// holds the main arc as n + 1 vertex pairs, then the branch as m + 1 pairs.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/CKFxCurve.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CGeometry;
class CNode;

class CKElectricArcFxData : public TKFxData<93, KMakeIdent(12, 89)>
{
public:
    enum EFlag : uint8_t
    {
        eFlagSymmetricJitter = 0x01,
        eFlagRandomLifetime = 0x02,
        eFlagOffsetCurve = 0x04,
        eFlagWidenWithLength = 0x08,
    };
    void Destroy() override { m_Curve.Free(); }
    // Level pass after the header: the fields, then with flag bit 2 the
    // curve (a count of 0 fails: such a curve has no value). Save writes the
    // header only.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // as Load reads it

    // Linear between the first pair of keys around a_fT; outside any pair, the last key's offset.
    float GetCurSize(float a_fT) const;
    // The curve's value (with flag bit 2) plus a draw spread over +/- the amplitude.
    float GetSplitValue(float a_fT) const;

    float m_fLifetime = 0.0f;
    float m_fHalfWidth = 0.0f;
    float m_fSplitAmplitude = 0.0f;
    float m_fRebuildPeriod = 0.0f;
    float m_fBranchLength = 0.0f;
    float m_fBranchWidthFactor = 0.0f;
    float m_fBranchJitterFactor = 0.0f;
    float m_fLifetimeJitter = 0.0f;
    uint8_t m_u8TextureBand = 0;  // 1-based
    float m_fFadeInSpeed = 0.0f;   // alpha units a second
    float m_fFadeOutSpeed = 0.0f;  // alpha units a second
    uint8_t m_u8Flags = 0;
    CKFxCurve m_Curve;  // keys: a position along the arc (0..1) and its offset
};

class CKElectricArcNodeFx : public TKFx<IKNodeFx, 89, CKElectricArcFxData>
{
public:
    static constexpr uint16_t c_u16NoBranchIndex = 0xFFFF;  // to be drawn at the next update
    static constexpr unsigned c_uQuadVertices = 8;            // the second geometry's two quads

    // Level pass after the node: segment count n, branch segment count m, the texture's band count.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // No data, points (0, 0, 0) and (0, 0, 1), timers zero, hidden; whether
    // the first geometry holds the vertices and texture coordinates written.
    int PostLoad(ESerializationType a_eType) override;
    void StartFx() override;
    void StopFx() override;                   // stopped, hidden
    void PauseFx() override;                  // stays visible
    void UpdateFx(IKTime* a_pTime) override;  // stops itself once its lifetime has passed

    // For the reserving owner; the points are world positions, taken at the next update.
    void SetArcPositions(CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable* a_pOwner);
    void SetArcStartPosition(CVector3 const& a_vStart, IKSerializable* a_pOwner);
    void SetArcEndPosition(CVector3 const& a_vEnd, IKSerializable* a_pOwner);

    // The shape, the branch and the texture band written into the geometries.
    void DistributeArcsAroundSegment();
    void DistributeArcsBranchs(CVector3 const& a_vPoint, CVector3 const& a_vDirection);
    void ChangeTextureCoord();
    void ApplyAlpha();

    CNode* GetArcNode() const;
    // The first geometry when it holds every vertex, position and texture coordinate the arc writes.
    CGeometry* GetArcGeometry() const;
    unsigned GetVertexCount() const { return 2u * (m_u8SegmentCount + 1u) + (m_u8BranchSegmentCount ? 2u * (m_u8BranchSegmentCount + 1u) : 0u); }

    uint8_t m_u8SegmentCount = 0;        // n: points of the main arc minus one
    uint8_t m_u8BranchSegmentCount = 0;  // m: 0 = no branch
    uint8_t m_u8BandCount = 0;           // bands of the node's texture
    CVector3 m_vStart;
    CVector3 m_vEnd{0.0f, 0.0f, 1.0f};
    float m_fElapsed = 0.0f;
    float m_fRebuildTimer = 0.0f;
    float m_fLifetime = 0.0f;
    float m_fFadeOutStart = 0.0f;
    uint16_t m_u16BranchIndex = c_u16NoBranchIndex;
    uint8_t m_u8CurrentBand = 0;
    uint8_t m_u8Alpha = 0;
    bool m_bGeometryFits = false;  // set at PostLoad: otherwise the arc runs and draws nothing
};
