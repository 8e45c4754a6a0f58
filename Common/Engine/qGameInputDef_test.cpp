// Input definitions and atlases: both default layouts cell by cell, copying
// pictures, keys past the table, the controller's atlas and its signal, and
// rebinding a keyboard combo.
#include "Common/Engine/qGameInputDef.h"

#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPadDriver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Checks the atlases and the definition list against tables written out by hand. The layout tests
// turn rectangles into text and compare every key, listed or not, with the expected grid cell. The
// list tests swap the global pad driver or the global list pointer for local objects, drive the
// list through its modes and put the old pointers back at the end. A log object hooked to the
// shared signal counts the controller changes.
struct qSAtlasCell
{
    uint32_t m_uKey;
    unsigned int m_uColumn, m_uRow;
};

// The grid cells of the default layouts, one row a key.
std::vector<qSAtlasCell> const c_vPadCells = {
    {94, 0, 0},  {95, 1, 0},  {96, 2, 0},  {97, 3, 0},  {100, 4, 0}, {101, 5, 0}, {98, 6, 0},  {99, 7, 0},
    {110, 0, 1}, {111, 0, 1}, {112, 0, 1}, {113, 0, 1}, {114, 1, 1}, {115, 1, 1}, {116, 1, 1}, {117, 1, 1},
    {106, 2, 1}, {107, 3, 1}, {108, 4, 1}, {109, 5, 1}, {103, 0, 2}, {102, 1, 2},
};
std::vector<qSAtlasCell> const c_vKeyboardCells = {
    {85, 3, 0}, {86, 4, 0}, {89, 5, 0}, {92, 6, 0}, {93, 7, 0}, {91, 6, 3}, {90, 7, 3}, {59, 0, 1},
    {60, 1, 1}, {61, 2, 1}, {62, 3, 1}, {69, 4, 1}, {70, 5, 1}, {71, 6, 1}, {72, 7, 1}, {81, 0, 2},
    {74, 1, 2}, {75, 2, 2}, {78, 3, 2}, {79, 4, 2}, {0, 5, 3},
};

// Turns a rectangle into text so that a mismatch prints readable corners and a null pointer
// compares as "none" instead of being dereferenced. Steps of 0.125 need three decimals, so u keeps
// five characters; steps of 0.25 need two, so v keeps four.
std::string Uv(qC2dQuadUv const* a_p)
{
    if (!a_p)
        return "none";
    std::string s;
    for (qCVec2 const& v : a_p->m_av)
        s += std::to_string(v.m_fX).substr(0, 5) + "," + std::to_string(v.m_fY).substr(0, 4) + " ";
    return s;
}

// Works the corners out apart from Cell, so an error there is not repeated here. Expected(5, 3)
// gives u 0.625 to 0.750 and v 0.75 to 1.00. Both steps are powers of two, so the sums are exact
// and the text matches.
std::string Expected(unsigned int a_uColumn, unsigned int a_uRow)
{
    float const u0 = 0.125f * static_cast<float>(a_uColumn), u1 = u0 + 0.125f;
    float const v0 = 0.25f * static_cast<float>(a_uRow), v1 = v0 + 0.25f;
    qC2dQuadUv o;
    o.m_av[0] = qCVec2(u0, v0);   // top-left, top-right, bottom-right, bottom-left
    o.m_av[1] = qCVec2(u1, v0);
    o.m_av[2] = qCVec2(u1, v1);
    o.m_av[3] = qCVec2(u0, v1);
    return Uv(&o);
}

// Checks both ways: listed keys must show their cell, and all other keys below KEY_Count must have
// no picture, which catches a layout that sets a key too many.
void CheckLayout(qCGameInputAtlas const& a_ro, std::vector<qSAtlasCell> const& a_rvCells, char const* a_szName)
{
    std::set<uint32_t> oListed;
    for (qSAtlasCell const& c : a_rvCells)
    {
        EXPECT_EQ(Uv(a_ro.GetKeyUv(c.m_uKey)), Expected(c.m_uColumn, c.m_uRow)) << a_szName << " key " << c.m_uKey;
        oListed.insert(c.m_uKey);
    }
    for (uint32_t k = 0; k < qSInputKey::KEY_Count; ++k)
    {
        if (!oListed.count(k))
        {
            EXPECT_EQ(a_ro.GetKeyUv(k), nullptr) << a_szName << " key " << k;
        }
    }
}

