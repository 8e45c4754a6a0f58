// The enemy and bonus mirror components on the game scene's entities: the
// hook's local position, the switches of the events, the tips-bonus UI's
// bone offset, the bonus's fast spawns settled at the next update.
#include "bridge/qCZ4EntityCpntBonus.h"
#include "bridge/qCZ4EntityCpntEnemy.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdate.h"
#include "bridge/qCZ4EntityCpntLockable.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdate.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
struct qCZ4EnemyCpntTest : qCZ4MirrorCpntTest
{
    // "Enemy" picking "Spawn" (a recorder), "Tips" (a game UI) and "Killed" (a state).
    qCZ4EntityCpntEnemySettings* AddEnemy(char const* a_szBone = "")
    {
        AddRecorder("Spawn");
        AddCpnt<qCEntityCpntGameUiSettings>("Tips", false);
        AddCpnt<qCEntityCpntStateSettings>("Killed", false);
        qCZ4EntityCpntEnemySettings* const p = AddCpnt<qCZ4EntityCpntEnemySettings>("Enemy");
        Pick(p->m_oSpawnPicker, "Spawn");
        Pick(p->m_oTipsBonusUiPicker, "Tips");
        Pick(p->m_oKilledStatePicker, "Killed");
        p->m_sBoneName = qCTStr<char>(a_szBone);
        return p;
    }
};
} // namespace

namespace
{
template <class T>
qIEntityCpntSettings* Make()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}
} // namespace

// Each settings kind makes its own component, which only its settings make.
TEST(qCZ4EntityCpntKinds, SettingsMakeTheirComponentsWhichReflectionCannot)
{
    struct
    {
        qIEntityCpntSettings* m_pSettings;
        unsigned int m_uId;
        char const* m_szName;
    } const aRows[] = {
        {Make<qCZ4EntityCpntEnemySettings>(), 263729241, "qCZ4EntityCpntEnemy"},
        {Make<qCZ4EntityCpntBonusSettings>(), 260359594, "qCZ4EntityCpntBonus"},
        {Make<qCZ4EntityCpntLockableSettings>(), 263748498, "qCZ4EntityCpntLockable"},
        {Make<qCZ4EntityCpntMovableEntityUpdateSettings>(), 263987999, "qCZ4EntityCpntMovableEntityUpdate"},
        {Make<qCZ4EntityCpntFxEntityUpdateSettings>(), 264268013, "qCZ4EntityCpntFxEntityUpdate"},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        qIEntityCpnt* const pCpnt = r.m_pSettings->NewCpnt();
        ASSERT_NE(pCpnt, nullptr);
        EXPECT_EQ(pCpnt->GetClassId(), r.m_uId);
        EXPECT_EQ(&pCpnt->GetSettings(), r.m_pSettings);
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr);
        EXPECT_EQ(pCpnt->GetMetaClass(), pClass);
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass);
        EXPECT_EQ(pClass->m_pfDefaultConstruct, nullptr);
        EXPECT_TRUE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
        delete pCpnt;
        qISerializer::_DestroyObject(r.m_pSettings);
    }
}

// Settings written and read back by the serializer pick the same components
// and the same bone.
TEST_F(qCZ4EnemyCpntTest, StoredSettingsPickAsTheWrittenOnes)
{
    qCZ4EntityCpntEnemySettings* const pWritten = AddEnemy("Head");
    std::string const sText = qTestSaveText(*pWritten);
    ASSERT_FALSE(sText.empty());
    m_pGo->GrabEntitySettings().m_vpCpntSettings.FindAndRemove(pWritten);
    qISerializer::_DestroyObject(pWritten);
    qCZ4EntityCpntEnemySettings* const pRead =
        qCTRegisterClass<qCZ4EntityCpntEnemySettings>::MetaClass()->CreateObjectPtrT<qCZ4EntityCpntEnemySettings>();
    ASSERT_TRUE(qTestLoadText(sText, *pRead)) << sText;
    m_pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(pRead);
    MakeAnimated({"Spine", "Head"});
    Begin();
    qCEntity* const pEntity = Spawn(MakeHook<CZ4TestEnemyHook>(&m_oAnimated));
    qCZ4EntityCpntEnemy* const pEnemy = Cpnt<qCZ4EntityCpntEnemy>(*pEntity, "Enemy");
    ASSERT_NE(pEnemy, nullptr);
    EXPECT_EQ(pEnemy->m_pSpawnCpnt, qEntityTestCpnt(*pEntity, "Spawn"));
    EXPECT_EQ(pEnemy->m_pTipsBonusUi, Cpnt<qCEntityCpntGameUi>(*pEntity, "Tips"));
    EXPECT_EQ(pEnemy->m_pKilledState, Cpnt<qCEntityCpntState>(*pEntity, "Killed"));
    EXPECT_EQ(pEnemy->m_uBoneIndex, 1u);
}

