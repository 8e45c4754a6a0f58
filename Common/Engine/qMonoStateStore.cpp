// Mono state stores and their entries: listing, naming, checks, stored form.
#include "Common/Engine/qMonoStateStore.h"

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps an owned list of entries that refer to game objects by text, level short name and object
// name, rather than by a held pointer. AddGo filters an object and lets a new entry build the
// name; ContainsGo and RemoveGo resolve the names again and compare addresses. Registration with a
// scene makes the store known there, and the destructor takes it off a list it is still on.
// Loading replaces the entries and gives each one its parent, since that link is not stored.
qIMPLEMENT_CLASS(qCMonoStateStoreGoEntry);
qIMPLEMENT_CLASS(qCMonoStateStoreGo);

bool qTryGetGoLevelShortName(qCGameObject const& a_roObject, qCTString<char>& a_rsOut)
{
    qCGameLevel const* const pLevel = a_roObject.GetLevel();
    qCGameScene const* const pScene = a_roObject.GetScene();
    return pLevel && pScene && pScene->GetStreamer().TryGetShortNameFromLevel(*pLevel, a_rsOut);
}

// ------------------------------------------------------------------- entry

void qCMonoStateStoreGoEntry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Mono state store entry"_qs);
    // The member's offset is measured on a live object, so the default constructor has to work
    // with no store or scene at hand.
    qCMonoStateStoreGoEntry const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_pTarget)
                                                             - reinterpret_cast<char const*>(&oSample));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 112478568, "m_pTarget"_qs, uOffset);
}

qCMonoStateStoreGoEntry::qCMonoStateStoreGoEntry()
    : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Level)
{
}

bool qCMonoStateStoreGoEntry::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && m_pTarget.Serialize(a_roSerializer, "Target");
}

// The store is recorded twice, as the parent and as the owner the relay base uses. Change both
// through this method; setting m_pParent alone would leave the relay with its former owner.
void qCMonoStateStoreGoEntry::SetParent(qCMonoStateStoreGo* a_pStore)
{
    m_pParent = a_pStore;
    m_pActualOwner = a_pStore;
}

bool qCMonoStateStoreGoEntry::SetTargetGo(qCGameObject const& a_roObject)
{
    qCTString<char> sName;
    if (!qTryGetGoLevelShortName(a_roObject, sName))
        return false;
    // At this point sName holds only the level part: "L1" becomes "L1:" and then "L1:Door". The
    // pointer is assigned last, after the lookup that can fail.
    sName._AddStr(":"_qs);
    sName._AddStr(a_roObject.GetGoName());
    m_pTarget.SetTargetName(sName);
    return true;
}

void qCMonoStateStoreGoEntry::TryConvertScenePtrToLevelPtr()
{
    // Pointers that are not in scene form, or that carry no object name, are left as they are.
    if (!m_pTarget.IsContextScene() || !m_pTarget.GetGoNameOnly().GetLength())
        return;
    // "scene:Box" becomes "L1:Box" when Box resolves to an object in level L1. If nothing
    // resolves, or the level has no short name, the scene form stays, which is why the result is
    // not looked at.
    if (qCGameObject const* const pObject = m_pTarget.TestResolve())
        SetTargetGo(*pObject);
}

// ------------------------------------------------------------------- store

void qCMonoStateStoreGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Mono state store"_qs);
    // Serialize tests the minor number to decide whether the restriction is in the data. A further
    // stored field needs a higher minor and a test of its own.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetIcon("Editor/Icon/icon_progressstore.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    qCMonoStateStoreGo const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 153668500, "m_sRestrictToLevel"_qs,
                                         static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_sRestrictToLevel) - pBase));
    qTRegisterAttribute<qCTVector<qCMonoStateStoreGoEntry*>>(
        a_roMetaClass, 112474610, "m_vpEntries"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_vpEntries) - pBase));
}

qCMonoStateStoreGo::~qCMonoStateStoreGo()
{
    // A store destroyed while registered must not leave the scene a freed link.
    if (qCTNodeList<qCMonoStateStoreGo, 0>* const pList = qCTNodeListNode<qCMonoStateStoreGo, 0>::GetOwner())
        pList->Remove(*this);
    ClearEntries();
}

void qCMonoStateStoreGo::ClearEntries()
{
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpEntries[u]);
    // The vector holds raw pointers, so it has to be emptied once the objects behind them are
    // destroyed.
    m_vpEntries.Clear();
}

