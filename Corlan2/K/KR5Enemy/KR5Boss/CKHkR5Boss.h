// The arena boss: a giant that walks the boss grid cell by cell towards the
// leading hero and attacks it, driven once per frame by a table of 21 state
// functions. This file holds its data, its record and its life cycle; the
// state functions and the per-frame decision live in their own sources.
#pragma once

#include <cstdint>

#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5BossNames.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KR5BossVolumeSize.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "Corlan2/K/KR5GameManager/IKR5BossLife.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKHook.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKShadowCpnt;
class CKSound;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;
class CSGMovable;
class ICollisionMesh;
class IKBoundingVolume;
class IKCamera;
class IKHkHero;
class IKProjectileType;
class IKTime;

class CKHkR5Boss : public IKHook, public SR5BossNames, public IKR5BossLife
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 254;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16258
    static constexpr unsigned c_uKindIdent = c_uIdent;  // what the boss group takes
    static constexpr uint8_t c_u8NoState = 255;
    static constexpr uint8_t c_u8StateCount = 21;
    static constexpr unsigned c_uBodyVolumes = 15;
    static constexpr uint32_t c_u32SoundCount = 32;  // numbers of the sound dictionary

    enum EState : uint8_t
    {
        eStatic,
        eOrientation,
        eStartMoveFoward,
        eMoveFoward,
        eEndMoveFoward,
        eAttackPunchStandard,
        eAttackPunchDouble,
        eAttackPicked,
        eAttackJump,
        eAttackProjectilFireball,
        eAttackProjectilChain,
        eHurt,
        eOnGroundHurt,
        eTouchWall,
        eFallDown,
        eHeroLinked,
        eWakeUp,
        eHitByHero,
        eHeroUnlink,
        eDeath,
        eFury,
    };
    enum EEvent : uint8_t
    {
        eEventUpdate,
        eEventEnter,
        eEventExit,
    };
    enum EFlag : uint32_t
    {
        eFlagLeaderChanged = 1u << 0,
        eFlagTrapped = 1u << 1,
        eFlagImpactLaunched = 1u << 2,
        eFlagChargeLaunched = 1u << 3,
        eFlagFoot0Down = 1u << 4,
        eFlagFoot1Down = 1u << 5,
        eFlagSoundStarted = 1u << 6,
        eFlagSecondSoundStarted = 1u << 7,
        eFlagProjectileFired = 1u << 8,
        eFlagCameraSystem = 1u << 9,
        eFlagDodgeGrowing = 1u << 10,
        eFlagAnimationFrozen = 1u << 11,
        eFlagChainSetB = 1u << 12,
        eFlagChainFiring = 1u << 13,
        eFlagArcsShown = 1u << 14,
        eFlagShakeSide = 1u << 15,
        eFlagSleepBodyVolumes = 1u << 16,
        eFlagFreeze = 1u << 17,
    };
    // Phase and request words share one layout.
    static constexpr uint32_t c_u32MotionMask = 0x7;
    static constexpr unsigned c_uAttackShift = 3;
    static constexpr uint32_t c_u32AttackMask = 0x7u << c_uAttackShift;
    static constexpr uint32_t c_u32MotionDead = 7;
    static constexpr unsigned c_uSubPhaseShift = 15;
    static constexpr uint32_t c_u32SubPhaseMask = 0x3u << c_uSubPhaseShift;

    enum eR5BVConfig : uint32_t
    {
        eBVStrikeOn,
        eBVStrikeOff,
        eBVAllTouch,
        eBVAllNoTouch,
    };

    using TStateFunc = uint8_t (CKHkR5Boss::*)(IKTime*, EEvent, uint8_t);

    CKHkR5Boss();
    ~CKHkR5Boss() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the embedded effect data and the sequence array
    // Type 0: the hook's basic record, then the boss record. 0, with nothing
    // kept, when the file ends early.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    void SetDefaultState(bool) override;
    // Kind 240 only: 0 alive in Static, 1 dead at once. 0 for any other kind.
    int SetGameState(SApplyGameState const* a_pState) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // ids 100 to 107

    // ---- Published accessors (the argument is ignored) ----
    uint32_t GetCurrentLifePoint(unsigned) const override { return m_u8LifePoints; }
    bool IsHurt(unsigned) const { return m_u8State == eHurt || m_u8State == eOnGroundHurt; }
    bool IsHeroLink(unsigned) const;
    bool IsHeroOnBossGrid(unsigned) const;
    bool IsBossOrientationXPos(unsigned) const { return m_u32OrientationIndex == 0; }
    bool IsBossOrientationXNeg(unsigned) const { return m_u32OrientationIndex == 2; }
    bool IsBossOrientationZPos(unsigned) const { return m_u32OrientationIndex == 3; }
    bool IsBossOrientationZNeg(unsigned) const { return m_u32OrientationIndex == 1; }
    static constexpr uint32_t c_u32DeadGameState = 240;
    static constexpr unsigned c_uRiderShift = 6;
    static constexpr uint32_t c_u32RiderMask = 0x7u << c_uRiderShift;
    static constexpr unsigned c_uLeverShift = 13;
    static constexpr uint32_t c_u32LeverMask = 0x3u << c_uLeverShift;
    // Animation numbers of the boss's dictionary the hook plays itself.
    static constexpr uint32_t c_u32AnimDead = 46;

    // ---- State machine ----
    void SwitchState(uint8_t a_u8Next, IKTime* a_pTime = nullptr);
    uint8_t ReturnNextAttackState() const;
    uint8_t ReturnNextMovementState() const;

    // Filled for a hero the boss hit (message 0x0C32): the impulse, the boss's
    // position and the damage; nothing for a hero that jumped over the current
    // shock wave high enough (the height kept with the wave).
    void AnswerHeroHit(SHeroHitProperties& a_rHit) const;
    void SetActiveBossCameraSystem(bool a_bOn);
    // The body volumes' property bits: 0 strikes on (volumes 8 to 13 get 0x100,
    // lose 0x200), 1 the reverse, 2 all 15 get 0x40, 3 all 15 lose it.
    void SetBVConfig(eR5BVConfig a_eConfig);
    // The rider dropped (null); control is given back to it.
    void ReleaseRider();
    // The fallen boss's box for the heroes' path finding: min and max of
    // P − 4R − 4A and P + 2R + 4A in x and z; y from P.y − 4R.y − 4A.y to
    // P.y + 2R.y + 4A.y as they come.
    void GetFootprint(CVector3& a_rvMin, CVector3& a_rvMax) const;
    void SetCurrentBossPositionPFDynamicObstacle(bool a_bOn);
    void Start() override;  // camera A selected
    void Stop() override;   // the rider dropped
    void Restart() override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;  // volumes asleep, meshes inactive, shadow away
    void ForceStateToHurt() override { SwitchState(eHurt); }  // the game manager's hurt cheat
    // The orientation index from the boss node's at row, when it lies along an axis.
    void TakeOrientationFromNode();

    // ---- What the boss asks of the services and of its nodes (CKHkR5Boss_Services.cpp) ----
    // Active: the camera becomes the camera service's pending camera, as a cut
    // unless the service keeps its transition. Inactive, for the service's
    // active or pending camera: the sector's camera is pending instead.
    void SetBossCameraActive(uint32_t a_u32Camera, bool a_bActive);
    void SetBodyVolumesAwake(bool a_bAwake);  // the 15 body volumes, for pair collisions
    void WakeSpecialVolume(uint32_t a_u32Volume, bool a_bAwake);
    // Both collision meshes follow the boss node (a moving ground takes it as
    // its node, with the inverse of its world matrix), then are made inactive.
    void AttachCollisionMeshes();
    void SetCollisionMeshesActive(bool a_bActive);
    void ActiveShadow();  // once, with a shadow component: the spot at the boss's feet
    void DesactiveShadow();
    // The rider jumps from where it stands onto the seat (hot spot 15) through
    // the middle point raised by the mount height; only in OnGroundHurt.
    void MountHero(IKHkHero* a_pHero);
    void StartDodgeHero();  // the dodge volume starts growing, unless it grows already
    void UnlinkHero();      // the rider back under the scene root, where it stands; rider null
    void EnableManualLeaderSwitch();  // the heroes may switch leader again, when they could not

    // ---- Orientation ----
    void SetOrientation(float a_fDegrees);
    uint32_t GetOrientation() const { return m_u32OrientationIndex; }

    uint32_t GetMotion() const { return m_u32Phase & c_u32MotionMask; }
    void SetMotion(uint32_t a_u32Value) { m_u32Phase = (m_u32Phase & ~c_u32MotionMask) | (a_u32Value & 7); }
    uint32_t GetAttackKind() const { return (m_u32Phase & c_u32AttackMask) >> c_uAttackShift; }
    uint32_t GetMovementRequest() const { return m_u32Request & c_u32MotionMask; }
    uint32_t GetAttackRequest() const { return (m_u32Request & c_u32AttackMask) >> c_uAttackShift; }
    void SetMovementRequest(uint32_t a_u32Value) { m_u32Request = (m_u32Request & ~c_u32MotionMask) | (a_u32Value & 7); }
    void SetAttackRequest(uint32_t a_u32Value)
    {
        m_u32Request = (m_u32Request & ~c_u32AttackMask) | ((a_u32Value & 7) << c_uAttackShift);
    }
    uint32_t GetAttackSubPhase() const { return (m_u32Phase & c_u32SubPhaseMask) >> c_uSubPhaseShift; }
    void SetAttackSubPhase(uint32_t a_u32Value)
    {
        m_u32Phase = (m_u32Phase & ~c_u32SubPhaseMask) | ((a_u32Value & 3) << c_uSubPhaseShift);
    }
    void SetAttackKind(uint32_t a_u32Value)
    {
        m_u32Phase = (m_u32Phase & ~c_u32AttackMask) | ((a_u32Value & 7) << c_uAttackShift);
    }
    uint32_t GetRiderPhase() const { return (m_u32Phase & c_u32RiderMask) >> c_uRiderShift; }
    uint32_t GetRiderRequest() const { return (m_u32Request & c_u32RiderMask) >> c_uRiderShift; }
    void SetRiderPhase(uint32_t a_u32Value)
    {
        m_u32Phase = (m_u32Phase & ~c_u32RiderMask) | ((a_u32Value & 7) << c_uRiderShift);
    }
    void SetRiderRequest(uint32_t a_u32Value)
    {
        m_u32Request = (m_u32Request & ~c_u32RiderMask) | ((a_u32Value & 7) << c_uRiderShift);
    }
    // The current sequence; null when the index names none.
    CKR5BossSequence* GetCurrentSequence() const;

    // ---- The 21 states ----
