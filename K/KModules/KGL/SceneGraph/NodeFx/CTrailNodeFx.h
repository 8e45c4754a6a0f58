// The trail node (11, 27): ribbons behind moving things. Each trail has two
// anchors (two bones of the parent animated node, two fixed points or two
// hot spots) whose positions are pushed each frame into two histories of
// control points; the ribbon's vertices lie on the curves through them.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

class CSGHotSpot;

struct STrailNodeData
{
    CVector3* m_pCtrlPts = nullptr;  // 2N, owned: side A [0, N), side B [N, 2N); 0 the newest
    uint8_t m_ui8BoneA = 0;
    uint8_t m_ui8BoneB = 0;
    CVector3 m_vFixedA;
    CVector3 m_vFixedB;
    uint8_t m_ui8Flags = 0;       // 0x1 emitting, 0x2 colour changed
    uint32_t m_ui32Color = 0;     // R, G, B, A bytes
    uint8_t m_ui8FadeCounter = 0;  // points still shown after emission; 0 collapsed
    CSGHotSpot* m_pHotSpotA = nullptr;
    CSGHotSpot* m_pHotSpotB = nullptr;
    uint32_t m_ui32VertexCount = 0;     // V: V/2 on side A, then V/2 on side B
    uint32_t m_ui32PointsPerSide = 0;   // N
};

class CTrailNodeFx : public INodeFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 27);
    static constexpr uint8_t c_u8Emitting = 0x1;
    static constexpr uint8_t c_u8ColorChanged = 0x2;
    // Control points per side a file may ask for, as many as the fade
    // counter (a byte) can count; more is refused.
    static constexpr uint32_t c_u32MaxPointsPerSide = 255;
    static constexpr float c_fSphereRadius = 300000.0f;

    enum EAnchorMode : uint32_t
    {
        eAnchorBones = 0,
        eAnchorFixed = 1,
        eAnchorHotSpots = 2,
        eAnchorNone = 3,
    };

    ~CTrailNodeFx() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || INodeFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 27; }
    void Destroy() override;  // the node's, then every trail and the control points
    int RecursiveRegistration(ESerializationType a_eType) override { return CNode::RecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    bool SaveTrails(IKFile* a_pFile) const;  // the level record's part after the node's: the trails
    // The node; type 0: the trails. A failed load keeps no trail.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the node's, then InitializeData
    // Hidden or time not running: nothing. Else TrailUpdate, and the
    // geometries when a trail moved.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;

    uint32_t GetAnchorMode() const { return (m_ui32Flags >> 7) & 3; }
    // Every point of side A on anchor A and of side B on anchor B, in world
    // space; N.
    uint32_t ResetCtrlPtsToBonePosition(STrailNodeData* a_pTrail);
    void ResetTrailDataBeforeSave();
    int RecursiveRegistrationTrail(STrailNodeData* a_pTrail, ESerializationType a_eType);
    void InitializeData();  // each trail's 2N control points, zeroed
    bool TrailUpdate(IKTime* a_pTime);

    STrailNodeData** m_ppTrails = nullptr;
    uint32_t m_ui32TrailCount = 0;

private:
    void FreeTrails();
    // The anchors of the mode; false for one that cannot be computed.
    bool BoneAnchor(uint8_t a_u8Bone, CVector3& a_rOut) const;  // node-relative
    // A computed point through the parent's world matrix (none: unchanged).
    void ToParentWorld(CVector3& a_rv, bool a_bComputed) const;
    // The new heads in world space: stored points are never moved again, so
    // a ribbon stays where its anchors were.
    void Heads(STrailNodeData const& a_Trail, CVector3& a_rA, CVector3& a_rB, bool& a_rbA, bool& a_rbB) const;
    // Into m_vCurve, the first a_u64First of the a_u64Samples points the curve
    // through the control points is drawn with (main thread: the scratch pad).
    void SampleCurve(CVector3 const* a_pPoints, uint32_t a_uCount, uint64_t a_u64Samples, uint64_t a_u64First);

    // Kept from frame to frame so that an update allocates nothing once warm.
    std::vector<CVector3> m_vCurve;
    std::vector<CVector3> m_vCurveLeft;
};
