// The lock machine gun: a mounted gun the leader takes over, manned with the
// slot heroes the gun names. The player moves a sight; the screen margins
// turn the view; holding the action button locks targets under the sight
// into a fixed number of slots, releasing it fires homing projectiles at
// them one after another and a straight shot; a tap fires straight ahead.
// Held too long the gun heats, warns and overheats. Enemies hitting the gun
// cost the player life. It may travel along a flagged path. Split over this
// header's three sources: the record and lifecycle, the run-time
// operations, the state functions.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"

class CAnimatedNode;
class CAnimationDictionary;
class CBillboard2d;
class CKCameraSector;
class CKFlaggedPath;
class CKProjectileTypeTargetLock;
class CKSoundDictionaryID;
class CScreen;
class CSGHotSpot;
class CSGMovable;
class CKSrvCollision;
class CTexture;
class IKBoundingVolume;
class IKHkHero;
class IKNode2d;
struct CVector2;

class CKHkLockMachineGun : public IKHkMeca, public IKPauseMenuAskListener
{
public:
    static constexpr unsigned c_uClassID = 220;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 14082
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usUse = 0x93F;
    static constexpr unsigned short c_usGiveUp = 0x940;
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr unsigned short c_usTargetTouched = 0x2896;
    static constexpr unsigned short c_usTargetLost = 0x2897;
    static constexpr unsigned short c_usAimPoint = 0x400;
    static constexpr unsigned short c_usOwnMesh = 0x401;
    static constexpr unsigned short c_usNotLockable = 0x402;
    static constexpr unsigned short c_usSetAmmo = 0x907;
    static constexpr unsigned short c_usGetAmmo = 0x908;
    static constexpr uint8_t c_u8FlagLoop = 0x2;         // record flags
    static constexpr uint8_t c_u8FireRequest = 0x1;      // run-time flags
    static constexpr uint8_t c_u8LockMode = 0x2;
    static constexpr uint8_t c_u8AllLocked = 0x4;
    static constexpr uint32_t c_u32EnemyKilled = 0x10;   // an enemy's life flag
    static constexpr unsigned c_uEnemyIdent = KMakeIdent(2, 80);  // 5122
    static constexpr int32_t c_i32Unlimited = -1;
    static constexpr unsigned c_uTextures = 7;
    static constexpr unsigned c_uSounds = 7;
    static constexpr float c_fSightFade = 600.0f;        // alpha units a second
    static constexpr float c_fStick = 0.003922f;         // 1 / 255
    static constexpr float c_fUseDistance = 2.0f;
    static constexpr float c_fSightLook = 0.15f;
    static constexpr float c_fShotSpacing = 0.3f;        // a sequence's, over the slots
    static constexpr float c_fHeroBlend = 0.2f;          // a hero's change of animation at the gun
    enum EState : uint8_t
    {
        eGunOff = 0,
        eGunEnter = 1,
        eGunLeave = 2,
        eGunOn = 3,
        eGunStateCount = 4,
    };
    enum ESound : unsigned
    {
        eSoundTurn = 0,
        eSoundShot = 1,
        eSoundLocked = 2,
        eSoundOverheat = 3,
        eSoundTakeOver = 4,
        eSoundRest = 5,
        eSoundUse = 6,
    };
    struct SMoveSpeed
    {
        float m_fTarget = 50.0f;
        float m_fRate = 50.0f;
        uint32_t m_u32Flag = 0;
    };

