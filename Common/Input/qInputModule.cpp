// The input module's state, its per-frame update and its key-action list.
#include "Common/Input/qInputModule.h"

#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qDocWriter.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Platform/Shell/PfShell.h"

#include <algorithm>

// Collects raw input between updates and turns it, once per step, into key, modifier and pad
// states that the key actions then act on. Key, wheel, double-click and text reports only leave
// marks on the module object. _UpdateModule consumes those marks, except for the text, polls the
// other sources and updates g_aInputKeyStates. The key states, pad state, pad driver and action
// list are globals shared by every module object. InitializeModule links the step to the
// scheduler, so no update arrives before it; TerminateModule unlinks the step and deletes the
// driver.
qIMPLEMENT_CLASS(qCInputModule);

void qCInputModule::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Input module"_qs);
}

// Built by static initialisation in this order.
qCInputModule g_oInputsModule;
qCInputMousePosState g_oInputMousePosState;
qCInputPadState g_oInputFirstPadState;
// TerminateModule clears this list, so a listener has to register again after the module is
// restarted.
static qCTVector<qCInputModule::tPadChangeCb> g_vInputPadChangeCb;
// Indexed by key number. GetKey recovers the number from an element's address, so states handed
// out must stay elements of this array.
qCInputKeyState g_aInputKeyStates[qSInputKey::KEY_Count];
qCInputKeyModifierFlags g_oInputCurrentKeyModifier;
static qCTNodeList<qCInputKeyAction, 0> g_lInputKeyActions;
// AddKeyAction and RemoveKeyAction keep this at the largest priority in the list, and at 0 while
// the list is empty.
static uint32_t g_uInputKeyActionHighestPriority = 0;
// Owned by this code: a change of driver deletes the old one and TerminateModule deletes the last.
// Null means there is no pad.
qIInputPadDriver* g_pInputFirstPadDriver = nullptr;
qCVec2 g_oInputFixMousePosition;

namespace
{
    // Bits of one m_auKeyEvents byte. The window sets the first and third during the pump; the
    // update replaces them with the second while a key stays down, so a held key needs no further
    // records.
    enum EKeyEvent : uint8_t { c_uDownSeen = 1u << 0, c_uDownByEvents = 1u << 1, c_uUpSeen = 1u << 2 };

    // Takes ownership of a_pDriver, which may be null to drop the pad. The new driver and the key
    // activation are in place before the callbacks run, so a listener that queries the module sees
    // the new situation.
    void _qInputChangePadDriverTo(qIInputPadDriver* a_pDriver)
    {
        qIInputPadDriver* const pPrevious = g_pInputFirstPadDriver;
        g_pInputFirstPadDriver = a_pDriver;
        g_oInputsModule.ReconfigureKeysActivation();
        qSInputPadChange oChange{ pPrevious, a_pDriver };
        // Read the count each turn: a callback may remove itself.
        for (unsigned int i = 0; i < g_vInputPadChangeCb.GetLength(); ++i)
        {
            // Called through a copy, because the callback may remove its own entry from the vector
            // while it is running.
            qCInputModule::tPadChangeCb const oCb = g_vInputPadChangeCb[i];
            oCb(oChange);
        }
        // The old driver is deleted last, since the callbacks receive it in m_pPrevious. The
        // comparison keeps the current driver alive when it is set again.
        if (pPrevious != a_pDriver)
            delete pPrevious;
    }

    // Creates a driver only when there is none and drops one only when pads are disabled. In the
    // other two cases nothing changes and no callback is called.
    void _qTryRefreshPadDriver(bool a_bDisabled)
    {
        if (!g_pInputFirstPadDriver && !a_bDisabled)
        {
            if (qIInputPadDriver* pDriver = qIInputPadDriver::CreatePadDriver(nullptr, 0))
                _qInputChangePadDriverTo(pDriver);
        }
        else if (g_pInputFirstPadDriver && a_bDisabled)
            _qInputChangePadDriverTo(nullptr);
    }

