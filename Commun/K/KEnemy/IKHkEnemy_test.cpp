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
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
using kenemy::CTestGrpEnemy;
using kenemy::CTestHkEnemy;
using kenemy::SEnemyData;

// The level world of these tests: the enemy group is reached through the level object slots this
// manager inherits, so the two idents only have to be answered.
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
    // The line is logged before the base call, so it shows what the earlier spawn steps have
    // already done. Slot 0 alone is checked, which is enough while the world holds one enemy. A
    // group that is absent or has no spawn list logs listed=0 instead of being dereferenced.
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
    // The group has to sit in level object slot 0 and the manager has to be on the pages before an
    // enemy is spawned, since that is the way from an enemy to its group.
    SEnemyWorld()
    {
        m_Manager.m_apLevelObjects[0] = &m_Group;
        m_Graphic.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_Avoidance.InitializeService();
        m_Group.PostLoad(eSerializationLevel);
        // This radius comes back in the spawn test: the follower's size becomes 0.3 and its
        // threshold 0.3 squared, 0.09.
        m_Cpnt.m_Move.m_Tuning.m_fRadius = 0.3f;
    }
    // The graphic module is the last member to be destroyed, so its pages would otherwise go on
    // pointing at a manager and an avoidance service that are already gone.
    ~SEnemyWorld()
    {
        m_Graphic.m_World.m_pPages->SetKGameManager(nullptr);
        m_Graphic.m_World.m_pPages->SetServiceAvoidance(nullptr);
    }
    // Declared first, so that it is built before the other members and outlives them.
    kgl::CGraphicWorld m_Graphic;
    CTestGameManager m_Manager;
    CTestGrpEnemy m_Group;
    CKSrvAvoidance m_Avoidance;
    CKEnemyCpnt m_Cpnt;
};

// Builds the bytes that a level pass of Load reads: the hook's basics, then the enemy's own data.
// They come back as a plain vector, so a test can cut them short or patch single bytes.
std::vector<unsigned char> EnemyFile(SEnemyData const& a_D)
{
    CKTestMemFile file;
    khero::WriteHookBasics(&file, nullptr);
    kenemy::WriteEnemyData(&file, a_D);
    return file.m_Bytes;
}

// The state a refused load has to leave. Arrays and counts are checked together, because a count
// left standing beside a null array would send a later loop through null.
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

