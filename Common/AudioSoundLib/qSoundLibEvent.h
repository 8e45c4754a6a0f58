// Sound events as level data refer to them: which project, which event (by
// full name) and overrides of pitch and distance. The value finds the event's
// description once (an info-only library event) and hands out playable
// instances, each owning one live library event and reporting once when the
// library finished or stole it. Lookups that fail leave the value without
// description or the instance empty; nothing is logged at run time.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEventProject.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Serialization/qSerializable.h"

class PfEventParameter;
class qCDebugDrawInfo;
class qCGameReport;
class qCImRenderer;
class qCSoundLibEventInstance;

struct qSSoundLibXdMode
{
    enum EType : unsigned int { FromEvent = 0, Force2d = 1, Force3d = 2 };
};

// A thin value around one library parameter.
class qCSoundLibEventParameter
{
public:
    qCTString<char> GetSoundLibName() const;
    bool SetSoundLibValue(float a_fValue) const;
    bool GetSoundLibRange(float& a_rfMin, float& a_rfMax) const;
    float GetSoundLibRangeMedian() const;                       // (min + max) / 2

    PfEventParameter* m_pParameter = nullptr;
};

// One live library event and the call told once when it ends.
class qCSoundLibEventInstance
{
public:
    typedef qCTCall2<qCSoundLibEventInstance&, bool> tFinishedCall;   // (instance, stolen)

    qCSoundLibEventInstance() = default;
    qCSoundLibEventInstance(qCSoundLibEventInstance const&) = delete;
    qCSoundLibEventInstance& operator=(qCSoundLibEventInstance const&) = delete;
    // An event still held is stopped at once and released: its notification
    // would otherwise reach a freed instance.
    ~qCSoundLibEventInstance() { Abandon(); }

    bool HasEvent() const { return m_pEvent != nullptr; }
    void Stop(bool a_bImmediate);       // the event is kept until the library reports the end
    bool TryStop(bool a_bImmediate);    // false without event
    void SetVolume(float a_fVolume);
    bool TrySetVolume(float a_fVolume);
    PfEventParameter* FindParameter(char const* a_szName) const;
    bool FindParameters(qCTBuffer<char const* const> const& a_rNames, qCTBuffer<PfEventParameter*>& a_rOut) const;
    void GetAllParameters(qCTVector<qCSoundLibEventParameter>& a_rvOut) const;
    void ApplyParameter(char const* a_szName, float a_fValue);
    bool TryApplyParameter(char const* a_szName, float a_fValue);
    PfEvent* GetSoundLibDescFromInstance() const { return m_pEvent; }

    // Stops the event at once, releases it and forgets it and the finished call,
    // telling nobody: for an owner that goes away while the event plays.
    void Abandon();
    // Lets the previous event go (it plays on and is released when the library ends it) and takes this one.
    void _Bind(PfEvent* a_pEvent);
    // The library's notification for this instance's event.
    void _Notify(PfEvent* a_pEvent, int a_iType);

    PfEvent* m_pEvent = nullptr;
    tFinishedCall m_oFinished;
};

class qCSoundLibEvent2dInstance : public qCSoundLibEventInstance
{
public:
    void Start();
};

class qCSoundLibEvent3dInstance : public qCSoundLibEventInstance
{
public:
    void Start();
    void Start(qCVec3 const& a_vPosition);
    void Start(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    void Update3d(qCVec3 const& a_vPosition);
    void Update3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    bool TryUpdate3d(qCVec3 const& a_vPosition);                // nothing without event
    bool TryUpdate3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
};

// Plays as 2D or 3D as its mode or the event says; a 2D one ignores positions.
class qCSoundLibEventXdInstance : public qCSoundLibEvent3dInstance
{
public:
    void Start();
    void Start(qCVec3 const& a_vPosition);
    void Start(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    void Update3d(qCVec3 const& a_vPosition);
    void Update3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    bool TryUpdate3d(qCVec3 const& a_vPosition);
    bool TryUpdate3d(qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);

    bool m_b2d = false;
};

class qCSoundLibEvent : public qISerializable
{
    qDECLARE_CLASS(qCSoundLibEvent, qISerializable, 8810)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uVersion = 3;

