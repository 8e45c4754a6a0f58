// Effector tests' rig: one kind's settings and runtime bound together, a
// hand-filled tank, a context and a seeded generator of the rig's own.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Render/qParticleTank.h"

template <class TSettings, class TRuntime>
struct qTEffectorRig
{
    explicit qTEffectorRig(unsigned int a_uCount = 1, float a_fDt = 0.1f)
    {
        m_oRuntime.SetSettings(m_oSettings);
        m_oRuntime.SetRandom(&m_oRandom);
        m_oCtx.m_oTime.m_fDelta = a_fDt;
        Fill(a_uCount);
    }
    // a_uCount fresh particles: life and life time 1, the record's defaults otherwise.
    void Fill(unsigned int a_uCount, float a_fLife = 1.0f)
    {
        m_oTank.ClearParticles();
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            unsigned int const uIndex = m_oTank.RequestParticle();
            qCParticleTankSprite& r = m_oTank.m_vSprites[uIndex];
            r = qCParticleTankSprite();
            r.m_fLife = a_fLife;
            r.m_fLifeTime = a_fLife;
        }
    }
    void Bind() { m_oRuntime.SetSettings(m_oSettings); }
    qCParticleTankSprite& P(unsigned int a_u) { return m_oTank.m_vSprites[a_u]; }
    void Run() { m_oRuntime.UpdateTank(m_oTank, m_oCtx); }
    void Age() { m_oTank.UpdateParticlePositionAndLife(m_oCtx.m_oTime); }

    TSettings m_oSettings;
    TRuntime m_oRuntime;
    qCParticleTank m_oTank;
    qIPartEffectorCtx m_oCtx;
    qCRandom m_oRandom{7u, false};
};
