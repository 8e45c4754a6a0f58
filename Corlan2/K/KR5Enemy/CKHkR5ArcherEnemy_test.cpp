// The archer: its registration and records, the moments of its bow shot,
// where its arrows leave from, the shot held back while the leader carries
// an enemy, and its attack volume asleep through the shot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/CKHkR5ArcherEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

namespace
{
// The archer logging the volume types it wakes and puts to sleep.
class CLoggedArcher : public CKHkR5ArcherEnemy
{
public:
    void AwakeBVByType(unsigned char a_u8Type) override
    {
        // Logged before forwarding, so m_Calls keeps the order in which the calls arrive, whatever
        // the base call goes on to do.
        m_Calls.push_back("wake " + std::to_string(a_u8Type));
        CKHkR5ArcherEnemy::AwakeBVByType(a_u8Type);
    }
    void AsleepBVByType(unsigned char a_u8Type) override
    {
        m_Calls.push_back("sleep " + std::to_string(a_u8Type));
        CKHkR5ArcherEnemy::AsleepBVByType(a_u8Type);
    }
    // The last wake or sleep of the attack volume.
    std::string LastOfAttackVolume() const
    {
        // Walks back from the newest entry. Entries end in the type number, so a last character of
        // 3 picks the attack volume, as in "sleep 3"; a type such as 13 would match too.
        for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it)
        {
            if (it->back() == '3')
            {
                return *it;
            }
        }
        // Empty means no logged call touched the attack volume, which the last test tells apart
        // from a wake or a sleep.
        return "";
    }
    std::vector<std::string> m_Calls;
};

using SArcherWorld = kr5enemy::TStateWorld<CLoggedArcher, CKR5ArcherEnemyCpnt>;

// An archer of type 12 with fire times, attack 1 enabled and charged, a
// shot type and the leader at a_vLeader.
void Arm(SArcherWorld& a_rW, kr5enemy::CShotType& a_rShot, std::vector<float> const& a_Times)
{
    CKR5ArcherEnemyCpnt& c = a_rW.m_Cpnt;
    c.m_fHeight = 2.0f;
    c.m_fArrowSpeed = 12.0f;
    // Room for at least one float is requested even with no times, because malloc of zero bytes
    // may return null.
    c.m_afFireTimes.m_pData = static_cast<float*>(std::malloc(std::max<size_t>(1, a_Times.size()) * sizeof(float)));
    for (size_t i = 0; i < a_Times.size(); ++i)
    {
        c.m_afFireTimes.m_pData[i] = a_Times[i];
    }
    c.m_afFireTimes.m_u32Count = uint32_t(a_Times.size());
    // Attack 1 reaches 10 and attack 0 only 2, so a leader at 1.5 is within both and one at 4 is
    // within attack 1 alone.
    c.m_aAttacks[1].m_u8Enabled = 1;
    c.m_aAttacks[1].m_fRange = 10.0f;
    c.m_aAttacks[1].m_u8Recovery = 2;
    c.m_aAttacks[0].m_u8Enabled = 1;
    c.m_aAttacks[0].m_fRange = 2.0f;
    a_rW.m_Enemy.m_pArrowProjectile = &a_rShot;
}

// Into the strike of attack 1 with the strike's clock at a_fTime.
void IntoTheStrike(SArcherWorld& a_rW, float a_fTime)
{
    a_rW.SpawnInMove({0, 0, 0});
    // The attack is chosen before the state is forced, because UpdateAttackState asks
    // CurrentAttack from its first event on.
    a_rW.m_Enemy.SetCurrentAttack(1);
    a_rW.m_Enemy.ForceState(&a_rW.m_Clock, CKHkR5Enemy::eStateAttack);
    a_rW.Frame();  // the strike starts playing
    // Set after the frame that starts the strike, so the next frame's stretch begins exactly at
    // a_fTime.
    a_rW.m_Node.m_fTime = a_fTime;
}
}  // namespace