    // Needs a current driver. When that driver's update fails, one replacement is tried at once;
    // if it fails too, the module is left without a pad.
    bool _qUpdatePadState(qCInputPadState& a_roState, bool a_bFocused)
    {
        bool bUpdated;
        if (!a_bFocused)
        {
            // Keep polling the device while the rest of the system sees a neutral pad.
            a_roState.Reset();
            qCInputPadState oScratch;
            bUpdated = g_pInputFirstPadDriver->UpdateState(oScratch);
        }
        else
        {
            bUpdated = g_pInputFirstPadDriver->UpdateState(a_roState);
            a_roState.m_pSource = g_pInputFirstPadDriver;
        }
        if (bUpdated)
            return true;
        a_roState.m_pSource = nullptr;
        if (qIInputPadDriver* pDriver = qIInputPadDriver::CreatePadDriver(nullptr, 0))
        {
            // A new driver is adopted only after it has delivered a state, so listeners are not
            // told about one that cannot be read. Until then it belongs to this function, which
            // deletes it on failure.
            if (pDriver->UpdateState(a_roState))
            {
                _qInputChangePadDriverTo(pDriver);
                return true;
            }
            delete pDriver;
        }
        _qInputChangePadDriverTo(nullptr);
        return false;
    }

    // A neutral state for keys outside the table; rewritten on each read so a
    // caller's write through a stale reference cannot stick.
    qCInputKeyState& _qNeutralKeyState()
    {
        static qCInputKeyState s_oNeutral;
        s_oNeutral = qCInputKeyState();
        s_oNeutral.m_uStatus = 0;
        return s_oNeutral;
    }
}

// For the static module this runs before the globals defined below it are constructed, so it must
// not touch the callback vector, the key states or the action list. Linking to the scheduler waits
// for InitializeModule.
qCInputModule::qCInputModule() : qIScheduleStep(c_iStepPriority, "Input module"), qCTSingleton<qCInputModule>(this)
{
}

qCInputModule::~qCInputModule()
{
    // Another module (a test's, one reflection made) gives the singleton back
    // to the static module, which the engine goes on using.
    if (this != &g_oInputsModule && *_GrabPointer() == this)
        *_GrabPointer() = &g_oInputsModule;
    // Every update moves the pending events to the recycled list and
    // TerminateModule frees those: nothing is left here.
    while (!m_lPendingEvents.IsEmpty())
        delete m_lPendingEvents.RemoveFirst();
    while (!m_lRecycledEvents.IsEmpty())
        delete m_lRecycledEvents.RemoveFirst();
}

// Without a config file, or when the entry cannot be read, joysticks are not ignored. Any value
// other than 0 turns the option on.
bool qCInputModule::_ReadIgnoreJoysticks() const
{
    unsigned int uValue = 0;
    if (m_pConfigFile && !m_pConfigFile->ReadUInt("Inputs", "IgnoreJoysticks", uValue))
        uValue = 0;
    return uValue != 0;
}

void qCInputModule::InitializeModule()
{
    m_fLastUpdateTime = m_fLastMouseMoveTime = m_fIdleTime = 0.f;
    m_bIgnoreJoysticks = _ReadIgnoreJoysticks();
    g_oInputFirstPadState.Reset();
    ReconfigureKeysActivation();
    SetPriority(c_iStepPriority);
    // The check lets InitializeModule be called again without adding the step twice.
    if (!qIScheduleStep::IsLinked())
        g_oMainScheduler.AddStep(*this);
}

void qCInputModule::ConfigFileModified()
{
    // Pads stay off while either reason holds. If the entry goes from 1 to 0 while
    // m_bPadsDisabledByExternal is set, the flag changes but no driver is created.
    bool const bIgnore = _ReadIgnoreJoysticks();
    if (bIgnore == m_bIgnoreJoysticks)
        return;
    m_bIgnoreJoysticks = bIgnore;
    _qTryRefreshPadDriver(m_bIgnoreJoysticks || m_bPadsDisabledByExternal);
    ReconfigureKeysActivation();
}

void qCInputModule::TerminateModule()
{
    while (!m_lRecycledEvents.IsEmpty())
        delete m_lRecycledEvents.RemoveFirst();
    if (qIScheduleStep::IsLinked())
        g_oMainScheduler.RemoveStep(*this);
    // Deleted directly, not through _qInputChangePadDriverTo, so pad listeners are not called
    // during shutdown. The step has already been unlinked, so the scheduler starts no further
    // update on the driver.
    delete g_pInputFirstPadDriver;
    g_pInputFirstPadDriver = nullptr;
    g_vInputPadChangeCb.Clear();
}

void qCInputModule::_SetKeyDown(uint32_t a_uKey)
{
    if (qSInputKey::IsValid(a_uKey))
        m_auKeyEvents[a_uKey] |= c_uDownSeen;
}

void qCInputModule::_SetKeyUp(uint32_t a_uKey)
{
    if (qSInputKey::IsValid(a_uKey))
        m_auKeyEvents[a_uKey] |= c_uUpSeen;
}

// The update does not empty either container. ClearCharactersPressed empties the narrow text only,
// so whoever reads the code points has to clear them too.
void qCInputModule::_AddTypedCodepoint(uint32_t a_uCodepoint)
{
    m_vTypedCodepoints.AddParam(a_uCodepoint);
    // The narrow text holds the character's single-byte form, when it has one.
    _qConvertFromUnicode<char>(a_uCodepoint, m_sTypedCharacters);
}

void qCInputModule::AddEvent(qCInputEvent::EType a_eType)
{
    qCInputEvent* pEvent = m_lRecycledEvents.IsEmpty() ? new qCInputEvent() : m_lRecycledEvents.RemoveFirst();
    // A recycled node still carries the type of its last use, so the type is set for both kinds of
    // node.
    pEvent->m_eType = a_eType;
    m_lPendingEvents.AddFirst(*pEvent);
}

// Tells only whether the type is present: two left double clicks in one pump count as a single
// press of key 87.
bool qCInputModule::HasPendingEvent(qCInputEvent::EType a_eType) const
{
    for (qCInputEvent* p = m_lPendingEvents.GetFirst(); !m_lPendingEvents.IsEnd(p); p = p->GetNext())
        if (p->m_eType == a_eType)
            return true;
    return false;
}

void qCInputModule::_UpdateMousePosState(qCVec2 const& a_vPosition, qCVec2 const& a_vWindowSize)
{
    if (m_bFixedMouse && qPlatform::HasFocus())
        g_oInputMousePosState.m_vPosition = g_oInputFixMousePosition;
    if (g_oInputMousePosState._UpdateNewPosition(a_vPosition, a_vWindowSize, false))
    {
        // Positions arrive between updates, so the move is stamped with the time of the latest
        // update. Apart from InitializeModule, this is the one place that resets the idle time;
        // key presses do not.
        m_fLastMouseMoveTime = m_fLastUpdateTime;
        m_fIdleTime = 0.f;
    }
}

// Does not choose the fixed point: the caller sets g_oInputFixMousePosition. The cursor mode is
// touched only when the value really changes.
bool qCInputModule::SetFixMousePosition(bool a_bOn)
{
    bool const bPrevious = m_bFixedMouse;
    if (a_bOn != m_bFixedMouse)
    {
        m_bFixedMouse = a_bOn;
        qPlatform::SetCursorVisibilityMode(qPlatform::qCursorVisibilityMode::EType(a_bOn ? 1u : 0u));
    }
    return bPrevious;
}

qCInputKeyState const& qCInputModule::GetKeyState(uint32_t a_uKey)
{
    return qSInputKey::IsValid(a_uKey) ? g_aInputKeyStates[a_uKey] : _qNeutralKeyState();
}

// The reference must come from g_aInputKeyStates. The neutral state that GetKeyState returns for
// an invalid key lies outside the array and gives no meaningful number.
uint32_t qCInputModule::GetKey(qCInputKeyState const& a_roState)
{
    return uint32_t(&a_roState - g_aInputKeyStates);
}

void qCInputModule::SetKeyStateEatenThisFrame(uint32_t a_uKey)
{
    if (qSInputKey::IsValid(a_uKey))
        g_aInputKeyStates[a_uKey].SetFlag(qCInputKeyState::Eaten, true);
}

qCInputKeyModifierFlags qCInputModule::GetCurrentKeyModifier()
{
    return g_oInputCurrentKeyModifier;
}

// Both ends are included and nothing is checked against the table, so a_uLast must be below
// KEY_Count.
bool qCInputModule::_AnyActiveHeld(uint32_t a_uFirst, uint32_t a_uLast) const
{
    for (uint32_t k = a_uFirst; k <= a_uLast; ++k)
        if (g_aInputKeyStates[k].IsActive() && g_aInputKeyStates[k].IsHeld())
            return true;
    return false;
}

bool qCInputModule::HasAnyPadButtonPressed(bool a_bButtonsOnly) const
{
    // The second range also spans 106 to 109, which the pad rule in ReconfigureKeysActivation
    // leaves out; through that rule only 110 to 117 can count here.
    return _AnyActiveHeld(94, 105) || (!a_bButtonsOnly && _AnyActiveHeld(106, 117));
}

bool qCInputModule::HasAnyKeyPressed(bool a_bButtonsOnly) const
{
    return HasAnyKeyboardKeyPressed() || HasAnyMouseButtonPressed() || HasAnyPadButtonPressed(a_bButtonsOnly);
}

// Rewrites the Active flag alone, so a pad key that is held when its driver goes becomes inactive
// but stays held until an update releases it.
void qCInputModule::ReconfigureKeysActivation()
{
    bool const bPad = g_pInputFirstPadDriver != nullptr;
    for (uint32_t k = 0; k < qSInputKey::KEY_Count; ++k)
    {
        // A key is active when it has a platform code, with the mouse keys 85, 86 and 89 to 93
        // added by number. The double-click keys 87 and 88 are not in the list, although the
        // update can press them.
        bool const bActive = qSInputKey::ToMac(k) != qSInputKey::c_uNoPlatformCode || k == 85 || k == 86 ||
                             (k >= 89 && k <= 93) || (bPad && ((k >= 94 && k <= 105) || (k >= 110 && k <= 117)));
        g_aInputKeyStates[k].SetFlag(qCInputKeyState::Active, bActive);
    }
}

