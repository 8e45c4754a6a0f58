// The colour picker and the colour control: initial colours and their
// multiplier, the text fields, the layout, "Ok" and "Cancel", the control's
// swatch and the link between control and picker.
#include "Common/Ui/qUIColorPickWindow.h"

#include <cmath>

#include "Common/Ui/qUIColorZoneWindow.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUISpinner.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Drives the colour picker and the colour control on a test desktop, by typed text, direct handler
// calls and simulated mouse frames. Picker tests open the window through ShowPicker, whose reports
// OnResult gathers in m_vResults as text, so that colour, kind and order can be compared together.
// Control tests follow m_pPicker and the manager's modal windows instead, because there the
// control is the one listening. Closing a picker only marks it for deletion; the next Run frame
// removes it, so its members can still be read between the two.
class qCColorPickTest : public qCUiTest
{
public:
    // Closes the pickers a test left open while this object still exists, since their m_OnResult
    // points at it.
    ~qCColorPickTest() override
    {
        // The top window is read anew after each destroy. A window already marked for deletion
        // ends the loop, so nothing is destroyed twice and the loop cannot spin on one window.
        for (qCUIWindow* p = m_oMgr.GetTopModal(); p && !m_oMgr.IsDelayDeleteWindow(*p); p = m_oMgr.GetTopModal())
            p->DestroyAndDelete();
    }
    // The initial colour goes in before the callback is attached, so setting it cannot add an
    // entry to m_vResults.
    qCColorPickWindow* ShowPicker(qCColor const& a_roInitial)
    {
        qCColorPickWindow* const p = new qCColorPickWindow();
        p->SetInitialColor(a_roInitial);
        p->m_OnResult = qCTCall1<qCUIValueEvent&>(this, &qCColorPickTest::OnResult);
        m_oMgr._ShowModalWindow(*p, true, false, *m_pDesktop);
        return p;
    }
    // Records the final colour, with the multiplier put back in, and not m_cCurrent. The suffix
    // tells a closing report from one sent while the user is still choosing.
    void OnResult(qCUIValueEvent& a_roEvent)
    {
        m_vResults.push_back(qUiColor(static_cast<qCColorPickWindow*>(a_roEvent.m_pWindow)->GetFinalCurrentColor()) +
                             (a_roEvent.m_bValidated ? " validated" : " live"));
    }
    // A channel has two spinners under one identifier, so the search needs both the channel number
    // kept in the tag and the integer mode. Channels 0 to 3 are red, green, blue and alpha. Only
    // direct children are searched, and the result is null when none matches.
    static qCUISpinner* ChannelSpinner(qCColorPickWindow& a_roPicker, unsigned int a_uChannel, bool a_bInteger)
    {
        for (qCUIWindow* p = a_roPicker.GetFirstChild(); p; p = p->GetNextSibling())
            if (p->m_sIdentifier == "ColorSpinner" && reinterpret_cast<uintptr_t>(p->m_pTag) == a_uChannel &&
                static_cast<qCUISpinner*>(p)->m_bIntegerMode == a_bInteger)
                return static_cast<qCUISpinner*>(p);
        return nullptr;
    }
    // Stands in for a user who finishes an entry: the text is put in first, then the edit's
    // validated handler runs on it.
    static void Type(qCUIEdit& a_roEdit, char const* a_szText)
    {
        a_roEdit.SetTitle(qCTStr<char>(a_szText));
        a_roEdit._ContentModifiedValidated();
    }
    std::vector<std::string> m_vResults;
};
} // namespace

