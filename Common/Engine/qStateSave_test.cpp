// The state save over a streamed scene of two levels: entries per store,
// items per level, records per class, checks, the stored form, and a game
// save written, reloaded and applied on the running scene.
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameSave.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Engine/qStateSave.h"
#include "Common/Engine/qStateStore_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qTextSaver.h"

namespace
{
// Fixture with two kinds of levels: L1 and L2 come from the archive through the streamer and hold
// the test objects, while m_oLocal is built in memory and holds the stores and the multi-state
// apply. Tests list objects in m_pMono, run SynchroEntriesWithScene to get entries, then
// SynchroValuesFromScene to fill them. After that they change the live objects with Set and check
// what ApplyToScene brings back.
class StateSave : public testing::Test
{
protected:
    // Each object is given as name, kind, value. The kind picks the record class: 1 gives
    // qCStateTestStateA, 2 gives qCStateTestStateB, 0 gives no record. So A starts as "A1", B as
    // "B2", C as "A4", and V with its value 3 never yields a record.
    void SetUp() override
    {
        // The log is a global shared with other tests, so it is emptied both before and after each
        // one.
        g_vsSceneTestLog.clear();
        StateTestWriteLevel(m_oArchive, "L1", {{"A", 1, 1}, {"B", 2, 2}, {"V", 0, 3}}, {"L2"});
        StateTestWriteLevel(m_oArchive, "L2", {{"C", 1, 4}});
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        // Only L1 is asked for; L2 follows because L1 names it as a dependency, and the targets
        // set below need objects of both.
        ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("L1"), nullptr, true));
        m_pMono = StateTestAddOf<qCMonoStateStoreGo>(m_oLocal, "Mono");
        m_pMulti = StateTestAddOf<qCMultiStateStoreGo>(m_oLocal, "Multi");
        m_pApply = StateTestAddOf<qCMultiStateApplyGo>(m_oLocal, "Apply");
        m_pApply->m_oStore.SetTargetName("scene:Multi"_qs);
        m_oScene.AddLevel(m_oLocal, true);
        // The order fixes the snapshot layout that the reload test relies on: target 0 is L1:A and
        // target 1 is L2:C.
        for (char const* sz : {"L1:A", "L2:C"})
            m_pApply->AddTarget(*Go(sz)).m_oTarget.SetTargetName(qCTStr<char>(sz));
        m_oSave.SetScene(&m_oScene);
    }
    void TearDown() override
    {
        // Only a test that called GameStart needs the stop, and it has to come before the levels
        // are taken away.
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        // m_oLocal is declared after m_oScene and so is destroyed before it; it has to leave the
        // scene here, or the scene would be left with a destroyed level.
        m_oScene.RemoveLevel(m_oLocal);
        m_oScene.GrabStreamer().RemoveAllMasterLevels();
        g_vsSceneTestLog.clear();
    }
    // "L1:A": the object A of the level whose short name is L1.
    qCStateTestGo* Go(char const* a_szName)
    {
        // Splits at the first colon: in "L1:A" it sits at 2, giving level "L1" and name "A". The
        // result is used by the tests without a null check, so the name must be that of a loaded
        // object, and the cast requires it to be a qCStateTestGo.
        std::string const s(a_szName);
        qCGameLevel const* const pLevel =
            m_oScene.GetStreamer().FindLevelFromShortName(qCTStr<char>(s.substr(0, s.find(':')).c_str()));
        std::string const sName = s.substr(s.find(':') + 1);
        return static_cast<qCStateTestGo*>(m_oScene.FindGameObject(
            [&](qCGameObject const& r)
            { return r.GetLevel() == pLevel && pLevel && r.GetGoName().Equals(qCTStr<char>(sName.c_str())); }));
    }
    // Writes to the live objects only, never to the save, so a value seen to change back
    // afterwards must come from an apply.
    void Set(std::vector<std::pair<char const*, int>> const& a_v)
    {
        for (auto const& r : a_v)
            Go(r.first)->m_iValue = r.second;
    }
    std::string ShortName(qISerializable const& a_ro)
    {
        // An empty qCTString may hold a null m_sz, from which a std::string must not be built.
        qCTString<char> s;
        a_ro.BuildShortName(s);
        return s.m_sz ? s.m_sz : "";
    }
    // The state save embedded in the game save, so binding m_oSave to the scene in SetUp is what
    // lets these tests use it directly.
    qCStateSave& States() { return m_oSave.m_oStateSave; }
    // Valid only after SynchroEntriesWithScene has made the entry; the index is 0 because the
    // fixture has a single named mono-state store.
    qCMonoStateSaveEntry& Mono() { return *States().m_vpMonoEntries[0]; }
    // Shows a record as its class letter and value, such as "A7", or "none" for an item whose
    // state is null. Whatever is not class A is cast to class B, so only these two record classes
    // may occur here. Items are numbered in first-saved order.
    std::string Record(unsigned int a_uItem)
    {
        qIGoState const* const p = Mono().m_vpItems[a_uItem]->m_pState;
        if (!p)
            return "none";
        if (p->GetClassId() == qCStateTestStateA::c_uClassId)
            return "A" + std::to_string(static_cast<qCStateTestStateA const*>(p)->m_iValue);
        return "B" + std::to_string(static_cast<qCStateTestStateB const*>(p)->m_iValue);
    }
    std::string Path(char const* a_sz) { return m_oArchive.m_oTree / a_sz; }

    qCSceneTestArchive m_oArchive{{{"L1", "L1", {}, {}, {"L2"}}, {"L2", "L2", {}, {}, {}}}};
    qCSceneTestScene m_oScene;
    qCGameLevel m_oLocal;
    qCMonoStateStoreGo* m_pMono = nullptr;
    qCMultiStateStoreGo* m_pMulti = nullptr;
    qCMultiStateApplyGo* m_pApply = nullptr;
    qCGameSave m_oSave;
};
} // namespace