// The order matters: the pad is polled before its buttons are read as keys, key states precede the
// modifiers, and both are final before the key actions run. Marks are cleared at the end.
void qCInputModule::_UpdateModule(qSTime const& a_roTime)
{
    m_fLastUpdateTime = a_roTime.m_fTime;
    bool const bFocused = qPlatform::HasFocus();
    if (bFocused)
        m_fIdleTime += a_roTime.m_fDelta;

    // The array belongs to whoever called SetAxisActions; nothing here frees it, so it has to
    // outlive the updates or be replaced by a count of 0.
    for (uint32_t i = 0; i < m_uAxisActionCount; ++i)
        m_pAxisActions[i].Update(a_roTime.m_fTime);

    if (g_pInputFirstPadDriver)
        _qUpdatePadState(g_oInputFirstPadState, bFocused);
    else
        g_oInputFirstPadState.Reset();

    if (bFocused)
    {
        unsigned int const uButtons = qMac::PressedMouseButtons();
        // Key 0 stands for no key and is skipped; pad keys end at 117.
        for (uint32_t k = 1; k < 118; ++k)
        {
            bool bDown = false;
            if (k <= 86 || k == 89)
            {
                uint32_t const uCode = qSInputKey::ToMac(k);
                if (uCode == qSInputKey::c_uEventPlatformCode)
                {
                    uint8_t& ruEvents = m_auKeyEvents[k];
                    bool const bDownish = (ruEvents & (c_uDownSeen | c_uDownByEvents)) != 0;
                    bool const bUp = (ruEvents & c_uUpSeen) != 0;
                    // A press and release in one pump (1 + 4 = 5) still counts as down for this
                    // update, and the byte becomes 0, so the next one releases the key. A lone
                    // press (1) gives down and leaves 2, which keeps the key down until a release
                    // makes it 6, read as up.
                    bDown = ((ruEvents & c_uDownSeen) && bUp) || (bDownish && !bUp);
                    ruEvents = bDownish && !bUp ? c_uDownByEvents : 0;
                }
                else if (uCode != qSInputKey::c_uNoPlatformCode)
                    bDown = Pf::IsKeyDown(uint16_t(uCode));
            }
            else if (k == 87 || k == 88)
                bDown = HasPendingEvent(k == 87 ? qCInputEvent::LeftDoubleClick : qCInputEvent::RightDoubleClick);
            else if (k == 90 || k == 91)
                bDown = (uButtons >> (k == 90 ? 3 : 4) & 1u) != 0;
            else if (k == 92 || k == 93)
                bDown = k == 92 ? m_iWheelDirection > 0 : m_iWheelDirection < 0;
            else
                bDown = g_oInputFirstPadState.GetButton(k - 94);
            g_aInputKeyStates[k].Update(a_roTime, bDown);
        }
    }
    else
    {
        for (uint32_t k = 0; k < qSInputKey::KEY_Count; ++k)
        {
            qCInputKeyState& roState = g_aInputKeyStates[k];
            // Pad keys are released even when inactive, since one may have been held when its
            // driver went away. The event bytes are not read in this branch and keep their values.
            if (roState.IsActive() || (k >= 94 && k <= 117))
                roState.Update(a_roTime, false);
        }
    }

    // Taken from the states just updated, so key actions see the modifiers of the same frame.
    g_oInputCurrentKeyModifier = qCInputKeyModifierFlags(g_aInputKeyStates[qSInputKey::KEY_Shift].IsHeld(),
                                                         g_aInputKeyStates[qSInputKey::KEY_Ctrl].IsHeld(),
                                                         g_aInputKeyStates[qSInputKey::KEY_Alt].IsHeld());

    for (qCInputKeyAction* p = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(p);)
    {
        // A callback may remove its own action: step past it first.
        qCInputKeyAction* const pNext = p->GetNext();
        p->Update(a_roTime);
        p = pNext;
    }

    // Wheel and double clicks last for one update, focused or not. The next update then sees them
    // absent, which is what releases their keys.
    m_iWheelDirection = 0;
    m_lRecycledEvents.Collect(m_lPendingEvents);
}

void qCInputModule::AddKeyAction(qCInputKeyAction& a_roAction)
{
    if (a_roAction.IsLinked())
        return;  // already listed: linking it twice would corrupt the list
    g_uInputKeyActionHighestPriority = std::max(g_uInputKeyActionHighestPriority, a_roAction.m_uPriority);
    g_lInputKeyActions.AddFirst(a_roAction);
    a_roAction.Start();
    // The new action is compared in both directions: a listed action may disable it, and it may
    // disable actions listed earlier.
    for (qCInputKeyAction* q = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(q); q = q->GetNext())
    {
        if (q->ShouldDisable(a_roAction))
            a_roAction.m_bDisabledByPriority = true;
        else if (a_roAction.ShouldDisable(*q))
            q->m_bDisabledByPriority = true;
    }
}

