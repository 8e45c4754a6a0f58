// The per-particle emission path, inline for the emitter kinds' loops: a
// particle's common draws and the loop of one update's emission. The loop
// keeps a private generator's state in a local copy for the whole series
// (nothing else draws from it meanwhile) and writes it back; the concurrent
// shared generator is stepped in place, draw by draw.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qParticleTank.h"

inline qCParticleTankSprite& qI3dParticleEmitter::_FinishParticle(qCRandom& a_rRandom,
                                                                  qCParticlesEmitter3dObject& a_roObject,
                                                                  qCVec3 const& a_vPos, qCVec3 const& a_vSpeed)
{
    qI3dParticleEmitterSetting const& rSettings = *GetEmitterSettings();
    float const fSize = a_rRandom.GetFloat(rSettings.m_oSize.m_fMin, rSettings.m_oSize.m_fMax);
    qCParticleTank& rTank = *a_roObject.m_pTank;
    qCParticleTankSprite& r = rTank.m_vSprites[rTank.RequestParticle(a_vPos, fSize / 2.0f)];
    r.m_uOrientMode = 0;
    float const fLife = a_rRandom.GetFloat(rSettings.m_oLife.m_fMin, rSettings.m_oLife.m_fMax);
    r.m_fLife = fLife;
    r.m_fLifeTime = fLife;
    r.m_v3Speed = a_vSpeed;
    r.m_cColor = rSettings.m_cInitialColor;
    r.m_v2PivotOffset = qCVec2(0.0f, 0.0f);
    r.m_fAngle = a_rRandom.GetFloat(rSettings.m_oRotAngle.m_fMin, rSettings.m_oRotAngle.m_fMax);
    r.m_fAngleSpeed = a_rRandom.GetFloat(rSettings.m_oRotSpeed.m_fMin, rSettings.m_oRotSpeed.m_fMax);
    r.m_uRandKey = static_cast<unsigned int>(a_rRandom.GetInt(32767));
    r.m_fSubImage = 0.0f;
    return r;
}

namespace qParticleEmitSeries
{
template <class TKind>
unsigned int Run(TKind& a_roKind, qCRandom& a_rRandom, qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                 float a_fPeriod, float a_fStep, float a_fDt)
{
    float t = a_rt;
    float fFactor = a_fStep;
    unsigned int uEmitted = 0;
    while (t < a_fDt && uEmitted < qI3dParticleEmitter::c_uMaxEmitsPerUpdate)
    {
        fFactor = fFactor + a_fStep < 1.0f ? fFactor + a_fStep : 1.0f;
        t += a_fPeriod;
        qI3dParticleEmitter::qSEmitLerp oLerp;
        oLerp.m_bLast = t >= a_fDt;
        oLerp.m_fFactor = fFactor;
        a_roKind._EmitWith(a_rRandom, a_roObject, oLerp);
        ++uEmitted;
    }
    a_rt = t;
    return uEmitted;
}
} // namespace qParticleEmitSeries

template <class TKind>
unsigned int qI3dParticleEmitter::_TEmitSeries(TKind& a_roKind, qCParticlesEmitter3dObject& a_roObject, float& a_rt,
                                               float a_fPeriod, float a_fStep, float a_fDt)
{
    qCRandom& rRandom = *a_roKind.m_pRandom;
    if (rRandom.m_bConcurrent)
        return qParticleEmitSeries::Run(a_roKind, rRandom, a_roObject, a_rt, a_fPeriod, a_fStep, a_fDt);
    qCRandom oLocal;
    oLocal.m_uSeed = rRandom.m_uSeed;
    unsigned int const uEmitted =
        qParticleEmitSeries::Run(a_roKind, oLocal, a_roObject, a_rt, a_fPeriod, a_fStep, a_fDt);
    rRandom.m_uSeed = oLocal.m_uSeed;
    return uEmitted;
}
