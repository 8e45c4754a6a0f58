// The sound-event visual effect and the code-driven sample object.
#include "Common/SoundLibGame/qSoundLibEventVfx.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

#include <cmath>

// Plays sound events for two hosts: a visual effect and a level object. The effect's setting holds
// the event and initializes it on loading; the runtime effect reads that event through its
// settings pointer and plays its own instance, so a node has to be attached before Start. The
// level object initializes its event at registration, starts a 3D instance at game start and binds
// parameters to it. Those bindings end when the instance finishes or the game stops.
qIMPLEMENT_CLASS(qCSoundLibEventVisualEffectSetting);
qIMPLEMENT_CLASS(qCSoundLibEventVisualEffect);
qIMPLEMENT_CLASS(qCSampleSoundLibCodeDrivenEventGo);

// The order matters: GameStart binds entry i to m_aoParams[i], and GameUpdate drives index 0,
// which is "Foo". The length 2 is repeated in GameCheck, in GameStart's loop and in the size of
// m_aoParams, so they have to change together.
qCSoundLibCodeDrivenEventParameter const c_aSampleCodeDrivenEventParams[2] = {{"Foo", {}, 0}, {"Bar", {}, 0}};

// ---- Effect setting ----

void qCSoundLibEventVisualEffectSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib event VFX"_qs);
    a_roMetaClass.SetIcon(qIcons::SoundLib);
    // This default object serves only to measure the offset of m_oEvent for the attribute.
    qCSoundLibEventVisualEffectSetting const o;
    qTRegisterAttribute<qCSoundLibDataDrivenEvent>(a_roMetaClass, 219858405, "m_oEvent"_qs, qLogicGoOffset(o, o.m_oEvent));
}

qCSoundLibEventVisualEffectSetting::~qCSoundLibEventVisualEffectSetting()
{
    // Initialization happens on loading, not in the constructor, so a setting can be destroyed
    // with nothing to terminate.
    if (m_oEvent.m_bInitialized)
        m_oEvent.Terminate();
}

bool qCSoundLibEventVisualEffectSetting::Serialize(qISerializer& s)
{
    if (!qIVisualEffectSetting::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oEvent), ""))
        return false;
    // Saving and gathering objects leave the event's data as it was; only a real read brings new
    // data to bind. A failed read has already returned above, so a partly read event is not
    // initialized here.
    if (!s.IsSaving() && !s.IsGatheringObjects())
        m_oEvent.Initialize();
    return true;
}

qIMetaClass* qCSoundLibEventVisualEffectSetting::GetRuntimeClass() const
{
    // GetEventSettings casts the runtime's settings pointer to this class without a check and so
    // relies on this pairing.
    return qCTRegisterClass<qCSoundLibEventVisualEffect>::MetaClass();
}

void qCSoundLibEventVisualEffectSetting::DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_r,
                                                     qCDebugDrawInfo const& a_o) const
{
    m_oEvent.DebugDraw(a_m.GetTranslation(), a_r, a_o);
}

void qCSoundLibEventVisualEffectSetting::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    a_roBox.m_m4Transform = a_m;
    float const fRadius = m_oEvent.GetRadiusMax();
    // The centre is taken from the box passed in, so the caller has to set it beforehand; only the
    // extents are replaced. With centre (0, 1, 0) and radius 20 the box runs from (-20, -19, -20)
    // to (20, 21, 20).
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
    // With the node cleared, a later Start returns early until Attach supplies another one.
    m_pAttachedNode = nullptr;
    m_oInstance.TryStop(true);
}

void qCSoundLibEventVisualEffect::Start(qSTime const&)
{
    // Started while detached there is no place to play at: nothing plays.
    qCSoundLibEventVisualEffectSetting const* const pSettings = GetEventSettings();
    if (!m_pAttachedNode || !pSettings)
        return;
    // The node's position is read once here; later movement reaches the sound only through
    // SetTransform.
    pSettings->m_oEvent.TryStartXdInstance(m_oInstance, m_pAttachedNode->GetWorldTransform().GetTranslation());
}

void qCSoundLibEventVisualEffect::SetTransform(qCMatrix4 const& a_m)
{
    m_oInstance.TryUpdate3d(a_m.GetTranslation());
}

