// The sample heroes: Snibbet's box model, cooked into KModels after the
// world's models (it shares the world's model writer), and level 0's hero
// group with Corlan, Grummet and Snibbet, written by the world's level writer:
// each hero's base rows and game record by the heroes' record writers, the
// group's record by the group's own writer.
#include "tools/qContentMake/qContentHeroes.h"

#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qch = qContentHeroes;

// The dog: a long low body on four legs, its head forward (+z) and its tail
// up behind, so that a turning dog is seen to turn.
std::vector<qContentWorld::SModelBox> _qHeroesDog()
{
    return {
        {{0.0f, 0.42f, 0.0f}, {0.14f, 0.12f, 0.34f}},     // body
        {{0.0f, 0.62f, 0.42f}, {0.11f, 0.11f, 0.13f}},    // head
        {{-0.09f, 0.15f, 0.24f}, {0.04f, 0.15f, 0.04f}},  // legs
        {{0.09f, 0.15f, 0.24f}, {0.04f, 0.15f, 0.04f}},
        {{-0.09f, 0.15f, -0.24f}, {0.04f, 0.15f, 0.04f}},
        {{0.09f, 0.15f, -0.24f}, {0.04f, 0.15f, 0.04f}},
        {{0.0f, 0.62f, -0.38f}, {0.03f, 0.12f, 0.03f}},   // tail
    };
}

bool _qContentBuildHeroes(qSContentContext& a_rContext)
{
    if (!qContentWorld::WriteBoxModel(qch::c_szSnibbetModel, _qHeroesDog()))
    {
        a_rContext.m_sError = std::string("cannot write KModels/") + qch::c_szSnibbetModel;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oHeroesBuilder("Heroes", 255, &_qContentBuildHeroes, {"KModels"});

// ---- Level 0's hero objects ---------------------------------------------------------------

using CHeroesBundle = TKTestClass<12, 3, IKSerializable>;

constexpr int32_t c_i32HeroesPriority = 105;  // after the bonus group's bundle, before the corridor's

// The speed modes a stick picks by how far it is pushed (of 255): standing
// at rest, a walk past a sixth, a run past two thirds, and there the fastest
// run once the game allows it (off at the start); the group's later modes
// stay as the writer counts them, off.
std::vector<SHeroSpeedMode> _qHeroSpeedModes()
{
    auto const Mode = [](float a_fSpeed, uint8_t a_u8Threshold, uint8_t a_u8Enabled = 1) {
        SHeroSpeedMode m = {};
        m.m_afEntrySpeeds[0] = m.m_afEntrySpeeds[1] = m.m_afEntrySpeeds[2] = a_fSpeed;
        m.m_fAnimNormalHorizontalSpeed = m.m_fAlternativeSpeed = a_fSpeed;
        m.m_au16TurnRates[0] = 540;  // degrees per second, on the ground and in the air
        m.m_au16TurnRates[1] = 360;
        m.m_u8StickThreshold = a_u8Threshold;
        m.m_u8InitiallyEnabled = a_u8Enabled;
        return m;
    };
    return {Mode(qch::c_afSpeeds[0], 0), Mode(qch::c_afSpeeds[1], 40), Mode(qch::c_afSpeeds[2], 170),
            Mode(qch::c_afSpeeds[3], 170, 0)};
}

}  // namespace

struct qContentHeroes::CLevelHeroes::SObjects
{
    IKSerializable* m_pSectorRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CKGrpR5Hero m_Group;
    CKHkR5Hero m_aHeroes[3];
    CHeroesBundle m_Bundle;
    CAnimatedNode m_aNodes[3];  // the hero node kind: the bridge gives Corlan's and Grummet's both models
    CNode m_LeaderMovable;      // after the hero nodes; the group hangs it under the leader's
    CGeometry m_aGeometries[3];
    CKR5SpawnPoint m_Spawn;  // named by its GUID: the game file's spawn point
    IKSerializable* m_pAnimations = nullptr;

    ~SObjects()
    {
        // The level's, not the group's.
        m_Group.m_pComboTwister = m_Group.m_pComboMonolithRain = m_Group.m_pComboLightning = nullptr;
        m_Group.Destroy();
    }
};

qContentHeroes::CLevelHeroes::CLevelHeroes(IKSerializable* a_pSectorRoot, IKSerializable* a_pNextNode)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pSectorRoot = a_pSectorRoot;
    o.m_pNextNode = a_pNextNode;
    // The group: three heroes, one leader with eight places, the switch's
    // delays and cooldown, no sounds nor beacons yet; the Twister's data
    // when the level has one.
    o.m_Group.m_ppHeros = new IKHkHero*[3]{&o.m_aHeroes[0], &o.m_aHeroes[1], &o.m_aHeroes[2]};
    o.m_Group.m_u8HeroCount = 3;
    o.m_Group.m_fCameraSmoothSwitchDistance = 12.5f;
    o.m_Group.m_fCameraSwitchTime = 0.75f;
    o.m_Group.m_fLoadedPlacementRadius = 2.0f;
    o.m_Group.m_fPlaceKeepingMargin = 0.25f;
    o.m_Group.m_fMaxPlaceHeightDifference = 1.0f;
    o.m_Group.m_u16LeaderViewAngle = 90;
    o.m_Group.m_u8PlacesPerLeader = 8;
    o.m_Group.m_fSwitchDelay = 0.3f;
    o.m_Group.m_fSwitchDelayFight = 0.6f;
    o.m_Group.m_fSwitchCooldown = 0.5f;
    o.m_Group.m_fBiteMaxTime = 2.0f;
    o.m_Group.m_pVirtualMovable = &o.m_LeaderMovable;
    o.m_Spawn.m_oGuid = CGuid{{0x4C30, qContentWorld::c_uSpawnPointGuidWord, 0, 0}};
}

