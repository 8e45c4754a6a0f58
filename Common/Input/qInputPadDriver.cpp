// The pad-driver registry and the HID driver's element mapping.
#include "Common/Input/qInputPadDriver.h"

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Platform/Shell/PfPad.h"

#include <algorithm>
#include <cstdio>

namespace
{
    constexpr uint32_t c_uMaxCreators = 32;
    // Both the table and its count are constant-initialised, so they are ready before the
    // constructor of any static object runs.
    qIInputPadDriver::tCreator g_apfInputPadDriverCreators[c_uMaxCreators] = {};
    uint32_t g_uInputPadDriverCreatorsCount = 0;
}

// Starts with generic model texts, which a derived constructor may replace, as the HID driver does
// with the label.
qIInputPadDriver::qIInputPadDriver(uint32_t a_uKind)
    : m_uKind(a_uKind), m_sModelId("PAD_GENERIC"), m_sModelLabel("Generic controller")
{
}

bool qIInputPadDriver::Equals(qIInputPadDriver const& a_ro) const
{
    // Compares the model, not the device: two pads with the same kind, vendor and product count as
    // equal.
    return m_uKind == a_ro.m_uKind && m_uVendorId == a_ro.m_uVendorId && m_uProductId == a_ro.m_uProductId;
}

qCTString<char> qIInputPadDriver::GetButtonLabel(uint32_t a_uButton) const
{
    // Room for the longest result: 7 characters of text, 10 digits and the terminator make 18.
    char szText[24];
    std::snprintf(szText, sizeof(szText), "Button %u", a_uButton);
    return qCTString<char>(szText);
}

uint32_t qIInputPadDriver::RegisterPadCreator(tCreator a_pfCreator)
{
    // Once 32 creators are stored a further one is dropped and the returned count stays 32.
    if (g_uInputPadDriverCreatorsCount < c_uMaxCreators)
        g_apfInputPadDriverCreators[g_uInputPadDriverCreatorsCount++] = a_pfCreator;
    return g_uInputPadDriverCreatorsCount;
}

uint32_t qIInputPadDriver::GetPadCreatorCount() { return g_uInputPadDriverCreatorsCount; }

qIInputPadDriver* qIInputPadDriver::CreatePadDriver(qIInputPadDriver** a_ppExisting, uint32_t a_uCount)
{
    // Creators are asked in the order of registration, and the first to return a driver ends the
    // search. Registration order is therefore priority.
    for (uint32_t i = 0; i < g_uInputPadDriverCreatorsCount; ++i)
        if (qIInputPadDriver* pDriver = g_apfInputPadDriverCreators[i](a_ppExisting, a_uCount))
        {
            // Records which creator made the driver; one built directly, as in
            // qInput_DeviceMatching, does not pass through here.
            pDriver->m_pfCreator = g_apfInputPadDriverCreators[i];
            return pDriver;
        }
    return nullptr;
}

// Start-up registrations. Only the HID creator registers anything; the other
// platforms' drivers keep their places with no effect here.
static void _qRegisterIohidCreator(bool a_bInit)
{
    // Nothing is undone when the flag is false: the creator stays in the table.
    if (a_bInit)
        qIInputPadDriver::RegisterPadCreator(&qCIohidInputPadDriver::CreateIohidPadDriver);
}
static qCGlobalFunction s_oIohidCreator_GlobFunc(&_qRegisterIohidCreator, 10005);
static qCGlobalFunction s_oIohid_GlobFunc(&qInput_InitTermIohid, 3000);
static qCGlobalFunction s_oXInputCreator_GlobFunc(&qNullGlobalFunction, 10010);
static qCGlobalFunction s_oDirectInputCreator_GlobFunc(&qNullGlobalFunction, 10009);
static qCGlobalFunction s_oGenericHidCreator_GlobFunc(&qNullGlobalFunction, 10008);
static qCGlobalFunction s_oGenericHidStart_GlobFunc(&qNullGlobalFunction, 3000);
static qCGlobalFunction s_oWinmmCreator_GlobFunc(&qNullGlobalFunction, 10007);
static qCGlobalFunction s_oGameControllerCreator_GlobFunc(&qNullGlobalFunction, 10006);
static qCGlobalFunction s_oLinuxCreator_GlobFunc(&qNullGlobalFunction, 10004);
static qCGlobalFunction s_oXboxOneCreator_GlobFunc(&qNullGlobalFunction, 10003);
static qCGlobalFunction s_oXboxOneScheduler_GlobFunc(&qNullGlobalFunction, 10003);
static qCGlobalFunction s_oPs4Creator_GlobFunc(&qNullGlobalFunction, 10002);
static qCGlobalFunction s_oPs4Library_GlobFunc(&qNullGlobalFunction, 3000);
static qCGlobalFunction s_oPs4RemotePlay_GlobFunc(&qNullGlobalFunction, 3000);
static qCGlobalFunction s_oSwitchCreator_GlobFunc(&qNullGlobalFunction, 10001);
static qCGlobalFunction s_oSwitchLibrary_GlobFunc(&qNullGlobalFunction, 3000);
static qCGlobalFunction s_oAndroidCreator_GlobFunc(&qNullGlobalFunction, 10000);

