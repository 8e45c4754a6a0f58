// The path-following component, component (6, 35): steers one mover to a
// target. It walks straight while the straight band is free, otherwise
// holds a slot of the path-finding service and hands out that path's points
// node by node, through portals, re-planning when the mover leaves the
// walkable area, changes node unexpectedly or meets a closed transition.
// The owner calls Update once per frame with the mover's position and walks
// to the next point. Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

class CKSrvPathFinding;

class CKPathFindingCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 35;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint8_t c_u8NoSlot = 255;

    // Flags.
    static constexpr uint32_t c_u32FlagCheckStraight = 1u << 0;  // data: re-check the straight way every frame
    static constexpr uint32_t c_u32FlagToExit = 1u << 1;         // walking to a node's exit point
    static constexpr uint32_t c_u32FlagFollowing = 1u << 2;      // the straight way failed
    static constexpr uint32_t c_u32FlagStraightOn = 1u << 3;     // at the path's end, straight on to the target
    static constexpr uint32_t c_u32FlagSimple = 1u << 10;        // simple crossing, or a straight walk into another node
    static constexpr uint32_t c_u32StoredFlags = c_u32FlagCheckStraight | 0xFFFFFC00u;
    static constexpr int c_iRequestShift = 4;
    static constexpr int c_iModeShift = 7;

    enum ERequestState : uint32_t
    {
        eRequestNone = 0,
        eRequestIdle = 1,
        eRequestSame = 2,
        eRequestInCell = 3,
        eRequestOtherCell = 4,
        eRequestNew = 5,
    };
    enum EMode : uint32_t
    {
        eModeNoPath = 0,
        eModeLoaded = 1,
        eModeReset = 2,
        eModeArrived = 3,
        eModeStraight = 4,
        eModePath = 5,
        eModeCrossing = 6,
        eModeOffArea = 7,
    };
    // Statuses of its own beside the path slot's.
    static constexpr uint32_t c_u32StatusStraightIntoNode = 0xC2;
    static constexpr uint32_t c_u32StatusOffAreaNone = 9;
    static constexpr uint32_t c_u32StatusOffAreaFound = 10;

    CKPathFindingCpnt() = default;
    ~CKPathFindingCpnt() override = default;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // every pass
    // Level pass: f32 threshold, base character, u32 flags (bit 0, bits 10-31).
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Level pass: the stored form; then idle and loaded, no slot. 0x20002,
    // nothing changed, when the file ends first or a number is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    bool ResetCurrentPosition(CVector3 const& a_vPosition);  // false: off the walkable area (status 9)
    bool SetTargetPosition(CVector3 const& a_vTarget, int16_t a_i16NodeHint);  // hint -1: found here
    uint32_t Update(CVector3 const& a_vPosition);  // the status; walk to m_vNextPoint
    void ReleasePFSlot();  // stop following: no slot, idle, reset

    void InternReleasePFSlot();
    bool RestartPF();
    bool TryStraightElseRestartPF() { return TryStraight(true); }
    bool TryStraightElseContinue() { return TryStraight(false); }
    bool IsCurrentTargetStillReachableInStraightLine();

    uint32_t GetMode() const { return (m_u32Flags >> c_iModeShift) & 7; }
    uint32_t GetRequestState() const { return (m_u32Flags >> c_iRequestShift) & 7; }
    void SetMode(uint32_t a_u32Mode) { m_u32Flags = (m_u32Flags & ~(7u << c_iModeShift)) | (a_u32Mode << c_iModeShift); }
    void SetRequestState(uint32_t a_u32State)
    {
        m_u32Flags = (m_u32Flags & ~(7u << c_iRequestShift)) | (a_u32State << c_iRequestShift);
    }

    float m_fThreshold = 0.0f;  // squared horizontal distance at which a point is reached
    CPFCharacter m_BaseCharacter;
    CPFCharacter m_CurrentCharacter;  // the owner's; only portal crossing reads it
    CVector3 m_vNextPoint;
    uint32_t m_u32PortalClassBits = 0;
    uint32_t m_u32Status = 0;
    CPFPoint m_CurrentPosition;
    CPFPoint m_PathGoal;
    CPFPoint m_RequestedTarget;
    uint32_t m_u32Flags = 0;
    int16_t m_i16NextNode = -1;
    uint8_t m_u8Slot = c_u8NoSlot;

private:
    static CKSrvPathFinding* Service();
    bool TryStraight(bool a_bRestart);
    bool IsReached(CVector3 const& a_vPoint) const;
    void GoStraightToTarget();  // next point and path goal := the requested target, status 0x82
    uint32_t HandleNextPointResult(CKSrvPathFinding& a_rService, uint32_t a_u32Status);
    uint32_t UpdatePath(CKSrvPathFinding& a_rService);
    uint32_t UpdateCrossing(CKSrvPathFinding& a_rService);
};