// Synchronizing twice shows that the second pass adds nothing: Later and Multi give two multi
// entries, and Mono alone gives the one mono entry.
TEST_F(StateSave, EntriesComeOncePerNamedStoreAndOutliveTheirStores)
{
    qCGameLevel oMore;
    StateTestAddOf<qCMonoStateStoreGo>(oMore, "");             // no name: never an entry
    qCMultiStateStoreGo* const pLater = StateTestAddOf<qCMultiStateStoreGo>(oMore, "Later");
    m_oScene.AddLevel(oMore, true);
    States().SynchroEntriesWithScene();
    States().SynchroEntriesWithScene();
    ASSERT_EQ(States().m_vpMultiEntries.GetLength(), 2u);
    ASSERT_EQ(States().m_vpMonoEntries.GetLength(), 1u);
    EXPECT_EQ(ShortName(*States().m_vpMultiEntries[0]), "scene:Later");  // most recently registered first
    EXPECT_EQ(ShortName(*States().m_vpMultiEntries[1]), "scene:Multi");
    EXPECT_EQ(States().m_vpMultiEntries[0]->m_pParent, &States());
    EXPECT_EQ(Mono().m_pParent, &States());

    // A store gone from the scene keeps its entry, skipped until a namesake comes back.
    pLater->SetCurrentState(1, false);
    m_oScene.RemoveLevel(oMore);
    // Later stood at state 1 when its level left, yet its entry still holds 0: a store that cannot
    // be found is not read, and its saved index is left as it was.
    States().SynchroValuesFromScene(""_qs);
    EXPECT_EQ(States().m_vpMultiEntries[0]->m_uSavedState, 0u);
    States().m_vpMultiEntries[0]->m_uSavedState = 1;
    States().ApplyToScene(""_qs);
    // Refreshing while the store is away must not drop its entry either, so the count stays at
    // two.
    States().SynchroEntriesWithScene();
    EXPECT_EQ(States().m_vpMultiEntries.GetLength(), 2u);
    m_oScene.AddLevel(oMore, true);
    States().ApplyToScene(""_qs);
    EXPECT_EQ(pLater->GetCurrentState(), 1u);
    // oMore is local to the test and dies before TearDown runs, so it has to leave the scene here.
    m_oScene.RemoveLevel(oMore);
}