TEST_F(qCZ4EnemyCpntTest, FollowsTheLocalPositionAndPointsItsHookBackUntilDestroyed)
{
    AddEnemy();
    Begin();
    CZ4TestEnemyHook* const pHook = MakeHook<CZ4TestEnemyHook>(&m_oLeaf);
    ASSERT_NE(pHook, nullptr);
    qCEntity* const pEntity = Spawn(pHook);
    qCZ4EntityCpntEnemy* const pEnemy = Cpnt<qCZ4EntityCpntEnemy>(*pEntity, "Enemy");
    ASSERT_NE(pEnemy, nullptr);
    EXPECT_EQ(pHook->m_pEnemyEntityCpnt, static_cast<IKEnemyEntityCpnt*>(pEnemy));
    EXPECT_TRUE(pEnemy->IsActivated());
    m_oScene.Frame();
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(1.0f, 2.0f, 3.0f)) << "the local translation, not the world one";
    m_oLeaf.LocalMatrix().pos = {4.0f, 5.0f, 6.0f};
    m_oScene.Frame();
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(4.0f, 5.0f, 6.0f));
    pEntity->Despawn(true);
    EXPECT_EQ(pHook->m_pEnemyEntityCpnt, nullptr);

    // A bonus hook is not an enemy: the component stays inert there.
    CZ4TestBonusHook* const pBonus = MakeHook<CZ4TestBonusHook>(&m_oLeaf);
    qCEntity* const pOther = Spawn(pBonus);
    EXPECT_EQ(Cpnt<qCZ4EntityCpntEnemy>(*pOther, "Enemy")->GetHook(), nullptr);
    m_oScene.Frame();
    EXPECT_EQ(pOther->GetPosition(), qCVec3(0.0f, 0.0f, 0.0f));
}

TEST_F(qCZ4EnemyCpntTest, EventsSwitchThePickedComponentsAndAKillOnlyOnAChange)
{
    AddEnemy();
    Begin();
    qCEntity* const pEntity = Spawn(MakeHook<CZ4TestEnemyHook>(&m_oLeaf));
    qCZ4EntityCpntEnemy* const pEnemy = Cpnt<qCZ4EntityCpntEnemy>(*pEntity, "Enemy");
    qIEntityCpnt* const pTips = Cpnt<qCEntityCpntGameUi>(*pEntity, "Tips");
    qIEntityCpnt* const pKilled = Cpnt<qCEntityCpntState>(*pEntity, "Killed");
    ASSERT_EQ(pEnemy->m_pTipsBonusUi, pTips);
    ASSERT_EQ(pEnemy->m_pKilledState, pKilled);
    qEntityTestTakeLog();
    pEnemy->OnKSpawn();
    pEnemy->OnKDespawn();
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Spawn", "off Spawn"}));
    pEnemy->OnKSetTipBonused();
    EXPECT_TRUE(pTips->IsActivated());
    pEnemy->OnKUnsetTipBonused();
    EXPECT_FALSE(pTips->IsActivated());

    pEnemy->SetKilled(false);
    EXPECT_FALSE(pKilled->IsActivated());
    pEnemy->SetKilled(true);
    EXPECT_TRUE(pKilled->IsActivated());
    // Switched off behind its back: the same value again leaves it alone.
    qIEntityCpnt::SafeDeactivate(pKilled);
    pEnemy->SetKilled(true);
    EXPECT_FALSE(pKilled->IsActivated());
    qIEntityCpnt::SafeActivate(pKilled);
    pEnemy->SetKilled(false);   // a respawn
    EXPECT_FALSE(pKilled->IsActivated());

    // Unlink forgets the spawn component and the UI, and keeps the killed state.
    pEnemy->Unlink();
    EXPECT_EQ(pEnemy->m_pSpawnCpnt, nullptr);
    EXPECT_EQ(pEnemy->m_pTipsBonusUi, nullptr);
    EXPECT_EQ(pEnemy->m_pKilledState, pKilled);
    pEnemy->Link();
}

