// The entity spawner component in its four modes, the despawn component, the
// point light component, and the stored forms of the spawner settings with
// their count limit, saved and reloaded and as written by hand.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include "Common/GameEntity/qEntityCpntEntitySpawner.h"
#include "Common/GameEntity/qEntityCpntPointLight.h"
#include "Common/Serialization/qObjectFile_testutil.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qEntityCpntEntitySpawnerTest
{
// A kind "Spawner" with one spawner component "Sp" that spawns the kind "Spawned".
struct SpawnerField
{
    // The settings are filled in before Start and the spawning entity is placed after it. That
    // entity stands at (1, 0, 2) facing world X, so the locator's Z is world X and a speed of 2
    // becomes a world velocity of (2, 0, 0).
    SpawnerField(bool a_bAttach, bool a_bWhileActive, unsigned int a_uCount, char const* a_szTarget = "Spawned")
        : m_oWorld(false, false)
    {
        m_pSpawned = &m_oWorld.AddKind("Spawned");
        // The recorder is what makes an end visible: each spawned entity that is really destroyed
        // leaves one "destroy Rec" line in the log, which the tests count.
        qEntityTestAddRecorder(*m_pSpawned, "Rec", true, 4, 10);
        qCEntitySettings& ro = m_oWorld.AddKind("Spawner");
        m_pSettings = qCGpnTestWorld::AddCpnt<qCEntityCpntEntitySpawnerSettings>(ro, "Sp", false);
        // A target name carries its context in front of the kind's name, the form other tests here
        // spell out as "level:Spawned".
        m_pSettings->m_oEntitySettings.SetTargetName(
            qCTStr<char>((std::string(qIGoPtrOwner::ContextLevelColon.m_sz) + a_szTarget).c_str()));
        m_pSettings->m_bAttachToSpawner = a_bAttach;
        m_pSettings->m_bSpawnWhileActive = a_bWhileActive;
        m_pSettings->m_uCount = a_uCount;
        m_pSettings->m_fSpeed = 2.0f;
        m_oWorld.Start();
        m_pEntity = m_oWorld.Spawn(ro, qCVec3(1.0f, 0.0f, 2.0f), qCVec3::UnitX);
        m_pCpnt = qCGpnTestWorld::Cpnt<qCEntityCpntEntitySpawner>(*m_pEntity, "Sp");
    }
    // The spawned entities, wherever they belong (the component's only while it lives).
    std::vector<qCEntity*> Spawned()
    {
        // Free entities sit in the scene context's spawner and owned ones in the component's own,
        // so both are walked and the result doesn't depend on the mode.
        std::vector<qCEntity*> v;
        std::vector<qCSpawner*> vpSpawners{&m_oWorld.m_oScene.m_pContext->m_oSpawner};
        if (!m_bSpawnerGone)
            vpSpawners.push_back(&m_pCpnt->m_oSpawner);
        // The context's spawner also holds the spawning entity itself, so entities are picked by
        // their settings object and not merely counted.
        for (qCSpawner* pSpawner : vpSpawners)
            for (qCSpawnable* p = pSpawner->m_oSpawned.GetFirst(); !pSpawner->m_oSpawned.IsEnd(p); p = p->GetNext())
                if (&static_cast<qCEntity*>(p)->GetEntitySettings() == m_pSpawned)
                    v.push_back(static_cast<qCEntity*>(p));
        return v;
    }
    // Ends the spawning entity; answers how many spawned recorders were destroyed meanwhile.
    size_t EndSpawningEntity()
    {
        // Lines logged by earlier steps are thrown away first, so that the count below covers only
        // what this ending destroys.
        qEntityTestTakeLog();
        m_pEntity->DestroyEntity();
        m_oWorld.Step();
        // From here m_pCpnt and m_pEntity may no longer be followed. The flag keeps Spawned() away
        // from the component's spawner, which went with the component.
        m_bSpawnerGone = true;
        std::vector<std::string> const v = qEntityTestTakeLog();
        return static_cast<size_t>(std::count(v.begin(), v.end(), std::string("destroy Rec")));
    }

    qCGpnTestWorld m_oWorld;
    qCEntitySettings* m_pSpawned;
    qCEntityCpntEntitySpawnerSettings* m_pSettings;
    qCEntity* m_pEntity;
    qCEntityCpntEntitySpawner* m_pCpnt;
    // Must be set by whoever ends the spawning entity, before the next call of Spawned(), which
    // otherwise reads the spawner through m_pCpnt.
    bool m_bSpawnerGone = false;
};

// Compares each axis with a tolerance of 1e-5, for vectors that have been through a rotation and
// need not come out exact.
bool Near(qCVec3 const& a, qCVec3 const& b)
{
    return std::fabs(a.m_fX - b.m_fX) < 1e-5f && std::fabs(a.m_fY - b.m_fY) < 1e-5f && std::fabs(a.m_fZ - b.m_fZ) < 1e-5f;
}
} // namespace qEntityCpntEntitySpawnerTest

