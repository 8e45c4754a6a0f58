// Mirror entities of the game engine's hooks: made through the bridge's host
// in the game scene's entity context when the hook's kind answers settings,
// placed at the hook's node, gone at Stop; and the pattern the game's
// components follow, shown with a component kind that serves a test hook.
#include "bridge/qCZ4EntityCpnt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "SceneLib/src/LwTestHost.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"

// Drives the bridge's mirror entity host in a live game scene. A hook's Start or a fog box's
// CreateEntity leads to a spawned entity, the test component on it points its hook back at itself
// and reads the hook's node in post-update, and Stop or a despawn undoes both. The settings that
// hooks and fog boxes answer are one shared static, set at the end of the fixture's set-up and
// cleared first in its teardown. Two logs record back pointer changes and update order. The last
// test needs no scene: it copies component settings and loads text saved under older minors.
class qCZ4TestMirrorCpnt;

namespace
{
// Holds one entry per back pointer change, in the order they happen. It is global and outlives a
// fixture, so the fixture's constructor empties it before each test.
std::vector<std::string> g_vsMirrorLog;

// A hook kind that answers the settings the test gives it, and holds a
// pointer to its component as the game's hook kinds do.
class CZ4TestMirrorHook : public TKTestClass<2, 1901, IKHook>
{
public:
    // Reads the static at each call, so a test can change what a hook answers between two Starts
    // without touching the hook itself.
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override { return ms_pSettings; }
    static inline SKMirrorEntitySettings const* ms_pSettings = nullptr;
    qCZ4TestMirrorCpnt* m_pCpnt = nullptr;
};

// A fog box that answers the test's settings whatever its name.
class CZ4TestFogBox : public CFogBoxNodeFx
{
public:
    // Uses the hook kind's static, so the one assignment in the fixture serves hooks and fog boxes
    // alike.
    SKMirrorEntitySettings const* GetMirrorEntitySettings() override { return CZ4TestMirrorHook::ms_pSettings; }
};

// Another hook kind: its entities are not the test component's business.
class CZ4TestOtherHook : public TKTestClass<2, 1902, IKHook>
{
};
} // namespace

// A component kind of the game: two fields added at minors 1 and 2 and a
// picker; it serves the test hook kind and copies its mirror's node height.
class qCZ4TestMirrorCpntSettings : public qCZ4EntityCpntSettings
{
    // StaticConstructor stamps version 1.2 on the class, and Serialize hands the same 2 to
    // _GetMinor. The saved text then carries "(1.2)", which the settings test looks for.
    qDECLARE_CLASS(qCZ4TestMirrorCpntSettings, qIEntityCpntSettings, 920990)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 2)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    // The picker keeps a plain pointer to its owner, so each constructor has to name this object.
    qCZ4TestMirrorCpntSettings() { m_oPicker.SetOwner(this); }
    qCZ4TestMirrorCpntSettings(qCZ4TestMirrorCpntSettings const& a_ro)
        : qCZ4EntityCpntSettings(a_ro), m_iSince1(a_ro.m_iSince1), m_sSince2(a_ro.m_sSince2), m_oPicker(a_ro.m_oPicker)
    {
        // Set after the member copies, so the picker names this object whatever its own copy did
        // with the owner. Without it a copy's picker could go on pointing at the source settings.
        m_oPicker.SetOwner(this);
    }

    // Defined below the component class, because constructing a component needs its complete type.
    qIEntityCpnt* NewCpnt() const override;
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The steps are chained with &&, so the first failure stops the rest, and their order is
        // part of the saved form: base fields, m_iSince1, m_sSince2, then the picker, which
        // depends on no minor. A text of minor 1 with 11 in the first field gives m_iSince1 11 and
        // leaves m_sSince2 at "seven".
        unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, 2);
        return qIEntityCpntSettings::Serialize(a_roSerializer) && _SerializeSince(a_roSerializer, uMinor, 1, m_iSince1)
               && _SerializeSince(a_roSerializer, uMinor, 2, m_sSince2) && a_roSerializer.Serialize(m_oPicker, "");
    }

    // The defaults double as expected results: a text older than a field's minor leaves them in
    // place, so 7 or "seven" after a load means skipped, and 11 or "eleven" means read.
    int m_iSince1 = 7;
    qCTString<char> m_sSince2 = "seven"_qs;
    qCEntityCpntPicker m_oPicker;
};

