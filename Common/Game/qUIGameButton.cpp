// The game button: its state machine, sprite sheet, sounds and drawing.
// Stored forms of its style and descriptor are in qUIGameButton_desc.cpp.
#include "Common/Game/qUIGameButton.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Render/qFont.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <cmath>

// Drives a button through its five states and draws the look of the current one. Player input,
// from the mouse or through ManualPress, ManualHover and ManualDeactivate, goes to
// _ChangeButtonState, which applies the enabled and locked rules, calls SetButtonState and then
// plays sounds and raises callbacks; methods such as ButtonUnPress and SetNavEnabled call
// SetButtonState directly and skip all that. SetButtonState also restarts the sprite sheet, whose
// time Update advances on the desktop's time signal and Draw only reads. Textures and state
// animations must be filled in before SetButtonState, which takes the sheet's setup from them.
qIMPLEMENT_CLASS(qCUIGameButton);

namespace qUIGameButtonSheet
{
// Cells per second a sheet can play at; below it the time stays 0.
constexpr float c_fMinCellsPerSecond = 0.0000001f;

// False for NaN, infinities, zero, negative rates and the limit itself. It is asked before the
// rate is used to divide or to advance the time.
bool CanPlay(float a_fCellsPerSecond)
{
    return std::isfinite(a_fCellsPerSecond) && a_fCellsPerSecond > c_fMinCellsPerSecond;
}
} // namespace qUIGameButtonSheet

char const* qSUIGameButtonState::GetLabel(int a_i)
{
    // The order must follow EType, since the enum value is the index.
    static char const* const s_aszLabels[] = {"Standard", "Hovered", "Pressed", "Active", "Disabled"};
    return a_i >= 0 && a_i < 5 ? s_aszLabels[a_i] : nullptr;
}

char const* qSUIGameButtonMode::GetLabel(int a_i)
{
    static char const* const s_aszLabels[] = {"Select", "Push", "Switch"};
    return a_i >= 0 && a_i < 3 ? s_aszLabels[a_i] : nullptr;
}

unsigned int qUIGameButtonStateIndex(unsigned int a_uIndex)
{
    // The assertion reports a bad index and the fallback to 0 selects the Standard entry, so the
    // result can index the arrays of five. A negative state cast to unsigned becomes a large
    // number and ends up there too.
    qAssertion::TestUIntGt(5, a_uIndex, "t_uLength", "a_uIndex", __LINE__);
    return a_uIndex < 5 ? a_uIndex : 0;
}

int qUIGameButtonRoundHalfDown(float a_f)
{
    if (!std::isfinite(a_f))
        return 0;
    // Taking off 0.5 before rounding up sends halves down: 2.5 gives ceil(2.0) = 2, 2.6 gives
    // ceil(2.1) = 3 and -2.5 gives -3. The clamp precedes the cast because converting a double
    // outside the int range is undefined.
    double const d = std::ceil(static_cast<double>(a_f) - 0.5);
    return static_cast<int>(std::fmax(-2147483648.0, std::fmin(2147483647.0, d)));
}

// ---------------------------------------------------------------- button

qCUIGameButton::qCUIGameButton()
{
    m_Margin = qCUIMargin();
    m_InnerMargin = qCUIMargin();
}

qCUIGameButton::~qCUIGameButton()
{
    // Disconnected first, so that no time signal calls Update while the textures are being
    // released.
    m_oUpdateProxy.Disconnect();
    for (unsigned int u = 0; u < 5; ++u)
    {
        m_arBackgroundTextures[u]._Set(nullptr);
        m_arPictures[u]._Set(nullptr);
    }
    // The sheet input holds its own texture pointer, set by SetButtonState, so it is cleared
    // separately from the arrays.
    m_oSheetInput.m_pTexture._Set(nullptr);
}

void qCUIGameButton::OnDesktopChanged(qCUIDesktop* a_pPrevious)
{
    qCUINavigable::OnDesktopChanged(a_pPrevious);
    _StopAnimationUpdate();
    // The old desktop's signal is dropped before the new one is connected, so that two desktops do
    // not both drive Update. Without a desktop the button stays unconnected and its sheet time
    // stands still.
    m_oUpdateProxy.Disconnect();
    if (m_pDesktop)
        m_oUpdateProxy.Connect(m_pDesktop->m_TimeSignal, qCTCall1<qSTime const&>(this, &qCUIGameButton::Update));
}

