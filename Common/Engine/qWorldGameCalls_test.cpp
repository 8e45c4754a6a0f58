// The teleport, master-level and progress calls, run from a sender's signal
// on a streamed scene.
#include "Common/Engine/qStateStore_testutil.h"
#include "Common/Engine/qWorldGameCalls.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// A placed object with a signal; its transform changes are logged.
class qCWorldCallTestGo : public qCSceneTestGo
{
    qDECLARE_CLASS(qCWorldCallTestGo, qCSceneTestGo, 920914)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // The signal gets this object as its owner, which is what GameCheck() falls back on when it is
    // given no atom.
    qCWorldCallTestGo() : m_oSignal(*this) {}
    // The signal follows the object's life cycle, as a logic object's does.
    void OnGameRegister() override
    {
        // The base registers first, then the signal is handed the scene. OnGameUnregister() runs
        // the other way round, so the signal leaves while its object is still registered.
        qCSceneTestGo::OnGameRegister();
        m_oSignal.OnGameRegister(*GetScene());
    }
    void OnPostGameRegister() override
    {
        qCSceneTestGo::OnPostGameRegister();
        // This link lets the scene's post-registration reach the calls in the signal, where the
        // teleport forgets its resolved ends.
        m_oSignal.OnPostGameRegister();
    }
    void OnGameUnregister() override
    {
        m_oSignal.OnGameUnregister();
        qCSceneTestGo::OnGameUnregister();
    }
    // Stores the value without logging, as SetRot() does. Log entries come from
    // CurTransformChanged() alone, so m_vuBits shows which kinds of change were announced and in
    // what order.
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }
    void CurTransformChanged(unsigned int a_uBits) override { m_vuBits.push_back(a_uBits); }
    template <class T>
    T& Add()
    {
        // The object is created from T's own metaclass, so the downcast fits. The call belongs to
        // the signal; the returned reference is not to be used after m_oSignal.Clear().
        return *static_cast<T*>(m_oSignal.CreateCall(*qCTRegisterClass<T>::ms_pMetaClass));
    }
    // Runs one call directly with this object as the sender, without firing the signal. The
    // temporary info lives until _Call() returns.
    void Run(qIGameCall& a_roCall) { a_roCall._Call(qCGameCallSignalInfo(*this)); }

    qCGameCallSignal m_oSignal;
    qCQuaternion m_qRot = qCQuaternion::Identity;
    std::vector<unsigned int> m_vuBits;
};
qIMPLEMENT_CLASS(qCWorldCallTestGo);

namespace
{
class WorldGameCalls : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is a global shared with other tests, so it is emptied before and after each one.
        g_vsSceneTestLog.clear();
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("L1"), nullptr, true));
        m_pSender = StateTestAddOf<qCWorldCallTestGo>(m_oLocal, "Sender");
        m_pDoor = StateTestAddOf<qCWorldCallTestGo>(m_oLocal, "Door");
        m_pExit = StateTestAddOf<qCWorldCallTestGo>(m_oLocal, "Exit");
        m_pExit->m_vPos = qCVec3(1.0f, 2.0f, 3.0f);
        // Sine and cosine of 45 degrees, a quarter turn about Y. The identity has 0 in m_fY, so a
        // non-zero m_fY on the door shows that it took this rotation.
        m_pExit->m_qRot = qCQuaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        // The three objects are placed first, so they enter the scene together with their level.
        m_oScene.AddLevel(m_oLocal, true);
    }
    void TearDown() override
    {
        // m_oLocal is declared after m_oScene and is therefore destroyed before it. Removing it
        // here keeps the scene from holding a level that is gone.
        m_oScene.RemoveLevel(m_oLocal);
        m_oScene.GrabStreamer().RemoveAllMasterLevels();
        g_vsSceneTestLog.clear();
    }
    static std::string Short(qISerializable const& a_ro)
    {
        qCTString<char> s;
        a_ro.BuildShortName(s);
        // The character pointer may be null, and a std::string must not be built from null.
        return s.m_sz ? s.m_sz : "";
    }

    // Declared before the scene, so it is built earlier and outlives it.
    qCSceneTestArchive m_oArchive{{{"L1", "L1", {"Lever"}, {}, {}}}};
    qCSceneTestScene m_oScene;
    qCGameLevel m_oLocal;
    qCWorldCallTestGo* m_pSender = nullptr;
    qCWorldCallTestGo* m_pDoor = nullptr;
    qCWorldCallTestGo* m_pExit = nullptr;
};
} // namespace

