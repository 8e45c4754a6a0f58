// The ballistic projectile type (12, 80) and the target-lock type (12, 146)
// derived from it. A ballistic projectile is a sphere that flies under gravity
// and drag and, by the type's flag word, dies on, bounces off or sticks to
// the ground and volumes, and drives up to six effects. A target-lock
// projectile homes on a hook at constant speed while the lock holds and flies
// on as a ballistic one once it is lost. Records are built at load; firing
// and killing allocate nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

class CKExplosionFxData;
class CKFireBallFxData;
class CKFireBallNodeFx;
class CKShockWaveFxData;
class CParticlesNodeFx;
class CSGBranch;
class CTrailNodeFx;
class IKBoundingVolume;
class IKHook;

class CKProjectileTypeBallisticPFX : public IKProjectileType
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 80;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5132
    static constexpr float c_fMaxSpeed = 999.0f;
    static constexpr float c_fSlowSpeed = 0.1f;

    enum EFlag : uint32_t
    {
        eFlagOrient = 0x00001,
        eFlagBounce = 0x00002,
        eFlagStick = 0x00004,
        eFlagDieSlow = 0x00008,
        eFlagDieOld = 0x00010,
        eFlagCollisionFx = 0x00020,
        eFlagFlightFx = 0x00040,
        eFlagTrail = 0x00080,
        eFlagTumble = 0x00100,
        eFlagNoExcludedGround = 0x00200,
        eFlagExplodeAtDeath = 0x00400,
        eFlagWaveAtDeath = 0x00800,
        eFlagFireBall = 0x01000,
        eFlagWaveAtImpact = 0x02000,
        eFlagIgnoreVolumes = 0x04000,
        eFlagDieOnKind1 = 0x08000,
        eFlagDieOnKind3 = 0x10000,
        eFlagDieOnKind2 = 0x20000,
    };
    enum EState : uint8_t
    {
        eStateAlive = 0x01,
        eStateStuck = 0x04,
        eStateHit = 0x08,
    };
    // Messages to the owner of the projectile's volume.
    enum EMessage : uint16_t
    {
        eMsgBounced = 0x2800,
        eMsgStuck = 0x2801,
        eMsgDied = 0x2802,
        eMsgTouchedTarget = 0x2896,
        eMsgLockEnded = 0x2897,
    };
    // Flag bits set on a projectile's pool volume at firing.
    static constexpr uint8_t c_u8VolumeFlags = 0x80 | 0x20 | 0x08 | 0x04;
    static constexpr uint8_t c_u8VolumeCollides = 0x04;

    struct SRecord
    {
        CSGBranch* m_pNode = nullptr;
        CVector3 m_vPosition;
        CVector3 m_vPreviousPosition;
        CVector3 m_vDirection{0.0f, 0.0f, 1.0f};
        float m_fSpeed = 0.0f;
        IKBoundingVolume* m_pVolume = nullptr;
        CGroundContactDatasInOut m_Contact;
        uint8_t m_u8State = 0;
        float m_fAge = 0.0f;
        uint8_t m_u8Slot = 0;  // the load index: the record's trail entry
        CKFireBallNodeFx* m_pFireBall = nullptr;
        IKHook* m_pTarget = nullptr;  // the target lock's; null for a ballistic record
    };

    CKProjectileTypeBallisticPFX();
    ~CKProjectileTypeBallisticPFX() override { IKProjectileType::Destroy(); }  // records a caller forgot to destroy

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKProjectileType::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x0C32: the hero's hit record filled from the enemy group; 1 for any other.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // the three effect data
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the base's, the tuning, the effects, the volume kind, the
    // record nodes and the hit index. 0, nothing kept, when the file ends
    // first or a reference is of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }

    void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) override;
    void UpdateProjectileCollision(uint8_t a_u8Index, float a_fDeltaTime) override;
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override;
    void KillProjectile(uint8_t a_u8Index) override;
    void ApplyTransform(uint8_t a_u8Index) override;
    void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                  IKSerializable* a_pOwner, CMatrix34* a_pOrientation) override;
    // The last two arguments are not used.
    void FireAt(CVector3 const& a_v3Position, CVector3 const& a_v3Target, float a_fSpeed, IKSerializable* a_pOwner,
                CVector3 const*, float) override;
    void ComputeBoundingCollision(uint8_t a_u8Index) override;

    void InitProjectileBallisticFireFrom(uint8_t a_u8Index, CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                                         float a_fSpeed, IKSerializable* a_pOwner, CMatrix34* a_pOrientation);
    // Without drag the arc passes through the target; a horizontal distance
    // or a speed of 0 shoots straight up (or down at a lower target).
    void InitProjectileBallisticFireAt(uint8_t a_u8Index, CVector3 const& a_vPosition, CVector3 const& a_vTarget,
                                       float a_fSpeed, IKSerializable* a_pOwner);
    void UpdateCollision(uint8_t a_u8Index);
    void UpdateCollisionWithBounce(uint8_t a_u8Index);
    void UpdateCollisionWithPutUp(uint8_t a_u8Index);
    void PlayCollisionFX(uint8_t a_u8Index);
    void PlayTrailFX(uint8_t a_u8Index);
    void PlayTrailNodeFX(uint8_t a_u8Index);
    void SetRadius(float a_fRadius);

    SRecord& Record(uint8_t a_u8Index) const { return *static_cast<SRecord*>(m_ppRecords[a_u8Index]); }

    float m_fGravity = 0.0f;
    float m_fRestitution = 0.0f;
    float m_fDrag = 0.0f;
    float m_fLifetime = 0.0f;
    float m_fRadius = 0.0f;
    float m_fEffectThreshold = 0.0f;
    float m_fTrailHalfHeight = 0.0f;
    CParticlesNodeFx* m_pCollisionParticles = nullptr;
    CParticlesNodeFx* m_pFlightParticles = nullptr;
    CTrailNodeFx* m_pTrail = nullptr;
    CKExplosionFxData* m_pExplosion = nullptr;
    CKShockWaveFxData* m_pShockWave = nullptr;
    CKFireBallFxData* m_pFireBall = nullptr;
    uint16_t m_u16CollisionProperties = 0;
    uint8_t m_u8CollisionKind = 0;
    uint32_t m_u32HitIndex = 0;
    CGroundContactDatasIn m_GroundQuery;

