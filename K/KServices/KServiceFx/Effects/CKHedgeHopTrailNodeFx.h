// The hedge-hop trail: two ribbons along the ground behind a moving object,
// one either side of its path. Each is a Bezier curve through a short history
// of recorded points, sampled into the node's model every frame; the top
// edges lean out, rise as they age and spread apart, and the alpha falls from
// head to tail and, once recording stops, fades until the effect stops.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CGeometry;
struct CMatrix34;

class CKHedgeHopTrailFxData : public TKFxData<181, KMakeIdent(12, 177)>
{
public:
    // Level pass after the header: thirteen 32-bit values in member order.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    CColor m_Color;              // not used by the running effect
    float m_fRiseSpeed = 0.0f;   // units per second a top edge moves away from its bottom edge
    float m_fPointSpacing = 0.0f;
    float m_fHalfWidth = 0.0f;   // also the first width target of the spreading
    float m_fTailHeight = 0.0f;  // height cap of the oldest point
    float m_fHeightDecay = 0.0f; // percent the cap shrinks from one point to the next newer one
    float m_fFadeSpeed = 0.0f;   // alpha units per second
    float m_fLargestWidth = 0.0f;
    float m_fSpreadSpeed = 0.0f;
    float m_fUnused = 0.0f;
    float m_fLeanAngle = 0.0f;   // degrees from the vertical
    float m_fWidthGrowth = 0.0f; // percent the width target grows from one point to the next older one
    float m_fHeadHeight = 0.0f;  // first height of a top edge, and the floor of the cap

private:
    float* Value(unsigned a_uIndex);  // the twelve floats after the colour, in file order
};

class CKHedgeHopTrailNodeFx : public TKFx<IKNodeFx, 177, CKHedgeHopTrailFxData>
{
public:
    static constexpr uint8_t c_u8Recording = 1;
    static constexpr uint8_t c_u8Fading = 2;
    // The history's bound: the points are allocated at load, and a longer
    // history than this is no ribbon a model of this kind draws.
    static constexpr uint32_t c_u32MaxPoints = 64;
    static constexpr float c_fSphereRadius = 300000.0f;

    ~CKHedgeHopTrailNodeFx() override { FreePoints(); }
    void Destroy() override;  // the control points too
    // Level pass after the node: vertices per ribbon v (even, at least 4) and
    // control points per edge n (2 to c_u32MaxPoints); others fail.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The texture matrix, and whether the model holds the 2v vertices and the
    // colours the trail writes: a trail without them runs and draws nothing.
    int PostLoad(ESerializationType a_eType) override;
    void StartFx() override;
    void StopFx() override;
    void UpdateFx(IKTime* a_pTime) override;

    // For the reserving owner: the head points from the object's position and
    // horizontal unit direction; the first call fills the whole history.
    void SetTrailPositions(CVector3 const& a_vPosition, CVector3 const& a_vDirection, IKSerializable* a_pOwner);
    void ActivateTrail(bool a_bOn);

    void InitializeNode();  // the material's first-pass texture matrix
    void InitAlpha();
    void TrailUpdate(float a_fDt);
    void TranslateTrail(unsigned a_uRibbon);
    void UpdateControlPointsPosition(float a_fDt);

    // Edge a_uEdge (0 bottom, 1 top) of ribbon a_uRibbon: n points, head first.
    CVector3* Edge(unsigned a_uRibbon, unsigned a_uEdge) const
    {
        return m_pControlPoints + (2 * a_uRibbon + a_uEdge) * m_u32PointCount;
    }
    bool CanDraw() const { return m_bCanDraw; }

    uint32_t m_u32VertexCount = 0;  // per ribbon
    uint32_t m_u32PointCount = 0;   // per edge
    CVector3* m_pControlPoints = nullptr;  // 4n: ribbon 0 bottom, top, ribbon 1 bottom, top
    CMatrix34* m_pTextureMatrix = nullptr;
    uint8_t m_u8TrailFlags = 0;
    uint32_t m_au32Fill[2] = {0, 0};  // recorded points plus one, per ribbon
    CVector3 m_avHead[2][2];         // [ribbon][bottom, top]: P0, Q0, P1, Q1

private:
    void FreePoints();
    CGeometry* Geometry() const;
    bool m_bCanDraw = false;
};