// One good file is loaded first and then spoiled in three ways: cut short, changed in one field,
// or given a count it can't hold. The objects it refers to are locals declared ahead of the
// enemies, so they outlive them.
TEST(IKHkEnemyTest, LoadLandsEveryFieldAndRefusesBadData)
{
    SEnemyWorld w;
    CKDynamicBoundingSphere sphereA, sphereB, sphereC;
    CFogBoxNodeFx fog;
    CKShadowCpnt shadow;
    CTestGrpEnemy squad;
    SEnemyData d;
    // Three volumes split over two types: type 0 has two from index 0 (sphereA, sphereB), type 1
    // has one from index 2 (the null entry). Count plus first index must stay within 3.
    d.m_Volumes = {&sphereA, &sphereB, nullptr};
    d.m_VolumesPerType = {2, 1};
    d.m_FirstPerType = {0, 2};
    // The fields are properties, kind, object index and hot spot index. With -1 in both indexes
    // the attack rides on the enemy's own node, and hot spot -2 stands for the common sector root.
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
    // The load must use up the file exactly. A field read with the wrong width could still leave
    // plausible values, but not the right end position.
    EXPECT_EQ(in.m_uPosition, bytes.size());
    ASSERT_EQ(e.m_u8VolumeCount, 3);
    EXPECT_EQ(e.m_ppVolumes[1], &sphereB);
    // A null reference is accepted and keeps its slot. Were it dropped, the first index of each
    // later type would point at the wrong volume.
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
    // The load makes one slot per attack but arms none of them; a slot stays null until
    // EnableProjectile fills it.
    EXPECT_EQ(e.m_ppAttackVolumes[0], nullptr);
    EXPECT_EQ(e.m_ppAttackVolumes[1], nullptr);
    // An empty list gives a zero count and a null array, not an array of length zero.
    EXPECT_EQ(e.m_u8HotSpotCount, 0);
    EXPECT_EQ(e.m_ppHotSpots, nullptr);
    ASSERT_EQ(e.m_u8FogBoxCount, 1);
    EXPECT_EQ(e.m_ppFogBoxes[0], &fog);
    EXPECT_EQ(e.m_u8EnemyType, 1);
    EXPECT_EQ(e.m_pSquad, &squad);
    EXPECT_EQ(e.m_pSecondReference, &sphereC);
    // From here on most values are the defaults of SEnemyData, which this test leaves unchanged.
    EXPECT_EQ(e.m_vPosition, CVector3(1, 2, 3));
    EXPECT_EQ(e.m_vMotion, g_nullVector);
    EXPECT_EQ(e.m_PathFinding.m_fThreshold, 0.25f);
    EXPECT_EQ(e.m_PathFinding.m_BaseCharacter.m_fSize, 0.4f);
    EXPECT_EQ(e.m_Avoidance.m_fRadius, 0.6f);
    EXPECT_EQ(e.m_Avoidance.m_pNode, nullptr);
    EXPECT_EQ(e.m_pEnemyCpnt, &w.m_Cpnt);
    EXPECT_EQ(e.m_SquadPlace.m_vTarget, CVector3(1, 0, 2));
    // The squad place is written as one 36-byte block and this is its last word, so a short read
    // of the block would show here.
    EXPECT_EQ(e.m_SquadPlace.m_au32Kinds[2], 9u);
    EXPECT_EQ(e.m_u32SquadFlags, 0x30u);
    EXPECT_EQ(e.m_pShadowCpnt, &shadow);
    // Another pass reads nothing more.
    CTestHkEnemy other;
    // The file holds good level bytes, so the zero count below shows that the pass skipped them
    // and not that there was nothing to read.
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
    // Copies the good data and changes one thing in the copy, so a refusal can only come from that
    // change. The original stays good for the next case.
    auto with = [&d](auto a_fChange) {
        SEnemyData b = d;
        a_fChange(b);
        return b;
    };
    // The limits follow from the good data. First index 3 with one volume reaches 4, past the 3
    // there are, and so does a type of 4 from index 0. The object and hot spot lists are empty, so
    // even index 0 is too high. Of the negative values, -1 is accepted for an object and -1 and -2
    // for a hot spot. The last four cases are references to objects of the wrong class.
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
        // Checked in each case, since a component reference that was good in itself must not
        // survive a load refused for another reason.
        EXPECT_EQ(refused.m_pEnemyCpnt, nullptr) << b.m_szWhat;
    }
    // Counts past the bytes left: the object count, the volume-type count.
    CKTestMemFile basics;
    // The basics are written alone only to learn their length, which is where the enemy's own data
    // starts.
    khero::WriteHookBasics(&basics, nullptr);
    size_t const uObjects = basics.m_Bytes.size() + 8;  // after the raw animation reference
    // Skips the object, ground and volume counts, one byte each, and the three volume references
    // of 8 bytes: 27 bytes after the object count. The object and ground lists are empty and add
    // nothing. A change to these lists in the data above moves this offset.
    size_t const uTypes = uObjects + 1 + 1 + 1 + 3 * 8;
    for (size_t uAt : {uObjects, uTypes})
    {
        std::vector<unsigned char> many = bytes;
        // A count of 255 objects would need 255 * 8 = 2040 bytes of references, so the load has to
        // refuse it instead of trusting the count.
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
    // The move component lives inside the enemy component, so this ident has no answer until that
    // one is set.
    EXPECT_EQ(e.GetComponent(12300), nullptr) << "no enemy component yet";
    e.m_pEnemyCpnt = &w.m_Cpnt;
    // The addresses are compared as plain pointers: the answer must be the enemy's own embedded
    // member, not a copy of it.
    EXPECT_EQ(static_cast<void*>(e.GetComponent(70)), static_cast<void*>(&e.m_SquadPlace));
    EXPECT_EQ(static_cast<void*>(e.GetComponent(134)), static_cast<void*>(&e.m_Avoidance));
    EXPECT_EQ(static_cast<void*>(e.GetComponent(12300)), static_cast<void*>(&w.m_Cpnt.m_Move));
    // Near misses around the known idents, and 390, which the test group gives as the class of the
    // enemy component: the enemy does not hand out that component itself.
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
    // Four entries for three owners, so one stays unused and the effect is never full.
    fog.m_pSubs = new CFogBoxNodeFx::SSub[4];
    fog.m_ui32SubCount = 4;
    for (uint32_t i = 0; i < 4; ++i)
    {
        fog.m_pSubs[i].m_pMatrix = CMatrix34::CreateMatrix();
        // Each matrix gets its own position, (0,0,0), (1,2,0), (2,4,0) and (3,6,0), so the
        // comparison at the end can tell which one was copied.
        fog.m_pSubs[i].m_pMatrix->pos = {float(i), float(2 * i), 0.0f};
    }
    // The enemy takes the middle entry on purpose. Freeing the last one would need no move and
    // would not test the copy.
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
    // The two bits that spawning clears are set along with 0x04, which it must leave alone: masked
    // with 0x2C, only 0x04 remains.
    e.m_u32Flags |= 0x08 | 0x20 | 0x04;
    e.m_vPosition = {3, 0, 4};

    e.OnPostSpawn();
    // Comparing the whole list also proves that Initialize ran exactly once.
    EXPECT_EQ(e.m_Steps, std::vector<std::string>{"initialize listed=1 subscribed=0"});
    EXPECT_EQ(e.m_Avoidance.m_u8Subscribed, 1);
    EXPECT_EQ(e.m_u32Flags & 0x2C, 0x04u);
    EXPECT_EQ(w.m_Group.m_ppSpawned[0], &e);
    EXPECT_FLOAT_EQ(e.m_PathFinding.m_BaseCharacter.m_fSize, 0.3f);
    EXPECT_FLOAT_EQ(e.m_PathFinding.m_fThreshold, 0.09f) << "min(0.3, 0.7, 0.5) squared";
    // Both positions start out equal, so their difference on the first frame is zero and not a
    // jump from the origin.
    EXPECT_EQ(e.m_vPreviousPosition, CVector3(3, 0, 4));
    EXPECT_FLOAT_EQ(e.m_fFallThreshold, 0.5f);

    // Saved before the despawn, because the entries are rearranged by it and the test needs to
    // know which matrix was where.
    CMatrix34* const pOwnMatrix = fog.m_pSubs[1].m_pMatrix;
    CMatrix34* const pLastMatrix = fog.m_pSubs[2].m_pMatrix;
    e.OnPreDespawn();
    EXPECT_EQ(w.m_Group.m_ppSpawned[0], nullptr);
    EXPECT_EQ(e.m_Avoidance.m_u8Subscribed, 0);
    EXPECT_EQ(fog.m_ui32SubsInUse, 2u);
    EXPECT_EQ(fog.m_pSubs[0].m_pOwner, &before);
    // The last owner has moved from entry 2 into the freed entry 1, and entry 2 is free. Owners
    // move between entries but matrix pointers do not; if they did, two entries could share one
    // matrix and it would be freed twice.
    EXPECT_EQ(fog.m_pSubs[1].m_pOwner, &after);
    EXPECT_EQ(fog.m_pSubs[2].m_pOwner, nullptr);
    EXPECT_EQ(fog.m_pSubs[1].m_pMatrix, pOwnMatrix) << "each entry keeps the matrix it owns";
    EXPECT_EQ(fog.m_pSubs[2].m_pMatrix, pLastMatrix);
    // Both now hold position (2,4,0): the contents were copied, not swapped.
    EXPECT_EQ(std::memcmp(pOwnMatrix, pLastMatrix, sizeof(CMatrix34)), 0);
    // Despawned twice: nothing of this enemy is left to give back.
    e.OnPreDespawn();
    EXPECT_EQ(fog.m_ui32SubsInUse, 2u);
    // The array is a local lent to the enemy, so it is taken back before the enemy is destroyed.
    // The other tests do the same with theirs.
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
    // Type 0 covers a and b, type 1 only c. Both bits of 0x0110 are added to a and b, and the
    // later disable of 0x0100 takes one away and leaves 0x0010.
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
    // The update stores the current position as the previous one, and accepts a null argument.
    e.Update(nullptr);
    EXPECT_EQ(e.m_vPreviousPosition, CVector3(1, 2, 3));
}

