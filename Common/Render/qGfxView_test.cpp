#include "Common/Render/qGfxView.h"

#include <gtest/gtest.h>

#include "Common/Render/qRenderModule_testutil.h"

namespace
{
class qCViewRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    bool InstallGfxView(qCGfxView& a_roView) override
    {
        m_roLog.Add("InstallGfxView");
        a_roView.m_pPlatformData = &a_roView;
        return true;
    }
    bool UninstallGfxView(qCGfxView& a_roView) override
    {
        m_roLog.Add("UninstallGfxView");
        a_roView.m_pPlatformData = nullptr;
        return true;
    }
};
} // namespace

TEST(qCGfxView, ANewViewIsInstalledThroughTheModuleAndSizedByItsOwner)
{
    qSRenderCallLog oLog;
    qCViewRecordingModule oModule(oLog);
    {
        qCTResourcePtr<qCGfxView> pA = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
        qCTResourcePtr<qCGfxView> pB = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
        ASSERT_NE(pA.Get(), nullptr);
        ASSERT_NE(pB.Get(), nullptr);
        EXPECT_NE(pA.Get(), pB.Get());      // every request a view of its own
        EXPECT_EQ(oLog.m_s, "InstallGfxView InstallGfxView ");
        EXPECT_EQ(pA->m_pPlatformData, pA.Get());
        EXPECT_EQ(pA->GetSize(), qCUInt2(0, 0));
        EXPECT_FALSE(pA->m_bWindowView);

        pA->SetSize(qCUInt2(1280, 720));
        EXPECT_EQ(pA->GetSize(), qCUInt2(1280, 720));
        EXPECT_FLOAT_EQ(pA->GetRatio(), 0.5625f);
        pA->SetSize(qCUInt2(1280, 720));    // unchanged: nothing happens
        EXPECT_EQ(oLog.m_s, "InstallGfxView InstallGfxView ");

        // A lost context forgets the handle; a restored one installs again.
        g_oGfxViewLibrary.HardwareContextLost();
        g_oGfxViewLibrary.HardwareContextRestored();
        EXPECT_NE(oLog.m_s.find("UninstallGfxView"), std::string::npos);
        EXPECT_EQ(pA->m_pPlatformData, pA.Get());
        oLog.m_s.clear();
    }
    // Released views wait in the library; flushed while their module lives,
    // they leave through it and nothing is left for a later module.
    EXPECT_EQ(g_oGfxViewLibrary.FlushPendingResources(), 2u);
    EXPECT_EQ(oLog.m_s, "UninstallGfxView UninstallGfxView ");
    EXPECT_TRUE(g_oGfxViewLibrary.m_lPendingResources.IsEmpty());
    EXPECT_TRUE(g_oGfxViewLibrary.m_lDynamicResources.IsEmpty());
}

TEST(qCGfxView, IsRegisteredWithAGraphicsLibrary)
{
    EXPECT_EQ(qCGfxView::c_uClassId, 5817u);
    EXPECT_EQ(qCTRegisterClass<qCGfxView>::MetaClass()->GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_EQ(g_oGfxViewLibrary.m_eHardwareContext, EHardwareRessourceContext::Graphics);
}
