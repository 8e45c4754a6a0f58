// The ground tuning of the hero tests sized for the game's heroes, which the
// leader-switch traces start from. Tests only.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"

namespace kr5hero
{
// The ground tuning of the hero tests, with as many speed modes, jumps and
// volume radii as the hero's group gives the hero (its group and index set
// first): still, walk and run on the ground, then the fastest run, which only
// the game's dynamics step allows (under the potion, for the bite); the other
// modes locked out of reach. The fastest run has a speed of its own: a hero
// allowed it runs at it, so an entry out of reach would have him speed up
// for as long as the stick is held.
inline void SetR5GroundTuning(CKHkR5Hero& a_rHero)
{
    khero::SetGroundHeroTuning(a_rHero);
    IKGrpHero const* pGroup = a_rHero.m_pHeroGroup;
    uint8_t const u8Hero = a_rHero.m_u8HeroIndex;
    uint8_t const u8Modes = pGroup ? pGroup->GetChildNumberOfSpeedModes(u8Hero) : 0;
    uint8_t const u8Jumps = pGroup ? pGroup->GetChildNumberOfJumps(u8Hero) : 0;
    uint8_t const u8Volumes = pGroup ? pGroup->GetChildNumberOfBoundings(u8Hero) : 0;
    delete[] a_rHero.m_pSpeedModes;
    delete[] a_rHero.m_pJumps;
    delete[] a_rHero.m_pfBoundingRadii;
    a_rHero.m_pSpeedModes = u8Modes ? new SHeroSpeedMode[u8Modes]() : nullptr;
    a_rHero.m_pJumps = u8Jumps ? new SHeroJump[u8Jumps]() : nullptr;
    a_rHero.m_pfBoundingRadii = u8Volumes ? new float[u8Volumes]() : nullptr;
    float const afEntry[4] = {0.0f, 1.0f, 4.0f, 7.0f};
    for (uint8_t k = 0; k < u8Modes; ++k)
    {
        SHeroSpeedMode& mode = a_rHero.m_pSpeedModes[k];
        mode.m_afEntrySpeeds[0] = mode.m_afEntrySpeeds[1] = mode.m_afEntrySpeeds[2] = k < 4 ? afEntry[k] : 1000.0f;
        mode.m_au16TurnRates[0] = 180;
        mode.m_au16TurnRates[1] = 90;
        mode.m_u8InitiallyEnabled = k < 3 ? 1 : 0;
    }
    for (uint8_t k = 0; k < u8Jumps; ++k)
    {
        a_rHero.m_pJumps[k].m_fInitialVerticalSpeed = 6.0f;
        a_rHero.m_pJumps[k].m_u8InitiallyEnabled = 1;
    }
    for (uint8_t k = 0; k < u8Volumes; ++k)
    {
        a_rHero.m_pfBoundingRadii[k] = 0.5f;
    }
}

}  // namespace kr5hero
