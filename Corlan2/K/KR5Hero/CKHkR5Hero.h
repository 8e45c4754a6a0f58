// The game's hero hook (2, 218): one class for Corlan, Grummet and the dog
// Snibbet. It adds to the hero base the tuning record of moves and fury, the
// four state tables the base's engines run, the queries mechanisms, combos
// and the game manager put to a hero, and the frame's flag-word bookkeeping.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Corlan2/K/KR5GameManager/IKR5TipsBonus.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

class CKExtendedMarkerBeacon;
class CKGrpR5Hero;
class CKR5ComboLightningData;
class CKR5ComboMonolithRainData;
class CKR5ComboOutlet;
class CKR5ComboTwisterData;
class CParticlesNodeFx;
class CTrailNodeFx;
class CKHkR5Enemy;
class CKGrpR5Enemy;
class IKGrpEnemy;
class CKSoundDictionaryID;
class IKHkEnemy;
class IKHkMeca;
struct SHitProperties;
struct SR5EnemyHitProperties;
class IKR5LevelPotion;
class CKR5GameManager;

// The hero index.
enum ER5Heros : uint8_t
{
    ER5Heros_Corlan = 0,
    ER5Heros_Grummet = 1,
    ER5Heros_Snibbet = 2,
};

// What a move does to an enemy: 9 bytes in the file.
struct SR5HeroEnemyHitProperties
{
    float m_fKnockBack1 = 0.0f;
    float m_fKnockBack2 = 0.0f;
    uint8_t m_u8Damage = 0;
};
// One fury level's punch: 8 bytes in the file; the copy and the half of the
// bonus are set at load.
struct SR5HeroPunchProperties
{
    float m_fAnimSpeedBonus = 0.0f;
    float m_fSoundPitch = 0.0f;
    float m_fBonusCopy = 0.0f;
    float m_fHalfBonus = 0.0f;
};
// A pad vibration: 7 bytes in the file.
struct SR5HeroVibrationProperties
{
    uint8_t m_u8On = 0;
    uint8_t m_u8Motor1 = 0;
    uint8_t m_u8Motor2 = 0;
    float m_fDuration = 0.0f;
};

// Fields 26 to 75, in file order (f32 each).
struct SR5HeroTuning
{
    float fPunchChainWindow;
    float fPunchRadius;
    float fFuryDecayLow;
    float fFuryPulseTime;
    float fFuryDecayLevel3;
    float fFuryDecayLevel3Hit;
    float fPotionPunchRadius;
    float fPunchPitchMin;
    float fPunchPitchMax;
    float fCatchApproachSpeed;
    float fCatchRadius;
    float fHoldDurationStart;
    float fHoldDurationMax;
    float fHoldDurationStep;
    float fWhipPhaseStart;
    float fWhipPhaseEnd;
    float fWhipAnimBlend;
    float fSendLockDistance;
    float fUnused44;
    float fHoldAnimSpeedIdle;
    float fHoldAnimSpeedActive;
    float fHoldHitWindow;
    float fHoldAnimSpeedRate;
    float fUnused49;
    float fFrontShootRadius;
    float fUnused51;
    float fFrontShootAttackRadius;
    float fFrontShootMaxSpeed;
    float fFrontShootAttackStart;
    float fFrontShootAttackEnd;
    float fDiveShootValue;
    float fDiveShootAttackRadius;
    float fDiveShootMinHeight;
    float fFlamingRoundBashHeight;
    float fSmashRadius;
    float fSmashBodyRadius;
    float fSmashAttackRadius;
    float fPowerHammerJumpHeight;
    float fPowerHammerRiseSpeed;
    float fPowerHammerDropSpeed;
    float fPowerHammerLandValue;
    float fBiteRadius;
    float fBiteDistance;
    float fTrackerPunchRadius;
    float fTrackerPunchLeaderRadius;
    float fTrackerFightMemory;
    float fFightFollowDistance;
    float fShowBeaconDistance;
    float fSoundRandomScale;
    float fAvoidanceRadius;
};
static_assert(sizeof(SR5HeroTuning) == 50 * 4, "read field by field as stored");

// Fields 76 to 89, in file order.
struct SR5HeroBytes
{
    uint8_t ui8PunchAngle;
    uint8_t ui8CatchAngle;
    uint8_t ui8SendAngleA;
    uint8_t ui8SendAngleB;
    uint8_t ui8PunchChainLength;
    uint8_t ui8PunchChainLengthAir;
    uint8_t ui8FuryHitsPerLevel;
    uint8_t ui8WhipMax;
    uint8_t ui8FrontShootAngle;
    uint8_t ui8DiveShootAngle;
    uint8_t ui8Unused86;
    uint8_t ui8ShowBeaconSearch;
    uint8_t ui8PotionDamageFactor;
    uint8_t ui8Unused89;
};
static_assert(sizeof(SR5HeroBytes) == 14, "read field by field as stored");

