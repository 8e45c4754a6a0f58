// Test help for the particle components: a game object that carries one of
// each, named "P" and "E", and places neither.
#pragma once

#include "Common/Game/qGoCptParticle.h"
#include "Common/Game/qGoCptParticleEffect.h"
#include "Common/Game/qPositionedGo.h"

// Carries both particle components, placed by nobody.
class qCParticleCptTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCParticleCptTestGo, qCPosRotGo, 921680001)
    static void StaticConstructor(qCMetaClass&) {}

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticleCptTestGo()
    {
        AddExistingComponent(m_oParticle, "P"_qs);
        AddExistingComponent(m_oEffect, "E"_qs);
    }
    ~qCParticleCptTestGo() override
    {
        RemoveComponent(m_oEffect);
        RemoveComponent(m_oParticle);
    }
    qCGoCptParticle m_oParticle;
    qCGoCptParticleEffect m_oEffect;
};

qIMPLEMENT_CLASS(qCParticleCptTestGo);
