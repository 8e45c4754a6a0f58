// The numbers the boss's record and dictionaries are read by: its animations,
// sounds, timings and trigger starters. The boss takes them in as its own
// names (CKHkR5Boss::eAnimWalk and so on).
#pragma once

#include <cstdint>

// Gives names to the positions in the boss's four lookup lists, so that state code can write
// eAnimWalk or eTimingPunchImpact instead of a bare index. No enumerator has an explicit value:
// its number is its place in its enum, counted from 0, and must agree with the order of the data
// it indexes. Inserting, removing or moving a name therefore shifts those after it. Each enum
// closes with a Count, which equals the number of real entries before it.
struct SR5BossNames
{
    // The boss's animation dictionary.
    enum EAnim : uint32_t
    {
        eAnimIdle,
        eAnimWalk,
        eAnimStartWalk,
        eAnimStopWalk,
        eAnimTurnRight,  // quarter turn of +90°
        eAnimTurnLeft,   // quarter turn of −90°
        eAnimHalfTurn,
        eAnimPunchStrike,
        eAnimPunchRecover,
        eAnimDoublePunch,
        eAnimDoublePunchLeft,
        eAnimDoublePunchRight,
        eAnimChargeWindUp,
        eAnimChargeRun,
        eAnimJumpTakeOff,
        eAnimJumpLanding,
        // The fireball state adds 1 to the centre clip's number for the left clip and 2 for the
        // right one, here 16, 17 and 18. Centre, left and right must stay side by side in that
        // order, here and in the firing set that follows.
        eAnimFireBallCharge,
        eAnimFireBallChargeLeft,
        eAnimFireBallChargeRight,
        eAnimFireBallFire,
        eAnimFireBallFireLeft,
        eAnimFireBallFireRight,
        eAnimChain,
        eAnimChainLeft,
        eAnimChainRight,
        // The chain state picks set A or B by its centre clip and reaches the sides with + 1 and +
        // 2, as it does from eAnimChain, so the three sets need the same inner order.
        eAnimChainFireA,
        eAnimChainFireALeft,
        eAnimChainFireARight,
        eAnimChainFireB,
        eAnimChainFireBLeft,
        eAnimChainFireBRight,
        eAnimHurt,
        eAnimHurtByTrap,
        eAnimHitWall,
        eAnimFallInHole,
        eAnimLying,
        eAnimLyingWithRider,
        eAnimGetUp,
        eAnimGetUpAfterWall,
        eAnimGetUpHalfTurn,
        eAnimClimbOut,
        eAnimRiderShakeLeft,
        eAnimRiderShakeRight,
        eAnimWeakPointStruck,
        eAnimThrowRider,
        eAnimDying,
        eAnimDead,
        eAnimFury,
        eAnimCount,
    };
    // The boss's sound dictionary.
    enum ESound : uint32_t
    {
        eSoundFootstep,  // also the first death sound
        eSoundPunch,
        eSoundPunchImpact,
        eSoundDoublePunchA,
        eSoundDoublePunchB,
        eSoundDoublePunchImpact,
        eSoundChargeStart,
        eSoundChargeRun,
        eSoundFireBallCharge,
        eSoundFireBallStart,
        eSoundFireBallShot,
        eSoundChainSweep,
        eSoundChainShot,
        eSoundHurtA,  // also a wall
        eSoundHurtB,
        eSoundClimbOut,
        eSoundFallImpact,  // also the death
        eSoundGetUp,
        eSoundLyingLoop,
        eSoundRiderMounted,
        eSoundLyingWithRider,
        eSoundBreathing,
        eSoundRiderShakeA,
        eSoundRiderShakeB,
        eSoundFury,
        eSoundWeakPointStruck,
        eSoundDying,
        eSoundJumpTakeOff,
        eSoundJumpOffGround,
        eSoundJumpLanding,
        eSoundShockWave,
        eSoundWeakPointOpen,  // a loop
        eSoundCount,
    };
    // The record's 18 timings.
    enum ETiming : uint32_t
    {
        eTimingPunchImpact,
        // The double punch measures its four timings on one timer that starts at its entry, so
        // they have to ascend: wind-up, second sound, impact, end.
        eTimingDoublePunchWindUp,
        eTimingDoublePunchSecondSound,
        eTimingDoublePunchImpact,
        eTimingDoublePunchEnd,
        eTimingJumpSound,
        eTimingJumpLandingEffect,
        eTimingChargeEffect,
        eTimingFallEffectAfterTrap,
        eTimingDeathFirstVibration,
        eTimingChargeSound,
        eTimingFallEffect,
        eTimingLyingWithRiderSound,
        eTimingDeathSecondVibration,
        eTimingRiderShakeSoundA,
        eTimingRiderShakeSoundB,
        eTimingHurtSlideStart,
        eTimingHurtSlideEnd,
        eTimingCount,
    };
    // The record's 8 trigger starters.
    enum EStarter : uint32_t
    {
        eStarterWeakPointStruck,
        eStarterDeath,
        eStarterRiderThrownOff,
        eStarterJumpTakeOff,
        eStarterJumpLanding,
        eStarterBossDown,
        eStarterRiderHoldsOn,
        eStarterGetUpAlone,
        eStarterCount,
    };
};
