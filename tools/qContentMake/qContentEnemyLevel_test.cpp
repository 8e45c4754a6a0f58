// Level 0's enemies as the program loads them: the game file and level 0
// through the bridge give the game's enemy group, named by the game manager
// as its first level object, with its timing, the type-0 soldier's
// component with the tuning that shows its idle, and the soldier of type 0
// of its squad's pool with that component, on his animated node at his
// place; the squad draws on the pool, its choreography's key at that place.
// With the heroes inside its zone's activation box, the zone wakes and the
// squad spawns the soldier at the key's place, shown and facing the heroes,
// where the life service updates him, idling on his own clips, with his
// hot spots, volumes and sounds. The squad's two other entries, each with a
// pool and a component of its own, spawn the jet pack (type 18), which
// climbs to its hover height, and the turtle (type 19), standing guard,
// which the leader's punches break: one blow for each touch of his fist,
// each as his punch deals it, until it bursts into bonuses. The fights run
// on a game clock stepped a sixtieth of a second a loop step from the
// engine's start, their draws seeded before it: they play the same each run,
// however loaded the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Common/Render/qGeometry.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKFightZoneSectorGrpRoot.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/CKWave.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentEnemy.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qce = qContentEnemy;
using qContentClock::CSteppedCalls;

// The variants' models, which their nodes' geometry names map to.
qCContentManifestAdd const s_oVariantModels({
    {"KModels", "Personnages/Ennemis/JetPack/Enn_JetPack01.fbx", &qContentClassOf<qCGeometry>, "level 0's jet pack"},
    {"KModels", "Personnages/Ennemis/Tortue/Enn_Tortue01.fbx", &qContentClassOf<qCGeometry>, "level 0's turtle"},
});

// How many loaded objects a class has, and the first.
template <class T>
T* _qEnemyLevelFirst(unsigned& a_ruCount)
{
    a_ruCount = 0;
    T* pFirst = nullptr;
    CKLoadingManager const* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    for (unsigned u = 0; pLoading && u < 16; ++u)
    {
        T* const p = dynamic_cast<T*>(pLoading->GetInstance(T::c_uClassType, T::c_uClassID, u));
        if (!p)
            break;
        pFirst = pFirst ? pFirst : p;
        ++a_ruCount;
    }
    return pFirst;
}

// Whether a hook is in a group's list of hooks.
bool _qEnemyLevelHolds(IKBaseGroup const* a_pGroup, IKHook const* a_pHook)
{
    unsigned u = 0;
    IKHook* const* ppFirst = a_pGroup ? a_pGroup->GetHookList() : nullptr;
    for (IKHook const* p = ppFirst ? *ppFirst : nullptr; p && u < 64; p = p->m_pNext, ++u)
        if (p == a_pHook)
            return true;
    return false;
}

// What level 0 gave one of the variants: its hooks and components of its
// class, its type, whether it reads the one component its squad entry's
// pool lends, its squad, its node's class, and its key place.
struct SVariantRead
{
    unsigned m_uHooks = 0, m_uCpnts = 0;
    int m_iType = -1;
    bool m_bCpnt = false, m_bInSquad = false, m_bAnimatedNode = false;
    float m_afKey[3] = {-99.0f, -99.0f, -99.0f};

    void Read(IKHkEnemy* a_pHook, unsigned a_uHooks, CKEnemyCpnt* a_pCpnt, CKGrpSquad* a_pSquad, unsigned a_uEntry)
    {
        m_uHooks = a_uHooks;
        if (!a_pHook)
            return;
        m_iType = a_pHook->m_u8EnemyType;
        CKGrpPoolSquad* const pPool = a_uEntry < a_pSquad->m_u8EntryCount ? a_pSquad->m_aEntries[a_uEntry].m_pPool : nullptr;
        m_bCpnt = a_pCpnt && a_pHook->m_pEnemyCpnt == a_pCpnt && pPool && pPool->EntryComponent(0) == a_pCpnt;
        m_bInSquad = a_pHook->m_pSquad == static_cast<IKSerializable*>(a_pSquad);
        CSGLeaf const* const pNode = a_pHook->GetSceneLeaf();
        m_bAnimatedNode = pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent);
    }
};
}  // namespace

class qCContentEnemyLevelTest : public qCContentLevelTest
{
};

