// The game UI desktop: letterboxing, the layers and the 3D placement.
#include "Common/Engine/qGameUiDesktop.h"

#include <cmath>
#include <cstdlib>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qEngine.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Ui/qUILayouter.h"

qIMPLEMENT_CLASS(qCGameUiDesktop);

char const* const c_sGameDesktopMainLayerTitle = "GameDesktop MainLayer";

namespace qGameUiDesktop
{
// Both bars are made here, hidden and as children of the desktop. _UpdateSize alone gives them a
// place and shows them. Without a render module the picture simply has no texture.
qCUIPicture* AddBar(qCUIWindow& a_roParent)
{
    qIRenderModule* const pRender = qIRenderModule::Get();
    qCUIPicture* const pBar = pRender ? a_roParent.AddPicture(pRender->m_apBuiltInTextures[qIRenderModule::Black])
                                      : a_roParent.AddPicture();
    pBar->HideRightNow();
    return pBar;
}

// Where a point lands in device coordinates, mirrored through the centre
// when it lies behind the camera. False for a point with no place on the
// screen (on the camera's plane, or not a number): no pixel comes of it.
bool Project(qCMatrix4 const& a_m, qCVec3 const& a_vPos, qCVec3& a_rq)
{
    // The homogeneous transform divides by w, which is negative behind the camera and so flips x
    // and y. Negating the result turns them back: a point 10 units behind the camera lands where
    // its counterpart 10 units in front does.
    a_rq = a_m.TransformPointH(a_vPos);
    if (a_rq.m_fZ > 1.0f)
        a_rq = -a_rq;
    // A NaN depth fails the comparison above and is caught here, as is the infinity from a
    // division by zero.
    return std::isfinite(a_rq.m_fX) && std::isfinite(a_rq.m_fY) && std::isfinite(a_rq.m_fZ);
}
}   // namespace qGameUiDesktop

qCGameUiDesktop::qCGameUiDesktop()
{
    m_InnerMargin = qCUIMargin();
    // With the null layouter on the desktop too, the positions set in _UpdateSize are the ones
    // that count.
    m_pLayouter = &qIUILayouter::Null;
    m_pMainLayer = new qCUILayoutWindow();
    m_pMainLayer->m_pLayouter = &qIUILayouter::Null;   // this desktop places the layers
    AddChild(*m_pMainLayer);
    m_pMainLayer->SetTitle(c_sGameDesktopMainLayerTitle);
    m_pMainLayer->m_uFlags |= 0x50;
    m_pMainLayer->Show();
    // The bars are siblings of the main layer, not its children, because they cover the strips
    // outside its rectangle.
    m_pTopBar = qGameUiDesktop::AddBar(*this);
    m_pBottomBar = qGameUiDesktop::AddBar(*this);
}

// Layout waits for a parent. A size set while the desktop was loose is applied here, so the order
// of SetSize and AddChild does not matter.
void qCGameUiDesktop::OnParentChanged()
{
    qCUIWindow::OnParentChanged();
    if (m_pParent)
        _UpdateSize(GetWidth(), GetHeight());
}

void qCGameUiDesktop::OnSizeChanged(qCIntRect const& a_roPrevious)
{
    qCUIWindow::OnSizeChanged(a_roPrevious);
    if (m_pParent)
        _UpdateSize(GetWidth(), GetHeight());
}

