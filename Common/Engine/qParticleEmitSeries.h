// The per-particle emission path, inline for the emitter kinds' loops: a
// particle's common draws and the loop of one update's emission. The loop
// keeps a private generator's state in a local copy for the whole series
// (nothing else draws from it meanwhile) and writes it back; the concurrent
// shared generator is stepped in place, draw by draw.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qParticleTank.h"

#include <algorithm>
#include <cstdint>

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
// A private generator's state held in a register for a whole series:
// qCRandom's plain step and outputs, one step per draw, without its
// concurrent branch and without the state going through memory each draw.
struct qSLocalRandom
{
    uint32_t m_uState;

    uint32_t Next15()
    {
        m_uState = m_uState * 214013u + 2531011u;
        return (m_uState >> 16) & 0x7FFFu;
    }
    // qCRandom::GetFloat(min, max) with the span max - min worked out once.
    float From(float a_fMin, float a_fSpan) { return a_fMin + float(Next15()) * qCRandom::c_fUnitScale * a_fSpan; }
};

// _FinishParticle for a whole series: the settings' ranges read once, the
// tank's living count, free slots and box held in locals, each record
// written in one pass. Close puts the count and the box back into the tank.
class qCSeriesTail
{
public:
    qCSeriesTail(qI3dParticleEmitterSetting const& a_roSettings, qCParticleTank& a_roTank)
        : m_rTank(a_roTank), m_cColor(a_roSettings.m_cInitialColor),
          m_fSizeMin(a_roSettings.m_oSize.m_fMin), m_fSizeSpan(a_roSettings.m_oSize.m_fMax - a_roSettings.m_oSize.m_fMin),
          m_fLifeMin(a_roSettings.m_oLife.m_fMin), m_fLifeSpan(a_roSettings.m_oLife.m_fMax - a_roSettings.m_oLife.m_fMin),
          m_fAngleMin(a_roSettings.m_oRotAngle.m_fMin),
          m_fAngleSpan(a_roSettings.m_oRotAngle.m_fMax - a_roSettings.m_oRotAngle.m_fMin),
          m_fSpinMin(a_roSettings.m_oRotSpeed.m_fMin),
          m_fSpinSpan(a_roSettings.m_oRotSpeed.m_fMax - a_roSettings.m_oRotSpeed.m_fMin),
          m_vMin(a_roTank.m_oBox.m_v3Min), m_vMax(a_roTank.m_oBox.m_v3Max)
    {
        _Reload();
    }

    // The draws after position and speed, in _FinishParticle's order: size,
    // life, angle, angle speed, rand key.
    void Finish(qSLocalRandom& a_rRandom, qCVec3 const& a_vPos, qCVec3 const& a_vSpeed)
    {
        float const fHalf = a_rRandom.From(m_fSizeMin, m_fSizeSpan) / 2.0f;
        float const fLife = a_rRandom.From(m_fLifeMin, m_fLifeSpan);
        float const fAngle = a_rRandom.From(m_fAngleMin, m_fAngleSpan);
        float const fSpin = a_rRandom.From(m_fSpinMin, m_fSpinSpan);
        unsigned int const uKey = a_rRandom.Next15();
        // The tank's own request only when it has to grow or look for a hole.
        if (m_uFree == 0)
            _Request();
        else
        {
            --m_uFree;
            m_rTank._StampSerial(m_uLiving);
            m_pNext = m_pSlots + m_uLiving++;
        }
        qCParticleTankSprite& r = *m_pNext;
        r.m_uOrientMode = 0;
        r.m_v3Pos = a_vPos;
        r.m_v3Speed = a_vSpeed;
        r.m_cColor = m_cColor;
        r.m_v2HalfSize = qCVec2(fHalf, fHalf);
        r.m_v2PivotOffset = qCVec2(0.0f, 0.0f);
        r.m_fLife = fLife;
        r.m_fLifeTime = fLife;
        r.m_fAngle = fAngle;
        r.m_fAngleSpeed = fSpin;
        r.m_fSubImage = 0.0f;
        r.m_uRandKey = uKey;
        // The tank's box growth, in its order: the low corner, then the high one.
        qCVec3 const vLow(a_vPos.m_fX - fHalf, a_vPos.m_fY - fHalf, a_vPos.m_fZ - fHalf);
        qCVec3 const vHigh(a_vPos.m_fX + fHalf, a_vPos.m_fY + fHalf, a_vPos.m_fZ + fHalf);
        _Grow(vLow);
        _Grow(vHigh);
    }

