// The enemy's states after a blow or a seizure: Hit (bites, blocks, lost
// shields, stuns, recovery), Stoned, TakenByHero, Thrown, ThrownToHero and
// Dead (bonuses, death projectile, ejection or crash, the pit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

using kr5enemy::SStateWorld;
using E = CKHkR5Enemy;

namespace
{
// A plain blow: it pushes at speed 2 and slows by 4 a second, so the push is over after half a
// second and covers at most 2 x 2 / (2 x 4) = 0.5.
SR5EnemyHitProperties Hit(uint8_t a_u8Damage = 1)
{
    return kr5enemy::Blow(a_u8Damage, 2.0f, 4.0f);
}

// Compares whole entries, so looking for "e1" does not find "e10". Effects are logged as "e" and
// sounds as "s", followed by their number.
bool Has(std::vector<std::string> const& a_List, std::string const& a_s)
{
    for (std::string const& s : a_List)
    {
        if (s == a_s)
        {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Hit ----

TEST(CKHkR5EnemyHit, ABiteCostsThreePlusTwiceTheUpgradeAndStonesWithoutTheStoneHit)
{
    struct SCase
    {
        unsigned m_uUpgrade;
        uint8_t m_u8HitPoints;
        uint8_t m_u8State;
        uint8_t m_u8Left;
    };
    // The costs are 3, 7, 7 and 3. The last two rows have exactly as many points as the bite
    // costs, which must kill and not leave an enemy with 0 points standing.
    SCase const aCases[] = {
        {0, 10, E::eStateStoned, 7}, {2, 10, E::eStateStoned, 3}, {2, 7, E::eStateDead, 0}, {0, 3, E::eStateDead, 0},
    };
    for (SCase const& k : aCases)
    {
        // Declared before the state world so that it is destroyed after it, since the state world
        // uses these sounds.
        ksl::CSoundWorld s;
        SStateWorld w;
        w.UseSounds(s);
        w.m_Host.m_auUpgrades[6] = k.m_uUpgrade;
        w.m_Cpnt.m_u8HitPoints = k.m_u8HitPoints;
        w.m_Cpnt.m_fStonedTime = 2.0f;
        w.SpawnInMove();
        // The logs are read and dropped here so that whatever spawning caused does not count in
        // the checks after the bite.
        w.Effects();
        w.Played();
        w.m_Enemy.ExtSetBitten();
        w.Frame();
        // A deadly bite still reads as Dead and not as 255: Dead is entered from Hit without the
        // fatal flag, so the enemy is ejected and stays in the state while it flies.
        EXPECT_EQ(w.m_Enemy.GetState(), k.m_u8State) << k.m_uUpgrade << " " << +k.m_u8HitPoints;
        EXPECT_EQ(w.m_Enemy.m_u8HitPoints, k.m_u8Left);
        // The flag must outlive EnterHit, because the enter of Stoned reads it afterwards.
        EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagBite);
        std::vector<std::string> const effects = w.Effects();
        std::vector<std::string> const sounds = w.Played();
        EXPECT_FALSE(Has(effects, "e10")) << "no stone-hit effect after a bite";
        EXPECT_FALSE(Has(sounds, "s13")) << "no stone sound after a bite";
        if (k.m_u8State == E::eStateStoned)
        {
            EXPECT_EQ(w.m_Enemy.m_u8NextAnim, 3);
            // The full time is left after the frame, as it starts to run only when the stone
            // animation plays.
            EXPECT_FLOAT_EQ(w.m_Enemy.m_fStonedTimer, 2.0f);
        }
        else
        {
            EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagKilled);
            ASSERT_EQ(w.m_Host.m_Beaten.size(), 1u) << "the beaten enemy is counted once";
        }
    }
}

TEST(CKHkR5EnemyHit, TheBlockTableByStateLeftShieldKindOpenPhaseAndBlow)
{
    // What the enemy was doing when the blow came. The three attack values differ in whether phase
    // 0 is open and in which animation is current.
    enum EFormer
    {
        eMove,
        eStoned,
        eHitUnblocked,
        eHitBlocked,
        eAttackOpen,
        eAttackShut,
        eAttackOtherAnim,
    };
    struct SCase
    {
        char const* m_szName;
        EFormer m_eFormer;
        uint8_t m_u8Kind;
        // The conditions of the blow, in the order of the columns: shield lost beforehand, from
        // above, piercing, shield-breaking, and fatal, which stands for damage 255.
        bool m_bLost, m_bAbove, m_bPierce, m_bBreaks, m_bFatal;
        bool m_bBlocked;
        bool m_bShieldGone;
    };
    // The rows mostly change one condition against the first. Kind 3 is used where a blow gets
    // through but the shield should stay, so that blocking and losing the shield are checked
    // apart.
    SCase const aCases[] = {
        {"side shield, from the front", eMove, 1, false, false, false, false, false, true, false},
        {"no shield", eMove, 0, false, false, false, false, false, false, false},
        {"stoned", eStoned, 3, false, false, false, false, false, false, false},
        {"again after an unblocked hit", eHitUnblocked, 3, false, false, false, false, false, false, false},
        {"again after a block", eHitBlocked, 3, false, false, false, false, false, true, false},
        {"shield already lost", eMove, 1, true, false, false, false, false, false, true},
        {"piercing", eMove, 3, false, false, true, false, false, false, false},
        {"fatal", eMove, 3, false, false, false, false, true, false, false},
        {"killed already", eMove, 3, false, false, false, false, false, false, false},
        {"side shield, from above", eMove, 1, false, true, false, false, false, false, true},
        {"kept side shield, from above", eMove, 3, false, true, false, false, false, false, false},
        {"top shield, from above", eMove, 2, false, true, false, false, false, true, false},
        {"kept top shield, from above", eMove, 4, false, true, false, false, false, true, false},
        {"top shield, open attack phase", eAttackOpen, 2, false, false, false, false, false, false, true},
        {"side shield, open attack phase", eAttackOpen, 1, false, false, false, false, false, false, true},
        {"shut attack phase", eAttackShut, 1, false, false, false, false, false, true, false},
        {"attacking, not in a phase", eAttackOtherAnim, 1, false, false, false, false, false, true, false},
        {"unblocked: kind 1 loses it", eStoned, 1, false, false, false, false, false, false, true},
        {"unblocked: kind 2 loses it", eStoned, 2, false, false, false, false, false, false, true},
        {"unblocked: kind 4 keeps it", eStoned, 4, false, false, false, false, false, false, false},
        {"blocked and broken: kind 1", eMove, 1, false, false, false, true, false, true, true},
        {"blocked and broken: kind 2", eMove, 2, false, false, false, true, false, true, true},
        {"blocked and broken: kind 3 keeps it", eMove, 3, false, false, false, true, false, true, false},
    };
    for (SCase const& k : aCases)
    {
        ksl::CSoundWorld s;
        SStateWorld w;
        w.UseSounds(s);
        E& e = w.m_Enemy;
        w.m_Cpnt.m_u8ShieldKind = k.m_u8Kind;
        w.m_Cpnt.m_u8HitPoints = 10;
        w.m_Cpnt.m_fHitRecovery = 0.5f;
        w.m_Cpnt.m_fStonedTime = 5.0f;
        // Opens phase 0 of attack 0 alone, which matches the current animation 39 set further
        // down.
        w.m_Cpnt.m_aAttacks[0].m_au8Open[0] = k.m_eFormer == eAttackOpen ? 1 : 0;
        w.SpawnInMove();
        if (k.m_bLost)
        {
            e.m_u32Flags |= E::eFlagShieldLost;
        }
        switch (k.m_eFormer)
        {
        // Entering Stoned for real makes the state machine hand it to Hit as the former state,
        // which is what BlocksHit judges by.
        case eStoned: e.ForceState(&w.m_Clock, E::eStateStoned); break;
        case eHitUnblocked:
        case eHitBlocked:
            e.ForceState(&w.m_Clock, E::eStateHit);
            // Hit was forced with no blow pending, so EnterHit changed nothing. The flag is set by
            // hand to stand for the result of an earlier blow.
            e.m_u32Flags = k.m_eFormer == eHitBlocked ? e.m_u32Flags | E::eFlagBlocked
                                                      : e.m_u32Flags & ~uint32_t(E::eFlagBlocked);
            break;
        case eAttackOpen:
        case eAttackShut:
        case eAttackOtherAnim:
            e.SetCurrentAttack(0);
            e.ForceState(&w.m_Clock, E::eStateAttack);
            // 39 is phase 0 of attack 0. 27 gives a phase of -12, which lies outside the attack,
            // so the shield blocks.
            e.m_u8CurAnim = k.m_eFormer == eAttackOtherAnim ? 27 : 39;
            break;
        default: break;
        }
        w.Effects();
        w.Played();
        bool const bKilled = std::string(k.m_szName) == "killed already";
        if (bKilled)
        {
            // Marked killed with its points intact, to show that the flag alone rules out a block
            // and sends the enemy to Dead.
            e.SetKilled(true);
        }
        SR5EnemyHitProperties h = Hit(k.m_bFatal ? 255 : 1);
        h.m_u8FromAbove = k.m_bAbove;
        h.m_u8PiercesShields = k.m_bPierce;
        h.m_u8BreaksShields = k.m_bBreaks;
        w.Blow(h);
        // The switch is forced rather than left to a frame, so the former state is exactly the one
        // prepared above, with no update in between.
        e.ForceState(&w.m_Clock, E::eStateHit);
        bool const bBlocked = (e.m_u32Flags & E::eFlagBlocked) != 0;
        EXPECT_EQ(bBlocked, k.m_bBlocked) << k.m_szName;
        EXPECT_EQ((e.m_u32Flags & E::eFlagShieldLost) != 0, k.m_bShieldGone) << k.m_szName;
        // Where the flag was set by hand, LoseShield did not run, so the shield's leaf is still
        // visible although the shield counts as lost.
        EXPECT_EQ((w.m_Shield.m_ui32Flags & CSGLeaf::eFlagHidden) != 0, k.m_bShieldGone && !k.m_bLost) << k.m_szName;
        std::vector<std::string> const sounds = w.Played();
        std::vector<std::string> const effects = w.Effects();
        if (bBlocked)
        {
            EXPECT_EQ(e.m_u8NextAnim, k.m_bAbove ? 8 : 7) << k.m_szName;
            EXPECT_EQ(e.GetState(), E::eStateHit) << k.m_szName;
            // The block voice is drawn from two sounds, so either one will do.
            bool const bBlockVoice = Has(sounds, "s3") || Has(sounds, "s4");
            EXPECT_EQ(bBlockVoice, !k.m_bShieldGone) << k.m_szName << ": a block that costs the shield is silent";
            EXPECT_EQ(Has(effects, "e9"), !k.m_bShieldGone) << k.m_szName;
        }
        else if (bKilled)
        {
            // The blow still takes its one point of ten; death comes from the flag and not from
            // the damage.
            EXPECT_EQ(e.m_u8HitPoints, 9) << k.m_szName;
            EXPECT_EQ(e.GetState(), E::eStateDead) << k.m_szName << ": killed, it dies of the blow, ejected";
        }
        else if (!k.m_bFatal)
        {
            // Animation 1 means PendingHit() gave 2, since EnterHit plays the kind less one.
            EXPECT_EQ(e.m_u8NextAnim, 1) << k.m_szName << ": hit from the front";
            EXPECT_EQ(e.m_u8HitPoints, 9) << k.m_szName;
            EXPECT_TRUE(Has(sounds, "s0") || Has(sounds, "s1") || Has(sounds, "s2")) << k.m_szName;
        }
        else
        {
            // A fatal blow goes through Dead without ejection, and its enter ends in no state,
            // 255, within the same call.
            EXPECT_EQ(e.GetState(), 255) << k.m_szName << ": fatal, crashed out";
        }
    }
}

TEST(CKHkR5EnemyHit, AStunFollowsTheDrawAgainstTheBlowsProbability)
{
    struct SCase
    {
        float m_fStun;
        uint8_t m_u8Pierce, m_u8Breaks;
        float m_fStonedTimer;
        unsigned m_uSeed;
    };
    // Probabilities 0 and 1 fix the result whatever the seed. The last row has probability 1 but
    // neither a special blow nor stone time, so it must not stun. The rows at 0.5 depend on their
    // seeds.
    SCase const aCases[] = {
        {0.0f, 1, 0, 0.0f, 1}, {1.0f, 1, 0, 0.0f, 1}, {0.5f, 1, 0, 0.0f, 11}, {0.5f, 0, 1, 0.0f, 12},
        {0.5f, 0, 0, 1.0f, 13}, {0.5f, 1, 0, 0.0f, 14}, {0.5f, 1, 0, 0.0f, 15}, {1.0f, 0, 0, 0.0f, 16},
    };
    for (SCase const& k : aCases)
    {
        kgl::CGraphicWorld graphic;
        SStateWorld w;
        w.m_Cpnt.m_u8HitPoints = 10;
        w.m_Cpnt.m_u8ShieldKind = 3;  // a kept side shield that a piercing blow passes
        w.m_Cpnt.m_fHitRecovery = 0.5f;
        w.m_Cpnt.m_fStonedTime = 3.0f;
        w.SpawnInMove();
        // Enough for the piercing rows, which are struck straight out of Move.
        w.m_Enemy.m_fStonedTimer = k.m_fStonedTimer;
        SR5EnemyHitProperties h = Hit();
        h.m_u8PiercesShields = k.m_u8Pierce;
        h.m_u8BreaksShields = k.m_u8Breaks;
        h.m_fStunProbability = k.m_fStun;
        // A blow that does not pierce is taken stoned (not blocked), with the case's stone time left.
        if (!k.m_u8Pierce)
        {
            w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);
            // Set again because entering Stoned has just overwritten it with the type's 3 s, which
            // would let every one of these blows stun.
            w.m_Enemy.m_fStonedTimer = k.m_fStonedTimer;
        }
        w.Blow(h);
        // The enter draws the hit voice (from three), then the stun.
        std::srand(k.m_uSeed);
        (void)std::rand();
        // The same three reasons EnterHit accepts before it draws for a stun.
        bool const bCanStun = k.m_u8Pierce || k.m_u8Breaks || k.m_fStonedTimer > 0.0f;
        bool const bStun = bCanStun && float(std::rand() % 1000) * 0.001f < k.m_fStun;
        // Seeded a second time so that the enemy's code meets the very numbers used for the
        // forecast: the first for the voice, the second for the stun.
        std::srand(k.m_uSeed);
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateHit);
        EXPECT_EQ(w.m_Enemy.GetState(), bStun ? E::eStateStoned : E::eStateHit)
            << k.m_fStun << " seed " << k.m_uSeed << (bCanStun ? "" : ": nothing to stun with");
    }
}

