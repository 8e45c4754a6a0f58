// The sound-event layer's interfaces: event system, projects, groups, events,
// parameters, categories and the music system. This library reads no event
// project, so PfEventSystemCreate answers Unsupported; a test double or a
// later implementation derives from these classes.
#pragma once

#include "Platform/Sound/PfSound.h"

// The interfaces refer to each other in both directions, for example a group to its events and an
// event to its group, so the names must be known before the first class body. Pointers need no
// more than that.
class PfEventProject;
class PfEventGroup;
class PfEvent;
class PfEventParameter;
class PfEventCategory;
class PfMusicSystem;

// Pitch units of setPitch/getPitch.
enum PfPitchUnit : int { PfPitch_Raw = 0, PfPitch_Octaves = 1, PfPitch_Semitones = 2, PfPitch_Tones = 3 };
// Modes of the event lookups: a playable instance, or a description that plays nothing.
enum PfEventMode : unsigned { PfEventMode_Default = 0, PfEventMode_InfoOnly = 4 };
// Event properties read and written by index.
enum PfEventProperty : int { PfEventProperty_Mode = 14, PfEventProperty_Rolloff = 16,
                             PfEventProperty_MinDistance = 17, PfEventProperty_MaxDistance = 18 };
// The numbers are set explicitly and do not start at 0, so they cannot serve as a dense array
// index.
enum PfEventCallbackType : int { PfEventCallback_Stolen = 3, PfEventCallback_Finished = 4 };

using PfEventCallback = PfResult (*)(PfEvent* a_pEvent, PfEventCallbackType a_eType, void* a_pParam1,
                                     void* a_pParam2, void* a_pUserData);

// One element of the array that the caller supplies through PfEventInfo. The zeroed buffer makes
// the name an empty string until it is filled, and it has room for 255 characters and the
// terminator.
struct PfWaveBankInfo
{
    char m_szName[256] = {};
};

// Passed to PfEvent::getInfo and partly input: set the array and its room before the call. As
// made, it offers room for no banks.
struct PfEventInfo
{
    unsigned        m_uProjectId = 0;               // the event's id within its project
    int             m_iLengthMs = 0;                // -1 when it loops
    PfGuid          m_oGuid;
    // Because the answer replaces the room, set this again before using the struct for another
    // event. With room for 8 and an answer of 2, the next call would otherwise offer just 2.
    int             m_iMaxWaveBanks = 0;            // in: room in m_pWaveBanks; out: banks the event uses
    PfWaveBankInfo* m_pWaveBanks = nullptr;
};

// Units differ from field to field, so a value cannot be copied between them without converting.
// As made, the struct names no preset and has its room level at the bottom.
struct PfReverbProperties
{
    int      m_iEnvironment = -1;                   // preset index, -1 none
    float    m_fEnvironmentSize = 7.5f;             // metres
    float    m_fEnvironmentDiffusion = 1.0f;
    // A millibel is a hundredth of a decibel, so -10000 is -100 dB, an amplitude factor of
    // 0.00001.
    int      m_iRoom = -10000;                      // millibels
    int      m_iRoomHF = 0;
    int      m_iRoomLF = 0;
    float    m_fDecayTime = 1.0f;                   // seconds
    float    m_fDecayHFRatio = 0.5f;
    float    m_fDecayLFRatio = 1.0f;
    int      m_iReflections = -10000;
    float    m_fReflectionsDelay = 0.02f;
    int      m_iReverb = 0;
    float    m_fReverbDelay = 0.04f;
    float    m_fModulationTime = 0.25f;
    float    m_fModulationDepth = 0.0f;
    float    m_fHFReference = 5000.0f;              // Hz
    float    m_fLFReference = 250.0f;
    float    m_fDiffusion = 100.0f;                 // percent
    float    m_fDensity = 100.0f;
    unsigned m_uFlags = 0;
};

// Answers Unsupported and sets *a_ppSystem to null (a test may install a double).
PfResult PfEventSystemCreate(class PfEventSystem** a_ppSystem);

// The root from which projects, groups, categories and the music system are reached. Every call
// returns a PfResult and delivers its objects through pointer parameters, so check the result
// before using what was delivered. All methods are pure: a derived class must implement each one
// before it can be created.
class PfEventSystem
{
public:
    virtual PfResult init(int a_iMaxChannels, unsigned a_uFlags, void* a_pDriverData, unsigned a_uEventFlags) = 0;
    virtual PfResult getSystemObject(PfSoundSystem** a_ppSystem) = 0;
    virtual PfResult setMediaPath(const char* a_szPath) = 0;
    virtual PfResult getMusicSystem(PfMusicSystem** a_ppMusic) = 0;
    virtual PfResult setLanguage(const char* a_szCode) = 0;
    // The callee cannot tell the size of the buffer from the pointer, so a_iLength has to state
    // the room the caller really has.
    virtual PfResult getLanguage(char* a_szCode, int a_iLength) = 0;
    virtual PfResult load(const char* a_szFile, PfEventProject** a_ppProject) = 0;
    virtual PfResult getCategory(const char* a_szName, PfEventCategory** a_ppCategory) = 0;
    virtual PfResult getCategoryByIndex(int a_iIndex, PfEventCategory** a_ppCategory) = 0;  // -1: master
    virtual PfResult getNumCategories(int* a_piCount) = 0;
    virtual PfResult getGroup(const char* a_szName, bool a_bCacheEvents, PfEventGroup** a_ppGroup) = 0;
    virtual PfResult set3DListenerAttributes(int a_iListener, const PfVector* a_pPosition,
                                             const PfVector* a_pVelocity, const PfVector* a_pForward,
                                             const PfVector* a_pUp) = 0;
    // Fills the same struct that setReverbProperties takes, so a preset can be looked up, adjusted
    // and then applied.
    virtual PfResult getReverbPreset(const char* a_szName, PfReverbProperties* a_pProperties, int* a_piIndex) = 0;
    virtual PfResult setReverbProperties(const PfReverbProperties* a_pProperties) = 0;
    virtual PfResult update() = 0;
    virtual PfResult unload() = 0;
    virtual PfResult release() = 0;

protected:
    // Protected, so code holding just the interface cannot delete the object and has to end its
    // use through release(). Being virtual, it still runs the whole chain when an implementation
    // deletes itself through a base of its own.
    virtual ~PfEventSystem() = default;
};

class PfEventProject
{
public:
    virtual PfResult getEvent(const char* a_szName, PfEventMode a_eMode, PfEvent** a_ppEvent) = 0;
    // Takes the number that PfEventInfo reports as m_uProjectId, which is unique to an event
    // within its project and not across projects.
    virtual PfResult getEventByProjectID(unsigned a_uId, PfEventMode a_eMode, PfEvent** a_ppEvent) = 0;
    virtual PfResult getNumGroups(int* a_piCount) = 0;
    virtual PfResult getGroupByIndex(int a_iIndex, bool a_bCacheEvents, PfEventGroup** a_ppGroup) = 0;
    virtual PfResult getGroup(const char* a_szName, bool a_bCacheEvents, PfEventGroup** a_ppGroup) = 0;
    // Two separate lists, each with its own count: event ids and group names. The const on both
    // levels of a_pszGroups means that the callee may change neither the list nor the texts.
    virtual PfResult loadSampleData(const int* a_piEventIds, int a_iEventIdCount, const char* const* a_pszGroups,
                                    int a_iGroupCount, PfEventMode a_eMode) = 0;
    virtual PfResult release() = 0;

protected:
    virtual ~PfEventProject() = default;
};

// Groups form a tree: the count and index calls lead down to subgroups and events, and
// getParentGroup leads up until it gives null. There is no release() here and the destructor is
// protected, so a caller just borrows the pointer.
class PfEventGroup
{
public:
    virtual PfResult getInfo(int* a_piIndex, const char** a_pszName) = 0;
    virtual PfResult getParentGroup(PfEventGroup** a_ppGroup) = 0;                  // null at the top level
    virtual PfResult getNumGroups(int* a_piCount) = 0;
    virtual PfResult getGroupByIndex(int a_iIndex, bool a_bCacheEvents, PfEventGroup** a_ppGroup) = 0;
    virtual PfResult getNumEvents(int* a_piCount) = 0;
    virtual PfResult getEventByIndex(int a_iIndex, PfEventMode a_eMode, PfEvent** a_ppEvent) = 0;
    virtual PfResult loadEventData(PfEventMode a_eMode) = 0;
    virtual PfResult freeEventData(PfEvent* a_pEvent, bool a_bWaitUntilReady) = 0;  // null: the whole group

protected:
    virtual ~PfEventGroup() = default;
};

