// The teleport, master-level and progress calls.
#include "Common/Engine/qWorldGameCalls.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qMetaAttribute.h"

qIMPLEMENT_CLASS(qCBasicTeleportCall);
qIMPLEMENT_CLASS(qCSetMasterLevelGameCall);
qIMPLEMENT_CLASS(qCMultiStateCall);

namespace
{
// The class of a_roObject has virtual functions, for which the standard does not guarantee
// offsetof, so the offset is measured on a living object. a_rMember must be a member of that same
// object, or the distance means nothing.
template <class O, class M>
unsigned long WorldCallOffset(O const& a_roObject, M const& a_rMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_roObject));
}
} // namespace

// ---------------------------------------------------------------- teleport

void qCBasicTeleportCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic Teleport"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_dummy.png"_qs);
    // Built only to measure on: the offsets taken from this sample hold for other objects of the
    // class as well, and it goes away at the end of the function.
    qCBasicTeleportCall const oSample;
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 239195600, "m_pObject"_qs, WorldCallOffset(oSample, oSample.m_pObject));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 239195601, "m_pDestination"_qs,
                                                WorldCallOffset(oSample, oSample.m_pDestination));
    qTRegisterAttribute<bool>(a_roMetaClass, 239195602, "m_bApplyRotation"_qs, WorldCallOffset(oSample, oSample.m_bApplyRotation));
}

qCBasicTeleportCall::qCBasicTeleportCall()
    : m_pObject(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default),
      m_pDestination(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

bool qCBasicTeleportCall::Serialize(qISerializer& a_roSerializer)
{
    // The order of the chain is the stored order, for reading and writing alike, so moving a field
    // breaks existing files. The first failure ends the chain: fields before it may already hold
    // new values, those after it are not touched.
    return qIGameCall::Serialize(a_roSerializer) && m_pObject.Serialize(a_roSerializer, "Object")
        && m_pDestination.Serialize(a_roSerializer, "Destination")
        && a_roSerializer.Serialize(m_bApplyRotation, "ApplyRotation");
}

void qCBasicTeleportCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    // Uses the target names as they were set, so the ends need not exist: "Door" and "Exit" give
    // "Teleport Door to Exit".
    qStringBlindFormat(a_rsOut, "Teleport {0} to {1}", m_pObject.GetTargetName(), m_pDestination.GetTargetName());
}

void qCBasicTeleportCall::Call()
{
    // Both ends are looked up before the object is touched, so a missing destination leaves the
    // object where it was.
    qCGameObject* const pObject = m_pObject._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    qCGameObject* const pDestination = m_pDestination._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    if (!pObject || !pDestination)
        return;
    // Position goes first, then rotation, and each reports its own change to the object. Without
    // m_bApplyRotation the object keeps the way it faced.
    pObject->SetCurPos(pDestination->GetPos());
    if (m_bApplyRotation)
        pObject->SetCurRot(pDestination->GetRot());
}

void qCBasicTeleportCall::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (a_eType != qSGameCheck::PreStart)
        return;
    // The cast yields null when the signal's owner is not a game atom; the report entries then
    // carry no atom.
    if (!a_pAtom && m_pSignal)
        a_pAtom = dynamic_cast<qIGameAtom const*>(m_pSignal->GetOwner());
    // The two checks differ: the object is reported when its pointer is empty or its target is not
    // found, the destination only when its target is not found.
    qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_pObject, "Teleport Call object ptr"_qs, 0, a_pAtom);
    qWarnIfGoPtrNotFound(a_roReport, m_pDestination, "Teleport Call dest ptr"_qs, 0, a_pAtom);
}

// ------------------------------------------------------------ master level

void qCSetMasterLevelGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Set master level"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_level_16.png"_qs);
    qCSetMasterLevelGameCall const oSample;
    qTRegisterAttribute<qCResourceRef>(a_roMetaClass, 1491, "m_oLevelRef"_qs, WorldCallOffset(oSample, oSample.m_oLevelRef));
}

bool qCSetMasterLevelGameCall::Serialize(qISerializer& a_roSerializer)
{
    return qIGameCall::Serialize(a_roSerializer) && m_oLevelRef.Serialize(a_roSerializer, "LevelRef");
}

void qCSetMasterLevelGameCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Both branches are turned into qCTStr<char> so that the conditional has one type.
    a_rsOut = m_oLevelRef.IsEmpty() ? qCTStr<char>("This level"_qs) : qCTStr<char>(m_oLevelRef.m_sStreamId);
}

void qCSetMasterLevelGameCall::Call()
{
    // Scene and sender come from the signal info of the current run, not from the call itself, so
    // one call can serve different senders.
    qCGameCallSignalInfo const* const pInfo = GetCurrentInfo();
    if (!pInfo || !pInfo->m_pScene)
        return;
    // A set reference wins over the sender's level. The change is only requested here; the scene
    // keeps it as its pending master level.
    if (!m_oLevelRef.IsEmpty())
        pInfo->m_pScene->AsyncChangeMasterLevel(m_oLevelRef);
    // A sender outside any level has no level to stand for.
    else if (pInfo->m_pSender && pInfo->m_pSender->GetLevel())
        pInfo->m_pScene->AsyncChangeMasterLevel(*pInfo->m_pSender->GetLevel());
}

// ---------------------------------------------------------------- progress

void qCMultiStateCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Progress modify"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_progressstore.png"_qs);
    a_roMetaClass.SetHelp("Modifies save game progress"_qs);
}

qCMultiStateCall::qCMultiStateCall() : m_oStore(this, static_cast<qCMultiStateStoreGo*>(nullptr), qSGoPtrContext::Default) {}

bool qCMultiStateCall::Serialize(qISerializer& a_roSerializer)
{
    return qIGameCall::Serialize(a_roSerializer) && m_oStore.Serialize(a_roSerializer, "Store")
        && a_roSerializer.Serialize(m_uStateIndex, "StateIndex") && a_roSerializer.Serialize(m_bApplyNow, "ApplyNow");
}

void qCMultiStateCall::Call()
{
    // GetStore() searches anew on each run and m_oStore stays unresolved. That is why this call
    // needs no hooks to forget its target, as the teleport does. An unknown store makes the run do
    // nothing.
    if (qCMultiStateStoreGo* const pStore = GetStore())
        pStore->SetCurrentState(m_uStateIndex, m_bApplyNow);
}
