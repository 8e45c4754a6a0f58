// qCUiDrawer: the 2D drawer of one desktop draw, with the state the window
// tree needs while it is walked: where the current window and its client area
// lie, what clips it, which transform applies and which deferred window (if
// any) is being rendered.
#pragma once

#include "Common/Math/qMatrix2.h"
#include "Common/Render/q2dDrawer.h"

class qCUIDesktop;
class qCUIDeferredRenderWindow;
class qIRenderWindow;

class qCUiDrawer : public qC2dDrawer
{
public:
    qCUiDrawer() = default;

    qCInt2 DrawDebug2dGetDesktopSize() override { return m_oUiClip.m_i2Size; }

    // The tree, the overlays, then the feedback of a running drag (only with a
    // focused render window). Nothing, not even the UI begin, for a desktop at
    // alpha 0 or while the manager's drawing is off.
    static void RenderDesktopToView(qCUIDesktop& a_roDesktop, qCGfxView const* a_pView,
                                    qIRenderWindow* a_pRenderWindow, qCUInt2 const& a_roViewSize);

    qCInt2 m_i2WindowOrigin;                 // desktop position of the window being drawn
    qCInt2 m_i2ClientOrigin;                 // plus its inner left and top margins
    qCIntRect m_oUiClip;                  // what the current window may draw into
    qCGfxView const* m_pView = nullptr;
    qCMatrix2 m_m2Transform;                 // the ancestors' rotations and animations
    qCUIDeferredRenderWindow* m_pDeferredTarget = nullptr;
};