TEST(CKHkR5EnemyHit, ANewBlowInHitEntersAgainAsFromHit)
{
    for (bool bFirstBlocked : {false, true})
    {
        kgl::CGraphicWorld graphic;
        SStateWorld w;
        w.m_Cpnt.m_u8HitPoints = 10;
        w.m_Cpnt.m_u8ShieldKind = 3;
        // Long enough that the enemy is still in Hit when the second blow comes.
        w.m_Cpnt.m_fHitRecovery = 5.0f;
        w.SpawnInMove();
        if (!bFirstBlocked)
        {
            // The only difference between the two runs: coming from Stoned, the first blow gets
            // through, and that result decides the second.
            w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);  // stoned enemies do not block
        }
        w.Blow(Hit());
        w.Frame();
        ASSERT_EQ(w.m_Enemy.GetState(), E::eStateHit);
        ASSERT_EQ((w.m_Enemy.m_u32Flags & E::eFlagBlocked) != 0, bFirstBlocked);
        // Taken after the first blow, so the last check measures the second alone: 9 falls to 8
        // unblocked, and 10 stays 10 behind the shield.
        uint8_t const u8Points = w.m_Enemy.m_u8HitPoints;
        w.Blow(Hit());
        w.Frame();
        EXPECT_EQ(w.m_Enemy.GetState(), E::eStateHit);
        EXPECT_EQ((w.m_Enemy.m_u32Flags & E::eFlagBlocked) != 0, bFirstBlocked)
            << "the shield blocks again only after a block";
        EXPECT_EQ(w.m_Enemy.m_u8HitPoints, bFirstBlocked ? u8Points : u8Points - 1);
    }
}

