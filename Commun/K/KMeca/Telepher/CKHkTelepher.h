// The cable car: a cabin hanging from a cable that one hero at a time rides
// from the station to the far end. The car offers itself to the hero allowed
// to ride it, walks the hero in, seats it, swings along the cable like a
// pendulum, lets the hero jump out at the end and runs back empty. Five
// states over the state table; the rows are virtual so that variants of the
// car change a row without a table of their own.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

class CAnimationDictionary;
class CKFlaggedPath;
class CKShadowCpnt;
class CKSound;
class CKSoundDictionaryID;
class CSGHotSpot;
class CSGLeaf;
class ICollisionMesh;
class IKGrpHero;
class IKHkHero;

// What the car sends its hero with the offer: the object to use and its kind.
struct STelepherOffer
{
    IKSerializable* m_pObject = nullptr;
    uint8_t m_u8Kind = 0;
};

class CKHkTelepher : public IKHkMecaZonable
{
public:
    static constexpr unsigned c_uClassID = 158;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 10114
    static constexpr unsigned c_uTowedIdent = KMakeIdent(2, 159);  // the towed car shows its rider a cross-hair
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usUse = 0x93F;
    static constexpr unsigned short c_usRelease = 0x940;
    static constexpr uint32_t c_u32AccessorState = 150;
    static constexpr uint32_t c_u32GameStateParked = 153;
    static constexpr uint32_t c_u32FlagArrived = 0x10;
    static constexpr uint32_t c_u32FlagPendulumHeld = 0x20;
    static constexpr float c_fDoorSpeed = 1000.0f;
    static constexpr float c_fDoorRate = 500.0f;
    static constexpr float c_fReturnSpeed = 20.0f;
    static constexpr float c_fReturnRate = 10.0f;
    static constexpr float c_fParkedAngle = -180.0f;

    enum EState : uint8_t
    {
        eStateOff = 0,
        eStateEnterIntoCabin = 1,
        eStateLeaveCabin = 2,
        eStateMove = 3,
        eStateJumpFromNacelle = 4,
        eStateCount = 5,
    };
    enum ESound : uint8_t
    {
        eSoundCable = 0,
        eSoundSeat = 1,
        eSoundStation = 2,
        eSoundEnd = 3,
        eSoundCount = 4,
    };
    enum ECameraSector : uint8_t
    {
        eSectorBoarding = 0,
        eSectorDoorOpen = 1,
        eSectorRiding = 2,
        eSectorCount = 3,
    };
    static constexpr uint8_t c_u8MeshCount = 5;
    static constexpr uint8_t c_u8MeshRiding = 1;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMecaZonable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x93F (use) and 0x940 (release) while activated, with a hero of the
    // hero group as data; anything else is ignored though handled.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // The zonable record, then the car's whatever the type. 0 when the file
    // ends first or a float is not finite; references of another kind are
    // dropped.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // 153 with value 1: parked
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // accessor 150
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    void EnterDesactivateState() override;

