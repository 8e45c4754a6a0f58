// Level 0's boss arena, with the boss's box model and the arena's floor
// cooked into KModels after the world's: written by the world's level
// writer, the grid, cells, sequence, ground patch and boss by the arena's
// and the boss's record writers, the group by the group writer, the nodes
// and the fist by the world's node writers, the arena's ground by the mesh
// writer, its clips and dictionary through the level's animations.
#include "tools/qContentMake/qContentBoss.h"

#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcb = qContentBoss;

// A box figure three metres tall: legs, a broad body, arms and a head, with a
// snout toward +z, the way its node faces and it walks.
std::vector<qContentWorld::SModelBox> _qBossBoxes()
{
    return {
        {{0.35f, 0.6f, 0.0f}, {0.25f, 0.6f, 0.25f}},  {{-0.35f, 0.6f, 0.0f}, {0.25f, 0.6f, 0.25f}},
        {{0.0f, 1.8f, 0.0f}, {0.8f, 0.6f, 0.5f}},     {{1.05f, 1.7f, 0.0f}, {0.2f, 0.6f, 0.2f}},
        {{-1.05f, 1.7f, 0.0f}, {0.2f, 0.6f, 0.2f}},   {{0.0f, 2.7f, 0.0f}, {0.3f, 0.3f, 0.3f}},
        {{0.0f, 2.65f, 0.4f}, {0.1f, 0.1f, 0.1f}},
    };
}

// The arena's floor: one slab over its 4 × 4 cells, its top at the floor's
// height, on a node at the arena's middle.
std::vector<qContentWorld::SModelBox> _qArenaBoxes()
{
    float const fHalfX = 0.5f * qcb::c_u8Columns * qcb::c_fCell, fHalfZ = 0.5f * qcb::c_u8Rows * qcb::c_fCell;
    return {{{0.0f, -0.05f, 0.0f}, {fHalfX, 0.05f, fHalfZ}}};
}

bool _qContentBuildBoss(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qcb::c_szBossModel, _qBossBoxes()},
                                          std::pair{qcb::c_szArenaModel, _qArenaBoxes()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oBossBuilder("Boss", 267, &_qContentBuildBoss, {"KModels"});

constexpr int32_t c_i32BossPriority = 104;  // after the mechanisms' bundles, before the heroes'
constexpr unsigned c_uCellCount = unsigned(qcb::c_u8Columns) * qcb::c_u8Rows;
constexpr float c_afArenaMiddle[3] = {0.5f * (qcb::c_afOrigin[0] + qcb::c_afFar[0]), qcb::c_afOrigin[1],
                                      0.5f * (qcb::c_afOrigin[2] + qcb::c_afFar[1])};
constexpr float c_fFistRadius = 0.6f;
}  // namespace

std::vector<kgl::STestClip> const& qContentBoss::BossClips()
{
    // Duration, turn of its bone about y, rise: a slow breath, a rocking
    // stride, a blow bowing it down, the slower rise back.
    static std::vector<kgl::STestClip> const s_Clips = {
        {2.0f, 0.0f, 0.05f}, {1.0f, 15.0f, 0.1f}, {0.6f, 0.0f, -0.6f}, {0.8f, 0.0f, 0.3f}};
    return s_Clips;
}

qContentBoss::EBossClip qContentBoss::BossClipOf(unsigned a_uNumber)
{
    switch (a_uNumber)
    {
    case CKHkR5Boss::eAnimIdle: return eClipIdle;
    case CKHkR5Boss::eAnimPunchStrike: return eClipStrike;
    case CKHkR5Boss::eAnimPunchRecover: return eClipRecover;
    default: return eClipWalk;  // the walk, its start and stop, the turns
    }
}

struct qContentBoss::CLevelBoss::SObjects
{
    ~SObjects()
    {
        m_Boss.m_ppSequences = nullptr;  // the boss's own array only once loaded
        m_Patch.m_pNode = nullptr;
        m_Patch.m_pGeometry = nullptr;
    }

    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CKGrpR5Boss m_Group;
    CKHkR5Boss m_Boss;  // its fields are what the boss writer writes
    CAnimatedNode m_Node;
    CGeometry m_Geometry;
    CKBoundingSphere m_Fist;  // body volume 13, where the punch lands
    CNode m_ArenaNode;
    CGeometry m_ArenaGeometry;
    TKTestClass<12, 18, IKSerializable> m_ArenaGround;  // the writer needs only its class
    IKSerializable* m_pArenaSector = nullptr;
    CKR5BossGroundPatch m_Patch;  // its fields are what the patch writer writes
    CNode m_PatchNode;
    CParticleGeometry m_PatchGeometry;
    CKR5BossGrid m_Grid;
    CKR5BossCell m_aCells[c_uCellCount];  // column by column
    CKR5BossSequence m_Walking;
    CKR5BossSequence* m_apSequences[1] = {&m_Walking};
    TKTestClass<12, 3, IKSerializable> m_Bundle;
};

