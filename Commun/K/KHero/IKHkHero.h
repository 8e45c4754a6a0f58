// The hero hook: the abstract hook of every playable character. It owns the
// loaded tuning data, four prioritised state engines (IA, fight, dynamics,
// animation) built from the derived hero's tables, the per-frame order of
// work, the messages a hero answers and its life cycle. The derived hero adds
// its behaviour through the Child operations; the steps other parts of the
// hero own (dynamics, bounding volumes, effects, moves) are virtual steps
// here that run the plain engine scheme or nothing.
#pragma once

#include <cstdint>

#include "Commun/K/KCommonServiceFx/CKWaterFx.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Commun/K/KHero/KHeroStates.h"
#include "K/KBasic/CVector3.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KBasic/TSList.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKHook.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

class CAnimation;
class CAnimationDictionary;
class CKInputDico;
class CKBoundingSphere;
class CKShadowCpnt;
class CKSound;
class CKSoundDictionaryID;
class CSGHotSpot;
class CKSrvCamera;
class IKFx;
class IKGrpHero;
class IKHeroEntityCpnt;
struct STargetPosition;
class IKTime;

// The stick as an outside object reads it through ExtComputeJoyProperties.
struct SHeroExtJoyProperties
{
    CVector3 m_vDirection;
    float m_fActionHoldTime;
    int16_t m_i16X;
    int16_t m_i16Y;
    uint8_t m_u8Intensity;
    uint8_t m_u8SpeedMode;
    uint8_t m_u8Jump;    // 0 or 1
    uint8_t m_u8Action;  // 0 or 1
};
static_assert(sizeof(SHeroExtJoyProperties) == 24, "the record outside objects are given");

// What the ground effects tell the game's manager about a leader's player.
// The common game manager installs itself; null: nobody is told.
class IKHeroPlayerReports
{
public:
    virtual void ExtPlayerKillPlayer() = 0;
    virtual void ExtPlayerTakeDamage(unsigned char a_u8Level) = 0;

protected:
    ~IKHeroPlayerReports() = default;
};
void KSetHeroPlayerReports(IKHeroPlayerReports* a_pReports);
IKHeroPlayerReports* KGetHeroPlayerReports();

// The usable object offered to the leaders this frame, as the game's
// manager keeps it. The common game manager installs itself; null: no offers.
class IKHeroUsableOffers
{
public:
    // Null when nothing is offered.
    virtual IKSerializable* GetUsableObjectOffer(uint32_t& a_ru32Priority) const = 0;

protected:
    ~IKHeroUsableOffers() = default;
};
void KSetHeroUsableOffers(IKHeroUsableOffers* a_pOffers);
IKHeroUsableOffers* KGetHeroUsableOffers();

// Where a restarting hero starts when the game's manager chooses its pose (a
// spawn point's). The common game manager installs itself; null, or a null
// answer: the hero's own loaded initial state.
class IKHeroInitialStates
{
public:
    virtual SHeroInitialState const* ExtGetHeroInitialState(unsigned char a_u8Hero) const = 0;

protected:
    ~IKHeroInitialStates() = default;
};
void KSetHeroInitialStates(IKHeroInitialStates* a_pStates);
IKHeroInitialStates* KGetHeroInitialStates();

// A volume that has hit the hero during its current contact, and whether it
// touched the hero again this frame.
struct SHiterBVCollision
{
    IKBoundingVolume const* m_pVolume = nullptr;
    uint8_t m_u8Seen = 0;
    bool operator==(SHiterBVCollision const&) const = default;
};
// True, the volume listed as seen, when it is not listed yet (its contact
// begins); false, its entry marked seen, when it is.
bool IsFirstHiterBVCollision(TSList<SHiterBVCollision>& a_rList, IKBoundingVolume const* a_pVolume);
// Entries not seen this frame leave the list (the contact ended); the seen
// flag of the others is cleared for the next frame.
void UpdateHiterBVCollision(TSList<SHiterBVCollision>& a_rList);

// Data of the leader messages (0x0C33 to 0x0C35): the index of the hero handed
// over travels in the pointer's value, as the hero forwards it to its group;
// never the address of a byte holding it.
inline void* LeaderMessageData(uint8_t a_u8HeroIndex)
{
    return reinterpret_cast<void*>(uintptr_t(a_u8HeroIndex));
}

