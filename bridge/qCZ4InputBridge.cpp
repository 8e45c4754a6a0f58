/*
 * Turns raw keyboard and pad state into the readings the game engine asks for through
 * IKVirtualSticks: stick positions, strokes, holds and combo progress. InitializeInputs fills the
 * combo sequences and copies the keys out of the local settings, StartInputs puts the actions and
 * listeners into the input module, and UpdateInputs then advances the linked listeners with the
 * frame's time. The keys are held as copies, so a changed setting reaches the controls when the
 * module's binding notification, or another InitializeInputs, runs _RefreshControls. The function
 * at the end of the code creates, installs and deletes the single bridge.
 */
#include "bridge/qCZ4InputBridge.h"

#include <algorithm>

#include "Common/Engine/qGameScene.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LocalSettings.h"

namespace
{
// The pad keys of the hero's actions.
constexpr uint32_t c_uPadQuadDown = qSInputKey::KEY_PadButton0;
constexpr uint32_t c_uPadQuadRight = qSInputKey::KEY_PadButton0 + 1;
constexpr uint32_t c_uPadQuadLeft = qSInputKey::KEY_PadButton0 + 2;
constexpr uint32_t c_uPadQuadUp = qSInputKey::KEY_PadButton0 + 3;
constexpr uint32_t c_uPadShoulderLeft = qSInputKey::KEY_PadButton0 + 4;
constexpr uint32_t c_uPadShoulderRight = qSInputKey::KEY_PadButton0 + 5;
// One past the last key, used as the filler for an unused key slot of an action.
constexpr uint32_t c_uNoKey = qSInputKey::KEY_Count;

// A binding that is no key leaves the action without its keyboard key.
uint32_t _qZ4ActionKey(qSInputKey::EType a_eKey)
{
    // KEY_None has its own test and becomes c_uNoKey as well. A stored value of 500, outside the
    // key table, also ends as c_uNoKey.
    return a_eKey != qSInputKey::KEY_None && qSInputKey::IsValid(a_eKey) ? uint32_t(a_eKey) : c_uNoKey;
}

// Sticks mark an empty direction with KEY_None, where actions use KEY_Count, so the two helpers
// are not interchangeable.
uint32_t _qZ4StickKey(qSInputKey::EType a_eKey)
{
    return qSInputKey::IsValid(a_eKey) ? uint32_t(a_eKey) : uint32_t(qSInputKey::KEY_None);
}

// Reads DirectionCount consecutive bindings from a_peKeys, so the settings must keep a stick's
// directions side by side and in the stick's own order. Only slot 0 of each direction is written.
void _qZ4BindStick(qCInputVirtualStickState& a_roStick, qSInputKey::EType const* a_peKeys)
{
    for (unsigned int d = 0; d < qCInputVirtualStickState::DirectionCount; ++d)
        a_roStick.m_auKeys[d][0] = _qZ4StickKey(a_peKeys[d]);
}

// The game of the game scene, when it is the game's own.
qCZ4Game const* _qZ4FindGame()
{
    // The cast gives null both for a scene that has no game and for a game of another class, so
    // callers have one case to test.
    qCZ4GameScene const* const pScene = qCZ4Bridge::GetGameScene();
    return pScene ? dynamic_cast<qCZ4Game const*>(pScene->GetGame()) : nullptr;
}
} // namespace

qCZ4InputBridge::qCZ4InputBridge() : qCTSingleton<qCZ4InputBridge>(this) {}

qCZ4InputBridge::~qCZ4InputBridge()
{
    // StopInputs returns at once when the inputs were not started, yet a listener may have been
    // linked through AddComboListener. The loop takes out whatever is left, and it ends because
    // RemoveFromModule unlinks the listener it is called on.
    StopInputs();
    while (!m_oActiveListeners.IsEmpty())
        m_oActiveListeners.GetFirst()->RemoveFromModule();
}

