// The program's audio module: start-up on the sound library, the per-frame
// update, termination, the settings file, groups, drivers, channel checks,
// volumes, the listener and the event lookups. Playback is in
// qSoundLibModulePlay.cpp.
#include "Common/AudioSoundLib/qSoundLibModule.h"

#include "Common/AudioSoundLib/qSoundLibEventProject.h"
#include "Common/Resource/qArchiveManager.h"
#include "Platform/Sound/PfSoundEvent.h"

#include <cmath>
#include <cstring>
#include <tuple>

// Connects the engine's audio interface to the sound library and owns the library objects it
// makes. Start-up picks an output driver, initialises the system, makes the two default groups,
// applies the settings file and last of all registers the per-frame step; termination removes the
// step first and closes the system after its groups are released. The core system may come out of
// an event system, which then owns it, so update and release branch on m_pEventSystem. The lists
// of loaded sounds, open musics and pending groups tell the update and termination which resources
// still hold library objects. Much of the rest is thin calls, guarded by IsUsable or m_pSystem,
// that fall back to a neutral value.
qIMPLEMENT_CLASS(qCSoundLibModule);

qCSoundLibModule g_oSoundLibAudioModule;
// Held outside the module because the library's callback is a free function that ignores the
// pointers it is given.
qCSoundLibModule::tDriversListChanged g_oSoundLibDriversListChanged;

namespace
{
// Drivers whose name holds this text get the float software format.
char const* const c_szSoundLibFloatFormatDriver = "SigmaTel";
// As an int this is negative, so a driver count the library leaves unwritten falls into the "no
// drivers" branch of _InitializeSystem.
constexpr unsigned int c_uSoundLibUnknownCount = 0x80000000u;

// Called by the library, not by the engine. A lost device is reported the same way as a changed
// list; other event types, and an unset listener, are passed over with Ok.
PfResult _qSoundLibSystemCallback(PfSoundSystem*, PfSystemCallbackType a_eType, void*, void*)
{
    if ((a_eType == PfSystemCallback_DeviceListChanged || a_eType == PfSystemCallback_DeviceLost) &&
        g_oSoundLibDriversListChanged)
        g_oSoundLibDriversListChanged.Call();
    return PfErr::Ok;
}

// Components go over with no axis swap or sign change, in keeping with the RightHanded3D flag
// given to both init calls.
PfVector _qSoundLibVector(qCVec3 const& a_v)
{
    return PfVector{a_v.m_fX, a_v.m_fY, a_v.m_fZ};
}

// The vector normalised, or (0, 1, 0) when it is too short to give a direction.
qCVec3 _qSoundLibNormalOrUp(qCVec3 const& a_v)
{
    // The limit applies to the squared length, so vectors up to about 0.0017 long count as having
    // no direction. (0.001, 0, 0) has square 1e-6 and gives up; (0, 0, 2) has square 4, is scaled
    // by 0.5 and gives (0, 0, 1).
    float const fSquare = a_v.GetSquareNorm();
    return fSquare <= 3e-6f ? qCVec3::UnitY : a_v * (1.0f / std::sqrt(fSquare));
}
} // namespace

// The step starts with priority 0; _InitializeSystem sets the real one just before adding it to
// the scheduler.
qCSoundLibModule::qCSoundLibModule() : qIScheduleStep(0, "SoundLib module"_qs)
{
}

qCSoundLibModule::~qCSoundLibModule() = default;

// Returns the global itself, so a listener is installed by assigning through the reference.
// TerminateModule resets it, and it must be set again after a restart.
qCSoundLibModule::tDriversListChanged& qCSoundLibModule::GrabDriversListChangedCb()
{
    return g_oSoundLibDriversListChanged;
}

qCSoundLibModule* qCSoundLibModule::GetActive()
{
    // The exact class id is what justifies the static_cast: any other audio module, or none, gives
    // null.
    qIAudioModule* const pModule = qGetAudioModule();
    return pModule && pModule->GetClassId() == c_uClassId ? static_cast<qCSoundLibModule*>(pModule) : nullptr;
}

PfEventSystem* qCSoundLibModule::GetActiveEventSystem()
{
    qCSoundLibModule* const pModule = GetActive();
    return pModule ? pModule->m_pEventSystem : nullptr;
}

// ---- Life cycle ----

void qCSoundLibModule::InitializeModule()
{
    qCSoundLibEventProject::GrabProjectLoadedSignal();
    qCSoundLibEventProject::GrabProjectUnloadingSignal();
    qIAudioModule::InitializeModule();
    // The result is dropped on purpose of control flow: a failed start does not stop the engine,
    // it leaves IsUsable false and the calls that test it do nothing.
    _InitializeSystem();
}