// Its object pointer is filled for the hook kind named in the constructor. On an entity of a node
// or of another hook kind it stays null, while the component is still linked, activated and
// updated.
class qCZ4TestMirrorCpnt : public qCZ4EntityCpnt
{
    // Construction through reflection is refused, since there is no default constructor: a
    // component is made from its settings by NewCpnt.
    qDECLARE_CLASS(qCZ4TestMirrorCpnt, qIEntityCpnt, 920991)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }
    unsigned int GetClassId() const override { return c_uClassId; }

    // The ident names the hook kind to serve. PostUpdate and _SetKBackPointer depend on it,
    // because they cast m_pKObject to that kind without a check at run time.
    explicit qCZ4TestMirrorCpnt(qCZ4TestMirrorCpntSettings const& a_ro) : qCZ4EntityCpnt(a_ro, CZ4TestMirrorHook::c_uIdent) {}

    void PostUpdate(qSTime const&) override
    {
        // Counted and logged before the object is looked at, so a component without a hook still
        // shows that it was updated.
        ++m_uUpdates;
        g_vsEntityTestLog.push_back("post Cpnt");
        // A null object stays null through both casts, so the read is skipped and m_fHeight keeps
        // its starting value. With a hook the height comes from the world matrix: a node moved to
        // y 5 gives 5 at the next frame.
        if (CZ4TestMirrorHook* const pHook = static_cast<CZ4TestMirrorHook*>(static_cast<IKHook*>(m_pKObject)))
            m_fHeight = pHook->GetSceneLeaf<CSGLeaf>()->WorldMatrix().pos.y;
    }

    unsigned int m_uUpdates = 0;
    // No test puts a node at this height, so finding it later proves that nothing was read.
    float m_fHeight = -1.0f;

protected:
    // The hook is dereferenced without a null test, so the base class has to call this with an
    // object present. The test of other kinds checks that by finding the log empty.
    void _SetKBackPointer(bool a_bSet) override
    {
        CZ4TestMirrorHook* const pHook = static_cast<CZ4TestMirrorHook*>(static_cast<IKHook*>(m_pKObject));
        // The address is kept as text, so a test can still compare it after the component is gone.
        g_vsMirrorLog.push_back(std::string(a_bSet ? "set " : "clear ") + std::to_string(reinterpret_cast<uintptr_t>(this)));
        pHook->m_pCpnt = a_bSet ? this : nullptr;
    }
};

qIEntityCpnt* qCZ4TestMirrorCpntSettings::NewCpnt() const { return new qCZ4TestMirrorCpnt(*this); }

qIMPLEMENT_CLASS(qCZ4TestMirrorCpntSettings);
qIMPLEMENT_CLASS(qCZ4TestMirrorCpnt);