class IKHkHero : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 217;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 13890
    static constexpr unsigned c_uKindIdent = c_uIdent;  // what the hero group accepts
    static constexpr unsigned c_uShadowCpntIdent = KMakeIdent(6, 18);  // 1158
    // The ground types a hero's ground query accepts: every active ground
    // (flag bit 0), as the camera's and the projectiles' queries; the group's
    // forbidden types are tested on the found ground instead.
    static constexpr uint32_t c_u32GroundTypesAccepted = 1u << 0;

    // Dynamic flags word.
    enum : uint32_t
    {
        eDynInAir = 1u << 0,
        eDynJumpStarted = 1u << 1,
        eDynLanded = 1u << 2,
        eDynWasInAir = 1u << 3,
        eDynFollowerPathStep = 1u << 5,
        eDynJustRestarted = 1u << 12,
        eDynAnimChanged = 1u << 13,
        eDynAnimEnds = 1u << 15,
        eDynTouchedKind2 = 1u << 19,
        eDynTouchedKind1 = 1u << 20,
        eDynTouchedHero = 1u << 21,
        eDynDontJumpUntilLand = 1u << 9,
        eDynImpact = 1u << 24,
        eDynAttackTouched = 1u << 25,
        eDynHitTaken = 1u << 30,
        eDynUsePathFinding = 1u << 31,
    };
    // Control word.
    enum : uint32_t
    {
        eCtrlHeld = 1u << 0,
        eCtrlAnimHandedOut = 1u << 1,
        eCtrlDynamicsHandedOut = 1u << 2,
        eCtrlIAHandedOut = 1u << 3,
        eCtrlGoToArgument = 1u << 4,
        eCtrlJumpAfterRelease = 1u << 5,
        eCtrlActionAfterRelease = 1u << 6,
        eCtrlUseOfferedObject = 1u << 14,
        eCtrlLeadershipChanged = 1u << 16,
        eCtrlStickJump = 1u << 20,
        eCtrlStickAction = 1u << 21,
        eCtrlCantBecomeLeader = 1u << 22,
        eCtrlGroundFlags = 0x1Fu << 23,  // bits 23 to 27
        eCtrlOutsideMove = 1u << 29,
        eCtrlStickForOutside = 1u << 31,
    };
    // State flags word.
    enum : uint32_t
    {
        eStateDontMove = 1u << 0,
        eStateDontJump = 1u << 1,
        eStateImmortal = 1u << 2,
        eStateShadowDisabled = 1u << 3,
        eStateForcedHit = 1u << 4,
        eStateGoToTrackingTarget = 1u << 6,
        eStateWait = 1u << 7,
        eStateLandingRequested = 1u << 15,
        eStateTeleportBehindCamera = 1u << 18,
        eStateDontTestBounding = 1u << 22,
    };
    // The bits the dynamics, their states and the ground effects use.
    static constexpr uint32_t eDynJumped = uint32_t(eDynJumpStarted);
    static constexpr uint32_t eDynDontSteer = 1u << 4;
    static constexpr uint32_t eDynGroundHit = 1u << 6;
    static constexpr uint32_t eDynImpulseRunning = 1u << 7;
    static constexpr uint32_t eDynVerticalFrozen = 1u << 8;
    static constexpr uint32_t eDynCeilingHit = 1u << 9;
    static constexpr uint32_t eDynKeepGround = 1u << 10;
    static constexpr uint32_t eDynJumpForbidden = 1u << 11;
    static constexpr uint32_t eDynSlidOnEdge = 1u << 18;
    static constexpr uint32_t eDynNoSlopeModifier = 1u << 22;
    static constexpr uint32_t eDynSteepSlope = 1u << 23;
    static constexpr uint32_t eDynNoGroundDamage = 1u << 26;
    static constexpr uint32_t eCtrlPathCorrected = 1u << 7;
    static constexpr uint32_t eCtrlSliding = 1u << 10;
    static constexpr uint32_t eCtrlStartedMoving = 1u << 13;
    static constexpr uint32_t eCtrlCurveJump = 1u << 18;
    static constexpr uint32_t eCtrlDisplayOffset = 1u << 19;
    static constexpr uint32_t eCtrlImpactGround = 1u << 24;
    static constexpr uint32_t eCtrlBounceGround = 1u << 25;
    static constexpr uint32_t eCtrlDeadlyGround = 1u << 26;
    static constexpr uint32_t eCtrlHarmfulGround = 1u << 27;
    static constexpr uint32_t eCtrlBounceActive = 1u << 28;
    static constexpr uint32_t eCtrlCurveMarker = 1u << 29;
    static constexpr uint32_t eCtrlDisplayOffsetSuppressed = 1u << 30;
    static constexpr uint32_t eStateDontSteer = 1u << 0;
    static constexpr uint32_t eStateNoJump = 1u << 1;
    static constexpr uint32_t eStateGroundDamageImmune = 1u << 2;
    static constexpr uint32_t eStateNoGroundContact = 1u << 8;
    static constexpr uint32_t eStateSwimming = 1u << 9;
    static constexpr uint32_t eStateAtSurface = 1u << 10;
    static constexpr uint32_t eStateInWater = 1u << 11;
    static constexpr uint32_t eStateDynamicsSuspended = 1u << 12;
    static constexpr uint32_t eStateNoStateUpdate = 1u << 13;
    static constexpr uint32_t eStateEdgeHeadOn = 1u << 17;
    static constexpr uint32_t eStateNoGroundFound = 1u << 19;
    static constexpr uint32_t eStateBounceEntered = 1u << 20;
    // The ground's first flag word: water and don't-land marks.
    static constexpr uint16_t c_u16GroundWater = 1u << 1;
    static constexpr uint16_t c_u16GroundDontLand = 1u << 3;
    static constexpr float c_fSubStep = 1.0f / 45.0f;
    static constexpr float c_fMaxFollowedGroundSpeed = 150.0f;

    IKHkHero();
    ~IKHkHero() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Level data: the rows in order. 0, through the loader's error path, when
    // the file ends first, the hero group is missing or of another kind, or
    // an embedded object's data is refused.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    void Restart() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void Lock() override;
    void Unlock() override;
    IKComponent* GetComponent(unsigned a_uIdent) override;

    // The derived hero's operations.
    virtual void ChildFirstTimeInitializeDatas() = 0;
    virtual void ChildInitializeLeaderTracker() = 0;
    virtual bool ChildIsExternCanTakeControl(EHeroTakeControlPriority a_ePriority) const = 0;
    virtual void ChildTransformPadActions() = 0;
    virtual uint8_t ChildTestGroundMaterial() = 0;
    virtual bool ChildTestImpactFlag() = 0;
    virtual uint8_t ChildTestTrackLeadMode() = 0;
    virtual void ChildUpdateBoundings() = 0;
    virtual void ChildParticleManager(IKTime* a_pTime) = 0;
    virtual void ChildTrailManager(IKTime* a_pTime) = 0;
    virtual void ChildVibrationManager(IKTime* a_pTime) = 0;
    virtual void ChildSoundManager(IKTime* a_pTime) = 0;
    virtual void ChildOtherFxManager(IKTime* a_pTime) = 0;
    virtual void ChildReleaseControl() = 0;
    // The ground types (bits of a ground's first flag word) a hero coming
    // down from the air does not land on; 0: none.
    virtual uint16_t GetChildGroundDontLandFlag() const = 0;
    virtual void GetChildTargetPosition(STargetPosition* a_pTarget) const = 0;
    // A hit from the hitter (null: nothing) through its volume (may be null):
    // the hitter fills the hit's record, the hero is let go, pushed, hurt.
    virtual void TakeHit(IKSerializable* a_pHitter, IKBoundingVolume* a_pVolume);

    // Steps of Update that other parts of the hero fill; here they run the
    // plain engine scheme or nothing.
    virtual uint8_t ComputeSpeedMode(float a_fSpeed);
    virtual void TestBoundingsCollisions(IKTime* a_pTime);
    virtual void TestGroundFlags(IKTime* a_pTime);
    virtual void IAManager(IKTime* a_pTime);
    virtual void FightManager(IKTime* a_pTime);
    virtual void DynamicManager(IKTime* a_pTime);
    // A follower lost off the ground goes one unit behind the camera while unseen.
    virtual bool TeleportBehindCamera(bool a_bReleaseControl, bool a_bKeepDynamicState);
    virtual void ConstructObjectMatrix(IKTime* a_pTime);
    virtual void AnimationManager(IKTime* a_pTime);
    virtual void UpdateBoundings();
    virtual void FxAndSoundManager(IKTime* a_pTime);
    virtual void ActiveShadow(bool a_bOn);
    virtual void LockFxAndSound();  // the wave given back
    virtual void ResetObjectMatrix();
    virtual void TransformPadActions();
    // Either may be null: the node's own position or forward axis then.
    virtual void InitializeDynamicCurPosAndCurDir(CVector3 const* a_pPosition, CVector3 const* a_pDirection);
    // An AI-moved hero's new position put back on walkable path-finding ground.
    virtual void KeepInValidPF(IKTime* a_pTime, CVector3& a_rMove, CVector3& a_rNewPosition, bool a_bForced);

    // ---- Input (IKHkHero_input.cpp) ----
    // The input states from the group's dictionary for this hero's player;
    // an index at or past the dictionary's count reads "not pressed".
    void ScanPad();
    // The dictionary's reading at a wide index: 0 at or past its count (the
    // dictionary's own getter takes a byte, so a wide index would wrap).
    static uint8_t ReadInputAction(CKInputDico const* a_pDico, unsigned a_uIndex);

    // ---- IA and fight (IKHkHero_ia.cpp) ----
    static constexpr uint32_t eStateTrackingLeader = 1u << 5;
    static constexpr uint32_t eStateClearedOnTracking = 1u << 16;
    static constexpr uint32_t c_u32PathArrived = 1u << 1;  // of the path-following flags
    bool EvaluateIAStateNone(IKTime*, uint8_t) { return true; }
    uint8_t IAStateNone(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateIAStateLeader(IKTime*, uint8_t) { return IsLeader(); }
    uint8_t IAStateLeader(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateIAStateTracker(IKTime*, uint8_t) { return !IsLeader(); }
    uint8_t IAStateTracker(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateIAStateGoToStaticPos(IKTime*, uint8_t) { return m_u32StateFlags & eStateGoToTrackingTarget; }
    uint8_t IAStateGoToStaticPos(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateIAStateWait(IKTime*, uint8_t) { return m_u32StateFlags & eStateWait; }
    uint8_t IAStateWait(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateFightStateNone(IKTime*, uint8_t) { return true; }
    uint8_t FightStateNone(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);

    // ---- Animation (IKHkHero_anim.cpp) ----
    static constexpr float c_fStaticNotRunning = -1000.0f;
    static constexpr uint32_t eDynStandingLanding = 1u << 16;
    static constexpr uint32_t eDynMovingLanding = 1u << 17;
    static constexpr uint32_t eDynNoAlternativeStatic = 1u << 14;
    // Switches (blend 0, or just restarted) or blends into the animation. An
    // index outside the dictionary, or an unresolved entry, keeps the current
    // animation and changes nothing.
    void SetCurrentAnim(unsigned short a_u16Animation, float a_fStart, float a_fBlend);
    // The same with a computed index: negative ones are outside too.
    void SetCurrentAnimChecked(int a_iAnimation, float a_fStart, float a_fBlend);
    // The current play position's fraction of the current cycle, in the given
    // animation's duration; 0 without animation, unknown animation or a
    // current duration of 0.
    float ComputeAnimProportionalTime(unsigned short a_u16Animation) const;
    // The dictionary's animation, null outside it or unresolved.
    CAnimation* DictionaryAnimation(int a_iAnimation) const;
    bool EvaluateAnimStateStatic(IKTime*, uint8_t) { return true; }
    uint8_t AnimStateStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateAlternativeStatic(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateAlternativeStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateStaticTurn(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateStaticTurn(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateSpeedMode(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateSpeedMode(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateJump(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t AnimStateJump(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateImpact(IKTime*, uint8_t)
    {
        return (m_u32DynamicFlags & (eDynImpact | eDynLanded)) == eDynImpact;
    }
    uint8_t AnimStateImpact(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateSkid(IKTime*, uint8_t) { return m_u32ControlFlags & eCtrlSliding; }
    uint8_t AnimStateSkid(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateAnimStateSwim(IKTime*, uint8_t) { return m_u32StateFlags & eStateSwimming; }
    uint8_t AnimStateSwim(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    // The base animation of a row of the sorted table (0 without one).
    uint16_t AnimBase(uint8_t a_u8Row) const;
    // The speed mode's animation for the current slope modifier.
    int SpeedModeAnim(uint16_t a_u16Base) const;
    int SwimAnim(uint16_t a_u16Base) const;
    // Adds the frame delta (or a given step) to the node's animation time.
    void AdvanceAnim(float a_fStep);

    // ---- Effects and sounds (IKHkHero_fx.cpp) ----
    static constexpr uint32_t eDynLeftFootstep = 1u << 27;   // the left mark crossed this frame
    static constexpr uint32_t eDynRightFootstep = 1u << 28;  // the right mark crossed this frame
    static constexpr uint32_t eDynSpeedModeAnim = 1u << 29;  // the speed-mode animation plays
    static constexpr uint32_t eCtrlFootInWater = 1u << 8;
    static constexpr uint32_t eCtrlEnteredWater = 1u << 9;
    static constexpr uint32_t eStateLeftWater = 1u << 14;
    // The group's sound kinds (first index 0xFF: none).
    enum ECommonSound : uint8_t
    {
        eSoundFootstep = 0,
        eSoundLanding = 1,
        eSoundJump = 2,
        eSoundHurt = 3,
        eSoundSwim = 4,
        eSoundWaterEntry = 5,
        eSoundLeaderChange = 6,
    };
    static constexpr uint16_t c_u16NoFirstIndex = 0xFF;
    virtual void ParticleManager(IKTime* a_pTime);
    virtual void SoundManager(IKTime* a_pTime);
    virtual void OtherFxManager(IKTime* a_pTime);
    virtual void TrailManager(IKTime*) {}
    virtual void VibrationManager(IKTime*) {}
    void UpdateShadowGroundProperties();

    // ---- Dynamics (IKHkHero_dynamics.cpp) ----
    bool EvaluateDynamicStateGround(IKTime*, uint8_t) { return true; }
    uint8_t DynamicStateGround(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    void ConfigureCharacterDynamicProperties(SHeroCharacterDynamicProperties& a_rOut) const;
    void ComputeCharacterDynamic(IKTime* a_pTime, SHeroCharacterDynamicProperties const& a_Props, CVector3& a_rMove);
    // In line: every locomotion step and edge slide projects its move.
    static void TransformHMoveWithGroundNormal(CVector3 const& a_vDirection, CVector3 const& a_vNormal, float a_fLength,
                                               CVector3& a_rOut)
    {
        CVector3 const vOnPlane = KVec::AddScaled(a_vDirection, a_vNormal, -KVec::Dot(a_vDirection, a_vNormal));
        a_rOut = KVec::Scale(KVec::Normalized(vOnPlane), a_fLength);
    }
    void ConfigureGroundContact(float a_fMoveY, float a_fHorizontalSpeed);
    void ApplyGroundContact(IKTime* a_pTime, CVector3 a_vNewPosition);
    bool TestGroundContact(IKTime* a_pTime, CVector3& a_rNewPosition, CVector3 const& a_vFallback, bool a_bVertical);
    static void GetPosOnGround(CGroundContactDatasInOut const& a_Contact, CVector3 const& a_vFallback,
                               CVector3& a_rOut);
    void FollowDynamicGround(IKTime* a_pTime, CVector3& a_rCarry);
    void SlideOnBoundEdge(CVector3& a_rMove, CVector3& a_rNewPosition, CVector3 const& a_vCarry, bool a_bCarryIsNull);
    void UpdateSpeedModifiersFlags();
    void MakeJump(IKTime* a_pTime, bool a_bJumpAsked);
    void ForceJump(float a_fVerticalSpeed);
    int8_t FindNextValidJump(int8_t a_i8Index) const;
    void MakeLand();
    void InformCameraOfLeaderJump(bool a_bStarting);
    void RestoreDynamic();
    void LockAllSpeedModesExcept(uint8_t a_u8A, uint8_t a_u8B);
    void UnlockAllSpeedModes();
    float GetHeading() const { return m_fHeading; }
    // The movement mode: which of the base's dynamic states moves the hero.
    // Below 2 the hero walks or slides on its own feet.
    enum EHeroMoveMode : uint8_t
    {
        eMoveModeGround = 0,
        eMoveModeSlopeSlide = 1,
        eMoveModeImpulse = 2,
        eMoveModeBounce = 3,
        eMoveModeSwim = 4,
        eMoveModeCurve = 5,
        eMoveModeOther = 6,  // a derived hero's own state, or none running
    };
    uint8_t ExtGetMoveMode() const;
    // The end of the frame: the safe position follows a hero standing by
    // itself on ground whose flags of this frame neither bounce, kill nor hurt.
    void KeepSafePosition();

    // ---- Dynamic states and ground effects (IKHkHero_states.cpp) ----
    bool EvaluateDynamicStateSlopeSlide(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t DynamicStateSlopeSlide(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    uint8_t DynamicStateImpulse(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateDynamicStateCurve(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t DynamicStateCurve(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateDynamicStateBounce(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t DynamicStateBounce(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    bool EvaluateDynamicStateSwim(IKTime* a_pTime, uint8_t a_u8Index);
    uint8_t DynamicStateSwim(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index);
    void MakeImpactImpulse(SHeroImpulse const& a_Impulse, CVector3 const& a_vSource);
    // The ground's value (water height, bounce speed or damage level).
    static float GroundValue(CGround const* a_pGround);

    // ---- Bounding volumes (IKHkHero_hits.cpp) ----
    static constexpr unsigned c_uBossHookIdent = KMakeIdent(2, 254);  // 16258
    static constexpr unsigned short c_u16MsgHitProperties = 0x0C32;
    static constexpr float c_fMaxBossPush = 3.0f;
    // Collision-property bits.
    static constexpr uint16_t c_u16BVAttack = 0x006E;     // on the hero's own volume
    static constexpr uint16_t c_u16BVSolid = 0x0100;      // on the other volume
    static constexpr uint16_t c_u16BVHurtsHero = 0x0200;  // on the other volume
    static constexpr uint16_t c_u16BVFullPush = 0x2000;   // pushes fully; on the hero's: ignores pushes
    // Parent -1 the hero's node, -2 the common sector root, else a hot spot
    // index below the hot-spot count (another value reparents nothing); the
    // radius is set in every case.
    void BSUpdateParentAndRadius(CKBoundingSphere* a_pSphere, char a_cParent, float a_fRadius);

    // ---- Moves (IKHkHero_moves.cpp): goals, path following, teleports ----
    static constexpr uint32_t eCtrlTeleported = 1u << 15;
    static constexpr uint32_t eCtrlUncheckedLastFrame = 1u << 17;  // KeepInValidPF left the hero free
    // Path status bits (the follower's answer kept by ApplyPF).
    static constexpr uint32_t c_u32PathFailed = 1u << 0;
    static constexpr uint32_t c_u32PathNextPoint = 1u << 1;
    static constexpr uint32_t c_u32PathJumpTransition = 1u << 6;
    static constexpr uint32_t c_u32PathAtTarget = 1u << 7;
    // The follower's step of the leader-tracking state.
    virtual void TrackLeadWithPF(IKTime* a_pTime);
    // True once the goal is reached; the leader direction is not used.
    bool GoToMovablePosWithPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3 const& a_vFinalDirection,
                              CVector3 const& a_vLeaderDirection, float a_fLeaderSpeed, bool a_bTopSpeed);
    bool GoToMovablePos(IKTime* a_pTime, CVector3 const& a_vNext, CVector3 const& a_vGoal,
                        CVector3 const& a_vFinalDirection, float a_fLeaderSpeed, bool a_bTopSpeed);
    virtual bool GoToStaticPosWithPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3 const& a_vFinalDirection,
                                     bool a_bNormalSpeed);
    virtual bool GoToStaticPos(CVector3 const& a_vNext, CVector3 const& a_vGoal, CVector3 const& a_vFinalDirection,
                               bool a_bNormalSpeed);
    // True when the reachable goal is the next point itself, or without path information.
    bool ApplyPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3& a_rNext, CVector3& a_rReachable);
    void TeleportHeroIfBlocked(IKTime* a_pTime);
    // False, nothing changed, when put on ground finds no walkable path-finding ground there.
    virtual bool Teleport(CVector3 const& a_vPosition, CVector3 const& a_vDirection, bool a_bReleaseControl,
                          bool a_bPutOnGround, int16_t a_i16Node, bool a_bKeepDynamicState);
    virtual bool IsNextGrid(int16_t a_i16A, int16_t a_i16B) const;
    // The ground under the point, probed from the top of its node, lowered by 0.01.
    void FindPosOnGroundFromPFPoint(CPFPoint const& a_Point, CVector3& a_rOut) const;
    virtual bool PutPosOnGroundIfPFAndGroundAreValid(CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint,
                                                     CPFCharacter const& a_Character, bool a_bSameNode,
                                                     uint8_t* a_pu8Raised);
    bool IsPosInValidPF(CPFPoint& a_rPoint, CPFCharacter const& a_Character, bool a_bSameNode) const;
    bool PutPosAndGroundWithPFHelp(CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint) const;
    // The hero's node was extracted for the render frame being drawn.
    bool IsNodeDrawn() const;

    // ---- External control (IKHkHero_control.cpp): what outside objects use ----
    // One controller at a time; the setters act only while held.
    bool ExtTakeControl(IKSerializable* a_pController, EHeroTakeControlPriority a_ePriority);
    bool ExtIsExternCanTakeControl(EHeroTakeControlPriority a_ePriority) const
    {
        return ChildIsExternCanTakeControl(a_ePriority);
    }
    IKSerializable* ExtGetExternController() const { return m_pController; }
    void ExtReleaseControl();
    void ExtSetAnimControl(bool a_bTake);
    void ExtSetDynamicControl(bool a_bTake);
    void ExtSetIAControl(bool a_bTake);
    bool ExtGetAnimControl() const { return m_u32ControlFlags & eCtrlAnimHandedOut; }
    bool ExtGetDynamicControl() const { return m_u32ControlFlags & eCtrlDynamicsHandedOut; }
    bool ExtGetIAControl() const { return m_u32ControlFlags & eCtrlIAHandedOut; }
    void ExtSetDontMove(bool a_bOn) { SetHeldStateFlag(eStateDontMove, a_bOn); }
    bool ExtGetDontMove() const { return HeldStateFlag(eStateDontMove); }
    void ExtSetDontJump(bool a_bOn) { SetHeldStateFlag(eStateDontJump, a_bOn); }
    bool ExtGetDontJump() const { return HeldStateFlag(eStateDontJump); }
    void ExtSetImmortality(bool a_bOn) { SetHeldStateFlag(eStateImmortal, a_bOn); }
    bool ExtGetImmortality() const { return HeldStateFlag(eStateImmortal); }
    void ExtDisableShadow(bool a_bDisable);
    bool ExtIsShadowDisabled() const { return m_u32StateFlags & eStateShadowDisabled; }
    void ExtSetDontTestBounding(bool a_bOn) { SetHeldStateFlag(eStateDontTestBounding, a_bOn); }
    bool ExtGetDontTestBounding() const { return HeldStateFlag(eStateDontTestBounding); }
    void ExtSetCantBecomeLeader(bool a_bOn);
    bool ExtGetCantBecomeLeader() const
    {
        return (m_u32ControlFlags & eCtrlHeld) && (m_u32ControlFlags & eCtrlCantBecomeLeader);
    }
    void ExtSetDontJumpUntilLand(bool a_bOn);
    bool ExtGetDontJumpUntilLand() const { return m_u32DynamicFlags & eDynDontJumpUntilLand; }
    void ExtSetJumping(bool a_bJumping);
    void ExtForceHit(IKSerializable* a_pHitter);
    void ExtJumpAfterRelease(IKTime* a_pTime);
    void ExtDoActionAfterRelease();
    void ExtInitializeGoToStaticPosWithPF(CVector3 const& a_vPosition, CVector3 const& a_vDirection, float a_fTimeout,
                                          bool a_bArgument);
    void ExtInitializeGoToStaticPosWithoutPF(CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                                             float a_fTimeout, bool a_bArgument);
    bool ExtGoToStaticPosWithPF(IKTime* a_pTime);
    bool ExtGoToStaticPosWithoutPF(IKTime* a_pTime);
    void ExtInitializeJumpToStaticPos(CVector3 const& a_vP0, CVector3 const& a_vP1, CVector3 const& a_vP2,
                                      CVector3 const& a_vP3, float a_fDuration);
    bool ExtJumpToStaticPos() const;
    void ExtTeleport(CVector3 const& a_vPosition, CVector3 const& a_vDirection);
    bool ExtIsLeader() const { return IsLeader(); }
    // Whether the hero met a deadly ground and dies of it (the game's hero
    // evaluates it); a plain hero never does.
    virtual bool ExtIsGroundDeath() { return false; }
    // Whether a combo runs: the game's hero knows its fight action; a plain hero never runs one.
    virtual bool ExtIsUnderCombo() const { return false; }
    // Bits or-ed into the game's fight flag word; a plain hero keeps none.
    virtual void ExtAddFightFlags(uint32_t) {}
    // Whether the hero carries an enemy in his hands; a plain hero never does.
    virtual bool ExtHasEnemyInHand() const { return false; }
    int ExtGetPlayer() const { return IsLeader() ? int(m_u8PlayerIndex) : -1; }
    uint8_t ExtGetIndex() const { return m_u8HeroIndex; }
    CVector3 ExtGetPos() const;
    CVector3 ExtGetPosOnGround() const;
    CVector3 const& ExtGetOldPos() const { return m_vOldPosition; }
    CVector3 const& ExtGetJumpStartPos() const { return m_vJumpStartPosition; }
    CVector3 const& ExtGetDir() const { return m_vDirection; }
    CVector3 const& ExtGetTargDir() const { return m_vWantedDirection; }
    CPFCharacter const& ExtGetPFCharacter() const { return m_PFCharacter; }
    CPFPoint const& ExtGetPFPoint() const { return m_PFPoint; }
    CGroundContactDatasIn const& ExtGetGroundContactDatasIn() const { return m_GroundContactIn; }
    CSGLeaf* ExtGetMovable() const { return GetSceneLeaf(); }
    CSGHotSpot* ExtGetHotSpot(uint8_t a_u8Index) const;
    bool ExtCanPush() const { return m_Abilities.m_u8CanPush; }
    bool ExtCanUseTelpher() const { return m_Abilities.m_u8CanUseTelpher; }
    bool ExtCanPullTelpher() const { return m_Abilities.m_u8CanPullTelpher; }
    bool ExtCanUseCatapult() const { return m_Abilities.m_u8CanUseCatapult; }
    bool ExtCanHitCatapult() const { return m_Abilities.m_u8CanHitCatapult; }
    bool ExtIsJumping() const { return m_u32DynamicFlags & eDynInAir; }
    bool ExtIsSwimming() const { return m_u32StateFlags & eStateSwimming; }
    bool ExtIsTrackingLeader() const
    {
        return IsLeader() || !(m_u32StateFlags & (eStateGoToTrackingTarget | eStateWait));
    }
    bool ExtGetImpact() const { return m_u32DynamicFlags & eDynImpact; }
    bool ExtGetFootInWater() const { return m_u32ControlFlags & (1u << 8); }
    float ExtGetWaterLineHeight() const { return m_Tuning.m_fWaterLineHeight; }
    CGround* ExtGetGround() const { return m_GroundContact.m_pMesh; }
    CGround* ExtGetGroundIfOnGround() const
    {
        return (m_u32DynamicFlags & eDynInAir) || ExtIsSwimming() ? nullptr : ExtGetGround();
    }
    float ExtGetHSpeed() const { return m_fHorizontalSpeed; }
    uint8_t ExtGetSpeedMode() const { return m_u8SpeedMode; }
    uint8_t ExtGetNumberOfClassicSpeedModes() const;
    // The caller passes a mode below the hero's speed-mode count; 0 past it.
    float ExtGetSpeedModeAnimNormalHSpeed(uint8_t a_u8Mode) const;
    float ExtGetSlideOnEdgeRadius() const { return m_Tuning.m_fEdgeSlideRadius; }
    bool ExtComputeCanJoinUpLeader();
    // The stick, for the leader while the IA is not handed out; 0 otherwise.
    CVector3 ExtGetJoyDir() const { return ReadsOwnStick() ? m_vStickDirection : CVector3(); }
    float ExtGetJoyActionTimePressed() const { return ReadsOwnStick() ? m_fActionHoldTime : 0.0f; }
    int16_t ExtGetJoyXAxis() const { return ReadsOwnStick() ? m_i16StickX : 0; }
    int16_t ExtGetJoyYAxis() const { return ReadsOwnStick() ? m_i16StickY : 0; }
    uint8_t ExtGetJoyIntensity() const { return ReadsOwnStick() ? m_u8StickIntensity : 0; }
    uint8_t ExtGetJoySpeedMode() const { return ReadsOwnStick() ? m_u8StickSpeedMode : 0; }
    bool ExtGetJoyJump() const { return ReadsOwnStick() && (m_u32ControlFlags & eCtrlStickJump); }
    bool ExtGetJoyAction() const { return ReadsOwnStick() && (m_u32ControlFlags & eCtrlStickAction); }
    uint8_t ExtGetJoyThreshold() const;
    void ExtComputeJoyProperties(SHeroExtJoyProperties* a_pProperties);

    void InitializeDatas(bool a_bRestart);
    void FirstTimeInitializeDatas();
    void InitializeLeaderTracker();
    void ReleaseControl();
    void FreeMemory();
    void StopEngines(IKTime* a_pTime);
    IKHkHero* GetLeaderHook() const;
    void SetHeroIsAbleToFight(bool a_bAble) { m_u8AbleToFight = a_bAble ? 1 : 0; }
    bool IsLeader() const { return m_u8HeroIndex == m_u8LeaderIndex; }
    void SetHeroEntityCpnt(IKHeroEntityCpnt* a_pComponent) { m_pHeroEntityCpnt = a_pComponent; }
    IKHeroEntityCpnt* ExtGetHeroEntityCpnt() const { return m_pHeroEntityCpnt; }  // null without a mirror
    // Group counts for this hero, 0 without a group.
    uint8_t GroupCount(uint8_t (IKGrpHero::*a_pfCount)(uint8_t) const) const;

    // Loaded.
    IKGrpHero* m_pHeroGroup = nullptr;
    uint8_t m_u8HeroIndex = 0;
    uint8_t m_u8LeaderIndex = 0;
    uint8_t m_u8PlayerIndex = 0;
    SHeroInitialState m_InitialState;
    CSGHotSpot** m_ppHotSpots = nullptr;
    IKSerializable** m_ppParticles = nullptr;
    IKSerializable** m_ppBoundings = nullptr;
    IKSerializable** m_ppObjects = nullptr;
    IKSerializable** m_ppTrails = nullptr;
    CKShadowCpnt* m_pShadowCpnt = nullptr;
    CAnimationDictionary* m_pAnimDictionary = nullptr;
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    uint8_t m_u8LeftFootHotSpot = 0xFF;   // 0xFF: none
    uint8_t m_u8RightFootHotSpot = 0xFF;  // 0xFF: none
    CKWaterWaveFxData m_WaterWaveData;
    CKWaterSplashFxData m_WaterSplashData;
    SHeroAbilities m_Abilities = {};
    SHeroSpeedMode* m_pSpeedModes = nullptr;
    SHeroJump* m_pJumps = nullptr;
    float* m_pfBoundingRadii = nullptr;
    SHeroImpulse m_ImpactImpulse = {};
    SHeroTuning m_Tuning = {};
    uint32_t m_u32PFCharacterClass = 0;
    SHeroRates m_Rates = {};
    SHeroAngles m_Angles = {};
    CKPathFindingCpnt m_PathFindingCpnt;
    int8_t m_i8BodyHeightHotSpot = -1;  // -1: none

    // Run time.
    uint8_t m_u8AbleToFight = 1;
    CHeroStateEngine m_IAEngine;
    CHeroStateEngine m_FightEngine;
    CHeroStateEngine m_DynamicEngine;
    CHeroStateEngine m_AnimEngine;
    SHeroIAStateProperties* m_pSortedIAStates = nullptr;
    SHeroFightStateProperties* m_pSortedFightStates = nullptr;
    SHeroDynamicStateProperties* m_pSortedDynamicStates = nullptr;
    SHeroAnimStateProperties* m_pSortedAnimStates = nullptr;
    uint8_t m_u8FightStep = 0;
    IKSerializable* m_pController = nullptr;
    uint32_t m_u32ControlPriority = 0;
    IKSerializable* m_pUsableObject = nullptr;
    uint32_t m_u32UsablePriority = 0;
    IKSerializable* m_pForcedHitter = nullptr;
    IKSerializable* m_pAttackedVolume = nullptr;
    IKSerializable* m_pLastPushingOwner = nullptr;
    TSList<SHiterBVCollision> m_HiterList;  // the volumes that hit the hero in their current contact
    uint16_t m_u16CurrentAnim = 0xFFFF;
    uint16_t m_u16PreviousAnim = 0xFFFF;
    float m_fStaticStartTime = -1000.0f;
    float m_fLastAnimStep = 0.0f;
    uint8_t m_u8GroundMaterial = 0;
    uint8_t* m_pu8InputStates = nullptr;
    uint8_t m_u8InputCount = 0;
    CVector3 m_vStickDirection;
    float m_fActionHoldTime = 0.0f;
    int16_t m_i16StickX = 0;
    int16_t m_i16StickY = 0;
    uint8_t m_u8StickIntensity = 0;
    uint8_t m_u8StickSpeedMode = 0;
    CVector3 m_vTrackingTarget;
    CVector3 m_vTrackingTargetDirection;
    uint32_t m_u32PathFollowingFlags = 0;
    uint8_t m_u8TrackLeadMode = 0;
    CVector3 m_vWantedDirection;
    float m_fWantedSpeed = 0.0f;
    CVector3 m_vTrackingGoal;
    CPFCharacter m_PFCharacter;
    CPFPoint m_PFPoint;
    CVector3 m_vDisplayOffset;
    CVector3 m_vJumpStartPosition;
    float m_fGoToTimeout = 0.0f;
    float m_fGoToStartTime = -1000.0f;
    float m_afOtherTimes[2] = {-1000.0f, -1000.0f};
    float m_fJumpTransitionStartTime = -1000.0f;
    CGroundContactDatasIn m_GroundContactIn;
    CGroundContactDatasInOut m_GroundContact;
    float m_fBodyHeight = 0.0f;
    float m_fEdgeSlideRadius = 0.0f;
    float m_fHorizontalSpeed = 0.0f;
    float m_fVerticalSpeed = 0.0f;
    CVector3 m_vDirection;
    CVector3 m_vPosition;
    CVector3 m_vOldPosition;
    float m_fCurrentGravity = 0.0f;
    CVector3 m_vGroundNormal;
    CVector3 m_vPositionOnGround;
    uint8_t m_u8SpeedMode = 0;
    int8_t m_i8JumpIndex = -1;
    int8_t m_i8PreviousJumpIndex = -1;
    CVector3 m_vMove;
    CVector3 m_vDisplacement;  // the first outside accumulator
    CVector3 m_avCurve[4];  // the curve-jump record
    // The dynamics' times: ceiling hit, edge left, steep slope since.
    float m_afEventTimes[3] = {-1000.0f, -1000.0f, -1000.0f};
    enum : uint8_t
    {
        eTimeCeilingHit = 0,
        eTimeEdgeLeft = 1,
        eTimeSteepSlope = 2,
    };
    CVector3 m_vDisplacement2;  // the second outside accumulator
    // Where the hero last stood on ground that neither bounces, kills nor
    // hurts, facing as it stood: kept at the end of every frame.
    CVector3 m_vSafePosition;
    CVector3 m_vSafeDirection{0.0f, 0.0f, 1.0f};
    CVector3 m_vLastMove;
    float m_fHeading = 0.0f;
    CGroundContactDatasInOut m_PreviousGroundContact;
    CSlideGroundEdgeDatasOut m_aSlideResults[2];
    int32_t m_i32SlideResult = 0;
    CGround* m_pFollowedGround = nullptr;
    float m_fFollowedGroundHeading = 0.0f;
    float m_fPitch = 0.0f;  // degrees
    float m_fRoll = 0.0f;   // degrees
    SHeroImpulseRecord m_Impulse;
    float m_fCurveDuration = 0.0f;
    float m_fCurveT = 0.0f;
    CVector3 m_vBounceVelocity;
    uint8_t m_u8SwimSpeedMode = 0;  // the first of the two rows the swim state enabled
    // The group's row counts for this hero, kept at the first initialisation:
    // the dynamics read them every frame.
    uint8_t m_u8SpeedModeCount = 0;
    uint8_t m_u8JumpCount = 0;
    // The flag words: the dynamic word apart from the other two, so that one
    // wide store to those two is never read back by a wide load overlapping it.
    uint32_t m_u32DynamicFlags = 0;
    uint32_t m_u32SlopeModifier = 0;
    uint32_t m_u32ControlFlags = 0;
    uint32_t m_u32StateFlags = 0;
    SHeroShadowGround m_ShadowGround;
    IKFx* m_pWaterWaveFx = nullptr;
    IKFx* m_pWaterSplashFx = nullptr;
    IKHeroEntityCpnt* m_pHeroEntityCpnt = nullptr;

private:
    bool ReadsOwnStick() const { return IsLeader() && !(m_u32ControlFlags & eCtrlIAHandedOut); }
    bool HeldStateFlag(uint32_t a_u32Bit) const
    {
        return (m_u32ControlFlags & eCtrlHeld) && (m_u32StateFlags & a_u32Bit);
    }
    void SetHeldStateFlag(uint32_t a_u32Bit, bool a_bOn)
    {
        if (m_u32ControlFlags & eCtrlHeld)
        {
            m_u32StateFlags = a_bOn ? m_u32StateFlags | a_u32Bit : m_u32StateFlags & ~a_u32Bit;
        }
    }
    bool OutsideMoveAllowed() const
    {
        return (m_u32ControlFlags & (eCtrlIAHandedOut | eCtrlDynamicsHandedOut)) == eCtrlIAHandedOut;
    }
    void InitializeGoTo(CVector3 const& a_vPosition, CVector3 const& a_vDirection, float a_fTimeout, bool a_bArgument,
                        bool a_bPathFinding);
    // The go-to timeout: true once it has passed (and the hero was teleported).
    bool GoToTimedOut(IKTime* a_pTime);

    template <class TIO>
    bool SerializeRows(TIO& a_IO);

    // The kind's sound at first + offset, null when the kind has none or the
    // index falls outside the dictionary.
    CKSound* CommonSound(uint8_t a_u8Kind, int a_iOffset) const;
    void PlayCommonSound(uint8_t a_u8Kind, int a_iOffset);
    void Splash(CVector3 const& a_vPoint);

    enum class EPush : uint8_t
    {
        eNone,
        eFull,
        eHalf,
        eSliding,
    };
    EPush PushFromEnemy(IKBoundingVolume const* a_pOther) const;
    EPush PushFromHero(IKBoundingVolume const* a_pOther) const;
    void Push(ICollision const& a_Collision, IKBoundingVolume* a_pMine, IKBoundingVolume const* a_pOther,
              EPush a_ePush, float a_fDelta);
};
