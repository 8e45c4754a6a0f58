// The sound call, the spatialized event call and its receiver.
#include "Common/Game/qSoundCall.h"

#include <cmath>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Two calls that act when a signal fires, and the level object that hears one of them. The sound
// call chooses 2D or 3D play by its description and takes time and position from the signal's
// surroundings. The event call goes through the scene's objects and hands position, radius and
// message to each receiver; OnMessage tests distance, then text, and fires the receiver's own
// signal, so one event can set off further calls. Registering and unregistering are passed on to
// the sound and to the receiver's signal.
qIMPLEMENT_CLASS(qCSoundCall);
qIMPLEMENT_CLASS(qCSpatiatializedEventReceiverGo);
qIMPLEMENT_CLASS(qCSpatiatializedEventGameCall);

// ---- qCSoundCall ----

void qCSoundCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Play sound"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCSoundCall::Serialize(qISerializer& s)
{
    return qIGameCall::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oSound), nullptr);
}

void qCSoundCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    // The test below looks at the whole output, so the fallback name is used only if the caller's
    // text was empty and the description added nothing.
    m_oSound.BuildShortName(a_rsOut);
    if (a_rsOut.GetLength() == 0)
        qISerializable::BuildShortName(a_rsOut);
}

void qCSoundCall::Call()
{
    qCGameCallSignalInfo const* const pInfo = GetCurrentInfo();
    // The scene of the owning signal comes first, then the one in the current info. With neither,
    // the sound is still played, at time 0.
    qCGameScene const* const pScene = m_pSignal && m_pSignal->GetScene() ? m_pSignal->GetScene()
                                      : pInfo                              ? pInfo->m_pScene
                                                                           : nullptr;
    float const t = pScene ? pScene->GetTime().m_fTime : 0.0f;
    // The highest count stands for endless play; a description that can't loop gets 0.
    unsigned int const uLoop = m_oSound.GetCanLoop() ? 0xFFFFFFFFu : 0u;
    // Each form has an instance of its own, which OnGameUnregister needs to find what is still
    // playing. Without a current info the 3D sound is placed at qCVec3::Null.
    if (m_oSound.Get2d())
        m_oSound.Play2d(t, uLoop, &m_o2dInstance);
    else
        m_oSound.Play3d(pInfo ? pInfo->GetPosition() : qCVec3::Null, t, uLoop, &m_o3dInstance);
}

void qCSoundCall::OnGameRegister() { m_oSound.GameRegister(); }

void qCSoundCall::OnGameUnregister()
{
    // Looks at both instances whichever form the description asks for now, and stops those that
    // have a channel and a sound. This comes before the description itself is unregistered.
    for (qCSoundInstance* p : {static_cast<qCSoundInstance*>(&m_o2dInstance), static_cast<qCSoundInstance*>(&m_o3dInstance)})
        if (p->m_pChannel && p->GetSound())
            p->Stop();
    // Play times are taken from the scene's clock, so a time kept from this game would mean
    // nothing against the clock of the next one.
    m_oSound.m_fLastPlayTime = 0.0f;
    m_oSound.GameUnregister();
}

// ---- qCSpatiatializedEventReceiverGo ----

void qCSpatiatializedEventReceiverGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic spatialized event receiver"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_signal_go_32.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qCSpatiatializedEventReceiverGo const o;
    qTRegisterAttribute<float>(a_roMetaClass, 239197327, "m_fRadius"_qs, qLogicGoOffset(o, o.m_fRadius))
        .SetUnit(qCUnit::M);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 239197326, "m_oSignal"_qs, qLogicGoOffset(o, o.m_oSignal));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 239197325, "m_sMessageFilter"_qs,
                                         qLogicGoOffset(o, o.m_sMessageFilter));
}

// The signal is bound to this object as its owner. The receiver acts only when OnMessage is
// called, so it asks for no game updates.
qCSpatiatializedEventReceiverGo::qCSpatiatializedEventReceiverGo() : m_oSignal(*this) { SetGameUpdatable(false); }

bool qCSpatiatializedEventReceiverGo::Serialize(qISerializer& s)
{
    // The stored order differs from the order of the members in the class: the filter comes first
    // and the radius last. It has to stay so for existing data to load.
    return qCGameObject::Serialize(s) && s.Serialize(m_sMessageFilter, "") && m_oSignal.Serialize(s, "") &&
           m_v3Pos.Serialize(s, "") && s.Serialize(m_fRadius, "");
}

void qCSpatiatializedEventReceiverGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // The signal registers with a scene, so without one this step is left out.
    if (qCGameScene* const pScene = GetScene())
        m_oSignal.OnGameRegister(*pScene);
}

void qCSpatiatializedEventReceiverGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oSignal.OnPostGameRegister();
}

