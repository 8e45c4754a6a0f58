// The tester component: combining, inverting, switching and publishing, once
// or continuously; many inputs; inputs that find no source.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntTester.h"

#include <algorithm>

namespace qEntityCpntTesterTest
{
using tLog = std::vector<std::string>;
using tWorld = qCEntityLogicWorld;

// Tester T over the activity of recorders X and Y (none when a_bInputs is
// false); on true: activate P, deactivate Q; on false: activate R, deactivate
// S (Q and S start active). Its result and negation are probed.
qCEntityCpntTesterSettings* BuildTester(tWorld& a_ro, bool a_bAll, bool a_bNot, bool a_bContinuous, bool a_bInputs = true)
{
    for (char const* sz : {"X", "Y", "P", "R"})
        a_ro.Rec(sz);
    a_ro.Rec("Q", true);
    a_ro.Rec("S", true);
    qCEntityCpntTesterSettings* const p = a_ro.Add<qCEntityCpntTesterSettings>("T");
    p->m_bAll = a_bAll;
    p->m_bNot = a_bNot;
    p->m_bContinuous = a_bContinuous;
    if (a_bInputs)
        for (char const* sz : {"X", "Y"})
            qEntityLogicPick(p->m_vTestedValues.Add(), sz, 265454378);
    qEntityLogicPick(p->m_oActivateOnTrue, "P");
    qEntityLogicPick(p->m_oDeactivateOnTrue, "Q");
    qEntityLogicPick(p->m_oActivateOnFalse, "R");
    qEntityLogicPick(p->m_oDeactivateOnFalse, "S");
    a_ro.Listen("T", 265454378);
    a_ro.Listen("T", 272303535);
    a_ro.Listen("T", 272303536);
    return p;
}
} // namespace qEntityCpntTesterTest

using namespace qEntityCpntTesterTest;

TEST(qCEntityCpntTester, CombinesSwitchesAndPublishes)
{
    tLog const vStart{"on Q", "on S", "T.on=false", "|"};
    auto const fOn = [](tWorld& a_ro) { a_ro.On("T"); };
    auto const fTrue = [](tLog a_v) {
        a_v.insert(a_v.begin(), {"T.on=true", "on P", "off Q", "T.result=true", "T.not=false"});
        return a_v;
    };
    auto const fFalse = [](tLog a_v) {
        a_v.insert(a_v.begin(), {"T.on=true", "on R", "off S", "T.result=false", "T.not=true"});
        return a_v;
    };
    auto const fCat = [](tLog a, tLog const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    qSEntityLogicCase const aCases[] = {
        {"no input, AND: true", [](tWorld& a) { BuildTester(a, true, false, false, false); }, fOn,
         fCat(vStart, fTrue({"T.on=false"}))},
        {"no input, OR: false", [](tWorld& a) { BuildTester(a, false, false, false, false); }, fOn,
         fCat(vStart, fFalse({"T.on=false"}))},
        {"no input, AND, NOT: false", [](tWorld& a) { BuildTester(a, true, true, false, false); }, fOn,
         fCat(vStart, fFalse({"T.on=false"}))},
        {"no input, OR, NOT: true", [](tWorld& a) { BuildTester(a, false, true, false, false); }, fOn,
         fCat(vStart, fTrue({"T.on=false"}))},
        {"OR with one input on", [](tWorld& a) { BuildTester(a, false, false, false); },
         [](tWorld& a) {
             a.On("Y");
             a.On("T");
         },
         fCat(vStart, fCat({"on Y"}, fTrue({"T.on=false"})))},
        {"AND with one input on", [](tWorld& a) { BuildTester(a, true, false, false); },
         [](tWorld& a) {
             a.On("Y");
             a.On("T");
         },
         fCat(vStart, fCat({"on Y"}, fFalse({"T.on=false"})))},
        {"continuous: re-tests on every change, unchanged results too",
         [](tWorld& a) { BuildTester(a, false, false, true); },
         [](tWorld& a) {
             a.On("T");
             a.On("X");                                         // true (heard before X logs)
             a.On("Y");                                         // still true: published again
             a.Off("X");                                        // still true
             a.Off("Y");                                        // false
         },
         fCat(vStart, fCat(fFalse({}), {"on P", "off Q", "T.result=true", "T.not=false", "on X",
                                        "T.result=true", "T.not=false", "on Y",
                                        "T.result=true", "T.not=false", "off X",
                                        "T.result=false", "T.not=true", "off Y"}))},
        {"continuous and inactive: changes do nothing until the next activation",
         [](tWorld& a) { BuildTester(a, false, false, true); },
         [](tWorld& a) {
             a.On("T");
             a.Off("T");
             a.On("X");
             a.On("T");
         },
         fCat(vStart, fCat(fFalse({}), fCat({"T.on=false", "on X"}, fTrue({}))))},
        {"AND over two inputs, continuous", [](tWorld& a) { BuildTester(a, true, false, true); },
         [](tWorld& a) {
             a.On("T");
             a.On("X");
             a.On("Y");
         },
         fCat(vStart, fCat(fFalse({}), {"T.result=false", "T.not=true", "on X", "on P", "off Q", "T.result=true", "T.not=false", "on Y"}))},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}

TEST(qCEntityCpntTester, InputWithoutSourceKeepsItsDefault)
{
    tWorld oWorld;
    qCEntityCpntTesterSettings* const p = BuildTester(oWorld, true, false, false, false);
    qCEntityCpntValuePicker& ro = p->m_vTestedValues.Add();
    qEntityLogicPick(ro, "Nobody", 265454378);
    ro.m_oDefaultValue.SetValue(true);
    oWorld.Start();
    oWorld.Take();
    oWorld.On("T");
    EXPECT_EQ(oWorld.Take(), (tLog{"T.on=true", "on P", "off Q", "T.result=true", "T.not=false", "T.on=false"}));
}

// Listeners are built where they stay: a source calls each by its address,
// so none may move after connecting (run under the address sanitizer).
TEST(qCEntityCpntTester, ManyInputsStayConnectedWhereTheyWereBuilt)
{
    tWorld oWorld;
    qCEntityCpntTesterSettings* const p = BuildTester(oWorld, false, false, true, false);
    for (int i = 0; i < 40; ++i)
        qEntityLogicPick(p->m_vTestedValues.Add(), "X", 265454378);
    oWorld.Start();
    oWorld.On("T");
    oWorld.Take();
    oWorld.On("X");                                         // forty listeners hear it, each re-tests
    tLog const v = oWorld.Take();
    EXPECT_EQ(std::count(v.begin(), v.end(), "T.result=true"), 40);
    EXPECT_EQ(v.back(), "on X");
}

// While the entity stops, an input going off must not switch on a component
// the stopping pass has already passed: it would stay in its update phase
// after it is freed.
TEST(qCEntityCpntTester, StoppingEntitySwitchesNothingOn)
{
    tWorld oWorld;
    qEntityTestAddRecorder(oWorld.Settings(), "W", false, 4, 5);
    oWorld.Rec("X", true);
    qCEntityCpntTesterSettings* const p = oWorld.Add<qCEntityCpntTesterSettings>("T");
    p->m_bAutoActivate = true;
    p->m_bContinuous = true;
    qEntityLogicPick(p->m_vTestedValues.Add(), "X", 265454378);
    qEntityLogicPick(p->m_oActivateOnFalse, "W");
    qCEntity& roEntity = oWorld.Start();
    oWorld.Take();
    roEntity.DestroyEntity();
    oWorld.Frame(0.05f);
    oWorld.Frame(0.05f);
    EXPECT_EQ(oWorld.Take(), (tLog{"off X"}));
}