// Follows one set of items through several saves. The filter decides which items are touched, and
// the class of the target's current state decides whether a touched record is kept, refilled or
// replaced.
TEST_F(StateSave, SavingFollowsTheLevelFilterAndTheRecordClass)
{
    ASSERT_TRUE(m_pMono->AddGo(*Go("L1:A")) && m_pMono->AddGo(*Go("L1:B")) && m_pMono->AddGo(*Go("L1:V")));
    m_pMulti->SetCurrentState(1, false);
    States().SynchroEntriesWithScene();
    // The mono store lists only objects of L1 at this point, so a save limited to L2 finds nothing
    // to record.
    States().SynchroValuesFromScene("L2"_qs);                   // no entry of L2: no item
    EXPECT_EQ(Mono().m_vpItems.GetLength(), 0u);
    EXPECT_EQ(States().m_vpMultiEntries[0]->m_uSavedState, 1u);  // multi entries ignore the level
    ASSERT_TRUE(m_pMono->AddGo(*Go("L2:C")));
    States().SynchroValuesFromScene("L1"_qs);
    ASSERT_EQ(Mono().m_vpItems.GetLength(), 3u);                // C of L2 untouched
    EXPECT_STREQ(Mono().m_vpItems[2]->m_oTarget.GetTargetName().m_sz, "L1:V");
    // V gets an item although it has no state to save, so its record stays null. That is why the
    // short name below counts 2 records out of 3 items.
    EXPECT_EQ(Record(0) + Record(1) + Record(2), "A1B2none");
    EXPECT_EQ(ShortName(Mono()), "scene:Mono: 2/3 entries saved");
    EXPECT_EQ(Mono().m_vpItems[0]->m_pParent, &Mono());

    // A store restricted to another level is skipped for L1, saved for all.
    m_pMono->m_sRestrictToLevel = "L2"_qs;
    // A now holds 7, but the store is restricted to L2, so a save for L1 passes it over and the
    // record stays "A1".
    Set({{"L1:A", 7}});
    States().SynchroValuesFromScene("L1"_qs);
    EXPECT_EQ(Record(0), "A1");
    States().SynchroValuesFromScene(""_qs);
    // With the empty filter A is refreshed to 7, and C, saved for the first time, is appended as
    // item 3 with its value 4.
    EXPECT_EQ(Record(0) + Record(3), "A7A4");
    m_pMono->m_sRestrictToLevel.Clear();

    // Void keeps the old record; a changed class gets a fresh one; a stale one is never applied.
    Go("L1:A")->m_iKind = 0;
    Go("L1:B")->m_iKind = 1;
    // A has become void, so its 8 is not recorded and "A7" stays. B has moved from class B to
    // class A, so its "B2" gives way to a new record, "A9".
    Set({{"L1:A", 8}, {"L1:B", 9}});
    States().SynchroValuesFromScene(""_qs);
    EXPECT_EQ(Record(0) + Record(1), "A7A9");
    Go("L1:A")->m_iKind = 2;
    // Both are zeroed so that a restored value stands out: A, now of class B, must refuse its
    // class A record of 7 and stay 0, while B matches its record and returns to 9.
    Set({{"L1:A", 0}, {"L1:B", 0}});
    States().ApplyToScene(""_qs);
    EXPECT_EQ(Go("L1:A")->m_iValue, 0);                         // a record of A's old class
    EXPECT_EQ(Go("L1:B")->m_iValue, 9);
}