TEST_F(qCColorPickTest, InitialColorSplitsTheMultiplier)
{
    // The largest channel, 2, becomes the multiplier and the colour is divided by it: (2, 1, 0.5)
    // turns into (1, 0.5, 0.25). Alpha takes no part in the split.
    qCColorPickWindow* const p = ShowPicker(qCColor(2.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ("(1.00 0.50 0.25 1.00)", qUiColor(p->m_cCurrent));
    EXPECT_FLOAT_EQ(2.0f, p->m_fMultiplier);
    // Bytes are cut, not rounded: 0.5 * 255 = 127.5 gives 7f and 0.25 * 255 = 63.75 gives 3f. The
    // integer spinner shows the same 127.
    EXPECT_STREQ("ff7f3fff", p->m_pHexEdit->m_sTitle.m_sz);
    EXPECT_STREQ("2", p->m_pMultiplierSpinner->m_sTitle.m_sz);
    EXPECT_STREQ("0.50", ChannelSpinner(*p, 1, false)->m_sTitle.m_sz);
    EXPECT_STREQ("127", ChannelSpinner(*p, 1, true)->m_sTitle.m_sz);
    EXPECT_EQ("(1.00 0.50 0.25 1.00)", qUiColor(p->m_pCurrentSwatch->m_cColor));
    EXPECT_TRUE(m_vResults.empty());
    qCUIEvent oClick(*p);
    // "Ok" sends one validated report even though nothing was changed, with the multiplier applied
    // again: 0.5 * 2 = 1 for green.
    p->OnOk(oClick);
    ASSERT_EQ(1u, m_vResults.size());
    EXPECT_EQ("(2.00 1.00 0.50 1.00) validated", m_vResults[0]);
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*p));

    // Cancel after changes reports the initial colour.
    m_vResults.clear();
    qCColorPickWindow* const pOther = ShowPicker(qCColor(2.0f, 1.0f, 0.5f, 1.0f));
    // Six digits carry no alpha, which then reads as 1. The multiplier of 2 survives the new hex
    // text, so the live report is green at 2.
    Type(*pOther->m_pHexEdit, "00ff00");
    Type(*pOther->m_pMultiplierSpinner, "3");
    qCUIEvent oCancel(*pOther);
    pOther->OnCancel(oCancel);
    ASSERT_EQ(3u, m_vResults.size());
    EXPECT_EQ("(0.00 2.00 0.00 1.00) live", m_vResults[0]);
    EXPECT_EQ("(0.00 3.00 0.00 1.00) live", m_vResults[1]);
    // The cancelling report is validated as well, so an owner that followed the two live colours
    // is brought back to its starting one.
    EXPECT_EQ("(2.00 1.00 0.50 1.00) validated", m_vResults[2]);
}