// Splits the given size into main layer and bars, then refits the game layers. For 1440 x 900 the
// aspect 1.6 is below 16:9, so the layer is 810 high at y 45, between bars that start at 0 and
// 855.
void qCGameUiDesktop::_UpdateSize(int a_iWidth, int a_iHeight)
{
    // A minimised (zero) size has no aspect: the last layout stays.
    if (a_iWidth <= 0 || a_iHeight <= 0)
        return;
    float const fWidth = static_cast<float>(a_iWidth), fHeight = static_cast<float>(a_iHeight);
    m_fCurrentAspect = fWidth / fHeight;
    int iLayerHeight = a_iHeight, iBar = 0;
    bool const bLetterbox = m_fCurrentAspect < m_fMinAspect;
    if (bLetterbox)
    {
        // In float: in double the bar of a 16:10 window comes out one higher.
        m_fCurrentAspect = m_fMinAspect;
        // The float nearest to 16/9 lies slightly above the true ratio. Double precision would
        // give just under 810 for a width of 1440, and the ceil below would lift a bar of
        // 45.000003 to 46.
        float const fLayer = fWidth / m_fMinAspect;
        float const fFloor = std::floor(fLayer);
        // Rounds to nearest with an exact half going down: 562.5 becomes 562.
        iLayerHeight = static_cast<int>(fLayer - fFloor > 0.5f ? std::ceil(fLayer) : fFloor);
        // Taken from the unrounded layer height: for 1000 x 600, (600 - 562.5) / 2 = 18.75 gives
        // 19.
        iBar = static_cast<int>(std::ceil((fHeight - fLayer) * 0.5f));
    }
    m_pMainLayer->SetSize(a_iWidth, iLayerHeight, true);
    m_pMainLayer->_SetPosition(qCInt2(0, iBar));
    // Hidden first in every case, so a change from a narrow to a wide size leaves no bar showing.
    m_pTopBar->HideRightNow();
    m_pBottomBar->HideRightNow();
    if (bLetterbox)
    {
        m_pTopBar->_SetPosition(qCInt2(0, 0));
        m_pTopBar->SetSize(a_iWidth, iBar, true);
        m_pTopBar->Show();
        m_pBottomBar->_SetPosition(qCInt2(0, iBar + iLayerHeight));
        // The extra pixel carries the bar past the bottom edge whatever the rounding did: 855 + 46
        // = 901 for a height of 900.
        m_pBottomBar->SetSize(a_iWidth, iBar + 1, true);
        m_pBottomBar->Show();
    }
    // The layers take their size from the main layer, so this must follow its SetSize.
    for (auto it = m_oLayers.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        it->m_Value->FitToParent(false, 0);
}

// Each call appends a record to m_vLayers, even for an id already in use, while m_oLayers keeps
// just the latest window for an id. The window must be a child before FitToParent, which takes the
// parent's size.
qCUIDeferredRenderWindow* qCGameUiDesktop::AddGameUiLayer(int a_iId, qCTStr<char> const& a_rsName)
{
    qSLayer& roLayer = m_vLayers.Add();
    roLayer.m_iId = a_iId;
    roLayer.m_sName = a_rsName;
    qCUIDeferredRenderWindow* const pWindow = new qCUIDeferredRenderWindow();
    m_pMainLayer->AddChild(*pWindow);
    pWindow->FitToParent(false, 0);
    pWindow->SetIdentifier(a_rsName);
    m_oLayers.AddOrSet(a_iId, pWindow);
    return pWindow;
}

// The fallback to the main layer means callers need no null check. The cast is there only because
// _Find is not const.
qCUIWindow* qCGameUiDesktop::GetGameUiLayer(int a_iId) const
{
    auto* const pPair = const_cast<qCTMap<int, qCUIDeferredRenderWindow*>&>(m_oLayers)._Find(a_iId);
    return pPair ? static_cast<qCUIWindow*>(pPair->m_Value) : m_pMainLayer;
}

qIRenderWindow* qCGameUiDesktop::GetProjectionWindow() const
{
    if (m_pProjectionWindow)
        return m_pProjectionWindow;
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    return pEngine ? pEngine->GetMainRenderWindow() : nullptr;
}

void qCGameUiDesktop::SetWindowPosFrom3dPos(qCUIWindow& a_roWindow, qCVec3 const& a_vPos, qCCamera const& a_roCamera,
                                            float a_fYOffset, qCVec3* a_pvProjected) const
{
    qCMatrix4 m = qCMatrix4::Identity;
    // The limit is a squared distance, so positions within about 0.0017 of the target count as
    // equal and the matrix stays the identity.
    if ((a_roCamera.m_vPos - a_roCamera.m_vTarget).GetSquareNorm() > 3e-6f)
    {
        qIRenderWindow* const pWindow = GetProjectionWindow();
        // Nothing to project through, or a minimised one: the window stays.
        if (!pWindow || !pWindow->GetPixelSize().m_uY)
            return;
        pWindow->ComputeViewProjectionMatrix(a_roCamera, m);
    }
    int const iLw = m_pMainLayer->GetWidth(), iLh = m_pMainLayer->GetHeight();
    if (iLh <= 0 || !m_pParent)
        return;
    qCVec3 q;
    if (!qGameUiDesktop::Project(m, a_vPos, q))
        return;
    // Device y spans the whole parent, but the window is placed inside the shorter main layer. For
    // y 0.5, a 900-high parent and an 810-high layer, the scaled 0.5556 gives pixel 180 in the
    // layer, which is 225 on the screen once the layer's 45 is added. The offset comes off after
    // scaling, in device units, so a positive one moves the window down.
    float const fY = static_cast<float>(m_pParent->GetHeight()) / static_cast<float>(iLh) * q.m_fY - a_fYOffset;
    float const fHalfW = static_cast<float>(iLw) * 0.5f, fHalfH = static_cast<float>(iLh) * 0.5f;
    int const iX = static_cast<int>(fHalfW * q.m_fX + fHalfW) - a_roWindow.GetWidth() / 2;
    int const iY = static_cast<int>(fHalfH - fHalfH * fY) - a_roWindow.GetHeight() / 2;
    a_roWindow._SetPosition(qCInt2(iX, iY));
    // Written only when the window was placed; the early returns above leave the caller's value
    // alone.
    if (a_pvProjected)
        *a_pvProjected = qCVec3(q.m_fX, fY, q.m_fZ);
}

unsigned int qCGameUiDesktop::SetWindowPosFrom3dPosClampScreen(qCUIWindow& a_roWindow, qCVec3 const& a_vPos,
                                                               qCCamera const& a_roCamera) const
{
    qIRenderWindow* const pWindow = GetProjectionWindow();
    // Both dimensions are checked because both are divisors below.
    if (!pWindow || !pWindow->GetPixelSize().m_uX || !pWindow->GetPixelSize().m_uY)
        return ClampNone;
    qCMatrix4 m;
    pWindow->ComputeViewProjectionMatrix(a_roCamera, m);
    qCVec3 q;
    if (!qGameUiDesktop::Project(m, a_vPos, q))
        return ClampNone;
    float const fHw = static_cast<float>(pWindow->GetPixelSize().m_uX) * 0.5f;
    float const fHh = static_cast<float>(pWindow->GetPixelSize().m_uY) * 0.5f;
    qCInt2 const& i2L = m_pMainLayer->GetPos();
    int const iHalfW = a_roWindow.GetWidth() / 2, iHalfH = a_roWindow.GetHeight() / 2;
    // The largest device coordinate at which the window still fits. For a 100-wide window on a
    // 1280-wide screen it is (640 - 50) / 640 = 0.921875; for a window wider than the screen it is
    // negative.
    float const fUx = (fHw - static_cast<float>(a_roWindow.GetWidth()) * 0.5f - static_cast<float>(i2L.m_iX)) / fHw;
    float const fUy = (fHh - static_cast<float>(a_roWindow.GetHeight()) * 0.5f) / fHh;
    unsigned int uEdge = ClampNone;
    float const fAx = std::fabs(q.m_fX), fAy = std::fabs(q.m_fY);
    // The cross-multiplied test inside picks the axis that overshoots its limit by the larger
    // factor, without dividing by a limit. Scaling the whole vector by that axis keeps the
    // direction from the centre and, for a window smaller than the screen, brings the other axis
    // within its limit too. A tie goes to top or bottom.
    if (fAy > fUy || fAx > fUx)
    {
        // A window at least as large as the screen is past a limit even on
        // the centre line, where there is nothing to scale.
        if (fAx * fUy > fAy * fUx)
        {
            uEdge = q.m_fX < 0.0f ? ClampLeft : ClampRight;
            if (fAx > 0.0f)
                q *= fUx / fAx;
        }
        else
        {
            uEdge = q.m_fY < 0.0f ? ClampBottom : ClampTop;
            if (fAy > 0.0f)
                q *= fUy / fAy;
        }
    }
    // The projection is in pixels of the render window, so the main layer's position is subtracted
    // to get coordinates inside the layer.
    a_roWindow._SetPosition(qCInt2(static_cast<int>(q.m_fX * fHw + fHw) - i2L.m_iX - iHalfW,
                                   static_cast<int>(fHh - q.m_fY * fHh) - i2L.m_iY - iHalfH));
    return uEdge;
}