TEST_F(qCContentEnemyLevelTest, LevelZeroHoldsTheEnemyGroupTheGameManagerNamesAndTheSquadsThreeMembers)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bNamedByManager = false;
    unsigned uGroups = 0, uCpnts = 0, uPools = 0, uSoldiers = 0, uSquads = 0;
    bool bSquadPool = false, bInSquad = false;
    unsigned uKeyPlaces = 0;
    float afKey[3] = {};
    int iType = -1;
    SVariantRead aVariants[2];  // the jet pack's, the turtle's
    bool bSoldierCpnt = false, bPoolCpnt = false, bAnimatedNode = false;
    float afNode[3] = {};
    float fTimeUnit = 0.0f;
    CKR5EnemyCpnt oCpnt;  // what the loaded component read, kept past the level
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKGrpR5Enemy* const pGroup = _qEnemyLevelFirst<CKGrpR5Enemy>(uGroups);
        CKR5EnemyCpnt* const pCpnt = _qEnemyLevelFirst<CKR5EnemyCpnt>(uCpnts);
        IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        bNamedByManager = pGroup && pManager && pManager->m_apLevelObjects[0] == pGroup;
        fTimeUnit = pGroup ? pGroup->GetUnitOfTime() : 0.0f;
        CKGrpPoolSquad* const pPool = _qEnemyLevelFirst<CKGrpPoolSquad>(uPools);
        CKHkR5Enemy* const pSoldier = _qEnemyLevelFirst<CKHkR5Enemy>(uSoldiers);
        CKGrpSquad* const pSquad = _qEnemyLevelFirst<CKGrpSquad>(uSquads);
        if (pSquad && pPool)
        {
            bSquadPool = pSquad->m_u8EntryCount == 3 && pSquad->m_aEntries[0].m_pPool == pPool;
            CKGrpSquad::SState const* const pState = pSquad->GetCurrentState();
            CKChoreoKey const* const pKey =
                pState && pState->m_pChoreography ? pState->m_pChoreography->m_apKeys[0] : nullptr;
            uKeyPlaces = pKey ? pKey->m_Positions.m_u32Count : 0;
            for (unsigned p = 0; p < uKeyPlaces; ++p)
            {
                SChoreoPosition const& r = pKey->m_Positions[p];
                float* const pf = r.m_u8Entry == 0 ? afKey : r.m_u8Entry <= 2 ? aVariants[r.m_u8Entry - 1].m_afKey : nullptr;
                if (pf)
                    pf[0] = r.m_vPoint.x, pf[1] = r.m_vPoint.y, pf[2] = r.m_vPoint.z;
            }
            unsigned uJetPacks = 0, uTurtles = 0;
            CKHkR5JetPackEnemy* const pJetPack = _qEnemyLevelFirst<CKHkR5JetPackEnemy>(uJetPacks);
            CKHkR5TurtleEnemy* const pTurtle = _qEnemyLevelFirst<CKHkR5TurtleEnemy>(uTurtles);
            aVariants[0].Read(pJetPack, uJetPacks, _qEnemyLevelFirst<CKR5JetPackEnemyCpnt>(aVariants[0].m_uCpnts), pSquad, 1);
            aVariants[1].Read(pTurtle, uTurtles, _qEnemyLevelFirst<CKR5TurtleEnemyCpnt>(aVariants[1].m_uCpnts), pSquad, 2);
        }
        if (pSoldier && pPool)
        {
            bInSquad = pSquad && pSoldier->m_pSquad == pSquad;
            iType = pSoldier->m_u8EnemyType;
            bSoldierCpnt = pCpnt && pSoldier->m_pEnemyCpnt == pCpnt;
            bPoolCpnt = pCpnt && pPool->EntryComponent(0) == pCpnt;
            CSGLeaf const* const pNode = pSoldier->GetSceneLeaf();
            bAnimatedNode = pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent);
            if (pNode)
            {
                LwMatrix const& m = pNode->LocalMatrix();
                afNode[0] = m.pos.x;
                afNode[1] = m.pos.y;
                afNode[2] = m.pos.z;
            }
        }
        if (pCpnt)
        {
            oCpnt.m_u8HitPoints = pCpnt->m_u8HitPoints;
            oCpnt.m_fHeight = pCpnt->m_fHeight;
            oCpnt.m_u8IdleVariation = pCpnt->m_u8IdleVariation;
            oCpnt.m_fVariationProbability = pCpnt->m_fVariationProbability;
            oCpnt.m_u8SpecialIdle = pCpnt->m_u8SpecialIdle;
            oCpnt.m_u8IdleLoopCount = pCpnt->m_u8IdleLoopCount;
            oCpnt.m_u8ShieldKind = pCpnt->m_u8ShieldKind;
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    EXPECT_EQ(uGroups, 1u) << "one enemy group of the game";
    EXPECT_TRUE(bNamedByManager) << "the game manager's first level object";
    EXPECT_FLOAT_EQ(fTimeUnit, qce::c_fTimeUnit);
    ASSERT_EQ(uCpnts, 1u) << "the soldier's component";
    EXPECT_EQ(oCpnt.m_u8HitPoints, qce::c_u8HitPoints);
    EXPECT_FLOAT_EQ(oCpnt.m_fHeight, qce::c_fHeight);
    EXPECT_EQ(oCpnt.m_u8IdleVariation, 1);
    EXPECT_FLOAT_EQ(oCpnt.m_fVariationProbability, qce::c_fVariationProbability);
    EXPECT_EQ(oCpnt.m_u8SpecialIdle, 1);
    EXPECT_EQ(oCpnt.m_u8IdleLoopCount, qce::c_u8IdleLoopCount);
    EXPECT_EQ(oCpnt.m_u8ShieldKind, 0) << "the sample soldier carries no shield";
    EXPECT_EQ(uPools, 3u) << "a squad pool per member";
    ASSERT_EQ(uSquads, 1u) << "the zone's squad";
    EXPECT_TRUE(bSquadPool) << "the squad's three entries, the first drawing on the soldier's pool";
    ASSERT_EQ(uKeyPlaces, 3u) << "its choreography's key places the soldier, the jet pack and the turtle";
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_NEAR(afKey[k], qce::c_afSoldier[k], 0.01f) << "where the soldier stands, axis " << k;
    ASSERT_EQ(uSoldiers, 1u) << "one soldier of the game";
    EXPECT_EQ(iType, 0);
    EXPECT_TRUE(bSoldierCpnt) << "the soldier reads the soldier's component";
    EXPECT_TRUE(bInSquad) << "the soldier belongs to the squad";
    EXPECT_TRUE(bPoolCpnt) << "the pool's component is the soldier's";
    EXPECT_TRUE(bAnimatedNode) << "the soldier's node is an animated node";
    // The heroes start in the soldier's zone: by the time the level has
    // loaded he has spawned, within the spawn's offset of 0.1 of his place.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_NEAR(afNode[k], qce::c_afSoldier[k], 0.1f) << "at its place, axis " << k;
    // The variants, each of its type, with its component, in the squad, on
    // an animated node; the key places each where it stands.
    struct SExpected
    {
        char const* m_szWho;
        int m_iType;
        float const (*m_pafPlace)[3];
    };
    SExpected const aExpected[2] = {{"jet pack", qce::c_u8JetPackType, &qce::c_afJetPack},
                                    {"turtle", qce::c_u8TurtleType, &qce::c_afTurtle}};
    for (unsigned v = 0; v < 2; ++v)
    {
        SVariantRead const& r = aVariants[v];
        SExpected const& e = aExpected[v];
        EXPECT_EQ(r.m_uHooks, 1u) << e.m_szWho;
        EXPECT_EQ(r.m_uCpnts, 1u) << e.m_szWho;
        EXPECT_EQ(r.m_iType, e.m_iType) << e.m_szWho;
        EXPECT_TRUE(r.m_bCpnt) << e.m_szWho << " reads its component, which its pool lends";
        EXPECT_TRUE(r.m_bInSquad) << e.m_szWho;
        EXPECT_TRUE(r.m_bAnimatedNode) << e.m_szWho;
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(r.m_afKey[k], (*e.m_pafPlace)[k], 0.01f) << e.m_szWho << ", axis " << k;
    }
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}

TEST_F(qCContentEnemyLevelTest, TheZoneWakesWithTheHeroesAndItsSquadSpawnsTheSoldierIdlingAtHisPlace)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bTree = false, bSpawned = false, bZoneAwake = false, bSquadAwake = false;
    bool bLeftPool = false, bInSquad = false, bAwake = false, bValid = false, bUpdated = false, bShown = false;
    bool bListed = false, bAlive = false;
    float afPlace[3] = {}, fYaw = 0.0f;
    unsigned uState = 255, uSpawned = 0;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        unsigned uCount = 0;
        CKGrpR5Enemy* const pGroup = _qEnemyLevelFirst<CKGrpR5Enemy>(uCount);
        CKFightZoneSectorGrpRoot* const pRoot = _qEnemyLevelFirst<CKFightZoneSectorGrpRoot>(uCount);
        CKGrpFightZone* const pZone = _qEnemyLevelFirst<CKGrpFightZone>(uCount);
        CKGrpSquad* const pSquad = _qEnemyLevelFirst<CKGrpSquad>(uCount);
        CKGrpPoolSquad* const pPool = _qEnemyLevelFirst<CKGrpPoolSquad>(uCount);
        CKHkR5Enemy* const pSoldier = _qEnemyLevelFirst<CKHkR5Enemy>(uCount);
        // The tree: the group's second child is sector 1's root, over the
        // zone, over the squad; the group lists both roots.
        IKBaseGroup* const pSecond = pGroup && pGroup->m_pFirstChild ? pGroup->m_pFirstChild->m_pNext : nullptr;
        bTree = pRoot && pZone && pSquad && pSecond && pSecond->m_pFirstChild == pZone &&
                pZone->m_pFirstChild == pSquad && pSquad->GetParent() == pZone && pGroup->m_SectorRoots.m_u32Count == 2 &&
                pGroup->m_SectorRoots[1] == pSecond;
        if (bLevel && pZone && pSquad && pPool && pSoldier)
        {
            bSpawned = FramesUntil(oGame, oScene, 120, [&] { return _qEnemyLevelHolds(pSquad, pSoldier); });
            FramesUntil(oGame, oScene, 10, [] { return false; });  // he stays, updated
            bZoneAwake = !(pZone->m_u32Flags & eLifeAsleep);
            bSquadAwake = !(pSquad->m_u32Flags & eLifeAsleep);
            bLeftPool = pPool->m_pFirstHook == nullptr;
            bInSquad = _qEnemyLevelHolds(pSquad, pSoldier) && pSoldier->m_pSquad == pSquad;
            bAwake = !(pSoldier->m_u32Flags & eLifeAsleep);
            bValid = !(pSoldier->m_u32Flags & (eLifeSectorNotLoaded | eLifeLocked));
            // The squad's bundle walks him in its frame.
            if (CKBundle* const pBundle = pSquad->GetBundle())
            {
                for (IKLife* p = pBundle->GetNextUpdatableIterator(nullptr, true); p;
                     p = pBundle->GetNextUpdatableIterator(p, true))
                    bUpdated = bUpdated || p == pSoldier;
            }
            for (IKHkEnemy* const* pp = pGroup ? pGroup->m_ppSpawned : nullptr; pp && *pp; ++pp)
                ++uSpawned, bListed = bListed || *pp == pSoldier;
            CSGLeaf const* const pNode = pSoldier->GetSceneLeaf();
            bShown = pNode && !(pNode->m_ui32Flags & CSGLeaf::eFlagHidden);
            afPlace[0] = pSoldier->m_vPosition.x;
            afPlace[1] = pSoldier->m_vPosition.y;
            afPlace[2] = pSoldier->m_vPosition.z;
            fYaw = pSoldier->m_fYaw;
            uState = pSoldier->GetState();
            bAlive = !(pSoldier->m_u32Flags & IKHkEnemy::eLifeKilled);
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    EXPECT_TRUE(bTree) << "the enemy group over sector 1's root, over the zone, over the squad";
    ASSERT_TRUE(bSpawned) << "the squad spawned the soldier";
    EXPECT_TRUE(bZoneAwake) << "the heroes stand in the zone's activation box";
    EXPECT_TRUE(bSquadAwake);
    EXPECT_TRUE(bLeftPool) << "the pool lent its one soldier";
    EXPECT_TRUE(bInSquad);
    EXPECT_TRUE(bListed) << "the enemy group lists him as spawned";
    EXPECT_EQ(uSpawned, 3u) << "with the jet pack and the turtle";
    EXPECT_TRUE(bAwake);
    EXPECT_TRUE(bValid) << "his sector loaded, unlocked";
    EXPECT_TRUE(bUpdated) << "the life service updates him through the squad's bundle";
    EXPECT_TRUE(bShown) << "his node shows once spawned";
    // The key's place, within the spawn's random offset of 0.1 on x and z,
    // facing -x toward the heroes: a yaw of three quarters of a turn.
    EXPECT_NEAR(afPlace[0], qce::c_afSoldier[0], 0.1f);
    EXPECT_NEAR(afPlace[1], qce::c_afSoldier[1], 0.01f) << "on the floor under his place";
    EXPECT_NEAR(afPlace[2], qce::c_afSoldier[2], 0.1f);
    EXPECT_NEAR(fYaw, 1.5f * std::acos(-1.0f), 1e-3f);
    // A plain respawn hands him to Move at once, where he guards his place,
    // alive (his clips: the next test).
    EXPECT_EQ(uState, unsigned(CKHkR5Enemy::eStateMove));
    EXPECT_TRUE(bAlive);
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}

