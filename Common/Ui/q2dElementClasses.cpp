// The check box, the slider, the multi-choice selector and the scrollable viewport.
#include "Common/Ui/q2dElementClasses.h"

#include "Common/Input/qInputModule.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <cmath>

// Each of these classes takes over an already described layout node in Attach, which looks up the
// children it needs by name, refuses the node when a required one is missing, and hooks its own
// handlers to them. Clicks on the check box, slider and selector then change the state, update the
// windows and call m_oOnChange last, while their setters called by the game skip that callback.
// The viewport works differently: its handlers count arrow steps, and Update, driven by the
// desktop's time signal, turns all input into a target offset and eases the content towards it.
// Its range must be computed before any offset above zero is accepted.
qIMPLEMENT_CLASS(qC2dCheckboxClass);
qIMPLEMENT_CLASS(qC2dSliderClass);
qIMPLEMENT_CLASS(qC2dMultiChoiceClass);
qIMPLEMENT_CLASS(qC2dScrollableClass);

// ---------------------------------------------------------------- qC2dCheckboxClass

void qC2dCheckboxClass::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UiClass Checkbox"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qC2dCheckboxClass::Attach(qC2dElementDesc& a_roDesc)
{
    m_pOnDesc = a_roDesc.FindChild("CHECKBOX_ON"_qs);
    m_pOffDesc = a_roDesc.FindChild("CHECKBOX_OFF"_qs);
    // Both children are checked before either gets a call, so a refused node keeps no half-made
    // wiring.
    if (!m_pOnDesc || !m_pOffDesc)
        return false;
    m_pOnDesc->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dCheckboxClass::OnCheckOn), qCTStr<char>(), true);
    m_pOffDesc->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dCheckboxClass::OnCheckOff), qCTStr<char>(), true);
    return true;
}

void qC2dCheckboxClass::SetCurrentValue(bool a_bChecked)
{
    // No flag is stored: the visibility of the two windows is the value. Before the windows exist
    // the call has no effect and GetCurrentValue answers false.
    if (m_pOnDesc && m_pOnDesc->m_pWindow)
        m_pOnDesc->m_pWindow->_SetVisible(a_bChecked, false);
    if (m_pOffDesc && m_pOffDesc->m_pWindow)
        m_pOffDesc->m_pWindow->_SetVisible(!a_bChecked, false);
}

bool qC2dCheckboxClass::GetCurrentValue() const
{
    return m_pOnDesc && m_pOnDesc->m_pWindow && m_pOnDesc->m_pWindow->IsVisible();
}

void qC2dCheckboxClass::_Toggle(qC2dElementDesc* a_pHide, qC2dElementDesc* a_pShow)
{
    if (a_pHide && a_pHide->m_pWindow)
        a_pHide->m_pWindow->_SetVisible(false, false);
    if (a_pShow && a_pShow->m_pWindow)
    {
        a_pShow->m_pWindow->_SetVisible(true, false);
        a_pShow->m_pWindow->SetFocus();
    }
    // The callback comes after both windows have switched, so a handler that asks GetCurrentValue
    // gets the new value.
    if (m_oOnChange)
        m_oOnChange(*this);
}

void qC2dCheckboxClass::OnCheckOn(qC2dElementEvent&)
{
    _Toggle(m_pOnDesc, m_pOffDesc);
}

void qC2dCheckboxClass::OnCheckOff(qC2dElementEvent&)
{
    _Toggle(m_pOffDesc, m_pOnDesc);
}

// ---------------------------------------------------------------- qC2dSliderClass