TEST_F(WorldGameCalls, TheTeleportMovesOntoAResolvedDestination)
{
    struct qSCase
    {
        char const* m_szObject;
        char const* m_szDestination;
        bool m_bRotation;
        bool m_bMoved;
        bool m_bTurned;
    } const aCases[] = {
        {"scene:Door", "scene:Exit", true, true, true},
        {"scene:Door", "scene:Exit", false, true, false},
        {"scene:Door", "scene:Nowhere", true, false, false},
        {"scene:Nobody", "scene:Exit", true, false, false},
        {"", "scene:Exit", true, false, false},
    };
    for (qSCase const& r : aCases)
    {
        // The same door serves all cases. Without this reset, a move from the first case would
        // pass for one in the cases that expect none.
        m_pDoor->m_vPos = qCVec3::Null;
        m_pDoor->m_qRot = qCQuaternion::Identity;
        m_pDoor->m_vuBits.clear();
        qCBasicTeleportCall& roCall = m_pSender->Add<qCBasicTeleportCall>();
        roCall.m_pObject.SetTargetName(qCTStr<char>(r.m_szObject));
        roCall.m_pDestination.SetTargetName(qCTStr<char>(r.m_szDestination));
        roCall.m_bApplyRotation = r.m_bRotation;
        m_pSender->Run(roCall);
        EXPECT_EQ(m_pDoor->m_vPos == m_pExit->m_vPos, r.m_bMoved) << r.m_szObject << " " << r.m_szDestination;
        EXPECT_EQ(m_pDoor->m_qRot.m_fY != 0.0f, r.m_bTurned) << r.m_szObject << " " << r.m_szDestination;
        // The first case expects position then rotation, the second position alone, the other
        // three an empty list. Comparing whole vectors also checks the order and that nothing is
        // announced twice.
        std::vector<unsigned int> vExpected;
        if (r.m_bMoved)
            vExpected.push_back(qSGameTransformBits::Position);
        if (r.m_bTurned)
            vExpected.push_back(qSGameTransformBits::Rotation);
        EXPECT_EQ(m_pDoor->m_vuBits, vExpected);
        // Drops this case's call, so the next case adds its own to an empty signal.
        m_pSender->m_oSignal.Clear();
    }
}

// The ends a run resolved may be destroyed with their level; the scene's
// post-registration after that makes the next run look them up again.
TEST_F(WorldGameCalls, TheTeleportLooksItsEndsUpAgainAfterTheSceneChanges)
{
    // Neither end exists yet when the call is made; only the names are set.
    qCBasicTeleportCall& roCall = m_pSender->Add<qCBasicTeleportCall>();
    roCall.m_pObject.SetTargetName("scene:Moved"_qs);
    roCall.m_pDestination.SetTargetName("scene:Spot"_qs);
    qCVec3 const vSpot(4.0f, 5.0f, 6.0f);
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        qCGameLevel* const pMore = new qCGameLevel();
        qCWorldCallTestGo* const pMoved = StateTestAddOf<qCWorldCallTestGo>(*pMore, "Moved");
        // The spot lies at (4, 5, 6) in the first round and at (8, 10, 12) in the second, so a
        // position left over from the first round cannot pass in the second.
        StateTestAddOf<qCWorldCallTestGo>(*pMore, "Spot")->m_vPos = vSpot * float(iRound + 1);
        m_oScene.AddLevel(*pMore, true);
        m_pSender->Run(roCall);
        EXPECT_EQ(pMoved->m_vPos, vSpot * float(iRound + 1)) << iRound;
        m_oScene.RemoveLevel(*pMore);
        delete pMore;
        // The sender sits in m_oLocal, which stays in the scene when pMore leaves, so removing
        // pMore does not unregister the sender. This pass makes its call drop the ends before the
        // next run; pointers kept from the last run would lead to deleted objects.
        m_oScene._PostRegisterAllGo();
        m_pSender->Run(roCall);                     // both ends gone: nothing to move
        EXPECT_FALSE(roCall.m_pObject.IsResolved());
    }
    m_pSender->m_oSignal.Clear();
}

