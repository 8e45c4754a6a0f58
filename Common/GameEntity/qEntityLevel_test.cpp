// Entity settings as a designer places them: a text level in an archive,
// streamed into a scene with an entity context, an entity spawned from it
// and run for a few frames, then destroyed from inside a fixed step.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cmath>

#include "Common/Engine/qGameScene_testutil.h"

// Builds a level of two settings objects, saves it as text, streams it back and checks the entity
// made from the merged settings. The fixture writes the level, sets up resource requests and adds
// an entity context to the scene; the test then loads the level, starts the game, spawns the door
// by hand and runs frames. Recorder components write to one global log that is emptied each time
// it is taken, so the log checks depend on their order.
extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace qEntityLevelTest
{
using tLog = std::vector<std::string>;

// Returns the settings so that callers can set flags before the level is saved. A null name makes
// an unnamed recorder, shown as "?" in the log.
qCEntityTestRecorderSettings* LevelRecorder(qCEntitySettingsGo& a_roGo, char const* a_szName, int a_iPhases, int a_iPriority)
{
    qCEntityTestRecorderSettings* const p = qEntityTestAddRecorder(a_roGo.GrabEntitySettings(), a_szName, false, a_iPhases, a_iPriority);
    return p;
}

// Door (parent Base; Lock, savable; publisher Knob), then Base (auto Lock,
// an unnamed auto recorder, a disabled Off), saved as a text level.
void WriteEntityLevel(qCSceneTestArchive& a_roArchive)
{
    qCGameLevel oLevel;
    qCEntitySettingsGo* const pDoor = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pDoor->SetGoName("Door"_qs);
    qCEntityTestScene::AddParent(*pDoor, "Base");
    LevelRecorder(*pDoor, "Lock", 7, 5)->m_bSavable = true;
    qCEntityTestPublisherSettings* const pKnob =
        qCTRegisterClass<qCEntityTestPublisherSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestPublisherSettings>();
    pKnob->m_oCpntId.SetName("Knob"_qs);
    pDoor->GrabEntitySettings().m_vpCpntSettings.AddParam(pKnob);
    oLevel.AddGameObject(*pDoor);
    qCEntitySettingsGo* const pBase = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pBase->SetGoName("Base"_qs);
    LevelRecorder(*pBase, "Lock", 7, 5)->m_bAutoActivate = true;
    // Mask 4 gives the post phase alone, where 7 gives pre, step and post. Priority 9 puts this
    // recorder ahead of Lock (5) within that phase.
    LevelRecorder(*pBase, nullptr, 4, 9)->m_bAutoActivate = true;
    LevelRecorder(*pBase, "Off", 7, 5)->m_bEnabled = false;
    oLevel.AddGameObject(*pBase);
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    oId.m_oIdentifier.m_oRef = SceneTestRef("Entities");
    oId.m_oIdentifier.m_oId.m_u32Val1 = 7;
    oId.m_sLevelShortId = "Ent"_qs;
    std::string const sPath = a_roArchive.m_oTree / "Levels/Entities.level.ot";
    // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void. A
    // failed save ends only the helper, and the constructor carries on.
    ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
}

struct LevelFixture : ::testing::Test
{
    LevelFixture()
    {
        g_vsEntityTestLog.clear();
        WriteEntityLevel(m_oArchive);
        // The test archive has no cooked data.
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        // The library is global, so its old value is kept before the overwrite and put back in the
        // destructor; other tests in the run would otherwise inherit it.
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
    }
    // GoogleTest runs this even after a failed ASSERT, so GameStop can come without a GameStart.
    // Level and context are taken out here, while m_oScene still exists.
    ~LevelFixture() override
    {
        m_oScene.GameStop();
        m_oScene.GrabStreamer().RemoveMasterLevel(SceneTestRef("Entities"));
        m_oScene.DestroySceneContext(*m_pContext);
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
    }
    qCEntitySettingsGo* Find(char const* a_szName)
    {
        return dynamic_cast<qCEntitySettingsGo*>(m_oScene.FindGameObjectByName(qCTStr<char>(a_szName)));
    }
    void Frame(float a_fDelta)
    {
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_oScene._GameUpdate(t);
    }

    qSEntityTestWarnings m_oWarnings;
    // Listed when the archive is scanned; its content written by the fixture.
    qCSceneTestArchive m_oArchive{{qSSceneTestLevel{"Entities", "Ent", {}, {}, {}}}};
    qCGameScene m_oScene;
    qCEntitySceneContext* m_pContext = nullptr;
    qCRscRequest m_oDefaultRequest;
};
} // namespace qEntityLevelTest

using namespace qEntityLevelTest;

