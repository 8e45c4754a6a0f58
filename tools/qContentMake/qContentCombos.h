// The sample Monolith rain and Lightning of level 0: names and values shared
// by the combos' builder and the tests that read what it wrote, and the
// level's objects that the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentAnimations
{
class CLevelAnimations;
}

namespace qContentCombos
{
// The monolith, a tall slab converted into KModels, and the name its nodes'
// geometries give it in the level.
inline char const* const c_szMonolithModel = "Objets/Combos/Monolith01.fbx";
inline char const* const c_szMonolithGeometryName = "X:\\Work\\datazorb\\Objets\\Combos\\Monolith01.KIF";

// The rain: 3 s, three levels a monolith every 0.6, 0.4 and 0.25 s, aimed
// within 5 m of Grummet, falling at 12 m a second; Corlan rises 2 m.
inline constexpr float c_fRainDuration = 3.0f;
inline constexpr float c_afThrowIntervals[3] = {0.6f, 0.4f, 0.25f};
inline constexpr float c_fMonolithSpeed = 12.0f;
inline constexpr float c_fRiseHeight = 2.0f;
inline constexpr uint8_t c_u8Monoliths = 6;  // monoliths in the air at once at most
// The Lightning: 3 s of ball after the charge, three levels, the ball 1.5
// wide at level 1.
inline constexpr float c_fLightningDuration = 3.0f;
inline constexpr uint32_t c_u32LightningLevels = 3;
inline constexpr float c_fBallScaleLow = 1.5f;
// The heroes' clips of the two combos: Grummet's throw (59) and charge (60).
inline constexpr uint16_t c_u16ThrowAnimation = 59;
inline constexpr uint16_t c_u16ChargeAnimation = 60;
inline constexpr float c_fThrowSeconds = 0.6f;
inline constexpr float c_fChargeSeconds = 1.0f;

// The effects of our own, by name: the rain's impact dust, the Lightning's
// three spiral sparks, its strike flash and its ball's glow.
inline constexpr unsigned c_uEmitters = 6;
inline char const* const c_aszEmitters[c_uEmitters] = {
    "Fx\\Combos\\MonolithImpact", "Fx\\Combos\\LightningSpiral1", "Fx\\Combos\\LightningSpiral2",
    "Fx\\Combos\\LightningSpiral3", "Fx\\Combos\\LightningHit",    "Fx\\Combos\\LightningBall",
};

// Level 0's two combos: the Monolith rain's data with its monolith type and
// nodes (hidden until fired) and its impact emitter, the Lightning's data
// with its emitters and its ball's volume, all under the common sector's
// root; the heroes' dictionary of the combos' clips. The objects live as
// long as this, so the level writer can write them.
class CLevelCombos
{
public:
    // a_pCommonRoot: the common sector's root, which the nodes hang under;
    // a_pNextNode: the sibling after the last of them; the clips go to a_rAnimations.
    CLevelCombos(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                 qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelCombos();
    CLevelCombos(CLevelCombos const&) = delete;
    CLevelCombos& operator=(CLevelCombos const&) = delete;

    IKSerializable* FirstNode() const;      // the first monolith's node
    IKSerializable* MonolithRain() const;   // the Monolith rain's data, which the hero group names
    IKSerializable* Lightning() const;      // the Lightning's data, which the hero group names
    IKSerializable* MonolithType() const;   // the projectile type, for the projectile service's list
    IKSerializable* HeroAnimations() const; // the heroes' dictionary: the combos' clips, no other
    // Adds the nodes, geometries, emitters and the ball's volume to the
    // level's classes, and the two data and the projectile type.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentCombos
