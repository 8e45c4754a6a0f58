// The corridor enemy (2, 245): a whole formation of soldiers filling a
// corridor, rows under one roof, marching along its own column axis between
// two limits, thrusting spears out of either end, with a figure on the roof
// that follows the leader and knocks him back. A looping script of actions
// drives a five-state engine; hits on an end run through the rows as waves
// and fell the formation row by row. Its component (6, 1) holds the four
// particle effects corridor enemies share.
// Split: CKHkCorridorEnemy.cpp (data, script, states, frame), _hits.cpp
// (collisions, waves, top object, volumes, path finding), _rows.cpp (row
// destruction, animations, alpha).
#pragma once

#include <cstdint>

#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKModule.h"

class CAnimatedNode;
class CAnimation;
class CSGLeaf;
class CAnimationDictionary;
class CKGrpSquad;
class CKSound;
class CKSoundDictionaryID;
class CNode;
class CParticlesNodeFx;
class ICollisionMesh;
class IKBoundingVolume;
class IKProjectileType;
class IKTime;
struct SHeroHitProperties;

class CKCorridorEnemyCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 1;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 70

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    // Level pass: row dust, hit sparks, walking dust, attack dust (file order
    // differs from the declared one). 0 on a short read or another class.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    CParticlesNodeFx* m_pHitSparks = nullptr;
    CParticlesNodeFx* m_pRowDust = nullptr;
    CParticlesNodeFx* m_pWalkingDust = nullptr;
    CParticlesNodeFx* m_pAttackDust = nullptr;
};

