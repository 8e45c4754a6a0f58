// Key states and key actions. A key state is one key's per-frame bits; a key
// action binds up to three keys (each with its modifiers) to named behaviour:
// press, stroke and release detection, auto-restrike, priorities that silence
// lower actions on the same keys, and per-frame consumption (eaten).
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Input/qInputKey.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qTime.h"

class qCInputKeyState
{
public:
    enum EFlag : uint8_t { Eaten = 1u << 0, Active = 1u << 1, Held = 1u << 2, JustStroke = 1u << 3, JustReleased = 1u << 4 };

    void Update(qSTime const& a_roTime);                // clears the frame flags, grows the held duration
    void Update(qSTime const& a_roTime, bool a_bDown);
    void Strike(float a_fTime);
    void Release();
    bool GetEvent(unsigned int a_uKind) const;          // qSInputKeyEventKind
    void CopyStatusFrom(qCInputKeyState const& a_ro);   // keeps its own active flag

    bool IsEaten() const { return (m_uStatus & Eaten) != 0; }
    bool IsActive() const { return (m_uStatus & Active) != 0; }
    bool IsHeld() const { return (m_uStatus & Held) != 0; }
    bool IsJustStroke() const { return (m_uStatus & JustStroke) != 0; }
    bool IsJustReleased() const { return (m_uStatus & JustReleased) != 0; }
    void SetFlag(uint8_t a_uFlag, bool a_bOn) { m_uStatus = uint8_t(a_bOn ? (m_uStatus | a_uFlag) : (m_uStatus & ~a_uFlag)); }

    uint8_t m_uStatus = Active;
    float m_fHeldDuration = -1.f;
    float m_fStrokeTime = -1.f;
};

class qCInputKeyAction : public qCTNodeListNode<qCInputKeyAction, 0>
{
public:
    typedef qCTCall1<qCInputKeyAction const&> tCallback;
    static char const* const EngineCategory;    // "Engine"
    static char const* const GameCategory;      // "Game"

    qCInputKeyAction() = default;
    qCInputKeyAction(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory);
    qCInputKeyAction(uint32_t a_uKey, unsigned int a_uModifierBits);
    // Settings and values only: not the links, callbacks or run-time state.
    qCInputKeyAction(qCInputKeyAction const& a_ro);
    qCInputKeyAction& operator=(qCInputKeyAction const&) = delete;
    ~qCInputKeyAction();                        // leaves the module when still in it

    qSInputKeyActionValue const& GetValue(unsigned int i) const { return m_aValues[i < 3 ? i : 0]; }
    qSInputKeyActionValue& GrabValue(unsigned int i) { return m_aValues[i < 3 ? i : 0]; }
    void CopyValues(qCInputKeyAction const& a_ro);
    void SetKeys(uint32_t a_uK1, uint32_t a_uK2, uint32_t a_uK3);
    bool UsesKey(uint32_t a_uKey) const;
    bool HasAnyValidKey() const;
    bool HasCommonValue(qCInputKeyAction const& a_ro) const;
    bool ShouldDisable(qCInputKeyAction const& a_ro) const;

    void AddToModule(uint32_t a_uPriority);     // 0xFFFFFFFF: the module's highest + 1
    void RemoveFromModule();
    bool IsInModule() const { return IsLinked(); }
    void SetPriority(uint32_t a_uPriority);
    uint32_t GetPriority() const { return m_uPriority; }
    void SetDisableLowerPriorities(bool a_bOn);
    bool GetDisableLowerPriorities() const { return m_bDisableLowerPriorities; }
    void SetCheckUnique(bool a_bOn) { m_bCheckUnique = a_bOn; }
    float GetAutoRestrikeDelay() const { return m_fAutoRestrikeDelay; }
    void SetAutoRestrikeDelay(float a_fSeconds) { m_fAutoRestrikeDelay = a_fSeconds; }
    void SetNoAutoRestrike() { m_fAutoRestrikeDelay = -1.f; }

    bool GetPressed() const { return m_bPressed && !m_bEaten && !m_bDisabled; }
    bool GetJustStroke() const { return m_bJustStroke && !m_bEaten && !m_bDisabled; }
    bool GetJustReleased() const { return m_bJustReleased && !m_bEaten && !m_bDisabled; }
    void SetEatenThisFrame();
    bool _GetAndEat(bool a_bValue) { if (a_bValue) SetEatenThisFrame(); return a_bValue; }
    void AddFormat(qCTString<char>& a_rsText) const;   // "Ctrl+A/Return"

    void Start();
    void Update(qSTime const& a_roTime);
    void Stop();
    bool _DetectKeyPressedState();

    qSInputKeyActionValue m_aValues[3];
    float m_fAutoRestrikeDelay = -1.f;
    tCallback m_oOnPressed, m_oOnJustStroke, m_oOnJustReleased;
    qCTString<char> m_sName, m_sCategory;
    uint32_t m_uPriority = 0;
    bool m_bDisableLowerPriorities = false;
    bool m_bCheckUnique = false;
    bool m_bPressed = false, m_bJustStroke = false, m_bJustReleased = false, m_bEaten = false;
    bool m_bDisabledByPriority = false, m_bDisabled = false, m_bForcePress = false;
    float m_fHeldTime = -1.f, m_fTotalHeldTime = -1.f, m_fStrokeTime = -1.f, m_fReleaseTime = -1.f;

private:
    bool _AnyKeyEaten() const;
};

// "[P:<pressed>|JS:<just stroke>|JR:<just released>]", each in the boolean text form.
template <> struct qSTStringFormat<qCInputKeyAction> : _qSTStringFormatDecl<qCInputKeyAction> {};
template <> void _qSTStringFormatDecl<qCInputKeyAction>::Format(qCInputKeyAction const&, qCTString<char>&, qITypeFormatParam&);
template <> void _qSTStringFormatDecl<qCInputKeyAction>::Format(qCInputKeyAction const&, qCTString<wchar_t>&, qITypeFormatParam&);