TEST_F(StateSave, ApplyingSkipsMissingObjectsAndLevelsOutsideTheFilter)
{
    ASSERT_TRUE(m_pMono->AddGo(*Go("L1:A")) && m_pMono->AddGo(*Go("L2:C")));
    States().SynchroEntriesWithScene();
    States().SynchroValuesFromScene(""_qs);
    ASSERT_EQ(Mono().m_vpItems.GetLength(), 2u);
    // Item 0 is the one saved for L1:A. Once it points to a name that no object has, nothing can
    // restore A, which therefore stays 0 through both applies below.
    Mono().m_vpItems[0]->m_oTarget.SetTargetName("L1:Gone"_qs);
    Set({{"L1:A", 0}, {"L2:C", 0}});
    // Limited to L1, the apply leaves C at 0; the unfiltered one that follows brings back its
    // saved 4.
    States().ApplyToScene("L1"_qs);
    EXPECT_EQ(Go("L2:C")->m_iValue, 0);
    States().ApplyToScene(""_qs);
    EXPECT_EQ(Go("L2:C")->m_iValue, 4);
    EXPECT_EQ(Go("L1:A")->m_iValue, 0);

    // Pruning drops items of the context the store no longer lists.
    m_pMono->RemoveGo(*Go("L2:C"));
    // Only items of the L2 context are candidates. L2:C goes because the store has just dropped
    // it, while "L1:Gone" stays although the store does not list it either, since it belongs to
    // another context.
    Mono()._RemoveUnusedEntriesFromSave(*m_pMono, "L2"_qs);
    ASSERT_EQ(Mono().m_vpItems.GetLength(), 1u);
    EXPECT_STREQ(Mono().m_vpItems[0]->m_oTarget.GetTargetName().m_sz, "L1:Gone");
}

TEST_F(StateSave, ChecksReportSceneReferencesAndMissingItems)
{
    ASSERT_TRUE(m_pMono->AddGo(*Go("L1:A")) && m_pMono->AddGo(*Go("L1:B")));
    States().SynchroEntriesWithScene();
    States().SynchroValuesFromScene("L2"_qs);
    qCGameReport oEmpty;
    States().SynchroValuesFromScene(""_qs);
    States().GameCheck(oEmpty);
    EXPECT_EQ(oEmpty.GetEntryCount(), 0u);
    EXPECT_FALSE(States().GetContainsSceneReference());

    // One change causes two reports: the item now refers to the scene, which is an error, and
    // L1:B, still listed by the store, is left without an item, which is only an info. The scene
    // reference is reported first.
    Mono().m_vpItems[1]->m_oTarget.SetTargetName("scene:B"_qs);
    qCGameReport oReport;
    States().GameCheck(oReport);
    ASSERT_EQ(oReport.GetEntryCount(), 2u);
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Error);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Found scene references in scene:Mono");
    EXPECT_EQ(oReport.GetEntry(1).m_eLevel, qSGameReportLevel::Info);
    EXPECT_STREQ(oReport.GetEntry(1).m_sMessage.m_sz, "Save misses entry for L1:B of scene:Mono");
    EXPECT_TRUE(States().GetContainsSceneReference());
}

// Each form is read into a new qCStateSave that has no scene, so whatever is checked comes from
// the stored data alone and nothing has to resolve.
TEST_F(StateSave, TheStoredFormKeepsRecordsAndRefusesOtherClasses)
{
    ASSERT_TRUE(m_pMono->AddGo(*Go("L1:A")) && m_pMono->AddGo(*Go("L1:B")) && m_pMono->AddGo(*Go("L1:V")));
    m_pMulti->SetCurrentState(1, false);
    States().SynchroEntriesWithScene();
    States().SynchroValuesFromScene(""_qs);
    std::string const sText = qTestSaveText(States());
    for (bool bBinary : {false, true})
    {
        qCStateSave oRead;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(States()), oRead) : qTestLoadText(sText, oRead));
        ASSERT_EQ(oRead.m_vpMultiEntries.GetLength(), 1u);
        ASSERT_EQ(oRead.m_vpMonoEntries.GetLength(), 1u);
        EXPECT_EQ(oRead.m_vpMultiEntries[0]->m_uSavedState, 1u);
        // Parents are not stored, so loading has to set them again; they must point to the objects
        // just read, not to those that were written.
        EXPECT_EQ(oRead.m_vpMultiEntries[0]->m_pParent, &oRead);
        qCMonoStateSaveEntry const& roMono = *oRead.m_vpMonoEntries[0];
        EXPECT_EQ(roMono.m_pParent, &oRead);
        ASSERT_EQ(roMono.m_vpItems.GetLength(), 3u);
        EXPECT_EQ(roMono.m_vpItems[2]->m_pParent, &roMono);
        EXPECT_STREQ(roMono.m_vpItems[1]->m_oTarget.GetTargetName().m_sz, "L1:B");
        ASSERT_NE(roMono.m_vpItems[1]->m_pState, nullptr);
        EXPECT_EQ(static_cast<qCStateTestStateB*>(roMono.m_vpItems[1]->m_pState)->m_iValue, 2);
        // V's missing record must come back as null, with its item still in place.
        EXPECT_EQ(roMono.m_vpItems[2]->m_pState, nullptr);
    }
    // A record naming a class that is not a state is refused.
    std::string const sBad = qTestReplace(sText, "qCStateTestStateA[920911]", "qCMonoStateStoreGoEntry[112474346]");
    // Guards the check itself: if the saver wrote the class differently, the replacement would
    // change nothing and the text would load as a good save.
    ASSERT_NE(sBad, sText);
    qCStateSave oBad;
    EXPECT_FALSE(qTestLoadText(sBad, oBad));
    // A refused load must leave no half-read entries behind.
    EXPECT_EQ(oBad.m_vpMonoEntries.GetLength() + oBad.m_vpMultiEntries.GetLength(), 0u);
}

