// Level 0's catapult: Corlan rides it while Grummet strikes its palette to
// wind the winch, then it throws him along its flight path. Names, places
// and values shared by the builder and the tests that read what it wrote,
// and the level's objects the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGeometry.h"

class IKSerializable;

namespace qContentAnimations
{
class CLevelAnimations;
}

namespace qContentCatapult
{
// Its box models, converted into KModels, and the names its nodes' geometries
// give them: the frame with its bucket arm, the winch drum, the palette.
inline char const* const c_szFrameModel = "Decor/Level0/Level0_Catapult.fbx";
inline char const* const c_szWinchModel = "Decor/Level0/Level0_Winch.fbx";
inline char const* const c_szPaletteModel = "Decor/Level0/Level0_Palette.fbx";
inline char const* const c_szFrameGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Catapult.KIF";
inline char const* const c_szWinchGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Winch.KIF";
inline char const* const c_szPaletteGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Palette.KIF";

// Where it stands: on the floor near its edge, beside and behind the level
// camera, out of its view. Its parts, relative to it: the seat the rider
// sits on, the entrance the rider walks into, the palette the hitter strikes.
inline constexpr float c_afPos[3] = {6.0f, 0.0f, 9.0f};
inline constexpr float c_afSeat[3] = {0.0f, 1.0f, 0.0f};
inline constexpr float c_afWinch[3] = {-0.7f, 0.5f, 0.0f};
inline constexpr float c_afPalette[3] = {1.1f, 0.3f, 0.0f};
inline constexpr float c_afEntrance[3] = {0.0f, 0.5f, -1.2f};
inline constexpr float c_fEntranceRadius = 0.8f;
inline constexpr float c_fPaletteRadius = 0.8f;

// The flights, in the world: the full one over the floor, and the short one
// when the winding is cut off. Each from the seat through a top to its landing.
inline constexpr float c_aafFlight[3][3] = {{6.0f, 1.0f, 9.0f}, {2.0f, 4.0f, 9.0f}, {-2.0f, 0.0f, 9.0f}};
inline constexpr float c_aafShortFlight[3][3] = {{6.0f, 1.0f, 9.0f}, {5.0f, 1.6f, 9.0f}, {4.0f, 0.0f, 9.0f}};

// Who rides and how many winch turns throw him; the strike's winch speed
// (one strike winds well over two turns), the flight's speeds.
inline constexpr uint32_t c_u32Rider = 0;  // Corlan; Grummet, the next hero able to, strikes
inline constexpr uint32_t c_u32Turns = 2;
inline constexpr float c_fHitImpulse = 10.0f;
inline constexpr float c_fMinSpeed = 3.0f;
inline constexpr float c_fMaxSpeed = 9.0f;

// The clips, in the order of their dictionaries: the catapult's six (rest,
// reception, preparation, winding, throw, after the throw), which its winch
// plays too, and the rider's three (seated, waiting, flying).
std::vector<kgl::STestClip> const& CatapultClips();
std::vector<kgl::STestClip> const& RiderClips();

// The catapult, its frame node (an animated node) with the winch, the
// palette, its two volumes and its seat, its paths and dictionaries. The
// objects live as long as this, so the level writer can write them.
class CLevelCatapult
{
public:
    // a_pCommonRoot: the common sector's root its node hangs under;
    // a_pNextNode: the sibling after it there; its clips go to a_rAnimations.
    CLevelCatapult(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                   qContentAnimations::CLevelAnimations& a_rAnimations);
    ~CLevelCatapult();
    CLevelCatapult(CLevelCatapult const&) = delete;
    CLevelCatapult& operator=(CLevelCatapult const&) = delete;

    IKSerializable* FirstNode() const;  // the frame node
    IKSerializable* Hook() const;       // the catapult, a hook of the mechanism group
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentCatapult
