// Key states and key actions: detection, restrike, priorities and eating.
#include "Common/Input/qInputKeyAction.h"

#include "Common/Input/qInputModule.h"

#include <algorithm>

// Turns key up and down states into per-frame press, stroke and release results, for single keys
// and for actions bound to up to three of them. A key state clears its frame flags at each update
// before new changes are recorded. An action then polls the states of its keys, compares the
// answer with its previous pressed state to find strokes, releases and restrikes, and runs its
// callbacks. Eaten flags live in the key states, so those must be updated before the actions that
// read them.
char const* const qCInputKeyAction::EngineCategory = "Engine";
char const* const qCInputKeyAction::GameCategory = "Game";

void qCInputKeyState::Update(qSTime const& a_roTime)
{
    m_uStatus = uint8_t(m_uStatus & ~(Eaten | JustStroke | JustReleased));
    if (IsHeld())
        m_fHeldDuration += a_roTime.m_fDelta;
}

void qCInputKeyState::Update(qSTime const& a_roTime, bool a_bDown)
{
    // Clearing comes first: run after Strike or Release, it would wipe the flag they had just set.
    // A new stroke therefore reports a duration of 0 in its own frame.
    Update(a_roTime);
    if (a_bDown == IsHeld())
        return;
    if (a_bDown)
        Strike(a_roTime.m_fTime);
    else
        Release();
}

void qCInputKeyState::Strike(float a_fTime)
{
    m_uStatus |= Held | JustStroke;
    m_fHeldDuration = 0.f;
    m_fStrokeTime = a_fTime;
}

void qCInputKeyState::Release()
{
    m_uStatus = uint8_t((m_uStatus & ~(Held | JustStroke)) | JustReleased);
}

bool qCInputKeyState::GetEvent(unsigned int a_uKind) const
{
    switch (a_uKind)
    {
        case qSInputKeyEventKind::JustStroke: return IsJustStroke() && !IsEaten();
        case qSInputKeyEventKind::JustReleased: return IsJustReleased() && !IsEaten();
        case qSInputKeyEventKind::Pressed: return IsHeld();
        default: return false;
    }
}

void qCInputKeyState::CopyStatusFrom(qCInputKeyState const& a_ro)
{
    // Active is masked out of the source and taken from this state: a source of Held | JustStroke
    // | Active (14) copied into an inactive state gives 12.
    m_uStatus = uint8_t((a_ro.m_uStatus & ~Active) | (m_uStatus & Active));
    m_fHeldDuration = a_ro.m_fHeldDuration;
    m_fStrokeTime = a_ro.m_fStrokeTime;
}

qCInputKeyAction::qCInputKeyAction(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory)
    : m_sName(a_rsName), m_sCategory(a_rsCategory)
{
}

qCInputKeyAction::qCInputKeyAction(uint32_t a_uKey, unsigned int a_uModifierBits)
{
    m_aValues[0].Set(a_uKey, a_uModifierBits);
}

qCInputKeyAction::qCInputKeyAction(qCInputKeyAction const& a_ro)
    : qCTNodeListNode<qCInputKeyAction, 0>(),
      m_fAutoRestrikeDelay(a_ro.m_fAutoRestrikeDelay),
      m_sName(a_ro.m_sName),
      m_sCategory(a_ro.m_sCategory),
      m_uPriority(a_ro.m_uPriority),
      m_bDisableLowerPriorities(a_ro.m_bDisableLowerPriorities),
      m_bCheckUnique(a_ro.m_bCheckUnique)
{
    CopyValues(a_ro);
}

qCInputKeyAction::~qCInputKeyAction()
{
    // A listed action destroyed in place would leave a dangling node behind.
    if (IsInModule())
        RemoveFromModule();
}

void qCInputKeyAction::CopyValues(qCInputKeyAction const& a_ro)
{
    for (unsigned int i = 0; i < 3; ++i)
        m_aValues[i] = a_ro.m_aValues[i];
}

void qCInputKeyAction::SetKeys(uint32_t a_uK1, uint32_t a_uK2, uint32_t a_uK3)
{
    uint32_t const auKeys[3] = { a_uK1, a_uK2, a_uK3 };
    for (unsigned int i = 0; i < 3; ++i)
        m_aValues[i].Set(auKeys[i], false, false, false);
}

bool qCInputKeyAction::UsesKey(uint32_t a_uKey) const
{
    for (qSInputKeyActionValue const& roValue : m_aValues)
        if (roValue.m_uKey == a_uKey)
            return true;
    return false;
}