// Undoes a partial start. With an event system, m_pSystem was obtained from it and is not released
// separately; only a system created directly is released here. Either way m_pSystem ends null,
// which makes IsUsable false.
void qCSoundLibModule::_AbandonSystem()
{
    if (m_pEventSystem)
    {
        m_pEventSystem->release();
        m_pEventSystem = nullptr;
        m_pMusicSystem = nullptr;
    }
    else if (m_pSystem)
        m_pSystem->release();
    m_pSystem = nullptr;
}

bool qCSoundLibModule::_InitializeSystem()
{
    // Stays empty without a configuration file, which selects driver 0 below.
    qCTString<char> sDevice;
    if (GetConfigFile())
        GetConfigFile()->ReadString("Audio", "Device", sDevice);
    // On success this also fills m_pSystem. On failure it leaves the members null and the next
    // step creates a plain system instead, so the module can still play without events.
    if (m_bRequiresEvents)
        _CreateEventSystem();
    if (!m_pSystem && !qSoundLib::ToStatus(PfSoundSystemCreate(&m_pSystem)))
    {
        m_pSystem = nullptr;
        return false;
    }
    unsigned int uVersion = 0;
    // Short-circuit order matters: the callback is installed only on a library whose version was
    // read and is new enough.
    if (!qSoundLib::ToStatus(m_pSystem->getVersion(&uVersion)) || uVersion < c_uMinVersion ||
        !qSoundLib::ToStatus(m_pSystem->setCallback(&_qSoundLibSystemCallback)))
    {
        _AbandonSystem();
        return false;
    }
    int iDrivers = int(c_uSoundLibUnknownCount);
    if (!qSoundLib::ToStatus(m_pSystem->getNumDrivers(&iDrivers)))
    {
        _AbandonSystem();
        return false;
    }
    for (int i = 0; i < iDrivers; ++i)
    {
        char szName[128];
        m_pSystem->getDriverInfo(i, szName, sizeof(szName), nullptr);   // diagnostics only
    }
    // The system is kept rather than abandoned, so driver queries still work and TerminateModule
    // releases it. m_bNoOutput makes IsUsable false, and returning here means no groups are made
    // and no step is registered.
    if (iDrivers <= 0)
    {
        m_bNoOutput = true;
        m_pSystem->setOutput(PfOutput_NoSound);
        return false;
    }

    // The driver: the first whose name holds the preferred one; none preferred is driver 0.
    int const iWanted = sDevice.GetLength() == 0 ? 0 : FindDriverIndexByName(sDevice);
    // A preferred name that matches no driver gives -1, and the library's own choice then stands.
    if (iWanted >= 0)
        SetCurrentDriver(unsigned(iWanted));
    // Reads back the driver really in use, since the selection may have been skipped or refused;
    // the buffer and format choices below must suit that one.
    int iCurrent = 0;
    if (qSoundLib::ToStatus(m_pSystem->getDriver(&iCurrent)))
    {
        unsigned int uCaps = 0;
        // An emulated driver gets its own DSP buffer setting. This and the format below are set
        // before a plain system's init.
        if (qSoundLib::ToStatus(m_pSystem->getDriverCaps(iCurrent, &uCaps, nullptr, nullptr, nullptr)) &&
            (uCaps & PfCaps::Emulated))
            m_pSystem->setDSPBufferSize(1024, 10);
        char szName[128] = {};
        if (qSoundLib::ToStatus(m_pSystem->getDriverInfo(iCurrent, szName, sizeof(szName), nullptr)) &&
            std::strstr(szName, c_szSoundLibFloatFormatDriver))
            m_pSystem->setSoftwareFormat(48000, PfFormat_PcmFloat, 0, 0, PfResampler_Linear);
    }

    // An event system has already been initialised in _CreateEventSystem with the same channel
    // count and flags, so only a plain system is initialised here.
    if (!m_pEventSystem)
    {
        PfResult iResult = m_pSystem->init(c_iChannels, PfInit::RightHanded3D, nullptr);
        // An output buffer failure gets one more try in stereo; any other error, or a second
        // failure, abandons the system.
        if (iResult == PfErr::OutputBuffer)
        {
            m_pSystem->setSpeakerMode(PfSpeaker_Stereo);
            iResult = m_pSystem->init(c_iChannels, PfInit::RightHanded3D, nullptr);
        }
        if (!qSoundLib::ToStatus(iResult))
        {
            _AbandonSystem();
            return false;
        }
    }
    m_pSystem->set3DSettings(1.0f, 1.0f, 1.0f);
    // The tuples hold the addresses of the two members, so creation writes straight into them. The
    // limits 112 and 16 add up to the 128 channels asked of init. A group that cannot be made is
    // left null and start-up goes on, which is why later uses test the pointer.
    for (auto [ppGroup, szName, iMax] : {std::tuple{&m_pDefaultSoundGroup, "sound", c_iSoundGroupMax},
                                         std::tuple{&m_pDefaultMusicGroup, "music", c_iMusicGroupMax}})
        if (qSoundLib::ToStatus(m_pSystem->createSoundGroup(szName, ppGroup)))
        {
            (*ppGroup)->setMaxAudible(iMax);
            (*ppGroup)->setMaxAudibleBehavior(PfGroupBehavior_Fail);
        }
        else
            *ppGroup = nullptr;

    qCConfigFile oSettings;
    // Applied only now because the compressor needs an initialised system. Without the file no
    // compressor is made here.
    if (oSettings.Open(qCTString<char>(g_oArchiveManager.GetRootDirectory(), "qSoundLib.ini")))
    {
        ApplySettingsFile(oSettings);
        oSettings.Close();
    }
    // The priority is set before the step is added. Only a start that gets this far registers the
    // step, and m_bStepRegistered lets TerminateModule remove it only if it was added.
    SetPriority(c_iStepPriority);
    g_oMainScheduler.AddStep(*this);
    m_bStepRegistered = true;
    return true;
}