void qC2dSliderClass::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UiClass Slider"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qC2dSliderClass::Attach(qC2dElementDesc& a_roDesc)
{
    m_pMouseZoneDesc = a_roDesc.FindChild("SL_MOUSE_ZONE"_qs);
    m_pCursorBackDesc = a_roDesc.FindChild("SL_CURSORBG"_qs);
    if (!m_pMouseZoneDesc || !m_pCursorBackDesc)
        return false;
    // Clicks place the cursor: pad navigation has nothing to do there.
    if (m_pMouseZoneDesc->m_pWindow)
        m_pMouseZoneDesc->m_pWindow->SetFlag(qCUIWindow::c_uFlagNavigable, false);
    // The cursor is looked up below the track, not below the root, because its position is a
    // fraction of the track. A cursor placed beside the track makes the attach fail.
    m_pCursorDesc = m_pCursorBackDesc->FindChild("SL_CURSOR"_qs);
    if (!m_pCursorDesc)
        return false;
    // Puts the cursor where the initial m_fValue of 0 belongs.
    m_pCursorDesc->SetPosX(0.0f);
    m_pMouseZoneDesc->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dSliderClass::OnCursorBackClick), qCTStr<char>(), true);
    if (qC2dElementDesc* const pLess = a_roDesc.FindChildRec("SL_LESS"_qs))
        pLess->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dSliderClass::OnLessClick), qCTStr<char>(), true);
    if (qC2dElementDesc* const pMore = a_roDesc.FindChild("SL_MORE"_qs))
        pMore->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dSliderClass::OnMoreClick), qCTStr<char>(), true);
    return true;
}

void qC2dSliderClass::SetCurrentValue(float a_fValue)
{
    m_fValue = a_fValue;
    if (m_pCursorDesc)
        m_pCursorDesc->SetPosX(a_fValue);
}

void qC2dSliderClass::_Change(float a_fValue)
{
    // Clicks and steps go through this clamp, unlike values set directly. The outer test is false
    // for a value that is not a number, which therefore becomes 0.
    SetCurrentValue(a_fValue > 0.0f ? (a_fValue > 1.0f ? 1.0f : a_fValue) : 0.0f);
    if (m_oOnChange)
        m_oOnChange(*this);
}

void qC2dSliderClass::OnCursorBackClick(qC2dElementEvent& a_roEvent)
{
    if (!m_pCursorBackDesc)
        return;
    // Turns the click position into a fraction of the track. With a track at 0.2 that is 0.6 wide,
    // a click at 0.5 gives 0.3 / 0.6 = 0.5, and one at 0.1 gives about -0.17, which _Change raises
    // to 0. On a track of no size a click beside it gives an infinity, which ends up at 0 or 1.
    float const fValue = (a_roEvent.m_vPosition.m_fX - m_pCursorBackDesc->m_oPos.m_fPosX) / m_pCursorBackDesc->m_fSizeX;
    // A click exactly on a track of no size (0 / 0), or factors that are not
    // numbers, give no value: nothing changes.
    if (std::isnan(fValue))
        return;
    _Change(fValue);
}

void qC2dSliderClass::OnLessClick(qC2dElementEvent&)
{
    // At the end of the range nothing happens, not even the callback. From 0.05 with a step of 0.1
    // the result is -0.05, clamped to 0.
    if (m_fValue > 0.0f)
        _Change(m_fValue - m_fStep);
}

void qC2dSliderClass::OnMoreClick(qC2dElementEvent&)
{
    if (m_fValue < 1.0f)
        _Change(m_fValue + m_fStep);
}

// ---------------------------------------------------------------- qC2dMultiChoiceClass

void qC2dMultiChoiceClass::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UiClass Multi Choice"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qC2dMultiChoiceClass::Attach(qC2dElementDesc& a_roDesc)
{
    m_pPrevDesc = a_roDesc.FindChild("ENUM_PREV"_qs);
    m_pNextDesc = a_roDesc.FindChild("ENUM_NEXT"_qs);
    m_pValueDesc = a_roDesc.FindChild("VALUE"_qs);
    if (!m_pValueDesc || !m_pPrevDesc || !m_pNextDesc)
        return false;
    m_pPrevDesc->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dMultiChoiceClass::OnPrevClick), qCTStr<char>(), true);
    m_pNextDesc->SetCall(qCTCall1<qC2dElementEvent&, void>(this, &qC2dMultiChoiceClass::OnNextClick), qCTStr<char>(), true);
    return true;
}

