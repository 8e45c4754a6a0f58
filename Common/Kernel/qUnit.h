// Units of measure and the compute/display pairing of reflected values. Each unit
// is a linear map from the base unit of its quantity; the unit table is built at
// compile time, and the display units of the base units are chosen at start-up.
#pragma once

class qCUnit
{
public:
    // Base unit: its own base and display unit, scale 1, offset 0.
    constexpr qCUnit(char const* a_szSymbol, char const* a_szLabel = nullptr)
        : m_szSymbol(a_szSymbol), m_szLabel(a_szLabel ? a_szLabel : a_szSymbol), m_pBase(this),
          m_pDisplay(this), m_fScale(1.0f), m_fOffset(0.0f)
    {
    }
    // Derived unit: v in the base unit is v * scale + offset in this one.
    constexpr qCUnit(char const* a_szSymbol, char const* a_szLabel, qCUnit const& a_rBase, float a_fScale,
                     float a_fOffset)
        : m_szSymbol(a_szSymbol), m_szLabel(a_szLabel ? a_szLabel : a_szSymbol), m_pBase(&a_rBase),
          m_pDisplay(nullptr), m_fScale(a_fScale), m_fOffset(a_fOffset)
    {
    }
    qCUnit(qCUnit const&)            = delete;
    qCUnit& operator=(qCUnit const&) = delete;

    float FromBase(float a_fV) const { return a_fV * m_fScale + m_fOffset; }
    float ToBase(float a_fV) const { return (a_fV - m_fOffset) / m_fScale; }
    // a_fV given in a_rFrom, answered in this unit (through the base unit).
    float Convert(qCUnit const& a_rFrom, float a_fV) const { return FromBase(a_rFrom.ToBase(a_fV)); }
    // 0: the same unit; 1: another unit of the same base; 2: another quantity.
    unsigned Match(qCUnit const& a_rOther) const
    {
        return &a_rOther == this ? 0u : a_rOther.m_pBase == m_pBase ? 1u : 2u;
    }

    char const*   m_szSymbol;
    char const*   m_szLabel;
    qCUnit const* m_pBase;
    qCUnit const* m_pDisplay;  // used on base units only; null on derived ones
    float         m_fScale;
    float         m_fOffset;

    static qCUnit S, MS, M, KM, CM, M_S, KM_H, M_S2, G, KM_HS, Rad, Deg, Rad_S, Deg_S, R_S, R_M, Rad_S2,
        Deg_S2, R_S2, R_M2, C, K, _S, FPS, Hz, Ratio, Percent, Ratio_S, Percent_S, Kg, Pixels, None;
};

// The unit a value is computed in and the one it is shown in; either may be null.
class qCUnitConvert
{
public:
    constexpr qCUnitConvert() = default;
    constexpr qCUnitConvert(qCUnit const* a_pCompute, qCUnit const* a_pDisplay)
        : m_pCompute(a_pCompute), m_pDisplay(a_pDisplay)
    {
    }

    // Computes in a_rUnit and shows in its quantity's display unit when that differs.
    void Set(qCUnit const& a_rUnit);
    void Set(qCUnit const* a_pCompute, qCUnit const* a_pDisplay)
    {
        m_pCompute = a_pCompute;
        m_pDisplay = a_pDisplay;
    }

    float ComputeToDisplay(float a_fV) const;
    float DisplayToCompute(float a_fV) const;
    bool  CanConvert(qCUnitConvert const& a_rOther) const;  // both compute units set, same base
    unsigned Match(qCUnitConvert const& a_rOther) const;    // qCUnit::Match, or 3 without compute units
    char const* GetLabel() const;                           // of the display unit, else compute; null when none
    char const* GetSymbol() const;

    qCUnit const* m_pCompute = nullptr;
    qCUnit const* m_pDisplay = nullptr;

    static qCUnitConvert const Null;  // no units: values pass unchanged
};
