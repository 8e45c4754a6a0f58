// The sound-event object and component, the preload, category and mix
// objects, on the event double in a scene driven in fixed frames.
#include "Common/SoundLibGame/qSoundLibEventGo.h"
#include "Common/SoundLibGame/qSoundLibEventMixGo.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Common/AudioSoundLib/qSoundLibEvent_testutil.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Kernel/qGlobalFunction_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"

// Drives sound objects through start, stop, save, load and destruction, and judges them by what
// reaches the event double: its call log, its live events and the music category's volume and
// pause. The fixture brings up one project and a scene; a test then starts objects there, calls
// their script methods and advances time by frames or by Update. A stopped event stays in its
// owner's list until a Finished callback has been sent and Update has run. Mixes find category
// objects through a shared name table, which a test fills before applying a mix and TearDown
// empties.
testing::Environment* const g_pSoundLibGameStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

// A mix whose setups resolve names from the test table, as a level would.
class qCSoundLibTestMixGo : public qCSoundLibEventMixGo
{
    qDECLARE_CLASS(qCSoundLibTestMixGo, qCSoundLibEventMixGo, 920950)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Looks the name up in the test table and ignores the second argument, so a test decides what
    // a setup resolves to by filling the table. An unlisted name gives null, and AddToCategoryGo
    // then skips that setup.
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        // The key is built from pointer and length, so the lookup does not lean on a terminator in
        // the name.
        auto const it = g_mGameCallTestObjects.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == g_mGameCallTestObjects.end() ? nullptr : it->second;
    }
};
qIMPLEMENT_CLASS(qCSoundLibTestMixGo);

namespace
{
// The scene is a member of the fixture while the objects are mostly locals of the test body, so
// the objects die first. That is why tests normally take them out with Remove before they end.
class qCSoundLibGameTest : public qCSoundLibEventTest
{
protected:
    void SetUp() override
    {
        // The base comes up first, then the project, then the category. The pointer to the music
        // category is kept because the volume and pause checks read the double directly.
        qCSoundLibEventTest::SetUp();
        PfEventTest::ProjectDef oDef = qSoundLibTestProject();
        StartEvents({{"Game.fev", oDef}});
        m_pMusic = &m_oEvents.AddCategory("music");
    }
    void TearDown() override
    {
        // The table holds bare pointers to objects that lived in a test body. Emptying it keeps
        // the next test from resolving a name to an object that is gone.
        g_mGameCallTestObjects.clear();
        qCSoundLibEventTest::TearDown();
    }
    // An object playing "amb/wind" placed at the position.
    std::unique_ptr<qCBasicSoundLibEventGo> Wind(qCVec3 const& a_vAt = qCVec3(1, 2, 3))
    {
        // The object is bound and placed but not yet in a scene, so the caller can still set flags
        // such as m_bPlayOnStart before GameStart runs.
        auto p = std::make_unique<qCBasicSoundLibEventGo>();
        p->m_oEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
        p->SetInitialPos(a_vAt);
        return p;
    }
    // The live events the double made, playing ones only.
    size_t Playing() const
    {
        // Stopped events can still be in the double's list, so its length would count too many;
        // the playing flags are added up instead.
        size_t u = 0;
        for (PfEventTest::Event* p : m_oEvents.m_vpLiveEvents)
            u += p->m_bPlaying ? 1 : 0;
        return u;
    }
    // The library reports every live event that is no longer playing as finished.
    void FinishStopped()
    {
        // Released events are passed over, as their owner has already let go of them. The owners
        // drop their instances in the Update after the loop.
        for (PfEventTest::Event* p : m_oEvents.m_vpLiveEvents)
            if (!p->m_bPlaying && !p->m_bReleased)
                m_oEvents.Notify(p, PfEventCallback_Finished);
        Update();
    }

    qCLogicTestScene m_oScene;
    PfEventTest::Category* m_pMusic = nullptr;
};
} // namespace

TEST(qSoundLibGame, TheForceLoadAnchorAnswersZero)
{
    EXPECT_EQ(_qForceLoadSoundLibGame(), nullptr);
}

TEST_F(qCSoundLibGameTest, ScriptStartsOverlapAndStopFadesOrCutsThemAll)
{
    for (bool const bImmediate : {false, true})
    {
        SCOPED_TRACE(bImmediate ? "Sc_StopImmediate" : "Sc_Stop");
        // A fresh object for each pass, so the second pass begins with an empty instance list.
        auto pGo = Wind();
        m_oScene.Start(*pGo);
        pGo->Sc_Start();
        pGo->Sc_Start();
        EXPECT_EQ(pGo->m_vpInstances.GetLength(), 2u);
        // Cleared after the two starts, so that the count below covers the stop calls alone: two
        // instances, two lines.
        m_oEvents.m_vsLog.clear();
        bImmediate ? pGo->Sc_StopImmediate() : pGo->Sc_Stop();
        EXPECT_EQ(Count(bImmediate ? "stop now wind" : "stop fade wind"), 2u);
        EXPECT_EQ(pGo->m_vpInstances.GetLength(), 2u);     // until the library reports the end
        // The loop walks the instance list while it notifies, so it counts on entries being
        // dropped no earlier than the Update that follows.
        for (qCSoundLibEvent3dInstance* p : pGo->m_vpInstances)
            m_oEvents.Notify(p->m_pEvent, PfEventCallback_Finished);
        Update();
        EXPECT_EQ(pGo->m_vpInstances.GetLength(), 0u);
        m_oScene.Remove(*pGo);
    }
}

