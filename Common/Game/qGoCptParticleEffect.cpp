// The particle effect component: reflection, stored form, the emitter built
// at registration and the owner's start, stop and placement.
#include "Common/Game/qGoCptParticleEffect.h"

#include <cfloat>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qSerializer.h"

// Registration builds a graph node and an emitter and fills the emitter's effect from the stored
// setting. From then on Play, Stop and placement act on the emitter, which doubles as the
// registered flag: while it is null they do nothing beyond storing the transform. Placement goes
// to the effect's own transform and not to the node, which carries the emitter and its visibility.
// Unregistration and destruction share one teardown.
qIMPLEMENT_CLASS(qCGoCptParticleEffect);

void qCGoCptParticleEffect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Particle component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetIcon(qIcons::Particle);
    // This instance only gives the offset helper an object and a member to measure between. It is
    // never registered, so its destructor finds both pointers null.
    qCGoCptParticleEffect const o;
    qTRegisterAttribute<qC3dParticleEffectSetting>(a_roMetaClass, 97598991, "m_oParticleSetting"_qs,
                                                   qLogicGoOffset(o, o.m_oParticleSetting))
        .SetLabel("Settings"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGoCptParticleEffect::UiTestEmitOneFrame, 97598992, "UiTestEmitOneFrame"_qs)
        .SetLabel("Emit one"_qs);
}

qCGoCptParticleEffect::~qCGoCptParticleEffect() { _Destroy(); }

bool qCGoCptParticleEffect::Serialize(qISerializer& s)
{
    // No loaded class info is consulted when saving, so the minor is fixed at 1 here and must rise
    // together with the one in SetVersion.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s))
        return false;
    if (uMinor == 0)
    {
        bool bDropped = false;
        float fDropped = 0.0f;
        // Both values lie between the base part and the setting. Left unread, they would be taken
        // for the start of the setting.
        if (!s.Serialize(bDropped, "") || !s.Serialize(fDropped, ""))
            return false;
    }
    return s.Serialize(static_cast<qISerializable&>(m_oParticleSetting), nullptr);
}

void qCGoCptParticleEffect::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    qCGameScene* const pScene = GetScene();
    // An emitter that already exists is kept, so a repeated registration cannot leak a second node
    // and emitter.
    if (!pScene || m_pEmitter)
        return;
    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode();
    m_pNode = pNode;
    pScene->GrabSceneGraph().GrabRootNode().AttachChild(*pNode);
    m_pEmitter = new qCParticlesEmitter3dObject();
    pNode->AttachObject(*m_pEmitter);
    m_oParticleSetting.SynchronizeRuntimePool(m_pEmitter->m_oEffect);
    // Comes after the synchronisation because the transform is passed down to the emitters which
    // that call creates from the setting.
    m_pEmitter->m_oEffect.SetTransform(m_mTransform);
    m_pEmitter->SetAllowAutoEmit(false);
    m_pEmitter->m_pGameScene = pScene;
}

void qCGoCptParticleEffect::OnGameUnregister()
{
    _Destroy();
    qCGoComponent::OnGameUnregister();
}

// Nulling both pointers makes a second call harmless, as when the destructor follows an
// unregistration, and lets a later registration build again.
void qCGoCptParticleEffect::_Destroy()
{
    if (m_pEmitter)
    {
        // The node must let go of the emitter before the delete, or it would keep a dangling
        // pointer.
        if (m_pNode)
            m_pNode->DetachObject(*m_pEmitter);
        delete m_pEmitter;
        m_pEmitter = nullptr;
    }
    if (m_pNode)
    {
        m_pNode->DetachFromParent();
        delete m_pNode;
        m_pNode = nullptr;
    }
}

void qCGoCptParticleEffect::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGoComponent::DebugDraw(a_roRenderer, a_roInfo);
    if (m_pEmitter)
        m_pEmitter->m_oEffect.DebugDraw(a_roRenderer, a_roInfo, m_pNode);
}

void qCGoCptParticleEffect::SetTransform(qCMatrix4 const& a_m)
{
    m_mTransform = a_m;
    if (m_pEmitter)
        m_pEmitter->m_oEffect.SetTransform(m_mTransform);
}

void qCGoCptParticleEffect::Play(qSTime const& a_roTime)
{
    if (!m_pEmitter)
        return;
    m_pEmitter->SetAllowAutoEmit(true);
    m_pEmitter->StartEmit(a_roTime);
}

void qCGoCptParticleEffect::Stop()
{
    if (m_pEmitter)
        m_pEmitter->SetAllowAutoEmit(false);
}

void qCGoCptParticleEffect::StopImmediate()
{
    if (!m_pEmitter)
        return;
    // With the switch left on, the emitter could refill right after the clearing.
    m_pEmitter->SetAllowAutoEmit(false);
    m_pEmitter->ClearParticles();
}

// The automatic switch is not touched, so a silent component stays silent afterwards. The effect
// remains at the given place until the next SetTransform or settings change.
void qCGoCptParticleEffect::EmitInstantAt(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation,
                                          qSTime const& a_roTime) const
{
    if (!m_pEmitter)
        return;
    qCMatrix4 m;
    m.SetOrientation(a_qRotation);
    m.SetRow(3, a_vPosition);
    m_pEmitter->m_oEffect.SetTransform(m);
    m_pEmitter->StartEmit(a_roTime);
    m_pEmitter->ManualEmit(a_roTime);
}

void qCGoCptParticleEffect::EmitInstantAt(qCVec3 const& a_vPosition, qSTime const& a_roTime) const
{
    EmitInstantAt(a_vPosition, qCQuaternion::Identity, a_roTime);
}

void qCGoCptParticleEffect::UiTestEmitOneFrame()
{
    qCGameObject const* const pOwner = GetOwnerGo();
    qCGameScene const* const pScene = GetScene();
    if (!pOwner || !pScene)
        return;
    EmitInstantAt(pOwner->GetInitialPos(), pOwner->GetInitialRot(), pScene->GetTime());
}

void qCGoCptParticleEffect::UiOnParticleSettingsChanged(qIRsSettingsGroup&)
{
    if (!m_pEmitter)
        return;
    m_oParticleSetting.SynchronizeRuntimePool(m_pEmitter->m_oEffect);
    m_pEmitter->m_oEffect.SetTransform(m_mTransform);
}

void qCGoCptParticleEffect::SetVisible(bool a_bVisible)
{
    // Visibility is held by the node alone, so a call before registration is lost.
    if (m_pNode)
        m_pNode->SetVisible(a_bVisible);
}

void qCGoCptParticleEffect::GetWorldBox(qCBox3& a_roBox) const
{
    // The box starts inverted, so growing it by a first point with x = 2 gives 2 for both minimum
    // and maximum.
    a_roBox = qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    if (m_pEmitter)
        m_pEmitter->m_oEffect.GetWorldBox(a_roBox);
}
