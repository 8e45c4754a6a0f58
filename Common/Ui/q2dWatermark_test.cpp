// Watermarks on a 640 x 360 desktop with the test font (8 pixels a
// character, 16-pixel lines): placement from the far edges, the version's
// three lines, the frame rate re-measured each draw, the cheats state, and
// the list's order of shut-down.
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qApplication.h"
#include "Common/Math/qImRenderModule.h"
#include "Common/Ui/q2dWatermark.h"
#include "Common/Ui/qUi_testutil.h"

#include <memory>

namespace
{
// Checks the watermarks through the desktop's overlay pass and the draw log. The fixture lends its
// own font to the shared pointer, and each test fills the static list, runs InitAll and ends with
// DeinitAll. This vector collects the texts of logging watermarks as they are shut down; being
// global, it outlives the watermarks that write to it and has to be cleared before use.
std::vector<std::string> g_vWatermarkDeinits;

class qCLoggingWatermark : public qC2dWatermark
{
public:
    explicit qCLoggingWatermark(char const* a_szText)
        : qC2dWatermark(qCTStr<char>(a_szText), qCVec2(0.0f, 0.0f), qCVec2(-8.0f, -8.0f), qEGfxAlign::Right,
                        qEGfxAlign::Right)
    {
    }
    void Deinit() override
    {
        // Recorded before the base call, while the object is still alive; DeinitAll deletes it
        // straight afterwards.
        g_vWatermarkDeinits.push_back(m_sText.m_sz);
        qC2dWatermark::Deinit();
    }
};

class qCWatermarkTest : public qCUiTest
{
public:
    qCWatermarkTest()
    {
        m_pDesktop->SetSize(640, 360, true);
        // Set before any InitAll, which needs the font to measure.
        qC2dWatermark::ms_pFont._Set(&m_oFont);
    }
    ~qCWatermarkTest() override
    {
        // The list and the font pointer are static, so they are emptied here to keep one test's
        // state out of the next. After a test's own DeinitAll the list is empty and this does
        // nothing.
        qC2dWatermark::DeinitAll();
        qC2dWatermark::ReleaseFont();
    }
    // The texts the watermark pass draws, one line per draw.
    std::string DrawOverlay()
    {
        // Dropping earlier lines makes each result hold one pass only.
        m_oLog.m_vLines.clear();
        qCUiDrawer oDrawer;
        oDrawer.m_oUiClip = qCIntRect(0, 0, 640, 360);
        m_pDesktop->_DrawWatermarksOverlay(oDrawer);
        std::string s;
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("text", 0) == 0)
                s += r.substr(0, r.find(" scale")) + "\n";
        // Each line is cut before " scale", which leaves the start of the entry for the
        // comparison.
        return s;
    }
};
} // namespace

TEST_F(qCWatermarkTest, CornerTextsStackFromTheBottomRightAndTheRateSitsTopRight)
{
    qIApplication* pApp = *qIApplication::_GrabPointer();
    std::unique_ptr<qIApplication> pOwnApp;
    if (!pApp)
    {
        // An application is made only when none exists; pOwnApp keeps it alive to the end of the
        // test.
        pOwnApp = std::make_unique<qIApplication>("Zorb"_qs);
        pApp = pOwnApp.get();
    }
    // With 16-pixel lines the blocks do not overlap: the version's three lines span -56 to -8, the
    // cheats line -80 to -64 and this one -100 to -84 from the bottom.
    qC2dWatermark* const pInternal = new qC2dWatermark("Internal version"_qs, qCVec2(0.0f, 0.0f),
                                                       qCVec2(-8.0f, -84.0f), qEGfxAlign::Right, qEGfxAlign::Right);
    qC2dVersion* const pVersion = new qC2dVersion();
    qC2dFps* const pFps = new qC2dFps();
    qC2dCheats* const pCheats = new qC2dCheats();
    for (qC2dWatermark* p : std::initializer_list<qC2dWatermark*>{pInternal, pVersion, pFps, pCheats})
    {
        p->SetIsActivated(true);
        qC2dWatermark::AddWatermark(p);
    }
    EXPECT_EQ(pVersion->GetClassId(), 271873774u);
    EXPECT_EQ(pVersion->m_sVersionNumber, "v UNDEFINED"_qs);
    pFps->SetLastFps(60);
    qC2dWatermark::InitAll();
    // The whole text is compared because Init joins the application name with the default number
    // and name.
    EXPECT_EQ(pVersion->m_sText, qCTString<char>(std::string(pApp->GetName().m_sz, pApp->GetName().GetLength())
                                                      .append("_MAC (Master)\nv UNDEFINED\n\t")
                                                      .c_str()));
    std::string sText = DrawOverlay();
    // One digit instead of two, without another Init: the rate has to move right by itself.
    pFps->SetLastFps(7);
    sText += DrawOverlay();
    pFps->SetLastFps(120);
    {
        qCInputModule oInput;                             // with a cheats callback: "ACTIVE"
        struct qSCheat
        {
            void On(qCInputModule&) {}
        } oCheat;
        oInput.m_oCheatCbs.Add(&oCheat, &qSCheat::On);
        // Drawn inside the block, while oInput and its callback still exist.
        sText += DrawOverlay();
    }
    pCheats->SetIsActivated(false);                        // hidden, still listed
    sText += DrawOverlay();
    // The name depends on which application was running, so the golden text holds "APP" in its
    // place.
    std::string const sApp(pApp->GetName().m_sz, pApp->GetName().GetLength());
    for (size_t u = sText.find(sApp); !sApp.empty() && u != std::string::npos; u = sText.find(sApp, u))
        sText.replace(u, sApp.size(), "APP");
    ExpectGolden("watermarks", sText);

    // An empty number still gets its prefix.
    pVersion->SetVersionNumber(""_qs);
    pVersion->SetVersionName("Gold"_qs);
    EXPECT_EQ(pVersion->m_sVersionNumber, "v "_qs);
    EXPECT_EQ(pVersion->m_sVersionName, "\tGold"_qs);
    qC2dWatermark::DeinitAll();
    EXPECT_EQ(qC2dWatermark::ms_vpWatermarks.GetLength(), 0u);
    // The pass itself still runs; an empty result shows that the deleted watermarks were
    // disconnected.
    EXPECT_EQ(DrawOverlay(), "");
}

TEST_F(qCWatermarkTest, ShutDownGoesLastToFirstAndLeavesTheDrawList)
{
    g_vWatermarkDeinits.clear();
    for (char const* sz : {"a", "b", "c"})
    {
        qC2dWatermark* const p = new qCLoggingWatermark(sz);
        p->SetIsActivated(true);
        qC2dWatermark::AddWatermark(p);
    }
    qCImRenderModule& roModule = **qCImRenderModule::_GrabPointer();
    // Counted first, so that the test does not depend on other listeners of the signal.
    unsigned int const uBefore = roModule.m_oWatermarkSignal.GetCount();
    qC2dWatermark::InitAll();
    EXPECT_EQ(roModule.m_oWatermarkSignal.GetCount(), uBefore + 3);
    qC2dWatermark::DeinitAll();
    EXPECT_EQ(g_vWatermarkDeinits, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(roModule.m_oWatermarkSignal.GetCount(), uBefore);
}
