// Entity spawners and sectors as a level uses them: spawning by sector,
// script methods reached through their ids, destroyed calls, the starting
// state and saved states, validation texts and debug drawing.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qGameReport.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntitySpawnerTest
{
using tLog = std::vector<std::string>;

// A persistent data with a field of its own, to see which fields a state carries.
class qCSpawnerTestData : public qCEntityCpntPersistentData
{
    // The id given here must differ from every other registered class's: the three helper classes
    // in this file take 920990 to 920992. The macro works together with the matching
    // qIMPLEMENT_CLASS below.
    qDECLARE_CLASS(qCSpawnerTestData, qCEntityCpntPersistentData, 920990)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    // Reads and writes take the same path, so the order here is the stored format: base fields
    // first, then m_iExtra. The && stops at a failed base part and leaves m_iExtra as it was.
    bool Serialize(qISerializer& a_ro) override { return qCEntityCpntPersistentData::Serialize(a_ro) && a_ro.Serialize(m_iExtra, ""); }
    int m_iExtra = 0;
};

class qCSpawnerTestOtherState : public qIGoState
{
    // Shares nothing with the spawner's state but the qIGoState base, so handing it to LoadGoState
    // reaches the branch that turns away a foreign class.
    qDECLARE_CLASS(qCSpawnerTestOtherState, qIGoState, 920992)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

// A recorder whose persistent data is the test data above, starting at 5.
class qCSpawnerTestSettings : public qCEntityTestRecorderSettings
{
    qDECLARE_CLASS(qCSpawnerTestSettings, qCEntityTestRecorderSettings, 920991)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    // Called when the spawner builds its data from the settings; the spawner then owns the result.
    // The value 5 differs from the member's default 0 and from the 9 and 1 written later on, so
    // reading 5 proves that the datum was newly made from the settings.
    qCEntityCpntPersistentData* NewPersistentData() const override
    {
        qCSpawnerTestData* const p = qCTRegisterClass<qCSpawnerTestData>::MetaClass()->CreateObjectPtrT<qCSpawnerTestData>();
        p->m_iExtra = 5;
        return p;
    }
};
} // namespace qEntitySpawnerTest

// The namespace is closed before these lines and opened again after them, so the macros expand at
// global scope and take qualified names.
qIMPLEMENT_CLASS(qEntitySpawnerTest::qCSpawnerTestData);
qIMPLEMENT_CLASS(qEntitySpawnerTest::qCSpawnerTestSettings);
qIMPLEMENT_CLASS(qEntitySpawnerTest::qCSpawnerTestOtherState);

namespace qEntitySpawnerTest
{
// The level of the designer's story: sector S, settings Crate (auto-activated
// recorder "Box"), spawners Sp1 at (2, 0, 3) turned 90 degrees about Y and
// Sp2, both inheriting Crate and naming S; Sp1's destroyed calls hold a
// recording call "destroyed".
struct SpawnerFixture : ::testing::Test
{
    // Builds the whole level but doesn't add it to the scene. That is left to Start(), so a test
    // can still change spawners, settings and the sector before they are registered.
    SpawnerFixture()
    {
        // Both logs are globals that outlive a fixture; without clearing them, entries from an
        // earlier test would be compared here.
        g_vsEntityTestLog.clear();
        g_vGameCallTestLog.clear();
        // The context goes into the scene before any level does, because a spawner in a scene
        // without one gets no entity.
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pSector = Add<qCEntitySectorGo>(m_oLevel, "S");
        qCEntitySettingsGo* const pCrate = Add<qCEntitySettingsGo>(m_oLevel, "Crate");
        qEntityTestAddRecorder(pCrate->GrabEntitySettings(), "Box", true);
        m_pSp1 = AddSpawner(m_oLevel, "Sp1", "S");
        m_pSp1->SetInitialPos(qCVec3(2.0f, 0.0f, 3.0f));
        // A quaternion holds the half angle: 0.78539816 is pi/4, so x, y, z, w are about (0,
        // 0.7071, 0, 0.7071), a 90 degree turn about Y. It takes the forward axis +Z to +X.
        m_pSp1->SetInitialRot(qCQuaternion(0.0f, std::sin(0.78539816f), 0.0f, std::cos(0.78539816f)));
        qCRecordingGameCall* const pCall = qCTRegisterClass<qCRecordingGameCall>::MetaClass()->CreateObjectPtrT<qCRecordingGameCall>();
        // The tag is the text this call leaves in g_vGameCallTestLog, so counting "destroyed"
        // there counts the runs of Sp1's destroyed calls. Sp2 has no such call and leaves nothing.
        pCall->m_sTag = "destroyed"_qs;
        m_pSp1->m_oOnEntityDestroyed.AddCall(*pCall, true);
        m_pSp2 = AddSpawner(m_oLevel, "Sp2", "S");
    }
    ~SpawnerFixture() override
    {
        // Undoes the setup in reverse: the game stops while the levels are still in the scene,
        // then the levels leave, and the context goes last because the spawners work with it until
        // then. A test that stops the game itself must clear m_bStarted, or the stop would run
        // twice.
        if (m_bStarted)
            m_oScene.GameStop();
        m_oScene.RemoveLevel(m_oLevel2);
        m_oScene.RemoveLevel(m_oLevel);
        m_oScene.DestroySceneContext(*m_pContext);
    }
    // The name is set before the object joins the level, since sectors and parent settings are
    // referred to by name. Being static, the helper also serves the test that does without the
    // fixture.
    template <class T>
    static T* Add(qCGameLevel& a_roLevel, char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        a_roLevel.AddGameObject(*p);
        return p;
    }
    // References are stored as names only, for example "S" becomes "level:S", so a name that
    // matches no object is accepted here and shows up later as unresolved. A null sector leaves
    // the reference unset, which makes the spawner count as enabled.
    static qCEntitySpawnerGo* AddSpawner(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szSector,
                                         char const* a_szParent = "Crate")
    {
        qCEntitySpawnerGo* const p = Add<qCEntitySpawnerGo>(a_roLevel, a_szName);
        if (a_szSector)
            p->m_oEntitySector.SetTargetName(qCTStr<char>((std::string("level:") + a_szSector).c_str()));
        // Each spawner gets a reference object of its own; the components of the named settings
        // are then inherited beside those added to the spawner's own settings.
        qCEntitySettingsGoPtr* const pParent = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
        pParent->m_oGoPtr.SetTargetName(qCTStr<char>((std::string("level:") + a_szParent).c_str()));
        p->GrabEntitySettings().m_vpParents.AddParam(pParent);
        return p;
    }
    void Start()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_oScene.GameStart();
        m_bStarted = true;
    }
    // Advances the running scene by one update. Destroyed calls are looked for after a frame, so
    // that an empty log means that no call ran rather than that one was still waiting.
    void Frame(float a_fDelta)
    {
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_oScene._GameUpdate(t);
    }
    // Through the reflected method of that id, as a game call reaches it.
    static bool Invoke(qCGameObject& a_ro, unsigned int a_uId)
    {
        // Methods are looked up by number, as stored game calls do, so a changed id fails here
        // even if the C++ method still exists. The cast is needed because FindMethod is called on
        // the concrete metaclass.
        qIMetaMethod const* const p = static_cast<qCMetaClass const*>(a_ro.GetMetaClass())->FindMethod(a_uId, true);
        EXPECT_NE(p, nullptr) << a_uId;
        qCVariant oResult;
        if (!p || !p->Invoke(&a_ro, qCTBuffer<qCVariant>(), &oResult))
            return false;
        // A method that returns bool passes its value on; any other method that ran counts as
        // true. False therefore means either that the method answered false or that the invocation
        // failed.
        return oResult.GetType() == qTGetNativeMetaClass<bool>() ? oResult.GetValue<bool>() : true;
    }
    // Turns each report entry into "level message" with the level as a number, for example "2
    // Entity Orphan is unresolved". An empty vector means that the object reported nothing.
    std::vector<std::string> Report(qCGameObject const& a_ro)
    {
        qCGameReport oReport;
        a_ro.GameCheck(qSGameCheck::PreStart, oReport);
        std::vector<std::string> v;
        for (unsigned int u = 0; u < oReport.GetEntryCount(); ++u)
            v.push_back(std::to_string(static_cast<int>(oReport.GetEntry(u).m_eLevel)) + " " + oReport.GetEntry(u).m_sMessage.m_sz);
        return v;
    }

    // Members are destroyed in reverse order, so this one, declared first, is there before the
    // scene and levels are built and until after they are gone.
    qSEntityTestWarnings m_oWarnings;
    qCGameScene m_oScene;
    // Declared after the scene, so both levels are destroyed before it; the destructor body has
    // taken them out of the scene by then.
    qCGameLevel m_oLevel;
    qCGameLevel m_oLevel2;
    qCEntitySceneContext* m_pContext = nullptr;
    qCEntitySectorGo* m_pSector = nullptr;
    qCEntitySpawnerGo* m_pSp1 = nullptr;
    qCEntitySpawnerGo* m_pSp2 = nullptr;
    bool m_bStarted = false;
};
} // namespace qEntitySpawnerTest

