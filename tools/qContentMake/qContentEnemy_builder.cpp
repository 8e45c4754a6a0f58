// Level 0's enemy objects, written by the world's level writer: the game's
// enemy group over one fight-zone root per sector, sector 1's zone holding
// the soldier's squad with its choreography, the squad pool with the soldier
// and the soldier's hidden node with his volumes and hot spots, and the
// bundles the life service walks, each through the enemy, squad and life
// libraries' record writers; his clips and sounds through the level's.
#include "tools/qContentMake/qContentEnemy.h"
#include "tools/qContentMake/qContentWorld.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Commun/K/KEnemy/CKHkMoveCpnt.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKFightZoneSectorGrpRoot.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentSounds.h"

namespace
{
namespace qce = qContentEnemy;

// The life service's bundles, written by the bundle's record writer.
using CEnemyBundle = TKTestClass<12, 3, IKSerializable>;

// The bundles, one per group the life service updates, in its walk's order:
// the root first, so a zone it wakes spawns before the squad's frame.
enum EEnemyBundle : unsigned
{
    eBundleRoot,
    eBundleZone,
    eBundleSquad,
    eBundlePool,
    eBundleCount
};
// Their priorities, in list order: after the heroes' bundle, before the corridor's.
constexpr int32_t c_ai32EnemyPriorities[eBundleCount] = {106, 107, 108, 109};

// A leaf's record with identity axes at a place, with its flags: the
// soldier's node is hidden until its squad spawns it, facing +z at its place.
bool _qEnemyLeaf(IKFile* a_pFile, float const (&a_afAt)[3], uint32_t a_u32Flags, IKSerializable* a_pParent,
                 IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos.x = a_afAt[0];
    m.pos.y = a_afAt[1];
    m.pos.z = a_afAt[2];
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint32_t const u32Flags = a_u32Flags;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}
}  // namespace

struct qContentEnemy::CLevelEnemies::SObjects
{
    IKSerializable* m_pSectorRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CKGrpR5Enemy m_Group;
    CKFightZoneSectorGrpRoot m_aRoots[2];  // sectors 0 and 1
    CKGrpFightZone m_Zone;
    CEnemyBundle m_aBundles[eBundleCount];
    CKR5EnemyCpnt m_Cpnt;  // the source of its record's fields
    CKGrpPoolSquad m_Pool;
    CKGrpSquad m_Squad;
    CKChoreography m_Choreo;
    CKChoreoKey m_Key;
    CKHkR5Enemy m_Soldier;
    CAnimatedNode m_Node;
    CGeometry m_Geometry;
    CKBoundingSphere m_aVolumes[qce::c_uSoldierVolumes];
    CSGHotSpot m_aHotSpots[qce::c_uSoldierHotSpots];
    CParticlesNodeFx m_aEffects[qce::c_uSoldierEffects];
    CTrailNodeFx m_aTrails[qce::c_uSoldierTrails];
    IKSerializable* m_pAnimations = nullptr;  // his dictionary, the level's
    IKSerializable* m_pSounds = nullptr;      // his sound dictionary, the level's
};

std::vector<kgl::STestClip> const& qContentEnemy::SoldierClips()
{
    // Duration, turn of its bone about y, rise: a slow breath, a look
    // aside, a stride, a quicker one, a swing, a recoil, and stillness.
    static std::vector<kgl::STestClip> const s_Clips = {
        {2.0f, 0.0f, 0.03f}, {1.5f, 20.0f, 0.0f},  {1.0f, 0.0f, 0.08f}, {0.6f, 0.0f, 0.15f},
        {0.4f, 60.0f, 0.0f}, {0.5f, -30.0f, -0.05f}, {1.2f, 0.0f, 0.0f},
    };
    return s_Clips;
}

