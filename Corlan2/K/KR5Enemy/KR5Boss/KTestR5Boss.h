// Writers of the boss's own records (the engine saves none of them), on top
// of the arena's. Tests and the malformed-input harness only.
#pragma once

#include <cmath>
#include <cstring>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace kr5boss
{
// A boss whose leader stands where the test puts it; without one it answers
// false and the zero vector.
class CLedBoss : public CKHkR5Boss
{
public:
    bool GetLeaderPosition(CVector3& a_rv) const override
    {
        a_rv = m_bLeader ? m_vLeader : CVector3();
        return m_bLeader;
    }
    CVector3 m_vLeader;
    bool m_bLeader = true;
};

// A led boss that never leaves Static: what it asks for shows, nothing it
// would do about it runs.
class CStandingBoss : public CLedBoss
{
public:
    uint8_t UpdateStateStatic(IKTime*, EEvent, uint8_t) override { return eStatic; }
};

// Counts the switches of its emitter that reach the bridge.
class CCountingParticles : public CParticlesNodeFx
{
public:
    SKMirrorEntitySettings const* GetMirrorEntitySettings() override
    {
        ++m_uSwitches;
        return nullptr;
    }
    unsigned m_uSwitches = 0;
};

// Textures as a 16-bit length and that many name bytes, none made.
class CTextureNameReader : public CKTestLoadingInterface
{
public:
    unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override
    {
        a_pTexture = nullptr;
        char szName[33];
        return unsigned(a_pFile->ReadString(szName, sizeof szName));
    }
};

// The ground patch's record: node, geometry, texture (by the saving
// interface), colour, length, width, lifetime and fade.
inline bool WriteGroundPatch(IKFile* a_pFile, CKR5BossGroundPatch const& a_P)
{
    IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
    float const afValues[4] = {a_P.m_fLength, a_P.m_fWidth, a_P.m_fLifetime, a_P.m_fFadeDuration};
    return KWriteReference(a_pFile, a_P.m_pNode) && KWriteReference(a_pFile, a_P.m_pGeometry) && pSaving &&
           pSaving->WriteTexture(a_pFile, a_P.m_pTexture) != 0 && a_pFile->Write(&a_P.m_u32Colour, 4) == 4 &&
           a_pFile->Write(afValues, sizeof afValues) == sizeof afValues;
}

// A running clock whose game slot steps by a fixed delta.
class CFrameTime : public IKTime
{
public:
    explicit CFrameTime(float a_fDt)
    {
        m_i32State = eRunning;
        m_afDeltas[eGame] = a_fDt;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Update() override {}
};

// The scene graph's pass for a boss node without parent or skeleton: its
// world matrix and the animation clock the boss drove this frame.
inline void ScenePass(CAnimatedNode& a_rNode)
{
    a_rNode.UpdateSceneGraph(true);
    float const fDuration = a_rNode.GetCurrentAnimDuration();
    a_rNode.m_fAnimTime = a_rNode.m_fTime > fDuration && fDuration > 0.0f
                              ? a_rNode.m_fTime - std::trunc(a_rNode.m_fTime / fDuration) * fDuration
                              : a_rNode.m_fTime;
    a_rNode.m_pCurrentAnimation = a_rNode.m_pNextAnimation;
}

// The 102-byte sequence record in file order (the reserved words as given).
inline std::vector<uint8_t> SequenceRecord(CKR5BossSequence const& a_S, uint32_t a_u32Reserved = 0)
{
    std::vector<uint8_t> bytes;
    auto Put = [&bytes](auto a_Value) {
        uint8_t au8[sizeof a_Value];
        std::memcpy(au8, &a_Value, sizeof a_Value);
        bytes.insert(bytes.end(), au8, au8 + sizeof a_Value);
    };
    Put(a_S.m_u32Flags);
    Put(a_S.m_fLyingTime);
    Put(a_S.m_fRidingTime);
    Put(a_S.m_fAttackWait);
    for (float f : {a_S.m_fPunchAimSpeed, a_S.m_fDoublePunchAimSpeed, a_S.m_fJumpAirTime, a_S.m_fProjectileWait,
                    a_S.m_fFireBallChargeTime, a_S.m_fFireBallShotInterval, a_S.m_fFireBallAimSpeed})
    {
        Put(f);
    }
    Put(a_S.m_u32FireBallShotCount);
    for (float f : {a_S.m_fFireBallProjectileValue, a_S.m_fChainTurnSpeed, a_S.m_fChainHalfSpan,
                    a_S.m_fChainSweepSpeed, a_S.m_fChainShotInterval, a_S.m_fChainProjectileValue})
    {
        Put(f);
    }
    Put(a_u32Reserved);
    Put(a_S.m_u32ChargeLength);
    Put(a_S.m_fChargeStartSpeed);
    Put(a_S.m_fChargeMaxSpeed);
    Put(a_S.m_fChargeAcceleration);
    Put(a_u32Reserved);
    bytes.insert(bytes.end(), a_S.m_au8Weights, a_S.m_au8Weights + 6);
    return bytes;
}

inline bool WriteSequence(IKFile* a_pFile, CKR5BossSequence const& a_S)
{
    std::vector<uint8_t> const bytes = SequenceRecord(a_S);
    return a_pFile->Write(bytes.data(), unsigned(bytes.size())) == bytes.size();
}

// Shock-wave curves are written only with a key: one each.
inline void GiveShockWaveKeys(CKHkR5Boss& a_B)
{
    float const afKey[] = {0.0f, 1.0f};
    for (CKShockWaveFxData& wave : a_B.m_aShockWaves)
    {
        wave.m_Radius.SetKeys(afKey, 1);
        wave.m_Height.SetKeys(afKey, 1);
        wave.m_Alpha.SetKeys(afKey, 1);
    }
}

// The boss record after the hook's basics, from the fields of a_B (the
// trigger starters written empty, the effect data by their own Save). The
// basics name a_pLeaf as the scene leaf, a_i32Sector and the life flags: a
// level's boss lives in its arena's sector, a test's in none.
inline bool WriteBoss(IKFile* a_pFile, CKHkR5Boss& a_B, IKSerializable* a_pLeaf = nullptr, int32_t a_i32Sector = 0,
                      uint32_t a_u32LifeFlags = 0)
{
    auto Put = [a_pFile](auto const& a_Value) { return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value; };
    auto Refs = [a_pFile](auto const& a_apRun) {
        bool bOk = true;
        for (auto* p : a_apRun)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        return bOk;
    };
    auto Saves = [a_pFile](auto& a_aData) {
        bool bOk = true;
        for (auto& d : a_aData)
        {
            bOk = bOk && d.Save(a_pFile, eSerializationLevel);
        }
        return bOk;
    };
    auto Ref = [a_pFile](IKSerializable* p) { return KWriteReference(a_pFile, p); };
    bool bOk = khero::WriteHookBasics(a_pFile, a_pLeaf, nullptr, a_i32Sector, nullptr, a_u32LifeFlags);
    bOk = bOk && Ref(a_B.m_pSounds) && Ref(a_B.m_pAnims) && Refs(a_B.m_apRiderAnims) && Ref(a_B.m_pWeakPointAnims) &&
          Ref(a_B.m_pLeverAnims) && Refs(a_B.m_apSpecialVolumes) && Refs(a_B.m_apBodyVolumes) &&
          Refs(a_B.m_apHotSpots) && Refs(a_B.m_apCollisionMeshes) && Ref(a_B.m_pBossNode) &&
          Ref(a_B.m_pWeakPointNode) && Ref(a_B.m_pTrailNode) && Ref(a_B.m_pLeverNode) &&
          Ref(a_B.m_pLeverEffectNode) && Ref(a_B.m_pHitPointEffectNode) && Ref(a_B.m_pRayNode) &&
          Ref(a_B.m_pGrid) && Refs(a_B.m_apProjectileTypes) && Ref(a_B.m_pShadow) && Refs(a_B.m_apParticles) &&
          Refs(a_B.m_apGlowNodes) && Refs(a_B.m_apCameras) && Put(a_B.m_afCameraDistances);
    for (int i = 0; i < 8; ++i)
    {
        bOk = bOk && Put(uint32_t(0));
    }
    bOk = bOk && Put(a_B.m_vInitialPosition.x) && Put(a_B.m_vInitialPosition.y) && Put(a_B.m_vInitialPosition.z) &&
          Put(a_B.m_fWalkSpeed) && Put(a_B.m_fUsableDistance) && Put(a_B.m_fMountHeight) &&
          Put(a_B.m_fMountDuration) && Put(a_B.m_HeroImpulse) && Put(a_B.m_afTimings) &&
          Put(a_B.m_afVibrationDurations) && Put(a_B.m_au8VibrationIntensities) && Put(a_B.m_fVibrationDistance) &&
          Put(a_B.m_afAttackRanges) && Put(a_B.m_fFootstepPitch) && Put(a_B.m_fFootstepSpread) &&
          Put(a_B.m_u8Damage) && Put(a_B.m_u8InitialLifePoints) && Put(a_B.m_u8SequenceCount);
    for (uint8_t i = 0; bOk && i < a_B.m_u8SequenceCount; ++i)
    {
        bOk = Ref(a_B.m_ppSequences ? a_B.m_ppSequences[i] : nullptr);
    }
    return bOk && Saves(a_B.m_aShockWaves) && Put(a_B.m_afJumpOverHeights) && Put(a_B.m_fShockWaveHeight) &&
           Saves(a_B.m_aQuakes) && a_B.m_ChargeEffect.Save(a_pFile, eSerializationLevel) &&
           Saves(a_B.m_aExplosions) && a_B.m_Flash.Save(a_pFile, eSerializationLevel) && Saves(a_B.m_aArcs) &&
           Put(a_B.m_afArcIntervals) && Put(a_B.m_fArcDuration) &&
           a_B.m_PowerBall.Save(a_pFile, eSerializationLevel) && Put(a_B.m_afQuakeAmplitudes) &&
           Put(a_B.m_fQuakeDistance) && Put(a_B.m_fWoundTime) && Put(a_B.m_fFootDownDistance) &&
           Put(a_B.m_fFootUpDistance) && Put(a_B.m_afTrailFade) && Put(a_B.m_u8TrailAlpha) &&
           Put(a_B.m_afLeverEffectFade) && Put(a_B.m_u8LeverEffectAlpha) && Put(a_B.m_afHitPointEffectFade) &&
           Put(a_B.m_u8HitPointEffectAlpha) && Put(a_B.m_afRayFade) && Put(a_B.m_u8RayAlpha) &&
           Put(a_B.m_fDodgeScale) && Put(a_B.m_fDodgeTime) && Put(a_B.m_u32ActionId);
}
}  // namespace kr5boss