TEST_F(LevelFixture, StreamedSettingsSpawnAndRunAnEntity)
{
    ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("Entities"), nullptr, true));
    qCEntitySettingsGo* const pDoor = Find("Door");
    ASSERT_NE(pDoor, nullptr);
    EXPECT_TRUE(pDoor->GetEntitySettings().IsAllResolved());
    m_oScene.GameStart();

    // What a spawner does: persistent data for Lock, activated, then the context's spawner.
    qCEntitySettings& roSettings = pDoor->GrabEntitySettings();
    qCTVector<qIEntityCpntSettings const*> const& rvSavable = roSettings.GetSavableEntityCpntSettings();
    ASSERT_EQ(rvSavable.GetLength(), 1u);
    qCEntityCpntPersistentData* const pData = rvSavable[0]->NewPersistentData();
    rvSavable[0]->InitPersistentData(*pData);
    pData->m_bActivated = true;
    qCEntitySpawnData oSpawn;
    oSpawn.m_v3Position = qCVec3(1.0f, 0.0f, 2.0f);
    oSpawn.m_v3Direction = qCVec3(1.0f, 0.0f, 0.0f);
    oSpawn.m_vpPersistentDatas.AddParam(pData);
    // This takes the settings alone; position, direction and saved data reach the entity with the
    // spawner call that follows.
    qCEntity* const pEntity = m_pContext->CreateNewEntity(roSettings);
    m_pContext->GrabSpawner().AddSpawnableObject(*pEntity, oSpawn);

    std::string sNames;
    for (unsigned int u = 0; u < pEntity->m_vpCpnts.GetLength(); ++u)
        sNames += std::string(pEntity->m_vpCpnts[u]->m_sCpntName.GetLength() ? pEntity->m_vpCpnts[u]->m_sCpntName.m_sz : "-") + " ";
    // Door's own components come first, then what Base adds. Base's Lock gives way to Door's, and
    // the disabled Off makes no component.
    EXPECT_EQ(sNames, "Lock Knob - ");
    EXPECT_EQ(pEntity->m_oNode.GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    qCQuaternion const& q = pEntity->m_oNode.m_qRotation;
    EXPECT_NEAR(q.m_fX, 0.0f, 1e-6f);
    // Facing +X is a quarter turn about Y. A quaternion holds the half angle, 90 / 2 = 45 degrees
    // or 0.78539816 radians: sine in Y, cosine in W.
    EXPECT_NEAR(q.m_fY, std::sin(0.78539816f), 1e-6f);
    EXPECT_NEAR(q.m_fZ, 0.0f, 1e-6f);
    EXPECT_NEAR(q.m_fW, std::cos(0.78539816f), 1e-6f);
    EXPECT_EQ(pEntity->m_oNode.GetTranslation(), qCVec3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"init Lock", "init ?", "link Lock", "link ?", "on Lock", "on ?"}));

    // The 0.25 delta is cut to 0.1, then split into steps of at most 0.04: 0.04 + 0.04 + 0.02. The
    // frame time after "@" still grows by the full delta, to 0.25 and then 0.28.
    Frame(0.25f);
    Frame(0.03f);
    Frame(0.0f);                                            // paused: nothing runs
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{
                                        "pre 0.1@0.25 Lock",
                                        "step 0.04@0.25 Lock",
                                        "step 0.04@0.29 Lock",
                                        "step 0.02@0.33 Lock",
                                        "post 0.1@0.25 ?",
                                        "post 0.1@0.25 Lock",
                                        "pre 0.03@0.28 Lock",
                                        "step 0.03@0.28 Lock",
                                        "post 0.03@0.28 ?",
                                        "post 0.03@0.28 Lock",
                                    }));

    // Destroyed from a fixed step, twice: gone at the end of that step.
    qCEntityTestRecorder* const pLock = qEntityTestCpnt(*pEntity, "Lock");
    pLock->m_fOnUpdate = [pEntity](qCEntityTestRecorder&) {
        // The recorder is updated in pre, step and post, so the newest log line tells which phase
        // this is. This relies on the recorder logging before it calls back.
        if (g_vsEntityTestLog.back().rfind("step", 0) != 0)
            return;
        pEntity->DestroyEntity();
        pEntity->DestroyEntity();
    };
    Frame(0.08f);
    // A delta of 0.08 would give steps at 0.36 and 0.40. The second step and the post phase are
    // absent because the entity is gone, and the double call leaves each teardown line once.
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"pre 0.08@0.36 Lock", "step 0.04@0.36 Lock", "off Lock", "off ?", "unlink Lock",
                                          "unlink ?", "destroy Lock", "destroy ?"}));
    EXPECT_TRUE(m_pContext->GrabSpawner().IsEmpty());
    EXPECT_TRUE(pData->m_bActivated);                       // the stopping pass left the save alone
    // The data stays with the test and outlives the entity. Checks made since its creation use
    // EXPECT, so a failed one cannot skip this release.
    qISerializer::_DestroyObject(pData);
}