qContentHeroes::CLevelHeroes::~CLevelHeroes() = default;

IKSerializable* qContentHeroes::CLevelHeroes::FirstNode() const
{
    return &m_pObjects->m_aNodes[0];
}

IKSerializable* qContentHeroes::CLevelHeroes::LeaderMovable() const
{
    return &m_pObjects->m_LeaderMovable;
}

IKSerializable* qContentHeroes::CLevelHeroes::SpawnPoint() const
{
    return &m_pObjects->m_Spawn;
}

IKSerializable* qContentHeroes::CLevelHeroes::Group() const
{
    return &m_pObjects->m_Group;
}

IKSerializable* qContentHeroes::CLevelHeroes::Bundle() const
{
    return &m_pObjects->m_Bundle;
}

void qContentHeroes::CLevelHeroes::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

void qContentHeroes::CLevelHeroes::SetComboTwister(IKSerializable* a_pData)
{
    m_pObjects->m_Group.m_pComboTwister = a_pData;
}

void qContentHeroes::CLevelHeroes::SetCombos(IKSerializable* a_pMonolithRain, IKSerializable* a_pLightning)
{
    m_pObjects->m_Group.m_pComboMonolithRain = a_pMonolithRain;
    m_pObjects->m_Group.m_pComboLightning = a_pLightning;
}

void qContentHeroes::CLevelHeroes::SetAnimations(IKSerializable* a_pDictionary)
{
    m_pObjects->m_pAnimations = a_pDictionary;
}