void qCZ4InputBridge::InitializeInputs(qCZ4Game const& a_roGame)
{
    struct SCombo
    {
        unsigned int m_uListener;
        unsigned int m_auActions[4];
    };
    // Each row gives a combo's strokes in playing order; the twister, for one, is jump, punch,
    // grab, kick.
    static SCombo const c_aCombos[] = {
        {eComboTwister, {eKeyJump, eKeyPunch, eKeyGrab, eKeyKick}},
        {eComboMonolithRain, {eKeyJump, eKeyGrab, eKeyJump, eKeyGrab}},
        {eComboLightning, {eKeyJump, eKeyPunch, eKeyKick, eKeyJump}},
    };
    for (SCombo const& roCombo : c_aCombos)
    {
        qCZ4InputComboListener& roListener = m_aoComboListeners[roCombo.m_uListener];
        roListener.m_fMaxDuration = c_fComboMaxDuration;
        // Emptying the sequence first makes a repeated call harmless: a second run leaves four
        // inputs, not eight.
        roListener.ClearInputs();
        for (unsigned int uAction : roCombo.m_auActions)
            roListener.AddInputAtComboEnd(m_aoKeyActions[uAction]);
    }
    _RefreshControls(a_roGame.GetLocalSettings());
}

void qCZ4InputBridge::StartInputs()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    for (qCInputKeyAction& roAction : m_aoKeyActions)
        roAction.AddToModule(0xFFFFFFFFu);
    // The listeners join in index order, which is also the order UpdateInputs visits them in.
    for (qCZ4InputComboListener& roListener : m_aoComboListeners)
        roListener.AddToModule();
    g_oInputsModule.RegisterKeyBindingModifiedNotification(
        qCInputModule::tKeyBindingCb(this, &qCZ4InputBridge::_OnControlBindingModified));
}

void qCZ4InputBridge::StopInputs()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    // The callback is rebuilt from the same object and method as in StartInputs, which is what
    // identifies the registration to remove.
    g_oInputsModule.UnregisterKeyBindingModifiedNotification(
        qCInputModule::tKeyBindingCb(this, &qCZ4InputBridge::_OnControlBindingModified));
    for (qCInputKeyAction& roAction : m_aoKeyActions)
        if (roAction.IsInModule())
            roAction.RemoveFromModule();
    for (qCZ4InputComboListener& roListener : m_aoComboListeners)
        roListener.RemoveFromModule();
}

void qCZ4InputBridge::UpdateInputs(qSTime const& a_roTime)
{
    for (qCZ4InputComboListener* p = m_oActiveListeners.GetFirst(); !m_oActiveListeners.IsEnd(p);)
    {
        qCZ4InputComboListener* const pNext = p->GetNext();   // a completion callback may leave the list
        p->Update(a_roTime);
        p = pNext;
    }
}

void qCZ4InputBridge::AddComboListener(qCZ4InputComboListener& a_roListener)
{
    // A listener already linked is left where it is, so adding it twice does not put it in the
    // list twice.
    if (!a_roListener.IsLinked())
        m_oActiveListeners.AddLast(a_roListener);
}

void qCZ4InputBridge::RemoveComboListener(qCZ4InputComboListener& a_roListener)
{
    // Checking the owner makes this a no-op for a listener that is not in this list.
    if (a_roListener.GetOwner() == &m_oActiveListeners)
        m_oActiveListeners.Remove(a_roListener);
}

CVector2 qCZ4InputBridge::GetStickPosition(unsigned a_uStick) const
{
    // An index that is neither stick gives a null pointer and so a centred position.
    qCInputVirtualStickState const* const pStick =
        a_uStick == c_uHeroStick ? &m_oMoveStick : (a_uStick == c_uCameraStick ? &m_oCameraStick : nullptr);
    if (!pStick)
        return CVector2{};
    qCVec2 const v = pStick->GetPosition();
    return CVector2{v.m_fX, v.m_fY};
}

bool qCZ4InputBridge::GetJustStroke(unsigned a_uAction) const
{
    // The range test comes first, so the array is not read for an index such as eKeyActionCount.
    return a_uAction < eKeyActionCount && m_aoKeyActions[a_uAction].GetJustStroke();
}

bool qCZ4InputBridge::GetPressed(unsigned a_uAction) const
{
    return a_uAction < eKeyActionCount && m_aoKeyActions[a_uAction].GetPressed();
}

float qCZ4InputBridge::GetHeldTime(unsigned a_uAction) const
{
    if (a_uAction >= eKeyActionCount || !m_aoKeyActions[a_uAction].GetPressed())
    {
        return 0.f;
    }
    // A negative held time is reported as 0.
    return std::max(0.f, m_aoKeyActions[a_uAction].m_fHeldTime);
}

