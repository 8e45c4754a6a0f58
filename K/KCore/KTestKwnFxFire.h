// The ".KWN" malformed-input harness's rows for the fire ball, the explosion
// and the shock wave: their data records (the shock wave's three curves
// among them) and their effect records, each effect then run a few frames
// through the effect service with the loaded options and indices.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <cstdlib>

#include "K/KCore/CKSrvFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace kwnmalformed
{
// What the records name: a leaf, two particle emitters, a debris launcher,
// a sound dictionary, vibration data, and flash data (of no kind these
// records take: what a mutated handle may name).
struct SKwnFxFire
{
    SKwnFxFire()
        : m_Table({&m_Leaf, &m_aEmitters[0], &m_aEmitters[1], &m_Launcher, &m_Sounds, &m_Vibration, &m_Flash})
    {
    }
    ~SKwnFxFire() { m_Leaf.Destroy(); }
    CSGLeaf m_Leaf;
    CParticlesNodeFx m_aEmitters[2];
    kprojectiles::CTestProjectileType m_Launcher;
    CKSoundDictionaryID m_Sounds;
    CKVibrationData m_Vibration;
    CKFlashFxData m_Flash;
    CKwnObjectTable m_Table;
};

// Data that runs each kind briefly: a fire ball at full alpha in one frame,
// an explosion with two debris, a shock wave of three curves over a second.
struct SKwnFxFireData
{
    SKwnFxFireData()
    {
        m_Ball.m_fUSpeed = 0.5f;
        m_Ball.m_fVSpeed = 2.0f;
        m_Ball.m_fXZScale = m_Ball.m_fYScale = 1.0f;
        m_Ball.m_fFadeInSpeed = m_Ball.m_fFadeOutSpeed = 10000.0f;
        m_Blast.m_fRadiusMargin = 0.5f;
        m_Blast.m_fGrowthRate = 2.0f;
        m_Blast.m_fHalfAngle = 0.5f;
        m_Blast.m_fLargestRadius = 3.0f;
        m_Blast.m_u32DebrisCount = 2;
        m_Blast.m_fDebrisSpeed = 4.0f;
        m_Blast.m_fDebrisJitter = 1.0f;
        m_Wave.m_fDuration = 1.0f;
        m_Wave.m_fUSpeed = 0.25f;
        float const afKeys[] = {0.0f, 1.0f, 0.5f, 4.0f, 1.0f, 2.0f};
        m_Wave.m_Radius.SetKeys(afKeys, 3);
        m_Wave.m_Height.SetKeys(afKeys, 2);
        m_Wave.m_Alpha.SetKeys(afKeys + 2, 1);
        m_Wave.m_u8Flags = CKShockWaveFxData::c_u8FlagHeightMultiplier;
        m_Wave.m_fLargestSphereRadius = 2.0f;
        m_Wave.m_fSphereGrowthRate = 1.0f;
    }
    CKFireBallFxData m_Ball;
    CKExplosionFxData m_Blast;
    CKShockWaveFxData m_Wave;
};

inline std::vector<Bytes> FxFireDataSeeds(CKwnWorld&)
{
    SKwnFxFire o;
    SKwnFxFireData d;
    d.m_Blast.m_pSounds = &o.m_Sounds;
    d.m_Blast.m_pVibration = &o.m_Vibration;
    IKFxData* apAll[] = {&d.m_Ball, &d.m_Blast, &d.m_Wave};
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        for (IKFxData* p : apAll)
        {
            if (p->Save(f, eSerializationLevel) != 1)
            {
                return false;
            }
        }
        return true;
    })};
}