// Attack volumes: armed from the collision service's pool on the carrier the
// record names, with the record's kind, properties and value, flags 0xAC and
// the enemy as owner; an empty pool or a missing carrier arms nothing.
TEST(IKHkEnemyTest, AttackVolumesByTheirRecords)
{
    SEnemyWorld w;
    CKSrvCollision collision;
    collision.InitializeService();
    w.m_Graphic.m_World.m_pPages->SetServiceCollision(&collision);
    CSGBranch own, object, spotNode;
    // Each carrier lies on an axis of its own, so a volume's position alone tells which carrier it
    // was put on.
    own.LocalMatrix().pos = LwV3d{10, 0, 0};
    object.LocalMatrix().pos = LwV3d{0, 20, 0};
    spotNode.LocalMatrix().pos = LwV3d{0, 0, 30};
    for (CSGBranch* p : {&own, &object, &spotNode})
    {
        // The expected origins are world positions, which have to be worked out from the local
        // matrices before anything is armed.
        p->UpdateSceneGraph(true);
    }
    CSGHotSpot spot;
    spot.m_pNode = &spotNode;
    CTestHkEnemy e;
    // This reference is the enemy's own node, the carrier of a record that names neither an object
    // nor a hot spot.
    e.m_apRefs[1] = &own;
    IKSerializable* apObjects[1] = {&object};
    CSGHotSpot* apSpots[1] = {&spot};
    IKBoundingVolume* apArmed[5] = {};
    // One record for each way to choose a carrier: object 0, own node, hot spot 0, common sector
    // root. The fifth is a valid record that lies past the attack count.
    IKHkEnemy::SAttackRecord aRecords[5] = {
        {0x0011, 1, 0, -1}, {0x0022, 2, -1, -1}, {0x0033, 3, -1, 0}, {0x0044, 4, -1, -2}, {0x0055, 5, -1, 0}};
    uint32_t au32Values[5] = {101, 102, 103, 104, 105};
    CVector3 avOffsets[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 2, 2}};
    e.m_ppObjects = reinterpret_cast<CSGLeaf**>(apObjects);
    e.m_u8ObjectCount = 1;
    e.m_ppHotSpots = apSpots;
    e.m_u8HotSpotCount = 1;
    e.m_ppAttackVolumes = apArmed;
    e.m_pAttackRecords = aRecords;
    e.m_pu32AttackValues = au32Values;
    e.m_pvAttackOffsets = avOffsets;
    // Four, although the arrays hold five: record 4 must be turned down by the count alone, and if
    // it were not, the slot would show it without a read out of bounds.
    e.m_u8AttackCount = 4;

    struct SCase
    {
        char const* m_szWhat;
        CSGBranch* m_pParent;
        CVector3 m_vOrigin;
    };
    SCase const aCases[] = {
        {"object 0", &object, {0, 20, 0}},
        {"own node", &own, {10, 0, 0}},
        {"hot spot 0", &spotNode, {0, 0, 30}},
    };
    for (unsigned i = 0; i < 3; ++i)
    {
        SCase const& c = aCases[i];
        SCOPED_TRACE(c.m_szWhat);
        e.EnableProjectile(uint8_t(i));
        auto* pVolume = dynamic_cast<CKDynBSphereProjectile*>(apArmed[i]);
        ASSERT_NE(pVolume, nullptr);
        EXPECT_EQ(pVolume->m_pParent, c.m_pParent);
        // All four bits of the mask must be set; other bits are left open.
        EXPECT_EQ(pVolume->m_ui8BVFlags & 0xAC, 0xAC);
        EXPECT_EQ(pVolume->m_pOwner, &e);
        EXPECT_EQ(pVolume->m_ui8BVType, aRecords[i].m_u8Kind);
        EXPECT_EQ(pVolume->m_ui16BVProperties, aRecords[i].m_u16Properties);
        EXPECT_EQ(pVolume->m_ui32CollisionValue, au32Values[i]);
        // Previous and current position both start at the carrier's origin, so the volume has no
        // movement on its first step. The offset goes only into the local matrix: for object 0 the
        // positions are (0,20,0) while the local position is (1,0,0).
        EXPECT_EQ(pVolume->m_v3PreviousPosition, c.m_vOrigin);
        EXPECT_EQ(pVolume->m_v3CurrentPosition, c.m_vOrigin);
        EXPECT_EQ(pVolume->GetVelocity(), g_nullVector);
        EXPECT_EQ(CVector3(pVolume->LocalMatrix().pos), avOffsets[i]);
    }
    // Armed again: the same volume, moved to its carrier again.
    IKBoundingVolume* const pFirst = apArmed[0];
    // A slot that is already armed keeps its volume. Taking a second one would lose the first,
    // which would then never go back to the pool.
    e.EnableProjectile(0);
    EXPECT_EQ(apArmed[0], pFirst);
    // No level: the common sector root is not there, nothing is armed.
    e.EnableProjectile(3);
    EXPECT_EQ(apArmed[3], nullptr);
    e.EnableProjectile(4);  // past the attack count
    EXPECT_EQ(apArmed[4], nullptr);
    // Disarmed: detached, given back (the pool takes it in at its next pass).
    CSGBranch* const pCarrier = apArmed[1]->m_pParent;
    // Kept aside because disarming clears the slot, and the volume itself is checked afterwards.
    IKBoundingVolume* const pSecond = apArmed[1];
    e.DisableProjectile(1);
    EXPECT_EQ(apArmed[1], nullptr);
    EXPECT_EQ(pSecond->m_pParent, nullptr);
    EXPECT_EQ(pSecond->m_ui8BVFlags & CKSrvCollision::c_u8FlagProjectileInUse, 0);
    EXPECT_NE(pCarrier, nullptr);
    std::vector<IKBoundingVolume*> taken;
    // Empties the pool by taking volumes until it answers null. Slots 0 and 2 stay armed
    // meanwhile.
    while (IKBoundingVolume* p = collision.GetProjectile())
    {
        taken.push_back(p);
    }
    ASSERT_FALSE(taken.empty());
    e.EnableProjectile(1);
    EXPECT_EQ(apArmed[1], nullptr) << "an empty pool arms nothing";
    for (IKBoundingVolume* p : taken)
    {
        collision.FreeProjectile(p);
    }
    // The volumes go back while the enemy's arrays and the service still exist, since disarming
    // needs both. Only then are the borrowed arrays let go.
    e.DisableProjectile(0);
    e.DisableProjectile(2);
    e.m_ppObjects = nullptr;
    e.m_ppHotSpots = nullptr;
    e.m_ppAttackVolumes = nullptr;
    e.m_pAttackRecords = nullptr;
    e.m_pu32AttackValues = nullptr;
    e.m_pvAttackOffsets = nullptr;
    e.m_u8AttackCount = e.m_u8ObjectCount = e.m_u8HotSpotCount = 0;
    e.m_apRefs[1] = nullptr;
    spot.m_pNode = nullptr;
    // Taken off the pages before the service is destroyed, so the world, which lives longer, does
    // not keep a pointer to it.
    w.m_Graphic.m_World.m_pPages->SetServiceCollision(nullptr);
    collision.Destroy();
}