void qCSoundLibEventVisualEffect::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
{
    qCVec3 vPosition;
    // The event pointer is tested before it is used in the query, and vPosition is drawn only if
    // the query succeeded.
    if (!m_oInstance.m_pEvent || m_oInstance.m_b2d || !qSoundLib::GetEvent3dAttributes(m_oInstance.m_pEvent, &vPosition, nullptr))
        return;
    qCImDrawOpt const oOptions(a_o.m_oDefaultOptions, a_o.m_cColor);
    a_r.DrawSphereCircle(vPosition, qSoundLib::GetEvent3dMinDistance(m_oInstance.m_pEvent), oOptions);
    a_r.DrawSphereCircle(vPosition, qSoundLib::GetEvent3dMaxDistance(m_oInstance.m_pEvent), oOptions);
}

// ---- Sample object ----

void qCSampleSoundLibCodeDrivenEventGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Sample SoundLib code driven event"_qs);
    qCSampleSoundLibCodeDrivenEventGo const o;
    qTRegisterAttribute<qCSoundLibCodeDrivenEvent>(a_roMetaClass, 8806, "m_oEvent"_qs, qLogicGoOffset(o, o.m_oEvent));
}

qCSampleSoundLibCodeDrivenEventGo::qCSampleSoundLibCodeDrivenEventGo()
{
    SetGameUpdatable(true);
}

bool qCSampleSoundLibCodeDrivenEventGo::Serialize(qISerializer& s)
{
    // The event is only read here; its initialization waits for OnGameRegister, unlike in the
    // effect setting.
    return qCPosRotGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oEvent), "");
}

void qCSampleSoundLibCodeDrivenEventGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_oEvent.Initialize();
}

void qCSampleSoundLibCodeDrivenEventGo::OnGameUnregister()
{
    // Teardown mirrors OnGameRegister: the event goes before the base class part.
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
    // Leaving here keeps the parameters unbound, which GameUpdate tests for before applying a
    // value.
    if (!m_oEvent.IsBound() || !m_oEvent.Get3dInstance(m_oInstance))
        return;
    // Set before Start, so the instance cannot finish without the callback in place.
    m_oInstance.m_oFinished =
        qCSoundLibEventInstance::tFinishedCall(this, &qCSampleSoundLibCodeDrivenEventGo::_InstanceFinished);
    m_oInstance.Start(m_v3InitialPos);
    for (unsigned int i = 0; i < 2; ++i)
        m_aoParams[i].Initialize(m_oInstance, c_aSampleCodeDrivenEventParams[i].m_sName);
}

// The parameters belong to the event the library has just released: they are driven no more.
void qCSampleSoundLibCodeDrivenEventGo::_InstanceFinished(qCSoundLibEventInstance&, bool)
{
    for (qCSoundLibCodeDrivenEventParameterInstance& r : m_aoParams)
        r.TryTerminate();
}

float qCSampleSoundLibCodeDrivenEventGo::GetCurrentParamValue() const
{
    qCGameScene const* const pScene = GetScene();
    // One cycle lasts one second: time 0.25 gives 1, 0.5 gives about 0 and 0.75 gives -1. Without
    // a scene the time counts as 0, and so does the result.
    double const dTime = pScene ? double(pScene->GetTime().m_fTime) : 0.0;
    return float(std::sin(2.0 * M_PI * dTime));
}

void qCSampleSoundLibCodeDrivenEventGo::GameUpdate(qSTime const& a_roTime)
{
    qCPosRotGo::GameUpdate(a_roTime);
    // The binding is absent before a successful start and again once the instance has finished,
    // while updates can still arrive.
    if (m_aoParams[0].IsBound())
        m_aoParams[0].ApplyValue(GetCurrentParamValue());
}

void qCSampleSoundLibCodeDrivenEventGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    if (!a_roInfo.m_bAlternateMode)
        a_roRenderer.DrawIcon(*GetMetaClass(), m_v3InitialPos, 0.0f, qEMetaIconType::Normal);
    if (a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis)
        m_oEvent.DebugDraw(m_v3InitialPos, a_roRenderer, a_roInfo);
}

void qCSampleSoundLibCodeDrivenEventGo::GameStop()
{
    m_oInstance.TryStop(true);
    // The loop does not depend on the stop having invoked _InstanceFinished; if it did, the
    // parameters are terminated a second time here.
    for (qCSoundLibCodeDrivenEventParameterInstance& r : m_aoParams)
        r.TryTerminate();
    qCPosRotGo::GameStop();
}
