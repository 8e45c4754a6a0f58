// Input filters: what an action makes of a control's raw byte (binary,
// threshold or analog), and what counts as a moved control while remapping.
// Plain state, main thread only; they never read a device themselves.
#pragma once

#include <cstdint>

class IKFilter
{
public:
    virtual ~IKFilter() = default;
    // Thresholds and values as the game file gives them; a filter takes what its kind uses.
    virtual int InitializeData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                               bool a_bFlag) = 0;
    virtual uint8_t Filter(uint8_t a_u8Raw) = 0;                  // the per-frame value
    virtual uint8_t FilterForActivity(uint8_t a_u8Raw) const = 0;  // nonzero: the control moved
    virtual uint8_t GetFilterThreshold() const = 0;
};

class CKFilterBinary final : public IKFilter
{
public:
    int InitializeData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                       bool a_bReleaseMode) override;
    // With release mode the on value comes once, on the frame the control is let go.
    uint8_t Filter(uint8_t a_u8Raw) override;
    uint8_t FilterForActivity(uint8_t a_u8Raw) const override { return a_u8Raw > m_u8Threshold ? m_u8On : m_u8Off; }
    uint8_t GetFilterThreshold() const override { return m_u8Threshold; }

    uint8_t m_u8Threshold = 127;
    uint8_t m_u8Off = 0;
    uint8_t m_u8On = 255;
    bool m_bReleaseMode = false;
    bool m_bArmed = false;
};

class CKFilterAnalog final : public IKFilter
{
public:
    int InitializeData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                       bool a_bFlag) override;
    uint8_t Filter(uint8_t a_u8Raw) override { return FilterForActivity(a_u8Raw); }
    uint8_t FilterForActivity(uint8_t a_u8Raw) const override { return a_u8Raw > m_u8DeadZone ? a_u8Raw : 0; }
    uint8_t GetFilterThreshold() const override { return m_u8DeadZone; }

    uint8_t m_u8DeadZone = 80;
};

class CKFilterThreshold final : public IKFilter
{
public:
    static constexpr int c_iMaxStates = 4;

    // A count above 4 is refused with 0x30005, the filter unchanged.
    int InitializeData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                       bool a_bFlag) override;
    uint8_t Filter(uint8_t a_u8Raw) override { return FilterForActivity(a_u8Raw); }
    uint8_t FilterForActivity(uint8_t a_u8Raw) const override;
    uint8_t GetFilterThreshold() const override { return m_au8Thresholds[0]; }

    uint8_t m_u8StateCount = 4;
    uint8_t m_au8Thresholds[c_iMaxStates - 1] = {80, 130, 200};
    uint8_t m_au8Values[c_iMaxStates] = {0, 100, 200, 255};
};
