// The four state tables this game's hero hands the base's engines, in
// table order. The base sorts its copies by priority.
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"

namespace
{
using H = IKHkHero;
using R = CKHkR5Hero;
}  // namespace

// Hands out a function-local static table, built once on the first call and shared by every hero,
// so the returned pointer stays valid for the rest of the program. Row position and priority are
// independent: GoToStaticPos sits in the fourth row with 38, ahead of Wait with 30. The two death
// states hold the highest numbers, 40 and 45.
SHeroIAStateProperties const* CKHkR5Hero::IAStateTable()
{
    // The array takes its size from the count constant. One row too many fails to compile, but one
    // too few leaves a zeroed row with null method pointers and no error, so the eleven rows and
    // the constant must change together. Methods of this class pass through KHeroState and
    // KHeroEvaluate because a pointer to a derived member does not convert by itself to a base
    // member pointer.
    static SHeroIAStateProperties const s_a[c_u8IAStateCount] = {
        {&H::IAStateNone, &H::EvaluateIAStateNone, 0},
        {&H::IAStateLeader, &H::EvaluateIAStateLeader, 10},
        {&H::IAStateTracker, &H::EvaluateIAStateTracker, 20},
        {&H::IAStateGoToStaticPos, &H::EvaluateIAStateGoToStaticPos, 38},
        {&H::IAStateWait, &H::EvaluateIAStateWait, 30},
        {KHeroState(&R::IAStateTrackerFight), KHeroEvaluate(&R::EvaluateIAStateTrackerFight), 35},
        {KHeroState(&R::IAStateGroundDeath), KHeroEvaluate(&R::EvaluateIAStateGroundDeath), 40},
        {KHeroState(&R::IAStateFallDeath), KHeroEvaluate(&R::EvaluateIAStateFallDeath), 45},
        {KHeroState(&R::IAStateTrackerShow), KHeroEvaluate(&R::EvaluateIAStateTrackerShow), 22},
        {KHeroState(&R::IAStateLeaderFirstPersonCamera), KHeroEvaluate(&R::EvaluateIAStateLeaderFirstPersonCamera), 15},
        {KHeroState(&R::IAStateDoNothing), KHeroEvaluate(&R::EvaluateIAStateDoNothing), 32},
    };
    // Only the address of the first row goes out, so a reader has to take the length from the
    // matching count constant.
    return s_a;
}

// Only the None row comes from the base here. No two rows share a priority, so sorting never has
// to settle a tie; a new row should keep that. Bite, with 5, ranks below Punch although it is
// listed after Catch.
SHeroFightStateProperties const* CKHkR5Hero::FightStateTable()
{
    static SHeroFightStateProperties const s_a[c_u8FightStateCount] = {
        {&H::FightStateNone, &H::EvaluateFightStateNone, 0},
        {KHeroState(&R::FightStatePunch), KHeroEvaluate(&R::EvaluateFightStatePunch), 10},
        {KHeroState(&R::FightStatePotionPunch), KHeroEvaluate(&R::EvaluateFightStatePotionPunch), 12},
        {KHeroState(&R::FightStateSmash), KHeroEvaluate(&R::EvaluateFightStateSmash), 15},
        {KHeroState(&R::FightStateFrontShoot), KHeroEvaluate(&R::EvaluateFightStateFrontShoot), 20},
        {KHeroState(&R::FightStateDiveShoot), KHeroEvaluate(&R::EvaluateFightStateDiveShoot), 22},
        {KHeroState(&R::FightStateCatch), KHeroEvaluate(&R::EvaluateFightStateCatch), 25},
        {KHeroState(&R::FightStateBite), KHeroEvaluate(&R::EvaluateFightStateBite), 5},
        {KHeroState(&R::FightStatePowerHammer), KHeroEvaluate(&R::EvaluateFightStatePowerHammer), 30},
        {KHeroState(&R::FightStateComboTwister), KHeroEvaluate(&R::EvaluateFightStateComboTwister), 40},
        {KHeroState(&R::FightStateComboMonolithRain), KHeroEvaluate(&R::EvaluateFightStateComboMonolithRain), 39},
        {KHeroState(&R::FightStateComboLightning), KHeroEvaluate(&R::EvaluateFightStateComboLightning), 38},
    };
    return s_a;
}