TEST(CKHkR5EnemyHit, ABlockThatCostTheShieldEndsOnAnimationNineAfterHalfASecond)
{
    kgl::CGraphicWorld graphic;
    // The argument is the length of the animations in seconds. At 1 s the block is still playing
    // when the half second is reached.
    SStateWorld w(1.0f);
    w.m_Cpnt.m_u8HitPoints = 10;
    w.m_Cpnt.m_u8ShieldKind = 1;
    // Far longer than the test runs, so the time for the shield to grow back does not come into
    // it.
    w.m_Cpnt.m_fShieldRegrowTime = 100.0f;
    w.SpawnInMove();
    SR5EnemyHitProperties h = Hit();
    h.m_u8BreaksShields = 1;
    w.Blow(h);
    w.Frame();
    ASSERT_EQ(w.m_Enemy.GetState(), E::eStateHit);
    ASSERT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagBlocked);
    ASSERT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagShieldLost);
    int iFrame = 0;
    // The frame limit ends the loop even if animation 9 is never asked for; the check after it
    // then fails instead of hanging.
    while (w.m_Enemy.m_u8NextAnim != 9 && iFrame < 20)
    {
        w.Frame();
        ++iFrame;
    }
    EXPECT_EQ(w.m_Enemy.m_u8NextAnim, 9);
    EXPECT_NEAR(w.m_Enemy.m_fNextAnimBlend, 0.5f, 0.051f) << "blended over the time the block played";
    // Frames are 0.1 s long, so half a second is about five of them.
    EXPECT_NEAR(iFrame, 5, 1);
    int iRest = w.FramesIn(E::eStateHit, 40);
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
    // Ten frames for the animation itself, with room for the change of animation at the start.
    EXPECT_NEAR(iRest, 11, 2) << "animation 9 plays out (1 s)";
}