// Unlike groups and parameters, an event has its own release(), whose flags also cover the event's
// data.
class PfEvent
{
public:
    virtual PfResult start() = 0;
    virtual PfResult stop(bool a_bImmediate) = 0;
    virtual PfResult release(bool a_bFreeEventData, bool a_bWaitUntilReady) = 0;
    virtual PfResult setVolume(float a_fVolume) = 0;
    // The number means nothing without its unit: 1 octave is 12 semitones or 6 tones, so 1.0 with
    // the wrong unit is a very different shift.
    virtual PfResult setPitch(float a_fPitch, PfPitchUnit a_eUnit) = 0;
    // The value passes as void*, so the compiler cannot check its type: the caller must point to a
    // variable of the type that belongs to the index. PfEventProperty values convert to the int
    // parameter without a cast.
    virtual PfResult getPropertyByIndex(int a_iIndex, void* a_pValue, bool a_bThisInstance) = 0;
    virtual PfResult setPropertyByIndex(int a_iIndex, void* a_pValue, bool a_bThisInstance) = 0;
    virtual PfResult set3DAttributes(const PfVector* a_pPosition, const PfVector* a_pVelocity,
                                     const PfVector* a_pOrientation) = 0;
    virtual PfResult get3DAttributes(PfVector* a_pPosition, PfVector* a_pVelocity, PfVector* a_pOrientation) = 0;
    virtual PfResult getInfo(int* a_piIndex, const char** a_pszName, PfEventInfo* a_pInfo) = 0;
    virtual PfResult getParameter(const char* a_szName, PfEventParameter** a_ppParameter) = 0;
    virtual PfResult getParameterByIndex(int a_iIndex, PfEventParameter** a_ppParameter) = 0;
    virtual PfResult getNumParameters(int* a_piCount) = 0;
    virtual PfResult getParentGroup(PfEventGroup** a_ppGroup) = 0;
    // The callback is a plain function pointer, so a capturing lambda does not fit and state has
    // to travel through a_pUserData. What that points to must outlive the callbacks.
    virtual PfResult setCallback(PfEventCallback a_pfCallback, void* a_pUserData) = 0;
    virtual PfResult setUserData(void* a_pData) = 0;
    virtual PfResult getUserData(void** a_ppData) = 0;

protected:
    virtual ~PfEvent() = default;
};

// Reached from an event by name or index. Reading getRange first lets a caller keep setValue
// within the limits. It has no release(), so the pointer is borrowed.
class PfEventParameter
{
public:
    virtual PfResult getInfo(int* a_piIndex, const char** a_pszName) = 0;
    virtual PfResult getRange(float* a_pfMin, float* a_pfMax) = 0;
    virtual PfResult setValue(float a_fValue) = 0;

protected:
    virtual ~PfEventParameter() = default;
};

// Volume, pitch, pause and mute come as set and get pairs, so a caller can save a state and
// restore it later. Pause and mute are separate switches: clearing one does not stand for clearing
// the other.
class PfEventCategory
{
public:
    virtual PfResult stopAllEvents() = 0;
    virtual PfResult setVolume(float a_fVolume) = 0;
    virtual PfResult getVolume(float* a_pfVolume) = 0;
    virtual PfResult setPitch(float a_fPitch, PfPitchUnit a_eUnit) = 0;
    // The unit says how the answer is to be expressed, so a saved pitch must be restored with the
    // same unit.
    virtual PfResult getPitch(float* a_pfPitch, PfPitchUnit a_eUnit) = 0;
    virtual PfResult setPaused(bool a_bPaused) = 0;
    virtual PfResult getPaused(bool* a_pbPaused) = 0;
    virtual PfResult setMute(bool a_bMute) = 0;
    virtual PfResult getMute(bool* a_pbMute) = 0;

protected:
    virtual ~PfEventCategory() = default;
};

// Obtained from PfEventSystem::getMusicSystem and, having no release() of its own, not the
// caller's to destroy.
class PfMusicSystem
{
public:
    virtual PfResult setVolume(float a_fVolume) = 0;
    virtual PfResult getVolume(float* a_pfVolume) = 0;

protected:
    virtual ~PfMusicSystem() = default;
};
