// The sound-event visual effect and the code-driven sample object.
#include "Common/SoundLibGame/qSoundLibEventVfx.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

#include <cmath>

qIMPLEMENT_CLASS(qCSoundLibEventVisualEffectSetting);
qIMPLEMENT_CLASS(qCSoundLibEventVisualEffect);
qIMPLEMENT_CLASS(qCSampleSoundLibCodeDrivenEventGo);

qCSoundLibCodeDrivenEventParameter const c_aSampleCodeDrivenEventParams[2] = {{"Foo", {}, 0}, {"Bar", {}, 0}};

// ---- Effect setting ----

void qCSoundLibEventVisualEffectSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib event VFX"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
}

qCSoundLibEventVisualEffectSetting::~qCSoundLibEventVisualEffectSetting()
{
    if (m_oEvent.m_bInitialized)
        m_oEvent.Terminate();
}

bool qCSoundLibEventVisualEffectSetting::Serialize(qISerializer& s)
{
    if (!qIVisualEffectSetting::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oEvent), ""))
        return false;
    if (!s.IsSaving() && !s.IsGatheringObjects())
        m_oEvent.Initialize();
    return true;
}

qIMetaClass* qCSoundLibEventVisualEffectSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCSoundLibEventVisualEffect>::MetaClass();
}

void qCSoundLibEventVisualEffectSetting::DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const
{
}

void qCSoundLibEventVisualEffectSetting::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    a_roBox.m_m4Transform = a_m;
    float const fRadius = m_oEvent.GetRadiusMax();
    qCVec3 const vCentre = a_roBox.m_b3Box.GetCenter();
    qCVec3 const vHalf(fRadius, fRadius, fRadius);
    a_roBox.m_b3Box = qCBox3(vCentre - vHalf, vCentre + vHalf);
}

// ---- Effect ----

void qCSoundLibEventVisualEffect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Visual effect sound"_qs);
    a_roMetaClass.SetIcon(qIcons::Sound);
}

void qCSoundLibEventVisualEffect::Detach()
{
    m_pAttachedNode = nullptr;
    m_oInstance.TryStop(true);
}

void qCSoundLibEventVisualEffect::Start(qSTime const&)
{
    // Started while detached there is no place to play at: nothing plays.
    qCSoundLibEventVisualEffectSetting const* const pSettings = GetEventSettings();
    if (!m_pAttachedNode || !pSettings)
        return;
    pSettings->m_oEvent.TryStartXdInstance(m_oInstance, m_pAttachedNode->GetWorldTransform().GetTranslation());
}

void qCSoundLibEventVisualEffect::SetTransform(qCMatrix4 const& a_m)
{
    m_oInstance.TryUpdate3d(a_m.GetTranslation());
}

void qCSoundLibEventVisualEffect::DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const
{
}

// ---- Sample object ----

void qCSampleSoundLibCodeDrivenEventGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Sample SoundLib code driven event"_qs);
}

qCSampleSoundLibCodeDrivenEventGo::qCSampleSoundLibCodeDrivenEventGo()
{
    SetGameUpdatable(true);
}

bool qCSampleSoundLibCodeDrivenEventGo::Serialize(qISerializer& s)
{
    return qCPosRotGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oEvent), "");
}

void qCSampleSoundLibCodeDrivenEventGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_oEvent.Initialize();
}

void qCSampleSoundLibCodeDrivenEventGo::OnGameUnregister()
{
    m_oEvent.Terminate();
    qCPosRotGo::OnGameUnregister();
}

void qCSampleSoundLibCodeDrivenEventGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCPosRotGo::GameCheck(a_eType, a_roReport);
    m_oEvent.CheckParameters(qCTBuffer<qCSoundLibCodeDrivenEventParameter const>(c_aSampleCodeDrivenEventParams, 2),
                             a_eType, a_roReport);
}

void qCSampleSoundLibCodeDrivenEventGo::GameStart()
{
    qCPosRotGo::GameStart();
    if (!m_oEvent.IsBound() || !m_oEvent.Get3dInstance(m_oInstance))
        return;
    m_oInstance.Start(m_v3InitialPos);
    for (unsigned int i = 0; i < 2; ++i)
        m_aoParams[i].Initialize(m_oInstance, c_aSampleCodeDrivenEventParams[i].m_sName);
}

float qCSampleSoundLibCodeDrivenEventGo::GetCurrentParamValue() const
{
    qCGameScene const* const pScene = GetScene();
    double const dTime = pScene ? double(pScene->GetTime().m_fTime) : 0.0;
    return float(std::sin(2.0 * M_PI * dTime));
}

void qCSampleSoundLibCodeDrivenEventGo::GameUpdate(qSTime const& a_roTime)
{
    qCPosRotGo::GameUpdate(a_roTime);
    if (m_aoParams[0].IsBound())
        m_aoParams[0].ApplyValue(GetCurrentParamValue());
}

void qCSampleSoundLibCodeDrivenEventGo::GameStop()
{
    m_oInstance.TryStop(true);
    for (qCSoundLibCodeDrivenEventParameterInstance& r : m_aoParams)
        r.TryTerminate();
    qCPosRotGo::GameStop();
}