void qC2dMultiChoiceClass::_ShowChoice(qCTStr<char> const& a_rsText)
{
    // The index and the texts are kept even when there is no window to show them in.
    if (m_pValueDesc && m_pValueDesc->m_pWindow)
        m_pValueDesc->m_pWindow->SetTitle(a_rsText);
}

unsigned int qC2dMultiChoiceClass::AddChoice(qCTStr<char> const& a_rsText, unsigned int a_uValue)
{
    // Texts and values are parallel lists sharing one index, so they must grow and be cleared
    // together. Adding a choice does not select it.
    m_vsChoices.AddParam(qCTString<char>(a_rsText));
    m_vuValues.AddParam(a_uValue);
    return m_vsChoices.GetLength() - 1;
}

void qC2dMultiChoiceClass::ClearAllChoices()
{
    m_vsChoices.Clear();
    m_vuValues.Clear();
    m_uCurrent = c_uNone;
    // The layout may use another kind of element as "VALUE", so the type is checked before the
    // cast. Such an element gets an empty title instead of a text of its own.
    if (m_pValueDesc && m_pValueDesc->GetMetaClass()->IsKindOf(*qCTRegisterClass<qC2dLabelDesc>::MetaClass()))
        _ShowChoice(static_cast<qC2dLabelDesc*>(m_pValueDesc)->_GetText());
    else
        _ShowChoice(qCTStr<char>());
}

void qC2dMultiChoiceClass::SetCurrentChoiceIndex(unsigned int a_uIndex)
{
    // An index past the choices names nothing: the choice stays.
    if (a_uIndex >= m_vsChoices.GetLength())
        return;
    m_uCurrent = a_uIndex;
    _ShowChoice(m_vsChoices[a_uIndex]);
}

void qC2dMultiChoiceClass::ChangeChoiceText(unsigned int a_uIndex, qCTStr<char> const& a_rsText)
{
    if (a_uIndex >= m_vsChoices.GetLength())
        return;
    m_vsChoices[a_uIndex] = a_rsText;
    // Only the current choice is on screen, so changing another one leaves the title alone.
    if (a_uIndex == m_uCurrent)
        _ShowChoice(a_rsText);
}

unsigned int qC2dMultiChoiceClass::FindChoiceIndexFromText(qCTStr<char> const& a_rsText) const
{
    // With duplicate texts the lowest index wins.
    for (unsigned int u = 0; u < m_vsChoices.GetLength(); ++u)
        if (m_vsChoices[u] == a_rsText)
            return u;
    return c_uNone;
}

qCTStr<char> qC2dMultiChoiceClass::GetCurrentChoiceText() const
{
    // The bounds test also covers c_uNone, which as the largest unsigned value lies past the list.
    return m_uCurrent < m_vsChoices.GetLength() ? qCTStr<char>(m_vsChoices[m_uCurrent]) : qCTStr<char>();
}

void qC2dMultiChoiceClass::_Step(bool a_bNext)
{
    unsigned int const n = m_vsChoices.GetLength();
    // A current index past the choices (they were cleared by hand) is no choice.
    if (m_uCurrent >= n || n < 2)
        return;
    // Wraps at both ends: with three choices, next from 2 gives 0 and previous from 0 gives 2. The
    // test for 0 comes before the subtraction because the index is unsigned.
    if (a_bNext)
        m_uCurrent = m_uCurrent + 1 == n ? 0 : m_uCurrent + 1;
    else
        m_uCurrent = m_uCurrent == 0 ? n - 1 : m_uCurrent - 1;
    _ShowChoice(m_vsChoices[m_uCurrent]);
    if (m_oOnChange)
        m_oOnChange(*this);
}

