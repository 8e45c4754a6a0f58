// The selector component: which entry runs, when a choice is made (at the
// next message dispatch, never inside a notification), and what is left
// pending when it deactivates or unlinks.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntSelector.h"

namespace qEntityCpntSelectorTest
{
using tLog = std::vector<std::string>;
using tWorld = qCEntityLogicWorld;

// One row of a selector under test; rows are given in precedence order.
struct Entry
{
    char const* m_szCpnt;                                       // null: no component
    char const* m_szCondition;                                  // a recorder's activity; null: none
    bool m_bDefault;
    bool m_bInterruptible;
};

// Recorders A, B, C (components) and X, Y, Z (conditions), then selector Sel.
qCEntityCpntSelectorSettings* BuildSelector(tWorld& a_ro, std::vector<Entry> const& a_vEntries)
{
    // All six recorders are added whether or not a row names them, so the cases can share the same
    // names.
    for (char const* sz : {"A", "B", "C", "X", "Y", "Z"})
        a_ro.Rec(sz);
    qCEntityCpntSelectorSettings* const p = a_ro.Add<qCEntityCpntSelectorSettings>("Sel");
    for (Entry const& ro : a_vEntries)
    {
        qCEntityCpntSelectorEntrySettings& roEntry = p->m_vEntries.Add();
        if (ro.m_szCpnt)
            qEntityLogicPick(roEntry.m_oCpnt, ro.m_szCpnt);
        if (ro.m_szCondition)
            qEntityLogicPick(roEntry.m_oCondition, ro.m_szCondition, 265454378);
        // Set on every row, with or without a source. A row with a null condition and a true
        // default therefore always holds, which makes it a fallback when it comes last.
        roEntry.m_oCondition.m_oDefaultValue.SetValue(ro.m_bDefault);
        roEntry.m_bInterruptible = ro.m_bInterruptible;
    }
    return p;
}

// Gives access to the queue the selector posts to, so a test can count the waiting messages before
// a frame delivers them.
qCMessenger& Messenger(tWorld& a_ro) { return *a_ro.m_oScene.m_pContext->m_pMessenger; }
} // namespace qEntityCpntSelectorTest

using namespace qEntityCpntSelectorTest;

TEST(qCEntityCpntSelector, ChoosesTheFirstEntryThatHolds)
{
    // The marker is logged before the frame runs, so whatever follows it in a log came from the
    // dispatch and not from the notification that posted the message.
    auto const fFrame = [](tWorld& a) {
        g_vsEntityTestLog.push_back("frame");
        a.Frame(0.01f);
    };
    qSEntityLogicCase const aCases[] = {
        {"a last entry with a default true and no source is a fallback",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, false}, {"B", nullptr, true, false}}); },
         [](tWorld& a) { a.On("Sel"); }, {"|", "on B"}},
        {"nothing true: active without a component; the first condition to turn true wins at the next dispatch",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, false}, {"B", "Y", false, false}}); },
         [&fFrame](tWorld& a) {
             // Nothing holds yet, so the selector is active with a null current entry. Y then
             // posts one message, and B starts only after the frame marker.
             a.On("Sel");
             a.On("Y");
             g_vsEntityTestLog.push_back(Messenger(a).GetCount() == 1 ? "posted" : "not posted");
             fFrame(a);
         },
         {"|", "on Y", "posted", "frame", "on B"}},
        {"a non-interruptible current entry stays; when it ends, the next dispatch chooses again",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, false}, {"B", "Y", false, false}}); },
         [&fFrame](tWorld& a) {
             // B is chosen directly by the activation, without a frame. The message from X finds B
             // current and not interruptible, so the first frame logs nothing; ending B posts
             // again, and A wins because it comes before B.
             a.On("Y");
             a.On("Sel");
             a.On("X");
             fFrame(a);
             a.Off("B");
             fFrame(a);
         },
         {"|", "on Y", "on B", "on X", "frame", "off B", "frame", "on A"}},
        {"an interruptible current entry gives way to an earlier true one: off before on",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, false}, {"B", "Y", false, true}}); },
         [&fFrame](tWorld& a) {
             // B is interruptible here, so the scan runs and stops at entry 0, whose condition X
             // now holds.
             a.On("Y");
             a.On("Sel");
             a.On("X");
             fFrame(a);
         },
         {"|", "on Y", "on B", "on X", "frame", "off B", "on A"}},
        {"a later entry turning true never replaces the current one",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, true}, {"B", "Y", false, true}}); },
         [&fFrame](tWorld& a) {
             // The scan stops at entry 0 because it is current, and never reaches B although Y
             // holds.
             a.On("X");
             a.On("Sel");
             a.On("Y");
             fFrame(a);
         },
         {"|", "on X", "on A", "on Y", "frame"}},
        {"its own condition turning false does not end the current entry",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, true}, {"B", "Y", true, true}}); },
         [&fFrame](tWorld& a) {
             // X is false when the message arrives, but A is still returned as the current entry,
             // ahead of B.
             a.On("X");
             a.On("Sel");
             a.Off("X");
             fFrame(a);
         },
         {"|", "on X", "on A", "off X", "frame"}},
        {"a component-less entry blocks later entries until an earlier one takes over",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, false}, {nullptr, "Y", false, true}, {"C", "Z", false, false}}); },
         [&fFrame](tWorld& a) {
             // Entry 1 becomes current without starting anything, hence no log line after "on Y".
             // It hides C from the scan in the first frame; in the second, entry 0 holds and is
             // found before it.
             a.On("Y");
             a.On("Sel");
             a.On("Z");
             fFrame(a);
             a.On("X");
             fFrame(a);
         },
         {"|", "on Y", "on Z", "frame", "on X", "frame", "on A"}},
        {"deactivation stops the current component; messages already posted find nothing",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, true}, {"B", "Y", false, false}}); },
         [&fFrame](tWorld& a) {
             // The message posted by X outlives the deactivation, but its relay has no call left,
             // so the frame does not start A.
             a.On("Y");
             a.On("Sel");
             a.On("X");
             a.Off("Sel");
             fFrame(a);
         },
         {"|", "on Y", "on B", "on X", "off B", "frame"}},
        {"the current component ended by someone else: nothing runs until the next dispatch",
         [](tWorld& a) { BuildSelector(a, {{"A", "X", false, false}, {"B", nullptr, true, false}}); },
         [&fFrame](tWorld& a) {
             // B's condition still holds by its default, so it is the choice again, one dispatch
             // after it was ended.
             a.On("Sel");
             a.Off("B");
             fFrame(a);
         },
         {"|", "on B", "off B", "frame", "on B"}},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}