void qCInputModule::RemoveKeyAction(qCInputKeyAction& a_roAction)
{
    if (a_roAction.GetOwner() != &g_lInputKeyActions)
        return;  // not listed here
    // Done while the action's priority and values still describe what it was blocking, so those
    // actions are released before it leaves the list.
    if (a_roAction.m_bDisableLowerPriorities)
        _UnapplyKeyActionPriority(a_roAction);
    a_roAction.m_bDisabledByPriority = false;
    a_roAction.Stop();
    g_lInputKeyActions.Remove(a_roAction);
    // A new search is needed only when the removed action held the maximum. With priorities 5, 3
    // and 1, removing 5 searches and finds 3, while removing 1 leaves 5 untouched.
    if (a_roAction.m_uPriority == g_uInputKeyActionHighestPriority)
    {
        g_uInputKeyActionHighestPriority = 0;
        for (qCInputKeyAction* q = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(q); q = q->GetNext())
            g_uInputKeyActionHighestPriority = std::max(g_uInputKeyActionHighestPriority, q->m_uPriority);
    }
}

qCTNodeList<qCInputKeyAction, 0>& qCInputModule::GetKeyActions() { return g_lInputKeyActions; }
uint32_t qCInputModule::GetKeyActionHighestPriority() { return g_uInputKeyActionHighestPriority; }

// Eats the action and every other listed action that shares at least one of its keys, whatever
// their priorities. Key 0 marks an unused slot and must be skipped, or unrelated actions could
// match on it.
void qCInputModule::SetKeyActionEatenThisFrame(qCInputKeyAction& a_roAction)
{
    a_roAction.m_bEaten = true;
    for (qSInputKeyActionValue const& roValue : a_roAction.m_aValues)
    {
        if (roValue.m_uKey == 0)
            continue;
        for (qCInputKeyAction* q = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(q); q = q->GetNext())
            if (q != &a_roAction && q->UsesKey(roValue.m_uKey))
                q->m_bEaten = true;
    }
}

void qCInputModule::_ApplyKeyActionPriority(qCInputKeyAction& a_roAction)
{
    for (qCInputKeyAction* q = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(q); q = q->GetNext())
        if (q != &a_roAction && q->m_uPriority < a_roAction.m_uPriority && a_roAction.HasCommonValue(*q))
            q->m_bDisabledByPriority = true;
}

void qCInputModule::_UnapplyKeyActionPriority(qCInputKeyAction& a_roAction)
{
    for (qCInputKeyAction* q = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(q); q = q->GetNext())
        if (q != &a_roAction && q->m_bDisabledByPriority && a_roAction.ShouldDisable(*q))
            q->m_bDisabledByPriority = false;
}

// Works in two passes: the first collects the distinct categories, the second writes one table for
// each. New actions are put at the front of the list, so the latest ones come first. Only value 0
// of an action is printed.
void qCInputModule::BuildAllKeyActionsHelp(qIDocWriter& a_roWriter) const
{
    qCTVector<qCTString<char>> vCategories;
    for (qCInputKeyAction* p = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(p); p = p->GetNext())
    {
        bool bKnown = false;
        for (unsigned int i = 0; i < vCategories.GetLength(); ++i)
            bKnown |= vCategories[i] == p->m_sCategory;
        if (!bKnown)
            vCategories.AddParam(p->m_sCategory);
    }
    for (unsigned int i = 0; i < vCategories.GetLength(); ++i)
    {
        qCTString<char> const& rsCategory = vCategories[i];
        a_roWriter.H1(rsCategory.GetLength() ? qCTStr<char>(rsCategory) : "Others"_qs);
        a_roWriter.ArrayBegin("Action"_qs, "Keys"_qs, qCTStr<char>(), qCTStr<char>(), qCTStr<char>());
        for (qCInputKeyAction* p = g_lInputKeyActions.GetFirst(); !g_lInputKeyActions.IsEnd(p); p = p->GetNext())
        {
            if (!(p->m_sCategory == rsCategory))
                continue;
            qCTString<char> sKeys;
            p->GetValue(0).AddFormat(sKeys);
            a_roWriter.ArrayLine(p->m_sName, sKeys, qCTStr<char>(), qCTStr<char>(), qCTStr<char>());
        }
        a_roWriter.ArrayEnd();
    }
}