using namespace qEntityCpntEntitySpawnerTest;

// With both mode flags off the component owns nothing it spawns: the entities go to the scene
// context's spawner and outlast the component.
TEST(qEntityCpntEntitySpawner, OneShotSpawnsFreeEntitiesAtTheLocator)
{
    SpawnerField f(false, false, 3);
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    // A one-shot activation is already over when SafeActivate returns, which is why the same call
    // can be made again below.
    EXPECT_FALSE(f.m_pCpnt->IsActivated());
    std::vector<qCEntity*> const v = f.Spawned();
    ASSERT_EQ(v.size(), 3u);
    for (qCEntity* p : v)
    {
        EXPECT_EQ(p->m_pSpawner, &f.m_oWorld.m_oScene.m_pContext->m_oSpawner);   // they live on their own
        EXPECT_TRUE(Near(p->GetPosition(), qCVec3(1.0f, 0.0f, 2.0f)));
        // The locator's whole rotation is handed on: the spawned entity's Z axis points along
        // world X, as the spawning entity's does.
        EXPECT_TRUE(Near(p->GetOrientation().TransformVector(qCVec3::UnitZ), qCVec3::UnitX));
        // Speed 2 along the locator's Z, here world X, gives (2, 0, 0).
        EXPECT_TRUE(Near(p->GetVelocity(), qCVec3(2.0f, 0.0f, 0.0f)));
    }
    // In the free mode the component's own spawner stays unused, so its unlinking has nothing to
    // despawn.
    EXPECT_TRUE(f.m_pCpnt->m_oSpawner.IsEmpty());
    // A second activation adds three more; the component's end leaves them.
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    // Activations add up in this mode: 3 from the first and 3 from the second make 6.
    EXPECT_EQ(f.Spawned().size(), 6u);
    EXPECT_EQ(f.EndSpawningEntity(), 0u);
    EXPECT_EQ(f.Spawned().size(), 6u);
}

// While active, the batch belongs to the component's own spawner, and its life is bounded by the
// activation: deactivating despawns it, activating again makes a fresh one.
TEST(qEntityCpntEntitySpawner, WhileActiveKeepsOnlyTheLastBatch)
{
    SpawnerField f(false, true, 2);
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    EXPECT_TRUE(f.m_pCpnt->IsActivated());
    std::vector<qCEntity*> const vFirst = f.Spawned();
    ASSERT_EQ(vFirst.size(), 2u);
    // Ownership by the component's spawner is what lets deactivation and unlinking find the batch
    // again.
    EXPECT_EQ(vFirst[0]->m_pSpawner, &f.m_pCpnt->m_oSpawner);
    qIEntityCpnt::SafeDeactivate(f.m_pCpnt);
    // The batch leaves the spawner during SafeDeactivate itself, with no step in between. The
    // pointers in vFirst must not be used after this.
    EXPECT_EQ(f.Spawned().size(), 0u);
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    // Two and not four: the first batch is gone, so only the second activation's entities are
    // listed.
    EXPECT_EQ(f.m_pCpnt->m_oSpawner.ComputeSpawned(), 2u);
    EXPECT_EQ(f.Spawned().size(), 2u);
    // Unlinking the component (its entity ends) despawns what it owns.
    EXPECT_EQ(f.EndSpawningEntity(), 2u);
    EXPECT_EQ(f.Spawned().size(), 0u);
}

