// Level 0's enemy objects, written by the world's level writer: the game's
// enemy group over one fight-zone root per sector, sector 1's zone holding
// the squad of the soldier, the jet pack and the turtle with its
// choreography, a squad pool per member with the member and its hidden node
// with its volumes and hot spots, and the bundles the life service walks,
// each through the enemy, squad and life libraries' record writers; their
// clips and sounds through the level's. The variants' box models are cooked
// into KModels after the world's (the soldier's is the world's).
#include "tools/qContentMake/qContentEnemy.h"
#include "tools/qContentMake/qContentWorld.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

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
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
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
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentSounds.h"

namespace
{
namespace qce = qContentEnemy;

// The life service's bundles, written by the bundle's record writer.
using CEnemyBundle = TKTestClass<12, 3, IKSerializable>;

// The bundles, one per group the life service updates, in its walk's order:
// the root first, so a zone it wakes spawns before the squad's frame; then
// one per member's pool.
enum EEnemyBundle : unsigned
{
    eBundleRoot,
    eBundleZone,
    eBundleSquad,
    eBundlePool,
    eBundleCount = eBundlePool + qce::eMemberCount
};
// Their priorities, in list order: after the heroes' bundle, before the corridor's.
constexpr int32_t c_ai32EnemyPriorities[eBundleCount] = {106, 107, 108, 109, 109, 109};

// The most volumes, hot spots, effects and trails a member's type has.
constexpr unsigned c_uMostVolumes = std::max(qce::c_uSoldierVolumes, qce::c_uTurtleVolumes);
constexpr unsigned c_uMostHotSpots = std::max(qce::c_uSoldierHotSpots, qce::c_uTurtleHotSpots);

// What sets a member apart: its type, its place and facing along x, its
// geometry, its volumes and hot spots on its node.
struct SMemberKind
{
    uint8_t m_u8Type;
    float const (*m_pafPlace)[3];
    float m_fFacingX;
    char const* m_szGeometry;
    float const (*m_paafVolumes)[4];
    unsigned m_uVolumes;
    float const (*m_paafHotSpots)[3];
    unsigned m_uHotSpots;
};
constexpr SMemberKind c_aMemberKinds[qce::eMemberCount] = {
    {0, &qce::c_afSoldier, -1.0f, qce::c_szSoldierGeometry, qce::c_aafSoldierVolumes, qce::c_uSoldierVolumes,
     qce::c_aafSoldierHotSpots, qce::c_uSoldierHotSpots},
    {qce::c_u8JetPackType, &qce::c_afJetPack, 1.0f, qce::c_szJetPackGeometry, qce::c_aafSoldierVolumes,
     qce::c_uSoldierVolumes, qce::c_aafSoldierHotSpots, qce::c_uSoldierHotSpots},
    {qce::c_u8TurtleType, &qce::c_afTurtle, -1.0f, qce::c_szTurtleGeometry, qce::c_aafTurtleVolumes,
     qce::c_uTurtleVolumes, qce::c_aafTurtleHotSpots, qce::c_uTurtleHotSpots},
};

// The clip member a_uMember's animation number a_uNumber plays.
qce::ESoldierClip _qMemberClip(unsigned a_uMember, unsigned a_uNumber)
{
    if (a_uMember == qce::eMemberTurtle)
        return a_uNumber < std::size(qce::c_aeTurtleClips) ? qce::c_aeTurtleClips[a_uNumber] : qce::eClipIdle;
    return qce::SoldierClipOf(a_uNumber);
}

// ---- Models --------------------------------------------------------------------------------

using qContentWorld::SModelBox;

// A figure in a flying harness, facing +z: legs, body and head, a gun in its
// right hand, the pack on its back with its nozzle under it and the rotor's
// blade across the top.
std::vector<SModelBox> _qJetPackBoxes()
{
    return {
        {{0.15f, 0.4f, 0.0f}, {0.1f, 0.4f, 0.1f}},   {{-0.15f, 0.4f, 0.0f}, {0.1f, 0.4f, 0.1f}},
        {{0.0f, 1.15f, 0.0f}, {0.3f, 0.35f, 0.18f}}, {{0.0f, 1.7f, 0.0f}, {0.15f, 0.15f, 0.15f}},
        {{0.45f, 1.2f, 0.25f}, {0.06f, 0.06f, 0.3f}}, {{0.0f, 1.2f, -0.35f}, {0.25f, 0.35f, 0.15f}},
        {{0.0f, 0.75f, -0.35f}, {0.1f, 0.1f, 0.1f}},  {{0.0f, 2.0f, -0.35f}, {0.9f, 0.03f, 0.08f}},
    };
}

// A block of shields 2.5 m wide and 2 m deep, facing +z: its roof, its
// walls, and the boss on its front shield.
std::vector<SModelBox> _qTurtleBoxes()
{
    return {
        {{0.0f, 1.35f, 0.0f}, {1.25f, 0.1f, 1.0f}},   {{0.0f, 0.7f, 0.95f}, {1.25f, 0.6f, 0.06f}},
        {{1.2f, 0.7f, 0.0f}, {0.06f, 0.6f, 0.95f}},   {{-1.2f, 0.7f, 0.0f}, {0.06f, 0.6f, 0.95f}},
        {{0.0f, 0.7f, -0.95f}, {1.25f, 0.6f, 0.06f}}, {{0.0f, 0.8f, 1.06f}, {0.25f, 0.25f, 0.05f}},
    };
}

bool _qContentBuildEnemy(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qce::c_szJetPackModel, _qJetPackBoxes()},
                                          std::pair{qce::c_szTurtleModel, _qTurtleBoxes()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oEnemyBuilder("Enemy", 257, &_qContentBuildEnemy, {"KModels"});

// ---- Level 0's enemy objects ---------------------------------------------------------------

// A leaf's record at a place, with its flags, upright, facing +z or (with
// a_fFacingX of 1 or -1) along x: a member's node is hidden until its squad
// spawns it, facing as its key does (the turtle keeps the facing it was
// placed with).
bool _qEnemyLeaf(IKFile* a_pFile, float const (&a_afAt)[3], uint32_t a_u32Flags, IKSerializable* a_pParent,
                 IKSerializable* a_pNext, float a_fFacingX = 0.0f)
{
    LwMatrix m = {};
    m.up.y = 1.0f;
    if (a_fFacingX != 0.0f)
    {
        m.at.x = a_fFacingX;
        m.right.z = -a_fFacingX;  // right = up x at keeps the axes right-handed
    }
    else
    {
        m.right.x = m.at.z = 1.0f;
    }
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

// One member's objects: its pool, its hidden node with its geometry,
// volumes, hot spots, effects and trails, and its dictionaries.
struct SMemberObjects
{
    CKGrpPoolSquad m_Pool;
    CAnimatedNode m_Node;
    CGeometry m_Geometry;
    CKBoundingSphere m_aVolumes[c_uMostVolumes];
    CSGHotSpot m_aHotSpots[c_uMostHotSpots];
    CParticlesNodeFx m_aEffects[qce::c_uSoldierEffects];
    CTrailNodeFx m_aTrails[qce::c_uSoldierTrails];
    IKSerializable* m_pAnimations = nullptr;  // its dictionary, the level's
    IKSerializable* m_pSounds = nullptr;      // its sound dictionary, the level's
};

struct qContentEnemy::CLevelEnemies::SObjects
{
    IKSerializable* m_pSectorRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CKGrpR5Enemy m_Group;  // and the source of the types' counts
    CKFightZoneSectorGrpRoot m_aRoots[2];  // sectors 0 and 1
    CKGrpFightZone m_Zone;
    CEnemyBundle m_aBundles[eBundleCount];
    // The members' components, the sources of their records' fields.
    CKR5EnemyCpnt m_Cpnt;
    CKR5JetPackEnemyCpnt m_JetPackCpnt;
    CKR5TurtleEnemyCpnt m_TurtleCpnt;
    CKGrpSquad m_Squad;
    CKChoreography m_Choreo;
    CKChoreoKey m_Key;
    CKHkR5Enemy m_Soldier;
    CKHkR5JetPackEnemy m_JetPack;
    CKHkR5TurtleEnemy m_Turtle;
    SMemberObjects m_aMembers[eMemberCount];

    IKSerializable* Hook(unsigned a_uMember)
    {
        IKSerializable* const apHooks[eMemberCount] = {&m_Soldier, &m_JetPack, &m_Turtle};
        return apHooks[a_uMember];
    }
    IKSerializable* Cpnt(unsigned a_uMember)
    {
        IKSerializable* const apCpnts[eMemberCount] = {&m_Cpnt, &m_JetPackCpnt, &m_TurtleCpnt};
        return apCpnts[a_uMember];
    }
    // The node after member a_uMember's last effect or trail: the next member's, or the level's.
    IKSerializable* NodeAfter(unsigned a_uMember)
    {
        return a_uMember + 1 < eMemberCount ? &m_aMembers[a_uMember + 1].m_Node : m_pNextNode;
    }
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

namespace
{
// The soldier's moves, which the jet pack's flight and the turtle's walk
// start from: a walk of 1.5 m/s, a run of 4, an arrival a metre wide, so
// that within a tenth of it of his place he stands and turns to his facing.
void _qSoldierMoves(CKHkMoveCpnt::STuning& t)
{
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

// The soldier's tuning, which the jet pack's starts from.
void _qSoldierTuning(CKR5EnemyCpnt& c)
{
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
    _qSoldierMoves(c.m_Move.m_Tuning);
}
}  // namespace

qContentEnemy::CLevelEnemies::CLevelEnemies(IKSerializable* a_pSectorRoot, IKSerializable* a_pNextNode)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pSectorRoot = a_pSectorRoot;
    m_pObjects->m_pNextNode = a_pNextNode;
    _qSoldierTuning(m_pObjects->m_Cpnt);
    // The jet pack: the soldier's tuning, its guard and its strafing pass
    // (attack 0, three shots a fifth of a second apart) within a few metres
    // of its place; it hovers, stalls when stoned for a second and a half,
    // hangs half a second and sinks.
    CKR5JetPackEnemyCpnt& j = m_pObjects->m_JetPackCpnt;
    _qSoldierTuning(j);
    j.m_fHeight = 1.5f;
    j.m_aAttacks[0].m_fRange = 3.0f;
    j.m_aAttacks[0].m_u8Anticipation = 1;
    j.m_fDelayAfterAttack = 4.0f;
    j.m_fStonedTime = 1.5f;
    j.m_fHoverHeight = qce::c_fHoverHeight;
    j.m_fHoverHeightSpread = qce::c_fHoverSpread;
    j.m_fHoverClimbSpeed = 1.0f;
    j.m_fFlyingPropellerSpin = 12.0f;
    j.m_fStalledPropellerSpin = 8.0f;
    j.m_fStalledPropellerMinSpin = 1.0f;
    j.m_fStalledPropellerSpinDecel = 6.0f;
    j.m_fCruiseSpeed = 5.0f;
    j.m_fCruiseTurnSpeed = 2.5f;
    j.m_fAttackHeight = 3.0f;
    j.m_fAttackClimbSpeed = 1.5f;
    j.m_fShotSpeed = 10.0f;
    j.m_fAttackRange = 4.0f;
    j.m_fAttackDuration = 8.0f;
    j.m_u8ShotCount = 3;
    j.m_fShotDelay = 0.2f;
    j.m_fStonedFallSpeed = 1.0f;
    j.m_fStonedHoverTime = 0.5f;
    // The turtle: a slow walk, a charge of its attack distance after an
    // anticipation of 0.6 s, then a second and a half without attacking;
    // its spears out in 0.3 s, half as long again and raised, back in 0.3 s.
    CKR5TurtleEnemyCpnt& t = m_pObjects->m_TurtleCpnt;
    _qSoldierMoves(t.m_Move.m_Tuning);
    t.m_Move.m_Tuning.m_fFastRunSpeed = 2.0f;
    t.m_u8StartHitPoints = qce::c_u8TurtleHitPoints;
    t.m_fAttackDistance = qce::c_fTurtleAttackDistance;
    t.m_fAnticipTime = 0.6f;
    t.m_fChargeTime = 1.0f;
    t.m_fNoAttackTime = 1.5f;
    t.m_fChargeDistance = qce::c_fTurtleAttackDistance;
    t.m_fMoveAnimSpeed = 1.0f;
    t.m_fPilumRaise = 0.4f;
    t.m_fPilumScale = 1.5f;
    t.m_fPilumOutTime = 0.3f;
    t.m_fPilumInTime = 0.3f;
}

qContentEnemy::CLevelEnemies::~CLevelEnemies() = default;

void qContentEnemy::CLevelEnemies::AddMedia(qContentAnimations::CLevelAnimations& a_rAnimations,
                                            qContentSounds::CLevelSounds& a_rSounds)
{
    SObjects& o = *m_pObjects;
    uint32_t const u32First = a_rAnimations.AddClips(SoldierClips());
    uint32_t au32Waves[3];
    for (unsigned w = 0; w < 3; ++w)
        au32Waves[w] = a_rSounds.AddWave(c_aszSoldierWaves[w], c_afSoldierWaveSeconds[w]);
    for (unsigned m = 0; m < eMemberCount; ++m)
    {
        SMemberKind const& k = c_aMemberKinds[m];
        SMemberObjects& r = o.m_aMembers[m];
        std::vector<uint32_t> vClips;
        for (unsigned n = 0; n < o.m_Group.GetNumberOfAnimation(k.m_u8Type); ++n)
            vClips.push_back(u32First + _qMemberClip(m, n));
        r.m_pAnimations = a_rAnimations.AddDictionary(vClips);
        // Heard where it stands guard, a metre up; its place is in sector 1.
        std::vector<qContentSounds::SSound> vSounds(o.m_Group.GetNumberOfSound(k.m_u8Type));
        for (unsigned n = 0; n < vSounds.size(); ++n)
        {
            qContentSounds::SSound& rSound = vSounds[n];
            rSound.m_u32Wave = au32Waves[n < c_uSoldierSounds ? c_au8SoldierSoundWave[n] : 1];
            rSound.m_fVolume = 0.6f;
            rSound.m_afPosition[0] = (*k.m_pafPlace)[0];
            rSound.m_afPosition[1] = (*k.m_pafPlace)[1] + 1.0f;
            rSound.m_afPosition[2] = (*k.m_pafPlace)[2];
            rSound.m_u32Sector = uint32_t(c_i32Sector);
        }
        r.m_pSounds = a_rSounds.AddDictionary(vSounds);
    }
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
    return &m_pObjects->m_aMembers[eMemberSoldier].m_Node;
}

void qContentEnemy::CLevelEnemies::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 20);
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
    // The bundles; each pool's holds its member, asleep until the squad
    // spawns it, so it hears of its sector's loading.
    IKSerializable* const apGroups[eBundleCount] = {&o.m_aRoots[1], &o.m_Zone, &o.m_Squad,
                                                    &o.m_aMembers[eMemberSoldier].m_Pool,
                                                    &o.m_aMembers[eMemberJetPack].m_Pool,
                                                    &o.m_aMembers[eMemberTurtle].m_Pool};
    kwn::SLevelClass& bundles = qContentWorld::LevelClass(a_rClasses, 12, 3);
    for (unsigned b = 0; b < eBundleCount; ++b)
    {
        klife::SBundleData d;
        d.m_pNext = b + 1 < eBundleCount ? &o.m_aBundles[b + 1] : o.m_pNextBundle;
        d.m_i32Priority = c_ai32EnemyPriorities[b];
        d.m_pGroup = apGroups[b];
        d.m_pFirstAsleep = b >= eBundlePool ? o.Hook(b - eBundlePool) : nullptr;
        bundles.m_Level.push_back({&o.m_aBundles[b], [d](IKFile* f) { return klife::WriteBundleRecord(f, d); }});
    }
    // The components: the soldier's without a shield nor pop points, the
    // jet pack's over the same enemy component's record, the turtle's.
    qContentWorld::LevelClass(a_rClasses, CKR5EnemyCpnt::c_uClassType, CKR5EnemyCpnt::c_uClassID)
        .m_Level.push_back({&o.m_Cpnt, [&o](IKFile* f) { return kr5enemy::WriteR5EnemyCpnt(f, o.m_Cpnt, {}); }});
    qContentWorld::LevelClass(a_rClasses, CKR5JetPackEnemyCpnt::c_uClassType, CKR5JetPackEnemyCpnt::c_uClassID)
        .m_Level.push_back({&o.m_JetPackCpnt, [&o](IKFile* f) {
                                return kr5enemy::WriteJetPackCpnt(f, o.m_JetPackCpnt, o.m_JetPackCpnt);
                            }});
    qContentWorld::LevelClass(a_rClasses, CKR5TurtleEnemyCpnt::c_uClassType, CKR5TurtleEnemyCpnt::c_uClassID)
        .m_Level.push_back({&o.m_TurtleCpnt, [&o](IKFile* f) { return kr5enemy::WriteTurtleCpnt(f, o.m_TurtleCpnt); }});

    // The squad, asleep in the zone until the zone wakes: one state, its
    // members active, its anchor the world's, whose choreography holds one
    // key placing each member where it stands, facing along x; one entry a
    // member, each its pool's one member.
    ksquadtest::SSquadData squad;
    squad.m_States.resize(1);
    squad.m_States[0].m_pChoreography = &o.m_Choreo;
    squad.m_States[0].m_u8MemberMode = 1;  // active: each chases a leader near its place
    std::vector<ksquadtest::SPos> vPlaces;
    for (unsigned m = 0; m < eMemberCount; ++m)
    {
        squad.m_Entries.push_back({&o.m_aMembers[m].m_Pool, 0, 1, 0});
        float const(&af)[3] = *c_aMemberKinds[m].m_pafPlace;
        ksquadtest::SPos place;
        place.m_vPoint = CVector3(af[0], af[1], af[2]);
        place.m_vDirection = CVector3(c_aMemberKinds[m].m_fFacingX, 0.0f, 0.0f);
        place.m_u8Entry = uint8_t(m);
        vPlaces.push_back(place);
    }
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
        .m_Level.push_back({&o.m_Key, [vPlaces](IKFile* f) {
                                return ksquadtest::WriteChoreoKeyRecord(f, vPlaces, qce::c_fKeySeconds, 0);
                            }});
    for (unsigned m = 0; m < eMemberCount; ++m)
        AddMember(a_rClasses, m);
}

void qContentEnemy::CLevelEnemies::AddMember(std::vector<kwn::SLevelClass>& a_rClasses, unsigned a_uMember) const
{
    SObjects& o = *m_pObjects;
    SMemberKind const& k = c_aMemberKinds[a_uMember];
    SMemberObjects& r = o.m_aMembers[a_uMember];
    CKGrpR5Enemy& rTypes = o.m_Group;
    uint8_t const u8Type = k.m_u8Type;
    IKSerializable* const pHook = o.Hook(a_uMember);
    float const(&afPlace)[3] = *k.m_pafPlace;
    unsigned const uVolumes = std::min(rTypes.GetNumberOfBoundings(u8Type), k.m_uVolumes);
    unsigned const uHotSpots = std::min(rTypes.GetNumberOfHotSpots(u8Type), k.m_uHotSpots);
    unsigned const uEffects = std::min(rTypes.GetNumberOfParticles(u8Type), qce::c_uSoldierEffects);
    unsigned const uTrails = std::min(rTypes.GetNumberOfTrails(u8Type), qce::c_uSoldierTrails);

    // The pool in sector 1, holding the member, its one component the member's.
    khero::SGroupLinks pool;
    pool.m_i32Sector = qce::c_i32Sector;
    pool.m_pBundle = &o.m_aBundles[eBundlePool + a_uMember];
    IKSerializable* const pCpnt = o.Cpnt(a_uMember);
    qContentWorld::LevelClass(a_rClasses, CKGrpPoolSquad::c_uClassType, CKGrpPoolSquad::c_uClassID)
        .m_Level.push_back({&r.m_Pool, [pHook, pCpnt, pool](IKFile* f) {
                                return khero::WriteGroupBasics(f, pHook, pool) && ksquadtest::WritePoolRecord(f, {pCpnt}, 0);
                            }});
    // The member: asleep in the pool, of its type on its node, in the squad,
    // its place and squad place where it stands; its dictionaries, volumes by
    // type as its type counts them, hot spots, and its type's projectile
    // volumes (the soldier's and the jet pack's two: the thrown one, the
    // whip's), offensive, on its node at its waist. No sub-object: no shield,
    // no spinning rotor, no spears of their own. The soldier and the jet pack
    // have no death projectile, and the jet pack no bomb.
    kenemy::SEnemyData enemy;
    enemy.m_pAnimations = r.m_pAnimations;
    for (unsigned v = 0; v < uVolumes; ++v)
        enemy.m_Volumes.push_back(&r.m_aVolumes[v]);
    for (uint8_t t = 0; t < rTypes.GetNumberOfBVType(); ++t)
    {
        enemy.m_VolumesPerType.push_back(uint8_t(rTypes.GetNumberOfBVByType(u8Type, t)));
        enemy.m_FirstPerType.push_back(uint8_t(rTypes.GetIndexOfBVByType(u8Type, t)));
    }
    IKHkEnemy::SAttackRecord projectile;
    projectile.m_u16Properties = 0x20;
    for (unsigned p = 0; p < rTypes.GetNumberOfBoundingsProj(u8Type); ++p)
    {
        enemy.m_Attacks.push_back(projectile);
        enemy.m_AttackValues.push_back(0);
        enemy.m_AttackOffsets.push_back(CVector3(0.0f, 0.9f, 0.0f));
    }
    for (unsigned h = 0; h < uHotSpots; ++h)
        enemy.m_HotSpots.push_back(&r.m_aHotSpots[h]);
    enemy.m_pSounds = r.m_pSounds;
    for (unsigned x = 0; x < uEffects; ++x)
        enemy.m_Particles.push_back(&r.m_aEffects[x]);
    for (unsigned t = 0; t < uTrails; ++t)
        enemy.m_Trails.push_back(&r.m_aTrails[t]);
    enemy.m_u8Type = u8Type;
    enemy.m_vPosition = CVector3(afPlace[0], afPlace[1], afPlace[2]);
    enemy.m_Place = {enemy.m_vPosition, {0.0f, 0.0f, 1.0f}};
    enemy.m_u32SquadFlags = 0;
    enemy.m_pEnemyCpnt = pCpnt;
    enemy.m_pSquad = &o.m_Squad;
    IKSerializable* const pNode = &r.m_Node;
    unsigned const uTail = a_uMember == eMemberTurtle ? 0 : a_uMember == eMemberJetPack ? 2 : 1;
    kwn::SLevelClass& hooks = a_uMember == eMemberTurtle
                                  ? qContentWorld::LevelClass(a_rClasses, CKHkR5TurtleEnemy::c_uClassType, CKHkR5TurtleEnemy::c_uClassID)
                              : a_uMember == eMemberJetPack
                                  ? qContentWorld::LevelClass(a_rClasses, CKHkR5JetPackEnemy::c_uClassType, CKHkR5JetPackEnemy::c_uClassID)
                                  : qContentWorld::LevelClass(a_rClasses, CKHkR5Enemy::c_uClassType, CKHkR5Enemy::c_uClassID);
    hooks.m_Level.push_back({pHook, [enemy, pNode, uTail](IKFile* f) {
                                 bool bOk = khero::WriteHookBasics(f, pNode, nullptr, qce::c_i32Sector, nullptr, eLifeAsleep) &&
                                            kenemy::WriteEnemyData(f, enemy);
                                 for (unsigned u = 0; u < uTail; ++u)
                                     bOk = bOk && KWriteReference(f, nullptr);  // the death projectile, the bomb
                                 return bOk;
                             }});
    // Sector 1's node of the member, showing its model: an animated node
    // without a skeleton (no first bone child, no bones, no bone names), over
    // its volumes; its effects and trails after it.
    IKSerializable* const pRoot = o.m_pSectorRoot;
    IKSerializable* const pAfterTrails = o.NodeAfter(a_uMember);
    IKSerializable* const pFirstTrail = uTrails ? static_cast<IKSerializable*>(&r.m_aTrails[0]) : pAfterTrails;
    IKSerializable* const pNext = uEffects ? static_cast<IKSerializable*>(&r.m_aEffects[0]) : pFirstTrail;
    IKSerializable* const pGeometry = &r.m_Geometry;
    IKSerializable* const pFirstVolume = uVolumes ? &r.m_aVolumes[0] : nullptr;
    qContentWorld::LevelClass(a_rClasses, 11, 21).m_Streams[0].push_back(
        {&r.m_Node, [&afPlace, &k, pRoot, pNext, pGeometry, pFirstVolume](IKFile* f) {
             int32_t const i32NoBones = 0;
             uint32_t const u32NoNames = 0;
             uint32_t const u32Hidden = CSGLeaf::eFlagHidden;
             return _qEnemyLeaf(f, afPlace, u32Hidden, pRoot, pNext, k.m_fFacingX) && KWriteReference(f, pFirstVolume) && KWriteReference(f, pGeometry) &&
                    KWriteReference(f, nullptr) && f->Write(&i32NoBones, 4) == 4 && f->Write(&u32NoNames, 4) == 4;
         }});
    kwn::SLevelClass& volumes = qContentWorld::LevelClass(a_rClasses, 11, 14);
    for (unsigned v = 0; v < uVolumes; ++v)
    {
        float const(&af)[4] = k.m_paafVolumes[v];
        IKSerializable* const pAfter = v + 1 < uVolumes ? &r.m_aVolumes[v + 1] : nullptr;
        volumes.m_Streams[0].push_back({&r.m_aVolumes[v], [&af, pNode, pAfter, pHook](IKFile* f) {
            float const afAt[3] = {af[0], af[1], af[2]};
            return qContentWorld::WriteSphereVolume(f, afAt, pNode, pAfter, af[3], pHook);
        }});
    }
    // The effects: point lists (kind 3) without geometry, named; then the
    // trails on fixed anchors, each a pool of ribbons in the trail colour.
    float const afOrigin[3] = {0.0f, 0.0f, 0.0f};
    kwn::SLevelClass& effects = qContentWorld::LevelClass(a_rClasses, 11, 19);
    for (unsigned x = 0; x < uEffects; ++x)
    {
        CParticlesNodeFx& rEffect = r.m_aEffects[x];
        std::snprintf(rEffect.m_szModelName, sizeof rEffect.m_szModelName, "%s", qce::c_aszSoldierEffects[x]);
        rEffect.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
        IKSerializable* const pAfter = x + 1 < uEffects ? static_cast<IKSerializable*>(&r.m_aEffects[x + 1]) : pFirstTrail;
        effects.m_Streams[0].push_back({&rEffect, [&rEffect, afOrigin, pRoot, pAfter](IKFile* f) {
            return _qEnemyLeaf(f, afOrigin, 0, pRoot, pAfter) && KWriteReference(f, nullptr) &&
                   KWriteReference(f, nullptr) && rEffect.Save(f, eSerializationLevel) == 1;
        }});
    }
    kwn::SLevelClass& trails = qContentWorld::LevelClass(a_rClasses, 11, 27);
    uint32_t const u32Fixed = uint32_t(CTrailNodeFx::eAnchorFixed) << 7;
    for (unsigned t = 0; t < uTrails; ++t)
    {
        CTrailNodeFx& rTrail = r.m_aTrails[t];
        if (!rTrail.m_ppTrails)
        {
            // Owned as a loaded node owns them: its destruction frees them.
            rTrail.m_ppTrails = new STrailNodeData*[qce::c_uSoldierTrailPool]();
            for (unsigned p = 0; p < qce::c_uSoldierTrailPool; ++p)
            {
                STrailNodeData* const pData = rTrail.m_ppTrails[p] = new STrailNodeData;
                pData->m_ui32Color = o.m_Cpnt.m_u32TrailColor;
                pData->m_ui32PointsPerSide = qce::c_u32SoldierTrailPoints;
                pData->m_ui32VertexCount = 2 * qce::c_u32SoldierTrailPoints;
            }
            rTrail.m_ui32TrailCount = qce::c_uSoldierTrailPool;
        }
        IKSerializable* const pAfter = t + 1 < uTrails ? &r.m_aTrails[t + 1] : pAfterTrails;
        trails.m_Streams[0].push_back({&rTrail, [&rTrail, afOrigin, u32Fixed, pRoot, pAfter](IKFile* f) {
            return _qEnemyLeaf(f, afOrigin, u32Fixed, pRoot, pAfter) && KWriteReference(f, nullptr) &&
                   KWriteReference(f, nullptr) && rTrail.SaveTrails(f);
        }});
    }
    kwn::SLevelClass& spots = qContentWorld::LevelClass(a_rClasses, 12, 173);
    for (unsigned h = 0; h < uHotSpots; ++h)
    {
        CSGHotSpot& rSpot = r.m_aHotSpots[h];
        rSpot.m_pNode = &r.m_Node;
        float const(&af)[3] = k.m_paafHotSpots[h];
        rSpot.m_v3Offset = CVector3(af[0], af[1], af[2]);
        spots.m_Streams[0].push_back({&rSpot, [&rSpot](IKFile* f) { return rSpot.Save(f, eSerializationLevel) == 1; }});
    }
    kgl::SGeometryData const data = qContentWorld::ModelGeometry(k.m_szGeometry);
    qContentWorld::LevelClass(a_rClasses, 10, 2).m_Streams[0].push_back(
        {&r.m_Geometry, [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
}
