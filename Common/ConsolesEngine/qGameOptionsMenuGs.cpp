// The options menu's entries, the menu state that stacks them and moves the
// selected one's value with the side actions, and the key listener.
#include "Common/ConsolesEngine/qGameOptionsMenuGs.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIScrollBar.h"

#include <cmath>

// Lets the player edit settings held elsewhere: an entry's Init stores a pointer to the caller's
// variable, and presses write through it at once. The menu's PostUpdate turns a side action into a
// press on the selected entry's button, and the resulting change ends in _PlayerChange, which
// signals listeners and redraws. The add methods come before Init, because they build the widgets
// that Init fills in. Rebinding a key takes another path: the entry pushes a listener state, and
// the key returns through a callback when that state exits. The menu owns its entries and deletes
// them when it exits.
qIMPLEMENT_CLASS(qCGameOptionsMenuGs);
qIMPLEMENT_CLASS(qCGameOptionsInputKeyBinderGs);

namespace
{
// Accepts null because callers pass widgets that an entry's layout may lack.
void OptionsShow(qCUIWindow* a_pWindow, bool a_bVisible)
{
    if (a_pWindow)
        a_pWindow->_SetVisible(a_bVisible, true);
}
} // namespace

// ---------------------------------------------------------------- base entry

void qCOptionsMenuElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    qCConsolesUiHolder::GameUiCreated(a_roWindow);
    // The lookups go by identifier, so a layout must use these exact names. A layout may leave a
    // widget out: the code that uses these pointers tests them for null first.
    m_pMainButton = a_roWindow.FindChildByIdentifierRecT<qCUIGameButton>("MAIN_BUTTON"_qs);
    m_pTitleLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("TITLE_LABEL"_qs);
    m_pValueLabel = a_roWindow.FindChildByIdentifierRecT<qCUILabel>("VALUE_LABEL"_qs);
    m_pLeftButton = a_roWindow.FindChildByIdentifierRecT<qCUIGameButton>("LEFT_BUTTON"_qs);
    m_pRightButton = a_roWindow.FindChildByIdentifierRecT<qCUIGameButton>("RIGHT_BUTTON"_qs);
}

void qCOptionsMenuElementGameUi::GameUiDestroying()
{
    qCConsolesUiHolder::GameUiDestroying();
}

// The base version writes no value and only announces a player change. Entries that step through
// values override it, write the new value and then announce it the same way.
void qCOptionsMenuElementGameUi::OnLeftPressed()
{
    _PlayerChange();
}

void qCOptionsMenuElementGameUi::OnRightPressed()
{
    _PlayerChange();
}

// Derived versions set their own value text and then call this one, which asks CanPressLeft and
// CanPressRight again. The value must therefore be up to date before a redraw, or the buttons
// reflect the old one.
void qCOptionsMenuElementGameUi::UpdateDisplay()
{
    if (m_pLeftButton && m_pRightButton)
    {
        m_pLeftButton->SetNavEnabled(CanPressLeft());
        m_pRightButton->SetNavEnabled(CanPressRight());
    }
}

// Derived Init methods store their value pointer and texts before calling this one, because the
// UpdateDisplay at its end already reads them.
void qCOptionsMenuElementGameUi::Init(qCTStr<char> const& a_rsTitle)
{
    if (m_pTitleLabel)
        m_pTitleLabel->SetTitle(a_rsTitle);
    // The side buttons are wired as a pair: if either is missing, neither gets a handler and the
    // main button is not locked here.
    if (m_pLeftButton && m_pRightButton)
    {
        m_pLeftButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCOptionsMenuElementGameUi::_OnLeftButton);
        m_pRightButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCOptionsMenuElementGameUi::_OnRightButton);
        if (m_pMainButton)
            m_pMainButton->m_bLocked = true;
    }
    UpdateDisplay();
}

// An entry counts as selected when its main button is visible, parents included, and is the
// current item of its navigable zone. An entry without a main button can't be selected, so the
// menu's side actions pass it by.
bool qCOptionsMenuElementGameUi::IsSelected() const
{
    return m_pMainButton && m_pMainButton->IsVisibleRecursive() && m_pMainButton->m_pNavigableZone &&
           m_pMainButton->m_pNavigableZone->GetCurrent() == m_pMainButton;
}

// For changes made by code: only the general signal fires, so listeners to player changes, such as
// the menu and the resolution entry, are not called.
void qCOptionsMenuElementGameUi::_ProgramChange()
{
    m_oValueChangedSignal.Call(*this);
    UpdateDisplay();
}

// For changes made by the player: the general signal fires first, then the player one. The value
// has to be written before this call, since listeners may read it.
void qCOptionsMenuElementGameUi::_PlayerChange()
{
    m_oValueChangedSignal.Call(*this);
    m_oChangedByPlayerSignal.Call(*this);
    // Redrawing after the signals lets the display pick up a value that a listener has just
    // adjusted.
    UpdateDisplay();
}

void qCOptionsMenuElementGameUi::_SetValueText(qCTStr<char> const& a_rsText)
{
    if (m_pValueLabel)
        m_pValueLabel->SetTitle(a_rsText);
}

// ---------------------------------------------------------------- toggle