// A row may mix owners: Impulse runs the base's state method but is chosen by this class's own
// evaluation. Bounce has 20 and Curve 25, though Curve is listed first.
SHeroDynamicStateProperties const* CKHkR5Hero::DynamicStateTable()
{
    static SHeroDynamicStateProperties const s_a[c_u8DynamicStateCount] = {
        {&H::DynamicStateGround, &H::EvaluateDynamicStateGround, 0},
        {&H::DynamicStateImpulse, KHeroEvaluate(&R::EvaluateDynamicStateImpulse), 10},
        {&H::DynamicStateSlopeSlide, &H::EvaluateDynamicStateSlopeSlide, 15},
        {&H::DynamicStateCurve, &H::EvaluateDynamicStateCurve, 25},
        {&H::DynamicStateBounce, &H::EvaluateDynamicStateBounce, 20},
        {&H::DynamicStateSwim, &H::EvaluateDynamicStateSwim, 30},
        {KHeroState(&R::DynamicStateComboMonolithRain), KHeroEvaluate(&R::EvaluateDynamicStateComboMonolithRain), 35},
        {KHeroState(&R::DynamicStateStraightFly), KHeroEvaluate(&R::EvaluateDynamicStateStraightFly), 40},
    };
    return s_a;
}

// These rows carry two numbers instead of one. By the last number the fight animations rank in the
// same order as in FightStateTable, from Bite (28) and Punch (30) up to ComboTwister (50), so a
// change of rank in one table calls for the same change in the other.
SHeroAnimStateProperties const* CKHkR5Hero::AnimStateTable()
{
    // AnimStateImpact fills two of the 21 rows. The second is entered through
    // EvaluateAnimStateGroundDeath and has its own pair of numbers, 61 and 60, where the plain
    // impact has 26 and 80.
    static SHeroAnimStateProperties const s_a[c_u8AnimStateCount] = {
        {&H::AnimStateStatic, &H::EvaluateAnimStateStatic, 0, 0},
        {&H::AnimStateAlternativeStatic, &H::EvaluateAnimStateAlternativeStatic, 1, 5},
        {&H::AnimStateStaticTurn, &H::EvaluateAnimStateStaticTurn, 6, 10},
        {&H::AnimStateSpeedMode, &H::EvaluateAnimStateSpeedMode, 7, 15},
        {&H::AnimStateJump, &H::EvaluateAnimStateJump, 16, 20},
        {&H::AnimStateSkid, &H::EvaluateAnimStateSkid, 28, 25},
        {&H::AnimStateImpact, &H::EvaluateAnimStateImpact, 26, 80},
        {&H::AnimStateSwim, &H::EvaluateAnimStateSwim, 29, 22},
        {KHeroState(&R::AnimStatePunch), KHeroEvaluate(&R::EvaluateAnimStatePunch), 31, 30},
        {KHeroState(&R::AnimStatePotionPunch), KHeroEvaluate(&R::EvaluateAnimStatePotionPunch), 41, 31},
        {KHeroState(&R::AnimStateCatch), KHeroEvaluate(&R::EvaluateAnimStateCatch), 42, 40},
        {KHeroState(&R::AnimStateFrontShoot), KHeroEvaluate(&R::EvaluateAnimStateFrontShoot), 47, 35},
        {KHeroState(&R::AnimStateDiveShoot), KHeroEvaluate(&R::EvaluateAnimStateDiveShoot), 48, 37},
        {KHeroState(&R::AnimStateSmash), KHeroEvaluate(&R::EvaluateAnimStateSmash), 50, 32},
        {KHeroState(&R::AnimStateBite), KHeroEvaluate(&R::EvaluateAnimStateBite), 57, 28},
        {KHeroState(&R::AnimStatePowerHammer), KHeroEvaluate(&R::EvaluateAnimStatePowerHammer), 52, 45},
        {KHeroState(&R::AnimStateComboTwister), KHeroEvaluate(&R::EvaluateAnimStateComboTwister), 58, 50},
        {KHeroState(&R::AnimStateComboMonolithRain), KHeroEvaluate(&R::EvaluateAnimStateComboMonolithRain), 59, 49},
        {KHeroState(&R::AnimStateComboLightning), KHeroEvaluate(&R::EvaluateAnimStateComboLightning), 60, 48},
        {&H::AnimStateImpact, KHeroEvaluate(&R::EvaluateAnimStateGroundDeath), 61, 60},
        {KHeroState(&R::AnimStateShow), KHeroEvaluate(&R::EvaluateAnimStateShow), 64, 7},
    };
    return s_a;
}