// Changes the look without asking whether the change is allowed. Setting the state the button
// already has restarts its sheet. a_bAtEnd starts the sheet at its last cell instead of its first.
void qCUIGameButton::SetButtonState(qSUIGameButtonState::EType a_eState, bool a_bAtEnd)
{
    unsigned int const u = qUIGameButtonStateIndex(static_cast<unsigned int>(a_eState));
    m_eState = static_cast<qSUIGameButtonState::EType>(u);
    qCUIGameButtonStateAnim const& roAnim = m_aoStateAnims[u];
    if (roAnim.m_sElementAnim.GetLength())
        PlayAnimation(roAnim.m_sElementAnim, false);
    qCTexture const* const pTexture = m_arBackgroundTextures[u].Get();
    // The sheet input keeps its earlier contents on this path, so m_bSheetAnimated has to be
    // tested before the input is used.
    if (!pTexture || !roAnim.m_bSheetAnimated)
    {
        m_bSheetAnimated = false;
        return;
    }
    m_bSheetAnimated = true;
    m_fSheetTime = 0.0f;
    // A stored grid of 0 is cut as 1 so that the sheet still shows.
    m_oSheetInput.m_pTexture = m_arBackgroundTextures[u];
    m_oSheetInput.m_u2Grid = qCUInt2(roAnim.GetColumns(), roAnim.GetRows());
    qCUIAnimPictureSequence& rSeq = m_oSheetSequence;
    rSeq.m_bLoop = true;
    rSeq.m_fFps = roAnim.m_fFramesPerSecond;
    rSeq.m_uStartFrame = 0;
    rSeq.m_uLoopStartFrame = roAnim.m_uLoopFrame;
    // Wide and signed: a 0 grid gives -1, which means no cell past the first.
    int64_t const iLast = static_cast<int64_t>(roAnim.m_uColumns) * static_cast<int64_t>(roAnim.m_uRows) - 1;
    // A 4 by 2 grid gives 7; a 65536 by 65537 grid is capped at the largest 32-bit frame number.
    rSeq.m_uEndFrame = iLast < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(iLast, 0xFFFFFFFFll));
    // With 7 as the last cell and 12 cells per second, the time becomes 7 / 12, about 0.58
    // seconds. A rate that cannot play leaves it at 0 and is not divided by.
    if (a_bAtEnd && qUIGameButtonSheet::CanPlay(rSeq.m_fFps))
        m_fSheetTime = static_cast<float>(rSeq.m_uEndFrame) / rSeq.m_fFps;
}

void qCUIGameButton::Update(qSTime const& a_roTime)
{
    if (!m_bSheetAnimated)
        return;
    if (!qUIGameButtonSheet::CanPlay(m_oSheetSequence.m_fFps))
    {
        m_fSheetTime = 0.0f;
        return;
    }
    m_fSheetTime += a_roTime.m_fDelta;
    // The negated comparison also catches NaN, which would fail a plain test for a negative time
    // and then stay in the sum.
    if (!(m_fSheetTime >= 0.0f))
        m_fSheetTime = 0.0f;
    // Past the end the time goes to the loop cell, not to 0, so the cells before it belong to the
    // first pass only. The overshoot is dropped.
    if (m_fSheetTime > m_oSheetSequence.GetDuration())
        m_fSheetTime = m_oSheetSequence.GetLoopStartTime();
}

qCUIAnimPictureSequence qCUIGameButton::_GetDrawnSequence() const
{
    // A copy is changed, so the stored sequence keeps its own rate and Update still sees that it
    // cannot play.
    qCUIAnimPictureSequence o = m_oSheetSequence;
    // A rate that cannot play holds the first cell; at a rate of 0 the
    // sheet's own drawing would show nothing at all.
    if (!qUIGameButtonSheet::CanPlay(o.m_fFps))
    {
        o.m_uEndFrame = o.m_uStartFrame;
        o.m_fFps = 1.0f;
    }
    return o;
}

unsigned int qCUIGameButton::GetCurrentSheetCell() const
{
    if (!m_bSheetAnimated)
        return m_oSheetSequence.m_uStartFrame;
    return _GetDrawnSequence().GetFrame(m_fSheetTime);
}

float qCUIGameButton::_GetSoundTime() const { return m_pSceneTime ? m_pSceneTime->m_fTime : 0.0f; }

void qCUIGameButton::_Play(qCSoundDesc const* a_pSound) const
{
    if (a_pSound)
        a_pSound->Play2d(_GetSoundTime(), 0, nullptr);
}

void qCUIGameButton::PlayRefusedSound() const { _Play(m_pRefusedSound); }

void qCUIGameButton::_Raise(qCTCall1<qCUIEvent&> const& a_roCall)
{
    if (!a_roCall)
        return;
    qCUIEvent oEvent(*this);
    a_roCall(oEvent);
}