qCIohidInputPadDriver::qCIohidInputPadDriver(uint32_t a_uDevice, int32_t a_iVendorId, int32_t a_iProductId)
    : qIInputPadDriver(0), m_uDevice(a_uDevice)
{
    m_iVendorId = a_iVendorId;
    m_iProductId = a_iProductId;
    // The narrowed copies are what Equals compares, while the signed originals choose the label
    // and the element layout.
    m_uVendorId = uint16_t(a_iVendorId);
    m_uProductId = uint16_t(a_iProductId);
    char szName[48];
    // The ids are printed in decimal, so vendor 0x045E appears as VID1118. Two ids of 11
    // characters each still fit in the buffer.
    std::snprintf(szName, sizeof(szName), "IOHID: VID%d PID%d", a_iVendorId, a_iProductId);
    m_sName = szName;
    char const* szLabel = _DeviceGetLabel(a_iVendorId);
    // For a vendor without a label the text with both ids serves as the model label.
    m_sModelLabel = szLabel ? szLabel : szName;
}

qCIohidInputPadDriver::~qCIohidInputPadDriver()
{
    m_iVendorId = m_iProductId = -1;
    m_oState = qCInputPadState();
}

char const* qCIohidInputPadDriver::_DeviceGetLabel(int32_t a_iVendorId)
{
    // Looks at the vendor alone, so each product of one vendor gets the same label.
    // InputValueCallback switches on the same three ids; an id added only here would give a named
    // pad that stays neutral.
    switch (a_iVendorId)
    {
        case 0x044F: return "Thrustmaster Dual Analog 2";
        case 0x045E: return "X360 controller";
        case 0x054C: return "Dual Shock 3";
        default: return nullptr;
    }
}

bool qCIohidInputPadDriver::UpdateState(qCInputPadState& a_roState)
{
    // Events have already built m_oState, so polling is a plain copy. It replaces the whole
    // target, including its dead zones, motor values and m_pSource.
    a_roState = m_oState;
    return true;
}

namespace
{
    // What one HID element of a vendor's layout drives.
    enum class EElement : uint8_t { Ignored, Button, LeftTrigger, RightTrigger, LeftX, LeftY, RightX, RightY };
    struct SElement
    {
        EElement eKind = EElement::Ignored;
        // Read only when eKind is Button.
        uint8_t uButton = 0;
    };
    constexpr SElement B(uint8_t a_uButton) { return { EElement::Button, a_uButton }; }
    constexpr SElement c_Ignored{};
    constexpr SElement c_LeftTrigger{ EElement::LeftTrigger, 0 };
    constexpr SElement c_RightTrigger{ EElement::RightTrigger, 0 };

    struct SLayout
    {
        // Index is the HID usage minus 1, because button usages start at 1.
        SElement aButtons[16];      // buttons 1..16
        // Index is the usage minus 0x30. These entries may hold triggers, stick axes or c_Ignored,
        // but not B(): _qApply would treat it as the right stick's y.
        SElement aAxes[7];          // X, Y, Z, Rx, Ry, Rz, Slider (0x30..0x36)
    };

    // HID button 7 is entry 6, B(10), the left stick thumb. The triggers are analogue here, on Z
    // and Rz, so the right stick uses Rx and Ry.
    constexpr SLayout c_Microsoft = {
        { B(0), B(1), B(2), B(3), B(4), B(5), B(10), B(11), B(9), B(8), c_Ignored, B(12), B(13), B(14), B(15), c_Ignored },
        { { EElement::LeftX }, { EElement::LeftY }, c_LeftTrigger, { EElement::RightX }, { EElement::RightY }, c_RightTrigger, c_Ignored },
    };
    // The triggers are HID buttons 9 and 10, so they read 0 or 1 with nothing between. The right
    // stick sits on Z and Rz.
    constexpr SLayout c_Sony = {
        { B(8), B(10), B(11), B(9), B(12), B(15), B(13), B(14), c_LeftTrigger, c_RightTrigger, B(4), B(5), B(3), B(1), B(0), B(2) },
        { { EElement::LeftX }, { EElement::LeftY }, { EElement::RightX }, c_Ignored, c_Ignored, { EElement::RightY }, c_Ignored },
    };
    // Triggers are digital here too, on HID buttons 6 and 8; the right stick uses Rz for x and the
    // slider for y.
    constexpr SLayout c_Thrustmaster = {
        { B(0), B(2), B(1), B(3), B(4), c_LeftTrigger, B(5), c_RightTrigger, B(8), B(9), B(10), B(11), c_Ignored, c_Ignored, c_Ignored, c_Ignored },
        { { EElement::LeftX }, { EElement::LeftY }, c_Ignored, c_Ignored, c_Ignored, { EElement::RightX }, { EElement::RightY } },
    };