    virtual uint8_t UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateEnterIntoCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateLeaveCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateMove(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateJumpFromNacelle(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual void NacelleMove(IKTime* a_pTime);
    virtual void NacelleDynamic(IKTime* a_pTime);
    virtual bool CheckNewPos(CVector3 const&, IKTime*) { return true; }
    // The blob shadow on the ground under the cabin; off at the station,
    // over no ground or over a ground of type 0x40, and without a shadow
    // component.
    virtual void UpdateShadow();

    void InitDynamic();
    void ApplyPosition(IKTime* a_pTime);
    // Keeps the weight within the square of half side m_fPendulumMaxOffset
    // around the suspension point (x, z); a weight held there while moving
    // outwards bounces off its edge.
    void CheckAndRepairPendulumAngle(float const a_afSuspension[2], float const a_afMotion[2]);
    void TakeHeroAnimControl();
    void ActiveShadow();     // once, at the node's position facing up
    void DesactiveShadow();
    void NacelleAloneMove(float a_fSlope, float a_fFriction, IKTime* a_pTime);
    // kind 0: parked and closed; 1: empty; 2: ridden (never in the parked pose).
    bool IsStateAccessor(unsigned a_uKind) const;
    uint8_t GetState() const { return m_States.GetCurrent(); }
    // The first flag's distance along the cable, or none (false) when the
    // car has no path or its path no flag: such a car never leaves state 0.
    bool FirstFlagTime(float& a_rfTime) const;
    float PathLength() const;

    IKHkHero* m_pHero = nullptr;
    float m_fPathPos = 0.0f;
    float m_fPrevPathPos = 0.0f;
    float m_fDoor1Angle = 0.0f;
    float m_fDoor2Angle = 0.0f;
    float m_vPendulumPos[2] = {};
    float m_vPendulumSpeed[2] = {};
    float m_vPendulumForce[2] = {};
    CVector3 m_vPathDir;
    CSmoothedFloat32Linear m_oSpeed;
    CVector3 m_vTargetUp;
    CVector3 m_vCurrentUp;
    float m_fUpRotationSpeed = 0.0f;
    CVector3 m_vTargetAt;
    CVector3 m_vCurrentAt;
    float m_fAtRotationSpeed = 0.0f;
    uint8_t m_uHeroIndex = 0;
    float m_fMaxSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fHeroStiffness = 0.0f;
    float m_fPendulumDamping = 0.0f;
    float m_fPendulumStiffness = 0.0f;
    float m_fPendulumDrive = 0.0f;
    float m_fPendulumMaxOffset = 0.0f;
    float m_fUpTurnRate = 0.0f;
    float m_fAtTurnRate = 0.0f;
    float m_fJumpHeight = 0.0f;
    float m_fSpare = 0.0f;
    float m_fJumpDuration = 0.0f;
    float m_fWheelSpeed = 0.0f;
    float m_fSoundVolume = 0.0f;
    CSGLeaf* m_pCabin = nullptr;
    CSGLeaf* m_pDoor1 = nullptr;
    CSGLeaf* m_pDoor2 = nullptr;
    CSGLeaf* m_pWheel = nullptr;
    ICollisionMesh* m_apCollisionMeshes[c_u8MeshCount] = {};
    CKFlaggedPath* m_pPath = nullptr;
    CSGHotSpot* m_pSeatHotSpot = nullptr;
    CSGHotSpot* m_pAuxHotSpot1 = nullptr;
    CSGHotSpot* m_pEntryHotSpot = nullptr;
    CSGHotSpot* m_pAuxHotSpot2 = nullptr;
    CSGHotSpot* m_pDoor1Mount = nullptr;
    CSGHotSpot* m_pDoor2Mount = nullptr;
    CSGHotSpot* m_pWheelMount = nullptr;
    CSGHotSpot* m_pExitHotSpot = nullptr;
    IKSerializable* m_apCameraSectors[eSectorCount] = {};
    CAnimationDictionary* m_pAnimations = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CVector3 m_vJumpTarget;
    CGroundContactDatasInOut m_oGround;  // under the cabin
    CKShadowGround m_oShadowGround;
    uint8_t m_bShadowActive = 0;
    CKShadowCpnt* m_pShadowCpnt = nullptr;
    TStateTable<CKHkTelepher> m_States;
    CTriggerStarter m_oTriggerEnter;
    CTriggerStarter m_oTriggerLeave;

protected:
    static IKGrpHero* HeroGroup();
    CKSound* Sound(uint8_t a_u8Index) const;
    void PlaySound(uint8_t a_u8Index, bool a_bUnlessPlaying = false);
    void SetCameraSector(uint8_t a_u8Sector, bool a_bOn);
    void SetMesh(uint8_t a_u8Mesh, bool a_bOn);
    // One step of a door swing towards a_fEnd; true when it arrived this step.
    bool SwingDoor(float& a_rfAngle, float a_fEnd, float a_fStep);
    void OrientDoor(CSGLeaf* a_pDoor, float a_fAngle);
    // Runs the empty cabin back to the station; true once it is there.
    bool RunBack(float a_fStep);
    bool HangsUnderCar(IKHkHero const* a_pHero) const;
    // The rider's node under the common sector root at its world position.
    void MoveRiderToWorld(CVector3 const* a_pPosition);
    void GiveBackHero();  // shadow, immortality, control; no rider any more
    void Remount();
    void PlaceAtStart();
    void UpdateCableSound();
    void ShowCrossHair(bool a_bShow);  // the rider's, on a towed car only
    float m_fStep = 0.0f;  // this frame's step, for the state rows
};