using namespace qEntitySpawnerTest;

// Contrasts the two ways to lose an entity. A sector's disabling is quiet and keeps the request,
// so enabling brings the entity back; an entity that ends itself runs the destroyed calls and
// drops the request, so only a new request brings it back.
TEST_F(SpawnerFixture, SpawnersFollowTheirSector)
{
    Start();
    EXPECT_EQ(m_pContext->GrabSpawner().ComputeSpawned(), 0u);
    EXPECT_FALSE(m_pSp1->Sc_IsSpawned());                   // the sector starts disabled
    EXPECT_FALSE(m_pSp2->Sc_IsSpawned());
    // The request and the sector are separate conditions and a spawn at start needs both. Here the
    // request is already true from m_bSpawnOnStart and only the sector holds the entity back.
    EXPECT_TRUE(m_pSp1->IsSpawnRequested());

    Invoke(*m_pSector, 8111);                               // Sc_SetEnabled
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
    ASSERT_TRUE(m_pSp2->Sc_IsSpawned());
    qCEntity* const pEntity1 = m_pSp1->GetEntity();
    EXPECT_EQ(pEntity1->GetPosition(), qCVec3(2.0f, 0.0f, 3.0f));
    // The direction is compared with a tolerance because it comes out of sine, cosine and a
    // rotation in floats; the position above is compared exactly.
    qCVec3 const vAt = pEntity1->GetOrientation().ComputeAt();
    EXPECT_NEAR(vAt.m_fX, 1.0f, 1e-5f);                     // facing +X
    EXPECT_NEAR(vAt.m_fZ, 0.0f, 1e-5f);
    // The entity hangs directly under the scene's root node, not under a node of the spawner.
    EXPECT_EQ(pEntity1->m_oNode.GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    // Each entity gives three entries, and one goes through init, link and activation before the
    // other begins. The "on" comes without any call from here because Box is auto-activated.
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"init Box", "link Box", "on Box", "init Box", "link Box", "on Box"}));

    Invoke(*m_pSector, 8112);                               // Sc_SetDisabled
    EXPECT_FALSE(m_pSp1->Sc_IsSpawned());
    EXPECT_FALSE(m_pSp2->Sc_IsSpawned());
    Frame(0.05f);
    EXPECT_TRUE(g_vGameCallTestLog.empty());                // a sector's despawn runs no call

    Invoke(*m_pSector, 8111);                               // fresh entities: the request stayed
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
    EXPECT_TRUE(m_pSp2->Sc_IsSpawned());
    qEntityTestTakeLog();

    // The entity ends itself: the call runs once, the request goes.
    m_pSp1->GetEntity()->DestroyEntity();
    // The second frame would show a destroyed call that is repeated on a later update; the log
    // must still hold a single entry after it.
    Frame(0.05f);
    Frame(0.05f);
    EXPECT_FALSE(Invoke(*m_pSp1, 8108));                    // Sc_IsSpawned
    EXPECT_FALSE(m_pSp1->IsSpawnRequested());
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"destroyed"}));
    Invoke(*m_pSp1, 8106);                                  // Sc_Spawn: from the starting state
    EXPECT_TRUE(m_pSp1->Sc_IsSpawned());
    EXPECT_TRUE(m_pSp1->IsSpawnRequested());
}

