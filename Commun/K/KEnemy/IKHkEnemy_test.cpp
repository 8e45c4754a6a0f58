// The enemy hook: its level data, components, and the spawn and despawn steps
// with the fog-box entries it gives back.
#include "Commun/K/KEnemy/IKHkEnemy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
using kenemy::CTestGrpEnemy;
using kenemy::CTestHkEnemy;
using kenemy::SEnemyData;

class CTestGameManager : public TKTestClass<12, 907, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return KMakeIdent(12, 908); }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 909); }
};

// An enemy kind that logs its spawn steps as they see the world.
class CLoggingEnemy : public CTestHkEnemy
{
public:
    void Initialize() override
    {
        IKGrpEnemy* pGroup = GetGroupEnemy();
        m_Steps.push_back(std::string("initialize listed=") +
                          (pGroup && pGroup->m_ppSpawned && pGroup->m_ppSpawned[0] == this ? "1" : "0") +
                          " subscribed=" + std::to_string(m_Avoidance.m_u8Subscribed));
        IKHkEnemy::Initialize();
    }
    std::vector<std::string> m_Steps;
};

// A world with an enemy group held by the game manager, the avoidance service
// and the graphic module for the scene classes.
struct SEnemyWorld
{
    SEnemyWorld()
    {
        m_Manager.m_apLevelObjects[0] = &m_Group;
        m_Graphic.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_Avoidance.InitializeService();
        m_Group.PostLoad(eSerializationLevel);
        m_Cpnt.m_Move.m_Tuning.m_fRadius = 0.3f;
    }
    ~SEnemyWorld()
    {
        m_Graphic.m_World.m_pPages->SetKGameManager(nullptr);
        m_Graphic.m_World.m_pPages->SetServiceAvoidance(nullptr);
    }
    kgl::CGraphicWorld m_Graphic;
    CTestGameManager m_Manager;
    CTestGrpEnemy m_Group;
    CKSrvAvoidance m_Avoidance;
    CKEnemyCpnt m_Cpnt;
};

std::vector<unsigned char> EnemyFile(SEnemyData const& a_D)
{
    CKTestMemFile file;
    khero::WriteHookBasics(&file, nullptr);
    kenemy::WriteEnemyData(&file, a_D);
    return file.m_Bytes;
}

void ExpectEmpty(IKHkEnemy const& a_E)
{
    EXPECT_EQ(a_E.m_ppObjects, nullptr);
    EXPECT_EQ(a_E.m_ppVolumes, nullptr);
    EXPECT_EQ(a_E.m_pu8VolumesPerType, nullptr);
    EXPECT_EQ(a_E.m_pAttackRecords, nullptr);
    EXPECT_EQ(a_E.m_ppAttackVolumes, nullptr);
    EXPECT_EQ(a_E.m_ppHotSpots, nullptr);
    EXPECT_EQ(a_E.m_ppFogBoxes, nullptr);
    EXPECT_EQ(a_E.m_u8VolumeTypeCount, 0);
    EXPECT_EQ(a_E.m_u8AttackCount, 0);
}
}  // namespace