// Only the name matters here, since the list looks the atlas up by m_sName.
class qCTestPadDriver : public qIInputPadDriver
{
public:
    explicit qCTestPadDriver(char const* a_szName) : qIInputPadDriver(0) { m_sName = qCTStr<char>(a_szName); }
    bool UpdateState(qCInputPadState&) override { return true; }
};

// Keeps addresses, so the tests can tell which atlas was announced and not just that one was.
struct qSControllerLog
{
    void OnChange(qCGameInputAtlas const& a_ro) { m_vp.push_back(&a_ro); }
    std::vector<qCGameInputAtlas const*> m_vp;
};
} // namespace

TEST(GameInputAtlas, DefaultLayoutsCellByCell)
{
    qCGameInputAtlas oPad, oKeyboard;
    oPad.SetDefaultPadLayout();
    oKeyboard.SetDefaultKeyboardLayout();
    CheckLayout(oPad, c_vPadCells, "pad");
    CheckLayout(oKeyboard, c_vKeyboardCells, "keyboard");
    EXPECT_EQ(oPad.GetBackgroundUv(), nullptr);
    EXPECT_EQ(Uv(oKeyboard.GetBackgroundUv()), Expected(0, 0));
}

TEST(GameInputAtlas, CopyTakesTheKeysNotTheBackgroundAndKeysPastTheTableHaveNone)
{
    qCGameInputAtlas oKeyboard, oCopy;
    oKeyboard.SetDefaultKeyboardLayout();
    oCopy.SetBackgroundKeyUv(qCGameInputAtlas::Cell(2, 2));
    oCopy.CopyAllUvFrom(oKeyboard);
    CheckLayout(oCopy, c_vKeyboardCells, "copy");
    EXPECT_EQ(Uv(oCopy.GetBackgroundUv()), Expected(2, 2));
    // 143 is the first key past the table, whose last index is 142; the largest 32-bit value shows
    // that the range test does not wrap.
    for (uint32_t k : {143u, 144u, 200u, 0xFFFFFFFFu})
    {
        oCopy.SetKeyUv(k, qCGameInputAtlas::Cell(1, 1));   // ignored, nothing written past the table
        EXPECT_EQ(oCopy.GetKeyUv(k), nullptr) << k;
    }
    CheckLayout(oCopy, c_vKeyboardCells, "copy after");
    // The whole texture means no picture.
    oCopy.SetKeyUv(74, qC2dQuadUv());
    EXPECT_EQ(oCopy.GetKeyUv(74), nullptr);
}