TEST_F(qCColorPickTest, TextFieldsReadColours)
{
    qCColorPickWindow* const p = ShowPicker(qCColor(0.2f, 0.4f, 0.6f, 1.0f));
    // The rows are typed into one picker in turn, so each starts from the colour the row before it
    // left. Moving or adding a row can change what a later one should expect.
    struct
    {
        char const* m_szHex;
        char const* m_szColor;
    } const aHex[] = {{"ff0000", "(1.00 0.00 0.00 1.00)"},
                      {"ff000080", "(1.00 0.00 0.00 0.50)"},
                      {"ffff", "(1.00 1.00 1.00 1.00)"},
                      {"", "(1.00 1.00 1.00 1.00)"},
                      {"zz", "(1.00 1.00 1.00 1.00)"}};
    for (auto const& r : aHex)
    {
        Type(*p->m_pHexEdit, r.m_szHex);
        EXPECT_EQ(r.m_szColor, qUiColor(p->m_cCurrent)) << r.m_szHex;
    }
    // Two decimals cannot tell 128/255 = 0.50196 from a half, so the alpha byte 80 is checked
    // again as a float; this pins the divisor at 255.
    Type(*p->m_pHexEdit, "ff000080");
    EXPECT_FLOAT_EQ(128.0f / 255.0f, p->m_cCurrent.m_fA);

    // Integer fields are divided by 255 and float fields taken as they are, then both are held to
    // [0, 1]: 300 ends at 1, 51 gives 51/255 = 0.2 and -3 ends at 0. Text that is no number, and
    // NaN in either case, sets the channel to 0.
    struct
    {
        unsigned int m_uChannel;
        bool m_bInteger;
        char const* m_szText;
        float m_fValue;
    } const aSpinners[] = {{1, true, "300", 1.0f},  {1, true, "51", 0.2f},     {2, false, "0.25", 0.25f},
                           {2, false, "-3", 0.0f},  {0, true, "text", 0.0f},   {3, false, "nope", 0.0f},
                           {1, true, "nan", 0.0f},  {3, false, "NAN", 0.0f}};
    for (auto const& r : aSpinners)
    {
        Type(*ChannelSpinner(*p, r.m_uChannel, r.m_bInteger), r.m_szText);
        // Laid out in the order of the channel numbers, so that the row's channel can index it.
        float const afChannels[4] = {p->m_cCurrent.m_fR, p->m_cCurrent.m_fG, p->m_cCurrent.m_fB, p->m_cCurrent.m_fA};
        EXPECT_FLOAT_EQ(r.m_fValue, afChannels[r.m_uChannel]) << r.m_szText;
    }
    // A multiplier that does not read leaves it.
    Type(*p->m_pMultiplierSpinner, "x");
    EXPECT_FLOAT_EQ(1.0f, p->m_fMultiplier);
    // Number parsers commonly accept "nan", and NaN fails ordered comparisons, so it is tried
    // apart from plain text. Unlike a channel, which drops to 0, the multiplier keeps its value
    // here.
    Type(*p->m_pMultiplierSpinner, "nan");
    EXPECT_FLOAT_EQ(1.0f, p->m_fMultiplier);
    // A multiplier below 1 can be typed, although the initial colour, whose channels are all below
    // 1, was given a multiplier of 1.
    Type(*p->m_pMultiplierSpinner, "0.5");
    EXPECT_FLOAT_EQ(0.5f, p->m_fMultiplier);

    // An owner's colour holding NaN shows its channel as 0 on every field.
    p->SetInitialColor(qCColor(std::nanf(""), 0.5f, 0.5f, std::nanf("")));
    EXPECT_STREQ("0", ChannelSpinner(*p, 0, true)->m_sTitle.m_sz);
    EXPECT_STREQ("0", ChannelSpinner(*p, 3, true)->m_sTitle.m_sz);
    EXPECT_STREQ("007f7f00", p->m_pHexEdit->m_sTitle.m_sz);
    // The alpha tick stands at y = alpha * 255, so an alpha of NaN, shown as 0, puts it at the top
    // of its slider.
    EXPECT_EQ(qCInt2(272, 0), p->m_apCursors[qCColorPickWindow::AlphaTick]->GetPos());
}