class CKHkCorridorEnemy : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 245;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15682
    static constexpr unsigned c_uSquadIdent = KMakeIdent(4, 24);                 // 1540
    static constexpr unsigned c_uProjectileTypeIdent = KMakeIdent(12, 76);       // 4876
    static constexpr uint32_t c_u32MaxRows = 255;
    static constexpr unsigned short c_u16MsgReInit = 0x1302;
    static constexpr unsigned short c_u16MsgInstantKill = 0x1303;
    static constexpr unsigned short c_u16MsgHeroHit = 0x0C32;
    static constexpr unsigned short c_u16MsgHitOwner = 0x403;
    static constexpr uint32_t c_u32IsDeadAccessor = 50;
    static constexpr uint32_t c_u32DeadGameState = 100;
    static constexpr uint32_t c_u32LeaderFightFlag = 0x200;

    enum ELifeFlag : uint32_t
    {
        eLifeRandomRowFacing = 0x08,
        eLifeHitFromEnd0 = 0x10,
        eLifeMovePossible = 0x20,
        eLifeSectorReady = 0x40,
        eLifeDead = 0x80,
        eLifeSpearsStartOut = 0x100,
        eLifeTopJustHit = 0x200,
    };
    enum EState : uint8_t
    {
        eStateWait = 0,
        eStateMove = 1,
        eStateStartAttack = 2,
        eStateEndAttack = 3,
        eStateDead = 4,
        eStateCount = 5,
        eStateNone = 255,
    };
    enum ESound : uint8_t
    {
        eSoundMoveStart = 0,
        eSoundWalk = 1,
        eSoundAttackAnnounce = 2,
        eSoundSpearsOut = 3,
        eSoundSpearsIn = 4,
        eSoundEndHit = 5,
        eSoundAmbient = 6,
        eSoundRowDestroyed = 7,
        eSoundDestroyed = 8,
        eSoundTopHit = 9,
        eSoundCount = 10,
    };
    // Row animations 0 idle, 1 walk, 2 hit, 3 prepare; end 0 idle, 1 walk, 2
    // hit, 3 attack; top 0 still, 1 tilting.
    enum EAnim : uint8_t
    {
        eAnimIdle = 0,
        eAnimWalk = 1,
        eAnimHit = 2,
        eAnimRowPrepare = 3,
        eAnimEndAttack = 3,
        eAnimNone = 255,
    };

    // The 33 tuning floats, in file order.
    struct STuning
    {
        float m_fRowSpacing = 0, m_fFileSpacing = 0, m_fBodyHeight = 0, m_fMoveStartDelay = 0, m_fMoveSpeed = 0;
        float m_fForwardLimit = 0, m_fBackwardLimit = 0, m_fAttackDelay = 0, m_fSpearSpeed = 0, m_fSpearReach = 0;
        float m_fSpearHeight = 0, m_fSpearVolumeHeight = 0, m_fTopHeight = 0, m_fTopLength = 0, m_fTopFollowSpeed = 0;
        float m_fTiltStiffness = 0, m_fTiltDamping = 0, m_fTiltAngle = 0, m_fTopMargin = 0, m_fHitWaveSpeed = 0;
        float m_fThrowSpread = 0, m_fSecondVolleySpread = 0, m_fThrowBaseSpeed = 0, m_fThrowBonusA = 0;
        float m_fThrowBonusB = 0, m_fThrowDistanceFactor = 0, m_fHelmetMinSpeed = 0, m_fHelmetMaxSpeed = 0;
        float m_fHitWaveRange = 0, m_fHitPitchVariation = 0, m_fTopHitPitchVariation = 0, m_fEndWalkAnimSpeed = 0;
        float m_fTopAnimSpeedFactor = 0;
    };
    static_assert(sizeof(STuning) == 132, "the stored tuning block");

    struct SAction
    {
        uint8_t m_u8Kind = 0;      // 0 wait, 1 move, 2 attack and retract, 3 attack and hold, 4 retract
        uint8_t m_u8Selector = 0;  // 0 end 1, 1 end 0, 2 both
        float m_fValue = 0.0f;
    };
    struct SEnd
    {
        CAnimatedNode* m_pFigure = nullptr;
        CNode* m_pSpear = nullptr;
        IKBoundingVolume* m_pSpearVolume = nullptr;
        ICollisionMesh* m_pMesh = nullptr;
        uint8_t m_u8Hits = 0;
        bool m_bSpearsOut = false;
        uint8_t m_u8Anim = eAnimNone;
    };
    // The record sent with 0x403 to the owner of a volume hitting an end.
    struct SHitRecord
    {
        IKSerializable* m_pSender = nullptr;
        uint8_t m_u8Strength = 1;  // 255: a strike that fells the row when the leader has the power
    };
    // A singly linked node of the shared free list: next and one payload.
    struct SLink
    {
        SLink* m_pNext = nullptr;
        union
        {
            void const* m_pPayload;
            float m_fPosition;
            uintptr_t m_uFlag;
        };
    };

    using FState = uint8_t (CKHkCorridorEnemy::*)(IKTime*, int, uint8_t);

    CKHkCorridorEnemy();
    ~CKHkCorridorEnemy() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // rows and actions freed
    // Level pass, after the hook's: the data in file order. 0, nothing kept,
    // on a short read, a reference of another class, no rows, more than 255
    // rows or no actions.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void Start() override;           // the hook's, then ReInitData (the node hidden)
    void Restart() override;         // ReInitSectorizedData once the sector was ready
    void SectorNowValid() override;  // ReInitSectorizedData
    void SectorNowInvalid() override;
    void Update(IKTime* a_pTime) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    int SetGameState(SApplyGameState const* a_pState) override;
    void SetDefaultState(bool) override { ReInitData(); }

    bool IsDead(unsigned int) const { return m_u8State == eStateDead; }
    void ReInitData();
    void ReInitSectorizedData();
    void InstantKill();
    void StopSounds();
    void ChangeState(uint8_t a_u8State, IKTime* a_pTime);
    void FinishAction(IKTime* a_pTime);
    static uint8_t GetFirstStateForAction(uint8_t a_u8Kind);
    float GetActionDuration(uint32_t a_u32Index) const;  // 0 past the count
    bool IsMovePossible(float a_fValue) const;

    // States: (time, event 0 update, 1 enter, 2 leave, the other state).
    uint8_t WaitState(IKTime* a_pTime, int a_iEvent, uint8_t a_u8Other);
    uint8_t MoveState(IKTime* a_pTime, int a_iEvent, uint8_t a_u8Other);
    uint8_t StartAttackState(IKTime* a_pTime, int a_iEvent, uint8_t a_u8Other);
    uint8_t EndAttackState(IKTime* a_pTime, int a_iEvent, uint8_t a_u8Other);
    uint8_t DeadState(IKTime* a_pTime, int a_iEvent, uint8_t a_u8Other);

    // Hits, waves, top object, volumes (_hits.cpp).
    void UpdateCollisions();
    void OnCollision(IKBoundingVolume const* a_pOther, IKBoundingVolume const* a_pMine, CVector3 const& a_vPoint);
    void PropagateHit(IKTime* a_pTime);
    void UpdateTopBlockingObject(IKTime* a_pTime);
    void RunTiltSpring(float a_fStep);
    void UpdateBoundingPositionAndSize();
    void UpdateDynamicPF(bool a_bActive);
    void AnswerHeroHit(SHeroHitProperties& a_rHit);
    // Rows and animations (_rows.cpp).
    void DestroyRow(unsigned char a_u8End, CVector3 const& a_vPoint);
    void SetAnimIfNot(uint8_t a_u8Front, uint8_t a_u8Top, uint8_t a_u8Front2, uint8_t a_u8Top2);
    void SetAnimIfCurrentEnds(float a_fStep, uint8_t a_u8Front, uint8_t a_u8Top);
    static void SetObjectAlpha(CNode* a_pNode, unsigned char a_u8Alpha);
    // Up to a_iCount files for fallen soldiers, each drawn at most 11 times
    // as 1 + ((soldiers - 2) R >> 16), outside hit file +- half and not drawn
    // before; none for fewer than 2 soldiers. Answers how many were found.
    static int DrawFallenFiles(uint8_t a_u8Soldiers, int a_iHitFile, int a_iHalf, int a_iCount, uint8_t* a_pu8Out);
    unsigned char ComputePointSide(CVector3 const& a_vPoint) const;  // 1: end 1's side
    unsigned char ComputeLeaderSide() const;

    // Geometry.
    float Length() const;  // (last - first + 1) x row spacing
    CVector3 ColumnAxis() const;  // the node's local at
    CVector3 WidthAxis() const;   // the node's local right
    CVector3 LocalPosition() const;
    CVector3 WorldPosition() const;
    CVector3 LeaderPosition() const;
    CVector3 LeaderDirection() const;
    CKSound* Sound(uint8_t a_u8Index) const;
    void PlaySoundOnNearestEnd(uint8_t a_u8Index, bool a_bLoop, float a_fPitch);
    void PlaySoundAt(uint8_t a_u8Index, CVector3 const& a_vPoint, float a_fPitch);
    void StopSound(uint8_t a_u8Index);
    CAnimation* RowAnimation(uint8_t a_u8Index) const;
    CAnimation* EndAnimation(uint8_t a_u8Index) const;
    CAnimation* TopAnimation(uint8_t a_u8Index) const;
    void PlayRow(uint8_t a_u8Row, uint8_t a_u8Anim, float a_fTime, bool a_bBlend);
    void PlayEnd(uint8_t a_u8End, uint8_t a_u8Anim, float a_fTime, bool a_bBlend);
    void PlayTop(uint8_t a_u8Anim);
    void SleepVolume(IKBoundingVolume* a_pVolume);
    void WakeVolume(IKBoundingVolume* a_pVolume);
    void SleepAllVolumes();
    void SetMeshesActive(bool a_bActive);
    void ShowLeaf(CSGLeaf* a_pLeaf, bool a_bShown);
    void PlaceSpear(uint8_t a_u8End, float a_fHeight, float a_fZ);
    void EmitEffect(CParticlesNodeFx* a_pEffect, CVector3 const* a_pvPoints, unsigned a_uCount);
    void ClearTouchList();
    void ClearWaves();
    // Rows and files outside the guarded divisions (0 when the divisor is not positive).
    float SafeRatio(float a_fNumerator, float a_fDenominator) const;

    // Level data.
    CAnimationDictionary* m_pRowAnimations = nullptr;
    CAnimationDictionary* m_pEndAnimations = nullptr;
    CAnimationDictionary* m_pTopAnimations = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CAnimatedNode* m_pTopObject = nullptr;
    IKBoundingVolume* m_pTopVolume = nullptr;
    IKBoundingVolume* m_pBodyVolume = nullptr;
    IKBoundingVolume* m_pRoofVolume = nullptr;
    CKGrpSquad* m_pSquad = nullptr;
    IKProjectileType* m_pSoldierProjectile = nullptr;
    IKProjectileType* m_pHelmetProjectile = nullptr;
    CKCorridorEnemyCpnt* m_pComponent = nullptr;
    STuning m_Tuning;
    float m_fEndAttackDelay = 0.0f;
    uint8_t m_u8Soldiers = 0;
    uint8_t m_u8HitsPerEnd = 0;
    uint8_t m_u8EndHitReaction = 0;
    uint8_t m_u8EndHitProperties = 0;
    uint8_t m_u8TopHitReaction = 0;
    uint8_t m_u8TopHitProperties = 0;
    uint8_t m_u8BonusSpread = 0;
    uint8_t m_u8MinSpawns = 0;
    uint8_t m_u8MaxSpawns = 0;
    CTriggerStarter m_DeathTrigger;
    CAnimatedNode** m_ppRows = nullptr;
    uint32_t m_u32RowCapacity = 10;
    uint32_t m_u32RowCount = 0;
    SEnd m_aEnds[2];
    SAction* m_pActions = nullptr;
    uint32_t m_u32ActionCapacity = 10;
    uint32_t m_u32ActionCount = 0;
    CVector3 m_vBasePosition;

    // Run time.
    uint8_t* m_pu8RowAnims = nullptr;  // the row animation each row plays, with the rows
    CVector3 m_vPathPoint;
    int16_t m_i16PathNode = -1;
    uint8_t m_u8FirstRow = 0;
    uint8_t m_u8LastRow = 0;
    uint8_t m_u8CurrentAction = 0;
    float m_fTimer = 0.0f;
    float m_fOffset = 0.0f;
    CSmoothedFloat32Linear m_Top;  // along the column
    float m_fTiltTarget = 0.0f;
    float m_fTiltAngle = 0.0f;
    float m_fTiltSpeed = 0.0f;
    uint8_t m_u8TopAnim = eAnimNone;
    uint8_t m_u8TopAlpha = 255;  // the top object's geometries' alpha while it fades
    CParticlesNodeFx* m_pHitSparks = nullptr;
    CParticlesNodeFx* m_pRowDust = nullptr;
    CParticlesNodeFx* m_pWalkingDust = nullptr;
    CParticlesNodeFx* m_pAttackDust = nullptr;
    SLink* m_pTouching = nullptr;  // volumes touching the body
    SLink* m_pTouched = nullptr;   // their touched flags, in step
    SLink* m_pWaves = nullptr;     // hit-wave positions along the column
    uint8_t m_u8State = eStateNone;
    FState m_apStates[eStateCount] = {};

    static SLink* NewLink();
    static void FreeLink(SLink* a_pLink);
    static void FreeLinks(SLink*& a_rpHead);

private:
    void FreeArrays();
    void PlaceStatics();  // figures, spears, top, rows as at re-initialisation
    void EmitWalkingDust(bool a_bBack);
    void ThrowSoldiers(unsigned char a_u8End, CVector3 const& a_vPoint, int a_iHitFile, int a_iHalf);
    void SpawnFallen(unsigned char a_u8End, int a_iHitFile, int a_iHalf);
    void SecondVolley(unsigned char a_u8End, CVector3 const& a_vPoint);
    float ThrowSpeed(CVector3 const& a_vFrom, CVector3 const& a_vPoint, float a_fRandom) const;
};