// Covers the cases where request, sector and entity disagree: spawned in a disabled sector,
// requested but not spawned, and spawned without a request.
TEST_F(SpawnerFixture, ScriptMethodsAndSectorEdgeCases)
{
    // Must be set before Start(), because starting the game turns this setting into the request; a
    // later change would leave the request true.
    m_pSp2->m_bSpawnOnStart = false;
    qCEntitySpawnerGo* const pFree = AddSpawner(m_oLevel, "Free", nullptr);
    Start();
    EXPECT_TRUE(pFree->IsSectorEnabled());                  // no sector: enabled
    EXPECT_TRUE(pFree->Sc_IsSpawned());
    EXPECT_FALSE(m_pSp2->IsSpawnRequested());

    // Sc_Spawn spawns while the sector is disabled; a second one changes nothing.
    Invoke(*m_pSp2, 8106);
    qCEntity* const pFirst = m_pSp2->GetEntity();
    ASSERT_NE(pFirst, nullptr);
    Invoke(*m_pSp2, 8106);
    EXPECT_EQ(m_pSp2->GetEntity(), pFirst);
    // The count backs up the pointer comparison: a second entity made beside the first would leave
    // the pointer's check open to doubt but would give 2 here.
    EXPECT_EQ(m_pSp2->m_oSpawner.ComputeSpawned(), 1u);
    // The sector's next change to disabled takes it away.
    Invoke(*m_pSector, 8111);
    EXPECT_TRUE(Invoke(*m_pSector, 8106));                  // Sc_IsEnabled
    EXPECT_FALSE(Invoke(*m_pSector, 8107));                 // Sc_IsDisabled
    Invoke(*m_pSector, 8112);
    EXPECT_FALSE(m_pSp2->Sc_IsSpawned());
    // The sector took an entity that was spawned by hand, yet the request set by Sc_Spawn stays,
    // so the next enabling would spawn it again.
    EXPECT_TRUE(m_pSp2->IsSpawnRequested());

    // Sc_Despawn runs the destroyed calls and drops the request; Despawn does too;
    // Respawn spawns again with the request left false.
    Invoke(*m_pSector, 8111);
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
    Invoke(*m_pSp1, 8107);                                  // Sc_Despawn
    Frame(0.05f);
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"destroyed"}));
    EXPECT_FALSE(m_pSp1->IsSpawnRequested());
    EXPECT_FALSE(m_pSp1->Sc_IsSpawned());
    // There is no entity left to despawn at this point, so Respawn only spawns and adds no
    // destroyed call. That is why the log holds 2 entries further down, one from Sc_Despawn and
    // one from Despawn.
    EXPECT_NE(m_pSp1->Respawn(), nullptr);
    EXPECT_FALSE(m_pSp1->IsSpawnRequested());
    m_pSp1->Despawn();
    Frame(0.05f);
    EXPECT_EQ(g_vGameCallTestLog.size(), 2u);
    EXPECT_NE(m_pSp1->Spawn(), nullptr);                    // the bridge's spawn ignores the request

    // Setting the current value calls nobody; the game stop of an enabled sector calls once with false.
    int iCalls = 0, iFalse = 0;
    // Counts all notifications in iCalls and those carrying false in iFalse, so the pair 1 and 1
    // means exactly one call, and that one with false.
    std::function<void(qCEntitySectorGo&, bool)> fListen = [&](qCEntitySectorGo&, bool b) { ++iCalls, iFalse += !b; };
    // The signal takes an object and a member function, and a local class can't use the enclosing
    // function's variables. The listener therefore reaches the lambda through a pointer, and
    // fListen has to live as long as the listener is registered.
    struct qSListener
    {
        std::function<void(qCEntitySectorGo&, bool)>* m_pf;
        void On(qCEntitySectorGo& a_ro, bool a_b) { (*m_pf)(a_ro, a_b); }
    } oListener{&fListen};
    m_pSector->m_oOnEnable.Add(&oListener, &qSListener::On);
    m_pSector->SetEnable(true);
    EXPECT_EQ(iCalls, 0);
    m_oScene.GameStop();
    // Tells the fixture's destructor that the game is already stopped.
    m_bStarted = false;
    EXPECT_EQ(iCalls, 1);
    EXPECT_EQ(iFalse, 1);
    EXPECT_FALSE(m_pSp1->Sc_IsSpawned());
    m_pSector->GameStop();                                  // disabled: nobody hears
    EXPECT_EQ(iCalls, 1);
    // The sector outlives this function's locals, so the listener has to be taken off before it
    // goes out of scope; otherwise the signal would keep a pointer to a dead object.
    m_pSector->m_oOnEnable.Remove(qCTCall2<qCEntitySectorGo&, bool>(&oListener, &qSListener::On));
    EXPECT_EQ(g_vGameCallTestLog.size(), 2u);               // neither the sector nor the stop ran calls
}