namespace
{
// What the spawned soldier carries, read while the level runs.
struct SSoldierMedia
{
    std::vector<float> m_vClips;  // his dictionary's durations, -1 for one not the manager's
    bool m_bIdles = false;        // his node plays the dictionary's idle or its variations
    uint8_t m_u8CurAnim = 0;
    float m_afNodeTime[2] = {-1.0f, -1.0f};  // his node's time, ten frames apart
    unsigned m_uHotSpots = 0, m_uSpotsOnNode = 0;
    float m_afStomach[3] = {}, m_afHead[3] = {}, m_afNode[3] = {};
    unsigned m_uVolumes = 0, m_uVolumesOnNode = 0;
    std::vector<unsigned> m_vPerType, m_vFirstOfType;
    std::vector<float> m_vRadii;
    std::vector<std::string> m_vWaves;  // each sound's wave name, "" without one
    unsigned m_uHeard = 0;              // waves the bridge holds a sound for
    bool m_bLandingPlays = false;       // sound 14, played, reaches the bridge
    std::vector<std::string> m_vEffects;  // his point-list effects' names
    unsigned m_uTrails = 0, m_uTrailPool = 0;
    // Burning a few frames, then put out: the burn trail's slot and ends,
    // the burning effect's point, the loop; and after.
    unsigned m_uBurnSlot = 255, m_uBurnSlotAfter = 0;
    float m_afBurnEnds[2] = {-1.0f, -1.0f};
    float m_afBurnPoint[3] = {-1e9f, -1e9f, -1e9f};
    bool m_bLoopBurns = false, m_bLoopAfter = true;
};
}  // namespace

