// Multi state stores and apply objects on a running scene: registration and
// restarts, application order, snapshots, lifetimes and the stored form.
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Engine/qStateStore_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Runs multi state stores and apply objects on a small scene and reads the result from the
// targets' values and from a shared event log. The fixture builds one level with two targets, a
// store and an apply object; a test enters the scene, takes snapshots with Snap, starts the game
// and switches the store's index. Order matters: the level has to be in the scene before scene
// names can resolve, and snapshots have to exist before a load can change a value. The last test
// does without the scene and parses hand-written text.
qIMPLEMENT_CLASS(qCStateTestStateA);
qIMPLEMENT_CLASS(qCStateTestStateB);
qIMPLEMENT_CLASS(qCStateTestGo);

namespace
{
// The level is filled before it joins the scene, so a test can add or retarget objects first and
// then call Enter. Values and log entries are the two witnesses: the log shows the order of loads,
// the values show which snapshot won.
class MultiStateStore : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is global, so entries from an earlier test would otherwise show up in this one's
        // Loads.
        g_vsSceneTestLog.clear();
        m_pA = StateTestAdd(m_oLevel, "A", 1, 10);
        m_pB = StateTestAdd(m_oLevel, "B", 2, 20);
        m_pStore = StateTestAddOf<qCMultiStateStoreGo>(m_oLevel, "Store");
        m_pApply = AddApply("Apply", {m_pA, m_pB});
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: the game stops before the level leaves the scene. Both
        // steps are conditional, since some tests never start the game and others remove the level
        // themselves.
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        if (m_bInScene)
            m_oScene.RemoveLevel(m_oLevel);
        g_vsSceneTestLog.clear();
    }
    // The store is given by name, not by pointer, so a test can name one that does not exist.
    // Targets keep the order of a_vpTargets, and that order decides which snapshot slot belongs to
    // which object.
    qCMultiStateApplyGo* AddApply(char const* a_szName, std::vector<qCGameObject*> const& a_vpTargets,
                                  char const* a_szStore = "scene:Store")
    {
        qCMultiStateApplyGo* const p = StateTestAddOf<qCMultiStateApplyGo>(m_oLevel, a_szName);
        p->m_oStore.SetTargetName(qCTStr<char>(a_szStore));
        for (qCGameObject* pTarget : a_vpTargets)
            p->AddTarget(*pTarget);
        return p;
    }
    void Enter()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bInScene = true;
    }
    // Snapshots: state 0 holds the values given first, state 1 the second.
    void Snap(qCMultiStateApplyGo& a_ro, int a_iA0, int a_iB0, int a_iA1, int a_iB1)
    {
        // Creates the two states with one slot per target; without it there would be nothing to
        // save into.
        a_ro.SynchronizeStatesWithStore();
        if (a_ro.m_vpStates.GetLength() != 2)       // a store that does not resolve: nothing to fill
            return;
        qCTVector<qCGameObject*> vp;
        a_ro.FillPointers(vp);
        // Both live values are written even if a_ro targets just one of the objects; the value of
        // the other is simply not saved. Afterwards the objects still hold the second pair, so
        // Snap(x, 1, 2, 3, 4) leaves A at 3 and B at 4.
        m_pA->m_iValue = a_iA0, m_pB->m_iValue = a_iB0;
        a_ro.m_vpStates[0]->Save(vp);
        m_pA->m_iValue = a_iA1, m_pB->m_iValue = a_iB1;
        a_ro.m_vpStates[1]->Save(vp);
    }
    // Keeps the entries that start with "load ", cuts off those five characters and joins the
    // rest: "load A" and "load B" give "A,B". The whole log is cleared, other entries included, so
    // each call reports what happened since the one before.
    std::string Loads()
    {
        std::string s;
        for (std::string const& r : g_vsSceneTestLog)
            if (r.rfind("load ", 0) == 0)
                s += (s.empty() ? "" : ",") + r.substr(5);
        g_vsSceneTestLog.clear();
        return s;
    }

    qCSceneTestScene m_oScene;
    qCGameLevel m_oLevel;
    // Set by Enter; a test that removes the level itself has to reset it, or TearDown would remove
    // the level a second time.
    bool m_bInScene = false;
    qCStateTestGo* m_pA = nullptr;
    qCStateTestGo* m_pB = nullptr;
    qCMultiStateStoreGo* m_pStore = nullptr;
    qCMultiStateApplyGo* m_pApply = nullptr;
};
} // namespace