// A file this code did not write: each field a different value, so two
// fields swapped in a reader fail here.
TEST(StateSaveStoredForm, AHandWrittenSaveLoadsFieldByField)
{
    // Objects refer to each other by index. The root counts 2 multi entries, &0 and &1, then 1
    // mono entry, &2. That one counts 2 items, &3 and &4, of which the first has a NULL record and
    // the second points to &5. So Lever must read 7, Gate 3, Chest no record, and Torch a record
    // of -41.
    std::string const sFile = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=7
*Class0=qCStateSave[112052840](1.0)<[1941868]
*Class1=qISerializable[1941868](1.0)
*Class2=qCMultiStateSaveEntry[112055925](1.0)<[1941868]
*Class3=qCMonoStateSaveEntry[112484232](1.0)<[1941868]
*Class4=qCMonoStateSaveEntryItem[112486287](1.0)<[1941868]
*Class5=qCStateTestStateB[920912](1.0)<[112028224]
*Class6=qIGoState[112028224](1.0)<[1941868]
*Objects=6
*SingleObject0=C2
*SingleObject1=C2
*SingleObject2=C3
*SingleObject3=C4
*SingleObject4=C4
*SingleObject5=C5
SingleObject0=C2
{
i|=2
s|=scene:Lever
u|=7
}
SingleObject1=C2
{
i|=2
s|=scene:Gate
u|=3
}
SingleObject2=C3
{
i|=2
s|=scene:Keep
u|=2
=&3
=&4
}
SingleObject3=C4
{
i|=2
s|=L4:Chest
=NULL
}
SingleObject4=C4
{
i|=2
s|=L5:Torch
=&5
}
SingleObject5=C5
{
i|=-41
}
Object=C0
{
u|=2
=&0
=&1
u|=1
=&2
}
)";
    qCStateSave oRead;
    ASSERT_TRUE(qTestLoadText(sFile, oRead));
    ASSERT_EQ(oRead.m_vpMultiEntries.GetLength(), 2u);
    ASSERT_EQ(oRead.m_vpMonoEntries.GetLength(), 1u);
    EXPECT_STREQ(oRead.m_vpMultiEntries[0]->m_oStore.GetTargetName().m_sz, "scene:Lever");
    EXPECT_EQ(oRead.m_vpMultiEntries[0]->m_uSavedState, 7u);
    EXPECT_STREQ(oRead.m_vpMultiEntries[1]->m_oStore.GetTargetName().m_sz, "scene:Gate");
    EXPECT_EQ(oRead.m_vpMultiEntries[1]->m_uSavedState, 3u);
    qCMonoStateSaveEntry const& roMono = *oRead.m_vpMonoEntries[0];
    EXPECT_STREQ(roMono.m_oStore.GetTargetName().m_sz, "scene:Keep");
    ASSERT_EQ(roMono.m_vpItems.GetLength(), 2u);
    EXPECT_STREQ(roMono.m_vpItems[0]->m_oTarget.GetTargetName().m_sz, "L4:Chest");
    EXPECT_EQ(roMono.m_vpItems[0]->m_pState, nullptr);
    EXPECT_STREQ(roMono.m_vpItems[1]->m_oTarget.GetTargetName().m_sz, "L5:Torch");
    ASSERT_NE(roMono.m_vpItems[1]->m_pState, nullptr);
    // The class has to be confirmed before the cast on the next line, which is valid only for this
    // class.
    ASSERT_EQ(roMono.m_vpItems[1]->m_pState->GetClassId(), qCStateTestStateB::c_uClassId);
    EXPECT_EQ(static_cast<qCStateTestStateB const*>(roMono.m_vpItems[1]->m_pState)->m_iValue, -41);
}

