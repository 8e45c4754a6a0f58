// The game report display: its reports and its own render window.
#include "Common/Game/qGameReportDisplay.h"

#include "Common/Render/qRenderWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

qCGameReportDisplay::qCGameReportDisplay() : m_aoReports(new qCGameReport[3]) {}

qCGameReportDisplay::~qCGameReportDisplay()
{
    _ForgetWindow();
    delete[] m_aoReports;
}

void qCGameReportDisplay::_ForgetWindow()
{
    if (!m_pRenderWindow)
        return;
    m_pRenderWindow->m_oClosingSignal.Remove(
        qCTCall1<qCRenderWindowClosing&>(this, &qCGameReportDisplay::_OnWindowClosing));
    m_pRenderWindow->m_oClosedSignal.Remove(qCTCall1<qIRenderWindow&>(this, &qCGameReportDisplay::_OnWindowClosed));
    m_pRenderWindow = nullptr;
}

void qCGameReportDisplay::Show()
{
    if (m_pRenderWindow)
    {
        m_pRenderWindow->BringToFront();
        return;
    }
    qIRenderWindowMgr* const pMgr = GrabSingleRenderWindowMgr();
    qCUIWindowMgr* const pUiMgr = qCUIWindowMgr::Get();
    if (!pMgr || !pUiMgr)
        return;
    m_pRenderWindow = pMgr->AddRenderWindow(*pUiMgr, qCUInt2(800, 600), false, ""_qs, false, false);
    if (!m_pRenderWindow)
        return;
    m_pRenderWindow->SetTitle(""_qs);
    m_pRenderWindow->m_oClosingSignal.Add(
        qCTCall1<qCRenderWindowClosing&>(this, &qCGameReportDisplay::_OnWindowClosing));
    // The back end destroys a window after its closed signal, without the
    // closing one.
    m_pRenderWindow->m_oClosedSignal.Add(qCTCall1<qIRenderWindow&>(this, &qCGameReportDisplay::_OnWindowClosed));
}

void qCGameReportDisplay::_OnWindowClosing(qCRenderWindowClosing& a_roClosing)
{
    for (qCUIWindow*& rp : m_apWindows)
        rp = nullptr;
    // The window goes away after this signal: the next Show opens a new one.
    if (&a_roClosing.m_roWindow == m_pRenderWindow && !a_roClosing.m_bCancel)
        _ForgetWindow();
}

void qCGameReportDisplay::_OnWindowClosed(qIRenderWindow& a_roWindow)
{
    if (&a_roWindow == m_pRenderWindow)
        _ForgetWindow();
}