void qCInputModule::NotifyKeyBindingModified(qSInputKey::EType* a_peKeys)
{
    for (unsigned int i = 0; i < m_vKeyBindingCbs.GetLength(); ++i)
        m_vKeyBindingCbs[i](a_peKeys);
}

bool qCInputModule::HasPad() const { return g_pInputFirstPadDriver != nullptr; }
qIInputPadDriver* qCInputModule::GetPadDriver() const { return g_pInputFirstPadDriver; }
qCInputPadState const& qCInputModule::GetFirstPadState() { return g_oInputFirstPadState; }
qCInputPadState& qCInputModule::GrabFirstPadState() { return g_oInputFirstPadState; }

qCInputAxisState const& qCInputModule::GetAxisState(uint32_t a_uAxis) const
{
    return g_oInputFirstPadState.GetAxis(a_uAxis);
}

// The inverse of the overload above, by address: a reference to m_aAxes[2] gives 2. The reference
// must point into the first pad's own axis array, not into a copy.
uint32_t qCInputModule::GetAxisState(qCInputAxisState const& a_roState) const
{
    return uint32_t(&a_roState - g_oInputFirstPadState.m_aAxes);
}

void qCInputModule::AddPadChangeCb(tPadChangeCb const& a_roCb) { g_vInputPadChangeCb.AddParam(a_roCb); }
void qCInputModule::RemovePadChangeCb(tPadChangeCb const& a_roCb) { g_vInputPadChangeCb.FindAndRemove(a_roCb); }

void qCInputModule::SetPadsDisabledByExternal(bool a_bDisabled)
{
    if (a_bDisabled == m_bPadsDisabledByExternal)
        return;
    m_bPadsDisabledByExternal = a_bDisabled;
    // Lifting the external block brings a pad back only if the config file does not ignore
    // joysticks as well.
    _qTryRefreshPadDriver(a_bDisabled || m_bIgnoreJoysticks);
}

void qCInputModule::RefreshPadDriver() { _qTryRefreshPadDriver(m_bIgnoreJoysticks || m_bPadsDisabledByExternal); }
// The module owns the driver from here on, so the caller must not delete it.
void qCInputModule::_qInputPadDriverChangeTo(qIInputPadDriver* a_pDriver) { _qInputChangePadDriverTo(a_pDriver); }

// Buttons and arrow keys replace the stick axis by axis. With the stick at (0.3, 0.2) and only
// button 14 down, the result is (-1, 0.2). Left wins over right and up over down when both are
// held; up is negative.
qCVec2 qCInputModule::GetDefaultVirtualStickPosition() const
{
    qCInputPadState const& roPad = g_oInputFirstPadState;
    qCVec2 v = roPad.m_oLeftStick.GetPosition();
    if (roPad.GetButton(14) || g_aInputKeyStates[qSInputKey::KEY_Left].IsHeld())
        v.m_fX = -1.f;
    else if (roPad.GetButton(15) || g_aInputKeyStates[qSInputKey::KEY_Right].IsHeld())
        v.m_fX = 1.f;
    if (roPad.GetButton(12) || g_aInputKeyStates[qSInputKey::KEY_Up].IsHeld())
        v.m_fY = -1.f;
    else if (roPad.GetButton(13) || g_aInputKeyStates[qSInputKey::KEY_Down].IsHeld())
        v.m_fY = 1.f;
    return v;
}

// The result points into m_vTouchStatuses, so it must not be kept across changes to that vector.
// An unknown id gives null.
qSInputTouchStatus const* qCInputModule::FindTouchStatusById(int32_t a_iId) const
{
    for (unsigned int i = 0; i < m_vTouchStatuses.GetLength(); ++i)
        if (m_vTouchStatuses[i].m_iId == a_iId)
            return &m_vTouchStatuses[i];
    return nullptr;
}