// Sets two sources of values against each other: the snapshots that the multi-state apply holds
// per store index, and the records of the mono-state store. A is in both, B only in the mono store
// and C only in the snapshots, so each expected value shows where it came from.
TEST_F(StateSave, AReloadedSaveBringsBackEveryRecordedValue)
{
    ASSERT_TRUE(m_pMono->AddGo(*Go("L1:A")) && m_pMono->AddGo(*Go("L1:B")) && m_pMono->AddGo(*Go("L1:V")));
    // Must run before the snapshots are filled, since it is what lines up the apply's states with
    // those of the store; below, states 0 and 1 are used.
    m_pApply->SynchronizeStatesWithStore();
    qCTVector<qCGameObject*> vp;
    m_pApply->FillPointers(vp);
    Set({{"L1:A", 100}, {"L2:C", 400}});
    // Snapshot 0 takes A=100 and C=400, snapshot 1 takes A=111 and C=444. All four differ from the
    // values used later, so a restore from the wrong snapshot would show.
    m_pApply->m_vpStates[0]->Save(vp);
    Set({{"L1:A", 111}, {"L2:C", 444}});
    m_pApply->m_vpStates[1]->Save(vp);
    m_oScene.GameStart();

    for (char const* szFile : {"slot.ob", "slot.ot"})
    {
        // The save pairs index 1 with A=5, not with the 111 of snapshot 1, so the file and the
        // snapshot disagree about A on purpose.
        Set({{"L1:A", 5}, {"L1:B", 6}, {"L1:V", 7}});
        m_pMulti->SetCurrentState(1, false);
        qCGameSave oWrite;
        oWrite.SetScene(&m_oScene);
        if (std::string(szFile).ends_with(".ob"))
            ASSERT_TRUE(oWrite.WriteSaveGameToFile(qCTStr<char>(Path(szFile).c_str()), true));
        else
        {
            // The writer keeps binary; a text save goes through the text saver after the same refresh.
            oWrite.SynchroCurrentSaveFromScene();
            qCTextSaver oSaver;
            // The calls are chained so that a failed step stops the rest, and the file must be
            // closed before it is loaded below.
            ASSERT_TRUE(oSaver.Open(Path(szFile).c_str()) && oSaver.ProcessObjectAndPointers(oWrite, "Object") &&
                        oSaver.Close());
        }

        // Every object and the store index are moved off their saved values, and a new qCGameSave
        // does the loading, so nothing can pass by having simply stayed in memory.
        Set({{"L1:A", 50}, {"L1:B", 60}, {"L1:V", 70}, {"L2:C", 80}});
        m_pMulti->SetCurrentState(0, false);
        qCGameSave oLoad;
        oLoad.SetScene(&m_oScene);
        ASSERT_TRUE(oLoad.LoadGameSaveFromFile(qCTStr<char>(Path(szFile).c_str()))) << szFile;
        ASSERT_TRUE(oLoad.ApplyToScene()) << szFile;
        EXPECT_TRUE(m_oScene.IsStarted());
        EXPECT_EQ(m_pMulti->GetCurrentState(), 1u) << szFile;
        EXPECT_EQ(Go("L1:A")->m_iValue, 5) << szFile;           // the mono record wins over the snapshot
        EXPECT_EQ(Go("L1:B")->m_iValue, 6) << szFile;
        // C is not in the mono store, so only the snapshot can set it: 444 proves index 1 was
        // applied, where index 0 would have given 400.
        EXPECT_EQ(Go("L2:C")->m_iValue, 444) << szFile;         // the snapshot of the restored index
        // The apply must be attached to its store exactly once after the reload, in the second
        // round as well as the first.
        EXPECT_EQ(m_pMulti->GetApplies().GetLength(), 1u);
    }
}

