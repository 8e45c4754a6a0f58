// The local settings: their save object, reset and binding rules.
#include "bridge/qCZ4LocalSettings.h"

#include "Common/Input/qInputModule.h"
#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qCZ4LocalSettings);

namespace
{
using K = qSInputKey;
constexpr qSInputKey::EType c_aeDefaultKeys[qSZ4KeyboardControl::Count] = {
    K::KEY_Up, K::KEY_Down, K::KEY_Left, K::KEY_Right, K::KEY_D, K::KEY_S, K::KEY_A,
    K::KEY_Space, K::KEY_Shift, K::KEY_V, K::KEY_W, K::KEY_Z, K::KEY_Q, K::KEY_E};
constexpr qSInputKey::EType c_aeDefaultKeysFr[qSZ4KeyboardControl::Count] = {
    K::KEY_Up, K::KEY_Down, K::KEY_Left, K::KEY_Right, K::KEY_D, K::KEY_S, K::KEY_Q,
    K::KEY_Space, K::KEY_Shift, K::KEY_V, K::KEY_Z, K::KEY_W, K::KEY_A, K::KEY_E};
} // namespace

qSInputKey::EType qSZ4KeyboardControl::GetDefaultKey(unsigned int a_uControl)
{
    return a_uControl < Count ? c_aeDefaultKeys[a_uControl] : qSInputKey::KEY_None;
}

qSInputKey::EType qSZ4KeyboardControl::GetDefaultKeyFr(unsigned int a_uControl)
{
    return a_uControl < Count ? c_aeDefaultKeysFr[a_uControl] : qSInputKey::KEY_None;
}

void qCZ4LocalSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Local Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 6));
}

qCZ4LocalSettings::~qCZ4LocalSettings()
{
    Terminate();
}

void qCZ4LocalSettings::Initialize()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    m_oSaveHelper.Initialize(this, c_sFileName, ""_qs);
    m_oSaveHelper.m_oLoadingCompletedSignal.Add(this, &qCZ4LocalSettings::_OnLocalSettingsLoaded);
    ResetAllOptions();
    g_oInputsModule.RegisterKeyBindingModifiedNotification(
        qCInputModule::tKeyBindingCb(this, &qCZ4LocalSettings::_OnControlBindingModified));
}

void qCZ4LocalSettings::Terminate()
{
    if (!m_bInitialized)
        return;
    m_bInitialized = false;
    g_oInputsModule.UnregisterKeyBindingModifiedNotification(
        qCInputModule::tKeyBindingCb(this, &qCZ4LocalSettings::_OnControlBindingModified));
    m_oSaveHelper.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(this, &qCZ4LocalSettings::_OnLocalSettingsLoaded));
    m_oSaveHelper.Terminate();
}

void qCZ4LocalSettings::ResetAllOptions()
{
    m_sScreenName.Clear();
    m_oResolution = qCUInt2(0u, 0u);
    m_bVibration = true;
    ResetControlOptions();
}

void qCZ4LocalSettings::ResetControlOptions()
{
    _SetDefaultKeys();
    g_oInputsModule.NotifyKeyBindingModified(nullptr);
}

void qCZ4LocalSettings::_SetDefaultKeys()
{
    bool const bAzerty = g_oInputsModule.IsAzertyKeyboard();
    for (unsigned int u = 0; u < qSZ4KeyboardControl::Count; ++u)
        m_aeKeyboardControls[u] = bAzerty ? qSZ4KeyboardControl::GetDefaultKeyFr(u) : qSZ4KeyboardControl::GetDefaultKey(u);
}

void qCZ4LocalSettings::_OnLocalSettingsLoaded(bool)
{
    // Loaded or not, the bindings the game reads are these now.
    g_oInputsModule.NotifyKeyBindingModified(nullptr);
}

void qCZ4LocalSettings::_OnControlBindingModified(qSInputKey::EType* a_peKey)
{
    // A key bound to one control leaves every other control that held it.
    qSInputKey::EType* const peFirst = m_aeKeyboardControls;
    if (!a_peKey || a_peKey < peFirst || a_peKey >= peFirst + qSZ4KeyboardControl::Count)
        return;
    for (qSInputKey::EType& reKey : m_aeKeyboardControls)
        if (&reKey != a_peKey && reKey == *a_peKey)
            reKey = qSInputKey::KEY_None;
}