namespace
{
class qCZ4MirrorTestScene : public qCZ4GameScene
{
public:
    // Runs one scene update of 0.02 s. Each call builds its own qSTime, so no clock runs on from
    // frame to frame.
    void Frame()
    {
        qSTime t;
        t.m_fDelta = 0.02f;
        _GameUpdate(t);
    }
};

// The bridge's host over a game scene with its entity context, a settings
// game object with the test component registered in a level, and a K world
// whose factory makes the hooks.
struct qCZ4MirrorEntityTest : ::testing::Test
{
    // The order counts. Hook kinds and host are in place before a test can make a hook, the entity
    // context has had its PreGameStart before the bridge is given the scene, and the settings
    // object is complete before its level joins the scene. The destructor takes these steps back.
    qCZ4MirrorEntityTest()
    {
        g_vsMirrorLog.clear();
        m_oWorld.Register<CZ4TestMirrorHook>();
        m_oWorld.Register<CZ4TestOtherHook>();
        IKMirrorEntityHost::Install(&qCZ4MirrorEntityHost::Grab());
        // An empty root: the set-up finds no models to hold.
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        m_oScene.GameAssigned();
        m_oScene.m_pEntitySceneContext->PreGameStart();
        qCZ4Bridge::SetupGameScene(m_oScene);
        m_pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        m_pGo->SetGoName("Mirror"_qs);
        m_pCpntSettings = qCTRegisterClass<qCZ4TestMirrorCpntSettings>::MetaClass()->CreateObjectPtrT<qCZ4TestMirrorCpntSettings>();
        m_pCpntSettings->m_oCpntId.SetName("Cpnt"_qs);
        // Lets the component become active with the spawn: the tests expect IsActivated right
        // after it, with no call of their own.
        m_pCpntSettings->m_bAutoActivate = true;
        m_pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(m_pCpntSettings);
        // Post-update neighbours on either side of the game components' priority.
        qEntityTestAddRecorder(m_pGo->GrabEntitySettings(), "Before", true, 4, 949);
        qEntityTestAddRecorder(m_pGo->GrabEntitySettings(), "After", true, 4, 951);
        m_oLevel.AddGameObject(*m_pGo);
        m_oScene.AddLevel(m_oLevel, true);
        // The hook side knows the settings under an opaque type, so the object's entity settings
        // pass through as a reinterpreted pointer. It points into m_pGo's object and must not be
        // used once that is gone.
        CZ4TestMirrorHook::ms_pSettings = reinterpret_cast<SKMirrorEntitySettings const*>(&m_pGo->GetEntitySettings());
        // Local and world positions differ, so an entity placed from the wrong matrix would stand
        // at 9, 9, 9 instead of 1, 2, 3.
        m_oLeaf.LocalMatrix().pos = {9.0f, 9.0f, 9.0f};
        m_oLeaf.WorldMatrix().pos = {1.0f, 2.0f, 3.0f};
    }
    ~qCZ4MirrorEntityTest() override
    {
        // From here on hooks answer no settings, so none can ask for an entity during the
        // teardown.
        CZ4TestMirrorHook::ms_pSettings = nullptr;
        // Entities go while the context, the host and the level with their settings still exist;
        // the steps below then remove those one after another.
        m_oScene.m_pEntitySceneContext->GrabSpawner().DespawnAll();
        m_oScene.m_pEntitySceneContext->PostGameStop();
        m_oScene.RemoveLevel(m_oLevel);
        qCZ4Bridge::UnSetupGameScene();
        m_oScene.GameClearing();
        IKMirrorEntityHost::Install(nullptr);
        // The libraries were started on top of the archive manager, so they shut down before it.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Makes a hook through the world's factory; the temporary THook serves just to read the class
    // type and id. The result is null if the factory gives nothing or an object of another class,
    // so the tests assert on it. The caller hands the hook back with DeleteClass.
    template <class THook>
    THook* MakeHook()
    {
        THook* const p = dynamic_cast<THook*>(m_oWorld.m_Factory.CreateClass(THook().GetClassType(), THook().GetClassID()));
        // Slot 1 receives the fixture's leaf, the node that GetSceneLeaf has to find. Two hooks of
        // one test therefore share one place.
        if (p)
            p->m_apRefs[1] = &m_oLeaf;
        return p;
    }
    qCSpawner& Spawner() { return m_oScene.m_pEntitySceneContext->GrabSpawner(); }
    // Searches by the id made from "Cpnt", the name the constructor gives the settings; the two
    // must change together.
    static qCZ4TestMirrorCpnt* Cpnt(qCEntity& a_ro)
    {
        return a_ro.FindFirstEntityCpntT<qCZ4TestMirrorCpnt>(qCHashId("Cpnt"_qs, 0), false);
    }

    // Members are destroyed in reverse order after the destructor's body: the leaf first, then
    // level, scene, world and engine, and the tree last. The engine thus outlives the nodes that
    // take their frames from it.
    qCTestResourceTree m_oTree;
    LwTestEngine m_oLw;   // the nodes' frames
    CKTestWorld m_oWorld;
    qCZ4MirrorTestScene m_oScene;
    qCGameLevel m_oLevel;
    qCEntitySettingsGo* m_pGo = nullptr;
    qCZ4TestMirrorCpntSettings* m_pCpntSettings = nullptr;
    CSGLeaf m_oLeaf;
};
} // namespace

TEST_F(qCZ4MirrorEntityTest, AHookWithSettingsGetsAGameEntityAtItsNodeThatItsStopTakesAway)
{
    CZ4TestMirrorHook* const pHook = MakeHook<CZ4TestMirrorHook>();
    ASSERT_NE(pHook, nullptr);
    pHook->Start();
    ASSERT_NE(pHook->m_pMirrorEntity, nullptr);
    EXPECT_EQ(Spawner().ComputeSpawned(), 1u);
    qCZ4Entity* const pEntity = dynamic_cast<qCZ4Entity*>(pHook->m_pMirrorEntity);
    ASSERT_NE(pEntity, nullptr);
    EXPECT_EQ(pEntity->GetKObject(), static_cast<IKBaseClass*>(pHook));
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(1.0f, 2.0f, 3.0f)) << "the node's world translation, not its local one";
    // The fixture leaves the leaf's rotation alone, so the entity has to turn the forward axis (0,
    // 0, 1) into itself.
    qCVec3 const vLook = pEntity->GetOrientation().TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(vLook.m_fX, 0.0f, 1e-5f);
    EXPECT_NEAR(vLook.m_fY, 0.0f, 1e-5f);
    EXPECT_NEAR(vLook.m_fZ, 1.0f, 1e-5f);