    CKHkLockMachineGun();
    ~CKHkLockMachineGun() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the textures and the quake
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x93F, 0x940, 0x2603, 0x2896 and 0x2897 (a null target is not handled).
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The mechanism's record, then the gun's for every type. 0 when the file
    // ends first, a reference names another kind or a float is not finite;
    // the arrays of an earlier record are freed first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same fields
    int PostLoad(ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    void EnterActivateState() override;
    void EnterDesactivateState() override;
    void ReleaseMemory() override;
    // The host's pause-menu request: every lock dropped.
    void OnPauseMenuAskFromPlay(bool a_bAsk) override { ForceUnlockAllTarget(a_bAsk); }

    uint8_t UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateEnter(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateLeave(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateOn(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t GetState() const { return m_States.GetCurrent(); }

    // ---- Main (CKHkLockMachineGun.cpp) ----
    void Initialize();
    void CreateMoveSpeed();  // m_uMoveSpeedCount entries of 50, 50 and their index
    void TakeControl(IKHkHero* a_pHero);
    void ReleaseControl(IKHkHero* a_pHero);
    void ReleaseAllHeroes();  // slot heroes last to first, then the user
    // Blended from the frozen pose over a_fBlend seconds when that is above 0.
    void SetAnimation(IKHkHero* a_pHero, unsigned a_uAnimation, float a_fBlend = 0.0f);
    void ForceUnlockAllTarget(bool a_bAsk);
    void RegisterPauseCall(bool a_bOn);  // once, through the host; off only when on
    IKHkHero* SlotHero(unsigned a_uSlot) const;  // null past the slots or for another kind
    CSGHotSpot* HeroHotSpot(IKHkHero const* a_pHero) const;  // by hero index; null past the slots
    bool CanManTheGun(IKHkHero const* a_pHero) const { return HeroHotSpot(a_pHero) != nullptr; }

    // ---- Run time (CKHkLockMachineGun_Runtime.cpp) ----
    void InitializeTargetLock();
    void InitializeShootLock();
    void ClearTargetList(IKHook** a_apTargets, CBillboard2d** a_apMarks, CTexture* a_pTexture);  // marks off with the texture
    CVector3 Get3DPosFrom2DPos(CVector2 const& a_vPos, float a_fDistance) const;
    CVector3 LockMachineGunPos();
    void EnableInterface(bool a_bOn);
    void StartUse();
    void UpdateMeter() {}
    void UpdateMoveSpeed(IKTime* a_pTime);
    void UpdateMove(IKTime* a_pTime);
    void UpdateRacing(IKTime* a_pTime);
    bool ScanPlayerPad(IKTime* a_pTime);
    void UpdateSightPos(IKTime* a_pTime);
    void UpdateSightDir();
    void UpdateCameraDir(IKTime* a_pTime);
    void UpdateCanonDir();
    void FindTarget(IKTime* a_pTime);
    void FindTargetLockable(IKHook* a_pHook, CVector2& a_vSight, CVector3& a_vCamera, float a_fRadius,
                            CVector3& a_vFrom);
    void UpdateLock(IKTime* a_pTime);
    void UpdateLockPos(CBillboard2d* a_pMark, IKHook** a_ppTarget, IKTime* a_pTime, bool a_bSound);
    void UpdateLockLook();
    void Fire(IKTime* a_pTime);
    void UpdateRefill();
    void UpdateSightLook(IKTime* a_pTime);
    void UpdateAnimCanon(IKTime* a_pTime);
    void UpdateAnimBase(IKTime* a_pTime);
    bool UpdateAnimHeroEnter(IKHkHero* a_pHero, IKTime* a_pTime);  // true once the hero plays animation 0
    void UpdateAnimHeroOn(IKHkHero* a_pHero, IKTime* a_pTime);
    void UpdateAnimHeroesOn(IKTime* a_pTime);  // the user's, then every other slot hero's
    bool UpdateMeterEnterPos(IKTime* a_pTime);
    bool UpdateMeterLeavePos(IKTime* a_pTime);
    bool UpdateCollision(IKTime* a_pTime);  // false when the player's health is gone
    void DropUnseenTargets();
    void UnlockAll();  // every lock target unlocked and dropped, marks hidden
    void DropAllTargets();  // lock and shoot targets, marks hidden
    void EndSequence();
    float Heat() const { return m_fHeat; }
    float Overheat() const;  // the heat ratio c in [0, 1], 0 below the warning

    // Loaded.
    uint8_t m_uDamage = 0;
    float m_fSightSpeed = 0.0f;
    float m_fSightAcceleration = 0.0f;
    float m_fMarginX = 0.0f;
    float m_fMarginY = 0.0f;
    float m_fTurnSpeed = 0.0f;
    float m_fYawLimit = 0.0f;
    float m_fPitchMax = 0.0f;
    float m_fPitchMin = 0.0f;
    uint8_t m_uGunFlags = 0;
    float m_fLockRadius = 0.0f;
    float m_fMarkWidth = 0.0f;
    float m_fMarkHeight = 0.0f;
    float m_fProjectileSpeed = 0.0f;
    uint8_t m_uLockSlots = 0;
    float m_fLockDistance = 0.0f;
    float m_fReserved = 0.0f;
    uint32_t m_uContextActionFree = 0;
    uint32_t m_uContextActionInUse = 0;
    float m_fOverheatTime = 0.0f;
    float m_fOverheatWarnTime = 0.0f;
    float m_fOverheatShake = 0.0f;
    float m_fWarnShake = 0.0f;
    float m_fHitSleepTime = 0.0f;
    float m_fFireRepeatDelay = 0.0f;
    uint8_t m_uMoveSpeedCount = 0;
    CAnimationDictionary* m_pCanonAnims = nullptr;
    CAnimationDictionary* m_pBaseAnims = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CAnimatedNode* m_pCanon = nullptr;
    ICollisionMesh* m_apCollisionMeshes[2] = {nullptr, nullptr};
    IKSerializable* m_pAmmoCounter = nullptr;
    IKNode2d* m_pInterface = nullptr;
    CBillboard2d* m_pSight = nullptr;
    CBillboard2d** m_apLockMarks = nullptr;   // owned array of m_uLockSlots
    CBillboard2d** m_apShootMarks = nullptr;  // owned array of m_uLockSlots
    CKCameraSector* m_pCameraSectorOn = nullptr;
    CKCameraSector* m_pCameraSectorUse = nullptr;
    CSGMovable* m_pCameraTarget = nullptr;
    IKBoundingVolume* m_pVolume = nullptr;
    CKCameraQuakeDatas m_oQuake;
    CTexture* m_apTextures[c_uTextures] = {};
    CKProjectileTypeTargetLock* m_pProjectile = nullptr;
    CKFlaggedPath* m_pPath = nullptr;
    CSGHotSpot* m_pCanonHotSpot = nullptr;
    CSGHotSpot* m_pMuzzleHotSpot = nullptr;
    uint8_t m_uHeroSlots = 0;
    IKSerializable** m_apSlotHeroes = nullptr;   // owned arrays of m_uHeroSlots
    CAnimationDictionary** m_apHeroAnims = nullptr;
    CSGHotSpot** m_apHeroHotSpots = nullptr;
    SMoveSpeed* m_aMoveSpeeds = nullptr;         // owned, m_uMoveSpeedCount
    CTriggerStarter m_oTriggerUse;
    CTriggerStarter m_oTriggerLeave;

    // Run time.
    IKHkHero* m_pUser = nullptr;
    int32_t m_iAmmo = c_i32Unlimited;
    float m_afStick[2] = {0.0f, 0.0f};
    float m_fLastShotTime = -1000.0f;
    float m_fSightLookTimer = 0.0f;
    float m_fPitch = 0.0f;
    float m_fYaw = 0.0f;
    float m_fPreviousPitch = 0.0f;
    float m_fPreviousYaw = 0.0f;
    float m_fHitTimer = 0.0f;
    float m_fPathPos = 0.0f;
    float m_fHeat = 0.0f;
    float m_fSightX = 0.5f;
    float m_fSightY = 0.5f;
    float m_fSightAlpha = 0.0f;
    bool m_bSightMoved = false;
    bool m_bVolumeAwake = false;
    CSGLeaf* m_pPrevCameraTarget = nullptr;
    IKHook** m_apLockTargets = nullptr;   // owned, m_uLockSlots
    IKHook** m_apShootTargets = nullptr;  // owned, m_uLockSlots
    CVector3 m_vForward{0.0f, 0.0f, 1.0f};
    CLine m_oSightRay;
    CSmoothedFloat32Linear m_oSightSpeedX;
    CSmoothedFloat32Linear m_oSightSpeedY;
    CSmoothedFloat32Linear m_oPathSpeed;
    uint8_t m_uFlags = 0;
    uint8_t m_uShotIndex = 0;
    uint8_t m_uLockedCount = 0;
    // During FindTarget: the services and the screen's size, asked for once a search.
    CKSrvCollision* m_pSearchCollision = nullptr;
    CScreen* m_pSearchScreen = nullptr;
    float m_fSearchWidth = 0.0f;
    float m_fSearchHeight = 0.0f;
    uint8_t m_uStickIntensity = 0;
    bool m_bPauseCallRegistered = false;
    bool m_bRequestedSequence = false;  // the running sequence came from a release: a straight shot ends it
    unsigned m_uCanonAnim = 0;
    unsigned m_uBaseAnim = 0;
    unsigned m_auHeroAnim[3] = {0, 0, 0};  // by hero index
    TStateTable<CKHkLockMachineGun> m_States;

private:
    // The gun advances its nodes' animation times itself: the end test on
    // that time and the animation set; true when none is set, false without a node.
    static bool AnimationEnds(CAnimatedNode const* a_pNode, float a_fStep);
    void SetBaseAnimation(unsigned a_uAnimation, float a_fBlend = 0.0f);
    void SetCanonAnimation(unsigned a_uAnimation);
    void AlignCanonWithBase(bool a_bWorld);
    void FreeArrays();
    void SightPixel(CVector2& a_rOut) const;
    void PlaySound(unsigned a_uSound, bool a_bLoop, float a_fVolume = 1.0f, float a_fPitch = 1.0f);
    void StopSound(unsigned a_uSound);
    bool IsSoundPlaying(unsigned a_uSound) const;
    void OfferToUser();
    // A flagged path without its curve gives no way to travel: the gun stands.
    bool Travels() const;
};