// Fields 1 to 89 of the hero's level record (the embedded effect records
// and the dictionary follow in the hook itself).
struct SR5HeroRecord
{
    uint8_t bPunchAllowed = 0;
    uint8_t bPunchRecovery = 0;
    uint8_t bCatchAllowed = 0;
    uint8_t bFrontShootAllowed = 0;
    uint8_t bSmashAllowed = 0;
    uint8_t bDiveShootAllowed = 0;
    uint8_t bPowerHammerAllowed = 0;
    uint8_t bBiteAllowed = 0;
    uint8_t au8Unused[2] = {};
    SHeroImpulse sPunchImpulse = {};
    SHeroImpulse sFrontShootImpulse = {};
    SHeroImpulse sUnusedImpulse = {};
    SHeroImpulse sDiveShootImpulse = {};
    SHeroImpulse sDiveShootBounceImpulse = {};
    SR5HeroEnemyHitProperties sPunchHit;
    SR5HeroEnemyHitProperties sFrontShootHit;
    SR5HeroEnemyHitProperties sFrontShootShieldHit;
    SR5HeroEnemyHitProperties sDiveShootHit;
    SR5HeroEnemyHitProperties sDiveShootShieldHit;
    SR5HeroEnemyHitProperties sFlamingRoundBashHit;
    SR5HeroEnemyHitProperties sShockWaveHit;
    SR5HeroEnemyHitProperties sSecondShockWaveHit;
    SR5HeroPunchProperties asPunchLevel[5];
    SR5HeroVibrationProperties asVibration[8];
    SR5HeroTuning t = {};
    SR5HeroBytes b = {};
};

