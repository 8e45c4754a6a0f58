// Level 0's breakable things as the program loads and plays them, on a
// stepped game clock: the game file and level 0 through the bridge and the
// play state give the crate group its two hooks, which stand on the two
// stacks the camera sees nearest while the lone crate farther on waits; a
// stack shows its crates at its beacon, each at its slot's height with its
// layout's place and turn. Corlan's punches (hits handed to the crate
// component as the collision service would) break the stack of three from
// the bottom: the crates above fall and land one slot lower, the helmets it
// holds come out, and once it is gone its hook builds the waiting crate. His
// punches crack the wall, which shakes and settles each time, and the third
// breaks it: the rubble shows where it stood. Two holders stand on two of
// the three food baskets, each turned as its beacon says; a punch knocks
// the helmets out of one. The models are in the tree and their geometries
// resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Common/Render/qGeometry.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"
#include "Commun/K/KMeca/Crate/CKHkCrate.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"
#include "Corlan2/K/KR5Meca/CKHkR5CrumblyZone.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/KBeaconBits.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "tools/qContentMake/qContentBreakables.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qcbr = qContentBreakables;

qCContentManifestAdd const s_oBreakablesRows({
    {"KModels", qcbr::c_szCrateModel, &qContentClassOf<qCGeometry>, "level 0's crates"},
    {"KModels", qcbr::c_szWallModel, &qContentClassOf<qCGeometry>, "level 0's crumbly wall"},
    {"KModels", qcbr::c_szRubbleModel, &qContentClassOf<qCGeometry>, "level 0's crumbly wall broken"},
    {"KModels", qcbr::c_szBasketModel, &qContentClassOf<qCGeometry>, "level 0's food baskets"},
});

constexpr double c_f64Frame = 1.0 / 60.0;
constexpr unsigned c_uCrateBeacons = std::size(qcbr::c_aCrateBeacons);
constexpr uint32_t c_u32NoBeacon = 0xFFFFFFFFu;
constexpr uint8_t c_u8PunchStep = 1;  // the fight engine's punch

// The record (position in tenths, the last word) of the beacon an accessor names.
bool _qBreakablesRecord(uint32_t a_u32Accessor, int16_t (&a_ai16)[4])
{
    uint8_t const* const p = kbeacon::Record(g_pSrvBeacon, a_u32Accessor);
    if (p)
        std::memcpy(a_ai16, p, sizeof a_ai16);
    return p != nullptr;
}

// The crate beacon of the level's table an accessor names; c_uCrateBeacons for none.
unsigned _qBreakablesCrateBeacon(uint32_t a_u32Accessor)
{
    int16_t ai16[4] = {};
    for (unsigned b = 0; _qBreakablesRecord(a_u32Accessor, ai16) && b < c_uCrateBeacons; ++b)
    {
        qcbr::SCrateBeacon const& r = qcbr::c_aCrateBeacons[b];
        if (ai16[0] == r.m_ai16At[0] && ai16[1] == r.m_ai16At[1] && ai16[2] == r.m_ai16At[2])
            return b;
    }
    return c_uCrateBeacons;
}

uint32_t _qBreakablesBits(uint32_t a_u32Accessor, uint32_t a_u32From, uint32_t a_u32Count)
{
    uint32_t u32 = 0;
    kbeacon::GetBits(g_pSrvBeacon, a_u32Accessor, a_u32From, a_u32Count, u32);
    return u32;
}

CVector3 _qBreakablesLocal(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf ? CVector3(a_pLeaf->LocalMatrix().pos) : CVector3(-99.0f, -99.0f, -99.0f);
}

CVector3 _qBreakablesWorld(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf ? CVector3(a_pLeaf->WorldMatrix().pos) : CVector3(-99.0f, -99.0f, -99.0f);
}

// The helmets the game's pools show (the crates' and the baskets' bonus kind).
unsigned _qBreakablesHelmetsShown()
{
    unsigned uShown = 0;
    for (unsigned i = 0;; ++i)
    {
        CKHkBasicBonus const* const p = qContentLevelInstance<CKHkBasicBonus>(i);
        if (!p)
            return uShown;
        uShown += p->m_pPool && p->m_pPool->m_u32BonusType == uint32_t(qcbr::c_i32CrateBonusKind) && p->IsShown() ? 1 : 0;
    }
}

