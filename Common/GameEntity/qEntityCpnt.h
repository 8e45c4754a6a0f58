// Entity components: the settings base every component kind derives its
// stored settings from, the run-time component base with the counted
// activation protocol and the three update phases, and the persistent data
// that carries a component's activation across spawns and into saves; the
// blocks components and entities are made in, recycled across spawns.
// Main thread only; activation is re-entrant through siblings and signals.
#pragma once

#include <cstddef>
#include <new>

#include "Common/Engine/qGoPtr.h"
#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/GameEntity/qEntityValue.h"
#include "Common/Kernel/qTime.h"
#include "Common/Serialization/qSerializable.h"

class qCDebugDrawInfo;
class qCEntity;
class qCEntityCpntPersistentData;
class qCEntitySettings;
class qCGameObject;
class qCImRenderer;
class qIEntityCpnt;
class qIScheduleStep;

// Components and entities come and go in bursts (a spawn makes one entity and
// its components, a despawn frees them all): their blocks go back to a list
// per rounded size, which the next spawn takes from before the heap. At most
// c_sKeptBytesPerSize bytes stay kept per size; blocks above c_sLargestKept
// bytes, and over-aligned kinds, go straight to the heap. Main thread only.
namespace qEntityBlocks
{
constexpr size_t c_sGranule = 16;
constexpr size_t c_sLargestKept = 2048;
constexpr size_t c_sKeptBytesPerSize = size_t(1) << 20;
void* Allocate(size_t a_sSize);
void Free(void* a_pBlock, size_t a_sSize) noexcept;
size_t GetKeptCount(size_t a_sSize);           // blocks waiting in the list of that size
} // namespace qEntityBlocks

// Allocation through qEntityBlocks for a class and every class derived from it.
struct qSEntityBlockAllocated
{
    static void* operator new(size_t a_sSize) { return qEntityBlocks::Allocate(a_sSize); }
    static void operator delete(void* a_pBlock, size_t a_sSize) noexcept { qEntityBlocks::Free(a_pBlock, a_sSize); }
    static void* operator new(size_t a_sSize, std::align_val_t a_eAlign) { return ::operator new(a_sSize, a_eAlign); }
    // Unsized: not every compiler declares the sized aligned form by default.
    static void operator delete(void* a_pBlock, size_t, std::align_val_t a_eAlign) noexcept
    {
        ::operator delete(a_pBlock, a_eAlign);
    }
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}
};

// Made and destroyed through the meta-class (qISerializer::_DestroyObject), as loaders do.
class qIEntityCpntSettings : public qISerializable, public qCGoPtrOwnerGoRelay
{
    qDECLARE_CLASS(qIEntityCpntSettings, qISerializable, 207651625)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpntSettings();
    qIEntityCpntSettings(qIEntityCpntSettings const&) = delete;
    qIEntityCpntSettings& operator=(qIEntityCpntSettings const&) = delete;
    ~qIEntityCpntSettings() override = default;

    // Minor 3: id, enabled, auto, [dropped bool <= 2], [dropped bool <= 1],
    // savable, editor flag, text (>= 1), the three pickers.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;

    virtual qIEntityCpnt* NewCpnt() const = 0;
    virtual qCEntityCpntPersistentData* NewPersistentData() const;     // freed with qISerializer::_DestroyObject
    virtual void InitPersistentData(qCEntityCpntPersistentData& a_roData) const;
    virtual int GetPriority() const { return 0; }
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual bool IsOverrided(qIEntityCpntSettings const& a_roOther) const { return IsEqualByName(a_roOther); }
    virtual void OnGameRegister(qCEntitySettings& a_roSettings) { m_pEntitySettings = &a_roSettings; }
    virtual void OnPostGameRegister(qCEntitySettings&) {}
    virtual void OnGameUnregister(qCEntitySettings&) { m_pEntitySettings = nullptr; }
    virtual bool IsAllResolved() const { return true; }
    virtual void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qCEntitySettings const& a_roSettings) const;
    virtual bool GetDefaultAutoActivate() const { return false; }

    qCHashId const& GetCpntId() const { return m_oCpntId; }
    bool IsEqualByName(qIEntityCpntSettings const& a_roOther) const { return m_oCpntId.m_uId == a_roOther.m_oCpntId.m_uId; }
    qCGameObject* GetEntityGoOwner() const { return GetGoOwner(); }
    // Unique among the own components of the registered entity settings:
    // a taken name gets the next number ("Door07" -> "Door08", "Timer" -> "Timer_1").
    void SetName(qCTStr<char> const& a_rsName);

    bool m_bDebugDraw = false;                              // not stored; nothing sets it
    bool m_bEditorFlag = true;
    bool m_bAutoActivate = false;
    bool m_bSavable = false;
    qCTString<char> m_sEditorText;
    qCEntitySettings* m_pEntitySettings = nullptr;          // while registered
    qCEntityCpntPicker m_oOnActivatePicker;
    qCEntityCpntPicker m_oOnDeactivatePicker;
    qCEntityCpntPicker m_oLinkedPicker;
    qCHashId m_oCpntId;
    bool m_bEnabled = true;
};