bool qCInputKeyAction::HasAnyValidKey() const
{
    for (qSInputKeyActionValue const& roValue : m_aValues)
        if (roValue.HasValidKey())
            return true;
    return false;
}

bool qCInputKeyAction::HasCommonValue(qCInputKeyAction const& a_ro) const
{
    for (qSInputKeyActionValue const& roMine : m_aValues)
    {
        // Two actions with free slots would otherwise match on their empty values.
        if (roMine.IsEmpty())
            continue;
        for (qSInputKeyActionValue const& roTheirs : a_ro.m_aValues)
            if (roMine == roTheirs)
                return true;
    }
    return false;
}

bool qCInputKeyAction::ShouldDisable(qCInputKeyAction const& a_ro) const
{
    // The comparison is strict, so actions of equal priority never silence each other: 5 silences
    // 1, but not another 5.
    return m_bDisableLowerPriorities && a_ro.m_uPriority < m_uPriority && HasCommonValue(a_ro);
}

void qCInputKeyAction::AddToModule(uint32_t a_uPriority)
{
    m_uPriority = a_uPriority == 0xFFFFFFFFu ? qCInputModule::GetKeyActionHighestPriority() + 1 : a_uPriority;
    g_oInputsModule.AddKeyAction(*this);
}

void qCInputKeyAction::RemoveFromModule()
{
    g_oInputsModule.RemoveKeyAction(*this);
}

void qCInputKeyAction::SetPriority(uint32_t a_uPriority)
{
    if (a_uPriority == m_uPriority)
        return;
    if (IsInModule() && m_bDisableLowerPriorities)
    {
        // ShouldDisable compares against m_uPriority, so the old silencing is undone while the old
        // value still stands and redone under the new one.
        g_oInputsModule._UnapplyKeyActionPriority(*this);
        m_uPriority = a_uPriority;
        g_oInputsModule._ApplyKeyActionPriority(*this);
    }
    else
        m_uPriority = a_uPriority;
}

void qCInputKeyAction::SetDisableLowerPriorities(bool a_bOn)
{
    if (a_bOn == m_bDisableLowerPriorities)
        return;
    if (!IsInModule())
        m_bDisableLowerPriorities = a_bOn;
    else if (a_bOn)
    {
        // ShouldDisable is false while the flag is off, so the flag goes on before the silencing
        // is applied.
        m_bDisableLowerPriorities = true;
        g_oInputsModule._ApplyKeyActionPriority(*this);
    }
    else
    {
        // The flag stays on until the undo has run, for the same reason.
        g_oInputsModule._UnapplyKeyActionPriority(*this);
        m_bDisableLowerPriorities = false;
    }
}

void qCInputKeyAction::SetEatenThisFrame()
{
    g_oInputsModule.SetKeyActionEatenThisFrame(*this);
}

void qCInputKeyAction::AddFormat(qCTString<char>& a_rsText) const
{
    // Tracks whether anything has been written, not the slot index, so an invalid slot in between
    // leaves no stray slash: A, invalid, B gives "A/B".
    bool bFirst = true;
    for (qSInputKeyActionValue const& roValue : m_aValues)
    {
        if (!roValue.HasValidKey())
            continue;
        if (!bFirst)
            a_rsText += "/";
        roValue.AddFormat(a_rsText);
        bFirst = false;
    }
}

namespace
{
    template <class T>
    void _qFormatAction(qCInputKeyAction const& a_roAction, qCTString<T>& a_rsOut, qITypeFormatParam& a_rParam)
    {
        a_rsOut += "[P:";
        qSTStringFormat<bool>::Format(a_roAction.GetPressed(), a_rsOut, a_rParam);
        a_rsOut += "|JS:";
        qSTStringFormat<bool>::Format(a_roAction.GetJustStroke(), a_rsOut, a_rParam);
        a_rsOut += "|JR:";
        qSTStringFormat<bool>::Format(a_roAction.GetJustReleased(), a_rsOut, a_rParam);
        a_rsOut += "]";
    }
}

template <>
void _qSTStringFormatDecl<qCInputKeyAction>::Format(qCInputKeyAction const& a_roAction, qCTString<char>& a_rsOut,
                                                    qITypeFormatParam& a_rParam)
{
    _qFormatAction(a_roAction, a_rsOut, a_rParam);
}