protected:
    // The flight under drag and gravity, renormalised (steps 1 to 4).
    void FlyBallistic(SRecord& a_r, float a_fDeltaTime);
    void PlayFlightEffects(uint8_t a_u8Index);  // flight particles and ribbon
    // Ground query under the sphere with the fall folded into the limits.
    void QueryGround(SRecord& a_r);
    void RestoreGroundLimits();
    // The first edge met by the move from the previous position; false for none.
    bool MeetGroundEdge(SRecord const& a_r, float& a_rfT, CVector3& a_rvEdge);
    void ReflectOff(SRecord& a_r, CVector3 const& a_vNormal, float a_fDepth);
    void PlayCollisionIfFast(uint8_t a_u8Index);
    void Tell(SRecord const& a_r, uint16_t a_u16Message, void* a_pData);
    void ClearRecords();
    void KillBallistic(uint8_t a_u8Index);
};

class CKProjectileTypeTargetLock : public CKProjectileTypeBallisticPFX
{
public:
    static constexpr unsigned c_uClassID = 146;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 9356
    static constexpr uint16_t c_u16AimMessage = 0x0400;
    static constexpr uint16_t c_u16LockableMessage = 0x0402;

    // The record of message 0x0400: the target may overwrite the aim point.
    struct SAim
    {
        CVector3 m_vAim;
        IKProjectileType* m_pType = nullptr;
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKProjectileTypeBallisticPFX::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // the ballistic's, then 1
    // The ballistic's record, then far turn rate, near turn rate, near distance.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) override;
    void UpdateProjectileCollision(uint8_t a_u8Index, float a_fDeltaTime) override;
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override;
    void KillProjectile(uint8_t a_u8Index) override;
    void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                  IKSerializable* a_pOwner, CMatrix34* a_pOrientation) override;
    void ComputeBoundingCollision(uint8_t a_u8Index) override;
    // A full type fires nothing and sends 0x2897 with the target to the owner.
    virtual void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                          IKSerializable* a_pOwner, IKHook* a_pTarget, CMatrix34* a_pOrientation);

    void InitProjectileTargetLockFireFrom(uint8_t a_u8Index, CVector3 const& a_vPosition,
                                          CVector3 const& a_vDirection, float a_fSpeed, IKSerializable* a_pOwner,
                                          IKHook* a_pTarget);

    float m_fFarTurnRate = 0.0f;
    float m_fNearTurnRate = 0.0f;
    float m_fNearDistance = 0.0f;
};
