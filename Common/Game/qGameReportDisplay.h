// The game report display: the reports of the three game-check moments and a
// render window of its own to show them in. A development tool keeps one;
// the presenting windows are left to be written (their builders are empty).
#pragma once

#include "Common/Engine/qGameReport.h"

class qIRenderWindow;
class qCRenderWindowClosing;
class qCUIWindow;

class qCGameReportDisplay
{
public:
    qCGameReportDisplay();
    ~qCGameReportDisplay();                                // leaves the window's signals
    qCGameReportDisplay(qCGameReportDisplay const&) = delete;
    qCGameReportDisplay& operator=(qCGameReportDisplay const&) = delete;

    qCGameReport& GrabReport(qSGameCheck::EType a_eCheck) { return m_aoReports[_Index(a_eCheck)]; }
    qCGameReport const& GetReport(qSGameCheck::EType a_eCheck) const { return m_aoReports[_Index(a_eCheck)]; }
    // Brings its window to the front, or asks the render window manager for
    // a new 800 by 600 one without title (nothing without a manager).
    void Show();
    void _OnWindowClosing(qCRenderWindowClosing& a_roClosing);   // clears the slots, forgets the window
    void _OnWindowClosed(qIRenderWindow& a_roWindow);             // forgets the window
    void _ForgetWindow();                                         // leaves both of its signals
    void _CreateWindows() {}
    void _DestroyWindows() {}

    qIRenderWindow* m_pRenderWindow = nullptr;
    qCUIWindow* m_apWindows[3] = {nullptr, nullptr, nullptr};
    qCGameReport* m_aoReports;                             // three, one block

private:
    static unsigned int _Index(qSGameCheck::EType a_e) { return a_e < 3 ? static_cast<unsigned int>(a_e) : 0u; }
};