qContentEnemy::ESoldierClip qContentEnemy::SoldierClipOf(unsigned a_uNumber)
{
    switch (a_uNumber)
    {
    case 0:
    case 1:
    case 2:
    case 3: return eClipHit;  // pushed, hit from the front and from behind, bitten
    case 4: return eClipStoned;
    case 20:
    case 28: return eClipVariation;
    case 22:
    case 23:
    case 24:
    case 30:
    case 31:
    case 32: return eClipWalk;  // the move columns 0 to 2, without and with the shield
    case 25:
    case 26:
    case 33:
    case 34: return eClipRun;  // columns 3 and 4
    case 40:
    case 43:
    case 46: return eClipStrike;  // the strikes of attacks 0, 1 and 2
    default: return eClipIdle;
    }
}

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
    c.m_fGuardRadius = qce::c_fGuardRadius;
    SR5EnemyAttack& a = c.m_aAttacks[0];
    a.m_u8Enabled = 1;
    a.m_fRange = qce::c_fAttackRange;
    a.m_u8Anticipation = a.m_u8Recovery = qce::c_u8AttackPhase;
    c.m_fAttack0Charge = qce::c_fAttackCharge;
    c.m_fDelayAfterAttack = qce::c_fDelayAfterAttack;
    c.m_fHitRecovery = qce::c_fHitRecovery;
    c.m_fEjectSpeed = qce::c_fEjectSpeed;
    c.m_fEjectGravity = qce::c_fEjectGravity;
    // A running soldier leaves a pale trail.
    c.m_fMoveTrailSpeed = 3.0f;
    c.m_u32TrailColor = 0xFFE0C080;
    // His moves: a walk of 1.5 m/s, a run of 4, an arrival a metre wide, so
    // that within a tenth of it of his place he stands and turns to his facing.
    CKHkMoveCpnt::STuning& t = c.m_Move.m_Tuning;
    t.m_fRadius = 0.4f;
    t.m_fWalkAnimSpeed = 1.5f;
    t.m_fRunAnimSpeed = 4.0f;
    t.m_fStepAnimSpeed = 1.0f;
    t.m_fFastRunSpeed = 6.0f;
    t.m_fRunSpeed = 4.0f;
    t.m_fWalkSpeed = 1.5f;
    t.m_fFastAcceleration = 20.0f;
    t.m_fRunAcceleration = 10.0f;
    t.m_fWalkAcceleration = 5.0f;
    t.m_fFastTurnRate = 6.0f;
    t.m_fRunTurnRate = 3.0f;
    t.m_fWalkTurnRate = 4.0f;
    t.m_fWalkThreshold = 0.2f;
    t.m_fRunThreshold = 0.7f;
    t.m_fRunningTurnLimit = 1.0f;
    t.m_fStartRunTurnLimit = 0.8f;
    t.m_fArrivalRadius = 1.0f;
    t.m_fPathDistance = 3.0f;
    t.m_fStaticWeight = 1.0f;
    t.m_fDynamicWeight = 1.0f;
    t.m_fDestinationWeight = 1.0f;
}

qContentEnemy::CLevelEnemies::~CLevelEnemies() = default;

void qContentEnemy::CLevelEnemies::AddMedia(qContentAnimations::CLevelAnimations& a_rAnimations,
                                            qContentSounds::CLevelSounds& a_rSounds)
{
    SObjects& o = *m_pObjects;
    uint32_t const u32First = a_rAnimations.AddClips(SoldierClips());
    std::vector<uint32_t> vClips;
    for (unsigned n = 0; n < c_uSoldierAnimations; ++n)
        vClips.push_back(u32First + SoldierClipOf(n));
    o.m_pAnimations = a_rAnimations.AddDictionary(vClips);
    uint32_t au32Waves[3];
    for (unsigned w = 0; w < 3; ++w)
        au32Waves[w] = a_rSounds.AddWave(c_aszSoldierWaves[w], c_afSoldierWaveSeconds[w]);
    // Heard where he stands guard, at his chest; his place is in sector 1.
    std::vector<qContentSounds::SSound> vSounds(c_uSoldierSounds);
    for (unsigned n = 0; n < c_uSoldierSounds; ++n)
    {
        qContentSounds::SSound& r = vSounds[n];
        r.m_u32Wave = au32Waves[c_au8SoldierSoundWave[n]];
        r.m_fVolume = 0.6f;
        r.m_afPosition[0] = c_afSoldier[0];
        r.m_afPosition[1] = c_afSoldier[1] + 1.0f;
        r.m_afPosition[2] = c_afSoldier[2];
        r.m_u32Sector = uint32_t(c_i32Sector);
    }
    o.m_pSounds = a_rSounds.AddDictionary(vSounds);
}

IKSerializable* qContentEnemy::CLevelEnemies::Group() const
{
    return &m_pObjects->m_Group;
}

IKSerializable* qContentEnemy::CLevelEnemies::Bundle() const
{
    return &m_pObjects->m_aBundles[eBundleRoot];
}

void qContentEnemy::CLevelEnemies::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

IKSerializable* qContentEnemy::CLevelEnemies::FirstNode() const
{
    return &m_pObjects->m_Node;
}