// The entity's own component drives its spawner (a game call from inside
// the entity): the old entity goes at once for the spawner, its components
// live until their code returns, and its persistent data may go under it.
TEST_F(SpawnerFixture, AnEntityDrivingItsOwnSpawnerFromItsComponent)
{
    // The order of the rows matters. Respawn leaves an entity with the request false, which is
    // just what the Sc_Spawn row needs: with the request true, Sc_Spawn would keep the existing
    // entity and the check for a new one would fail. Sc_Spawn then sets the request that the saved
    // state carries.
    struct
    {
        char const* m_szCase;
        std::function<void(qCEntitySpawnerGo&)> m_fCall;
        bool m_bSpawnedAfter;
        unsigned int m_uDestroyedCalls;
    } const aCases[] = {
        {"Sc_Despawn", [](qCEntitySpawnerGo& a_ro) { Invoke(a_ro, 8107); }, false, 1},
        {"Respawn", [](qCEntitySpawnerGo& a_ro) { a_ro.Respawn(); }, true, 1},
        // Without a request (Respawn leaves none): a reset from the starting state, new data.
        {"Sc_Spawn", [](qCEntitySpawnerGo& a_ro) { Invoke(a_ro, 8106); }, true, 0},
        {"a saved state loaded", [](qCEntitySpawnerGo& a_ro) {
             // Saved and loaded on the spot, the state changes neither the request nor the
             // activations; what counts is that loading replaces the entity while its component's
             // code is still running. No destroyed call is expected, since this despawn is a quiet
             // one.
             qCEntitySpawnerGoState oState;
             a_ro.SaveGoState(oState);
             a_ro.LoadGoState(oState);
         }, true, 0},
    };
    // Savable, so the spawner keeps a datum for it, and not auto-activated, so the activation can
    // be triggered by hand. Box isn't savable, which leaves exactly one datum per spawner in this
    // test.
    qEntityTestAddRecorder(m_pSp1->GrabEntitySettings(), "Self")->m_bSavable = true;
    Start();
    Invoke(*m_pSector, 8111);
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        g_vGameCallTestLog.clear();
        // The Sc_Despawn row ends without an entity, so the following row needs a new one; the
        // other rows hand theirs on.
        if (!m_pSp1->Sc_IsSpawned())
            Invoke(*m_pSp1, 8106);
        // Kept only to be compared after the activation; it isn't dereferenced once the spawner
        // may have let the entity go.
        qCEntity* const pOld = m_pSp1->GetEntity();
        ASSERT_NE(pOld, nullptr);
        qCEntityTestRecorder* const pSelf = qEntityTestCpnt(*pOld, "Self");
        ASSERT_NE(pSelf, nullptr);
        ASSERT_NE(pSelf->GetPersistentData(), nullptr);
        qIEntityCpnt::SafeDeactivate(pSelf);                // its data may have started it
        qCEntitySpawnerGo* const pSpawner = m_pSp1;
        // Runs inside SafeActivate below, that is, with the component's own code on the stack. The
        // row is captured by reference, which holds because aCases lives as long as the test.
        pSelf->m_fOnActivate = [pSpawner, &r](qCEntityTestRecorder& a_ro) {
            r.m_fCall(*pSpawner);
            EXPECT_EQ(a_ro.GetPersistentData(), nullptr);   // the spawner's data may be gone
        };
        qIEntityCpnt::SafeActivate(pSelf);
        EXPECT_NE(m_pSp1->GetEntity(), pOld);
        EXPECT_EQ(m_pSp1->Sc_IsSpawned(), r.m_bSpawnedAfter);
        Frame(0.05f);
        // Read after a frame: an old entity that was never given up would make this 2 where the
        // spawner has a new one, or 1 where it has none.
        EXPECT_EQ(m_pSp1->m_oSpawner.ComputeSpawned(), r.m_bSpawnedAfter ? 1u : 0u);
        EXPECT_EQ(g_vGameCallTestLog.size(), r.m_uDestroyedCalls);
        if (qCEntity* const pNew = m_pSp1->GetEntity())
        {
            ASSERT_EQ(m_pSp1->m_vPersistentDatas.GetLength(), 1u);
            // The new component must point at the datum the spawner holds now, not at one that
            // belonged to the replaced entity.
            EXPECT_EQ(qEntityTestCpnt(*pNew, "Self")->GetPersistentData(), m_pSp1->m_vPersistentDatas[0]);
        }
    }
}

