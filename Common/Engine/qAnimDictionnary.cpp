// The animation dictionary and its entries: registration, stored form,
// the reading of older class chains, lookups and resolution.
#include "Common/Engine/qAnimDictionnary.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCAnimDictionnaryEntry);
qIMPLEMENT_CLASS(qCAnimDictionnary);

void qCAnimDictionnaryEntry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animation dictionary entry"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/anim-16.png"_qs);
}

// The order of the calls is the stored layout, and the first failure stops the rest. m_bObsolete
// is not touched, so reading into an existing entry leaves its flag as it was.
bool qCAnimDictionnaryEntry::Serialize(qISerializer& a_roSerializer)
{
    return a_roSerializer.Serialize(m_sKey, "") && a_roSerializer.Serialize(m_sSetName, "")
        && m_rrAnimation.Serialize(a_roSerializer, "");
}

void qCAnimDictionnary::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animation dictionary"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/anim-16.png"_qs);
}

bool qCAnimDictionnary::Serialize(qISerializer& a_roSerializer)
{
    // Out of the dictionary before the read, destroyed after it.
    qCTVector<qCAnimDictionnaryEntry> vOld;
    if (!a_roSerializer.IsSaving())
    {
        // The copies keep the old entries' loaded animations referenced until this function
        // returns. When saving, vOld stays empty.
        vOld = m_vEntries;
        m_vEntries.Clear();
    }
    if (qSTSerialize<qCTVector<qCAnimDictionnaryEntry>>::Serialize(a_roSerializer, m_vEntries, "")
        && m_rrAnimSet.Serialize(a_roSerializer, ""))
        return true;
    // This also covers entries that were read whole before the set reference failed. The old
    // entries are not put back, so a failed read leaves none; a failed save leaves them untouched.
    if (!a_roSerializer.IsSaving())
        m_vEntries.Clear();                 // no half-read entry stays to be found
    return false;
}

bool qCAnimDictionnary::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qISerializable::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    if (!a_roInfo.m_rsCurrentName.Equals("qISerializable"_qs))
        return false;
    // Both members refer to the caller's variables. A stored "qCAnimBase" met where the current
    // chain has "qISerializable" is renamed to the latter, and an added count of 0 becomes 1.
    a_roInfo.m_rsLoadedName = "qISerializable";
    ++a_roInfo.m_riAddedClasses;
    return true;
}

void qCAnimDictionnary::AddEntry(qCTStr<char> const& a_rsKey)
{
    // Duplicate keys are not checked: GrabEntry and ResolveEntry will see only the first.
    m_vEntries.Add().m_sKey = a_rsKey;
}

void qCAnimDictionnary::AddEntry(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsSetName)
{
    qCAnimDictionnaryEntry& rEntry = m_vEntries.Add();
    rEntry.m_sKey = a_rsKey;
    rEntry.m_sSetName = a_rsSetName;
}

void qCAnimDictionnary::AddObsoleteEntry(qCTStr<char> const& a_rsKey)
{
    qCAnimDictionnaryEntry& rEntry = m_vEntries.Add();
    rEntry.m_sKey = a_rsKey;
    rEntry.m_bObsolete = true;
}

void qCAnimDictionnary::RemoveEntry(qCTStr<char> const& a_rsKey)
{
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_sKey.Equals(a_rsKey))
        {
            m_vEntries.Remove(u);
            // Stops after one removal, so a later entry with the same key becomes the first.
            return;
        }
}

bool qCAnimDictionnary::HasEntry(qCTStr<char> const& a_rsKey) const
{
    // Obsolete entries are skipped rather than ending the search, so a later entry with the same
    // key still counts.
    for (qCAnimDictionnaryEntry const& rEntry : m_vEntries)
        if (!rEntry.m_bObsolete && rEntry.m_sKey.Equals(a_rsKey))
            return true;
    return false;
}

qCAnimDictionnaryEntry* qCAnimDictionnary::GrabEntry(qCTStr<char> const& a_rsKey)
{
    for (qCAnimDictionnaryEntry& rEntry : m_vEntries)
        if (rEntry.m_sKey.Equals(a_rsKey))
            return &rEntry;
    return nullptr;
}

void qCAnimDictionnary::LoadAnimSet()
{
    if (!m_rrAnimSet.IsEmpty())
        m_rrAnimSet.Load(&qCRscRequest::Default);
    for (qCAnimDictionnaryEntry& rEntry : m_vEntries)
        if (!rEntry.m_rrAnimation.IsEmpty())
            rEntry.m_rrAnimation.Load(&qCRscRequest::Default);
}

void qCAnimDictionnary::UnloadAnimSet()
{
    m_rrAnimSet.Unload();
    for (qCAnimDictionnaryEntry& rEntry : m_vEntries)
        rEntry.m_rrAnimation.Unload();
}

qCTResourcePtr<qCAnimation> const& qCAnimDictionnary::ResolveEntry(qCTStr<char> const& a_rsKey) const
{
    for (qCAnimDictionnaryEntry const& rEntry : m_vEntries)
    {
        if (!rEntry.m_sKey.Equals(a_rsKey))
            continue;
        // The entry's own animation wins when loaded; if it is not, the set name is still tried.
        if (rEntry.m_rrAnimation.GetResource())
            return rEntry.m_rrAnimation.m_ptrResource;
        if (rEntry.m_sSetName.GetLength() != 0)
            if (qCAnimSet const* const pSet = m_rrAnimSet.GetResource())
                return pSet->FindAnimByName(rEntry.m_sSetName);
        // The search ends at the first match, even an empty one: with two "twice" entries, the
        // second naming "Walk", the answer is still the null pointer.
        return qCAnimation::NullPtr;
    }
    return qCAnimation::NullPtr;
}