TEST_F(qCContentEnemyLevelTest, TheSpawnedSoldierIdlesOnHisClipsWithHisHotSpotsVolumesSoundsAndEffects)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bSpawned = false;
    SSoldierMedia o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        unsigned uCount = 0;
        CKGrpSquad* const pSquad = _qEnemyLevelFirst<CKGrpSquad>(uCount);
        CKHkR5Enemy* const pSoldier = _qEnemyLevelFirst<CKHkR5Enemy>(uCount);
        if (bLevel && pSquad && pSoldier)
            bSpawned = FramesUntil(oGame, oScene, 120, [&] { return _qEnemyLevelHolds(pSquad, pSoldier); });
        CAnimatedNode* const pNode = pSoldier ? pSoldier->GetSceneLeaf<CAnimatedNode>() : nullptr;
        if (bSpawned && pNode)
        {
            FramesUntil(oGame, oScene, 5, [] { return false; });
            CAnimationManager const* const pManager = g_pYellowPages->GetAnimationManager();
            CAnimationDictionary const* const pAnims = pSoldier->m_pAnimationDictionary;
            for (uint32_t u = 0; pAnims && pManager && u < pAnims->m_u32Count; ++u)
            {
                CAnimation const* const pAnimation = pAnims->m_ppAnimations[u];
                bool bOwn = false;
                for (uint32_t m = 0; pAnimation && m < pManager->m_u32Count; ++m)
                    bOwn = bOwn || pManager->GetAnimation(m) == pAnimation;
                o.m_vClips.push_back(bOwn ? pAnimation->duration : -1.0f);
            }
            o.m_u8CurAnim = pSoldier->m_u8CurAnim;
            for (unsigned n : {27u, 28u, 29u})
                o.m_bIdles = o.m_bIdles || (pAnims && n < pAnims->m_u32Count && pNode->m_pNextAnimation &&
                                            pNode->m_pNextAnimation == pAnims->m_ppAnimations[n]);
            o.m_afNodeTime[0] = pNode->m_fTime;
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o.m_afNodeTime[1] = pNode->m_fTime;

            o.m_uHotSpots = pSoldier->m_u8HotSpotCount;
            for (unsigned h = 0; h < pSoldier->m_u8HotSpotCount; ++h)
                o.m_uSpotsOnNode += pSoldier->m_ppHotSpots[h] && pSoldier->m_ppHotSpots[h]->m_pNode == pNode ? 1 : 0;
            LwMatrix const& m = pNode->WorldMatrix();
            o.m_afNode[0] = m.pos.x, o.m_afNode[1] = m.pos.y, o.m_afNode[2] = m.pos.z;
            CVector3 vStomach(-1e9f, -1e9f, -1e9f), vHead(-1e9f, -1e9f, -1e9f);
            pSoldier->ExtComputeStomacPosition(vStomach);
            pSoldier->ExtComputeTipsBonusFxPos(vHead);
            o.m_afStomach[0] = vStomach.x, o.m_afStomach[1] = vStomach.y, o.m_afStomach[2] = vStomach.z;
            o.m_afHead[0] = vHead.x, o.m_afHead[1] = vHead.y, o.m_afHead[2] = vHead.z;

            o.m_uVolumes = pSoldier->m_u8VolumeCount;
            for (unsigned v = 0; v < pSoldier->m_u8VolumeCount; ++v)
            {
                IKBoundingVolume const* const pVolume = pSoldier->m_ppVolumes[v];
                auto const* const pSphere = dynamic_cast<CKBoundingSphere const*>(pVolume);
                o.m_uVolumesOnNode += pVolume && pVolume->m_pParent == pNode && pVolume->m_pOwner == pSoldier ? 1 : 0;
                o.m_vRadii.push_back(pSphere ? pSphere->m_fRadius : -1.0f);
            }
            for (unsigned t = 0; t < pSoldier->m_u8VolumeTypeCount; ++t)
            {
                o.m_vPerType.push_back(pSoldier->m_pu8VolumesPerType[t]);
                o.m_vFirstOfType.push_back(pSoldier->m_pu8FirstVolumePerType[t]);
            }

            CKSoundDictionaryID const* const pSounds = pSoldier->m_pSoundDictionary;
            for (uint32_t n = 0; pSounds && n < pSounds->m_u32Count; ++n)
            {
                CKSound const* const pSound = pSounds->GetKSound(n);
                CKWave const* const pWave = pSound ? pSound->GetWave() : nullptr;
                o.m_vWaves.push_back(pWave ? pWave->GetName() : "");
                o.m_uHeard += pWave && qCZ4Bridge::GetWaveSound(*pWave).Get() ? 1 : 0;
            }
            pSoldier->ExtPlaySoundNum(14, false, false);
            CKSound const* const pLanding = pSounds ? pSounds->GetKSound(14) : nullptr;
            o.m_bLandingPlays = pLanding && pLanding->GetSoundInstanceCount() > 0 && pLanding->HasPlayingInstance();

            for (unsigned x = 0; x < pSoldier->m_u8ParticleCount; ++x)
                o.m_vEffects.push_back(pSoldier->m_ppParticles[x] ? pSoldier->m_ppParticles[x]->GetModelName() : "");
            o.m_uTrails = pSoldier->m_u8TrailCount;
            CTrailNodeFx const* const pBurn = pSoldier->m_u8TrailCount > 1 ? pSoldier->m_ppTrails[1] : nullptr;
            o.m_uTrailPool = pBurn ? pBurn->m_ui32TrailCount : 0;
            pSoldier->SetBurned(true);
            FramesUntil(oGame, oScene, 3, [] { return false; });
            o.m_uBurnSlot = pSoldier->m_au8TrailSlot[1];
            if (pBurn && o.m_uBurnSlot < pBurn->m_ui32TrailCount)
            {
                o.m_afBurnEnds[0] = pBurn->m_ppTrails[o.m_uBurnSlot]->m_vFixedA.y;
                o.m_afBurnEnds[1] = pBurn->m_ppTrails[o.m_uBurnSlot]->m_vFixedB.y;
            }
            CParticlesNodeFx const* const pFire = pSoldier->m_u8ParticleCount > 7 ? pSoldier->m_ppParticles[7] : nullptr;
            if (pFire && pFire->m_ui8PointCount > 0 && pFire->m_pPointPositions)
            {
                CVector3 const& v = pFire->m_pPointPositions[0];
                o.m_afBurnPoint[0] = v.x, o.m_afBurnPoint[1] = v.y, o.m_afBurnPoint[2] = v.z;
            }
            CKSound const* const pLoop = pSounds ? pSounds->GetKSound(12) : nullptr;
            o.m_bLoopBurns = pLoop && pLoop->IsActive();
            pSoldier->SetBurned(false);
            FramesUntil(oGame, oScene, 2, [] { return false; });
            o.m_uBurnSlotAfter = pSoldier->m_au8TrailSlot[1];
            o.m_bLoopAfter = pLoop && pLoop->IsActive();
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bSpawned) << "the squad spawned the soldier";
    // His 48 animation numbers, each one of his clips from the level's manager.
    std::vector<float> vWritten;
    for (unsigned n = 0; n < qce::c_uSoldierAnimations; ++n)
        vWritten.push_back(qce::SoldierClips()[qce::SoldierClipOf(n)].m_fDuration);
    EXPECT_EQ(o.m_vClips, vWritten);
    // Numbers the states play, by the clips' durations.
    struct
    {
        unsigned m_uNumber;
        float m_fSeconds;
        char const* m_szWhat;
    } const aPlayed[] = {
        {27, 2.0f, "idle"},    {19, 2.0f, "idle without the shield"}, {28, 1.5f, "idle variation"},
        {29, 2.0f, "special idle"}, {23, 1.0f, "walk"},               {32, 1.0f, "walk back"},
        {25, 0.6f, "run"},     {34, 0.6f, "run"},                     {40, 0.4f, "attack 0's strike"},
        {39, 2.0f, "an anticipation repeats the idle"},               {1, 0.5f, "hit from the front"},
        {4, 1.2f, "stoned"},   {38, 2.0f, "landing repeats the idle"},
    };
    for (auto const& r : aPlayed)
    {
        if (r.m_uNumber < o.m_vClips.size())
        {
            EXPECT_FLOAT_EQ(o.m_vClips[r.m_uNumber], r.m_fSeconds) << r.m_szWhat << ", animation " << r.m_uNumber;
        }
    }
    // Guarding his place he idles on his idle's clip, and it runs.
    EXPECT_TRUE(o.m_u8CurAnim == 27 || o.m_u8CurAnim == 28 || o.m_u8CurAnim == 29) << int(o.m_u8CurAnim);
    EXPECT_TRUE(o.m_bIdles) << "his node plays the dictionary's idle";
    EXPECT_GT(o.m_afNodeTime[1], o.m_afNodeTime[0]) << "the idle's time runs";
    // Seven hot spots on his node: the stomach a metre up, the tips bonus
    // over his head 1.2 above the head's 1.8.
    EXPECT_EQ(o.m_uHotSpots, qce::c_uSoldierHotSpots);
    EXPECT_EQ(o.m_uSpotsOnNode, qce::c_uSoldierHotSpots);
    EXPECT_NEAR(o.m_afStomach[0], o.m_afNode[0], 1e-3f);
    EXPECT_NEAR(o.m_afStomach[1], o.m_afNode[1] + 1.0f, 1e-3f);
    EXPECT_NEAR(o.m_afStomach[2], o.m_afNode[2], 1e-3f);
    EXPECT_NEAR(o.m_afHead[1], o.m_afNode[1] + 1.8f + 1.2f, 1e-3f);
    // Five sphere volumes under his node, his; one of each type but two
    // receiving blows, in his type's order.
    EXPECT_EQ(o.m_uVolumes, qce::c_uSoldierVolumes);
    EXPECT_EQ(o.m_uVolumesOnNode, qce::c_uSoldierVolumes);
    std::vector<float> vRadii;
    for (float const(&af)[4] : qce::c_aafSoldierVolumes)
        vRadii.push_back(af[3]);
    EXPECT_EQ(o.m_vRadii, vRadii);
    EXPECT_EQ(o.m_vPerType, (std::vector<unsigned>{1, 1, 2, 1}));
    EXPECT_EQ(o.m_vFirstOfType, (std::vector<unsigned>{0, 3, 1, 4}));
    // His 19 sounds on the sample waves, which the bridge holds; played, one is heard.
    ASSERT_EQ(o.m_vWaves.size(), size_t(qce::c_uSoldierSounds));
    for (unsigned n = 0; n < qce::c_uSoldierSounds; ++n)
    {
        std::string sWave = std::string("Data\\") + qce::c_aszSoldierWaves[qce::c_au8SoldierSoundWave[n]];
        std::replace(sWave.begin(), sWave.end(), '/', '\\');
        EXPECT_EQ(o.m_vWaves[n], sWave) << "sound " << n;
    }
    EXPECT_EQ(o.m_uHeard, qce::c_uSoldierSounds);
    EXPECT_TRUE(o.m_bLandingPlays);
    // His eleven effects by name and three trails of two ribbons each.
    EXPECT_EQ(o.m_vEffects, std::vector<std::string>(std::begin(qce::c_aszSoldierEffects), std::end(qce::c_aszSoldierEffects)));
    EXPECT_EQ(o.m_uTrails, qce::c_uSoldierTrails);
    EXPECT_EQ(o.m_uTrailPool, qce::c_uSoldierTrailPool);
    // Burning: the burn trail runs from hot spot 5 (0.3 up) to 6 (1.9 up), the
    // burning effect plays at his head (1.8 up) and its loop sounds; put out,
    // the trail is given back and the loop stops.
    EXPECT_LT(o.m_uBurnSlot, qce::c_uSoldierTrailPool);
    EXPECT_NEAR(o.m_afBurnEnds[0], o.m_afNode[1] + qce::c_aafSoldierHotSpots[5][1], 1e-3f);
    EXPECT_NEAR(o.m_afBurnEnds[1], o.m_afNode[1] + qce::c_aafSoldierHotSpots[6][1], 1e-3f);
    EXPECT_NEAR(o.m_afBurnPoint[0], o.m_afNode[0], 1e-3f);
    EXPECT_NEAR(o.m_afBurnPoint[1], o.m_afNode[1] + qce::c_aafSoldierHotSpots[0][1], 1e-3f);
    EXPECT_NEAR(o.m_afBurnPoint[2], o.m_afNode[2], 1e-3f);
    EXPECT_TRUE(o.m_bLoopBurns);
    EXPECT_EQ(o.m_uBurnSlotAfter, 255u);
    EXPECT_FALSE(o.m_bLoopAfter);
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}