// The new state is stored before a callback runs, and m_eState is read again for each later step,
// so a callback that changes the state decides which of the remaining sounds and callbacks follow.
// A Push click from Hovered makes two calls: the first raises activated, the second deactivated
// and then hovered.
void qCUIGameButton::_ChangeButtonState(qSUIGameButtonState::EType a_eNew)
{
    using S = qSUIGameButtonState;
    S::EType eOld = m_eState;
    if (!IsEnabledRecursive())
    {
        // A Push button is Active only during its click. If the activated callback disables an
        // element above it, the button must still get out of Active, so this one change passes.
        if (!(m_eMode == qSUIGameButtonMode::Push && eOld == S::Active))
            return;
        eOld = S::Active;
    }
    if (a_eNew == m_eState)
        return;
    if (m_bLocked)
    {
        // A locked button ignores Pressed without a sound and answers Active with the refused
        // sound. Hovered and Standard still pass.
        if (a_eNew == S::Pressed)
            return;
        if (a_eNew == S::Active)
        {
            PlayRefusedSound();
            return;
        }
    }
    SetButtonState(a_eNew, false);
    if (eOld == S::Active)
        _Raise(m_oOnDeactivated);
    if (m_eState == S::Active)
    {
        _Play(m_pActivateSound);
        _Raise(m_oOnActivated);
    }
    if (m_eState == S::Hovered)
    {
        // Coming from Active is the tail of a click, so the hover sound is left out and only the
        // callback runs.
        if (eOld != S::Active)
            _Play(m_pHoverSound);
        _Raise(m_oOnHovered);
    }
    if (m_eState == S::Standard)
        _Raise(m_oOnStandard);
    if (m_eState == S::Pressed)
        _Raise(m_oOnPressed);
}

void qCUIGameButton::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    using S = qSUIGameButtonState;
    // Read before the base handler, which may set the flag; read later, an entry could look like a
    // move.
    bool const bWasOver = HasFlag(c_uFlagMouseOver);
    qCUINavigable::OnMouseOver(a_roPos, a_roStatus);
    if (!bWasOver)
    {
        m_bIgnoreMouseHover = false;
        _Raise(m_oOnMouseEnter);
    }
    else
    {
        // After ManualHover(false), a mouse that merely rests on the button must not hover it
        // again. While this holds, m_oPressable gets no input either.
        if (m_eState == S::Standard && m_bIgnoreMouseHover)
            return;
        m_bIgnoreMouseHover = false;
    }
    bool const bClick = m_oPressable.OnMouseOver(a_roPos, a_roStatus);
    switch (m_eState)
    {
    case S::Standard:
    case S::Hovered:
    case S::Pressed:
        if (bClick)
        {
            _ChangeButtonState(S::Active);
            // The state is tested again because the activated callback may have disabled the
            // button, and going to Hovered would undo that.
            if (m_eMode == qSUIGameButtonMode::Push && m_eState != S::Disabled)
                _ChangeButtonState(S::Hovered);
            m_oPressable.OnMouseQuit();
        }
        else
            _ChangeButtonState(m_oPressable.m_bPressed ? S::Pressed : S::Hovered);
        break;
    case S::Active:
        if (!bClick)
            break;
        // A second click turns a Switch off, while an Active Select button refuses it and stays
        // on.
        if (m_eMode == qSUIGameButtonMode::Switch)
        {
            _ChangeButtonState(S::Hovered);
            m_oPressable.OnMouseQuit();
        }
        else
            PlayRefusedSound();
        break;
    default:
        if (bClick)
            PlayRefusedSound();
        break;
    }
}

void qCUIGameButton::OnMouseQuit()
{
    qCUINavigable::OnMouseQuit();
    m_oPressable.OnMouseQuit();
    // Active is left alone, so a Select or Switch choice outlasts the pointer.
    if (m_eState == qSUIGameButtonState::Hovered || m_eState == qSUIGameButtonState::Pressed)
        _ChangeButtonState(qSUIGameButtonState::Standard);
}

void qCUIGameButton::ManualPress()
{
    using S = qSUIGameButtonState;
    S::EType const eBefore = m_eState;
    if (eBefore == S::Standard || eBefore == S::Hovered || eBefore == S::Pressed)
    {
        _ChangeButtonState(S::Active);
        // Push goes straight back to Hovered if it was hovered before; from Standard or Pressed it
        // ends in Standard.
        if (m_eMode == qSUIGameButtonMode::Push && m_eState != S::Disabled)
            _ChangeButtonState(eBefore == S::Hovered ? S::Hovered : S::Standard);
        m_oPressable.OnMouseQuit();
    }
    else if (eBefore == S::Active && m_eMode == qSUIGameButtonMode::Switch)
    {
        // A mouse click ends in Hovered at this point; a press without a pointer ends in Standard.
        _ChangeButtonState(S::Standard);
        m_oPressable.OnMouseQuit();
    }
    else
        PlayRefusedSound();
}