void qContentEnemy::CLevelEnemies::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 13);
    // The group: its timing, no blows, no fight-zone tips, no tips effect;
    // its children the fight-zone roots of sectors 0 and 1, listed by sector.
    kr5enemy::SR5GroupData group;
    group.m_fTimeUnit = qce::c_fTimeUnit;
    group.m_Links.m_pFirstChild = &o.m_aRoots[0];
    group.m_SectorRoots = {&o.m_aRoots[0], &o.m_aRoots[1]};
    qContentWorld::LevelClass(a_rClasses, CKGrpR5Enemy::c_uClassType, CKGrpR5Enemy::c_uClassID)
        .m_Level.push_back({&o.m_Group, [group](IKFile* f) { return kr5enemy::WriteR5Group(f, group); }});
    // The roots: sector 0's has no zone; sector 1's, with its bundle, tests
    // the leader against its one zone each frame.
    kwn::SLevelClass& roots =
        qContentWorld::LevelClass(a_rClasses, CKFightZoneSectorGrpRoot::c_uClassType, CKFightZoneSectorGrpRoot::c_uClassID);
    khero::SGroupLinks root0;
    root0.m_pSibling = &o.m_aRoots[1];
    root0.m_pParent = &o.m_Group;
    roots.m_Level.push_back({&o.m_aRoots[0], [root0](IKFile* f) { return ksquadtest::WriteFightZoneRootRecord(f, root0); }});
    khero::SGroupLinks root1;
    root1.m_i32Sector = qce::c_i32Sector;
    root1.m_pParent = &o.m_Group;
    root1.m_pBundle = &o.m_aBundles[eBundleRoot];
    root1.m_pFirstChild = &o.m_Zone;
    roots.m_Level.push_back({&o.m_aRoots[1], [root1](IKFile* f) { return ksquadtest::WriteFightZoneRootRecord(f, root1); }});
    // The zone, asleep until the leader stands in its activation box, holds
    // the squad; the enemies move within its area box. Both cover the floor.
    ksquadtest::SZoneData zone;
    zone.m_Links.m_i32Sector = qce::c_i32Sector;
    zone.m_Links.m_pParent = &o.m_aRoots[1];
    zone.m_Links.m_pBundle = &o.m_aBundles[eBundleZone];
    zone.m_Links.m_pFirstChild = &o.m_Squad;
    for (unsigned b = 0; b < 2; ++b)
    {
        std::copy(qce::c_afZoneBox, qce::c_afZoneBox + 6, zone.m_afBoxes + 6 * b);
    }
    qContentWorld::LevelClass(a_rClasses, CKGrpFightZone::c_uClassType, CKGrpFightZone::c_uClassID)
        .m_Level.push_back({&o.m_Zone, [zone](IKFile* f) { return ksquadtest::WriteFightZoneRecord(f, zone); }});
    // The bundles; the pool's holds the soldier, asleep until the squad
    // spawns him, so he hears of his sector's loading.
    IKSerializable* const apGroups[eBundleCount] = {&o.m_aRoots[1], &o.m_Zone, &o.m_Squad, &o.m_Pool};
    kwn::SLevelClass& bundles = qContentWorld::LevelClass(a_rClasses, 12, 3);
    for (unsigned b = 0; b < eBundleCount; ++b)
    {
        klife::SBundleData d;
        d.m_pNext = b + 1 < eBundleCount ? &o.m_aBundles[b + 1] : o.m_pNextBundle;
        d.m_i32Priority = c_ai32EnemyPriorities[b];
        d.m_pGroup = apGroups[b];
        d.m_pFirstAsleep = b == eBundlePool ? &o.m_Soldier : nullptr;
        bundles.m_Level.push_back({&o.m_aBundles[b], [d](IKFile* f) { return klife::WriteBundleRecord(f, d); }});
    }
    // The soldier's component, without a shield nor pop points.
    qContentWorld::LevelClass(a_rClasses, CKR5EnemyCpnt::c_uClassType, CKR5EnemyCpnt::c_uClassID)
        .m_Level.push_back({&o.m_Cpnt, [&o](IKFile* f) { return kr5enemy::WriteR5EnemyCpnt(f, o.m_Cpnt, {}); }});

    // The pool in sector 1, holding the soldier, its one component the soldier's.
    khero::SGroupLinks pool;
    pool.m_i32Sector = qce::c_i32Sector;
    pool.m_pBundle = &o.m_aBundles[eBundlePool];
    qContentWorld::LevelClass(a_rClasses, CKGrpPoolSquad::c_uClassType, CKGrpPoolSquad::c_uClassID)
        .m_Level.push_back({&o.m_Pool, [&o, pool](IKFile* f) {
                                return khero::WriteGroupBasics(f, &o.m_Soldier, pool) &&
                                       ksquadtest::WritePoolRecord(f, {&o.m_Cpnt}, 0);
                            }});
    // The squad, asleep in the zone until the zone wakes: one state, its
    // members active, its anchor the world's, whose choreography holds one key placing the
    // soldier where he stands, facing the heroes; one entry, the pool's
    // soldier, one in all.
    ksquadtest::SSquadData squad;
    squad.m_States.resize(1);
    squad.m_States[0].m_pChoreography = &o.m_Choreo;
    squad.m_States[0].m_u8MemberMode = 1;  // active: he chases a leader near his place
    squad.m_Entries.push_back({&o.m_Pool, 0, 1, 0});
    squad.m_Links.m_i32Sector = qce::c_i32Sector;
    squad.m_Links.m_pParent = &o.m_Zone;
    squad.m_Links.m_pBundle = &o.m_aBundles[eBundleSquad];
    squad.m_u32LifeFlags = eLifeAsleep;
    qContentWorld::LevelClass(a_rClasses, CKGrpSquad::c_uClassType, CKGrpSquad::c_uClassID)
        .m_Level.push_back({&o.m_Squad, [squad](IKFile* f) { return ksquadtest::WriteSquadData(f, squad); }});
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
    // The soldier: asleep in the pool, type 0 on its node, in the squad, his
    // place and squad place where he stands, no death projectile; his
    // dictionaries, volumes by type as his type counts them, hot spots, and
    // his two projectile volumes (the thrown one, the whip's), offensive, on
    // his node at his waist. No sub-object: he carries no shield.
    kenemy::SEnemyData enemy;
    enemy.m_pAnimations = o.m_pAnimations;
    for (CKBoundingSphere& v : o.m_aVolumes)
        enemy.m_Volumes.push_back(&v);
    enemy.m_VolumesPerType = {1, 1, 2, 1};
    enemy.m_FirstPerType = {0, 3, 1, 4};
    IKHkEnemy::SAttackRecord projectile;
    projectile.m_u16Properties = 0x20;
    enemy.m_Attacks = {projectile, projectile};
    enemy.m_AttackValues = {0, 0};
    enemy.m_AttackOffsets = {CVector3(0.0f, 0.9f, 0.0f), CVector3(0.0f, 0.9f, 0.0f)};
    for (CSGHotSpot& h : o.m_aHotSpots)
        enemy.m_HotSpots.push_back(&h);
    enemy.m_pSounds = o.m_pSounds;
    for (CParticlesNodeFx& x : o.m_aEffects)
        enemy.m_Particles.push_back(&x);
    for (CTrailNodeFx& x : o.m_aTrails)
        enemy.m_Trails.push_back(&x);
    enemy.m_u8Type = 0;
    enemy.m_vPosition = CVector3(qce::c_afSoldier[0], qce::c_afSoldier[1], qce::c_afSoldier[2]);
    enemy.m_Place = {enemy.m_vPosition, {0.0f, 0.0f, 1.0f}};
    enemy.m_u32SquadFlags = 0;
    enemy.m_pEnemyCpnt = &o.m_Cpnt;
    enemy.m_pSquad = &o.m_Squad;
    IKSerializable* const pNode = &o.m_Node;
    qContentWorld::LevelClass(a_rClasses, CKHkR5Enemy::c_uClassType, CKHkR5Enemy::c_uClassID)
        .m_Level.push_back({&o.m_Soldier, [enemy, pNode](IKFile* f) {
                                return khero::WriteHookBasics(f, pNode, nullptr, qce::c_i32Sector, nullptr, eLifeAsleep) &&
                                       kenemy::WriteEnemyData(f, enemy) && KWriteReference(f, nullptr);
                            }});
    // Sector 1's soldier node, showing the soldier's model: an animated node
    // without a skeleton (no first bone child, no bones, no bone names), over
    // his volumes; his effects and trails after it.
    IKSerializable* const pRoot = o.m_pSectorRoot;
    IKSerializable* const pNext = &o.m_aEffects[0];
    IKSerializable* const pGeometry = &o.m_Geometry;
    IKSerializable* const pFirstVolume = &o.m_aVolumes[0];
    qContentWorld::LevelClass(a_rClasses, 11, 21).m_Streams[0].push_back(
        {&o.m_Node, [pRoot, pNext, pGeometry, pFirstVolume](IKFile* f) {
             int32_t const i32NoBones = 0;
             uint32_t const u32NoNames = 0;
             uint32_t const u32Hidden = CSGLeaf::eFlagHidden;
             return _qEnemyLeaf(f, qce::c_afSoldier, u32Hidden, pRoot, pNext) && KWriteReference(f, pFirstVolume) && KWriteReference(f, pGeometry) &&
                    KWriteReference(f, nullptr) && f->Write(&i32NoBones, 4) == 4 && f->Write(&u32NoNames, 4) == 4;
         }});
    kwn::SLevelClass& volumes = qContentWorld::LevelClass(a_rClasses, 11, 14);
    IKSerializable* const pSoldier = &o.m_Soldier;
    for (unsigned v = 0; v < qce::c_uSoldierVolumes; ++v)
    {
        float const(&af)[4] = qce::c_aafSoldierVolumes[v];
        IKSerializable* const pAfter = v + 1 < qce::c_uSoldierVolumes ? &o.m_aVolumes[v + 1] : nullptr;
        volumes.m_Streams[0].push_back({&o.m_aVolumes[v], [&af, pNode, pAfter, pSoldier](IKFile* f) {
            float const afAt[3] = {af[0], af[1], af[2]};
            return qContentWorld::WriteSphereVolume(f, afAt, pNode, pAfter, af[3], pSoldier);
        }});
    }
    // The effects: point lists (kind 3) without geometry, named; then the
    // trails on fixed anchors, each a pool of ribbons in the trail colour.
    float const afOrigin[3] = {0.0f, 0.0f, 0.0f};
    kwn::SLevelClass& effects = qContentWorld::LevelClass(a_rClasses, 11, 19);
    for (unsigned x = 0; x < qce::c_uSoldierEffects; ++x)
    {
        CParticlesNodeFx& rEffect = o.m_aEffects[x];
        std::snprintf(rEffect.m_szModelName, sizeof rEffect.m_szModelName, "%s", qce::c_aszSoldierEffects[x]);
        rEffect.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
        IKSerializable* const pAfter = x + 1 < qce::c_uSoldierEffects ? static_cast<IKSerializable*>(&o.m_aEffects[x + 1])
                                                                       : &o.m_aTrails[0];
        effects.m_Streams[0].push_back({&rEffect, [&rEffect, afOrigin, pRoot, pAfter](IKFile* f) {
            return _qEnemyLeaf(f, afOrigin, 0, pRoot, pAfter) && KWriteReference(f, nullptr) &&
                   KWriteReference(f, nullptr) && rEffect.Save(f, eSerializationLevel) == 1;
        }});
    }
    kwn::SLevelClass& trails = qContentWorld::LevelClass(a_rClasses, 11, 27);
    uint32_t const u32Fixed = uint32_t(CTrailNodeFx::eAnchorFixed) << 7;
    for (unsigned t = 0; t < qce::c_uSoldierTrails; ++t)
    {
        CTrailNodeFx& rTrail = o.m_aTrails[t];
        if (!rTrail.m_ppTrails)
        {
            // Owned as a loaded node owns them: its destruction frees them.
            rTrail.m_ppTrails = new STrailNodeData*[qce::c_uSoldierTrailPool]();
            for (unsigned r = 0; r < qce::c_uSoldierTrailPool; ++r)
            {
                STrailNodeData* const pData = rTrail.m_ppTrails[r] = new STrailNodeData;
                pData->m_ui32Color = o.m_Cpnt.m_u32TrailColor;
                pData->m_ui32PointsPerSide = qce::c_u32SoldierTrailPoints;
                pData->m_ui32VertexCount = 2 * qce::c_u32SoldierTrailPoints;
            }
            rTrail.m_ui32TrailCount = qce::c_uSoldierTrailPool;
        }
        IKSerializable* const pAfter = t + 1 < qce::c_uSoldierTrails ? &o.m_aTrails[t + 1] : o.m_pNextNode;
        trails.m_Streams[0].push_back({&rTrail, [&rTrail, afOrigin, u32Fixed, pRoot, pAfter](IKFile* f) {
            return _qEnemyLeaf(f, afOrigin, u32Fixed, pRoot, pAfter) && KWriteReference(f, nullptr) &&
                   KWriteReference(f, nullptr) && rTrail.SaveTrails(f);
        }});
    }
    kwn::SLevelClass& spots = qContentWorld::LevelClass(a_rClasses, 12, 173);
    for (unsigned h = 0; h < qce::c_uSoldierHotSpots; ++h)
    {
        CSGHotSpot& rSpot = o.m_aHotSpots[h];
        rSpot.m_pNode = &o.m_Node;
        float const(&af)[3] = qce::c_aafSoldierHotSpots[h];
        rSpot.m_v3Offset = CVector3(af[0], af[1], af[2]);
        spots.m_Streams[0].push_back({&rSpot, [&rSpot](IKFile* f) { return rSpot.Save(f, eSerializationLevel) == 1; }});
    }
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
