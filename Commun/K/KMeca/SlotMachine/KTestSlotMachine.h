// Test helpers of the slot machine: the writers of its level record and of
// its data component's. Tests, the ".KWN" harness and the sample content.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kslot
{
// A particle node that counts its bursts and keeps their points, with no
// entity made (the test's sound host is the mirror-entity host).
class CBurstCounter : public CParticlesNodeFx
{
public:
    void CreateEntity(CVector3 const&, CVector3 const&) override {}
    void AskEntityImpulse() override { ++m_iBursts; }
    int m_iBursts = 0;
};

struct SSlotMachineData
{
    // leaf, sounds, wheel, extra, spitter, animations, lock hot spot, meca
    // component, machine component, lock marker
    IKSerializable* m_apRefs[10] = {};
    uint32_t m_u32Price = 10;
    float m_fObstacleHalfSize = 0.5f;
    float m_fDeceleration = 400.0f;
    float m_fLaunchSpeed = 1200.0f;
    float m_fAngle = 30.0f;  // set back to 0 when the sector becomes valid
    uint32_t m_au32Weights[3] = {1, 1, 1};
    uint32_t m_u32Shields = 1;
    uint32_t m_u32Helmets = 23;
    uint32_t m_u32Health = 2;
    uint32_t m_u32Multipliers = 7;
    CVector3 m_vSpitSpeed{0.0f, 4.0f, 2.0f};
    uint32_t m_u32Unused = 0xABCD;
    uint32_t m_u32FreeGameOdds = 4;
};

// The machine's own fields, after the hook basics its record starts with.
inline bool WriteSlotMachineFields(IKFile* a_pFile, SSlotMachineData const& a_D)
{
    using kmeca::PutValue;
    bool bOk = true;
    for (int i = 1; i < 7; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, a_D.m_apRefs[i]);
    }
    bOk = bOk && PutValue(a_pFile, a_D.m_u32Price) && PutValue(a_pFile, a_D.m_fObstacleHalfSize) &&
          PutValue(a_pFile, a_D.m_fDeceleration) && PutValue(a_pFile, a_D.m_fLaunchSpeed) &&
          PutValue(a_pFile, a_D.m_fAngle);
    for (uint32_t u : a_D.m_au32Weights)
    {
        bOk = bOk && PutValue(a_pFile, u);
    }
    bOk = bOk && PutValue(a_pFile, a_D.m_u32Shields) && PutValue(a_pFile, a_D.m_u32Helmets) &&
          PutValue(a_pFile, a_D.m_u32Health) && PutValue(a_pFile, a_D.m_u32Multipliers) &&
          PutValue(a_pFile, a_D.m_vSpitSpeed.x) && PutValue(a_pFile, a_D.m_vSpitSpeed.y) &&
          PutValue(a_pFile, a_D.m_vSpitSpeed.z);
    for (int i = 7; i < 10; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, a_D.m_apRefs[i]);
    }
    return bOk && PutValue(a_pFile, a_D.m_u32Unused) && PutValue(a_pFile, a_D.m_u32FreeGameOdds);
}

inline bool WriteSlotMachine(IKFile* a_pFile, SSlotMachineData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_apRefs[0]) && WriteSlotMachineFields(a_pFile, a_D);
}

struct SSMCpntData
{
    IKSerializable* m_apFx[3] = {};  // lose, gain 2, gain 1
    float m_fFxOffsetY = 1.0f;
    float m_fFxOffsetZ = 0.5f;
    float m_fUseDistance = 2.0f;
    float m_fFrontThreshold = 0.5f;
    uint32_t m_u32ContextAction = 9;
    float m_fLockDistance = 6.0f;
    float m_fLockAngle = 90.0f;
};

inline bool WriteSMCpnt(IKFile* a_pFile, SSMCpntData const& a_D)
{
    using kmeca::PutValue;
    return KWriteReference(a_pFile, a_D.m_apFx[0]) && KWriteReference(a_pFile, a_D.m_apFx[1]) &&
           KWriteReference(a_pFile, a_D.m_apFx[2]) && PutValue(a_pFile, a_D.m_fFxOffsetY) &&
           PutValue(a_pFile, a_D.m_fFxOffsetZ) && PutValue(a_pFile, a_D.m_fUseDistance) &&
           PutValue(a_pFile, a_D.m_fFrontThreshold) && PutValue(a_pFile, a_D.m_u32ContextAction) &&
           PutValue(a_pFile, a_D.m_fLockDistance) && PutValue(a_pFile, a_D.m_fLockAngle);
}
}  // namespace kslot
