// A timed sequence of key actions: complete when they are struck in order,
// each within the gap of the one before and all within the maximum duration,
// with no other key struck in between. The completion shows for one update.
// Main thread only; the listener is updated while it is in the input
// bridge's active list.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qTime.h"

class qCInputKeyAction;

class qCZ4InputComboListener : public qCTNodeListNode<qCZ4InputComboListener, 0>
{
public:
    typedef qCTCall1<qCZ4InputComboListener&> tCallback;
    static constexpr float c_fDefaultMaxDuration = 16.0f;
    static constexpr float c_fDefaultMaxGap = 1.0f;

    qCZ4InputComboListener() = default;
    qCZ4InputComboListener(qCZ4InputComboListener const&) = delete;
    qCZ4InputComboListener& operator=(qCZ4InputComboListener const&) = delete;
    ~qCZ4InputComboListener();                          // leaves the active list when still in it

    // An index past the end appends; a removal past the end does nothing.
    void AddInputAt(qCInputKeyAction& a_roAction, unsigned int a_uIndex);
    void AddInputAtComboEnd(qCInputKeyAction& a_roAction);
    void RemoveInputAt(unsigned int a_uIndex);
    void ClearInputs();
    unsigned int GetInputCount() const { return m_vpSequence.GetLength(); }

    // Join or leave the input bridge's active list (nothing without a bridge).
    void AddToModule();
    void RemoveFromModule();
    bool IsInModule() const { return m_bInModule; }

    // A completion shown last update goes first; then the time limits; then the input.
    void Update(qSTime const& a_roTime);
    void ResetCombo();
    void CheckComboDuration(qSTime const& a_roTime);
    void CheckComboInput(qSTime const& a_roTime);

    unsigned int GetProgress() const { return m_uProgress; }
    bool IsComplete() const { return m_bComplete; }

    float m_fMaxDuration = c_fDefaultMaxDuration;
    float m_fMaxGap = c_fDefaultMaxGap;
    tCallback m_oOnComplete;                            // optional, called with the listener

private:
    qCTVector<qCInputKeyAction*> m_vpSequence;          // not owned
    bool m_bInModule = false;
    float m_fStartTime = 0.0f;
    float m_fLastTime = 0.0f;
    unsigned int m_uProgress = 0;
    bool m_bComplete = false;
};