void qCOptionsMenuToggleElementGameUi::Init(qCTStr<char> const& a_rsTitle, bool* a_pbValue, qCTStr<char> const& a_rsOn,
                                            qCTStr<char> const& a_rsOff, bool a_bAlwaysPressable)
{
    // These fields come first because the base Init at the end redraws, and the redraw reads the
    // value, both texts and the always-pressable flag. The pointer is kept, so the bool must
    // outlive the entry.
    m_pbValue = a_pbValue;
    m_sOnText = a_rsOn;
    m_sOffText = a_rsOff;
    m_bAlwaysPressable = a_bAlwaysPressable;
    if (m_pMainButton)
        m_pMainButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCOptionsMenuToggleElementGameUi::_OnMainButton);
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

// Goes through _ProgramChange, so a listener reacting to the player is not triggered by a value
// set from code.
void qCOptionsMenuToggleElementGameUi::SetValue(bool a_bValue)
{
    if (m_pbValue)
        *m_pbValue = a_bValue;
    _ProgramChange();
}

// Left is open while the value is off and right while it is on: with false, left is enabled and
// right is not. The always-pressable flag opens both sides; without it, a null value pointer
// closes both.
bool qCOptionsMenuToggleElementGameUi::CanPressLeft() const
{
    return m_bAlwaysPressable || (m_pbValue && !*m_pbValue);
}

bool qCOptionsMenuToggleElementGameUi::CanPressRight() const
{
    return m_bAlwaysPressable || (m_pbValue && *m_pbValue);
}

void qCOptionsMenuToggleElementGameUi::UpdateDisplay()
{
    // A missing value pointer reads as off.
    _SetValueText(m_pbValue && *m_pbValue ? m_sOnText : m_sOffText);
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

void qCOptionsMenuToggleElementGameUi::Flip()
{
    if (m_pbValue)
        *m_pbValue = !*m_pbValue;
    _PlayerChange();
}

// ---------------------------------------------------------------- ratio

void qCOptionsMenuRatioElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    // The base call finds the common widgets; the scroll bar is optional, and without it the entry
    // works through its side buttons alone.
    qCOptionsMenuElementGameUi::GameUiCreated(a_roWindow);
    m_pScrollBar = a_roWindow.FindChildByIdentifierRecT<qCUIScrollBar>("VALUE_SCROLLBAR"_qs);
    if (m_pScrollBar)
        m_pScrollBar->m_OnValueChanged =
            qCTCall1<qCUIValueEvent&>(this, &qCOptionsMenuRatioElementGameUi::_OnScrollValueChanged);
}