// In attached mode the spawned entities hang under the component's attach node, which hangs under
// the entity's node. Moving the locator therefore moves one node, and the entities follow through
// the graph.
TEST(qEntityCpntEntitySpawner, AttachedEntitiesFollowTheLocatorUntilTheyAreGone)
{
    SpawnerField f(true, false, 2);
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    EXPECT_FALSE(f.m_pCpnt->IsActivated());
    // Following doesn't depend on the component being active: the activation has ended, yet the
    // post-update stays connected while attached entities exist.
    EXPECT_TRUE(f.m_pCpnt->m_bPostUpdateConnected);
    std::vector<qCEntity*> const v = f.Spawned();
    ASSERT_EQ(v.size(), 2u);
    for (qCEntity* p : v)
    {
        EXPECT_EQ(p->m_oNode.GetParent(), &f.m_pCpnt->m_oAttachNode);
        EXPECT_TRUE(Near(p->GetPosition(), qCVec3(0.0f, 0.0f, 0.0f)));   // relative to the attach node
        // Velocity is in the attach node's space too: speed 2 along Z stays (0, 0, 2), where the
        // free mode turns it into world X.
        EXPECT_TRUE(Near(p->GetVelocity(), qCVec3(0.0f, 0.0f, 2.0f)));
    }
    EXPECT_EQ(f.m_pCpnt->m_oAttachNode.GetParent(), &f.m_pEntity->m_oNode);
    // The locator moves: the attach node follows at the next post-update, its scale untouched.
    f.m_pCpnt->m_oAttachNode.m_vScale = qCVec3(3.0f, 3.0f, 3.0f);
    // Only the translation row of the offset changes, by 1.5 along Y, so the expected node
    // translation can be read off directly.
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(0.0f, 1.5f, 0.0f));
    f.m_pCpnt->m_oWorldLocator.SetOffset(m);
    // Setting the offset alone moves nothing; the node is brought up to date by the component's
    // post-update within the next step.
    EXPECT_EQ(f.m_pCpnt->m_oAttachNode.m_vTranslation, qCVec3(0.0f, 0.0f, 0.0f));
    f.m_oWorld.Step();
    EXPECT_EQ(f.m_pCpnt->m_oAttachNode.m_vTranslation, qCVec3(0.0f, 1.5f, 0.0f));
    // The scale of 3 set by hand survives the update, so whoever scales the attach node is not
    // overwritten each frame.
    EXPECT_EQ(f.m_pCpnt->m_oAttachNode.m_vScale, qCVec3(3.0f, 3.0f, 3.0f));
    f.m_pCpnt->m_oAttachNode.m_vScale = qCVec3(1.0f, 1.0f, 1.0f);
    v[0]->m_oNode.ForceUpdateWorldTransformRec();
    // The pass from the entity's node comes last, so the attach node and the entity below it are
    // computed from a parent that is already up to date.
    f.m_pEntity->m_oNode.ForceUpdateWorldTransformRec();
    // The entity's (1, 0, 2) plus the offset (0, 1.5, 0) gives (1, 1.5, 2). The entity is turned
    // about Y, which leaves an offset along Y unchanged.
    EXPECT_TRUE(Near(v[0]->m_oNode.GetWorldTransform().GetTranslation(), qCVec3(1.0f, 1.5f, 2.0f)));
    // Once the attached entities are gone the component leaves the post-update.
    for (qCEntity* p : v)
        p->DestroyEntity();
    f.m_oWorld.Step();
    EXPECT_EQ(f.Spawned().size(), 0u);
    // The first step takes the entities out of the spawner. A second is run before the check, so
    // that a post-update has begun with the spawner already empty.
    f.m_oWorld.Step();
    EXPECT_FALSE(f.m_pCpnt->m_bPostUpdateConnected);
}

