// Spawner states as a game save keeps them: the designer's level written as a
// text level file, streamed in as master level "L1", its spawners listed by a
// mono state store; the state save takes their records, goes through its
// stored forms and puts them back on the running scene.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cmath>
#include <memory>

#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qStateSave.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntitySpawnerSaveTest
{
template <class T>
T* SaveTestAdd(qCGameLevel& a_roLevel, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return p;
}

qCResourceRef SaveTestLevelRef() { return qCResourceRef("Levels"_qs, "L1.level.ot"_qs, nullptr); }

// Sector "S"; settings "Crate" with two savable recorders, "Box"
// (auto-activated) and "Lamp"; spawners "Sp1" at (2, 0, 3) turned 90 degrees
// about Y and "Sp2" (reset on load), both inheriting Crate and naming S.
bool SaveTestWriteLevel(qCTestResourceTree& a_roTree)
{
    qCGameLevel oLevel;
    SaveTestAdd<qCEntitySectorGo>(oLevel, "S");
    qCEntitySettingsGo* const pCrate = SaveTestAdd<qCEntitySettingsGo>(oLevel, "Crate");
    qEntityTestAddRecorder(pCrate->GrabEntitySettings(), "Box", true)->m_bSavable = true;
    qEntityTestAddRecorder(pCrate->GrabEntitySettings(), "Lamp", false)->m_bSavable = true;
    for (char const* sz : {"Sp1", "Sp2"})
    {
        qCEntitySpawnerGo* const p = SaveTestAdd<qCEntitySpawnerGo>(oLevel, sz);
        p->m_oEntitySector.SetTargetName("level:S"_qs);
        qCEntitySettingsGoPtr* const pParent = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
        pParent->m_oGoPtr.SetTargetName("level:Crate"_qs);
        p->GrabEntitySettings().m_vpParents.AddParam(pParent);
        if (sz[2] == '1')
        {
            p->SetInitialPos(qCVec3(2.0f, 0.0f, 3.0f));
            p->SetInitialRot(qCQuaternion(0.0f, std::sin(0.78539816f), 0.0f, std::cos(0.78539816f)));
        }
        else
            p->m_bResetOnLoad = true;
    }
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    oId.m_oIdentifier.m_oRef = SaveTestLevelRef();
    oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
    oId.m_sLevelShortId = "L1"_qs;
    std::string const sPath = a_roTree / "Levels/L1.level.ot";
    return oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks);
}

struct SpawnerSaveFixture : ::testing::Test
{
    SpawnerSaveFixture()
    {
        g_vsEntityTestLog.clear();
        m_oTree.AddFolder("Levels");
        m_bWritten = SaveTestWriteLevel(m_oTree);
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        m_pScene = std::make_unique<qCGameScene>();
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_pScene->AddSceneContext(*m_pContext);
        m_pScene->GrabStreamer().m_oRequest = qCRscRequest(9);
        m_bStreamed = m_bWritten && m_pScene->GrabStreamer().AddMasterLevel(SaveTestLevelRef(), nullptr, true);
        m_pStore = SaveTestAdd<qCMonoStateStoreGo>(m_oLocal, "Mono");
        m_pScene->AddLevel(m_oLocal, true);
        m_pSector = Find<qCEntitySectorGo>("S");
        m_pSp1 = Find<qCEntitySpawnerGo>("Sp1");
        m_pSp2 = Find<qCEntitySpawnerGo>("Sp2");
        m_oSave.SetScene(m_pScene.get());
    }
    ~SpawnerSaveFixture() override
    {
        if (m_pScene->IsStarted())
            m_pScene->GameStop();
        m_pScene->RemoveLevel(m_oLocal);
        m_pScene->GrabStreamer().RemoveAllMasterLevels();
        m_pScene->DestroySceneContext(*m_pContext);
        m_oSave.Clear();
        m_pScene.reset();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        g_vsEntityTestLog.clear();
    }
    template <class T>
    T* Find(char const* a_szName) const
    {
        qCGameObject* const p = m_pScene->FindGameObject([a_szName](qCGameObject const& r)
                                                         { return r.GetGoName().Equals(qCTStr<char>(a_szName)); });
        return p && p->GetMetaClass()->IsKindOf(*qCTRegisterClass<T>::ms_pMetaClass) ? static_cast<T*>(p) : nullptr;
    }
    static bool Activated(qCEntitySpawnerGo const& a_ro, unsigned int a_u)
    {
        return a_u < a_ro.m_vPersistentDatas.GetLength() && a_ro.m_vPersistentDatas[a_u]->m_bActivated;
    }

