// The timer component: loops, ends, progress and loop values, one loop per
// post-update at most, random variation, and loops of no length.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntTimer.h"

#include <cmath>
#include <limits>

namespace qEntityCpntTimerTest
{
using tLog = std::vector<std::string>;
using tWorld = qCEntityLogicWorld;

// Recorders L (loop end) and E (timer end), then timer T; its activity,
// progress and loops are probed. The entity's time factor scales the
// (clamped) frame delta, so few frames cover long loops.
qCEntityCpntTimerSettings* BuildTimer(tWorld& a_ro)
{
    a_ro.Rec("L");
    a_ro.Rec("E");
    qCEntityCpntTimerSettings* const p = a_ro.Add<qCEntityCpntTimerSettings>("T");
    qEntityLogicPick(p->m_oLoopEndCpnt, "L");
    qEntityLogicPick(p->m_oTimerEndCpnt, "E");
    a_ro.Listen("T", 265454378);
    a_ro.Listen("T", 265454170);
    a_ro.Listen("T", 265454179);
    return p;
}

void Frames(tWorld& a_ro, float a_fTimeFactor, int a_iCount, float a_fDelta = 0.1f)
{
    a_ro.m_pEntity->SetTimeFactor(a_fTimeFactor);
    for (int i = 0; i < a_iCount; ++i)
    {
        g_vsEntityTestLog.push_back("frame");
        a_ro.Frame(a_fDelta);
    }
}
} // namespace qEntityCpntTimerTest

using namespace qEntityCpntTimerTest;

TEST(qCEntityCpntTimer, LoopsEndsAndPublishes)
{
    qSEntityLogicCase const aCases[] = {
        {"defaults: one loop of 3 s, then loop end, timer end, progress 1 and off",
         [](tWorld& a) { BuildTimer(a); },
         [](tWorld& a) {
             a.On("T");
             Frames(a, 15.0f, 3);                               // 1.5 s each
         },
         {"T.on=false", "|", "T.on=true", "T.progress=0", "T.loops=0", "frame", "T.progress=0.5", "frame", "on L", "T.loops=1",
          "on E", "T.on=false", "T.progress=1", "frame"}},
        {"a loop count of 0: loops stay 0, the loop end runs at every loop, no end",
         [](tWorld& a) { BuildTimer(a)->m_uLoopCount = 0; },
         [](tWorld& a) {
             a.On("T");
             a.RecCpnt("L")->m_bOneShot = true;
             Frames(a, 30.0f, 2);
         },
         {"T.on=false", "|", "T.on=true", "T.progress=0", "T.loops=0", "frame", "on L", "off L", "T.progress=0", "frame", "on L",
          "off L", "T.progress=0"}},
        {"auto-activated: loops published from the starting pass; two loops",
         [](tWorld& a) {
             qCEntityCpntTimerSettings* const p = BuildTimer(a);
             p->m_bAutoActivate = true;
             p->m_fDuration = 0.25f;
             p->m_uLoopCount = 2;
         },
         [](tWorld& a) { Frames(a, 1.25f, 2); },
         {"T.on=true", "T.progress=0", "T.loops=0", "T.on=true", "|", "frame", "T.progress=0.5", "frame", "on L", "T.loops=1",
          "T.progress=0"}},
        // A loop of no length is over at once: 1, not the ratio's infinity or NaN.
        {"loops of no length publish progress 1",
         [](tWorld& a) {
             qCEntityCpntTimerSettings* const p = BuildTimer(a);
             p->m_fDuration = 0.0f;
             p->m_uLoopCount = 2;
         },
         [](tWorld& a) {
             a.On("T");
             Frames(a, 1.0f, 2);
         },
         {"T.on=false", "|", "T.on=true", "T.progress=0", "T.loops=0", "frame", "on L", "T.loops=1", "T.progress=1", "frame",
          "T.loops=2", "on E", "T.on=false", "T.progress=1"}},
        // Level data's NaN: a remaining time that is not a number is never
        // below 0, and such a timer would never end.
        {"an infinite duration never ends and publishes progress 0, not the NaN of its ratio",
         [](tWorld& a) { BuildTimer(a)->m_fDuration = std::numeric_limits<float>::infinity(); },
         [](tWorld& a) {
             a.On("T");
             Frames(a, 1.0f, 2);
         },
         {"T.on=false", "|", "T.on=true", "T.progress=0", "T.loops=0", "frame", "T.progress=0", "frame", "T.progress=0"}},
        {"a duration that is not a number ends its loops as one of no length does",
         [](tWorld& a) {
             qCEntityCpntTimerSettings* const p = BuildTimer(a);
             p->m_fDuration = std::nanf("");
             p->m_uLoopCount = 2;
         },
         [](tWorld& a) {
             a.On("T");
             Frames(a, 1.0f, 2);
         },
         {"T.on=false", "|", "T.on=true", "T.progress=0", "T.loops=0", "frame", "on L", "T.loops=1", "T.progress=1", "frame",
          "T.loops=2", "on E", "T.on=false", "T.progress=1"}},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}

// Frames are clamped to 0.1 s: one post-update of 0.1 s on loops of 0.02 s
// ends a single loop; the overshoot stays in the remaining time.
TEST(qCEntityCpntTimer, AtMostOneLoopPerPostUpdate)
{
    tWorld oWorld;
    qCEntityCpntTimerSettings* const p = BuildTimer(oWorld);
    p->m_fDuration = 0.02f;
    p->m_uLoopCount = 0;
    oWorld.Start();
    oWorld.On("T");
    oWorld.RecCpnt("L")->m_bOneShot = true;
    oWorld.Take();
    Frames(oWorld, 1.0f, 1, 0.5f);
    EXPECT_EQ(oWorld.Take(), (tLog{"frame", "on L", "off L", "T.progress=4"}));
    qCEntityCpntTimer* const pTimer = oWorld.CpntT<qCEntityCpntTimer>("T");
    EXPECT_NEAR(pTimer->m_fRemainingTime, -0.06f, 1e-6f);
    Frames(oWorld, 1.0f, 1, 0.1f);
    EXPECT_EQ(oWorld.Take(), (tLog{"frame", "on L", "off L", "T.progress=8"}));
}

TEST(qCEntityCpntTimer, VariationMovesEachLoopByTheDraw)
{
    qSEntityLogicScriptedRand const oRand({0, 999, 1999});
    tWorld oWorld;
    qCEntityCpntTimerSettings* const p = BuildTimer(oWorld);
    p->m_fRandomVariation = 1.0f;
    p->m_uLoopCount = 0;
    oWorld.Start();
    oWorld.On("T");
    qCEntityCpntTimer* const pTimer = oWorld.CpntT<qCEntityCpntTimer>("T");
    EXPECT_FLOAT_EQ(pTimer->m_fLoopDuration, 2.0f);          // d - v
    Frames(oWorld, 20.0f, 1);                               // 2 s: the loop ends
    EXPECT_NEAR(pTimer->m_fLoopDuration, 3.998f, 1e-5f);     // d + v - 0.002 v
    EXPECT_NEAR(pTimer->m_fRemainingTime, 3.998f, 1e-5f);
    Frames(oWorld, 40.0f, 1);                               // 4 s: the next draw, 1999 % 1000
    EXPECT_NEAR(pTimer->m_fLoopDuration, 3.998f, 1e-5f);
    EXPECT_NEAR(pTimer->m_fRemainingTime, 3.996f, 1e-5f);
}