void qC2dMultiChoiceClass::OnPrevClick(qC2dElementEvent&)
{
    _Step(false);
}

void qC2dMultiChoiceClass::OnNextClick(qC2dElementEvent&)
{
    _Step(true);
}

// ---------------------------------------------------------------- qC2dScrollableClass

void qC2dScrollableClass::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UiClass Scrollable"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qC2dScrollableClass::Attach(qC2dElementDesc& a_roDesc)
{
    qC2dElementDesc* const pContent = a_roDesc.FindChild("CONTENT"_qs);
    qC2dElementDesc* const pIfScroll = a_roDesc.FindChild("IF_SCROLL"_qs);
    qC2dElementDesc* const pUp = a_roDesc.FindChild("UP"_qs);
    qC2dElementDesc* const pDown = a_roDesc.FindChild("DOWN"_qs);
    // Windows are needed here, not just descriptions, since the class keeps window pointers and
    // works on them directly. Nothing is changed before this check has passed.
    if (!pContent || !pUp || !pDown || !pContent->m_pWindow || !pUp->m_pWindow || !pDown->m_pWindow ||
        !a_roDesc.m_pWindow)
        return false;
    m_pViewport = a_roDesc.m_pWindow;
    m_pContent = pContent->m_pWindow;
    m_pIfScroll = pIfScroll ? pIfScroll->m_pWindow : nullptr;
    m_pUp = pUp->m_pWindow;
    m_pDown = pDown->m_pWindow;
    if (m_pIfScroll)
        m_pIfScroll->HideRightNow();
    m_pUp->m_fFadeDuration = m_pDown->m_fFadeDuration = 0.5f;
    m_pUp->HideRightNow();
    m_pDown->HideRightNow();
    m_pUp->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qC2dScrollableClass::UpMouseMove);
    m_pDown->m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qC2dScrollableClass::DownMouseMove);
    m_pViewport->SetFlag(qCUIWindow::c_uFlagClip, true);
    if (m_pViewport->m_pDesktop)
        m_oUpdate.Connect(m_pViewport->m_pDesktop->m_TimeSignal,
                          qCTCall1<qSTime const&>(this, &qC2dScrollableClass::Update));
    // With a range of 0 Update ignores input, so scrolling starts once RecomputeMaxScroll has
    // measured the content.
    m_fMax = m_fDisplayed = m_fTarget = 0.0f;
    m_iArrowSteps = 0;
    return true;
}

qCVec2 qC2dScrollableClass::GetPadDirection() const
{
    qCInputModule const* const pInput = *qCInputModule::_GrabPointer();
    return pInput ? pInput->GetDefaultVirtualStickPosition() : qCVec2(0.0f, 0.0f);
}

