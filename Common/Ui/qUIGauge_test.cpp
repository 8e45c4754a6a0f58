// Gauges, circular gauges and sliders drawn straight into the recording 2D
// module, and the slider driven by scripted frames.
#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// The textures are static, so the same index returns the same address every time and tests can
// tell quads apart by it. The index must be 0, 1 or 2.
qCTResourcePtr<qCTexture> qUIGaugeTestTexture(unsigned int a_uIndex)
{
    static qCTexture s_aTextures[3];
    s_aTextures[a_uIndex]._SetDimensions(qCUInt2(16, 16));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_aTextures[a_uIndex]);
    return p;
}

class qCGaugeTest : public qCUiTest
{
public:
    // The tests compare logged quads, so quad logging is switched on for the whole fixture.
    qCGaugeTest() { m_o2d.m_bLogQuads = true; }

    // The window's own draw at the desktop origin: its quads ("quad name left
    // top right bottom") and clips, nothing else.
    std::vector<std::string> DrawAlone(qCUIWindow& a_roWindow)
    {
        // Drops what the setup has logged, so that the result holds only this one draw.
        m_oLog.m_vLines.clear();
        qCUiDrawer oDrawer;
        a_roWindow.Draw(oDrawer);
        // The log is read after the flush, so that buffered quads are in it.
        m_o2d.Flush2DTextureBuffer();
        std::vector<std::string> v;
        // Quad lines are cut before their texture coordinates and colour, which leaves the name
        // and corners to compare. Clip lines are kept whole.
        for (std::string const& s : m_oLog.m_vLines)
            v.push_back(s.rfind("quad", 0) == 0 ? s.substr(0, s.find(" uv")) : s);
        return v;
    }
};
} // namespace

TEST_F(qCGaugeTest, GaugeFillsFollowDirectionValuesAndMode)
{
    struct qSCase
    {
        char const* m_szName;
        uint32_t m_uDir;
        bool m_bClipped;
        float m_fP, m_fS;
        int m_iWidth;
        // The order counts: a clip comes before the quad it cuts, and the secondary before the
        // primary. In the shared case 0.5 of the rounded width 76 gives 38, where a truncated 75
        // would give 37. In the huge case the saturated height appears once as a negative offset
        // and once as the size.
        std::vector<std::string> m_vExpected;
    } const aCases[] = {
        {"stretched left to right", 0, false, 0.5f, 0.0f, 100, {"quad named 0.00 0.00 50.00 10.00"}},
        {"right to left", 1, false, 0.25f, 0.0f, 100, {"quad named 75.00 0.00 100.00 10.00"}},
        {"down to up", 3, false, 0.5f, 0.0f, 100, {"quad named 0.00 5.00 100.00 10.00"}},
        {"up to down fills as left to right", 2, false, 0.5f, 0.0f, 100, {"quad named 0.00 0.00 50.00 10.00"}},
        {"primary a share of the secondary", 0, false, 0.5f, 0.75f, 101,
         {"quad other 0.00 0.00 75.00 10.00", "quad named 0.00 0.00 38.00 10.00"}},
        {"secondary not above primary", 0, false, 0.5f, 0.4f, 100, {"quad named 0.00 0.00 50.00 10.00"}},
        {"primary above 1", 0, false, 1.5f, 0.0f, 100, {"quad named 0.00 0.00 100.00 10.00"}},
        {"primary 0", 0, false, 0.0f, 0.0f, 100, {}},
        {"clipped right to left", 1, true, 0.25f, 0.0f, 100,
         {"clip 75 0 25 10", "quad named 0.00 0.00 100.00 10.00"}},
        {"clipped secondary then primary", 0, true, 0.25f, 1.5f, 100,
         {"clip 0 0 150 10", "quad other 0.00 0.00 100.00 10.00", "clip 0 0 25 10",
          "quad named 0.00 0.00 100.00 10.00"}},
        {"huge clipped value stays finite", 3, true, 1e30f, 0.0f, 100,
         {"clip 0 -2147483520 100 2147483520", "quad named 0.00 0.00 100.00 10.00"}},
    };
    qCTResourcePtr<qCTexture> const pPrimary = qUIGaugeTestTexture(0), pSecondary = qUIGaugeTestTexture(1);
    // Quads using this texture are logged as "named" and others as "other", which tells primary
    // from secondary.
    m_o2d.m_pNamedTexture = pPrimary.Get();
    for (qSCase const& c : aCases)
    {
        qCUIGauge* const p = new qCUIGauge();
        m_pDesktop->AddChild(*p);
        p->SetSize(c.m_iWidth, 10, true);
        p->m_apTextures[qEUIGaugeTexture::Primary] = pPrimary;
        p->m_apTextures[qEUIGaugeTexture::Secondary] = pSecondary;
        p->m_eDirection = static_cast<qEUIGaugeDirection::Type>(c.m_uDir);
        p->m_bClipped = c.m_bClipped;
        p->m_fPrimary = c.m_fP;
        p->m_fSecondary = c.m_fS;
        EXPECT_EQ(c.m_vExpected, DrawAlone(*p)) << c.m_szName;
        // Each case removes its gauge from the desktop before the next one adds its own.
        p->DestroyAndDelete();
    }
}

