// The entity-component switching bloc.
#include "Common/GameEntity/qActivateEntityCpntCineBloc.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCinematicUsers.h"
#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Serialization/qSerializer.h"

// Entering and Exiting only queue messages on the scene's messenger; the two relays bring them
// back to OnCpntActivate and OnCpntDeactivate, which switch m_pCpnt. LoadData has to come first,
// as it looks up the component and binds the relays, and UnloadData undoes both and drops what is
// still queued. Without a cinematic, or without a scene in its context, nothing is posted.
qIMPLEMENT_CLASS(qCActivateEntityCpntCineBloc);

void qCActivateEntityCpntCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Activate Entity Cpnt"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_lightning.png"_qs);
}

bool qCActivateEntityCpntCineBloc::Serialize(qISerializer& a_roSerializer)
{
    return qICineBloc::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bActivateOnly, "")
           && a_roSerializer.Serialize(m_fDuration, "") && a_roSerializer.Serialize(m_oCpnt, "");
}

void qCActivateEntityCpntCineBloc::BuildShortName(qCTString<char>& a_rsOut) const
{
    // An id of 0 counts as no pick, and the base class then supplies the name.
    qCHashId const& roId = m_oCpnt.GetHashId();
    if (roId.m_uId != 0)
        a_rsOut = roId.m_sName;
    else
        qICineBloc::BuildShortName(a_rsOut);
}

qCMessenger* qCActivateEntityCpntCineBloc::_GetMessenger() const
{
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    return pScene ? &pScene->GrabMessenger() : nullptr;
}

void qCActivateEntityCpntCineBloc::LoadData()
{
    qICineBloc::LoadData();
    m_pCpnt = nullptr;
    if (m_pCinematic)
    {
        qCCinematicContext const& ro = m_pCinematic->m_oContext;
        // The two lookups are independent: with settings but no live component among the users,
        // the picker still gets its owner while m_pCpnt stays null.
        if (qIEntityCpntSettings* const pSettings = ro.FindFirstUserT<qIEntityCpntSettings>())
            m_oCpnt.SetOwner(pSettings);
        if (qIEntityCpnt* const pUser = ro.FindFirstUserT<qIEntityCpnt>())
            if (pUser->GetEntity())
                m_pCpnt = m_oCpnt.GetCpnt(*pUser->GetEntity());
    }
    m_oActivateRelay.m_oCall = qCTCall1<qCNativeUnion const&>(this, &qCActivateEntityCpntCineBloc::OnCpntActivate);
    m_oDeactivateRelay.m_oCall = qCTCall1<qCNativeUnion const&>(this, &qCActivateEntityCpntCineBloc::OnCpntDeactivate);
}

void qCActivateEntityCpntCineBloc::_Cancel()
{
    if (qCMessenger* const p = _GetMessenger())
    {
        p->RemoveAllMessagesTo(m_oActivateRelay);
        p->RemoveAllMessagesTo(m_oDeactivateRelay);
    }
}

void qCActivateEntityCpntCineBloc::UnloadData()
{
    m_pCpnt = nullptr;
    m_oActivateRelay.m_oCall = qCTCall1<qCNativeUnion const&>();
    m_oDeactivateRelay.m_oCall = qCTCall1<qCNativeUnion const&>();
    // Runs before the base class unloads, because it reaches the messenger through m_pCinematic.
    _Cancel();
    qICineBloc::UnloadData();
}

void qCActivateEntityCpntCineBloc::_Post(qCMessageRelay& a_roRelay) const
{
    if (qCMessenger* const p = _GetMessenger())
        p->AddMessage().Set(a_roRelay, qCNativeUnion::Void);
}

void qCActivateEntityCpntCineBloc::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    _Post(m_oActivateRelay);
}

void qCActivateEntityCpntCineBloc::Exiting(qSTime const& a_roTime)
{
    qICineBloc::Exiting(a_roTime);
    // When activate-only is set, the component stays on after the bloc is left.
    if (!m_bActivateOnly)
        _Post(m_oDeactivateRelay);
}

void qCActivateEntityCpntCineBloc::OnCpntActivate(qCNativeUnion const&)
{
    // Tested on arrival, not on posting: Entering queues its message even when LoadData found no
    // component.
    if (m_pCpnt)
        qIEntityCpnt::SafeActivate(m_pCpnt);
}

void qCActivateEntityCpntCineBloc::OnCpntDeactivate(qCNativeUnion const&)
{
    if (m_pCpnt)
        qIEntityCpnt::SafeDeactivate(m_pCpnt);
}
