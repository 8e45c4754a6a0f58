// Level 0's enemy objects, written by the world's level writer: the game's
// enemy group, the type-0 soldier's component, its squad with its
// choreography, and its squad pool with the soldier and the soldier's hidden
// node, each through the enemy and squad libraries' record writers.
#include "tools/qContentMake/qContentEnemy.h"
#include "tools/qContentMake/qContentWorld.h"

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace
{
namespace qce = qContentEnemy;

// The soldier's node's leaf: hidden until its squad spawns it, facing +z
// at its place, under sector 1's root.
bool _qEnemyLeaf(IKFile* a_pFile, IKSerializable* a_pParent, IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos.x = qce::c_afSoldier[0];
    m.pos.y = qce::c_afSoldier[1];
    m.pos.z = qce::c_afSoldier[2];
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint32_t const u32Flags = CSGLeaf::eFlagHidden;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}
}  // namespace

struct qContentEnemy::CLevelEnemies::SObjects
{
    IKSerializable* m_pSectorRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    CKGrpR5Enemy m_Group;
    CKR5EnemyCpnt m_Cpnt;  // the source of its record's fields
    CKGrpPoolSquad m_Pool;
    CKGrpSquad m_Squad;
    CKChoreography m_Choreo;
    CKChoreoKey m_Key;
    CKHkR5Enemy m_Soldier;
    CAnimatedNode m_Node;
    CGeometry m_Geometry;
};

qContentEnemy::CLevelEnemies::CLevelEnemies(IKSerializable* a_pSectorRoot, IKSerializable* a_pNextNode)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pSectorRoot = a_pSectorRoot;
    m_pObjects->m_pNextNode = a_pNextNode;
    CKR5EnemyCpnt& c = m_pObjects->m_Cpnt;
    c.m_u8HitPoints = qce::c_u8HitPoints;
    c.m_fHeight = qce::c_fHeight;
    c.m_fPitchLow = 0.9f;
    c.m_fPitchHigh = 1.1f;
    c.m_u8IdleVariation = 1;
    c.m_fVariationProbability = qce::c_fVariationProbability;
    c.m_u8SpecialIdle = 1;
    c.m_u8IdleLoopCount = qce::c_u8IdleLoopCount;
}

qContentEnemy::CLevelEnemies::~CLevelEnemies() = default;

IKSerializable* qContentEnemy::CLevelEnemies::Group() const
{
    return &m_pObjects->m_Group;
}

IKSerializable* qContentEnemy::CLevelEnemies::FirstNode() const
{
    return &m_pObjects->m_Node;
}

