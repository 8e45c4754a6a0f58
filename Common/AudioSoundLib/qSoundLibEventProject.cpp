// The event-project resource, its signals and the shared event-library calls.
#include "Common/AudioSoundLib/qSoundLibEventProject.h"

#include "Common/AudioSoundLib/qSoundLib.h"
#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Resource/qArchiveManager.h"
#include "Platform/Sound/PfSoundEvent.h"

#include <cfloat>
#include <cstring>

// Loads an event-project file into the active event system and answers lookups on the library
// project it gets back. LoadFromEntry builds the name, stores the library project and then calls
// the loaded signal; Unload calls the unloading signal first and releases afterwards, so listeners
// see a valid m_pProject at both moments if the load worked. Without a library project m_pProject
// is null, which each lookup tests before it asks the library. The functions in qSoundLib wrap
// single event and group calls and turn the library's result into a plain value through ToStatus.
qIMPLEMENT_CLASS(qCSoundLibEventProject);

qCTLibrary<qCSoundLibEventProject> g_oSoundLibEventProjectLibrary;

void qCSoundLibEventProject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("SoundLibEx event project"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.fev"_qs);
}

qCSoundLibEventProject::tProjectSignal& qCSoundLibEventProject::GrabProjectLoadedSignal()
{
    // Being local to the function, the signal is built on the first call, so code in another file
    // can connect during static initialisation whatever the order of the files.
    static tProjectSignal g_oSoundLibEventProjectLoadedSignal;
    return g_oSoundLibEventProjectLoadedSignal;
}

qCSoundLibEventProject::tProjectSignal& qCSoundLibEventProject::GrabProjectUnloadingSignal()
{
    static tProjectSignal g_oSoundLibEventProjectUnloadingSignal;
    return g_oSoundLibEventProjectUnloadingSignal;
}

qCSoundLibEventProject::~qCSoundLibEventProject()
{
    // The library unloads before destroying; a project still held here is released all the same.
    if (m_pProject)
        m_pProject->release();
}

// The archive's folder below the root is joined to the entry's name without adding a separator, so
// the folder text has to end in one: "KAudio/" and "Game.fev" give "KAudio/Game.fev". An entry
// without archive gives its bare name.
qCTString<char> qCSoundLibEventProject::ComputeLoadFileName() const
{
    qCArchiveEntry const& rEntry = GetArchiveEntry();
    qCTString<char> sName;
    if (rEntry.m_pArchive)
    {
        qCTStr<char> const sDirectory = rEntry.m_pArchive->GetMainDirectory();
        qCTStr<char> const sRoot = g_oArchiveManager.GetRootDirectory();
        // The comparison is byte by byte, so a folder whose root part differs in case counts as
        // outside and keeps its full path. A folder equal to the root leaves an empty rest, and
        // "Top.fev" stays "Top.fev".
        bool const bBelowRoot = sDirectory.GetLength() >= sRoot.GetLength() &&
                                std::strncmp(sDirectory.m_sz, sRoot.m_sz, sRoot.GetLength()) == 0;
        sName = bBelowRoot ? qCTString<char>(qCTStr<char>(sDirectory.m_sz + sRoot.GetLength()))
                           : qCTString<char>(sDirectory);
    }
    sName._AddStr(rEntry.GetName());
    return sName;
}

bool qCSoundLibEventProject::LoadFromEntry()
{
    bool bLoaded = false;
    if (PfEventSystem* const pSystem = qCSoundLibModule::GetActiveEventSystem())
    {
        PfEventProject* pProject = nullptr;
        // The temporary name lives until the whole condition is evaluated, which covers the load
        // call. Success needs both a good status and a project, and m_pProject is not touched
        // otherwise.
        if (qSoundLib::ToStatus(pSystem->load(ComputeLoadFileName().m_sz, &pProject)) && pProject)
        {
            m_pProject = pProject;
            bLoaded = true;
        }
    }
    // Called after m_pProject is set, so a listener can look up its groups at once. After a failed
    // load, or without an event system, the same listeners find no library project and get null
    // from their lookups.
    GrabProjectLoadedSignal().Call(*this);
    return bLoaded;
}