bool qCMonoStateStoreGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qIImmaterialGo::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCMonoStateStoreGoEntry*>>::Serialize(a_roSerializer, m_vpEntries, "Entries")
            && a_roSerializer.Serialize(m_sRestrictToLevel, "RestrictToLevel");
    // The old entries are owned here and must go before the vector is filled again.
    ClearEntries();
    bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpEntries);
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        m_vpEntries[u]->SetParent(this);
    // The result is tested only after the parents are set. A failed read leaves an empty store,
    // not a partly filled one.
    if (!bRead)
    {
        ClearEntries();
        return false;
    }
    // Data of minor 0 has no restriction. Without this clear, a store that is loaded over would
    // keep its former filter instead of accepting any level.
    m_sRestrictToLevel.Clear();
    if (a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1)
        return a_roSerializer.Serialize(m_sRestrictToLevel, "RestrictToLevel");
    return true;
}

void qCMonoStateStoreGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    if (m_pScene)
        m_pScene->RegisterStore(*this);
}

void qCMonoStateStoreGo::OnGameUnregister()
{
    if (m_pScene)
        m_pScene->UnregisterStore(*this);
    qIImmaterialGo::OnGameUnregister();
}

void qCMonoStateStoreGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qIImmaterialGo::GameCheck(a_eType, a_roReport);
    // Only the save check looks at the filter, and an empty filter has nothing to compare.
    if (a_eType != qSGameCheck::SaveGame || !m_sRestrictToLevel.GetLength())
        return;
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
    {
        // AddGo refuses objects from another level, but the filter can be set or changed after
        // entries exist. With filter "L1", an entry "L2:Door" is reported and the loop goes on, so
        // each mismatch gets its own error.
        qIGoPtr const& roTarget = m_vpEntries[u]->m_pTarget;
        if (roTarget.IsContextEqualTo(m_sRestrictToLevel))
            continue;
        qCTString<char> sText("Save entry '"_qs);
        sText._AddStr(roTarget.GetTargetName());
        sText._AddStr("' do not match filter '"_qs);
        sText._AddStr(m_sRestrictToLevel);
        sText._AddStr("'"_qs);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, this);
    }
}

bool qCMonoStateStoreGo::AddGo(qCGameObject const& a_roObject)
{
    if (!a_roObject.GetLevel())
        return false;
    qCTString<char> sShort;
    // The filter refuses only a level whose short name is known and different. An object whose
    // level has no short name passes here and is refused below, when SetTargetGo cannot build its
    // name.
    if (m_sRestrictToLevel.GetLength() && qTryGetGoLevelShortName(a_roObject, sShort)
        && !sShort.Equals(m_sRestrictToLevel))
        return false;
    qCMonoStateStoreGoEntry* const pEntry =
        qCTRegisterClass<qCMonoStateStoreGoEntry>::ms_pMetaClass->CreateObjectPtrT<qCMonoStateStoreGoEntry>();
    m_vpEntries.AddParam(pEntry);
    if (!pEntry->SetTargetGo(a_roObject))
    {
        // The entry was appended just above, so the last index is its own. It leaves the vector
        // before it is destroyed, and the store ends up as it was before the call.
        m_vpEntries.Remove(m_vpEntries.GetLength() - 1);
        qISerializer::_DestroyObject(pEntry);
        return false;
    }
    pEntry->SetParent(this);
    return true;
}

void qCMonoStateStoreGo::RemoveGo(qCGameObject const& a_roObject)
{
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        if (m_vpEntries[u]->GetTarget() == &a_roObject)
        {
            qCMonoStateStoreGoEntry* const pEntry = m_vpEntries[u];
            // Returning right after the removal means the shifted indices are not walked again; a
            // second listing of the same object stays.
            m_vpEntries.Remove(u);
            qISerializer::_DestroyObject(pEntry);
            return;
        }
}

bool qCMonoStateStoreGo::ContainsGo(qCGameObject const& a_roObject) const
{
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
    {
        qCMonoStateStoreGoEntry const& roEntry = *m_vpEntries[u];
        // Comparing names first spares resolving entries that cannot match. The address decides:
        // "L1:Door" and "L2:Door" share the name Door but are different objects.
        if (roEntry.m_pTarget.GetGoNameOnly().Equals(a_roObject.GetGoName()) && roEntry.GetTarget() == &a_roObject)
            return true;
    }
    return false;
}
