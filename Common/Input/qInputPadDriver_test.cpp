// The HID driver on synthetic element values, and hot plug through virtual
// controllers of the window system reaching the input module's pad keys.
#include "Common/Input/qInput_testutil.h"

#include "Common/Kernel/qConfigFile.h"
#include "Platform/Shell/PfPad.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The vendor id selects the button and axis layout. Driver names print it in decimal, so 0x045E
// appears as VID1118 in the expected strings below.
constexpr int32_t c_iMicrosoft = 0x045E, c_iSony = 0x054C, c_iThrustmaster = 0x044F;

// Usage page 9 is the HID button page. The logical range is 0 to 1, so a value of 1 is a press and
// 0 a release.
qSInputHidValue Button(uint32_t a_uUsage, int32_t a_iValue) { return { 9, a_uUsage, a_iValue, 0, 1 }; }
// Usage page 1 is the HID generic desktop page. The default range is that of a signed 16-bit
// stick, which has no exact middle; tests that need a true centre pass a symmetric range such as
// -1 to 1.
qSInputHidValue Axis(uint32_t a_uUsage, int32_t a_iValue, int32_t a_iMin = -32768, int32_t a_iMax = 32767)
{
    return { 1, a_uUsage, a_iValue, a_iMin, a_iMax };
}

TEST(qCIohidInputPadDriver, ButtonColumnsOfTheThreeVendors)
{
    // Pad button for HID buttons 1..16; -1 ignored, 6/7 also digital triggers.
    int const aaiColumns[3][16] = {
        { 0, 1, 2, 3, 4, 5, 10, 11, 9, 8, -1, 12, 13, 14, 15, -1 },
        { 8, 10, 11, 9, 12, 15, 13, 14, 6, 7, 4, 5, 3, 1, 0, 2 },
        { 0, 2, 1, 3, 4, 6, 5, 7, 8, 9, 10, 11, -1, -1, -1, -1 },
    };
    // Same order as the rows of the table, since one index v walks both.
    int32_t const aiVendors[3] = { c_iMicrosoft, c_iSony, c_iThrustmaster };
    for (unsigned int v = 0; v < 3; ++v)
        for (uint32_t u = 1; u <= 16; ++u)
        {
            // A new driver for each button keeps one press from leaving bits behind that would
            // hide a wrong mapping in the next.
            qCIohidInputPadDriver oDriver(1, aiVendors[v], 1);
            oDriver.InputValueCallback(Button(u, 1));
            int const iExpected = aaiColumns[v][u - 1];
            // The whole mask is compared, so a press that also sets a second bit fails. For
            // example, Sony button 9 reads column 8, which holds 6, and expects 1 << 6 = 0x40. An
            // entry of -1 expects 0 and must not reach the shift.
            EXPECT_EQ(oDriver.m_oState.m_uButtons, iExpected < 0 ? 0u : 1u << iExpected) << v << " button " << u;
            oDriver.InputValueCallback(Button(u, 0));
            EXPECT_EQ(oDriver.m_oState.m_uButtons, 0u) << v << " button " << u;
        }
}

