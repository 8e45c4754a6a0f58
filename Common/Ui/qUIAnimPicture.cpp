// The flip-book's cell choice and drawing, its playback clock and its place
// in the desktop's time signal.
#include "Common/Ui/qUIAnimPicture.h"

#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <algorithm>
#include <cmath>

// Plays a range of cells from a grid texture as an animation. The sequence turns a time into a
// frame number, the input turns that frame into a texture cell and draws it, and the window keeps
// the clock. The clock advances through the desktop's time signal, which the window joins only
// while auto-play is on and it is visible on a desktop. Changes of visibility, desktop or parent,
// and destruction, keep that connection in step.
qIMPLEMENT_CLASS(qCUIAnimPicture);

float qCUIAnimPictureSequence::GetDuration() const
{
    // Both end frames count: frames 0 to 7 at 4 a second last 2 seconds. The signed 64-bit
    // difference keeps an end before the start from wrapping.
    return static_cast<float>(static_cast<int64_t>(m_uEndFrame) - m_uStartFrame + 1) / m_fFps;
}

uint32_t qCUIAnimPictureSequence::GetFrame(float a_fTime) const
{
    // Frames counted in a double: a rate or time from data may be huge or not a number.
    double const dFrames = std::trunc(static_cast<double>(m_fFps) * static_cast<double>(a_fTime));
    // Written as a negated test so that a value that is not a number also gives the start frame.
    if (!(dFrames >= 1.0))
        return m_uStartFrame;
    // Limited before the cast below, which is undefined for a double out of range. The maximum
    // keeps the start frame when the end lies before it.
    if (dFrames > static_cast<double>(m_uEndFrame) - m_uStartFrame)
        return std::max(m_uEndFrame, m_uStartFrame);
    // With frames 4 to 7 at 10 a second, time 0.25 gives 2 whole frames and so frame 6.
    return m_uStartFrame + static_cast<uint32_t>(dFrames);
}

float qCUIAnimPictureSequence::GetLoopStartTime() const
{
    float const n = static_cast<float>(static_cast<int64_t>(m_uEndFrame) - m_uStartFrame + 1);
    return GetDuration() * static_cast<float>(static_cast<int64_t>(m_uLoopStartFrame) - m_uStartFrame + 1) / n;
}

bool qCUIAnimPictureInput::IsFinished(qCUIAnimPictureSequence const& a_roSequence, float a_fTime) const
{
    return !a_roSequence.m_bLoop && a_fTime >= a_roSequence.GetDuration();
}

bool qCUIAnimPictureInput::Draw(qCUiDrawer& a_roDrawer, qCUIAnimPictureSequence const& a_roSequence, float a_fTime,
                                qCColor const& a_roColor, qCInt2 const& a_roPosition, qCInt2 const& a_roSize) const
{
    qCTexture const* const pTexture = m_pTexture.Get();
    // Refused before anything is computed: a zero grid side would divide by zero below.
    if (!pTexture || pTexture->GetResourceState() != qIResource::Loaded || pTexture->m_uInstallState != 1 ||
        !pTexture->HasSize() || m_u2Grid.m_uX == 0 || m_u2Grid.m_uY == 0 || a_roSequence.m_fFps == 0.0f)
        return false;
    uint64_t const uFrame = a_roSequence.GetFrame(a_fTime);
    // Whole-number division: 100 texels in 3 columns give cells of 33, and the last texel is
    // unused.
    int64_t const iCellW = pTexture->GetWidth() / m_u2Grid.m_uX, iCellH = pTexture->GetHeight() / m_u2Grid.m_uY;
    // Frames run row by row: in a grid of 4 columns frame 5 is column 1, row 1.
    int64_t const iColumn = static_cast<int64_t>(uFrame % m_u2Grid.m_uX), iRow = static_cast<int64_t>(uFrame / m_u2Grid.m_uX);
    // A frame past the grid lies below the texture; its corners still fit an int.
    auto const Texel = [](int64_t a_i) { return static_cast<int>(std::min<int64_t>(a_i, 1073741824)); };
    int const x0 = Texel(iCellW * iColumn), x1 = Texel(iCellW * (iColumn + 1));
    int const y0 = Texel(iCellH * iRow), y1 = Texel(iCellH * (iRow + 1));
    a_roDrawer.Draw2DTexure(pTexture, qCInt2(x0, y0), qCInt2(x1, y0), qCInt2(x1, y1), qCInt2(x0, y1), a_roPosition,
                            qCInt2(a_roPosition.m_iX + a_roSize.m_iX, a_roPosition.m_iY + a_roSize.m_iY), a_roColor, true);
    return true;
}

