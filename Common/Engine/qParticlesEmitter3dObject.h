// The scene object that makes a particle effect live in a scene: it owns the
// effect runtime and, through the holder, the tank the effect fills.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Render/qPartHolder3dObject.h"

class qCGameScene;

class qCParticlesEmitter3dObject : public qCPartHolder3dObject
{
    qDECLARE_CLASS(qCParticlesEmitter3dObject, qCPartHolder3dObject, 94473903)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticlesEmitter3dObject();           // margin 0.5 until attached, compact tank
    ~qCParticlesEmitter3dObject() override = default;

    qC3dParticleEffect m_oEffect;
    qCParticleTankSprite const* m_pParentParticle = nullptr;
    qCGameScene* m_pGameScene = nullptr;
    bool m_bLocalSpace = false;             // taken from the effect settings at each start
    bool m_bAllowAutoEmit = false;
    bool m_bUpdatePending = false;
    bool m_bUpdateRegistered = false;
    bool m_bRegisteredParallel = false;
    unsigned int m_uLastSeenFrame = 0;
};