// Spawner files written by hand: the position part, then reset-on-load,
// reserved, the sector "S", the settings (parent "Crate"), spawn-on-start,
// the starting data A (on) and B (off), the destroyed calls; and a state:
// reset-on-load, request, the data C (on). One bool set per row.
TEST(qEntitySpawnerGo, HandWrittenSpawnersAndStatesGiveEachFieldItsPlace)
{
    // With a single bool set per row, two fields read in the wrong order can't hide: "100" must
    // give reset-on-load true with reserved and spawn-on-start false, and a swap would put the 1
    // elsewhere.
    for (char const* szBools : {"100", "010", "001"})
    {
        SCOPED_TRACE(szBools);
        // Classes are listed with their bases, then the objects reached by pointer, then the
        // spawner itself. "&2" refers to SingleObject2, the reference to Crate, and "&0" and "&1"
        // to data A and B. The first part is made a std::string because adding a char to a bare
        // literal would move a pointer instead of appending.
        std::string const sGo =
            std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=12\n"
                        "*Class0=qCEntitySpawnerGo[221923192](1.0)<[5488622]\n*Class1=qCPosRotGo[5488622](1.1)<[6034]\n"
                        "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
                        "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
                        "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
                        "*Class8=qCEntitySettings[205233578](1.0)<[205152176]\n*Class9=qCSpawnableSettings[205152176](1.0)<[1941868]\n"
                        "*Class10=qCEntityCpntPersistentData[223463865](1.0)<[1941868]\n"
                        "*Class11=qCEntitySettingsGoPtr[231683788](1.0)<[1941868]\n"
                        "*Objects=3\n*SingleObject0=C10\n*SingleObject1=C10\n*SingleObject2=C11\n"
                        "SingleObject0=C10\n{\ns|=A\nb|=1\n}\nSingleObject1=C10\n{\ns|=B\nb|=0\n}\n"
                        "SingleObject2=C11\n{\ni|=2\ns|=level:Crate\n}\n"
                        "Object=C0\n{\nb|SyncAllowed=0\ns|=Sp\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n"
                        "f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\nb|=")
            + szBools[0] + "\nb|=" + szBools[1] + "\ni|=2\ns|=level:S\n=C8\n{\n// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=&2\n"
            "// typeof(_qCVector)\nu|Vector.Length=0\n}\nb|=" + szBools[2] + "\n// typeof(_qCVector)\nu|Vector.Length=2\n"
            "Vector[0]=&0\nVector[1]=&1\nu|Version=1\n// typeof(_qCVector)\nu|Vector.Length=0\nu|=1\nb|=0\n}\n";
        // Loaded outside any level, so references are checked by their stored names and nothing
        // gets resolved.
        qCEntitySpawnerGo* const p = qCTRegisterClass<qCEntitySpawnerGo>::MetaClass()->CreateObjectPtrT<qCEntitySpawnerGo>();
        ASSERT_TRUE(qTestLoadText(sGo, *p));
        EXPECT_STREQ(p->GetGoName().m_sz, "Sp");
        EXPECT_EQ(p->GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(p->m_bResetOnLoad, szBools[0] == '1');
        EXPECT_EQ(p->m_bReserved, szBools[1] == '1');
        EXPECT_EQ(p->m_bSpawnOnStart, szBools[2] == '1');
        EXPECT_STREQ(p->m_oEntitySector.GetTargetName().m_sz, "level:S");
        ASSERT_EQ(p->m_oEntitySettings.m_vpParents.GetLength(), 1u);
        EXPECT_STREQ(p->m_oEntitySettings.m_vpParents[0]->m_oGoPtr.GetTargetName().m_sz, "level:Crate");
        // A is on and B is off, so the checks below show both that the order is kept and that each
        // datum gets its own flag.
        ASSERT_EQ(p->m_vStartingPersistentDatas.GetLength(), 2u);
        EXPECT_STREQ(p->m_vStartingPersistentDatas[0]->m_oCpntId.m_sName.m_sz, "A");
        EXPECT_TRUE(p->m_vStartingPersistentDatas[0]->m_bActivated);
        EXPECT_STREQ(p->m_vStartingPersistentDatas[1]->m_oCpntId.m_sName.m_sz, "B");
        EXPECT_FALSE(p->m_vStartingPersistentDatas[1]->m_bActivated);
        // No level owns this object, so it has to be destroyed here; the starting data and the
        // parent reference belong to it.
        qISerializer::_DestroyObject(p);

        // A state has only the first two bools. For "001" both would be 0, which would tell
        // nothing about their order.
        if (szBools[2] == '1')
            continue;
        std::string const sState = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                                               "*Class0=qCEntitySpawnerGoState[225021985](1.0)<[112028224]\n"
                                               "*Class1=qIGoState[112028224](1.0)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
                                               "*Class3=qCEntityCpntPersistentData[223463865](1.0)<[1941868]\n"
                                               "*Objects=1\n*SingleObject0=C3\nSingleObject0=C3\n{\ns|=C\nb|=1\n}\nObject=C0\n{\nb|=")
                                   + szBools[0] + "\nb|=" + szBools[1] + "\n// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=&0\n}\n";
        // A new state has the request true and reset-on-load false. Row "100" loads the opposite
        // of both, so a field that was skipped would show.
        qCEntitySpawnerGoState oState;
        ASSERT_TRUE(qTestLoadText(sState, oState));
        EXPECT_EQ(oState.m_bResetOnLoad, szBools[0] == '1');
        EXPECT_EQ(oState.m_bSpawnRequested, szBools[1] == '1');
        ASSERT_EQ(oState.m_vPersistentDatas.GetLength(), 1u);
        EXPECT_STREQ(oState.m_vPersistentDatas[0]->m_oCpntId.m_sName.m_sz, "C");
        EXPECT_TRUE(oState.m_vPersistentDatas[0]->m_bActivated);
    }
}

// The sector's change is over before Late exists, so no signal can reach it; registration and
// start alone must lead to a spawned entity.
TEST_F(SpawnerFixture, ASpawnerRegisteredAfterItsSectorWasEnabled)
{
    Start();
    m_pSector->SetEnable(true);
    qCEntitySpawnerGo* const pLate = AddSpawner(m_oLevel2, "Late", "S");
    // Late sits in another level than S and Crate, so the "level:" names given by AddSpawner are
    // replaced by "scene:" names before the level is added.
    pLate->m_oEntitySector.SetTargetName("scene:S"_qs);
    pLate->GrabEntitySettings().m_vpParents[0]->m_oGoPtr.SetTargetName("scene:Crate"_qs);
    m_oScene.AddLevel(m_oLevel2, true);                     // registered, then started by the running scene
    EXPECT_TRUE(pLate->IsSectorEnabled());
    EXPECT_TRUE(pLate->Sc_IsSpawned());
}

TEST_F(SpawnerFixture, PersistentDataZeroIdsAndSubObjects)
{
    qCEntitySettings& ro = m_pSp2->GrabEntitySettings();
    qEntityTestAddRecorder(ro, "Lamp")->m_bSavable = true;
    qEntityTestAddRecorder(ro, nullptr)->m_bSavable = true;   // id 0: kept, neither handed on nor listed
    // A starting datum for Lamp (activated) and one matching nothing (appended as the common class).
    for (char const* sz : {"Lamp", "Ghost"})
    {
        // Put straight into the vector because the spawner isn't registered yet; the vector owns
        // its items either way. The id set by SetName is what pairs a starting datum with a
        // component.
        qCEntityCpntPersistentData* const p =
            qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
        p->m_oCpntId.SetName(qCTStr<char>(sz));
        p->m_bActivated = true;
        m_pSp2->m_vStartingPersistentDatas.AddParam(p);
    }
    Start();
    m_pSector->SetEnable(true);
    // Savable components come first in the order of the settings, then starting data without a
    // match: Lamp, the unnamed one, Ghost. Box isn't savable and has none.
    ASSERT_EQ(m_pSp2->m_vPersistentDatas.GetLength(), 3u);
    // Lamp's datum is made from the settings, where it is off, and takes its activation from the
    // starting datum of the same id.
    EXPECT_TRUE(m_pSp2->m_vPersistentDatas[0]->m_bActivated);
    EXPECT_EQ(m_pSp2->m_vPersistentDatas[1]->m_oCpntId.m_uId, 0u);
    EXPECT_STREQ(m_pSp2->m_vPersistentDatas[2]->m_oCpntId.m_sName.m_sz, "Ghost");
    ASSERT_TRUE(m_pSp2->Sc_IsSpawned());
    // Two of the three: the datum with id 0 stays with the spawner, since an id of 0 can't tell
    // which component it belongs to.
    EXPECT_EQ(m_pSp2->GetEntity()->m_vpPersistentDatas.GetLength(), 2u);
    qCTVector<int> vIds;
    m_pSp2->GetSubOjectsIds(vIds);
    ASSERT_EQ(vIds.GetLength(), 2u);
    EXPECT_EQ(m_pSp2->GetSubOjectFromId(vIds[0]), m_pSp2->m_vPersistentDatas[0]);
    EXPECT_EQ(m_pSp2->GetSubOjectFromId(0), m_pSp2->m_vPersistentDatas[1]);   // the first with that id
    // Filled beforehand, so that a failed lookup can be seen to leave the caller's string alone.
    qCTString<char> sName("unchanged"_qs);
    EXPECT_FALSE(m_pSp2->GetSubObjectName(12345, sName));
    EXPECT_STREQ(sName.m_sz, "unchanged");
    EXPECT_TRUE(m_pSp2->GetSubObjectName(vIds[1], sName));
    EXPECT_STREQ(sName.m_sz, "Ghost");
}

