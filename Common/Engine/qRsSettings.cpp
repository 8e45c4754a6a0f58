// Runtime settings groups and pools: ownership, change notifications, the
// stored vector of settings and the pool's resynchronisation.
#include "Common/Engine/qRsSettings.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps a group's settings and a pool's runtimes in step. Changing the list through the group, or
// a value through a listening setting, ends in _SettingsListModified, whose callback lets the
// owner call SynchronizeRuntimePool. That call either hands new settings to the existing runtimes
// or rebuilds them all. Both containers hold raw owning pointers and destroy objects through their
// meta class, and a runtime only points at its settings, so the settings must outlive its use of
// them.
qIMPLEMENT_CLASS(qIRsSettings);
qIMPLEMENT_CLASS(qIRsRuntime);
qIMPLEMENT_CLASS(qIRsSettingsGroup);
qIMPLEMENT_CLASS(qIResourceAction);

namespace qRsSettings
{
void DestroySettings(qIRsSettings* a_pSettings)
{
    if (a_pSettings)
        a_pSettings->GetMetaClass()->DestroyObject(a_pSettings);
}

void DestroyRuntime(qIRsRuntime* a_pRuntime)
{
    a_pRuntime->GetMetaClass()->DestroyObject(a_pRuntime);
}
}   // namespace qRsSettings

// The runtime receives its settings, and OnSettingsChanged runs, before the caller can put it in a
// pool.
qIRsRuntime* qIRsSettings::CreateRuntimeInstance() const
{
    qIMetaClass* const pClass = GetRuntimeClass();
    if (!pClass)
        return nullptr;
    qIRsRuntime* const pRuntime = pClass->CreateObjectPtrT<qIRsRuntime>();
    if (pRuntime)
        pRuntime->SetSettings(*this);
    return pRuntime;
}

void qIRsSettings::NotifyValueModified()
{
    if (m_pListener)
        m_pListener->SettingValueModified(*this);
}

void qIRsRuntime::SetSettings(qIRsSettings const& a_roSettings)
{
    m_pSettings = &a_roSettings;
    OnSettingsChanged();
}

void qIRsSettingsGroup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qISerializable::StaticConstructor(a_roMetaClass);
    // Derived groups inherit this and find the member through this class.
    if (a_roMetaClass.GetId() != c_uClassId)
        return;
    // Measured on a sample: offsetof is not defined for a class with bases.
    struct qSSample : qIRsSettingsGroup
    {
        // The group is abstract, so the sample needs this override to be instantiable.
        void _GroupSlot() override {}
    } const oSample;
    // The offset is measured from the group subobject, not from the sample type derived from it.
    qIRsSettingsGroup const& roGroup = oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&roGroup.m_vpSettings)
                                                             - reinterpret_cast<char const*>(&roGroup));
    // Stored by the group's own Serialize, not by member: a dynamic id.
    qTRegisterAttribute<qCTVector<qIRsSettings*>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_vpSettings"_qs,
                                                  uOffset)
        .SetLabel("Settings list"_qs);
}

qIRsSettingsGroup::~qIRsSettingsGroup()
{
    Clear();
    m_vpSettings.Clear();
}

bool qIRsSettingsGroup::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qIRsSettings*>>::Serialize(a_roSerializer, m_vpSettings, nullptr);
    // The settings held go first: emptying the vector alone would leak them.
    Clear();
    m_vpSettings.Clear();
    // A failed load may leave elements behind, so they are destroyed and the group ends up empty.
    if (!qTLoadOwnedVector(a_roSerializer, m_vpSettings))
    {
        Clear();
        m_vpSettings.Clear();
        return false;
    }
    // Loading is where the listener gets set; AddSetting leaves m_pListener as it finds it.
    for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
        m_vpSettings[u]->m_pListener = this;
    return true;
}