TEST(qCIohidInputPadDriver, TriggersSticksAndUnknownVendors)
{
    qCIohidInputPadDriver oPad(1, c_iMicrosoft, 654);
    EXPECT_STREQ(oPad.m_sName.m_sz, "IOHID: VID1118 PID654");
    EXPECT_STREQ(oPad.m_sModelLabel.m_sz, "X360 controller");
    EXPECT_STREQ(oPad.m_sModelId.m_sz, "PAD_GENERIC");
    // An analogue trigger feeds both an axis and a button: 30 of 0..100 gives 0.3 on axis 8 but
    // leaves button 6 up, while 60 presses it. The press threshold therefore lies between 0.3 and
    // 0.6.
    oPad.InputValueCallback(Axis(0x32, 30, 0, 100));
    EXPECT_NEAR(oPad.m_oState.m_aAxes[8].m_fValue, 0.3f, 1e-5f);
    EXPECT_FALSE(oPad.m_oState.GetButton(6));
    oPad.InputValueCallback(Axis(0x32, 60, 0, 100));
    EXPECT_TRUE(oPad.m_oState.GetButton(6));
    oPad.InputValueCallback(Axis(0x30, 0, -1, 1));    // centre
    EXPECT_EQ(oPad.m_oState.m_oLeftStick.GetPosition(), qCVec2(0.f, 0.f));
    oPad.InputValueCallback(Axis(0x31, -32768));       // Y minimum reads up
    EXPECT_FLOAT_EQ(oPad.m_oState.m_oLeftStick.GetPosition().m_fY, -1.f);
    EXPECT_FLOAT_EQ(oPad.m_oState.m_aAxes[qSInputPadAxis::LeftStickUp].m_fValue, 1.f);
    // Full deflection also sets the stick's direction button; 16 is left stick up.
    EXPECT_TRUE(oPad.m_oState.GetButton(16));

    qCIohidInputPadDriver oSony(1, c_iSony, 616);
    EXPECT_STREQ(oSony.m_sModelLabel.m_sz, "Dual Shock 3");
    // This layout reports the trigger as a plain button, so one press has to fill in three places:
    // axis 8 at full travel, button 6, and the triggers stick, where the left trigger pulls X
    // towards -1.
    oSony.InputValueCallback(Button(9, 1));
    EXPECT_FLOAT_EQ(oSony.m_oState.m_aAxes[8].m_fValue, 1.f);
    EXPECT_TRUE(oSony.m_oState.GetButton(6));
    EXPECT_EQ(oSony.m_oState.m_oTriggersStick.GetPosition(), qCVec2(-1.f, 0.f));

    // An unlisted vendor (0x1234 is 4660) gets a label in the form of the generic name, and its
    // element values are dropped. UpdateState still answers true, so the result cannot be used to
    // tell whether the layout is known.
    qCIohidInputPadDriver oOther(1, 0x1234, 1);
    EXPECT_STREQ(oOther.m_sModelLabel.m_sz, "IOHID: VID4660 PID1");
    oOther.InputValueCallback(Button(1, 1));
    oOther.InputValueCallback(Axis(0x30, 32767));
    qCInputPadState oState;
    EXPECT_TRUE(oOther.UpdateState(oState));
    EXPECT_EQ(oState.m_uButtons, 0u);
    EXPECT_EQ(oState.m_oLeftStick.GetPosition(), qCVec2(0.f, 0.f));
}

TEST(qCIohidInputPadDriver, OddValuesKeepEveryPadValueInRange)
{
    // These aim at the scaling and the table lookup. Equal limits would divide by zero, and the
    // span from INT32_MIN to INT32_MAX is 4294967295, which does not fit in int32_t. Button usages
    // start at 1, so usage 0 would give index -1 if it were not rejected first.
    qSInputHidValue const aValues[] = {
        Axis(0x30, 5, 7, 7),                  // min = max: ignored
        Axis(0x31, 100, 0, 10),               // above the range
        Axis(0x33, -100, 0, 10),              // below it
        Axis(0x32, INT32_MAX, INT32_MIN, INT32_MAX),
        Axis(0x35, INT32_MIN, INT32_MAX, INT32_MIN),   // min above max
        { 9, 17, 1, 0, 1 }, { 9, 0, 1, 0, 1 }, { 9, 0xFFFFFFFF, 1, 0, 1 },   // buttons outside 1..16
        { 1, 0x39, 3, 0, 8 }, { 2, 0x30, 1, 0, 1 }, { 0xFF00, 1, 1, 0, 1 },  // unknown usages
    };
    for (int32_t iVendor : { c_iMicrosoft, c_iSony, c_iThrustmaster })
    {
        // One driver takes the whole list, so the checks below see what the odd values leave
        // behind together. The list is repeated per vendor because each vendor has its own mapping
        // function.
        qCIohidInputPadDriver oPad(1, iVendor, 1);
        for (qSInputHidValue const& v : aValues)
            oPad.InputValueCallback(v);
        qCInputPadState const& s = oPad.m_oState;
        for (qCInputPadStickState const* p : { &s.m_oLeftStick, &s.m_oRightStick, &s.m_oTriggersStick })
        {
            EXPECT_TRUE(std::isfinite(p->m_vPosition.m_fX) && std::fabs(p->m_vPosition.m_fX) <= 1.f);
            EXPECT_TRUE(std::isfinite(p->m_vPosition.m_fY) && std::fabs(p->m_vPosition.m_fY) <= 1.f);
        }
        // An axis holds one direction of a stick, or one trigger, as a magnitude. It therefore
        // stays within 0..1, whereas stick positions are signed.
        for (qCInputAxisState const& a : s.m_aAxes)
            EXPECT_TRUE(a.m_fValue >= 0.f && a.m_fValue <= 1.f) << iVendor;
        // Pad buttons use bits 0 to 23; a higher bit would mean a usage got past the range check.
        EXPECT_EQ(s.m_uButtons & ~0xFFFFFFu, 0u);
    }
}