#define K_R5BOSS_STATE(Name) virtual uint8_t UpdateState##Name(IKTime* a_pTime, EEvent a_eEvent, uint8_t a_u8Other);
    K_R5BOSS_STATE(Static)
    K_R5BOSS_STATE(Orientation)
    K_R5BOSS_STATE(StartMoveFoward)
    K_R5BOSS_STATE(MoveFoward)
    K_R5BOSS_STATE(EndMoveFoward)
    K_R5BOSS_STATE(AttackPunchStandard)
    K_R5BOSS_STATE(AttackPunchDouble)
    K_R5BOSS_STATE(AttackPicked)
    K_R5BOSS_STATE(AttackJump)
    K_R5BOSS_STATE(AttackProjectilFireball)
    K_R5BOSS_STATE(AttackProjectilChain)
    K_R5BOSS_STATE(Hurt)
    K_R5BOSS_STATE(OnGroundHurt)
    K_R5BOSS_STATE(TouchWall)
    K_R5BOSS_STATE(FallDown)
    K_R5BOSS_STATE(HeroLinked)
    K_R5BOSS_STATE(WakeUp)
    K_R5BOSS_STATE(HitByHero)
    K_R5BOSS_STATE(HeroUnlink)
    K_R5BOSS_STATE(Death)
    K_R5BOSS_STATE(Fury)
