// The sandal projectile type (12, 188): not a flying object but a short-lived
// animated model placed where it is fired, facing its owner's way and posed
// in a blend of two animations chosen by the angle between the firing
// direction and the owner's facing; it fades out at the end of its life.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

class CAnimatedNode;
class CAnimationDictionary;
class CParticlesNodeFx;

class CKSandal : public IKProjectileType
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 188;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 12044
    static constexpr uint32_t c_u32FlagDeathFx = 0x01;
    static constexpr uint32_t c_u32FlagFade = 0x02;
    static constexpr float c_fBlendLimit = 0.7f;

    struct SRecord
    {
        CAnimatedNode* m_pNode = nullptr;
        CVector3 m_vPosition;
        float m_fBlend = 0.0f;
        float m_fAge = 0.0f;
    };

    ~CKSandal() override { IKProjectileType::Destroy(); }  // records a caller forgot to destroy

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKProjectileType::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the base's, lifetime and fade time, the death effect, the
    // record nodes, the animation pair. 0, nothing kept, when the file ends
    // first or a reference is of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) override;
    void UpdateProjectileCollision(uint8_t, float) override {}
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override;
    void KillProjectile(uint8_t a_u8Index) override;
    void ApplyTransform(uint8_t a_u8Index) override;
    // Nothing without an owner hook, or when every record is live.
    void FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float a_fSpeed,
                  IKSerializable* a_pOwner, CMatrix34* a_pMatrix) override;
    void FireAt(CVector3 const&, CVector3 const&, float, IKSerializable*, CVector3 const*, float) override {}
    void ComputeBoundingCollision(uint8_t) override {}

    void PlayDeathFx(uint8_t a_u8Index);

    SRecord& Record(uint8_t a_u8Index) const { return *static_cast<SRecord*>(m_ppRecords[a_u8Index]); }

    float m_fLifetime = 0.0f;
    float m_fFadeTime = 0.0f;
    CParticlesNodeFx* m_pDeathFx = nullptr;
    CAnimationDictionary* m_pAnimations = nullptr;  // the first two are the pair

private:
    void Pose(SRecord& a_r, float a_fTime);
};
