// The explosion: launched by its owner, it fires two particle emitters (or
// two of the service's impulse emitters), plays its sound, throws debris
// through a projectile type, starts a pad vibration, and grows a collision
// sphere from the projectile pool until it nears its largest radius.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CKSoundDictionaryID;
class CKVibrationData;
class CParticlesNodeFx;
class IKProjectileType;

class CKExplosionFxData : public TKFxData<106, KMakeIdent(12, 105)>
{
public:
    // Turn emitter 0 (bit 0) or 1 (bit 1) by 90 degrees about x at start.
    static constexpr uint8_t c_u8OptionTurnFirst = 0x01;
    static constexpr uint8_t c_u8OptionTurnSecond = 0x02;

    int RecursiveRegistration(ESerializationType a_eType) override;  // the sounds and the vibration
    // Level pass after the header: radius margin, growth rate, debris cone
    // half-angle, largest radius, debris count, debris speed and jitter, the
    // sound dictionary and the vibration (each null or of its kind; another
    // kind fails). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fRadiusMargin = 0.0f;
    float m_fGrowthRate = 0.0f;  // per second
    float m_fHalfAngle = 0.0f;   // radians
    float m_fLargestRadius = 0.0f;
    uint32_t m_u32DebrisCount = 0;
    float m_fDebrisSpeed = 0.0f;
    float m_fDebrisJitter = 0.0f;
    CKSoundDictionaryID* m_pSounds = nullptr;  // sound 0 is the blast
    CKVibrationData* m_pVibration = nullptr;
    uint8_t m_u8Options = 0;  // not in the record
};

class CKExplosionNodeFx : public TKFx<IKNodeFx, 105, CKExplosionFxData>
{
public:
    static constexpr uint8_t eLaunched = 4;
    static constexpr uint8_t eImpulseMode = 8;  // the service's impulse emitters replace the particle emitters

    void Destroy() override;  // the volume and the node forgotten
    // Level pass after the node: two particle emitters, the debris launcher
    // (each null or of its kind), two impulse-emitter indices, the option byte.
    // Save is the base's: the node only.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void StartFx() override;  // running and reserved; stops at once without data
    void StopFx() override;   // free, not launched, the volume returned; the node stays shown
    void UpdateFx(IKTime* a_pTime) override;  // only once launched

    // Setters of the reserving owner (a_pOwner); anyone else changes nothing.
    void SetEffectPosition(CVector3 const& a_vPosition, IKSerializable* a_pOwner);
    void SetBoundingOwner(IKSerializable* a_pObject, IKSerializable* a_pOwner);
    void SetBoundingOwnerType(uint8_t a_u8Category, IKSerializable* a_pOwner);
    void SetBoundingPropertiesFlags(uint16_t a_u16OwnerValue, IKSerializable* a_pOwner);
    void LaunchExplosion(IKSerializable* a_pOwner);
    CVector3 const& GetEffectPosition() const { return m_vPosition; }

    void ParticlesImpulse();

    CParticlesNodeFx* m_apEmitters[2] = {nullptr, nullptr};
    IKProjectileType* m_pDebrisLauncher = nullptr;
    uint32_t m_au32ImpulseIndices[2] = {0, 0};
    float m_fElapsed = 0.0f;
    CVector3 m_vPosition;
    float m_fRadius = 0.0f;
    CKFxPoolSphere m_Sphere;
};