void qCSoundLibModule::_CreateEventSystem()
{
    PfEventSystem* pEvents = nullptr;
    if (!qSoundLib::ToStatus(PfEventSystemCreate(&pEvents)) || !pEvents)
        return;
    // The object is stored in m_pEventSystem only after this succeeds, so a failure needs just the
    // local release and the caller sees no event system.
    if (!qSoundLib::ToStatus(pEvents->init(c_iChannels, PfInit::RightHanded3D, nullptr, 0)))
    {
        pEvents->release();
        return;
    }
    m_pEventSystem = pEvents;
    // The core system is borrowed from the event system: it must not be released on its own while
    // m_pEventSystem is set.
    m_pEventSystem->getSystemObject(&m_pSystem);
    m_pEventSystem->setMediaPath(g_oArchiveManager.GetRootDirectory().m_sz);
    m_pEventSystem->getMusicSystem(&m_pMusicSystem);
    // SetLanguage returns early while there is no event system, so a language chosen before
    // start-up reaches it here. None and beyond carry no language to pass on.
    if (m_eCurrentLanguage < qSLanguage::None)
        m_pEventSystem->setLanguage(qCTString<char>(qSLanguage::GetSymbol(m_eCurrentLanguage)).m_sz);
}

// Section "MasterCompressorDsp": "Active" makes, un-bypasses or bypasses the
// compressor; an existing one then takes the four values, each one absent
// (or unreadable) keeping the compressor's own.
void qCSoundLibModule::ApplySettingsFile(qCConfigFile const& a_roFile)
{
    bool bActive = false;
    a_roFile.ReadBool("MasterCompressorDsp", "Active", bActive);
    if (bActive)
    {
        if (m_pMasterCompressor)
            m_pMasterCompressor->setBypass(false);
        else
            AddMasterCompressorDsp();
    }
    else if (m_pMasterCompressor)
        m_pMasterCompressor->setBypass(true);
    if (!m_pMasterCompressor)
        return;
    // The position in this array is the parameter index given to the library, and must stay in
    // step with the argument order of SetMasterCompressorDspParameters.
    char const* const aszKeys[PfCompressor::Count] = {"Threshold", "Attack", "Release", "GainMakeup"};
    float afValues[PfCompressor::Count] = {0.0f, 50.0f, 50.0f, 0.0f};
    for (int i = 0; i < PfCompressor::Count; ++i)
    {
        // The table value survives only if the compressor cannot be read. If the attack reads back
        // as 20 and the file has no "Attack", 20 is written back, not 50.
        float fCurrent = afValues[i];
        if (qSoundLib::ToStatus(m_pMasterCompressor->getParameter(i, &fCurrent)))
            afValues[i] = fCurrent;
        a_roFile.ReadFloat("MasterCompressorDsp", aszKeys[i], afValues[i]);
    }
    SetMasterCompressorDspParameters(afValues[0], afValues[1], afValues[2], afValues[3]);
}