#undef K_R5BOSS_STATE

    // ---- Walking and turning, and what every state shares (CKHkR5Boss_Walk.cpp) ----
    uint8_t FindNewOrientation();  // starts the turn asked for, or names the state that follows
    void BossWalk(IKTime* a_pTime);
    void BossWalk(IKTime* a_pTime, CVector3 const& a_vBoss);  // a step on from a_vBoss, the boss's position
    bool IsBossAtCenterCell() const;  // within 0.2 of its cell's centre on each axis
    bool IsBossAtCenterCell(CVector3 const& a_vBoss) const;  // the same for the position a_vBoss
    bool TestBossHurtByMeca();        // springs the trap of the boss's cell
    // An animation of the boss's dictionary, blended over a_fBlend (0: at once)
    // from a_fStart; a number beyond the dictionary plays nothing.
    void PlayBossAnimation(uint32_t a_u32Anim, float a_fBlend = 0.0f, float a_fStart = 0.0f);
    bool IsBossAnimationEnded(IKTime* a_pTime) const;
    CKSound* GetBossSound(uint32_t a_u32Sound) const;  // null beyond the dictionary
    void PlayBossSoundOnce(uint32_t a_u32Sound);  // unless it plays or loops
    void PlaceBossAt(CVector3 const& a_vPosition);  // facing kept

    // ---- Attacks (CKHkR5Boss_Attack.cpp) ----
    // The leader's angle from the facing, within [0, pi/2], becomes the aim's
    // target; a_rfSide is the leader direction along the boss's right row.
    void UpdateBossOrientationForAttack(float& a_rfAngle, float& a_rfSide);
    void UpdatePosition(IKTime* a_pTime);  // the moving position, never past its target
    // Kind 5 at a target point, kind 6 along a direction; any other kind does nothing.
    void ShootProjectile(uint32_t a_u32Kind, CVector3 const& a_vSource, CVector3 const& a_vTarget, float a_fValue);
    // The upper body turned by the aim: partner and centre blended by the aim's degrees / 90.
    void BlendAim(uint32_t a_u32Centre, uint32_t a_u32Partner, IKTime* a_pTime);
    void AdvanceAim(IKTime* a_pTime);  // the blend clock unless frozen, then the aim

    // ---- Effects (CKHkR5Boss_Fx.cpp) ----
    float DistanceFactor(float a_fReference) const;  // R / leader distance beyond R, else 1
    void LaunchQuake(CKCameraQuakeDatas& a_rQuake, float a_fAmplitude);  // weakened with the distance
    void LaunchPadVibration(uint32_t a_u32Vibration);  // that intensity and duration, on both motors
    void LaunchPunchFx(CKExplosionFxData& a_rExplosion, CKCameraQuakeDatas& a_rQuake, CKShockWaveFxData& a_rWave,
                       CVector3 a_vPoint, uint8_t a_u8Type);
    void LaunchJumpReceptionFX();
    void LaunchFallDownFX(CVector3 const& a_vPoint);
    void LaunchBossWalkFX(uint8_t a_u8Foot);
    void LaunchAttackPickedFX();
    void StopAttackPickedFX();
    void LaunchElectricArcFx();
    void UpdateElectricArcFx(IKTime* a_pTime);
    void LaunchPowerBall();
    void UpdateTrailFX(IKTime* a_pTime);
    void UpdateLeverFX(IKTime* a_pTime);
    void UpdateHitPointFX(IKTime* a_pTime);
    void UpdateRaytFX(IKTime* a_pTime);
    CVector3 ProjectOnGround(CVector3 const& a_vPoint);  // unchanged where no ground is found
    void LaunchShockWave(CKShockWaveFxData& a_rWave, CVector3 const& a_vStart);  // the current wave

    // ---- The hurt, rider and death states' own steps (CKHkR5Boss_Hurt.cpp) ----
    void ReleaseLeverAndRider();  // the lever released, and the rider, when one rides, jumps off
    // Collision mesh a_u32Mesh made active; when it was not, the body volumes
    // go to sleep at the next update.
    void ActivateCollisionMesh(uint32_t a_u32Mesh);

    // ---- Steps of the frame beside the states (CKHkR5Boss_Fight.cpp) ----
    // Camera A close, B far: B beyond the first camera distance when the boss
    // is in the current camera's view, A below the second or at once on any
    // camera-stick push.
    virtual void UpdateCamera(IKTime* a_pTime);
    // Weak-point wounds while a hero rides (one a frame, never from the rider)
    // and the body's contacts: sparks for a hero's blow, Hurt for a trap's.
    virtual void UpdateBVCollision(IKTime* a_pTime);
    virtual void UpdateHitPoint(IKTime* a_pTime);    // the iris follows its request
    virtual void UpdateHerosState(IKTime* a_pTime);  // the rider link follows its request
    void UpdateRiderLink(IKTime* a_pTime);  // its body, once there is a rider or one is asked for
    virtual void UpdateLever(IKTime* a_pTime);       // the lever follows its request
    virtual void UpdateFX(IKTime* a_pTime);  // CKHkR5Boss_Fx.cpp
    virtual void UpdateGeneralSounds(IKTime* a_pTime);  // the breathing while idle, walking or turning
    virtual void UpdateDodgeHero(IKTime* a_pTime);  // the dodge volume takes the dodge's scale
    void UpdateGroundContact();  // each foot down or up with its hysteresis
    void UpdateShadow();         // the spot under hot spot 6
    void UpdateGlow();           // glow 0 while alive, glow 1 while the iris is not shut
    // The game manager's boss gauge and iris: a wound, the iris opening, closing.
    enum EGameManagerNews : uint8_t
    {
        eNewsHurt,
        eNewsIrisOpen,
        eNewsIrisClosed,
    };
    virtual void TellGameManager(EGameManagerNews a_eNews);

    // ---- Behaviour: what the boss asks of its states next ----
    enum EDirection : uint8_t
    {
        eFacing = 0,
        eRightSide = 1,
        eOtherSide = 2,
        eBehind = 3,
        ePathUsedUp = 6,
        eNoClearAnswer = 7,
    };
    virtual void UpdateBehavior(IKTime* a_pTime);
    bool UpdatePF();
    CVector3 GetCurrentPFDirection() const;
    uint8_t GetBossOrientationWithPF() const;
    uint8_t GetBossOrientationWithoutPF() const;
    float GetCosineBetweenBossAndLeader(CVector3* a_pDirection = nullptr) const;
    float GetAngleBetweenBossAndLeader(CVector3* a_pDirection = nullptr) const;
    bool IsLeaderInTargetCone(float a_fCone) const;
    void ChooseAttackBetweenAll(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell,
                                IKTime* a_pTime, CVector3 const& a_vU);
    bool ChooseAlignedAttack(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell, IKTime*);
    bool ChooseUnAlignedAttack(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell,
                               IKTime* a_pTime);
    bool ChooseProjectileAttack(float a_fD, CKR5BossSequence const& a_rSequence, CPFCellIndex a_LeaderCell, IKTime*);
    bool IsNextAttackValid(uint32_t a_u32Kind, float a_fD) const;
    bool IsObstacleBetweenBossAndLeader(CPFCellIndex a_Boss, CPFCellIndex a_Leader, CVector3 const& a_vU) const;

    // The leading hero's position; false, with the zero vector, when there is
    // no hero group or no leader.
    virtual bool GetLeaderPosition(CVector3& a_rvPosition) const;
    // The boss node's right and at rows and position; without a node the
    // initial position facing +Z.
    void GetBossFrame(CVector3& a_rvRight, CVector3& a_rvAt, CVector3& a_rvPosition) const;

    static TStateFunc const m_aStateFuncs[c_u8StateCount];

    // ---- Record, in file order ----
    CKSoundDictionaryID* m_pSounds = nullptr;
    CAnimationDictionary* m_pAnims = nullptr;
    CAnimationDictionary* m_apRiderAnims[2] = {};
    CAnimationDictionary* m_pWeakPointAnims = nullptr;
    CAnimationDictionary* m_pLeverAnims = nullptr;
    IKBoundingVolume* m_apSpecialVolumes[4] = {};
    IKBoundingVolume* m_apBodyVolumes[c_uBodyVolumes] = {};
    CSGHotSpot* m_apHotSpots[22] = {};
    ICollisionMesh* m_apCollisionMeshes[2] = {};
    CSGMovable* m_pBossNode = nullptr;
    // The boss node as an animated node, or null.
    CAnimatedNode* BossAnimatedNode() const;
    CAnimatedNode* m_pWeakPointNode = nullptr;
    CSGLeaf* m_pTrailNode = nullptr;
    CAnimatedNode* m_pLeverNode = nullptr;
    CSGLeaf* m_pLeverEffectNode = nullptr;
    CSGLeaf* m_pHitPointEffectNode = nullptr;
    CSGLeaf* m_pRayNode = nullptr;
    CKR5BossGrid* m_pGrid = nullptr;
    IKProjectileType* m_apProjectileTypes[2] = {};
    CKShadowCpnt* m_pShadow = nullptr;
    CParticlesNodeFx* m_apParticles[7] = {};
    CSGLeaf* m_apGlowNodes[2] = {};
    IKCamera* m_apCameras[2] = {};
    float m_afCameraDistances[2] = {};
    CTriggerStarter m_aTriggers[8];
    CVector3 m_vInitialPosition;
    float m_fWalkSpeed = 0.0f;
    float m_fUsableDistance = 0.0f;
    float m_fMountHeight = 0.0f;
    float m_fMountDuration = 0.0f;
    SHeroImpulse m_HeroImpulse{};
    float m_afTimings[18] = {};
    float m_afVibrationDurations[6] = {};
    uint8_t m_au8VibrationIntensities[6] = {};
    float m_fVibrationDistance = 0.0f;
    float m_afAttackRanges[3] = {};
    float m_fFootstepPitch = 0.0f;
    float m_fFootstepSpread = 0.0f;
    uint8_t m_u8Damage = 0;
    uint8_t m_u8InitialLifePoints = 0;
    uint8_t m_u8SequenceCount = 0;
    CKR5BossSequence** m_ppSequences = nullptr;
    CKShockWaveFxData m_aShockWaves[3];
    float m_afJumpOverHeights[3] = {};
    float m_fShockWaveHeight = 0.0f;
    CKCameraQuakeDatas m_aQuakes[6];
    CKFireBallFxData m_ChargeEffect;
    CKExplosionFxData m_aExplosions[3];
    CKFlashFxData m_Flash;
    CKElectricArcFxData m_aArcs[2];
    float m_afArcIntervals[2] = {};
    float m_fArcDuration = 0.0f;
    CKPowerBallFxData m_PowerBall;
    float m_afQuakeAmplitudes[6] = {};
    float m_fQuakeDistance = 0.0f;
    float m_fWoundTime = 0.0f;
    float m_fFootDownDistance = 0.0f;
    float m_fFootUpDistance = 0.0f;
    float m_afTrailFade[2] = {};
    uint8_t m_u8TrailAlpha = 0;
    float m_afLeverEffectFade[3] = {};
    uint8_t m_u8LeverEffectAlpha = 0;
    float m_afHitPointEffectFade[3] = {};
    uint8_t m_u8HitPointEffectAlpha = 0;
    float m_afRayFade[6] = {};
    uint8_t m_u8RayAlpha = 0;
    float m_fDodgeScale = 0.0f;
    float m_fDodgeTime = 0.0f;
    uint32_t m_u32ActionId = 0;

    // ---- Running state ----
    IKHkHero* m_pRider = nullptr;
    CPFCellIndex m_LeaderCell = CKR5BossGrid::c_NoCell;
    CPFCellIndex m_BossCell = CKR5BossGrid::c_NoCell;
    CPFCellIndex m_PreviousBossCell = CKR5BossGrid::c_NoCell;
    CVector3 m_vDeathPosition;
    CVector3 m_vDeathFacing{0.0f, 0.0f, 1.0f};
    CVector3 m_vLandingPoint;
    CSmoothedCVector3AcceleratedLinear m_MovingPosition;
    uint32_t m_u32SelectedCamera = 0;
    float m_fBlendClock = 0.0f;
    float m_fWalkResumeTime = 0.0f;
    float m_fAttackSide = 0.0f;
    float m_fStateTimer = 0.0f;
    float m_fSecondTimer = 0.0f;
    float m_fAttackWait = 0.0f;
    float m_fProjectileWait = 0.0f;
    uint32_t m_u32ShotsFired = 0;
    uint32_t m_u32CellsCrossed = 0;
    float m_fLeaderDistance = 0.0f;
    CSmoothedFloat32Linear m_Aim;
    float m_fSweepEnd = 0.0f;
    CSmoothedFloat32Linear m_Dodge;
    SR5BossVolumeSize m_DodgeBase;  // the dodge volume's sizes at scale 1
    uint32_t m_u32BossFlags = 0;  // the life's own flags are m_u32Flags
    uint32_t m_u32Phase = 0;
    uint32_t m_u32Request = 0;
    CGroundContactDatasIn m_GroundContactIn;
    CGroundContactDatasInOut m_GroundContactOut;
    CKShockWaveNodeFx* m_pCurrentShockWave = nullptr;
    float m_fCurrentShockWaveJumpOver = 0.0f;  // kept with the wave: it may outlive its state
    CKFireBallNodeFx* m_pCurrentChargeEffect = nullptr;
    CKElectricArcNodeFx* m_apArcNodes[2] = {};
    float m_afArcTimers[2] = {};
    float m_fArcTimer = 0.0f;
    float m_fLastWound = 0.0f;
    CSmoothedFloat32Linear m_aFades[5];
    int16_t m_i16SequenceIndex = 0;
    int16_t m_i16PathIndex = -1;
    uint8_t m_u8LifePoints = 0;
    uint32_t m_u32OrientationIndex = 3;
    CKShadowGround m_ShadowGround;  // in use while the shadow spot is on
    TStateFunc const* m_pStateFuncs = nullptr;
    uint8_t m_u8State = c_u8NoState;
    uint8_t m_u8StateCount = c_u8NoState;

private:
    // The leader and the boss's frame as the decision step read them: its
    // direction tests read them again without asking the hero group.
    struct SLook
    {
        CVector3 m_vLeader, m_vRight, m_vAt, m_vBoss;
    };
    SLook const* m_pLook = nullptr;  // set only while UpdateBehavior runs
    void Look(CVector3& a_rvLeader, CVector3& a_rvRight, CVector3& a_rvAt, CVector3& a_rvBoss) const;
    void FreeSequences();
    // Restart's placing from its step 3 on; a_bRestart for Restart's own differences.
    void PlaceAtStart(bool a_bRestart);
    // Restart's and SectorNowValid's common end: sound 31 stopped, running
    // particle effects stopped, lever and weak point back to animation 0.
    void ResetEffectsAtStart();
    void PlaceBossNode(CVector3 const& a_vPosition);  // identity orientation at a_vPosition
};