    qCSoundLibEvent() = default;
    qCSoundLibEvent(qCSoundLibEvent const&) = delete;
    qCSoundLibEvent& operator=(qCSoundLibEvent const& a_roOther) { Copy(a_roOther); return *this; }
    ~qCSoundLibEvent() override;

    unsigned int GetClassId() const override { return c_uClassId; }
    // u32 version (3); project; name; stored flag (>= 1); overrides and ranges (>= 2); a dropped vector (>= 3).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the event name

    virtual void Initialize();
    virtual void Terminate();
    virtual void ApplyParameters(qCSoundLibEventInstance&) const {}
    // An initialized event is terminated, copied and initialized again.
    virtual void Copy(qCSoundLibEvent const& a_roOther);

    void SetProjectRefAndEventName(qCResourceRef const& a_roProject, qCTStr<char> const& a_rsName);
    bool Get2dInstance(qCSoundLibEvent2dInstance& a_roInstance) const;
    bool Get3dInstance(qCSoundLibEvent3dInstance& a_roInstance) const;
    bool GetXdInstance(qCSoundLibEventXdInstance& a_roInstance, qSSoundLibXdMode::EType a_eMode) const;
    // The instance's previous event is stopped at once before the new one starts; a failed
    // request past the description leaves the instance empty and the previous event playing.
    bool TryStart2dInstance(qCSoundLibEvent2dInstance& a_roInstance) const;
    bool TryStart3dInstance(qCSoundLibEvent3dInstance& a_roInstance, qCVec3 const& a_vPosition) const;
    bool TryStartXdInstance(qCSoundLibEventXdInstance& a_roInstance, qCVec3 const& a_vPosition) const;

    bool IsBound() const { return m_pDescription != nullptr; }
    bool IsSoundLib2d() const;
    bool IsSoundLib3d() const { return !IsSoundLib2d(); }
    float GetSoundLib3dRadiusMin() const;
    float GetSoundLib3dRadiusMax() const;
    float GetRadiusMin() const;         // the override, else 0 for none or 2D, else the event's
    float GetRadiusMax() const;
    float GetInformativeDuration() const;                       // seconds
    unsigned int GetSoundLibRolloffMode() const;
    unsigned int GetSoundLibParametersCount() const;
    PfEventParameter* GetSoundLibParameter(unsigned int a_uIndex) const;
    PfEventParameter* FindSoundLibParameter(char const* a_szName) const;
    // A 3D event: two sphere circles at the position, its minimum and maximum distances, in the info's colour.
    void DebugDraw(qCVec3 const& a_vPosition, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;
    bool GameCheck();                   // the project loads and has the event
    void _SetOverridePitch(bool a_bOverride, qCFloatInterval const& a_roRange);
    void _SetOverrideRadius(bool a_bOverride, qCFloatInterval const& a_roRange);
    void ProjectLoaded(qCRscEvent& a_roEvent);                  // a reload (3) finds the description again

    PfEvent* m_pDescription = nullptr;
    bool m_bInitialized = false;
    bool m_bStoredFlag = false;
    bool m_bOverridePitch = false;
    bool m_bOverrideRadius = false;
    qCFloatInterval m_oPitchRange = qCFloatInterval(-1.0f, 1.0f);   // tones
    qCFloatInterval m_oRadiusRange;
    qCTResourceRef<qCSoundLibEventProject> m_oProject;
    qCTString<char> m_sEventName;

protected:
    bool _MakeInstance(qCSoundLibEventInstance& a_roInstance) const;
    void _CopyBase(qCSoundLibEvent const& a_roOther);
};

class qCSoundLibDataDrivenEventParameter
{
public:
    qDECLARE_CLASS(qCSoundLibDataDrivenEventParameter, qCNullClass, 8870)
    static void StaticConstructor(qCMetaClass&) {}
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // u32 version (0), name, value

    void Apply(qCSoundLibEventInstance& a_roInstance) const;
    bool TryApply(qCSoundLibEventInstance& a_roInstance) const;