TEST(qCEntityCpntSelector, EachChangePostsItsOwnMessageAndUnlinkDropsThem)
{
    tWorld oWorld;
    BuildSelector(oWorld, {{"A", "X", false, false}, {"B", "Y", false, false}});
    oWorld.Start();
    oWorld.On("Sel");
    // Counted after the activation, so the checks below depend only on what the two changes add.
    unsigned int const uBefore = Messenger(oWorld).GetCount();
    oWorld.On("X");
    oWorld.On("Y");
    EXPECT_EQ(Messenger(oWorld).GetCount(), uBefore + 2);
    EXPECT_FALSE(oWorld.Cpnt("A")->IsActivated());          // not inside the notification
    qIEntityCpnt* const pSel = oWorld.Cpnt("Sel");
    // Deactivating alone would leave both messages queued; it is Unlink that brings the count back
    // to uBefore.
    qIEntityCpnt::SafeDeactivate(pSel);
    pSel->Unlink();
    EXPECT_EQ(Messenger(oWorld).GetCount(), uBefore);
    // X still holds, but the selector is linked without being active and has nothing pending, so
    // the frame must not start A.
    pSel->Link();
    oWorld.Frame(0.01f);
    EXPECT_FALSE(oWorld.Cpnt("A")->IsActivated());
}

// Entries are built where they stay: each condition's source calls the
// entry's listener by address (run under the address sanitizer).
TEST(qCEntityCpntSelector, ManyEntriesStayConnectedWhereTheyWereBuilt)
{
    tWorld oWorld;
    // Forty entries share condition Y and component B, and a last one uses X and A, so the change
    // of Y below has to reach exactly 40 listeners.
    std::vector<Entry> v(40, Entry{"B", "Y", false, false});
    v.push_back({"A", "X", false, false});
    BuildSelector(oWorld, v);
    oWorld.Start();
    oWorld.On("Sel");
    unsigned int const uBefore = Messenger(oWorld).GetCount();
    oWorld.On("Y");
    EXPECT_EQ(Messenger(oWorld).GetCount(), uBefore + 40);
    // The first message makes entry 0 current and starts B; the other 39 find it current and not
    // interruptible and change nothing.
    oWorld.Frame(0.01f);
    EXPECT_TRUE(oWorld.Cpnt("B")->IsActivated());
}

// The messenger delivers what is posted during a dispatch in that dispatch:
// an entry whose component ends inside its own activation (a one-shot kind)
// and were chosen again at once would run for ever. It runs once per choice.
// Past 20 runs the test switches the selector off, so that a fault fails it.
TEST(qCEntityCpntSelector, AnEntryThatEndsInItsActivationRunsOncePerChoice)
{
    tWorld oWorld;
    BuildSelector(oWorld, {{"A", "X", false, false}, {"B", nullptr, true, false}});
    oWorld.Start();
    int iRuns = 0;
    for (char const* sz : {"A", "B"})
    {
        qCEntityTestRecorder* const p = oWorld.RecCpnt(sz);
        p->m_bOneShot = true;
        p->m_fOnActivate = [&oWorld, &iRuns](qCEntityTestRecorder&) {
            // Compared with == so that the selector is switched off once, at the twentieth run.
            if (++iRuns == 20)
                oWorld.Off("Sel");
        };
    }
    auto const fFrame = [&oWorld] {
        g_vsEntityTestLog.push_back("frame");
        oWorld.Frame(0.01f);
    };
    // Empties the log, so the comparison below starts at the selector's activation.
    oWorld.Take();
    oWorld.On("Sel");
    fFrame();
    oWorld.On("X");
    fFrame();
    fFrame();
    // B runs and ends inside the selector's activation, and the first frame does not bring it back
    // although its condition holds. X then posts one new choice, which runs A once; the last frame
    // shows that nothing more was posted.
    EXPECT_EQ(oWorld.Take(), (tLog{"on B", "off B", "frame", "on X", "frame", "on A", "off A", "frame"}));
    EXPECT_TRUE(oWorld.Cpnt("Sel")->IsActivated());
    // One run of B and one of A.
    EXPECT_EQ(iRuns, 2);
}
