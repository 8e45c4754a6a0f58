// The particle bloc.
#include "Common/CinematicGame/qCineBlocParticle.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Runs a particle effect while a cinematic's play head is inside the bloc. Entering hangs a new
// emitter under the scene graph's root node and fills it from the bloc's settings; Exiting and
// UnloadData both end in _DestroyEmitter. They share m_pEmitter, where null means there is nothing
// to take down.
qIMPLEMENT_CLASS(qCCineBlocParticle);

namespace
{
// The bloc is not standard layout: offsets are measured on a sample.
unsigned long CineBlocParticleOffset(qCCineBlocParticle const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

void qCCineBlocParticle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Particle cinematic bloc"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    // Only offsets are taken from this sample, so it may die with the function.
    qCCineBlocParticle const o;
    qTRegisterAttribute<qC3dParticleEffectSetting>(a_roMetaClass, 96730643, "m_oParticleSetting"_qs,
                                                   CineBlocParticleOffset(o, &o.m_oParticleSetting));
    qTRegisterAttribute<float>(a_roMetaClass, 96732296, "m_fDuration"_qs, CineBlocParticleOffset(o, &o.m_fDuration));
}

bool qCCineBlocParticle::Serialize(qISerializer& s)
{
    // This order is the stored layout; the first step that fails skips the rest.
    return qICineBloc::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oParticleSetting), "") &&
           s.Serialize(m_fDuration, "");
}

void qCCineBlocParticle::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    // The base has already entered, so without a scene the bloc is still active, just with no
    // emitter.
    if (!pScene)
        return;
    qCParticlesEmitter3dObject* const pEmitter = new qCParticlesEmitter3dObject();
    pScene->GrabSceneGraph().GrabRootNode().AttachObject(*pEmitter);
    m_pEmitter = pEmitter;
    m_oParticleSetting.SynchronizeRuntimePool(pEmitter->m_oEffect);
}

void qCCineBlocParticle::Exiting(qSTime const& a_roTime)
{
    qICineBloc::Exiting(a_roTime);
    _DestroyEmitter();
}

void qCCineBlocParticle::UnloadData()
{
    // Unloaded while inside (its owner left the game without an exit): the
    // emitter runs on this bloc's settings, which may be deleted next.
    _DestroyEmitter();
    qICineBloc::UnloadData();
}

void qCCineBlocParticle::_DestroyEmitter()
{
    // Null after an entering without a scene or an earlier teardown, so Exiting followed by
    // UnloadData deletes once.
    if (!m_pEmitter)
        return;
    // Detached before the delete, so the node's object list keeps no pointer to freed memory.
    if (qI3dGraphNode* const pNode = m_pEmitter->GetNode())
        pNode->DetachObject(*m_pEmitter);
    delete m_pEmitter;
    m_pEmitter = nullptr;
}
