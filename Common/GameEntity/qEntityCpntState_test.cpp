// The state component: what one activation and one deactivation switch, in
// the starting pass, later, one-shot, and while the entity stops.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntState.h"

#include <functional>

namespace qEntityCpntStateTest
{
using tLog = std::vector<std::string>;

struct Case
{
    char const* m_szName;
    std::function<void(qCEntityCpntStateSettings&)> m_fSetup;   // on top of the lists below
    bool m_bAuto;                                               // activated by the starting pass
    tLog m_vStart;                                              // the spawn's log
    tLog m_vOn;                                                 // an activation from outside
    tLog m_vOff;                                                // a deactivation from outside
};

// Lists: activate A, deactivate B, at start C, after start D, on exit E,
// deactivate on exit F; B, F start active; the state's activity is probed.
void RunStateCase(Case const& a_ro)
{
    qCEntityLogicWorld oWorld;
    for (char const* sz : {"A", "C", "D", "E"})
        oWorld.Rec(sz);
    oWorld.Rec("B", true);
    oWorld.Rec("F", true);
    qCEntityCpntStateSettings* const p = oWorld.Add<qCEntityCpntStateSettings>("S");
    p->m_bAutoActivate = a_ro.m_bAuto;
    qEntityLogicPick(p->m_vCpntsToActivate, {"A"});
    qEntityLogicPick(p->m_vCpntsToDeactivate, {"B"});
    qEntityLogicPick(p->m_vCpntsToActivateAtStart, {"C"});
    qEntityLogicPick(p->m_vCpntsToActivateAfterStart, {"D"});
    qEntityLogicPick(p->m_vCpntsToActivateOnExit, {"E"});
    qEntityLogicPick(p->m_vCpntsToDeactivateOnExit, {"F"});
    a_ro.m_fSetup(*p);
    oWorld.Listen("S", 265454378);
    oWorld.Start();
    EXPECT_EQ(oWorld.Take(), a_ro.m_vStart) << a_ro.m_szName << " (start)";
    oWorld.On("S");
    EXPECT_EQ(oWorld.Take(), a_ro.m_vOn) << a_ro.m_szName << " (on)";
    oWorld.Off("S");
    EXPECT_EQ(oWorld.Take(), a_ro.m_vOff) << a_ro.m_szName << " (off)";
}
} // namespace qEntityCpntStateTest

using namespace qEntityCpntStateTest;

TEST(qCEntityCpntState, SwitchesItsListsInOrder)
{
    Case const aCases[] = {
        {"later activation", [](qCEntityCpntStateSettings&) {}, false,
         {"on B", "on F", "S.on=false"},
         {"S.on=true", "off B", "on A", "on D"},
         {"S.on=false", "off F", "on E"}},
        {"starting pass: at-start list, not after-start", [](qCEntityCpntStateSettings&) {}, true,
         {"on B", "on F", "S.on=true", "off B", "on A", "on C", "S.on=true"},
         {},                                                    // already active: nothing
         {"S.on=false", "off F", "on E"}},
        {"one-shot: entry, then exit lists at once",
         [](qCEntityCpntStateSettings& a_ro) { a_ro.m_bOneShot = true; }, false,
         {"on B", "on F", "S.on=false"},
         {"S.on=true", "off B", "on A", "on D", "S.on=false", "off F", "on E"},
         {}},
        {"unknown names leave no entry; the others still act",
         [](qCEntityCpntStateSettings& a_ro) {
             a_ro.m_vCpntsToActivate.Clear();
             qEntityLogicPick(a_ro.m_vCpntsToActivate, {"Nobody", "A"});
         }, false,
         {"on B", "on F", "S.on=false"},
         {"S.on=true", "off B", "on A", "on D"},
         {"S.on=false", "off F", "on E"}},
        {"in both lists: off first, then on (ends active)",
         [](qCEntityCpntStateSettings& a_ro) { qEntityLogicPick(a_ro.m_vCpntsToDeactivate, {"A"}); }, false,
         {"on B", "on F", "S.on=false"},
         {"S.on=true", "off B", "on A", "on D"},               // A was inactive: the off changes nothing
         {"S.on=false", "off F", "on E"}},
    };
    for (Case const& ro : aCases)
        RunStateCase(ro);
}

TEST(qCEntityCpntState, BothInDeactivateAndActivateListsEndsActive)
{
    qCEntityLogicWorld oWorld;
    oWorld.Rec("A", true);
    qCEntityCpntStateSettings* const p = oWorld.Add<qCEntityCpntStateSettings>("S");
    qEntityLogicPick(p->m_vCpntsToDeactivate, {"A"});
    qEntityLogicPick(p->m_vCpntsToActivate, {"A"});
    oWorld.Start();
    oWorld.Take();
    oWorld.On("S");
    EXPECT_EQ(oWorld.Take(), (tLog{"off A", "on A"}));
    EXPECT_TRUE(oWorld.Cpnt("A")->IsActivated());
}

TEST(qCEntityCpntState, StoppingEntityAppliesOnlyTheDeactivateOnExitList)
{
    qCEntityLogicWorld oWorld;
    oWorld.Rec("E");
    oWorld.Rec("F", true);
    qCEntityCpntStateSettings* const p = oWorld.Add<qCEntityCpntStateSettings>("S");
    p->m_bAutoActivate = true;
    qEntityLogicPick(p->m_vCpntsToActivateOnExit, {"E"});
    qEntityLogicPick(p->m_vCpntsToDeactivateOnExit, {"F"});
    qCEntity& roEntity = oWorld.Start();
    oWorld.Take();
    roEntity.DestroyEntity();
    oWorld.Frame(0.05f);
    EXPECT_EQ(oWorld.Take(), (tLog{"off F"}));              // E stays off: the entity is stopping
}
