// The movable character: a small creature of the level that roams at random
// in a zone (walking or flying) or runs along a flagged path, waits now and
// then, flees from listed characters, reacts to collisions, fades in and out
// and casts a shadow spot. A plain hook with all its tuning in its record;
// the six states and the movement tests live in _states.cpp. Its heading
// convention is its own: heading h stands for the forward axis
// (-sin h, 0, cos h).
#pragma once

#include <cstdint>

#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKHook.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKFlaggedPath;
class CKShadowCpnt;
class CKSound;
class CKSoundDictionaryID;
class CSGLeaf;
class IKBoundingVolume;

// The heading whose forward axis is v: 0 at z >= 1, pi at z <= -1, else
// acos z, taken as 2pi - acos z when x > 0, in [0, 2pi).
float GetAngleFromAtVector(CVector3 const& a_v);

class CKHkMovableCharacter : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 208;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 13314
    static constexpr unsigned c_uFactoryRevision = 5;
    static constexpr unsigned short c_usShow = 0x0000;
    static constexpr unsigned short c_usContacts = 0x0300;
    static constexpr float c_fMarginFactor = 2.3561945f;
    static constexpr float c_fGroundStep = 0.2f;
    static constexpr float c_fWalkerArrival = 0.2f;
    static constexpr float c_fFlierArrival = 0.01f;  // of the minimum range
    static constexpr float c_fClimbFactor = 0.6f;
    static constexpr float c_fMaxBlend = 0.4f;
    static constexpr float c_fPathTolerance = 0.08f;

    // m_uCharacterFlags, from the data.
    enum ECharacterFlag : uint32_t
    {
        eWalker = 0x1,
        eMayWait = 0x2,
        eFlees = 0x4,
        eReactsToCollisions = 0x38,
        eShadow = 0x40,
        eGridOrBackAndForth = 0x80,
        eFacesCollider = 0x100,
        eAnimated = 0x400,
        eHiddenAtStart = 0x800,
        eSpinAxisMask = 0x3000,
        eSpinAxisShift = 12,
        eKeepUpVertical = 0x4000,
    };
    // m_uStateFlags.
    enum EStateFlag : uint16_t
    {
        eWantsToWait = 0x1,
        eWillStop = 0x2,
        eGroundBlocked = 0x4,
        eFleeing = 0x8,
        eCollisionPending = 0x10,
        eDecisionTaken = 0x20,
        eMustTurn = 0x40,
        eGridBlocked = 0x80,
        eOutsideZone = 0x100,
        eFadingOut = 0x200,
        eBlocked = eGroundBlocked | eGridBlocked | eOutsideZone,
    };
    enum EState : uint8_t
    {
        eStateOnGround = 0,
        eStateOnPath = 1,
        eStateFlying = 2,
        eStateWaiting = 3,
        eStateEscape = 4,
        eStateCollision = 5,
        eStateCount = 6,
    };
    enum EAnim : uint8_t
    {
        eAnimIdle = 0,
        eAnimMove = 1,
        eAnimEscape = 2,
        eAnimCollision = 3,
    };
    enum ESound : uint8_t
    {
        eSoundWait = 0,
        eSoundEscape = 1,
        eSoundCollision = 2,
        eSoundMoving = 3,
    };

    CKHkMovableCharacter();
    ~CKHkMovableCharacter() override;  // the escape list freed
    CKHkMovableCharacter(CKHkMovableCharacter const&) = delete;
    CKHkMovableCharacter& operator=(CKHkMovableCharacter const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the shadow component forgotten, the escape list freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x0000 (one byte: 0 hide, other show, fading), 0x0300 (contacts): 0;
    // every other id 1.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // after the hook's, the fields as read
    // After the hook's record, every type: the fields, the escape list and
    // the path. 0, the list freed, when the file ends first, the count cannot
    // be in the file or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    void Start() override;
    void Restart() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf*) override {}

    void InitializeData();
    void InitPosition();
    void StartOnGround();
    void FindNewTargetPosition(CVector3 const& a_vForward);
    void UpdateAlpha(IKTime* a_pTime);
    void TestEscape();
    uint8_t TestChangeState() const;
    void UpdateMoveSound();
    void UpdateAnim();
    void UpdateRotation(IKTime* a_pTime);

    // ---- States and movement (CKHkMovableCharacter_states.cpp) ----
    uint8_t OnGroundState(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t OnPathState(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t FlyingState(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t WaitingState(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t EscapeState(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t CollisionState(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    void UpdateNoMove();
    // The two roaming states' enter, leave and speedless frames; true when the frame's move is the caller's.
    bool RoamingFrame(STATE_EVENT a_eEvent);
    void EndOfRun();  // at a target: a decided stop becomes the wish to wait
    void UpdateOnPathMove(float a_fSpeed, float a_fAcceleration);
    bool ApplyNewAt(CVector3 const& a_vDirection);  // whether the heading has arrived
    void NewAt(CVector3& a_rvDirection);
    void TestBox(CVector3& a_rvPosition, CVector3& a_rvDirection);
    void TestPathFinding(CVector3& a_rvPosition, CVector3& a_rvDirection);
    void TestGround(CVector3& a_rvPosition, CVector3& a_rvDirection);
    void TestGroundForPath(CVector3& a_rvPosition, CVector3& a_rvUp);
    void ContainsPoint_OnGround(CVector3 const& a_vForward);
    void ContainsPoint_Flying(CVector3 const& a_vForward);
    // Whether a grid cost blocks a walker: 127, or all of its low seven bits set.
    static bool IsBlockingCost(uint8_t a_u8Cost) { return a_u8Cost == 127 || (a_u8Cost & 0x7F) == 0x7F; }

    uint8_t GetState() const { return m_States.GetCurrent(); }
    bool HasZone() const { return m_bHasZone; }
    CVector3 NodePosition() const;
    CVector3 NodeForward() const;
    CVector3 NodeRight() const;
    void PutNodeAt(CVector3 const& a_vPosition);
    void SetAxesFromHeading(float a_fHeading);  // forward (-sin h, 0, cos h), up vertical
    bool InsideZoneXZ(CVector3 const& a_v) const;  // true without a zone
    CAnimatedNode* AnimatedNode() const;

    // The record, in its order.
    uint32_t m_uCharacterFlags = 0;
    CVector3 m_avReserved[2];
    CVector3 m_vInitialPos;
    float m_fInitialHeading = 0.0f;
    float m_fMoveSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fTurnRate = 0.0f;  // with a path: the signed distance along it
    float m_fRangeMin = 0.0f;
    float m_fRangeMax = 0.0f;
    float m_fMaxDeviation = 0.0f;  // with a path: the escape time
    float m_fWaitProbability = 0.0f;
    float m_fWaitMin = 0.0f;
    float m_fWaitMax = 0.0f;
    float m_fEscapeSpeed = 0.0f;
    float m_fEscapeAcceleration = 0.0f;
    float m_fEscapeDistance = 0.0f;
    float m_afReserved[2] = {};
    float m_fFadeDuration = 0.0f;
    float m_fSpinSpeed = 0.0f;  // radians per second
    float m_afAnimRates[4] = {};
    CAnimationDictionary* m_pAnims = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    IKBoundingVolume* m_pBoundingVolume = nullptr;
    CKShadowCpnt* m_pShadowCpnt = nullptr;
    CSGLeaf* m_pZone = nullptr;
    IKHook** m_apEscapeFrom = nullptr;  // owned; the hooks are not
    uint16_t m_u16EscapeCapacity = 1;
    uint16_t m_u16EscapeCount = 0;
    CKFlaggedPath* m_pPath = nullptr;

    // Run time.
    IKTime* m_pTime = nullptr;
    CGroundContactDatasIn m_oGroundIn;
    CGroundContactDatasInOut m_oGround;
    uint8_t m_uAnim = eAnimIdle;
    uint8_t m_uWantedAnim = eAnimIdle;
    uint16_t m_uStateFlags = 0;
    uint16_t m_uGraphNode = 0xFFFF;
    IKSerializable* m_pCollider = nullptr;
    float m_fEscapeAngle = 0.0f;
    float m_fTimer = 0.0f;
    CSmoothedFloat32Linear m_oSpeed;
    CSmoothedFloat32Angular m_oHeading;
    CVector3 m_vTargetPos;
    float m_fBoxMargin = 0.0f;
    CVector3 m_vInnerMin;
    CVector3 m_vInnerMax;
    CVector3 m_vZoneMin;
    CVector3 m_vZoneMax;
    bool m_bHasZone = false;
    CVector3 m_vSavedDir;
    CVector3 m_vFaceDir;
    CKShadowGround m_oShadowGround;
    float m_fTurnBlend = 0.0f;
    float m_fFadeTimer = 0.0f;
    TStateTable<CKHkMovableCharacter> m_States;

private:
    bool InitStateTable();
    void FreeEscapeList();
    void ResetZone();  // the zone's box and the inner box from the record
    float Dt() const;
    CKSound* Sound(uint8_t a_u8Index) const;
    void PlaySound(uint8_t a_u8Index);
    void StopSound(uint8_t a_u8Index);
    void LoopSound(uint8_t a_u8Index);  // started looping unless it plays
    void StopDecision(float a_fDistance);
    bool CycleEnds() const;  // the playing animation's cycle ends within this frame
    bool AnimationPlays() const;
    void StopMoving();       // speed target and current 0
    void Block(uint16_t a_u16Flag, CVector3& a_rvPosition, CVector3& a_rvDirection);
    void Prepare(bool a_bShow);  // the part of SectorNowValid that Restart shares
};