qCUIAnimPicture::qCUIAnimPicture()
{
    // Draw takes the margins off the size, so zero margins let the picture fill the window.
    m_InnerMargin.Set(0);
}

void qCUIAnimPicture::StartAutoPlay()
{
    if (m_bAutoPlay)
        return;
    // Off a desktop or hidden, only the flag is set; the visibility and desktop handlers connect
    // later.
    if (m_pDesktop && IsVisibleRecursive())
        _RegisterUpdateToDesktop(*m_pDesktop);
    m_bAutoPlay = true;
}

void qCUIAnimPicture::StopAutoPlay()
{
    if (!m_bAutoPlay)
        return;
    m_bAutoPlay = false;
    if (m_bUpdateRegistered && m_pDesktop)
        _UnregisterUpdateToDesktop(*m_pDesktop);
    // Also done without a desktop, since the proxy itself holds the connection.
    m_oUpdate.Disconnect();
    m_bUpdateRegistered = false;
}

void qCUIAnimPicture::_RegisterUpdateToDesktop(qCUIDesktop& a_roDesktop)
{
    m_oUpdate.Connect(a_roDesktop.m_TimeSignal, qCTCall1<qSTime const&>(this, &qCUIAnimPicture::_DesktopUpdate));
    m_bUpdateRegistered = true;
}

void qCUIAnimPicture::_UnregisterUpdateToDesktop(qCUIDesktop&)
{
    m_oUpdate.Disconnect();
    m_bUpdateRegistered = false;
}

void qCUIAnimPicture::_DesktopUpdate(qSTime const& a_roTime)
{
    m_fTime += m_bReverse ? -a_roTime.m_fDelta : a_roTime.m_fDelta;
    if (m_fTime < 0.0f)
    {
        // The clock is set before the callback runs, so a time chosen by the callback is kept.
        m_fTime = 0.0f;
        if (m_oOnEnd.IsSet())
            m_oOnEnd(*this);
        return;
    }
    if (m_fTime > m_oSequence.GetDuration())
    {
        m_fTime = m_oSequence.GetLoopStartTime();
        if (m_oOnEnd.IsSet())
            m_oOnEnd(*this);
    }
}

void qCUIAnimPicture::OnVisibilityChanged()
{
    qCUIWindow::OnVisibilityChanged();
    if (!m_bAutoPlay)
        return;
    if (IsVisibleRecursive())
    {
        // Being shown restarts the animation, whereas moving to another desktop keeps the time.
        m_fTime = 0.0f;
        if (m_pDesktop)
            _RegisterUpdateToDesktop(*m_pDesktop);
    }
    else if (m_bUpdateRegistered && m_pDesktop)
        _UnregisterUpdateToDesktop(*m_pDesktop);
}

void qCUIAnimPicture::OnDesktopChanged(qCUIDesktop* a_pPrevious)
{
    qCUIWindow::OnDesktopChanged(a_pPrevious);
    if (m_bUpdateRegistered)
    {
        // The previous desktop may be gone already: the proxy knows its signal.
        m_oUpdate.Disconnect();
        m_bUpdateRegistered = false;
    }
    if (m_pDesktop && m_bAutoPlay && IsVisibleRecursive())
        _RegisterUpdateToDesktop(*m_pDesktop);
}

void qCUIAnimPicture::OnParentChanged()
{
    qCUIWindow::OnParentChanged();
    // Losing the parent clears the auto-play flag, so a picture attached again needs a new
    // StartAutoPlay.
    if (!m_pParent && m_bAutoPlay)
        StopAutoPlay();
}

void qCUIAnimPicture::OnDestroying()
{
    qCUIWindow::OnDestroying();
    // Disconnects the clock so that the desktop's signal does not go on calling a destroyed
    // window.
    if (m_bAutoPlay)
        StopAutoPlay();
}

void qCUIAnimPicture::Draw(qCUiDrawer& a_roDrawer)
{
    // A copy, because multiplying the member itself would fade the picture further with each draw.
    qCColor oColor = m_cColor;
    oColor.m_fA *= GetAlphaRecursive();
    m_oInput.Draw(a_roDrawer, m_oSequence, m_fTime, oColor, a_roDrawer.m_i2ClientOrigin,
                  qCInt2(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                         GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom));
}
