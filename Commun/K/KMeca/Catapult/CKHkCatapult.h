// The catapult: a rider seated in its bucket, a hitter striking its palette
// to wind the winch, and the rider's flight along the full path (enough
// turns) or the short one (the player back on the rider, or the hitter gone
// too far). Everything outside it goes through its outlet.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KCore/CTriggerStarter.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKCameraSector;
class CKMecaOutlet;
class CKFlaggedPath;
class CKSoundDictionaryID;
class CSGHotSpot;
class CSGMovable;
class IKBoundingVolume;
class IKHkHero;

// The burst played where the rider is thrown.
class CKCatapultCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 4;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: the effect reference
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: null or a particle effect

    void ExtImpulseFX(CVector3 a_vPosition);  // one burst there

    CParticlesNodeFx* m_pImpulseFx = nullptr;  // not owned
};

class CKHkCatapult : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 253;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usTakeControl = 0x93F;
    static constexpr unsigned short c_usGiveControl = 0x940;
    static constexpr unsigned short c_usContextualAction = 0x2603;
    static constexpr unsigned short c_usHit = 0x403;
    static constexpr unsigned short c_usBecomeLeader = 0xC33;
    static constexpr uint32_t c_u32AccessorInUse = 152;
    static constexpr uint32_t c_u32NoHero = 0xFFFFFFFF;
    static constexpr float c_fPaletteRest = 0.73f;
    static constexpr float c_fPaletteWinding = 1.0f;
    static constexpr float c_fPalettePulse = 1.4f;
    static constexpr float c_fTwoPi = 6.2831855f;
    enum EState : uint8_t
    {
        eStatique = 0,
        eReception = 1,
        ePreparation = 2,
        eDecollage = 3,
        eStateCount = 4,
    };
    enum ESound : unsigned
    {
        eSoundClick = 0,
        eSoundFlight = 1,
        eSoundThrow = 2,
        eSoundReceived = 3,
        eSoundPreparation = 4,
        eSoundRefused = 5,
    };

    CKHkCatapult();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // While activated: 0x93F from the rider takes it in; 0x940 from the held
    // hero gives it back; 0x2603 answers the contextual action.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 152: in use; 2 the base's
    // Type 0: the 29 fields; the trigger starters write nothing.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    uint8_t UpdateStateStatique(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateReception(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStatePreparation(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateDecollage(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);

    bool ACCES_GetValue(unsigned) const { return m_bInUse != 0; }
    uint8_t GetState() const { return m_States.GetCurrent(); }
    void ForceState(uint8_t a_u8State) { m_States.Change(this, nullptr, a_u8State); }
    void ResetCatapult();
    bool MoveOnPath(float a_fDt);  // true at the path's end
    void UpdatePaletteSize(float a_fDt);
    void SetCurrentHeroForMoveOnPath();  // the hero at the flight path's start, full speed

    // Loaded.
    CAnimatedNode* m_pWinchNode = nullptr;
    CSGMovable* m_pPaletteNode = nullptr;
    IKBoundingVolume* m_pEntranceVolume = nullptr;
    IKBoundingVolume* m_pPaletteVolume = nullptr;
    uint32_t m_uiRiderIndex = 0;
    uint32_t m_uiTurnsToLaunch = 0;
    CAnimationDictionary* m_pCatapultAnims = nullptr;
    CAnimationDictionary* m_pHeroAnims = nullptr;
    CAnimationDictionary* m_pWinchAnims = nullptr;
    CKFlaggedPath* m_pPath = nullptr;
    CKFlaggedPath* m_pShortPath = nullptr;
    float m_fHitImpulse = 0.0f;
    CSGHotSpot* m_pHotSpot = nullptr;
    IKSerializable* m_pReserved = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKMecaCpnt* m_pMecaCpnt = nullptr;
    float m_fObstacleHalfSize = 0.0f;
    CKCameraSector* m_pCameraSector = nullptr;
    CTriggerStarter m_oEnterTrigger;
    CTriggerStarter m_oLandTrigger;
    float m_fUnwindSpeed = 0.0f;
    ICollisionMesh* m_pCollisionMesh = nullptr;
    float m_fMaxSpeed = 0.0f;
    float m_fMinSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fDeceleration = 0.0f;
    CKCatapultCpnt* m_pCatapultCpnt = nullptr;
    float m_fLeaderMaxDistance = 0.0f;
    uint32_t m_iContextualAction = 0;

    // Run time.
    TStateTable<CKHkCatapult> m_States;
    IKHkHero* m_pHero = nullptr;
    uint32_t m_uiAskingHeroIndex = c_u32NoHero;
    uint32_t m_uiLeaderIndex = 0;
    uint8_t m_bInUse = 0;
    uint8_t m_bShortPath = 0;
    uint8_t m_bHasAnimControl = 0;
    float m_fPaletteScale = c_fPaletteRest;
    float m_fPaletteTargetScale = c_fPaletteRest;
    float m_fTimePerTurn = 0.0f;
    CSmoothedFloat32Linear m_oHitSpeed;
    CSmoothedFloat32Linear m_oUnwind;
    float m_fWinchAngle = 0.0f;
    float m_fWinchTurnAngle = 0.0f;
    uint32_t m_uiTurns = 0;
    float m_fDistanceOnPath = 0.0f;
    float m_fSpeed = 0.0f;
    CVector3 m_vHeroPos;
    int32_t m_iPFNode = -1;
    float m_fCollisionWait = 0.0f;
    uint8_t m_bCollisionWait = 0;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    float Dt(IKTime* a_pTime) const;
    CAnimatedNode* Node() const;
    CAnimatedNode* HeroNode() const;
    void PlayBoth(unsigned a_uAnimation);
    bool Shows(unsigned a_uAnimation) const;
    void BlendHero(unsigned a_uAnimation);
    void TakeLeaderFullControl(IKHkHero* a_pHero);
    void ReleaseLeaderFullControl();
    void AskForLeaderControl();
    bool UpdateCollisionForEntrance();
    bool UpdateCollisionForPalette();
    bool IsLeaderToFar(float a_fDistance);
    void ChangeLeader(int a_iMode);
    void DettachCurrentHero();
    void SetPathFinding();
    void InitOnModeON();
    void InitOnModeOFF();
    void StartCollisionWait(IKBoundingVolume* a_pVolume);
    CKFlaggedPath* FlightPath() const { return m_bShortPath ? m_pShortPath : m_pPath; }
};