void qCSpatiatializedEventReceiverGo::OnGameUnregister()
{
    // The reverse of registration: the signal lets go while the object itself is still registered.
    m_oSignal.OnGameUnregister();
    qCGameObject::OnGameUnregister();
}

void qCSpatiatializedEventReceiverGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    m_oSignal.GameCheck(a_eType, a_roReport, nullptr);
}

void qCSpatiatializedEventReceiverGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    // The sphere does not show where messages are heard; that depends on the range each sender
    // passes to OnMessage.
    a_roRenderer.DrawSphere(m_v3Pos, m_fRadius, a_roInfo.m_oDefaultOptions);
}

void qCSpatiatializedEventReceiverGo::OnMessage(qCVec3 const& a_vPosition, float a_fRange,
                                                qCTStr<char> const& a_rsMessage)
{
    qCVec3 const d = m_v3Pos - a_vPosition;
    // The axis tests also settle a negative range: no distance is <= -2, so nothing is reached,
    // whereas the squared test alone would compare with 4 and let near points pass.
    float const r = a_fRange;
    // Written as "inside" tests, so a NaN range or position reaches no one.
    if (!(std::fabs(d.m_fX) <= r) || !(std::fabs(d.m_fY) <= r) || !(std::fabs(d.m_fZ) <= r))
        return;
    // With range 5, an offset of (3, 4, 0) gives 9 + 16 = 25 and is inside, since 25 <= 25. An
    // offset of (4, 4, 0) passes each axis test but gives 32 and is outside.
    if (!(d.m_fX * d.m_fX + d.m_fY * d.m_fY + d.m_fZ * d.m_fZ <= r * r))
        return;
    // An empty text on either side lets everything through: a message without text passes any
    // filter, and a receiver without a filter takes any message. Otherwise the two must be equal.
    bool const bPasses = a_rsMessage.GetLength() == 0 || m_sMessageFilter.GetLength() == 0 ||
                         qCTStr<char>(m_sMessageFilter).Equals(a_rsMessage);
    if (!bPasses)
        return;
    // The info carries the sender's position, so a 3D sound call on this signal plays where the
    // event came from and not at the receiver.
    m_oSignal.Call(qCGameCallSignalInfo(*this, a_vPosition));
}

// ---- qCSpatiatializedEventGameCall ----

void qCSpatiatializedEventGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Spatialized Event"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qCSpatiatializedEventGameCall const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 202310247, "m_sMessage"_qs, qLogicGoOffset(o, o.m_sMessage));
    qTRegisterAttribute<float>(a_roMetaClass, 202310248, "m_fRadius"_qs, qLogicGoOffset(o, o.m_fRadius))
        .SetUnit(qCUnit::M);
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 202310249, "m_pForcePosition"_qs,
                                                qLogicGoOffset(o, o.m_pForcePosition));
}

// Starts without a target object, so Call uses the signal's position until one is set.
qCSpatiatializedEventGameCall::qCSpatiatializedEventGameCall()
    : m_pForcePosition(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

bool qCSpatiatializedEventGameCall::Serialize(qISerializer& s)
{
    return qIGameCall::Serialize(s) && s.Serialize(m_sMessage, "") && s.Serialize(m_fRadius, "") &&
           m_pForcePosition.Serialize(s, "");
}

void qCSpatiatializedEventGameCall::BuildShortName(qCTString<char>& a_rsOut) const { a_rsOut += m_sMessage.m_sz; }

void qCSpatiatializedEventGameCall::Call()
{
    qCGameCallSignalInfo const* const pInfo = GetCurrentInfo();
    // Without a current info nothing is sent, even if a force position is set.
    if (!pInfo)
        return;
    qCVec3 p = pInfo->GetPosition();
    // Resolved at each call and its position read then, so a target that has moved counts where it
    // is now. If it can't be resolved, the signal's position stays.
    if (qCGameObject* const pForce = m_pForcePosition._TryToResolve(qSGoPtrResolvingChangeReason::Registration))
        p = pForce->GetPos();
    qCGameScene* const pScene = m_pSignal && m_pSignal->GetScene() ? m_pSignal->GetScene() : pInfo->m_pScene;
    if (!pScene)
        return;
    qCTVector<qCGameObject*> const& v = pScene->GetGameObjects();
    // A receiver's signal may run calls that change the object list while it is being walked. The
    // count taken here keeps objects added meanwhile out of this event, and the second test in the
    // loop stops it if the list has become shorter.
    unsigned int const uCount = v.GetLength();
    // The class id must be equal, which makes the cast valid; an object of a derived class with
    // its own id would not be reached. Empty places in the list are skipped.
    for (unsigned int u = 0; u < uCount && u < v.GetLength(); ++u)
        if (v[u] && v[u]->GetClassId() == qCSpatiatializedEventReceiverGo::c_uClassId)
            static_cast<qCSpatiatializedEventReceiverGo*>(v[u])->OnMessage(p, m_fRadius, m_sMessage);
}
