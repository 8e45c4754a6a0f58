// The chart picture window: its own dynamic texture, nothing drawn without a
// source, drawn as a picture and no longer dirty with one.
#include "Common/Ui/qUIGraph.h"

#include "Common/Ui/qUi_testutil.h"

namespace
{
// Runs one window through two passes, first without a source and then with one, and reads the
// result from the render log. A second window is there only to show that two graphs do not share a
// texture.
TEST_F(qCUiTest, AGraphPictureDrawsOnlyWithASource)
{
    qCUIGraph* const p = new qCUIGraph();
    qCUIGraph* const pOther = new qCUIGraph();
    m_pDesktop->AddChild(*p);
    m_pDesktop->AddChild(*pOther);
    EXPECT_NE(p->m_rTexture.Get(), nullptr);
    EXPECT_NE(p->m_rTexture.Get(), pOther->m_rTexture.Get());   // each its own

    // A texture made by hand takes the place of the dynamic one, so the log can print it under a
    // known name.
    static qCTexture s_oChart;
    s_oChart._SetDimensions(qCUInt2(8, 8));
    s_oChart.SetResourceState(qIResource::Loaded);
    s_oChart.m_uInstallState = 1;
    p->m_rTexture._Set(&s_oChart);
    p->_SetPosition(qCInt2(10, 20));
    p->SetSize(40, 30, true);
    // With no inner margin the picture covers the whole window: 10 + 40 and 20 + 30 put the far
    // corner at 50, 50.
    p->m_InnerMargin.Set(0);
    m_o2d.m_bLogQuads = true;
    m_o2d.m_pNamedTexture = &s_oChart;
    m_o2d.m_szTextureName = "chart";
    qCUiDrawer oDrawer;
    oDrawer.m_p2dRenderModule = &m_o2d;
    oDrawer.m_i2WindowOrigin = oDrawer.m_i2ClientOrigin = qCInt2(10, 20);
    int iSource = 0;
    // The pass with a source comes last, so its one line is still in the log for the check after
    // the loop.
    for (bool bSource : {false, true})
    {
        p->m_pSource = bSource ? &iSource : nullptr;
        p->m_bDirty = true;
        m_oLog.m_vLines.clear();
        p->Draw(oDrawer);
        m_o2d.Flush2DTextureBuffer();
        EXPECT_EQ(p->m_bDirty, !bSource);
        ASSERT_EQ(m_oLog.m_vLines.size(), bSource ? 1u : 0u);
    }
    EXPECT_EQ(m_oLog.m_vLines[0], "quad chart 10.00 20.00 50.00 50.00 uv 0.000 0.000 1.000 1.000 (1.00 1.00 1.00 1.00)");
    p->m_rTexture._Set(nullptr);
}
} // namespace