TEST(qIInputPadDriver, TheHidCreatorAnswersNull)
{
    qCIohidInputPadDriver oPad(1, c_iMicrosoft, 1);
    EXPECT_EQ(qCIohidInputPadDriver::CreateIohidPadDriver(nullptr, 0), nullptr);
    // Constructing a HID driver directly does not make it available on request: with no existing
    // drivers passed in, the registry still yields none.
    EXPECT_EQ(qIInputPadDriver::CreatePadDriver(nullptr, 0), nullptr);
    EXPECT_STREQ(oPad.GetButtonLabel(23).m_sz, "Button 23");
    // The device handles 1, 2 and 3 all differ, yet oSame is equal: the comparison ignores the
    // handle, so two pads of one model count as the same. oOther differs by its product id.
    qCIohidInputPadDriver oSame(2, c_iMicrosoft, 1), oOther(3, c_iMicrosoft, 2);
    EXPECT_TRUE(oPad.Equals(oSame));
    EXPECT_FALSE(oPad.Equals(oOther));
}

// Virtual controllers of the window system, hot plugged under the pump.
class qCPadHotPlugTest : public qCInputTest
{
protected:
    void SetUp() override
    {
        qCInputTest::SetUp();
        qInput_InitTermIohid(true);
        ASSERT_TRUE(Pf::IsPadRunning());
        // The list is static and outlives the fixture object, so changes recorded by an earlier
        // test would otherwise be counted here.
        g_vChanges.clear();
        g_oInputsModule.AddPadChangeCb(qCInputModule::tPadChangeCb(this, &qCPadHotPlugTest::OnChange));
    }
    void TearDown() override
    {
        for (int32_t iPad : m_viPads)
            Pf::DetachVirtualPad(iPad);
        // Removals are reported during the event pump, so it has to run after the detaching and
        // before the watcher that reports them is stopped.
        qMac::PeekTranslateDispatchMessage();
        qInput_InitTermIohid(false);
        qCInputTest::TearDown();
    }
    void OnChange(qSInputPadChange& a_roChange) { g_vChanges.push_back(a_roChange); }
    // Product 0x28E is 654 in decimal, as seen in the driver names. The pad is not installed on
    // return; that takes the pump of the next Frame. The failure check is EXPECT because ASSERT
    // needs a function returning void.
    int32_t Attach(int32_t a_iVendor)
    {
        int32_t const iPad = Pf::AttachVirtualPad(uint16_t(a_iVendor), 0x28E);
        EXPECT_GE(iPad, 0);
        m_viPads.push_back(iPad);
        return iPad;
    }

    static inline std::vector<qSInputPadChange> g_vChanges;
    std::vector<int32_t> m_viPads;
};

TEST_F(qCPadHotPlugTest, APluggedPadBecomesTheDriverAndItsAReachesKey94)
{
    int32_t const iPad = Attach(c_iMicrosoft);
    EXPECT_FALSE(g_oInputsModule.HasPad());
    Frame();   // the pump installs it
    ASSERT_TRUE(g_oInputsModule.HasPad());
    ASSERT_EQ(g_vChanges.size(), 1u);
    EXPECT_EQ(g_vChanges[0].m_pPrevious, nullptr);
    EXPECT_EQ(g_vChanges[0].m_pNew, g_oInputsModule.GetPadDriver());
    // Pad keys start at 94 and follow the button number, so button 0 is key 94 and button 19, left
    // stick right, is key 113.
    EXPECT_TRUE(qCInputModule::GetKeyState(94).IsActive());
    EXPECT_STREQ(g_oInputsModule.GetPadDriver()->m_sName.m_sz, "IOHID: VID1118 PID654");

    ASSERT_TRUE(Pf::SetVirtualPadButton(iPad, Pf::c_iPadA, true));
    // A frame steps the input before it pumps events. This one only brings the press to the
    // driver, and the key sees it one frame later.
    Frame();
    EXPECT_FALSE(qCInputModule::GetKeyState(94).IsHeld());
    Frame();
    EXPECT_TRUE(qCInputModule::GetKeyState(94).IsJustStroke());
    EXPECT_TRUE(g_oInputsModule.HasAnyPadButtonPressed(true));

    // Focus lost: the pad reads neutral, the driver is still polled.
    g_bInputTestFocus = false;
    ASSERT_TRUE(Pf::SetVirtualPadAxis(iPad, Pf::c_iPadLeftX, 32767));
    Frame();   // the step releases, then the pump brings the stick to the driver
    EXPECT_TRUE(qCInputModule::GetKeyState(94).IsJustReleased());
    EXPECT_EQ(qCInputModule::GetFirstPadState().m_uButtons, 0u);
    EXPECT_EQ(qCInputModule::GetFirstPadState().m_pSource, nullptr);
    // The cast holds because this driver came from hot plug, which makes HID drivers.
    auto* pDriver = static_cast<qCIohidInputPadDriver*>(g_oInputsModule.GetPadDriver());
    // The driver's own state took the new stick value although the pad state above reads neutral,
    // so nothing is lost while the focus is away.
    EXPECT_FLOAT_EQ(pDriver->m_oState.m_oLeftStick.GetPosition().m_fX, 1.f);
    g_bInputTestFocus = true;
    // One frame is enough here, as the value reached the driver in the previous pump.
    Frame();
    EXPECT_FLOAT_EQ(qCInputModule::GetFirstPadState().m_oLeftStick.GetPosition().m_fX, 1.f);
    EXPECT_TRUE(qCInputModule::GetKeyState(113).IsJustStroke());   // left stick right
}

