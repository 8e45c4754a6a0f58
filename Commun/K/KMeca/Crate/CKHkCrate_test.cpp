// Crate stacks on their beacons: building a stack, falling and landing,
// breaks with the bonuses they release and the beacon bits they write, the
// hand-out of hooks over seen and unseen sets, chain destruction, the hit
// test and the break effects, the beacon messages, and the three records.
// Random draws are expected from the same std::rand sequence the code reads.
#include "Commun/K/KMeca/Crate/CKHkCrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KMeca/Crate/KTestCrate.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace
{
using kcrate::SCrateWorld;
using kmeca::SBeaconWorld;

// The next k = rand() & 0xFFFF, as the code draws it.
uint32_t NextK()
{
    return uint32_t(std::rand()) & 0xFFFFu;
}

int Count(std::vector<std::string> const& a_Log, std::string const& a_sPrefix)
{
    int n = 0;
    for (std::string const& s : a_Log)
    {
        n += s.rfind(a_sPrefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

TEST(CKHkCrateTest, AStackOfThreeStandsOnItsBeaconWithItsGroundOnTop)
{
    SCrateWorld w(1, 1, 1, 4);
    w.SetBeacon(0, 0, 20, 10, -30, 3, 2);
    w.Frame({0});
    CKHkCrate& hook = w.m_Hooks[0];
    ASSERT_EQ(hook.m_oBeaconAccessor, SBeaconWorld::Accessor(0, 0));
    EXPECT_TRUE(w.Attached(0, 0));
    EXPECT_FALSE(w.m_Nodes[0].IsHidden());
    LwV3d const& p = w.m_Nodes[0].LocalMatrix().pos;
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 0.5f + 1.0f);  // h/2 above the beacon
    EXPECT_FLOAT_EQ(p.z, -3.0f);
    ASSERT_EQ(hook.StackCount(), 3u);
    EXPECT_EQ(w.PoolSize(), 1u);
    for (unsigned i = 0; i < 3; ++i)
    {
        CSGLeaf* pLeaf = hook.m_apCrates[i];
        ASSERT_NE(pLeaf, nullptr);
        EXPECT_EQ(pLeaf->m_pParent, &w.m_Nodes[0]) << i;
        EXPECT_FALSE(pLeaf->IsHidden()) << i;
        LwMatrix const& m = pLeaf->LocalMatrix();
        EXPECT_FLOAT_EQ(m.pos.x, 0.1f * float(i)) << i;
        EXPECT_FLOAT_EQ(m.pos.y, float(i)) << i;
        EXPECT_FLOAT_EQ(m.pos.z, -0.1f * float(i)) << i;
        EXPECT_NEAR(m.at.x, std::sin(0.2f * float(i)), 1e-6) << i;  // turned about the up axis
        EXPECT_NEAR(m.at.z, std::cos(0.2f * float(i)), 1e-6) << i;
        EXPECT_EQ(w.m_Cpnt.LeafVolume(pLeaf)->m_pOwner, &hook) << i;
    }
    CDynamicGround const& ground = w.m_Grounds[0];
    EXPECT_TRUE(ground.m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
    EXPECT_TRUE(ground.m_ui16Flags & 0x4);
    EXPECT_EQ(ground.m_pNode, hook.m_apCrates[2]);
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(ground.m_pEdgesWithHeights[i].m_fStartHeight, -3.0f) << i;
        EXPECT_FLOAT_EQ(ground.m_pEdgesWithHeights[i].m_fEndHeight, -3.0f) << i;
    }
    EXPECT_FLOAT_EQ(ground.m_fLowerOffset, -3.0f);
    // A short pool leaves the stack short until leaves come back.
    SCrateWorld shortPool(1, 1, 1, 2);
    shortPool.SetBeacon(0, 0, 0, 0, 0, 5, 0);
    shortPool.Frame({0});
    EXPECT_EQ(shortPool.m_Hooks[0].StackCount(), 2u);
    SCrateWorld empty(1, 1, 1, 0);
    empty.SetBeacon(0, 0, 0, 0, 0, 3, 0);
    empty.Frame({0});
    EXPECT_EQ(empty.m_Hooks[0].StackCount(), 0u);
    EXPECT_TRUE(empty.m_Hooks[0].IsAttachedToBeacon());  // stays, with nothing to show
    EXPECT_FALSE(empty.m_Grounds[0].m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
    EXPECT_EQ(empty.m_Grounds[0].m_pNode, &empty.m_Nodes[0]);
}

TEST(CKHkCrateTest, TheMiddleCrateBreaksAndTheTopFallsAndLandsOnce)
{
    for (float fLanding : {0.0f, 4.0f})
    {
        SCrateWorld w(1, 1, 1, 4);
        w.m_Cpnt.m_fLandingSpeed = fLanding;
        w.m_Outlet.m_bBonusGroup = false;
        w.SetBeacon(0, 0, 0, 0, 0, 3, 0);
        w.Frame({0});
        CKHkCrate& hook = w.m_Hooks[0];
        CSGLeaf* pTop = hook.m_apCrates[2];
        CSGLeaf* pMiddle = hook.m_apCrates[1];
        hook.BrakeCrate(1, nullptr);
        EXPECT_EQ(w.Left(0, 0), 2u);
        EXPECT_EQ(hook.StackCount(), 2u);
        EXPECT_EQ(hook.m_apCrates[1], pTop);
        EXPECT_EQ(hook.m_apCrates[2], nullptr);
        EXPECT_TRUE(pMiddle->IsHidden());
        EXPECT_EQ(pMiddle->m_pParent, nullptr);
        EXPECT_EQ(w.m_Cpnt.m_lFreeCrates, pMiddle);  // last in, first out
        EXPECT_EQ(w.m_Grounds[0].m_pNode, pTop);
        w.m_Outlet.m_Log.clear();
        // Falls with g and the frame time: v' = -1, y 1.9; v' = -2, y 1.7; ... until it reaches 1.
        float v = 0.0f;
        float y = 2.0f;
        int iFrames = 0;
        while (iFrames < 40 && Count(w.m_Outlet.m_Log, "sound 4") == 0)
        {
            w.Frame({0});
            ++iFrames;
            v -= 1.0f;
            y = std::fmax(y + v * 0.1f, 1.0f);
            if (y > 1.0f)
            {
                EXPECT_NEAR(pTop->LocalMatrix().pos.y, y, 1e-5) << iFrames;
                EXPECT_FLOAT_EQ(hook.m_afFallSpeeds[1], v) << iFrames;
            }
        }
        EXPECT_EQ(iFrames, 4);  // 1.9, 1.7, 1.4, then 1.0 would be passed: lands
        EXPECT_FLOAT_EQ(pTop->LocalMatrix().pos.y, 1.0f);
        EXPECT_FLOAT_EQ(hook.m_afFallSpeeds[1], fLanding);
        EXPECT_FLOAT_EQ(w.m_Grounds[0].m_pEdgesWithHeights[0].m_fStartHeight, -2.0f);
        for (int i = 0; i < 10; ++i)
        {
            w.Frame({0});
        }
        EXPECT_EQ(Count(w.m_Outlet.m_Log, "sound 4"), 1) << fLanding;
        EXPECT_FLOAT_EQ(pTop->LocalMatrix().pos.y, 1.0f);
        // A landing speed above 0 holds a crate that must fall again until gravity spent it.
        if (fLanding > 0.0f)
        {
            EXPECT_NEAR(hook.m_afFallSpeeds[1], fLanding, 1e-6);  // resting crates keep their speed
            hook.BrakeCrate(0, nullptr);
            w.Frame({0});
            EXPECT_FLOAT_EQ(pTop->LocalMatrix().pos.y, 1.0f);  // 4 - 1: held
            EXPECT_FLOAT_EQ(hook.m_afFallSpeeds[0], 3.0f);
            for (int i = 0; i < 3; ++i)
            {
                w.Frame({0});
            }
            EXPECT_FLOAT_EQ(pTop->LocalMatrix().pos.y, 1.0f);  // speed 0: still held
            w.Frame({0});
            EXPECT_LT(pTop->LocalMatrix().pos.y, 1.0f);
        }
    }
}

TEST(CKHkCrateTest, BreaksReleaseSomeBonusesAndTheLastBreakAllInAnEvenRing)
{
    struct SCase
    {
        unsigned m_uSeed;
        unsigned m_uCount;
        unsigned m_uBonuses;
        unsigned m_uSlot;
    };
    SCase const aCases[] = {{1, 3, 5, 0}, {2, 3, 5, 2}, {3, 2, 7, 1}, {4, 4, 1, 1}, {5, 1, 3, 0}, {6, 1, 5, 0},
                            {7, 3, 0, 1}};
    for (SCase const& c : aCases)
    {
        SCrateWorld w(1, 1, 1, 7);
        w.SetBeacon(0, 0, 10, 0, 0, c.m_uCount, c.m_uBonuses);
        w.Frame({0});
        w.m_Outlet.m_Log.clear();
        CSGLeaf* pBroken = w.m_Hooks[0].m_apCrates[c.m_uSlot];
        CVector3 const vAt = KMecaWorldPosition(pBroken);
        std::srand(c.m_uSeed);
        unsigned uExpected = 0;
        float fTheta = 0.0f;
        if (c.m_uBonuses > 0)
        {
            uExpected = c.m_uCount == 1 ? c.m_uBonuses : (c.m_uBonuses * NextK()) >> 16;
            if (uExpected > 0)
            {
                fTheta = KRandUnit(NextK()) * 6.2831855f;
            }
        }
        std::srand(c.m_uSeed);
        w.m_Hooks[0].BrakeCrate(c.m_uSlot, nullptr);
        std::string const sWhat = "seed " + std::to_string(c.m_uSeed);
        ASSERT_EQ(w.m_Outlet.m_Launches.size(), uExpected) << sWhat;
        EXPECT_EQ(w.Bonuses(0, 0), c.m_uBonuses - uExpected) << sWhat;
        EXPECT_LT(uExpected, c.m_uCount == 1 ? 8u : std::max(c.m_uBonuses, 1u)) << sWhat;
        for (unsigned i = 0; i < uExpected; ++i)
        {
            fTheta += 6.2831855f / float(uExpected);
            CVector3 const& v = w.m_Outlet.m_Launches[i];
            EXPECT_NEAR(v.x, std::cos(fTheta) * 2.0f, 1e-5) << sWhat << " " << i;  // speed 2h
            EXPECT_FLOAT_EQ(v.y, 0.0f) << sWhat;
            EXPECT_NEAR(v.z, std::sin(fTheta) * 2.0f, 1e-5) << sWhat << " " << i;
        }
        EXPECT_EQ(Count(w.m_Outlet.m_Log, "bonus 7" + kmeca::CRecordingOutlet::Vector(vAt)), int(uExpected)) << sWhat;
        EXPECT_EQ(w.Left(0, 0), c.m_uCount - 1) << sWhat;
        if (c.m_uCount == 1)
        {
            // The beacon's box of half side h x 0.70710677 about the node comes out, the hook goes free.
            EXPECT_EQ(Count(w.m_Outlet.m_Log, "obstacle off 0.292893 -0.707107 1.70711 0.707107"), 1) << sWhat;
            EXPECT_FALSE(w.m_Hooks[0].IsAttachedToBeacon()) << sWhat;
            EXPECT_FALSE(w.Attached(0, 0)) << sWhat;
            EXPECT_TRUE(w.m_Nodes[0].IsHidden()) << sWhat;
            EXPECT_TRUE(w.m_Cpnt.m_usCrateFlags & CKCrateCpnt::eFlagObstaclesDue) << sWhat;
            w.Frame({0});
            EXPECT_FALSE(w.m_Hooks[0].IsAttachedToBeacon()) << sWhat;  // a later visit shows nothing
            EXPECT_EQ(w.PoolSize(), 7u) << sWhat;
        }
    }
    // A bonus the group cannot give is skipped and the ring does not advance for it.
    SCrateWorld w(1, 1, 1, 2);
    w.SetBeacon(0, 0, 0, 0, 0, 1, 3);
    w.Frame({0});
    w.m_Outlet.m_iBonusesLeft = 2;
    std::srand(9);
    float fTheta = KRandUnit(NextK()) * 6.2831855f;
    std::srand(9);
    w.m_Hooks[0].BrakeCrate(0, nullptr);
    ASSERT_EQ(w.m_Outlet.m_Launches.size(), 2u);
    EXPECT_NEAR(w.m_Outlet.m_Launches[1].x, std::cos(fTheta + 2.0f * 6.2831855f / 3.0f) * 2.0f, 1e-5);
    // No bonus group, or a negative kind: the bonuses stay in the beacon.
    for (int iCase = 0; iCase < 2; ++iCase)
    {
        SCrateWorld none(1, 1, 1, 2);
        none.SetBeacon(0, 0, 0, 0, 0, 2, 3, 0, iCase == 0 ? 0 : 2);
        none.m_Cpnt.m_aiBonusKinds[2] = -1;
        none.m_Outlet.m_bBonusGroup = iCase != 0;
        none.Frame({0});
        none.m_Hooks[0].BrakeCrate(1, nullptr);
        EXPECT_EQ(none.Bonuses(0, 0), 3u) << iCase;
        EXPECT_TRUE(none.m_Outlet.m_Launches.empty()) << iCase;
    }
}

TEST(CKHkCrateTest, AFreedStackComesBackAsItWasAndAChainBreaksItCrateByCrate)
{
    SCrateWorld w(1, 1, 1, 4);
    w.SetBeacon(0, 0, 0, 0, 0, 3, 0);
    w.Frame({0});
    w.m_Hooks[0].BrakeCrate(2, nullptr);
    w.m_Hooks[0].FreeAllCrates();
    EXPECT_EQ(w.m_Hooks[0].StackCount(), 0u);
    EXPECT_EQ(w.PoolSize(), 4u);
    EXPECT_EQ(w.Left(0, 0), 2u);  // the beacon's bits untouched
    w.Frame({0});
    EXPECT_EQ(w.m_Hooks[0].StackCount(), 2u);

    // The chain: each break after a delay u x 0.5 drawn at the previous one, at slot (n r) >> 16.
    w.SetBeacon(0, 0, 0, 0, 0, 3, 0);
    w.Frame({0});
    ASSERT_EQ(w.m_Hooks[0].StackCount(), 3u);
    std::srand(21);
    float const fFirst = KRandUnit(NextK()) * 0.5f;
    std::vector<std::pair<float, unsigned>> expected;  // delay after each break, slot broken
    for (unsigned n = 3; n > 0; --n)
    {
        float const fDelay = KRandUnit(NextK()) * 0.5f;
        expected.push_back({fDelay, (n * NextK()) >> 16});
        NextK();  // the break's sound
        NextK();  // and its pitch
    }
    std::srand(21);
    w.m_Cpnt.StartChainDestruction(KMecaWorldPosition(&w.m_Nodes[0]));
    EXPECT_TRUE(w.m_Hooks[0].IsChainRunning());
    EXPECT_FLOAT_EQ(w.m_Hooks[0].m_fChainTimer, fFirst);
    float fTimer = fFirst;
    unsigned uBreaks = 0;
    for (int iFrame = 0; iFrame < 60 && w.m_Hooks[0].IsAttachedToBeacon(); ++iFrame)
    {
        unsigned const uBefore = w.m_Hooks[0].StackCount();
        w.Frame({0});
        if (fTimer <= 0.0f)
        {
            ASSERT_LT(uBreaks, 3u);
            EXPECT_EQ(w.m_Hooks[0].StackCount() + 1, uBefore) << iFrame;
            fTimer = expected[uBreaks++].first;
        }
        else
        {
            EXPECT_EQ(w.m_Hooks[0].StackCount(), uBefore) << iFrame;
            fTimer -= 0.1f;
        }
    }
    EXPECT_EQ(uBreaks, 3u);
    EXPECT_FALSE(w.m_Hooks[0].IsAttachedToBeacon());  // detached after the third
    EXPECT_EQ(w.Left(0, 0), 0u);
}

TEST(CKCrateCpntTest, FreeHooksGoToTheNearerSetFirstAndTheLeadersStackKeepsItsHook)
{
    SCrateWorld w(2, 1, 2, 8);
    w.SetBeacon(0, 0, 0, 0, 0, 2, 0);
    w.SetBeacon(1, 0, 50, 0, 0, 2, 0);
    w.Frame({1, 0});  // set 1 nearer
    EXPECT_EQ(w.m_Hooks[0].m_oBeaconAccessor, SBeaconWorld::Accessor(1, 0));
    EXPECT_EQ(w.m_Hooks[1].m_oBeaconAccessor, SBeaconWorld::Accessor(0, 0));

    // Set 0 leaves the view while the leader stands on its stack: it keeps hook 1.
    w.m_Outlet.m_pLeaderGround = &w.m_Grounds[1];
    w.Frame({1}, {0});
    EXPECT_EQ(w.m_Hooks[1].m_oBeaconAccessor, SBeaconWorld::Accessor(0, 0));
    EXPECT_TRUE(w.Attached(0, 0));
    EXPECT_EQ(w.m_Hooks[1].StackCount(), 2u);
    // He steps off while it is still unseen: freed (not broken) and detached.
    w.m_Outlet.m_pLeaderGround = nullptr;
    w.Frame({1}, {0});
    EXPECT_FALSE(w.m_Hooks[1].IsAttachedToBeacon());
    EXPECT_FALSE(w.Attached(0, 0));
    EXPECT_EQ(w.Left(0, 0), 2u);
    EXPECT_EQ(w.PoolSize(), 6u);

    // A chained stack that leaves the view is broken at once, bonuses out, the beacon empty.
    w.SetBeacon(0, 0, 0, 0, 0, 3, 2);
    w.Frame({1, 0});
    ASSERT_EQ(w.m_Hooks[1].m_oBeaconAccessor, SBeaconWorld::Accessor(0, 0));
    w.m_Hooks[1].m_u32Flags |= CKHkCrate::c_u32FlagChain;
    w.m_Hooks[1].m_fChainTimer = 100.0f;
    w.m_Outlet.m_Launches.clear();
    w.Frame({1}, {0});
    EXPECT_FALSE(w.m_Hooks[1].IsAttachedToBeacon());
    EXPECT_EQ(w.Left(0, 0), 0u);
    EXPECT_EQ(w.Bonuses(0, 0), 0u);
    EXPECT_EQ(w.m_Outlet.m_Launches.size(), 2u);
}

TEST(CKCrateCpntTest, TheFarthestSetGivesUpHooksToANearerOneLacking)
{
    SCrateWorld w(2, 2, 2, 8);
    for (unsigned s = 0; s < 2; ++s)
    {
        for (unsigned b = 0; b < 2; ++b)
        {
            w.SetBeacon(s, b, int16_t(s * 100), 0, int16_t(b * 10), 1, 0);
        }
    }
    w.Frame({1});  // set 0 unseen: both hooks on set 1
    EXPECT_TRUE(w.Attached(1, 0) && w.Attached(1, 1));
    w.Frame({0, 1});  // set 0 now nearer, no hook free: set 1 lets two go
    EXPECT_FALSE(w.Attached(1, 0) || w.Attached(1, 1));
    EXPECT_TRUE(w.m_Cpnt.m_bBeaconsChanged);
    w.Frame({0, 1});  // taken back and placed on the nearer set
    EXPECT_EQ(w.m_Hooks[0].m_oBeaconAccessor, SBeaconWorld::Accessor(0, 0));
    EXPECT_EQ(w.m_Hooks[1].m_oBeaconAccessor, SBeaconWorld::Accessor(0, 1));
    EXPECT_TRUE(w.Attached(0, 0) && w.Attached(0, 1));
    // A beacon of a sector without bits is skipped everywhere.
    w.m_Beacons.m_aSectors[0].m_pLiveBits = nullptr;
    w.Frame({0, 1});
    EXPECT_TRUE(w.m_Hooks[0].IsAttachedToBeacon());
    w.m_Beacons.m_aSectors[0].m_pLiveBits = w.m_Beacons.m_SectorBits[0].data();
}

TEST(CKCrateCpntTest, AFartherSetLackingTakesNoHookFromANearerOne)
{
    // Both hooks on the nearer set's stacks, the farther set's stack waiting:
    // frame after frame the nearer stacks keep their hooks and attached bits
    // (taken from them, the hooks would come straight back and the stacks
    // could never be hit), and a hit breaks one.
    SCrateWorld w(2, 2, 2, 8);
    w.SetBeacon(0, 0, 0, 0, 0, 2, 0);
    w.SetBeacon(0, 1, 10, 0, 0, 2, 0);
    w.SetBeacon(1, 0, 100, 0, 0, 1, 0);
    for (int i = 0; i < 4; ++i)
    {
        w.Frame({0, 1});
        EXPECT_TRUE(w.Attached(0, 0) && w.Attached(0, 1)) << "frame " << i;
        EXPECT_FALSE(w.Attached(1, 0)) << "frame " << i;
        EXPECT_FALSE(w.m_Cpnt.m_bBeaconsChanged) << "frame " << i;
    }
    ASSERT_EQ(w.m_Hooks[0].m_oBeaconAccessor, SBeaconWorld::Accessor(0, 0));
    CKAABB hitter;
    hitter.m_ui16BVProperties = 0x02;
    kmeca::CTestPair pair(&hitter, w.m_Cpnt.LeafVolume(w.m_Hooks[0].m_apCrates[0]));
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x300, &pair), 0u);
    EXPECT_EQ(w.m_Hooks[0].StackCount(), 1u);
    EXPECT_EQ(w.Left(0, 0), 1u);
}

TEST(CKCrateCpntTest, OnlyHittingVolumesBreakAndTheEffectsFollowTheImpact)
{
    SCrateWorld w(1, 1, 1, 4);
    w.SetBeacon(0, 0, 0, 0, 0, 3, 0);
    w.Frame({0});
    struct SCase
    {
        uint16_t m_u16Properties;
        bool m_bBreaks;
    };
    SCase const aCases[] = {{0x10, false}, {0x01, false}, {0x40, false}, {0x20, true}, {0x02, true}, {0x0C, true}};
    CKAABB hitter;
    for (SCase const& c : aCases)
    {
        hitter.m_ui16BVProperties = c.m_u16Properties;
        EXPECT_EQ(w.m_Cpnt.OnCollision(&hitter, nullptr), c.m_bBreaks) << c.m_u16Properties;
    }
    // Through the contact message: the pair's crate volume on either side.
    hitter.m_ui16BVProperties = 0x10;
    IKBoundingVolume* pCrate = w.m_Cpnt.LeafVolume(w.m_Hooks[0].m_apCrates[0]);
    kmeca::CTestPair pair(&hitter, pCrate);
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x300, &pair), 0u);
    EXPECT_EQ(w.m_Hooks[0].StackCount(), 3u);
    hitter.m_ui16BVProperties = 0x20;
    kmeca::CTestPair swapped(pCrate, &hitter);
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x300, &swapped), 0u);
    EXPECT_EQ(w.m_Hooks[0].StackCount(), 2u);
    // A pair without a crate ends the list with 3; pairs before it stay handled.
    CKAABB other;
    pCrate = w.m_Cpnt.LeafVolume(w.m_Hooks[0].m_apCrates[0]);
    kmeca::CTestPair tail(&hitter, &other);
    kmeca::CTestPair head(&hitter, pCrate, &tail);
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x300, &head), 3u);
    EXPECT_EQ(w.m_Hooks[0].StackCount(), 1u);
    // Projectile contacts: the touched volume second, to the hook or the component.
    pCrate = w.m_Cpnt.LeafVolume(w.m_Hooks[0].m_apCrates[0]);
    kmeca::CTestPair reversed(pCrate, &hitter);
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x301, &reversed), 3u);
    kmeca::CTestPair projectile(&hitter, pCrate);
    EXPECT_EQ(w.m_Hooks[0].MessageProc(0x301, &projectile), 0u);
    EXPECT_FALSE(w.m_Hooks[0].IsAttachedToBeacon());  // the last crate
    EXPECT_EQ(w.m_Hooks[0].MessageProc(0x301, &projectile), 1u);  // off its beacon: not its message

    // Debris from an impact along +x: x in [-1, 3], z in [-2, 2], up 1, at the debris speed.
    CKHkCrate& rHook = w.m_Hooks[0];
    w.SetBeacon(0, 0, 0, 0, 0, 1, 0);
    w.Frame({0});
    w.m_Cpnt.m_uDebrisCount = 5;
    CParticlesNodeFx fx;
    w.m_Cpnt.m_pBreakFx = &fx;
    kprojectiles::CTestProjectileType debris;
    w.m_Cpnt.m_pDebrisType = &debris;
    w.m_Cpnt.m_usCrateFlags |= CKCrateCpnt::eFlagBreakQuake;
    w.m_Outlet.m_Quakes = {{&w.m_Cpnt.m_aQuakes[0], "quake 0"}, {&w.m_Cpnt.m_aQuakes[1], "quake 1"}};
    w.m_Outlet.m_Log.clear();
    w.m_Outlet.m_Pitches.clear();
    CVector3 const vImpact(4.0f, 0.0f, 0.0f);
    std::srand(5);
    std::vector<CVector3> expected;
    for (int i = 0; i < 5; ++i)
    {
        float const u1 = KRandUnit(NextK());
        float const u2 = KRandUnit(NextK());
        expected.push_back(CVector3(1.0f + 2.0f - 4.0f * u1, 1.0f, 2.0f - 4.0f * u2));
    }
    unsigned const uSound = (NextK() >> 14) & 3;
    float const fPitch = 1.3f + 0.5f * (1.0f - 2.0f * KRandUnit(NextK()));
    std::srand(5);
    CVector3 const vAt = KMecaWorldPosition(rHook.m_apCrates[0]);
    w.m_Cpnt.AddCrateBrake(&vAt, &vImpact);
    ASSERT_EQ(w.m_Outlet.m_Debris.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        CVector3 const& d = w.m_Outlet.m_Debris[i];
        EXPECT_NEAR(d.x, expected[i].x, 1e-6) << i;
        EXPECT_FLOAT_EQ(d.y, 1.0f) << i;
        EXPECT_NEAR(d.z, expected[i].z, 1e-6) << i;
        EXPECT_TRUE(d.x >= -1.0f && d.x <= 3.0f && d.z >= -2.0f && d.z <= 2.0f) << i;
    }
    EXPECT_EQ(Count(w.m_Outlet.m_Log, "debris"), 5);
    EXPECT_EQ(Count(w.m_Outlet.m_Log, "debris" + kmeca::CRecordingOutlet::Vector(vAt)), 5);
    EXPECT_EQ(w.m_Outlet.m_Log[0], "particles" + kmeca::CRecordingOutlet::Vector(vAt) + " along 4.0000 0.0000 0.0000 burst");
    EXPECT_EQ(Count(w.m_Outlet.m_Log, "sound " + std::to_string(uSound)), 1);
    ASSERT_EQ(w.m_Outlet.m_Pitches.size(), 1u);
    EXPECT_FLOAT_EQ(w.m_Outlet.m_Pitches[0], fPitch);
    EXPECT_EQ(w.m_Outlet.m_Log.back(), "quake 0");
    // An impact: no direction, sound 5 at 1.1 - 0.2u, the impact quake only with its flag.
    w.m_Outlet.m_Log.clear();
    w.m_Outlet.m_Pitches.clear();
    std::srand(6);
    float const fImpactPitch = 1.1f - 0.2f * KRandUnit(NextK());
    std::srand(6);
    w.m_Cpnt.AddCrateImpact(&vAt);
    EXPECT_EQ(w.m_Outlet.m_Log, (std::vector<std::string>{"particles" + kmeca::CRecordingOutlet::Vector(vAt) + " burst",
                                                           "sound 5"}));
    EXPECT_FLOAT_EQ(w.m_Outlet.m_Pitches[0], fImpactPitch);
    w.m_Cpnt.m_usCrateFlags |= CKCrateCpnt::eFlagImpactQuake;
    w.m_Cpnt.AddCrateImpact(&vAt);
    EXPECT_EQ(w.m_Outlet.m_Log.back(), "quake 1");
    w.m_Cpnt.m_pDebrisType = nullptr;
    w.m_Cpnt.m_pBreakFx = nullptr;
}

