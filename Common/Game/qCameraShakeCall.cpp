// The camera shake call.
#include "Common/Game/qCameraShakeCall.h"

#include "Common/Game/qCameraSceneContext.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCCameraShakeCall);

void qCCameraShakeCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetName("Camera shake"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/camera-go.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

qCCameraShakeCall::qCCameraShakeCall()
{
    // Running at full weight with no fade, and never finished: the tree keeps
    // it until the call takes it out.
    m_oNoise.m_bActive = true;
    m_oNoise.m_fWeight = 1.0f;
    m_oNoise.m_eMode = qECameraTransitionMode::None;
    m_oNoise.m_bFinished = true;
}

qCCameraShakeCall::~qCCameraShakeCall() { _Remove(); }

bool qCCameraShakeCall::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    unsigned int const u = s.IsSaving() ? c_uCurrentMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIGameCall::Serialize(s) || !s.Serialize(m_fShakeReserved, ""))
        return false;
    if (!s.IsSaving() && u <= 1)
    {
        float fDropped = 0.0f;
        if (!s.Serialize(fDropped, ""))
            return false;
    }
    return m_oNoise.Serialize(s, nullptr);
}

void qCCameraShakeCall::Call()
{
    if (!m_pCameraContext)
        return;
    qCCameraModifier& roRoot = m_pCameraContext->GrabRootModifier();
    // A second entry would outlive the call: unregistration removes one.
    if (!roRoot.HasModifier(m_oNoise))
        roRoot.AddModifier(m_oNoise);
}

void qCCameraShakeCall::OnGameRegister()
{
    qCGameScene* const pScene = m_pSignal ? m_pSignal->GetScene() : nullptr;
    m_pCameraContext = qCCameraSceneContext::FindInScene(pScene);
}

void qCCameraShakeCall::OnGameUnregister()
{
    _Remove();
    m_pCameraContext = nullptr;
}

void qCCameraShakeCall::_Remove()
{
    if (!m_pCameraContext)
        return;
    // The scene may have destroyed its context first (a game letting its
    // scene go with levels still in it): only the one still there is touched.
    qCGameScene* const pScene = m_pSignal ? m_pSignal->GetScene() : nullptr;
    if (qCCameraSceneContext::FindInScene(pScene) != m_pCameraContext)
    {
        m_pCameraContext = nullptr;
        return;
    }
    qCCameraModifier& roRoot = m_pCameraContext->GrabRootModifier();
    while (roRoot.HasModifier(m_oNoise))
        roRoot.RemoveModifier(m_oNoise);
}