void qCSoundLibEventProject::Unload()
{
    // Has to come before the release: listeners still hold group pointers that belong to the
    // library project, and this is their moment to let go of them.
    GrabProjectUnloadingSignal().Call(*this);
    if (m_pProject)
        m_pProject->release();
    // Cleared so that the destructor does not release the same project a second time and later
    // lookups answer null.
    m_pProject = nullptr;
    qIResource::Unload();
}

PfEvent* qCSoundLibEventProject::FindEventByFullName(qCTStr<char> const& a_rsName, bool a_bInfoOnly) const
{
    PfEvent* pEvent = nullptr;
    if (!m_pProject ||
        !qSoundLib::ToStatus(m_pProject->getEvent(qCTString<char>(a_rsName).m_sz,
                                                  a_bInfoOnly ? PfEventMode_InfoOnly : PfEventMode_Default, &pEvent)))
        return nullptr;
    return pEvent;
}

PfEvent* qCSoundLibEventProject::FindEventByProjectId(unsigned int a_uId, bool a_bInfoOnly) const
{
    PfEvent* pEvent = nullptr;
    if (!m_pProject || !qSoundLib::ToStatus(m_pProject->getEventByProjectID(
                           a_uId, a_bInfoOnly ? PfEventMode_InfoOnly : PfEventMode_Default, &pEvent)))
        return nullptr;
    return pEvent;
}

unsigned int qCSoundLibEventProject::GetEventGroupsCount() const
{
    int iCount = 0;
    // The library counts in a signed int, so a failed call, zero and a negative count all end as
    // 0, and a loop up to this count does not run.
    return m_pProject && qSoundLib::ToStatus(m_pProject->getNumGroups(&iCount)) && iCount > 0 ? unsigned(iCount) : 0u;
}

PfEventGroup* qCSoundLibEventProject::GetEventGroup(unsigned int a_uIndex) const
{
    PfEventGroup* pGroup = nullptr;
    // The index is handed over unchecked; a refusal by the library becomes null, which callers
    // have to test as FlushAllEventData does.
    return m_pProject && qSoundLib::ToStatus(m_pProject->getGroupByIndex(int(a_uIndex), false, &pGroup)) ? pGroup
                                                                                                       : nullptr;
}

PfEventGroup* qCSoundLibEventProject::FindEventGroup(qCTStr<char> const& a_rsName) const
{
    PfEventGroup* pGroup = nullptr;
    return m_pProject && qSoundLib::ToStatus(m_pProject->getGroup(qCTString<char>(a_rsName).m_sz, false, &pGroup))
               ? pGroup
               : nullptr;
}

// The keep list is compared with the group's own name, which for a top-level group is also its
// full path. With groups amb and menu and a list holding menu, just amb is freed; an empty list
// frees as much as a null one.
void qCSoundLibEventProject::FlushAllEventData(qCTBuffer<qCTString<char>> const* a_pKeep)
{
    unsigned int const uCount = GetEventGroupsCount();
    for (unsigned int i = 0; i < uCount; ++i)
    {
        PfEventGroup* const pGroup = GetEventGroup(i);
        PfEventGroup* pParent = nullptr;
        // Groups with a parent are passed over, and so is a group whose parent cannot be read: its
        // data stays loaded.
        if (!pGroup || !qSoundLib::ToStatus(pGroup->getParentGroup(&pParent)) || pParent)
            continue;
        bool bKeep = false;
        if (a_pKeep)
        {
            qCTString<char> const sName = qSoundLib::GetGroupName(pGroup);
            for (qCTString<char> const& rKept : *a_pKeep)
                bKeep = bKeep || rKept.Equals(sName);
        }
        if (!bKeep)
            pGroup->freeEventData(nullptr, true);
    }
}

void qCSoundLibEventProject::FlushAllEventDataFromAllProjects(qCTBuffer<qCTString<char>> const* a_pKeep)
{
    // The cast relies on this library holding event projects. One that failed to load reports 0
    // groups and is passed by, and a kept name applies to every project that has a group so
    // called.
    for (qIResource* p = g_oSoundLibEventProjectLibrary.m_lFileResources.GetFirst();
         !qILibrary::tResourceList::IsEnd(p); p = p->GetNext())
        static_cast<qCSoundLibEventProject*>(p)->FlushAllEventData(a_pKeep);
}