TEST_F(qCColorPickTest, HueSaturationLightness)
{
    // Hue is a fraction of a full turn. For (1, 0, 0.5) red is largest, so hue is (0 - 0.5) / 6 =
    // -1/12, which wraps to 11/12. Lightness is the mean of the largest and smallest channel: (1 +
    // 0.75) / 2 = 0.875 in the last row. A grey has no hue of its own and is expected to give 0
    // for hue and saturation.
    struct
    {
        qCColor m_oColor;
        float m_fH, m_fS, m_fL;
    } const aCases[] = {{qCColor(0.3f, 0.3f, 0.3f, 1.0f), 0.0f, 0.0f, 0.3f},
                        {qCColor(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, 1.0f, 0.5f},
                        {qCColor(0.0f, 1.0f, 0.0f, 1.0f), 1.0f / 3.0f, 1.0f, 0.5f},
                        {qCColor(0.0f, 0.0f, 0.5f, 1.0f), 2.0f / 3.0f, 1.0f, 0.25f},
                        {qCColor(1.0f, 0.0f, 0.5f, 1.0f), 11.0f / 12.0f, 1.0f, 0.5f},
                        {qCColor(0.75f, 1.0f, 0.75f, 1.0f), 1.0f / 3.0f, 1.0f, 0.875f}};
    for (auto const& r : aCases)
    {
        // The expected results lie in [0, 1], so an output that is never written stays at -1 and
        // fails.
        float fH = -1.0f, fS = -1.0f, fL = -1.0f;
        qCColorPickWindow::ComputeHSL(r.m_oColor, fH, fS, fL);
        EXPECT_NEAR(r.m_fH, fH, 1e-5f) << qUiColor(r.m_oColor);
        EXPECT_NEAR(r.m_fS, fS, 1e-5f) << qUiColor(r.m_oColor);
        EXPECT_NEAR(r.m_fL, fL, 1e-5f) << qUiColor(r.m_oColor);
    }
    // A grey puts the field's column at the left edge, its line at the lightness.
    qCColorPickWindow* const p = ShowPicker(qCColor(0.4f, 0.4f, 0.4f, 0.5f));
    EXPECT_EQ(qCInt2(0, 0), p->m_apCursors[qCColorPickWindow::FieldColumn]->GetPos());
    EXPECT_EQ(qCInt2(0, 102), p->m_apCursors[qCColorPickWindow::FieldLine]->GetPos());
    EXPECT_EQ(qCInt2(256, 0), p->m_apCursors[qCColorPickWindow::MainTick]->GetPos());
    EXPECT_EQ(qCInt2(272, 127), p->m_apCursors[qCColorPickWindow::AlphaTick]->GetPos());
}

TEST_F(qCColorPickTest, LayoutAndPalette)
{
    // The window is never shown, so what is checked here is what construction alone sets up.
    qCColorPickWindow& o = *new qCColorPickWindow();
    EXPECT_EQ(5729u, o.GetClassId());
    // The size counts a border of 5 on each side of a 288 x 468 client area; child positions are
    // relative to that area.
    EXPECT_EQ(qCInt2(5 + 5 + 288, 5 + 5 + 468), o.GetSize());
    EXPECT_FALSE(o.HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_EQ(qCInt2(256, 0), o.m_pMainSlider->GetPos());
    EXPECT_EQ(qCInt2(272, 0), o.m_pAlphaSlider->GetPos());
    EXPECT_EQ(qCInt2(68, 256), o.m_pHexEdit->GetPos());
    EXPECT_EQ(qCInt2(32, 260), o.m_pCurrentSwatch->GetPos());
    // Palette rows: 17 greys, 16 hues, 16 halved hues, 14 x 14 on a 16 grid.
    unsigned int auRow[3] = {0, 0, 0};
    for (qCUIWindow* p = o.GetFirstChild(); p; p = p->GetNextSibling())
    {
        // The height test leaves out the swatch for the current colour, which sits at y 260. The
        // class test has to come before the cast below that reads m_cColor.
        if (p->GetPos().m_iY < 396 || !p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIColorZoneWindow>::MetaClass()))
            continue;
        unsigned int const uRow = static_cast<unsigned int>(p->GetPos().m_iY - 396) / 16;
        ASSERT_LT(uRow, 3u);
        EXPECT_EQ(qCInt2(14, 14), p->GetSize());
        // The counter doubles as the expected column, so the palette's children must be added from
        // left to right within a row.
        EXPECT_EQ(static_cast<int>(auRow[uRow]) * 16, p->GetPos().m_iX);
        qCColor const& c = static_cast<qCUIColorZoneWindow*>(p)->m_cColor;
        if (uRow == 0)
        {
            // Seventeen greys run from 0/16 to 16/16, so both black and white are in the row.
            EXPECT_FLOAT_EQ(auRow[0] / 16.0f, c.m_fG);
        }
        if (uRow == 1 && auRow[1] == 0)
        {
            EXPECT_EQ("(1.00 0.00 0.00 1.00)", qUiColor(c));
        }
        // Column 8 is hue 8/16 = 0.5, cyan (0, 1, 1), halved to (0, 0.5, 0.5).
        if (uRow == 2 && auRow[2] == 8)
        {
            EXPECT_EQ("(0.00 0.50 0.50 1.00)", qUiColor(c));
        }
        ++auRow[uRow];
    }
    EXPECT_EQ(17u, auRow[0]);
    EXPECT_EQ(16u, auRow[1]);
    EXPECT_EQ(16u, auRow[2]);
    // The field holds lightness down and saturation across at the hue.
    o.RecomputeColorPalette(0.0f);
    unsigned char const* const pPixels = static_cast<unsigned char const*>(o.m_pFieldTexture->GetRawPixels());
    ASSERT_TRUE(pPixels);
    unsigned char const* const pMiddleRight = pPixels + 4 * (128 * 256 + 255);
    EXPECT_EQ(255, pMiddleRight[0]);
    EXPECT_GT(5, pMiddleRight[1]);
    // The last line is lightness 1, which is white at any hue or saturation, so even green is 255.
    unsigned char const* const pBottomLeft = pPixels + 4 * (255 * 256 + 0);
    EXPECT_EQ(255, pBottomLeft[1]);
    o.DestroyAndDelete();
}

// The hue slider's texture and the palette's hue rows at full saturation and
// lightness 0.5: each channel by the hue-to-channel rule, wrapped into [0, 1].
TEST_F(qCColorPickTest, HueSliderAndPaletteHuesFollowTheHueToChannelRule)
{
    // At hue 0, red is asked for 1/3 and gives 1, green for 0 and gives 0, and blue for -1/3,
    // which wraps to 2/3 and gives 0: pure red.
    auto const Channel = [](float a_fT) {
        float const fT = a_fT - std::floor(a_fT);
        return fT < 1.0f / 6.0f ? 6.0f * fT : fT < 0.5f ? 1.0f : fT < 2.0f / 3.0f ? (2.0f / 3.0f - fT) * 6.0f : 0.0f;
    };
    auto const Rule = [&Channel](float a_fHue) {
        return qCColor(Channel(a_fHue + 1.0f / 3.0f), Channel(a_fHue), Channel(a_fHue - 1.0f / 3.0f), 1.0f);
    };
    // Texture bytes are rounded, unlike the cut bytes of the hex field: 0.5 becomes 128 here and
    // 127 there.
    auto const Byte = [](float a_f) { return static_cast<int>(a_f * 255.0f + 0.5f); };
    qCColorPickWindow& o = *new qCColorPickWindow();
    unsigned char const* const pSlider = static_cast<unsigned char const*>(o.m_pMainSliderTexture->GetRawPixels());
    ASSERT_TRUE(pSlider);
    for (int i = 0; i < 256; ++i)
    {
        // Dividing by 255 makes both ends of the slider red, since hue 1 wraps to 0. The palette
        // below divides by 16 and stops at 15/16, so red appears once in a row.
        qCColor const c = Rule(static_cast<float>(i) / 255.0f);
        EXPECT_EQ(Byte(c.m_fR), pSlider[4 * i]) << i;
        EXPECT_EQ(Byte(c.m_fG), pSlider[4 * i + 1]) << i;
        EXPECT_EQ(Byte(c.m_fB), pSlider[4 * i + 2]) << i;
        EXPECT_EQ(255, pSlider[4 * i + 3]) << i;
    }
    unsigned int auColumn[3] = {0, 0, 0};
    for (qCUIWindow* p = o.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (p->GetPos().m_iY < 396 || !p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIColorZoneWindow>::MetaClass()))
            continue;
        unsigned int const uRow = static_cast<unsigned int>(p->GetPos().m_iY - 396) / 16;
        // Counted before the grey row is skipped, so that k is always the swatch's place within
        // its own row.
        unsigned int const k = auColumn[uRow]++;
        if (uRow == 0)
            continue;
        qCColor const c = Rule(static_cast<float>(k) / 16.0f);
        float const fScale = uRow == 2 ? 0.5f : 1.0f;
        qCColor const& roSwatch = static_cast<qCUIColorZoneWindow*>(p)->m_cColor;
        EXPECT_FLOAT_EQ(c.m_fR * fScale, roSwatch.m_fR) << uRow << " " << k;
        EXPECT_FLOAT_EQ(c.m_fG * fScale, roSwatch.m_fG) << uRow << " " << k;
        EXPECT_FLOAT_EQ(c.m_fB * fScale, roSwatch.m_fB) << uRow << " " << k;
        // The halving of the third row applies to the colour channels alone; alpha stays exactly
        // 1.
        EXPECT_EQ(1.0f, roSwatch.m_fA);
        // Never past 1 (cyan's green rounds there), so no swatch reads as brighter than white.
        EXPECT_TRUE(roSwatch.m_fR <= 1.0f && roSwatch.m_fG <= 1.0f && roSwatch.m_fB <= 1.0f) << uRow << " " << k;
    }
    EXPECT_EQ(16u, auColumn[2]);
    o.DestroyAndDelete();
}

