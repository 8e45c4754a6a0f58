// Detectors of zones: the zone shape (12, 158), the tracked movable (12, 161),
// event detectors (12, 160) raising trigger events and music detectors
// (12, 189) starting and stopping play lists. Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CMultiGeometryBasic.h"
#include "K/KCore/CTriggerStarter.h"

class CSGLeaf;

class CMultiGeometry : public CMultiGeometryBasic
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 158;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CMultiGeometryBasic::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
};

// Whether the segment from a_vA to a_vB crosses the gate in its direction:
// a_vA strictly before the plane, a_vB on it or beyond, meeting the plane
// strictly inside the gate's rectangle. Directions above 5 never cross.
// Inline: every gate detector asks it twice a frame.
inline bool KGateCrossed(CAAQuad const& a_Gate, CVector3 const& a_vA, CVector3 const& a_vB)
{
    uint8_t const u8Direction = a_Gate.m_ui8Direction;
    if (u8Direction > 5)
    {
        return false;
    }
    auto axis = [](CVector3 const& a_v, unsigned a_uAxis) {
        return a_uAxis == 0 ? a_v.x : a_uAxis == 1 ? a_v.y : a_v.z;
    };
    unsigned const uAxis = u8Direction >> 1;
    float const fPlane = axis(a_Gate.m_vCenter, uAxis);
    float fA = axis(a_vA, uAxis) - fPlane;
    float fB = axis(a_vB, uAxis) - fPlane;
    if (!(u8Direction & 1))
    {
        fA = -fA;
        fB = -fB;
    }
    // Strictly before the plane, then on it or beyond (NaN never crosses).
    if (!(fA < 0.0f) || !(fB >= 0.0f))
    {
        return false;
    }
    // Half-extent a on the first remaining axis, b on the second.
    unsigned const uAxisA = uAxis == 0 ? 1 : 0;
    unsigned const uAxisB = uAxis == 2 ? 1 : 2;
    float const fHalfA = a_Gate.m_vHalfSize.x;
    float const fHalfB = a_Gate.m_vHalfSize.y;
    float const fT = fA / (fA - fB);
    float const fUA = axis(a_vA, uAxisA);
    float const fUB = axis(a_vA, uAxisB);
    float const fHitA = fUA + fT * (axis(a_vB, uAxisA) - fUA) - axis(a_Gate.m_vCenter, uAxisA);
    float const fHitB = fUB + fT * (axis(a_vB, uAxisB) - fUB) - axis(a_Gate.m_vCenter, uAxisB);
    return fHitA > -fHalfA && fHitA < fHalfA && fHitB > -fHalfB && fHitB < fHalfB;
}

class CKDetectedMovable : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 161;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pLeaf = nullptr; }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the leaf (null or a scene leaf) and its sector; 0 when the
    // file ends first or the reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    CVector3 GetLeafPosition() const;  // the null vector without a leaf
    // Where detectors see it: the leaf's position while active, else the null vector.
    CVector3 GetSeenPosition() const { return m_u8Active ? GetLeafPosition() : CVector3(0.0f, 0.0f, 0.0f); }
    // The same, read once per sector step a_u64Step (nothing moves during a
    // step) rather than through the leaf for each of its detectors.
    CVector3 const& GetSeenPositionInStep(uint64_t a_u64Step)
    {
        if (m_u64SeenStep != a_u64Step)
        {
            m_vSeen = GetSeenPosition();
            m_u64SeenStep = a_u64Step;
        }
        return m_vSeen;
    }
    void UpdateDetectedMovable();

    CSGLeaf* m_pLeaf = nullptr;
    uint32_t m_u32Sector = 0;
    uint8_t m_u8Active = 0;
    CVector3 m_avRecorded[2];  // only the first is read
    CVector3 m_vSeen;            // run time: the seen position as of step m_u64SeenStep
    uint64_t m_u64SeenStep = 0;  // 0: never read (steps count from 1)
};

// Final: its step calls its own detection type, and its sector its step,
// without a virtual call.
class CKDetectorEvent final : public CKDetectorBase
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 160;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    CKDetectorEvent() { m_bEventDetector = true; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKDetectorBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the starters
    // The base's data, then the starters: left, inside, entered.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Detect() override;
    // Detect, its movable's position read once per sector step a_u64Step.
    void DetectInStep(uint64_t a_u64Step);

    bool IsPresentAccessor(unsigned) const { return IsActive() && (m_u32Flags & eFlagInside) != 0; }

    CTriggerStarter m_aStarters[3];  // by detection type: entered, inside, left
};

class CKDetectorMusic : public CKDetectorBase
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 189;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    enum EAction : uint32_t
    {
        eActionStart = 0,
        eActionStopPriority = 1,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKDetectorBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // action, value, flag
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the base's data, action, value, flag
    void Detect() override;

    uint32_t m_u32Action = eActionStart;
    uint32_t m_u32Value = 0;
    uint8_t m_u8Flag = 0;
};
