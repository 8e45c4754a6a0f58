// Showing and hiding with alpha fades, the per-frame tick in the desktop's
// time signal, member updates and window updaters. A window is in its
// desktop's signal only while it has something to tick.
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUIWindowUpdater.h"

#include <algorithm>

bool qCUIWindow::_JoinTimeSignal()
{
    if (m_UpdateProxy.IsConnected())
        return true;
    if (!m_pDesktop)
        return false;
    m_UpdateProxy.Connect(m_pDesktop->m_TimeSignal, qCTCall1<qSTime const&>(this, &qCUIWindow::UpdateAnimation));
    return true;
}

void qCUIWindow::_LeaveTimeSignal()
{
    m_UpdateProxy.Disconnect();
}

void qCUIWindow::_SetVisible(bool a_bShow, bool a_bImmediate)
{
    bool const bVisible = IsVisible();
    if (bVisible != a_bShow || a_bImmediate)
    {
        bool bVetoed = false;
        if (bVisible != a_bShow && m_OnVisibilityChanging)
        {
            qCUIVisibleEvent oEvent(*this, a_bShow);
            m_OnVisibilityChanging(oEvent);
            bVetoed = oEvent.m_bVeto;
        }
        if (!bVetoed)
        {
            m_fFadeTime = 0.0f;
            m_fFadeStartAlpha = m_fAlpha;
            if (a_bImmediate || m_fFadeDuration == 0.0f)
            {
                m_fAlpha = a_bShow ? m_fAlphaWhenVisible : 0.0f;
                if (a_bImmediate)
                {
                    m_fFadeStartAlpha = m_fAlpha;
                    _LeaveTimeSignal();
                }
            }
            else
            {
                // Outside any desktop nothing ticks the fade: it ends at once.
                if (!_JoinTimeSignal())
                {
                    m_fAlpha = a_bShow ? m_fAlphaWhenVisible : 0.0f;
                    m_fFadeTime = m_fFadeDuration;
                }
            }
            if (!a_bShow)
                SetFlag(c_uFlagMouseOver, false);
            if (bVisible != a_bShow)
            {
                SetFlag(c_uFlagVisible, a_bShow);
                _NotifyVisibilityChanged(this);
            }
        }
    }
    if (IsVisible())
        return;
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr)
        return;
    if (pMgr->m_pToolTipOwner == this)
        _HideTooltip();
    if (pMgr->m_pFocus == this)
        pMgr->SetFocus(m_pDesktop);
}

void qCUIWindow::HideRightNow()
{
    _SetVisible(false, true);
    qCUIWindowMgr* const pMgr = GetMgr();
    if (pMgr && pMgr->m_pToolTipOwner == this)
        _HideTooltip();
}

void qCUIWindow::SetAlphaWhenVisible(float a_fAlpha)
{
    m_fAlphaWhenVisible = a_fAlpha;
    if (IsVisible())
        m_fAlpha = a_fAlpha;
}

void qCUIWindow::_NotifyVisibilityChanged(qCUIWindow* a_pOrigin)
{
    OnVisibilityChanged();
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->IsVisible())
            p->_NotifyVisibilityChanged(a_pOrigin);
    if (a_pOrigin == this)
        LayoutAllParents();
}

void qCUIWindow::UpdateAnimation(qSTime const& a_roTime)
{
    if (m_fFadeDuration == 0.0f)
        return;
    m_fFadeTime += a_roTime.m_fDelta;
    if (m_fFadeTime >= m_fFadeDuration)
    {
        m_fFadeTime = m_fFadeDuration;
        if (IsVisible())
            m_fAlpha = m_fAlphaWhenVisible;
        else
        {
            m_fAlpha = 0.0f;
            qCUIWindowMgr* const pMgr = GetMgr();
            if (pMgr && pMgr->m_pToolTipOwner == this)
                _HideTooltip();
        }
        _LeaveTimeSignal();
        return;
    }
    float const fStart = m_fFadeStartAlpha, fRatio = m_fFadeTime / m_fFadeDuration;
    if (IsVisible() && m_fAlpha < m_fAlphaWhenVisible)
        m_fAlpha = std::clamp(fStart + (m_fAlphaWhenVisible - fStart) * fRatio, 0.0f, m_fAlphaWhenVisible);
    else if (!IsVisible() && m_fAlpha > 0.0f)
        m_fAlpha = std::max(0.0f, std::min(fStart - fStart * fRatio, m_fAlphaWhenVisible));
}