// The first bone of that exact name wins; none, or a node without bones, drops the bone node.
TEST_F(qCZ4EnemyCpntTest, BoneWalkStopsAtTheFirstWholeCaseSensitiveMatch)
{
    MakeAnimated({"Spine", "Head", "Head"});
    struct
    {
        char const* m_szBone;
        bool m_bAnimated;
        unsigned int m_uIndex;
    } const aRows[] = {
        {"Head", true, 1}, {"Spine", true, 0}, {"head", true, 255}, {"Hea", true, 255},
        {"HeadX", true, 255}, {"", true, 255}, {"Head", false, 255},
    };
    qCZ4EntityCpntEnemySettings* const pSettings = AddEnemy();
    Begin();
    CZ4TestEnemyHook* const pAnimatedHook = MakeHook<CZ4TestEnemyHook>(&m_oAnimated);
    CZ4TestEnemyHook* const pPlainHook = MakeHook<CZ4TestEnemyHook>(&m_oLeaf);
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szBone);
        pSettings->m_sBoneName = qCTStr<char>(r.m_szBone);
        qCEntity* const pEntity = Spawn(r.m_bAnimated ? pAnimatedHook : pPlainHook);
        qCZ4EntityCpntEnemy* const pEnemy = Cpnt<qCZ4EntityCpntEnemy>(*pEntity, "Enemy");
        EXPECT_EQ(pEnemy->m_uBoneIndex, r.m_uIndex);
        EXPECT_EQ(pEnemy->m_pBoneNode, r.m_uIndex == 255 ? nullptr : &m_oAnimated);
        // Shown, the UI of a bone-less enemy keeps the offset it had.
        qCEntityCpntGameUi* const pTips = Cpnt<qCEntityCpntGameUi>(*pEntity, "Tips");
        pTips->m_v3Offset = qCVec3(-1.0f, -1.0f, -1.0f);
        pEnemy->OnKSetTipBonused();
        m_oScene.Frame();
        EXPECT_EQ(pTips->m_v3Offset == qCVec3(-1.0f, -1.0f, -1.0f), r.m_uIndex == 255);
        pEntity->Despawn(true);
    }
}

// A bone record may fill its whole size with no terminator: the name ends
// there, and the walk reads no further than the record.
TEST_F(qCZ4EnemyCpntTest, ABoneNameIsComparedNoFurtherThanItsRecord)
{
    MakeAnimated({"Spine", "Head"});
    size_t const uSize = CAnimatedNode::c_uBoneNameSize;
    // The last record is the block's last bytes, all of them name.
    char* const pRecords = static_cast<char*>(std::calloc(2, uSize));
    std::memcpy(pRecords, "Spine", 5);
    std::memset(pRecords + uSize, 'L', uSize);
    std::free(m_oAnimated.m_pBoneNames);
    m_oAnimated.m_pBoneNames = pRecords;
    m_oAnimated.m_ui32BoneNamesCapacity = 2;
    std::string const sLong(uSize - 1, 'L');
    struct
    {
        std::string m_sBone;
        unsigned int m_uIndex;
    } const aRows[] = {{sLong, 1}, {sLong + "L", 255}, {sLong + "LLLLLLLL", 255}};
    qCZ4EntityCpntEnemySettings* const pSettings = AddEnemy();
    Begin();
    CZ4TestEnemyHook* const pHook = MakeHook<CZ4TestEnemyHook>(&m_oAnimated);
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_sBone.size());
        pSettings->m_sBoneName = qCTStr<char>(r.m_sBone.c_str());
        qCEntity* const pEntity = Spawn(pHook);
        EXPECT_EQ(Cpnt<qCZ4EntityCpntEnemy>(*pEntity, "Enemy")->m_uBoneIndex, r.m_uIndex);
        pEntity->Despawn(true);
    }
}

// While the tips-bonus UI is shown, its offset takes it from the entity
// (the node's local position) to the bone's world point; otherwise the
// offset keeps what it had.
TEST_F(qCZ4EnemyCpntTest, TipsBonusOffsetReachesTheBoneOnlyWhileTheUiIsActive)
{
    MakeAnimated({"Spine", "Head"});
    ASSERT_EQ(m_oAnimated.GetNbBones(), 3u);
    m_oAnimated.m_pHierarchy->matrices[1].pos = {0.0f, 2.0f, 0.0f};
    m_oAnimated.m_pHierarchy->matrices[0].pos = {0.0f, 5.0f, 0.0f};
    // Turned a quarter about y: the bone's local +y stays up, its x goes to -z.
    LwMatrix& rWorld = m_oAnimated.WorldMatrix();
    rWorld.right = {0.0f, 0.0f, -1.0f};
    rWorld.up = {0.0f, 1.0f, 0.0f};
    rWorld.at = {1.0f, 0.0f, 0.0f};
    rWorld.pos = {10.0f, 0.0f, 0.0f};
    rWorld.flags = 0;
    m_oAnimated.m_pHierarchy->matrices[1].pos.x = 1.0f;
    m_oAnimated.LocalMatrix().pos = {1.0f, 2.0f, 3.0f};
    AddEnemy("Head");
    Begin();
    CZ4TestEnemyHook* const pHook = MakeHook<CZ4TestEnemyHook>(&m_oAnimated);
    qCEntity* const pEntity = Spawn(pHook);
    qCZ4EntityCpntEnemy* const pEnemy = Cpnt<qCZ4EntityCpntEnemy>(*pEntity, "Enemy");
    qCEntityCpntGameUi* const pTips = Cpnt<qCEntityCpntGameUi>(*pEntity, "Tips");
    ASSERT_EQ(pEnemy->m_pBoneNode, &m_oAnimated);
    pTips->m_v3Offset = qCVec3(-1.0f, -1.0f, -1.0f);
    m_oScene.Frame();
    EXPECT_EQ(pTips->m_v3Offset, qCVec3(-1.0f, -1.0f, -1.0f)) << "not marked yet";

    pHook->m_pEnemyEntityCpnt->OnKSetTipBonused();
    m_oScene.Frame();
    // Bone (1, 2, 0) in the node: (10, 2, -1) in the world, less (1, 2, 3).
    qCVec3 const v = pTips->m_v3Offset;
    EXPECT_NEAR(v.m_fX, 9.0f, 1e-5f);
    EXPECT_NEAR(v.m_fY, 0.0f, 1e-5f);
    EXPECT_NEAR(v.m_fZ, -4.0f, 1e-5f);

    pHook->m_pEnemyEntityCpnt->OnKUnsetTipBonused();
    m_oAnimated.m_pHierarchy->matrices[1].pos = {0.0f, 7.0f, 0.0f};
    m_oScene.Frame();
    EXPECT_EQ(pTips->m_v3Offset, v) << "unmarked: the offset stays";
}

