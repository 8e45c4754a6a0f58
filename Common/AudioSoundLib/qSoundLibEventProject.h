// Sound-event projects: an event-project file of the resource tree loaded into
// the audio module's event system, with the two global signals called after
// every load attempt and before every unload. Without an event system a
// project loads without library project and every lookup answers null or 0.
// The project file's format is the library's: this code only passes its name.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qVec3.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource.h"

class PfEventProject;
class PfEventGroup;
class PfEvent;

class qCSoundLibEventProject : public qIResource
{
    qDECLARE_CLASS(qCSoundLibEventProject, qIResource, 8820)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "SoundLibEx event project", "*.fev"
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    typedef qCTCallSafeSignal1<qCSoundLibEventProject&, void> tProjectSignal;

    qCSoundLibEventProject() = default;
    qCSoundLibEventProject(qCSoundLibEventProject const&) = delete;
    ~qCSoundLibEventProject() override;

    // Made on first use; the module's initialisation makes sure both exist.
    static tProjectSignal& GrabProjectLoadedSignal();
    static tProjectSignal& GrabProjectUnloadingSignal();

    bool LoadFromEntry() override;          // the loaded signal fires whatever the result
    bool LoadFromCooking(qCTStr<char> const&) override { return false; }
    bool UsesCooking() const override { return false; }
    void LoadDefault() override { m_bDefaultLoaded = true; }
    void Unload() override;

    // The name the event system loads: the archive's folder below the
    // resource root, then the stream id.
    qCTString<char> ComputeLoadFileName() const;

    PfEvent* FindEventByFullName(qCTStr<char> const& a_rsName, bool a_bInfoOnly) const;
    PfEvent* FindEventByProjectId(unsigned int a_uId, bool a_bInfoOnly) const;
    unsigned int GetEventGroupsCount() const;                   // top-level groups
    PfEventGroup* GetEventGroup(unsigned int a_uIndex) const;
    PfEventGroup* FindEventGroup(qCTStr<char> const& a_rsName) const;
    // Frees the event data of every top-level group not named in the keep
    // list (null: every group).
    void FlushAllEventData(qCTBuffer<qCTString<char>> const* a_pKeep);
    static void FlushAllEventDataFromAllProjects(qCTBuffer<qCTString<char>> const* a_pKeep);

    PfEventProject* m_pProject = nullptr;
};

extern qCTLibrary<qCSoundLibEventProject> g_oSoundLibEventProjectLibrary;

// Library calls shared by the event classes. Every function is safe with a
// null event or group (it does nothing and answers false, null or 0).
namespace qSoundLib
{
    bool IsEvent2d(PfEvent* a_pEvent);                          // property 14 is 8
    void SetEvent2d(PfEvent* a_pEvent, bool a_bThisInstance);
    void SetEvent3d(PfEvent* a_pEvent, bool a_bThisInstance);
    float GetEvent3dMinDistance(PfEvent* a_pEvent);             // lowest finite float when unread
    float GetEvent3dMaxDistance(PfEvent* a_pEvent);
    void SetEvent3dAttributes(PfEvent* a_pEvent, qCVec3 const* a_pPosition, qCVec3 const* a_pVelocity);
    bool GetEvent3dAttributes(PfEvent* a_pEvent, qCVec3* a_pPosition, qCVec3* a_pVelocity);
    void SetEventUserData(PfEvent* a_pEvent, void* a_pData);
    void* GetEventUserData(PfEvent* a_pEvent);
    bool StartEvent(PfEvent* a_pEvent);
    bool StopEvent(PfEvent* a_pEvent, bool a_bImmediate);
    bool ReleaseEvent(PfEvent* a_pEvent);                       // keeps the event data, waits until ready
    qCTString<char> GetEventName(PfEvent* a_pEvent);
    void GetEventFullName(PfEvent* a_pEvent, qCTString<char>& a_rsOut);   // parent group's full name, "/", name
    qCTString<char> GetGroupName(PfEventGroup* a_pGroup);
    void ComputeGroupFullName(PfEventGroup* a_pGroup, qCTString<char>& a_rsOut);
    bool SyncLoadEventGroupData(PfEventGroup* a_pGroup);
    bool SyncUnloadEventGroupData(PfEventGroup* a_pGroup);
    bool LoadGroupsData(PfEventProject* a_pProject, qCTBuffer<char const*> const& a_rNames);
    bool UnloadGroupsData(PfEventProject* a_pProject, qCTBuffer<char const*> const& a_rNames);   // true
    bool HaveEventsSameGuid(PfEvent* a_pA, PfEvent* a_pB);
}
