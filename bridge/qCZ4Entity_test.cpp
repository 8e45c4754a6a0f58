// The game's entities: every entity of the game scene's context is one; it
// mirrors the object of game spawn data only, and forgets it when destroyed.
#include "bridge/qCZ4Entity.h"

#include <gtest/gtest.h>

#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "K/KCore/IKBaseClass.h"
#include "bridge/qCZ4EntitySceneContext.h"

qIMPLEMENT_CLASS(qCEntityTestRecorderSettings);
qIMPLEMENT_CLASS(qCEntityTestRecorder);

namespace
{
class qCZ4EntityTestKObject : public IKBaseClass
{
public:
    unsigned GetClassType() const override { return 1; }
    unsigned GetClassID() const override { return 3; }
};

// A scene with the game's entity context in place of the engine's.
struct Z4EntityFixture : ::testing::Test
{
    // The settings object is named and given its recorder component before it joins the level, and
    // the context has its PreGameStart before any test spawns through it.
    Z4EntityFixture()
    {
        g_vsEntityTestLog.clear();
        m_pContext = qCTRegisterClass<qCZ4EntitySceneContext>::MetaClass()->CreateObjectPtrT<qCZ4EntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pContext->PreGameStart();
        m_pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        m_pGo->SetGoName("Mirror"_qs);
        qEntityTestAddRecorder(m_pGo->GrabEntitySettings(), "Rec", true);
        m_oLevel.AddGameObject(*m_pGo);
        m_oScene.AddLevel(m_oLevel, true);
    }
    // Undoes the setup with the context last: it is stopped first, but destroyed only once the
    // level has left the scene. The log is global, so it is emptied for the next test.
    ~Z4EntityFixture() override
    {
        m_pContext->PostGameStop();
        m_oScene.RemoveLevel(m_oLevel);
        m_oScene.DestroySceneContext(*m_pContext);
        g_vsEntityTestLog.clear();
    }
    // Takes the two steps of a spawn by hand: the context makes the entity, then its spawner
    // starts it with the data. The result is null if the context made something other than a
    // qCZ4Entity, which the tests assert against.
    qCZ4Entity* Spawn(qCSpawnData const& a_roData)
    {
        qCEntity* const p = m_pContext->CreateNewEntity(m_pGo->GetEntitySettings());
        m_pContext->GrabSpawner().AddSpawnableObject(*p, a_roData);
        return dynamic_cast<qCZ4Entity*>(p);
    }

    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCZ4EntitySceneContext* m_pContext = nullptr;
    qCEntitySettingsGo* m_pGo = nullptr;
    qCZ4EntityTestKObject m_oKObject;
};
} // namespace

TEST_F(Z4EntityFixture, MirrorsTheObjectOfGameSpawnDataOnly)
{
    qCZ4EntitySpawnData oGameData;
    oGameData.m_pKObject = &m_oKObject;
    oGameData.m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    qCEntitySpawnData oPlainData;
    oPlainData.m_v3Position = qCVec3(4.0f, 5.0f, 6.0f);

    qCZ4Entity* const pMirror = Spawn(oGameData);
    ASSERT_NE(pMirror, nullptr) << "the game's context makes game entities";
    EXPECT_EQ(pMirror->GetKObject(), &m_oKObject);
    EXPECT_EQ(pMirror->GetPosition(), qCVec3(1.0f, 2.0f, 3.0f)) << "the base's Init ran";

    qCZ4Entity* const pPlain = Spawn(oPlainData);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(pPlain->GetKObject(), nullptr) << "spawn data of another kind mirrors nothing";
    EXPECT_EQ(pPlain->GetPosition(), qCVec3(4.0f, 5.0f, 6.0f));
    ASSERT_NE(qEntityTestCpnt(*pPlain, "Rec"), nullptr) << "its components are made all the same";

    // Destroy alone must drop the object, so the pointer is checked before Despawn, while the
    // entity can still be read.
    pMirror->Destroy();
    EXPECT_EQ(pMirror->GetKObject(), nullptr) << "forgotten at Destroy";
    pMirror->Despawn(true);
    pPlain->Despawn(true);

    // The spawn data's metaclass must derive from the plain entity spawn data's, as both kinds go
    // through the same Spawn call.
    qIMetaClass const& roData = *qCTRegisterClass<qCZ4EntitySpawnData>::ms_pMetaClass;
    EXPECT_STREQ(roData.GetLabel().m_sz, "Zorb Entity Spawn Data");
    EXPECT_TRUE(roData.IsKindOf(*qCTRegisterClass<qCEntitySpawnData>::ms_pMetaClass));
}

// Here the entity comes from a spawner object in the level instead of the fixture's Spawn, and no
// game spawn data is given, so the cast must succeed while the mirrored object stays null.
TEST_F(Z4EntityFixture, AnEntitySpawnersEntityIsAGameEntityMirroringNothing)
{
    qCEntitySpawnerGo* const pSpawner = qCTRegisterClass<qCEntitySpawnerGo>::MetaClass()->CreateObjectPtrT<qCEntitySpawnerGo>();
    pSpawner->SetGoName("Spawner"_qs);
    m_oLevel.AddGameObject(*pSpawner);
    qCEntity* const p = pSpawner->SpawnEntity(m_pGo->GetEntitySettings());
    ASSERT_NE(p, nullptr);
    qCZ4Entity const* const pGame = dynamic_cast<qCZ4Entity const*>(p);
    ASSERT_NE(pGame, nullptr);
    EXPECT_EQ(pGame->GetKObject(), nullptr);
    pSpawner->Despawn();
}
