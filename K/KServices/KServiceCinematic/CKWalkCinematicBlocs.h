// Blocs that walk an actor: along a route asked from the path-finding
// service to a beacon, or along a flagged path of the level with a small
// gait machine that the path's flags steer.
#pragma once

#include <cstdint>

#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

class CKFlaggedPath;

// Walks an actor to a beacon, or waits and jumps there in teleport mode. A route lives in a slot
// of the service, which this bloc owns from AskRoute until FreeRoute.
class CKPathFindingCinematicBloc : public TKCinematicBloc<4>
{
public:
    static constexpr uint8_t c_u8NoSlot = 255;
    static constexpr uint8_t c_u8Retries = 10;

    // Settings and running state share one byte. eTurnToBeacon, eTeleportMode and eOnGround come
    // from the loaded data and are just read, while the other bits are written by the bloc as it
    // runs. Changes must therefore touch single bits and not the whole byte.
    enum EOption : uint8_t
    {
        eFinalTurnSet = 0x01,
        eTurnToBeacon = 0x02,
        eArrived = 0x04,
        ePointAsked = 0x08,
        eTeleportMode = 0x10,
        eOnGround = 0x20,
        eHasRoute = 0x40,
    };

    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    void InitializeData();
    void TeleportCharacter();
    bool UpdatePathFinding(IKTime* a_pTime);  // false once the bloc ended
    // True once the actor faces the final heading, so it is called every frame until then.
    bool GoToFinalOrientation(IKTime* a_pTime);
    void UpdateGroundContact();

    CVector3 m_vStart;
    CVector3 m_vCurrent;
    CVector3 m_vStartUp;
    // Passed on as four raw bytes to look up the beacon, each time the destination is needed.
    uint8_t m_au8Destination[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    float m_fArrivalDistance = 0.0f;
    uint32_t m_u32WalkAnimation = 0;
    float m_fFinalHeading = 0.0f;
    CSmoothedFloat32Angular m_FinalTurn;
    CSmoothedFloat32Angular m_RouteTurn;
    float m_fTurnSpeed = 0.0f;
    CVector3 m_vVelocity;
    float m_fWalkSpeed = 0.0f;
    float m_fStartHeading = 0.0f;
    float m_fTeleportDelay = 0.0f;
    // -1 while no teleport wait is running, otherwise the game time at which it began.
    float m_fStartTime = -1.0f;
    uint8_t m_u8RetriesLeft = 0;
    uint8_t m_u8Options = 0;
    uint8_t m_u8Slot = c_u8NoSlot;
    CPFCharacter m_Character{9, 0.1f};
    CPFPoint m_From;
    CPFPoint m_To;
    CVector3 m_vNextPoint;
    CVector3 m_vPreviousPoint;
    // Kept between frames: UpdatePathFinding decides from these bits whether to ask again and
    // whether the present point is the last.
    uint32_t m_u32LastAnswer = 0;
    CGroundContactDatasInOut m_Contact;

private:
    bool Destination(CVector3& a_rvPos, float& a_rfHeading) const;  // false for a beacon that names nothing
    bool AskRoute();       // a slot and the first point; false when no slot is free
    void AskNextPoint();
    void FreeRoute();
    void FaceHeading(float a_fHeading) const;
};

// Moves an actor by distance along a path, with speed and animation set by its gait. Messages can
// change the gait or adjust the speed within it.
class CKFlaggedPathCinematicBloc : public TKCinematicBloc<5>
{
public:
    static constexpr uint32_t c_u32FullOrientation = 0x80;
    static constexpr uint32_t c_u32Roll = 0x100;
    static constexpr uint32_t c_u32ShadowOnGround = 0x200;
    static constexpr unsigned short c_usGait = 0x0502;
    static constexpr unsigned short c_usSpeedTarget = 0x0503;
    static constexpr unsigned short c_usSpeedRate = 0x0504;
    static constexpr uint8_t c_u8NoState = 255;

    // The values index the animation and speed tables, so they must stay 0 to 2. A further gait
    // would need a longer table everywhere, in the saved data as well.
    enum EGait : uint8_t
    {
        eStanding = 0,
        eWalking = 1,
        eRunning = 2,
    };

    void Destroy() override;
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    void InitializeData();
    void UpdatePosition();
    void UpdateAnimation();
    void SetGait(uint8_t a_u8State);

    CVector3 m_vPosition;
    CVector3 m_vLookTarget;
    // The smoothed facing as it stands between frames. It need not have unit length, so normalise
    // a copy before use.
    CVector3 m_vLookCurrent;
    float m_fLookRate = 0.0f;
    CSmoothedFloat32Linear m_Speed;
    float m_fWalkSpeed = 0.0f;
    float m_fRunSpeed = 0.0f;
    float m_fStandingWait = 0.0f;
    // -1 until a stand has been timed. UpdateElement fills it before Evaluate reads it.
    float m_fStandingStart = -1.0f;
    float m_fLookSmoothing = 0.0f;
    CGroundContactDatasInOut m_Contact;
    CKFlaggedPath* m_pPath = nullptr;
    float m_fDistance = 0.0f;
    uint8_t m_u8StateCount = 0;
    // c_u8NoState means no gait: the animation and speed stay as they were, and the actor still
    // moves on.
    uint8_t m_u8State = c_u8NoState;
    // The time object of the latest update, not owned. Set it before calling the helpers that read
    // it.
    IKTime* m_pFrameTime = nullptr;
    uint8_t m_u8KeepOnGround = 0;
    uint32_t m_au32Animations[3] = {0, 0, 0};
    float m_afTargetSpeeds[3] = {0.0f, 0.0f, 0.0f};
    float m_afSpeedRates[3] = {0.0f, 0.0f, 0.0f};
    // In radians. It takes effect when both c_u32FullOrientation and c_u32Roll are set.
    float m_fRoll = 0.0f;

private:
    uint8_t Evaluate(uint8_t a_u8State) const;
    void Enter(uint8_t a_u8State);
    float PathLength() const;
};
