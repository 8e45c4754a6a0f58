// qCUIHighlightWindow: a short-lived translucent rectangle a desktop shows to
// point at part of the screen. It appears at once, fades out over a random
// time and deletes itself once faded; it takes no mouse and draws no children.
#pragma once

#include "Common/Ui/qUIWindowUpdater.h"
#include "Common/Ui/qUIWindow.h"

class qCUIHighlightWindow : public qCUILayoutWindow
{
public:
    qCUIHighlightWindow();                                  // no clipping
    // Shown at once at an alpha in [0.4, 0.6), then faded out over
    // [0.2, 0.4) seconds; queued for deletion when the fade ends.
    void Blink();
    // Its rectangle cut to the clip, in its colour at its cumulative alpha.
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;

    qCColor m_cColor;                                       // the selection colour when made
    float m_fFadeTimeBase = 0.2f;                           // seconds
    float m_fFadeTimeRange = 0.2f;

private:
    // The parent's walk skips a window at alpha 0, so the draw alone would
    // never see the end of the fade: this watch queues the deletion then.
    class qCFadeEndWatch : public qIUIWindowUpdater
    {
    public:
        qCFadeEndWatch() : qIUIWindowUpdater(false) {}
        bool Update(qSTime const& a_roTime) override;
    };
    qCFadeEndWatch m_oFadeEnd;
};