TEST_F(MultiStateStore, LabelsAndTheSceneList)
{
    struct qSCase
    {
        unsigned int m_uIndex;
        char const* m_szLabel;
    } const aCases[] = {{0, "Off"}, {1, "On"}, {2, "On"}, {0xFFFFFFFFu, "On"}};
    // Index 0 picks the first name and every other value the second, so 2 and 0xFFFFFFFF both read
    // "On" and no index is out of range.
    for (qSCase const& r : aCases)
        EXPECT_TRUE(m_pStore->GetStateLabel(r.m_uIndex).Equals(qCTStr<char>(r.m_szLabel))) << r.m_uIndex;
    m_pStore->m_sStateName1 = "Open"_qs;
    EXPECT_TRUE(m_pStore->GetStateLabel(7).Equals("Open"_qs));

    qCMultiStateStoreGo* const pSecond = StateTestAddOf<qCMultiStateStoreGo>(m_oLevel, "Second");
    Enter();
    ASSERT_EQ(m_oScene.GetMultiStores().GetLength(), 2u);
    EXPECT_EQ(m_oScene.GetMultiStores().GetFirst(), pSecond);       // later registered in front
    m_oScene.RemoveLevel(m_oLevel);
    m_bInScene = false;
    EXPECT_EQ(m_oScene.GetMultiStores().GetLength(), 0u);
}

TEST_F(MultiStateStore, StartAppliesTheCurrentIndexAndRestartsRegisterOnce)
{
    Enter();
    Snap(*m_pApply, 1, 2, 3, 4);
    // With false the index changes but no snapshot is loaded, hence the empty log; GameStart picks
    // the index up later.
    m_pStore->SetCurrentState(1, false);            // the index only
    EXPECT_EQ(m_pStore->GetCurrentState(), 1u);
    EXPECT_EQ(Loads(), "");
    m_oScene.GameStart();
    // Snap already left A at 3 and B at 4, so it is the log that shows the load took place.
    EXPECT_EQ(Loads(), "A,B");
    EXPECT_EQ(m_pA->m_iValue, 3);
    EXPECT_EQ(m_pB->m_iValue, 4);
    EXPECT_EQ(m_pApply->GetRegisteredStore(), m_pStore);
    m_oScene.GameStop();
    m_oScene.GameStart();
    m_oScene.GameStop();
    m_oScene.GameStart();
    // Three starts in total, yet one list entry: a stop leaves the apply object registered, and a
    // later start must not link it again.
    EXPECT_EQ(m_pStore->GetApplies().GetLength(), 1u);

    m_pStore->SetCurrentState(0, true);
    EXPECT_EQ(m_pA->m_iValue, 1);
    EXPECT_EQ(m_pB->m_iValue, 2);
    m_pStore->LoadState(1);                         // loads, keeps the index
    EXPECT_EQ(m_pA->m_iValue, 3);
    EXPECT_EQ(m_pStore->GetCurrentState(), 0u);
    // Drops the entries of the two loads above, so the next check sees the out-of-range call
    // alone.
    Loads();
    m_pApply->LoadStateByIndex(2);                  // beyond the two states
    EXPECT_EQ(Loads(), "");
}