void qCSoundLibModule::TerminateModule()
{
    // Cleared first, so a device event raised during shutdown finds no listener.
    g_oSoundLibDriversListChanged = tDriversListChanged();
    if (m_bStepRegistered)
    {
        g_oMainScheduler.RemoveStep(*this);
        m_bStepRegistered = false;
    }
    for (PfSoundGroup** pp : {&m_pDefaultSoundGroup, &m_pDefaultMusicGroup})
        if (*pp)
        {
            (*pp)->release();
            *pp = nullptr;
        }
    // Groups handed out by CreateGroup and CreateChannelGroup belong to the module; the callers'
    // pointers are dead from here on. They are released while the system still exists.
    for (PfSoundGroup* p : m_vpCreatedSoundGroups)
        p->release();
    for (PfChannelGroup* p : m_vpCreatedChannelGroups)
        p->release();
    m_vpCreatedSoundGroups.Clear();
    m_vpCreatedChannelGroups.Clear();
    // Closing the system frees every sound, stream and DSP it made: the
    // resources forget theirs, so nothing reaches a freed object later.
    for (qCSound* p : m_vpLoadedSounds)
        p->m_pApi = nullptr;
    m_vpLoadedSounds.Clear();
    while (m_vpOpenMusics.GetLength())
    {
        // The music leaves the list before its record is freed, so the list shrinks on every turn
        // and the loop ends.
        qCMusic& rMusic = *m_vpOpenMusics[0];
        m_vpOpenMusics.Remove(0);
        _FreeMusicRecord(rMusic);
    }
    // These entries hold raw pointers to sounds and to groups released above.
    m_vPendingGroups.Clear();
    m_pMasterCompressor = nullptr;
    if (m_pEventSystem)
    {
        // The event system owns the core system, so projects are unloaded, the event system is
        // released and m_pSystem is merely forgotten.
        m_pEventSystem->unload();
        m_pEventSystem->release();
        m_pEventSystem = nullptr;
        m_pMusicSystem = nullptr;
        m_pSystem = nullptr;
    }
    else if (m_pSystem)
    {
        // A system created directly is closed before it is released.
        m_pSystem->close();
        m_pSystem->release();
        m_pSystem = nullptr;
    }
    qIAudioModule::TerminateModule();
}

void qCSoundLibModule::_UpdateModule(qSTime const& a_roTime)
{
    if (!IsUsable())
        return;
    // Exactly one of the two systems is updated directly, the event system when there is one.
    if (m_pEventSystem)
        m_pEventSystem->update();
    else
    {
        // The count is asked again each frame, so a plain system is not updated while no driver is
        // present.
        int iDrivers = 0;
        if (qSoundLib::ToStatus(m_pSystem->getNumDrivers(&iDrivers)) && iDrivers >= 1)
            m_pSystem->update();
    }
    // Listeners run after the library's update and before the pending groups are settled, so a
    // sound they unload is already out of the loaded list when it is looked up below.
    m_oUpdateSignal.Call(a_roTime);
    // Sounds still opening join their group once ready; one unloaded
    // meanwhile is gone. One whose opening failed (a missing or malformed
    // file) never will: the back end forgets it and the resource falls back
    // to its default state, as a failed load leaves it.
    for (unsigned int i = 0; i < m_vPendingGroups.GetLength();)
    {
        // A copy, because the entry is removed before its group is used.
        qSPendingGroup const oPending = m_vPendingGroups[i];
        qCSound* const pResource = oPending.m_pSound;
        // The resource may be gone, so its pointer is only compared with the loaded list until it
        // is found there; reading m_pApi first could touch a destroyed object.
        PfSound* const pSound = m_vpLoadedSounds.Find(pResource, nullptr) ? static_cast<PfSound*>(pResource->m_pApi) : nullptr;
        // Starting from Error means a state the library does not report counts as a failed
        // opening.
        PfOpenState eState = PfOpenState_Error;
        if (pSound)
            pSound->getOpenState(&eState);
        if (pSound && eState == PfOpenState_Loading)
        {
            // The index advances only past an entry that stays. After a removal another entry may
            // stand at i, so i is looked at again.
            ++i;
            continue;
        }
        m_vPendingGroups.Remove(i);
        if (pSound && (eState == PfOpenState_Ready || eState == PfOpenState_Playing))
            pSound->setSoundGroup(oPending.m_pGroup);
        else if (pSound)
        {
            // The back end lets go of the failed sound before the resource takes its default
            // state.
            _UnloadSound(*pResource);
            pResource->LoadDefault();
        }
    }
}

// ---- Volumes and listener ----