TEST(CKHkR5ArcherEnemy, RegistrationAndKinds)
{
    kgl::CGraphicWorld graphic;
    CKHkR5ArcherEnemy archer;
    EXPECT_EQ(CKHkR5ArcherEnemy::c_uIdent, 15810u);
    // An identifier is the class number times 64 plus the class type: 247 * 64 + 2 = 15810 for the
    // archer, and 47 * 64 + 6 = 3014 for its component below.
    for (unsigned u : {15810u, 14594u, 16322u, 5122u, 2u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(archer.IsKindOfClass(u)) << u;
    }
    CKR5ArcherEnemyCpnt cpnt;
    EXPECT_EQ(CKR5ArcherEnemyCpnt::c_uIdent, 3014u);
    for (unsigned u : {3014u, 2310u, 390u, 6u, 12u})
    {
        EXPECT_TRUE(cpnt.IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(cpnt.IsKindOfClass(KMakeIdent(6, 64)));
    EXPECT_EQ(cpnt.m_afFireTimes.m_u32Capacity, 1u);
    EXPECT_EQ(cpnt.FireTimeCount(), 0u);
    // The factory is asked by class type and class number, and the casts below prove that each
    // pair yields the right concrete class.
    IKBaseClass* apMade[2] = {InternKCreateClassTI(2, 247), InternKCreateClassTI(6, 47)};
    EXPECT_NE(dynamic_cast<CKHkR5ArcherEnemy*>(apMade[0]), nullptr);
    EXPECT_NE(dynamic_cast<CKR5ArcherEnemyCpnt*>(apMade[1]), nullptr);
    for (IKBaseClass* p : apMade)
    {
        KDeleteClass(p);
    }
}

TEST(CKHkR5ArcherEnemy, TheComponentReadsItsTimesBoundedByTheCapAndTheBytesLeft)
{
    struct SCase
    {
        char const* m_szName;
        size_t m_uTimes;
        // -1 writes the true number of times; another value is written as the count in its place.
        // The 64-bit type lets -1 and 0xFFFFFFFF both be held.
        int64_t m_i64Count;
        int m_iResult;
    };
    // 4096 times are accepted and 4097 refused although all their bytes are there, so that row
    // tests the cap. Three times under a count of 4 stay below the cap and fail for want of bytes.
    SCase const aCases[] = {
        {"none", 0, -1, 1},          {"one", 1, -1, 1},         {"4096", 4096, -1, 1},
        {"4097", 4097, -1, 0},       {"past the bytes", 3, 4, 0}, {"0xFFFFFFFF", 2, 0xFFFFFFFF, 0},
    };
    for (SCase const& k : aCases)
    {
        CKR5EnemyCpnt base;
        kr5enemy::FillDistinct(base);
        std::vector<float> times(k.m_uTimes);
        for (size_t i = 0; i < times.size(); ++i)
        {
            times[i] = 0.01f * float(i);
        }
        CKTestMemFile file;
        ASSERT_TRUE(kr5enemy::WriteArcherCpnt(&file, base, 7.5f, times, k.m_i64Count));
        CKR5ArcherEnemyCpnt c;
        EXPECT_EQ(ksquadtest::LoadFrom(c, file.m_Bytes), k.m_iResult) << k.m_szName;
        if (k.m_iResult == 1)
        {
            EXPECT_EQ(c.m_fArrowSpeed, 7.5f);
            EXPECT_EQ(c.FireTimeCount(), k.m_uTimes) << k.m_szName;
            // The capacity never drops below 1: no times still give 1, while 4096 times give 4096.
            EXPECT_EQ(c.m_afFireTimes.m_u32Capacity, std::max<size_t>(1, k.m_uTimes)) << k.m_szName;
            EXPECT_EQ(c.m_fGuardRadius, base.m_fGuardRadius) << "the enemy component's record first";
            if (k.m_uTimes > 0)
            {
                EXPECT_EQ(c.FireTimes()[k.m_uTimes - 1], times.back());
            }
        }
        else
        {
            // A refused count must leave neither an array nor a count behind, so that nothing
            // walks times that were not read.
            EXPECT_EQ(c.FireTimes(), nullptr) << k.m_szName;
            EXPECT_EQ(c.FireTimeCount(), 0u) << k.m_szName;
        }
        // Destroy is run after failed loads as well, so it has to cope with a component that holds
        // no array.
        c.Destroy();
        EXPECT_EQ(c.FireTimes(), nullptr);
    }
}

// The archer's own tail of the component's record written by hand (speed,
// count, the times in order); another pass reads nothing of the archer's and
// keeps what the level gave, the hook's arrow and death projectile too.
TEST(CKHkR5ArcherEnemy, AHandWrittenTailAndAnotherPassThatKeepsIt)
{
    CKR5EnemyCpnt base;
    CKTestMemFile file;
    ASSERT_TRUE(kr5enemy::WriteR5EnemyCpnt(&file, base, {}));
    ASSERT_TRUE(khero::PutValue(&file, 7.5f) && khero::PutValue(&file, uint32_t(3)));
    // Deliberately out of order: the checks below expect 0.25, 0.125, 0.75, so a load that sorted
    // the times would fail.
    for (float f : {0.25f, 0.125f, 0.75f})
    {
        ASSERT_TRUE(khero::PutValue(&file, f));
    }
    CKR5ArcherEnemyCpnt c;
    ASSERT_EQ(ksquadtest::LoadFrom(c, file.m_Bytes), 1);
    // Captures the component by reference, so each call checks its state at that moment and can be
    // repeated after every pass.
    auto const Check = [&c](char const* a_szWhen) {
        EXPECT_EQ(c.m_fArrowSpeed, 7.5f) << a_szWhen;
        ASSERT_EQ(c.FireTimeCount(), 3u) << a_szWhen;
        EXPECT_EQ(c.FireTimes()[0], 0.25f) << a_szWhen;
        EXPECT_EQ(c.FireTimes()[1], 0.125f) << a_szWhen;
        EXPECT_EQ(c.FireTimes()[2], 0.75f) << a_szWhen;
    };
    Check("level");

    kr5enemy::CShotType arrow;
    kr5enemy::CShotType death;
    kenemy::SEnemyData d;
    d.m_pEnemyCpnt = &c;
    CKTestMemFile hookFile;
    ASSERT_TRUE(kr5enemy::WriteVariantHook(&hookFile, d, &death, &arrow));
    CKHkR5ArcherEnemy archer;
    ASSERT_EQ(ksquadtest::LoadFrom(archer, hookFile.m_Bytes), 1);
    for (ESerializationType eType : {eSerializationGame, eSerializationActivePlayer})
    {
        // The file holds no bytes, so a pass that tried to read a value would run out; a result of
        // 1 shows that nothing was asked of it.
        CKTestMemFile empty;
        EXPECT_EQ(c.Load(&empty, eType), 1) << eType;
        Check("another pass");
        EXPECT_EQ(archer.Load(&empty, eType), 1) << eType;
        EXPECT_EQ(archer.m_pArrowProjectile, &arrow) << eType;
        EXPECT_EQ(archer.m_pDeathProjectile, &death) << eType;
    }
    archer.Destroy();
    c.Destroy();
}

TEST(CKHkR5ArcherEnemy, TheHookReadsItsArrowAndTakesOtherKindsAsNone)
{
    kr5enemy::CShotType arrow;
    CKR5ArcherEnemyCpnt cpnt;
    CKR5EnemyCpnt notAProjectile;
    // A right kind, a null and a wrong kind. The casts give the three pointers one common type,
    // which the braced list needs.
    for (IKSerializable* pArrow : {static_cast<IKSerializable*>(&arrow), static_cast<IKSerializable*>(nullptr),
                                   static_cast<IKSerializable*>(&notAProjectile)})
    {
        kenemy::SEnemyData d;
        d.m_pEnemyCpnt = &cpnt;
        CKTestMemFile file;
        ASSERT_TRUE(kr5enemy::WriteVariantHook(&file, d, nullptr, pArrow));
        CKHkR5ArcherEnemy archer;
        EXPECT_EQ(ksquadtest::LoadFrom(archer, file.m_Bytes), 1);
        // A wrong kind is not an error: Load still returns 1 and the archer simply has no arrow,
        // just as with a null reference.
        EXPECT_EQ(archer.m_pArrowProjectile, pArrow == &arrow ? &arrow : nullptr);
        archer.Destroy();
        // Cut before the arrow: the record fails.
        file.m_Bytes.resize(file.m_Bytes.size() - 4);
        CKHkR5ArcherEnemy cut;
        // Here the reference itself cannot be read, so Load returns 0, unlike a reference that is
        // read and turns out to be of another kind.
        EXPECT_EQ(ksquadtest::LoadFrom(cut, file.m_Bytes), 0);
        cut.Destroy();
    }
}

TEST(CKHkR5ArcherEnemy, ArrowsLeaveAtEachMomentWithinTheFramesStretchOfTheStrike)
{
    struct SCase
    {
        float m_fTime;  // the strike's clock as the frame begins
        std::vector<float> m_Times;
        size_t m_uShots;
    };
    // The counts fit a frame of 0.1. From 0.2 the stretch is [0.2, 0.3): 0.2 fires, 0.21, 0.25 and
    // 0.29 all fire together, and 0.3 waits for the frame that begins at 0.3. NaN fails both
    // comparisons, so it fires nothing.
    SCase const aCases[] = {
        {0.0f, {0.2f, 0.5f}, 0},  {0.1f, {0.2f, 0.5f}, 0}, {0.2f, {0.2f, 0.5f}, 1},
        {0.3f, {0.2f, 0.5f}, 0},  {0.5f, {0.2f, 0.5f}, 1}, {0.2f, {0.3f}, 0},  // the frame's end waits
        {0.3f, {0.3f}, 1},        {0.2f, {0.21f, 0.25f, 0.29f}, 3},         // several in one frame
        {0.2f, {std::numeric_limits<float>::quiet_NaN()}, 0},
    };
    for (SCase const& k : aCases)
    {
        ksl::CSoundWorld s;
        SArcherWorld w(1.0f, 12);
        w.UseSounds(s);
        kr5enemy::CShotType shot;
        Arm(w, shot, k.m_Times);
        IntoTheStrike(w, k.m_fTime);
        // Arrows are released only while animation 43 plays, so without this check the rows
        // expecting no shot could pass for the wrong reason.
        ASSERT_EQ(w.m_Enemy.m_u8CurAnim, 43);
        w.Played();
        w.Frame();
        EXPECT_EQ(shot.m_Shots.size(), k.m_uShots) << k.m_fTime;
        size_t uVoices = 0;
        for (std::string const& p : w.Played())
        {
            // The comparison adds 1 for each entry of sound 19. FireProjectile plays it after the
            // launch, so a shot given up early stays silent.
            uVoices += p == "s19";
        }
        EXPECT_EQ(uVoices, k.m_uShots) << "sound 19 on each shot";
    }
}

TEST(CKHkR5ArcherEnemy, WhereTheArrowLeavesFromAndNoArrowNoShot)
{
    kgl::CGraphicWorld graphic;
    kr5enemy::SWalledGraph graph;
    ASSERT_TRUE(graph.m_bReady);
    struct SCase
    {
        char const* m_szName;
        bool m_bArrow;
        bool m_bDrawn;
        CVector3 m_vAt;
        bool m_bShot;
        int m_iGraph = 1;  // 0: no path-finding service, 1: the walled graph, 2: a service with no graph
    };
    // A drawn archer needs a service, a graph node under the bow and a walkable cell; lacking one
    // of them cancels the shot. An unseen archer skips the ground test, so it shoots even over the
    // blocked cell at x = 33 or with no service.
    SCase const aCases[] = {
        {"no arrow", false, true, {2, 0.5f, 2}, false},
        {"drawn over a free cell", true, true, {2, 0.5f, 2}, true},
        {"drawn over a blocked cell", true, true, {33, 0.5f, 2}, false},
        {"drawn off the graph", true, true, {20, 0.5f, 2}, false},
        {"unseen over a blocked cell", true, false, {33, 0.5f, 2}, true},
        {"drawn without a path-finding service", true, true, {2, 0.5f, 2}, false, 0},
        {"drawn with no graph to stand on", true, true, {2, 0.5f, 2}, false, 2},
        {"unseen without a path-finding service", true, false, {2, 0.5f, 2}, true, 0},
    };
    CKSrvPathFinding noGraph;
    for (SCase const& k : aCases)
    {
        g_pYellowPages->SetServicePathFinding(k.m_iGraph == 1 ? &graph.m_Service
                                              : k.m_iGraph == 2 ? &noGraph
                                                                : nullptr);
        SArcherWorld w(1.0f, 12);
        kr5enemy::CShotType shot;
        // No fire times are needed, since FireProjectile is called directly and does not look at
        // them.
        Arm(w, shot, {});
        if (!k.m_bArrow)
        {
            w.m_Enemy.m_pArrowProjectile = nullptr;
        }
        // The leader stands 4 ahead in z at the archer's height. Lowering the aim by 0.5 gives a
        // length of sqrt(16.25), about 4.03, hence a direction near (0, -0.124, 0.992).
        w.m_Leader.Place({k.m_vAt.x, k.m_vAt.y, k.m_vAt.z + 4.0f});
        w.m_Enemy.m_vPosition = k.m_vAt;
        // The position was written by hand, so the transform and then the scene graph are brought
        // up to date before hot spot 4 is read.
        w.m_Enemy.ApplyTransform();
        w.m_Node.UpdateSceneGraph(true);
        g_ui16ThisRenderFrame = 4;
        // The node counts as drawn when its last rendered frame equals the current one: 4 against
        // 4 is drawn, 3 against 4 is unseen.
        w.m_Node.m_ui16LastRenderFrame = k.m_bDrawn ? 4 : 3;
        w.m_Enemy.FireProjectile();
        // Both globals are put back before the ASSERT below, which leaves the test at once when it
        // fails.
        g_ui16ThisRenderFrame = 0;
        g_pYellowPages->SetServicePathFinding(&graph.m_Service);
        // Being an ASSERT, it also guards the access to m_Shots[0] further down.
        ASSERT_EQ(shot.m_Shots.size(), k.m_bShot ? 1u : 0u) << k.m_szName;
        if (!k.m_bShot)
        {
            continue;
        }
        kr5enemy::SShot const& r = shot.m_Shots[0];
        // Hot spot 4 sits 1 above the node; unseen, half the height (1) above the feet.
        EXPECT_NEAR(r.m_vFrom.y, k.m_vAt.y + 1.0f, 1e-4f) << k.m_szName;
        EXPECT_EQ(r.m_pOwner, &shot) << "the projectile type is its own owner";
        EXPECT_EQ(r.m_fSpeed, 12.0f);
        // At the leader lowered by 0.5: (0, -0.5, 4) normalised.
        EXPECT_NEAR(r.m_vDirection.z, 4.0f / std::sqrt(16.25f), 1e-4f) << k.m_szName;
        EXPECT_NEAR(r.m_vDirection.y, -0.5f / std::sqrt(16.25f), 1e-4f) << k.m_szName;
    }
}

TEST(CKHkR5ArcherEnemy, WhileTheLeaderCarriesAnEnemyTheShotIsWithheldAndItsChargeSpent)
{
    kgl::CGraphicWorld graphic;
    SArcherWorld w(1.0f, 12);
    kr5enemy::CShotType shot;
    Arm(w, shot, {0.1f});
    w.m_Cpnt.m_fAttack1Charge = 1.0f;
    w.SpawnInMove({0, 0, 0});
    w.m_Leader.Place({0, 0, 1.5f});  // within both ranges
    w.m_Leader.m_bHand = true;
    // Equal to the component's charge of 1, so attack 1 is ready and the enemy's own test picks it
    // ahead of attack 0.
    w.m_Enemy.m_fAttack1Charge = 1.0f;
    // The enemy's test succeeds with attack 1 and spends the charge; only then does the archer
    // turn the answer to false because of the carried enemy.
    EXPECT_FALSE(w.m_Enemy.TestAttackCondition()) << "the shot is withheld";
    EXPECT_EQ(w.m_Enemy.m_fAttack1Charge, 0.0f) << "and its charge is spent";
    // With the charge at 0 the enemy's test settles on attack 0, which the carried enemy does not
    // hold back.
    EXPECT_TRUE(w.m_Enemy.TestAttackCondition()) << "attack 0 stays possible";
    EXPECT_EQ(w.m_Enemy.CurrentAttack(), 0);
    w.m_Leader.m_bHand = false;
    // Charged again by hand: the same call now passes with attack 1, the leader's empty hand being
    // the only other change.
    w.m_Enemy.m_fAttack1Charge = 1.0f;
    EXPECT_TRUE(w.m_Enemy.TestAttackCondition());
    EXPECT_EQ(w.m_Enemy.CurrentAttack(), 1);
}

TEST(CKHkR5ArcherEnemy, TheAttackVolumeSleepsThroughTheShotAndNotThroughAttackZero)
{
    kgl::CGraphicWorld graphic;
    for (uint8_t u8Attack : {1, 0})
    {
        SArcherWorld w(1.0f, 12);
        kr5enemy::CShotType shot;
        // A single fire time, so the whole attack must yield one arrow however many frames it
        // runs.
        Arm(w, shot, {0.05f});
        w.SpawnInMove({0, 0, 0});
        w.m_Enemy.SetCurrentAttack(u8Attack);
        w.m_Enemy.ForceState(&w.m_Clock, CKHkR5Enemy::eStateAttack);
        // Entering the state already runs the attack update. For attack 1 the archer's sleep comes
        // after the enemy's update and so has the last word; for attack 0 the wake stands.
        EXPECT_EQ(w.m_Enemy.LastOfAttackVolume(), u8Attack == 1 ? "sleep 3" : "wake 3") << "at the strike's start";
        // At most five frames, fewer if the enemy leaves the attack state sooner.
        for (int i = 0; i < 5 && w.m_Enemy.GetState() == CKHkR5Enemy::eStateAttack; ++i)
        {
            // Cleared before each frame, so the check below judges that frame's calls and not the
            // ones from the strike's start.
            w.m_Enemy.m_Calls.clear();
            w.Frame();
            // The strike is animation 43 for attack 1 and 40 for attack 0. Frames in another
            // animation, or with no logged call, are not judged.
            if (w.m_Enemy.m_u8CurAnim == 40 + 3 * u8Attack && !w.m_Enemy.m_Calls.empty())
            {
                // For attack 1 the last call on the volume may not be a wake. For attack 0 the
                // comparison is with the empty text, so the logged calls must include one on type
                // 3.
                EXPECT_NE(w.m_Enemy.LastOfAttackVolume(), u8Attack == 1 ? "wake 3" : "") << +u8Attack;
            }
        }
        // Attack 0 plays animation 40, so the fire time is never looked at, though the component
        // lists one.
        EXPECT_EQ(shot.m_Shots.size(), u8Attack == 1 ? 1u : 0u) << "attack 0 shoots nothing";
    }
}
