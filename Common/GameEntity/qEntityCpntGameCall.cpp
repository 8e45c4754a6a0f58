// The game call component and its settings.
#include "Common/GameEntity/qEntityCpntGameCall.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCEntityCpntGameCallSettings);
qIMPLEMENT_CLASS(qCEntityCpntGameCall);

void qCEntityCpntGameCallSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Game Call"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_signal_go_32.png"_qs);
}

bool qCEntityCpntGameCallSettings::Serialize(qISerializer& a_roSerializer)
{
    // A save uses the current minor, 1, so both branches for minor 0 are skipped and the two
    // dropped fields are not written back. A load uses the minor recorded for this class.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIEntityCpntSettings::Serialize(a_roSerializer))
        return false;
    // The old picker sits between the base data and the calls. It is read into a local just to
    // move the stream on to the calls; skipping it would shift the later reads.
    if (uMinor == 0)
    {
        qCEntityCpntPicker oDropped;
        if (!a_roSerializer.Serialize(oDropped, ""))
            return false;
    }
    if (!m_oGameCalls.Serialize(a_roSerializer, ""))
        return false;
    if (uMinor == 0)
    {
        // The loader still holds the calls read here until its post-load
        // pass: they go to its deletion list instead of dying with the list.
        qCGameCallSignal oDropped(*this);
        if (!oDropped.Serialize(a_roSerializer, ""))
            return false;
        // Removal from the back keeps the remaining indexes valid: with three calls they are 2, 1,
        // 0, then the count is 0 and the loop ends. An empty list adds nothing.
        while (oDropped.GetCallsCount())
            a_roSerializer.AddObjectToDeleteAfterPostLoad(*oDropped._RemoveCall(oDropped.GetCallsCount() - 1));
    }
    return true;
}

qIEntityCpnt* qCEntityCpntGameCallSettings::NewCpnt() const { return new qCEntityCpntGameCall(*this); }

void qCEntityCpntGameCallSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    // A missing owner and an owner without a scene end alike: a null scene, a warning, and no
    // registration of the calls.
    qCGameObject* const pOwner = GetEntityGoOwner();
    qCGameScene* const pScene = pOwner ? pOwner->GetScene() : nullptr;
    if (!pScene)
    {
        qCAssertTrigger oWarning("qCEntityCpntGameCallSettings", "the owner of the entity settings has no scene; its calls stay idle",
                                 __LINE__, qAssertion::eWarning);
        return;
    }
    m_oGameCalls.OnGameRegister(*pScene);
}

void qCEntityCpntGameCallSettings::OnPostGameRegister(qCEntitySettings&) { m_oGameCalls.OnPostGameRegister(); }

void qCEntityCpntGameCallSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    // Unregistering runs in the reverse order of registration: the calls first, then the base,
    // which was registered before them.
    m_oGameCalls.OnGameUnregister();
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpntGameCallSettings::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                             qCEntitySettings const& a_roSettings) const
{
    qIEntityCpntSettings::GameCheck(a_eType, a_roReport, a_roSettings);
    m_oGameCalls.GameCheck(a_eType, a_roReport, nullptr);
}

void qCEntityCpntGameCall::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntGameCall::InternActivate()
{
    // The settings' owner calls, never the entity: every entity of the settings calls alike.
    if (qCGameObject* const pOwner = m_roCallSettings.GetEntityGoOwner())
        const_cast<qCGameCallSignal&>(m_roCallSettings.m_oGameCalls).Call(qCGameCallSignalInfo(*pOwner));
    AutoDeactivate();
}