TEST_F(qCSoundLibGameTest, PlaysAtItsSoundPositionWhichSetPosMovesWithoutMovingTheObject)
{
    auto pGo = Wind(qCVec3(1, 2, 3));
    pGo->m_bPlayOnStart = true;
    m_oScene.Start(*pGo);
    // Playing on start uses the position that Wind passed to SetInitialPos.
    EXPECT_TRUE(m_oEvents.Logged("start wind 1 2 3"));
    pGo->SetPos(qCVec3(4, 5, 6));
    // The playing instance follows at once, with no Update in between: x goes from 1 to 4, while
    // the object's own position stays at 1 2 3.
    EXPECT_FLOAT_EQ(static_cast<PfEventTest::Event*>(pGo->m_vpInstances[0]->m_pEvent)->m_oPosition.x, 4.0f);
    EXPECT_EQ(pGo->GetPos(), qCVec3(1, 2, 3));
    // Stopping is not enough for the restart check further down: without FinishStopped the old
    // instance would still be listed and the length would be 2.
    pGo->GameStop();
    EXPECT_EQ(Playing(), 0u);
    FinishStopped();

    // While idle the position is only stored; the next start uses it.
    pGo->GameStart();
    EXPECT_EQ(pGo->m_vpInstances.GetLength(), 1u);     // played on start again
    pGo->Sc_StopImmediate();
    FinishStopped();
    m_oEvents.m_vsLog.clear();
    // Moves from 4 5 6 to 7 8 9 with nothing playing. The log was emptied just before, so a
    // position sent to the library would show up in it.
    pGo->SetPos(qCVec3(7, 8, 9));
    EXPECT_TRUE(m_oEvents.m_vsLog.empty());
    pGo->Sc_Start();
    EXPECT_TRUE(m_oEvents.Logged("start wind 7 8 9"));
    m_oScene.Remove(*pGo);
}

TEST_F(qCSoundLibGameTest, SavedStateRestartsOneInstanceOnlyWhenAskedTo)
{
    // The pass without saving has to run first. The log is not cleared between passes, and that
    // pass expects no start line at 0 0 5, which the second pass then produces.
    for (bool const bSaveWhetherPlaying : {false, true})
    {
        SCOPED_TRACE(bSaveWhetherPlaying ? "saving whether playing" : "not saving");
        auto pGo = Wind();
        pGo->m_bSaveWhetherPlaying = bSaveWhetherPlaying;
        m_oScene.Start(*pGo);
        pGo->Sc_Start();
        pGo->Sc_Start();
        pGo->SetPos(qCVec3(0, 0, 5));
        qCBasicSoundLibEventGoState oState;
        pGo->SaveGoState(oState);
        // Two sounds play, yet the state holds a flag and not a count, so a load can bring back
        // one instance at most. The flag is true in both passes: it is on loading that
        // m_bSaveWhetherPlaying makes the difference.
        EXPECT_TRUE(oState.m_bIsPlaying);
        qCBasicSoundLibEventGoState oRead;
        ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oState), oRead));
        EXPECT_EQ(oRead.m_v3CurrentPos, qCVec3(0, 0, 5));
        EXPECT_TRUE(oRead.m_bIsPlaying);

        // Loaded over the playing object: both sounds are cut at once.
        pGo->LoadGoState(oRead);
        // Holds in both passes, even when saving whether playing is on. The restart is expected
        // from the second load, once FinishStopped has emptied the instance list.
        EXPECT_EQ(Playing(), 0u);
        FinishStopped();
        EXPECT_EQ(pGo->m_vpInstances.GetLength(), 0u);
        // Loaded into an object that plays nothing: one restart when asked for, at the saved position.
        pGo->LoadGoState(oRead);
        EXPECT_EQ(Playing(), bSaveWhetherPlaying ? 1u : 0u);
        EXPECT_EQ(pGo->m_vpInstances.GetLength(), bSaveWhetherPlaying ? 1u : 0u);
        EXPECT_EQ(m_oEvents.Logged("start wind 0 0 5"), bSaveWhetherPlaying);
        m_oScene.Remove(*pGo);
        FinishStopped();
        // Drops this pass's events, so that Playing and FinishStopped in the next pass see its own
        // events alone.
        m_oEvents.m_vpLiveEvents.clear();
    }
}

TEST_F(qCSoundLibGameTest, StoredObjectsOfEveryMinorKeepDefaultsForWhatTheyLack)
{
    auto pGo = Wind();
    // Both flags are set against their default of false, so a flag that is missing from the file
    // shows up as false after loading.
    pGo->m_bPlayOnStart = true;
    pGo->m_bSaveWhetherPlaying = true;
    std::string const sText = qTestSaveText(*pGo);
    struct Case
    {
        char const* szMinor;
        int iDropped;                    // trailing bool lines removed
        bool bPlayOnStart, bSave;
    } const aCases[] = {{"(1.2)", 0, true, true}, {"(1.1)", 1, true, false}, {"(1.0)", 2, false, false}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szMinor);
        // The class header is changed to the older minor and the lines that minor lacks are cut,
        // so header and content agree. For 1.1 one line goes, which leaves play on start true and
        // the saving flag at its default; for 1.0 both go.
        std::string s = qTestReplace(sText, "qCBasicSoundLibEventGo[8800](1.2)",
                                     std::string("qCBasicSoundLibEventGo[8800]") + c.szMinor);
        // Each round removes the bool just before the closing brace, so the field written last
        // goes first: the saving flag, then play on start.
        for (int i = 0; i < c.iDropped; ++i)
            s = qTestReplace(s, "b|=1\n}", "}");
        qCBasicSoundLibEventGo oRead;
        ASSERT_TRUE(qTestLoadText(s, oRead));
        EXPECT_EQ(oRead.m_bPlayOnStart, c.bPlayOnStart);
        EXPECT_EQ(oRead.m_bSaveWhetherPlaying, c.bSave);
        EXPECT_EQ(std::string(oRead.m_oEvent.m_sEventName.m_sz), "amb/wind");
    }
}

