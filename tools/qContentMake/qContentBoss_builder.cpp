// Level 0's boss arena, with the boss's box model cooked into KModels after
// the world's: written by the world's level writer, the grid, cells,
// sequence and boss by the arena's and the boss's record writers, the group
// by the group writer, the boss's node by the world's node writer, its clips
// and dictionary through the level's animations.
#include "tools/qContentMake/qContentBoss.h"

#include <string>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcb = qContentBoss;

// A box figure three metres tall: legs, a broad body, arms and a head, with a
// snout toward +x so that its facing shows.
std::vector<qContentWorld::SModelBox> _qBossBoxes()
{
    return {
        {{0.0f, 0.6f, 0.35f}, {0.25f, 0.6f, 0.25f}},  {{0.0f, 0.6f, -0.35f}, {0.25f, 0.6f, 0.25f}},
        {{0.0f, 1.8f, 0.0f}, {0.5f, 0.6f, 0.8f}},     {{0.0f, 1.7f, 1.05f}, {0.2f, 0.6f, 0.2f}},
        {{0.0f, 1.7f, -1.05f}, {0.2f, 0.6f, 0.2f}},   {{0.0f, 2.7f, 0.0f}, {0.3f, 0.3f, 0.3f}},
        {{0.4f, 2.65f, 0.0f}, {0.1f, 0.1f, 0.1f}},
    };
}

bool _qContentBuildBoss(qSContentContext& a_rContext)
{
    if (!qContentWorld::WriteBoxModel(qcb::c_szBossModel, _qBossBoxes()))
    {
        a_rContext.m_sError = std::string("cannot write KModels/") + qcb::c_szBossModel;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oBossBuilder("Boss", 267, &_qContentBuildBoss, {"KModels"});

constexpr int32_t c_i32BossPriority = 104;  // after the mechanisms' bundles, before the heroes'
constexpr unsigned c_uCellCount = unsigned(qcb::c_u8Columns) * qcb::c_u8Rows;
}  // namespace

std::vector<kgl::STestClip> const& qContentBoss::BossClips()
{
    // Duration, turn of its bone about y, rise: a slow breath, a rocking stride.
    static std::vector<kgl::STestClip> const s_Clips = {{2.0f, 0.0f, 0.05f}, {1.0f, 15.0f, 0.1f}};
    return s_Clips;
}

struct qContentBoss::CLevelBoss::SObjects
{
    ~SObjects() { m_Boss.m_ppSequences = nullptr; }  // the boss's own array only once loaded

    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CKGrpR5Boss m_Group;
    CKHkR5Boss m_Boss;  // its fields are what the boss writer writes
    CAnimatedNode m_Node;
    CGeometry m_Geometry;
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
    for (uint32_t u = 0; u < BossClips().size(); ++u)
        vClips.push_back(u32First + u);
    o.m_Boss.m_pAnims = static_cast<CAnimationDictionary*>(a_rAnimations.AddDictionary(vClips));

    // The walking sequence: it walks toward the leader and never attacks.
    o.m_Walking.m_u32Flags = CKR5BossSequence::eFlagWalk;
    o.m_Walking.m_fAttackWait = 2.0f;

    CKHkR5Boss& b = o.m_Boss;
    b.m_pBossNode = &o.m_Node;
    b.m_pGrid = &o.m_Grid;
    b.m_vInitialPosition = CVector3(qcb::c_afStart[0], qcb::c_afStart[1], qcb::c_afStart[2]);
    b.m_fWalkSpeed = qcb::c_fWalkSpeed;
    b.m_u8InitialLifePoints = qcb::c_u8LifePoints;
    b.m_u8Damage = 1;
    b.m_u8SequenceCount = 1;
    b.m_ppSequences = o.m_apSequences;
    kr5boss::GiveShockWaveKeys(b);
}

qContentBoss::CLevelBoss::~CLevelBoss() = default;

IKSerializable* qContentBoss::CLevelBoss::FirstNode() const
{
    return &m_pObjects->m_Node;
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

    // The group with the boss, in sector 1 with its bundle; the boss asleep
    // in it, so no fight runs yet.
    khero::SGroupLinks links;
    links.m_i32Sector = qcb::c_i32Sector;
    links.m_pBundle = &o.m_Bundle;
    IKSerializable* const pBoss = &o.m_Boss;
    LevelClass(a_rClasses, CKGrpR5Boss::c_uClassType, CKGrpR5Boss::c_uClassID)
        .m_Level.push_back({&o.m_Group, [pBoss, links](IKFile* f) { return khero::WriteGroupBasics(f, pBoss, links); }});
    IKSerializable* const pNode = &o.m_Node;
    LevelClass(a_rClasses, CKHkR5Boss::c_uClassType, CKHkR5Boss::c_uClassID)
        .m_Level.push_back({pBoss, [&o, pNode](IKFile* f) {
                                return kr5boss::WriteBoss(f, o.m_Boss, pNode, qcb::c_i32Sector, eLifeAsleep);
                            }});
    klife::SBundleData bundle{o.m_pNextBundle, c_i32BossPriority, &o.m_Group, nullptr, pBoss};
    LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_Bundle, [bundle](IKFile* f) {
        return klife::WriteBundleRecord(f, bundle);
    }});

    // The arena: every cell walkable (property 0, word 1), none a trap.
    kr5boss::SGridRecord grid;
    grid.m_u8Columns = qcb::c_u8Columns;
    grid.m_u8Rows = qcb::c_u8Rows;
    grid.m_vOrigin = CVector3(qcb::c_afOrigin[0], qcb::c_afOrigin[1], qcb::c_afOrigin[2]);
    grid.m_Words = {CKR5BossGrid::eCellWalk};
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

    // Its node under the common sector's root, playing its clips.
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pGeometry = &o.m_Geometry;
    LevelClass(a_rClasses, 11, 21).m_Level.push_back({pNode, [pCommon, pAfter, pGeometry](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, qcb::c_afStart, pCommon, pAfter, pGeometry);
    }});
    kgl::SGeometryData const data = qContentWorld::ModelGeometry(qcb::c_szBossGeometryName);
    LevelClass(a_rClasses, 10, 2).m_Level.push_back({pGeometry, [data](IKFile* f) {
        return kgl::WriteTestGeometry(f, data);
    }});
}