void qContentHeroes::CLevelHeroes::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 7);

    // The group in sector 1, with its bundle and its first hero; its record
    // after the basics is its own writer's.
    kbonus::SGroupLinks links;
    links.m_i32Sector = qch::c_i32Sector;
    links.m_pBundle = &o.m_Bundle;
    qContentWorld::LevelClass(a_rClasses, CKGrpR5Hero::c_uClassType, CKGrpR5Hero::c_uClassID)
        .m_Level.push_back({&o.m_Group, [&o, links](IKFile* f) {
                                return kbonus::WriteBonusGroupBasics(f, 0, &o.m_aHeroes[0], links) &&
                                       o.m_Group.Save(f, eSerializationLevel) == 1;
                            }});
    qContentWorld::LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_Bundle, [&o](IKFile* f) {
        return klife::WriteBundleRecord(f, {o.m_pNextBundle, c_i32HeroesPriority, &o.m_Group, &o.m_aHeroes[0], nullptr});
    }});

    // The heroes, each the next one's life and hook: the basics, the base's
    // rows and the game hero's record by the heroes' record writers. Corlan
    // leads player 0, Grummet and Snibbet follow him; Snibbet never leads.
    kwn::SLevelClass& heroes = qContentWorld::LevelClass(a_rClasses, CKHkR5Hero::c_uClassType, CKHkR5Hero::c_uClassID);
    for (uint8_t h = 0; h < 3; ++h)
    {
        khero::SHeroRowsData rows;
        rows.m_pGroup = &o.m_Group;
        rows.m_au8Indices[0] = h;
        rows.m_au8Indices[1] = 0;
        rows.m_au8Indices[2] = 0;
        float const(&af)[3] = qch::c_aafStart[h];
        rows.m_Initial = {CVector3(af[0], af[1], af[2]), CVector3(0.0f, 0.0f, 1.0f), 0, 0};
        rows.m_au8Feet[0] = rows.m_au8Feet[1] = 0xFF;  // no hot spots yet
        rows.m_i8BodyHotSpot = -1;
        rows.m_apSingles[1] = o.m_pAnimations;
        SHeroAbilities abilities = {};
        abilities.m_u8CanBecomeLeader = h < 2 ? 1 : 0;
        abilities.m_u8CanMove = 1;
        abilities.m_u8CanJump = 1;
        abilities.m_u8SlopeTest = 1;
        abilities.m_u8CanUseCatapult = h == 0 ? 1 : 0;  // Corlan rides level 0's catapult, Grummet winds it
        abilities.m_u8CanHitCatapult = h == 1 ? 1 : 0;
        std::memcpy(rows.m_au8Abilities, &abilities, sizeof abilities);
        rows.m_u8SpeedModes = o.m_Group.GetChildNumberOfSpeedModes(h);
        rows.m_u8Jumps = o.m_Group.GetChildNumberOfJumps(h);
        rows.m_u8Radii = o.m_Group.GetChildNumberOfBoundings(h);
        // The writer's floats count up from here: speed mode 0, the one a
        // stick at rest picks, enters at 0, so a hero left alone stands.
        rows.m_fFirst = 0.0f;
        // Counted values would make gravity lift a hero in the air and its
        // steps 69 units high: the impulse and the tuning are a ground
        // hero's, brisk on the floor, so that a hero a machine lets go of at
        // speed stops within a step.
        rows.m_Impulse = khero::c_GroundHeroImpulse;
        rows.m_Tuning = khero::LevelHeroTuning();
        rows.m_Tuning->m_fAccelerationOnGround = 60.0f;
        rows.m_SpeedModeRows = _qHeroSpeedModes();
        IKSerializable* const pNext = h + 1 < 3 ? &o.m_aHeroes[h + 1] : nullptr;
        IKSerializable* const pNode = &o.m_aNodes[h];
        heroes.m_Level.push_back({&o.m_aHeroes[h], [rows, pNode, pNext](IKFile* f) {
                                      return khero::WriteHookBasics(f, pNode, pNext, qch::c_i32Sector, pNext) &&
                                             khero::WriteHeroRows(f, rows) &&
                                             kr5hero::WriteR5Record(f, kr5hero::SR5RecordData());
                                  }});
    }

    // The game file's spawn point in level 0: no camera beacon, effect nor
    // trigger; each hero's start beacon (sector, kluster, kind slot, beacon),
    // the leaders and players as the heroes' records give them, no weather.
    kwn::SLevelClass spawn(CKR5SpawnPoint::c_uClassType, CKR5SpawnPoint::c_uClassID, 1, 1, 0);
    spawn.m_GuidObjects = {{&o.m_Spawn, [](IKFile* f) {
                                uint32_t const u32NoCameraBeacon = 0xFFFFFFFF, u32NoTrigger = 0;
                                uint8_t au8Beacons[3][4];
                                for (uint8_t h = 0; h < 3; ++h)
                                {
                                    std::memcpy(au8Beacons[h], qContentBonus::c_au8HeroBeaconSet, 3);
                                    au8Beacons[h][3] = h;
                                }
                                uint8_t const u8NoPairs = 0;
                                return f->Write(&u32NoCameraBeacon, 4) == 4 && KWriteReference(f, nullptr) &&
                                       f->Write(&u32NoTrigger, 4) == 4 && f->Write(au8Beacons, 12) == 12 &&
                                       f->Write(&u8NoPairs, 1) == 1 && KWriteReference(f, nullptr);
                            }}};
    a_rClasses.push_back(spawn);

    // Sector 1's hero nodes, each showing its hero's model: animated nodes
    // without a skeleton (no first bone child, no bones, no bone names).
    kwn::SLevelClass& nodes = qContentWorld::LevelClass(a_rClasses, 11, 21);
    kwn::SLevelClass& geometries = qContentWorld::LevelClass(a_rClasses, 10, 2);
    for (unsigned h = 0; h < 3; ++h)
    {
        IKSerializable* const pNext = h + 1 < 3 ? &o.m_aNodes[h + 1] : &o.m_LeaderMovable;
        IKSerializable* const pGeometry = &o.m_aGeometries[h];
        IKSerializable* const pRoot = o.m_pSectorRoot;
        nodes.m_Streams[0].push_back({&o.m_aNodes[h], [h, pRoot, pNext, pGeometry](IKFile* f) {
                                          int32_t const i32NoBones = 0;
                                          uint32_t const u32NoNames = 0;
                                          return qContentWorld::WriteLeaf(f, qch::c_aafStart[h], pRoot, pNext) &&
                                                 KWriteReference(f, nullptr) && KWriteReference(f, pGeometry) &&
                                                 KWriteReference(f, nullptr) && f->Write(&i32NoBones, 4) == 4 &&
                                                 f->Write(&u32NoNames, 4) == 4;
                                      }});
        kgl::SGeometryData data;
        data.m_u32Flags = CGeometry::eFlagNoAtomic;
        data.m_Color = {255, 255, 255, 255};
        data.m_sName = qch::c_aszGeometryNames[h];
        data.m_sSecondName.clear();
        data.m_i32Index = 0;
        data.m_vPosition = {0.0f, 0.0f, 0.0f};  // on its node
        geometries.m_Streams[0].push_back({&o.m_aGeometries[h], [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
    }
    // The leader's movable: a plain node at no offset, so that it stands
    // where the leader does once the group hangs it under the leader's node.
    IKSerializable* const pRoot = o.m_pSectorRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    qContentWorld::LevelClass(a_rClasses, 11, 3).m_Streams[0].push_back({&o.m_LeaderMovable, [pRoot, pAfter](IKFile* f) {
        float const afOrigin[3] = {0.0f, 0.0f, 0.0f};
        return qContentWorld::WriteNode(f, afOrigin, pRoot, pAfter, nullptr);
    }});
}