// ---- Shared library calls ----

namespace qSoundLib
{
bool IsEvent2d(PfEvent* a_pEvent)
{
    int iMode = 0;
    // The mode is compared as a whole value, not as a bit, so it must be exactly what SetEvent2d
    // writes.
    return a_pEvent && ToStatus(a_pEvent->getPropertyByIndex(PfEventProperty_Mode, &iMode, true)) && iMode == 8;
}

void SetEvent2d(PfEvent* a_pEvent, bool a_bThisInstance)
{
    int iMode = 8;
    if (a_pEvent)
        a_pEvent->setPropertyByIndex(PfEventProperty_Mode, &iMode, a_bThisInstance);
}

void SetEvent3d(PfEvent* a_pEvent, bool a_bThisInstance)
{
    int iMode = 16;
    if (a_pEvent)
        a_pEvent->setPropertyByIndex(PfEventProperty_Mode, &iMode, a_bThisInstance);
}

float GetEvent3dMinDistance(PfEvent* a_pEvent)
{
    // Set before the call because the status is not tested: if the library writes nothing, the
    // caller gets this value, which no real distance has.
    float f = -FLT_MAX;
    if (a_pEvent)
        a_pEvent->getPropertyByIndex(PfEventProperty_MinDistance, &f, true);
    return f;
}

float GetEvent3dMaxDistance(PfEvent* a_pEvent)
{
    float f = -FLT_MAX;
    if (a_pEvent)
        a_pEvent->getPropertyByIndex(PfEventProperty_MaxDistance, &f, true);
    return f;
}

void SetEvent3dAttributes(PfEvent* a_pEvent, qCVec3 const* a_pPosition, qCVec3 const* a_pVelocity)
{
    if (!a_pEvent)
        return;
    PfVector oPosition, oVelocity;
    if (a_pPosition)
        oPosition = PfVector{a_pPosition->m_fX, a_pPosition->m_fY, a_pPosition->m_fZ};
    if (a_pVelocity)
        oVelocity = PfVector{a_pVelocity->m_fX, a_pVelocity->m_fY, a_pVelocity->m_fZ};
    // A part the caller left out goes on as null and not as a zero vector, so the library can tell
    // "not given" from "at the origin" or "at rest".
    a_pEvent->set3DAttributes(a_pPosition ? &oPosition : nullptr, a_pVelocity ? &oVelocity : nullptr, nullptr);
}

bool GetEvent3dAttributes(PfEvent* a_pEvent, qCVec3* a_pPosition, qCVec3* a_pVelocity)
{
    PfVector oPosition, oVelocity;
    // Both vectors are read whatever the caller wants, and on failure the caller's variables keep
    // their old values.
    if (!a_pEvent || !ToStatus(a_pEvent->get3DAttributes(&oPosition, &oVelocity, nullptr)))
        return false;
    if (a_pPosition)
        *a_pPosition = qCVec3(oPosition.x, oPosition.y, oPosition.z);
    if (a_pVelocity)
        *a_pVelocity = qCVec3(oVelocity.x, oVelocity.y, oVelocity.z);
    return true;
}

void SetEventUserData(PfEvent* a_pEvent, void* a_pData)
{
    if (a_pEvent)
        a_pEvent->setUserData(a_pData);
}

void* GetEventUserData(PfEvent* a_pEvent)
{
    void* p = nullptr;
    return a_pEvent && ToStatus(a_pEvent->getUserData(&p)) ? p : nullptr;
}

bool StartEvent(PfEvent* a_pEvent)
{
    return a_pEvent && ToStatus(a_pEvent->start());
}

bool StopEvent(PfEvent* a_pEvent, bool a_bImmediate)
{
    return a_pEvent && ToStatus(a_pEvent->stop(a_bImmediate));
}

bool ReleaseEvent(PfEvent* a_pEvent)
{
    return a_pEvent && ToStatus(a_pEvent->release(false, true));
}

qCTString<char> GetEventName(PfEvent* a_pEvent)
{
    char const* sz = nullptr;
    if (!a_pEvent || !ToStatus(a_pEvent->getInfo(nullptr, &sz, nullptr)) || !sz)
        return qCTString<char>("<invalid SoundLibEvtInst>");
    return qCTString<char>(sz);
}

void GetEventFullName(PfEvent* a_pEvent, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    PfEventGroup* pGroup = nullptr;
    // Without a readable parent the result is the bare event name, with no leading slash; a null
    // event gives the placeholder text of GetEventName.
    if (a_pEvent && ToStatus(a_pEvent->getParentGroup(&pGroup)) && pGroup)
    {
        ComputeGroupFullName(pGroup, a_rsOut);
        a_rsOut._AddStr("/"_qs);
    }
    a_rsOut._AddStr(GetEventName(a_pEvent));
}

qCTString<char> GetGroupName(PfEventGroup* a_pGroup)
{
    char const* sz = nullptr;
    if (!a_pGroup || !ToStatus(a_pGroup->getInfo(nullptr, &sz)) || !sz)
        return qCTString<char>("<invalid SoundLib::EventGroup>");
    return qCTString<char>(sz);
}

void ComputeGroupFullName(PfEventGroup* a_pGroup, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    // From the group up to the top level, then joined from the top down.
    qCTVector<qCTString<char>> vNames;
    for (PfEventGroup* p = a_pGroup; p;)
    {
        vNames.AddParam(GetGroupName(p));
        PfEventGroup* pParent = nullptr;
        // The limit ends the walk once 257 names are gathered, so a parent chain that ran in a
        // circle could not loop for ever. If a parent cannot be read, the path starts at the last
        // group reached.
        if (!ToStatus(p->getParentGroup(&pParent)) || vNames.GetLength() > 256)
            break;
        p = pParent;
    }
    // For "far" inside "amb" the names are {far, amb}: index 1 adds "amb" and a slash, index 0
    // adds "far", giving "amb/far". Testing before the decrement keeps the unsigned index from
    // wrapping when a null group left no names.
    for (unsigned int i = vNames.GetLength(); i-- > 0;)
    {
        a_rsOut._AddStr(vNames[i]);
        if (i)
            a_rsOut._AddStr("/"_qs);
    }
}

bool SyncLoadEventGroupData(PfEventGroup* a_pGroup)
{
    return a_pGroup && ToStatus(a_pGroup->loadEventData(PfEventMode_Default));
}

bool SyncUnloadEventGroupData(PfEventGroup* a_pGroup)
{
    return a_pGroup && ToStatus(a_pGroup->freeEventData(nullptr, true));
}

bool LoadGroupsData(PfEventProject* a_pProject, qCTBuffer<char const*> const& a_rNames)
{
    // The names go over in one call with one status, so a failure does not tell which group caused
    // it.
    return a_pProject && ToStatus(a_pProject->loadSampleData(nullptr, 0, a_rNames.GetData(), int(a_rNames.GetLength()),
                                                             PfEventMode_Default));
}

bool UnloadGroupsData(PfEventProject* a_pProject, qCTBuffer<char const*> const& a_rNames)
{
    if (!a_pProject)
        return true;
    // Groups are freed one by one, and a name the project does not know is skipped so that the
    // rest are still freed. The true at the end therefore says nothing about how many were found.
    for (char const* sz : a_rNames)
    {
        PfEventGroup* pGroup = nullptr;
        if (ToStatus(a_pProject->getGroup(sz, false, &pGroup)) && pGroup)
            pGroup->freeEventData(nullptr, true);
    }
    return true;
}

bool HaveEventsSameGuid(PfEvent* a_pA, PfEvent* a_pB)
{
    PfEventInfo oA, oB;
    if (!a_pA || !a_pB || !ToStatus(a_pA->getInfo(nullptr, nullptr, &oA)) ||
        !ToStatus(a_pB->getInfo(nullptr, nullptr, &oB)))
        return false;
    return std::memcmp(&oA.m_oGuid, &oB.m_oGuid, sizeof(PfGuid)) == 0;
}
} // namespace qSoundLib