TEST(CKHkR5EnemyHit, RecoveryZeroGoesToMoveWhenTheHitAnimationEndsElseAfterAnimationFive)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    // Zero takes the early return to Move, and 0.6 goes through animation 5 and its timer.
    for (float fRecovery : {0.0f, 0.6f})
    {
        SStateWorld w(0.5f);
        w.m_Cpnt.m_u8HitPoints = 10;
        w.m_Cpnt.m_fHitRecovery = fRecovery;
        w.SpawnInMove();
        w.Blow(Hit());
        w.Frame();
        ASSERT_EQ(w.m_Enemy.GetState(), E::eStateHit);
        // Taken after the frame that entered Hit. The enter does not push, so the whole slide is
        // still to come.
        CVector3 const vStart = w.m_Enemy.m_vPosition;
        int const iFrames = w.FramesIn(E::eStateHit, 40);
        EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove) << fRecovery;
        // The hit animation lasts 0.5 s; the recovery adds 0.6 s of animation 5.
        EXPECT_NEAR(iFrames, fRecovery == 0.0f ? 5 : 12, 1) << fRecovery;
        // Pushed along the blow (speed 2 slowing by 4 a second: 0.5 at most).
        float const fPushed = vStart.z - w.m_Enemy.m_vPosition.z;
        // The blow pushes towards negative z. In steps of 0.1 s the speeds are 1.6, 1.2, 0.8 and
        // 0.4, which add up to 0.4, between the two bounds.
        EXPECT_GT(fPushed, 0.2f) << fRecovery;
        EXPECT_LE(fPushed, 0.5f + 1e-4f) << fRecovery;
    }
}

TEST(CKHkR5EnemyHit, NaNDirectionsAndSpeedsPushNowhere)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    w.m_Cpnt.m_u8HitPoints = 10;
    w.m_Cpnt.m_fHitRecovery = 0.3f;
    w.SpawnInMove();
    float const fNaN = std::nanf("");
    SR5EnemyHitProperties h = Hit();
    h.m_fKnockBack1 = fNaN;
    h.m_fKnockBack2 = fNaN;
    h.m_fStunProbability = fNaN;
    w.Blow(h, CVector3(fNaN, 0, fNaN));
    // Gives the blow up to two frames to take the enemy out of Move before the state is checked.
    w.FramesIn(E::eStateMove, 2);
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateHit);
    w.FramesIn(E::eStateHit, 30);
    // isfinite rejects infinities as well as NaN, either of which would spread from one push into
    // each later position.
    EXPECT_TRUE(std::isfinite(w.m_Enemy.m_vPosition.x) && std::isfinite(w.m_Enemy.m_vPosition.z));
    EXPECT_TRUE(std::isfinite(w.m_Enemy.m_fYaw));
    // The type's recovery is a proper 0.3 s, so the state must end in the usual way despite the
    // blow's numbers.
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
}

// ---- Stoned ----

TEST(CKHkR5EnemyStoned, TheFogBoxIsOnOnlyWhileDrawnAndAttackTwoFollowsWhenEnabled)
{
    // Once with attack 2 disabled and once enabled, as that alone decides between Move and Attack
    // when the stone time is over.
    for (bool bAttack2 : {false, true})
    {
        ksl::CSoundWorld s;
        SStateWorld w(0.3f);
        w.UseSounds(s);
        CFogBoxNodeFx fog;
        CMatrix34 aMatrices[2];
        CFogBoxNodeFx::SSub aSubs[2];
        // The fog gets its subs and matrices from local arrays, so the test can read what the
        // enemy writes into them.
        aSubs[0].m_pMatrix = &aMatrices[0];
        aSubs[1].m_pMatrix = &aMatrices[1];
        fog.m_pSubs = aSubs;
        fog.m_ui32SubCount = 2;
        CFogBoxNodeFx* apFog[1] = {&fog};
        w.m_Enemy.m_ppFogBoxes = apFog;
        w.m_Enemy.m_u8FogBoxCount = 1;
        w.m_Cpnt.m_u8HitPoints = 10;
        w.m_Cpnt.m_fStonedTime = 1.0f;
        w.m_Cpnt.m_aAttacks[2].m_u8Enabled = bAttack2;
        // Off the origin, so that a fog matrix nobody had written could not pass the check on x.
        w.SpawnInMove({2, 0, 3});
        w.Played();
        w.Effects();
        // Forced from Move, neither bitten nor caught, so the stone-hit effect and sound are
        // expected.
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);
        EXPECT_TRUE(Has(w.Played(), "s13"));
        EXPECT_TRUE(Has(w.Effects(), "e10"));
        // The idle's loop ends (0.3 s): the stone is asked for.
        for (int i = 0; i < 4 && w.m_Enemy.m_u8NextAnim != 4; ++i)
        {
            w.Frame();
        }
        EXPECT_EQ(w.m_Enemy.m_u8NextAnim, 4);
        // Animation 4 has only been requested so far. It takes another frame to become current,
        // and time and fog wait for that.
        w.Frame();
        ASSERT_EQ(w.m_Enemy.m_u8CurAnim, 4);
        // Drawn in this render frame: the fog sits at the head, 0.3 higher.
        g_ui16ThisRenderFrame = 7;
        // The enemy counts as drawn when its node's last render frame equals the current one, so
        // both numbers are set to 7.
        w.m_Node.m_ui16LastRenderFrame = 7;
        w.Frame();
        ASSERT_EQ(fog.m_ui32SubsInUse, 1u);
        EXPECT_EQ(aSubs[0].m_pOwner, &w.m_Enemy);
        EXPECT_EQ(aSubs[0].m_fValue, 1.0f);
        CVector3 vHead;
        ASSERT_TRUE(w.m_aSpots[0].ComputeHotSpotWorldPosition(vHead));
        EXPECT_NEAR(aMatrices[0].pos.y, vHead.y + 0.3f, 1e-4f);
        EXPECT_NEAR(aMatrices[0].pos.x, 2.0f, 1e-4f);
        // Moving the global number on while the node stays at 7 makes the enemy count as not
        // drawn, with nothing else changed.
        g_ui16ThisRenderFrame = 8;  // not drawn any more
        w.Frame();
        EXPECT_EQ(aSubs[0].m_fValue, 0.0f) << "off for this enemy";
        int const iFrames = w.FramesIn(E::eStateStoned, 30);
        EXPECT_GT(iFrames, 0);
        // The time ran on while the enemy was out of sight; only the fog depends on drawing.
        EXPECT_EQ(w.m_Enemy.GetState(), bAttack2 ? E::eStateAttack : E::eStateMove);
        if (bAttack2)
        {
            EXPECT_EQ(w.m_Enemy.CurrentAttack(), 2);
            EXPECT_EQ(w.m_Enemy.m_pTargetHero, &w.m_Leader);
        }
        EXPECT_EQ(aSubs[0].m_fValue, 0.0f);
        // This number is global and would otherwise carry over into other tests.
        g_ui16ThisRenderFrame = 0;
        // The state world was declared before the fog and its arrays and is destroyed after them,
        // so the enemy must let go of them first.
        w.m_Enemy.m_ppFogBoxes = nullptr;
        w.m_Enemy.m_u8FogBoxCount = 0;
        // The subs are an array on the stack, so the fog's pointer to them is taken away before
        // the fog is destroyed.
        fog.m_pSubs = nullptr;
        fog.m_ui32SubCount = 0;
        fog.m_ui32SubsInUse = 0;
    }
}