void qCSoundLibModule::SetGlobalSoundVolume(float a_fVolume)
{
    // The base call comes before the check, so it runs even while the module is unusable.
    qIAudioModule::SetGlobalSoundVolume(a_fVolume);
    if (IsUsable() && m_pDefaultSoundGroup)
        m_pDefaultSoundGroup->setVolume(a_fVolume);
}

void qCSoundLibModule::SetGlobalMusicVolume(float a_fVolume)
{
    qIAudioModule::SetGlobalMusicVolume(a_fVolume);
    if (!IsUsable())
        return;
    if (m_pDefaultMusicGroup)
        m_pDefaultMusicGroup->setVolume(a_fVolume);
    if (m_pMusicSystem)
        m_pMusicSystem->setVolume(a_fVolume);
}

void qCSoundLibModule::Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                                      qCVec3 const& a_vVelocity)
{
    qCVec3 vUp = a_vUp;
    // Right is taken from forward and up, then up is rebuilt from right and forward. Forward (0,
    // 0, 1) with up (0, 1, 1) has dot product 1; right becomes (-1, 0, 0) and up (0, 1, 0). When
    // the dot product is exactly 0, up passes through as given, not normalised.
    if (a_vForward.Dot(a_vUp) != 0.0f)
    {
        qCVec3 const vRight = _qSoundLibNormalOrUp(a_vForward.Cross(a_vUp));
        vUp = _qSoundLibNormalOrUp(vRight.Cross(a_vForward));
    }
    // The base class gets the corrected up vector too, so it and the library are told the same
    // orientation.
    qIAudioModule::Set3dListenner(a_vPosition, a_vForward, vUp, a_vVelocity);
    if (!IsUsable())
        return;
    PfVector const oPosition = _qSoundLibVector(a_vPosition), oVelocity = _qSoundLibVector(a_vVelocity),
                   oForward = _qSoundLibVector(a_vForward), oUp = _qSoundLibVector(vUp);
    m_pSystem->set3DListenerAttributes(0, &oPosition, &oVelocity, &oForward, &oUp);
    if (m_pEventSystem)
        m_pEventSystem->set3DListenerAttributes(0, &oPosition, &oVelocity, &oForward, &oUp);
}

void qCSoundLibModule::SetLanguage(qSLanguage::EType a_eLanguage)
{
    if (a_eLanguage == m_eCurrentLanguage)
        return;
    qIAudioModule::SetLanguage(a_eLanguage);
    if (!m_pEventSystem || a_eLanguage >= qSLanguage::None)
        return;
    qCTString<char> const sCode(qSLanguage::GetSymbol(a_eLanguage));
    // The event system is asked for its own language because reloading the projects is needless
    // when it already matches. If the query fails, the reload goes ahead.
    char szCurrent[32] = {};
    if (qSoundLib::ToStatus(m_pEventSystem->getLanguage(szCurrent, int(sizeof(szCurrent)))) &&
        sCode.Equals(szCurrent))
        return;
    // Carries the projects from the unloading to the reinstalling; the language has to change
    // between the two.
    qCTVector<qIResource*> vpProjects;
    g_oSoundLibEventProjectLibrary.UninstallUnloadAll(vpProjects);
    m_pEventSystem->setLanguage(sCode.m_sz);
    g_oSoundLibEventProjectLibrary.ReloadInstall(vpProjects);
}

// A figure is written only when its query succeeds, so the caller's values stay where the library
// gives none or the module is unusable.
void qCSoundLibModule::GetMemoryStats(qCAudioMemoryStats& a_roStats) const
{
    if (!IsUsable())
        return;
    int iCurrent = 0, iMax = 0, iTotal = 0;
    if (qSoundLib::ToStatus(m_pSystem->getSoundRAM(&iCurrent, &iMax, &iTotal)))
    {
        a_roStats.m_iSoundCurrent = iCurrent;
        a_roStats.m_iSoundMax = iMax;
        a_roStats.m_iSoundTotal = iTotal;
    }
    if (qSoundLib::ToStatus(PfMemoryGetStats(&iCurrent, &iMax, true)))
    {
        a_roStats.m_iLibraryCurrent = iCurrent;
        a_roStats.m_iLibraryMax = iMax;
    }
}

// ---- Groups ----

PfSoundGroup* qCSoundLibModule::CreateGroup(qCTStr<char> const& a_rsName)
{
    if (!IsUsable())
        return nullptr;
    PfSoundGroup* pGroup = nullptr;
    if (!qSoundLib::ToStatus(m_pSystem->createSoundGroup(qCTString<char>(a_rsName).m_sz, &pGroup)) || !pGroup)
        return nullptr;
    // The list gives the module ownership; the group is released in TerminateModule, not by the
    // caller.
    m_vpCreatedSoundGroups.AddParam(pGroup);
    return pGroup;
}

