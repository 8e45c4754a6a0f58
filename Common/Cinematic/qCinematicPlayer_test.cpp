// The player walked through its edge cases with recording blocs: each case
// compares the whole call log ("<bloc> <call> <local delta> <local time>").
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qGameObject.h"

#include <cstring>

namespace
{
// The set-up and the step are plain function pointers, so the lambdas in the table can capture
// nothing and reach everything through the cinematic. They are separate so that only the step's
// calls are compared.
struct qSCinePlayerCase
{
    char const* m_szName;
    void (*m_pfSetUp)(qCCinematic&);            // blocs and the play up to the checked step
    void (*m_pfStep)(qCCinematic&);             // the step whose log is compared
    char const* m_szLog;
    bool m_bPlaying;
    float m_fTime;
};

unsigned int g_uCinePlayerFinished = 0;
// The signal is connected to an object and a method. This object is global, so it outlives the
// cinematic of each case.
struct qSCinePlayerFinishCounter
{
    void OnFinished(qCCinematicPlayer const&) { ++g_uCinePlayerFinished; }
} g_oCinePlayerFinishCounter;

// B [0, 1] on line 0, A [4, 5] on line 1, C [3, 8] on line 2; duration 5.
void CinePlayerEndSetUp(qCCinematic& a_ro, bool a_bLoop)
{
    qCineTestAdd(a_ro, "B", 0.0f, 1.0f, 0);
    qCineTestAdd(a_ro, "A", 4.0f, 1.0f, 1);
    qCineTestAdd(a_ro, "C", 3.0f, 5.0f, 2);
    // The restart's own step has a delta of 0. At 4.875 it enters A and C and passes over B, which
    // ended at 1. A step of 0.25 then reaches 5.125, past A's end and the duration, while C still
    // has time left.
    a_ro.m_oPlayer.Restart(a_bLoop, 4.875f, true);
}

void CinePlayerStep(qCCinematic& a_ro, float a_fDelta)
{
    qSTime t;
    t.m_fDelta = a_fDelta;
    t.m_fTime = 1000.0f;                        // never used by the player
    a_ro.m_oPlayer.Update(t);
}
} // namespace

TEST(qCCinematicPlayer, FreshStateAndStop)
{
    qCCinematic o;
    qCCinematicPlayer& r = o.m_oPlayer;
    float const fFresh = r.m_fCurTime;
    unsigned int uBits = 0;
    std::memcpy(&uBits, &fFresh, 4);
    // A fresh player's time is -FLT_MAX, whose single precision pattern is 0xFF7FFFFF. The bits
    // are copied with memcpy, which avoids reading a float through an integer pointer.
    EXPECT_EQ(uBits, 0xFF7FFFFFu);
    EXPECT_FALSE(r.m_bIsPlaying || r.m_bIsLooping || r.m_bIsStuck);
    r.Restart(true, 1.0f, false);
    r.Stick();
    r.Stop();
    EXPECT_FALSE(r.m_bIsPlaying || r.m_bIsStuck);
    EXPECT_TRUE(r.m_bIsLooping);                // kept by Stop
    EXPECT_EQ(r.m_fCurTime, 0.0f);
    // Restart of a stopped player keeps stuck; of a playing one, its Stop clears it.
    r.Stick();
    r.Restart(false, 0.0f, false);
    EXPECT_TRUE(r.m_bIsStuck);
    r.Restart(false, 0.0f, false);
    EXPECT_FALSE(r.m_bIsStuck);
    qSCinematicPlayState oCopy;
    oCopy.CopyCinePlayState(r);
    EXPECT_TRUE(oCopy.m_bIsPlaying && oCopy.m_fCurTime == 0.0f);
}