TEST(CKHkR5EnemyStoned, HeldStonedStaysTakenLeavesAndABlowHits)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w(0.3f);
    w.m_Cpnt.m_u8HitPoints = 10;
    w.m_Cpnt.m_fStonedTime = 0.2f;
    w.SpawnInMove();
    w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);
    w.m_Enemy.ExtSetEnemyStoned(true);
    // -1 says the state did not end within the 20 frames, although the stone time of 0.2 s was
    // over long before.
    EXPECT_EQ(w.FramesIn(E::eStateStoned, 20), -1) << "held, the stone does not end";
    w.Blow(Hit());
    w.Frame();
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateStoned) << "held even against a blow";
    // By now the time is spent as well. Stoned looks for a blow before it looks at the timer, so
    // the result must be Hit and not Move.
    w.m_Enemy.ExtSetEnemyStoned(false);
    w.Blow(Hit());
    w.Frame();
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateHit);
    w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);
    // Sets the taken flag that Stoned tests first in its update, so the next frame leaves whatever
    // the stone time.
    w.m_Enemy.ExtTakenEnemy();
    w.Frame();
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateTakenByHero);
}

// ---- Taken, thrown, thrown to a hero ----

TEST(CKHkR5EnemyTaken, KilledInTheHandsCountsTwoOrThreeBurningAndAThrownEnemyKeepsItsCount)
{
    struct SCase
    {
        bool m_bBurning;
        bool m_bThrown;
        uint8_t m_u8KilledBy;
    };
    // Without a throw the leave of TakenByHero writes 2, or 3 when burning. With a throw it writes
    // nothing and the 1 stays, burning or not.
    SCase const aCases[] = {{false, false, 2}, {true, false, 3}, {false, true, 1}, {true, true, 1}};
    for (SCase const& k : aCases)
    {
        kgl::CGraphicWorld graphic;
        SStateWorld w;
        w.m_Cpnt.m_u8HitPoints = 4;
        w.SpawnInMove();
        w.m_Enemy.ExtForcedTakenEnemy();
        ASSERT_EQ(w.m_Enemy.GetState(), E::eStateTakenByHero);
        w.m_Enemy.SetBurned(k.m_bBurning);
        if (k.m_bThrown)
        {
            // Thrown and killed together: the update tests for death first, so the enemy goes to
            // Dead and not to Thrown.
            w.m_Enemy.ExtThrownAndKilledEnemy(CVector3(1, 0, 0));
        }
        else
        {
            w.m_Enemy.SetKilled(true);
        }
        w.Frame();
        // Only the leaving is checked here, because the ends differ: the thrown enemy is ejected
        // and stays in Dead, while the others crash and end in no state.
        EXPECT_NE(w.m_Enemy.GetState(), E::eStateTakenByHero);
        EXPECT_EQ(w.m_Enemy.m_u8KilledBy, k.m_u8KilledBy) << k.m_bBurning << k.m_bThrown;
        EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagTaken, 0u);
    }
}