// The mouse on the field, the hue slider, the alpha slider and the palette.
TEST_F(qCColorPickTest, MousePicksColours)
{
    qCColorPickWindow* const p = ShowPicker(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Adding the border of 5 turns client coordinates, the ones GetPos uses for the children, into
    // screen coordinates.
    qCInt2 const i2Screen = p->ComputeScreenPosition();
    auto const At = [&](int a_iX, int a_iY) { return qCInt2(i2Screen.m_iX + 5 + a_iX, i2Screen.m_iY + 5 + a_iY); };
    // Hue slider at green, then the field's right middle: saturated green.
    Run(qSUiFrame(0.01f, At(260, 85), qSUiFrame::L));
    Run(qSUiFrame(0.01f, At(260, 85), 0));
    EXPECT_EQ(qCInt2(256, 85), p->m_apCursors[qCColorPickWindow::MainTick]->GetPos());
    // The press must start inside the field; the second frame keeps the button held while the
    // mouse leaves it.
    Run(qSUiFrame(0.01f, At(250, 128), qSUiFrame::L));
    Run(qSUiFrame(0.01f, At(400, 128), qSUiFrame::L));   // captured: clamped to 255
    Run(qSUiFrame(0.01f, At(400, 128), 0));
    EXPECT_NEAR(0.0f, p->m_cCurrent.m_fR, 0.01f);
    EXPECT_NEAR(1.0f, p->m_cCurrent.m_fG, 0.01f);
    EXPECT_EQ(qCInt2(255, 0), p->m_apCursors[qCColorPickWindow::FieldColumn]->GetPos());
    // Alpha slider at 51.
    Run(qSUiFrame(0.01f, At(280, 51), qSUiFrame::L));
    Run(qSUiFrame(0.01f, At(280, 51), 0));
    EXPECT_FLOAT_EQ(0.2f, p->m_cCurrent.m_fA);
    // A palette swatch: the third grey.
    Run(qSUiFrame(0.01f, At(36, 400), qSUiFrame::L));
    Run(qSUiFrame(0.01f, At(36, 400), 0));
    EXPECT_EQ("(0.12 0.12 0.12 1.00)", qUiColor(p->m_cCurrent));
    EXPECT_FALSE(m_vResults.empty());
    // Without a result callback the field does nothing.
    p->m_OnResult = qCTCall1<qCUIValueEvent&>();
    Run(qSUiFrame(0.01f, At(10, 10), qSUiFrame::L));
    Run(qSUiFrame(0.01f, At(10, 10), 0));
    EXPECT_EQ("(0.12 0.12 0.12 1.00)", qUiColor(p->m_cCurrent));
}

TEST_F(qCColorPickTest, ControlDrawsItsSwatch)
{
    qCUIColorCtrl* const p = new qCUIColorCtrl();
    m_pDesktop->AddChild(*p);
    EXPECT_EQ(77729228u, p->GetClassId());
    EXPECT_EQ(qCUIMargin(1, 1, 1, 1), p->m_Margin);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_InnerMargin);
    EXPECT_EQ(qColors::Red, p->GetDisplayedColor());
    p->_SetPosition(qCInt2(10, 20));
    p->SetSize(40, 20, true);
    std::string s;
    // The first colour is translucent and calls for the checkerboard; the second is high range and
    // calls for the white inner frame.
    for (qCColor const& c : {qCColor(1.0f, 0.0f, 0.0f, 0.5f), qCColor(2.0f, 1.0f, 0.0f, 1.0f)})
    {
        p->SetDisplayedColor(c);
        // Cleared just before drawing, so the golden text holds only this pass.
        m_oLog.m_vLines.clear();
        Draw();
        s += "--\n";
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0)
                s += r + "\n";
    }
    p->DestroyAndDelete();
    ExpectGolden("color_ctrl_draw", s);
}