class CKHkR5Hero : public IKHkHero, public IKR5TipsBonusHero
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 218;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 13954
    static constexpr unsigned c_uShockWaveCount = 5;
    static constexpr uint8_t c_u8NoTrail = 255;
    // Messages the hero answers beyond the base's.
    static constexpr unsigned short c_u16MsgHitQuery = 0x0403;
    static constexpr unsigned short c_u16MsgHitDescription = 0x1303;
    static constexpr unsigned short c_u16MsgR5HitDescription = 0x1304;
    static constexpr unsigned short c_u16MsgMonolithCrash1 = 0x2801;
    static constexpr unsigned short c_u16MsgMonolithCrash2 = 0x2802;
    // The take-control priorities the hero ranks.
    static constexpr uint32_t c_u32PriorityIdle = 0;
    static constexpr uint32_t c_u32PriorityNoHold = 1;
    static constexpr uint32_t c_u32PriorityNoCombo = 2;
    // Stunned enemies at once for the achievement.
    static constexpr unsigned c_uStunnedForAchievement = 10;

    // ui32ActionFlags bits cleared by Update.
    static constexpr uint32_t c_u32ActionClearedAtStart = (0x1FFu << 9) | (0x7u << 24);  // 9-17, 24-26
    static constexpr uint32_t c_u32ActionClearedAtEnd = (0xFu << 4) | (1u << 19);        // 4-7, 19
    static constexpr uint32_t c_u32ActionDiveBounced = 1u << 21;
    static constexpr uint32_t c_u32ActionSmashPowerHammer = 1u << 18;
    static constexpr uint32_t c_u32ActionDead = 1u << 22;
    static constexpr uint32_t c_u32ActionFallDeath = 1u << 23;
    // ui32ActionFlags bits of the fight.
    static constexpr uint32_t c_u32ActionPunchPlaying = 1u << 0;
    static constexpr uint32_t c_u32ActionPunchContact = 1u << 1;
    static constexpr uint32_t c_u32ActionPunchTouched = 1u << 2;
    static constexpr uint32_t c_u32ActionKill = 1u << 3;
    static constexpr uint32_t c_u32ActionChainPunch = 1u << 4;
    static constexpr uint32_t c_u32ActionFuryWarning = 1u << 5;
    static constexpr uint32_t c_u32ActionEnemyHit = 1u << 6;
    static constexpr uint32_t c_u32ActionShieldHeld = 1u << 7;
    static constexpr uint32_t c_u32ActionAttack = 1u << 9;
    static constexpr uint32_t c_u32ActionShoot = 1u << 10;
    static constexpr uint32_t c_u32ActionCatch = 1u << 11;
    static constexpr uint32_t c_u32ActionHammer = 1u << 12;
    static constexpr uint32_t c_u32ActionAirAttack = 1u << 13;
    static constexpr uint32_t c_u32ActionDogAttack = 1u << 14;
    static constexpr uint32_t c_u32ActionTwister = 1u << 15;
    static constexpr uint32_t c_u32ActionMonolithRain = 1u << 16;
    static constexpr uint32_t c_u32ActionLightning = 1u << 17;
    // ui32FightFlags bits of the fight.
    static constexpr uint32_t c_u32FightPotion = 1u << 4;
    static constexpr uint32_t c_u32FightMode = 1u << 5;
    static constexpr uint32_t c_u32FightCorridor = 1u << 9;
    // The base's status-word bits the fight reads or writes.
    static constexpr uint32_t c_u32StatusPunchCleared = 1u << 8;  // cleared as a punch ends
    static constexpr uint32_t c_u32StatusInvulnerable = 1u << 26;
    static constexpr uint32_t c_u32ControlPadFrozen = 1u << 11;
    static constexpr uint32_t c_u32SecondStatusNoFight = 1u << 9;
    // The punch animations.
    static constexpr uint16_t c_u16AnimPunch = 31;
    static constexpr uint16_t c_u16AnimPunchRecovery = 37;
    static constexpr uint16_t c_u16AnimAirPunch = 38;
    static constexpr uint16_t c_u16AnimPunchLast = 40;
    static constexpr uint16_t c_u16AnimPotionPunch = 41;
    static constexpr float c_fPunchBlend = 0.04f;
    // The profile skills the fight reads.
    static constexpr unsigned c_uSkillTwister = 0;
    static constexpr unsigned c_uSkillLightning = 1;
    static constexpr unsigned c_uSkillMonolithRain = 2;
    static constexpr unsigned c_uSkillStrongFrontShoot = 10;
    static constexpr unsigned c_uSkillDiveShootBoost = 11;
    static constexpr unsigned c_uSkillLighterHits = 12;
    static bool HasProfileSkill(unsigned a_uSkill);  // through the host; none without one
    // ui32FightFlags bits cleared by Update.
    static constexpr uint32_t c_u32FightClearedAtStart = 1u << 2;
    static constexpr uint32_t c_u32FightClearedAtEnd = (1u << 3) | (0xFu << 6);  // 3, 6-9

    CKHkR5Hero();
    ~CKHkR5Hero() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkHero::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    // 3 if the base answered 3; else 2 if it answered 2 or a hit came without
    // data; else 0 when either took the message, 1 when neither did.
    static unsigned CombineMessageAnswers(unsigned a_uBase, bool a_bTaken, bool a_bHitWithoutData)
    {
        return a_uBase == 3 ? 3 : a_uBase == 2 || a_bHitWithoutData ? 2 : a_uBase == 0 || a_bTaken ? 0 : 1;
    }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // The base's record, then (level data only) the record above. 0 at the
    // first field the file cannot give, through the loader's error path.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The record after the base's: 1, or 0 at the first field the file
    // cannot give (the fields read so far stay).
    int LoadR5Record(IKFile* a_pFile);
    int SaveR5Record(IKFile* a_pFile);
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    static IKR5LevelPotion* LevelPotion();  // the game manager's potion group, else null
    void Lock() override;    // also pauses the level potion
    void Unlock() override;  // also resumes it
    void LockCount() override { ++m_i32LockCount; }
    void UnlockCount() override { --m_i32LockCount; }
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override;

    // ---- The base's calls back ----
    void ChildFirstTimeInitializeDatas() override {}
    void ChildInitializeLeaderTracker() override {}
    bool ChildIsExternCanTakeControl(EHeroTakeControlPriority a_ePriority) const override;
    // Bits 9 to 17 of ui32ActionFlags from the pad; nothing while the pad is frozen.
    void ChildTransformPadActions() override;
    // The foot-in-water bit of the control word.
    uint8_t ChildTestGroundMaterial() override { return (m_u32ControlFlags & eCtrlFootInWater) ? 1 : 0; }
    bool ChildTestImpactFlag() override;
    uint8_t ChildTestTrackLeadMode() override;
    void ChildParticleManager(IKTime* a_pTime) override;
    void ChildTrailManager(IKTime* a_pTime) override;
    void ChildVibrationManager(IKTime*) override {}
    void ChildSoundManager(IKTime* a_pTime) override;
    void ChildOtherFxManager(IKTime* a_pTime) override;
    void ChildReleaseControl() override {}
    // The ground-flag mask a landing must avoid.
    uint16_t GetChildGroundDontLandFlag() const override { return GroundDontLandMask(); }
    uint16_t GroundDontLandMask() const;
    void GetChildTargetPosition(STargetPosition* a_pTarget) const override;

    // ---- Queries other objects put to the hero ----
    uint8_t GetFightAction() const { return m_u8FightStep; }
    void SetFightAction(uint8_t a_u8Action) { m_u8FightStep = a_u8Action; }
    bool ExtIsUnderCombo() const override;
    void ExtAddFightFlags(uint32_t a_u32Bits) override { ui32FightFlags |= a_u32Bits; }
    bool ExtIsUnderSpecificCombo(uint8_t a_u8Combo) const override;
    bool ExtHasEnemyInHand() const override;
    bool ExtIsPowerHammering() const { return m_u8FightStep == 13; }
    bool ExtIsSmashPowerHammering() const override { return ui32ActionFlags & c_u32ActionSmashPowerHammer; }
    bool ExtIsTrackerLost() const override;
    uint8_t ExtGetFuryLevel() const override { return ui8FuryLevel; }
    // An index at or past the hero's trail count changes nothing.
    void ExtActivateTrailFx(uint8_t a_u8Index, bool a_bOn);
    bool ExtIsPointReachable(CVector3 const& a_vPoint, bool a_bBothWays, int16_t a_i16NodeHint);
    CKHkR5Hero* GetLeaderHook() const;

    // The level's enemy list (ended by null), null without an enemy group.
    static IKHkEnemy* const* GetEnemiesList();
    // The lockable mechanisms of the game manager's mechanism group (ended by
    // null), null without that group or before its list is made.
    static IKHkMeca* const* GetLockableMecasList();

    void InitializeDatas(bool a_bRestart);

    // ---- The tables the group hands the base ----
    static SHeroIAStateProperties const* IAStateTable();
    static SHeroFightStateProperties const* FightStateTable();
    static SHeroDynamicStateProperties const* DynamicStateTable();
    static SHeroAnimStateProperties const* AnimStateTable();
    static constexpr uint8_t c_u8IAStateCount = 11;
    static constexpr uint8_t c_u8FightStateCount = 12;
    static constexpr uint8_t c_u8DynamicStateCount = 8;
    static constexpr uint8_t c_u8AnimStateCount = 21;

    // ---- This game's rows ----
    bool EvaluateIAStateGroundDeath(IKTime*, uint8_t)
    {
        return (ui32ActionFlags & (c_u32ActionDead | c_u32ActionFallDeath)) == c_u32ActionDead;
    }
    bool ExtIsGroundDeath() override { return EvaluateIAStateGroundDeath(nullptr, 0); }
    bool EvaluateIAStateDoNothing(IKTime*, uint8_t) { return m_u8FightStep >= 14 && m_u8FightStep <= 17; }

    // ---- IA states: deaths, first-person camera, biting (CKHkR5HeroIA.cpp) ----
    static constexpr uint32_t c_u32ActionFirstPerson = 1u << 28;
    static constexpr uint32_t c_u32ActionFirstPersonLatch = 1u << 29;
    static constexpr uint16_t c_u16GroundDeadly = 0x10;  // ground on which a hero dies
    // Set together while a hero is dead or held still.
    static constexpr uint32_t c_u32DynamicDeadStill = eDynDontSteer | eDynJumpForbidden;
    static constexpr uint8_t c_u8DeathDamage = 255;
    uint8_t IAStateGroundDeath(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateIAStateFallDeath(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t IAStateFallDeath(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // Reads the first-person key and keeps its latch, so it runs every frame the row is evaluated.
    bool EvaluateIAStateLeaderFirstPersonCamera(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t IAStateLeaderFirstPersonCamera(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    uint8_t IAStateDoNothing(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
    {
        return a_eEvent == eStateUpdate ? a_u8Index : 0;
    }
    // The leader's loss of the player: what a death takes from the hero's fight.
    void ClearFuryAndInputsForDeath();
    // The damage a fall deals to the player; virtual so that tests can see it.
    virtual void PlayerTakeDeathDamage();
    // ---- Followers' fight and Snibbet's beacon (CKHkR5HeroTracker.cpp) ----
    static constexpr uint32_t c_u32ControlNextLeader = 1u << 12;
    static constexpr uint32_t c_u32ActionShowingBeacon = 1u << 27;
    static constexpr uint32_t c_u32ActionWalkingToBeacon = 1u << 31;
    static constexpr uint32_t c_u32FightBeaconShown = 1u << 2;
    static constexpr float c_fAtBeaconSquared = 0.05f;  // horizontal: standing at the beacon
    static constexpr uint8_t c_u8FastestSpeedMode = 3;
    static bool IsHookDrawn(IKHook const* a_pHook);  // its node was drawn in this render frame
    bool IsBlockedBy(IKHook const* a_pHook) const;   // blocked by that hook this frame
    bool EvaluateIAStateTrackerFight(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t IAStateTrackerFight(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    CKHkR5Enemy* FindBestEnemyToPunchForTracker() const;
    bool EvaluateIAStateTrackerShow(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t IAStateTrackerShow(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // ---- Catch, throw and whip (CKHkR5HeroCatch.cpp) ----
    static constexpr uint32_t c_u32ActionHammerKeepsEnemy = 1u << 19;
    static constexpr uint32_t c_u32ActionWhipRequested = 1u << 30;
    static constexpr uint32_t c_u32FightHeldEnemyHit = 1u << 3;
    static constexpr uint16_t c_u16AnimCatchMiss = 42;
    static constexpr uint16_t c_u16AnimCatchReach = 43;
    static constexpr uint16_t c_u16AnimCatchTake = 44;
    static constexpr uint16_t c_u16AnimWhip = 45;
    static constexpr uint16_t c_u16AnimHoldLoop = 46;  // + the whip count
    CKHkR5Enemy* FindBestEnemyToCatch() const;
    // Whether the point lies in the cone a caught enemy is sent along.
    bool IsPositionInLockForSend(CVector3 const& a_vPosition, float& a_rfAngle, float& a_rfDistance) const;
    IKHook* FindBestEnemyOrMecaToSendEnemyOn() const;
    // The whip window [start, end], wrapping when start > end; none when equal.
    static bool IsInWhipWindow(float a_fPhase, float a_fStart, float a_fEnd);
    bool EvaluateFightStateCatch(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateCatch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateCatch(IKTime*, uint8_t) { return m_u8FightStep >= 3 && m_u8FightStep <= 7; }
    uint8_t AnimStateCatch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // Whether the current animation ends within a step of a_fStep.
    bool AnimEndsWithin(float a_fStep) const;
    // ---- Front shoot, dive shoot and smash (CKHkR5HeroMoves.cpp) ----
    static constexpr uint16_t c_u16AnimFrontShoot = 47;
    static constexpr uint16_t c_u16AnimDive = 48;
    static constexpr uint16_t c_u16AnimDiveLanding = 49;
    static constexpr uint16_t c_u16AnimSmash = 50;
    static constexpr uint16_t c_u16AnimSmashEnd = 51;
    static constexpr uint32_t c_u32ActionFrontShootHit = 1u << 8;
    static constexpr uint32_t c_u32ActionFlames = 1u << 20;
    static constexpr uint32_t c_u32SecondStatusDiving = 1u << 21;
    float HeightAboveGround() const;
    CKHkR5Enemy* FindBestEnemyToFrontShoot() const;
    CKHkR5Enemy* FindBestEnemyToDiveShoot() const;
    CKHkR5Enemy* FindBestEnemyToSmash() const;
    bool EvaluateFightStateFrontShoot(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateFrontShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateFrontShoot(IKTime*, uint8_t) { return m_u8FightStep == 8; }
    uint8_t AnimStateFrontShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateFightStateDiveShoot(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateDiveShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateDiveShoot(IKTime*, uint8_t) { return m_u8FightStep == 9 || m_u8FightStep == 10; }
    uint8_t AnimStateDiveShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateFightStateSmash(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateSmash(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateSmash(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateSmash(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // The first animation, the second once the fight action is a_u8SecondAction
    // while the first plays; the time advances only until the current one ends.
    uint8_t AnimStateFirstThenSecond(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index, uint16_t a_u16First,
                                     uint16_t a_u16Second, uint8_t a_u8SecondAction);
    // ---- Power hammer (CKHkR5HeroHammer.cpp) ----
    bool EvaluateFightStatePowerHammer(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStatePowerHammer(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStatePowerHammer(IKTime*, uint8_t) { return m_u8FightStep == 13; }
    uint8_t AnimStatePowerHammer(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    void PowerHammerCrash();  // the target crashes and dies; dropped
    // ---- Snibbet's bite (CKHkR5HeroBite.cpp) ----
    static constexpr uint32_t c_u32ActionBiteFound = 1u << 24;
    static constexpr uint32_t c_u32ActionBiteNone = 1u << 25;
    static constexpr uint32_t c_u32ActionBiteEnded = 1u << 26;
    static constexpr uint32_t c_u32ControlHanging = 1u << 30;  // the combos' and the bite's control bit
    static constexpr uint16_t c_u16AnimBiteHang = 56;
    static constexpr uint16_t c_u16AnimBiteJump = 57;
    static constexpr uint8_t c_u8BiteHotSpot = 2;  // the enemy's, where the dog hangs on
    CKHkR5Enemy* FindBestEnemyToBite() const;
    bool EvaluateFightStateBite(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateBite(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateBite(IKTime*, uint8_t) { return m_u8FightStep == 15 || m_u8FightStep == 16; }
    uint8_t AnimStateBite(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // The jump onto the bitten enemy: straight to the destination point.
    bool EvaluateDynamicStateStraightFly(IKTime*, uint8_t) { return m_u8FightStep == 15; }
    uint8_t DynamicStateStraightFly(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // The horizontal speed of the fastest speed mode allowed; 0 without one.
    float TopSpeed();

    // ---- Dynamics, reactions, volumes and hits (CKHkR5HeroBody.cpp) ----
    static constexpr uint8_t c_u8StrikeVolume1 = 5;
    static constexpr uint8_t c_u8StrikeVolume2 = 6;  // the attack sphere
    // The volumes' hit flags.
    static constexpr uint16_t c_u16HitAttacking = 0x0002;
    static constexpr uint16_t c_u16HitBreaking = 0x0004;
    static constexpr uint16_t c_u16HitTwister = 0x0080;
    static constexpr uint16_t c_u16HitBody = 0x2000;
    static constexpr uint32_t c_u32SecondStatusBit7 = 1u << 7;
    static constexpr uint8_t c_u8EnemyOwnerKind = 2;  // a volume's owner kind: the enemies'
    // In an impact, a punch, a catch's reach or a front shoot.
    bool EvaluateDynamicStateImpulse(IKTime*, uint8_t);
    bool EvaluateAnimStateGroundDeath(IKTime*, uint8_t) { return EvaluateIAStateGroundDeath(nullptr, 0); }
    // Snibbet at a beacon shown long enough after the leader's last fight.
    bool EvaluateAnimStateShow(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateShow(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // 65, 64 or 63 by how far up the beacon's forward axis points.
    static uint16_t ShowAnimation(CQuaternion const& a_qBeacon);
    void RescueLostSnibbet();  // to the track camera's place when he is lost elsewhere
    virtual void InitializeBoundings();
    void ChildUpdateBoundings() override;
    // Not forced while invulnerable: nothing. An enemy's projectile hurts no
    // hero holding an enemy nor one in the flaming round bash.
    void TakeHit(IKSerializable* a_pHitter, IKBoundingVolume* a_pVolume) override;
    bool TakeR5Hit(IKSerializable* a_pHitter, IKBoundingVolume* a_pVolume);  // false when nothing was taken
    IKBoundingVolume* Volume(uint8_t a_u8Index) const;  // null past the count or of another kind
    CKBoundingSphere* SphereVolume(uint8_t a_u8Index) const;
    float BoundingRadius(uint8_t a_u8Index) const;  // 0 past the table
    static void WakeVolume(IKBoundingVolume* a_pVolume, bool a_bAwake);
    void SetHitFlag(uint8_t a_u8Volume, uint16_t a_u16Flag, bool a_bOn) const;
    // The leader's damage, through the game's manager; virtual so that tests can see it.
    virtual void PlayerTakeDamage(uint8_t a_u8Damage);
    float fPreviousAnimTime = 0.0f;  // the animation clock the last bounding update saw
    // The fight engine's "none" row also sets the fight action back to 0.
    uint8_t R5FightStateNone(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);

    // ---- Fight (CKHkR5HeroFight.cpp) ----
    // What this hero's blow does to the hook that asks; counts the hit.
    virtual void SetEnemyHitProperties(SHitProperties* a_pHit);
    // The extended description; the leader counts the hit towards its fury.
    virtual void SetR5EnemyHitProperties(SR5EnemyHitProperties* a_pHit);
    static IKGrpEnemy* GetEnemyGroup();  // the level's enemy group, else null
    static CKR5GameManager* R5Game();    // the running game's manager, else null
    // The horizontal unit vector of a_v; zero when it has no horizontal part.
    static CVector3 FlatUnit(CVector3 const& a_v);
    // The hook, when it is one of this game's enemies.
    static CKHkR5Enemy* AsR5Enemy(IKHook const* a_pHook);
    static bool IsEnemyAvailable(IKHkEnemy const* a_pEnemy);  // spawned by its squad
    CKHkR5Enemy* GetEnemyInMyWay() const;
    CKHkR5Enemy* FindBestEnemyToPunch() const;
    // The punch speed of the current fury level.
    float PunchSpeed() const;
    // Whether the current animation ends within this frame at the punch speed.
    bool PunchAnimEnds(IKTime* a_pTime) const;
    bool IsPotionActive() const { return ui32FightFlags & c_u32FightPotion; }
    bool EvaluateFightStatePunch(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStatePunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateFightStatePotionPunch(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStatePotionPunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStatePunch(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStatePunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStatePotionPunch(IKTime*, uint8_t) { return m_u8FightStep == 2; }
    uint8_t AnimStatePotionPunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);

    // ---- Potion combos: the shared frame and the Twister (R5Combos/CKHkR5HeroCombo.cpp) ----
    static constexpr uint8_t c_u8FightTwisterStart = 18;
    static constexpr uint8_t c_u8FightTwisterRun = 19;
    static constexpr uint32_t c_u32FightSmashPass = 1u << 0;
    static constexpr uint32_t c_u32FightComboTwister = 1u << 8;
    CKGrpR5Hero* R5Group() const;                    // the hero's group when it is the game's
    CKR5ComboTwisterData* GetComboTwister() const;  // the group's, else null
    CKR5ComboMonolithRainData* GetComboMonolithRain() const;
    CKR5ComboLightningData* GetComboLightning() const;
    // The frame's trigger: the input with the potion's leave (or the fight
    // flag with the combo acquired), and nobody held, hit (the leader, or
    // heroes 0 and 1) or on bad ground.
    bool ComboTriggerHolds(bool a_bInput, bool a_bFlagged, uint8_t a_u8Combo, bool a_bGameManagerBit,
                           bool a_bImpactOfBoth = false);
    // Whether hero 0 or 1 other than this one has one of the two fight actions.
    bool PartnerInCombo(uint8_t a_u8First, uint8_t a_u8Last) const;
    // ---- Monolith rain and Lightning (R5Combos/CKHkR5HeroComboRain.cpp) ----
    static constexpr uint32_t c_u32FightComboMonolith = 1u << 7;
    static constexpr uint32_t c_u32FightComboLightning = 1u << 6;
    static constexpr uint32_t c_u32ControlComboRunning = 1u << 30;
    static constexpr uint32_t c_u32StateComboFlags = (1u << 8) | (1u << 13);  // free motion, no state update
    static constexpr uint32_t c_u32EmitterFlagBit9 = 1u << 9;
    bool EvaluateFightStateComboMonolithRain(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateComboMonolithRain(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateComboMonolithRain(IKTime*, uint8_t);
    uint8_t AnimStateComboMonolithRain(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateDynamicStateComboMonolithRain(IKTime*, uint8_t)
    {
        return m_u8HeroIndex == ER5Heros_Corlan && m_u8FightStep >= 20 && m_u8FightStep <= 22;
    }
    uint8_t DynamicStateComboMonolithRain(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateFightStateComboLightning(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateComboLightning(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateComboLightning(IKTime*, uint8_t a_u8Index);
    uint8_t AnimStateComboLightning(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    void ComboEnter(uint8_t a_u8FirstAction, uint8_t a_u8Combo, bool a_bLand = true);
    void ComboExit();
    bool EvaluateFightStateComboTwister(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t FightStateComboTwister(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateComboTwister(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateComboTwister(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // The catch's camera pass: fight flag bit 0, and the next track camera's start point.
    void StartSmashPass();
    // Where the next track camera starts: the camera itself when the two
    // heroes are close, else beside and above the other hero.
    static CVector3 SmashPassStartPoint(CVector3 const& a_vHero, CVector3 const& a_vOther, CVector3 const& a_vCamera);
    void StopSmashPass() { ui32FightFlags &= ~c_u32FightSmashPass; }
    void UpdateSmashPass() {}

    // ---- Effects, sounds, vibrations, camera and clock (CKHkR5HeroFx.cpp) ----
    static constexpr uint8_t c_u8CorlanFuryEmitter = 10;
    static constexpr uint8_t c_u8GrummetFuryEmitter = 9;
    static constexpr uint8_t c_u8ComboEmitter1 = 6;
    static constexpr uint8_t c_u8ComboEmitter2 = 7;
    static constexpr uint8_t c_u8ComboEmitter3 = 8;
    static constexpr unsigned c_uSoundPunch = 9;
    static constexpr unsigned c_uSoundHit = 10;
    static constexpr unsigned c_uSoundHitPotion = 13;
    static constexpr unsigned c_uSoundFury = 14;
    static constexpr unsigned c_uSoundBark = 28;
    static constexpr int c_iCameraModeSmashable = -2;  // a smashable enemy: no mode this frame
    CParticlesNodeFx* Emitter(uint8_t a_u8Index) const;  // null past the count or of another kind
    CTrailNodeFx* TrailNode(uint8_t a_u8Index) const;
    // On (an impulse: flag 0x80 set first) or off, through the outlet.
    void SwitchEmitter(uint8_t a_u8Index, bool a_bOn, bool a_bImpulse);
    // Each trail of the node: on, its length full and its points on its
    // bones; or off, its length reset. False without the node.
    bool SwitchTrail(uint8_t a_u8Index, bool a_bOn);
    void PlayHeroSound(unsigned a_uIndex, float a_fPitch);  // pitch below 0: the sound's own
    CVector3 HotSpotWorld(uint8_t a_u8Index) const;  // the hero's position without the hot spot
    // The fury flame of the level, a_fSinceGain after the last gain, and
    // whether it flickers off this frame.
    bool FuryFlameOn(float a_fSinceGain, bool& a_rbHidden) const;
    IKFx* LaunchHeroWave(uint8_t a_u8Wave, CVector3 const& a_vAt, bool a_bHits);  // kept in apShockWaveFx
    void LaunchHeroExplosion(uint8_t a_u8Explosion, CVector3 const& a_vAt);
    void ReleaseFireBall();  // faded out and given back
    // The leader's sector mode, c_iCameraModeSmashable, or -1 for none.
    int CameraModeFor() const;
    // Corlan at the lightning's strike, facing it.
    void FollowStrike(CKR5ComboLightningData const& a_Lightning);
    static float ProfileDiveShootBoost();  // through the host; 1 without one
    void LockFX();
    // The held waves (fourth, fifth, then the first three) and the fire ball given back.
    void ReleaseHeldEffects();
    CKR5ComboOutlet* m_pOutlet;

    // ---- Run time ----
    CKHkR5Enemy* pFightTarget = nullptr;
    CKHkR5Enemy* pPreviousFightTarget = nullptr;
    IKHook* pThrownEnemy = nullptr;
    IKHook* pPunchContactEnemy = nullptr;
    IKHook* pSentEnemy = nullptr;
    IKHook* pSendTarget = nullptr;
    IKHook* pLastHitHook = nullptr;  // the hook the last blow described
    CKHkR5Enemy* pStonedEnemy = nullptr;
    IKFx* pFireBallFx = nullptr;
    IKFx* apShockWaveFx[c_uShockWaveCount] = {};
    float fLastPunchTime = -1000.0f;
    float fFuryTime = -1000.0f;
    float fHoldStartTime = -1000.0f;
    float fHoldAnimSpeed = 1.0f;
    float fHoldHitTime = -1000.0f;
    float fHoldDuration = 0.0f;
    float fDiveStartHeight = 0.0f;
    float fLeaderFightTime = -1000.0f;
    float fPreviousYaw = 0.0f;
    float fBiteTime = -1000.0f;
    uint8_t ui8PunchIndex = 0;
    uint8_t ui8FuryLevel = 0;
    uint8_t ui8PreviousFuryLevel = 0;
    uint8_t ui8FuryHits = 0;
    uint8_t ui8WhipCount = 0;
    uint8_t ui8ActiveTrail = c_u8NoTrail;
    CKExtendedMarkerBeacon* pShowBeacon = nullptr;
    // ---- Loaded ----
    SR5HeroRecord m_Record;
    uint8_t ui8FuryLevel2Bonus = 1;
    uint8_t ui8FuryLevel3Bonus = 2;
    float fDiveShootRadius = 0.0f;
    float fDiveShootHeight = 0.0f;
    uint32_t ui32ActionFlags = 0;
    uint32_t ui32FightFlags = 0;
    CKFireBallFxData FireBallFx;
    CKShockWaveFxData aShockWaveFx[c_uShockWaveCount];  // ShockWaveFx1 to ShockWaveFx5
    CKCameraQuakeDatas aCameraQuake[2];
    CKExplosionFxData aExplosionFx[2];
    CKSoundDictionaryID* pSoundDictionary = nullptr;
    CKAvoidanceCpnt AvoidanceCpnt;

    // The fury bonuses of a punch damage: (max(1, d/4), d/2 unless 0 or equal, then one more).
    static void ComputeFuryBonuses(uint8_t a_u8Damage, uint8_t& a_ru8Level2, uint8_t& a_ru8Level3);

protected:
    // Steps 2 to 4 of Update: filled by the dynamics, fight and effects' own work.
    virtual void UpdateDynamic(IKTime* a_pTime);
    // Fury, potion, fight mode and target bookkeeping, before the engines.
    virtual void UpdateFight(IKTime* a_pTime);
    void VibrationManager(IKTime* a_pTime) override;
    virtual void CameraModeManager(IKTime* a_pTime);
    virtual void TimeScaleManager(IKTime* a_pTime);
    virtual void KGLObjectVisibilityManager(IKTime* a_pTime);
    // The game manager's fury display.
    virtual void NotifyPunchLevel(unsigned a_uLevel, float a_fRatio);
    // The fury looks of the mirrored hero, none without a mirror.
    virtual void ShowFuryLooks(bool a_bLevel1, bool a_bLevel2, bool a_bLevel3);
    // The game manager's calls of a hit.
    virtual void BurstIntoFlame();
    virtual void SmashEnemy(IKHook* a_pHook);
    virtual void RoundBashHitEnemy(IKHook* a_pHook);
    // The game manager's call of a whip.
    virtual void PlayerWhipEnemy(IKHook* a_pHook);
    // The achievement, through the host.
    virtual void ReportStun10Soldiers();
    // Step 7: ten stunned enemies at once.
    void CheckStunnedAchievement();

private:
    // Fury step 4 of UpdateFight.
    void UpdateFury(float a_fNow);
    void ResetFury();  // level and hits 0, no window, the display cleared
    void CountFuryHit();
    void StartPunch();
    template <class TIO>
    bool SerializeRecord(TIO& a_IO);
};