namespace
{
// The walk-in script, in frames of a sixtieth of a second after his spawn:
// Corlan stands half a second while the soldier guards his place, runs a
// second toward him, and lets go. The level's opening camera looks at Corlan
// from the far corner and turns after him as he runs: the stick to the left
// of the screen and 15 degrees down it takes him to about two metres short
// of the soldier's place.
constexpr unsigned c_uGuardFrames = 30;
constexpr unsigned c_uRunFrames = 60;
constexpr unsigned c_uWalkInFrames = 120;
constexpr unsigned c_uStrikeFrames = 30;  // at most, after the walk-in, until he strikes

CVector2 _qWalkInStick(unsigned a_uFrame)
{
    return a_uFrame >= c_uGuardFrames && a_uFrame < c_uGuardFrames + c_uRunFrames ? CVector2{-0.966f, 0.259f}
                                                                                   : CVector2{};
}

// The player's hero stick as the script pushes it (x to the right of the
// screen, y down it); the other sticks at rest.
class CWalkInStick : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        return a_uStick == c_uHeroStick ? m_vStick : CVector2{};
    }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction == eKeyPunch && m_bPunch; }
    CVector2 m_vStick;
    bool m_bPunch = false;  // the punch keys stroke in this frame
};

float _qGroundDistance(CVector3 const& a_v1, CVector3 const& a_v2)
{
    return std::hypot(a_v1.x - a_v2.x, a_v1.z - a_v2.z);
}

unsigned _qActiveBonuses(uint32_t a_u32Type)
{
    CKGrpBonus const* const pGroup = CKGrpBonus::GetGameBonusGroup();
    CKGrpBonusPool const* const pPool = pGroup ? pGroup->FindPool(a_u32Type) : nullptr;
    unsigned u = 0;
    for (IKHkBonus const* p = pPool ? pPool->m_pActive : nullptr; p && u < 64; p = p->m_pNextBonus)
        ++u;
    return u;
}

// One frame of the soldier as the trace shows it.
struct SSoldierFrame
{
    uint8_t m_u8State = 255;
    uint8_t m_u8Anim = 255;
    uint8_t m_u8HitPoints = 0;
    CVector3 m_vAt;
    float m_fToLeader = 0.0f;       // on the ground plane
    float m_fLeaderToPlace = 0.0f;  // from his place to the leader, on the ground plane
};
}  // namespace