TEST_F(qCColorPickTest, ControlOpensOnePickerAndForgetsIt)
{
    qCUIColorCtrl* const p = new qCUIColorCtrl();
    m_pDesktop->AddChild(*p);
    p->_SetPosition(qCInt2(10, 20));
    p->SetSize(40, 20, true);
    p->SetDisplayedColor(qCColor(0.0f, 0.0f, 1.0f, 1.0f));
    int iEvents = 0;
    // The control's callback keeps the address of this counter, which must therefore stay alive
    // until the control is destroyed at the end.
    struct qSCounter
    {
        int* m_pi;
        void On(qCUIValueEvent&) { ++*m_pi; }
    } oCounter{&iEvents};
    p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oCounter, &qSCounter::On);
    // The point lies inside the control, which covers 40 x 20 from (10, 20).
    Run(qSUiFrame(0.01f, qCInt2(20, 25), qSUiFrame::L));
    Run(qSUiFrame(0.01f, qCInt2(20, 25), 0));
    qCColorPickWindow* const pPicker = p->m_pPicker;
    ASSERT_TRUE(pPicker);
    EXPECT_EQ(pPicker, m_oMgr.GetTopModal());
    EXPECT_EQ("(0.00 0.00 1.00 1.00)", qUiColor(pPicker->m_cCurrent));
    // A second click opens no second picker.
    qCUIEvent oPress(*p);
    // This press goes straight to the control's handler, because the modal picker is now on top.
    oPress.m_MouseBtnStatus.m_Right.m_bPressed = true;
    p->OnMouseEvent(oPress);
    EXPECT_EQ(pPicker, p->m_pPicker);
    EXPECT_EQ(1u, m_oMgr.m_vpModalWindows.GetLength());
    // Live changes reach the control; an unchanged live colour does not.
    pPicker->SetCurrentColor(qCColor(0.0f, 1.0f, 0.0f, 1.0f), true, true);
    pPicker->SetCurrentColor(qCColor(0.0f, 1.0f, 0.0f, 1.0f), true, true);
    EXPECT_EQ(1, iEvents);
    EXPECT_EQ("(0.00 1.00 0.00 1.00)", qUiColor(p->GetDisplayedColor()));
    // "Ok" closes the picker; the control forgets it when it goes.
    qCUIEvent oOk(*pPicker);
    // "Ok" is reported although the colour equals the last live one: only live reports are dropped
    // when unchanged, so the count goes from 1 to 2.
    pPicker->OnOk(oOk);
    EXPECT_EQ(2, iEvents);
    // The control's pointer is cleared when the picker is really deleted, which takes a frame
    // after "Ok".
    Run(qSUiFrame(0.01f));
    EXPECT_EQ(nullptr, p->m_pPicker);
    p->DestroyAndDelete();
}