TEST_F(MultiStateStore, LaterApplyObjectsComeFirstAndMissingPiecesAreSkipped)
{
    qCMultiStateApplyGo* const pLater = AddApply("Later", {m_pB});
    qCMultiStateApplyGo* const pEmpty = AddApply("Empty", {m_pA}, "");
    qCMultiStateApplyGo* const pNowhere = AddApply("Nowhere", {m_pA}, "scene:Missing");
    qCMultiStateApplyGo* const pGap = AddApply("Gap", {m_pA}, "scene:Store");
    // Gap keeps a first slot whose target cannot be found and gets B as its second. B must still
    // receive the value of slot 1, not that of slot 0.
    pGap->m_vpTargets[0]->m_oTarget.SetTargetName("scene:Gone"_qs);
    pGap->AddTarget(*m_pB);
    Enter();
    Snap(*m_pApply, 1, 2, 3, 4);
    Snap(*pLater, 0, 5, 0, 6);
    Snap(*pEmpty, 9, 9, 9, 9);
    Snap(*pNowhere, 9, 9, 9, 9);
    Snap(*pGap, 0, 7, 0, 8);
    EXPECT_EQ(pEmpty->m_vpStates.GetLength(), 0u);          // no store: no snapshot either
    m_oScene.GameStart();
    EXPECT_EQ(pEmpty->GetRegisteredStore(), nullptr);
    EXPECT_EQ(pNowhere->GetRegisteredStore(), nullptr);
    // Apply, Later and Gap found the store; Empty and Nowhere did not.
    EXPECT_EQ(m_pStore->GetApplies().GetLength(), 3u);
    Loads();
    m_pStore->SetCurrentState(1, true);
    // Gap, Later, Apply: newest first; the missing target of Gap is skipped.
    EXPECT_EQ(Loads(), "B,B,A,B");
    EXPECT_EQ(m_pA->m_iValue, 3);
    // B is written three times, to 8 by Gap, 6 by Later and 4 by Apply. The oldest apply object is
    // applied last, so its value stays.
    EXPECT_EQ(m_pB->m_iValue, 4);
}

TEST_F(MultiStateStore, SynchronizingKeepsOnlyMatchingRecords)
{
    // Together with A and B this makes four targets: two with a record, one of kind 0 that has
    // none, and one whose name leads nowhere.
    qCStateTestGo* const pVoid = StateTestAdd(m_oLevel, "Void", 0, 0);
    m_pApply->AddTarget(*pVoid);
    m_pApply->AddTarget(*m_pA).m_oTarget.SetTargetName("scene:Gone"_qs);
    Enter();
    for (int i = 0; i < 3; ++i)                     // more states than two are trimmed
        m_pApply->m_vpStates.AddParam(qCTRegisterClass<qCStateApplyState>::ms_pMetaClass->CreateObjectPtrT<qCStateApplyState>());
    m_pApply->SynchronizeStatesWithStore();
    ASSERT_EQ(m_pApply->m_vpStates.GetLength(), 2u);
    // Remembered to prove that a matching record survives the second call as the same object,
    // along with the values saved in it.
    qIGoState* const pKeptA = m_pApply->m_vpStates[0]->m_oState.m_vpGoStates[0];
    m_pB->m_iKind = 1;                              // B's record class changes
    m_pApply->SynchronizeStatesWithStore();
    for (qCStateApplyState* pState : {m_pApply->m_vpStates[0], m_pApply->m_vpStates[1]})
    {
        qCTVector<qIGoState*> const& rv = pState->m_oState.m_vpGoStates;
        ASSERT_EQ(rv.GetLength(), 4u);
        EXPECT_EQ(rv[0]->GetClassId(), qCStateTestStateA::c_uClassId);
        EXPECT_EQ(rv[1]->GetClassId(), qCStateTestStateA::c_uClassId);
        // An object without a record and a missing one both keep an empty slot, so the slots after
        // them stay in step with the targets.
        EXPECT_EQ(rv[2], nullptr);                  // void
        EXPECT_EQ(rv[3], nullptr);                  // missing
    }
    EXPECT_EQ(m_pApply->m_vpStates[0]->m_oState.m_vpGoStates[0], pKeptA);
}

