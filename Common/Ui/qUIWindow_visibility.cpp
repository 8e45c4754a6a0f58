// Showing and hiding with alpha fades, the per-frame tick in the desktop's
// time signal, member updates and window updaters. A window is in its
// desktop's signal only while it has something to tick.
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUIWindowUpdater.h"

#include <algorithm>

// Fades and played animations share the one connection held by m_UpdateProxy. Joining while
// connected therefore changes nothing and returns true, so a window is not ticked twice per frame.
// False means there is no desktop to tick it, and a caller that needs ticks must finish its work
// at once.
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

// The visible flag flips at once while the alpha follows over later ticks, so a window fading out
// already reports itself hidden. A call that changes nothing skips to the tooltip and focus
// clean-up at the end, unless it is immediate, in which case it resets alpha and fade.
void qCUIWindow::_SetVisible(bool a_bShow, bool a_bImmediate)
{
    bool const bVisible = IsVisible();
    if (bVisible != a_bShow || a_bImmediate)
    {
        bool bVetoed = false;
        // The handler is asked about real changes; an immediate reset to the state the window
        // already has can't be vetoed.
        if (bVisible != a_bShow && m_OnVisibilityChanging)
        {
            qCUIVisibleEvent oEvent(*this, a_bShow);
            m_OnVisibilityChanging(oEvent);
            bVetoed = oEvent.m_bVeto;
        }
        if (!bVetoed)
        {
            m_fFadeTime = 0.0f;
            // Starting from the current alpha keeps a reversal smooth: a hide turned round at 0.4
            // fades up from 0.4 instead of jumping to 0.
            m_fFadeStartAlpha = m_fAlpha;
            // A duration that is not positive (or NaN) would never end a fade.
            if (a_bImmediate || !(m_fFadeDuration > 0.0f))
            {
                m_fAlpha = a_bShow ? m_fAlphaWhenVisible : 0.0f;
                _UpdateMatrixFromAnimation();
                // With no usable duration the alpha is set too, but the connection stays, so an
                // animation being played goes on ticking. An immediate change cuts it.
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
                    // Marks the fade as over, which is what StopAnimation looks at to decide
                    // whether the connection is still needed.
                    m_fFadeTime = m_fFadeDuration;
                    _UpdateMatrixFromAnimation();
                }
            }
            if (!a_bShow)
                SetFlag(c_uFlagMouseOver, false);
            if (bVisible != a_bShow)
            {
                // The flag must change before the notification, whose handlers and layout would
                // otherwise see the old state.
                SetFlag(c_uFlagVisible, a_bShow);
                _NotifyVisibilityChanged(this);
            }
        }
    }
    // Reads the flag again rather than using a_bShow: a vetoed hide leaves the window visible, and
    // it then keeps its focus and tooltip here.
    if (IsVisible())
        return;
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr)
        return;
    if (pMgr->m_pToolTipOwner == this)
        _HideTooltip();
    // Compares with this window alone, so a focused child of a window being hidden keeps the
    // focus.
    if (pMgr->m_pFocus == this)
        pMgr->SetFocus(m_pDesktop);
}

void qCUIWindow::HideRightNow()
{
    _SetVisible(false, true);
    // Repeated here because _SetVisible returns before its own tooltip check when the hide was
    // vetoed.
    qCUIWindowMgr* const pMgr = GetMgr();
    if (pMgr && pMgr->m_pToolTipOwner == this)
        _HideTooltip();
}

void qCUIWindow::SetAlphaWhenVisible(float a_fAlpha)
{
    // A hidden window takes the new value up at its next show; its present alpha is left alone.
    m_fAlphaWhenVisible = a_fAlpha;
    if (IsVisible())
        m_fAlpha = a_fAlpha;
}