// Colours keep their red, green and blue; the alpha is the window's.
TEST_F(qCGaugeTest, GaugeColoursTakeTheCumulativeAlpha)
{
    qCUIGauge* const p = new qCUIGauge();
    m_pDesktop->AddChild(*p);
    p->SetSize(100, 10, true);
    p->m_fAlpha = 0.5f;
    p->m_apTextures[qEUIGaugeTexture::Back] = qUIGaugeTestTexture(2);
    // The 0.1 must not show up in the log; the window's 0.5 is expected in its place.
    p->m_acColors[qEUIGaugeTexture::Back] = qCColor(0.25f, 0.5f, 0.75f, 0.1f);
    // With the primary at zero only the back is drawn, hence exactly one logged line.
    p->m_fPrimary = 0.0f;
    m_oLog.m_vLines.clear();
    qCUiDrawer oDrawer;
    p->Draw(oDrawer);
    m_o2d.Flush2DTextureBuffer();
    // Has to stop the test on failure, because the next check reads the first line.
    ASSERT_EQ(1u, m_oLog.m_vLines.size());
    EXPECT_NE(std::string::npos, m_oLog.m_vLines[0].find("(0.25 0.50 0.75 0.50)")) << m_oLog.m_vLines[0];
    EXPECT_STREQ("Vertical (Down to Up)", qEUIGaugeDirection::GetLabel(3));
    // 4 equals Count, the first index past the labels.
    EXPECT_EQ(nullptr, qEUIGaugeDirection::GetLabel(4));
    EXPECT_STREQ("Secondary", qEUIGaugeTexture::GetLabel(2));
    EXPECT_STREQ("Half Full Circle", qEUICircularGaugeTexture::GetLabel(1));
}

TEST_F(qCGaugeTest, CircularGaugeDrawsTheRingThenTheTurnedHalf)
{
    qCUICircularGauge* const p = new qCUICircularGauge();
    m_pDesktop->AddChild(*p);
    p->_SetPosition(qCInt2(10, 20));
    p->SetSize(64, 64, true);
    qCTResourcePtr<qCTexture> const pEmpty = qUIGaugeTestTexture(0), pFull = qUIGaugeTestTexture(1);
    // The empty half is logged as "empty", so the golden text shows which of the two textures each
    // quad uses.
    m_o2d.m_pNamedTexture = pEmpty.Get();
    m_o2d.m_szTextureName = "empty";
    p->m_apTextures[qEUICircularGaugeTexture::HalfEmptyCircle] = pEmpty;
    p->m_apTextures[qEUICircularGaugeTexture::HalfFullCircle] = pFull;
    p->SetColor(qCColor(1.0f, 0.5f, 0.0f, 1.0f));
    p->m_fAlpha = 0.5f;
    std::string sText;
    // 0 stops after the empty ring, while 0.75 and 0.25 take the two branches of the last draw.
    // The loop order is part of the golden text.
    for (float v : {0.0f, 0.75f, 0.25f})
    {
        for (bool bReversed : {true, false})
        {
            p->m_fValue = v;
            p->m_bReversed = bReversed;
            m_oLog.m_vLines.clear();
            qCUiDrawer oDrawer;
            // Draw is called directly, so the origin is set by hand to match the window's
            // position.
            oDrawer.m_i2ClientOrigin = qCInt2(10, 20);
            p->Draw(oDrawer);
            m_o2d.Flush2DTextureBuffer();
            sText += qUiFormat("value %.2f reversed %d\n", v, bReversed) + m_oLog.Text();
        }
    }
    ExpectGolden("gauge_circular", sText);
}