    void _qSetStickAxes(qCInputPadState& a_roState, bool a_bLeft)
    {
        // Works on the position after the stick's dead zone and length limit, and leaves the other
        // stick's axes and buttons alone.
        qCVec2 const v = (a_bLeft ? a_roState.m_oLeftStick : a_roState.m_oRightStick).GetPosition();
        uint32_t const uAxis = a_bLeft ? 0 : 4, uButton = a_bLeft ? 16 : 20;
        float const afValues[4] = { std::max(0.f, -v.m_fY), std::max(0.f, v.m_fY), std::max(0.f, -v.m_fX), std::max(0.f, v.m_fX) };
        for (uint32_t i = 0; i < 4; ++i)
        {
            a_roState.m_aAxes[uAxis + i].SetValue(afValues[i]);
            // Tests the stored axis value, so button and axis agree. For the right stick pushed
            // up, axis 4 and button 20 change together.
            a_roState.SetButton(uButton + i, a_roState.m_aAxes[uAxis + i].m_fValue > 0.5f);
        }
    }

    void _qSetTrigger(qCInputPadState& a_roState, bool a_bLeft, float a_f)
    {
        a_roState.SetButton(a_bLeft ? 6 : 7, a_f > 0.5f);
        // Both triggers share this stick, so it shows the one that reported last; the other
        // trigger's axis and button are kept.
        a_roState.m_oTriggersStick.SetPosition(qCVec2(a_bLeft ? -a_f : a_f, 0.f));
        float const fX = a_roState.m_oTriggersStick.GetPosition().m_fX;
        // Reading the value back puts the axis under the stick's dead zone: with 0.24, a pull of
        // 0.2 gives 0 and one of 0.3 gives 0.3. The left trigger is stored negative, so -0.8 is
        // turned back into 0.8.
        a_roState.m_aAxes[a_bLeft ? 8 : 9].SetValue(std::max(0.f, a_bLeft ? -fX : fX));
    }

    void _qApply(qCInputPadState& a_roState, SLayout const& a_roLayout, qSInputHidValue const& a_roValue)
    {
        SElement oElement;
        bool bDigital = false;
        // In the HID standard usage page 9 holds buttons and page 1 the generic desktop axes. The
        // range checks keep both table indices in bounds; other elements, a hat among them, are
        // ignored.
        if (a_roValue.m_uUsagePage == 9 && a_roValue.m_uUsage >= 1 && a_roValue.m_uUsage <= 16)
        {
            oElement = a_roLayout.aButtons[a_roValue.m_uUsage - 1];
            bDigital = true;
        }
        else if (a_roValue.m_uUsagePage == 1 && a_roValue.m_uUsage >= 0x30 && a_roValue.m_uUsage <= 0x36)
            oElement = a_roLayout.aAxes[a_roValue.m_uUsage - 0x30];
        else
            return;
        if (oElement.eKind == EElement::Ignored)
            return;
        if (bDigital)
        {
            // Any value but 0 counts as pressed, and the logical range is not consulted. A digital
            // trigger becomes a full or an empty pull.
            bool const bOn = a_roValue.m_iValue != 0;
            if (oElement.eKind == EElement::Button)
                a_roState.SetButton(oElement.uButton, bOn);
            else
                _qSetTrigger(a_roState, oElement.eKind == EElement::LeftTrigger, bOn ? 1.f : 0.f);
            return;
        }
        // A range of one value would divide by zero: such an element reports nothing.
        int64_t const iRange = int64_t(a_roValue.m_iLogicalMax) - a_roValue.m_iLogicalMin;
        if (iRange <= 0)
            return;
        // The 64-bit subtraction cannot overflow, even for a range spanning all 32-bit values. In
        // a range of 0 to 255 the value 64 gives about 0.25; readings outside the range are
        // clamped to its ends.
        float const f = std::clamp(float(double(int64_t(a_roValue.m_iValue) - a_roValue.m_iLogicalMin) / double(iRange)), 0.f, 1.f);
        switch (oElement.eKind)
        {
            case EElement::LeftTrigger:
            case EElement::RightTrigger:
                _qSetTrigger(a_roState, oElement.eKind == EElement::LeftTrigger, f);
                break;
            default:
            {
                // Four kinds reach this branch: x or y of the left or right stick. Two flags then
                // pick the stick and the component.
                bool const bLeft = oElement.eKind == EElement::LeftX || oElement.eKind == EElement::LeftY;
                bool const bX = oElement.eKind == EElement::LeftX || oElement.eKind == EElement::RightX;
                qCInputPadStickState& roStick = bLeft ? a_roState.m_oLeftStick : a_roState.m_oRightStick;
                // Maps 0..1 to -1..1. In a range of 0 to 255 the value 128 gives about 0.004,
                // which the dead zone turns into 0.
                float const v = f * 2.f - 1.f;
                qCVec2 const vOld = roStick.GetPosition();
                // An event carries one component, so the other comes from the stored position.
                // SetPosition limits the pair together, which can also change the component that
                // did not move.
                roStick.SetPosition(bX ? qCVec2(v, vOld.m_fY) : qCVec2(vOld.m_fX, v));
                // Has to follow SetPosition, as it derives the axes and buttons from the stored
                // stick.
                _qSetStickAxes(a_roState, bLeft);
                break;
            }
        }
    }
}