// A control destroyed while its picker is open leaves the picker no
// callback into it; the picker goes at the next deletion pass.
TEST_F(qCColorPickTest, ControlDestroyedWithItsPickerOpen)
{
    qCUIColorCtrl* const p = new qCUIColorCtrl();
    m_pDesktop->AddChild(*p);
    p->_SetPosition(qCInt2(10, 20));
    p->SetSize(40, 20, true);
    // The tag must be set before the press, as the picker takes it on opening. Any address would
    // serve; it is only compared.
    p->SetPickWindowTag(&m_oLog);
    qCUIEvent oPress(*p);
    oPress.m_MouseBtnStatus.m_Left.m_bPressed = true;
    p->OnMouseEvent(oPress);
    qCColorPickWindow* const pPicker = p->m_pPicker;
    ASSERT_TRUE(pPicker);
    EXPECT_EQ(&m_oLog, pPicker->m_pTag);
    p->DestroyAndDelete();
    // Both callbacks must be gone as soon as the control is destroyed, not at the later deletion,
    // because the picker outlives the control until the next frame.
    EXPECT_FALSE(pPicker->m_OnResult);
    EXPECT_FALSE(pPicker->m_OnDestroying);
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pPicker));
    Run(qSUiFrame(0.01f));   // the picker goes; its destroying callback reached no one
}