TEST(CKHkR5EnemyTaken, TheTargetHearsTheThrownEnemyOnArrivalAndAgainAtItsDeathUnlessInThePit)
{
    for (bool bPit : {false, true})
    {
        kgl::CGraphicWorld graphic;
        SStateWorld w;
        kr5enemy::CLoggedTarget target;
        CSGLeaf board;
        board.LocalMatrix().pos = LwV3d{0.0f, 0.5f, 5.0f};
        // The world matrix is set by hand next to the local one, so the position is right without
        // a scene update.
        board.WorldMatrix().pos = LwV3d{0.0f, 0.5f, 5.0f};
        target.m_apRefs[1] = &board;
        w.m_Cpnt.m_u8HitPoints = 4;
        // About one unit a frame at 0.1 s, so the board 5 away is reached well within the 20
        // frames allowed below.
        w.m_Cpnt.m_fThrownSpeed = 10.0f;
        w.SpawnInMove({0, 0.5f, 0});
        w.m_Enemy.ExtForcedTakenEnemy();
        w.m_Enemy.ExtThrownEnemy(&target);
        EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagThrownAtHero, 0u);
        w.Frame();
        ASSERT_EQ(w.m_Enemy.GetState(), E::eStateThrown);
        if (bPit)
        {
            // The target is not a real pit, so the flag is set by hand to take the pit's path.
            w.m_Enemy.m_u32Flags |= E::eFlagPit;
        }
        int const iFrames = w.FramesIn(E::eStateThrown, 20);
        EXPECT_GT(iFrames, 0);
        EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagKilled);
        // The first message comes from the update on arrival, the second from the leave of Thrown
        // towards Dead. The pit flag suppresses both.
        EXPECT_EQ(target.m_Reached.size(), bPit ? 0u : 2u) << "on arrival, and as it enters Dead";
        if (bPit)
        {
            EXPECT_EQ(w.m_Enemy.GetState(), E::eStateDead) << "falling into the pit";
            EXPECT_FLOAT_EQ(w.m_Enemy.m_vMotion.y, 25.0f);
        }
        else
        {
            // The tolerance is one frame of flight at this speed.
            EXPECT_NEAR(w.m_Enemy.m_vPosition.z, 5.0f, 1.0f);
        }
        // The board was declared after the target and is destroyed first, so the target's
        // reference to it is dropped here.
        target.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkR5EnemyTaken, ACaughtEnemyPlaysTheCatchThenTheStoneThenIsStoned)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    SStateWorld w(0.4f);
    w.m_Cpnt.m_u8HitPoints = 4;
    w.m_Cpnt.m_fThrowOvershoot = 1.0f;
    w.m_Cpnt.m_fThrowArcHeight = 1.5f;
    w.m_Cpnt.m_fThrowFlightSpeed = 4.0f;
    w.m_Cpnt.m_fStonedTime = 1.0f;
    w.m_Cpnt.m_fHeight = 1.8f;  // the ground test's reach above
    kr5enemy::CStateLeader hero;
    hero.Place({0, 0, 6});
    w.SpawnInMove({0, 0, 0});
    w.m_Enemy.ExtForcedTakenEnemy();
    // Raised by 1 after it was taken, so the throw starts above the ground and the end point shows
    // that it is brought down again.
    w.m_Enemy.m_vPosition = {0, 1, 0};
    w.m_Enemy.ExtThrownEnemy(&hero);
    EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagThrownAtHero);
    w.Frame();
    ASSERT_EQ(w.m_Enemy.GetState(), E::eStateThrownToHero);
    std::vector<uint8_t> anims;
    int iFrames = 0;
    // Runs on to the end of the catch, with a limit of 60 frames in case the state does not end.
    while (w.m_Enemy.GetState() == E::eStateThrownToHero && iFrames < 60)
    {
        w.Frame();
        // Keeps changes only, so an animation requested on each frame of the flight is listed
        // once.
        if (anims.empty() || anims.back() != w.m_Enemy.m_u8NextAnim)
        {
            anims.push_back(w.m_Enemy.m_u8NextAnim);
        }
        ++iFrames;
    }
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateStoned);
    // The 4 belongs here because it is requested on the last frame of ThrownToHero, before Stoned
    // is entered.
    EXPECT_EQ(anims, (std::vector<uint8_t>{6, 15, 4})) << "flight, catch, stone";
    // The flight: S + (H - S)(e + |H - S|)/|H - S|, on the ground; at least 1 s.
    float const L = std::sqrt(36.0f + 1.0f);
    // The overshoot of 1 carries the flight past the hero: with L about 6.083 the end lies at 6 x
    // 7.083 / 6.083, about 6.99.
    EXPECT_NEAR(w.m_Enemy.m_v3FlightEnd.z, 6.0f * (1.0f + L) / L, 0.01f);
    EXPECT_NEAR(w.m_Enemy.m_v3FlightEnd.y, 0.0f, 0.01f);
    // Leaving the state clears both, so a later stay in TakenByHero does not take the enemy for
    // thrown.
    EXPECT_EQ(w.m_Enemy.m_u32Flags & (E::eFlagThrown | E::eFlagThrownAtHero), 0u);
}

// ---- Dead ----

TEST(CKHkR5EnemyDead, BonusesByKindAndMultiplierWithTheSkillsExtraAndNoneOffTheGround)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    struct SCase
    {
        uint8_t m_u8Kind;
        uint8_t m_u8KilledBy;
        unsigned m_uSkill;
        CVector3 m_vAt;
        size_t m_uTwo, m_uThree;
    };
    // The regular count is the kind's number times the multiplier: kind 1 with 3 gives 6 x 3 = 18.
    // Kind 2 alone gives bonuses of type 3. A multiplier of 0 gives none, and at x = 300 there is
    // no ground to land on.
    SCase const aCases[] = {
        {0, 1, 0, {0, 0, 0}, 2, 0},  {1, 1, 0, {0, 0, 0}, 6, 0},  {2, 1, 0, {0, 0, 0}, 0, 2},
        {3, 1, 0, {0, 0, 0}, 4, 0},  {1, 3, 0, {0, 0, 0}, 18, 0}, {0, 2, 0, {0, 0, 0}, 4, 0},
        {0, 0, 0, {0, 0, 0}, 0, 0},  {0, 1, 0, {300, 0, 0}, 0, 0},
    };
    for (SCase const& k : aCases)
    {
        SStateWorld w;
        w.m_Cpnt.m_u8HitPoints = 1;
        w.m_Cpnt.m_u8BonusKind = k.m_u8Kind;
        w.m_Cpnt.m_fHeight = 1.5f;
        w.m_Host.m_auSkills[6] = k.m_uSkill;
        w.SpawnInMove(k.m_vAt);
        w.m_Enemy.m_vPosition = k.m_vAt;  // out of every sector the enemy stays where it was put
        w.m_Enemy.m_u8KilledBy = k.m_u8KilledBy;
        // Entered from Move, the enemy crashes at once. The bonuses come before that choice, so
        // they are the same as for an ejected one.
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateDead);
        EXPECT_EQ(w.m_Bonuses.m_Two.m_Spawned.size(), k.m_uTwo) << +k.m_u8Kind << " x" << +k.m_u8KilledBy;
        EXPECT_EQ(w.m_Bonuses.m_Three.m_Spawned.size(), k.m_uThree) << +k.m_u8Kind << " x" << +k.m_u8KilledBy;
        // None of the rows has the skill, so the extra bonus of type 7 must not appear.
        EXPECT_EQ(w.m_Bonuses.m_Seven.m_Spawned.size(), 0u);
        for (size_t i = 0; i < w.m_Bonuses.m_Two.m_Spawned.size(); ++i)
        {
            CVector3 const v = w.m_Bonuses.m_Two.m_Spawned[i];
            EXPECT_NEAR(v.y, k.m_vAt.y + 1.5f, 1e-4f) << "raised by the height";
            CVector3 const t = w.m_Bonuses.m_Two.Throw(i);
            // The upward speed is fixed at 3, while x and z are random draws in [-1, 1] times 1.5.
            EXPECT_NEAR(t.y, 3.0f, 1e-4f);
            EXPECT_LE(std::fabs(t.x), 1.5f + 1e-4f);
            EXPECT_LE(std::fabs(t.z), 1.5f + 1e-4f);
        }
    }
}