    qCZ4TestMirrorCpnt* const pCpnt = Cpnt(*pEntity);
    ASSERT_NE(pCpnt, nullptr);
    EXPECT_EQ(pHook->m_pCpnt, pCpnt) << "the component points its hook back at itself";
    EXPECT_TRUE(pCpnt->IsActivated());
    // Moved after the spawn, so a height of 5 can just come from reading the node during the
    // frame: the entity itself started at y 2.
    m_oLeaf.WorldMatrix().pos.y = 5.0f;
    // Drops what the spawn logged, so the three entries counted below belong to this one frame.
    g_vsEntityTestLog.clear();
    m_oScene.Frame();
    EXPECT_EQ(pCpnt->m_uUpdates, 1u) << "in the context's post-update once active";
    std::vector<std::string> const vLog = qEntityTestTakeLog();
    ASSERT_EQ(vLog.size(), 3u);
    EXPECT_EQ(vLog[1], "post Cpnt") << "between priorities 949 and 951";
    EXPECT_EQ(pCpnt->m_fHeight, 5.0f);

    pHook->Stop();
    EXPECT_EQ(pHook->m_pMirrorEntity, nullptr);
    EXPECT_EQ(pHook->m_pCpnt, nullptr) << "cleared by the component's Destroy";
    EXPECT_EQ(Spawner().ComputeSpawned(), 0u);
    pHook->Stop();   // nothing left to despawn
    m_oWorld.m_Factory.DeleteClass(pHook);
}

// A node effect's entity starts where and looking the way the node says, and mirrors the node.
TEST_F(qCZ4MirrorEntityTest, ANodeEffectsEntityStartsAtTheGivenPlaceAndDirection)
{
    CZ4TestFogBox oFog;
    oFog.CreateEntity(CVector3(4.0f, 5.0f, 6.0f), CVector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(oFog.HasEntity());
    ASSERT_EQ(Spawner().ComputeSpawned(), 1u);
    // The test gets no pointer from CreateEntity, so it takes the spawner's first entity; the
    // count of 1 checked above makes that the right one.
    qCZ4Entity* const pEntity = dynamic_cast<qCZ4Entity*>(Spawner().m_oSpawned.GetFirst());
    ASSERT_NE(pEntity, nullptr);
    EXPECT_TRUE(oFog.HasEntity(pEntity));
    EXPECT_EQ(pEntity->GetKObject(), static_cast<IKBaseClass*>(&oFog));
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(4.0f, 5.0f, 6.0f));
    // Looking along (1, 0, 0) means that the forward axis (0, 0, 1) is turned onto x.
    qCVec3 const vLook = pEntity->GetOrientation().TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(vLook.m_fX, 1.0f, 1e-5f);
    EXPECT_NEAR(vLook.m_fZ, 0.0f, 1e-5f);
    EXPECT_EQ(Cpnt(*pEntity)->GetKObject(), nullptr) << "a node is not the test component's kind";
    // Despawned by hand, so the entity does not outlive the fog box on this stack frame that it
    // mirrors.
    qCZ4MirrorEntityHost::Grab().DespawnMirrorEntity(pEntity, true);
    EXPECT_EQ(Spawner().ComputeSpawned(), 0u);
}