void qC2dScrollableClass::Update(qSTime const& a_roTime)
{
    if (m_fMax > 0.0f)
    {
        float const dt = a_roTime.m_fDelta;
        // The wheel moves by a share of the range for each frame it reads as held: 180 pixels for
        // a range of 600.
        if (qCInputModule::GetKeyState(qSInputKey::KEY_MouseWheelUp).IsHeld())
            m_fTarget -= 0.3f * m_fMax;
        if (qCInputModule::GetKeyState(qSInputKey::KEY_MouseWheelDown).IsHeld())
            m_fTarget += 0.3f * m_fMax;
        // Stick and arrows set a speed, scaled by the frame time: one arrow step in a frame of
        // 0.02 s moves the target by 15 pixels.
        m_fTarget += (GetPadDirection().m_fY + static_cast<float>(m_iArrowSteps)) * dt * 750.0f;
        // The arrow handlers count up between two updates, so the count is used once and cleared.
        m_iArrowSteps = 0;
        qCInputKeyState const& roLeft = qCInputModule::GetKeyState(qSInputKey::KEY_MouseButtonLeft);
        // The frame of the press itself does not drag unless the press was eaten. The delta is
        // subtracted because the content sits at minus the offset, so it follows the mouse.
        if (roLeft.IsHeld() && (!roLeft.IsJustStroke() || roLeft.IsEaten()) && m_pViewport->m_pDesktop)
            m_fTarget -= std::trunc(m_pViewport->m_pDesktop->m_MousePosState.m_vDelta.m_fY);
        // Written so that a target that is not a number comes back to the top.
        m_fTarget = m_fTarget > 0.0f ? (m_fTarget > m_fMax ? m_fMax : m_fTarget) : 0.0f;
        // The displayed offset covers the share k of the remaining way: at a frame time of 0.1 s
        // that is half, so 0 becomes 90 for a target of 180.
        float const k = 5.0f * dt;
        m_fDisplayed = (1.0f - k) * m_fDisplayed + k * m_fTarget;
        // Ends the easing once less than 2 pixels remain. The negated test also catches a
        // displayed offset that is not a number.
        if (!(std::fabs(m_fDisplayed - m_fTarget) >= 2.0f))
            m_fDisplayed = m_fTarget;
        if (m_pContent)
            m_pContent->_SetPosition(qCInt2(m_pContent->GetPos().m_iX, -static_cast<int>(m_fDisplayed)));
    }
    UpdateVisiblities();
}

void qC2dScrollableClass::SetCurrentScroll(float a_fOffset, bool a_bSmooth)
{
    // The offset is limited by the range known now, so with a range still 0 the target becomes 0.
    // The content window itself moves in the next Update.
    m_fTarget = a_fOffset > 0.0f ? (a_fOffset > m_fMax ? m_fMax : a_fOffset) : 0.0f;
    if (!a_bSmooth)
        m_fDisplayed = m_fTarget;
}

void qC2dScrollableClass::RecomputeMaxScroll()
{
    if (!m_pContent || !m_pViewport)
        m_fMax = 0.0f;
    else
    {
        int const h = ComputeScrolledContentHeight(*m_pContent);
        m_pContent->SetHeight(h);
        // Content of 1000 pixels in a viewport of 400 leaves a range of 600; content that fits
        // gives a negative number, turned into 0.
        float const fRange = static_cast<float>(h) - static_cast<float>(m_pViewport->GetHeight());
        m_fMax = fRange > 0.0f ? fRange : 0.0f;
        // A shrinking range pulls the target back, while a growing one keeps the place.
        m_fTarget = m_fTarget < m_fMax ? m_fTarget : m_fMax;
    }
    UpdateVisiblities();
}

void qC2dScrollableClass::UpdateVisiblities() const
{
    bool const bScroll = m_fMax > 0.0f;
    if (m_pIfScroll)
        m_pIfScroll->_SetVisible(bScroll, false);
    // The arrows follow the target, not the displayed offset, so they switch as soon as an end is
    // chosen, while the content is still easing.
    if (m_pUp)
        m_pUp->_SetVisible(bScroll && m_fTarget > 0.0f, false);
    if (m_pDown)
        m_pDown->_SetVisible(bScroll && m_fTarget < m_fMax, false);
}

void qC2dScrollableClass::OnWindowReplaced()
{
    qI2dElementClass::OnWindowReplaced();
    // The offsets are reset before the range is computed, because RecomputeMaxScroll keeps a
    // target that still fits and sets the arrows from it.
    m_fDisplayed = m_fTarget = 0.0f;
    RecomputeMaxScroll();
}

void qC2dScrollableClass::UpMouseMove(qCUIEvent& a_roEvent)
{
    // Counts events with the button down; the offset changes in Update, which also limits it.
    if (a_roEvent.m_MouseBtnStatus.m_Left.m_bDown)
        --m_iArrowSteps;
}

void qC2dScrollableClass::DownMouseMove(qCUIEvent& a_roEvent)
{
    if (a_roEvent.m_MouseBtnStatus.m_Left.m_bDown)
        ++m_iArrowSteps;
}