void qCOptionsMenuRatioElementGameUi::Init(qCTStr<char> const& a_rsTitle, float* a_pfValue, float a_fMin, float a_fMax,
                                           float a_fStep)
{
    // The range and step must be set before the base Init, whose redraw computes the gauge and the
    // button states from them.
    m_pfValue = a_pfValue;
    m_fMin = a_fMin;
    m_fMax = a_fMax;
    m_fStep = a_fStep;
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

// Stores the value as given; only the side steps clamp to the range.
void qCOptionsMenuRatioElementGameUi::SetValue(float a_fValue)
{
    if (m_pfValue)
        *m_pfValue = a_fValue;
    _ProgramChange();
}

// Strict comparisons close a side once its bound is reached: with a range of 0 to 1, a value of 0
// disables left and a value of 1 disables right.
bool qCOptionsMenuRatioElementGameUi::CanPressLeft() const
{
    return m_pfValue && *m_pfValue > m_fMin;
}

bool qCOptionsMenuRatioElementGameUi::CanPressRight() const
{
    return m_pfValue && m_fMax > *m_pfValue;
}

void qCOptionsMenuRatioElementGameUi::OnLeftPressed()
{
    if (m_pfValue)
    {
        // A step that overshoots lands exactly on the bound: 0.05 with a step of 0.1 and a minimum
        // of 0 gives -0.05, stored as 0. Landing on the bound is also what makes CanPressLeft turn
        // false.
        float const f = *m_pfValue - m_fStep;
        *m_pfValue = f < m_fMin ? m_fMin : f;
    }
    _PlayerChange();
}

void qCOptionsMenuRatioElementGameUi::OnRightPressed()
{
    if (m_pfValue)
    {
        // The mirror of the left step: 0.95 plus 0.1 with a maximum of 1 is stored as 1.
        float const f = *m_pfValue + m_fStep;
        *m_pfValue = f > m_fMax ? m_fMax : f;
    }
    _PlayerChange();
}

float qCOptionsMenuRatioElementGameUi::GetGaugeRatio() const
{
    // An empty range would divide by zero: the gauge stays empty.
    float const fRange = m_fMax - m_fMin;
    // The finiteness test covers infinite bounds, where the division could yield NaN instead of a
    // position.
    if (!m_pfValue || fRange == 0.0f || !std::isfinite(fRange))
        return 0.0f;
    return (*m_pfValue - m_fMin) / fRange;
}

void qCOptionsMenuRatioElementGameUi::UpdateDisplay()
{
    if (m_pfValue)
    {
        qCTString<char> s;
        // The text shows the value itself as a percentage, not its place in the range: 1.5 in a
        // range of 0 to 2 reads 150% while the gauge stands at 0.75. Rounding to nearest avoids
        // the downward truncation of a plain int conversion.
        qStringBlindFormat(s, "{0}%", int(std::lround(*m_pfValue * 100.0f)));
        _SetValueText(s);
    }
    if (m_pScrollBar)
        m_pScrollBar->SetScrollPos(GetGaugeRatio());
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

void qCOptionsMenuRatioElementGameUi::_OnScrollValueChanged(qCUIValueEvent&)
{
    if (!m_pScrollBar)
        return;
    float const p = m_pScrollBar->GetScrollPos();
    // Blends the bounds by the bar position: at 0.25 with a range of 1 to 3, 0.75 * 1 + 0.25 * 3 =
    // 1.5. A drag is not snapped to the step, so later side presses step on from wherever it
    // ended.
    if (m_pfValue)
        *m_pfValue = (1.0f - p) * m_fMin + p * m_fMax;
    _PlayerChange();
}

// ---------------------------------------------------------------- multi-choice

void qCOptionsMenuMultiChoiceElementGameUi::Init(qCTStr<char> const& a_rsTitle, uint32_t* a_puIndex,
                                                 qCTVector<qCTString<char>> const& a_rvsChoices, bool* a_pbCustom,
                                                 qCTStr<char> const& a_rsCustomText)
{
    // The index and the custom flag stay in the caller's variables, which must outlive the entry.
    // The flag pointer may be null for a setting that has no custom state.
    m_puIndex = a_puIndex;
    m_vsChoices = a_rvsChoices;
    m_pbCustom = a_pbCustom;
    m_sCustomText = a_rsCustomText;
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

void qCOptionsMenuMultiChoiceElementGameUi::SetValue(uint32_t a_uIndex)
{
    if (m_puIndex)
        *m_puIndex = a_uIndex;
    // Choosing a listed value ends the custom state, which would otherwise keep hiding the choice
    // behind the custom text.
    if (m_pbCustom)
        *m_pbCustom = false;
    _ProgramChange();
}

// Leaves the index untouched, so the earlier choice is still there when custom ends. It only
// redraws and raises no signal, so a listener can call it without setting off another round of
// change signals.
void qCOptionsMenuMultiChoiceElementGameUi::SetValueToCustom()
{
    if (m_pbCustom)
        *m_pbCustom = true;
    UpdateDisplay();
}

// In the custom state both sides are open, even at the ends of the list, because a press there
// leaves custom rather than moving the index.
bool qCOptionsMenuMultiChoiceElementGameUi::CanPressLeft() const
{
    return _IsCustom() || (m_puIndex && *m_puIndex > 0);
}

bool qCOptionsMenuMultiChoiceElementGameUi::CanPressRight() const
{
    return _IsCustom() || (m_puIndex && *m_puIndex + 1 < m_vsChoices.GetLength());
}

// Shared by both side presses. In the custom state the press only clears the flag: with index 2
// stored, left or right both bring back choice 2, and the next press moves from there.
void qCOptionsMenuMultiChoiceElementGameUi::_Move(int a_iDelta)
{
    if (_IsCustom())
        *m_pbCustom = false;
    else if (m_puIndex)
    {
        uint32_t const uCount = m_vsChoices.GetLength();
        // Widening to a signed 64-bit value lets index 0 go to -1 and be clamped to 0, where
        // unsigned arithmetic would wrap. With 4 choices, a stored 9 moved left becomes 8 and then
        // 3; with no choices the result is 0.
        int64_t i = int64_t(*m_puIndex) + a_iDelta;
        // A stored index past the choices would read past them: back onto the last.
        if (i >= int64_t(uCount))
            i = uCount ? int64_t(uCount) - 1 : 0;
        *m_puIndex = i < 0 ? 0u : uint32_t(i);
    }
    _PlayerChange();
}

void qCOptionsMenuMultiChoiceElementGameUi::OnLeftPressed()
{
    _Move(-1);
}

void qCOptionsMenuMultiChoiceElementGameUi::OnRightPressed()
{
    _Move(1);
}

void qCOptionsMenuMultiChoiceElementGameUi::UpdateDisplay()
{
    // Custom takes precedence over the index. An index past the choices shows an empty text
    // instead of reading beyond the list.
    if (_IsCustom())
        _SetValueText(m_sCustomText);
    else if (m_puIndex && *m_puIndex < m_vsChoices.GetLength())
        _SetValueText(m_vsChoices[*m_puIndex]);
    else
        _SetValueText(qCTStr<char>());
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

// ---------------------------------------------------------------- display screen

namespace
{
void OptionsEnumScreens(qCTVector<qCScreenDevice>& a_rvOut)
{
    // The one place where screens are enumerated, so indices used by the different methods refer
    // to lists obtained with the same arguments.
    qCScreenDevice::Enum(a_rvOut, false);
}
} // namespace

void qCOptionsMenuDisplayScreenElementGameUi::Init(qCTStr<char> const& a_rsTitle, qCTString<char>* a_psScreenName,
                                                   qCTStr<char> const& a_rsDefaultText)
{
    // The name pointer must be set before SetValue, which writes the matched name back or clears
    // it. A match already raises the value signal here, before the title is set.
    m_psScreenName = a_psScreenName;
    m_sDefaultText = a_rsDefaultText;
    SetValue(m_psScreenName ? qCTStr<char>(*m_psScreenName) : qCTStr<char>());
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

// Finds the screen by name and keeps its place in the list. An empty or unknown name, such as that
// of a screen no longer connected, selects the default: index -1 and a cleared name. Only a match
// signals and redraws; on the default path Init relies on its base call for the redraw.
void qCOptionsMenuDisplayScreenElementGameUi::SetValue(qCTStr<char> const& a_rsName)
{
    if (a_rsName.GetLength())
    {
        qCTVector<qCScreenDevice> vScreens;
        OptionsEnumScreens(vScreens);
        for (unsigned int u = 0; u < vScreens.GetLength(); ++u)
            if (vScreens[u].m_sName == a_rsName)
            {
                m_iIndex = int32_t(u);
                if (m_psScreenName)
                    *m_psScreenName = vScreens[u].m_sName;
                _ProgramChange();
                return;
            }
    }
    m_iIndex = -1;
    if (m_psScreenName)
        m_psScreenName->Clear();
}

// The default at -1 is the leftmost position, so left stays open from any real screen, including
// the first.
bool qCOptionsMenuDisplayScreenElementGameUi::CanPressLeft() const
{
    return m_iIndex >= 0;
}

bool qCOptionsMenuDisplayScreenElementGameUi::CanPressRight() const
{
    qCTVector<qCScreenDevice> vScreens;
    OptionsEnumScreens(vScreens);
    // Signed arithmetic is needed for both the -1 default and an empty list. With two screens, -1
    // and 0 may go right and 1 may not; with none, -1 < -1 is false and the side is closed.
    return int64_t(m_iIndex) < int64_t(vScreens.GetLength()) - 1;
}

// Enumerates again on each press, so the index is checked against the current list. Anything
// outside it, such as -1 when stepping left from the first screen, becomes the default. Index and
// name are settled before the signal, because the resolution entry rebuilds its list from this
// screen when it fires.
void qCOptionsMenuDisplayScreenElementGameUi::_Select(int32_t a_iIndex)
{
    qCTVector<qCScreenDevice> vScreens;
    OptionsEnumScreens(vScreens);
    if (a_iIndex >= 0 && unsigned(a_iIndex) < vScreens.GetLength())
    {
        m_iIndex = a_iIndex;
        if (m_psScreenName)
            *m_psScreenName = vScreens[unsigned(a_iIndex)].m_sName;
    }
    else
    {
        m_iIndex = -1;
        if (m_psScreenName)
            m_psScreenName->Clear();
    }
    _PlayerChange();
}

void qCOptionsMenuDisplayScreenElementGameUi::OnLeftPressed()
{
    _Select(m_iIndex - 1);
}

void qCOptionsMenuDisplayScreenElementGameUi::OnRightPressed()
{
    _Select(m_iIndex + 1);
}

void qCOptionsMenuDisplayScreenElementGameUi::UpdateDisplay()
{
    qCTVector<qCScreenDevice> vScreens;
    OptionsEnumScreens(vScreens);
    // An index beyond the current list, possible after a screen has gone, is shown as the default
    // text.
    if (m_iIndex < 0 || unsigned(m_iIndex) >= vScreens.GetLength())
        _SetValueText(m_sDefaultText);
    else
    {
        qCTString<char> s;
        // The number shown starts at 1: index 0 appears as 1 followed by the screen's id.
        qStringBlindFormat(s, "{0}:{1}", m_iIndex + 1, vScreens[unsigned(m_iIndex)].m_sId);
        _SetValueText(s);
    }
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

// ---------------------------------------------------------------- resolution

void qCOptionsMenuDisplayResolutionElementGameUi::Init(qCTStr<char> const& a_rsTitle, qCUInt2* a_pu2Value,
                                                       qCOptionsMenuDisplayScreenElementGameUi& a_roScreen,
                                                       qCTStr<char> const& a_rsDefaultText)
{
    // The screen entry is kept by pointer and consulted for each list, so it must exist for as
    // long as this one is in use. It has to be set before SetValue, which builds the list for that
    // screen.
    m_pu2Value = a_pu2Value;
    m_pScreen = &a_roScreen;
    m_sDefaultText = a_rsDefaultText;
    // Only the player signal is followed: a screen change made by code does not recheck the
    // resolution.
    a_roScreen.m_oChangedByPlayerSignal.Add(this, &qCOptionsMenuDisplayResolutionElementGameUi::_OnScreenChanged);
    SetValue(m_pu2Value ? *m_pu2Value : qCUInt2());
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

// Lists the sizes for the selected screen in the order the enumeration returns them. The output is
// cleared first, so a screen id beyond the list leaves it empty, and then only the default can be
// chosen.
void qCOptionsMenuDisplayResolutionElementGameUi::BuildResolutionList(qCTVector<qCUInt2>& a_rvOut) const
{
    a_rvOut.Clear();
    qCTVector<qCScreenDevice> vScreens;
    OptionsEnumScreens(vScreens);
    unsigned int const uScreen = m_pScreen ? m_pScreen->GetDisplayScreenId() : 0u;
    if (uScreen >= vScreens.GetLength())
        return;
    qCTVector<qCScreenResolution> vModes;
    vScreens[uScreen].EnumAvailableResolutions(vModes, true, 32, qCUInt2(0u, 0u));
    for (unsigned int u = 0; u < vModes.GetLength(); ++u)
        a_rvOut.AddParam(vModes[u].m_u2Size);
}

// A size of 0 by 0 stands for the default and skips the search. Another size is accepted only if
// the current screen offers it; otherwise the index becomes -1 and the stored size 0 by 0. As with
// the screen entry, only a match signals and redraws.
void qCOptionsMenuDisplayResolutionElementGameUi::SetValue(qCUInt2 const& a_u2Size)
{
    if (a_u2Size.m_uX || a_u2Size.m_uY)
    {
        qCTVector<qCUInt2> vList;
        BuildResolutionList(vList);
        for (unsigned int u = 0; u < vList.GetLength(); ++u)
            if (vList[u] == a_u2Size)
            {
                m_iIndex = int32_t(u);
                if (m_pu2Value)
                    *m_pu2Value = a_u2Size;
                _ProgramChange();
                return;
            }
    }
    m_iIndex = -1;
    if (m_pu2Value)
        *m_pu2Value = qCUInt2(0u, 0u);
}

// The direction is reversed here: left goes up the list and right goes down towards the default at
// -1. With three sizes, left leads from -1 through 0 and 1 to 2, where it closes.
bool qCOptionsMenuDisplayResolutionElementGameUi::CanPressLeft() const
{
    qCTVector<qCUInt2> vList;
    BuildResolutionList(vList);
    return int64_t(m_iIndex) < int64_t(vList.GetLength()) - 1;
}

// Right stays open down to index 0, because one more press reaches the default.
bool qCOptionsMenuDisplayResolutionElementGameUi::CanPressRight() const
{
    return m_iIndex >= 0;
}

void qCOptionsMenuDisplayResolutionElementGameUi::_Select(int32_t a_iIndex)
{
    qCTVector<qCUInt2> vList;
    BuildResolutionList(vList);
    // Stepping right from index 0 asks for -1, which fails this test and stores the default. An
    // index that the rebuilt list no longer holds ends there too.
    if (a_iIndex >= 0 && unsigned(a_iIndex) < vList.GetLength())
    {
        m_iIndex = a_iIndex;
        if (m_pu2Value)
            *m_pu2Value = vList[unsigned(a_iIndex)];
    }
    else
    {
        m_iIndex = -1;
        if (m_pu2Value)
            *m_pu2Value = qCUInt2(0u, 0u);
    }
    _PlayerChange();
}

void qCOptionsMenuDisplayResolutionElementGameUi::OnLeftPressed()
{
    _Select(m_iIndex + 1);
}

void qCOptionsMenuDisplayResolutionElementGameUi::OnRightPressed()
{
    _Select(m_iIndex - 1);
}

void qCOptionsMenuDisplayResolutionElementGameUi::UpdateDisplay()
{
    // The text comes from the stored size, not from a freshly built list, so _Select and SetValue
    // must keep index and size in step.
    if (m_iIndex < 0 || !m_pu2Value)
        _SetValueText(m_sDefaultText);
    else
    {
        qCTString<char> s;
        qStringBlindFormat(s, "{0}x{1}", m_pu2Value->m_uX, m_pu2Value->m_uY);
        _SetValueText(s);
    }
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

void qCOptionsMenuDisplayResolutionElementGameUi::_OnScreenChanged(qCOptionsMenuElementGameUi&)
{
    // Checks the stored size against the new screen's list. If that screen offers it, the size
    // stays and its index is looked up again, since it may sit elsewhere; if not, the default
    // replaces it.
    SetValue(m_pu2Value ? *m_pu2Value : qCUInt2());
    // Needed for the default path, where SetValue changes the index and size without redrawing.
    UpdateDisplay();
}

// ---------------------------------------------------------------- language

qCOptionsMenuLanguageElementGameUi::~qCOptionsMenuLanguageElementGameUi()
{
    // The entry owns this array, which Init allocates.
    delete[] m_peLanguages;
}

void qCOptionsMenuLanguageElementGameUi::Init(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsKind,
                                              qSLanguage::EType& a_reLanguage,
                                              qCTResourcePtr<qCLocalText> const& a_rTexts,
                                              qCTStr<char> const& a_rsDefaultText)
{
    m_sKind = a_rsKind;
    // Keeps the address of the caller's variable, so the variable must outlive the entry.
    m_peValue = &a_reLanguage;
    m_rTexts = a_rTexts;
    m_sDefaultText = a_rsDefaultText;
    qCTVector<qSLanguage::EType, qCBasicAllocator, 0> veLanguages;
    qLocal::GetKindAvailableLanguages(a_rsKind, veLanguages);
    // Frees the array of an earlier Init, so the entry can be set up again.
    delete[] m_peLanguages;
    m_uCount = veLanguages.GetLength();
    m_peLanguages = m_uCount ? new qSLanguage::EType[m_uCount] : nullptr;
    // The slot just past the last language stands for the default, so it is the starting point
    // until a match is found. A stored language missing from the list also leaves the index here,
    // yet UpdateDisplay still names it, because it reads the value and not the index.
    m_uIndex = m_uCount;
    for (uint32_t u = 0; u < m_uCount; ++u)
    {
        m_peLanguages[u] = veLanguages[u];
        if (veLanguages[u] == a_reLanguage)
            m_uIndex = u;
    }
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

void qCOptionsMenuLanguageElementGameUi::_Moved()
{
    // The slot past the end is stored as None; the bounds test also keeps the array from being
    // read there.
    if (m_peValue)
        *m_peValue = m_uIndex < m_uCount ? m_peLanguages[m_uIndex] : qSLanguage::None;
    UpdateDisplay();
    _PlayerChange();
}

void qCOptionsMenuLanguageElementGameUi::OnLeftPressed()
{
    // The choices form a ring of the languages plus the default slot. With three languages, left
    // from 0 goes to 3, the default, and the next press to 2.
    m_uIndex = m_uIndex == 0 ? m_uCount : m_uIndex - 1;
    _Moved();
}

void qCOptionsMenuLanguageElementGameUi::OnRightPressed()
{
    // The same ring the other way: with three languages, 2 goes to 3, the default, and 3 goes back
    // to 0. With no languages the index stays at 0, which is then the default slot.
    m_uIndex = m_uIndex >= m_uCount ? 0 : m_uIndex + 1;
    _Moved();
}

void qCOptionsMenuLanguageElementGameUi::UpdateDisplay()
{
    if (m_uIndex > m_uCount)
        _SetValueText("# ERROR #"_qs);
    else if (!m_peValue || *m_peValue >= qSLanguage::None)
    {
        _SetValueText(m_sDefaultText);
        m_uIndex = m_uCount;
    }
    else
    {
        qCTStr<char> const& rsSymbol = qSLanguage::GetSymbol(*m_peValue);
        qCLocalText const* const pTexts = m_rTexts.Get();
        // The language symbol serves as the id of its sentence in the text resource.
        if (pTexts)
            _SetValueText(pTexts->GetSentence(pTexts->FindIndexFromId(rsSymbol)));
        else
        {
            qCTString<char> s;
            // Without the text resource, the bare symbol is shown with a marker, so the entry
            // stays readable.
            qStringBlindFormat(s, "{0} *!*", rsSymbol);
            _SetValueText(s);
        }
    }
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

// ---------------------------------------------------------------- key binding

void qCOptionsMenuKeyBindingElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    qCOptionsMenuElementGameUi::GameUiCreated(a_roWindow);
    m_pInputDisplay = a_roWindow.FindChildByIdentifierRecT<qCUIGameInputDisplay>("INPUT_DISPLAY"_qs);
}

void qCOptionsMenuKeyBindingElementGameUi::Init(qCTStr<char> const& a_rsTitle, qSInputKey::EType* a_peKey,
                                                qCTStr<char> const& a_rsInputId, qCTStr<char> const& a_rsPressKeyText,
                                                bool a_bKeyboard, bool a_bMouse, bool a_bPad)
{
    // The value label holds the prompt to press a key, not the key itself; the bound key is shown
    // by the input display. UpdateDisplay shows one or the other, so the prompt can be set once
    // here.
    m_peKey = a_peKey;
    m_bListenKeyboard = a_bKeyboard;
    m_bListenMouse = a_bMouse;
    m_bListenPad = a_bPad;
    _SetValueText(a_rsPressKeyText);
    if (m_pInputDisplay)
        m_pInputDisplay->SetInputId(a_rsInputId);
    if (m_pMainButton)
        m_pMainButton->m_oOnActivated =
            qCTCall1<qCUIEvent&>(this, &qCOptionsMenuKeyBindingElementGameUi::_OnMainButtonPressed);
    _ProgramChange();
    qCOptionsMenuElementGameUi::Init(a_rsTitle);
}

void qCOptionsMenuKeyBindingElementGameUi::SetValue(qSInputKey::EType a_eKey)
{
    if (m_peKey)
        *m_peKey = a_eKey;
    _ProgramChange();
}

// The two widgets are exclusive: the prompt shows while the menu has a pending child state, the
// input display otherwise. Without a menu pointer the entry counts as not listening.
void qCOptionsMenuKeyBindingElementGameUi::UpdateDisplay()
{
    bool const bListening = m_pMenu && m_pMenu->m_pPendingChild;
    OptionsShow(m_pValueLabel, bListening);
    OptionsShow(m_pInputDisplay, !bListening);
    qCOptionsMenuElementGameUi::UpdateDisplay();
}

void qCOptionsMenuKeyBindingElementGameUi::_OnMainButtonPressed(qCUIEvent&)
{
    // Without a menu there is no state to push the listener onto, so the press only redraws.
    if (m_pMenu)
    {
        qCGameOptionsInputKeyBinderGs* const pBinder =
            qCTRegisterClass<qCGameOptionsInputKeyBinderGs>::MetaClass()
                ->template CreateObjectPtrT<qCGameOptionsInputKeyBinderGs>();
        // The listener gets its devices and callback before it is pushed. The callback holds this
        // entry's address, so the entry must still exist when the listener exits.
        pBinder->Setup(m_bListenKeyboard, m_bListenMouse, m_bListenPad,
                       qCGameOptionsInputKeyBinderGs::tKeyFoundCall(
                           this, &qCOptionsMenuKeyBindingElementGameUi::_OnInputBinderKeyFound));
        m_pMenu->AskPushChildState(*pBinder);
    }
    // Must follow the push request, since UpdateDisplay looks at the menu's pending child to
    // decide whether to show the prompt.
    UpdateDisplay();
}

// Runs from the listener's OnExit. It sends the same signals as _PlayerChange, but tells the input
// module about the binding before the redraw, so the key has to be written first.
void qCOptionsMenuKeyBindingElementGameUi::_OnInputBinderKeyFound(qSInputKey::EType a_eKey)
{
    if (m_peKey)
        *m_peKey = a_eKey;
    m_oValueChangedSignal.Call(*this);
    m_oChangedByPlayerSignal.Call(*this);
    g_oInputsModule.NotifyKeyBindingModified(m_peKey);
    UpdateDisplay();
}

// ---------------------------------------------------------------- menu

qCGameOptionsMenuGs::~qCGameOptionsMenuGs()
{
    // Covers a menu destroyed without OnExit; after OnExit the list is already empty and this does
    // nothing.
    _ClearOptions();
}

// The actions are kept by address and must outlive the menu's updates. Until this is called,
// PostUpdate relies on its null tests and presses nothing.
void qCGameOptionsMenuGs::Setup(qCInputKeyAction& a_roLeft, qCInputKeyAction& a_roRight)
{
    m_pLeftAction = &a_roLeft;
    m_pRightAction = &a_roRight;
}

template <class T>
T* qCGameOptionsMenuGs::_AddOptionT(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                    qCUINavigableZone& a_roZone, qCIntRect const& a_roRect)
{
    // The menu owns the entry and deletes it in _ClearOptions; the returned pointer is for the
    // caller's Init and must not be used after that. The widgets have to be created before the
    // main button can be registered with the zone.
    T* const pOption = new T();
    pOption->CreateGameUiFromLevel(a_roScene, a_roLevel, a_roZone, a_roRect);
    if (pOption->m_pMainButton)
        a_roZone.RegisterNavigable(*pOption->m_pMainButton);
    if (qCUIWindow* const pWindow = pOption->GetWindow())
    {
        // Stacked top-down in the order of addition.
        unsigned int uChildren = 0;
        for (qCUIWindow* p = a_roZone.GetFirstChild(); p; p = p->GetNextSibling())
            ++uChildren;
        // The count already includes the new window, hence the minus one: the third child, 40
        // high, is placed at 2 * 40 = 80. The offset uses this window's own height, so rows line
        // up when entries share one height. Other children of the zone take up a row too.
        pWindow->_SetPosition(qCInt2(pWindow->GetPos().m_iX, int(uChildren - 1) * pWindow->GetHeight()));
    }
    pOption->m_oChangedByPlayerSignal.Add(this, &qCGameOptionsMenuGs::_OnElementValueChangedByPlayer);
    m_vpOptions.AddParam(pOption);
    return pOption;
}

qCOptionsMenuRatioElementGameUi* qCGameOptionsMenuGs::AddRatioOption(qCGameScene& a_roScene,
                                                                     qCResourceRef const& a_roLevel,
                                                                     qCUINavigableZone& a_roZone,
                                                                     qCIntRect const& a_roRect)
{
    return _AddOptionT<qCOptionsMenuRatioElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
}

qCOptionsMenuToggleElementGameUi* qCGameOptionsMenuGs::AddToggleOption(qCGameScene& a_roScene,
                                                                       qCResourceRef const& a_roLevel,
                                                                       qCUINavigableZone& a_roZone,
                                                                       qCIntRect const& a_roRect)
{
    return _AddOptionT<qCOptionsMenuToggleElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
}

qCOptionsMenuMultiChoiceElementGameUi* qCGameOptionsMenuGs::AddMultiChoiceOption(qCGameScene& a_roScene,
                                                                                 qCResourceRef const& a_roLevel,
                                                                                 qCUINavigableZone& a_roZone,
                                                                                 qCIntRect const& a_roRect)
{
    return _AddOptionT<qCOptionsMenuMultiChoiceElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
}

qCOptionsMenuDisplayScreenElementGameUi* qCGameOptionsMenuGs::AddScreenDisplayOption(qCGameScene& a_roScene,
                                                                                     qCResourceRef const& a_roLevel,
                                                                                     qCUINavigableZone& a_roZone,
                                                                                     qCIntRect const& a_roRect)
{
    return _AddOptionT<qCOptionsMenuDisplayScreenElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
}

qCOptionsMenuDisplayResolutionElementGameUi* qCGameOptionsMenuGs::AddScreenResolutionOption(
    qCGameScene& a_roScene, qCResourceRef const& a_roLevel, qCUINavigableZone& a_roZone, qCIntRect const& a_roRect)
{
    return _AddOptionT<qCOptionsMenuDisplayResolutionElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
}

qCOptionsMenuLanguageElementGameUi* qCGameOptionsMenuGs::AddLanguageOption(qCGameScene& a_roScene,
                                                                           qCResourceRef const& a_roLevel,
                                                                           qCUINavigableZone& a_roZone,
                                                                           qCIntRect const& a_roRect)
{
    return _AddOptionT<qCOptionsMenuLanguageElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
}

qCOptionsMenuKeyBindingElementGameUi* qCGameOptionsMenuGs::AddKeyBindingOption(qCGameScene& a_roScene,
                                                                               qCResourceRef const& a_roLevel,
                                                                               qCUINavigableZone& a_roZone,
                                                                               qCIntRect const& a_roRect)
{
    qCOptionsMenuKeyBindingElementGameUi* const p =
        _AddOptionT<qCOptionsMenuKeyBindingElementGameUi>(a_roScene, a_roLevel, a_roZone, a_roRect);
    // Set after the entry is built; it needs the menu to push the key listener and to know whether
    // one is pending.
    p->m_pMenu = this;
    return p;
}

// For use after settings were changed behind the entries' backs: it redraws from the stored values
// without raising signals.
void qCGameOptionsMenuGs::RefreshDisplayedOptions()
{
    for (unsigned int u = 0; u < m_vpOptions.GetLength(); ++u)
        m_vpOptions[u]->UpdateDisplay();
}

void qCGameOptionsMenuGs::_ClearOptions()
{
    for (unsigned int u = 0; u < m_vpOptions.GetLength(); ++u)
    {
        // The UI is destroyed while the entry still exists, since its widgets hold callbacks into
        // the entry.
        m_vpOptions[u]->DestroyGameUi();
        delete m_vpOptions[u];
    }
    // Emptying the list drops the deleted pointers, so a second call is harmless.
    m_vpOptions.Clear();
}

void qCGameOptionsMenuGs::OnExit(qSTime const& a_rt)
{
    _ClearOptions();
    qIGameState::OnExit(a_rt);
}

void qCGameOptionsMenuGs::PostUpdate(qSTime const&)
{
    // Without focus, the side actions are left alone and not consumed.
    if (!HasFocus(true))
        return;
    for (unsigned int u = 0; u < m_vpOptions.GetLength(); ++u)
    {
        qCOptionsMenuElementGameUi* const p = m_vpOptions[u];
        if (!p->IsSelected())
            continue;
        // The order of the tests matters: the stroke is eaten only once the entry is known to
        // accept a press. At a bound, the stroke stays available to others.
        if (m_pLeftAction && p->m_pLeftButton && p->CanPressLeft() &&
            m_pLeftAction->_GetAndEat(m_pLeftAction->GetJustStroke()))
            p->m_pLeftButton->ManualPress();
        if (m_pRightAction && p->m_pRightButton && p->CanPressRight() &&
            m_pRightAction->_GetAndEat(m_pRightAction->GetJustStroke()))
            p->m_pRightButton->ManualPress();
    }
}

// ---------------------------------------------------------------- key listener

void qCGameOptionsInputKeyBinderGs::Setup(bool a_bKeyboard, bool a_bMouse, bool a_bPad, tKeyFoundCall const& a_roCall)
{
    // Must run before the state is entered, because PostUpdate scans with these flags and OnExit
    // uses the callback.
    m_bListenKeyboard = a_bKeyboard;
    m_bListenMouse = a_bMouse;
    m_bListenPad = a_bPad;
    m_oKeyFoundCall = a_roCall;
}

void qCGameOptionsInputKeyBinderGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCUIWindow* pDesktop = nullptr;
    // The game desktop is preferred and the general desktop is the fallback. With neither, no
    // cover is made, but listening still works, since the scan does not depend on it.
    if (m_pGame)
        pDesktop = m_pGame->GetGameDesktop() ? static_cast<qCUIWindow*>(m_pGame->GetGameDesktop())
                                             : static_cast<qCUIWindow*>(m_pGame->GetDesktop());
    if (!pDesktop)
        return;
    // A transparent cover over the whole desktop: the UI below gets no mouse.
    qIRenderModule* const pRender = qIRenderModule::Get();
    qCUIPicture* const pCover = pRender ? pDesktop->AddPicture(pRender->m_apBuiltInTextures[qIRenderModule::White])
                                        : pDesktop->AddPicture();
    // Zero alpha keeps the cover invisible while it still lies over the windows below.
    pCover->m_cTint = qCColor(0.0f, 0.0f, 0.0f, 0.0f);
    pCover->FitToParent(true, 0);
    // Remembered so that OnExit can remove it.
    m_pOverlay = pCover;
}

// Returns one freshly struck key from the enabled devices, or KEY_None. Keys already eaten are
// ignored, so a stroke used elsewhere in the frame can't become a binding.
qSInputKey::EType qCGameOptionsInputKeyBinderGs::ScanKeys(bool a_bKeyboard, bool a_bMouse, bool a_bPad)
{
    // Both ends of a range are included, and the pad flag governs two ranges.
    struct Range
    {
        bool m_bOn;
        uint32_t m_uFirst, m_uLast;
    } const aRanges[] = {{a_bKeyboard, 1, 84}, {a_bMouse, 85, 93}, {a_bPad, 94, 105}, {a_bPad, 106, 117}};
    qSInputKey::EType eFound = qSInputKey::KEY_None;
    for (Range const& r : aRanges)
    {
        if (!r.m_bOn)
            continue;
        for (uint32_t k = r.m_uFirst; k <= r.m_uLast; ++k)
        {
            // These three are never offered as bindings; Esc is handled by PostUpdate as the way
            // out.
            if (k == qSInputKey::KEY_Esc || k == qSInputKey::KEY_CapsLock || k == qSInputKey::KEY_PrintScreen)
                continue;
            qCInputKeyState const& ro = qCInputModule::GetKeyState(k);
            if (ro.IsJustStroke() && !ro.IsEaten())
            {
                eFound = qSInputKey::EType(k);
                // Ends only the current range, so the lowest index wins within a range and a later
                // range overrides an earlier one. With strokes on 20, 30 and 86 and both keyboard
                // and mouse enabled, 20 is found first and 86 is returned.
                break;
            }
        }
    }
    return eFound;
}

void qCGameOptionsInputKeyBinderGs::PostUpdate(qSTime const&)
{
    if (!HasFocus(true))
        return;
    // Esc asks to close the listener without recording itself as a key.
    qCInputKeyState const& roEsc = qCInputModule::GetKeyState(qSInputKey::KEY_Esc);
    if (roEsc.IsJustStroke() && !roEsc.IsEaten())
        AskPopThisStateRec();
    qSInputKey::EType const eKey = ScanKeys(m_bListenKeyboard, m_bListenMouse, m_bListenPad);
    if (eKey != qSInputKey::KEY_None)
    {
        // The key is only recorded here and delivered in OnExit.
        m_eKeyFound = eKey;
        AskPopThisStateRec();
    }
}

void qCGameOptionsInputKeyBinderGs::OnExit(qSTime const& a_rt)
{
    // The callback fires only when a key was recorded, so a cancelled listener leaves the binding
    // as it was.
    if (m_eKeyFound != qSInputKey::KEY_None && m_oKeyFoundCall.IsSet())
        m_oKeyFoundCall.Call(m_eKeyFound);
    if (m_pOverlay)
    {
        qCUIWindow* const p = m_pOverlay;
        // The member is cleared before the window is destroyed, so it never points at a deleted
        // window.
        m_pOverlay = nullptr;
        p->DestroyAndDelete();
    }
    qIGameState::OnExit(a_rt);
}
