// qCUIDeferredRenderWindow: a drawing layer. It draws the windows assigned to
// it, each at its own screen position, in its own place among its siblings;
// their parents' walks skip them. It holds them without owning them: a window
// leaves the list when it changes layer or is destroyed, and the layer clears
// its windows' link when it goes first.
#pragma once

#include "Common/Ui/qUIWindow.h"

class qCUIDeferredRenderWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUIDeferredRenderWindow, qCUIWindow, 211167767)

public:
    qCUIDeferredRenderWindow();                             // no margins
    ~qCUIDeferredRenderWindow() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Inside (0 < x <= width, 0 < y <= height) and over a visible child.
    bool HitTest(qCInt2 const& a_roPos) const override;
    // Its windows in list order, skipping those at alpha 0.
    void Draw(qCUiDrawer& a_roDrawer) override;
    void OnDestroying() override;                           // its windows draw with their parents again

    void AddDeferredRenderedWindow(qCUIWindow& a_roWindow);
    void RemoveDeferredRenderedWindow(qCUIWindow& a_roWindow);   // the first occurrence

    qCTVector<qCUIWindow*> m_vpDeferredWindows;             // registration order, not owned

private:
    void _ReleaseWindows();
};