namespace
{
struct qCZ4BonusCpntTest : qCZ4MirrorCpntTest
{
    qCZ4BonusCpntTest()
    {
        AddRecorder("Spawn");
        AddRecorder("Fast");
        qCZ4EntityCpntBonusSettings* const p = AddCpnt<qCZ4EntityCpntBonusSettings>("Bonus");
        Pick(p->m_oSpawnPicker, "Spawn");
        Pick(p->m_oFastSpawnPicker, "Fast");
        Begin();
        m_pHook = MakeHook<CZ4TestBonusHook>(&m_oLeaf);
        m_pEntity = Spawn(m_pHook);
        m_pBonus = Cpnt<qCZ4EntityCpntBonus>(*m_pEntity, "Bonus");
        qEntityTestTakeLog();
    }
    CZ4TestBonusHook* m_pHook = nullptr;
    qCEntity* m_pEntity = nullptr;
    qCZ4EntityCpntBonus* m_pBonus = nullptr;
};
} // namespace

TEST_F(qCZ4BonusCpntTest, FollowsTheLocalPositionAndSpawnsSwitchAtOnce)
{
    ASSERT_NE(m_pBonus, nullptr);
    EXPECT_EQ(m_pHook->m_pBonusEntityCpnt, static_cast<IKBonusEntityCpnt*>(m_pBonus));
    m_oScene.Frame();
    EXPECT_EQ(m_pEntity->GetPosition(), qCVec3(1.0f, 2.0f, 3.0f));
    m_pBonus->OnKSpawn();
    m_pBonus->OnKDespawn();
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Spawn", "off Spawn"}));
    m_pEntity->Despawn(true);
    EXPECT_EQ(m_pHook->m_pBonusEntityCpnt, nullptr);
}

// Fast spawns wait for the next update of an active component; both in one
// frame cancel out; the flags are clear after every update.
TEST_F(qCZ4BonusCpntTest, FastSpawnsAreSettledAtTheNextUpdate)
{
    struct
    {
        bool m_bFastOn;     // the fast-spawn component active before
        bool m_bSpawn, m_bDespawn;
        bool m_bActive;     // the bonus component active
        bool m_bExpectOn;
    } const aRows[] = {
        {false, true, false, true, true},   {true, false, true, true, false}, {false, true, true, true, false},
        {true, true, true, true, true},     {false, false, false, true, false}, {false, true, false, false, false},
    };
    qIEntityCpnt* const pFast = qEntityTestCpnt(*m_pEntity, "Fast");
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(std::to_string(&r - aRows));
        qIEntityCpnt::SafeSetActivate(pFast, r.m_bFastOn);
        qIEntityCpnt::SafeSetActivate(m_pBonus, r.m_bActive);
        if (r.m_bSpawn)
            m_pBonus->OnKFastSpawn();
        if (r.m_bDespawn)
            m_pBonus->OnKFastDespawn();
        EXPECT_EQ(pFast->IsActivated(), r.m_bFastOn) << "nothing at once";
        m_oScene.Frame();
        EXPECT_EQ(pFast->IsActivated(), r.m_bExpectOn);
        if (r.m_bActive)
        {
            EXPECT_FALSE(m_pBonus->m_bFastSpawnAsked);
            EXPECT_FALSE(m_pBonus->m_bFastDespawnAsked);
        }
        m_pBonus->m_bFastSpawnAsked = m_pBonus->m_bFastDespawnAsked = false;
    }
}