void qCUIGameButton::ManualDeactivate()
{
    // Push is left out because it leaves Active by itself within the click.
    if (m_eState == qSUIGameButtonState::Active && m_eMode != qSUIGameButtonMode::Push)
        _ChangeButtonState(qSUIGameButtonState::Standard);
}

void qCUIGameButton::ManualHover(bool a_bOn)
{
    using S = qSUIGameButtonState;
    if (a_bOn)
    {
        if (m_eState == S::Standard)
            _ChangeButtonState(S::Hovered);
    }
    else if (m_eState == S::Hovered || m_eState == S::Pressed)
    {
        // Holds until the mouse enters anew or moves over the button in a state other than
        // Standard.
        m_bIgnoreMouseHover = true;
        _ChangeButtonState(S::Standard);
    }
}

void qCUIGameButton::ButtonUnHover()
{
    if (m_eState == qSUIGameButtonState::Hovered)
        SetButtonState(qSUIGameButtonState::Standard, false);
}

void qCUIGameButton::ButtonUnPress()
{
    // Tests Active, not Pressed: this is the counterpart of ButtonPress.
    if (m_eState == qSUIGameButtonState::Active)
        SetButtonState(qSUIGameButtonState::Standard, false);
}

void qCUIGameButton::ButtonEnable()
{
    // Starting at the end shows the last cell of the Standard sheet at once, without its opening
    // cells.
    if (m_eState == qSUIGameButtonState::Disabled)
        SetButtonState(qSUIGameButtonState::Standard, true);
}

void qCUIGameButton::SetNavSelected(bool a_bSelected)
{
    qCUINavigable::SetNavSelected(a_bSelected);
    // Selection passes through _ChangeButtonState and so can give the hover sound and callback. An
    // Active or Disabled button keeps its state.
    ManualHover(a_bSelected);
}

void qCUIGameButton::SetNavEnabled(bool a_bEnabled)
{
    qCUINavigable::SetNavEnabled(a_bEnabled);
    // Set directly, so the enabled and locked checks of _ChangeButtonState cannot block it.
    // Enabling a button that is not Disabled leaves its state alone.
    if (!a_bEnabled)
        SetButtonState(qSUIGameButtonState::Disabled, false);
    else if (m_eState == qSUIGameButtonState::Disabled)
        SetButtonState(qSUIGameButtonState::Standard, true);
}

qCTexture const* qCUIGameButton::GetCurStateButtonTexture() const
{
    return m_arBackgroundTextures[qUIGameButtonStateIndex(m_eState)].Get();
}

qCTexture const* qCUIGameButton::GetCurStateButtonPicture() const
{
    unsigned int const u = qUIGameButtonStateIndex(m_eState);
    qCTexture const* const p = m_arPictures[u].Get();
    if (!p && (m_eState == qSUIGameButtonState::Pressed || m_eState == qSUIGameButtonState::Active))
        return m_arPictures[qSUIGameButtonState::Hovered].Get();
    return p;
}

bool qCUIGameButton::_IsReady(qCTexture const* a_p)
{
    return a_p && a_p->GetResourceState() == qIResource::Loaded && a_p->m_uInstallState == 1;
}

void qCUIGameButton::Draw(qCUiDrawer& a_roDrawer)
{
    float const fAlpha = GetAlphaRecursive();
    // The picture goes only over a drawn background; the text goes regardless.
    if (_DrawBackground(a_roDrawer, fAlpha))
        _DrawPicture(a_roDrawer, fAlpha);
    _DrawText(a_roDrawer, fAlpha);
}

