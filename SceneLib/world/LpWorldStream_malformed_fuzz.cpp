// Malformed-stream rows of the world chunk: a created world (one empty
// sector, the game's kind), the hand-built tree of two empty sectors under a
// plane, and a sector with every array whose structure has the older version
// that stores each triangle material first, which no writer makes (its header
// rewritten with that version); that one reads back as the current version.
// Most seeds carry no materials (their chunks are the material rows' own):
// the harness's mutations grow with chunks times bytes. One row's tree of two
// sectors carries two, so the triangles' material indices, the sorted check
// and the unlock's meshes are read and refused there.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/world/LpTestWorld.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using namespace lwmalformed;

std::vector<Bytes> SeedsWorldStream() {
    std::vector<Bytes> seeds;
    const LwBBox box = {{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};
    LpWorld *pCreated = LpWorldCreate(&box);
    seeds.push_back(LpTestWorldBytes(pCreated));
    // The same with the material-effects flag on its sector.
    LpWorldForAllWorldSectors(pCreated, [](LpWorldSector *pSector, void *) {
        return LpMatFXWorldSectorEnableEffects(pSector);
    }, nullptr);
    seeds.push_back(LpTestWorldBytes(pCreated));
    LpWorldDestroy(pCreated);
    LpWorld *pTree = LpTestBspWorld(0, 0);
    seeds.push_back(LpTestWorldBytes(pTree));
    LpWorldDestroy(pTree);
    return seeds;
}

std::vector<Bytes> WorldMaterialSeeds() {
    LpWorld *pTree = LpTestBspWorld(2, 3);
    Bytes seed = LpTestWorldBytes(pTree);
    LpWorldDestroy(pTree);
    return {seed};
}

std::vector<Bytes> OlderSeeds() { return {LpTestLegacyTriangleWorld(lpWORLD_LEGACYTRIANGLEVERSION, 0)}; }

} // namespace

LW_MALFORMED_ROW(kWorldRow) = {
    .m_pName = "world",
    .m_fpSeeds = SeedsWorldStream,
    .m_fpRead = LpTestWorldReadAndWrite,
};

LW_MALFORMED_ROW(kOlderWorldSectorRow) = {
    .m_pName = "world, older sector triangles",
    .m_fpSeeds = OlderSeeds,
    .m_fpRead = LpTestWorldReadAndWrite,
    .m_bSeedsRewriteExactly = false,
};

LW_MALFORMED_ROW(kMaterialWorldRow) = {
    .m_pName = "world, with materials",
    .m_fpSeeds = WorldMaterialSeeds,
    .m_fpRead = LpTestWorldReadAndWrite,
};
