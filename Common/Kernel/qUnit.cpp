// The unit table, the start-up choice of display units and the compute/display
// conversions.
#include "Common/Kernel/qUnit.h"

#include "Common/Kernel/qGlobalFunction.h"

// A unit with two arguments is the base of its quantity. The others name their base, a factor and
// an offset, read as value = base * factor + offset, so 2 s are 2000 ms. constinit demands that
// the table be built at compile time, so that it is ready before any start-up code uses it.
constinit qCUnit qCUnit::S("s", "seconds");
constinit qCUnit qCUnit::MS("ms", "milli-seconds", qCUnit::S, 1000.0f, 0.0f);
constinit qCUnit qCUnit::M("m", "meters");
constinit qCUnit qCUnit::KM("km", "kilometers", qCUnit::M, 0.001f, 0.0f);
constinit qCUnit qCUnit::CM("cm", "centimeters", qCUnit::M, 100.0f, 0.0f);
constinit qCUnit qCUnit::M_S("m/s", "meters per second (speed)");
constinit qCUnit qCUnit::KM_H("km/h", "kilometers per hour (speed)", qCUnit::M_S, 3.6f, 0.0f);
constinit qCUnit qCUnit::M_S2("m/s2", "meters per square seconds (acceleration)");
// The factor is 1 / 9.81, so 9.81 m/s2 are shown as 1 g.
constinit qCUnit qCUnit::G("g", "earth gravity units (acceleration)", qCUnit::M_S2, 0.101936795f, 0.0f);
constinit qCUnit qCUnit::KM_HS("km/h/s", "kilometers per hour per second (acceleration)", qCUnit::M_S2, 3.6f, 0.0f);
constinit qCUnit qCUnit::Rad("rad", "radians (angle)");
constinit qCUnit qCUnit::Deg("deg", "degrees (angle)", qCUnit::Rad, 57.29578f, 0.0f);
constinit qCUnit qCUnit::Rad_S("rad/s", "radians per second (rotation speed)");
constinit qCUnit qCUnit::Deg_S("deg/s", "degrees per second (rotation speed)", qCUnit::Rad_S, 57.29578f, 0.0f);
constinit qCUnit qCUnit::R_S("r/s", "rotations per second (rotation speed)", qCUnit::Rad_S, 0.159154937f, 0.0f);
// 60 / (2 * pi), since one turn is 2 * pi radians and a minute has 60 seconds.
constinit qCUnit qCUnit::R_M("r/m", "rotations per minute (rotation speed)", qCUnit::Rad_S, 9.5492964f, 0.0f);
constinit qCUnit qCUnit::Rad_S2("rad/s2", "rotation per square seconds (axial acceleration)");
constinit qCUnit qCUnit::Deg_S2("deg/s2", "degree per square seconds (axial acceleration)", qCUnit::Rad_S2, 57.29578f, 0.0f);
constinit qCUnit qCUnit::R_S2("r/s2", "rotation per square seconds (axial acceleration)", qCUnit::Rad_S2, 0.159154937f, 0.0f);
// The minute enters squared here: 3600 / (2 * pi) is about 572.96.
constinit qCUnit qCUnit::R_M2("r/m2", "rotation per square minutes (axial acceleration)", qCUnit::Rad_S2, 572.95776f, 0.0f);
constinit qCUnit qCUnit::C("degC", "Celsius degrees (temperature)");
// The only entry with an offset: 20 degC are 293.15 K. A conversion that applied the factor alone
// would be wrong for it.
constinit qCUnit qCUnit::K("K", "Kelvins (temperature)", qCUnit::C, 1.0f, 273.15f);
constinit qCUnit qCUnit::_S("/s", "per second (frequency)");
constinit qCUnit qCUnit::FPS("fps", "frames per second (frequency)", qCUnit::_S, 1.0f, 0.0f);
constinit qCUnit qCUnit::Hz("Hz", "Hertz (frequency)", qCUnit::_S, 1.0f, 0.0f);
constinit qCUnit qCUnit::Ratio("x", "ratio");
constinit qCUnit qCUnit::Percent("%", "percents", qCUnit::Ratio, 100.0f, 0.0f);
constinit qCUnit qCUnit::Ratio_S("x/s", "ratio per second");
constinit qCUnit qCUnit::Percent_S("%/s", "percents per second", qCUnit::Ratio_S, 100.0f, 0.0f);
constinit qCUnit qCUnit::Kg("Kg", "Kilogram (Weight)");
constinit qCUnit qCUnit::Pixels("px", "pixels");
constinit qCUnit qCUnit::None("", "None");

constinit qCUnitConvert const qCUnitConvert::Null;

namespace
{
// Quantities computed in one unit and shown in another; every other base unit
// shows in itself. Nothing to undo at shut-down.
void _qInitTermUnits(bool a_bInit)
{
    if (!a_bInit)
        return;
    // The choice is stored in the base unit, and qCUnitConvert::Set reads it from there. A Set
    // that runs before this function does not see these choices. The table entries are not const
    // because of these writes.
    qCUnit::Rad.m_pDisplay     = &qCUnit::Deg;
    qCUnit::Rad_S.m_pDisplay   = &qCUnit::R_S;
    qCUnit::Rad_S2.m_pDisplay  = &qCUnit::R_S2;
    qCUnit::M_S.m_pDisplay     = &qCUnit::KM_H;
    qCUnit::Ratio.m_pDisplay   = &qCUnit::Percent;
    qCUnit::Ratio_S.m_pDisplay = &qCUnit::Percent_S;
}

qCGlobalFunction _qInitTermUnits_GlobFunc(_qInitTermUnits, 4001, "_qInitTermUnits");
} // namespace

// Takes the display unit from the base of a_rUnit: Set(Rad) shows degrees. When a_rUnit is itself
// that display unit, an earlier display unit is kept if it has the same base and dropped
// otherwise. After Set(Rad), Set(KM_H) finds Deg, whose base is Rad and not M_S, and clears it.
void qCUnitConvert::Set(qCUnit const& a_rUnit)
{
    m_pCompute                  = &a_rUnit;
    qCUnit const* const display = a_rUnit.m_pBase->m_pDisplay;
    if (display != &a_rUnit)
        m_pDisplay = display;
    else if (m_pDisplay && m_pDisplay->m_pBase != a_rUnit.m_pBase)
        m_pDisplay = nullptr;  // a display unit of another quantity would convert nonsense
}

float qCUnitConvert::ComputeToDisplay(float a_fV) const
{
    // Convert is called on the target unit and is given the source unit with the value, so 1 rad
    // becomes about 57.3 deg. With a unit missing, or both the same, the value passes unchanged.
    if (m_pCompute && m_pDisplay && m_pCompute != m_pDisplay)
        return m_pDisplay->Convert(*m_pCompute, a_fV);
    return a_fV;
}

float qCUnitConvert::DisplayToCompute(float a_fV) const
{
    // The same condition as in ComputeToDisplay with the two units exchanged. The conditions must
    // stay alike, or a value shown and typed back in would change.
    if (m_pCompute && m_pDisplay && m_pCompute != m_pDisplay)
        return m_pCompute->Convert(*m_pDisplay, a_fV);
    return a_fV;
}

bool qCUnitConvert::CanConvert(qCUnitConvert const& a_rOther) const
{
    // Only the base counts, so km and cm can be converted while km and km/h cannot. A side without
    // a compute unit gives false.
    return m_pCompute && a_rOther.m_pCompute && m_pCompute->m_pBase == a_rOther.m_pCompute->m_pBase;
}

unsigned qCUnitConvert::Match(qCUnitConvert const& a_rOther) const
{
    if (!m_pCompute || !a_rOther.m_pCompute)
        return 3;
    return m_pCompute->Match(*a_rOther.m_pCompute);
}

char const* qCUnitConvert::GetLabel() const
{
    // The display unit goes first because the label stands next to a value from ComputeToDisplay.
    // Without one the value is unconverted and the compute unit names it. With neither the result
    // is null, which callers must handle.
    qCUnit const* const u = m_pDisplay ? m_pDisplay : m_pCompute;
    return u ? u->m_szLabel : nullptr;
}

char const* qCUnitConvert::GetSymbol() const
{
    // Must choose the unit in the same way as GetLabel, so that symbol and label name the same
    // one.
    qCUnit const* const u = m_pDisplay ? m_pDisplay : m_pCompute;
    return u ? u->m_szSymbol : nullptr;
}