// One stack as the player sees it.
struct SStack
{
    unsigned m_uBeacon = c_uCrateBeacons;  // which of the table's beacons the hook stands on
    bool m_bNodeShown = false;
    CVector3 m_vNode;
    unsigned m_uCount = 0;
    std::vector<CVector3> m_vCrates;  // local places
    std::vector<float> m_vAtX;        // each crate's forward axis, x
    bool m_bCratesUnderNode = true;   // each shown and hung under the hook's node
    float m_fWorldLag = 0.0f;         // the largest gap between a crate's world place and its node's plus its own
    uint32_t m_u32Left = 0, m_u32Bonuses = 0, m_u32Attached = 0;
};

SStack _qBreakablesStack(CKHkCrate const* a_pHook)
{
    SStack s;
    uint32_t const a = a_pHook->m_oBeaconAccessor;
    s.m_uBeacon = _qBreakablesCrateBeacon(a);
    CSGBranch const* const pNode = a_pHook->Node();
    s.m_bNodeShown = pNode && !pNode->IsHidden();
    s.m_vNode = _qBreakablesLocal(pNode);
    s.m_uCount = a_pHook->StackCount();
    for (unsigned i = 0; i < s.m_uCount; ++i)
    {
        CSGLeaf const* const pCrate = a_pHook->m_apCrates[i];
        s.m_vCrates.push_back(_qBreakablesLocal(pCrate));
        s.m_vAtX.push_back(pCrate ? pCrate->LocalMatrix().at.x : -99.0f);
        s.m_bCratesUnderNode = s.m_bCratesUnderNode && pCrate && !pCrate->IsHidden() && pCrate->m_pParent == pNode;
        if (pCrate && pNode)
        {
            // The node is not turned: a crate's world place is its node's plus its own.
            CVector3 const vWant = KVec::Add(_qBreakablesWorld(pNode), _qBreakablesLocal(pCrate));
            s.m_fWorldLag = std::max(s.m_fWorldLag, KVec::Length(KVec::Sub(_qBreakablesWorld(pCrate), vWant)));
        }
    }
    s.m_u32Left = _qBreakablesBits(a, kcrate::c_u32FieldLeft, 3);
    s.m_u32Bonuses = _qBreakablesBits(a, kcrate::c_u32FieldBonuses, 3);
    s.m_u32Attached = _qBreakablesBits(a, kcrate::c_u32FieldAttached, 1);
    return s;
}

// The player's pad: the punch key stroked on the frames asked for.
class CPunchSticks : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned) const override { return CVector2{}; }
    bool GetJustStroke(unsigned a_uAction) const override { return m_bStroke && a_uAction == eKeyPunch; }
    bool m_bStroke = false;
};

// What a run showed.
struct SBreakablesRun
{
    bool m_bObjects = false;
    std::vector<SStack> m_vPlaced;       // both hooks' stacks once the camera settled
    uint32_t m_u32WaitingLeft = 0, m_u32WaitingAttached = 1;
    unsigned m_uFreeLeaves = 0;
    // The stack of three, hit at the bottom three times.
    std::vector<unsigned> m_vCountsAfterHits;
    std::vector<uint32_t> m_vLeftAfterHits;
    std::vector<unsigned> m_vHelmetsAfterHits;
    std::vector<CVector3> m_vBeforeFall;  // the two crates left by the first hit, at once
    std::vector<CVector3> m_vAfterFall;   // and once they landed
    bool m_bHookFreed = false;
    SStack m_Moved;                       // the freed hook's next stack
    // The wall.
    unsigned m_uWallStructureBefore = 0;
    bool m_bIntactShownBefore = false, m_bBrokenHiddenBefore = false;
    std::vector<unsigned> m_vStructures;  // after each punch
    std::vector<float> m_vShakeReach;     // the farthest the intact look went from rest after each crack
    std::vector<bool> m_vSettled;         // back at rest and still after each crack's shake
    bool m_bIntactHiddenAfter = false, m_bBrokenShownAfter = false;
    CVector3 m_vBrokenAt;
    // The baskets.
    std::vector<uint32_t> m_vBasketBeacons;  // the holders' beacons' indices
    std::vector<bool> m_vBasketShown;
    std::vector<CVector3> m_vBasketAt;
    std::vector<CVector3> m_vBasketForward;
    std::vector<uint32_t> m_vBasketContent;
    std::vector<uint32_t> m_vAnswers;  // Corlan's count when the basket asks it, each punch
    std::vector<uint32_t> m_vBasketAfterHits;
    std::vector<unsigned> m_vBasketHelmets;  // helmets out, each punch
    std::vector<bool> m_vBasketShownAfterHits;
    unsigned m_uPunches = 0;  // punches Corlan's fight engine threw
};
}  // namespace