// Saved files name each class with its id, version and parent, as in
// "qCStateSave[112052840](1.0)<[1941868]", so these values are part of the stored format and must
// not drift.
TEST(StateStoreRegistrations, ClassesLabelsVersionsAndMemberIds)
{
    struct qSCase
    {
        unsigned int m_uId, m_uParentId, m_uMinor;
        char const* m_szName;
        char const* m_szLabel;
        std::vector<unsigned int> m_vuMembers;
    } const aCases[] = {
        {112478780, 5488623, 1, "qCMonoStateStoreGo", "Mono state store", {153668500, 112474610}},
        {112474346, 1941868, 0, "qCMonoStateStoreGoEntry", "Mono state store entry", {112478568}},
        {112028715, 5488623, 0, "qCMultiStateStoreGo", "Multi State Store", {112063178, 112063179}},
        {112028825, 5488623, 0, "qCMultiStateApplyGo", "Multi State Apply", {}},
        {112031141, 1941868, 0, "qCStateApplyTarget", "Multi State Apply Target", {112031190}},
        {112029823, 1941868, 0, "qCStateApplyState", "State", {112030007}},
        {112052840, 1941868, 0, "qCStateSave", "Save state", {112060662, 112482929}},
        {112055925, 1941868, 0, "qCMultiStateSaveEntry", "Progress Entry", {}},
        {112484232, 1941868, 0, "qCMonoStateSaveEntry", "Store entry", {112487809}},
        {112486287, 1941868, 0, "qCMonoStateSaveEntryItem", "qCMonoStateSaveEntryItem", {}},
        {116064127, 8235, 0, "qCBasicTeleportCall", "Basic Teleport", {239195600, 239195601, 239195602}},
        {1490, 8235, 0, "qCSetMasterLevelGameCall", "Set master level", {1491}},
        {112119105, 8235, 0, "qCMultiStateCall", "Progress modify", {}},
    };
    for (qSCase const& r : aCases)
    {
        // The pointer is null both when the id is unknown and when it belongs to something other
        // than a qCMetaClass; either way the test stops at the next check.
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr) << r.m_szName;
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        EXPECT_STREQ(pClass->GetLabel().m_sz, r.m_szLabel) << r.m_szName;
        ASSERT_NE(pClass->GetSuperClass(), nullptr) << r.m_szName;
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), r.m_uParentId) << r.m_szName;
        // The major version is 1 for every row and only the minor one is listed, so
        // qCMonoStateStoreGo is expected at 1.1 and the others at 1.0.
        EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, r.m_uMinor)) << r.m_szName;
        // A row with an empty list checks no members.
        for (unsigned int uMember : r.m_vuMembers)
            EXPECT_NE(pClass->FindMember(uMember, false), nullptr) << r.m_szName << " " << uMember;
        // This parent id marks the three game object classes of the table, the only rows whose
        // category is checked.
        if (r.m_uParentId == 5488623)
        {
            EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*pClass).m_sLabel.m_sz, "Script & structure") << r.m_szName;
        }
    }
}

TEST_F(StateSave, NamesakeStoresInTwoLevelsShareOneEntry)
{
    // Each save refreshes the entries: a second store of the same name must not add one every time.
    qCGameLevel oMore;
    // Both names are already taken by the fixture's own stores, so the scene now holds two stores
    // of each kind under one name.
    StateTestAddOf<qCMultiStateStoreGo>(oMore, "Multi");
    StateTestAddOf<qCMonoStateStoreGo>(oMore, "Mono");
    m_oScene.AddLevel(oMore, true);
    // Entries are matched by name, so the count must stay at one however often this runs.
    for (int i = 0; i < 3; ++i)
        States().SynchroEntriesWithScene();
    ASSERT_EQ(States().m_vpMultiEntries.GetLength(), 1u);
    ASSERT_EQ(States().m_vpMonoEntries.GetLength(), 1u);
    EXPECT_EQ(ShortName(*States().m_vpMultiEntries[0]), "scene:Multi");
    // Only the entries were refreshed, not the values, so the mono entry has no items yet.
    EXPECT_EQ(ShortName(Mono()), "scene:Mono: 0/0 entries saved");
    m_oScene.RemoveLevel(oMore);
}