// Walks down the visible children and skips hidden ones with all below them, since nothing changes
// on screen for those. a_pOrigin is passed along unchanged, so just the window that was switched
// lays out its parents, once, after its subtree has been told.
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
    if (m_fFadeDuration != 0.0f)
        _UpdateFade(a_roTime.m_fDelta);
    // Also protects the division by m_fAnimDuration below, and the comparison rejects NaN.
    if (!(m_fAnimDuration > 0.0f) || !m_pPlayingAnim)
        return;
    m_fAnimTime += a_roTime.m_fDelta;
    // A loop carries the excess over: with a duration of 1.0, a time of 1.2 becomes 0.2. A single
    // play stops at the duration, so its last transform is made at exactly 1.
    if (m_fAnimTime > m_fAnimDuration)
        m_fAnimTime = m_bAnimLoop ? m_fAnimTime - m_fAnimDuration : m_fAnimDuration;
    m_pPlayingAnim->UpdateTransform(*this, m_fAnimTime / m_fAnimDuration, m_m2Anim);
    // The exact comparison works because a single play that ran past its end was just assigned
    // this very value.
    if (m_fAnimTime == m_fAnimDuration && !m_bAnimLoop)
        StopAnimation();
}

void qCUIWindow::_UpdateFade(float a_fDelta)
{
    m_fFadeTime += a_fDelta;
    // Written as a negation so that a NaN duration, which compares false, ends the fade instead of
    // ticking on.
    if (!(m_fFadeTime < m_fFadeDuration))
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
    }
    else
    {
        // The alpha is worked out from the start value on each tick, not stepped from the last
        // one. Showing from 0.4 to 1.0, halfway through, gives 0.4 + 0.6 * 0.5 = 0.7.
        float const fStart = m_fFadeStartAlpha, fRatio = m_fFadeTime / m_fFadeDuration;
        if (IsVisible() && m_fAlpha < m_fAlphaWhenVisible)
            m_fAlpha = std::clamp(fStart + (m_fAlphaWhenVisible - fStart) * fRatio, 0.0f, m_fAlphaWhenVisible);
        else if (!IsVisible() && m_fAlpha > 0.0f)
            m_fAlpha = std::max(0.0f, std::min(fStart - fStart * fRatio, m_fAlphaWhenVisible));
    }
    _UpdateMatrixFromAnimation();
}

// Cuts a fade short by jumping to the alpha its visible flag calls for. The hooks for losing the
// parent and changing desktop use it, as the connection belongs to one desktop's signal.
void qCUIWindow::_StopAnimationUpdate()
{
    _LeaveTimeSignal();
    m_fAlpha = m_fFadeStartAlpha = IsVisible() ? m_fAlphaWhenVisible : 0.0f;
    _UpdateMatrixFromAnimation();
    m_fFadeTime = 0.0f;
}

void qCUIWindow::_UpdateMatrixFromAnimation()
{
    if (!m_pShowAnim)
        return;
    // The show animation follows the alpha, not the time: 0.35 out of 0.7 puts it at 0.5. A zero
    // m_fAlphaWhenVisible gives 0 rather than a division by zero.
    float const fRatio = m_fAlphaWhenVisible != 0.0f ? m_fAlpha / m_fAlphaWhenVisible : 0.0f;
    m_pShowAnim->UpdateTransform(*this, fRatio > 0.0f ? std::min(fRatio, 1.0f) : 0.0f, m_m2Anim);
}

// Keeps the address of the animation, not a copy, so it must stay alive until it is stopped,
// replaced or dropped through _ForgetAnimation. Starting a new one replaces the old and begins at
// time 0; a refused one leaves the old playing.
bool qCUIWindow::PlayAnimation(qC2dElementAnim const& a_roAnim, bool a_bLoop)
{
    // A duration that is not positive (or NaN) has no timed play.
    if (!a_roAnim.HasTimedPlay())
        return false;
    // m_bAnimUser keeps the window from being added to the manager a second time; _SetShowAnim
    // shares it.
    if (!m_bAnimUser)
    {
        qC2dElementAnimMgr::GrabAnimManager()._AddUser(*this);
        m_bAnimUser = true;
    }
    m_pPlayingAnim = &a_roAnim;
    m_bAnimLoop = a_bLoop;
    m_fAnimTime = 0.0f;
    m_fAnimDuration = a_roAnim.m_fDuration;
    _JoinTimeSignal();
    return true;
}