TEST(qCCinematicPlayer, EdgeCasesAsCallLogs)
{
    // Logged numbers have three significant digits, so 2.125 reads 2.12. In the first case the
    // frame runs from 4.875 to 5.125. A [4, 5] is clamped to 5, giving delta 0.125 and time 1, and
    // exits. C [3, 8] gets the full 0.25 and stays active. The time is then past 5, so the loop
    // restarts: its Stop exits C with {5.125, 0}, and a step of 0 at time 0 enters B.
    qSCinePlayerCase const aCases[] = {
        {"loop 4.875 -> 5.125",
         [](qCCinematic& o) { CinePlayerEndSetUp(o, true); },
         [](qCCinematic& o) { CinePlayerStep(o, 0.25f); },
         "A update 0.125 1\nA exit 0.125 1\nC update 0.25 2.12\nC exit 5.12 0\nB enter 0 0\nB update 0 0\n", true, 0.0f},
        {"no loop: stopped, finished once",
         [](qCCinematic& o) { CinePlayerEndSetUp(o, false); },
         [](qCCinematic& o) { CinePlayerStep(o, 0.25f); },
         "A update 0.125 1\nA exit 0.125 1\nC update 0.25 2.12\nC exit 5.12 0\n", false, 0.0f},
        {"time equal to the duration goes on",
         [](qCCinematic& o) { CinePlayerEndSetUp(o, false); },
         [](qCCinematic& o) { CinePlayerStep(o, 0.125f); },
         "A update 0.125 1\nC update 0.125 2\n", true, 5.0f},
        {"Restart(false, 2, true)",
         [](qCCinematic& o) {
             // At time 2, B has ended, D starts later at 2.5 and E is disabled. A [1.5, 3] is
             // entered at local time 0.5. C starts exactly at 2 and is entered too, because a
             // start equal to the frame's end counts as reached.
             qCineTestAdd(o, "B", 0.0f, 1.0f, 0);
             qCineTestAdd(o, "A", 1.5f, 1.5f, 1);
             qCineTestAdd(o, "C", 2.0f, 2.0f, 2);
             qCineTestAdd(o, "D", 2.5f, 1.0f, 3);
             qCineTestAdd(o, "E", 1.0f, 2.0f, 4).m_bEnabled = false;
         },
         [](qCCinematic& o) { o.m_oPlayer.Restart(false, 2.0f, true); },
         "A enter 0 0.5\nA update 0 0.5\nC enter 0 0\nC update 0 0\n", true, 2.0f},
        {"disabled bloc: events and the stop's exit only",
         [](qCCinematic& o) {
             qCCineTestBloc& r = qCineTestAdd(o, "X", 0.0f, 5.0f);
             r.m_bEnabled = false;
             o.m_oPlayer.Restart(false, 1.0f, true);
             CinePlayerStep(o, 1.0f);
             // The player's step skips a disabled bloc whatever its active state, so only this
             // direct call makes it active. Stop looks at the active state alone and exits it with
             // the current time as delta: 1 from the restart plus two steps of 1 gives 3.
             r._Entering(qSTime());
         },
         [](qCCinematic& o) {
             o.m_oPlayer.SendNamedEvent(qCGameNamedEvent("any"_qs));
             CinePlayerStep(o, 1.0f);
             o.m_oPlayer.Stop();
         },
         "X event\nX exit 3 0\n", false, 0.0f},
        {"stick holds the time, unstick goes on",
         [](qCCinematic& o) {
             qCineTestAdd(o, "A", 0.0f, 10.0f);
             o.m_oPlayer.Restart(false, 0.0f, true);
             CinePlayerStep(o, 1.0f);
         },
         [](qCCinematic& o) {
             // A stuck player still steps, but with a delta of 0, so the active bloc is updated
             // twice at local time 1. After Unstick the time goes on from 1 to 2, with no jump for
             // the frames held.
             o.m_oPlayer.Stick();
             CinePlayerStep(o, 1.0f);
             CinePlayerStep(o, 1.0f);
             o.m_oPlayer.Unstick();
             CinePlayerStep(o, 1.0f);
         },
         "A update 0 1\nA update 0 1\nA update 1 2\n", true, 2.0f},
        {"ApplyState at 3 enters nothing until the next update",
         [](qCCinematic& o) {
             qCineTestAdd(o, "A", 2.5f, 1.5f, 0);
             qCineTestAdd(o, "B", 3.0f, 1.0f, 1);
             qSCinematicPlayState oState;
             oState.m_bIsPlaying = true;
             oState.m_fCurTime = 3.0f;
             // ApplyState stores the time without calling a bloc, so both are still inactive at 3.
             // The step to 3.125 enters A [2.5, 4] at local time 0.625 and B [3, 4] at 0.125.
             o.m_oPlayer.ApplyState(oState);
         },
         [](qCCinematic& o) { CinePlayerStep(o, 0.125f); },
         "A enter 0.125 0.625\nA update 0.125 0.625\nB enter 0.125 0.125\nB update 0.125 0.125\n", true, 3.125f},
        {"pause and unpause enter nothing again",
         [](qCCinematic& o) {
             qCineTestAdd(o, "A", 0.0f, 10.0f);
             o.m_oPlayer.Restart(false, 0.0f, true);
             CinePlayerStep(o, 1.0f);
         },
         [](qCCinematic& o) {
             // Pause clears only the playing flag. Update then returns before moving the time, and
             // A stays active, so after Unpause it gets a plain update from 1 to 2 and no second
             // enter.
             o.m_oPlayer.Pause();
             CinePlayerStep(o, 1.0f);
             o.m_oPlayer.Unpause(false);
             CinePlayerStep(o, 1.0f);
         },
         "A update 1 2\n", true, 2.0f},
        {"backward jump exits what the new time is not inside",
         [](qCCinematic& o) {
             // The step goes from 1.5 back to 0.5. A [0, 2] contains both times and gets the full
             // delta of -1. For B [1, 3] the new time is clamped to its start, giving delta -0.5
             // and time 0, and it exits because 0.5 lies before its start.
             qCineTestAdd(o, "A", 0.0f, 2.0f, 0);
             qCineTestAdd(o, "B", 1.0f, 2.0f, 1);
             o.m_oPlayer.Restart(false, 1.5f, true);
         },
         [](qCCinematic& o) { o.m_oPlayer._ForceUpdate(-1.0f); },
         "A update -1 0.5\nB update -0.5 0\nB exit -0.5 0\n", true, 0.5f},
        {"a bloc skipped over in one frame",
         [](qCCinematic& o) {
             // The frame from 0 to 2 is clamped to the span [1, 1.5], so enter, update and exit
             // come in one step, all with delta 0.5 and time 0.5.
             qCineTestAdd(o, "A", 1.0f, 0.5f);
             o.m_oPlayer.Restart(false, 0.0f, true);
         },
         [](qCCinematic& o) { CinePlayerStep(o, 2.0f); },
         "A enter 0.5 0.5\nA update 0.5 0.5\nA exit 0.5 0.5\n", true, 2.0f},
        {"an instant bloc at a frame's end stays until the next frame",
         [](qCCinematic& o) {
             // The exit test is strict. A frame ending exactly at 1 enters the bloc but is not
             // past its end, so the exit waits for the frame from 1 to 1.5.
             qCCineTestInstantBloc* const p = qCineTestNew<qCCineTestInstantBloc>();
             p->m_sBlocName = "I"_qs;
             p->m_fStartTime = 1.0f;
             o.AddBloc(*p);
             o.m_oPlayer.Restart(false, 0.0f, true);
             CinePlayerStep(o, 0.5f);
         },
         [](qCCinematic& o) {
             CinePlayerStep(o, 0.5f);
             // The marker parts the two steps in the log, so an exit that came one frame early
             // would show up before it.
             g_vsCineTestLog.push_back("--");
             CinePlayerStep(o, 0.5f);
         },
         "I enter 0 0\nI update 0 0\n--\nI update 0 0\nI exit 0 0\n", true, 1.5f},
        {"duration 0 never ends",
         [](qCCinematic& o) {
             // A duration of 0 makes the step return before its end test, so even a looping player
             // runs on to 1000.
             o.m_fDuration = 0.0f;
             o.m_oPlayer.Restart(true, 0.0f, true);
         },
         [](qCCinematic& o) { CinePlayerStep(o, 1000.0f); },
         "", true, 1000.0f},
        {"a negative duration wraps once per step",
         [](qCCinematic& o) {
             // Any time from 0 on is past a duration of -1. The step to 0.5 enters A, then wraps:
             // the Stop exits it and the restart's step at 0 enters it again. That inner step is
             // past the end as well, but the wrapping flag makes it return, where it would
             // otherwise restart without end.
             o.m_fDuration = -1.0f;
             qCineTestAdd(o, "A", 0.0f, 1.0f);
             o.m_oPlayer.Restart(true, 0.0f, false);
         },
         [](qCCinematic& o) { CinePlayerStep(o, 0.5f); },
         "A enter 0.5 0.5\nA update 0.5 0.5\nA exit 0.5 0\nA enter 0 0\nA update 0 0\n", true, 0.0f},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCCinematic o;
        o.m_oPlayer.m_oFinishedSignal.Add(&g_oCinePlayerFinishCounter, &qSCinePlayerFinishCounter::OnFinished);
        o.SortBlocsByLine();
        r.m_pfSetUp(o);
        // The player calls blocs in the order of the vector, so the order is settled after the
        // set-up has added them and before the compared step.
        o.SortBlocsByLine();
        // Taking the log also empties it, which drops the calls made by the set-up. The finish
        // counter is cleared here for the same reason.
        qCineTestTakeLog();
        g_uCinePlayerFinished = 0;
        r.m_pfStep(o);
        EXPECT_EQ(qCineTestTakeLog(), r.m_szLog);
        EXPECT_EQ(o.m_oPlayer.m_bIsPlaying, r.m_bPlaying);
        EXPECT_FLOAT_EQ(o.m_oPlayer.m_fCurTime, r.m_fTime);
        // Only the play that passes its end without a loop finishes, once.
        EXPECT_EQ(g_uCinePlayerFinished, std::string(r.m_szName).rfind("no loop", 0) == 0 ? 1u : 0u);
        // The playing flag in the loop condition limits this check to cases that end stopped. In
        // the others, blocs may rightly still be active.
        for (unsigned int u = 0; u < o.m_vpBlocs.GetLength() && !r.m_bPlaying; ++u)
            EXPECT_FALSE(o.m_vpBlocs[u]->m_bActive);
    }
}

