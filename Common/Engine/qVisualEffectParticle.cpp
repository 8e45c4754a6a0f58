// The particle visual effect: its setting's stored form and the runtime that
// drives its embedded emitter object.
#include "Common/Engine/qVisualEffectParticle.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"

qIMPLEMENT_CLASS(qCVisualEffectParticleSetting);
qIMPLEMENT_CLASS(qCVisualEffectParticle);

// Registers the embedded particle setting as an attribute, located by its byte offset within the
// object.
void qCVisualEffectParticleSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("VFX Particle"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Offsets taken on an object: the class is not standard-layout.
    qCVisualEffectParticleSetting const o;
    qTRegisterAttribute<qC3dParticleEffectSetting>(
        a_roMetaClass, 0, "m_oEffectSetting"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_oEffectSetting) - reinterpret_cast<char const*>(&o)));
}

// The inherited part, with the name, is stored before the embedded particle setting; swapping the
// two would misread existing data.
bool qCVisualEffectParticleSetting::Serialize(qISerializer& s)
{
    return qIVisualEffectSetting::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oEffectSetting), "");
}

// Links the setting to the runtime class that plays it.
qIMetaClass* qCVisualEffectParticleSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCVisualEffectParticle>::MetaClass();
}

void qCVisualEffectParticle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Visual effect particle"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

// The emitter is a member and is destroyed right after this body, so a node still holding it must
// let go first. An emitter without a node needs nothing.
qCVisualEffectParticle::~qCVisualEffectParticle()
{
    if (qI3dGraphNode* const pNode = m_oEmitter.GetNode())
        pNode->DetachObject(m_oEmitter);
}

// Brings the emitter's effect pool in line with the embedded setting; without settings the pool
// stays as it is.
void qCVisualEffectParticle::OnSettingsChanged()
{
    if (qCVisualEffectParticleSetting const* const p = GetParticleSettings())
        p->m_oEffectSetting.SynchronizeRuntimePool(m_oEmitter.m_oEffect);
}

void qCVisualEffectParticle::Attach(qI3dGraphNode& a_roNode) { a_roNode.AttachObject(m_oEmitter); }

// Asks the emitter for its node instead of keeping a second pointer that could disagree with it.
// Does nothing when there is none.
void qCVisualEffectParticle::Detach()
{
    if (qI3dGraphNode* const pNode = m_oEmitter.GetNode())
        pNode->DetachObject(m_oEmitter);
}

void qCVisualEffectParticle::Start(qSTime const& a_roTime)
{
    m_oEmitter.SetAllowAutoEmit(true);
    m_oEmitter.StartEmit(a_roTime);
}

void qCVisualEffectParticle::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
{
    // The node is passed as a pointer and is null while the emitter is unattached.
    m_oEmitter.m_oEffect.DebugDraw(a_r, a_o, m_oEmitter.GetNode());
}

// Visits this runtime first, then those inside the emitter's effect; a false from the first visit
// skips the second. The base call is qualified because a plain one would call this override again
// without end.
bool qCVisualEffectParticle::TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser)
{
    return qIVisualEffect::TraverseRuntimes(a_roTraverser) && m_oEmitter.m_oEffect.TraverseRuntimes(a_roTraverser);
}