TEST(CKCrateCpntTest, BeaconMessagesRefillOrOnlyMarkTheObstacles)
{
    for (bool bReset : {false, true})
    {
        SCrateWorld w(1, 1, 1, 4);
        w.SetBeacon(0, 0, 0, 0, 0, 1, 2);
        w.Frame({0});
        w.m_Hooks[0].BrakeCrate(0, nullptr);
        ASSERT_EQ(w.Left(0, 0), 0u);
        w.m_Cpnt.m_usCrateFlags = bReset ? CKCrateCpnt::eFlagResetOnFirstLoad : 0;
        EXPECT_EQ(w.m_Cpnt.MessageProc(0x1003, reinterpret_cast<void*>(uintptr_t(33u << 8 | 0))), 0u);
        EXPECT_TRUE(w.m_Cpnt.m_usCrateFlags & CKCrateCpnt::eFlagObstaclesDue);
        w.Frame({0});
        // Reset: the full stack again with its bonuses; else the broken beacon stays empty.
        EXPECT_EQ(w.m_Hooks[0].StackCount(), bReset ? 1u : 0u) << bReset;
        EXPECT_EQ(w.Bonuses(0, 0), bReset ? 2u : 0u) << bReset;
        EXPECT_FALSE(w.m_Cpnt.m_usCrateFlags & CKCrateCpnt::eFlagObstaclesDue);
    }
    // Without a group there is no hook to take back, but the beacons are still reset.
    SCrateWorld lone(1, 1, 0, 0);
    lone.SetBeacon(0, 0, 0, 0, 0, 3, 2);
    lone.m_Beacons.SetBits(0, 0, 0, kcrate::c_u32FieldBits, 1u << kcrate::c_u32FieldAttached);
    lone.m_Cpnt.m_pCrateGroup = nullptr;
    lone.m_Cpnt.m_usCrateFlags = CKCrateCpnt::eFlagResetOnFirstLoad;
    EXPECT_EQ(lone.m_Cpnt.MessageProc(0x1003, reinterpret_cast<void*>(uintptr_t(33u << 8 | 0))), 0u);
    EXPECT_EQ(lone.Left(0, 0), 3u);
    EXPECT_EQ(lone.Bonuses(0, 0), 2u);
    EXPECT_FALSE(lone.Attached(0, 0));
    // A sector unloading takes its hooks back at once; another sector's stay.
    SCrateWorld w(1, 1, 1, 4);
    w.SetBeacon(0, 0, 0, 0, 0, 2, 0);
    w.Frame({0});
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x1004, reinterpret_cast<void*>(uintptr_t(33u << 8 | 1))), 0u);
    EXPECT_TRUE(w.m_Hooks[0].IsAttachedToBeacon());
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x1004, reinterpret_cast<void*>(uintptr_t(33u << 8 | 0))), 0u);
    EXPECT_FALSE(w.m_Hooks[0].IsAttachedToBeacon());
    EXPECT_EQ(w.PoolSize(), 4u);
    EXPECT_EQ(w.Left(0, 0), 2u);
    w.m_Cpnt.m_usCrateFlags = 0;
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x1002, nullptr), 0u);
    EXPECT_TRUE(w.m_Cpnt.m_usCrateFlags & CKCrateCpnt::eFlagObstaclesDue);
    EXPECT_EQ(w.m_Cpnt.MessageProc(0x900, nullptr), 1u);
    // The obstacles of every beacon with crates go in at the frame after; empty ones do not.
    w.SetBeacon(0, 0, 30, 0, 0, 0, 0);
    w.m_Outlet.m_Log.clear();
    w.Frame({0});
    EXPECT_EQ(Count(w.m_Outlet.m_Log, "obstacle"), 0);
}