TEST_F(MultiStateStore, EitherSideMayGoFirstWithoutDanglingLinks)
{
    qCMultiStateApplyGo* const pOther = AddApply("Other", {m_pA});
    Enter();
    m_oScene.GameStart();
    ASSERT_EQ(m_pStore->GetApplies().GetLength(), 2u);
    // An apply object destroyed while registered leaves the list.
    m_oLevel.RemoveGameObject(*pOther);
    // The object is taken out of the level first, so the level no longer lists it when it is
    // destroyed. The destructor then has to unlink it from the store.
    qISerializer::_DestroyObject(pOther);
    ASSERT_EQ(m_pStore->GetApplies().GetLength(), 1u);
    EXPECT_EQ(m_pStore->GetApplies().GetFirst(), m_pApply);
    // A store destroyed first lets its apply objects go.
    m_oScene.GameStop();
    m_oScene.RemoveLevel(m_oLevel);
    m_bInScene = false;
    // These two stand outside any level, so the store can be deleted while the apply object lives
    // on.
    qCMultiStateApplyGo oApply;
    qCMultiStateStoreGo* const pStore = new qCMultiStateStoreGo();
    pStore->Register(oApply);
    // Set by hand because RegisterStore is not called here; the link then exists on both sides, as
    // it would in a running game.
    oApply.m_pRegisteredStore = pStore;
    delete pStore;
    EXPECT_EQ(oApply.GetRegisteredStore(), nullptr);
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    EXPECT_FALSE((oApply.qCTNodeListNode<qCMultiStateApplyGo, 0>::IsLinked()));
    oApply.UnregisterStore();                       // nothing left to write to
}

TEST_F(MultiStateStore, TheStoredFormReadsBackAndUnevenSnapshotsStayInBounds)
{
    Enter();
    Snap(*m_pApply, 1, 2, 3, 4);
    m_pStore->m_sStateName0 = "Closed"_qs;
    for (bool bBinary : {false, true})
    {
        qCMultiStateStoreGo oStore;
        qCMultiStateApplyGo oApply;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(*m_pStore), oStore)
                            : qTestLoadText(qTestSaveText(*m_pStore), oStore));
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(*m_pApply), oApply)
                            : qTestLoadText(qTestSaveText(*m_pApply), oApply));
        EXPECT_STREQ(oStore.m_sStateName0.m_sz, "Closed");
        EXPECT_STREQ(oStore.m_sStateName1.m_sz, "On");
        EXPECT_STREQ(oApply.m_oStore.GetTargetName().m_sz, "scene:Store");
        ASSERT_EQ(oApply.m_vpTargets.GetLength(), 2u);
        ASSERT_EQ(oApply.m_vpStates.GetLength(), 2u);
        // Owner pointers are not stored, so loading has to set them again for each target and
        // state.
        EXPECT_EQ(oApply.m_vpTargets[1]->m_pOwner, &oApply);
        EXPECT_EQ(oApply.m_vpStates[1]->m_pOwner, &oApply);
        EXPECT_STREQ(oApply.m_vpTargets[1]->m_oTarget.GetTargetName().m_sz, "scene:B");
        // The cast relies on B being of kind 2, whose record class is qCStateTestStateB; 4 is B's
        // value in the second snapshot.
        EXPECT_EQ(static_cast<qCStateTestStateB*>(oApply.m_vpStates[1]->m_oState.m_vpGoStates[1])->m_iValue, 4);
    }
    // Fewer slots than targets, or more: loads and saves touch the pairs that exist.
    qCStateTestGo* const pC = StateTestAdd(m_oLevel, "C", 1, 30);
    // The level is already in the scene, so the late object has to be added to the scene
    // separately.
    m_oScene.AddGameObject(*pC);
    m_pApply->AddTarget(*pC);
    m_pApply->LoadStateByIndex(1);
    // Three targets now face two slots. C has no slot, so it keeps its starting value of 30.
    EXPECT_EQ(pC->m_iValue, 30);
    qCTVector<qCGameObject*> vp;
    m_pApply->FillPointers(vp);
    m_pApply->m_vpStates[0]->Save(vp);
    // The opposite case: one pointer against two slots. The load must stop after the first pair,
    // and the slot count must stay at 2.
    vp.SetLength(1, false);
    m_pApply->m_vpStates[0]->Load(vp);
    EXPECT_EQ(m_pApply->m_vpStates[0]->m_oState.m_vpGoStates.GetLength(), 2u);
}