void qContentEnemy::CLevelEnemies::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 9);
    // The group: its timing, no blows, no fight-zone tips, no tips effect.
    kr5enemy::SR5GroupData group;
    group.m_fTimeUnit = qce::c_fTimeUnit;
    qContentWorld::LevelClass(a_rClasses, CKGrpR5Enemy::c_uClassType, CKGrpR5Enemy::c_uClassID)
        .m_Level.push_back({&o.m_Group, [group](IKFile* f) { return kr5enemy::WriteR5Group(f, group); }});
    // The soldier's component, without a shield nor pop points.
    qContentWorld::LevelClass(a_rClasses, CKR5EnemyCpnt::c_uClassType, CKR5EnemyCpnt::c_uClassID)
        .m_Level.push_back({&o.m_Cpnt, [&o](IKFile* f) { return kr5enemy::WriteR5EnemyCpnt(f, o.m_Cpnt, {}); }});

    // The pool in sector 1, holding the soldier, its one component the soldier's.
    kbonus::SGroupLinks links;
    links.m_i32Sector = qce::c_i32Sector;
    qContentWorld::LevelClass(a_rClasses, CKGrpPoolSquad::c_uClassType, CKGrpPoolSquad::c_uClassID)
        .m_Level.push_back({&o.m_Pool, [&o, links](IKFile* f) {
                                return kbonus::WriteBonusGroupBasics(f, 0, &o.m_Soldier, links) &&
                                       ksquadtest::WritePoolRecord(f, {&o.m_Cpnt}, 0);
                            }});
    // The squad: one state, its anchor the world's, whose choreography holds
    // one key placing the soldier where it stands, facing the heroes; one
    // entry, the pool's soldier, one in all.
    ksquadtest::SSquadData squad;
    squad.m_States.resize(1);
    squad.m_States[0].m_pChoreography = &o.m_Choreo;
    squad.m_Entries.push_back({&o.m_Pool, 0, 1, 0});
    qContentWorld::LevelClass(a_rClasses, CKGrpSquad::c_uClassType, CKGrpSquad::c_uClassID)
        .m_Level.push_back({&o.m_Squad, [squad](IKFile* f) {
                                ksquadtest::WriteSquadData(f, squad);
                                return true;  // in memory: a write does not fail
                            }});
    qContentWorld::LevelClass(a_rClasses, CKChoreography::c_uClassType, CKChoreography::c_uClassID)
        .m_Level.push_back({&o.m_Choreo, [&o](IKFile* f) {
                                return ksquadtest::WriteChoreographyRecord(f, 0.0f, 0, {&o.m_Key});
                            }});
    qContentWorld::LevelClass(a_rClasses, CKChoreoKey::c_uClassType, CKChoreoKey::c_uClassID)
        .m_Level.push_back({&o.m_Key, [](IKFile* f) {
                                ksquadtest::SPos place;
                                place.m_vPoint = CVector3(qce::c_afSoldier[0], qce::c_afSoldier[1], qce::c_afSoldier[2]);
                                place.m_vDirection = CVector3(-1.0f, 0.0f, 0.0f);
                                return ksquadtest::WriteChoreoKeyRecord(f, {place}, qce::c_fKeySeconds, 0);
                            }});
    // The soldier: type 0 on its node, in the squad, no lists yet, its place
    // and squad place where it stands, no death projectile.
    kenemy::SEnemyData enemy;
    enemy.m_u8Type = 0;
    enemy.m_vPosition = CVector3(qce::c_afSoldier[0], qce::c_afSoldier[1], qce::c_afSoldier[2]);
    enemy.m_Place = {enemy.m_vPosition, {0.0f, 0.0f, 1.0f}};
    enemy.m_u32SquadFlags = 0;
    enemy.m_pEnemyCpnt = &o.m_Cpnt;
    enemy.m_pSquad = &o.m_Squad;
    IKSerializable* const pNode = &o.m_Node;
    qContentWorld::LevelClass(a_rClasses, CKHkR5Enemy::c_uClassType, CKHkR5Enemy::c_uClassID)
        .m_Level.push_back({&o.m_Soldier, [enemy, pNode](IKFile* f) {
                                return khero::WriteHookBasics(f, pNode, nullptr, qce::c_i32Sector) &&
                                       kenemy::WriteEnemyData(f, enemy) && KWriteReference(f, nullptr);
                            }});
    // Sector 1's soldier node, showing the soldier's model: an animated node
    // without a skeleton (no first bone child, no bones, no bone names).
    IKSerializable* const pRoot = o.m_pSectorRoot;
    IKSerializable* const pNext = o.m_pNextNode;
    IKSerializable* const pGeometry = &o.m_Geometry;
    qContentWorld::LevelClass(a_rClasses, 11, 21).m_Streams[0].push_back({&o.m_Node, [pRoot, pNext, pGeometry](IKFile* f) {
        int32_t const i32NoBones = 0;
        uint32_t const u32NoNames = 0;
        return _qEnemyLeaf(f, pRoot, pNext) && KWriteReference(f, nullptr) && KWriteReference(f, pGeometry) &&
               KWriteReference(f, nullptr) && f->Write(&i32NoBones, 4) == 4 && f->Write(&u32NoNames, 4) == 4;
    }});
    kgl::SGeometryData data;
    data.m_u32Flags = CGeometry::eFlagNoAtomic;
    data.m_Color = {255, 255, 255, 255};
    data.m_sName = qce::c_szSoldierGeometry;
    data.m_sSecondName.clear();
    data.m_i32Index = 0;
    data.m_vPosition = {0.0f, 0.0f, 0.0f};  // on its node
    qContentWorld::LevelClass(a_rClasses, 10, 2).m_Streams[0].push_back(
        {&o.m_Geometry, [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
}