TEST(CKHkR5EnemyDead, TheSkillsExtraBonusComesWithADrawBelowATenth)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    int iExtras = 0;
    for (unsigned uSeed = 1; uSeed <= 60; ++uSeed)
    {
        SStateWorld w;
        w.m_Cpnt.m_u8BonusKind = 0;
        w.m_Cpnt.m_fHeight = 1.5f;
        // The skill must be there, otherwise the enemy's code would make no draw for the extra at
        // all.
        w.m_Host.m_auSkills[6] = 1;
        w.SpawnInMove();
        w.m_Enemy.m_u8KilledBy = 1;
        w.m_Bonuses.m_Two.m_Store.clear();  // no bonus code between the draws
        std::srand(uSeed);
        for (int i = 0; i < 4; ++i)
        {
            (void)std::rand();  // the two bonuses' throws
        }
        // Kind 0 with multiplier 1 gives two bonuses of two draws each, so the fifth number
        // decides on the extra.
        bool const bExtra = float(std::rand() % 1000) * 0.001f < 0.1f;
        std::srand(uSeed);
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateDead);
        EXPECT_EQ(w.m_Bonuses.m_Seven.m_Spawned.size(), bExtra ? 1u : 0u) << uSeed;
        iExtras += bExtra;
    }
    EXPECT_GT(iExtras, 0) << "some seed gives the extra";
    // About 6 of 60 are to be expected. The bounds are wide, as the exact result of each seed is
    // already checked above.
    EXPECT_LT(iExtras, 20);
}

TEST(CKHkR5EnemyDead, TheWayOutByTheStateLeftAndTheDeathProjectileFromHitOnly)
{
    struct SCase
    {
        char const* m_szName;
        uint8_t m_u8Former;
        uint32_t m_u32Flags;
        bool m_bEject;
        bool m_bShot;
    };
    // The same flag can lead to different ends: what counts is the state left, and what that
    // state's leave has done to the flags before Dead reads them.
    SCase const aCases[] = {
        {"from Hit", E::eStateHit, 0, true, true},
        {"from Hit, a fatal blow", E::eStateHit, E::eFlagFatal, false, false},
        // Leaving ThrownToHero clears the thrown bit before Dead looks at it.
        {"from ThrownToHero, thrown", E::eStateThrownToHero, E::eFlagThrown, false, false},
        {"from TakenByHero, thrown", E::eStateTakenByHero, E::eFlagThrown, true, false},
        {"from TakenByHero", E::eStateTakenByHero, 0, false, false},
        {"from Thrown, pushed from behind", E::eStateThrown, E::eFlagPushedFromBehind, true, false},
        {"from Thrown", E::eStateThrown, 0, false, false},
        {"from Move", E::eStateMove, 0, false, false},
        {"from Stoned", E::eStateStoned, 0, false, false},
    };
    for (SCase const& k : aCases)
    {
        kgl::CGraphicWorld graphic;
        SStateWorld w;
        kr5enemy::CShotType death;
        w.m_Enemy.m_pDeathProjectile = &death;
        w.m_Cpnt.m_fEjectSpeed = 4.0f;
        w.SpawnInMove({1, 0, 1});
        w.m_Enemy.m_v3HitDir = CVector3(1, 0, 0);
        // Written directly, so the former state's enter and its side effects are skipped.
        // ForceState still runs its leave.
        w.m_Enemy.m_u8State = k.m_u8Former;  // as if the state left were running
        w.m_Enemy.m_u32Flags |= k.m_u32Flags;
        w.Effects();
        w.m_Enemy.ForceState(&w.m_Clock, E::eStateDead);
        EXPECT_EQ(death.m_Shots.size(), k.m_bShot ? 1u : 0u) << k.m_szName;
        if (k.m_bShot)
        {
            // The projectile is fired with speed 0 along the blow's direction and with the enemy
            // as its owner.
            EXPECT_EQ(death.m_Shots[0].m_fSpeed, 0.0f);
            EXPECT_EQ(death.m_Shots[0].m_pOwner, &w.m_Enemy);
            EXPECT_EQ(kr5enemy::Vec(death.m_Shots[0].m_vDirection), "(1.0000 0.0000 0.0000)");
        }
        EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagKilled) << k.m_szName;
        std::vector<std::string> const effects = w.Effects();
        if (k.m_bEject)
        {
            EXPECT_EQ(w.m_Enemy.GetState(), E::eStateDead) << k.m_szName;
            EXPECT_EQ(w.m_Enemy.m_u8NextAnim, 6) << k.m_szName;
            // An eject speed of 4 along (1, 0, 0), and 4 upward.
            EXPECT_EQ(kr5enemy::Vec(w.m_Enemy.m_vMotion), "(4.0000 4.0000 0.0000)") << k.m_szName;
            EXPECT_TRUE(Has(effects, "e8")) << k.m_szName;
            EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagFinished, 0u) << k.m_szName;
        }
        else
        {
            // The crash ends within ForceState, so no frame is needed to see the finished flag and
            // 255.
            EXPECT_EQ(w.m_Enemy.GetState(), 255) << k.m_szName << ": crashed, no state";
            EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagFinished) << k.m_szName;
        }
        // The projectile type is destroyed before the state world at the end of the turn, so the
        // enemy must not keep pointing at it.
        w.m_Enemy.m_pDeathProjectile = nullptr;
    }
}

TEST(CKHkR5EnemyDead, TheFallIntoThePitEndsWithThePitCountingTheEnemy)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    kr5enemy::CLoggedPit pit;
    CSGLeaf hole;
    hole.LocalMatrix().pos = LwV3d{2.0f, -3.0f, 0.0f};
    hole.WorldMatrix().pos = LwV3d{2.0f, -3.0f, 0.0f};
    pit.m_apRefs[1] = &hole;
    // More than the one enemy thrown here, so the pit is not filled by it.
    pit.m_uEnemiesNeeded = 5;
    w.SpawnInMove({0, 0, 0});
    w.m_Enemy.ExtForcedTakenEnemy();
    w.m_Enemy.ExtThrownEnemy(&pit);
    w.m_Enemy.ForceState(&w.m_Clock, E::eStateThrown);
    // The flag and the upward speed of 25 are set by hand in place of a flight that would have
    // reached the pit.
    w.m_Enemy.m_u32Flags |= E::eFlagPit;
    w.m_Enemy.m_vMotion = CVector3(0, 25, 0);
    // Being killed is what makes the next update of Thrown return Dead. With the pit flag set,
    // Dead then falls instead of crashing.
    w.m_Enemy.SetKilled(true);
    w.Frame();
    ASSERT_EQ(w.m_Enemy.GetState(), E::eStateDead);
    EXPECT_TRUE(pit.m_Reached.empty()) << "a pit is not told the enemy arrived";
    int const iFrames = w.FramesIn(E::eStateDead, 100);
    EXPECT_GT(iFrames, 3);
    EXPECT_EQ(w.m_Enemy.GetState(), 255);
    EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagFinished);
    // Counted once, by the update of Dead on the frame the fall ends.
    EXPECT_EQ(pit.m_uEnemiesIn, 1u);
    EXPECT_NEAR(w.m_Enemy.m_vPosition.x, 2.0f, 1e-4f) << "drawn over the pit at 25 a second";
    // The fall goes on until the enemy is below the hole, which lies at -3.
    EXPECT_LT(w.m_Enemy.m_vPosition.y, -3.0f);
    pit.m_apRefs[1] = nullptr;
}