TEST(IKHkEnemyTest, LoadLandsEveryFieldAndRefusesBadData)
{
    SEnemyWorld w;
    CKDynamicBoundingSphere sphereA, sphereB, sphereC;
    CFogBoxNodeFx fog;
    CKShadowCpnt shadow;
    CTestGrpEnemy squad;
    SEnemyData d;
    d.m_Volumes = {&sphereA, &sphereB, nullptr};
    d.m_VolumesPerType = {2, 1};
    d.m_FirstPerType = {0, 2};
    d.m_Attacks = {{0x0104, 3, -1, -1}, {0x0020, 1, -1, -2}};
    d.m_AttackValues = {77, 88};
    d.m_AttackOffsets = {{1, 2, 3}, {4, 5, 6}};
    d.m_FogBoxes = {&fog};
    d.m_u8Type = 1;
    d.m_pSquad = &squad;
    d.m_pSecond = &sphereC;
    d.m_pEnemyCpnt = &w.m_Cpnt;
    d.m_pShadow = &shadow;
    std::vector<unsigned char> const bytes = EnemyFile(d);

    CTestHkEnemy e;
    CKTestMemFile in(bytes);
    ASSERT_EQ(e.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, bytes.size());
    ASSERT_EQ(e.m_u8VolumeCount, 3);
    EXPECT_EQ(e.m_ppVolumes[1], &sphereB);
    EXPECT_EQ(e.m_ppVolumes[2], nullptr);
    ASSERT_EQ(e.m_u8VolumeTypeCount, 2);
    EXPECT_EQ(e.m_pu8VolumesPerType[0], 2);
    EXPECT_EQ(e.m_pu8FirstVolumePerType[1], 2);
    ASSERT_EQ(e.m_u8AttackCount, 2);
    EXPECT_EQ(e.m_pAttackRecords[0].m_u16Properties, 0x0104);
    EXPECT_EQ(e.m_pAttackRecords[0].m_u8Kind, 3);
    EXPECT_EQ(e.m_pAttackRecords[1].m_i8HotSpot, -2);
    EXPECT_EQ(e.m_pu32AttackValues[1], 88u);
    EXPECT_EQ(e.m_pvAttackOffsets[1], CVector3(4, 5, 6));
    EXPECT_EQ(e.m_ppAttackVolumes[0], nullptr);
    EXPECT_EQ(e.m_ppAttackVolumes[1], nullptr);
    EXPECT_EQ(e.m_u8HotSpotCount, 0);
    EXPECT_EQ(e.m_ppHotSpots, nullptr);
    ASSERT_EQ(e.m_u8FogBoxCount, 1);
    EXPECT_EQ(e.m_ppFogBoxes[0], &fog);
    EXPECT_EQ(e.m_u8EnemyType, 1);
    EXPECT_EQ(e.m_pSquad, &squad);
    EXPECT_EQ(e.m_pSecondReference, &sphereC);
    EXPECT_EQ(e.m_vPosition, CVector3(1, 2, 3));
    EXPECT_EQ(e.m_vMotion, g_nullVector);
    EXPECT_EQ(e.m_PathFinding.m_fThreshold, 0.25f);
    EXPECT_EQ(e.m_PathFinding.m_BaseCharacter.m_fSize, 0.4f);
    EXPECT_EQ(e.m_Avoidance.m_fRadius, 0.6f);
    EXPECT_EQ(e.m_Avoidance.m_pNode, nullptr);
    EXPECT_EQ(e.m_pEnemyCpnt, &w.m_Cpnt);
    EXPECT_EQ(e.m_SquadPlace.m_vTarget, CVector3(1, 0, 2));
    EXPECT_EQ(e.m_SquadPlace.m_au32Kinds[2], 9u);
    EXPECT_EQ(e.m_u32SquadFlags, 0x30u);
    EXPECT_EQ(e.m_pShadowCpnt, &shadow);
    // Another pass reads nothing more.
    CTestHkEnemy other;
    CKTestMemFile game(bytes);
    EXPECT_EQ(other.Load(&game, eSerializationGame), 1);
    EXPECT_EQ(other.m_u8VolumeCount, 0);

    // Every cut of the file fails and keeps nothing.
    for (size_t uCut = 0; uCut < bytes.size(); ++uCut)
    {
        CTestHkEnemy refused;
        CKTestMemFile file(std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(uCut)));
        ASSERT_EQ(refused.Load(&file, eSerializationLevel), 0) << uCut;
        ExpectEmpty(refused);
    }
    struct SBad
    {
        char const* m_szWhat;
        SEnemyData m_Data;
    };
    auto with = [&d](auto a_fChange) {
        SEnemyData b = d;
        a_fChange(b);
        return b;
    };
    SBad const aBad[] = {
        {"a type's volumes past the array", with([](SEnemyData& b) { b.m_FirstPerType = {0, 3}; })},
        {"a type too long", with([](SEnemyData& b) { b.m_VolumesPerType = {4, 1}; })},
        {"attack object past the objects", with([](SEnemyData& b) { b.m_Attacks[0].m_i8Object = 0; })},
        {"attack object negative", with([](SEnemyData& b) { b.m_Attacks[0].m_i8Object = -5; })},
        {"attack hot spot past the hot spots", with([](SEnemyData& b) { b.m_Attacks[1].m_i8HotSpot = 0; })},
        {"attack hot spot -3", with([](SEnemyData& b) { b.m_Attacks[1].m_i8HotSpot = -3; })},
        {"enemy component of another kind", with([&](SEnemyData& b) { b.m_pEnemyCpnt = &shadow; })},
        {"shadow component of another kind", with([&](SEnemyData& b) { b.m_pShadow = &w.m_Cpnt; })},
        {"a volume that is not one", with([&](SEnemyData& b) { b.m_Volumes[0] = &fog; })},
        {"a fog box that is not one", with([&](SEnemyData& b) { b.m_FogBoxes[0] = &sphereA; })},
    };
    for (SBad const& b : aBad)
    {
        CTestHkEnemy refused;
        CKTestMemFile file(EnemyFile(b.m_Data));
        EXPECT_EQ(refused.Load(&file, eSerializationLevel), 0) << b.m_szWhat;
        ExpectEmpty(refused);
        EXPECT_EQ(refused.m_pEnemyCpnt, nullptr) << b.m_szWhat;
    }
    // Counts past the bytes left: the object count, the volume-type count.
    CKTestMemFile basics;
    khero::WriteHookBasics(&basics, nullptr);
    size_t const uObjects = basics.m_Bytes.size() + 8;  // after the raw animation reference
    size_t const uTypes = uObjects + 1 + 1 + 1 + 3 * 8;
    for (size_t uAt : {uObjects, uTypes})
    {
        std::vector<unsigned char> many = bytes;
        many[uAt] = 0xFF;
        CTestHkEnemy refused;
        CKTestMemFile file(many);
        EXPECT_EQ(refused.Load(&file, eSerializationLevel), 0) << uAt;
        ExpectEmpty(refused);
    }
}