TEST_F(qCContentEnemyLevelTest, TheSoldierGuardsChasesTheRunningLeaderStrikesAndFallsToThreeBlows)
{
    std::vector<SSoldierFrame> vFrames;  // from his spawn on
    std::string sTrace;
    bool bLevel = false, bSpawned = false, bClock = false;
    unsigned auHitPoints[3] = {9, 9, 9};  // after each blow's first frame
    uint8_t au8HitAnims[3] = {255, 255, 255};
    bool abInHit[3] = {};
    float afPushedBack[3] = {};  // how much further from the leader the blow's Hit left him
    unsigned uBlowsLanded = 0, uDeadFrame = 0, uGoneFrame = 0, uBonusesBefore = 0, uBonusesAfter = 0;
    bool bStrikeVoice = false, bBackInPool = false, bHidden = false, bOffTheList = false, bKilled = false;
    unsigned uWallClockSteps = 0;
    CWalkInStick oStick;
    // The level on the step clock from the engine's start, and his draws
    // (idles, voices, pitch) the same each run.
    CSteppedCalls oCalls;
    std::srand(182);
    PlayLevel(bLevel, &oStick, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
        unsigned uCount = 0;
        CKGrpR5Enemy* const pGroup = _qEnemyLevelFirst<CKGrpR5Enemy>(uCount);
        CKGrpSquad* const pSquad = _qEnemyLevelFirst<CKGrpSquad>(uCount);
        CKGrpPoolSquad* const pPool = _qEnemyLevelFirst<CKGrpPoolSquad>(uCount);
        CKHkR5Enemy* const pSoldier = _qEnemyLevelFirst<CKHkR5Enemy>(uCount);
        IKHkHero* const pLeader = qContentLevelLeader();
        if (!pGroup || !pSquad || !pPool || !pSoldier || !pLeader)
            return;
        bSpawned = FramesUntil(a_rGame, a_rScene, 120, [&] { return _qEnemyLevelHolds(pSquad, pSoldier); });
        if (!bSpawned)
            return;
        bClock = oCalls.Clock() != nullptr;
        CKSoundDictionaryID const* const pSounds = pSoldier->m_pSoundDictionary;
        unsigned uFrame = 0;
        auto const look = [&] {
            SSoldierFrame f;
            f.m_u8State = pSoldier->GetState();
            f.m_u8Anim = pSoldier->m_u8CurAnim;
            f.m_u8HitPoints = pSoldier->m_u8HitPoints;
            f.m_vAt = pSoldier->m_vPosition;
            f.m_fToLeader = _qGroundDistance(pSoldier->m_vPosition, pLeader->ExtGetPos());
            f.m_fLeaderToPlace = _qGroundDistance(pSoldier->m_SquadPlace.m_vTarget, pLeader->ExtGetPos());
            if (vFrames.empty() || f.m_u8State != vFrames.back().m_u8State || f.m_u8Anim != vFrames.back().m_u8Anim)
            {
                char sz[160];
                std::snprintf(sz, sizeof sz, "%4u state %u anim %2u hp %u at %5.2f %5.2f %5.2f, %5.2f from the leader\n",
                              uFrame, f.m_u8State, f.m_u8Anim, f.m_u8HitPoints, double(f.m_vAt.x), double(f.m_vAt.y),
                              double(f.m_vAt.z), double(f.m_fToLeader));
                sTrace += sz;
            }
            if (f.m_u8Anim == 40 && (vFrames.empty() || vFrames.back().m_u8Anim != 40))
                for (uint32_t n : {8u, 9u})
                {
                    CKSound const* const pVoice = pSounds ? pSounds->GetKSound(n) : nullptr;
                    bStrikeVoice = bStrikeVoice || (pVoice && pVoice->HasPlayingInstance());
                }
            vFrames.push_back(f);
        };
        // A frame a sixtieth of a second on, the stick as a_fnStick says.
        auto const frames = [&](unsigned a_uCount, auto const& a_fnStick, auto const& a_fnDone) {
            return FramesUntil(a_rGame, a_rScene, a_uCount, [&] {
                look();
                ++uFrame;
                oStick.m_vStick = a_fnStick(uFrame);
                return a_fnDone();
            });
        };
        auto const never = [] { return false; };
        auto const still = [](unsigned) { return CVector2{}; };
        frames(c_uWalkInFrames, _qWalkInStick, never);
        // His strike, should the walk-in end within attack 0's anticipation.
        frames(c_uStrikeFrames, still, [&] { return vFrames.back().m_u8Anim == 40; });

        // Three blows as a hero's punch deals them, each once he stands again
        // in Move or Attack, pushing him away from Corlan.
        SR5EnemyHitProperties hit;
        hit.m_fKnockBack1 = 3.0f;
        hit.m_fKnockBack2 = 6.0f;
        hit.m_u8Damage = 1;
        uBonusesBefore = _qActiveBonuses(2);
        for (unsigned b = 0; b < 3; ++b)
        {
            bool const bReady = frames(90, still, [&] {
                uint8_t const u8State = pSoldier->GetState();
                return u8State == CKHkR5Enemy::eStateMove || u8State == CKHkR5Enemy::eStateAttack;
            });
            if (!bReady)
                break;
            CVector3 const vLeader = pLeader->ExtGetPos();
            float const fBefore = _qGroundDistance(pSoldier->m_vPosition, vLeader);
            CVector3 vPush(pSoldier->m_vPosition.x - vLeader.x, 0.0f, pSoldier->m_vPosition.z - vLeader.z);
            float const fLength = std::hypot(vPush.x, vPush.z);
            vPush = fLength > 0.0f ? CVector3(vPush.x / fLength, 0.0f, vPush.z / fLength) : CVector3(1.0f, 0.0f, 0.0f);
            pSoldier->ExtHitEnemy(hit, vPush);
            ++uBlowsLanded;
            frames(1, still, never);
            auHitPoints[b] = pSoldier->m_u8HitPoints;
            abInHit[b] = pSoldier->GetState() == CKHkR5Enemy::eStateHit;
            au8HitAnims[b] = pSoldier->m_u8NextAnim;
            if (b < 2)
            {
                frames(12, still, never);
                afPushedBack[b] = _qGroundDistance(pSoldier->m_vPosition, vLeader) - fBefore;
            }
        }
        uDeadFrame = uFrame;
        bKilled = (pSoldier->m_u32Flags & IKHkEnemy::eLifeKilled) != 0;
        uBonusesAfter = _qActiveBonuses(2);
        frames(180, still, [&] { return pPool->m_pFirstHook == pSoldier; });
        uGoneFrame = uFrame;
        bBackInPool = pPool->m_pFirstHook == pSoldier && !_qEnemyLevelHolds(pSquad, pSoldier);
        CSGLeaf const* const pNode = pSoldier->GetSceneLeaf();
        bHidden = pNode && (pNode->m_ui32Flags & CSGLeaf::eFlagHidden);
        bOffTheList = true;
        for (IKHkEnemy* const* pp = pGroup->m_ppSpawned; pp && *pp; ++pp)
            bOffTheList = bOffTheList && *pp != pSoldier;
        uWallClockSteps = oCalls.m_uWallClockSteps;
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bSpawned) << "the squad spawned the soldier";
    ASSERT_TRUE(bClock) << "the step clock was not in place";
    EXPECT_EQ(uWallClockSteps, 0u) << "a loop step measured the wall clock";
    ASSERT_GE(vFrames.size(), size_t(c_uWalkInFrames)) << sTrace;
    using E = CKHkR5Enemy;
    // Half a second of guard: he stands at his place (within the spawn's
    // offset), idling, while Corlan stands beyond his guard radius.
    for (unsigned u = 0; u < c_uGuardFrames; ++u)
    {
        SSoldierFrame const& f = vFrames[u];
        EXPECT_EQ(f.m_u8State, E::eStateMove) << "frame " << u << "\n" << sTrace;
        EXPECT_TRUE(f.m_u8Anim == 27 || f.m_u8Anim == 28 || f.m_u8Anim == 29) << "frame " << u << ": " << int(f.m_u8Anim);
        EXPECT_LT(_qGroundDistance(f.m_vAt, CVector3(qce::c_afSoldier[0], 0.0f, qce::c_afSoldier[2])), 0.15f);
        EXPECT_GT(f.m_fLeaderToPlace, qce::c_fGuardRadius);
    }
    // The walk-in: once Corlan runs within the guard radius of his place he
    // goes for him (walking or running), and within the script's 120 frames
    // he leaves Move for Attack, within reach: the anticipation of attack 0
    // for its two units, then the strike with its voice.
    unsigned uChase = 0, uAttack = 0, uStrike = 0;
    for (unsigned u = 1; u < vFrames.size(); ++u)
    {
        uint8_t const a = vFrames[u].m_u8Anim;
        bool const bMoving = (a >= 22 && a <= 26) || (a >= 30 && a <= 34);
        uChase = !uChase && bMoving ? u : uChase;
        uAttack = !uAttack && vFrames[u].m_u8State == E::eStateAttack ? u : uAttack;
        uStrike = !uStrike && a == 40 ? u : uStrike;
    }
    ASSERT_GT(uChase, c_uGuardFrames) << sTrace;
    EXPECT_LT(vFrames[uChase].m_fLeaderToPlace, qce::c_fGuardRadius);
    ASSERT_GT(uAttack, uChase) << sTrace;
    EXPECT_LT(uAttack, c_uWalkInFrames) << "he attacks within the walk-in's 120 frames\n" << sTrace;
    EXPECT_EQ(vFrames[uAttack - 1].m_u8State, E::eStateMove) << "he leaves Move for Attack";
    SSoldierFrame const& attack = vFrames[uAttack];
    EXPECT_LT(attack.m_fToLeader, qce::c_fAttackRange);
    EXPECT_GT(_qGroundDistance(attack.m_vAt, CVector3(qce::c_afSoldier[0], 0.0f, qce::c_afSoldier[2])), 0.5f)
        << "he left his place to reach Corlan";
    EXPECT_EQ(attack.m_u8Anim, 39) << "attack 0's anticipation";
    float const fAnticipation = float(qce::c_u8AttackPhase) * qce::c_fTimeUnit * 60.0f;
    EXPECT_NEAR(float(uStrike - uAttack), fAnticipation, 1.0f) << sTrace;
    EXPECT_TRUE(bStrikeVoice) << "attack 0's voice, sound 8 or 9";
    // Three blows: two hold him back, pushed away from Corlan, hit from the
    // front, a hit point each; the third kills him, his bonuses burst out
    // (two of type 2, beaten by a hero), and the squad gives him back to his
    // pool, hidden.
    ASSERT_EQ(uBlowsLanded, 3u) << sTrace;
    for (unsigned b = 0; b < 2; ++b)
    {
        EXPECT_TRUE(abInHit[b]) << "blow " << b << "\n" << sTrace;
        EXPECT_EQ(auHitPoints[b], 2u - b);
        EXPECT_EQ(au8HitAnims[b], 1) << "hit from the front";
        EXPECT_GT(afPushedBack[b], 0.3f) << "blow " << b;
    }
    EXPECT_EQ(auHitPoints[2], 0u);
    EXPECT_TRUE(bKilled);
    EXPECT_EQ(uBonusesAfter, uBonusesBefore + 2) << "two bonuses of type 2";
    EXPECT_TRUE(bBackInPool) << sTrace;
    EXPECT_LT(uGoneFrame - uDeadFrame, 30u) << "gone within half a second";
    EXPECT_TRUE(bHidden);
    EXPECT_TRUE(bOffTheList) << "no longer listed as spawned";
}

