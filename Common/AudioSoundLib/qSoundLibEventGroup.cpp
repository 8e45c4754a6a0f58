// Event groups and group lists: finding, loading and freeing their data.
#include "Common/AudioSoundLib/qSoundLibEventGroup.h"

#include "Common/AudioSoundLib/qSoundLib.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Platform/Sound/PfSoundEvent.h"

qIMPLEMENT_CLASS(qCSoundLibEventGroup);
qIMPLEMENT_CLASS(qCSoundLibEventGroupsListGroup);
qIMPLEMENT_CLASS(qCSoundLibEventGroupsList);

namespace
{
char const* const c_szSoundLibGroupIcon = "Editor/Icon/icon_fmod_group_32.png";
}

// ---- qCSoundLibEventGroup ----

void qCSoundLibEventGroup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib event group"_qs);
    a_roMetaClass.SetIcon(qCTStr<char>(c_szSoundLibGroupIcon));
}

qCSoundLibEventGroup::~qCSoundLibEventGroup()
{
    if (m_bInitialized)
        Terminate();
}

bool qCSoundLibEventGroup::Serialize(qISerializer& s)
{
    unsigned int uVersion = 1;
    return qISerializable::Serialize(s) && s.Serialize(uVersion, "") && m_oProject.Serialize(s, "") &&
           s.Serialize(m_sName, "");
}

void qCSoundLibEventGroup::_FindGroup()
{
    qCSoundLibEventProject const* const pProject = m_oProject.GetResource();
    m_pGroup = pProject && m_sName.GetLength() ? pProject->FindEventGroup(m_sName) : nullptr;
}

void qCSoundLibEventGroup::Initialize()
{
    // Once on the project's signal: a second listener would outlive the group.
    if (m_bInitialized)
        Terminate();
    m_bInitialized = true;
    if (m_oProject.IsEmpty())
        return;
    m_oProject.Load();
    if (qCSoundLibEventProject* const pProject = m_oProject.GetResource())
        pProject->m_oEventSignal.Add(this, &qCSoundLibEventGroup::ProjectLoaded);
    _FindGroup();
}

void qCSoundLibEventGroup::ProjectLoaded(qCRscEvent& a_roEvent)
{
    if (a_roEvent.m_uKind == qCRscEvent::Reloaded && m_sName.GetLength())
        _FindGroup();
    else if (a_roEvent.m_uKind == qCRscEvent::Unloading)
        ProjectUnloaded(a_roEvent);     // the old library group goes with its project
}

bool qCSoundLibEventGroup::LoadData()
{
    m_bDataRequested = true;
    if (m_sName.GetLength() == 0)
        return true;
    if (!qSoundLib::SyncLoadEventGroupData(m_pGroup))
        return false;
    m_bDataLoaded = true;
    return true;
}

bool qCSoundLibEventGroup::UnloadData()
{
    m_bDataRequested = false;
    if (!m_bDataLoaded)
        return false;
    m_bDataLoaded = false;
    return qSoundLib::SyncUnloadEventGroupData(m_pGroup);
}

void qCSoundLibEventGroup::Terminate()
{
    if (qCSoundLibEventProject* const pProject = m_oProject.GetResource())
        pProject->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qCSoundLibEventGroup::ProjectLoaded));
    m_oProject.Unload();
    m_pGroup = nullptr;
    m_bInitialized = false;
}

// ---- qCSoundLibEventGroupsListGroup ----

void qCSoundLibEventGroupsListGroup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Group"_qs);
    a_roMetaClass.SetIcon(qCTStr<char>(c_szSoundLibGroupIcon));
}

bool qCSoundLibEventGroupsListGroup::Serialize(qISerializer& s, char const*)
{
    unsigned int uVersion = 0;
    return s.Serialize(uVersion, "") && s.Serialize(m_sName, "");
}

// ---- qCSoundLibEventGroupsList ----

void qCSoundLibEventGroupsList::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLib event groups list"_qs);
    a_roMetaClass.SetIcon(qCTStr<char>(c_szSoundLibGroupIcon));
}