TEST_F(WorldGameCalls, TheTeleportNamesItsEndsAndChecksOnlyBeforeStart)
{
    qCBasicTeleportCall& roCall = m_pSender->Add<qCBasicTeleportCall>();
    roCall.m_pObject.SetTargetName("Door"_qs);
    roCall.m_pDestination.SetTargetName("Exit"_qs);
    EXPECT_EQ(Short(roCall), "Teleport Door to Exit");
    // An empty object and a destination that is not found set off one warning each, hence the two
    // entries expected before start.
    roCall.m_pObject.SetTargetName(""_qs);
    roCall.m_pDestination.SetTargetName("level:Nowhere"_qs);
    for (qSGameCheck::EType eType : {qSGameCheck::PreStart, qSGameCheck::PostStart, qSGameCheck::SaveGame})
    {
        qCGameReport oReport;
        roCall.GameCheck(eType, oReport, nullptr);
        EXPECT_EQ(oReport.GetEntryCount(), eType == qSGameCheck::PreStart ? 2u : 0u) << eType;
        // EXPECT_EQ does not end the test on failure, so the count is tested again before entries
        // 0 and 1 are read.
        if (eType == qSGameCheck::PreStart && oReport.GetEntryCount() == 2u)
        {
            EXPECT_NE(std::string(oReport.GetEntry(0).m_sMessage.m_sz).find("Teleport Call object ptr"), std::string::npos);
            EXPECT_NE(std::string(oReport.GetEntry(1).m_sMessage.m_sz).find("Teleport Call dest ptr"), std::string::npos);
            EXPECT_EQ(oReport.GetEntry(0).m_pAtom, m_pSender);     // the signal's owner stands in
        }
    }
}

TEST_F(WorldGameCalls, TheMasterLevelCallAsksForTheSendersLevelWhenEmpty)
{
    qCGameLevel* const pL1 = m_oScene.GrabStreamer().FindLevelFromShortName("L1"_qs);
    ASSERT_NE(pL1, nullptr);
    // The sender has to stand in L1 itself, as an empty reference takes the level from the sender.
    // L1 is already in the scene, so the object is added to the scene separately.
    qCWorldCallTestGo* const pLever = StateTestAddOf<qCWorldCallTestGo>(*pL1, "LeverSender");
    m_oScene.AddGameObject(*pLever);
    qCSetMasterLevelGameCall& roCall = pLever->Add<qCSetMasterLevelGameCall>();
    EXPECT_EQ(Short(roCall), "This level");
    pLever->Run(roCall);
    // The change is asynchronous, so the test looks at the pending request and not at a finished
    // switch.
    EXPECT_EQ(m_oScene.GetPendingMasterLevel(), SceneTestRef("L1"));

    // A sender outside any level asks for nothing.
    m_oScene.m_oPendingMasterLevel = qCResourceRef();
    qCWorldCallTestGo oLoose;
    // The scene is set by hand so that the missing level, not a missing scene, is what ends the
    // call.
    oLoose.SetScene(&m_oScene);
    qCSetMasterLevelGameCall& roLoose = oLoose.Add<qCSetMasterLevelGameCall>();
    oLoose.Run(roLoose);
    EXPECT_TRUE(m_oScene.GetPendingMasterLevel().IsEmpty());

    roCall.SetLevelRef(qCTResourceRef<qCGameStream>("Levels"_qs, "L2.level.ot"_qs));
    EXPECT_EQ(Short(roCall), "L2.level.ot");
    // The sender still stands in L1, so a request for L2 shows that the set reference takes
    // precedence.
    pLever->Run(roCall);
    EXPECT_EQ(m_oScene.GetPendingMasterLevel(), SceneTestRef("L2"));
    qCSetMasterLevelGameCall oRead;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(roCall), oRead));
    EXPECT_EQ(oRead.m_oLevelRef, roCall.m_oLevelRef);
    m_oScene.m_oPendingMasterLevel = qCResourceRef();
}

