// The moving platform: a node with its ground meshes carried along a
// straight segment or a path in one of six travel modes, slowing near both
// ends, pausing, floating on the ground below, turning along the path,
// tilting under the player's hero and marking its footprint in path
// finding. It answers its messages whether activated or not.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"

class CKMecaOutlet;
class CKSoundDictionaryID;
class IKPath;

class CKHkPlatform : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 233;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32GameStateConfiguration = 300;
    enum EFlag : uint32_t
    {
        eFlagFollowGround = 1u << 4,
        eFlagAlign = 1u << 5,
        eFlagTiltSide = 1u << 6,
        eFlagTiltForward = 1u << 7,
        eFlagPathObject = 1u << 9,
        eFlagObstacle = 1u << 10,
        eFlagObstacleInitial = 1u << 14,
        eFlagWide = 1u << 18,
        eFlagObstacleFinal = 1u << 19,
        eFlagBackward = 1u << 23,
        eFlagApplied = 1u << 24,
    };
    static constexpr unsigned c_uInitialModeShift = 11;
    static constexpr unsigned c_uFinalModeShift = 15;
    static constexpr unsigned c_uModeShift = 20;
    enum EMode : uint32_t
    {
        eStopped = 0,
        eLoop = 1,
        ePingPong = 2,
        eOneWay = 3,
        eBack = 4,
        eThereAndBack = 5,
    };
    enum EMessage : uint8_t
    {
        eMsgReset = 150,
        eMsgToStart = 151,
        eMsgToEnd = 152,
        eMsgToInitial = 153,
        eMsgStop = 154,
        eMsgInitialMode = 155,
        eMsgLoop = 156,
        eMsgPingPong = 157,
        eMsgOneWay = 158,
        eMsgBack = 159,
        eMsgThereAndBack = 160,
        eMsgObstacleOn = 161,
        eMsgObstacleOff = 162,
        eMsgOtherEnd = 163,
    };

    CKHkPlatform();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 200 to 204; 2 the base's
    // Type 0: three references, a 72-byte block of values (one that is not a
    // finite number fails), offset and line, the rest orientation (a zero or
    // non-finite one is the identity), sounds, two trigger starters. Then
    // InitVariables for every type.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: the record; triggers write nothing
    int SetGameState(SApplyGameState const* a_pState) override;      // kind 300: 1 final, else initial
    void SetDefaultState(bool a_bKeep) override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    virtual bool CanLock() const { return false; }

    bool IsAtStart(unsigned) const { return m_fDistance <= 0.0f; }
    bool IsAtEnd(unsigned) const { return m_fDistance >= m_fLength; }
    bool IsMoving(unsigned) const { return m_fDistance > 0.0f && m_fDistance < m_fLength && Mode() != eStopped; }
    bool IsMovingForward(unsigned u) const { return IsMoving(u) && !(m_u32Flags & eFlagBackward); }
    bool IsMovingBackWard(unsigned u) const { return IsMoving(u) && (m_u32Flags & eFlagBackward); }

    void InitVariables();
    void TeleportTo(float a_fDistance, bool a_bReapply);
    void ApplyPF(bool a_bOn);
    void GetPositionAndTangentOnpath(float a_fDistance, CVector3& a_rvPosition, CVector3& a_rvTangent) const;
    static void ComputeQuaternionForRotationFromZToUnitVector(CVector3 const& a_vUnit, CQuaternion& a_rqResult);
    void SetAlignZOnPath(bool a_bOn);
    void SetInitialOffsetOnPath(float a_fRatio) { m_fInitialOffset = a_fRatio > 1.0f ? 1.0f : a_fRatio; }
    void SetFinalOffsetOnPath(float a_fRatio) { m_fFinalOffset = a_fRatio > 1.0f ? 1.0f : a_fRatio; }
    float GetForwardSpeed() const { return m_fForwardSpeed; }
    void SetForwardSpeed(float a_fSpeed) { m_fForwardSpeed = a_fSpeed; }
    float GetBackwardSpeed() const { return m_fBackwardSpeed; }
    void SetBackwardSpeed(float a_fSpeed) { m_fBackwardSpeed = a_fSpeed; }
    void SetStartSounds();
    void SetStopSounds();
    void PlayMoveSound();
    void StopMoveSound();

    uint32_t Mode() const { return (m_u32Flags >> c_uModeShift) & 7u; }
    uint32_t InitialMode() const { return (m_u32Flags >> c_uInitialModeShift) & 7u; }
    uint32_t FinalMode() const { return (m_u32Flags >> c_uFinalModeShift) & 7u; }
    void SetMode(uint32_t a_uMode);

    // Loaded.
    ICollisionMesh* m_pGroundMesh = nullptr;
    ICollisionMesh* m_pSecondMesh = nullptr;
    IKPath* m_pPath = nullptr;
    float m_fForwardSpeed = 0.0f;
    float m_fPauseTime = 0.0f;
    float m_fAccelDistance = 0.0f;
    float m_fInitialOffset = 0.0f;
    float m_fTiltGainX = 0.0f;
    float m_fTiltGainZ = 0.0f;
    float m_fTiltSpeed = 0.0f;
    float m_fMaxTiltX = 0.0f;
    float m_fMaxTiltZ = 0.0f;
    float m_fAlignSpeed = 0.0f;
    float m_fReserved = 0.0f;
    float m_fLength = 0.0f;
    float m_fObstacleHalfWidth = 0.0f;
    float m_fObstacleHalfDepth = 0.0f;
    float m_fDecelDistance = 0.0f;
    float m_fBackwardSpeed = 0.0f;
    float m_fFinalOffset = 0.0f;
    float m_fSoundPitch = 1.0f;
    CVector3 m_vOffset;
    CVector3 m_vLineStart;
    CVector3 m_vLineVector;
    CQuaternion m_qRest;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CTriggerStarter m_oEndTrigger;
    CTriggerStarter m_oStartTrigger;

    // Run time.
    float m_fDistance = 0.0f;
    float m_fPause = 0.0f;
    CQuaternion m_qTilt;
    CQuaternion m_qPath;
    CVector3 m_vPos;
    CVector3 m_vObstaclePoint;
    // The footprint last applied: the one removed, wherever the node has turned since.
    CVector3 m_vObstacleMin;
    CVector3 m_vObstacleMax;
    CVector3 m_vTiltForward{0.0f, 0.0f, 1.0f};  // the axes the last tilt used
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    void StartMode(uint32_t a_uMode);
    void ReachEnd();
    void ReachStart();
    void Place();
    bool IsSectorLoaded() const { return !(m_u32Flags & eLifeSectorNotLoaded); }
};