TEST_F(qCZ4MirrorEntityTest, StoppingAndStartingAgainGivesANewEntityWhoseComponentComesAfterTheOldOneLeft)
{
    CZ4TestMirrorHook* const pHook = MakeHook<CZ4TestMirrorHook>();
    ASSERT_NE(pHook, nullptr);
    pHook->Start();
    qCZ4TestMirrorCpnt* const pOld = Cpnt(*static_cast<qCEntity*>(pHook->m_pMirrorEntity));
    pHook->Stop();
    pHook->Start();
    ASSERT_NE(pHook->m_pMirrorEntity, nullptr);
    qCZ4TestMirrorCpnt* const pNew = Cpnt(*static_cast<qCEntity*>(pHook->m_pMirrorEntity));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pHook->m_pCpnt, pNew);
    // The old component is gone by now; its pointer is used for its address alone and never
    // followed.
    std::string const sOld = std::to_string(reinterpret_cast<uintptr_t>(pOld));
    std::string const sNew = std::to_string(reinterpret_cast<uintptr_t>(pNew));
    // The exact order matters: a "clear" of the old component that came after the "set" of the new
    // one would wipe the hook's fresh pointer. The comparison also holds if the new component
    // lands at the old address.
    EXPECT_EQ(g_vsMirrorLog, (std::vector<std::string>{"set " + sOld, "clear " + sOld, "set " + sNew}));
    EXPECT_EQ(Spawner().ComputeSpawned(), 1u);
    pHook->Stop();
    m_oWorld.m_Factory.DeleteClass(pHook);
}

TEST_F(qCZ4MirrorEntityTest, NoSettingsOrNoGameSceneMakeNoEntityAndStopDoesNothing)
{
    CZ4TestMirrorHook* const pHook = MakeHook<CZ4TestMirrorHook>();
    ASSERT_NE(pHook, nullptr);
    // The fixture has already supplied valid settings, so they are taken away before the first
    // Start.
    CZ4TestMirrorHook::ms_pSettings = nullptr;
    pHook->Start();
    EXPECT_EQ(pHook->m_pMirrorEntity, nullptr);
    EXPECT_EQ(Spawner().ComputeSpawned(), 0u);
    pHook->Stop();
    EXPECT_EQ(pHook->m_pMirrorEntity, nullptr);

    // Outside a game: the host answers null and creates nothing; null despawns nothing.
    CZ4TestMirrorHook::ms_pSettings = reinterpret_cast<SKMirrorEntitySettings const*>(&m_pGo->GetEntitySettings());
    // Settings and entity context stay as they were, so the null result below is down to the
    // missing game scene alone.
    qCZ4Bridge::UnSetupGameScene();
    pHook->Start();
    EXPECT_EQ(pHook->m_pMirrorEntity, nullptr);
    qCZ4MirrorEntityHost::Grab().DespawnMirrorEntity(nullptr, true);
    // Set up again because the fixture's destructor takes the game scene down itself.
    qCZ4Bridge::SetupGameScene(m_oScene);
    EXPECT_EQ(Spawner().ComputeSpawned(), 0u);
    qCZ4MirrorEntityHost::Grab().DespawnMirrorEntity(nullptr, true);
    EXPECT_EQ(Spawner().ComputeSpawned(), 0u);
    m_oWorld.m_Factory.DeleteClass(pHook);
}

// A level's unload despawns every entity before its hooks stop: the hook's
// entity is gone then, and its Stop must not reach it.
TEST_F(qCZ4MirrorEntityTest, AStopAfterTheSpawnerLetGoOfEverythingTouchesNoFreedEntity)
{
    CZ4TestMirrorHook* const pHook = MakeHook<CZ4TestMirrorHook>();
    ASSERT_NE(pHook, nullptr);
    pHook->Start();
    ASSERT_NE(pHook->m_pMirrorEntity, nullptr);
    // The hook is still started at this point, yet its component clears the back pointer on its
    // way out.
    Spawner().DespawnAll();
    EXPECT_EQ(pHook->m_pCpnt, nullptr);
    pHook->Stop();
    EXPECT_EQ(pHook->m_pMirrorEntity, nullptr);
    m_oWorld.m_Factory.DeleteClass(pHook);
}