class qCContentBreakablesLevelTest : public qCContentLevelTest
{
protected:
    // Frames of a sixtieth of a second on the stepped game clock.
    void Frames(qCZ4Game& a_roGame, qCZ4GameScene& a_roScene, qContentClock::CTestGameTime& a_rClock, unsigned a_uCount)
    {
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            a_rClock.Step(c_f64Frame);
            FramesUntil(a_roGame, a_roScene, 1, [] { return true; });
        }
    }
    // The punch key stroked for a frame, then frames until Corlan's fight
    // engine is in its punch; false when it never is.
    bool Punch(qCZ4Game& a_roGame, qCZ4GameScene& a_roScene, qContentClock::CTestGameTime& a_rClock,
               CPunchSticks& a_rSticks, CKHkR5Hero const& a_rCorlan)
    {
        a_rSticks.m_bStroke = true;
        Frames(a_roGame, a_roScene, a_rClock, 1);
        a_rSticks.m_bStroke = false;
        for (unsigned u = 0; u < 30 && a_rCorlan.GetFightAction() != c_u8PunchStep; ++u)
            Frames(a_roGame, a_roScene, a_rClock, 1);
        return a_rCorlan.GetFightAction() == c_u8PunchStep;
    }
};

TEST_F(qCContentBreakablesLevelTest, LevelZerosCratesWallAndBasketsStandOnTheirBeaconsAndBreak)
{
    bool bLevel = false;
    SBreakablesRun o;
    CPunchSticks oSticks;
    PlayLevel(bLevel, &oSticks, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
        qContentClock::CTestGameTime oClock(qContentClock::CTestGameTime::eStepped);
        CKGrpCrate* const pCrates = qContentLevelInstance<CKGrpCrate>(0);
        CKCrateCpnt* const pCrateCpnt = qContentLevelInstance<CKCrateCpnt>(0);
        CKHkR5CrumblyZone* const pWall = qContentLevelInstance<CKHkR5CrumblyZone>(0);
        CKGrpR5FoodBasket* const pBaskets = qContentLevelInstance<CKGrpR5FoodBasket>(0);
        CKHkR5Hero* const pCorlan = dynamic_cast<CKHkR5Hero*>(qContentLevelLeader());
        o.m_bObjects = oClock.Installed() && pCrates && pCrateCpnt && pWall && pBaskets && pCorlan;
        if (o.m_bObjects)
        {
            // Two seconds for the camera to reach its place over the props.
            Frames(a_rGame, a_rScene, oClock, 120);
            CKHkCrate* apHooks[qcbr::c_uCrateHooks] = {};
            for (unsigned h = 0; h < qcbr::c_uCrateHooks; ++h)
            {
                apHooks[h] = qContentLevelInstance<CKHkCrate>(h);
                if (apHooks[h])
                    o.m_vPlaced.push_back(_qBreakablesStack(apHooks[h]));
            }
            // The lone crate: beacon 0 of the kluster after the nearer set's.
            uint32_t const u32Lone = apHooks[0] ? (apHooks[0]->m_oBeaconAccessor & 0x00FFFFFFu) + 0x100u : c_u32NoBeacon;
            o.m_u32WaitingLeft = _qBreakablesBits(u32Lone, kcrate::c_u32FieldLeft, 3);
            o.m_u32WaitingAttached = _qBreakablesBits(u32Lone, kcrate::c_u32FieldAttached, 1);
            for (CSGLeaf const* p = pCrateCpnt->m_lFreeCrates; p && o.m_uFreeLeaves < 10; p = p->m_pNext)
                o.m_uFreeLeaves += p->IsHidden() && !p->m_pParent ? 1 : 0;

            // Corlan's punch: an attacking, cracking volume of his, before him.
            CKBoundingSphere oPunch;
            oPunch.m_pOwner = pCorlan;
            oPunch.m_ui8BVType = 3;  // a hero's
            oPunch.m_fRadius = 0.4f;
            CKHkCrate* pThree = nullptr;
            for (CKHkCrate* p : apHooks)
                pThree = p && p->StackCount() == 3 ? p : pThree;
            for (int iHit = 0; pThree && iHit < 3 && pThree->StackCount() > 0; ++iHit)
            {
                o.m_uPunches += Punch(a_rGame, a_rScene, oClock, oSticks, *pCorlan) ? 1 : 0;
                CSGLeaf* const pBottom = pThree->m_apCrates[0];
                IKBoundingVolume* const pVolume = pCrateCpnt->LeafVolume(pBottom);
                oPunch.m_ui16BVProperties = 0x0A;
                oPunch.LocalMatrix().pos = KVec::Sub(_qBreakablesWorld(pBottom), CVector3(0.0f, 0.0f, 0.6f));
                kmeca::CTestPair oPair(&oPunch, pVolume);
                pCrateCpnt->MessageProc(CKSrvCollision::c_u16MsgPairs, &oPair);
                o.m_vCountsAfterHits.push_back(pThree->StackCount());
                o.m_vLeftAfterHits.push_back(_qBreakablesBits(pThree->IsAttachedToBeacon() ? pThree->m_oBeaconAccessor
                                                                                           : c_u32NoBeacon,
                                                              kcrate::c_u32FieldLeft, 3));
                if (iHit == 0)
                    for (unsigned i = 0; i < pThree->StackCount(); ++i)
                        o.m_vBeforeFall.push_back(_qBreakablesLocal(pThree->m_apCrates[i]));
                // The emptied stack lets its hook go at once.
                o.m_bHookFreed = pThree->StackCount() > 0 || !pThree->IsAttachedToBeacon();
                Frames(a_rGame, a_rScene, oClock, 45);  // the crates above fall and land
                if (iHit == 0)
                    for (unsigned i = 0; i < pThree->StackCount(); ++i)
                        o.m_vAfterFall.push_back(_qBreakablesLocal(pThree->m_apCrates[i]));
                o.m_vHelmetsAfterHits.push_back(_qBreakablesHelmetsShown());
            }
            // The next frames handed the hook to the lone crate.
            if (pThree)
                o.m_Moved = _qBreakablesStack(pThree);

            // The wall: three cracking punches, each given the time to shake and settle.
            o.m_uWallStructureBefore = pWall->GetStructure();
            o.m_bIntactShownBefore = pWall->m_pIntactLeaf && !pWall->m_pIntactLeaf->IsHidden();
            o.m_bBrokenHiddenBefore = pWall->m_pBrokenLeaf && pWall->m_pBrokenLeaf->IsHidden();
            CVector3 const vRest = _qBreakablesLocal(pWall->m_pIntactLeaf);
            for (int iHit = 0; iHit < 3; ++iHit)
            {
                o.m_uPunches += Punch(a_rGame, a_rScene, oClock, oSticks, *pCorlan) ? 1 : 0;
                oPunch.m_ui16BVProperties = 0x0A;
                oPunch.LocalMatrix().pos = CVector3(qcbr::c_afWallPos[0], 1.0f, qcbr::c_afWallPos[2] - 0.6f);
                kmeca::CTestPair oPair(pWall->m_pHitVolume, &oPunch);
                pWall->MessageProc(CKSrvCollision::c_u16MsgPairs, &oPair);
                o.m_vStructures.push_back(pWall->GetStructure());
                if (!pWall->IsIntact())
                    break;
                float fReach = 0.0f;
                for (int i = 0; i < 40; ++i)
                {
                    Frames(a_rGame, a_rScene, oClock, 1);
                    fReach = std::max(fReach, KVec::Length(KVec::Sub(_qBreakablesLocal(pWall->m_pIntactLeaf), vRest)));
                }
                o.m_vShakeReach.push_back(fReach);
                CVector3 const v = KVec::Sub(_qBreakablesLocal(pWall->m_pIntactLeaf), vRest);
                o.m_vSettled.push_back(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f &&
                                       !(pWall->m_uZoneFlags & CKHkCrumblyZone::eZoneShaking));
            }
            Frames(a_rGame, a_rScene, oClock, 2);
            o.m_bIntactHiddenAfter = pWall->m_pIntactLeaf && pWall->m_pIntactLeaf->IsHidden();
            o.m_bBrokenShownAfter = pWall->m_pBrokenLeaf && !pWall->m_pBrokenLeaf->IsHidden();
            o.m_vBrokenAt = _qBreakablesWorld(pWall->m_pBrokenLeaf);

            // The baskets: where the holders stand; punches on the one on the
            // set's first beacon. Which hook takes which basket follows the
            // order the baskets came into the camera's view.
            CKHkBonusHolder* pFullBasket = nullptr;
            for (unsigned h = 0; h < qcbr::c_uBasketHooks; ++h)
            {
                CKHkBonusHolder* const p = qContentLevelInstance<CKHkBonusHolder>(h);
                if (!p || !p->IsAttachedToBeacon())
                    continue;
                pFullBasket = (p->GetBeaconAccessor() >> 24) == 0 ? p : pFullBasket;
                CSGLeaf const* const pNode = p->GetSceneLeaf();
                o.m_vBasketBeacons.push_back(p->GetBeaconAccessor() >> 24);
                o.m_vBasketShown.push_back(pNode && !pNode->IsHidden());
                o.m_vBasketAt.push_back(_qBreakablesLocal(pNode));
                o.m_vBasketForward.push_back(pNode ? CVector3(pNode->LocalMatrix().at) : CVector3());
                uint32_t u32Content = 0;
                p->GetContent(u32Content);
                o.m_vBasketContent.push_back(u32Content);
            }
            // Two punches on it: Corlan's count out of it each time,
            // the rest with the second, which empties it.
            for (int iHit = 0; pFullBasket && pFullBasket->m_pHolderVolume && iHit < 2; ++iHit)
            {
                o.m_uPunches += Punch(a_rGame, a_rScene, oClock, oSticks, *pCorlan) ? 1 : 0;
                SHitProperties oAsk;
                oAsk.m_pHook = pFullBasket;
                oAsk.m_pVolume = pFullBasket->m_pHolderVolume;
                oAsk.m_u8Damage = 0;
                pCorlan->MessageProc(CKHkBonusHolder::c_usHitQuery, &oAsk);
                o.m_vAnswers.push_back(oAsk.m_u8Damage);
                unsigned const uBefore = _qBreakablesHelmetsShown();
                // The collision service hangs a frame's pairs on the volume; level 0 has none.
                oPunch.m_ui16BVProperties = 0x02;
                kmeca::CTestPair oPair(pFullBasket->m_pHolderVolume, &oPunch);
                pFullBasket->m_pHolderVolume->m_pCollisionResults = &oPair;
                Frames(a_rGame, a_rScene, oClock, 1);
                pFullBasket->m_pHolderVolume->m_pCollisionResults = nullptr;
                uint32_t u32Content = 0;
                pFullBasket->GetContent(u32Content);
                o.m_vBasketAfterHits.push_back(u32Content);
                o.m_vBasketHelmets.push_back(_qBreakablesHelmetsShown() - uBefore);
                CSGLeaf const* const pNode = pFullBasket->GetSceneLeaf();
                o.m_vBasketShownAfterHits.push_back(pNode && !pNode->IsHidden());
            }
        }
    });

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(o.m_bObjects) << "no crate group and component, wall, food baskets' group or leader in level 0";
    float const h = qcbr::c_fCrateHeight;
    // Both hooks stand on the nearer set's two stacks, each as its beacon says.
    ASSERT_EQ(o.m_vPlaced.size(), qcbr::c_uCrateHooks);
    std::vector<unsigned> vBeacons;
    for (SStack const& s : o.m_vPlaced)
    {
        ASSERT_LT(s.m_uBeacon, c_uCrateBeacons) << "a hook on no crate beacon of the level";
        vBeacons.push_back(s.m_uBeacon);
        qcbr::SCrateBeacon const& b = qcbr::c_aCrateBeacons[s.m_uBeacon];
        EXPECT_TRUE(s.m_bNodeShown) << s.m_uBeacon;
        EXPECT_NEAR(s.m_vNode.x, 0.1f * b.m_ai16At[0], 1e-4f);
        EXPECT_NEAR(s.m_vNode.y, 0.5f * h + 0.1f * b.m_ai16At[1], 1e-4f);
        EXPECT_NEAR(s.m_vNode.z, 0.1f * b.m_ai16At[2], 1e-4f);
        ASSERT_EQ(s.m_uCount, b.m_u8Crates) << s.m_uBeacon;
        for (unsigned i = 0; i < s.m_uCount; ++i)
        {
            EXPECT_NEAR(s.m_vCrates[i].x, qcbr::c_aaafCrateLayouts[b.m_u8Layout][i][0], 1e-4f) << s.m_uBeacon << " " << i;
            EXPECT_NEAR(s.m_vCrates[i].y, float(i) * h, 1e-4f) << s.m_uBeacon << " " << i;
            EXPECT_NEAR(s.m_vCrates[i].z, qcbr::c_aaafCrateLayouts[b.m_u8Layout][i][1], 1e-4f) << s.m_uBeacon << " " << i;
            EXPECT_NEAR(s.m_vAtX[i], std::sin(qcbr::c_aafCrateAngles[b.m_u8Layout][i]), 1e-4f) << s.m_uBeacon << " " << i;
        }
        EXPECT_TRUE(s.m_bCratesUnderNode) << s.m_uBeacon;
        EXPECT_LT(s.m_fWorldLag, 1e-4f) << "a crate drawn away from its stack, beacon " << s.m_uBeacon;
        EXPECT_EQ(s.m_u32Left, b.m_u8Crates);
        EXPECT_EQ(s.m_u32Bonuses, b.m_u8Bonuses);
        EXPECT_EQ(s.m_u32Attached, 1u);
    }
    std::sort(vBeacons.begin(), vBeacons.end());
    EXPECT_EQ(vBeacons, (std::vector<unsigned>{0, 1})) << "the nearer set's stacks";
    EXPECT_EQ(o.m_u32WaitingLeft, qcbr::c_aCrateBeacons[2].m_u8Crates) << "the lone crate waits with its crate";
    EXPECT_EQ(o.m_u32WaitingAttached, 0u);
    EXPECT_EQ(o.m_uFreeLeaves, qcbr::c_uCrateLeaves - 5) << "the pool keeps the leaves no stack took";

    // The stack of three, hit at the bottom: one crate fewer each time, the
    // two above landing a slot lower, both helmets out by the last break,
    // which frees the hook for the lone crate.
    EXPECT_EQ(o.m_vCountsAfterHits, (std::vector<unsigned>{2, 1, 0}));
    EXPECT_EQ(o.m_vLeftAfterHits, (std::vector<uint32_t>{2, 1, 0}));
    ASSERT_EQ(o.m_vBeforeFall.size(), 2u);
    ASSERT_EQ(o.m_vAfterFall.size(), 2u);
    EXPECT_NEAR(o.m_vBeforeFall[0].y, h, 1e-4f) << "a crate above the break moves only as it falls";
    EXPECT_NEAR(o.m_vBeforeFall[1].y, 2.0f * h, 1e-4f);
    EXPECT_NEAR(o.m_vAfterFall[0].y, 0.0f, 1e-4f) << "landed a slot lower";
    EXPECT_NEAR(o.m_vAfterFall[1].y, h, 1e-4f);
    ASSERT_EQ(o.m_vHelmetsAfterHits.size(), 3u);
    EXPECT_LE(o.m_vHelmetsAfterHits[1], 1u) << "a crate but the last releases fewer than the stack holds";
    EXPECT_EQ(o.m_vHelmetsAfterHits[2], qcbr::c_aCrateBeacons[0].m_u8Bonuses) << "the last crate releases the rest";
    EXPECT_TRUE(o.m_bHookFreed);
    EXPECT_EQ(o.m_Moved.m_uBeacon, 2u) << "the freed hook builds the lone crate";
    EXPECT_TRUE(o.m_Moved.m_bNodeShown);
    EXPECT_EQ(o.m_Moved.m_uCount, 1u);
    EXPECT_NEAR(o.m_Moved.m_vNode.z, 0.1f * qcbr::c_aCrateBeacons[2].m_ai16At[2], 1e-4f);

    // The wall: whole and shown, cracked twice (a shake each, settling back
    // where it stood), broken by the third punch into its rubble.
    EXPECT_EQ(o.m_uWallStructureBefore, qcbr::c_u8WallStructure);
    EXPECT_TRUE(o.m_bIntactShownBefore);
    EXPECT_TRUE(o.m_bBrokenHiddenBefore);
    EXPECT_EQ(o.m_vStructures, (std::vector<unsigned>{2, 1, 0}));
    ASSERT_EQ(o.m_vShakeReach.size(), 2u);
    for (unsigned i = 0; i < 2; ++i)
    {
        EXPECT_GT(o.m_vShakeReach[i], 0.01f) << "crack " << i << " did not shake the wall";
        EXPECT_LE(o.m_vShakeReach[i], qcbr::c_fWallShakeAmplitude) << "crack " << i;
        EXPECT_TRUE(o.m_vSettled[i]) << "crack " << i;
    }
    EXPECT_TRUE(o.m_bIntactHiddenAfter);
    EXPECT_TRUE(o.m_bBrokenShownAfter);
    EXPECT_NEAR(o.m_vBrokenAt.x, qcbr::c_afWallPos[0], 1e-4f);
    EXPECT_NEAR(o.m_vBrokenAt.z, qcbr::c_afWallPos[2], 1e-4f);

    // The baskets: two holders on the set's first two beacons, shown there,
    // turned by their yaw, full; a punch knocks out Corlan's count.
    ASSERT_EQ(o.m_vBasketBeacons.size(), qcbr::c_uBasketHooks);
    for (size_t i = 0; i < o.m_vBasketBeacons.size(); ++i)
    {
        uint32_t const b = o.m_vBasketBeacons[i];
        ASSERT_LT(b, 2u);
        qcbr::SBasketBeacon const& r = qcbr::c_aBasketBeacons[b];
        float const a = float(r.m_i8Yaw) * 3.14159265f / 128.0f;
        EXPECT_TRUE(o.m_vBasketShown[i]) << b;
        EXPECT_NEAR(o.m_vBasketAt[i].x, 0.1f * r.m_ai16At[0], 1e-4f) << b;
        EXPECT_NEAR(o.m_vBasketAt[i].z, 0.1f * r.m_ai16At[2], 1e-4f) << b;
        EXPECT_NEAR(o.m_vBasketForward[i].x, std::sin(a), 1e-4f) << b;
        EXPECT_NEAR(o.m_vBasketForward[i].z, std::cos(a), 1e-4f) << b;
        EXPECT_EQ(o.m_vBasketContent[i], r.m_u8Content) << b;
    }
    ASSERT_EQ(o.m_vAnswers.size(), 2u);
    uint32_t const u32Punch = o.m_vAnswers[0];
    uint32_t const u32Full = qcbr::c_aBasketBeacons[0].m_u8Content;
    ASSERT_GT(u32Punch, 0u) << "Corlan's punch knocks nothing out";
    ASSERT_LT(u32Punch, u32Full) << "the full basket is emptied by one punch";
    EXPECT_EQ(o.m_vAnswers[1], u32Punch);
    EXPECT_EQ(o.m_vBasketAfterHits, (std::vector<uint32_t>{u32Full - u32Punch, 0}));
    EXPECT_EQ(o.m_vBasketHelmets, (std::vector<unsigned>{u32Punch, u32Full - u32Punch}));
    EXPECT_EQ(o.m_vBasketShownAfterHits, (std::vector<bool>{true, false})) << "an emptied basket bursts and is gone";
    EXPECT_EQ(o.m_uPunches, 8u) << "each hit came with a punch of Corlan's";
}