// Attached is on in both rounds and while-active is switched, so the owning rule is tried with the
// two flags together as well as with attached alone.
TEST(qEntityCpntEntitySpawner, UnlinkDespawnsOwnedEntitiesInEveryOwningMode)
{
    for (bool bWhileActive : {false, true})
    {
        SCOPED_TRACE(bWhileActive);
        SpawnerField f(true, bWhileActive, 2);
        qIEntityCpnt::SafeActivate(f.m_pCpnt);
        EXPECT_EQ(f.Spawned().size(), 2u);
        EXPECT_EQ(f.EndSpawningEntity(), 2u);
        // Zero covers the spawning entity too: neither it nor anything it spawned is left behind
        // in the scene context's spawner.
        EXPECT_EQ(f.m_oWorld.m_oScene.m_pContext->m_oSpawner.ComputeSpawned(), 0u);
    }
}

// A spawned entity's component that despawns the entity which spawned it
// (and so the component holding it) at once: the spawned entity, busy, is
// destroyed with its spawner yet freed only once its code has returned, by
// the next step or at the latest when the level ends.
TEST(qEntityCpntEntitySpawner, ASpawnedEntityEndingItsSpawnerFromItsOwnCode)
{
    // Two owning modes times two ways for the freeing to come about, by a step or by the end of
    // the level, make four runs.
    for (bool const bAttach : {true, false})
        for (bool const bStep : {true, false})
        {
            SCOPED_TRACE(std::string(bAttach ? "attached" : "while active") + (bStep ? ", a step" : ", the level ends"));
            std::vector<std::string> vLog;
            {
                // Exactly one of the two flags is on in each run. The field lives in an inner
                // block because its destruction is the end of the level that half of the runs
                // test.
                SpawnerField f(bAttach, !bAttach, 1);
                qIEntityCpnt::SafeActivate(f.m_pCpnt);
                std::vector<qCEntity*> const v = f.Spawned();
                ASSERT_EQ(v.size(), 1u);
                qCEntityTestRecorder* const pRec = qEntityTestCpnt(*v[0], "Rec");
                ASSERT_NE(pRec, nullptr);
                // The recorder is already active after spawning. It is switched off so that the
                // later SafeActivate really activates it and runs the callback, which is set only
                // in between.
                qIEntityCpnt::SafeDeactivate(pRec);
                qCSpawner& roSpawner = f.m_oWorld.m_oScene.m_pContext->m_oSpawner;
                // The callback captures a reference to the context's spawner, which belongs to the
                // world and so outlives the component that is despawned inside the call.
                pRec->m_fOnActivate = [&roSpawner](qCEntityTestRecorder& a_ro) {
                    roSpawner.DespawnAll();                 // the spawning entity, its component, its spawner
                    a_ro.Log("after");
                };
                qEntityTestTakeLog();
                qIEntityCpnt::SafeActivate(pRec);
                // The despawn ran inside the activation above, so the component's spawner must no
                // longer be read from here on.
                f.m_bSpawnerGone = true;
                vLog = qEntityTestTakeLog();
                // The line logged after DespawnAll shows that the recorder's code ran on to its
                // end after its own entity had been despawned.
                EXPECT_NE(std::find(vLog.begin(), vLog.end(), "after Rec"), vLog.end());
                // Still no destruction after the activation has returned: the freeing waits for
                // the step or the end of the level.
                EXPECT_EQ(std::count(vLog.begin(), vLog.end(), "destroy Rec"), 0);
                if (bStep)
                    f.m_oWorld.Step();
                vLog = qEntityTestTakeLog();
            }
            // Without a step the destruction is logged while the field is torn down, so the log is
            // read after the block. With a step the line was taken above, and reading again would
            // lose it.
            if (!bStep)
                vLog = qEntityTestTakeLog();
            // Exactly one: zero would mean the deferred entity was forgotten, two that it was
            // destroyed both with its spawner and afterwards.
            EXPECT_EQ(std::count(vLog.begin(), vLog.end(), "destroy Rec"), 1);
        }
}