void qIRsSettingsGroup::AddSetting(qIRsSettings& a_roSettings)
{
    m_vpSettings.AddParam(&a_roSettings);
    _SettingsListModified();
}

void qIRsSettingsGroup::DeleteSetting(qIRsSettings& a_roSettings)
{
    if (!m_vpSettings.FindAndRemove(&a_roSettings))
        return;
    qRsSettings::DestroySettings(&a_roSettings);
    // Called last, so a resynchronisation sees the list already without the removed settings.
    _SettingsListModified();
}

void qIRsSettingsGroup::CloneSetting(qIRsSettings& a_roSettings)
{
    qISerializable* pCopy = nullptr;
    // A failed clone leaves the list unchanged and fires no callback.
    if (qISerializable::CloneObject(a_roSettings, pCopy) && pCopy)
        AddSetting(*static_cast<qIRsSettings*>(pCopy));
}

void qIRsSettingsGroup::_SettingsListModified()
{
    if (m_oOnChanged)
        m_oOnChanged(*this);
}

// Leaves the length unchanged with null slots and fires no callback, so callers empty the vector
// before anything walks it again.
void qIRsSettingsGroup::Clear()
{
    for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
    {
        qRsSettings::DestroySettings(m_vpSettings[u]);
        m_vpSettings[u] = nullptr;   // never destroyed twice
    }
}

// Classes are compared slot by slot. Settings making A, B against a pool of A, B keep both
// runtimes; adding a third gives 3 against 2 and rebuilds everything, losing runtime state.
void qIRsSettingsGroup::SynchronizeRuntimePool(qCRsRuntimePool& a_roPool) const
{
    unsigned int const uCount = m_vpSettings.GetLength();
    bool bSame = a_roPool.m_vpRuntimes.GetLength() == uCount;
    for (unsigned int u = 0; bSame && u < uCount; ++u)
        bSame = m_vpSettings[u]->GetRuntimeClass() == a_roPool.m_vpRuntimes[u]->GetMetaClass();
    if (bSame)
    {
        for (unsigned int u = 0; u < uCount; ++u)
            a_roPool.m_vpRuntimes[u]->SetSettings(*m_vpSettings[u]);
        return;
    }
    a_roPool.Clear();
    // Settings that yield no runtime are skipped, which leaves the pool shorter than the group, so
    // the next call rebuilds again.
    for (unsigned int u = 0; u < uCount; ++u)
        if (qIRsRuntime* const pRuntime = m_vpSettings[u]->CreateRuntimeInstance())
            a_roPool.Add(*pRuntime);
}

void qCRsRuntimePool::Add(qIRsRuntime& a_roRuntime)
{
    // The hook runs before the append, so it does not yet find the runtime in m_vpRuntimes.
    RuntimeAdd(a_roRuntime);
    m_vpRuntimes.AddParam(&a_roRuntime);
}

void qCRsRuntimePool::RemoveAndDelete(qIRsRuntime& a_roRuntime)
{
    if (!m_vpRuntimes.FindAndRemove(&a_roRuntime))
        return;
    // By now the runtime is off the list but still alive for the hook.
    RuntimeRemove(a_roRuntime);
    qRsSettings::DestroyRuntime(&a_roRuntime);
}

// The base destructor calls this too, and there only the base RuntimeRemove runs; a derived pool
// that needs its own hook must call Clear in its own destructor.
void qCRsRuntimePool::Clear()
{
    for (unsigned int u = 0; u < m_vpRuntimes.GetLength(); ++u)
    {
        RuntimeRemove(*m_vpRuntimes[u]);
        qRsSettings::DestroyRuntime(m_vpRuntimes[u]);
    }
    m_vpRuntimes.Clear();
}

bool qCRsRuntimePool::TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser)
{
    for (unsigned int u = 0; u < m_vpRuntimes.GetLength(); ++u)
        if (!a_roTraverser.Traverse(*m_vpRuntimes[u]))
            return false;
    return true;
}