// An entity may end itself (its despawn component, its destroyed state): the
// hook that made it must not keep its address, or its Stop could take another
// entity made there later for it.
TEST_F(qCZ4MirrorEntityTest, AnEntityThatEndsItselfIsForgottenByItsHookWhoseStopSparesTheOthers)
{
    CZ4TestMirrorHook* const pFirst = MakeHook<CZ4TestMirrorHook>();
    CZ4TestMirrorHook* const pSecond = MakeHook<CZ4TestMirrorHook>();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    pFirst->Start();
    ASSERT_NE(pFirst->m_pMirrorEntity, nullptr);
    pFirst->m_pMirrorEntity->Despawn(true);
    EXPECT_EQ(pFirst->m_pMirrorEntity, nullptr) << "the hook still holds a freed entity";
    pSecond->Start();
    qCSpawnable* const pOthers = pSecond->m_pMirrorEntity;
    ASSERT_NE(pOthers, nullptr);
    // The first hook has no entity left, so the count stays at 1 and drops to 0 at the second
    // hook's own Stop.
    pFirst->Stop();
    ASSERT_EQ(Spawner().ComputeSpawned(), 1u);
    EXPECT_EQ(Spawner().m_oSpawned.GetFirst(), pOthers);
    EXPECT_EQ(pSecond->m_pMirrorEntity, pOthers);
    pSecond->Stop();
    EXPECT_EQ(Spawner().ComputeSpawned(), 0u);
    m_oWorld.m_Factory.DeleteClass(pFirst);
    m_oWorld.m_Factory.DeleteClass(pSecond);
}