TEST(qEntityCpntEntitySpawner, NothingToSpawn)
{
    // Two ways to have nothing to spawn: a target name that no kind bears, with a count of 3, and
    // a kind that exists, with a count of 0.
    struct
    {
        char const* m_szTarget;
        unsigned int m_uCount;
    } const aCases[] = {{"Nobody", 3}, {"Spawned", 0}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szTarget);
        SpawnerField f(false, false, c.m_uCount, c.m_szTarget);
        qIEntityCpnt::SafeActivate(f.m_pCpnt);
        EXPECT_EQ(f.Spawned().size(), 0u);
        EXPECT_FALSE(f.m_pCpnt->IsActivated());     // the one-shot still ends
    }
}

// Activating the component only asks for the end of the entity. The entity stays whole until the
// next step, so code running in the same call may still use it.
TEST(qEntityCpntDespawn, EntityEndsOneDispatchAfterActivation)
{
    qCGpnTestWorld oWorld(false, false);
    qCEntitySettings& ro = oWorld.AddKind("Kind");
    qCGpnTestWorld::AddCpnt<qCEntityCpntDespawnSettings>(ro, "Despawn", false);
    qEntityTestAddRecorder(ro, "Rec", true, 4, 10);
    oWorld.Start();
    qCEntity* const p = oWorld.Spawn(ro, qCVec3());
    qEntityTestTakeLog();
    qIEntityCpnt::SafeActivate(qCGpnTestWorld::Cpnt<qCEntityCpntDespawn>(*p, "Despawn"));
    // The component is off again before the entity is touched, and can be looked up on the entity
    // as before.
    EXPECT_FALSE(qCGpnTestWorld::Cpnt<qCEntityCpntDespawn>(*p, "Despawn")->IsActivated());
    EXPECT_FALSE(p->IsDestroyed());
    // An empty log shows that the neighbouring recorder has not been told of anything yet.
    EXPECT_TRUE(qEntityTestTakeLog().empty());
    oWorld.Step();
    EXPECT_EQ(oWorld.m_oScene.m_pContext->m_oSpawner.ComputeSpawned(), 0u);
    std::vector<std::string> const v = qEntityTestTakeLog();
    ASSERT_FALSE(v.empty());
    // Other lines may come before it, but the recorder's destruction has to be the last thing
    // logged.
    EXPECT_EQ(v.back(), "destroy Rec");
}