TEST(IKHkEnemyTest, ComponentsByIdent)
{
    SEnemyWorld w;
    CTestHkEnemy e;
    EXPECT_EQ(e.GetComponent(12300), nullptr) << "no enemy component yet";
    e.m_pEnemyCpnt = &w.m_Cpnt;
    EXPECT_EQ(static_cast<void*>(e.GetComponent(70)), static_cast<void*>(&e.m_SquadPlace));
    EXPECT_EQ(static_cast<void*>(e.GetComponent(134)), static_cast<void*>(&e.m_Avoidance));
    EXPECT_EQ(static_cast<void*>(e.GetComponent(12300)), static_cast<void*>(&w.m_Cpnt.m_Move));
    for (unsigned uOther : {0u, 6u, 71u, 390u, 12299u, 12301u})
    {
        EXPECT_EQ(e.GetComponent(uOther), nullptr) << uOther;
    }
}

// Spawn: listed, then initialised, then subscribed; bits 0x08 and 0x20
// cleared; the follower sized by the radius. Despawn gives back the fog-box
// entry: the last one's matrix is copied into the freed one, whose pointer stays.
TEST(IKHkEnemyTest, SpawnAndDespawnStepsAndTheFogBoxEntry)
{
    SEnemyWorld w;
    kgl::CFxHost host;
    CLoggingEnemy e;
    CTestHkEnemy before, after;
    CFogBoxNodeFx fog;
    fog.m_pSubs = new CFogBoxNodeFx::SSub[4];
    fog.m_ui32SubCount = 4;
    for (uint32_t i = 0; i < 4; ++i)
    {
        fog.m_pSubs[i].m_pMatrix = CMatrix34::CreateMatrix();
        fog.m_pSubs[i].m_pMatrix->pos = {float(i), float(2 * i), 0.0f};
    }
    IKSerializable* apOwners[3] = {&before, &e, &after};
    for (IKSerializable* p : apOwners)
    {
        ASSERT_NE(fog.InternSwitchOn(p, 1.0f), nullptr);
    }
    CFogBoxNodeFx* apFog[1] = {&fog};
    e.m_ppFogBoxes = apFog;
    e.m_u8FogBoxCount = 1;
    e.m_u8EnemyType = 0;
    e.m_pEnemyCpnt = &w.m_Cpnt;
    e.m_u32Flags |= 0x08 | 0x20 | 0x04;
    e.m_vPosition = {3, 0, 4};

    e.OnPostSpawn();
    EXPECT_EQ(e.m_Steps, std::vector<std::string>{"initialize listed=1 subscribed=0"});
    EXPECT_EQ(e.m_Avoidance.m_u8Subscribed, 1);
    EXPECT_EQ(e.m_u32Flags & 0x2C, 0x04u);
    EXPECT_EQ(w.m_Group.m_ppSpawned[0], &e);
    EXPECT_FLOAT_EQ(e.m_PathFinding.m_BaseCharacter.m_fSize, 0.3f);
    EXPECT_FLOAT_EQ(e.m_PathFinding.m_fThreshold, 0.09f) << "min(0.3, 0.7, 0.5) squared";
    EXPECT_EQ(e.m_vPreviousPosition, CVector3(3, 0, 4));
    EXPECT_FLOAT_EQ(e.m_fFallThreshold, 0.5f);

    CMatrix34* const pOwnMatrix = fog.m_pSubs[1].m_pMatrix;
    CMatrix34* const pLastMatrix = fog.m_pSubs[2].m_pMatrix;
    e.OnPreDespawn();
    EXPECT_EQ(w.m_Group.m_ppSpawned[0], nullptr);
    EXPECT_EQ(e.m_Avoidance.m_u8Subscribed, 0);
    EXPECT_EQ(fog.m_ui32SubsInUse, 2u);
    EXPECT_EQ(fog.m_pSubs[0].m_pOwner, &before);
    EXPECT_EQ(fog.m_pSubs[1].m_pOwner, &after);
    EXPECT_EQ(fog.m_pSubs[2].m_pOwner, nullptr);
    EXPECT_EQ(fog.m_pSubs[1].m_pMatrix, pOwnMatrix) << "each entry keeps the matrix it owns";
    EXPECT_EQ(fog.m_pSubs[2].m_pMatrix, pLastMatrix);
    EXPECT_EQ(std::memcmp(pOwnMatrix, pLastMatrix, sizeof(CMatrix34)), 0);
    // Despawned twice: nothing of this enemy is left to give back.
    e.OnPreDespawn();
    EXPECT_EQ(fog.m_ui32SubsInUse, 2u);
    e.m_ppFogBoxes = nullptr;
    e.m_u8FogBoxCount = 0;
    fog.Destroy();  // frees every matrix once (LSan and ASan watch)
}

TEST(IKHkEnemyTest, VolumesByTypeAndKilledBit)
{
    SEnemyWorld w;
    CKDynamicBoundingSphere a, b, c;
    IKBoundingVolume* apVolumes[3] = {&a, &b, &c};
    uint8_t au8Per[2] = {2, 1};
    uint8_t au8First[2] = {0, 2};
    CTestHkEnemy e;
    e.m_ppVolumes = apVolumes;
    e.m_u8VolumeCount = 3;
    e.m_pu8VolumesPerType = au8Per;
    e.m_pu8FirstVolumePerType = au8First;
    e.m_u8VolumeTypeCount = 2;
    e.EnablePropertiesBVByType(0, 0x0110);
    e.EnablePropertiesBVByType(1, 0x0001);
    e.EnablePropertiesBVByType(7, 0x8000);  // no such type: nothing
    e.DisablePropertiesBVByType(0, 0x0100);
    EXPECT_EQ(a.m_ui16BVProperties, 0x0010);
    EXPECT_EQ(b.m_ui16BVProperties, 0x0010);
    EXPECT_EQ(c.m_ui16BVProperties, 0x0001);
    e.m_ppVolumes = nullptr;
    e.m_pu8VolumesPerType = e.m_pu8FirstVolumePerType = nullptr;
    e.m_u8VolumeCount = e.m_u8VolumeTypeCount = 0;

    e.SetKilled(false);
    EXPECT_EQ(e.m_u32Flags & 0x10, 0u);
    e.SetKilled(true);
    EXPECT_EQ(e.m_u32Flags & 0x10, 0x10u);
    e.m_vPosition = {1, 2, 3};
    e.Update(nullptr);
    EXPECT_EQ(e.m_vPreviousPosition, CVector3(1, 2, 3));
}