TEST(CKHkR5EnemyHit, AnimationsTheTypeCannotPlayAreSkippedAndNoStateWaitsOnThem)
{
    kgl::CGraphicWorld graphic;
    struct SCase
    {
        char const* m_szName;
        bool m_bBlocked;
        float m_fRecovery;
        // How long Hit should last with frames of 0.1 s: a recovery of 0.3 s takes three, and the
        // other rows end at the first chance.
        int m_iFrames;  // in Hit
    };
    SCase const aCases[] = {{"hit, no recovery", false, 0.0f, 1}, {"hit, a recovery of 0.3 s", false, 0.3f, 3},
                            {"blocked", true, 0.0f, 1}, {"blocked, the shield broken", true, 0.0f, 1}};
    for (SCase const& k : aCases)
    {
        SStateWorld w;
        // An empty dictionary makes CanPlayAnim false throughout, so AnimDone holds at once for
        // whatever a state waits on.
        w.m_Dictionary.m_u32Count = 0;  // a type without any animation
        w.m_Cpnt.m_u8HitPoints = 10;
        // The breaking row is recognised by the last letter of its name, so a renamed or added row
        // must keep to this: no other name may end in "n".
        bool const bBreak = k.m_szName[std::strlen(k.m_szName) - 1] == 'n';
        // Kind 1 can be broken by a blocked blow, while kind 3 blocks and stays.
        w.m_Cpnt.m_u8ShieldKind = k.m_bBlocked ? (bBreak ? 1 : 3) : 0;
        w.m_Cpnt.m_fHitRecovery = k.m_fRecovery;
        w.SpawnInMove();
        SR5EnemyHitProperties h = Hit();
        h.m_u8BreaksShields = bBreak;
        w.Blow(h);
        w.Frame();
        ASSERT_EQ(w.m_Enemy.GetState(), E::eStateHit) << k.m_szName;
        EXPECT_NEAR(w.FramesIn(E::eStateHit, 20), k.m_iFrames, 1) << k.m_szName;
        EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove) << k.m_szName;
    }
    // Stoned without its stone animation: the stone time still runs out.
    SStateWorld w;
    w.m_Dictionary.m_u32Count = 0;
    w.m_Cpnt.m_fStonedTime = 0.5f;
    w.SpawnInMove();
    w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);
    // One frame to ask for the stone, then five of 0.1 s for the 0.5 s of stone time.
    EXPECT_NEAR(w.FramesIn(E::eStateStoned, 20), 6, 1);
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove);
}

TEST(CKHkR5EnemyTaken, ACatchTheTypeCannotShowEndsInTheStoneAtOnce)
{
    kr5enemy::SStateGround ground;
    ASSERT_TRUE(ground.m_bImported);
    SStateWorld w;
    w.m_Dictionary.m_u32Count = 0;
    w.m_Cpnt.m_u8HitPoints = 5;
    w.m_Cpnt.m_fHeight = 1.8f;
    w.m_Cpnt.m_fThrowFlightSpeed = 8.0f;
    w.m_Cpnt.m_fStonedTime = 0.5f;
    kr5enemy::CStateLeader hero;
    hero.Place({0, 0, 3});
    w.SpawnInMove();
    w.m_Enemy.ExtForcedTakenEnemy();
    w.m_Enemy.m_vPosition = {0, 1, 0};
    w.m_Enemy.ExtThrownEnemy(&hero);
    // More than 0 means the state ended within the frames allowed, so the enemy did pass through
    // both states in turn.
    EXPECT_GT(w.FramesIn(E::eStateTakenByHero, 2), 0);
    EXPECT_GT(w.FramesIn(E::eStateThrownToHero, 40), 0);
    // AnimDone(15) holds on the very frame of the catch, so Stoned follows without a wait for an
    // animation.
    EXPECT_EQ(w.m_Enemy.GetState(), E::eStateStoned) << "the flight, then the catch, then the stone";
}

// A type's recovery or stone time read as not a number ends the state as a
// spent time does, rather than holding the enemy in it for good.
TEST(CKHkR5EnemyHit, TimesThatAreNotNumbersEndTheRecoveryAndTheStone)
{
    kgl::CGraphicWorld graphic;
    float const fNaN = std::nanf("");
    for (uint8_t u8State : {uint8_t(E::eStateHit), uint8_t(E::eStateStoned)})
    {
        SStateWorld w;
        w.m_Cpnt.m_u8HitPoints = 10;
        // Only the time of the state under test is NaN, so the other one cannot be the cause if
        // the enemy gets stuck.
        w.m_Cpnt.m_fHitRecovery = u8State == E::eStateHit ? fNaN : 0.3f;
        w.m_Cpnt.m_fStonedTime = u8State == E::eStateStoned ? fNaN : 0.5f;
        w.SpawnInMove();
        if (u8State == E::eStateHit)
        {
            w.Blow(Hit());
            w.Frame();
        }
        else
        {
            w.m_Enemy.ForceState(&w.m_Clock, E::eStateStoned);
        }
        ASSERT_EQ(w.m_Enemy.GetState(), u8State);
        // Comparisons with NaN are false, so the states test !(time > 0) and leave. Written as
        // time <= 0 the test would hold the enemy for all 60 frames.
        w.FramesIn(u8State, 60);
        EXPECT_EQ(w.m_Enemy.GetState(), E::eStateMove) << +u8State;
    }
}
