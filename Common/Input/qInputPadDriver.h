// Pad drivers turn one physical game pad into a pad state. Drivers made on
// request come from a registry of creator functions filled by prioritised init
// functions; the HID driver is made only by hot plug: the platform's pad
// watcher reports arrivals, removals and element values during the event pump,
// and the driver maps the elements of three vendors' layouts. Main thread only.
#pragma once

#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qVec3.h"

#include <cstdint>

class qIInputPadDriver
{
public:
    typedef qIInputPadDriver* (*tCreator)(qIInputPadDriver** a_ppExisting, uint32_t a_uCount);

    explicit qIInputPadDriver(uint32_t a_uKind);
    virtual ~qIInputPadDriver() = default;
    qIInputPadDriver(qIInputPadDriver const&) = delete;
    qIInputPadDriver& operator=(qIInputPadDriver const&) = delete;

    virtual bool Equals(qIInputPadDriver const& a_ro) const;   // kind, vendor and product
    virtual qCTString<char> GetButtonLabel(uint32_t a_uButton) const;   // "Button <n>"
    virtual bool UpdateState(qCInputPadState& a_roState) = 0;
    virtual qCVec3 GetPadAngle() const { return m_vPadAngle; }
    virtual qCVec3 GetPadAngularSpeed() const { return m_vPadAngularSpeed; }
    virtual qCVec3 GetPadAcceleration() const { return m_vPadAcceleration; }

    static uint32_t RegisterPadCreator(tCreator a_pfCreator);   // answers the new count
    static qIInputPadDriver* CreatePadDriver(qIInputPadDriver** a_ppExisting, uint32_t a_uCount);
    static uint32_t GetPadCreatorCount();
    void SetKind(uint32_t a_uKind) { m_uKind = a_uKind; }

    qCVec3 m_vPadAngle, m_vPadAngularSpeed, m_vPadAcceleration;
    tCreator m_pfCreator = nullptr;
    uint32_t m_uKind;
    uint16_t m_uVendorId = 0, m_uProductId = 0;
    qCTString<char> m_sName;
    qCTString<char> m_sModelId;
    qCTString<char> m_sModelLabel;
    uint32_t m_uReserved = 0;
};

// One element value of a pad, as the platform's watcher reports it.
struct qSInputHidValue
{
    uint32_t m_uUsagePage = 0;
    uint32_t m_uUsage = 0;
    int32_t m_iValue = 0;
    int32_t m_iLogicalMin = 0;
    int32_t m_iLogicalMax = 0;
};

class qCIohidInputPadDriver : public qIInputPadDriver
{
public:
    // The device handle is the platform's; ids 0 when the device has none.
    qCIohidInputPadDriver(uint32_t a_uDevice, int32_t a_iVendorId, int32_t a_iProductId);
    ~qCIohidInputPadDriver() override;

    bool UpdateState(qCInputPadState& a_roState) override;   // copies its own state over, true
    void InputValueCallback(qSInputHidValue const& a_roValue);
    void InputValueCallback_Microsoft(qSInputHidValue const& a_roValue);
    void InputValueCallback_Sony(qSInputHidValue const& a_roValue);
    void InputValueCallback_Thrustmaster(qSInputHidValue const& a_roValue);
    static qIInputPadDriver* CreateIohidPadDriver(qIInputPadDriver**, uint32_t) { return nullptr; }
    static char const* _DeviceGetLabel(int32_t a_iVendorId);

    qCInputPadState m_oState;
    uint32_t m_uDevice;
    int32_t m_iVendorId = -1, m_iProductId = -1;
};

// Hot-plug entry points, called by the platform's watcher during the pump.
void qInput_DeviceMatching(uint32_t a_uDevice, int32_t a_iVendorId, int32_t a_iProductId);
void qInput_DeviceRemoval(uint32_t a_uDevice);
void qInput_InputValue(uint32_t a_uDevice, qSInputHidValue const& a_roValue);
// Starts (true) or stops the platform's pad watcher with the three above as its callbacks.
void qInput_InitTermIohid(bool a_bInit);