unsigned qCZ4InputBridge::GetComboProgress(unsigned a_uCombo) const
{
    return a_uCombo < eComboCount ? m_aoComboListeners[a_uCombo].GetProgress() : 0u;
}

bool qCZ4InputBridge::GetComboComplete(unsigned a_uCombo) const
{
    return a_uCombo < eComboCount && m_aoComboListeners[a_uCombo].IsComplete();
}

// The key argument is ignored and all controls are bound again from the settings, so the new key
// must be stored there before the notification is sent. With no game found, the present bindings
// stay.
void qCZ4InputBridge::_OnControlBindingModified(qSInputKey::EType*)
{
    if (qCZ4Game const* const pGame = _qZ4FindGame())
        _RefreshControls(pGame->GetLocalSettings());
}

void qCZ4InputBridge::_RefreshControls(qCZ4LocalSettings const& a_roSettings)
{
    qSInputKey::EType const* const pe = a_roSettings.m_aeKeyboardControls;
    // MoveUp is the first of the move stick's consecutive bindings, as CameraUp is for the camera
    // stick.
    _qZ4BindStick(m_oMoveStick, pe + qSZ4KeyboardControl::MoveUp);
    m_oMoveStick.SetLeftStick(true, true);
    _qZ4BindStick(m_oCameraStick, pe + qSZ4KeyboardControl::CameraUp);
    m_oCameraStick.SetLeftStick(false, true);

    struct SBinding
    {
        unsigned int m_uAction;
        uint32_t m_uPadKey;
        int m_iControl;   // -1: skip's fixed key
    };
    // Punch and PunchHeld share both their keys, so one press drives the two actions. Skip has the
    // same pad key as punch, but Space on the keyboard.
    static SBinding const c_aBindings[] = {
        {eKeyPunch, c_uPadQuadLeft, qSZ4KeyboardControl::Punch},
        {eKeyKick, c_uPadQuadRight, qSZ4KeyboardControl::Kick},
        {eKeyGrab, c_uPadQuadUp, qSZ4KeyboardControl::Grab},
        {eKeyJump, c_uPadQuadDown, qSZ4KeyboardControl::Jump},
        {eKeyPunchHeld, c_uPadQuadLeft, qSZ4KeyboardControl::Punch},
        {eKeySwitchHero, c_uPadShoulderRight, qSZ4KeyboardControl::Switch},
        {eKeyDogAttack, c_uPadShoulderLeft, qSZ4KeyboardControl::AttackSnibbet},
        {eKeySkip, c_uPadQuadLeft, -1},
    };
    // The sign of m_iControl is tested before it is used as an index, so skip's -1 does not reach
    // the settings array.
    for (SBinding const& r : c_aBindings)
        m_aoKeyActions[r.m_uAction].SetKeys(r.m_uPadKey, r.m_iControl < 0 ? uint32_t(qSInputKey::KEY_Space) : _qZ4ActionKey(pe[r.m_iControl]),
                                            c_uNoKey);
    // The first-person camera is not played: no key reaches it.
    m_aoKeyActions[eKeyFirstPersonCamera].SetKeys(c_uNoKey, c_uNoKey, c_uNoKey);
}

namespace
{
// Acts once per direction: a second init keeps the existing bridge, and a term without a bridge
// does nothing.
void _qZ4InputBridgeInit(bool a_bInit)
{
    static qCZ4InputBridge* s_pBridge = nullptr;
    if (a_bInit && !s_pBridge)
    {
        s_pBridge = new qCZ4InputBridge;
        IKVirtualSticks::Install(s_pBridge);
    }
    else if (!a_bInit && s_pBridge)
    {
        // Uninstalled before the delete, so the engine is not left with a pointer to a dead
        // bridge; sticks installed by someone else in the meantime stay in place.
        if (IKVirtualSticks::Get() == s_pBridge)
            IKVirtualSticks::Install(nullptr);
        delete s_pBridge;
        s_pBridge = nullptr;
    }
}
// Constructing this static object registers the function, which then runs with the other functions
// of Game priority.
qCGlobalFunction _qZ4InputBridge_GlobFunc(&_qZ4InputBridgeInit, qSGlobalFunctionPriority::Game);
} // namespace