    qSEntityTestWarnings m_oWarnings;
    qCTestResourceTree m_oTree;
    bool m_bWritten = false;
    bool m_bStreamed = false;
    std::unique_ptr<qCGameScene> m_pScene;
    qCEntitySceneContext* m_pContext = nullptr;
    qCGameLevel m_oLocal;
    qCMonoStateStoreGo* m_pStore = nullptr;
    qCEntitySectorGo* m_pSector = nullptr;
    qCEntitySpawnerGo* m_pSp1 = nullptr;
    qCEntitySpawnerGo* m_pSp2 = nullptr;
    qCStateSave m_oSave;
};
} // namespace qEntitySpawnerSaveTest

using namespace qEntitySpawnerSaveTest;

TEST_F(SpawnerSaveFixture, AStateSaveTakesAndPutsBackSpawnerStates)
{
    ASSERT_TRUE(m_bWritten);
    ASSERT_TRUE(m_bStreamed);
    ASSERT_TRUE(m_pSector && m_pSp1 && m_pSp2);
    ASSERT_TRUE(m_pStore->AddGo(*m_pSp1) && m_pStore->AddGo(*m_pSp2));
    m_pScene->GameStart();
    EXPECT_FALSE(m_pSp1->Sc_IsSpawned());                      // the sector starts disabled
    m_pSector->Sc_SetEnabled();
    ASSERT_TRUE(m_pSp1->Sc_IsSpawned() && m_pSp2->Sc_IsSpawned());
    EXPECT_EQ(m_pSp1->GetEntity()->m_oNode.GetTranslation(), qCVec3(2.0f, 0.0f, 3.0f));
    EXPECT_NEAR(m_pSp1->GetEntity()->GetOrientation().ComputeAt().m_fX, 1.0f, 1e-5f);   // facing +X, as stored
    ASSERT_EQ(m_pSp1->m_vPersistentDatas.GetLength(), 2u);     // Box, Lamp
    EXPECT_TRUE(Activated(*m_pSp1, 0));

    // Saved: Sp1 despawned with Box off and Lamp on; Sp2 lit too, but reset on load.
    m_pSp1->Sc_Despawn();
    m_pSp1->m_vPersistentDatas[0]->m_bActivated = false;
    m_pSp2->m_vPersistentDatas[1]->m_bActivated = true;
    m_oSave.SynchroEntriesWithScene();
    m_oSave.SynchroValuesFromScene(""_qs);                     // Lamp still off here
    // The same records taken again: the latest values, not copies piling up behind the first.
    m_pSp1->m_vPersistentDatas[1]->m_bActivated = true;
    m_oSave.SynchroValuesFromScene(""_qs);
    ASSERT_EQ(m_oSave.m_vpMonoEntries.GetLength(), 1u);
    ASSERT_EQ(m_oSave.m_vpMonoEntries[0]->m_vpItems.GetLength(), 2u);
    auto const* const pRecord =
        static_cast<qCEntitySpawnerGoState const*>(m_oSave.m_vpMonoEntries[0]->m_vpItems[0]->m_pState);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->m_vPersistentDatas.GetLength(), 2u);
    std::string const sText = qTestSaveText(m_oSave);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(m_oSave);

    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        SCOPED_TRACE(iBinary ? "binary" : "text");
        qCStateSave oLoaded;
        oLoaded.SetScene(m_pScene.get());
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        EXPECT_EQ(qTestSaveText(oLoaded), sText);
        // The live scene moved on: Sp1 spawned again from its starting state, Sp2 changed.
        m_pSp1->Sc_Spawn();
        m_pSp2->m_vPersistentDatas[0]->m_bActivated = false;
        ASSERT_TRUE(m_pSp1->Sc_IsSpawned());
        oLoaded.ApplyToScene(""_qs);
        EXPECT_FALSE(m_pSp1->IsSpawnRequested());
        EXPECT_FALSE(m_pSp1->Sc_IsSpawned());
        EXPECT_FALSE(Activated(*m_pSp1, 0));
        EXPECT_TRUE(Activated(*m_pSp1, 1));
        // Reset on load: the starting state (Box on, Lamp off), spawned since the sector is on.
        EXPECT_TRUE(m_pSp2->IsSpawnRequested());
        EXPECT_TRUE(m_pSp2->Sc_IsSpawned());
        EXPECT_TRUE(Activated(*m_pSp2, 0));
        EXPECT_FALSE(Activated(*m_pSp2, 1));
    }
}