TEST(GameInputDefList, TheControllerAtlasFollowsKeyboardModeAndThePadDriver)
{
    qCGameInputDefList oList;
    qCGameInputAtlas* const pPad = oList.AddInputAtlas();
    qCGameInputAtlas* const pKeyboard = oList.AddInputAtlas();
    qCGameInputAtlas* const pOther = oList.AddInputAtlas();
    oList.MapPadIdToInputAtlas("Other pad"_qs, pOther);
    qSControllerLog oLog;
    qCGameInputDefList::GrabOnRecomputeCurrentController().Add(&oLog, &qSControllerLog::OnChange);
    // Saved because the steps point the global at drivers on this function's stack, which must not
    // stay there after the test.
    qIInputPadDriver* const pWasPad = g_pInputFirstPadDriver;
    qCTestPadDriver oOtherPad("Other pad"), oUnmapped("Unknown pad");
    struct Step
    {
        char const* m_szWhat;
        bool m_bKeyboard;
        qIInputPadDriver* m_pDriver;
        qCGameInputAtlas* m_pCurrent;
        unsigned int m_uSignals;   // in all so far
    } const aSteps[] = {
        {"initial: no pad", false, nullptr, pPad, 1},
        {"keyboard mode", true, &oOtherPad, pKeyboard, 2},
        {"keyboard mode again", true, &oOtherPad, pKeyboard, 2},
        {"mapped pad", false, &oOtherPad, pOther, 3},
        {"unmapped pad", false, &oUnmapped, pPad, 4},
        {"same again", false, &oUnmapped, pPad, 4},
    };
    // The signal count grows only when the atlas differs from the one before: 1, 2, 2, 3, 4, 4.
    // Repeating a step adds nothing, and leaving keyboard mode with the mapped driver still in
    // place moves from pKeyboard to pOther.
    for (Step const& s : aSteps)
    {
        g_pInputFirstPadDriver = s.m_pDriver;
        // The loop variable is a reference, so its address equals the array's start only in the
        // first step. That step goes through Initialize; the later ones set the flag and
        // recompute.
        if (&s == aSteps)
            oList.Initialize(pPad, pKeyboard, s.m_bKeyboard);
        else
        {
            oList.SetKeyboardMode(s.m_bKeyboard);
            oList._RecomputeCurrentController();
        }
        EXPECT_EQ(oList.GetCurrentAtlas(), s.m_pCurrent) << s.m_szWhat;
        EXPECT_EQ(oLog.m_vp.size(), s.m_uSignals) << s.m_szWhat;
        EXPECT_EQ(oLog.m_vp.back(), s.m_pCurrent) << s.m_szWhat;
    }
    // A null candidate leaves the controller as it was.
    qCGameInputDefList oEmpty;
    // Keyboard mode without a keyboard atlas gives the null candidate. The log hears this second
    // list too, as the signal is shared, so a count still at 4 proves that nothing was announced.
    oEmpty.SetKeyboardMode(true);
    oEmpty._RecomputeCurrentController();
    EXPECT_EQ(oEmpty.GetCurrentAtlas(), nullptr);
    EXPECT_EQ(oLog.m_vp.size(), 4u);
    EXPECT_STREQ(oList.FindIdFromAtlas(pKeyboard).m_sz, "KEYBOARD");
    EXPECT_STREQ(oList.FindIdFromAtlas(pOther).m_sz, "Other pad");
    EXPECT_STREQ(oList.FindIdFromAtlas(pPad).m_sz, "");
    g_pInputFirstPadDriver = pWasPad;
    // The signal outlives this test and would keep a pointer to oLog, so an equal call is built to
    // take the listener off.
    qCGameInputDefList::GrabOnRecomputeCurrentController().Remove(
        qCTCall1<qCGameInputAtlas const&>(&oLog, &qSControllerLog::OnChange));
}

TEST(GameInputDefList, DefinitionsAreFoundRebindAndFollowTheMode)
{
    qCGameInputDefList oList;
    qCGameInputDefList* const pWas = g_pCGameInputDefList;
    // GetCurrentPlatformKey reads the mode from the global list, so the local one has to stand in
    // for it.
    g_pCGameInputDefList = &oList;
    oList.AddInputDef("Hero Jump"_qs, qCGameInputCombo(qSInputKey::KEY_Space),
                      qCGameInputCombo(static_cast<qSInputKey::EType>(94)));
    oList.AddInputDef("Hero Jump"_qs, qCGameInputCombo(qSInputKey::KEY_A), qCGameInputCombo::None);   // a later twin
    qCGameInputDef const* const p = oList.FindInputDef("Hero Jump"_qs);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_oKeyboard, qCGameInputCombo(qSInputKey::KEY_Space));
    // The last of the four pad places shows that the single-combo overload filled them all.
    EXPECT_EQ(p->m_aoPad[3], qCGameInputCombo(static_cast<qSInputKey::EType>(94)));
    EXPECT_EQ(oList.FindInputDef("Nope"_qs), nullptr);
    EXPECT_EQ(&p->GetCurrentPlatformKey(), &p->m_aoPad[0]);
    // No recompute is needed here: the combo is picked from the flag at each call, unlike the
    // atlas.
    oList.SetKeyboardMode(true);
    EXPECT_EQ(&p->GetCurrentPlatformKey(), &p->m_oKeyboard);
    EXPECT_TRUE(oList.SetKeyboardInputDef("Hero Jump"_qs, qCGameInputCombo(qSInputKey::KEY_Ctrl, qSInputKey::KEY_B)));
    // The rebind writes into the stored definition, so p from before it sees the new combo. After
    // Clear below, p must not be used.
    EXPECT_EQ(p->m_oKeyboard, qCGameInputCombo(qSInputKey::KEY_Ctrl, qSInputKey::KEY_B));
    EXPECT_EQ(oList.GetInputDefs()[1].m_oKeyboard, qCGameInputCombo(qSInputKey::KEY_A));   // the first only
    EXPECT_FALSE(oList.SetKeyboardInputDef("Nope"_qs, qCGameInputCombo(qSInputKey::KEY_B)));
    oList.Clear();
    EXPECT_EQ(oList.FindInputDef("Hero Jump"_qs), nullptr);
    g_pCGameInputDefList = pWas;
}