// Starting data act only when the starting state is built, so each edit is followed by a despawn
// and a spawn before its effect is checked.
TEST_F(SpawnerFixture, StartingDataAddedAndRemovedWhileEditing)
{
    qEntityTestAddRecorder(m_pSp1->GrabEntitySettings(), "Lamp")->m_bSavable = true;
    Start();
    m_pSector->SetEnable(true);
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
    EXPECT_FALSE(qEntityTestCpnt(*m_pSp1->GetEntity(), "Lamp")->IsActivated());
    // Added: owned and owned by the spawner from now on; the next spawn starts from it.
    qCEntityCpntPersistentData* const p =
        qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
    p->m_oCpntId.SetName("Lamp"_qs);
    p->m_bActivated = true;
    // Passed by reference, yet ownership moves to the spawner; the caller must not destroy the
    // datum afterwards.
    m_pSp1->_AddStartingPersistentData(*p);
    EXPECT_EQ(p->m_pGoOwner, m_pSp1);
    ASSERT_EQ(m_pSp1->m_vStartingPersistentDatas.GetLength(), 1u);
    // Needed before Sc_Spawn: it drops the request, and with the request still true and an entity
    // present Sc_Spawn would change nothing.
    m_pSp1->Sc_Despawn();
    m_pSp1->Sc_Spawn();
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
    EXPECT_TRUE(qEntityTestCpnt(*m_pSp1->GetEntity(), "Lamp")->IsActivated());
    // An index past the end removes nothing; removed, the next spawn is the settings' again.
    m_pSp1->_RemoveStartingPersistentData(1);
    EXPECT_EQ(m_pSp1->m_vStartingPersistentDatas.GetLength(), 1u);
    // The datum goes with its entry, so p isn't used after this line.
    m_pSp1->_RemoveStartingPersistentData(0);
    EXPECT_EQ(m_pSp1->m_vStartingPersistentDatas.GetLength(), 0u);
    m_pSp1->Sc_Despawn();
    m_pSp1->Sc_Spawn();
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
    EXPECT_FALSE(qEntityTestCpnt(*m_pSp1->GetEntity(), "Lamp")->IsActivated());
}

TEST_F(SpawnerFixture, StatesRoundTripAndApply)
{
    qCEntitySettings& ro = m_pSp1->GrabEntitySettings();
    // Uses the settings whose data class has an extra field, to tell apart three kinds of
    // transfer: saving keeps derived fields, applying a state and copying a state don't.
    qCSpawnerTestSettings* const pData = qCTRegisterClass<qCSpawnerTestSettings>::MetaClass()->CreateObjectPtrT<qCSpawnerTestSettings>();
    pData->m_oCpntId.SetName("Lamp"_qs);
    pData->m_bSavable = true;
    ro.m_vpCpntSettings.AddParam(pData);
    Start();
    m_pSector->SetEnable(true);
    ASSERT_EQ(m_pSp1->m_vPersistentDatas.GetLength(), 1u);
    qCSpawnerTestData* pCurrent = static_cast<qCSpawnerTestData*>(m_pSp1->m_vPersistentDatas[0]);
    pCurrent->m_bActivated = true;
    // Differs from the 5 a new datum starts with, so a 9 found in the state can only have come
    // from this datum.
    pCurrent->m_iExtra = 9;

    qCEntitySpawnerGoState oState;
    oState.m_vPersistentDatas.Clear();
    m_pSp1->Sc_Despawn();                                   // request false, saved as such
    // The entity is already gone, but the spawner still holds the data, so the state has the
    // activation and the extra value to save.
    m_pSp1->SaveGoState(oState);
    ASSERT_EQ(oState.m_vPersistentDatas.GetLength(), 1u);
    EXPECT_EQ(static_cast<qCSpawnerTestData*>(oState.m_vPersistentDatas[0])->m_iExtra, 9);   // derived fields copied
    std::string const sText = qTestSaveText(oState);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        // A new object for each format, text first and then binary. Its request starts out true,
        // so the false read below comes from the stored state.
        qCEntitySpawnerGoState oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(qTestSaveBinary(oState), oLoaded) : qTestLoadText(sText, oLoaded)) << iBinary;
        EXPECT_FALSE(oLoaded.m_bSpawnRequested);
        ASSERT_EQ(oLoaded.m_vPersistentDatas.GetLength(), 1u);
        // Saving the loaded state again compares all stored fields at once, the derived one
        // included.
        EXPECT_EQ(qTestSaveText(oLoaded), sText);
        // Applying: the flag and the matching activation; the derived field keeps its current value.
        m_pSp1->Sc_Spawn();                                 // a fresh starting state
        ASSERT_EQ(m_pSp1->m_vPersistentDatas.GetLength(), 1u);
        // Sc_Spawn with the request false has rebuilt the data, so the earlier pointer is stale
        // and must be fetched again.
        pCurrent = static_cast<qCSpawnerTestData*>(m_pSp1->m_vPersistentDatas[0]);
        pCurrent->m_bActivated = false;
        // The state holds true and 9, while the current datum is set to false and 1. After
        // loading, true and 1 are expected: the activation is taken over, the extra field isn't.
        pCurrent->m_iExtra = 1;
        m_pSp1->LoadGoState(oLoaded);
        ASSERT_EQ(m_pSp1->m_vPersistentDatas.GetLength(), 1u);
        // The same address as before: loading updates a matching datum in place instead of
        // replacing it, which is also why pCurrent may still be read after the loads that follow.
        EXPECT_EQ(m_pSp1->m_vPersistentDatas[0], pCurrent);
        EXPECT_TRUE(pCurrent->m_bActivated);
        EXPECT_EQ(pCurrent->m_iExtra, 1);
        EXPECT_FALSE(m_pSp1->IsSpawnRequested());
        EXPECT_FALSE(m_pSp1->Sc_IsSpawned());
    }

    // Fewer items than the spawner: only the flag.
    qCEntitySpawnerGoState oShort;
    oShort.m_bSpawnRequested = true;
    pCurrent->m_bActivated = false;
    m_pSp1->LoadGoState(oShort);
    EXPECT_FALSE(pCurrent->m_bActivated);
    EXPECT_TRUE(m_pSp1->IsSpawnRequested());
    EXPECT_TRUE(m_pSp1->Sc_IsSpawned());

    // A state of another class is ignored.
    qCSpawnerTestOtherState oOther;
    m_pSp1->LoadGoState(oOther);
    EXPECT_TRUE(m_pSp1->Sc_IsSpawned());

    // Reset on load: the saved state carries only the flag and restores the starting state.
    m_pSp1->m_bResetOnLoad = true;
    // Only the flag matters on loading here: the request comes from m_bSpawnOnStart and the data
    // from the settings, so the Sc_Despawn in between is undone.
    qCEntitySpawnerGoState oReset;
    m_pSp1->SaveGoState(oReset);
    EXPECT_TRUE(oReset.m_bResetOnLoad);
    EXPECT_EQ(oReset.m_vPersistentDatas.GetLength(), 0u);
    m_pSp1->Sc_Despawn();
    m_pSp1->LoadGoState(oReset);
    EXPECT_TRUE(m_pSp1->IsSpawnRequested());
    EXPECT_TRUE(m_pSp1->Sc_IsSpawned());
    ASSERT_EQ(m_pSp1->m_vPersistentDatas.GetLength(), 1u);
    // The datum held 1 before the reset, so 5 shows that it was made anew; pCurrent no longer
    // refers to a datum of the spawner.
    EXPECT_EQ(static_cast<qCSpawnerTestData*>(m_pSp1->m_vPersistentDatas[0])->m_iExtra, 5);

    // Copies keep the common part only.
    qCEntitySpawnerGoState oCopy(oState);
    EXPECT_EQ(oCopy.m_vPersistentDatas[0]->GetMetaClass(), qCTRegisterClass<qCEntityCpntPersistentData>::ms_pMetaClass);
    EXPECT_TRUE(oCopy.m_vPersistentDatas[0]->m_bActivated);
}