TEST_F(qCContentEnemyLevelTest, TheSquadSpawnsTheJetPackHoveringAndTheTurtleStandingGuardAtTheirPlaces)
{
    bool bLevel = false, bSpawned = false, bClock = false;
    struct SVariantSeen
    {
        bool m_bListed = false, m_bShown = false, m_bAwake = false, m_bUpdated = false;
        unsigned m_uState = 255;
        float m_afAt[3] = {-99.0f, -99.0f, -99.0f};
        float m_fYaw = -1.0f;
        float m_fLowest = 99.0f, m_fHighest = -99.0f;  // over the last second
    };
    SVariantSeen aSeen[2];  // the jet pack, the turtle
    unsigned uSpawned = 0, uWallClockSteps = 0;
    CSteppedCalls oCalls;
    std::srand(183);
    PlayLevel(bLevel, nullptr, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
        unsigned uCount = 0;
        CKGrpR5Enemy* const pGroup = _qEnemyLevelFirst<CKGrpR5Enemy>(uCount);
        CKGrpSquad* const pSquad = _qEnemyLevelFirst<CKGrpSquad>(uCount);
        CKHkR5JetPackEnemy* const pJetPack = _qEnemyLevelFirst<CKHkR5JetPackEnemy>(uCount);
        CKHkR5TurtleEnemy* const pTurtle = _qEnemyLevelFirst<CKHkR5TurtleEnemy>(uCount);
        if (!pGroup || !pSquad || !pJetPack || !pTurtle)
            return;
        bSpawned = FramesUntil(a_rGame, a_rScene, 120, [&] {
            return _qEnemyLevelHolds(pSquad, pJetPack) && _qEnemyLevelHolds(pSquad, pTurtle);
        });
        if (!bSpawned)
            return;
        // Four seconds more: the jet pack climbs from the floor to its hover
        // height at its climb speed within three, then bobs about it.
        bClock = oCalls.Clock() != nullptr;
        IKHkEnemy* const apHooks[2] = {pJetPack, pTurtle};
        unsigned uFrame = 0;
        FramesUntil(a_rGame, a_rScene, 240, [&] {
            if (++uFrame > 180)
                for (unsigned v = 0; v < 2; ++v)
                {
                    aSeen[v].m_fLowest = std::min(aSeen[v].m_fLowest, apHooks[v]->m_vPosition.y);
                    aSeen[v].m_fHighest = std::max(aSeen[v].m_fHighest, apHooks[v]->m_vPosition.y);
                }
            return false;
        });
        for (IKHkEnemy* const* pp = pGroup->m_ppSpawned; pp && *pp; ++pp)
        {
            ++uSpawned;
            for (unsigned v = 0; v < 2; ++v)
                aSeen[v].m_bListed = aSeen[v].m_bListed || *pp == apHooks[v];
        }
        for (unsigned v = 0; v < 2; ++v)
        {
            SVariantSeen& r = aSeen[v];
            IKHkEnemy* const p = apHooks[v];
            CSGLeaf const* const pNode = p->GetSceneLeaf();
            r.m_bShown = pNode && !(pNode->m_ui32Flags & CSGLeaf::eFlagHidden);
            r.m_bAwake = !(p->m_u32Flags & (eLifeAsleep | eLifeSectorNotLoaded | eLifeLocked));
            if (CKBundle* const pBundle = pSquad->GetBundle())
                for (IKLife* q = pBundle->GetNextUpdatableIterator(nullptr, true); q;
                     q = pBundle->GetNextUpdatableIterator(q, true))
                    r.m_bUpdated = r.m_bUpdated || q == p;
            r.m_afAt[0] = p->m_vPosition.x;
            r.m_afAt[1] = p->m_vPosition.y;
            r.m_afAt[2] = p->m_vPosition.z;
            r.m_fYaw = pNode ? pNode->LocalMatrix().at.x : 0.0f;  // its facing along x
        }
        aSeen[0].m_uState = pJetPack->GetState();
        aSeen[1].m_uState = pTurtle->GetState();
        uWallClockSteps = oCalls.m_uWallClockSteps;
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bSpawned) << "the squad spawned the jet pack and the turtle";
    ASSERT_TRUE(bClock) << "the step clock was not in place";
    EXPECT_EQ(uWallClockSteps, 0u) << "a loop step measured the wall clock";
    EXPECT_EQ(uSpawned, 3u) << "the soldier, the jet pack and the turtle";
    char const* const aszWho[2] = {"jet pack", "turtle"};
    float const (*const apfPlace[2])[3] = {&qce::c_afJetPack, &qce::c_afTurtle};
    for (unsigned v = 0; v < 2; ++v)
    {
        SVariantSeen const& r = aSeen[v];
        EXPECT_TRUE(r.m_bListed) << aszWho[v] << " listed as spawned";
        EXPECT_EQ(r.m_uState, v == 0 ? unsigned(CKHkR5Enemy::eStateMove) : unsigned(CKHkR5TurtleEnemy::eStateMove))
            << aszWho[v] << " guards its place: the heroes stand beyond its reach";
        EXPECT_TRUE(r.m_bShown) << aszWho[v];
        EXPECT_TRUE(r.m_bAwake) << aszWho[v];
        EXPECT_TRUE(r.m_bUpdated) << aszWho[v] << " updated through the squad's bundle";
        EXPECT_NEAR(r.m_afAt[0], (*apfPlace[v])[0], 0.15f) << aszWho[v];
        EXPECT_NEAR(r.m_afAt[2], (*apfPlace[v])[2], 0.15f) << aszWho[v];
        EXPECT_FLOAT_EQ(r.m_fYaw, v == 0 ? 1.0f : -1.0f) << aszWho[v] << " faces the way its key places it";
    }
    // The jet pack hovers within its spread of its hover height over the
    // floor; the turtle stands on it.
    EXPECT_GE(aSeen[0].m_fLowest, qce::c_fHoverHeight - qce::c_fHoverSpread - 0.01f);
    EXPECT_LE(aSeen[0].m_fHighest, qce::c_fHoverHeight + qce::c_fHoverSpread + 0.01f);
    EXPECT_NEAR(aSeen[1].m_fLowest, 0.0f, 0.01f);
    EXPECT_NEAR(aSeen[1].m_fHighest, 0.0f, 0.01f);
}

namespace
{
// The punch script: Corlan strokes the punch keys once and keeps punching
// (level 0's heroes have no punch clips, so his punch never ends), while
// his fist touches the turtle's shields every c_uTouchEvery frames, each
// touch held c_uTouchFrames frames: long enough for the turtle to see the
// same contact again, short of the next.
constexpr unsigned c_uPunchStroke = 5;
constexpr unsigned c_uTouchEvery = 40;
constexpr unsigned c_uTouchAt = 20;  // within each c_uTouchEvery frames
constexpr unsigned c_uTouchFrames = 4;
constexpr unsigned c_uTouches = 3;
constexpr unsigned c_uPunchFrames = (c_uTouches + 2) * c_uTouchEvery;
constexpr uint16_t c_u16Offensive = 1u << 5;  // a volume that deals blows

// What one touch did.
struct STouchSeen
{
    uint8_t m_u8Step = 255;     // Corlan's fight action as it began
    unsigned m_uDamage = 0;     // what his punch deals, as he answers the turtle
    unsigned m_uHpBefore = 0, m_uHpAfter = 0;  // the turtle's, before the touch and after it
    uint8_t m_u8StateAfter = 255;  // the turtle's, the frame after it began
};
}  // namespace