bool qCUIGameButton::_DrawBackground(qCUiDrawer& a_roDrawer, float a_fAlpha)
{
    unsigned int const u = qUIGameButtonStateIndex(m_eState);
    qCInt2 const i2Origin = a_roDrawer.m_i2WindowOrigin;
    qCInt2 const i2Size = GetSize();
    qCTexture const* const pBackground = GetCurStateButtonTexture();
    if (!_IsReady(pBackground))
        return false;
    qCColor oBackColor = m_aoBackgroundColors[u];
    oBackColor.m_fA *= a_fAlpha;
    // The sheet shows nothing for a texture without a size: no picture over it.
    if (m_bSheetAnimated && m_oSheetInput.m_pTexture.Get() == pBackground)
        return m_oSheetInput.Draw(a_roDrawer, _GetDrawnSequence(), m_fSheetTime, oBackColor, i2Origin, i2Size);
    // Also reached when the sheet input holds a texture other than the current state's; one quad
    // then covers the button.
    qC2dUvRect oQuad;
    oQuad.m_fLeft = static_cast<float>(i2Origin.m_iX);
    oQuad.m_fTop = static_cast<float>(i2Origin.m_iY);
    oQuad.m_fRight = static_cast<float>(i2Origin.m_iX + i2Size.m_iX);
    oQuad.m_fBottom = static_cast<float>(i2Origin.m_iY + i2Size.m_iY);
    oQuad.m_cColor = oBackColor;
    a_roDrawer.Draw2DTexures(pBackground, &oQuad, 1, true);
    return true;
}

void qCUIGameButton::_DrawPicture(qCUiDrawer& a_roDrawer, float a_fAlpha)
{
    unsigned int const u = qUIGameButtonStateIndex(m_eState);
    qCInt2 const i2Origin = a_roDrawer.m_i2WindowOrigin;
    qCInt2 const i2Size = GetSize();
    if (qCTexture const* const pPicture = GetCurStateButtonPicture(); _IsReady(pPicture))
    {
        // Only a size of 0 by 0 means the whole button, and the offset is then ignored. Otherwise
        // origin (100, 50), offset (10, 5) and size (40, 30) give a rectangle from (110, 55) to
        // (150, 85).
        bool const bWhole = m_v2PictureSize.m_iX == 0 && m_v2PictureSize.m_iY == 0;
        qCInt2 const i2Pos = bWhole ? i2Origin : qCInt2(i2Origin.m_iX + m_v2PictureOffset.m_iX, i2Origin.m_iY + m_v2PictureOffset.m_iY);
        qCInt2 const i2PicSize = bWhole ? i2Size : m_v2PictureSize;
        qC2dUvRect oPic;
        oPic.m_fLeft = static_cast<float>(i2Pos.m_iX);
        oPic.m_fTop = static_cast<float>(i2Pos.m_iY);
        oPic.m_fRight = static_cast<float>(i2Pos.m_iX + i2PicSize.m_iX);
        oPic.m_fBottom = static_cast<float>(i2Pos.m_iY + i2PicSize.m_iY);
        // The colour is that of the real state, even when the picture is borrowed from Hovered.
        oPic.m_cColor = m_aoPictureColors[u];
        oPic.m_cColor.m_fA *= a_fAlpha;
        a_roDrawer.Draw2DTexures(pPicture, &oPic, 1, true);
    }
}

void qCUIGameButton::_DrawText(qCUiDrawer& a_roDrawer, float a_fAlpha)
{
    if (m_sTitle.GetLength() == 0)
        return;
    unsigned int const u = qUIGameButtonStateIndex(m_eState);
    qCInt2 const i2Origin = a_roDrawer.m_i2WindowOrigin;
    qCInt2 const i2Size = GetSize();
    qCFont const* const pFont = GetFont();
    // A font without line height cannot be scaled to the text height.
    if (!pFont || !(pFont->GetLineHeightF() > 0.0f))
        return;
    bool const bWhole = m_v2TextSize.m_iX == 0 && m_v2TextSize.m_iY == 0;
    qCInt2 const i2Pos = bWhole ? i2Origin : qCInt2(i2Origin.m_iX + m_v2TextOffset.m_iX, i2Origin.m_iY + m_v2TextOffset.m_iY);
    qCInt2 const i2TextSize = bWhole ? i2Size : m_v2TextSize;
    // A text height of 32 with a line height of 40 gives 0.8. Wrapping uses the same scale, so
    // lines break at the width they are drawn with.
    float const fScale = static_cast<float>(m_iTextHeight) / pFont->GetLineHeightF();
    // Declared outside the call because the returned string may refer to this buffer until the
    // text is drawn.
    qCTString<char> sWrapped;
    qCTStr<char> const sText = pFont->ComputeWrappedText(m_sTitle, sWrapped, i2TextSize.m_iX, fScale);
    qCColor oColor = m_aoTextColors[u];
    oColor.m_fA *= a_fAlpha;
    a_roDrawer.Draw2DTextInRect(sText, qCVec2(i2Pos), qCVec2(i2TextSize), m_eTextHAlign, m_eTextVAlign, oColor, pFont,
                                fScale, false, nullptr);
}