// Trails: the first inactive entry is started; a full effect answers -1.
TEST(IKHkEnemyTest, FreeTrailsUntilFull)
{
    SEnemyWorld w;
    CTrailNodeFx trail;
    STrailNodeData aData[3];
    STrailNodeData* apData[3] = {&aData[0], &aData[1], &aData[2]};
    // With entry 1 busy from the start, the calls below must answer 0, then skip to 2, then -1.
    aData[1].m_ui8Flags = 0x01;  // already emitting
    for (STrailNodeData& d : aData)
    {
        d.m_ui32PointsPerSide = 4;
    }
    trail.m_ppTrails = apData;
    trail.m_ui32TrailCount = 3;
    CTrailNodeFx* apTrails[1] = {&trail};
    CTestHkEnemy e;
    e.m_ppTrails = apTrails;
    e.m_u8TrailCount = 1;
    CVector3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(e.GetAndActiveFreeTrail(0, a, b), 0);
    EXPECT_EQ(aData[0].m_vFixedA, a);
    EXPECT_EQ(aData[0].m_vFixedB, b);
    EXPECT_EQ(aData[0].m_ui8Flags & 0x01, 0x01);
    EXPECT_EQ(e.GetAndActiveFreeTrail(0, a, b), 2);
    EXPECT_EQ(e.GetAndActiveFreeTrail(0, a, b), -1) << "all active";
    EXPECT_EQ(e.GetAndActiveFreeTrail(1, a, b), -1) << "no such effect";
    // Entry 1 was never handed out by this enemy, yet it can be released by its index, and the
    // last call then finds it as the only free one.
    e.FreeAndDescativateTrail(0, 1);
    EXPECT_EQ(aData[1].m_ui8Flags & 0x01, 0);
    e.FreeAndDescativateTrail(0, 200);  // past the entries: nothing
    EXPECT_EQ(e.GetAndActiveFreeTrail(0, a, b), 1);
    e.m_ppTrails = nullptr;
    e.m_u8TrailCount = 0;
    // The entries are locals too, so the effect has to let go of them before it is destroyed.
    trail.m_ppTrails = nullptr;
    trail.m_ui32TrailCount = 0;
}