TEST_F(qCSoundLibGameTest, ADestroyedObjectOrComponentStopsItsSoundsAndIsNeverCalledBack)
{
    auto pGo = Wind();
    m_oScene.Add(*pGo);
    pGo->Sc_Start();
    // Taken before the object is destroyed. The event belongs to the double and can still be read
    // afterwards, which the instance cannot.
    auto* const pEvent = static_cast<PfEventTest::Event*>(pGo->m_vpInstances[0]->m_pEvent);
    pGo.reset();                        // no game stop first
    EXPECT_FALSE(pEvent->m_bPlaying);
    EXPECT_TRUE(pEvent->m_bReleased);
    // With the callback cleared, a late Finished has no way back to the freed instance. The Notify
    // and Update below try exactly that.
    EXPECT_EQ(pEvent->m_pfCallback, nullptr);
    m_oEvents.Notify(pEvent, PfEventCallback_Finished);
    Update();                           // reaches nothing that was freed

    qCSoundLibEventGoCpt oCpt;
    oCpt.m_oEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    auto pCpt = std::make_unique<qCSoundLibEventGoCpt>();
    pCpt->m_oEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    // The component belongs to no object or scene here, so the test initialises its event itself
    // before starting an instance.
    pCpt->m_oEvent.Initialize();
    pCpt->StartNewInstance(qCVec3(0, 0, 0));
    auto* const pCptEvent = static_cast<PfEventTest::Event*>(pCpt->m_vpInstances[0]->m_pEvent);
    pCpt.reset();
    EXPECT_FALSE(pCptEvent->m_bPlaying);
    EXPECT_EQ(pCptEvent->m_pfCallback, nullptr);
}

TEST_F(qCSoundLibGameTest, TheComponentStopsFromTheLastAndFollowsItsOwner)
{
    PfEventTest::ProjectDef oDef = qSoundLibTestProject();
    qCSoundLibEventGoCpt oCpt;
    oCpt.m_oEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    oCpt.m_oEvent.Initialize();
    oCpt.StartNewInstance(qCVec3(1, 0, 0));
    oCpt.StartNewInstance(qCVec3(2, 0, 0));
    std::vector<PfEventTest::Event*> vpEvents;
    // The events are collected now because the instances leave the component's list once they have
    // finished, and the checks further down still need them.
    for (qCSoundLibEvent3dInstance* p : oCpt.m_vpInstances)
        vpEvents.push_back(static_cast<PfEventTest::Event*>(p->m_pEvent));
    // One call moves both instances to the same point, so those started at x 1 and x 2 both end at
    // x 5.
    oCpt.UpdateAllInstances3d(qCVec3(5, 0, 0));
    for (PfEventTest::Event* p : vpEvents)
        EXPECT_FLOAT_EQ(p->m_oPosition.x, 5.0f);
    m_oEvents.m_vsLog.clear();
    oCpt.GameStop();
    // The later instance goes first.
    ASSERT_EQ(m_oEvents.m_vsLog.size(), 2u);
    EXPECT_FALSE(vpEvents[1]->m_bPlaying);
    // Both events have stopped but their instances are still listed; the list empties after the
    // Finished callbacks and the Update.
    for (PfEventTest::Event* p : vpEvents)
        m_oEvents.Notify(p, PfEventCallback_Finished);
    Update();
    EXPECT_EQ(oCpt.m_vpInstances.GetLength(), 0u);
    // Balances the Initialize that the test called by hand.
    oCpt.m_oEvent.Terminate();
}