class qCEntityCpntPersistentData : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCEntityCpntPersistentData, qISerializable, 223463865)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntPersistentData() = default;
    qCEntityCpntPersistentData(qCEntityCpntPersistentData const&) = delete;
    qCEntityCpntPersistentData& operator=(qCEntityCpntPersistentData const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;             // component id, activated
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    virtual void SetGoOwner(qCGameObject& a_roOwner);
    virtual void OnGameRegister() {}
    virtual void OnPostGameRegister() {}
    virtual void OnGameUnregister() {}

    // Same component and same class.
    bool IsMatching(qCEntityCpntPersistentData const& a_roOther) const
    {
        return m_oCpntId.m_uId == a_roOther.m_oCpntId.m_uId && GetMetaClass() == a_roOther.GetMetaClass();
    }

    void Sc_Activate();
    void Sc_Deactivate();
    void Sc_ToggleActivation();
    bool Sc_IsActivated() const { return m_bActivated; }

    qCHashId m_oCpntId;
    bool m_bActivated = false;
    qCTCall1<bool> m_oActivationCallback;                   // the linked component's ScriptActivation
    qCGameObject* m_pGoOwner = nullptr;
};

class qIEntityCpnt : public qSEntityBlockAllocated
{
    qDECLARE_VIRTUAL_CLASS(qIEntityCpnt, qCNullClass, 207651628)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }

    static constexpr unsigned int c_uIsActiveValueId = 265454378;
    static constexpr unsigned int c_uIsInactiveValueId = 265454396;
    // Nested replays of one request chain past this are dropped: a cycle of
    // one-shot components through their on-activate pickers would never end.
    static constexpr unsigned int c_uMaxNestedSwitches = 64;

    explicit qIEntityCpnt(qIEntityCpntSettings const& a_roSettings);
    qIEntityCpnt(qIEntityCpnt const&) = delete;
    qIEntityCpnt& operator=(qIEntityCpnt const&) = delete;
    virtual ~qIEntityCpnt();

    // Kinds call the base first in Init and Link, last in Unlink and Destroy.
    virtual void Init(qCEntity& a_roEntity);
    virtual void Destroy();
    virtual void Link();
    virtual void Unlink();
    virtual tEntityValueSignal* GrabValueSignal(int a_iId);
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual void PreUpdate(qSTime const&) {}
    virtual void StepUpdate(qSTime const&) {}
    virtual void PostUpdate(qSTime const&) {}
    virtual void InternActivate() {}
    virtual void InternDeactivate() {}

    static void SafeActivate(qIEntityCpnt* a_pCpnt);
    static void SafeDeactivate(qIEntityCpnt* a_pCpnt);
    static void SafeSetActivate(qIEntityCpnt* a_pCpnt, bool a_bOn) { a_bOn ? SafeActivate(a_pCpnt) : SafeDeactivate(a_pCpnt); }
    static void SafeActivateCpnt(qIEntityCpnt* a_pCpnt)
    {
        if (a_pCpnt)
            SafeActivate(a_pCpnt);
    }
    static void SafeDeactivateCpnt(qIEntityCpnt* a_pCpnt)
    {
        if (a_pCpnt)
            SafeDeactivate(a_pCpnt);
    }
    static void SafeSetActivateCpnt(qIEntityCpnt* a_pCpnt, bool a_bOn)
    {
        if (a_pCpnt)
            SafeSetActivate(a_pCpnt, a_bOn);
    }
    void ScriptActivation(bool a_bOn) { SafeSetActivate(this, a_bOn); }
    void AutoActivate() { ++m_uPendingActivations; }
    void AutoDeactivate() { ++m_uPendingDeactivations; }
    bool IsAutoActivate() const;
    void EndOfStarting();

    void ConnectToPreUpdate(int a_iPriority);
    void ConnectToStepUpdate(int a_iPriority);
    void ConnectToPostUpdate(int a_iPriority);
    void DisconnectToPreUpdate(int a_iPriority);
    void DisconnectToStepUpdate(int a_iPriority);
    void DisconnectToPostUpdate(int a_iPriority);
    // "{0}::{1} '{2}' is invalid :" with the owner's name, the class name and the component name.
    qCTString<char> ComputeErrorStringHeader(qIMetaClass const& a_roMeta) const;

    bool IsActivated() const { return m_bActivated; }
    bool IsLinked() const { return m_bLinked; }
    bool IsInitialized() const { return m_bInitialized; }
    qCEntity* GetEntity() const { return m_pEntity; }
    qIEntityCpntSettings const& GetSettings() const { return *m_pSettings; }
    qCEntityCpntPersistentData* GetPersistentData() const { return m_pPersistentData; }

    // The phase hooks: the delta scaled by the entity's time factor.
    void _PreUpdateHook(qSTime const& a_roTime);
    void _StepUpdateHook(qSTime const& a_roTime);
    void _PostUpdateHook(qSTime const& a_roTime);

    qCTString<char> m_sOwnerGoName;
    qCTString<char> m_sCpntName;
    qCEntity* m_pEntity = nullptr;
    qIEntityCpntSettings const* m_pSettings;
    qCEntityCpntPersistentData* m_pPersistentData = nullptr;
    qIEntityCpnt* m_pOnActivateCpnt = nullptr;
    qIEntityCpnt* m_pOnDeactivateCpnt = nullptr;
    qIEntityCpnt* m_pLinkedCpnt = nullptr;
    qCTCallSafeSignal1<qIEntityCpnt&> m_oActivatedSignal;
    qCTCallSafeSignal1<qIEntityCpnt&> m_oDeactivatedSignal;
    tEntityValueSignal m_oIsActiveValue;
    tEntityValueSignal m_oIsInactiveValue;
    bool m_bActivating = false;
    bool m_bDeactivating = false;
    unsigned int m_uPendingActivations = 0;
    unsigned int m_uPendingDeactivations = 0;
    bool m_bActivated = false;
    bool m_bLinked = false;
    bool m_bInitialized = false;
    bool m_bPreUpdateConnected = false;
    bool m_bStepUpdateConnected = false;
    bool m_bPostUpdateConnected = false;
    // Per phase (pre, step, post): the index of this component in the step it
    // joined, none, or several (it joined that phase more than once).
    static constexpr unsigned int c_uNoPhaseSlot = 0xFFFFFFFFu;
    static constexpr unsigned int c_uManyPhaseSlots = 0xFFFFFFFEu;
    unsigned int m_auPhaseSlots[3] = {c_uNoPhaseSlot, c_uNoPhaseSlot, c_uNoPhaseSlot};
    // Per phase: the step that holds the single index above, null otherwise
    // (alive while the component is in it: a step goes only once it is empty).
    qIScheduleStep* m_apPhaseSteps[3] = {nullptr, nullptr, nullptr};

private:
    static void _Activate(qIEntityCpnt* a_pCpnt);
    static void _Deactivate(qIEntityCpnt* a_pCpnt);
    void _PublishActivity(bool a_bActive);
    // Spawns publish twice per component, mostly to nobody: they test this
    // inline first. The switches call the publisher as it is (the listener
    // path of a switch runs slower with the test inlined there).
    bool _HasActivityListeners() const { return m_oIsActiveValue.GetCount() != 0 || m_oIsInactiveValue.GetCount() != 0; }
    void _Connect(unsigned int a_uPhase, int a_iPriority);
    void _Disconnect(unsigned int a_uPhase, int a_iPriority);
};