void qCIohidInputPadDriver::InputValueCallback(qSInputHidValue const& a_roValue)
{
    // The vendor alone picks the layout; the product id plays no part.
    switch (m_iVendorId)
    {
        case 0x044F: InputValueCallback_Thrustmaster(a_roValue); break;
        case 0x045E: InputValueCallback_Microsoft(a_roValue); break;
        case 0x054C: InputValueCallback_Sony(a_roValue); break;
        default: break;   // an unknown vendor's pad stays neutral
    }
}

// The three handlers differ only in the table they pass; the decoding is shared in _qApply.
void qCIohidInputPadDriver::InputValueCallback_Microsoft(qSInputHidValue const& a_roValue) { _qApply(m_oState, c_Microsoft, a_roValue); }
void qCIohidInputPadDriver::InputValueCallback_Sony(qSInputHidValue const& a_roValue) { _qApply(m_oState, c_Sony, a_roValue); }
void qCIohidInputPadDriver::InputValueCallback_Thrustmaster(qSInputHidValue const& a_roValue) { _qApply(m_oState, c_Thrustmaster, a_roValue); }

void qInput_DeviceMatching(uint32_t a_uDevice, int32_t a_iVendorId, int32_t a_iProductId)
{
    // The newest pad is the active one, whatever the settings say.
    g_oInputsModule._qInputPadDriverChangeTo(new qCIohidInputPadDriver(a_uDevice, a_iVendorId, a_iProductId));
}

void qInput_DeviceRemoval(uint32_t a_uDevice)
{
    // The cast gives null both when there is no active driver and when it is of another class.
    auto* pDriver = dynamic_cast<qCIohidInputPadDriver*>(g_pInputFirstPadDriver);
    // Removing a pad that is not the active one changes nothing. After the active one goes there
    // is no driver; this function does not return to an earlier pad.
    if (pDriver && pDriver->m_uDevice == a_uDevice)
        g_oInputsModule._qInputPadDriverChangeTo(nullptr);
}

void qInput_InputValue(uint32_t a_uDevice, qSInputHidValue const& a_roValue)
{
    auto* pDriver = dynamic_cast<qCIohidInputPadDriver*>(g_pInputFirstPadDriver);
    // Values from a device other than the active one are dropped, so an older pad still plugged in
    // cannot disturb the state.
    if (pDriver && pDriver->m_uDevice == a_uDevice)
        pDriver->InputValueCallback(a_roValue);
}

namespace
{
    void _qPadArrival(uint32_t a_uDevice, int32_t a_iVendorId, int32_t a_iProductId)
    {
        qInput_DeviceMatching(a_uDevice, a_iVendorId, a_iProductId);
    }
    void _qPadValue(uint32_t a_uDevice, Pf::PadValue const& a_roValue)
    {
        // The braces fill qSInputHidValue by position, so this order must match the order of its
        // fields.
        qInput_InputValue(a_uDevice, { a_roValue.uUsagePage, a_roValue.uUsage, a_roValue.iValue, a_roValue.iLogicalMin,
                                       a_roValue.iLogicalMax });
    }
}

void qInput_InitTermIohid(bool a_bInit)
{
    if (!a_bInit)
    {
        // The same function handles both ends: false stops the pad service and returns before any
        // callback is set up.
        Pf::PadStop();
        return;
    }
    Pf::PadCallbacks oCallbacks;
    oCallbacks.pfArrival = &_qPadArrival;
    oCallbacks.pfRemoval = &qInput_DeviceRemoval;
    oCallbacks.pfValue = &_qPadValue;
    // Called last, once all three callbacks are set.
    Pf::PadStart(oCallbacks);
}