void qCSoundLibModule::SetGroupVolume(PfSoundGroup* a_pGroup, float a_fVolume)
{
    if (IsUsable() && a_pGroup)
        a_pGroup->setVolume(a_fVolume);
}

namespace
{
// Shared body of the three count getters, which differ only in the library method passed as
// a_fGet.
template <class F>
int _qSoundLibGroupCount(bool a_bUsable, PfSoundGroup* a_pGroup, F a_fGet)
{
    int iCount = -1;
    if (!a_bUsable || !a_pGroup || !qSoundLib::ToStatus((a_pGroup->*a_fGet)(&iCount)))
        return -1;
    return iCount;
}
} // namespace

int qCSoundLibModule::GetGroupSoundsCount(PfSoundGroup* a_pGroup)
{
    return _qSoundLibGroupCount(IsUsable(), a_pGroup, &PfSoundGroup::getNumSounds);
}

int qCSoundLibModule::GetGroupPlayingCount(PfSoundGroup* a_pGroup)
{
    return _qSoundLibGroupCount(IsUsable(), a_pGroup, &PfSoundGroup::getNumPlaying);
}

// A result of -1 has two meanings here: the count could not be read, or the group has no limit,
// which is how CheckMaxAudibleNotReached reads that value.
int qCSoundLibModule::GetGroupMaxAudibleCount(PfSoundGroup* a_pGroup)
{
    return _qSoundLibGroupCount(IsUsable(), a_pGroup, &PfSoundGroup::getMaxAudible);
}

// 0 stands both for a muted group and for a volume that could not be read.
float qCSoundLibModule::GetGroupVolume(PfSoundGroup* a_pGroup)
{
    float fVolume = 0.0f;
    if (!IsUsable() || !a_pGroup || !qSoundLib::ToStatus(a_pGroup->getVolume(&fVolume)))
        return 0.0f;
    return fVolume;
}

PfChannelGroup* qCSoundLibModule::CreateChannelGroup()
{
    if (!IsUsable())
        return nullptr;
    PfChannelGroup* pGroup = nullptr;
    // Created without a name, so the returned pointer is the caller's handle to it.
    if (!qSoundLib::ToStatus(m_pSystem->createChannelGroup(nullptr, &pGroup)) || !pGroup)
        return nullptr;
    m_vpCreatedChannelGroups.AddParam(pGroup);
    return pGroup;
}

void qCSoundLibModule::SetChannelGroupVolume(PfChannelGroup* a_pGroup, float a_fVolume)
{
    if (IsUsable() && a_pGroup)
        a_pGroup->setVolume(a_fVolume);
}

void qCSoundLibModule::SetChannelGroupPaused(PfChannelGroup* a_pGroup, bool a_bPaused)
{
    if (IsUsable() && a_pGroup)
        a_pGroup->setPaused(a_bPaused);
}

void qCSoundLibModule::StopChannelGroup(PfChannelGroup* a_pGroup)
{
    if (IsUsable() && a_pGroup)
        a_pGroup->stop();
}

// The untyped pointer must be a PfChannel. A null group is passed on to the library, not filtered
// out.
void qCSoundLibModule::SetChannelGroup(void* a_pChannel, PfChannelGroup* a_pGroup)
{
    if (IsUsable() && a_pChannel)
        static_cast<PfChannel*>(a_pChannel)->setChannelGroup(a_pGroup);
}

// A sound may still be opening when its group is chosen. Then the pair is queued and _UpdateModule
// assigns the group once the sound is ready.
void qCSoundLibModule::SetSoundGroup(qCSound& a_roSound, PfSoundGroup* a_pGroup)
{
    PfSound* const pSound = static_cast<PfSound*>(a_roSound.m_pApi);
    if (!IsUsable() || !pSound)
        return;
    // Starting from Loading means an unreported state queues the sound. One that has already
    // failed is queued too, and the next update unloads it and gives it the default state.
    PfOpenState eState = PfOpenState_Loading;
    pSound->getOpenState(&eState);
    if (eState == PfOpenState_Ready || eState == PfOpenState_Playing)
        pSound->setSoundGroup(a_pGroup);
    else
        m_vPendingGroups.AddParam(qSPendingGroup{&a_roSound, a_pGroup});
}

// ---- Master compressor ----