TEST(CKCrateCpntTest, BeaconRecordsAreReadOneRecordPerBeaconAtTheStride)
{
    for (uint8_t u8Stride : {uint8_t(8), uint8_t(12)})
    {
        SBeaconWorld b(33, 1, 3, 8, u8Stride);
        for (unsigned i = 0; i < 3; ++i)
        {
            b.SetRecord(0, i, int16_t(i), int16_t(10 + i), int16_t(20 + i), uint16_t(0x300 + i));
        }
        CKCrateCpnt cpnt;
        CKTestMemFile out;
        SKBeaconInput write;
        write.m_pFile = &out;
        write.m_pSet = &b.m_Sets[0];
        write.m_u32Remaining = 3;
        write.m_pBeacon = b.m_Sets[0].m_pBeacons;
        EXPECT_EQ(cpnt.MessageProc(0x1000, &write), 0u);
        EXPECT_EQ(out.m_Bytes.size(), 24u);
        std::vector<uint8_t> const saved = b.m_Beacons;
        std::fill(b.m_Beacons.begin(), b.m_Beacons.end(), uint8_t(0));
        CKTestMemFile in(out.m_Bytes);
        SKBeaconInput read;
        read.m_pFile = &in;
        read.m_pSet = &b.m_Sets[0];
        read.m_u32Remaining = 3;
        read.m_pBeacon = b.m_Sets[0].m_pBeacons;
        EXPECT_EQ(cpnt.MessageProc(0x1001, &read), 0u) << int(u8Stride);
        for (size_t i = 0; i < saved.size(); ++i)
        {
            EXPECT_EQ(b.m_Beacons[i], i % u8Stride < 8 ? saved[i] : 0) << int(u8Stride) << " " << i;
        }
        // A set cut short: more beacons left than the set holds reads no further than its memory.
        CKTestMemFile more(std::vector<uint8_t>(64, 0xEE));
        SKBeaconInput over = read;
        over.m_pFile = &more;
        over.m_u32Remaining = 5;
        over.m_pBeacon = b.m_Sets[0].m_pBeacons;
        EXPECT_EQ(cpnt.MessageProc(0x1001, &over), 1u);
        EXPECT_EQ(more.m_uPosition, 24u);
    }
}