TEST_F(qCSoundLibGameTest, PreloadRequestsAreCounted)
{
    qCSoundLibEventGroupsPreloadGo oGo;
    oGo.m_bLoadOnStart = true;
    oGo.m_oGroups.m_oProject = ProjectRef("Game.fev");
    oGo.m_oGroups.m_vGroups.AddParam().m_sName = "amb";
    // Loading on start makes this the first request. The two below bring the count to 3 while the
    // data is loaded a single time.
    m_oScene.Start(oGo);
    oGo.Sc_RequestSyncLoadData();
    oGo.Sc_RequestSyncLoadData();
    EXPECT_EQ(Count("loadSampleData"), 1u);
    oGo.Sc_RequestSyncUnloadData();
    oGo.Sc_RequestSyncUnloadData();
    EXPECT_EQ(Count("freeEventData"), 0u);
    // The third release takes the count from 1 to 0 and is the one that frees the data; the two
    // before it went from 3 to 2 and from 2 to 1.
    oGo.Sc_RequestSyncUnloadData();
    EXPECT_EQ(Count("freeEventData"), 1u);
    oGo.Sc_RequestSyncUnloadData();     // below zero: nothing
    EXPECT_EQ(Count("freeEventData"), 1u);
    EXPECT_EQ(oGo.m_uLoadRequestsCount, 0u);

    // Game stop releases what is held.
    oGo.Sc_RequestSyncLoadData();
    oGo.Sc_RequestSyncLoadData();
    // Two requests are held here, yet one free is enough, which makes two frees in the test so
    // far.
    oGo.GameStop();
    EXPECT_EQ(Count("freeEventData"), 2u);
    EXPECT_EQ(oGo.m_uLoadRequestsCount, 0u);

    // A restored state loads or unloads to match its count.
    qCSoundLibEventPreloadGoState oState;
    oState.m_uLoadRequestsCount = 2;
    // Going from 0 to 2 loads once, the third load in the test, and takes the saved count over as
    // it stands. Going back to 0 below frees once.
    oGo.LoadGoState(oState);
    EXPECT_EQ(Count("loadSampleData"), 3u);
    EXPECT_EQ(oGo.m_uLoadRequestsCount, 2u);
    oState.m_uLoadRequestsCount = 0;
    oGo.LoadGoState(oState);
    EXPECT_EQ(Count("freeEventData"), 3u);
    qCSoundLibEventPreloadGoState oRead;
    oState.m_uLoadRequestsCount = 4;
    // Checks that the count survives storage; this state is not loaded into the object.
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oState), oRead));
    EXPECT_EQ(oRead.m_uLoadRequestsCount, 4u);

    // At the largest count a further request does not wrap to zero: game stop still releases the data.
    oState.m_uLoadRequestsCount = 0xFFFFFFFFu;
    oGo.LoadGoState(oState);
    EXPECT_EQ(Count("loadSampleData"), 4u);
    oGo.Sc_RequestSyncLoadData();
    EXPECT_EQ(oGo.m_uLoadRequestsCount, 0xFFFFFFFFu);
    EXPECT_EQ(Count("loadSampleData"), 4u);
    oGo.GameStop();
    EXPECT_EQ(Count("freeEventData"), 4u);
    // Game stop has already run, so the rest of the teardown is done by hand: unregistering
    // terminates the groups, then the scene pointer is cleared before the local object dies.
    oGo.OnGameUnregister();
    oGo.SetScene(nullptr);
}

TEST_F(qCSoundLibGameTest, ACategoryRampsDownAndUpAtItsSpeeds)
{
    qCSoundLibEventCategoryGo oCategory;
    oCategory.m_oCategory.m_sName = "music";
    oCategory.SetGoName("Music"_qs);
    // Entered before the mix is applied, because applying is when the setup resolves the name.
    g_mGameCallTestObjects["Music"] = &oCategory;
    qCSoundLibTestMixGo oMix;
    qCSoundLibEventMixSetup& rSetup = oMix.AddCategory();
    rSetup.m_pCategoryGo.SetTargetName("Music"_qs);
    rSetup.m_oSetup.m_fVolume = 0.2f;
    m_oScene.Start(oCategory);
    m_oScene.Start(oMix);
    // GameStart enters the category object into the frame step under its priority and class id.
    // Without that entry the frames below would leave the volume alone.
    EXPECT_TRUE(m_oScene.HasStep(-180, qCSoundLibEventCategoryGo::c_uClassId));
    EXPECT_FLOAT_EQ(m_pMusic->m_fVolume, 1.0f);

    // Down at 1.0 per second: 0.8 s from 1 to 0.2.
    oMix.Sc_Apply();
    // Runs whole frames of 0.1 s. The quotient is rounded because 0.3f / 0.1f need not come out as
    // exactly 3, and truncation could then lose a frame.
    auto fRun = [&](float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / 0.1f)); ++i)
            m_oScene.Frame(0.1f);
    };
    // Each frame takes off 1.0 * 0.1, so four frames lead from 1 to 0.6.
    fRun(0.4f);
    EXPECT_NEAR(m_pMusic->m_fVolume, 0.6f, 1e-4f);
    fRun(0.3f);
    // Seven frames leave the volume near 0.3, still above the target. The eighth lands on 0.2, and
    // the five after it must not go lower.
    EXPECT_GT(m_pMusic->m_fVolume, 0.2f + 1e-4f);
    fRun(0.1f);
    EXPECT_NEAR(m_pMusic->m_fVolume, 0.2f, 1e-4f);
    fRun(0.5f);
    EXPECT_NEAR(m_pMusic->m_fVolume, 0.2f, 1e-4f);

    // Up at 0.5 per second: 1.6 s back to 1.
    oMix.Sc_Unapply();
    // At 0.5 * 0.1 = 0.05 a frame, fifteen frames lead from 0.2 to 0.95 and the sixteenth reaches
    // 1.
    fRun(1.5f);
    EXPECT_LT(m_pMusic->m_fVolume, 1.0f - 1e-4f);
    fRun(0.1f);
    EXPECT_NEAR(m_pMusic->m_fVolume, 1.0f, 1e-4f);
    EXPECT_FALSE(m_pMusic->m_bPaused);

    m_oScene.Remove(oMix);
    m_oScene.Remove(oCategory);
    EXPECT_FALSE(m_oScene.HasStep(-180, qCSoundLibEventCategoryGo::c_uClassId));
}