bool qCSoundLibModule::AddMasterCompressorDsp()
{
    // There is one master compressor at most; a second call returns false and leaves the existing
    // one alone.
    if (!m_pSystem || m_pMasterCompressor)
        return false;
    PfDsp* pDsp = nullptr;
    if (!qSoundLib::ToStatus(m_pSystem->createDSPByType(PfDsp_Compressor, &pDsp)) || !pDsp ||
        !qSoundLib::ToStatus(m_pSystem->addDSP(pDsp)))
        return false;
    pDsp->setBypass(false);
    pDsp->setActive(true);
    // Stored only once it is part of the system, so a non-null m_pMasterCompressor is one that was
    // added.
    m_pMasterCompressor = pDsp;
    return true;
}

bool qCSoundLibModule::SetMasterCompressorDspParameters(float a_fThreshold, float a_fAttack, float a_fRelease,
                                                        float a_fGainMakeup)
{
    if (!m_pSystem || !m_pMasterCompressor)
        return false;
    float const afValues[PfCompressor::Count] = {a_fThreshold, a_fAttack, a_fRelease, a_fGainMakeup};
    bool bAll = true;
    for (int i = 0; i < PfCompressor::Count; ++i)
        bAll = qSoundLib::ToStatus(m_pMasterCompressor->setParameter(i, afValues[i])) && bAll;
    return bAll;
}

void qCSoundLibModule::SetGlobalReverbOff()
{
    if (!IsUsable() || !m_pEventSystem)
        return;
    // A default-constructed property set is what is sent as "off"; without an event system nothing
    // is sent.
    PfReverbProperties const oOff;
    m_pEventSystem->setReverbProperties(&oOff);
}

// ---- Drivers ----

int qCSoundLibModule::GetDriversCount()
{
    // This and the other driver calls ask for a system, not for IsUsable, so they also work during
    // start-up and when there is no output.
    int iCount = 0;
    return m_pSystem && qSoundLib::ToStatus(m_pSystem->getNumDrivers(&iCount)) ? iCount : 0;
}

// Any driver whose name contains the text matches, and the lowest index wins: "USB" picks "USB
// Headset" at 1 before "USB Speakers" at 2.
int qCSoundLibModule::FindDriverIndexByName(qCTStr<char> const& a_rsName)
{
    int const iCount = GetDriversCount();
    for (int i = 0; i < iCount; ++i)
    {
        // Fresh for each driver, because GetDriverName appends to what it is given.
        qCTString<char> sName;
        GetDriverName(unsigned(i), sName);
        if (qCTStr<char>(sName).FindFirstIndex(a_rsName) != 0xFFFFFFFFu)
            return i;
    }
    return -1;
}

void qCSoundLibModule::GetDriverName(unsigned int a_uIndex, qCTString<char>& a_rsOut)
{
    qCSoundLibDriverInfo oInfo;
    if (GetDriverInfo(a_uIndex, oInfo))
        a_rsOut += oInfo.m_szName;
}

bool qCSoundLibModule::GetDriverInfo(unsigned int a_uIndex, qCSoundLibDriverInfo& a_roInfo)
{
    PfGuid oGuid;
    if (!m_pSystem || !qSoundLib::ToStatus(m_pSystem->getDriverInfo(int(a_uIndex), a_roInfo.m_szName,
                                                                      sizeof(a_roInfo.m_szName), &oGuid)))
        return false;
    a_roInfo.m_uGuidData1 = oGuid.m_uData1;
    a_roInfo.m_uGuidData2 = oGuid.m_uData2;
    a_roInfo.m_uGuidData3 = oGuid.m_uData3;
    std::memcpy(a_roInfo.m_auGuidData4, oGuid.m_auData4, sizeof(a_roInfo.m_auGuidData4));
    a_roInfo.m_uNameLength = uint32_t(std::strlen(a_roInfo.m_szName));
    PfSpeakerMode eMode = PfSpeaker_Stereo;
    // Capabilities are optional: if they cannot be read the call still returns true and the
    // speaker mode keeps the value the caller's structure had.
    if (qSoundLib::ToStatus(m_pSystem->getDriverCaps(int(a_uIndex), &a_roInfo.m_uCaps, nullptr, nullptr, &eMode)))
        a_roInfo.m_iSpeakerMode = int32_t(eMode);
    return true;
}

int qCSoundLibModule::GetCurrentDriver()
{
    int iDriver = -1;
    return m_pSystem && qSoundLib::ToStatus(m_pSystem->getDriver(&iDriver)) ? iDriver : -1;
}

