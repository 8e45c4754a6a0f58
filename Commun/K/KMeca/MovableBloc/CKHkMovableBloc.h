// The movable block: a heavy object the heroes push along a flagged path
// from one end to the other. Heroes line up on the hot spots of one side,
// push with the stick and, after a delay, ride the block as it slides,
// accelerating to its top speed; where the ground drops away it leaves the
// push, falls along the rest of its path and lies there tipped over. It
// marks its footprint for path finding, fires triggers on starting and
// arriving and can be locked at an end. Gathering, walking, attaching,
// testing and releasing the heroes is CKHkMovableBloc_linking.cpp.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CTriggerStarter.h"

class CKCameraSector;
class CKFlaggedPath;
class CKMecaOutlet;
class CKSound;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;
class CSGMovable;
class IKGrpHero;
class IKHkHero;
struct SHeroExtJoyProperties;

class CKMovableBlocCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 51;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3270

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Type 0: the sound dictionary (null or a dictionary) and the eight values.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: every sound at the null vector

    CKSoundDictionaryID* m_pSounds = nullptr;  // 0 the sliding loop, 1 the arrival
    float m_fPushAngle = 0.0f;                 // degrees, the cone's full opening
    float m_fStartDelay = 0.0f;
    float m_fLinkDistance = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fRotationSpeed = 0.0f;
    float m_fLinkTimeOut = 0.0f;
    float m_fFallHeight = 0.0f;
};