// An owner that rebuilds its panel on the final report destroys the control,
// which takes its picker along: "Ok" and "Cancel" then close nothing else,
// not the owner's own modal dialog below the picker.
TEST_F(qCColorPickTest, AnOwnerRebuildingOnTheFinalReportKeepsItsDialog)
{
    struct qSOwner
    {
        qCUIColorCtrl* m_pCtrl;
        void On(qCUIValueEvent& a_ro)
        {
            // Live reports are ignored. The pointer is cleared before the destroy, so a report
            // that came in during it would find no control and return.
            if (!a_ro.m_bValidated || !m_pCtrl)
                return;
            qCUIColorCtrl* const p = m_pCtrl;
            m_pCtrl = nullptr;
            p->DestroyAndDelete();
        }
    };
    for (bool const bOk : {true, false})
    {
        SCOPED_TRACE(bOk ? "Ok" : "Cancel");
        qCUIWindow* const pDialog = m_pDesktop->AddWindow();
        pDialog->SetSize(300, 200, true);
        // The dialog is made modal first, so it lies directly below the picker.
        m_oMgr._ShowModalWindow(*pDialog, true, false, *m_pDesktop);
        qCUIColorCtrl* const pCtrl = new qCUIColorCtrl();
        pDialog->AddChild(*pCtrl);
        pCtrl->SetSize(40, 20, true);
        qSOwner oOwner{pCtrl};
        pCtrl->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&oOwner, &qSOwner::On);
        qCUIEvent oPress(*pCtrl);
        oPress.m_MouseBtnStatus.m_Left.m_bPressed = true;
        pCtrl->OnMouseEvent(oPress);
        qCColorPickWindow* const pPicker = pCtrl->m_pPicker;
        ASSERT_TRUE(pPicker);
        qCUIEvent oClick(*pPicker);
        // The handler runs the report, the owner destroys the control and the control destroys
        // this very picker, all before the handler returns. It must then notice that its window is
        // already marked and not close the top modal window, by now the dialog.
        bOk ? pPicker->OnOk(oClick) : pPicker->OnCancel(oClick);
        EXPECT_EQ(nullptr, oOwner.m_pCtrl);
        EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pPicker));
        EXPECT_FALSE(m_oMgr.IsDelayDeleteWindow(*pDialog));
        // Checked before the frame runs: the picker leaves the modal windows when it is marked,
        // not when it is deleted.
        EXPECT_EQ(pDialog, m_oMgr.GetTopModal());
        Run(qSUiFrame(0.01f));
        // The dialog must survive the deletion pass too. This is an assertion because the next
        // line uses the pointer.
        ASSERT_EQ(pDialog, m_pDesktop->GetFirstChild());
        pDialog->DestroyAndDelete();
    }
}