TEST_F(SpawnerFixture, ChecksAndWorldBoxes)
{
    // Two separate failures: Lost has good settings but names a sector that doesn't exist, Orphan
    // has no sector but a parent that can't be found.
    qCEntitySpawnerGo* const pLost = AddSpawner(m_oLevel, "Lost", "Nowhere");
    qCEntitySpawnerGo* const pOrphan = AddSpawner(m_oLevel, "Orphan", nullptr, "Missing");
    Start();
    std::vector<std::string> const vLost = Report(*pLost);
    EXPECT_NE(std::find_if(vLost.begin(), vLost.end(), [](std::string const& s) { return s.find("Entity sector") != std::string::npos; }),
              vLost.end());
    EXPECT_EQ(Report(*m_pSp1), std::vector<std::string>());
    // Spawning with unresolved settings gives nothing; an entity forced from them waits and is reported.
    EXPECT_EQ(pOrphan->Spawn(), nullptr);
    // The settings passed are not used: the spawner spawns its own.
    qCEntity* const pForced = pOrphan->SpawnEntity(m_pSp1->m_oEntitySettings);
    ASSERT_NE(pForced, nullptr);
    // Compared by address: the entity refers to the spawner's own settings object and not to a
    // copy, so those settings have to outlive it.
    EXPECT_EQ(&pForced->GetEntitySettings(), &pOrphan->m_oEntitySettings);
    std::vector<std::string> const vOrphan = Report(*pOrphan);
    // The leading 2 is the entry's level as Report writes it.
    EXPECT_NE(std::find(vOrphan.begin(), vOrphan.end(), "2 Entity Orphan is unresolved"), vOrphan.end());

    // An extent enclosing nothing: the unit box around the object; the current transform once started.
    m_pSector->m_oExtent.SetSphere(0.0f);
    m_pSector->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCOBox3 oBox;
    m_pSector->GetWorldOBox(oBox);
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    m_pSector->m_oExtent.SetBox(qCVec3(2.0f, 1.0f, 1.0f));
    qCOBox3 oBig;
    m_pSector->GetWorldOBox(oBig);
    // The values given to SetBox come back as the maximum corner, so they are measured from the
    // centre and aren't halved.
    EXPECT_EQ(oBig.m_b3Box.m_v3Max, qCVec3(2.0f, 1.0f, 1.0f));
}