TEST(qEntityCpntEntitySpawner, StoredSettingsAtEachMinorAndTheCountLimit)
{
    // Settings made through the meta class are given back through _DestroyObject, at the end of
    // the test and for each loaded copy.
    qCEntityCpntEntitySpawnerSettings* const pSource =
        qCTRegisterClass<qCEntityCpntEntitySpawnerSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntEntitySpawnerSettings>();
    pSource->m_oEntitySettings.SetTargetName("level:Spawned"_qs);
    pSource->m_fSpeed = 4.0f;
    pSource->m_fReserved = 5.0f;
    pSource->m_bAttachToSpawner = true;
    pSource->m_bSpawnWhileActive = true;
    // The limit itself loads and one more is refused: 65536 passes, 65537 fails. The row at minor
    // 2 with the largest unsigned value shows the limit holds for old files too, and 0 is a valid
    // count.
    struct
    {
        unsigned int m_uMinor, m_uCount;
        bool m_bLoads;
    } const aCases[] = {
        {2, 7, true}, {3, 7, true}, {3, 0, true}, {3, 65536, true}, {3, 65537, false}, {2, 0xFFFFFFFFu, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_uCount);
        pSource->m_uCount = c.m_uCount;
        std::string s;
        {
            // The older minor is meant for the saving only, so its object ends with this block,
            // before the text is loaded again.
            qSGpnTestOlderMinor<qCEntityCpntEntitySpawnerSettings> oOlder(c.m_uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntEntitySpawnerSettings* const p =
            qCTRegisterClass<qCEntityCpntEntitySpawnerSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntEntitySpawnerSettings>();
        // The loader's answer is compared in both directions. The fields are looked at only after
        // a load that succeeded, as a refused one promises nothing about them.
        EXPECT_EQ(qTestLoadText(s, *p), c.m_bLoads);
        if (c.m_bLoads)
        {
            EXPECT_STREQ(p->m_oEntitySettings.GetTargetName().m_sz, "level:Spawned");
            EXPECT_EQ(p->m_fSpeed, 4.0f);
            EXPECT_EQ(p->m_fReserved, 5.0f);
            EXPECT_EQ(p->m_uCount, c.m_uCount);
            EXPECT_TRUE(p->m_bAttachToSpawner && p->m_bSpawnWhileActive);
        }
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);
}

namespace qEntityCpntEntitySpawnerTest
{
// Spawner settings written by hand at a minor: the base part, the entity
// settings "level:Spawned", the locator "Muzzle", speed 1.5, reserved 2.5,
// count 3; at minor 2 the dropped bool and vector (7, 8, 9) after the locator
// and the dropped float 6.5 after the count. The bools come from the caller.
std::string SpawnerFile(char a_cMinor, char a_cDroppedBool, char a_cAttach, char a_cWhileActive)
{
    // Compares characters, which works for minors of a single digit: '2' still gets the dropped
    // fields, '3' does not.
    bool const bOld = a_cMinor <= '2';
    // The spawner's own lines carry a type but no field name, as in "f|=1.5", so their order alone
    // decides which field gets which value. The sixteen matrix values of the locator form an
    // identity.
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n"
                       "*Class0=qCEntityCpntEntitySpawnerSettings[267629483](1.") + a_cMinor + ")<[207651625]\n"
           "*Class1=qIEntityCpntSettings[207651625](1.3)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
           "*Class3=qCEntityCpntPicker[228062177](1.0)<[1941868]\n"
           "*Class4=qC3dGraphicObjectCpntLocator[262619165](1.0)<[1941868]\n*Objects=0\nObject=C0\n{\n"
           "s|=Sp\nb|=1\nb|=1\nb|=0\nb|=1\ns|=\n=C3\n{\ns|=\ns|=\n}\n=C3\n{\ns|=\ns|=\n}\n=C3\n{\ns|=\ns|=\n}\n"
           "i|=2\ns|=level:Spawned\n"
           "=C4\n{\n=C3\n{\ns|=\ns|=\n}\ns|=Muzzle\n"
           "f|value[]=1\nf|value[]=0\nf|value[]=0\nf|value[]=0\nf|value[]=0\nf|value[]=1\nf|value[]=0\nf|value[]=0\n"
           "f|value[]=0\nf|value[]=0\nf|value[]=1\nf|value[]=0\nf|value[]=0\nf|value[]=0\nf|value[]=0\nf|value[]=1\n}\n"
           + (bOld ? std::string("b|=") + a_cDroppedBool + "\nf|=7\nf|=8\nf|=9\n" : std::string())
           + "f|=1.5\nf|=2.5\nu|=3\n" + (bOld ? "f|=6.5\n" : "") + "b|=" + a_cAttach + "\nb|=" + a_cWhileActive + "\n}\n";
}
} // namespace qEntityCpntEntitySpawnerTest

// Each row sets the bools apart, so no two fields read in each other's place unseen.
TEST(qEntityCpntEntitySpawner, AHandWrittenFileGivesEachFieldItsValueAndDropsTheOldOnes)
{
    // In the first row only the dropped bool is 1, so a reader that took it for one of the kept
    // flags would fail. The next rows set just one kept flag each, so swapped flags fail as well.
    struct
    {
        char m_cMinor, m_cDroppedBool;
        bool m_bAttach, m_bWhileActive;
    } const aCases[] = {{'2', '1', false, false}, {'2', '0', true, false}, {'2', '0', false, true}, {'3', '0', false, true},
                        {'3', '0', true, false}};
    for (auto const& c : aCases)
    {
        std::string const sFile = SpawnerFile(c.m_cMinor, c.m_cDroppedBool, c.m_bAttach ? '1' : '0', c.m_bWhileActive ? '1' : '0');
        // The whole file is the trace text, so a failing row shows exactly what was read.
        SCOPED_TRACE(sFile);
        qCEntityCpntEntitySpawnerSettings* const p =
            qCTRegisterClass<qCEntityCpntEntitySpawnerSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntEntitySpawnerSettings>();
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Sp");
        EXPECT_STREQ(p->m_oEntitySettings.GetTargetName().m_sz, "level:Spawned");
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Muzzle");
        // At minor 2 the dropped vector stands right before the speed. If its three floats were
        // not skipped, the speed would come out as 7.
        EXPECT_EQ(p->m_fSpeed, 1.5f);
        EXPECT_EQ(p->m_fReserved, 2.5f);
        EXPECT_EQ(p->m_uCount, 3u);
        EXPECT_EQ(p->m_bAttachToSpawner, c.m_bAttach);
        EXPECT_EQ(p->m_bSpawnWhileActive, c.m_bWhileActive);
        qISerializer::_DestroyObject(p);
    }
}

// The light hangs under the scene's root and not under the entity, so the component has to copy
// the position itself. The test follows that copying, and the colour taken from another component,
// through activation and deactivation.
TEST(qEntityCpntPointLight, FollowsTheEntityUnderTheSceneRootWhileActive)
{
    qCGpnTestWorld oWorld(false, false);
    qCEntitySettings& ro = oWorld.AddKind("Kind");
    qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(ro, "Pub");
    qCEntityCpntPointLightSettings* const pSettings = qCGpnTestWorld::AddCpnt<qCEntityCpntPointLightSettings>(ro, "Light", false);
    pSettings->m_oRangeValue.m_oDefaultValue.SetValue(0.0f);
    // The colour comes from the value published by "Pub"; the red default stands in until
    // something is published.
    pSettings->m_oColorValue.m_oCpntId.SetName("Pub"_qs);
    pSettings->m_oColorValue.m_iValueId = qCEntityTestPublisher::c_iValueId;
    pSettings->m_oColorValue.m_oDefaultValue.SetValue(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    oWorld.Start();
    qCEntity* const pEntity = oWorld.Spawn(ro, qCVec3(1.0f, 2.0f, 3.0f));
    qCEntityCpntPointLight* const p = qCGpnTestWorld::Cpnt<qCEntityCpntPointLight>(*pEntity, "Light");
    qC3dOmniLight& r = p->m_oLight;
    // The light is put under the root at linking, before any activation; activation only changes
    // its visibility and position.
    EXPECT_EQ(r.GetParent(), &oWorld.m_oScene.GrabSceneGraph().GrabRootNode());
    EXPECT_TRUE(r.m_bDeferred);
    EXPECT_FALSE(r.IsVisible());
    EXPECT_EQ(r.m_fDistMax, 0.0f);                           // a range of 0 stays in the tree
    EXPECT_EQ(r.m_cColor, qCColor(1.0f, 0.0f, 0.0f, 1.0f));  // read at Link
    // Values changed while inactive wait for the next post-update after activation.
    qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(qCEntityValueUnion(qCColor(0.0f, 0.0f, 1.0f, 1.0f)));
    // Publishing blue changes nothing on the light while the component is inactive.
    EXPECT_EQ(r.m_cColor, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(r.IsVisible());
    // The position is taken during activation itself, with no step, so the light is not first seen
    // somewhere else. The colour still waits for the post-update.
    EXPECT_EQ(r.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(r.m_cColor, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    // Position and orientation change together, so that the step below can show which of the two
    // reaches the light.
    pEntity->SetPosition(qCVec3(4.0f, 5.0f, 6.0f));
    pEntity->SetOrientation(qCQuaternion::FromAtAndUp(qCVec3::UnitX, qCVec3::UnitY));
    oWorld.Step();
    EXPECT_EQ(r.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(r.m_qRotation, qCQuaternion::Identity);        // only the position follows
    EXPECT_EQ(r.m_cColor, qCColor(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(r.GetParent(), &oWorld.m_oScene.GrabSceneGraph().GrabRootNode());
    qIEntityCpnt::SafeDeactivate(p);
    EXPECT_FALSE(r.IsVisible());
    // An inactive light costs no post-update: deactivation hides it and disconnects it.
    EXPECT_FALSE(p->m_bPostUpdateConnected);
    pEntity->DestroyEntity();
    oWorld.Step();
    EXPECT_EQ(oWorld.m_oScene.m_pContext->m_oSpawner.ComputeSpawned(), 0u);
}

// Range, colour and locator name must come back from the saved text. The floats are sums of powers
// of two, such as 7.5 and 0.75, so they can be compared exactly.
TEST(qEntityCpntPointLight, StoredSettings)
{
    qCEntityCpntPointLightSettings* const pSource =
        qCTRegisterClass<qCEntityCpntPointLightSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntPointLightSettings>();
    pSource->m_oRangeValue.m_oDefaultValue.SetValue(7.5f);
    pSource->m_oColorValue.m_oDefaultValue.SetValue(qCColor(0.25f, 0.5f, 0.75f, 1.0f));
    pSource->m_oLocator.m_sLocatorName = "Hand"_qs;
    std::string const s = qTestSaveText(*pSource);
    qCEntityCpntPointLightSettings* const p =
        qCTRegisterClass<qCEntityCpntPointLightSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntPointLightSettings>();
    ASSERT_TRUE(qTestLoadText(s, *p));
    EXPECT_EQ(p->m_oRangeValue.m_oDefaultValue.m_fValue, 7.5f);
    EXPECT_EQ(p->m_oColorValue.m_oDefaultValue.m_cValue, qCColor(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Hand");
    qISerializer::_DestroyObject(p);
    qISerializer::_DestroyObject(pSource);
}

// Settings that spawn themselves at activation would recurse without end:
// nesting stops after eight levels of spawns.
TEST(qEntityCpntEntitySpawner, SelfSpawningSettingsStop)
{
    qCGpnTestWorld oWorld(false, false);
    qCEntitySettings& ro = oWorld.AddKind("Self");
    // The component is active from the start, so each entity spawns its own two as soon as it is
    // spawned itself.
    qCEntityCpntEntitySpawnerSettings* const p = qCGpnTestWorld::AddCpnt<qCEntityCpntEntitySpawnerSettings>(ro, "Sp", true);
    p->m_oEntitySettings.SetTargetName("level:Self"_qs);
    p->m_uCount = 2;
    oWorld.Start();
    oWorld.Spawn(ro, qCVec3());
    // The placed entity is 1, and each of the eight levels doubles the last, from 2 up to 256, 511
    // in all. They are all free entities, so the context's spawner counts every one.
    EXPECT_EQ(oWorld.m_oScene.m_pContext->m_oSpawner.ComputeSpawned(), 1u + 2u + 4u + 8u + 16u + 32u + 64u + 128u + 256u);
}