inline int ReadFxFireData(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxFire o;
    CKFireBallFxData ball;
    CKExplosionFxData blast;
    CKShockWaveFxData wave;
    IKFxData* apAll[] = {&ball, &blast, &wave};
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKFxData* p : apAll)
            {
                if (p->Load(f, eSerializationLevel) != 1 || p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            // What the loaded curves answer over the run, and past it.
            for (float fAt : {-1.0f, 0.0f, 0.3f, 0.99f, 2.0f})
            {
                (void)wave.GetScaleRay(fAt);
                (void)wave.GetScaleHeight(fAt);
                (void)wave.GetScaleAlpha(fAt);
            }
            return 1;
        },
        &o.m_Table);
    for (IKFxData* p : apAll)
    {
        p->Destroy();
    }
    return iResult;
}

// The fire ball (node, emitter, impulse index 50, impulse mode), the
// explosion (node, two emitters, launcher, indices 50 and 51) and the shock
// wave (node).
inline std::vector<Bytes> FxFireNodeSeeds(CKwnWorld&)
{
    SKwnFxFire o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        uint32_t const u32Fifty = 50;
        uint32_t const au32Indices[2] = {50, 51};
        uint8_t const u8BallOptions = CKFireBallNodeFx::eImpulseMode;
        uint8_t const u8BlastOptions = CKExplosionNodeFx::eImpulseMode;
        return KWriteReference(f, &o.m_Leaf) && KWriteReference(f, &o.m_aEmitters[0]) &&
               f->Write(&u32Fifty, 4) == 4 && f->Write(&u8BallOptions, 1) == 1 && KWriteReference(f, &o.m_Leaf) &&
               KWriteReference(f, &o.m_aEmitters[0]) && KWriteReference(f, &o.m_aEmitters[1]) &&
               KWriteReference(f, &o.m_Launcher) && f->Write(au32Indices, 8) == 8 &&
               f->Write(&u8BlastOptions, 1) == 1 && KWriteReference(f, &o.m_Leaf);
    })};
}

inline int ReadFxFireNodes(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxFire o;
    SKwnFxFireData d;
    d.m_Wave.PostLoad(eSerializationLevel);
    CKFireBallNodeFx ball;
    CKExplosionNodeFx blast;
    CKShockWaveNodeFx wave;
    IKFx* apAll[] = {&ball, &blast, &wave};
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKFx* p : apAll)
            {
                if (p->Load(f, eSerializationLevel) != 1 || p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &o.m_Table);
    if (iResult == 1)
    {
        // A run through the service with one impulse emitter: whatever the
        // loaded indices and options, out-of-range ones fire nothing.
        CKSrvFx service;
        service.m_u32ImpulseEmitterCount = 1;
        service.m_pImpulseEmitters =
            static_cast<CKSrvFx::CImpulseEmitter*>(std::calloc(1, sizeof(CKSrvFx::CImpulseEmitter)));
        service.m_pImpulseEmitters[0].m_pEmitter = &o.m_aEmitters[1];
        IKFxData* apData[] = {&d.m_Ball, &d.m_Blast, &d.m_Wave};
        kgl::CFxClock clock{IKTime::eRunning, 0.25f, 0.25f, 0.25f};
        for (int i = 0; i < 3; ++i)
        {
            apAll[i]->SetFxData(apData[i]);
            apAll[i]->SetServiceState(IKFx::eStateReserved);
            apAll[i]->SetFxOwner(&o.m_Flash);
            apAll[i]->StartFx();
        }
        ball.SetLeaf(&o.m_Leaf, &o.m_Flash);
        ball.SetMovingDirection(CVector3(0.0f, 1.0f, 1.0f), &o.m_Flash);
        blast.LaunchExplosion(&o.m_Flash);
        wave.LaunchShockWave(&o.m_Flash);
        for (int i = 0; i < 6; ++i)
        {
            if (i == 3)
            {
                ball.StartFadeOff(&o.m_Flash);
            }
            for (IKFx* p : apAll)
            {
                p->UpdateFx(&clock);
            }
            service.Update(&clock);
        }
        for (IKFx* p : apAll)
        {
            p->StopFx();
        }
    }
    for (IKFx* p : apAll)
    {
        p->Destroy();
    }
    return iResult;
}
}  // namespace kwnmalformed