TEST_F(WorldGameCalls, TheProgressCallSetsAStoreThatResolvesNow)
{
    qCGameLevel oMore;
    qCStateTestGo* const pTarget = StateTestAdd(oMore, "Target", 1, 0);
    qCMultiStateStoreGo* const pStore = StateTestAddOf<qCMultiStateStoreGo>(oMore, "Store");
    std::vector<qCMultiStateApplyGo*> vpApplies;
    for (char const* sz : {"First", "Second"})
    {
        // Two apply objects share one store and one target, so the target's final value tells
        // which of them loaded last.
        qCMultiStateApplyGo* const p = StateTestAddOf<qCMultiStateApplyGo>(oMore, sz);
        p->m_oStore.SetTargetName("scene:Store"_qs);
        p->AddTarget(*pTarget);
        vpApplies.push_back(p);
    }
    m_oScene.AddLevel(oMore, true);
    for (qCMultiStateApplyGo* p : vpApplies)
    {
        // The states must be brought in line with the store first, or there might be no
        // m_vpStates[1] to save into.
        p->SynchronizeStatesWithStore();
        qCTVector<qCGameObject*> vp;
        p->FillPointers(vp);
        // Save() records the target's present value, so it is set just before: state 1 of "First"
        // holds 11, state 1 of "Second" holds 22.
        pTarget->m_iValue = p == vpApplies[0] ? 11 : 22;
        p->m_vpStates[1]->Save(vp);
    }
    m_oScene.GameStart();
    // Drops what setup and game start logged, so that the checks below see only what the runs
    // cause.
    g_vsSceneTestLog.clear();

    qCMultiStateCall& roCall = m_pSender->Add<qCMultiStateCall>();
    // A name that finds nothing: the run changes no store and leaves the pointer unresolved.
    roCall.m_oStore.SetTargetName("scene:Nothing"_qs);
    roCall.m_uStateIndex = 1;
    m_pSender->Run(roCall);
    EXPECT_FALSE(roCall.m_oStore.IsResolved());
    roCall.m_oStore.SetTargetName("scene:Store"_qs);
    m_pSender->Run(roCall);
    // Apply-now is still off here: the index moves to 1, but no state is loaded and the log stays
    // empty.
    EXPECT_EQ(pStore->GetCurrentState(), 1u);
    EXPECT_FALSE(roCall.m_oStore.IsResolved());                 // tested, never kept
    EXPECT_TRUE(g_vsSceneTestLog.empty());
    // The store is already at index 1; with the flag set, the same index still makes both apply
    // objects load.
    roCall.m_bApplyNow = true;
    m_pSender->Run(roCall);
    // Both apply objects load, the later registered first: the first one's value stays.
    EXPECT_EQ(g_vsSceneTestLog, (std::vector<std::string>{"load Target", "load Target"}));
    // "Second" loads 22 and "First" then overwrites it with 11.
    EXPECT_EQ(pTarget->m_iValue, 11);

    qCMultiStateCall oRead;
    // The binary form is read into a fresh call whose defaults are 0 and false, so index 1 and the
    // set flag must come from the data. The store travels by name.
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(roCall), oRead));
    EXPECT_EQ(oRead.m_uStateIndex, 1u);
    EXPECT_TRUE(oRead.m_bApplyNow);
    EXPECT_STREQ(oRead.m_oStore.GetTargetName().m_sz, "scene:Store");
    m_oScene.GameStop();
    // oMore is a local and dies at the end of this test, so it has to leave the scene before that.
    m_oScene.RemoveLevel(oMore);
}

// Written by hand, a different value in each field: the call part (enable,
// delay), then the teleport's object, destination and rotation flag, and the
// progress call's store, state index and apply-now flag.
TEST(qCBasicTeleportCall, HandWrittenFilesFillEachField)
{
    // Puts a class's own fields behind a common head: the table lists the class and its three
    // bases, each pointing to its parent by id, and the body opens with enable 0 and delay 1.5.
    // Fields carry no names here, so their order alone decides where a value lands.
    auto const File = [](char const* a_szClass, std::string const& a_sBody)
    {
        return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n*Class0=") + a_szClass
            + "<[8235]\n*Class1=qIGameCall[8235](1.1)<[8230]\n*Class2=qISerializableCall0[8230](1.1)<[1941868]\n"
              "*Class3=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\nb|=0\nf|=1.5\n"
            + a_sBody + "}\n";
    };
    qCBasicTeleportCall oTeleport;
    // Each pointer takes two entries, a number and the target name. The two names differ, so a
    // swap of object and destination would be noticed.
    ASSERT_TRUE(qTestLoadText(File("qCBasicTeleportCall[116064127](1.0)", "i|=2\ns|=scene:Door\ni|=2\ns|=level:Exit\nb|=0\n"),
                              oTeleport));
    EXPECT_FALSE(oTeleport.m_bEnable);
    EXPECT_EQ(oTeleport.m_fDelay, 1.5f);
    EXPECT_STREQ(oTeleport.m_pObject.GetTargetName().m_sz, "scene:Door");
    EXPECT_STREQ(oTeleport.m_pDestination.GetTargetName().m_sz, "level:Exit");
    // The flag starts as true, so false can only come from the file.
    EXPECT_FALSE(oTeleport.m_bApplyRotation);

    qCMultiStateCall oProgress;
    ASSERT_TRUE(qTestLoadText(File("qCMultiStateCall[112119105](1.0)", "i|=2\ns|=scene:Store\nu|=3\nb|=1\n"), oProgress));
    EXPECT_FALSE(oProgress.m_bEnable);
    EXPECT_EQ(oProgress.m_fDelay, 1.5f);
    EXPECT_STREQ(oProgress.m_oStore.GetTargetName().m_sz, "scene:Store");
    // Index 3 and the set flag both differ from the defaults 0 and false, so a field that was
    // skipped would show.
    EXPECT_EQ(oProgress.m_uStateIndex, 3u);
    EXPECT_TRUE(oProgress.m_bApplyNow);
}
