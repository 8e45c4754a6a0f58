// The sample game the program ships until real data exists, and the tests
// that run it: the end-to-end game file with its stage on level 9, and level
// 9, whose common sector holds one node drawing one geometry named after the
// sample cube's converted model. The level: the graphics module's block (the
// root node, no fog, the renderer's managers the level lists (the six the game
// data lists, unless told otherwise), no texture), the root node over the common sector's root, the node
// (at the origin) with its geometry (no atomic: the general engine draws the
// converted model), and the level with its one sector. Tests and the
// program's sample content only.
#pragma once

#include <cstdint>

#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestGameStructure.h"
#include "K/KCore/KTestKwn.h"
#include "K/KCore/KTestLevel.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace kwn
{
inline constexpr int32_t c_i32SampleLevel = 9;
inline char const* const c_szSampleGeometryName = "X:\\Work\\datazorb\\Decor\\Sample_Cube.KIF";
inline char const* const c_szSampleGameFile = "GAME.KWN";
inline char const* const c_szSampleLevelFile = "LVL009/LVL09.KWN";  // under the data path, as the loader names it

// The game file; the manager only names its class.
inline Bytes SampleGameFile(IKGameManager& a_rManager)
{
    return GameStructureFile(a_rManager, true, false, c_i32SampleLevel);
}

// A scene-graph leaf's opening: identity matrix at the origin, parent, flags,
// no bone, next sibling.
inline bool WriteSampleLeaf(IKFile* a_pFile, IKSerializable* a_pParent, IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint32_t const u32Flags = 0;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}

inline Bytes SampleLevelFile(std::vector<unsigned> const& a_Listed = kgl::RendererManagerIds())
{
    CKGraphic graphic;  // names the loaded graphics module's block
    CSGRootNode root;
    CSGSectorRoot sectorRoot;
    CNode node;
    CGeometry geometry;
    CKSector sector;
    CKLevel level;  // names the engine's current level
    SLevelClass module(0, 2, 0), roots(11, 1), sectorRoots(11, 2), nodes(11, 3), geometries(10, 2), sectors(12, 4),
        levels(12, 5, 0);
    kgl::SRendererBlock block;
    block.m_pRoot = &root;
    block.m_fFogStart = 0.0f;
    block.m_Listed = a_Listed;
    module.m_Level = {{&graphic, [&](IKFile* f) {
                           // The texture manager's: no dynamic texture, no dictionary.
                           uint32_t const u32NoTexture = 0;
                           return kgl::WriteTestRendererBlock(f, block) && f->Write(&u32NoTexture, 4) == 4 &&
                                  KWriteReference(f, nullptr);
                       }}};
    roots.m_Level = {{&root, [&](IKFile* f) {
                          return WriteSampleLeaf(f, nullptr, nullptr) && KWriteReference(f, &sectorRoot);
                      }}};
    sectorRoots.m_Level = {{&sectorRoot, [&](IKFile* f) {
                                int32_t const i32Number = 0;
                                return WriteSampleLeaf(f, &root, nullptr) && KWriteReference(f, &node) &&
                                       KWriteReference(f, nullptr) && f->Write(&i32Number, 4) == 4 &&
                                       KWriteReference(f, nullptr);
                            }}};
    nodes.m_Level = {{&node, [&](IKFile* f) {
                          return WriteSampleLeaf(f, &sectorRoot, nullptr) && KWriteReference(f, nullptr) &&
                                 KWriteReference(f, &geometry);
                      }}};
    kgl::SGeometryData data;
    data.m_u32Flags = CGeometry::eFlagNoAtomic;
    data.m_sName = c_szSampleGeometryName;
    data.m_sSecondName.clear();
    data.m_i32Index = 0;
    data.m_vPosition = {0.0f, 0.0f, 0.0f};
    geometries.m_Level = {{&geometry, [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }}};
    SSectorData common;
    common.m_pRoot = &sectorRoot;
    sectors.m_Level = {{&sector, SectorData(common)}};
    levels.m_Level = {{&level, LevelData({&sector}, 0, 0, CGuid{{5, 6, 7, 8}})}};
    std::vector<SLevelClass> classes = kgl::TestRendererManagerClasses(a_Listed);
    for (SLevelClass const& c : {module, roots, sectorRoots, nodes, geometries, sectors, levels})
    {
        classes.push_back(c);
    }
    return CLevelWriter(classes).Level();
}
}  // namespace kwn
