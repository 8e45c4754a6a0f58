// The input module: the one source of keys, mouse buttons, the wheel and one
// game pad for the engine, the user interface and the game. The window's event
// handler feeds it during the pump; its schedule step (priority 200, before the
// pump) turns what arrived into per-frame key states, updates the pad through
// the active pad driver and runs the key actions. Main thread only.
#pragma once

#include "Common/Basis/qEngineModule.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Reflection/qRegisterClass.h"

class qIDocWriter;
class qIInputPadDriver;

class qCInputEvent : public qCTNodeListNode<qCInputEvent, 0>
{
public:
    enum EType : uint32_t { LeftDoubleClick = 0, RightDoubleClick = 1 };
    EType m_eType = LeftDoubleClick;
};

struct qSInputPadChange
{
    qIInputPadDriver* m_pPrevious = nullptr;
    qIInputPadDriver* m_pNew = nullptr;
};

struct qSInputTouchStatus
{
    int32_t m_iId = 0;
};

class qCInputModule : public qIEngineModule, public qIScheduleStep, public qCTSingleton<qCInputModule>
{
public:
    qDECLARE_VIRTUAL_CLASS(qCInputModule, qCNullClass, 21855424)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);  // the label "Input module"
    static constexpr int c_iStepPriority = 200;
    typedef qCTCall1<qSInputPadChange&> tPadChangeCb;
    typedef qCTCall1<qSInputKey::EType*> tKeyBindingCb;

    qCInputModule();
    qCInputModule(qCInputModule const&) : qCInputModule() {}   // reflection's copy: a fresh module, nothing copied
    qCInputModule& operator=(qCInputModule const&) = delete;
    ~qCInputModule() override;
    // Reflection builds modules in place; the step's own allocation stays for new.
    using qIScheduleStep::operator new;
    using qIScheduleStep::operator delete;
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    // Engine module.
    void ConfigFileModified() override;
    void InitializeModule() override;
    void TerminateModule() override;
    char const* GetName() const override { return "Input module"; }
    unsigned int GetClassId() const { return c_uClassId; }
    void StepRun(qSTime const& a_roTime) override { _UpdateModule(a_roTime); }
    void _UpdateModule(qSTime const& a_roTime);

    // Fed by the window during the pump. Keys outside the table are ignored.
    void _SetKeyDown(uint32_t a_uKey);
    void _SetKeyUp(uint32_t a_uKey);
    void _AddTypedCodepoint(uint32_t a_uCodepoint);
    void AddEvent(qCInputEvent::EType a_eType);
    void _UpdateMousePosState(qCVec2 const& a_vPosition, qCVec2 const& a_vWindowSize);
    bool SetFixMousePosition(bool a_bOn);       // answers the previous value
    bool GetFixMousePosition() const { return m_bFixedMouse; }
    int* GrabWheelDirection() { return &m_iWheelDirection; }   // for the view's scroll handler
    uint8_t GetKeyEventByte(uint32_t a_uKey) const { return qSInputKey::IsValid(a_uKey) ? m_auKeyEvents[a_uKey] : 0; }
    qCTNodeList<qCInputEvent, 0> const& GetPendingEvents() const { return m_lPendingEvents; }
    bool HasPendingEvent(qCInputEvent::EType a_eType) const;

    // Key states and text. A key outside the table reads a neutral, never-held
    // state; writers ignore it.
    static qCInputKeyState const& GetKeyState(uint32_t a_uKey);
    static uint32_t GetKey(qCInputKeyState const& a_roState);
    static void SetKeyStateEatenThisFrame(uint32_t a_uKey);
    static qCInputKeyModifierFlags GetCurrentKeyModifier();
    void GetCharactersPressed(qCTString<char>& a_rsOut) const { a_rsOut = m_sTypedCharacters; }
    bool HasCharactersPressed() const { return m_sTypedCharacters.GetLength() != 0; }
    void ClearCharactersPressed() { m_sTypedCharacters.Clear(); }
    qCTVector<uint32_t> const& GetTypedCodepoints() const { return m_vTypedCodepoints; }
    bool HasKeyboard() const { return true; }
    // The layout is not detected: a QWERTY-like keyboard unless a test says otherwise.
    bool IsAzertyKeyboard() const { return m_bAzertyKeyboard; }
    void _SetAzertyKeyboard(bool a_bAzerty) { m_bAzertyKeyboard = a_bAzerty; }
    bool HasAnyKeyboardKeyPressed() const { return _AnyActiveHeld(1, 84); }
    bool HasAnyMouseButtonPressed() const { return _AnyActiveHeld(85, 93); }
    bool HasAnyPadButtonPressed(bool a_bButtonsOnly) const;
    bool HasAnyKeyPressed(bool a_bButtonsOnly) const;
    uint32_t ConvertQInputToPlaform(uint32_t a_uKey) const { return qSInputKey::ToMac(a_uKey); }
    void ReconfigureKeysActivation();

    // Key actions.
    void AddKeyAction(qCInputKeyAction& a_roAction);
    void RemoveKeyAction(qCInputKeyAction& a_roAction);
    static qCTNodeList<qCInputKeyAction, 0>& GetKeyActions();
    static uint32_t GetKeyActionHighestPriority();
    void SetKeyActionEatenThisFrame(qCInputKeyAction& a_roAction);
    void _ApplyKeyActionPriority(qCInputKeyAction& a_roAction);
    void _UnapplyKeyActionPriority(qCInputKeyAction& a_roAction);
    void LogAllKeyActions() const {}
    void BuildAllKeyActionsHelp(qIDocWriter& a_roWriter) const;
    void RegisterKeyBindingModifiedNotification(tKeyBindingCb const& a_roCb) { m_vKeyBindingCbs.AddParam(a_roCb); }
    void UnregisterKeyBindingModifiedNotification(tKeyBindingCb const& a_roCb) { m_vKeyBindingCbs.FindAndRemove(a_roCb); }
    void NotifyKeyBindingModified(qSInputKey::EType* a_peKeys);

    // Pads and axes.
    bool HasPad() const;
    qIInputPadDriver* GetPadDriver() const;
    static qCInputPadState const& GetFirstPadState();
    static qCInputPadState& GrabFirstPadState();
    qCInputAxisState const& GetAxisState(uint32_t a_uAxis) const;
    uint32_t GetAxisState(qCInputAxisState const& a_roState) const;
    qCInputAxisAction* GetAxisAction(uint32_t a_uIndex) const { return a_uIndex < m_uAxisActionCount ? &m_pAxisActions[a_uIndex] : nullptr; }
    void SetAxisActions(qCInputAxisAction* a_pActions, uint32_t a_uCount) { m_pAxisActions = a_pActions; m_uAxisActionCount = a_uCount; }
    void AddPadChangeCb(tPadChangeCb const& a_roCb);
    void RemovePadChangeCb(tPadChangeCb const& a_roCb);
    void SetPadsDisabledByExternal(bool a_bDisabled);
    void RefreshPadDriver();
    void _qInputPadDriverChangeTo(qIInputPadDriver* a_pDriver);
    qCVec2 GetDefaultVirtualStickPosition() const;
    bool GetIgnoreJoysticks() const { return m_bIgnoreJoysticks; }

    qCTCallSignal1<qCInputModule&> m_oCheatCbs;
    void CallCheatsCb() { m_oCheatCbs.Call(*this); }
    qCTVector<qSInputTouchStatus> m_vTouchStatuses;
    qSInputTouchStatus const* FindTouchStatusById(int32_t a_iId) const;
    float m_fLastUpdateTime = 0.f;
    float m_fLastMouseMoveTime = 0.f;
    float m_fIdleTime = 0.f;
    qCInputAxisAction* m_pAxisActions = nullptr;
    uint32_t m_uAxisActionCount = 0;
    qCTVector<uint32_t> m_vTypedCodepoints;
    qCTString<char> m_sTypedCharacters;
    int m_iWheelDirection = 0;
    uint8_t m_auKeyEvents[qSInputKey::KEY_Count] = {};  // bit 0 down seen, 1 down by events, 2 up seen
    bool m_bIgnoreJoysticks = false;
    bool m_bPadsDisabledByExternal = false;
    bool m_bFixedMouse = false;
    bool m_bAzertyKeyboard = false;
    qCTNodeList<qCInputEvent, 0> m_lPendingEvents;
    qCTNodeList<qCInputEvent, 0> m_lRecycledEvents;
    qCTVector<tKeyBindingCb> m_vKeyBindingCbs;

private:
    bool _AnyActiveHeld(uint32_t a_uFirst, uint32_t a_uLast) const;
    bool _ReadIgnoreJoysticks() const;
};

// Module-wide state.
extern qCInputModule g_oInputsModule;
extern qCInputMousePosState g_oInputMousePosState;
extern qCInputKeyModifierFlags g_oInputCurrentKeyModifier;
extern qCVec2 g_oInputFixMousePosition;
extern qCInputPadState g_oInputFirstPadState;
extern qCInputKeyState g_aInputKeyStates[qSInputKey::KEY_Count];
extern qIInputPadDriver* g_pInputFirstPadDriver;

// The window's input-event handler: turns a platform record (a Pf::Event) into
// key downs and ups and typed characters. The render window registers it with
// the shell; tests register it themselves.
void qInput_HandleInputEvent(void* a_pEvent);