qCSoundLibEventGroupsList::~qCSoundLibEventGroupsList()
{
    if (m_bInitialized)
        Terminate();
}

qCSoundLibEventGroupsList& qCSoundLibEventGroupsList::operator=(qCSoundLibEventGroupsList const& a_roOther)
{
    if (this == &a_roOther)
        return *this;
    m_oProject = static_cast<qCResourceRef const&>(a_roOther.m_oProject);
    m_vGroups.Clear();
    for (qCSoundLibEventGroupsListGroup const& rGroup : a_roOther.m_vGroups)
    {
        qCSoundLibEventGroupsListGroup& rCopy = m_vGroups.AddParam();
        rCopy.m_sName = rGroup.m_sName;
        rCopy.m_pOwner = this;
    }
    return *this;
}

bool qCSoundLibEventGroupsList::Serialize(qISerializer& s)
{
    unsigned int uVersion = 1;
    if (!qISerializable::Serialize(s) || !s.Serialize(uVersion, "") || !m_oProject.Serialize(s, ""))
        return false;
    unsigned int uCount = m_vGroups.GetLength();
    if (!s.Serialize(uCount, ""))
        return false;
    if (!s.IsSaving())
    {
        // Each group takes at least its version word: a count past the bytes left is a bad file,
        // and so is one past the vector limit (a text gives no byte count).
        if (uCount > c_uMaxSerializedVectorLength || uCount > s.GetRemainingInput() / 4)
            return false;
        m_vGroups.Clear();
        for (unsigned int i = 0; i < uCount; ++i)
            m_vGroups.AddParam().m_pOwner = this;
    }
    for (qCSoundLibEventGroupsListGroup& rGroup : m_vGroups)
        if (!rGroup.Serialize(s, ""))
            return false;
    return true;
}

void qCSoundLibEventGroupsList::Initialize()
{
    m_bInitialized = true;
    if (!m_oProject.IsEmpty())
        m_oProject.Load();
}

template <class F>
bool qCSoundLibEventGroupsList::_WithNames(F const& a_rfCall) const
{
    char const* aszInPlace[c_uNamesInPlace];
    qCTVector<char const*> vszMore;
    unsigned int uCount = 0;
    for (qCSoundLibEventGroupsListGroup const& rGroup : m_vGroups)
    {
        if (rGroup.m_sName.GetLength() == 0)
            continue;
        if (uCount < c_uNamesInPlace)
            aszInPlace[uCount] = rGroup.m_sName.m_sz;
        else
        {
            if (vszMore.GetLength() == 0)
                for (char const* sz : aszInPlace)
                    vszMore.AddParam(sz);
            vszMore.AddParam(rGroup.m_sName.m_sz);
        }
        ++uCount;
    }
    if (uCount == 0)
        return false;
    a_rfCall(uCount <= c_uNamesInPlace ? qCTBuffer<char const*>(aszInPlace, uCount)
                                       : qCTBuffer<char const*>(vszMore.GetData(), vszMore.GetLength()));
    return true;
}

bool qCSoundLibEventGroupsList::LoadData()
{
    m_bDataRequested = true;
    qCSoundLibEventProject* const pProject = m_oProject.GetResource();
    if (!pProject || pProject->GetResourceState() != qIResource::Loaded || pProject->m_bDefaultLoaded)
        return true;
    if (_WithNames([pProject](qCTBuffer<char const*> const& a_rNames) {
            qSoundLib::LoadGroupsData(pProject->m_pProject, a_rNames);
        }))
        m_bDataLoaded = true;
    return true;
}

void qCSoundLibEventGroupsList::UnloadData()
{
    if (m_bDataLoaded)
    {
        qCSoundLibEventProject* const pProject = m_oProject.GetResource();
        _WithNames([pProject](qCTBuffer<char const*> const& a_rNames) {
            qSoundLib::UnloadGroupsData(pProject ? pProject->m_pProject : nullptr, a_rNames);
        });
        m_bDataLoaded = false;
    }
    m_bDataRequested = false;
}

void qCSoundLibEventGroupsList::Terminate()
{
    m_oProject.Unload();
    m_bInitialized = false;
}
