// The sound visual effect: its setting's stored form and registration, and
// the runtime's plays through its own instance.
#include "Common/Game/qVisualEffectSound.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"

// The setting stores a sound description and names the runtime class; the runtime plays that
// description through m_oInstance. Start and SetTransform do nothing until both a node and a scene
// are set, in either order. SetTransform leaves the world position in the instance and a 3D Start
// reads it back from there, so the transform has to come first for the sound to begin in the right
// place.
qIMPLEMENT_CLASS(qCVisualEffectSoundSetting);
qIMPLEMENT_CLASS(qCVisualEffectSound);

void qCVisualEffectSoundSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("VFX Sound"_qs);
    a_roMetaClass.SetIcon(qIcons::Sound);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Offsets taken on an object: the class is not standard-layout.
    qCVisualEffectSoundSetting const o;
    qTRegisterAttribute<qCSoundDesc>(
        a_roMetaClass, 0, "m_oSoundDesc"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_oSoundDesc) - reinterpret_cast<char const*>(&o)));
}

bool qCVisualEffectSoundSetting::Serialize(qISerializer& s)
{
    if (!(qIVisualEffectSetting::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oSoundDesc), "")))
        return false;
    // Saving and gathering leave the description unregistered, and a failed read has already
    // returned. The destructor unregisters it.
    if (!s.IsSaving() && !s.IsGatheringObjects())
        m_oSoundDesc.GameRegister();
    return true;
}

qIMetaClass* qCVisualEffectSoundSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCVisualEffectSound>::MetaClass();
}

void qCVisualEffectSound::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Visual effect sound"_qs);
    a_roMetaClass.SetIcon(qIcons::Sound);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

void qCVisualEffectSound::Detach()
{
    // Without a node there is nothing to stop, so a repeated detach has no effect.
    if (!m_pAttachedNode)
        return;
    m_oInstance.Stop();
    m_pAttachedNode = nullptr;
}

void qCVisualEffectSound::Start(qSTime const&)
{
    qCVisualEffectSoundSetting const* const pSettings = GetSoundSettings();
    if (!m_pAttachedNode || !m_pContextScene || !pSettings)
        return;
    // The play is timed by the scene's clock; the time passed in is ignored.
    float const fTime = m_pContextScene->GetTime().m_fTime;
    qCSoundDesc const& roDesc = pSettings->m_oSoundDesc;
    if (roDesc.Get2d())
        roDesc.Play2d(fTime, 0, &m_oInstance);
    else
    {
        qCVec3 const vPosition = m_oInstance.m_vPosition;   // the play re-initialises the instance
        roDesc.Play3d(vPosition, fTime, 0, &m_oInstance);
    }
}

void qCVisualEffectSound::SetTransform(qCMatrix4 const& a_m)
{
    qCVisualEffectSoundSetting const* const pSettings = GetSoundSettings();
    if (!m_pAttachedNode || !m_pContextScene || !pSettings || pSettings->m_oSoundDesc.Get2d())
        return;
    // With the node at (0, 5, 0), a translation of (1, 0, 0) gives (1, 5, 0). The node's matrix is
    // read at this moment, so a later move of the node needs another call.
    m_oInstance.UpdatePos(m_pAttachedNode->GetWorldTransform().TransformPoint(a_m.GetTranslation()));
}

void qCVisualEffectSound::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const&) const
{
    qCImDrawOpt const oOptions(qColors::LightBlue);
    a_r.DrawSphereCircle(m_oInstance.m_vPosition, m_oInstance.m_fMinDistance, oOptions);
    a_r.DrawSphereCircle(m_oInstance.m_vPosition, m_oInstance.m_fMaxDistance, oOptions);
}