TEST(CKHkCrateTest, RecordsOfTheHookTheGroupAndTheComponentRoundTrip)
{
    CKTestWorld w;
    CSGBranch node;
    CDynamicGround ground;
    CKCrateCpnt cpnt;
    CKGrpCrate group;
    CSGBranch firstFree;
    CParticlesNodeFx fx;
    CKSoundDictionaryID sounds;
    // The hook: its ground then its component; the stack emptied, the count and chain bits cleared.
    CKTestMemFile hookFile;
    ASSERT_TRUE(kcrate::WriteCrateHook(&hookFile, &node, &ground, &cpnt));
    CKHkCrate hook;
    hook.m_u32Flags = 0xF0;
    CKTestMemFile hookIn(hookFile.m_Bytes);
    ASSERT_EQ(hook.Load(&hookIn, eSerializationLevel), 1);
    EXPECT_EQ(hook.m_pStackGround, &ground);
    EXPECT_EQ(hook.m_pCrateCpnt, &cpnt);
    EXPECT_EQ(hook.m_u32Flags & 0xF0u, 0u);
    EXPECT_EQ(hook.m_oBeaconAccessor, 0xFFFFFFFFu);
    CKTestMemFile hookOut;
    ASSERT_EQ(hook.Save(&hookOut, eSerializationLevel), 1);
    EXPECT_EQ(hookOut.m_Bytes, std::vector<uint8_t>(hookFile.m_Bytes.end() - 16, hookFile.m_Bytes.end()));
    // The group: the component after the group's record, every type.
    CKTestMemFile groupFile;
    ASSERT_TRUE(kcrate::WriteCrateGroup(&groupFile, &cpnt));
    CKTestMemFile groupIn(groupFile.m_Bytes);
    ASSERT_EQ(group.Load(&groupIn, eSerializationLevel), 1);
    EXPECT_EQ(group.m_pCrateCpnt, &cpnt);
    CKTestMemFile groupOut;
    ASSERT_EQ(group.Save(&groupOut, eSerializationLevel), 1);
    EXPECT_EQ(groupOut.m_Bytes, std::vector<uint8_t>(groupFile.m_Bytes.end() - 8, groupFile.m_Bytes.end()));
    // The component: every field; the reserved byte read and written back as 0.
    kcrate::SCpntRecord r;
    r.m_pGroup = &group;
    r.m_pBreakFx = &fx;
    r.m_pSounds = &sounds;
    r.m_pFirstFree = &firstFree;
    r.m_aQuakes[0].m_Amplitude = {0.0f, 1.0f, 0.5f, 0.0f};
    r.m_aQuakes[1].m_fScale = 2.0f;
    r.m_fLandingSpeed = 1.5f;
    r.m_afPositions[7][6][1] = 9.0f;
    r.m_afAngles[3][2] = 0.75f;
    r.m_u16Flags = 0x15;
    CKTestMemFile cpntFile;
    ASSERT_TRUE(kcrate::WriteCrateCpnt(&cpntFile, r));
    CKTestMemFile cpntIn(cpntFile.m_Bytes);
    ASSERT_EQ(cpnt.Load(&cpntIn, eSerializationLevel), 1);
    EXPECT_EQ(cpntIn.m_uPosition, cpntFile.m_Bytes.size());
    EXPECT_EQ(cpnt.m_pCrateGroup, &group);
    EXPECT_EQ(cpnt.m_lFreeCrates, &firstFree);
    EXPECT_EQ(cpnt.m_uBeaconType, 33u);
    EXPECT_EQ(cpnt.m_aQuakes[0].m_u32NbAmplitudeKeys, 2u);
    EXPECT_FLOAT_EQ(cpnt.m_aQuakes[1].m_fAmplitudeScale, 2.0f);
    EXPECT_FLOAT_EQ(cpnt.m_aLayoutPositions[7][6][1], 9.0f);
    EXPECT_FLOAT_EQ(cpnt.m_aLayoutAngles[3][2], 0.75f);
    EXPECT_EQ(cpnt.m_aiBonusKinds[2], -1);
    EXPECT_EQ(cpnt.m_usCrateFlags, 0x15);
    EXPECT_EQ(cpnt.PostLoad(eSerializationLevel), 1);
    CKTestMemFile cpntOut;
    ASSERT_EQ(cpnt.Save(&cpntOut, eSerializationLevel), 1);
    std::vector<uint8_t> expected = cpntFile.m_Bytes;
    expected.back() = 0;
    uint32_t const u32Type = 33;
    size_t const uTypeAt = 5 * 8 + (4 + 16 + 4 + 4) + (4 + 4 + 4);  // after the references and both quakes
    std::memcpy(expected.data() + uTypeAt, &u32Type, 4);              // the type's other bytes are not kept
    EXPECT_EQ(cpntOut.m_Bytes, expected);
    CKTestMemFile other;
    EXPECT_EQ(cpnt.Save(&other, eSerializationGame), 1);
    EXPECT_TRUE(other.m_Bytes.empty());
    // Cut anywhere, each record fails; a pool head of another kind fails; a looping pool fails at post-load.
    for (size_t uCut = 0; uCut < cpntFile.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<uint8_t>(cpntFile.m_Bytes.begin(), cpntFile.m_Bytes.begin() + long(uCut)));
        CKCrateCpnt back;
        EXPECT_EQ(back.Load(&cut, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(back.m_aQuakes[0].m_pAmplitudeKeys, nullptr) << uCut;
    }
    for (size_t uCut = 0; uCut < hookFile.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<uint8_t>(hookFile.m_Bytes.begin(), hookFile.m_Bytes.begin() + long(uCut)));
        CKHkCrate back;
        EXPECT_EQ(back.Load(&cut, eSerializationLevel), 0) << uCut;
    }
    r.m_pFirstFree = &sounds;
    CKTestMemFile wrong;
    ASSERT_TRUE(kcrate::WriteCrateCpnt(&wrong, r));
    CKTestMemFile wrongIn(wrong.m_Bytes);
    CKCrateCpnt bad;
    EXPECT_EQ(bad.Load(&wrongIn, eSerializationLevel), 0);
    CSGBranch second;
    firstFree.m_pNext = &second;
    second.m_pNext = &firstFree;
    EXPECT_EQ(cpnt.PostLoad(eSerializationLevel), 0);
    firstFree.m_pNext = second.m_pNext = nullptr;
    cpnt.Destroy();
    EXPECT_EQ(cpnt.m_lFreeCrates, nullptr);
    EXPECT_EQ(cpnt.m_aQuakes[0].m_pAmplitudeKeys, nullptr);
}
// The component's record written by hand, a value of its own in every field
// (references and both quakes included): two fields read in each other's
// place fail here, even when the save would swap them back.
TEST(CKCrateCpntTest, EveryFieldOfTheRecordLandsInItsOwnPlace)
{
    using kmeca::PutValue;
    CKTestWorld w;
    CKGrpCrate group;
    CParticlesNodeFx fx;
    CKSoundDictionaryID sounds;
    kprojectiles::CTestProjectileType debris;
    CSGBranch firstFree;
    CKTestMemFile file;
    bool bOk = KWriteReference(&file, &group) && KWriteReference(&file, &fx) && KWriteReference(&file, &sounds) &&
               KWriteReference(&file, &debris) && KWriteReference(&file, &firstFree);
    // Quake 0: one amplitude key, no frequency key, scale 2.5; quake 1 the other way round, scale 3.5.
    bOk = bOk && PutValue(&file, uint32_t(1)) && PutValue(&file, 0.25f) && PutValue(&file, 0.5f) &&
          PutValue(&file, uint32_t(0)) && PutValue(&file, 2.5f);
    bOk = bOk && PutValue(&file, uint32_t(0)) && PutValue(&file, uint32_t(1)) && PutValue(&file, 0.75f) &&
          PutValue(&file, 1.25f) && PutValue(&file, 3.5f);
    bOk = bOk && PutValue(&file, uint32_t(0x12345642u));
    for (float f : {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f})  // height, gravity, landing, chain radius and delay, debris speed
    {
        bOk = bOk && PutValue(&file, f);
    }
    bOk = bOk && PutValue(&file, uint8_t(7));
    for (int i = 0; i < 8 * 7 * 2; ++i)  // layout-major (x, z) pairs
    {
        bOk = bOk && PutValue(&file, 100.0f + float(i));
    }
    for (int i = 0; i < 8 * 7; ++i)
    {
        bOk = bOk && PutValue(&file, 1000.0f + float(i));
    }
    for (int32_t i : {11, -12, 13, 14})
    {
        bOk = bOk && PutValue(&file, i);
    }
    ASSERT_TRUE(bOk && PutValue(&file, uint16_t(0x1F)) && PutValue(&file, uint8_t(0x99)));
    CKCrateCpnt c;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(c.m_pCrateGroup, &group);
    EXPECT_EQ(c.m_pBreakFx, &fx);
    EXPECT_EQ(c.m_pSounds, &sounds);
    EXPECT_EQ(c.m_pDebrisType, static_cast<IKProjectileType*>(&debris));
    EXPECT_EQ(c.m_lFreeCrates, &firstFree);
    ASSERT_EQ(c.m_aQuakes[0].m_u32NbAmplitudeKeys, 1u);
    EXPECT_EQ(c.m_aQuakes[0].m_pAmplitudeKeys[0].m_fTime, 0.25f);
    EXPECT_EQ(c.m_aQuakes[0].m_pAmplitudeKeys[0].m_fValue, 0.5f);
    EXPECT_EQ(c.m_aQuakes[0].m_u32NbFrequencyKeys, 0u);
    EXPECT_EQ(c.m_aQuakes[0].m_fAmplitudeScale, 2.5f);
    EXPECT_EQ(c.m_aQuakes[1].m_u32NbAmplitudeKeys, 0u);
    ASSERT_EQ(c.m_aQuakes[1].m_u32NbFrequencyKeys, 1u);
    EXPECT_EQ(c.m_aQuakes[1].m_pFrequencyKeys[0].m_fTime, 0.75f);
    EXPECT_EQ(c.m_aQuakes[1].m_pFrequencyKeys[0].m_fValue, 1.25f);
    EXPECT_EQ(c.m_aQuakes[1].m_fAmplitudeScale, 3.5f);
    EXPECT_EQ(c.m_uBeaconType, 0x42u);
    float const* const apfValues[] = {&c.m_fCrateHeight,   &c.m_fGravity,       &c.m_fLandingSpeed,
                                      &c.m_fChainRadius,   &c.m_fChainMaxDelay, &c.m_fDebrisSpeed};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(*apfValues[i], 1.5f + float(i)) << "value " << i;
    }
    EXPECT_EQ(c.m_uDebrisCount, 7u);
    for (int L = 0; L < 8; ++L)
    {
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ(c.m_aLayoutPositions[L][i][0], 100.0f + float(L * 14 + i * 2)) << L << " " << i;
            EXPECT_EQ(c.m_aLayoutPositions[L][i][1], 101.0f + float(L * 14 + i * 2)) << L << " " << i;
            EXPECT_EQ(c.m_aLayoutAngles[L][i], 1000.0f + float(L * 7 + i)) << L << " " << i;
        }
    }
    EXPECT_EQ(c.m_aiBonusKinds[0], 11);
    EXPECT_EQ(c.m_aiBonusKinds[1], -12);
    EXPECT_EQ(c.m_aiBonusKinds[2], 13);
    EXPECT_EQ(c.m_aiBonusKinds[3], 14);
    EXPECT_EQ(c.m_usCrateFlags, 0x1F);
    c.Destroy();
}
}  // namespace
