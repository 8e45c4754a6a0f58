// A test double of the sound-event interfaces: projects described in memory
// and loaded by file name, nested groups, events with their properties,
// lengths, GUIDs and ranged parameters, categories under "master", named
// reverb presets and the music system. Notifications are queued and delivered
// in update, as the library does; every call that changes something is
// written to a log ("<call> <arguments>"). Install it with
// PfSoundTest::SetEventSystem before the audio module starts.
#pragma once

#include "Platform/Sound/PfSoundEvent.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PfEventTest
{
    // What a test describes: an event of a project.
    struct EventDef
    {
        // One segment of the event's path: FindDesc compares it with the text after the last
        // slash, so a name that itself contains a slash cannot be found by path.
        std::string m_sName;
        bool        m_b2d = false;                   // property 14: 8 (2D) or 16 (3D)
        float       m_fMinDistance = 1.0f;           // properties 17, 18
        float       m_fMaxDistance = 10.0f;
        int         m_iLengthMs = 1000;
        // Event::getInfo writes this into m_uData1 of the GUID and leaves the rest of the caller's
        // GUID as it was.
        uint32_t    m_uGuid = 0;                     // the GUID's first word
        // A parameter's place in m_vParams becomes its index, so reordering the list changes what
        // getParameterByIndex returns.
        struct Param { std::string m_sName; float m_fMin = 0.0f; float m_fMax = 1.0f; };
        std::vector<Param> m_vParams;
    };
    struct GroupDef
    {
        // Matched as one segment of a path: a group "menu" inside a group "ui" is reached as
        // "ui/menu".
        std::string           m_sName;
        std::vector<GroupDef> m_vGroups;
        std::vector<EventDef> m_vEvents;
    };
    struct ProjectDef
    {
        // Takes no part in the lookups: a project is found by the file name given to AddProject,
        // and group paths start at the top-level group.
        std::string           m_sName;
        std::vector<GroupDef> m_vGroups;
    };

    // Declared ahead because the classes below hold pointers to one another; methods that look
    // inside a class defined later have their bodies at the end of the header.
    class System;
    class Project;
    class Group;

    // One parameter of one event object. MakeLive copies it for each live event, so setting a
    // value on one instance leaves the description and the other instances alone.
    class Parameter final : public PfEventParameter
    {
    public:
        // Either output may be null. The returned name points into m_sName and is good only as
        // long as this parameter exists.
        PfResult getInfo(int* a_piIndex, const char** a_pszName) override
        {
            if (a_piIndex) *a_piIndex = m_iIndex;
            if (a_pszName) *a_pszName = m_sName.c_str();
            return PfErr::Ok;
        }
        PfResult getRange(float* a_pfMin, float* a_pfMax) override
        {
            if (a_pfMin) *a_pfMin = m_fMin;
            if (a_pfMax) *a_pfMax = m_fMax;
            return PfErr::Ok;
        }
        // Stores the value as given: it is neither clamped to the range nor logged, so a test
        // reads m_fValue to check it.
        PfResult setValue(float a_fValue) override;
        std::string m_sName;
        int m_iIndex = 0;
        float m_fMin = 0.0f, m_fMax = 1.0f, m_fValue = 0.0f;
        // A back pointer that owns nothing. The word "class" also declares Event in the namespace,
        // which is needed because its definition comes later.
        class Event* m_pEvent = nullptr;
    };

    // Plays two roles. As a description, owned by its Group, it answers info-only queries; as a
    // live instance, owned by its Project, it is what a caller starts and stops. Both kinds share
    // the definition m_pDef but keep their own properties, parameters and callback.
    class Event final : public PfEvent
    {
    public:
        PfResult start() override;
        PfResult stop(bool a_bImmediate) override;
        // Only marks the event and logs the call. The object stays with its project, so a test can
        // still inspect it and a queued notification still has a valid target.
        PfResult release(bool, bool) override;
        PfResult setVolume(float a_fVolume) override { m_fVolume = a_fVolume; return PfErr::Ok; }
        // Value and unit are kept side by side without conversion, so a check has to look at both
        // fields.
        PfResult setPitch(float a_fPitch, PfPitchUnit a_eUnit) override
        {
            m_fPitch = a_fPitch;
            m_ePitchUnit = a_eUnit;
            return PfErr::Ok;
        }
        // The caller's pointer must match the index, since the type is lost in the void pointer:
        // int for the mode, unsigned for the roll-off, float for the two distances. Other indices
        // are refused and leave the output untouched.
        PfResult getPropertyByIndex(int a_iIndex, void* a_pValue, bool) override
        {
            if (!a_pValue) return PfErr::InvalidParam;
            switch (a_iIndex)
            {
            case PfEventProperty_Mode: *static_cast<int*>(a_pValue) = m_iMode; return PfErr::Ok;
            case PfEventProperty_Rolloff: *static_cast<unsigned*>(a_pValue) = m_uRolloff; return PfErr::Ok;
            case PfEventProperty_MinDistance: *static_cast<float*>(a_pValue) = m_fMinDistance; return PfErr::Ok;
            case PfEventProperty_MaxDistance: *static_cast<float*>(a_pValue) = m_fMaxDistance; return PfErr::Ok;
            default: return PfErr::InvalidParam;
            }
        }
        // The roll-off can be read but not set, so its index falls to the default and returns
        // InvalidParam. A change made on a description is inherited by live events made from it
        // later, because MakeLive copies these fields from the description and not from the
        // EventDef.
        PfResult setPropertyByIndex(int a_iIndex, void* a_pValue, bool) override
        {
            if (!a_pValue) return PfErr::InvalidParam;
            switch (a_iIndex)
            {
            case PfEventProperty_Mode: m_iMode = *static_cast<int*>(a_pValue); return PfErr::Ok;
            case PfEventProperty_MinDistance: m_fMinDistance = *static_cast<float*>(a_pValue); return PfErr::Ok;
            case PfEventProperty_MaxDistance: m_fMaxDistance = *static_cast<float*>(a_pValue); return PfErr::Ok;
            default: return PfErr::InvalidParam;
            }
        }
        PfResult set3DAttributes(const PfVector* a_pPosition, const PfVector* a_pVelocity, const PfVector*) override;
        PfResult get3DAttributes(PfVector* a_pPosition, PfVector* a_pVelocity, PfVector*) override
        {
            if (a_pPosition) *a_pPosition = m_oPosition;
            if (a_pVelocity) *a_pVelocity = m_oVelocity;
            return PfErr::Ok;
        }
        // The index and the project id are the same number here. All three outputs are optional,
        // and the name points into the project's own copy of the definition.
        PfResult getInfo(int* a_piIndex, const char** a_pszName, PfEventInfo* a_pInfo) override
        {
            if (a_piIndex) *a_piIndex = int(m_uProjectId);
            if (a_pszName) *a_pszName = m_pDef->m_sName.c_str();
            if (a_pInfo)
            {
                a_pInfo->m_uProjectId = m_uProjectId;
                a_pInfo->m_iLengthMs = m_pDef->m_iLengthMs;
                a_pInfo->m_oGuid.m_uData1 = m_pDef->m_uGuid;
                // m_iMaxWaveBanks is the array's capacity on entry and the number of banks on
                // return, so it has to be tested before it is overwritten with 1. A caller without
                // an array still learns the count.
                if (a_pInfo->m_pWaveBanks && a_pInfo->m_iMaxWaveBanks > 0)
                    std::snprintf(a_pInfo->m_pWaveBanks[0].m_szName, sizeof(a_pInfo->m_pWaveBanks[0].m_szName), "bank");
                a_pInfo->m_iMaxWaveBanks = 1;
            }
            return PfErr::Ok;
        }
        // The first parameter with the name wins. A null or unknown name clears the output and
        // returns InvalidParam, so the caller is not left with an old pointer.
        PfResult getParameter(const char* a_szName, PfEventParameter** a_ppParameter) override
        {
            for (auto& p : m_vpParams)
                if (a_szName && p->m_sName == a_szName)
                {
                    *a_ppParameter = p.get();
                    return PfErr::Ok;
                }
            *a_ppParameter = nullptr;
            return PfErr::InvalidParam;
        }
        PfResult getParameterByIndex(int a_iIndex, PfEventParameter** a_ppParameter) override
        {
            // The negative test comes first because the index is cast to size_t further down,
            // where -1 would turn into a huge value.
            if (a_iIndex < 0 || a_iIndex >= int(m_vpParams.size()))
            {
                *a_ppParameter = nullptr;
                return PfErr::InvalidParam;
            }
            *a_ppParameter = m_vpParams[size_t(a_iIndex)].get();
            return PfErr::Ok;
        }
        PfResult getNumParameters(int* a_piCount) override { *a_piCount = int(m_vpParams.size()); return PfErr::Ok; }
        PfResult getParentGroup(PfEventGroup** a_ppGroup) override;
        // There is one callback per event, and a later call replaces it. System::update passes
        // a_pUserData back as the callback's last argument.
        PfResult setCallback(PfEventCallback a_pfCallback, void* a_pUserData) override
        {
            m_pfCallback = a_pfCallback;
            m_pCallbackData = a_pUserData;
            return PfErr::Ok;
        }
        // Separate from the callback's data: setting one does not disturb the other.
        PfResult setUserData(void* a_pData) override { m_pUserData = a_pData; return PfErr::Ok; }
        PfResult getUserData(void** a_ppData) override { *a_ppData = m_pUserData; return PfErr::Ok; }

        // Points into Project::m_oDef, so it is valid for as long as the project object exists,
        // which includes the time after the project's release.
        const EventDef* m_pDef = nullptr;
        Group* m_pGroup = nullptr;
        System* m_pSystem = nullptr;
        // Numbered from 0 in the order Build creates the events. It is unique within one loaded
        // project, but two projects both have an event 0.
        unsigned m_uProjectId = 0;
        // Set by Build on descriptions; MakeLive leaves it false, which tells the two roles apart.
        bool m_bInfoOnly = false;
        // Set by start and cleared by an immediate stop, by release, or when update delivers a
        // notification. A fading stop leaves it set.
        bool m_bPlaying = false;
        bool m_bReleased = false;
        int m_iMode = 16;
        unsigned m_uRolloff = 0x200000;
        float m_fMinDistance = 1.0f, m_fMaxDistance = 10.0f;
        float m_fVolume = 1.0f, m_fPitch = 0.0f;
        PfPitchUnit m_ePitchUnit = PfPitch_Raw;
        PfVector m_oPosition {}, m_oVelocity {};
        PfEventCallback m_pfCallback = nullptr;
        void* m_pCallbackData = nullptr;
        void* m_pUserData = nullptr;
        // Held by pointer so that the addresses given out by getParameter survive growth of the
        // vector.
        std::vector<std::unique_ptr<Parameter>> m_vpParams;
    };

    // A node of the group tree. It owns its subgroups and the descriptions of its events, and
    // keeps a plain pointer up to its parent, from which FullName rebuilds the path.
    class Group final : public PfEventGroup
    {
    public:
        PfResult getInfo(int* a_piIndex, const char** a_pszName) override
        {
            if (a_piIndex) *a_piIndex = 0;
            if (a_pszName) *a_pszName = m_pDef->m_sName.c_str();
            return PfErr::Ok;
        }
        // A top-level group has a null parent and the call still returns Ok, so a caller walking
        // upwards has to test the pointer and not the result.
        PfResult getParentGroup(PfEventGroup** a_ppGroup) override { *a_ppGroup = m_pParent; return PfErr::Ok; }
        PfResult getNumGroups(int* a_piCount) override { *a_piCount = int(m_vpGroups.size()); return PfErr::Ok; }
        PfResult getGroupByIndex(int a_iIndex, bool, PfEventGroup** a_ppGroup) override
        {
            *a_ppGroup = a_iIndex >= 0 && a_iIndex < int(m_vpGroups.size()) ? m_vpGroups[size_t(a_iIndex)].get() : nullptr;
            return *a_ppGroup ? PfErr::Ok : PfErr::InvalidParam;
        }
        PfResult getNumEvents(int* a_piCount) override { *a_piCount = int(m_vpDescs.size()); return PfErr::Ok; }
        // Hands out the shared description whatever mode is asked for. A playable instance comes
        // from the project's getEvent or getEventByProjectID instead.
        PfResult getEventByIndex(int a_iIndex, PfEventMode, PfEvent** a_ppEvent) override
        {
            *a_ppEvent = a_iIndex >= 0 && a_iIndex < int(m_vpDescs.size()) ? m_vpDescs[size_t(a_iIndex)].get() : nullptr;
            return *a_ppEvent ? PfErr::Ok : PfErr::InvalidParam;
        }
        PfResult loadEventData(PfEventMode) override;
        PfResult freeEventData(PfEvent*, bool) override;

        // Recurses up to the root and appends names on the way back, so "menu" below "ui" gives
        // "ui/menu", the form FindGroup accepts. The cast relies on parents being Group objects,
        // as Build makes them.
        std::string FullName() const
        {
            return m_pParent ? static_cast<Group*>(m_pParent)->FullName() + "/" + m_pDef->m_sName : m_pDef->m_sName;
        }

        const GroupDef* m_pDef = nullptr;
        PfEventGroup* m_pParent = nullptr;
        System* m_pSystem = nullptr;
        // Covers this group alone: loading or freeing a group does not touch the flags of its
        // subgroups.
        bool m_bDataLoaded = false;
        // Subgroups keep a raw pointer to their parent, so the groups must stay at fixed
        // addresses; holding them by pointer ensures that while the vectors grow.
        std::vector<std::unique_ptr<Group>> m_vpGroups;
        std::vector<std::unique_ptr<Event>> m_vpDescs;   // info-only descriptions
    };

    // One load of a ProjectDef. It owns the definition copy, the group tree with its descriptions,
    // and the live events made from them. Release only sets a flag, after which event lookups fail
    // while pointers already given out stay valid.
    class Project final : public PfEventProject
    {
    public:
        PfResult getEvent(const char* a_szName, PfEventMode a_eMode, PfEvent** a_ppEvent) override;
        PfResult getEventByProjectID(unsigned a_uId, PfEventMode a_eMode, PfEvent** a_ppEvent) override;
        PfResult getNumGroups(int* a_piCount) override { *a_piCount = int(m_vpGroups.size()); return PfErr::Ok; }
        PfResult getGroupByIndex(int a_iIndex, bool, PfEventGroup** a_ppGroup) override
        {
            *a_ppGroup = a_iIndex >= 0 && a_iIndex < int(m_vpGroups.size()) ? m_vpGroups[size_t(a_iIndex)].get() : nullptr;
            return *a_ppGroup ? PfErr::Ok : PfErr::InvalidParam;
        }
        PfResult getGroup(const char* a_szName, bool, PfEventGroup** a_ppGroup) override
        {
            *a_ppGroup = a_szName ? FindGroup(a_szName) : nullptr;
            return *a_ppGroup ? PfErr::Ok : PfErr::InvalidParam;
        }
        PfResult loadSampleData(const int*, int a_iEventIdCount, const char* const* a_pszGroups, int a_iGroupCount,
                                PfEventMode a_eMode) override;
        PfResult release() override;

        // Walks the tree one path segment at a time. For "ui/menu" the first pass takes "ui" and
        // moves uAt to 3; the second takes "menu" and moves uAt to 8, past the length of 7, which
        // ends the loop. A trailing slash adds an empty last segment, which fails unless a group
        // has an empty name.
        Group* FindGroup(const std::string& a_sPath)
        {
            std::vector<std::unique_ptr<Group>>* pList = &m_vpGroups;
            Group* pFound = nullptr;
            size_t uAt = 0;
            while (uAt <= a_sPath.size())
            {
                // find returns npos when no slash is left; the minimum turns that into the end of
                // the string, so the last segment needs no special case.
                const size_t uSlash = std::min(a_sPath.find('/', uAt), a_sPath.size());
                const std::string sPart = a_sPath.substr(uAt, uSlash - uAt);
                pFound = nullptr;
                // The scan does not stop at a match, so among siblings with the same name the last
                // one is taken.
                for (auto& p : *pList)
                    if (p->m_pDef->m_sName == sPart)
                        pFound = p.get();
                if (!pFound)
                    return nullptr;
                pList = &pFound->m_vpGroups;
                uAt = uSlash + 1;
            }
            return pFound;
        }
        // Splits at the last slash: "ui/menu/click" looks for the event "click" in the group
        // "ui/menu". A name without a slash gives null, since events exist only inside groups.
        // Among events of the same name the first is returned.
        Event* FindDesc(const std::string& a_sFullName)
        {
            const size_t uSlash = a_sFullName.rfind('/');
            if (uSlash == std::string::npos)
                return nullptr;
            Group* pGroup = FindGroup(a_sFullName.substr(0, uSlash));
            if (!pGroup)
                return nullptr;
            for (auto& p : pGroup->m_vpDescs)
                if (p->m_pDef->m_sName == a_sFullName.substr(uSlash + 1))
                    return p.get();
            return nullptr;
        }
        // Depth first: a group's own events are checked before its subgroups. Ids are unique
        // within the project, so the order of the search does not affect the result.
        Event* FindDescById(unsigned a_uId, std::vector<std::unique_ptr<Group>>& a_rvpGroups)
        {
            for (auto& g : a_rvpGroups)
            {
                for (auto& e : g->m_vpDescs)
                    if (e->m_uProjectId == a_uId)
                        return e.get();
                if (Event* p = FindDescById(a_uId, g->m_vpGroups))
                    return p;
            }
            return nullptr;
        }
        Event* MakeLive(Event& a_roDesc);

        // The m_pDef pointers of groups and events lead into this copy, so its vectors must not be
        // changed once load has built the tree.
        ProjectDef m_oDef;                           // a copy: the test may change its own afterwards
        std::string m_sFile;
        System* m_pSystem = nullptr;
        bool m_bReleased = false;
        std::vector<std::unique_ptr<Group>> m_vpGroups;
        // Owns the playable events, while System::m_vpLiveEvents lists the same objects without
        // owning them. Entries are kept after an event's release so that both lists stay usable.
        std::vector<std::unique_ptr<Event>> m_vpLive;
    };

    // A named set of controls that records what it is told. Setters store the value and log it;
    // nothing is passed on to events or to categories whose path lies below this one.
    class Category final : public PfEventCategory
    {
    public:
        PfResult stopAllEvents() override;
        PfResult setVolume(float a_fVolume) override;
        PfResult getVolume(float* a_pfVolume) override { *a_pfVolume = m_fVolume; return PfErr::Ok; }
        PfResult setPitch(float a_fPitch, PfPitchUnit a_eUnit) override;
        // Six tones make an octave, so a stored 6 reads back as a ratio of 2, -6 as 0.5 and 0 as
        // 1. A unit other than tones is answered with the ratio.
        PfResult getPitch(float* a_pfPitch, PfPitchUnit a_eUnit) override
        {
            // Stored in tones; raw is the frequency ratio.
            *a_pfPitch = a_eUnit == PfPitch_Tones ? m_fPitchTones : std::pow(2.0f, m_fPitchTones / 6.0f);
            return PfErr::Ok;
        }
        PfResult setPaused(bool a_bPaused) override;
        PfResult getPaused(bool* a_pbPaused) override { *a_pbPaused = m_bPaused; return PfErr::Ok; }
        PfResult setMute(bool a_bMute) override;
        PfResult getMute(bool* a_pbMute) override { *a_pbMute = m_bMute; return PfErr::Ok; }

        std::string m_sPath;
        System* m_pSystem = nullptr;
        float m_fVolume = 1.0f, m_fPitchTones = 0.0f;
        bool m_bPaused = false, m_bMute = false;
    };

    // A volume holder that System keeps as a member. Unlike the categories it writes no log entry,
    // so tests compare m_fVolume directly.
    class MusicSystem final : public PfMusicSystem
    {
    public:
        PfResult setVolume(float a_fVolume) override { m_fVolume = a_fVolume; return PfErr::Ok; }
        PfResult getVolume(float* a_pfVolume) override { *a_pfVolume = m_fVolume; return PfErr::Ok; }
        float m_fVolume = 1.0f;
    };

    class System final : public PfEventSystem
    {
    public:
        // "master" has to be the first entry: getCategoryByIndex and getNumCategories both rely on
        // slot 0 being the root.
        System()
        {
            m_vpCategories.push_back(std::make_unique<Category>());
            m_vpCategories.back()->m_sPath = "master";
            m_vpCategories.back()->m_pSystem = this;
        }
        // Covers a test that ends without calling release. Release nulls m_pSound, so the sound
        // system is not released twice.
        ~System() override
        {
            if (m_pSound)
                m_pSound->release();
        }

        // ---- set-up by the test ----
        void AddProject(const std::string& a_sFile, const ProjectDef& a_roDef) { m_mProjects[a_sFile] = a_roDef; }
        // Affects later loads only; a project that is already loaded works from its own copy of
        // the definition.
        void RemoveProject(const std::string& a_sFile) { m_mProjects.erase(a_sFile); }
        // The path is stored whole, so adding "music/menu" does not create "music". The returned
        // reference stays valid when more categories are added, because they are held by pointer.
        Category& AddCategory(const std::string& a_sPath)   // below "master", e.g. "music/menu"
        {
            m_vpCategories.push_back(std::make_unique<Category>());
            m_vpCategories.back()->m_sPath = a_sPath;
            m_vpCategories.back()->m_pSystem = this;
            return *m_vpCategories.back();
        }
        Category* FindCategory(const std::string& a_sPath)
        {
            for (auto& p : m_vpCategories)
                if (p->m_sPath == a_sPath)
                    return p.get();
            return nullptr;
        }
        void AddReverbPreset(const std::string& a_sName, const PfReverbProperties& a_roProperties)
        {
            m_mReverbPresets[a_sName] = a_roProperties;
        }
        // The library reports the event finished (4) or stolen (3) at the next update.
        void Notify(PfEvent* a_pEvent, PfEventCallbackType a_eType) { m_vQueued.push_back({a_pEvent, a_eType}); }
        // Swapping empties the log as it is handed over, so the next check sees only the calls
        // made after this one.
        std::vector<std::string> TakeLog()
        {
            std::vector<std::string> v;
            v.swap(m_vsLog);
            return v;
        }
        // Compares complete entries, arguments included, and looks only at what was logged since
        // the last TakeLog. "start door" would not match "start door 0 0 0".
        bool Logged(const std::string& a_sEntry) const
        {
            return std::find(m_vsLog.begin(), m_vsLog.end(), a_sEntry) != m_vsLog.end();
        }
        void Log(const std::string& a_sEntry) { m_vsLog.push_back(a_sEntry); }
        // The live (playable) events made so far, in order, over every project ever loaded.
        std::vector<Event*> m_vpLiveEvents;
        // The same file can be loaded more than once; the oldest load that has not been released
        // is returned.
        Project* LoadedProject(const std::string& a_sFile)
        {
            for (auto& p : m_vpProjects)
                if (!p->m_bReleased && p->m_sFile == a_sFile)
                    return p.get();
            return nullptr;
        }

        // ---- the interface ----
        PfResult init(int a_iMaxChannels, unsigned a_uFlags, void* a_pDriverData, unsigned a_uEventFlags) override
        {
            // Logged before the refusal below, so a test can see the attempt and its arguments
            // even when initialisation is made to fail.
            Log("init " + std::to_string(a_iMaxChannels) + " " + std::to_string(a_uFlags) + " " +
                (a_pDriverData ? "data" : "null") + " " + std::to_string(a_uEventFlags));
            // Returns before the sound system is created, so m_pSound stays null and
            // getSystemObject hands out null.
            if (m_bRefuseInit)
                return PfErr::Uninitialized;
            // If the sound system's own init fails, its error is returned but the pointer is kept,
            // leaving release or the destructor to free it.
            PfResult iResult = PfSoundSystemCreate(&m_pSound);
            if (iResult == PfErr::Ok)
                iResult = m_pSound->init(a_iMaxChannels, a_uFlags, a_pDriverData);
            return iResult;
        }
        PfResult getSystemObject(PfSoundSystem** a_ppSystem) override { *a_ppSystem = m_pSound; return PfErr::Ok; }
        PfResult setMediaPath(const char* a_szPath) override { m_sMediaPath = a_szPath; Log("setMediaPath"); return PfErr::Ok; }
        PfResult getMusicSystem(PfMusicSystem** a_ppMusic) override { *a_ppMusic = &m_oMusic; return PfErr::Ok; }
        PfResult setLanguage(const char* a_szCode) override
        {
            m_sLanguage = a_szCode;
            Log("setLanguage " + m_sLanguage);
            return PfErr::Ok;
        }
        // snprintf cuts the code to fit and terminates it: a length of 3 leaves room for two
        // characters. a_iLength has to be the true size of the buffer.
        PfResult getLanguage(char* a_szCode, int a_iLength) override
        {
            std::snprintf(a_szCode, size_t(a_iLength), "%s", m_sLanguage.c_str());
            return PfErr::Ok;
        }
        PfResult load(const char* a_szFile, PfEventProject** a_ppProject) override;
        PfResult getCategory(const char* a_szName, PfEventCategory** a_ppCategory) override
        {
            *a_ppCategory = a_szName ? FindCategory(a_szName) : nullptr;
            return *a_ppCategory ? PfErr::Ok : PfErr::InvalidParam;
        }
        PfResult getCategoryByIndex(int a_iIndex, PfEventCategory** a_ppCategory) override
        {
            // A negative index means "master" and the others skip it. With "master" and two added
            // categories, 0 and 1 map to slots 1 and 2, while 2 maps to slot 3 and is refused.
            const int i = a_iIndex < 0 ? 0 : a_iIndex + 1;
            *a_ppCategory = i < int(m_vpCategories.size()) ? m_vpCategories[size_t(i)].get() : nullptr;
            return *a_ppCategory ? PfErr::Ok : PfErr::InvalidParam;
        }
        // Leaves "master" out, so a loop from 0 to the count minus one fits the numbering of
        // getCategoryByIndex.
        PfResult getNumCategories(int* a_piCount) override { *a_piCount = int(m_vpCategories.size()) - 1; return PfErr::Ok; }
        PfResult getGroup(const char* a_szName, bool, PfEventGroup** a_ppGroup) override
        {
            *a_ppGroup = nullptr;
            // Projects are searched in load order and released ones are skipped, so when two
            // loaded projects share a group path the earlier one answers.
            for (auto& p : m_vpProjects)
                if (!p->m_bReleased && a_szName)
                    if ((*a_ppGroup = p->FindGroup(a_szName)) != nullptr)
                        return PfErr::Ok;
            return PfErr::InvalidParam;
        }
        PfResult set3DListenerAttributes(int a_iListener, const PfVector* a_pPosition, const PfVector*,
                                         const PfVector*, const PfVector*) override
        {
            // Only the index goes into the log. The position is kept in a single field, so with
            // several listeners it holds the one set last.
            Log("listener " + std::to_string(a_iListener));
            if (a_pPosition)
                m_oListener = *a_pPosition;
            return PfErr::Ok;
        }
        PfResult getReverbPreset(const char* a_szName, PfReverbProperties* a_pProperties, int* a_piIndex) override
        {
            // A null name is turned into the end iterator, since building the map's string key
            // from null would be undefined. An unknown preset leaves the caller's properties
            // untouched.
            auto it = a_szName ? m_mReverbPresets.find(a_szName) : m_mReverbPresets.end();
            if (it == m_mReverbPresets.end())
                return PfErr::InvalidParam;
            *a_pProperties = it->second;
            if (a_piIndex) *a_piIndex = 0;
            return PfErr::Ok;
        }
        PfResult setReverbProperties(const PfReverbProperties* a_pProperties) override
        {
            m_oReverb = *a_pProperties;
            Log("reverb " + std::to_string(a_pProperties->m_iEnvironment));
            return PfErr::Ok;
        }
        PfResult update() override
        {
            ++m_uUpdates;
            // The queue is swapped out before delivery because a callback may call Notify again.
            // Pushing into the vector being walked would invalidate the loop; this way the new
            // entry waits for the next update.
            std::vector<std::pair<PfEvent*, PfEventCallbackType>> vQueued;
            vQueued.swap(m_vQueued);
            for (auto& [pEvent, eType] : vQueued)
            {
                Event* const p = static_cast<Event*>(pEvent);
                // Cleared before the callback runs, so a handler that looks at the event already
                // finds it stopped. This happens for whichever notification type was queued.
                p->m_bPlaying = false;
                if (p->m_pfCallback)
                    p->m_pfCallback(p, eType, nullptr, nullptr, p->m_pCallbackData);
            }
            return PfErr::Ok;
        }
        // Releases the projects still open, each with its own log entry. The objects remain in
        // m_vpProjects, so event pointers held by the code under test do not dangle.
        PfResult unload() override
        {
            Log("unload");
            for (auto& p : m_vpProjects)
                if (!p->m_bReleased)
                    p->release();
            return PfErr::Ok;
        }
        // Does not delete this object: the test can still read the log and m_bReleased afterwards.
        // Nulling m_pSound keeps the destructor from releasing it again.
        PfResult release() override
        {
            Log("release");
            m_bReleased = true;
            if (m_pSound)
                m_pSound->release();
            m_pSound = nullptr;
            return PfErr::Ok;
        }

        std::map<std::string, ProjectDef> m_mProjects;
        std::vector<std::unique_ptr<Project>> m_vpProjects;      // every project ever loaded
        std::vector<std::unique_ptr<Category>> m_vpCategories;   // [0] "master"
        std::map<std::string, PfReverbProperties> m_mReverbPresets;
        // Holds raw pointers, which stay valid across a release because projects keep their
        // released events.
        std::vector<std::pair<PfEvent*, PfEventCallbackType>> m_vQueued;
        std::vector<std::string> m_vsLog;
        PfSoundSystem* m_pSound = nullptr;
        MusicSystem m_oMusic;
        PfReverbProperties m_oReverb;
        PfVector m_oListener {};
        std::string m_sMediaPath, m_sLanguage;
        unsigned m_uUpdates = 0;
        // To be set before init; it has no effect on a system that is already running.
        bool m_bRefuseInit = false;
        bool m_bReleased = false;
    };

    // ---- bodies that need the whole family ----

    inline PfResult Parameter::setValue(float a_fValue)
    {
        m_fValue = a_fValue;
        return PfErr::Ok;
    }

    inline PfResult Event::start()
    {
        m_bPlaying = true;
        char sz[96];
        // The position goes into the entry so that a test can prove it was set before the start:
        // an event "door" at 1, 2.5, 0 logs "start door 1 2.5 0". Text beyond the buffer is cut
        // off.
        std::snprintf(sz, sizeof(sz), "start %s %g %g %g", m_pDef->m_sName.c_str(), double(m_oPosition.x),
                      double(m_oPosition.y), double(m_oPosition.z));
        m_pSystem->Log(sz);
        return PfErr::Ok;
    }
    inline PfResult Event::stop(bool a_bImmediate)
    {
        m_pSystem->Log(std::string(a_bImmediate ? "stop now " : "stop fade ") + m_pDef->m_sName);
        // A fade takes time, so the event counts as playing until a notification queued by the
        // test is delivered in update.
        if (a_bImmediate)
            m_bPlaying = false;
        return PfErr::Ok;
    }
    inline PfResult Event::release(bool, bool)
    {
        m_pSystem->Log("release " + m_pDef->m_sName);
        m_bReleased = true;
        m_bPlaying = false;
        return PfErr::Ok;
    }
    inline PfResult Event::set3DAttributes(const PfVector* a_pPosition, const PfVector* a_pVelocity, const PfVector*)
    {
        // The two null cases differ: a null position keeps the old one, while a null velocity
        // resets it to zero.
        if (a_pPosition) m_oPosition = *a_pPosition;
        m_oVelocity = a_pVelocity ? *a_pVelocity : PfVector {};
        return PfErr::Ok;
    }
    inline PfResult Event::getParentGroup(PfEventGroup** a_ppGroup)
    {
        *a_ppGroup = m_pGroup;
        return PfErr::Ok;
    }

    inline PfResult Group::loadEventData(PfEventMode)
    {
        m_pSystem->Log("loadEventData " + FullName());
        m_bDataLoaded = true;
        return PfErr::Ok;
    }
    inline PfResult Group::freeEventData(PfEvent*, bool)
    {
        m_pSystem->Log("freeEventData " + FullName());
        m_bDataLoaded = false;
        return PfErr::Ok;
    }

    // Makes a playable copy of a description. Mode, distances and parameters carry over; volume,
    // pitch, callback and user data start at their defaults, so nothing set on another instance
    // leaks in.
    inline Event* Project::MakeLive(Event& a_roDesc)
    {
        auto p = std::make_unique<Event>();
        p->m_pDef = a_roDesc.m_pDef;
        p->m_pGroup = a_roDesc.m_pGroup;
        p->m_pSystem = m_pSystem;
        p->m_uProjectId = a_roDesc.m_uProjectId;
        p->m_iMode = a_roDesc.m_iMode;
        p->m_fMinDistance = a_roDesc.m_fMinDistance;
        p->m_fMaxDistance = a_roDesc.m_fMaxDistance;
        for (auto& q : a_roDesc.m_vpParams)
        {
            // Copying the parameter also copies its back pointer, which still names the
            // description; the next line points it at the new event.
            p->m_vpParams.push_back(std::make_unique<Parameter>(*q));
            p->m_vpParams.back()->m_pEvent = p.get();
        }
        // p is empty after the move, so the remaining lines reach the event through
        // m_vpLive.back().
        m_vpLive.push_back(std::move(p));
        m_pSystem->m_vpLiveEvents.push_back(m_vpLive.back().get());
        return m_vpLive.back().get();
    }

    inline PfResult Project::getEvent(const char* a_szName, PfEventMode a_eMode, PfEvent** a_ppEvent)
    {
        *a_ppEvent = nullptr;
        // A released project finds nothing, so both the info-only and the playable request fail
        // with InvalidParam.
        Event* const pDesc = a_szName && !m_bReleased ? FindDesc(a_szName) : nullptr;
        if (!pDesc)
            return PfErr::InvalidParam;
        *a_ppEvent = a_eMode == PfEventMode_InfoOnly ? pDesc : MakeLive(*pDesc);
        return PfErr::Ok;
    }
    inline PfResult Project::getEventByProjectID(unsigned a_uId, PfEventMode a_eMode, PfEvent** a_ppEvent)
    {
        *a_ppEvent = nullptr;
        Event* const pDesc = m_bReleased ? nullptr : FindDescById(a_uId, m_vpGroups);
        if (!pDesc)
            return PfErr::InvalidParam;
        *a_ppEvent = a_eMode == PfEventMode_InfoOnly ? pDesc : MakeLive(*pDesc);
        return PfErr::Ok;
    }
    inline PfResult Project::loadSampleData(const int*, int a_iEventIdCount, const char* const* a_pszGroups,
                                            int a_iGroupCount, PfEventMode a_eMode)
    {
        std::string s = "loadSampleData " + std::to_string(a_iEventIdCount) + " " + std::to_string(a_iGroupCount) +
                        " " + std::to_string(int(a_eMode));
        // A space comes before the first group and a comma before the others: the groups "ui" and
        // "music" end the entry with " ui,music".
        for (int i = 0; i < a_iGroupCount; ++i)
            s += std::string(i ? "," : " ") + a_pszGroups[i];
        m_pSystem->Log(s);
        return PfErr::Ok;
    }
    inline PfResult Project::release()
    {
        m_pSystem->Log("release project " + m_sFile);
        m_bReleased = true;
        return PfErr::Ok;
    }

    inline PfResult Category::stopAllEvents()
    {
        m_pSystem->Log("stopAllEvents " + m_sPath);
        return PfErr::Ok;
    }
    inline PfResult Category::setVolume(float a_fVolume)
    {
        m_fVolume = a_fVolume;
        char sz[128];
        std::snprintf(sz, sizeof(sz), "volume %s %g", m_sPath.c_str(), double(a_fVolume));
        m_pSystem->Log(sz);
        return PfErr::Ok;
    }
    inline PfResult Category::setPitch(float a_fPitch, PfPitchUnit a_eUnit)
    {
        // Anything but tones is taken as a ratio: 2 becomes 6 tones and 0.5 becomes -6. The floor
        // of 1e-6 keeps a ratio of 0 from giving minus infinity and limits the result to about
        // -120 tones.
        m_fPitchTones = a_eUnit == PfPitch_Tones ? a_fPitch : 6.0f * std::log2(std::max(a_fPitch, 1e-6f));
        char sz[128];
        // Logs the value and unit as the caller passed them, not the converted tones.
        std::snprintf(sz, sizeof(sz), "pitch %s %g %d", m_sPath.c_str(), double(a_fPitch), int(a_eUnit));
        m_pSystem->Log(sz);
        return PfErr::Ok;
    }
    inline PfResult Category::setPaused(bool a_bPaused)
    {
        m_bPaused = a_bPaused;
        m_pSystem->Log("paused " + m_sPath + (a_bPaused ? " 1" : " 0"));
        return PfErr::Ok;
    }
    inline PfResult Category::setMute(bool a_bMute)
    {
        m_bMute = a_bMute;
        m_pSystem->Log("mute " + m_sPath + (a_bMute ? " 1" : " 0"));
        return PfErr::Ok;
    }

    namespace Local
    {
        // Builds one group with everything below it and appends it to a_rvpOut. The definition is
        // referenced and not copied, so a_roDef has to outlive the group; load satisfies this by
        // passing parts of the project's own copy.
        inline void Build(System& a_roSystem, Project& a_roProject, const GroupDef& a_roDef, PfEventGroup* a_pParent,
                          std::vector<std::unique_ptr<Group>>& a_rvpOut, unsigned& a_ruId)
        {
            auto p = std::make_unique<Group>();
            p->m_pDef = &a_roDef;
            p->m_pParent = a_pParent;
            p->m_pSystem = &a_roSystem;
            // Subgroups come first and share the id counter, so their events get the lower
            // numbers: with event A in "ui" and event B in "ui/menu", B becomes 0 and A becomes 1.
            for (const GroupDef& rSub : a_roDef.m_vGroups)
                Build(a_roSystem, a_roProject, rSub, p.get(), p->m_vpGroups, a_ruId);
            for (const EventDef& rEvent : a_roDef.m_vEvents)
            {
                auto e = std::make_unique<Event>();
                e->m_pDef = &rEvent;
                e->m_pGroup = p.get();
                e->m_pSystem = &a_roSystem;
                e->m_bInfoOnly = true;
                e->m_uProjectId = a_ruId++;
                e->m_iMode = rEvent.m_b2d ? 8 : 16;
                e->m_fMinDistance = rEvent.m_fMinDistance;
                e->m_fMaxDistance = rEvent.m_fMaxDistance;
                for (const EventDef::Param& rParam : rEvent.m_vParams)
                {
                    auto q = std::make_unique<Parameter>();
                    q->m_sName = rParam.m_sName;
                    // Taken before the push, so the size is the index this parameter is about to
                    // have.
                    q->m_iIndex = int(e->m_vpParams.size());
                    q->m_fMin = rParam.m_fMin;
                    q->m_fMax = rParam.m_fMax;
                    q->m_pEvent = e.get();
                    e->m_vpParams.push_back(std::move(q));
                }
                p->m_vpDescs.push_back(std::move(e));
            }
            a_rvpOut.push_back(std::move(p));
        }
    }

    inline PfResult System::load(const char* a_szFile, PfEventProject** a_ppProject)
    {
        *a_ppProject = nullptr;
        // Logged before the lookup, so failed loads show up as well; a null name leaves the entry
        // with nothing after "load ".
        Log(std::string("load ") + (a_szFile ? a_szFile : ""));
        auto it = a_szFile ? m_mProjects.find(a_szFile) : m_mProjects.end();
        if (it == m_mProjects.end())
            return PfErr::FileNotFound;
        auto p = std::make_unique<Project>();
        // The copy has to be in place before Build runs, because the tree points into it. Building
        // from it->second would leave dangling pointers after RemoveProject.
        p->m_oDef = it->second;
        p->m_sFile = a_szFile;
        p->m_pSystem = this;
        unsigned uId = 0;
        for (const GroupDef& rGroup : p->m_oDef.m_vGroups)
            Local::Build(*this, *p, rGroup, nullptr, p->m_vpGroups, uId);
        // Moving the unique_ptr does not move the Project, so the pointers Build took into m_oDef
        // stay good.
        m_vpProjects.push_back(std::move(p));
        *a_ppProject = m_vpProjects.back().get();
        return PfErr::Ok;
    }
}