TEST_F(SpawnerFixture, DebugDrawMarkersAndSectorLinks)
{
    // The far end of the sector link. It is away from the spawner at (2, 0, 3), so the link can be
    // told from the marker lines by its end point.
    m_pSector->SetInitialPos(qCVec3(0.0f, 0.0f, 1.0f));
    m_pSector->m_oExtent.SetSphere(0.5f);
    Start();
    m_pSp1->SetVisible(true);
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_cColor = qColors::Green;
    m_pSp1->DebugDraw(oRenderer, oInfo);
    std::string const sOff = oRenderer.Log();
    // DarkRed without highlight: sphere 0.2, three unit lines centred on the spawner (At is +X for Sp1),
    // circle 0.4 about Up, the arrow's shaft to position + At (its head is the renderer's), Gray sector link.
    std::string const sHead = "Sphere at (2|0|3) r0.2 c(0.5 0 0 1) [WDT s1]\n"
                              "Line (1.5|0|3) (2.5|0|3) c(0.5 0 0 1) [WDT s1]\n"
                              "Line (2|-0.5|3) (2|0.5|3) c(0.5 0 0 1) [WDT s1]\n"
                              "Line (2|0|3.5) (2|0|2.5) c(0.5 0 0 1) [WDT s1]\n"
                              "Circle (2|0|3) r0.4 axes (1|0|-1)(1|0|1) c(0.5 0 0 1) [WDT s1]\n"
                              "LineWC (2|0|3) (3|0|3) w1 c(0.5 0 0 1) [WDT s1]\n";
    // Only the beginning is compared, so further primitives may lie between the marker and the
    // sector link, which is checked as the last one drawn.
    EXPECT_EQ(sOff.substr(0, sHead.size()), sHead);
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_sLine, "Line (2|0|3) (0|0|1) c(0.5 0.5 0.5 1) [WDT s1]");
    // Skips the link, recognised as a two-point line ending at the sector's position; whatever
    // else is drawn must be DarkRed. The rfind at position 0 asks whether the text starts with
    // "Line", which "LineWC" does too.
    for (qCRecordingImRenderer::qSPrimitive const& r : oRenderer.m_vDrawn)
    {
        if (r.m_sLine.rfind("Line", 0) != 0 || r.m_vPoints.size() != 2 || r.m_vPoints[1] != qCVec3(0.0f, 0.0f, 1.0f))
        {
            EXPECT_EQ(r.m_oOptions.m_cColor, qColors::DarkRed) << r.m_sLine;
        }
    }
    ASSERT_FALSE(oRenderer.m_vDrawn.empty());
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_oOptions.m_cColor, qColors::Gray);
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_vPoints, (std::vector<qCVec3>{qCVec3(2.0f, 0.0f, 3.0f), qCVec3(0.0f, 0.0f, 1.0f)}));

    oRenderer.Clear();
    oInfo.m_bEmphasis = true;
    m_pSector->SetEnable(true);
    m_pSp1->DebugDraw(oRenderer, oInfo);
    // The link's colour follows the sector, Orange when enabled and Gray when disabled, whereas
    // the marker takes the colour of oInfo once emphasis is on.
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_oOptions.m_cColor, qColors::Orange);
    EXPECT_EQ(oRenderer.m_vDrawn.front().m_oOptions.m_cColor, qColors::Green);

    oRenderer.Clear();
    // The sector draws the link from its side with the same two colours, so both objects must
    // agree on them.
    m_pSector->DebugDraw(oRenderer, oInfo);
    ASSERT_FALSE(oRenderer.m_vDrawn.empty());
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_oOptions.m_cColor, qColors::Orange);
    oRenderer.Clear();
    m_pSector->SetEnable(false);
    m_pSector->DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.m_vDrawn.back().m_oOptions.m_cColor, qColors::Gray);
}

// Ids are part of the stored data, as the hand-written files above show, and methods are invoked
// by number; changing one would cut existing data off from its class or method.
TEST(qEntitySpawnerGo, Registrations)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
    } const aRows[] = {
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 221923192, "Entity Spawner"},
        {qCTRegisterClass<qCEntitySpawnerGoState>::ms_pMetaClass, 225021985, " Entity Spawner State"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 259510930, "Entity Sector"},
    };
    for (auto const& r : aRows)
    {
        qIMetaClass const* const p = r.m_pClass;
        ASSERT_NE(p, nullptr) << r.m_uId;
        EXPECT_EQ(p->GetId(), r.m_uId);
        // An exact comparison, in which the leading space of the state's label counts.
        EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel);
    }
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass).m_sLabel.m_sz, "Game Entity");
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass).m_sLabel.m_sz, "Game Entity");
    // Method ids are unique only within a class: 8106 is Sc_Spawn on a spawner but Sc_IsEnabled on
    // a sector, so each row names its class as well.
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szName;
    } const aMethods[] = {
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 8106, "Sc_Spawn"},
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 8107, "Sc_Despawn"},
        {qCTRegisterClass<qCEntitySpawnerGo>::ms_pMetaClass, 8108, "Sc_IsSpawned"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8106, "Sc_IsEnabled"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8107, "Sc_IsDisabled"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8111, "Sc_SetEnabled"},
        {qCTRegisterClass<qCEntitySectorGo>::ms_pMetaClass, 8112, "Sc_SetDisabled"},
    };
    for (auto const& r : aMethods)
    {
        qIMetaMethod const* const p = static_cast<qCMetaClass const*>(r.m_pClass)->FindMethod(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
    }
}

// Does without the fixture, which would add an entity context to its scene; only the fixture's
// static helpers are used.
TEST(qEntitySpawnerGo, ASceneWithoutEntityContextSpawnsNothing)
{
    qSEntityTestWarnings oWarnings;
    qCGameScene oScene;
    qCGameLevel oLevel;
    qCEntitySettingsGo* const pCrate = SpawnerFixture::Add<qCEntitySettingsGo>(oLevel, "Crate");
    qEntityTestAddRecorder(pCrate->GrabEntitySettings(), "Box", true);
    qCEntitySpawnerGo* const pSpawner = SpawnerFixture::AddSpawner(oLevel, "Sp", nullptr);
    oScene.AddLevel(oLevel, true);
    oScene.GameStart();
    // Rules out the other reason for a missing entity: the settings are resolved, so the absent
    // context alone prevents the spawn.
    EXPECT_TRUE(pSpawner->GrabEntitySettings().IsAllResolved());
    EXPECT_FALSE(pSpawner->Sc_IsSpawned());
    EXPECT_EQ(pSpawner->SpawnEntity(pSpawner->m_oEntitySettings), nullptr);
    // With no entity there is nothing to take away, but the request is dropped, so the Sc_Spawn
    // that follows makes a new attempt.
    pSpawner->Sc_Despawn();
    pSpawner->Sc_Spawn();
    EXPECT_FALSE(pSpawner->Sc_IsSpawned());
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
}