namespace
{
// A bloc that stops its own cinematic when entered, as a call to the owning
// object's stop would.
class qCCineTestStopper : public qCCineTestBloc
{
public:
    void Entering(qSTime const& t) override
    {
        // The base call comes first so that the entry is logged ahead of the exits caused by Stop.
        // This bloc already counts as active at this point, so that Stop exits it as well.
        qCCineTestBloc::Entering(t);
        m_pCinematic->m_oPlayer.Stop();
    }
};
} // namespace

// A bloc that stops its player ends the step: the blocs after it in the frame
// are not entered, so none stays active under a stopped player.
TEST(qCCinematicPlayer, ABlocThatStopsItsPlayerEndsTheStep)
{
    qCCinematic o;
    qCineTestAdd(o, "A", 0.0f, 5.0f, 0);
    auto* const pStopper = new qCCineTestStopper;
    pStopper->m_sBlocName = "Stop"_qs;
    pStopper->m_fStartTime = 1.0f;
    pStopper->m_fDuration = 0.5f;
    pStopper->m_uLine = 1;
    o.AddBloc(*pStopper);
    qCineTestAdd(o, "Late", 1.0f, 2.0f, 2);
    o.m_oPlayer.Restart(false, 0.0f, true);
    qCineTestTakeLog();
    // The step runs from 0 to 1.25. A is updated, then Stop [1, 1.5] is entered at 0.25 and stops
    // the player, which exits both with {1.25, 0}. Back in the step, the changed play count ends
    // it before Stop's own update and before Late [1, 3], which the frame would otherwise have
    // entered.
    CinePlayerStep(o, 1.25f);
    EXPECT_EQ(qCineTestTakeLog(), "A update 1.25 1.25\nStop enter 0.25 0.25\nA exit 1.25 0\nStop exit 1.25 0\n");
    EXPECT_FALSE(o.m_oPlayer.m_bIsPlaying);
    for (unsigned int u = 0; u < o.m_vpBlocs.GetLength(); ++u)
        EXPECT_FALSE(o.m_vpBlocs[u]->m_bActive) << o.m_vpBlocs[u]->m_sBlocName.m_sz;
    o.RemoveBloc(*pStopper);                    // made here, not through its class: deleted here
    delete pStopper;
}
