// The scrap projectile type (12, 77): debris thrown with a velocity that
// falls, may bounce, tumbles, shrinks and fades, and dies after a random
// lifetime. A full type reuses a piece rather than refuse one. Records are
// built at load; firing and killing allocate nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

class CNode;
class CParticlesNodeFx;

class CKProjectileTypeScrap : public IKProjectileType
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 77;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4940

    enum EFlag : uint32_t
    {
        eFlagBounce = 0x01,
        eFlagTumble = 0x02,
        eFlagDeathFx = 0x04,
        eFlagTrail = 0x08,
        eFlagShrink = 0x10,
        eFlagRandomStart = 0x20,
        eFlagFade = 0x40,
    };
    static constexpr uint32_t c_u32Alive = 0x01;

    struct SRecord
    {
        CNode* m_pNode = nullptr;
        CVector3 m_vPosition;
        CVector3 m_vVelocity;
        float m_fTumble = 0.0f;
        float m_fScale = 1.0f;
        float m_fAge = 0.0f;
        float m_fLifetime = 0.0f;
        uint32_t m_u32Flags = 0;
        CGroundContactDatasInOut m_Contact;
    };

    CKProjectileTypeScrap();
    ~CKProjectileTypeScrap() override { IKProjectileType::Destroy(); }  // records a caller forgot to destroy

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKProjectileType::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the base's, ten floats, the record nodes, the death and
    // trail effects. 0, nothing kept, when the file ends first or a reference
    // is of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) override;
    void UpdateProjectileCollision(uint8_t a_u8Index, float a_fDeltaTime) override;
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override;
    void KillProjectile(uint8_t a_u8Index) override;
    void ApplyTransform(uint8_t a_u8Index) override;
    // A full type reuses the first piece not drawn this frame (and not fired
    // this frame), else the oldest; a reused piece does not raise the count.
    void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                  IKSerializable* a_pOwner, CMatrix34* a_pMatrix) override;
    void FireAt(CVector3 const&, CVector3 const&, float, IKSerializable*, CVector3 const*, float) override {}
    void ComputeBoundingCollision(uint8_t) override {}
    virtual void UpdateCollisionWithBounce(uint8_t a_u8Index);
    virtual void UpdateCollision(uint8_t a_u8Index);
    virtual void InitProjectileScrapFireFrom(uint8_t a_u8Index, CVector3 const& a_vPosition,
                                             CVector3 const& a_vDirection, float a_fSpeed, CMatrix34* a_pMatrix);

    void PlayTrailFX(uint8_t a_u8Index);
    void PlayDeathFX(uint8_t a_u8Index);

    SRecord& Record(uint8_t a_u8Index) const { return *static_cast<SRecord*>(m_ppRecords[a_u8Index]); }

    float m_fGravity = 0.0f;
    float m_fRestitution = 0.0f;
    float m_fLifetime = 0.0f;
    float m_fTumbleRate = 0.0f;  // radians per second
    float m_fRadius = 0.0f;
    float m_fLifetimeVariation = 0.0f;
    float m_fFadeTime = 0.0f;
    float m_fDrag = 0.0f;  // percent per second
    float m_fMinScale = 1.0f;
    float m_fMaxScale = 1.0f;
    CParticlesNodeFx* m_pDeathFx = nullptr;
    CParticlesNodeFx* m_pTrailFx = nullptr;
    CGroundContactDatasIn m_GroundQuery;
    float m_fLastDeltaTime = 0.0f;  // the shrink compares this frame's size with the last

private:
    void QueryGround(SRecord& a_r);
};
