/*
 * Records calls from the desktop's overlay signal and the render module's watermark signal in one
 * string, so a single pass shows their order.
 */
#include "Common/Ui/qUIWindowMgr.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Math/qImRenderModule.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUi_testutil.h"

// The desktop's own overlays draw first, then the render module's watermark drawers.
TEST_F(qCUiTest, TheWatermarkPassCallsTheOverlaySignalThenTheModuleWatermarks)
{
    struct qSLog
    {
        std::string m_s;
        void Overlay(qCUiDrawer const&) { m_s += "overlay "; }
        void Watermark(qI2dDrawer&) { m_s += "watermark "; }
    } oLog;
    qCImRenderModule& roModule = **qCImRenderModule::_GrabPointer();
    // Connected before the overlay handler, so connection order alone cannot produce the expected
    // string.
    roModule.m_oWatermarkSignal.Add(&oLog, &qSLog::Watermark);
    m_pDesktop->m_OverlaySignal.Add(&oLog, &qSLog::Overlay);
    qCUiDrawer oDrawer;
    m_pDesktop->_DrawWatermarksOverlay(oDrawer);
    // The callable is rebuilt from the same object and method to name the connection, before the
    // local oLog goes out of scope.
    roModule.m_oWatermarkSignal.Remove(qCTCall1<qI2dDrawer&>(&oLog, &qSLog::Watermark));
    EXPECT_EQ(oLog.m_s, "overlay watermark ");
}