class CKHkMovableBloc : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 250;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16002
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usUse = 0x93F;
    static constexpr unsigned short c_usAccepted = 0x996;
    static constexpr unsigned short c_usLock = 0x997;
    static constexpr unsigned short c_usUnlock = 0x998;
    static constexpr unsigned short c_usFall = 0x999;
    static constexpr unsigned short c_usAcceptedToo = 0xC40;
    static constexpr uint32_t c_u32AccessorAtStart = 200;
    static constexpr uint32_t c_u32AccessorAtFinish = 201;
    static constexpr uint32_t c_u32AccessorMoving = 202;
    static constexpr uint32_t c_u32GameStatePosition = 240;
    static constexpr uint8_t c_u8None = 255;
    static constexpr uint32_t c_u32WalkMask = 0x409;
    static constexpr float c_fPushBlend = 0.1f;
    static constexpr float c_fHoldBlend = 0.2f;

    enum EFlag : uint32_t
    {
        eFlagLockRequest = 0x20,
        eFlagFollowGround = 0x40,
        eFlagPositionMask = 0x180,
        ePositionStart = 0x000,
        ePositionFinish = 0x080,
        ePositionOnTheWay = 0x100,
        eFlagTurning = 0x200,
        eFlagFallen = 0x400,
        eFlagRefreshObstacle = 0x800,
        eFlagObstacleAtStart = 0x1000,
        eFlagObstacleAtFinish = 0x2000,
        eFlagBothSides = 0x4000,
    };
    enum EState : uint8_t
    {
        eStateStatic = 0,
        eStateMovingHeros = 1,
        eStateHerosLinkedStatic = 2,
        eStateStartMoving = 3,
        eStateMoving = 4,
        eStateFalling = 5,
        eStateCount = 6,
    };
    enum ELinkState : uint8_t
    {
        eLinkFree = 0,
        eLinkChosen = 1,
        eLinkWalkingWithPF = 2,
        eLinkWalkingStraight = 3,
        eLinkHolding = 4,
        eLinkPushing = 5,
    };
    // The push test's flags.
    static constexpr uint32_t c_u32LetGo = 1u << 0;
    static constexpr uint32_t c_u32Holds = 1u << 8;
    static constexpr uint32_t c_u32AllPush = 1u << 16;
    static constexpr uint32_t c_u32NoLeader = 1u << 24;

    struct sMovableBlocHotSpot
    {
        CSGHotSpot* m_pHotSpot = nullptr;  // its forward axis points into the block
        IKHkHero* m_pHero = nullptr;
        uint8_t m_uIndex = 0;
    };
    struct sMovableBlocHeroLink
    {
        CSGHotSpot* m_pHotSpot = nullptr;
        uint8_t m_uLinkState = eLinkFree;
        uint8_t m_bTeleported = 0;
    };
    // The offer record a hero is sent: the block and a kind of 0.
    struct SOffer
    {
        IKSerializable* m_pObject;
        uint8_t m_u8Kind;
    };

    CKHkMovableBloc();
    ~CKHkMovableBloc() override { ReleaseMemory(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // the base's and the four triggers'
    // The hook's record; type 0 then the block's own. 0 when the file ends
    // first, a reference names another kind, or the hot-spot count is odd,
    // below 2 or past the bytes left; nothing is kept then.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: the state table and one link per hero
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 240 only
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    ICollisionMesh* ExtGetGround() const override { return m_oGround.m_pMesh; }
    ICollisionMesh* ExtGetGroundIfOnGround() const override;  // none while falling
    void ReleaseMemory() override;  // the hot spots and the links

    uint8_t UpdateStateStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStateMovingHeros(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStateHerosLinkedStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStateStartMoving(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStateMoving(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStateFalling(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);

    void SetAtStartPosition();
    void SetAtFinishPosition();
    void UpdateRotation(IKTime* a_pTime);
    void BlockAtFinishPosition();
    bool IsAtStartPosition(unsigned) const { return (m_u32Flags & eFlagPositionMask) == ePositionStart; }
    bool IsAtFinishPosition(unsigned) const { return (m_u32Flags & eFlagPositionMask) == ePositionFinish; }
    bool IsMoving(unsigned) const { return GetState() == eStateFalling; }

    // ---- Linking (CKHkMovableBloc_linking.cpp) ----
    void TestLeadersListForLinking();
    bool IsLeaderNearHotSpotsAndReadyToLink(IKHkHero* a_pHero, sMovableBlocHotSpot*& a_rpOut);
    // Strictly inside the cone: forward . stick > cos(half the angle).
    bool IsJoyDirValid(unsigned char a_u8Entry, CVector3 const& a_vStick, float a_fAngle);
    bool IsJoyActionValid(unsigned char a_u8Entry, SHeroExtJoyProperties const& a_Joy);
    bool IsJoyActionInvalid(unsigned char a_u8Entry, SHeroExtJoyProperties const& a_Joy);
    void SetHeroLinking(IKHkHero* a_pHero, unsigned char a_u8HeroIndex, sMovableBlocHotSpot* a_pEntry);
    void SetHotSpotLinkedHeros(IKHkHero* const* a_ppHeroes, unsigned char a_u8Count, unsigned char& a_rRemaining);
    void TestHotSpotListForLinking();
    bool IsEverybodyLinked() const;
    void HeroGoToHisPosition(IKHkHero* a_pHero);
    void HeroGoToHotSpot(IKHkHero* a_pHero, CSGHotSpot* a_pHotSpot);
    void UpdateHotSpotHerosLinking(IKTime* a_pTime);
    void AttachHerosForMoving(IKHkHero* a_pHero, CSGHotSpot* a_pHotSpot);
    void UpdateLinkedHerosAnims(IKTime* a_pTime);
    uint32_t TestLeadersPushingInGoodDirection();
    void ReleaseHeros(IKHkHero* a_pHero, unsigned char a_u8Entry);
    void ReleaseAllHeros();

    uint8_t GetState() const { return m_States.GetCurrent(); }
    uint8_t GetStateCount() const { return m_uStateCount; }
    void ForceState(uint8_t a_u8State) { m_States.Change(this, nullptr, a_u8State); }  // through exit and enter
    // The hero's link; null for a hero past the links or the push component's entries.
    sMovableBlocHeroLink* Link(IKHkHero const* a_pHero);

    CKPushCpnt* m_pPushCpnt = nullptr;
    CKMovableBlocCpnt* m_pBlocCpnt = nullptr;
    CSGMovable* m_pMovable = nullptr;
    CSGLeaf* m_pBlocLeaf = nullptr;
    ICollisionMesh* m_pCollisionMesh = nullptr;
    sMovableBlocHotSpot* m_aHotSpots = nullptr;  // owned, m_uHotSpotCount entries
    CSGHotSpot* m_pMountHotSpot = nullptr;
    CSGHotSpot* m_pFallenMountHotSpot = nullptr;
    CSGHotSpot* m_pBackFxHotSpot = nullptr;
    CSGHotSpot* m_pFrontFxHotSpot = nullptr;
    CKCameraSector* m_apCameraSectors[2] = {};
    CParticlesNodeFx* m_pDustFx = nullptr;
    CTriggerStarter m_oTriggerStartForward;
    CTriggerStarter m_oTriggerStartBackward;
    CTriggerStarter m_oTriggerArriveStart;
    CTriggerStarter m_oTriggerArriveFinish;
    CKFlaggedPath* m_pPath = nullptr;
    CSmoothedFloat32AcceleratedLinear m_oProgress;
    float m_fDirection = 0.0f;
    CVector3 m_vObstaclePoint;  // where the obstacle was last put or taken
    float m_fObstacleHalfWidth = 0.0f;
    float m_fAbscissa = 0.0f;
    float m_fTimer = 0.0f;
    float m_fFallAcceleration = 0.0f;
    float m_fFallMaxSpeed = 0.0f;
    float m_fFallRotationSpeed = 0.0f;
    float m_fGoToTimeOut = 0.0f;
    float m_fTeleportDistance = 0.0f;
    CVector3 m_vGoToPos;
    CVector3 m_vGoToDir;
    CVector3 m_vTargetAt;
    CVector3 m_vCurrentAt;
    float m_fAtRotationSpeed = 0.0f;
    CVector3 m_vTargetUp;
    CVector3 m_vCurrentUp;
    float m_fUpRotationSpeed = 0.0f;
    CGroundContactDatasIn m_oGroundIn;
    CGroundContactDatasInOut m_oGround;
    sMovableBlocHeroLink* m_aHeroLinks = nullptr;  // owned, one per hero of the group
    uint8_t m_uHeroLinkCount = 0;
    uint8_t m_uHotSpotCount = 0;
    uint8_t m_uSide = c_u8None;
    uint8_t m_uSideRank = c_u8None;
    uint8_t m_uLeaderHotSpot = c_u8None;
    uint8_t m_bLocked = 0;
    uint8_t m_uStateCount = c_u8None;  // 255 made, 6 loaded
    CKMecaOutlet* m_pOutlet;           // the live services unless a test puts its own

private:
    void ResetGround();
    void SetPositionState(uint32_t a_u32Position);
    void LockIfRequested();
    void PutObstacle(CVector3 const& a_vAt, bool a_bOn);
    CVector3 NodePosition() const;
    float PathLength() const;
    void AdvanceAbscissa();
    void PlaceOnPath(CVector3 const& a_vAt, bool a_bGround);
    void MountLeaf(CSGHotSpot* a_pMount);
    void BindCollisionMesh();
    void SetNodeAxes(CVector3 const& a_vUp, CVector3 const& a_vAt);
    void CopyNodeAxes();
    void SwitchCameraSector(bool a_bOn);
    void SwitchDust(bool a_bOn);
    void AdvanceAnimation(IKHkHero* a_pHero, float a_fDt);
    void BlendAnimation(IKHkHero* a_pHero, uint32_t a_u32Entry, float a_fBlend);
    uint8_t AfterLetGo(uint32_t a_u32Push) const;
    uint32_t HeldFrame(IKTime* a_pTime);  // states 2 to 4's start: switching off, animations, the push test
    void Settle();                        // axes copied, at rest in state 0, shown, no dust
    void ReadJoy(IKHkHero* a_pHero, SHeroExtJoyProperties& a_rJoy) const;
    CKSound* Sound(unsigned a_uIndex) const;
    CSGLeaf* MovableLeaf() const;  // the movable when it is a scene leaf
    uint8_t HalfCount() const { return uint8_t(m_uHotSpotCount / 2); }

    TStateTable<CKHkMovableBloc> m_States;
};
