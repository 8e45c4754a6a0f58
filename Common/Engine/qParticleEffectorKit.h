// What the effector kinds share in their sources: the walk over a tank's
// living records in record order (a compact tank holds them in the first
// slots, otherwise dead slots are skipped; never past the slots, whatever the
// count says), the age ratio and freshness, and reflected attributes.
#pragma once

#include "Common/Kernel/qUnit.h"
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
