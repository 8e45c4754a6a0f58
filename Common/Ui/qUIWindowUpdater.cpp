// The size and position-and-size updaters.
#include "Common/Ui/qUIWindowUpdater.h"

#include "Common/Ui/qUIWindow.h"

#include <cmath>
#include <numbers>

namespace
{
// Both components must hold the marker, so a value with just one of them set counts as given.
// Exact comparison works because the marker is assigned, never computed.
bool _IsNotSet(qCVec2 const& a_v)
{
    return a_v.m_fX == qCSizeWindowUpdater::c_fNotSet && a_v.m_fY == qCSizeWindowUpdater::c_fNotSet;
}

qCVec2 _Eased(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fCurve)
{
    return a_vFrom + (a_vTo - a_vFrom) * a_fCurve;
}
} // namespace

// Expects progress from 0 to 1 and does not clamp it. Halfway, SineIn gives about 0.29, SineOut
// about 0.71, and SineInOut and linear 0.5.
float qCSizeWindowUpdater::Ease(int a_iType, float a_fT)
{
    float const fPi = std::numbers::pi_v<float>;
    switch (a_iType)
    {
    case SineIn: return 1.0f - std::cos(a_fT * fPi * 0.5f);
    case SineOut: return std::sin(a_fT * fPi * 0.5f);
    case SineInOut: return (1.0f - std::cos(a_fT * fPi)) * 0.5f;
    default: return a_fT;
    }
}

// Takes a snapshot, so any window can serve as the model, not only the one being animated.
void qCSizeWindowUpdater::SetInitSize(qCUIWindow const& a_roWindow)
{
    m_v2InitSize = qCVec2(a_roWindow.GetSize());
}

void qCSizeWindowUpdater::SetTargetSize(qCUIWindow const& a_roWindow)
{
    m_v2TargetSize = qCVec2(a_roWindow.GetSize());
}

void qCSizeWindowUpdater::Start(qSTime const& a_roTime)
{
    // The measured size is stored as the initial size, so a later Start on this updater begins
    // from it again instead of measuring anew.
    if (_IsNotSet(m_v2InitSize))
        m_v2InitSize = qCVec2(m_pWindow->GetSize());
    m_v2CurrentSize = m_v2InitSize;
    m_fStartTime = a_roTime.m_fTime;
    m_fEndTime = m_fStartTime + m_fDuration;
}

bool qCSizeWindowUpdater::Update(qSTime const& a_roTime)
{
    // Testing the end first keeps the progress below 1 and means a duration of 0 finishes here,
    // before the division by it.
    if (a_roTime.m_fTime >= m_fEndTime)
    {
        m_v2CurrentSize = m_v2TargetSize;
        m_pWindow->SetAutoWidth(true);
        m_pWindow->SetAutoHeight(true);
        return true;
    }
    m_v2CurrentSize = _Eased(m_v2InitSize, m_v2TargetSize, Ease(m_iEase, (a_roTime.m_fTime - m_fStartTime) / m_fDuration));
    qCInt2 const i2Size(m_v2CurrentSize);
    m_pWindow->SetSize(i2Size.m_iX, i2Size.m_iY, true);
    return false;
}

void qCPositionSizeWindowUpdater::SetInitPosAndSize(qCUIWindow const& a_roWindow)
{
    m_v2InitPos = qCVec2(a_roWindow.GetPos());
    m_v2InitSize = qCVec2(a_roWindow.GetSize());
}

void qCPositionSizeWindowUpdater::SetTargetPosAndSize(qCUIWindow const& a_roWindow)
{
    m_v2TargetPos = qCVec2(a_roWindow.GetPos());
    m_v2TargetSize = qCVec2(a_roWindow.GetSize());
}

void qCPositionSizeWindowUpdater::Start(qSTime const& a_roTime)
{
    // Position and size fall back separately, so one can be preset while the other is read from
    // the window.
    if (_IsNotSet(m_v2InitPos))
        m_v2InitPos = qCVec2(m_pWindow->GetPos());
    if (_IsNotSet(m_v2InitSize))
        m_v2InitSize = qCVec2(m_pWindow->GetSize());
    m_v2CurrentPos = m_v2InitPos;
    m_v2CurrentSize = m_v2InitSize;
    m_fStartTime = a_roTime.m_fTime;
    m_fEndTime = m_fStartTime + m_fDuration;
}

bool qCPositionSizeWindowUpdater::Update(qSTime const& a_roTime)
{
    if (a_roTime.m_fTime >= m_fEndTime)
    {
        m_v2CurrentPos = m_v2TargetPos;
        m_v2CurrentSize = m_v2TargetSize;
        m_pWindow->SetAutoWidth(true);
        m_pWindow->SetAutoHeight(true);
        return true;
    }
    // One curve value drives both, which keeps the movement and the growth in step.
    float const fCurve = qCSizeWindowUpdater::Ease(m_iEase, (a_roTime.m_fTime - m_fStartTime) / m_fDuration);
    m_v2CurrentPos = _Eased(m_v2InitPos, m_v2TargetPos, fCurve);
    m_v2CurrentSize = _Eased(m_v2InitSize, m_v2TargetSize, fCurve);
    m_pWindow->_SetPosition(qCInt2(m_v2CurrentPos));
    // The width is applied as a minimum, not as a fixed size. OnMinSizeChanged has to follow the
    // assignment so that it sees the new value.
    m_pWindow->m_i2MinSize.m_iX = qCInt2(m_v2CurrentSize).m_iX;
    m_pWindow->OnMinSizeChanged();
    return false;
}