// An empty or unknown name returns false and leaves a playing animation as it is.
bool qCUIWindow::PlayAnimation(qCTStr<char> const& a_rsName, bool a_bLoop)
{
    if (a_rsName.GetLength() == 0)
        return false;
    qC2dElementAnim const* const pAnim = qC2dElementAnimMgr::GetAnimManager()->FindAnim(a_rsName);
    return pAnim && PlayAnimation(*pAnim, a_bLoop);
}

void qCUIWindow::StopAnimation()
{
    m_fAnimTime = m_fAnimDuration = 0.0f;
    m_pPlayingAnim = nullptr;
    // The connection is shared, so a fade still under way keeps it and gives it up when it ends.
    if (!(m_fFadeTime < m_fFadeDuration))   // no fade running
        _LeaveTimeSignal();
}

void qCUIWindow::_SetShowAnim(qC2dElementAnim const* a_pAnim)
{
    if (a_pAnim && !m_bAnimUser)
    {
        qC2dElementAnimMgr::GrabAnimManager()._AddUser(*this);
        m_bAnimUser = true;
    }
    m_pShowAnim = a_pAnim;
}

// Drops each pointer to this animation, compared by address. Without the reset to identity the
// window would keep the last transform of a show animation it no longer has.
void qCUIWindow::_ForgetAnimation(qC2dElementAnim const& a_roAnim)
{
    if (m_pPlayingAnim == &a_roAnim)
        StopAnimation();
    if (m_pShowAnim == &a_roAnim)
    {
        m_pShowAnim = nullptr;
        m_m2Anim = qCMatrix2::Identity;
    }
}

// Adds the call to the signal directly, apart from m_UpdateProxy, so ending a fade does not remove
// it. Without a desktop nothing is registered and the flag stays as it was.
void qCUIWindow::RegisterForUpdate(void (qCUIWindow::*a_pfMember)(qSTime const&))
{
    if (!m_pDesktop)
        return;
    m_pDesktop->m_TimeSignal.Add(qCTCall1<qSTime const&>(this, a_pfMember));
    m_bRegisteredForUpdate = true;
}

// a_pDesktop names the signal to remove from when m_pDesktop is no longer the one registered with;
// null means the current desktop. The member must be the one given to RegisterForUpdate.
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

// Paired with the operator delete below, so that `delete this` in _Unregister returns the block to
// the allocator it came from.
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
        // Cleared first, because _Unregister would otherwise delete the object already being
        // destroyed.
        m_bDeleteWhenDone = false;
        _Unregister();
    }
}

// The window pointer and list entry are set before the Register hook runs, so the hook can use
// them. On a window without a desktop no ticks come until _ChangeDesktop adds the call.
void qIUIWindowUpdater::_Register(qCUIWindow& a_roWindow)
{
    m_bStarted = false;
    m_pWindow = &a_roWindow;
    a_roWindow.m_Updaters._AddFirst(*this);
    if (a_roWindow.m_pDesktop)
        a_roWindow.m_pDesktop->m_TimeSignal.Add(qCTCall1<qSTime const&>(this, &qIUIWindowUpdater::_Update));
    Register();
}

// The first tick runs Start and Update in the same frame, so an updater can begin and finish
// within one. _Unregister may delete this object and must stay the last statement.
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

// Moves the tick between signals; either desktop may be null when the window enters or leaves a
// tree. Remove finds the entry through an equal call built from the same object and member.
void qIUIWindowUpdater::_ChangeDesktop(qCUIDesktop* a_pPrevious, qCUIDesktop* a_pNext)
{
    qCTCall1<qSTime const&> const oCall(this, &qIUIWindowUpdater::_Update);
    if (a_pPrevious)
        a_pPrevious->m_TimeSignal.Remove(oCall);
    if (a_pNext)
        a_pNext->m_TimeSignal.Add(oCall);
}

// The hook runs while m_pWindow is still set. Clearing the pointer afterwards keeps the destructor
// from unregistering a second time, and nothing may touch the object after `delete this`.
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
    // Comes after the handler, so a fade or animation started there does not leave the dying
    // window connected.
    _LeaveTimeSignal();
}