    PfEventParameter* m_pParameter = nullptr;                   // the description's; not stored
    qCTString<char> m_sName;
    float m_fValue = 0.0f;
};

class qCSoundLibDataDrivenEvent : public qCSoundLibEvent
{
    qDECLARE_CLASS(qCSoundLibDataDrivenEvent, qCSoundLibEvent, 8860)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uMinor = 2;

    qCSoundLibDataDrivenEvent() = default;
    qCSoundLibDataDrivenEvent& operator=(qCSoundLibDataDrivenEvent const& a_roOther) { Copy(a_roOther); return *this; }

    unsigned int GetClassId() const override { return c_uClassId; }
    // The event; volume; obsolete pitch (minor < 2); parameters; obsolete radius (minor 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    void Initialize() override;
    void ApplyParameters(qCSoundLibEventInstance& a_roInstance) const override;
    void Copy(qCSoundLibEvent const& a_roOther) override;

    void DiscardObsoleteParameters();
    void ScanMissingParameters();       // added at their range's median
    void FetchSoundLibParameters();

    float m_fVolume = 1.0f;             // 0 to 1
    qCTVector<qCSoundLibDataDrivenEventParameter> m_vParameters;
};

// What code expects of a parameter.
class qCSoundLibCodeDrivenEventParameter
{
public:
    qCTString<char> m_sName;
    qCFloatInterval m_oRange;
    uint32_t m_uWord = 0;
};

class qCSoundLibCodeDrivenEvent : public qCSoundLibEvent
{
    qDECLARE_CLASS(qCSoundLibCodeDrivenEvent, qCSoundLibEvent, 8857)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Check type 0 only: reports missing parameters and unexpected ranges.
    void CheckParameters(qCTBuffer<qCSoundLibCodeDrivenEventParameter const> const& a_rExpected,
                         unsigned int a_uCheckType, qCGameReport& a_roReport) const;
};

// A parameter of a live instance that code drives by name.
class qCSoundLibCodeDrivenEventParameterInstance
{
public:
    bool Initialize(qCSoundLibEventInstance& a_roInstance, qCTStr<char> const& a_rsName);
    void Terminate();
    bool TryTerminate();
    void ApplyValue(float a_fValue);
    bool TryApplyValue(float a_fValue);
    bool IsBound() const { return m_pParameter != nullptr; }

    PfEventParameter* m_pParameter = nullptr;
    qCTString<char> m_sName;
    qCSoundLibEventInstance* m_pInstance = nullptr;
    float m_fMin = 0.0f, m_fMax = 0.0f;
};

// A small stand-alone player of one event by name.
class qCSoundLibSimpleEvent
{
public:
    typedef qCTCall2<qCSoundLibSimpleEvent&, bool> tFinishedCall;   // (event, stolen)

    qCSoundLibSimpleEvent() = default;
    qCSoundLibSimpleEvent(qCSoundLibSimpleEvent const&) = delete;
    qCSoundLibSimpleEvent& operator=(qCSoundLibSimpleEvent const&) = delete;
    ~qCSoundLibSimpleEvent() { Unload(); }

    void Load(qCResourceRef const& a_roProject, qCTStr<char> const& a_rsName);   // stores both
    void Unload();                      // a held event stopped at once and released, the project released
    // Loads the project when needed; false without event. A held event is stopped at once first.
    bool TryStart();
    bool TryStop(bool a_bImmediate);
    void _Notify(PfEvent* a_pEvent, int a_iType);
    void _Drop();                       // a held event detached, stopped at once and released

    qCTResourceRef<qCSoundLibEventProject> m_oProject;
    qCTString<char> m_sEventName;
    PfEvent* m_pEvent = nullptr;
    tFinishedCall m_oFinished;
};

// An empty stored placeholder.
class qCSoundLibCue : public qISerializable
{
    qDECLARE_CLASS(qCSoundLibCue, qISerializable, 8910)
    static void StaticConstructor(qCMetaClass&) {}

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // u32 version (0)
    void Initialize() {}
    void Terminate() {}
};

// The instances' pitch overrides draw from this generator.
extern qCRandom g_oSoundLibDataDrivenEventRandom;
