/*
 * Drives views through a render module that only records its calls. Each test that requests views
 * first sets up a log and a module writing to it, then takes views from the global library and
 * compares the log and the view's handle with what the step should have caused. Dropping the last
 * pointer does not destroy a view: it waits in g_oGfxViewLibrary until a flush, so those tests
 * flush while their module is still alive.
 */
#include "Common/Render/qGfxView.h"

#include <gtest/gtest.h>

#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPipeline_testutil.h"

namespace
{
// Uses the view's own address as its platform handle, so a test can tell an installed view (handle
// equal to the view) from an uninstalled one (null handle).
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
    // Declared after the log it writes to, so it is destroyed before the log.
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
        // Height over width: 720 / 1280 = 0.5625.
        EXPECT_FLOAT_EQ(pA->GetRatio(), 0.5625f);
        pA->SetSize(qCUInt2(1280, 720));    // unchanged: nothing happens
        EXPECT_EQ(oLog.m_s, "InstallGfxView InstallGfxView ");

        // A lost context forgets the handle; a restored one installs again.
        g_oGfxViewLibrary.HardwareContextLost();
        g_oGfxViewLibrary.HardwareContextRestored();
        EXPECT_NE(oLog.m_s.find("UninstallGfxView"), std::string::npos);
        // The uninstall set the handle to null, so finding the view's address here again shows
        // that a second install ran after it.
        EXPECT_EQ(pA->m_pPlatformData, pA.Get());
        // Emptied so that the comparison after the flush sees nothing but the calls made from here
        // on.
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

TEST(qCGfxView, ItsOffScreenTargetFollowsItsSizeAndItsPipelineDiesWithIt)
{
    qSRenderCallLog oLog;
    qCViewRecordingModule oModule(oLog);
    // Lives outside the block because the layers write to it when they are destroyed, which
    // happens only at the flush after the block.
    std::string sLayers;
    {
        qCTResourcePtr<qCGfxView> pView = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
        ASSERT_NE(pView.Get(), nullptr);
        EXPECT_FLOAT_EQ(pView->GetRatio(), 1.0f);   // no width yet
        pView->SetSize(qCUInt2(1280, 720));
        EXPECT_FLOAT_EQ(pView->GetRatio(), 0.5625f);
        pView->CreateOffScreenRt(true);
        // This plain pointer is used again after the resize below, which therefore has to change
        // the target in place and not replace it.
        qCRenderTarget const* const pTarget = pView->GetOffScreenRt().Get();
        ASSERT_NE(pTarget, nullptr);
        EXPECT_EQ(pTarget->GetSize(), qCUInt2(1280, 720));
        ASSERT_EQ(pTarget->GetColorCount(), 1u);
        EXPECT_EQ(pTarget->GetColor(0)->m_uPixelFormat, qSTexturePixelFormat::RGBA8);
        ASSERT_NE(pTarget->GetDepth().Get(), nullptr);
        EXPECT_EQ(pTarget->GetDepth()->m_uPixelFormat, qSTexturePixelFormat::Depth);

        oLog.m_s.clear();
        pView->SetSize(qCUInt2(1280, 720));
        EXPECT_EQ(oLog.m_s, "");            // the target is not touched
        pView->SetSize(qCUInt2(640, 480));
        EXPECT_EQ(pTarget->GetSize(), qCUInt2(640, 480));
        EXPECT_EQ(pTarget->GetColor(0)->GetWidth(), 640u);
        // The new size reaches the module as a texture install; the log was emptied after the
        // target was created, so the entry can only come from the resize.
        EXPECT_NE(oLog.m_s.find("InstallTexture"), std::string::npos);

        // Allocated with new because the view takes ownership in SetPipeline; the test must not
        // delete it.
        qCRenderPipeline* const pPipeline = new qCRenderPipeline;
        pPipeline->AddLayer(*new qCLogRenderLayer(sLayers, "A"));
        pPipeline->AddLayer(*new qCLogRenderLayer(sLayers, "B"));
        pView->SetPipeline(pPipeline);
        EXPECT_EQ(pView->GetPipeline(), pPipeline);
    }
    EXPECT_EQ(sLayers, "");                 // the view waits in its library
    g_oGfxViewLibrary.FlushPendingResources();
    EXPECT_EQ(sLayers, "~A ~B ");           // in insertion order, with the view
}
