// The sequence component: steps one after the other, one-shot runs within
// one activation, steps ended by others, and stopping in the middle.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntSequence.h"

namespace qEntityCpntSequenceTest
{
using tWorld = qCEntityLogicWorld;

// Recorders A, B, C (those in a_vOneShot end within their activation), then
// sequence Q over the steps; Q's activity is probed.
void BuildSequence(tWorld& a_ro, std::vector<char const*> const& a_vSteps)
{
    for (char const* sz : {"A", "B", "C"})
        a_ro.Rec(sz);
    qCEntityCpntSequenceSettings* const p = a_ro.Add<qCEntityCpntSequenceSettings>("Q");
    qEntityLogicPick(p->m_vSteps, a_vSteps);
    a_ro.Listen("Q", 265454378);
}

void OneShot(tWorld& a_ro, std::vector<char const*> const& a_vNames)
{
    for (char const* sz : a_vNames)
        a_ro.RecCpnt(sz)->m_bOneShot = true;
}
} // namespace qEntityCpntSequenceTest

using namespace qEntityCpntSequenceTest;

TEST(qCEntityCpntSequence, RunsItsStepsInOrder)
{
    qSEntityLogicCase const aCases[] = {
        {"no step: inactive again once its activation completes", [](tWorld& a) { BuildSequence(a, {}); },
         [](tWorld& a) { a.On("Q"); }, {"Q.on=false", "|", "Q.on=true", "Q.on=false"}},
        {"null steps only: the same", [](tWorld& a) { BuildSequence(a, {"Nobody", "Nobody"}); },
         [](tWorld& a) { a.On("Q"); }, {"Q.on=false", "|", "Q.on=true", "Q.on=false"}},
        {"one-shot steps all run within one activation, null ones skipped",
         [](tWorld& a) { BuildSequence(a, {"A", "Nobody", "B", "C"}); },
         [](tWorld& a) {
             OneShot(a, {"A", "B", "C"});
             a.On("Q");
         },
         {"Q.on=false", "|", "Q.on=true", "on A", "off A", "on B", "off B", "on C", "off C", "Q.on=false"}},
        {"a step ended by another component: the next one starts",
         [](tWorld& a) { BuildSequence(a, {"A", "B"}); },
         [](tWorld& a) {
             a.On("Q");
             a.Off("A");
             a.Off("B");
         },
         {"Q.on=false", "|", "Q.on=true", "on A", "off A", "on B", "off B", "Q.on=false"}},
        {"activated again after it finished: from the first step",
         [](tWorld& a) { BuildSequence(a, {"A", "B"}); },
         [](tWorld& a) {
             OneShot(a, {"A", "B"});
             a.On("Q");
             a.On("Q");
         },
         {"Q.on=false", "|", "Q.on=true", "on A", "off A", "on B", "off B", "Q.on=false", "Q.on=true", "on A", "off A",
          "on B", "off B", "Q.on=false"}},
        // Stopping a run ends the running step without starting the later
        // ones: a one-shot step (a game call) there would otherwise fire.
        {"deactivated while a step runs: that step stops and no later step runs",
         [](tWorld& a) { BuildSequence(a, {"A", "B", "C"}); },
         [](tWorld& a) {
             OneShot(a, {"B"});
             a.On("Q");
             a.Off("Q");
             g_vsEntityTestLog.push_back(a.Cpnt("A")->IsActivated() || a.Cpnt("B")->IsActivated() || a.Cpnt("C")->IsActivated()
                                             ? "a step is active"
                                             : "every step inactive");
         },
         {"Q.on=false", "|", "Q.on=true", "on A", "Q.on=false", "off A", "every step inactive"}},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}

// Steps created before the sequence stop first when the entity goes: the
// sequence must not start the next one then.
TEST(qCEntityCpntSequence, StoppingEntityStartsNoFurtherStep)
{
    tWorld oWorld;
    oWorld.Rec("A");
    qEntityTestAddRecorder(oWorld.Settings(), "B", false, 4, 5);
    qCEntityCpntSequenceSettings* const p = oWorld.Add<qCEntityCpntSequenceSettings>("Q");
    qEntityLogicPick(p->m_vSteps, {"A", "B"});
    qCEntity& roEntity = oWorld.Start();
    oWorld.On("Q");
    oWorld.Take();
    roEntity.DestroyEntity();
    oWorld.Frame(0.05f);
    oWorld.Frame(0.05f);
    EXPECT_EQ(oWorld.Take(), (std::vector<std::string>{"off A"}));
}

// Each step that ends inside its activation starts the next from the
// sequence's own loop, not from inside its own switch: a long run of
// one-shot steps is not cut by the components' nesting limit.
TEST(qCEntityCpntSequence, ALongRunOfOneShotStepsRunsToItsEnd)
{
    qSEntityTestWarnings oWarnings;
    tWorld a;
    std::vector<std::string> vsNames;
    for (int i = 0; i < 100; ++i)
        vsNames.push_back("R" + std::to_string(i));
    std::vector<char const*> vSteps;
    for (std::string const& s : vsNames)
    {
        a.Rec(s.c_str());
        vSteps.push_back(s.c_str());
    }
    BuildSequence(a, vSteps);
    a.Start();
    for (std::string const& s : vsNames)
        a.RecCpnt(s.c_str())->m_bOneShot = true;
    a.Take();
    a.On("Q");
    std::vector<std::string> vExpected = {"Q.on=true"};
    for (std::string const& s : vsNames)
    {
        vExpected.push_back("on " + s);
        vExpected.push_back("off " + s);
    }
    vExpected.push_back("Q.on=false");
    EXPECT_EQ(a.Take(), vExpected);
    EXPECT_FALSE(a.Cpnt("Q")->IsActivated());
    EXPECT_EQ(g_uEntityTestWarnings, 0u);
}
