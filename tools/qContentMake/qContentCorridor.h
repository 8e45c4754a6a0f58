// The sample corridor formation of level 0: names and numbers shared by its
// builder and the tests that read what it wrote, and the level's corridor
// objects that the world's level writer takes in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentCorridor
{
// The box models of the formation, converted into KModels: a row of soldiers
// under its stretch of roof, the shield wall at either end, the figure on the
// roof, an end's spears, and the thrown soldier and helmet.
inline char const* const c_szRowModel = "Personnages/Ennemis/Corridor/Enn_CorridorRow01.fbx";
inline char const* const c_szEndModel = "Personnages/Ennemis/Corridor/Enn_CorridorEnd01.fbx";
inline char const* const c_szTopModel = "Personnages/Ennemis/Corridor/Enn_CorridorTop01.fbx";
inline char const* const c_szSpearModel = "Personnages/Ennemis/Corridor/Enn_CorridorSpears01.fbx";
inline char const* const c_szThrownModel = "Personnages/Ennemis/Corridor/Enn_CorridorThrown01.fbx";
inline char const* const c_szHelmetModel = "Personnages/Ennemis/Corridor/Enn_CorridorHelmet01.fbx";

// Four rows of five soldiers in sector 1, the column along the world's x
// axis from its front row at the base position.
inline constexpr unsigned c_uRows = 4;
inline constexpr unsigned c_uSoldiers = 5;
inline constexpr int32_t c_i32Sector = 1;
inline constexpr float c_afBase[3] = {-5.0f, 0.0f, -6.0f};
inline constexpr float c_afColumn[3] = {1.0f, 0.0f, 0.0f};
inline constexpr float c_fRowSpacing = 1.0f;
inline constexpr float c_fFileSpacing = 0.7f;
inline constexpr float c_fBodyHeight = 1.6f;
inline constexpr float c_fSpearReach = 1.2f;
inline constexpr float c_fSpearHeight = 1.0f;
inline constexpr float c_fTopHeight = 1.8f;
inline constexpr uint8_t c_u8HitsPerEnd = 3;
inline constexpr uint8_t c_u8BonusSpread = 2;  // the hit file and one on either side drop a bonus and a helmet

// The script: wait, march two rows forward, thrust and draw back both ends'
// spears, march two rows back; then again.
inline constexpr float c_fWaitSeconds = 2.0f;
inline constexpr float c_fMoveRows = 2.0f;

// The thrown soldiers and helmets: how many of each fly at once (a felled
// row throws its five soldiers twice).
inline constexpr uint8_t c_u8ThrownCapacity = 2 * c_uSoldiers;
inline constexpr uint8_t c_u8HelmetCapacity = c_uSoldiers;

// The bonus type a felled row drops (the game manager's bonus group has a pool of it).
inline constexpr uint32_t c_u32DroppedBonusType = 2;

// Level 0's corridor objects: the formation hook in a group of its own with
// its bundle, its nodes (the formation, rows, end figures, spears, roof
// figure, five volumes, the thrown soldiers and helmets) in sector 1's
// stream, two collision meshes, its component, and the two ballistic
// projectile types with the projectile service's data. The objects live as
// long as this, so the level writer can write them.
class CLevelCorridor
{
public:
    // a_pSectorRoot: sector 1's root, which the nodes hang under; a_pSector: sector 1.
    CLevelCorridor(IKSerializable* a_pSectorRoot, IKSerializable* a_pSector);
    ~CLevelCorridor();
    CLevelCorridor(CLevelCorridor const&) = delete;
    CLevelCorridor& operator=(CLevelCorridor const&) = delete;

    IKSerializable* FirstNode() const;          // the first of its nodes under sector 1's root
    IKSerializable* Bundle() const;             // its group's bundle, for the life service's list
    IKSerializable* ProjectileService() const;  // the projectile service, for the running services
    void AddProjectileType(IKSerializable* a_pType);  // another builder's type, listed after the two here
    // Adds the nodes and geometries to the level's node (11, 3) and geometry
    // (10, 2) classes and its other classes to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentCorridor
