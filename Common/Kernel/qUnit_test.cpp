// Units: conversions through the base unit, the display units chosen at start-up,
// and the compute/display converter with its labels and matches.
#include "Common/Kernel/qUnit.h"

#include "Common/Kernel/qGlobalFunction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

namespace
{
constexpr float c_fPi = std::numbers::pi_v<float>;

// Runs the start-up registration of the display units as the kernel does.
class qCUnitTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, not before each test. The display units it sets live in the
    // static units themselves, so the tests below share them, and a test that invokes the
    // registration again has to leave them as it found them.
    static void SetUpTestSuite()
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 4001, 4001);
    }
};

TEST_F(qCUnitTest, ConversionsGoThroughTheBaseUnit)
{
    // Units are held by reference because qCUnit cannot be copied and its identity is its address.
    struct
    {
        qCUnit const& m_rFrom;
        qCUnit const& m_rTo;
        float         m_fIn;
        float         m_fOut;
    } const cases[] = {
        {qCUnit::KM, qCUnit::M, 1.5f, 1500.0f},
        {qCUnit::M, qCUnit::CM, 2.0f, 200.0f},
        {qCUnit::KM, qCUnit::CM, 0.01f, 1000.0f},
        {qCUnit::S, qCUnit::MS, 0.25f, 250.0f},
        {qCUnit::M_S, qCUnit::KM_H, 10.0f, 36.0f},
        {qCUnit::M_S2, qCUnit::G, 9.81f, 1.0f},
        {qCUnit::G, qCUnit::KM_HS, 1.0f, 35.316f},
        {qCUnit::Rad, qCUnit::Deg, c_fPi, 180.0f},
        {qCUnit::Rad_S, qCUnit::R_M, 2 * c_fPi, 60.0f},
        {qCUnit::R_S, qCUnit::Deg_S, 1.0f, 360.0f},
        {qCUnit::R_S2, qCUnit::R_M2, 1.0f, 3600.0f},
        {qCUnit::Deg_S2, qCUnit::Rad_S2, 180.0f, c_fPi},
        {qCUnit::C, qCUnit::K, 0.0f, 273.15f},
        {qCUnit::K, qCUnit::C, 300.0f, 26.85f},
        {qCUnit::FPS, qCUnit::Hz, 60.0f, 60.0f},
        {qCUnit::Ratio, qCUnit::Percent, 0.25f, 25.0f},
        {qCUnit::Percent_S, qCUnit::Ratio_S, 50.0f, 0.5f},
    };
    // Converting goes through ToBase of the source and FromBase of the target. For G to KM_HS, 1 g
    // becomes 9.81 m/s2 in the base unit and then 9.81 * 3.6 = 35.316 km/h/s.
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_rFrom.m_szSymbol) + " -> " + c.m_rTo.m_szSymbol);
        // The tolerance is relative for large results and absolute for small ones: 1500 allows
        // 0.15, while 0.5 allows 0.0001 because the factor never drops below 1.
        EXPECT_NEAR(c.m_rTo.Convert(c.m_rFrom, c.m_fIn), c.m_fOut, 1e-4f * std::max(1.0f, c.m_fOut));
    }
    // Scale and offset apply in opposite order in the two directions: FromBase scales and then
    // adds 273.15, ToBase subtracts it first and then divides.
    EXPECT_FLOAT_EQ(qCUnit::K.FromBase(10.0f), 283.15f);
    EXPECT_FLOAT_EQ(qCUnit::K.ToBase(283.15f), 10.0f);
}

TEST_F(qCUnitTest, BaseUnitsAreTheirOwnBaseAndLabelsDefaultToTheSymbol)
{
    EXPECT_EQ(qCUnit::S.m_pBase, &qCUnit::S);
    EXPECT_EQ(qCUnit::Kg.m_pBase, &qCUnit::Kg);
    // Celsius is the base of the temperature units, so kelvin is a derived unit with an offset.
    EXPECT_EQ(qCUnit::K.m_pBase, &qCUnit::C);
    // Derived units carry no display unit of their own; it has to be looked up through m_pBase.
    EXPECT_EQ(qCUnit::Deg.m_pDisplay, nullptr);
    EXPECT_STREQ(qCUnit::None.m_szSymbol, "");
    EXPECT_STREQ(qCUnit::None.m_szLabel, "None");
    EXPECT_STREQ(qCUnit::KM_HS.m_szSymbol, "km/h/s");

    // The one-argument constructor leaves the label null, which falls back to the symbol, and
    // points both base and display at the object itself.
    qCUnit const unlabelled("u");
    EXPECT_STREQ(unlabelled.m_szLabel, "u");
    EXPECT_EQ(unlabelled.m_pDisplay, &unlabelled);
}

TEST_F(qCUnitTest, StartUpChoosesTheDisplayUnits)
{
    // The first six base units are shown in another unit; the other eight keep the display unit
    // that their constructor set, which is themselves.
    struct
    {
        qCUnit const& m_rBase;
        qCUnit const& m_rDisplay;
    } const cases[] = {
        {qCUnit::Rad, qCUnit::Deg},         {qCUnit::Rad_S, qCUnit::R_S},
        {qCUnit::Rad_S2, qCUnit::R_S2},     {qCUnit::M_S, qCUnit::KM_H},
        {qCUnit::Ratio, qCUnit::Percent},   {qCUnit::Ratio_S, qCUnit::Percent_S},
        {qCUnit::S, qCUnit::S},             {qCUnit::M, qCUnit::M},
        {qCUnit::M_S2, qCUnit::M_S2},       {qCUnit::C, qCUnit::C},
        {qCUnit::_S, qCUnit::_S},           {qCUnit::Kg, qCUnit::Kg},
        {qCUnit::Pixels, qCUnit::Pixels},   {qCUnit::None, qCUnit::None},
    };
    // Compares addresses, since a unit is the same only when it is the same object.
    for (auto const& c : cases)
        EXPECT_EQ(c.m_rBase.m_pDisplay, &c.m_rDisplay) << c.m_rBase.m_szSymbol;

    // The shut-down call leaves them as they are.
    qCGlobalFunction::InvokeAll(false, 4001, 4001);
    EXPECT_EQ(qCUnit::Rad.m_pDisplay, &qCUnit::Deg);
    // Ends the test on a start-up call, the state the fixture established for the other tests.
    qCGlobalFunction::InvokeAll(true, 4001, 4001);
}

TEST_F(qCUnitTest, ConverterShowsComputedValuesInTheDisplayUnit)
{
    qCUnitConvert angle;
    // The one-argument Set takes only the compute unit and finds the display unit through its
    // base, here degrees for radians.
    angle.Set(qCUnit::Rad);
    EXPECT_EQ(angle.m_pDisplay, &qCUnit::Deg);
    EXPECT_NEAR(angle.ComputeToDisplay(c_fPi / 2), 90.0f, 1e-4f);
    EXPECT_NEAR(angle.DisplayToCompute(180.0f), c_fPi, 1e-6f);
    EXPECT_STREQ(angle.GetSymbol(), "deg");
    EXPECT_STREQ(angle.GetLabel(), "degrees (angle)");

    qCUnitConvert speed;
    speed.Set(qCUnit::M_S);
    EXPECT_NEAR(speed.ComputeToDisplay(10.0f), 36.0f, 1e-4f);
    EXPECT_STREQ(speed.GetSymbol(), "km/h");

    // Degrees already are the display unit of their quantity, so Set leaves the display pointer
    // null. Values then pass through without arithmetic, which is why exact equality is expected,
    // and the symbol comes from the compute unit.
    qCUnitConvert degrees;
    degrees.Set(qCUnit::Deg);
    EXPECT_EQ(degrees.m_pDisplay, nullptr);
    EXPECT_EQ(degrees.ComputeToDisplay(45.0f), 45.0f);
    EXPECT_EQ(degrees.DisplayToCompute(45.0f), 45.0f);
    EXPECT_STREQ(degrees.GetSymbol(), "deg");

    // The same holds for a base unit that is its own display unit.
    qCUnitConvert metres;
    metres.Set(qCUnit::M);
    EXPECT_EQ(metres.m_pDisplay, nullptr);
    EXPECT_STREQ(metres.GetLabel(), "meters");
}