TEST_F(qCGaugeTest, SliderDragsItsValueWhileHeld)
{
    qCUISlider* const p = new qCUISlider();
    m_pDesktop->AddChild(*p);
    p->_SetPosition(qCInt2(100, 100));
    p->SetSize(200, 20, true);
    p->RecalcMinClientSize();
    EXPECT_EQ(qCInt2(50, 20), p->m_i2MinInternalClientSize);
    EXPECT_EQ(&qIUILayouter::BoundChildren, p->m_pLayouter);
    std::vector<float> vEvents;
    struct qSValues
    {
        std::vector<float>* m_pv;
        // Reads the slider's field inside the handler, which also proves that the value is stored
        // before the event is sent.
        void OnValue(qCUIValueEvent& a_ro) { m_pv->push_back(static_cast<qCUISlider*>(a_ro.m_pWindow)->m_fValue); }
        // Ignores the position on purpose: the drag alone would give 50 there, so a 10 can come
        // only from the snap.
        void Snap(float& a_rf) { a_rf = 10.0f; }
    } oValues{&vEvents};
    p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oValues, &qSValues::OnValue);
    p->m_OnSnap = qCTCall1<float&>(&oValues, &qSValues::Snap);

    Run(qSF(0.1f, qCInt2(201, 110), qSF::L));            // x 101 in the client: 50
    EXPECT_EQ(p, m_oMgr.m_pMouseStealer);
    Run(qSF(0.1f, qCInt2(201, 110), qSF::L));            // held still: another event
    Run(qSF(0.1f, qCInt2(600, 110), qSF::L));            // far right, still captured
    Run(qSF(0.1f, qCInt2(50, 110), qSF::L));             // left of the slider
    Run(qSF(0.1f, qCInt2(100, 110), qSF::L));            // x 0: below 1
    // At 600 the client x is 500, which computes to 249.5 and is limited to 100. At 50 the result
    // is negative and becomes 0, and x 0 gives -0.5, which also becomes 0.
    EXPECT_EQ((std::vector<float>{50.0f, 50.0f, 100.0f, 0.0f, 0.0f}), vEvents);
    Run(qSF(0.1f, qCInt2(150, 110)));
    EXPECT_EQ(nullptr, m_oMgr.m_pMouseStealer);
    // The release frame freed the mouse without sending a sixth event.
    EXPECT_EQ(5u, vEvents.size());

    // The key state is handed out as const, so the cast is needed to press Shift from the test.
    qCInputKeyState& rShift = const_cast<qCInputKeyState&>(qCInputModule::GetKeyState(qSInputKey::KEY_Shift));
    rShift.Strike(0.0f);
    Run(qSF(0.1f, qCInt2(201, 110), qSF::L));
    // The key state belongs to the input module and not to this fixture, so Shift must not stay
    // held after the test.
    rShift.Release();
    Run(qSF(0.1f, qCInt2(201, 110)));
    EXPECT_EQ(10.0f, vEvents.back());                     // the snap ran
}

TEST_F(qCGaugeTest, ASliderWithoutWidthSendsNoValue)
{
    qCUISlider* const p = new qCUISlider();
    m_pDesktop->AddChild(*p);
    p->_SetPosition(qCInt2(100, 100));
    p->SetSize(0, 20, true);
    unsigned int uEvents = 0;
    struct qSCount
    {
        unsigned int* m_pu;
        void OnValue(qCUIValueEvent&) { ++*m_pu; }
    } oCount{&uEvents};
    p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oCount, &qSCount::OnValue);
    // Called directly with the button just pressed. Without the width check, 4 * 100 / 0 would be
    // infinite, get limited to 100 and be sent as a value.
    p->OnMouseOver(qCInt2(5, 5), BuildStatus(qSF::L, 0));
    // The release gives back the mouse that the press captured.
    p->OnMouseOver(qCInt2(5, 5), BuildStatus(0, qSF::L));
    EXPECT_EQ(0u, uEvents);
    EXPECT_EQ(0.0f, p->m_fValue);
}

TEST_F(qCGaugeTest, SliderDrawsTheTrackThenTheGreenShare)
{
    qCUISlider* const p = new qCUISlider();
    m_pDesktop->AddChild(*p);
    p->SetSize(200, 20, true);
    p->m_fValue = 25.0f;
    std::vector<std::string> const v = DrawAlone(*p);
    // The first entry comes from the base window's draw and is not compared; the track and the
    // green share follow it.
    ASSERT_EQ(3u, v.size());
    EXPECT_EQ("split texture tex 0 0 3 3 12 12 16 16 to 0 0 200 20 (1.00 1.00 1.00 1.00)", v[1]);
    // 25 of 100 over a width of 200 puts the green edge at 50.
    EXPECT_EQ("split texture tex 0 0 3 3 12 12 16 16 to 0 0 50 20 (0.00 1.00 0.00 1.00)", v[2]);
}