// Files this code did not write: each field a different value, so two fields
// swapped in a reader fail here.
TEST(MultiStateStoreStoredForm, HandWrittenFilesLoadFieldByField)
{
    qCMultiStateStoreGo oStore;
    ASSERT_TRUE(qTestLoadText(StateTestGoFile("qCMultiStateStoreGo[112028715](1.0)", {}, "*Objects=0\n", "Door",
                                              "s|=Shut\ns|=Wide\n"),
                              oStore));
    EXPECT_STREQ(oStore.GetGoName().m_sz, "Door");
    EXPECT_STREQ(oStore.m_sStateName0.m_sz, "Shut");
    EXPECT_STREQ(oStore.m_sStateName1.m_sz, "Wide");

    // Three targets and one state of two records: the two vectors differ in length.
    std::string const sObjects =
        "*Objects=6\n*SingleObject0=C8\n*SingleObject1=C8\n*SingleObject2=C8\n*SingleObject3=C9\n"
        "*SingleObject4=C11\n*SingleObject5=C13\n"
        "SingleObject0=C8\n{\ni|=2\ns|=scene:Red\n}\nSingleObject1=C8\n{\ni|=2\ns|=scene:Green\n}\n"
        "SingleObject2=C8\n{\ni|=2\ns|=scene:Blue\n}\n"
        "SingleObject3=C9\n{\nState=C10\n{\nu|=3\n=&4\n=NULL\n=&5\n}\n}\n"
        "SingleObject4=C11\n{\ni|=17\n}\nSingleObject5=C13\n{\ni|=-5\n}\n";
    qCMultiStateApplyGo oApply;
    // The six extra classes take the numbers C8 to C13 that the objects above refer to, so their
    // order matters. The body holds the store's name, three targets (&0 to &2) and one state (&3),
    // whose buffer points on to objects 4 and 5.
    ASSERT_TRUE(qTestLoadText(StateTestGoFile("qCMultiStateApplyGo[112028825](1.0)",
                                              {"qCStateApplyTarget[112031141](1.0)<[1941868]",
                                               "qCStateApplyState[112029823](1.0)<[1941868]",
                                               "qCGoStateBuffer[112028913](1.0)<[1941868]",
                                               "qCStateTestStateA[920911](1.0)<[112028224]",
                                               "qIGoState[112028224](1.0)<[1941868]",
                                               "qCStateTestStateB[920912](1.0)<[112028224]"},
                                              sObjects, "Lights", "i|=2\ns|=scene:Door\nu|=3\n=&0\n=&1\n=&2\nu|=1\n=&3\n"),
                              oApply));
    EXPECT_STREQ(oApply.GetGoName().m_sz, "Lights");
    EXPECT_STREQ(oApply.m_oStore.GetTargetName().m_sz, "scene:Door");
    ASSERT_EQ(oApply.m_vpTargets.GetLength(), 3u);
    EXPECT_STREQ(oApply.m_vpTargets[0]->m_oTarget.GetTargetName().m_sz, "scene:Red");
    EXPECT_STREQ(oApply.m_vpTargets[1]->m_oTarget.GetTargetName().m_sz, "scene:Green");
    EXPECT_STREQ(oApply.m_vpTargets[2]->m_oTarget.GetTargetName().m_sz, "scene:Blue");
    // Loading keeps the stored count; it does not bring the states up to two.
    ASSERT_EQ(oApply.m_vpStates.GetLength(), 1u);
    qCTVector<qIGoState*> const& rvStates = oApply.m_vpStates[0]->m_oState.m_vpGoStates;
    ASSERT_EQ(rvStates.GetLength(), 3u);
    ASSERT_NE(rvStates[0], nullptr);
    ASSERT_EQ(rvStates[0]->GetClassId(), qCStateTestStateA::c_uClassId);
    EXPECT_EQ(static_cast<qCStateTestStateA const*>(rvStates[0])->m_iValue, 17);
    // The stored NULL keeps its place, so the record with -5 still belongs to the third target,
    // Blue.
    EXPECT_EQ(rvStates[1], nullptr);
    ASSERT_NE(rvStates[2], nullptr);
    ASSERT_EQ(rvStates[2]->GetClassId(), qCStateTestStateB::c_uClassId);
    EXPECT_EQ(static_cast<qCStateTestStateB const*>(rvStates[2])->m_iValue, -5);
}
