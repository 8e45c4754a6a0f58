// The animation set, its entries, stored form and library.
#include "Common/Render/qAnimSet.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Resource/qResourceImporter.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps a list of named animations as one resource. Entries come from AddAnim or from loading, and
// both ways request a dynamic animation and set its source path to the entry's name;
// FindAnimByName then searches the list. Sets themselves are requested through one shared library,
// and LoadDefault, Unload and a failed load leave the list empty.
qIMPLEMENT_CLASS(qCAnimSetEntry);
qIMPLEMENT_CLASS(qCAnimSet);

qCTLibrary<qCAnimSet> g_oAnimationSetLibrary;

qCTResourcePtr<qCAnimation> qRequestDynamicAnimation()
{
    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCAnimation>::MetaClass());
    return qCAnimation::Request(oDynamic, qCRscRequest::Default);
}

void qCAnimSetEntry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animation Set Entry"_qs);
    a_roMetaClass.SetIcon(qIcons::AnimSet);
    // A throwaway instance, needed only to measure the byte offset of m_sName.
    qCAnimSetEntry const o;
    qTRegisterAttribute<qCTString<char>>(
        a_roMetaClass, 47318187, "m_sName"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_sName) - reinterpret_cast<char const*>(&o)));
}

bool qCAnimSetEntry::Serialize(qISerializer& a_roSerializer)
{
    if (!a_roSerializer.Serialize(m_sName, ""))
        return false;
    if (a_roSerializer.IsSaving())
    {
        // An entry made through reflection has no animation yet: it stores an empty one.
        if (!m_ptrAnimation.Get())
        {
            // Keeps the stored layout the same for each entry, a name followed by an animation,
            // since the loading branch below expects both.
            qCAnimation oEmpty;
            return a_roSerializer.Serialize(oEmpty, "");
        }
        return a_roSerializer.Serialize(*m_ptrAnimation, "");
    }
    m_ptrAnimation = qRequestDynamicAnimation();
    if (!m_ptrAnimation.Get() || !a_roSerializer.Serialize(*m_ptrAnimation, ""))
        return false;
    m_ptrAnimation->m_sSourcePath = m_sName;
    return true;
}

void qCAnimSet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animation Set"_qs);
    a_roMetaClass.SetIcon(qIcons::AnimSet);
}

qCTResourcePtr<qCAnimSet> qCAnimSet::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCAnimSet> p;
    g_oAnimationSetLibrary.RequestResource(a_roRef, a_roRequest, p, nullptr);
    return p;
}

bool qCAnimSet::Serialize(qISerializer& a_roSerializer)
{
    if (qIResource::Serialize(a_roSerializer)
        && qSTSerialize<qCTVector<qCAnimSetEntry>>::Serialize(a_roSerializer, m_vEntries, ""))
        return true;
    // A failed save keeps the entries, which are still the live data.
    if (!a_roSerializer.IsSaving())
        m_vEntries.Clear();                 // no half-read entry stays to be found
    return false;
}

bool qCAnimSet::LoadFromEntry()
{
    qCResourceImportParams oParams;
    oParams.m_oRef = qCResourceRef(GetArchiveId(), GetStreamId(), qCTRegisterClass<qCAnimSet>::MetaClass());
    return qIResourceImporter::_TryImport(oParams, qCTRegisterClass<qCAnimSet>::MetaClass(), *this);
}

void qCAnimSet::LoadDefault()
{
    m_bDefaultLoaded = true;
    m_vEntries.Clear();
}

void qCAnimSet::Unload()
{
    qIResource::Unload();
    m_vEntries.Clear();
}

// Names are not checked for duplicates. The result points into m_vEntries, so it must not be kept
// once the entries change.
qCAnimSetEntry* qCAnimSet::AddAnim(qCTStr<char> const& a_rsName)
{
    qCAnimSetEntry& rEntry = m_vEntries.Add();
    rEntry.m_sName = a_rsName;
    rEntry.m_ptrAnimation = qRequestDynamicAnimation();
    // Without an animation the entry still stays in the list, and saving it writes an empty one.
    if (rEntry.m_ptrAnimation.Get())
        rEntry.m_ptrAnimation->m_sSourcePath = a_rsName;
    return &rEntry;
}

// The first match in list order wins, so a later entry of the same name is not found. A null
// pointer means an unknown name or an entry without an animation. The reference is to the entry's
// own pointer: copy it to keep the animation beyond the entry.
qCTResourcePtr<qCAnimation> const& qCAnimSet::FindAnimByName(qCTStr<char> const& a_rsName) const
{
    for (qCAnimSetEntry const& rEntry : m_vEntries)
        if (rEntry.m_sName.Equals(a_rsName))
            return rEntry.m_ptrAnimation;
    return qCAnimation::NullPtr;
}
