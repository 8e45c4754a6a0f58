// The bomb projectile type (12, 184): a bouncing, rolling bomb thrown along an
// arc. Its fuse lights at the first impact, sparks faster each quarter of the
// fuse and ends in an explosion (at once on a kind-1 volume with flag bit 0);
// the leading hero can kick it; at rest it rights itself. Records are built at
// load; firing and killing allocate nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

class CKShadowCpnt;
class CParticlesNodeFx;
class CSGBranch;
class IKBoundingVolume;

class CKBomb : public IKProjectileType
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 184;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 11788
    static constexpr uint32_t c_u32FlagExplodeOnKind1 = 0x01;
    static constexpr uint32_t c_u32Alive = 0x01;
    static constexpr uint32_t c_u32FuseLit = 0x02;
    static constexpr float c_fRestSpeed = 0.1f;
    static constexpr float c_fKickBelow = 2.0f;
    static constexpr float c_fKickSpeed = 10.0f;
    static constexpr float c_fRightingRate = 5.0f;  // per second, each component of the up axis
    static constexpr uint8_t c_u8VolumeKind = 2;
    static constexpr uint8_t c_u8VolumeFlags = 0xAC;
    static constexpr uint8_t c_u8ExplosionOwnerType = 1;
    static constexpr uint16_t c_u16ExplosionProperties = 580;
    enum ESpark : uint8_t
    {
        eSparkFirst,
        eSparkSecond,
        eSparkThird,
        eSparkLast,
        eTrail,
        eEffectCount,
    };

    struct SRecord
    {
        CSGBranch* m_pNode = nullptr;
        CVector3 m_vPosition;
        CVector3 m_vPreviousPosition;
        CVector3 m_vDirection{0.0f, 0.0f, 1.0f};
        float m_fSpeed = 0.0f;
        float m_fRoll = 0.0f;
        IKBoundingVolume* m_pVolume = nullptr;
        CGroundContactDatasInOut m_Contact;
        CKShadowGround m_Shadow;
        float m_fFuse = 0.0f;
        uint32_t m_u32Flags = 0;
    };

    CKBomb();
    ~CKBomb() override { IKProjectileType::Destroy(); }  // records a caller forgot to destroy

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKProjectileType::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the records, and the shadow component forgotten
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x0C32: the hero's hit record filled from the enemy group; 1 for any other.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the base's, eight floats, five effects, the explosion data,
    // the shadow component, the record nodes, the hit index. 0, nothing kept,
    // when the file ends first or a reference is of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) override;
    void UpdateProjectileCollision(uint8_t a_u8Index, float a_fDeltaTime) override;
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override;
    void KillProjectile(uint8_t a_u8Index) override;
    void ApplyTransform(uint8_t a_u8Index) override;
    void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                  IKSerializable* a_pOwner, CMatrix34* a_pMatrix) override;
    // Leads a moving target by its velocity over the flight time × the lead
    // factor; a horizontal distance or a speed of 0 throws straight up (or down).
    void FireAt(CVector3 const& a_v3Position, CVector3 const& a_v3Target, float a_fSpeed, IKSerializable* a_pOwner,
                CVector3 const* a_pv3TargetVelocity, float a_fLead) override;
    void ComputeBoundingCollision(uint8_t a_u8Index) override;

    void SetRadius(float a_fRadius);
    void ActiveShadow(uint8_t a_u8Index);
    void DesactiveShadow(uint8_t a_u8Index);
    void UpdateShadow(uint8_t a_u8Index);
    void UpdateBombTimer(uint8_t a_u8Index, float a_fDeltaTime);
    void PlayTrailFX(uint8_t a_u8Index);

    SRecord& Record(uint8_t a_u8Index) const { return *static_cast<SRecord*>(m_ppRecords[a_u8Index]); }

    float m_fGravity = 0.0f;
    float m_fRestitution = 0.0f;
    float m_fDrag = 0.0f;
    float m_fRadius = 0.0f;
    float m_fTrailSpeed = 0.0f;
    float m_fFuseTime = 0.0f;
    float m_afReserved[2] = {0.0f, 0.0f};  // read, not used
    CParticlesNodeFx* m_apEffects[eEffectCount] = {};
    CKExplosionFxData m_Explosion;
    CKShadowCpnt* m_pShadowCpnt = nullptr;
    uint32_t m_u32HitIndex = 0;
    CGroundContactDatasIn m_GroundQuery;
    float m_fLastDeltaTime = 0.0f;  // the righting at rest needs the frame's time

private:
    void Explode(SRecord& a_r);
    void LaunchRecord(uint8_t a_u8Index, CVector3 const& a_vPosition, CVector3 const& a_vDirection, float a_fSpeed,
                      IKSerializable* a_pOwner);
    void RestoreGroundLimits();
    void FailLoad();
    void FailLoadReferences();  // the effect references forgotten
};
