// The slot machine: the leading hero standing in front of it and facing it
// pulls its lever for a price in helmets; the wheel is launched, slows down
// and stops on the sector of the result drawn at launch, and the prize is
// thrown out by the bonus spitter. An enemy thrown into it starts a free game
// at the machine's odds. Three states over the state table; it never reads
// its activation flag.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

class CAnimationDictionary;
class CKBonusSpitterCpnt;
class CKSound;
class CKSoundDictionaryID;
class CKTargetCpnt;
class CParticlesNodeFx;
class CSGHotSpot;
class CSGMovable;
class IKCommonGameManager;
class IKHkHero;

// The machine's data: the three bursts, the use zone, the lock cone and the
// contextual action.
class CKSMCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 62;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3974

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // nothing of its own
    // Type 0: the three effects (null or particle nodes), the floats and the
    // action; 0 when the file ends first or a reference names another kind.
    // Every type: the use distance squared.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    CParticlesNodeFx* m_pLoseFx = nullptr;   // not owned
    CParticlesNodeFx* m_pGain2Fx = nullptr;  // not owned
    CParticlesNodeFx* m_pGain1Fx = nullptr;  // not owned
    float m_fFxOffsetY = 0.0f;
    float m_fFxOffsetZ = 0.0f;
    float m_fUseDistanceSq = 0.0f;
    float m_fUseDistance = 0.0f;
    float m_fFrontThreshold = 0.0f;
    float m_fLockDistance = 0.0f;
    float m_fLockAngle = 0.0f;  // degrees, the cone's full opening
    uint32_t m_uContextAction = 0;
};

class CKHkSlotMachine : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 260;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16642
    static constexpr unsigned short c_usAimQuery = 0x400;
    static constexpr unsigned short c_usEnemyArrived = 0x1300;
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr uint32_t c_u32AccessorPrice = 150;
    static constexpr float c_fFreeGameReach = 1.3f;  // horizontal, from the node's local position
    static constexpr float c_fSpinTarget = 80.0f;    // degrees per second the wheel slows to
    static constexpr float c_fStopSpeed = 720.0f;    // above it the wheel never stops
    static constexpr float c_fPitchStart = 1.3f;
    static constexpr float c_fPitchStep = 0.05f;
    static constexpr float c_fPitchFloor = 1.0f;

    enum EState : uint8_t
    {
        eStateStatique = 0,
        eStateActivation = 1,
        eStateAction = 2,
        eStateCount = 3,
    };
    enum ESound : uint8_t
    {
        eSoundLeverPulled = 0,
        eSoundLeverAction = 1,
        eSoundWheel = 2,
        eSoundPrize = 3,
        eSoundRefused = 4,
        eSoundCount = 5,
    };
    enum EAnimation : uint8_t
    {
        eAnimIdle = 0,
        eAnimLeverPulled = 1,
        eAnimLeverAction = 2,
    };
    enum EGain : uint32_t
    {
        eGainLost = 0,
        eGain1 = 1,
        eGain2 = 2,
    };
    // The bonus kinds of the prize.
    enum EBonus : uint16_t
    {
        eBonusHelmet = 2,
        eBonusMegaHelmet = 3,
        eBonusMultiplier = 5,
        eBonusMegaMultiplier = 6,
        eBonusHealth = 7,
        eBonusShield = 8,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x400 (the vector to fill first), 0x2603 ({action, price}, the money
    // shown; activated or not), 0x1300 (an enemy: a free game within 1.3;
    // anything else changes nothing). All three are handled.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The mechanism's record; type 0 then the machine's, other types nothing
    // more. 0 when the file ends first or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // accessor 150: the price
    void Start() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    IKComponent* GetComponent(unsigned a_uIdent) override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    int32_t ExtIsLockable(CVector3 const* a_pHeroPosition) const override;  // 1 in the cone in state 0, else 0
    bool ExtFillLockMatrix(CMatrix34* a_pMatrix) const override;

    virtual uint8_t UpdateStateStatique(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateActivation(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateAction(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);

    // The leader is within reach, faces the machine and stands in front of it.
    bool UpdateCollisionForActivation() const;
    // The result of the draw k (0 to 65535) over the three weights; sets m_bWon.
    uint32_t ChooseGain(uint32_t a_uK);
    // Whether the draw k starts an enemy's free game at the machine's odds.
    bool FreeGameWins(uint32_t a_uK) const;
    void SpitBonus();  // the prize of m_uGain into the spitter, sound 3
    void SetPathFinding();
    uint8_t GetState() const { return m_States.GetCurrent(); }
    uint32_t AccessorPrice(unsigned) const { return m_uPrice; }

    CKSoundDictionaryID* m_pMachineSounds = nullptr;
    CSGMovable* m_pWheelNode = nullptr;
    CAnimationDictionary* m_pMachineAnims = nullptr;
    IKSerializable* m_pExtraRef = nullptr;  // read with the record, not used
    TStateTable<CKHkSlotMachine> m_States;
    CSGHotSpot* m_pLockHotSpot = nullptr;
    uint32_t m_uPrice = 0;
    CSmoothedFloat32Linear m_oWheelSpeed;  // degrees per second
    float m_fWheelDeceleration = 0.0f;
    float m_fWheelLaunchSpeed = 0.0f;
    float m_fWheelAngle = 0.0f;  // degrees
    CPFPoint m_oPFPoint;
    float m_fObstacleHalfSize = 0.0f;
    CKBonusSpitterCpnt* m_pSpitCpnt = nullptr;
    CKMecaCpnt* m_pMecaCpnt = nullptr;
    CKSMCpnt* m_pSMCpnt = nullptr;
    CKTargetCpnt* m_pTargetCpnt = nullptr;
    uint8_t m_bWon = 0;
    uint8_t m_bFreeGame = 0;
    CVector3 m_vSpitSpeed;
    float m_fSpinPitch = 1.0f;
    uint32_t m_uUnused = 0;  // read with the record, not used
    uint32_t m_uFreeGameOdds = 0;
    uint32_t m_auGainWeights[3] = {};  // lost, gain 1, gain 2
    uint32_t m_uGainHelmets = 0;
    uint32_t m_uGainMultipliers = 0;
    uint32_t m_uGainHealth = 0;
    uint32_t m_uGainShields = 0;
    uint8_t m_uBurstPhase = 0;
    uint32_t m_uGain = eGainLost;

private:
    bool InitStateTable();
    CVector3 NodeWorldPosition() const;
    CVector3 NodeLocalPosition() const;
    CVector3 NodeAt() const;  // the at row of the node's local matrix
    void StartAnimation(uint8_t a_u8Index);
    bool ShowsAnimation(uint8_t a_u8Index) const;
    bool AnimationEnds() const;
    CKSound* Sound(uint8_t a_u8Index) const;
    void PlaySound(uint8_t a_u8Index);
    void Burst(CParticlesNodeFx* a_pFx);
    void BurstOfTurn();  // the burst of a full turn by the phase
    void TurnWheel();
    float m_fStep = 0.0f;  // this frame's scaled step, for the states' tests
};