qContentBoss::CLevelBoss::CLevelBoss(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                     qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    uint32_t const u32First = a_rAnimations.AddClips(BossClips());
    std::vector<uint32_t> vClips;
    for (unsigned n = 0; n < c_uBossAnimations; ++n)
        vClips.push_back(u32First + BossClipOf(n));
    o.m_Boss.m_pAnims = static_cast<CAnimationDictionary*>(a_rAnimations.AddDictionary(vClips));

    // The sequence: it walks toward the leader and punches him in its cell.
    o.m_Walking.m_u32Flags = CKR5BossSequence::eFlagWalk | CKR5BossSequence::eFlagPunch;
    o.m_Walking.m_fAttackWait = c_fAttackWait;
    o.m_Walking.m_au8Weights[CKR5BossSequence::eAttackPunch - 1] = 1;

    CKHkR5Boss& b = o.m_Boss;
    b.m_pBossNode = &o.m_Node;
    b.m_pGrid = &o.m_Grid;
    b.m_vInitialPosition = CVector3(qcb::c_afStart[0], qcb::c_afStart[1], qcb::c_afStart[2]);
    b.m_fWalkSpeed = qcb::c_fWalkSpeed;
    b.m_u8InitialLifePoints = qcb::c_u8LifePoints;
    b.m_u8Damage = 1;
    b.m_u8SequenceCount = 1;
    b.m_ppSequences = o.m_apSequences;
    b.m_apBodyVolumes[13] = &o.m_Fist;
    b.m_afTimings[CKHkR5Boss::eTimingPunchImpact] = c_fPunchImpact;
    // The punch's quake: full within the quake distance, dying out over its time.
    CKCameraQuakeDatas& quake = b.m_aQuakes[1];
    quake.m_pAmplitudeKeys = new CKCameraQuakeDatas::SKey[2]{{0.0f, 1.0f}, {c_fQuakeSeconds, 0.0f}};
    quake.m_u32NbAmplitudeKeys = 2;
    quake.m_pFrequencyKeys = new CKCameraQuakeDatas::SKey[2]{{0.0f, 12.0f}, {c_fQuakeSeconds, 12.0f}};
    quake.m_u32NbFrequencyKeys = 2;
    b.m_afQuakeAmplitudes[1] = c_fPunchQuake;
    b.m_fQuakeDistance = c_fQuakeDistance;
    kr5boss::GiveShockWaveKeys(b);

    CKR5BossGroundPatch& patch = o.m_Patch;
    patch.m_pNode = &o.m_PatchNode;
    patch.m_pGeometry = &o.m_PatchGeometry;
    patch.m_u32Colour = c_u32PatchColour;
    patch.m_fLength = c_afPatchSizes[0];
    patch.m_fWidth = c_afPatchSizes[1];
    patch.m_fLifetime = c_afPatchTimes[0];
    patch.m_fFadeDuration = c_afPatchTimes[1];
}

qContentBoss::CLevelBoss::~CLevelBoss() = default;

IKSerializable* qContentBoss::CLevelBoss::FirstNode() const
{
    return &m_pObjects->m_Node;
}

IKSerializable* qContentBoss::CLevelBoss::ArenaGround(IKSerializable* a_pSector)
{
    m_pObjects->m_pArenaSector = a_pSector;
    return &m_pObjects->m_ArenaGround;
}

IKSerializable* qContentBoss::CLevelBoss::Bundle() const
{
    return &m_pObjects->m_Bundle;
}

void qContentBoss::CLevelBoss::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