TEST_F(qCPadHotPlugTest, TheNewestPadTakesOverAndOnlyTheActiveOneLeaves)
{
    int32_t const iFirst = Attach(c_iMicrosoft);
    Frame();
    qIInputPadDriver* const pFirst = g_oInputsModule.GetPadDriver();
    int32_t const iSecond = Attach(c_iSony);
    Frame();
    qIInputPadDriver* const pSecond = g_oInputsModule.GetPadDriver();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(g_vChanges.back().m_pPrevious, pFirst);
    EXPECT_STREQ(pSecond->m_sModelLabel.m_sz, "Dual Shock 3");
    // Removing a pad that is no longer the active one must leave the active driver alone.
    ASSERT_TRUE(Pf::DetachVirtualPad(iFirst));
    Frame();
    EXPECT_EQ(g_oInputsModule.GetPadDriver(), pSecond);
    ASSERT_TRUE(Pf::DetachVirtualPad(iSecond));
    Frame();
    EXPECT_FALSE(g_oInputsModule.HasPad());
    EXPECT_FALSE(qCInputModule::GetKeyState(94).IsActive());
    // Both pads are already detached, so TearDown must not detach them again.
    m_viPads.clear();
}

TEST_F(qCPadHotPlugTest, IgnoreJoysticksDropsThePadAndBringsNothingBack)
{
    char szPath[] = "/tmp/qInputSettingsXXXXXX";
    // mkstemp replaces the X characters in szPath and opens the file. Just the unique name is
    // needed, so the descriptor is closed at once.
    int const iFd = mkstemp(szPath);
    ASSERT_GE(iFd, 0);
    close(iFd);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the module reads it again.
    auto Write = [&](char const* a_szValue) {
        std::ofstream(szPath) << "[Inputs]\nIgnoreJoysticks=" << a_szValue << "\n";
    };
    Write("0");
    qCConfigFile oFile;
    ASSERT_TRUE(oFile.Open(qCTStr<char>(szPath)));
    // The module holds a plain pointer to this local object, so it has to be set back to null
    // before the test returns.
    g_oInputsModule.m_pConfigFile = &oFile;

    Attach(c_iMicrosoft);
    Frame();
    ASSERT_TRUE(g_oInputsModule.HasPad());
    Write("1");
    // The setting drops the driver inside this call, with no frame in between.
    g_oInputsModule.ConfigFileModified();
    EXPECT_FALSE(g_oInputsModule.HasPad());
    EXPECT_TRUE(g_oInputsModule.GetIgnoreJoysticks());
    // Clearing the setting does not bring back the pad that is still attached, not even after a
    // pump; it takes a new arrival.
    Write("0");
    g_oInputsModule.ConfigFileModified();
    Frame();
    EXPECT_FALSE(g_oInputsModule.HasPad());
    Attach(c_iThrustmaster);   // a new plug-in installs whatever the setting says
    Frame();
    EXPECT_TRUE(g_oInputsModule.HasPad());

    g_oInputsModule.m_pConfigFile = nullptr;
    std::remove(szPath);
}
} // namespace
