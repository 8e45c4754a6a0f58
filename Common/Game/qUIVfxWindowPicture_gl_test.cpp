// A VFX window as a person sees it in a menu: 200 x 100 at (60, 40) on
// desktop 0, drawn by the UI pass through the GL 2D module on the software
// rasteriser after 30 draws (0.3 s of its effect) of a seeded fountain that
// rises to the upper right, yellow turning blue and half transparent; the
// same 30 draws through the recording 2D module give the golden list of its
// rectangles.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Game/qUIVfxWindow.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Ui/qUi_testutil.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
// One looping particle effect: 60 a second from the window's centre, up and
// to the right (effect y grows downwards on screen), seed 7, no renderer
// material: plain rectangles.
void qMenuEffect(qCScheduledVfxSettings& a_ro)
{
    a_ro.CreateDefaultParticleSetup();
    qC3dParticleEffectSetting& rFx = static_cast<qCVisualEffectParticleSetting&>(*a_ro.m_oSetting.m_vpSettings[0]).m_oEffectSetting;
    for (qIRsSettingsGroup* p : {static_cast<qIRsSettingsGroup*>(&rFx.m_oEmitSettings), static_cast<qIRsSettingsGroup*>(&rFx.m_oRenderSettings)})
    {
        p->Clear();
        p->m_vpSettings.Clear();
    }
    qC3dParticleEmitterPointSettings* const pPoint =
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
    pPoint->m_fEmissionRate = 60.0f;
    pPoint->m_vSpeedMean = qCVec3(0.6f, -0.9f, 0.0f);
    pPoint->m_vSpeedBias = qCVec3(0.3f, 0.3f, 0.0f);
    pPoint->m_oLife = qCFloatInterval{0.8f, 1.0f};
    pPoint->m_oSize = qCFloatInterval{0.15f, 0.3f};
    rFx.m_oEmitSettings.AddSetting(*pPoint);
    qC3dParticleEffectorColorRampSettings* const pColors = qCTRegisterClass<qC3dParticleEffectorColorRampSettings>::MetaClass()
                                                               ->CreateObjectPtrT<qC3dParticleEffectorColorRampSettings>();
    pColors->m_oColorOverTime.SetOrInsertAt(0.0f, qCColor(1.0f, 0.85f, 0.1f, 0.9f));
    pColors->m_oColorOverTime.SetOrInsertAt(0.3f, qCColor(0.1f, 0.3f, 1.0f, 0.5f));
    rFx.m_oEffectorSettings.AddSetting(*pColors);
    rFx.m_uSeed = 7;
}

constexpr int c_iMenuDraws = 30;
}   // namespace

class qCGlVfxWindowTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        ScanFolder();
        qMenuEffect(m_oSettings);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iWidth, c_iHeight, true);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_o2d.Flush2DTextureBuffer();
            if (m_pMgr)
            {
                m_pMgr->_RemoveDesktop(*m_pDesktop);
                m_pMgr->FreeModuleResources();
                m_pMgr.reset();
            }
            m_oSettings.m_oSetting.Clear();
            m_oSettings.m_oSetting.m_vpSettings.Clear();
            ShutDownFolder();
        }
        qCGl2dModuleTest::TearDown();
    }
    qCUIVfxWindow& AddWindow()
    {
        qCUIVfxWindow* const p = new qCUIVfxWindow();
        m_pDesktop->AddChild(*p);
        p->_SetPosition(qCInt2(60, 40));
        p->SetSize(200, 100, true);
        p->SetFxSettings(&m_oSettings);
        return *p;
    }

    qCScheduledVfxSettings m_oSettings;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
};

TEST_F(qCGlVfxWindowTest, AFountainInAMenuWindowAfterThirtyDraws)
{
    if (!HasContext())
        GTEST_SKIP();
    qCUIVfxWindow& rWindow = AddWindow();
    for (int i = 0; i < c_iMenuDraws; ++i)
    {
        m_oStates.SetClearColor(qColors::Black);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
        m_pDesktop->DrawWithChildren(oDrawer);
        m_o2d.Flush2DTextureBuffer();
    }
    qSTestImage const oFrame = ReadFrame();
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/VfxWindowMenu.png", "VfxWindowMenu"));
    // Lit only inside the window's rectangle, and more right of its centre than left.
    unsigned int uLeft = 0, uRight = 0, uOutside = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            uint8_t const* p = oFrame.At(x, y);
            if (p[0] + p[1] + p[2] == 0)
                continue;
            if (x < 60 || x >= 260 || y < 40 || y >= 140)
                ++uOutside;
            else
                ++(x < 160 ? uLeft : uRight);
        }
    EXPECT_EQ(uOutside, 0u);
    EXPECT_GT(uRight, uLeft);
    EXPECT_GT(uRight, 100u);
    rWindow.DestroyAndDelete();

    // The same draws through the recording module: the last one's rectangles.
    m_o2d.Flush2DTextureBuffer();
    qSUiLog oLog;
    {
        qCRecording2dModule oRecording(oLog);
        qCUIVfxWindow& rRecorded = AddWindow();
        for (int i = 0; i < c_iMenuDraws; ++i)
        {
            oLog.m_vLines.clear();
            qCUiDrawer oDrawer;
            oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
            m_pDesktop->DrawWithChildren(oDrawer);
            oRecording.Flush2DTextureBuffer();
        }
        rRecorded.DestroyAndDelete();
    }
    std::string const sGolden = std::string(Q_TEST_SOURCE_DIR) + "/testdata/VfxWindowMenuQuads.txt";
    EXPECT_EQ(qReferenceText(sGolden, oLog.Text()), oLog.Text()) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
    EXPECT_GT(oLog.m_vLines.size(), 5u);
}