void qCUIWindow::_StopAnimationUpdate()
{
    _LeaveTimeSignal();
    m_fAlpha = m_fFadeStartAlpha = IsVisible() ? m_fAlphaWhenVisible : 0.0f;
    m_fFadeTime = 0.0f;
}

void qCUIWindow::RegisterForUpdate(void (qCUIWindow::*a_pfMember)(qSTime const&))
{
    if (!m_pDesktop)
        return;
    m_pDesktop->m_TimeSignal.Add(qCTCall1<qSTime const&>(this, a_pfMember));
    m_bRegisteredForUpdate = true;
}

void qCUIWindow::UnregisterForUpdate(void (qCUIWindow::*a_pfMember)(qSTime const&), qCUIDesktop* a_pDesktop)
{
    m_bRegisteredForUpdate = false;
    if (qCUIDesktop* const pDesktop = a_pDesktop ? a_pDesktop : m_pDesktop)
        pDesktop->m_TimeSignal.Remove(qCTCall1<qSTime const&>(this, a_pfMember));
}

void qCUIWindow::RegisterUpdater(qIUIWindowUpdater& a_roUpdater)
{
    a_roUpdater._Register(*this);
}

void qCUIWindow::UnregisterUpdater(qIUIWindowUpdater& a_roUpdater)
{
    a_roUpdater._Unregister();
}

void* qIUIWindowUpdater::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, alignof(std::max_align_t));
}

void qIUIWindowUpdater::operator delete(void* a_pBlock)
{
    qCBasicAllocator::Deallocate(a_pBlock);
}

qIUIWindowUpdater::~qIUIWindowUpdater()
{
    if (m_pWindow)
    {
        m_bDeleteWhenDone = false;
        _Unregister();
    }
}

void qIUIWindowUpdater::_Register(qCUIWindow& a_roWindow)
{
    m_bStarted = false;
    m_pWindow = &a_roWindow;
    a_roWindow.m_Updaters._AddFirst(*this);
    if (a_roWindow.m_pDesktop)
        a_roWindow.m_pDesktop->m_TimeSignal.Add(qCTCall1<qSTime const&>(this, &qIUIWindowUpdater::_Update));
    Register();
}

void qIUIWindowUpdater::_Update(qSTime const& a_roTime)
{
    if (!m_bStarted)
    {
        Start(a_roTime);
        m_bStarted = true;
    }
    if (!Update(a_roTime))
        return;
    m_bStarted = false;
    Stop(a_roTime);
    _Unregister();
}

void qIUIWindowUpdater::_Unregister()
{
    Unregister();
    if (m_pWindow)
    {
        if (m_pWindow->m_pDesktop)
            m_pWindow->m_pDesktop->m_TimeSignal.Remove(qCTCall1<qSTime const&>(this, &qIUIWindowUpdater::_Update));
        m_pWindow->m_Updaters._Remove(*this);
        m_pWindow = nullptr;
    }
    if (m_bDeleteWhenDone)
        delete this;
}

void qCUIWindow::OnParentChanged()
{
    if (!m_pParent)
        _StopAnimationUpdate();
}

void qCUIWindow::OnDesktopChanged(qCUIDesktop*)
{
    _StopAnimationUpdate();
}

void qCUIWindow::OnDestroying()
{
    if (m_OnDestroying)
    {
        qCUIEvent oEvent(*this);
        m_OnDestroying(oEvent);
    }
    _LeaveTimeSignal();
}
