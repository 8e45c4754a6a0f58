/*
 * Matches struck keys one action at a time against a borrowed sequence. The progress count is the
 * index of the action expected next; the start and last strike times beside it feed the duration
 * and gap limits. Update runs the steps in a fixed order, so a stale combo is reset before new
 * input is tested, and that input can already start the next one. Joining the bridge's list is
 * separate: the flag keeps it to one entry, which the destructor takes out.
 */
#include "bridge/qCZ4InputComboListener.h"

#include "Common/Input/qInputKey.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "bridge/qCZ4InputBridge.h"

qCZ4InputComboListener::~qCZ4InputComboListener() { RemoveFromModule(); }

void qCZ4InputComboListener::AddInputAt(qCInputKeyAction& a_roAction, unsigned int a_uIndex)
{
    // With three inputs, index 1 inserts before the second, while index 7 is cut to 3 and appends.
    unsigned int const uLength = m_vpSequence.GetLength();
    *m_vpSequence.Insert(a_uIndex < uLength ? a_uIndex : uLength) = &a_roAction;
}

void qCZ4InputComboListener::AddInputAtComboEnd(qCInputKeyAction& a_roAction) { AddInputAt(a_roAction, m_vpSequence.GetLength()); }

void qCZ4InputComboListener::RemoveInputAt(unsigned int a_uIndex)
{
    if (a_uIndex < m_vpSequence.GetLength())
        m_vpSequence.Remove(a_uIndex);
}

void qCZ4InputComboListener::ClearInputs() { m_vpSequence.Clear(); }

void qCZ4InputComboListener::AddToModule()
{
    qCZ4InputBridge* const pBridge = *qCZ4InputBridge::_GrabPointer();
    if (m_bInModule || !pBridge)
        return;
    pBridge->AddComboListener(*this);
    m_bInModule = true;
}

void qCZ4InputComboListener::RemoveFromModule()
{
    if (!m_bInModule)
        return;
    if (qCZ4InputBridge* const pBridge = *qCZ4InputBridge::_GrabPointer())
        pBridge->RemoveComboListener(*this);
    m_bInModule = false;
}

void qCZ4InputComboListener::Update(qSTime const& a_roTime)
{
    if (m_bComplete)
        ResetCombo();
    else
        CheckComboDuration(a_roTime);
    CheckComboInput(a_roTime);
}

void qCZ4InputComboListener::ResetCombo()
{
    m_uProgress = 0;
    m_fStartTime = 0.0f;
    m_fLastTime = 0.0f;
    m_bComplete = false;
}

void qCZ4InputComboListener::CheckComboDuration(qSTime const& a_roTime)
{
    // Both limits are inclusive: with a gap of 1.0 after a strike at 2.0, time 3.0 still counts.
    if (m_uProgress > 0
        && (a_roTime.m_fTime > m_fStartTime + m_fMaxDuration || a_roTime.m_fTime > m_fLastTime + m_fMaxGap))
        ResetCombo();
}

void qCZ4InputComboListener::CheckComboInput(qSTime const& a_roTime)
{
    // A sequence shortened under a combo in progress, or empty: nothing to expect.
    if (m_uProgress >= m_vpSequence.GetLength())
    {
        ResetCombo();
        return;
    }
    qCInputKeyAction const& roExpected = *m_vpSequence[m_uProgress];
    if (roExpected.GetJustStroke())
    {
        if (m_uProgress == 0)
            m_fStartTime = a_roTime.m_fTime;
        m_fLastTime = a_roTime.m_fTime;
        ++m_uProgress;
        m_bComplete = m_uProgress == m_vpSequence.GetLength();
        // The flag is set before the call, so the callback already sees the combo complete.
        if (m_bComplete)
            m_oOnComplete.Call(*this);
        // Returning here skips the scan below, so other keys struck in this same update do not
        // break the combo.
        return;
    }
    // Any other key struck breaks the combo.
    for (uint32_t uKey = 0; uKey < qSInputKey::KEY_Count; ++uKey)
    {
        qCInputKeyState const& roState = qCInputModule::GetKeyState(uKey);
        if (roState.IsJustStroke() && !roState.IsEaten() && !roExpected.UsesKey(uKey))
        {
            ResetCombo();
            return;
        }
    }
}
