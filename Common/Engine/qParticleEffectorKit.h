// What the effector kinds share in their sources: the walk over a tank's
// living records in record order (a compact tank holds them in the first
// slots, otherwise dead slots are skipped; never past the slots, whatever the
// count says), the age ratio and freshness, and reflected attributes.
#pragma once

#include "Common/Kernel/qUnit.h"
#include "Common/Math/qRamp.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qParticleTank.h"

template <class F>
inline void qTForEachLivingParticle(qCParticleTank& a_roTank, F&& a_fn)
{
    unsigned int const uSlots = a_roTank.m_vSprites.GetLength();
    unsigned int const uLiving = a_roTank.m_uLivingCount < uSlots ? a_roTank.m_uLivingCount : uSlots;
    if (uLiving == 0)
        return;
    qCParticleTankSprite* const p = &a_roTank.m_vSprites[0];
    if (a_roTank.m_iCompact != 0)
    {
        for (unsigned int u = 0; u < uLiving; ++u)
            a_fn(p[u]);
        return;
    }
    unsigned int uSeen = 0;
    for (unsigned int u = 0; u < uSlots && uSeen < uLiving; ++u)
        if (p[u].m_fLife > 0.0f)
        {
            ++uSeen;
            a_fn(p[u]);
        }
}

// A particle emitted in this update: the tank has not aged it yet.
inline bool qIsFreshParticle(qCParticleTankSprite const& a_r) { return a_r.m_fLife == a_r.m_fLifeTime; }

// 0 at emission, towards 1 at death.
inline float qParticleAgeRatio(qCParticleTankSprite const& a_r) { return 1.0f - a_r.m_fLife / a_r.m_fLifeTime; }

namespace qParticleEffectorKit
{
// The ramps' own blend, written out so that the two-key loop below gives
// the same bits as the ramp's evaluator.
inline float RampMix(float a_fA, float a_fB, float a_fS) { return (1.0f - a_fS) * a_fA + a_fS * a_fB; }
inline qCColor RampMix(qCColor const& a_a, qCColor const& a_b, float a_fS)
{
    return qCColor(RampMix(a_a.m_fR, a_b.m_fR, a_fS), RampMix(a_a.m_fG, a_b.m_fG, a_fS),
                   RampMix(a_a.m_fB, a_b.m_fB, a_fS), RampMix(a_a.m_fA, a_b.m_fA, a_fS));
}

// a_fn(particle, the ramp's value at a_fnAge(particle)) for every living
// particle. The common ramp of two keys covering its range is evaluated in
// the loop, not through the ramp's stored evaluator: the same values, with
// no call per particle.
template <class T, class FAge, class F>
inline void ForEachRampValue(qCParticleTank& a_roTank, qCTRamp<T> const& a_roRamp, FAge&& a_fnAge, F&& a_fn)
{
    if (a_roRamp.GetEvaluator() == &qCTRamp<T>::_Eval2Covered)
    {
        float const fKey0 = a_roRamp.GetData()[0].m_Key;
        float const fRange = a_roRamp.GetData()[1].m_Key - fKey0;
        T const t0 = a_roRamp.GetData()[0].m_Value;
        T const t1 = a_roRamp.GetData()[1].m_Value;
        // Captured by value: the particle's stores cannot alias them, so they stay in registers.
        qTForEachLivingParticle(a_roTank, [=](qCParticleTankSprite& r) {
            a_fn(r, RampMix(t0, t1, (a_fnAge(r) - fKey0) / fRange));
        });
        return;
    }
    qTForEachLivingParticle(a_roTank, [&, a_fnAge](qCParticleTankSprite& r) { a_fn(r, a_roRamp.EvalAt(a_fnAge(r))); });
}

// A member published under its own name; a null label leaves none. The
// offset is taken on an object: the settings classes are not standard-layout.
template <class C, class T>
qCTMetaAttribute<T>& AddAttribute(qCMetaClass& a_roMetaClass, char const* a_szName, T C::*a_pMember,
                                  char const* a_szLabel = nullptr, qCUnit const* a_pUnit = nullptr)
{
    C const o;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&(o.*a_pMember))
                                                             - reinterpret_cast<char const*>(&o));
    qCTMetaAttribute<T>& ro = qTRegisterAttribute<T>(a_roMetaClass, 0, qCTStr<char>(a_szName, true, true), uOffset);
    if (a_szLabel != nullptr)
        ro.SetLabel(qCTStr<char>(a_szLabel, true, true));
    if (a_pUnit != nullptr)
        ro.SetUnit(*a_pUnit);
    return ro;
}
} // namespace qParticleEffectorKit