TEST_F(qCContentEnemyLevelTest, TheLeadersPunchesBreakTheTurtleOnARecordedScript)
{
    bool bLevel = false, bSpawned = false, bClock = false;
    bool bBackInPool = false, bHidden = false, bOffTheList = false, bKilled = false;
    unsigned uBonusesBefore = 0, uBonusesAfter = 0, uWallClockSteps = 0;
    STouchSeen aTouches[c_uTouches];
    std::string sTrace;
    CWalkInStick oStick;
    CSteppedCalls oCalls;
    std::srand(183);
    PlayLevel(bLevel, &oStick, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
        unsigned uCount = 0;
        CKGrpR5Enemy* const pGroup = _qEnemyLevelFirst<CKGrpR5Enemy>(uCount);
        CKGrpSquad* const pSquad = _qEnemyLevelFirst<CKGrpSquad>(uCount);
        CKHkR5TurtleEnemy* const pTurtle = _qEnemyLevelFirst<CKHkR5TurtleEnemy>(uCount);
        auto* const pLeader = dynamic_cast<CKHkR5Hero*>(qContentLevelLeader());
        if (!pGroup || !pSquad || pSquad->m_u8EntryCount < 3 || !pTurtle || !pLeader)
            return;
        CKGrpPoolSquad* const pPool = pSquad->m_aEntries[2].m_pPool;
        bSpawned = FramesUntil(a_rGame, a_rScene, 120, [&] { return _qEnemyLevelHolds(pSquad, pTurtle); });
        if (!bSpawned || !pTurtle->m_ppVolumes || !pTurtle->m_pu8FirstVolumePerType)
            return;
        bClock = oCalls.Clock() != nullptr;
        // Level 0 has no collision service: the test stands in for it with
        // the contact of Corlan's fist, a volume he owns that deals blows,
        // and the turtle's shields (its volume of type 2).
        CKBoundingSphere oFist;
        kr5enemy::Own(oFist, pLeader, 3, c_u16Offensive);
        IKBoundingVolume* const pShields = pTurtle->m_ppVolumes[pTurtle->m_pu8FirstVolumePerType[2]];
        kr5enemy::CContact oTouch(pShields, &oFist);
        unsigned uFrame = 0;
        int iTouch = -1;
        FramesUntil(a_rGame, a_rScene, c_uPunchFrames, [&] {
            kr5enemy::Hang(*pShields, {});
            if (iTouch >= 0 && uFrame == unsigned(iTouch) * c_uTouchEvery + c_uTouchAt + 1)
                aTouches[iTouch].m_u8StateAfter = pTurtle->GetState();
            if (iTouch == int(c_uTouches) - 1 && !uBonusesAfter && (pTurtle->m_u32Flags & IKHkEnemy::eLifeKilled))
                uBonusesAfter = _qActiveBonuses(2), bKilled = true;
            ++uFrame;
            oStick.m_bPunch = uFrame == c_uPunchStroke;
            unsigned const uIn = uFrame % c_uTouchEvery;
            unsigned const uTouch = uFrame / c_uTouchEvery;
            if (uTouch < c_uTouches && uIn >= c_uTouchAt && uIn < c_uTouchAt + c_uTouchFrames)
            {
                if (uIn == c_uTouchAt)
                {
                    iTouch = int(uTouch);
                    STouchSeen& r = aTouches[uTouch];
                    r.m_u8Step = pLeader->GetFightAction();
                    SR5EnemyHitProperties h;
                    h.m_pHook = pTurtle;
                    pLeader->MessageProc(CKHkR5Hero::c_u16MsgR5HitDescription, &h);
                    r.m_uDamage = h.m_u8Damage;
                    r.m_uHpBefore = pTurtle->m_u8HitPoints;
                    if (uTouch + 1 == c_uTouches)
                        uBonusesBefore = _qActiveBonuses(2);
                }
                kr5enemy::Hang(*pShields, {&oTouch});
            }
            else if (uTouch < c_uTouches && uIn == c_uTouchAt + c_uTouchFrames)
                aTouches[uTouch].m_uHpAfter = pTurtle->m_u8HitPoints;
            char sz[120];
            std::snprintf(sz, sizeof sz, "%4u corlan %u, turtle state %u hp %u\n", uFrame,
                          unsigned(pLeader->GetFightAction()), unsigned(pTurtle->GetState()), unsigned(pTurtle->m_u8HitPoints));
            sTrace += sz;
            return false;
        });
        kr5enemy::Hang(*pShields, {});
        bBackInPool = pPool && pPool->m_pFirstHook == pTurtle && !_qEnemyLevelHolds(pSquad, pTurtle);
        CSGLeaf const* const pNode = pTurtle->GetSceneLeaf();
        bHidden = pNode && (pNode->m_ui32Flags & CSGLeaf::eFlagHidden);
        bOffTheList = true;
        for (IKHkEnemy* const* pp = pGroup->m_ppSpawned; pp && *pp; ++pp)
            bOffTheList = bOffTheList && *pp != pTurtle;
        uWallClockSteps = oCalls.m_uWallClockSteps;
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bSpawned) << "the squad spawned the turtle";
    ASSERT_TRUE(bClock) << "the step clock was not in place";
    EXPECT_EQ(uWallClockSteps, 0u) << "a loop step measured the wall clock";
    // Each touch lands one blow of Corlan's punch, however many frames it is
    // held: its damage is what he answers (level 0's punch deals 3, so the
    // turtle's 9 hit points take three). The first two hold it in Hit; the
    // third breaks it.
    unsigned uHp = qce::c_u8TurtleHitPoints;
    for (unsigned t = 0; t < c_uTouches; ++t)
    {
        STouchSeen const& r = aTouches[t];
        EXPECT_EQ(r.m_u8Step, 1) << "touch " << t << ": Corlan is punching\n" << sTrace;
        EXPECT_EQ(r.m_uDamage, 3u) << "touch " << t;
        EXPECT_EQ(r.m_uHpBefore, uHp) << "touch " << t << "\n" << sTrace;
        uHp = r.m_uDamage < uHp ? uHp - r.m_uDamage : 0;
        EXPECT_EQ(r.m_uHpAfter, uHp) << "touch " << t << ": one blow for the held contact\n" << sTrace;
        if (t + 1 < c_uTouches)
        {
            EXPECT_EQ(r.m_u8StateAfter, CKHkR5TurtleEnemy::eStateHit) << "touch " << t << "\n" << sTrace;
        }
    }
    EXPECT_EQ(uHp, 0u) << "three punches break it";
    EXPECT_TRUE(bKilled);
    // It bursts into ten bonuses of type 2, as many as the level's pool of
    // them has free.
    unsigned const uPool = qContentBonus::c_auBonusesPerPool[1];
    ASSERT_EQ(qContentBonus::c_au32PoolTypes[1], 2u);
    EXPECT_EQ(uBonusesAfter, std::min(uBonusesBefore + 10, uPool));
    EXPECT_TRUE(bBackInPool) << "the squad gives it back to its pool\n" << sTrace;
    EXPECT_TRUE(bHidden);
    EXPECT_TRUE(bOffTheList) << "no longer listed as spawned";
}