void qContentBoss::CLevelBoss::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;

    // The group with the boss, in sector 1 with its bundle; the boss awake in
    // it, its frames run by the life service.
    khero::SGroupLinks links;
    links.m_i32Sector = qcb::c_i32Sector;
    links.m_pBundle = &o.m_Bundle;
    IKSerializable* const pBoss = &o.m_Boss;
    LevelClass(a_rClasses, CKGrpR5Boss::c_uClassType, CKGrpR5Boss::c_uClassID)
        .m_Level.push_back({&o.m_Group, [pBoss, links](IKFile* f) { return khero::WriteGroupBasics(f, pBoss, links); }});
    IKSerializable* const pNode = &o.m_Node;
    LevelClass(a_rClasses, CKHkR5Boss::c_uClassType, CKHkR5Boss::c_uClassID)
        .m_Level.push_back({pBoss, [&o, pNode](IKFile* f) {
                                return kr5boss::WriteBoss(f, o.m_Boss, pNode, qcb::c_i32Sector);
                            }});
    klife::SBundleData bundle{o.m_pNextBundle, c_i32BossPriority, &o.m_Group, pBoss, nullptr};
    LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_Bundle, [bundle](IKFile* f) {
        return klife::WriteBundleRecord(f, bundle);
    }});

    // The arena: every cell walkable with the leader open to a punch there
    // (property 0), none a trap.
    kr5boss::SGridRecord grid;
    grid.m_u8Columns = qcb::c_u8Columns;
    grid.m_u8Rows = qcb::c_u8Rows;
    grid.m_vOrigin = CVector3(qcb::c_afOrigin[0], qcb::c_afOrigin[1], qcb::c_afOrigin[2]);
    grid.m_Words = {CKR5BossGrid::eCellWalk | CKR5BossGrid::eCellPunch};
    for (CKR5BossCell& cell : o.m_aCells)
    {
        grid.m_Cells.push_back(&cell);
        grid.m_Indices.push_back(0);
    }
    LevelClass(a_rClasses, CKR5BossGrid::c_uClassType, CKR5BossGrid::c_uClassID)
        .m_Level.push_back({&o.m_Grid, [grid](IKFile* f) { return kr5boss::WriteGrid(f, grid); }});
    kwn::SLevelClass& cells = LevelClass(a_rClasses, CKR5BossCell::c_uClassType, CKR5BossCell::c_uClassID);
    for (unsigned u = 0; u < c_uCellCount; ++u)
    {
        kr5boss::SCellRecord const cell{&o.m_Grid, nullptr, 0, uint8_t(u / qcb::c_u8Rows), uint8_t(u % qcb::c_u8Rows), 0};
        cells.m_Level.push_back({&o.m_aCells[u], [cell](IKFile* f) { return kr5boss::WriteCell(f, cell); }});
    }
    CKR5BossSequence* const pWalking = &o.m_Walking;
    LevelClass(a_rClasses, CKR5BossSequence::c_uClassType, CKR5BossSequence::c_uClassID)
        .m_Level.push_back({pWalking, [pWalking](IKFile* f) { return kr5boss::WriteSequence(f, *pWalking); }});

    // Its node under the common sector's root, playing its clips, its fist
    // its only child; then the arena's floor and the ground patch's node,
    // hidden, on a particle geometry whose record is empty: the program reads
    // particle geometries only with its particle switch on, which is off.
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pGeometry = &o.m_Geometry;
    IKSerializable* const pFist = &o.m_Fist;
    IKSerializable* const pArenaNode = &o.m_ArenaNode;
    IKSerializable* const pArenaGeometry = &o.m_ArenaGeometry;
    IKSerializable* const pPatchNode = &o.m_PatchNode;
    IKSerializable* const pPatchGeometry = &o.m_PatchGeometry;
    LevelClass(a_rClasses, 11, 21).m_Level.push_back({pNode, [pCommon, pArenaNode, pGeometry, pFist](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, qcb::c_afStart, pCommon, pArenaNode, pGeometry, pFist);
    }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pFist, [pNode, pBoss](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, qcb::c_afFist, pNode, nullptr, c_fFistRadius, pBoss);
    }});
    kwn::SLevelClass& nodes = LevelClass(a_rClasses, 11, 3);
    nodes.m_Level.push_back({pArenaNode, [pCommon, pPatchNode, pArenaGeometry](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afArenaMiddle, pCommon, pPatchNode, pArenaGeometry);
    }});
    nodes.m_Level.push_back({pPatchNode, [pCommon, pAfter, pPatchGeometry](IKFile* f) {
        return qContentWorld::WriteLeaf(f, qcb::c_afPatch, pCommon, pAfter, CSGLeaf::eFlagHidden) &&
               KWriteReference(f, nullptr) && KWriteReference(f, pPatchGeometry);
    }});
    kgl::SGeometryData const data = qContentWorld::ModelGeometry(qcb::c_szBossGeometryName);
    kgl::SGeometryData const arena = qContentWorld::ModelGeometry(qcb::c_szArenaGeometryName);
    kwn::SLevelClass& geometries = LevelClass(a_rClasses, 10, 2);
    geometries.m_Level.push_back({pGeometry, [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
    geometries.m_Level.push_back({pArenaGeometry, [arena](IKFile* f) { return kgl::WriteTestGeometry(f, arena); }});
    LevelClass(a_rClasses, CParticleGeometry::c_uClassType, CParticleGeometry::c_uClassID)
        .m_Level.push_back({pPatchGeometry, [](IKFile*) { return true; }});
    CKR5BossGroundPatch const* const pPatch = &o.m_Patch;
    LevelClass(a_rClasses, CKR5BossGroundPatch::c_uClassType, CKR5BossGroundPatch::c_uClassID)
        .m_Level.push_back({&o.m_Patch, [pPatch](IKFile* f) { return kr5boss::WriteGroundPatch(f, *pPatch); }});

    // The arena's ground: its 4 × 4 cells at the floor's height, of the kind
    // heroes accept, in the mesh kluster of the sector that lists it.
    if (o.m_pArenaSector)
    {
        kwn::SMeshData ground;
        float const x0 = qcb::c_afOrigin[0], z0 = qcb::c_afOrigin[2], x1 = qcb::c_afFar[0], z1 = qcb::c_afFar[1];
        float const y = qcb::c_afOrigin[1];
        ground.m_Vertices = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
        ground.m_Faces = {{0, 1, 2}, {0, 2, 3}};
        ground.m_vMin = {x0, y, z0};
        ground.m_vMax = {x1, y, z1};
        ground.m_u16Flags = 0x1;
        ground.m_pSector = o.m_pArenaSector;
        LevelClass(a_rClasses, 12, 18).m_Level.push_back({&o.m_ArenaGround, kwn::GroundData(ground)});
    }
}