TEST_F(qCSoundLibGameTest, TheHighestPriorityMixWinsAndUnapplyingFallsBackInTurn)
{
    qCSoundLibEventCategoryGo oCategory;
    oCategory.m_oCategory.m_sName = "music";
    oCategory.SetGoName("Music"_qs);
    g_mGameCallTestObjects["Music"] = &oCategory;
    qCSoundLibTestMixGo oLow, oHigh;
    oLow.m_uPriority = 1;
    oHigh.m_uPriority = 5;
    oLow.AddCategory().m_oSetup.m_fVolume = 0.6f;
    oHigh.AddCategory().m_oSetup.m_fVolume = 0.1f;
    // The high mix alone pauses, so volume and pause both tell which mix won.
    oHigh.m_vpMixSetups[0]->m_oSetup.m_bPause = true;
    for (qCSoundLibTestMixGo* p : {&oLow, &oHigh})
        p->m_vpMixSetups[0]->m_pCategoryGo.SetTargetName("Music"_qs);
    m_oScene.Start(oCategory);
    m_oScene.Start(oLow);
    m_oScene.Start(oHigh);
    oHigh.Sc_Apply();
    oLow.Sc_Apply();                    // added later, lower: the high one still wins
    // The instant call skips the ramp, so the winner can be read without running frames.
    oCategory.InstantApplySetups();
    EXPECT_FLOAT_EQ(m_pMusic->m_fVolume, 0.1f);
    EXPECT_TRUE(m_pMusic->m_bPaused);

    // Applied twice, unapplied once: still applied.
    oHigh.Sc_Apply();
    oHigh.Sc_Unapply();
    // Reaches oCategory through the list of started category objects, which it joined in its
    // GameStart.
    qCSoundLibEventCategoryGo::InstantApplySetupsToAll();
    EXPECT_FLOAT_EQ(m_pMusic->m_fVolume, 0.1f);

    oHigh.Sc_Unapply();
    qCSoundLibEventCategoryGo::InstantApplySetupsToAll();
    EXPECT_FLOAT_EQ(m_pMusic->m_fVolume, 0.6f);
    EXPECT_FALSE(m_pMusic->m_bPaused);
    // With the last setup gone there is no winner, and the category falls back to full volume
    // without a pause.
    oLow.Sc_Unapply();
    oCategory.InstantApplySetups();
    EXPECT_FLOAT_EQ(m_pMusic->m_fVolume, 1.0f);
    EXPECT_FALSE(m_pMusic->m_bPaused);
    EXPECT_EQ(oCategory.m_vpSetups.GetLength(), 0u);

    // Equal priorities: the earliest added wins.
    oLow.m_uPriority = 5;
    oLow.Sc_Apply();
    oHigh.Sc_Apply();
    oCategory.InstantApplySetups();
    EXPECT_FLOAT_EQ(m_pMusic->m_fVolume, 0.6f);
    // Unregistering the category object takes every mix off it.
    m_oScene.Remove(oCategory);
    EXPECT_EQ(oCategory.m_vpSetups.GetLength(), 0u);
    m_oScene.Remove(oLow);
    m_oScene.Remove(oHigh);
}

TEST_F(qCSoundLibGameTest, ACategoryObjectLeavingTakesItsMixesOffAndIsNeverReachedOnceGone)
{
    for (bool const bUnregistered : {true, false})
    {
        SCOPED_TRACE(bUnregistered ? "unregistered, then destroyed" : "destroyed while registered");
        auto pMusic = std::make_unique<qCSoundLibEventCategoryGo>();
        qCSoundLibEventCategoryGo oOther;
        pMusic->m_oCategory.m_sName = oOther.m_oCategory.m_sName = "music";
        pMusic->SetGoName("Music"_qs);
        oOther.SetGoName("Other"_qs);
        g_mGameCallTestObjects["Music"] = pMusic.get();
        g_mGameCallTestObjects["Other"] = &oOther;
        qCSoundLibTestMixGo oMix;
        oMix.AddCategory().m_pCategoryGo.SetTargetName("Music"_qs);
        // A second setup on another category object, so that taking the mix off Music can be seen
        // to take it off Other as well.
        oMix.AddCategory().m_pCategoryGo.SetTargetName("Other"_qs);
        m_oScene.Start(*pMusic);
        m_oScene.Start(oOther);
        m_oScene.Start(oMix);
        oMix.Sc_Apply();
        oMix.Sc_Apply();                    // applied twice
        if (bUnregistered)
        {
            // The mix is unapplied until it leaves: off every category object.
            m_oScene.Remove(*pMusic);
            // A single Unapply would leave the count at 1 and the setups still listed, so the
            // release has to repeat: 2, 1, 0.
            EXPECT_EQ(oMix.m_uApplyCount, 0u);
            EXPECT_EQ(oOther.m_vpSetups.GetLength(), 0u);
        }
        // In the second pass nothing was unregistered before this, so the destructor itself has to
        // take the setups off.
        pMusic.reset();
        // The table still holds the address of the freed object, so the entry goes before a lookup
        // could return it.
        g_mGameCallTestObjects.erase("Music");
        EXPECT_FALSE(oMix.m_vpMixSetups[0]->m_pCategoryGo.IsResolved());
        // The count is already 0 in both passes, so these calls must neither reach the former
        // category object nor take the count below zero.
        oMix.Sc_Unapply();
        oMix.Sc_Unapply();
        EXPECT_EQ(oOther.m_vpSetups.GetLength(), 0u);
        m_oScene.Remove(oMix);
        m_oScene.Remove(oOther);
    }
}

TEST_F(qCSoundLibGameTest, MixSetupsStoreTheirCategoryAndSetupAndNameThemselves)
{
    // The first case has a volume too, but pausing takes its place in the name. Otherwise the
    // volume is shown in percent with at least two digits: 0.05 gives 05 and 1.0 gives 100.
    struct Case
    {
        bool bPause;
        float fVolume;
        char const* szShortName;
    } const aCases[] = {{true, 0.2f, "Music pause"}, {false, 0.2f, "Music 20%"}, {false, 0.05f, "Music 05%"},
                        {false, 1.0f, "Music 100%"}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szShortName);
        qCSoundLibEventMixGo oMix;
        qCSoundLibEventMixSetup& r = oMix.AddCategory();
        r.m_pCategoryGo.SetTargetName("Music"_qs);
        r.m_oSetup.m_bPause = c.bPause;
        r.m_oSetup.m_fVolume = c.fVolume;
        qCTString<char> s;
        r.BuildShortName(s);
        EXPECT_EQ(std::string(s.m_sz), c.szShortName);

        qCSoundLibEventMixGo oRead;
        oMix.m_uPriority = 7;
        ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oMix), oRead));
        EXPECT_EQ(oRead.m_uPriority, 7u);
        ASSERT_EQ(oRead.m_vpMixSetups.GetLength(), 1u);
        // A setup does not store its mix. Loading sets the pointer, and it must lead to the mix
        // that was read, not to the one that was saved.
        EXPECT_EQ(oRead.m_vpMixSetups[0]->GetMixGo(), &oRead);
        EXPECT_EQ(oRead.m_vpMixSetups[0]->m_oSetup.m_bPause, c.bPause);
        EXPECT_FLOAT_EQ(oRead.m_vpMixSetups[0]->m_oSetup.m_fVolume, c.fVolume);
        EXPECT_EQ(std::string(oRead.m_vpMixSetups[0]->m_pCategoryGo.GetTargetName().m_sz), "Music");
    }
}

TEST(qCSoundLibEventMixSetupStored, TheFormerClassNameLoadsAsTheSetup)
{
    qCSoundLibEventMixSetup o;
    o.m_pCategoryGo.SetTargetName("level:Music"_qs);
    o.m_oSetup.m_fVolume = 0.3f;
    // Changing the class name in the saved text makes the load pass through the rename in
    // OnLoadingChangedClassHierarchy, while the fields stay as written.
    std::string const s = qTestReplace(qTestSaveText(o), "qCSoundLibEventMixSetup[", "qCSoundLibMixCategory[");
    qCSoundLibEventMixSetup oRead;
    ASSERT_TRUE(qTestLoadText(s, oRead));
    EXPECT_FLOAT_EQ(oRead.m_oSetup.m_fVolume, 0.3f);
    EXPECT_EQ(std::string(oRead.m_pCategoryGo.GetTargetName().m_sz), "level:Music");
}

TEST(qCSoundLibEventCategoryGoStored, SpeedsAndVolumesAreKeptInRange)
{
    qCSoundLibEventCategoryGo o;
    // Three values out of range. Serialize clamps after the fields have gone through, so the file
    // holds them as set, and the load raises 0 and -3 to the minimum speed and lowers 4 to 1.
    o.m_fVolumeUpSpeed = 0.0f;
    o.m_fVolumeDownSpeed = -3.0f;
    o.m_fStartVolume = 4.0f;
    qCSoundLibEventCategoryGo oRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(o), oRead));
    EXPECT_FLOAT_EQ(oRead.m_fVolumeUpSpeed, qCSoundLibEventCategoryGo::c_fMinSpeed);
    EXPECT_FLOAT_EQ(oRead.m_fVolumeDownSpeed, qCSoundLibEventCategoryGo::c_fMinSpeed);
    EXPECT_FLOAT_EQ(oRead.m_fStartVolume, 1.0f);
    // The name was not set here, so what comes back is the default from the constructor.
    EXPECT_EQ(std::string(oRead.m_oCategory.m_sName.m_sz), "master");
}

TEST_F(qCSoundLibGameTest, TheObjectDrawsItsKindOfIconAndTheDistancesOfA3dEvent)
{
    // The icon depends on whether the event is missing, has no place in space, or has one. Spheres
    // are expected for the last kind and with emphasis, and alternate mode draws neither icon nor
    // spheres.
    struct Case
    {
        char const* szEvent;
        bool bEmphasis, bAlternate;
        char const* szIcon;               // "" none
        size_t uSpheres;
    } const aCases[] = {
        {"amb/none", true, false, "Editor/Icon/icon_fmod_error_32.png", 0},
        {"menu/click", true, false, "Editor/Icon/icon_fmod_2d_32.png", 0},
        {"amb/wind", true, false, "Editor/Icon/icon_fmod_32.png", 2},
        {"amb/wind", false, false, "Editor/Icon/icon_fmod_32.png", 0},
        {"amb/wind", true, true, "", 0},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szEvent) + (c.bEmphasis ? " emphasised" : "") + (c.bAlternate ? " alternate" : ""));
        auto pGo = Wind(qCVec3(1, 2, 3));
        pGo->m_oEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), qCTStr<char>(c.szEvent));
        m_oScene.Add(*pGo);
        // Moved away from 1 2 3 on purpose: anything drawn at the object's own position would miss
        // the expected 7 0 0.
        pGo->SetPos(qCVec3(7, 0, 0));           // the sound position, not the object's
        qCRecordingImRenderer oRenderer;
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = c.bEmphasis;
        oInfo.m_bAlternateMode = c.bAlternate;
        oInfo.m_cColor = qCColor(1.0f, 0.5f, 0.25f, 1.0f);
        pGo->DebugDraw(oRenderer, oInfo);
        std::string const sLog = oRenderer.Log();
        if (*c.szIcon)
        {
            EXPECT_NE(sLog.find(std::string("Icon ") + c.szIcon + " (7|0|0)"), std::string::npos) << sLog;
        }
        else
        {
            EXPECT_EQ(sLog.find("Icon"), std::string::npos) << sLog;
        }
        // A sphere circle is three circles: the event's distances 2 and 30, in the info's colour.
        size_t uCircles = 0;
        // Searching backwards from index 0 can match at the start of the line alone, so lines that
        // merely contain the text are not counted.
        for (auto const& r : oRenderer.m_vDrawn)
            if (r.m_sLine.rfind("Circle (7|0|0) r", 0) == 0)
            {
                ++uCircles;
                EXPECT_FLOAT_EQ(r.m_oOptions.m_cColor.m_fG, 0.5f);
            }
        EXPECT_EQ(uCircles, 3 * c.uSpheres) << sLog;
        if (c.uSpheres)
        {
            // The blank after the radius keeps r2 from matching a longer number such as r20.
            EXPECT_NE(sLog.find("Circle (7|0|0) r2 "), std::string::npos) << sLog;
            EXPECT_NE(sLog.find("Circle (7|0|0) r30 "), std::string::npos) << sLog;
        }
        m_oScene.Remove(*pGo);
    }
}

TEST_F(qCSoundLibGameTest, ChecksReportAnUnboundObjectAFailedProjectAndAMissingEvent)
{
    // The file is in the tree, but the double was started with Game.fev alone, so loading this
    // project fails. The project error is then the single entry expected, with none about the
    // event.
    m_oTree.Add("KAudio/Lost.fev", "fev");
    struct Case
    {
        char const* szProject;
        char const* szEvent;
        std::vector<std::string> vsHelper;       // the editor check's entries
        bool bObjectWarns;
    };
    std::vector<Case> const vCases = {
        {"Game.fev", "amb/wind", {}, false},
        {"Game.fev", "amb/none", {"Could not find SoundLib event 'amb/none' in project '[KAudio/Game.fev]'"}, true},
        {"Lost.fev", "amb/wind", {"Error loading SoundLib project '[KAudio/Lost.fev]'"}, true},
    };
    for (Case const& c : vCases)
    {
        SCOPED_TRACE(std::string(c.szProject) + " " + c.szEvent);
        auto pGo = Wind();
        pGo->SetGoName("Wind"_qs);
        pGo->m_oEvent.SetProjectRefAndEventName(ProjectRef(c.szProject), qCTStr<char>(c.szEvent));
        qCGameReport oHelper;
        // The last argument is a value of the caller's choosing that comes back in the entries
        // beside the object, so the 7 is checked below.
        _qGameCheckSoundLibEvent(0, oHelper, pGo->m_oEvent, pGo.get(), 7);
        std::vector<std::string> vsGot;
        for (unsigned int i = 0; i < oHelper.GetEntryCount(); ++i)
        {
            vsGot.push_back(oHelper.GetEntry(i).m_sMessage.m_sz);
            EXPECT_EQ(oHelper.GetEntry(i).m_u64Value, 7u);
            EXPECT_EQ(oHelper.GetEntry(i).m_pAtom, pGo.get());
        }
        EXPECT_EQ(vsGot, c.vsHelper);
        m_oScene.Add(*pGo);
        qCGameReport oReport;
        pGo->GameCheck(qSGameCheck::EType(0), oReport);
        bool bWarned = false;
        // Searches for the one warning rather than comparing the whole report, so other entries
        // would not disturb the result.
        for (unsigned int i = 0; i < oReport.GetEntryCount(); ++i)
            bWarned = bWarned || std::string(oReport.GetEntry(i).m_sMessage.m_sz) == "SoundLib Event Wind has an invalid sound";
        EXPECT_EQ(bWarned, c.bObjectWarns);
        m_oScene.Remove(*pGo);
    }
}
namespace
{
// The game-object part every immaterial object stores first, as written by this file format's 1.12.
std::string const c_sImmaterialGoPart = "b|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=0\nu|=0\nu|=0\nb|=0\n";
// Rows 1 to 7 of the class table, shared by both hand-written files. The id after the arrow names
// the base class, which is the class on the next row; the last row has none. Row 0 of either file
// hangs on the id of row 1.
std::string const c_sGoClasses = "*Class1=qIImmaterialGo[5488623](1.0)<[6034]\n*Class2=qCGameObject[6034](1.11)<[6033]\n"
                                 "*Class3=qIGameObject[6033](1.0)<[45427]\n*Class4=qIGameComposite[45427](1.0)<[45428]\n"
                                 "*Class5=qIGameAtom[45428](1.1)<[836570]\n*Class6=qISynchronizable[836570](1.1)<[1941868]\n"
                                 "*Class7=qISerializable[1941868](1.0)\n";
} // namespace

TEST(qCSoundLibEventMixGoStored, AHandWrittenMixReadsItsPriorityAndEachSetupFieldInOrder)
{
    // Seven flags in three files: each pair of flags differs in one of them, so no two can swap unseen.
    for (unsigned int uBit = 0; uBit < 3; ++uBit)
    {
        SCOPED_TRACE(uBit);
        bool abFlags[7];
        std::string sFlags;
        for (unsigned int i = 0; i < 7; ++i)
        {
            // i + 1 runs from 1 to 7, so no flag is 0 in all three files. Flag 0 is set in the
            // first file, flag 1 in the second, and flag 2 in both of these.
            abFlags[i] = (((i + 1) >> uBit) & 1) != 0;
            sFlags += std::string("b|=") + (abFlags[i] ? "1" : "0") + "\n";
        }
        // The setup is stored ahead of the mix as single object 0, and the mix's vector of length
        // 1 refers to it as &0. Within the setup come the category reference, the extra word that
        // Serialize skips over, the seven flags, the pitch and the volume. The mix holds its base
        // part, then the priority 7, then the vector.
        std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=9\n"
                                  "*Class0=qCSoundLibEventMixGo[196783985](1.0)<[5488623]\n" +
                                  c_sGoClasses +
                                  "*Class8=qCSoundLibEventMixSetup[196783973](1.0)<[1941868]\n"
                                  "*Objects=1\n*SingleObject0=C8\nSingleObject0=C8\n{\ni|=2\ns|=Music\nu|=0\n" +
                                  sFlags + "f|=2.5\nf|=0.25\n}\nObject=C0\n{\n" + c_sImmaterialGoPart +
                                  "u|=7\n// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=&0\n}\n";
        qCSoundLibEventMixGo oRead;
        ASSERT_TRUE(qTestLoadText(sText, oRead));
        EXPECT_EQ(oRead.m_uPriority, 7u);
        ASSERT_EQ(oRead.m_vpMixSetups.GetLength(), 1u);
        qCSoundLibEventMixSetup const& r = *oRead.m_vpMixSetups[0];
        EXPECT_EQ(r.GetMixGo(), &oRead);
        EXPECT_EQ(std::string(r.m_pCategoryGo.GetTargetName().m_sz), "Music");
        // Listed in the order the file stores the flags, so that index i here belongs to line i of
        // sFlags.
        bool const abRead[7] = {r.m_oSetup.m_bStopAllEvents, r.m_oSetup.m_bApplyMute,   r.m_oSetup.m_bApplyPause,
                                r.m_oSetup.m_bApplyPitch,    r.m_oSetup.m_bApplyVolume, r.m_oSetup.m_bMute,
                                r.m_oSetup.m_bPause};
        for (unsigned int i = 0; i < 7; ++i)
            EXPECT_EQ(abRead[i], abFlags[i]) << i;
        EXPECT_FLOAT_EQ(r.m_oSetup.m_fPitch, 2.5f);
        EXPECT_FLOAT_EQ(r.m_oSetup.m_fVolume, 0.25f);
    }
}

TEST(qCSoundLibEventCategoryGoStored, AHandWrittenCategoryObjectOfEveryMinorReadsItsOwnFields)
{
    // Later minors add fields at the end: 1 the editor flag, 2 the up speed and then the down
    // speed, 3 the start volume. What a minor lacks is expected at its default of false, 0.5, 1
    // and 1.
    struct Case
    {
        unsigned int uMinor;
        char const* szTail;             // after the category
        bool bApplyInEditor;
        float fUp, fDown, fStart;
    } const aCases[] = {
        {0, "", false, 0.5f, 1.0f, 1.0f},
        {1, "b|=1\n", true, 0.5f, 1.0f, 1.0f},
        {2, "b|=1\nf|=0.25\nf|=2\n", true, 0.25f, 2.0f, 1.0f},
        {3, "b|=1\nf|=0.25\nf|=2\nf|=0.75\n", true, 0.25f, 2.0f, 0.75f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.uMinor);
        // Row 0 carries the minor under test, which tells the reader how many fields follow the
        // category, so the tail has to match it.
        std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=8\n"
                                  "*Class0=qCSoundLibEventCategoryGo[196782684](1." +
                                  std::to_string(c.uMinor) + ")<[5488623]\n" + c_sGoClasses +
                                  "*Objects=0\nObject=C0\n{\n" + c_sImmaterialGoPart + "u|=0\ns|=music/menu\n" +
                                  c.szTail + "}\n";
        qCSoundLibEventCategoryGo oRead;
        ASSERT_TRUE(qTestLoadText(sText, oRead));
        EXPECT_EQ(std::string(oRead.m_oCategory.m_sName.m_sz), "music/menu");
        EXPECT_EQ(oRead.m_bApplyInEditor, c.bApplyInEditor);
        // The stored 0.25, 2 and 0.75 differ from the defaults and from one another, so a swapped
        // or skipped field would show.
        EXPECT_FLOAT_EQ(oRead.m_fVolumeUpSpeed, c.fUp);
        EXPECT_FLOAT_EQ(oRead.m_fVolumeDownSpeed, c.fDown);
        EXPECT_FLOAT_EQ(oRead.m_fStartVolume, c.fStart);
    }
}
