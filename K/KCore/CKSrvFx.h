// The effect service, service (1, 14), priority 100: fixed pools of effect
// objects by effect class and variant, the unique effects, and the level's
// particle and impulse emitters, fired by index. Declared in the core, which
// starts a spawn point's effect through it; the effect library defines it.
// Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"

class CParticlesNodeFx;
class IKFx;
class IKFxData;

// What the core calls of the effect service. Its own class, all pure, so
// that the core's programs need nothing of the effect library to make the
// call (the type's run-time information included).
class IKSrvFxStarter : public IKService
{
public:
    // An idle effect of the data's class and variant (the unique one for
    // unique data), given the data and the owner and started; null when
    // there is none.
    virtual IKFx* StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner) = 0;
};

class CKSrvFx : public IKSrvFxStarter
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 14;
    static constexpr unsigned c_uIdent = c_uClassType | c_uClassID << 6;
    static constexpr int32_t c_i32Priority = 100;
    // ImpulseEmitter indices below this address the particle emitters, the
    // rest the impulse emitters.
    static constexpr int32_t c_i32FirstImpulseIndex = 50;

    struct CTypePool
    {
        uint8_t m_u8Variant;
        uint8_t m_u8Count;
        IKFx** m_ppInstances;  // owned array, m_u8Count long
    };
    struct CMappingindex
    {
        uint32_t m_u32Ident;  // of the effect class every instance is
        uint8_t m_u8PoolCount;
        CTypePool* m_pPools;  // owned array
    };
    struct CImpulseEmitter
    {
        CParticlesNodeFx* m_pEmitter;
        uint8_t m_u8Fired;  // fired this frame
    };

    CKSrvFx();
    ~CKSrvFx() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSrvFxStarter::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the tables
    int InitializeService() override;
    void DestroyService() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Level pass: the pools, the emitters and the uniques. 0, keeping nothing,
    // on a short record, more than 255 pooled effects, or a reference of
    // the wrong kind (a pool instance not of its entry's class, a unique
    // that is no effect, an emitter that is no particle node).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the pooled list, everything free
    void Start() override {}
    void Restart() override { ForceFree(); }
    void Stop() override { ForceFree(); }
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;

    IKFx* StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner) override;
    // The same from the variant pools only, reserved for the owner, which
    // steers it and gives it back with UnLockFx or ReleaseFx.
    virtual IKFx* StartReservedEffect(IKFxData* a_pData, IKSerializable* a_pOwner);
    // Below 50: particle emitter a_i32Index gets an emission point; from 50:
    // impulse emitter a_i32Index - 50 fires at a_rPosition, once a frame.
    // Indices past the counts and negative ones do nothing.
    void ImpulseEmitter(int32_t a_i32Index, CVector3 const& a_rPosition, CVector3 const& a_rDirection);
    CParticlesNodeFx* GetParticlesEmitter(uint32_t a_u32Index) const;  // null past the count
    uint32_t GetNbParticlesEmitter() const { return m_u32ParticleEmitterCount; }
    CParticlesNodeFx* GetImpulseEmitter(uint32_t a_u32Index) const;  // null past the count
    uint32_t GetNbImpulseEmitter() const { return m_u32ImpulseEmitterCount; }

    uint8_t m_u8MappingCount = 0;
    CMappingindex* m_pMapping = nullptr;
    uint8_t m_u8PooledCount = 0;
    IKFx** m_ppPooled = nullptr;  // every pool's instances in table order
    uint8_t m_u8UniqueCount = 0;
    IKFx** m_ppUniques = nullptr;
    uint32_t m_u32ParticleEmitterCount = 0;
    CParticlesNodeFx** m_ppParticleEmitters = nullptr;
    uint32_t m_u32ImpulseEmitterCount = 0;
    CImpulseEmitter* m_pImpulseEmitters = nullptr;

private:
    IKFx* FindIdleInPools(IKFxData* a_pData) const;
    void ForceFree();
    void ClearFiredFlags();
    template <class TCall>
    void ForEachEffect(TCall a_Call);
};