// The same for a fog box, whose entities carry no effect-update component to
// tell it: its slot is emptied, and switching it off spares the others.
TEST_F(qCZ4MirrorEntityTest, AFogBoxEntityThatEndsItselfIsForgottenAndItsSwitchOffSparesTheOthers)
{
    CZ4TestFogBox oFog;
    oFog.CreateEntity(CVector3(4.0f, 5.0f, 6.0f), CVector3(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(oFog.m_Entities.size(), 1u);
    ASSERT_NE(oFog.m_Entities[0], nullptr);
    oFog.m_Entities[0]->Despawn(true);
    EXPECT_EQ(oFog.m_Entities, std::vector<qCSpawnable*>{nullptr}) << "the slot stays, emptied";
    CZ4TestMirrorHook* const pHook = MakeHook<CZ4TestMirrorHook>();
    ASSERT_NE(pHook, nullptr);
    pHook->Start();
    ASSERT_NE(pHook->m_pMirrorEntity, nullptr);
    EXPECT_FALSE(oFog.HasEntity(pHook->m_pMirrorEntity));
    // The list holds a single null slot here, so switching off has to pass over it and still leave
    // the list empty.
    oFog.ExternSwitchOff(0);
    EXPECT_TRUE(oFog.m_Entities.empty());
    EXPECT_EQ(Spawner().ComputeSpawned(), 1u) << "the hook's entity lives on";
    pHook->Stop();
    m_oWorld.m_Factory.DeleteClass(pHook);
}

TEST_F(qCZ4MirrorEntityTest, EntitiesOfOtherKindsKeepTheirComponentsInertButLiving)
{
    CZ4TestOtherHook* const pOther = MakeHook<CZ4TestOtherHook>();
    ASSERT_NE(pOther, nullptr);
    qCZ4EntitySpawnData oOtherKind;
    oOtherKind.m_pKObject = pOther;
    qCEntitySpawnData oForeign;
    oForeign.m_v3Position = qCVec3(4.0f, 5.0f, 6.0f);
    // Two ways to end up without an object: the game's own spawn data naming a hook of another
    // kind, and the engine's plain spawn data, which has no such field to fill. The entity is made
    // straight through context and spawner, so the host plays no part.
    for (qCSpawnData const* pData : {static_cast<qCSpawnData const*>(&oOtherKind), static_cast<qCSpawnData const*>(&oForeign)})
    {
        qCEntity* const pEntity = m_oScene.m_pEntitySceneContext->CreateNewEntity(m_pGo->GetEntitySettings());
        Spawner().AddSpawnableObject(*pEntity, *pData);
        qCZ4TestMirrorCpnt* const pCpnt = Cpnt(*pEntity);
        ASSERT_NE(pCpnt, nullptr);
        EXPECT_EQ(pCpnt->GetKObject(), nullptr);
        EXPECT_TRUE(pCpnt->IsLinked());
        EXPECT_TRUE(pCpnt->IsActivated());
        m_oScene.Frame();
        EXPECT_EQ(pCpnt->m_uUpdates, 1u);
        EXPECT_EQ(pCpnt->m_fHeight, -1.0f) << "nothing read without an object";
        // Despawned within the pass, so the second kind of data starts with no entity left over.
        pEntity->Despawn(true);
    }
    EXPECT_TRUE(g_vsMirrorLog.empty()) << "no back pointer touched";
    m_oWorld.m_Factory.DeleteClass(pOther);
}

TEST(qCZ4EntityCpntSettings, PriorityCopyAndFieldsOfLaterMinors)
{
    qCZ4TestMirrorCpntSettings oSaved;
    EXPECT_EQ(oSaved.GetPriority(), 1000);
    oSaved.m_iSince1 = 11;
    oSaved.m_sSince2 = "eleven"_qs;
    oSaved.m_oPicker.m_oManualName.SetName("Other"_qs);
    oSaved.m_bAutoActivate = true;
    oSaved.m_sEditorText = "note"_qs;

    qCZ4TestMirrorCpntSettings const oCopy(oSaved);
    EXPECT_EQ(oCopy.m_iSince1, 11);
    EXPECT_STREQ(oCopy.m_sSince2.m_sz, "eleven");
    EXPECT_STREQ(oCopy.m_sEditorText.m_sz, "note");
    EXPECT_TRUE(oCopy.m_bAutoActivate);
    EXPECT_EQ(oCopy.m_oPicker.m_oManualName.m_uId, oSaved.m_oPicker.m_oManualName.m_uId);
    EXPECT_EQ(oCopy.m_oPicker.m_pOwner, &oCopy) << "the copy's pickers are its own";
    EXPECT_EQ(oCopy.m_oLinkedPicker.m_pOwner, &oCopy);

    std::string const sText = qTestSaveText(oSaved);
    // These checks guard the replacements below, which depend on finding exactly these pieces in
    // the saved text.
    ASSERT_NE(sText.find("(1.2)"), std::string::npos) << sText;
    ASSERT_NE(sText.find("i|=11\n"), std::string::npos) << sText;
    ASSERT_NE(sText.find("s|=eleven\n"), std::string::npos) << sText;
    struct
    {
        unsigned int m_uMinor;
        int m_iSince1;
        char const* m_szSince2;
    } const aRows[] = {{0, 7, "seven"}, {1, 11, "seven"}, {2, 11, "eleven"}};
    for (auto const& r : aRows)
    {
        // Builds an older text out of the newest one: the version is rewritten and the fields that
        // minor did not have are cut. For minor 0, "(1.2)" becomes "(1.0)" and both field lines
        // go, so 7 and "seven" are expected.
        std::string s = qTestReplace(sText, "(1.2)", "(1." + std::to_string(r.m_uMinor) + ")");
        if (r.m_uMinor < 2)
            s = qTestReplace(s, "s|=eleven\n", "");
        if (r.m_uMinor < 1)
            s = qTestReplace(s, "i|=11\n", "");
        qCZ4TestMirrorCpntSettings o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(o.m_iSince1, r.m_iSince1) << r.m_uMinor;
        EXPECT_STREQ(o.m_sSince2.m_sz, r.m_szSince2) << r.m_uMinor;
        // The picker follows the two fields in the text, so a correct name also shows that the
        // reader kept its place after skipping them.
        EXPECT_EQ(o.m_oPicker.m_oManualName.m_uId, oSaved.m_oPicker.m_oManualName.m_uId) << r.m_uMinor;
    }
}