template <>
void _qSTStringFormatDecl<qCInputKeyAction>::Format(qCInputKeyAction const& a_roAction, qCTString<wchar_t>& a_rsOut,
                                                    qITypeFormatParam& a_rParam)
{
    _qFormatAction(a_roAction, a_rsOut, a_rParam);
}

bool qCInputKeyAction::_DetectKeyPressedState()
{
    // A forced press counts for one call: the flag is consumed here and skips both keys and
    // modifiers. Start consumes it as well as Update.
    if (m_bForcePress)
    {
        m_bForcePress = false;
        return true;
    }
    qCInputKeyModifierFlags const oCurrent = qCInputModule::GetCurrentKeyModifier();
    for (qSInputKeyActionValue const& roValue : m_aValues)
    {
        if (roValue.m_uKey == 0)
            continue;
        // Modifiers must match exactly unless the binding takes Any. Pressing Ctrl while a plain A
        // is held therefore ends the action, and letting Ctrl go with A still down strikes it.
        if ((roValue.m_oFlags == oCurrent || roValue.m_oFlags == qCInputKeyModifierFlags(qCInputKeyModifierFlags::Any)) &&
            qCInputModule::GetKeyState(roValue.m_uKey).IsHeld())
            return true;
    }
    return false;
}

bool qCInputKeyAction::_AnyKeyEaten() const
{
    // Modifiers are ignored: eating a key affects each action bound to it, pressed or not.
    for (qSInputKeyActionValue const& roValue : m_aValues)
        if (roValue.m_uKey != 0 && qCInputModule::GetKeyState(roValue.m_uKey).IsEaten())
            return true;
    return false;
}

void qCInputKeyAction::Start()
{
    m_fHeldTime = m_fStrokeTime = m_fReleaseTime = -1.f;
    // Taking over the current state means a key already down counts as pressed without a stroke.
    m_bPressed = _DetectKeyPressedState();
    m_bJustStroke = m_bJustReleased = false;
    m_bEaten = _AnyKeyEaten();
    m_bDisabled = false;
}

void qCInputKeyAction::Stop()
{
    m_fHeldTime = m_fStrokeTime = m_fReleaseTime = -1.f;
    m_bPressed = m_bJustStroke = m_bJustReleased = m_bEaten = false;
}

void qCInputKeyAction::Update(qSTime const& a_roTime)
{
    m_bEaten = _AnyKeyEaten();
    // Copied once per frame, so a priority change between updates reaches the getters only at the
    // next update.
    m_bDisabled = m_bDisabledByPriority;
    bool const bWas = m_bPressed;
    bool const bNow = _DetectKeyPressedState();
    float const fTime = a_roTime.m_fTime;
    if (bWas)
    {
        // A restrike's just released lasts one frame, like the stroke's.
        m_bJustStroke = m_bJustReleased = false;
        m_fHeldTime = fTime - m_fStrokeTime;
        m_fTotalHeldTime += a_roTime.m_fDelta;
        if (!bNow)
        {
            m_bJustReleased = true;
            m_fReleaseTime = fTime;
        }
        else if (m_fAutoRestrikeDelay >= 0.f && std::max(0.f, m_fHeldTime) >= m_fAutoRestrikeDelay)
        {
            // A restrike is a release and a stroke in one frame while the action stays pressed.
            // The next delay counts from this frame, not from the exact due time: with a delay of
            // 0.5 and frames 0.2 apart, restrikes come every 0.6.
            m_bJustStroke = m_bJustReleased = true;
            m_fHeldTime = 0.f;
            m_fStrokeTime = m_fReleaseTime = fTime;
        }
    }
    else
    {
        m_bJustReleased = false;
        if (bNow)
        {
            m_bJustStroke = true;
            m_fHeldTime = m_fTotalHeldTime = 0.f;
            m_fStrokeTime = fTime;
        }
    }
    // Stored before the early return, so a silenced action keeps following its keys and does not
    // strike when silencing ends during a hold.
    m_bPressed = bNow;
    if (m_bDisabledByPriority)
        return;
    // Callbacks run after the state is complete, so they can use the getters. Only priority
    // silencing stops them; the eaten flag does not.
    if (m_bJustStroke && m_oOnJustStroke)
        m_oOnJustStroke(*this);
    if (bNow && m_oOnPressed)
        m_oOnPressed(*this);
    if (m_bJustReleased && m_oOnJustReleased)
        m_oOnJustReleased(*this);
}