bool qCSoundLibModule::SetCurrentDriver(unsigned int a_uIndex)
{
    if (!m_pSystem)
        return false;
    // Choosing the driver already in use counts as success without a call to setDriver.
    if (GetCurrentDriver() == int(a_uIndex))
        return true;
    return qSoundLib::ToStatus(m_pSystem->setDriver(int(a_uIndex)));
}

// ---- Channels ----

namespace
{
int _qSoundLibChannels(PfSoundSystem* a_pSystem, PfResult (PfSoundSystem::*a_fGet)(int*))
{
    int iCount = -1;
    return a_pSystem && qSoundLib::ToStatus((a_pSystem->*a_fGet)(&iCount)) ? iCount : -1;
}
} // namespace

int qCSoundLibModule::GetSystemChannelsPlaying()
{
    return _qSoundLibChannels(m_pSystem, &PfSoundSystem::getChannelsPlaying);
}

int qCSoundLibModule::GetSystemHardwareChannels()
{
    return _qSoundLibChannels(m_pSystem, &PfSoundSystem::getHardwareChannels);
}

int qCSoundLibModule::GetSystemSoftwareChannels()
{
    return _qSoundLibChannels(m_pSystem, &PfSoundSystem::getSoftwareChannels);
}

bool qCSoundLibModule::CheckAreChannelsAvailable()
{
    // 126 playing channels pass and 127 do not. An unreadable count is -1, which passes as well.
    return GetSystemChannelsPlaying() < c_iChannelLimit;
}

// Fewer than 111 playing (not the group's own limit), or no limit at all.
bool qCSoundLibModule::CheckMaxAudibleNotReached(PfSoundGroup* a_pGroup)
{
    // No group means no group limit to reach.
    if (!a_pGroup)
        return true;
    int iMax = -1, iPlaying = 0;
    if (qSoundLib::ToStatus(a_pGroup->getMaxAudible(&iMax)) && iMax == -1)
        return true;
    // A playing count that cannot be read refuses the play. The "music" group with 16 playing
    // passes here although its own limit is 16; that limit is left to the library.
    return qSoundLib::ToStatus(a_pGroup->getNumPlaying(&iPlaying)) && iPlaying < c_iAudibleLimit;
}

bool qCSoundLibModule::CheckAbleToPlay(PfSoundGroup* a_pGroup)
{
    return CheckAreChannelsAvailable() && CheckMaxAudibleNotReached(a_pGroup);
}

// ---- Event lookups ----

int qCSoundLibModule::GetEventCategoriesCount()
{
    int iCount = 0;
    return IsUsable() && m_pEventSystem && qSoundLib::ToStatus(m_pEventSystem->getNumCategories(&iCount)) ? iCount : 0;
}

PfEventCategory* qCSoundLibModule::GetMasterEventCategory()
{
    PfEventCategory* pCategory = nullptr;
    // The master category is asked for by index -1, outside the range of ordinary indices.
    return IsUsable() && m_pEventSystem && qSoundLib::ToStatus(m_pEventSystem->getCategoryByIndex(-1, &pCategory))
               ? pCategory
               : nullptr;
}

PfEventCategory* qCSoundLibModule::FindEventCategory(qCTStr<char> const& a_rsName)
{
    PfEventCategory* pCategory = nullptr;
    // The temporary string gives the library a plain character pointer and lives until the call
    // has returned.
    return IsUsable() && m_pEventSystem &&
                   qSoundLib::ToStatus(m_pEventSystem->getCategory(qCTString<char>(a_rsName).m_sz, &pCategory))
               ? pCategory
               : nullptr;
}

bool qCSoundLibModule::SetEventCategoryVolume(PfEventCategory* a_pCategory, float a_fVolume)
{
    return IsUsable() && m_pEventSystem && a_pCategory && qSoundLib::ToStatus(a_pCategory->setVolume(a_fVolume));
}

bool qCSoundLibModule::SetEventCategoryPaused(PfEventCategory* a_pCategory, bool a_bPaused)
{
    return IsUsable() && m_pEventSystem && a_pCategory && qSoundLib::ToStatus(a_pCategory->setPaused(a_bPaused));
}

PfEventGroup* qCSoundLibModule::FindEventGroup(qCTStr<char> const& a_rsName)
{
    PfEventGroup* pGroup = nullptr;
    return IsUsable() && m_pEventSystem &&
                   qSoundLib::ToStatus(m_pEventSystem->getGroup(qCTString<char>(a_rsName).m_sz, false, &pGroup))
               ? pGroup
               : nullptr;
}