TEST_F(qCUnitTest, ExplicitPairsAndEmptyConverters)
{
    qCUnitConvert const none;
    EXPECT_EQ(none.ComputeToDisplay(3.0f), 3.0f);
    EXPECT_EQ(none.DisplayToCompute(3.0f), 3.0f);
    EXPECT_EQ(none.GetLabel(), nullptr);
    EXPECT_EQ(none.GetSymbol(), nullptr);
    EXPECT_EQ(qCUnitConvert::Null.m_pCompute, nullptr);
    EXPECT_EQ(qCUnitConvert::Null.m_pDisplay, nullptr);

    // The two-pointer Set stores the pair as given and does not consult the start-up choice. Here
    // the compute unit is the derived one: 300 K shows as 300 - 273.15 = 26.85.
    qCUnitConvert temp;
    temp.Set(&qCUnit::K, &qCUnit::C);
    EXPECT_NEAR(temp.ComputeToDisplay(300.0f), 26.85f, 1e-4f);
    EXPECT_NEAR(temp.DisplayToCompute(0.0f), 273.15f, 1e-4f);

    // An explicit pair may name the same unit twice; the value must still come back unchanged.
    qCUnitConvert same;
    same.Set(&qCUnit::S, &qCUnit::S);
    EXPECT_EQ(same.ComputeToDisplay(7.0f), 7.0f);
}

TEST_F(qCUnitTest, ResettingToAnotherQuantityDropsTheOldDisplayUnit)
{
    qCUnitConvert c;
    c.Set(qCUnit::Rad);
    c.Set(qCUnit::M);  // metres show in themselves: degrees must not stay
    EXPECT_EQ(c.m_pDisplay, nullptr);
    EXPECT_EQ(c.ComputeToDisplay(2.0f), 2.0f);
    EXPECT_STREQ(c.GetSymbol(), "m");

    // An explicit pair that start-up would not choose, so the next call shows whether CM survives.
    // With metres as the new compute unit it does, and 1 m shows as 100 cm.
    c.Set(&qCUnit::KM, &qCUnit::CM);
    c.Set(qCUnit::M);  // same quantity: the chosen display unit stays
    EXPECT_EQ(c.m_pDisplay, &qCUnit::CM);
    EXPECT_NEAR(c.ComputeToDisplay(1.0f), 100.0f, 1e-4f);

    // Unlike metres, kilometres differ from the display unit of their quantity, so that unit
    // replaces the earlier CM.
    c.Set(qCUnit::KM);  // a derived unit shows in its quantity's display unit
    EXPECT_EQ(c.m_pDisplay, &qCUnit::M);
    EXPECT_NEAR(c.ComputeToDisplay(1.0f), 1000.0f, 1e-3f);
}

TEST_F(qCUnitTest, MatchesAndConvertibility)
{
    EXPECT_EQ(qCUnit::KM.Match(qCUnit::CM), 1u);
    EXPECT_EQ(qCUnit::KM.Match(qCUnit::KM), 0u);
    EXPECT_EQ(qCUnit::KM.Match(qCUnit::S), 2u);
    EXPECT_EQ(qCUnit::M.Match(qCUnit::KM), 1u);

    // The converter named none keeps both pointers null and stands for a value without units.
    qCUnitConvert km, cm, s, none;
    km.Set(qCUnit::KM);
    cm.Set(qCUnit::CM);
    s.Set(qCUnit::S);
    // Results 0 and 1 share a base and so can convert; 2 means different bases. A missing compute
    // unit on either side gives 3, whichever side it is on.
    struct
    {
        qCUnitConvert const& m_rA;
        qCUnitConvert const& m_rB;
        unsigned             m_uMatch;
        bool                 m_bCanConvert;
    } const cases[] = {
        {km, cm, 1, true}, {km, km, 0, true}, {km, s, 2, false}, {none, km, 3, false}, {km, none, 3, false},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(c.m_rA.Match(c.m_rB), c.m_uMatch);
        EXPECT_EQ(c.m_rA.CanConvert(c.m_rB), c.m_bCanConvert);
    }
}
} // namespace
