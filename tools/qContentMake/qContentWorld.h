// The sample world of the resource tree: the game-engine data of the game
// file and level 0 under K/, the converted models of KModels, and the engine
// levels of level 0. Names here are shared by the builder and the tests that
// read what it wrote; the tests keep their own tables of what must be there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IKFile;
class IKSerializable;
struct qSContentContext;
namespace kwn
{
struct SLevelClass;
}
namespace kgl
{
struct SGeometryData;
}

namespace qContentWorld
{
// The game-engine objects' names: each drops a prefix of its kind's length
// when the front end takes its short name (4 for a stage, 12 for a game
// module, 13 for a spawn point).
inline char const* const c_szStageName = "STG_Niv_Capitale";
inline char const* const c_szModuleName = "GM_Capitale_ACH_ENTER_DUNMARCH";
inline char const* const c_szSpawnPointName = "SPW_Capitale_Dunmarch_Gate";
// The stage's two diamond helmets (their short names drop 10 characters),
// its unlockable video and its shopping area; the first helmet is placed on
// a bonus beacon of level 0 (qContentBonus::c_au8HelmetBeacon).
inline char const* const c_aszHelmetNames[2] = {"DHelmet01_Gate_Helmet", "DHelmet02_Crate_Helmet"};
inline char const* const c_szVideoName = "VID_Capitale_Dawn";
inline char const* const c_szShoppingAreaName = "SHA_Capitale_Market";
// The second word of the placed helmet's GUID, which level 0 names it by.
inline constexpr unsigned c_uPlacedHelmetGuidWord = 5;
// The second word of the spawn point's GUID, which level 0 names it by.
inline constexpr unsigned c_uSpawnPointGuidWord = 4;

// Where level 0's hero and enemy stand, and the enemy's converted model.
inline char const* const c_szHeroGeometryName = "X:\\Work\\datazorb\\Personnages\\Heros\\Corlan\\Her_Corlan01.KIF";
inline char const* const c_szEnemyModel = "Personnages/Ennemis/Soldat/Enn_Soldat01.fbx";
// The crate model, which level 0's engine sets also show as a solid object, and where.
inline char const* const c_szSolidCrateModel = "Decor/Level0/Level0_Crate.fbx";
inline constexpr float c_afSolidCratePos[3] = {-3.0f, 0.0f, 2.5f};
inline constexpr float c_fCrateOccluderHalf = 0.45f;   // the occluder inside it, in its local XY plane
// Where level 0's omni light "SectorOmni" hangs: over the floor between the
// solid crate and the heroes, in the level camera's view.
inline constexpr float c_afSectorOmniPos[3] = {-2.0f, 1.2f, 1.2f};
// Its looping cinematic carries it around a circle 3 m across, level with its
// start (which is on the circle), once every 4 s, and hides it for the last 0.5 s.
inline constexpr float c_fSectorOmniCircle = 3.0f;
inline constexpr float c_fSectorOmniLap = 4.0f;
inline constexpr float c_fSectorOmniHidden = 0.5f;
// Where level 0's floor mark looks down from, half a metre over the floor.
inline constexpr float c_afFloorMarkPos[3] = {1.0f, 0.5f, 2.0f};

// Level 0's own meshes in its "Sets" level: a pool of water whose texture
// scrolls, and a small box figure playing its idle from the start.
inline char const* const c_szWaterModel = "Decor/Level0/Level0_Water.fbx";
inline char const* const c_szFigureModel = "Decor/Level0/Level0_Figure.fbx";

// Level 0's sounds in "KAudio" (written by the media builder): the splash
// its fountain starts at each pass, and the ambience looping from the start.
inline char const* const c_szFountainSound = "Sons/Splash.wav";
inline char const* const c_szAmbienceSound = "Sons/Ambience.wav";
// The sample lens material of the "samples" archive the level-0 flare draws with.
inline char const* const c_szLensMaterial = "Lens1.mat.ot";

// The first hero's skinned figure (1.8 m) in KModels, which the engine's test hero walks with too.
inline char const* const c_szHeroModel = "Personnages/Heros/Corlan/Her_Corlan01.fbx";
// A hero model's animations sit beside it: its path without ".fbx" and these.
inline char const* const c_szIdleSuffix = "_Idle.qanm";
inline char const* const c_szWalkSuffix = "_Walk.qanm";

// The class of the level's list with this type and id, added (with this
// mode) when it is not there yet: builders share the classes of their kinds.
// Adding may move the list's elements.
kwn::SLevelClass& LevelClass(std::vector<kwn::SLevelClass>& a_rClasses, unsigned a_uType, unsigned a_uId,
                             uint8_t a_u8Mode = 1);

// A scene leaf's record at a place with identity axes: its matrix, parent,
// its flags (none by default), no bone, and the sibling after it.
bool WriteLeaf(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent, IKSerializable* a_pNext,
               uint32_t a_u32Flags = 0);

// A plain node's record (11, 3): its leaf at a place, its first child and one geometry.
bool WriteNode(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent, IKSerializable* a_pNext,
               IKSerializable* a_pGeometry, IKSerializable* a_pFirstChild = nullptr);

// An animated node without a skeleton (11, 21): a plain node's record, then
// no first bone child, no bones and no bone names. It plays a dictionary's
// clips on its own clock.
bool WriteAnimatedNode(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent, IKSerializable* a_pNext,
                       IKSerializable* a_pGeometry, IKSerializable* a_pFirstChild = nullptr);

// A bounding sphere's record (11, 14): its leaf at a place, then no flag, the
// sphere shape, no property, its radius and its owner.
bool WriteSphereVolume(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent, IKSerializable* a_pNext,
                       float a_fRadius, IKSerializable* a_pOwner);

// A node's geometry named for a converted model, drawn by the general engine
// (no atomic), white, on its node.
kgl::SGeometryData ModelGeometry(char const* a_szName);

// Writes K/: the game file, level 0, its first stream and the two text files.
bool WriteGameEngineData(qSContentContext& a_rContext);

// The converted models and their texture, cooked into _Cooking/KModels.
bool WriteModels(qSContentContext& a_rContext);

// A box of a converted model: its centre and half extents, in metres.
struct SModelBox
{
    float m_afCentre[3];
    float m_afHalf[3];
};

// Cooks one converted model of KModels made of the boxes, lit in white
// (the other builders' models share the world's way of writing them).
bool WriteBoxModel(char const* a_szStream, std::vector<SModelBox> const& a_vBoxes);

// The engine levels of level 0 ("Levels"), written as the level sources the
// resource system converts when it loads them.
bool WriteLevels(qSContentContext& a_rContext);
}  // namespace qContentWorld