namespace
{
// A collision of which only the two volumes matter. The rest are fixed neutral answers, and the
// vectors point at a global so that they stay valid. The volumes are not owned.
class CPair : public ICollision
{
public:
    CPair(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2) : m_p1(a_p1), m_p2(a_p2) {}
    IKBoundingVolume* GetBoundingVolume1() const override { return m_p1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_p2; }
    bool HasContactSet() const override { return true; }
    bool AreResponseParamsActive(uint32_t) const override { return false; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return false; }
    float GetUDeltaTime() const override { return 0.0f; }
    float GetdInterpenetration() const override { return 0.0f; }
    CVector3 const* GetNormale12() const override { return &g_nullVector; }
    CVector3 const* GetWorldContactPoint() const override { return &g_nullVector; }
    int GetCollisionType() const override { return 0; }
    IKBoundingVolume* m_p1;
    IKBoundingVolume* m_p2;
};
}  // namespace

TEST(IKHkEnemyTest, CollidingVolumeIsTheOtherOfThePair)
{
    SEnemyWorld w;
    CKDynamicBoundingSphere mine, other;
    // The same two volumes in both orders: the answer must not depend on which side of the pair
    // the enemy's volume is on.
    CPair const first(&mine, &other), second(&other, &mine);
    EXPECT_EQ(IKHkEnemy::GetCollidingBV(&mine, &first), &other);
    EXPECT_EQ(IKHkEnemy::GetCollidingBV(&mine, &second), &other);
    EXPECT_EQ(IKHkEnemy::GetCollidingBV(&mine, nullptr), nullptr);
}

// A point joins particle effect i's points (no direction) and the emitter is
// switched on, through an impulse when asked; an index past the effects or
// an empty entry does nothing.
TEST(IKHkEnemyTest, PlayPointListFXAddsThePointAndSwitchesTheEmitterOn)
{
    struct SCase
    {
        char const* m_szWhat;
        unsigned m_uIndex;
        bool m_bImpulse;
        bool m_bPlayed;
        char const* m_szLastCall;
    };
    SCase const aCases[] = {
        {"switched on", 0, false, true, "activate 1"},
        {"an impulse", 0, true, true, "impulse 1"},
        {"an empty entry", 1, false, false, nullptr},
        {"past the effects", 2, true, false, nullptr},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // World, host, effect and enemy are made anew for each case, so a point or flag from one
        // case can't pass for the result of the next.
        SEnemyWorld w;
        kgl::CFxHost host;
        host.m_Settings["Fx"] = true;
        CParticlesNodeFx effect;
        // The name matches the entry put into the host's settings above. The copy pads the rest
        // with zeros, so this short name is always terminated.
        std::strncpy(effect.m_szModelName, "Fx", sizeof effect.m_szModelName - 1);
        effect.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
        effect.UpdateSceneGraph(true);
        // With a count of 2, index 1 is within range but empty and index 2 is past the end, so the
        // two refusals are tested apart.
        CParticlesNodeFx* apEffects[2] = {&effect, nullptr};
        CTestHkEnemy e;
        e.m_ppParticles = apEffects;
        e.m_u8ParticleCount = 2;
        // Drops the calls logged during the set-up, so that those taken below come from
        // PlayPointListFX alone.
        host.TakeCalls();
        e.PlayPointListFX(c.m_uIndex, CVector3(1, 2, 3), c.m_bImpulse);
        std::vector<std::string> const calls = host.TakeCalls();
        EXPECT_EQ(effect.m_ui8PointCount, c.m_bPlayed ? 1 : 0);
        if (c.m_bPlayed)
        {
            ASSERT_NE(effect.m_pPointPositions, nullptr);
            EXPECT_EQ(effect.m_pPointPositions[0], CVector3(1, 2, 3));
            ASSERT_FALSE(calls.empty());
            // Only the last call is fixed: the emitter has to be switched on after whatever else
            // is sent to the host.
            EXPECT_EQ(calls.back(), c.m_szLastCall);
            EXPECT_EQ((effect.m_ui32Flags & CParticlesNodeFx::eFlagImpulse) != 0, c.m_bImpulse);
        }
        else
        {
            EXPECT_TRUE(calls.empty());
            // The case past the effects asks for an impulse, so this shows that the flag is not
            // set on some other effect.
            EXPECT_FALSE(effect.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
        }
        e.m_ppParticles = nullptr;
        e.m_u8ParticleCount = 0;
        effect.Destroy();
    }
}