    void Close()
    {
        m_rTank.m_uLivingCount = m_uLiving;
        m_rTank.m_oBox.m_v3Min = m_vMin;
        m_rTank.m_oBox.m_v3Max = m_vMax;
    }

private:
    void _Reload()
    {
        m_uLiving = m_rTank.m_uLivingCount;
        m_pSlots = m_rTank.m_vSprites.m_ptData;
        unsigned int const uSlots = m_rTank.m_vSprites.m_uLength;
        m_uFree = m_rTank.m_iCompact != 0 && m_uLiving < uSlots ? uSlots - m_uLiving : 0;
    }
    // Growth or a hole search: the tank's own request (it may move the slots).
    void _Request()
    {
        m_rTank.m_uLivingCount = m_uLiving;
        unsigned int const uIndex = m_rTank.RequestParticle();
        _Reload();
        m_pNext = m_pSlots + uIndex;
    }
    void _Grow(qCVec3 const& a_v)
    {
        m_vMin = qCVec3(std::min(m_vMin.m_fX, a_v.m_fX), std::min(m_vMin.m_fY, a_v.m_fY), std::min(m_vMin.m_fZ, a_v.m_fZ));
        m_vMax = qCVec3(std::max(m_vMax.m_fX, a_v.m_fX), std::max(m_vMax.m_fY, a_v.m_fY), std::max(m_vMax.m_fZ, a_v.m_fZ));
    }

    qCParticleTank& m_rTank;
    qCColor const m_cColor;
    float const m_fSizeMin, m_fSizeSpan, m_fLifeMin, m_fLifeSpan, m_fAngleMin, m_fAngleSpan, m_fSpinMin, m_fSpinSpan;
    qCVec3 m_vMin, m_vMax;
    qCParticleTankSprite* m_pSlots = nullptr;
    qCParticleTankSprite* m_pNext = nullptr;
    unsigned int m_uLiving = 0;
    unsigned int m_uFree = 0;
};

// One series with a private generator: a_fnPlace(random, factor, pos, speed)
// makes a kind's position and speed, the tail the rest. The generator's state,
// the tail and whatever a_fnPlace holds by value stay in locals that the
// records' stores cannot alias.
template <class TPlace>
[[gnu::always_inline]] inline unsigned int RunLocal(TPlace a_fnPlace, qI3dParticleEmitterSetting const& a_roSettings,
                                                    qCParticleTank& a_roTank, uint32_t& a_ruState, float& a_rt,
                                                    float a_fPeriod, float a_fStep, float a_fDt)
{
    qSLocalRandom oRandom{a_ruState};
    qCSeriesTail oTail(a_roSettings, a_roTank);
    float t = a_rt;
    float fFactor = a_fStep;
    unsigned int uEmitted = 0;
    while (t < a_fDt && uEmitted < qI3dParticleEmitter::c_uMaxEmitsPerUpdate)
    {
        fFactor = fFactor + a_fStep < 1.0f ? fFactor + a_fStep : 1.0f;
        t += a_fPeriod;
        qCVec3 vPos, vSpeed;
        a_fnPlace(oRandom, fFactor, vPos, vSpeed);
        oTail.Finish(oRandom, vPos, vSpeed);
        ++uEmitted;
    }
    oTail.Close();
    a_ruState = oRandom.m_uState;
    a_rt = t;
    return uEmitted;
}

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
