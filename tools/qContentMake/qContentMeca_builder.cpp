// Level 0's mechanism base, machines and sky, with the box models of the
// machines cooked into KModels after the world's models: written by the
// world's level writer, the groups' basic records and the mechanism group's
// own by the mechanism writers, the platform's and the potion group's by
// their own Save, the launcher's, bumper's and their components' by the
// machines' writers, the weather centre's and presets' by the weather
// writers, the clouds node's by the node writers.
#include "tools/qContentMake/qContentMeca.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Bumper/KTestBumper.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Commun/K/KMeca/RollingBarrel/KTestRollingBarrel.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Commun/K/KWeatherCenter/KTestWeatherCenter.h"
#include "Corlan2/K/KR5Potions/CKGrpR5LevelPotion.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcme = qContentMeca;

// The platform: a board with a rim along its two long sides, so that its
// travel along x is seen.
std::vector<qContentWorld::SModelBox> _qMecaPlatformBoxes()
{
    return {
        {{0.0f, 0.0f, 0.0f}, {0.5f, 0.05f, 0.4f}},
        {{0.0f, 0.1f, 0.37f}, {0.5f, 0.05f, 0.03f}},
        {{0.0f, 0.1f, -0.37f}, {0.5f, 0.05f, 0.03f}},
    };
}

// A barrel lying along x, the axis it rolls about: a body with two hoops,
// one off centre, so that its roll is seen.
std::vector<qContentWorld::SModelBox> _qMecaBarrelBoxes()
{
    return {
        {{0.0f, 0.0f, 0.0f}, {0.3f, 0.26f, 0.26f}},
        {{-0.15f, 0.0f, 0.0f}, {0.03f, 0.3f, 0.3f}},
        {{0.2f, 0.0f, 0.0f}, {0.03f, 0.3f, 0.3f}},
    };
}

// The bumper's membrane: a wide low cushion with a smaller one on top and a
// knob off centre, so that its swelling is seen.
std::vector<qContentWorld::SModelBox> _qMecaBumperBoxes()
{
    return {
        {{0.0f, 0.25f, 0.0f}, {0.7f, 0.25f, 0.7f}},
        {{0.0f, 0.6f, 0.0f}, {0.45f, 0.1f, 0.45f}},
        {{0.3f, 0.75f, 0.0f}, {0.08f, 0.05f, 0.08f}},
    };
}

bool _qContentBuildMeca(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qcme::c_szPlatformModel, _qMecaPlatformBoxes()},
                                          std::pair{qcme::c_szBarrelModel, _qMecaBarrelBoxes()},
                                          std::pair{qcme::c_szBumperModel, _qMecaBumperBoxes()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oMecaBuilder("Meca", 265, &_qContentBuildMeca, {"KModels"});

using CMecaBundle = TKTestClass<12, 3, IKSerializable>;
using CWaterGround = TKTestClass<12, 18, IKSerializable>;  // the writer needs only its class

// The groups live with sector 1, whose loading wakes them; their bundles
// come after the bonus group's and before the heroes'.
constexpr int32_t c_i32MecaSector = 1;
constexpr int32_t c_ai32MecaPriorities[3] = {101, 102, 103};

// A preset of the sky: its colour, a lighter layer, clouds of its own count.
void _qMecaPreset(CKWeatherPreset& a_rPreset, unsigned a_uIndex)
{
    uint8_t const(&au8)[4] = qcme::c_aau8SkyColours[a_uIndex];
    a_rPreset.m_SkyColor = {au8[0], au8[1], au8[2], au8[3]};
    a_rPreset.m_SkyLayerColor = {uint8_t((au8[0] + 255) / 2), uint8_t((au8[1] + 255) / 2), uint8_t((au8[2] + 255) / 2),
                                 128};
    a_rPreset.m_u8Flags = CKWeatherPreset::eFlagClouds;
    a_rPreset.m_fScrollU = 0.05f;
    a_rPreset.m_fScrollV = 0.0f;
    SCloudsWeatherPreset& c = a_rPreset.m_CloudsPreset;
    c.m_fHeight = 40.0f;
    c.m_fCentreSpread = 4.0f;
    c.m_fSizeBase = 6.0f;
    c.m_fSizeSpread = 2.0f;
    c.m_fSpreadXZ = 5.0f;
    c.m_fSpreadY = 1.0f;
    c.m_ui32Clusters = qcme::c_au32Clusters[a_uIndex];
    c.m_ui32PerCluster = 4;
    c.m_ui32PerClusterSpread = 2;
    std::copy(std::begin(au8), std::end(au8), c.m_au8ColorPlusX);
    std::fill(std::begin(c.m_au8ColorMinusX), std::end(c.m_au8ColorMinusX), uint8_t(255));
}

// The platform: ping-pong from the start along its line, slowing over its
// last quarter metre at each end and pausing there, floating on the water
// under it; no ground mesh of its own, path, tilt, obstacle nor sounds.
void _qMecaPlatform(CKHkPlatform& a_rPlatform)
{
    a_rPlatform.m_u32Flags =
        (uint32_t(CKHkPlatform::ePingPong) << CKHkPlatform::c_uInitialModeShift) | CKHkPlatform::eFlagFollowGround;
    a_rPlatform.m_fForwardSpeed = a_rPlatform.m_fBackwardSpeed = qcme::c_fPlatformSpeed;
    a_rPlatform.m_fPauseTime = qcme::c_fPlatformPause;
    a_rPlatform.m_fAccelDistance = a_rPlatform.m_fDecelDistance = 0.25f;
    float const(&w)[3] = qcme::c_afPlatformWay;
    a_rPlatform.m_fLength = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    a_rPlatform.m_fFinalOffset = 1.0f;
    a_rPlatform.m_vLineStart = CVector3(qcme::c_afPlatformStart[0], qcme::c_afPlatformStart[1], qcme::c_afPlatformStart[2]);
    a_rPlatform.m_vLineVector = CVector3(w[0], w[1], w[2]);
}

// A short potion with small effects: no emitters, volume, sounds nor
// animation in the level, so its sequence only times itself.
void _qMecaPotion(CKGrpR5LevelPotion& a_rPotion)
{
    a_rPotion.fReuseDelay = qcme::c_fPotionReuseDelay;
    a_rPotion.fWarningTime = 2.0f;
    a_rPotion.fDuration = qcme::c_fPotionDuration;
    a_rPotion.RingFlash.m_fGrowthSpeed = a_rPotion.StartFlash.m_fGrowthSpeed = 4.0f;
    a_rPotion.RingFlash.m_fFadeSpeed = a_rPotion.StartFlash.m_fFadeSpeed = 2.0f;
    a_rPotion.RingFlash.m_vSize = a_rPotion.StartFlash.m_vSize = CVector2(1.0f, 1.0f);
    a_rPotion.RingFlash.m_Color = {255, 140, 40, 255};
    a_rPotion.StartFlash.m_Color = {255, 255, 255, 255};
    a_rPotion.ArcData.m_fLifetime = 0.2f;
    a_rPotion.ArcData.m_fHalfWidth = 0.05f;
    a_rPotion.ArcData.m_fSplitAmplitude = 0.3f;
    a_rPotion.ArcData.m_fRebuildPeriod = 0.05f;
    a_rPotion.fArcTime = 0.5f;
    a_rPotion.fSparkPeriod = 0.3f;
    a_rPotion.fShockMaxRadius = 4.0f;
    a_rPotion.fShockGrowth = 8.0f;
    a_rPotion.fHaloHoldTime = 0.4f;
    a_rPotion.fHaloDecayRate = 10.0f;
    a_rPotion.fHaloAmplitude = 1.0f;
    a_rPotion.fHaloBase = 0.1f;
    a_rPotion.afRingDelays[0] = a_rPotion.afRingDelays[1] = 0.4f;
    a_rPotion.afPillarHeights[0] = 0.5f;
    a_rPotion.afPillarHeights[1] = 1.5f;
    a_rPotion.fShockDelay = 0.2f;
    a_rPotion.fCrackleMaxInterval = 0.5f;
    a_rPotion.fKnockBack1 = qcme::c_afPotionKnockBacks[0];
    a_rPotion.fKnockBack2 = qcme::c_afPotionKnockBacks[1];
    a_rPotion.ui8WeatherPreset = qcme::c_u8PotionPreset;
}
}  // namespace

struct qContentMeca::CLevelMecas::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    IKSerializable* m_pWaterSector = nullptr;
    CWaterGround m_WaterGround;
    CKGrpMeca m_MecaGroup;
    CKGrpMecaLast m_MecaLast;
    CKGrpR5LevelPotion m_Potion;
    CKHkWeatherCenter m_Center;
    CKWeatherPreset m_aPresets[2];
    CKWeatherPreset m_Working;
    CCloudsNodeFx m_Clouds;
    CKHkPlatform m_Platform;
    CNode m_aNodes[2];  // the platform's and the water patch's
    CGeometry m_aGeometries[2];
    CKHkRollingBarrel m_Launcher;
    CKRollingBarrelCpnt m_BarrelCpnt;
    CKFlaggedPath m_Slope;
    CKLine m_SlopeLine;
    CNode m_aBarrelRoots[qContentMeca::c_u8Barrels];   // placed on the slope
    CNode m_aBarrelMeshes[qContentMeca::c_u8Barrels];  // under their roots, rolling, hidden at rest
    CGeometry m_aBarrelGeometries[qContentMeca::c_u8Barrels];
    CKHkBumper m_Bumper;
    CKBumperCpnt m_BumperCpnt;
    CKFlaggedPath m_Throw;
    CKLine m_ThrowLine;
    CNode m_BumperRoot;      // where it stands
    CNode m_Membrane;        // under the root, scaled as it swells
    CGeometry m_MembraneGeometry;
    CKBoundingSphere m_aBumperVolumes[2];  // its body and the volume it catches a jump in
    CMecaBundle m_aBundles[3];  // the mechanism group's, the last group's, the potion's

    ~SObjects() { m_Potion.Destroy(); }
};

qContentMeca::CLevelMecas::CLevelMecas(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    _qMecaPreset(o.m_aPresets[0], qcme::c_u8DayPreset);
    _qMecaPreset(o.m_aPresets[1], qcme::c_u8PotionPreset);
    o.m_Working = o.m_aPresets[0];
    o.m_Working.m_fScrollU = o.m_aPresets[0].m_fScrollU;
    _qMecaPotion(o.m_Potion);
    _qMecaPlatform(o.m_Platform);
}

qContentMeca::CLevelMecas::~CLevelMecas() = default;

IKSerializable* qContentMeca::CLevelMecas::FirstNode() const
{
    return &m_pObjects->m_Clouds;
}

IKSerializable* qContentMeca::CLevelMecas::Platform() const
{
    return &m_pObjects->m_Platform;
}

IKSerializable* qContentMeca::CLevelMecas::Launcher() const
{
    return &m_pObjects->m_Launcher;
}

IKSerializable* qContentMeca::CLevelMecas::Bumper() const
{
    return &m_pObjects->m_Bumper;
}

IKSerializable* qContentMeca::CLevelMecas::MecaGroup() const
{
    return &m_pObjects->m_MecaGroup;
}

IKSerializable* qContentMeca::CLevelMecas::PotionGroup() const
{
    return &m_pObjects->m_Potion;
}

IKSerializable* qContentMeca::CLevelMecas::WeatherCenter() const
{
    return &m_pObjects->m_Center;
}

IKSerializable* qContentMeca::CLevelMecas::Bundle() const
{
    return &m_pObjects->m_aBundles[0];
}

void qContentMeca::CLevelMecas::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

void qContentMeca::CLevelMecas::ChainHook(IKSerializable* a_pNextHook)
{
    m_pObjects->m_pNextHook = a_pNextHook;
}

IKSerializable* qContentMeca::CLevelMecas::WaterGround(IKSerializable* a_pSector)
{
    m_pObjects->m_pWaterSector = a_pSector;
    return &m_pObjects->m_WaterGround;
}

void qContentMeca::CLevelMecas::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;

    // The mechanism group with its platform, its last group as its child,
    // and its keys; no component yet. The last group holds the weather centre,
    // which its bundle updates after the heroes' frames.
    kbonus::SGroupLinks mecaLinks;
    mecaLinks.m_i32Sector = c_i32MecaSector;
    mecaLinks.m_pBundle = &o.m_aBundles[0];
    mecaLinks.m_pFirstChild = &o.m_MecaLast;
    IKSerializable* const pPlatform = &o.m_Platform;
    kmeca::SGrpMecaData meca;
    meca.m_Keys.assign(std::begin(qcme::c_au32PriorityKeys), std::end(qcme::c_au32PriorityKeys));
    LevelClass(a_rClasses, CKGrpMeca::c_uClassType, CKGrpMeca::c_uClassID)
        .m_Level.push_back({&o.m_MecaGroup, [mecaLinks, meca, pPlatform](IKFile* f) {
                                return kbonus::WriteBonusGroupBasics(f, 0, pPlatform, mecaLinks) &&
                                       kmeca::WriteGrpMecaTail(f, meca, eSerializationLevel);
                            }});
    kbonus::SGroupLinks lastLinks;
    lastLinks.m_i32Sector = c_i32MecaSector;
    lastLinks.m_pParent = &o.m_MecaGroup;
    lastLinks.m_pBundle = &o.m_aBundles[1];
    IKSerializable* const pCenter = &o.m_Center;
    LevelClass(a_rClasses, CKGrpMecaLast::c_uClassType, CKGrpMecaLast::c_uClassID)
        .m_Level.push_back({&o.m_MecaLast, [lastLinks, pCenter](IKFile* f) {
                                return kbonus::WriteBonusGroupBasics(f, 0, pCenter, lastLinks);
                            }});

    // The potion group, with its bundle of its own.
    kbonus::SGroupLinks potionLinks;
    potionLinks.m_i32Sector = c_i32MecaSector;
    potionLinks.m_pBundle = &o.m_aBundles[2];
    LevelClass(a_rClasses, CKGrpR5LevelPotion::c_uClassType, CKGrpR5LevelPotion::c_uClassID)
        .m_Level.push_back({&o.m_Potion, [&o, potionLinks](IKFile* f) {
                                return kbonus::WriteBonusGroupBasics(f, 0, nullptr, potionLinks) &&
                                       o.m_Potion.Save(f, eSerializationLevel) == 1;
                            }});

    // The centre: the clouds and its presets, no sky nodes of its own (the
    // level's sky is the clear colour the display keeps), the day first.
    kweather::SCenterData center;
    center.m_pClouds = &o.m_Clouds;
    center.m_Presets = {&o.m_aPresets[0], &o.m_aPresets[1]};
    center.m_pWorking = &o.m_Working;
    center.m_u8Default = qcme::c_u8DayPreset;
    LevelClass(a_rClasses, CKHkWeatherCenter::c_uClassType, CKHkWeatherCenter::c_uClassID)
        .m_Level.push_back({&o.m_Center, [center](IKFile* f) {
                                return khero::WriteHookBasics(f, nullptr, nullptr, c_i32MecaSector, nullptr) &&
                                       kweather::WriteCenterRecord(f, center);
                            }});
    for (CKWeatherPreset* p : {&o.m_aPresets[0], &o.m_aPresets[1], &o.m_Working})
    {
        LevelClass(a_rClasses, CKWeatherPreset::c_uClassType, CKWeatherPreset::c_uClassID)
            .m_Level.push_back({p, [p](IKFile* f) { return kweather::WritePreset(f, *p); }});
    }

    // The platform, its node and the water patch's, after the clouds.
    IKSerializable* const pPlatformNode = &o.m_aNodes[0];
    LevelClass(a_rClasses, CKHkPlatform::c_uClassType, CKHkPlatform::c_uClassID)
        .m_Level.push_back({&o.m_Platform, [&o, pPlatformNode](IKFile* f) {
                                // Its modes live in the life flags. Its Save writes no trigger
                                // starter: the two come after as empty lists.
                                uint32_t const au32NoTriggers[2] = {0, 0};
                                return khero::WriteHookBasics(f, pPlatformNode, &o.m_Launcher, c_i32MecaSector,
                                                              &o.m_Launcher, o.m_Platform.m_u32Flags) &&
                                       o.m_Platform.Save(f, eSerializationLevel) == 1 &&
                                       f->Write(au32NoTriggers, 8) == 8;
                            }});
    float const(&afPlatformAt)[3] = qcme::c_afPlatformStart;
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfterNodes = o.m_pNextNode;
    for (unsigned n = 0; n < 2; ++n)
    {
        float const(&afAt)[3] = n == 0 ? afPlatformAt : qcme::c_afWaterPos;
        IKSerializable* const pNextNode = n == 0 ? &o.m_aNodes[1] : &o.m_aBarrelRoots[0];
        IKSerializable* const pGeometry = &o.m_aGeometries[n];
        LevelClass(a_rClasses, 11, 3).m_Level.push_back({&o.m_aNodes[n], [&afAt, pCommon, pNextNode, pGeometry](IKFile* f) {
            return qContentWorld::WriteNode(f, afAt, pCommon, pNextNode, pGeometry);
        }});
        kgl::SGeometryData const data = qContentWorld::ModelGeometry(n == 0 ? qcme::c_szPlatformGeometryName : qcme::c_szWaterGeometryName);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({&o.m_aGeometries[n], [data](IKFile* f) {
            return kgl::WriteTestGeometry(f, data);
        }});
    }

    // The water: a square at the pool's bottom, of the kind heroes accept
    // and of the water kind, its surface's height in its value.
    if (o.m_pWaterSector)
    {
        kwn::SMeshData water;
        float const(&a)[2] = qcme::c_afWaterGroundMin;
        float const(&b)[2] = qcme::c_afWaterGroundMax;
        float const y = qcme::c_fWaterBottom;
        water.m_Vertices = {{a[0], y, a[1]}, {a[0], y, b[1]}, {b[0], y, b[1]}, {b[0], y, a[1]}};
        water.m_Faces = {{0, 1, 2}, {0, 2, 3}};
        water.m_vMin = {a[0], y, a[1]};
        water.m_vMax = {b[0], y, b[1]};
        water.m_u16Flags = 0x1 | IKHkHero::c_u16GroundWater;
        std::memcpy(&water.m_u32Value, &qcme::c_fWaterSurface, 4);
        water.m_pSector = o.m_pWaterSector;
        LevelClass(a_rClasses, 12, 18).m_Level.push_back({&o.m_WaterGround, kwn::GroundData(water)});
    }

    // The barrel launcher on its slope: its schedule starts with it; its
    // barrels' roots after the water patch's node, each with its barrel.
    kmeca::SBarrelLauncherRecord launcher;
    launcher.m_pCpnt = &o.m_BarrelCpnt;
    launcher.m_pPath = &o.m_Slope;
    launcher.m_fPeriod = qcme::c_fBarrelPeriod;
    launcher.m_u32FireTimes = 1;
    launcher.m_FireTimes = {qcme::c_fBarrelFireTime};
    float const afSpeeds[4] = {qcme::c_afBarrelSpeeds[0], qcme::c_afBarrelSpeeds[1], 2.0f, 3.0f};  // climb, descent
    std::copy(std::begin(afSpeeds), std::end(afSpeeds), launcher.m_afSpeeds);
    LevelClass(a_rClasses, CKHkRollingBarrel::c_uClassType, CKHkRollingBarrel::c_uClassID)
        .m_Level.push_back({&o.m_Launcher, [&o, launcher](IKFile* f) {
                                return khero::WriteHookBasics(f, nullptr, &o.m_Bumper, c_i32MecaSector, &o.m_Bumper,
                                                              CKHkRollingBarrel::c_u32FlagScheduledAtStart) &&
                                       kmeca::WriteBarrelLauncher(f, launcher);
                            }});
    kmeca::SBarrelCpntRecord cpnt;
    cpnt.m_u8Count = qcme::c_u8Barrels;
    cpnt.m_fRadius = qcme::c_fBarrelRadius;
    cpnt.m_fHalfWidth = 0.3f;
    for (unsigned b = 0; b < qcme::c_u8Barrels; ++b)
        cpnt.m_Refs.insert(cpnt.m_Refs.end(), {&o.m_aBarrelRoots[b], &o.m_aBarrelMeshes[b], nullptr, nullptr});
    LevelClass(a_rClasses, CKRollingBarrelCpnt::c_uClassType, CKRollingBarrelCpnt::c_uClassID)
        .m_Level.push_back({&o.m_BarrelCpnt, [cpnt](IKFile* f) { return kmeca::WriteBarrelCpnt(f, cpnt); }});
    IKSerializable* const pSlopeLine = &o.m_SlopeLine;
    LevelClass(a_rClasses, 12, 23).m_Level.push_back({&o.m_Slope, [pSlopeLine](IKFile* f) {
        return kmeca::WriteTestFlaggedPath(f, pSlopeLine);
    }});
    LevelClass(a_rClasses, 12, 30).m_Level.push_back({&o.m_SlopeLine, [](IKFile* f) {
        float const(&a)[2][3] = qcme::c_aafBarrelSlope;
        return kmeca::WriteTestLine(f, {CVector3(a[0][0], a[0][1], a[0][2]), CVector3(a[1][0], a[1][1], a[1][2])});
    }});
    for (unsigned b = 0; b < qcme::c_u8Barrels; ++b)
    {
        IKSerializable* const pRoot = &o.m_aBarrelRoots[b];
        IKSerializable* const pMesh = &o.m_aBarrelMeshes[b];
        IKSerializable* const pGeometry = &o.m_aBarrelGeometries[b];
        IKSerializable* const pNextRoot = b + 1 < qcme::c_u8Barrels ? &o.m_aBarrelRoots[b + 1] : &o.m_BumperRoot;
        LevelClass(a_rClasses, 11, 3).m_Level.push_back({pRoot, [pCommon, pNextRoot, pMesh](IKFile* f) {
            return qContentWorld::WriteNode(f, qcme::c_aafBarrelSlope[0], pCommon, pNextRoot, nullptr, pMesh);
        }});
        float const afOrigin[3] = {0.0f, qcme::c_fBarrelRadius, 0.0f};  // its axis a radius above the path
        LevelClass(a_rClasses, 11, 3).m_Level.push_back({pMesh, [afOrigin, pRoot, pGeometry](IKFile* f) {
            return qContentWorld::WriteNode(f, afOrigin, pRoot, nullptr, pGeometry);
        }});
        kgl::SGeometryData const data = qContentWorld::ModelGeometry(qcme::c_szBarrelGeometryName);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({pGeometry, [data](IKFile* f) {
            return kgl::WriteTestGeometry(f, data);
        }});
    }

    // The bumper: deflated at first, serving Grummet; its root after the
    // barrels' with the membrane and the two volumes under it.
    kmeca::SBumperRecord bumper;
    bumper.m_pMembrane = &o.m_Membrane;
    bumper.m_pBody = &o.m_aBumperVolumes[0];
    bumper.m_pJump = &o.m_aBumperVolumes[1];
    bumper.m_pPath = &o.m_Throw;
    bumper.m_pCpnt = &o.m_BumperCpnt;
    bumper.m_fBodyRadius = 0.7f;
    bumper.m_u8StartsInflated = 0;
    LevelClass(a_rClasses, CKHkBumper::c_uClassType, CKHkBumper::c_uClassID)
        .m_Level.push_back({&o.m_Bumper, [bumper, pNextHook = o.m_pNextHook](IKFile* f) {
                                return khero::WriteHookBasics(f, nullptr, pNextHook, c_i32MecaSector, pNextHook) &&
                                       kmeca::WriteBumper(f, bumper);
                            }});
    // Its curves of two keys each: the swelling, the shrinking, and a steady
    // impact and throw.
    kmeca::SBumperCpntRecord bumperCpnt;
    float const t = qcme::c_fBumperInflateTime;
    bumperCpnt.m_aCurves[0].m_Keys = {{0.0f, 0.3f}, {t, 1.0f}};
    bumperCpnt.m_aCurves[1].m_Keys = {{0.0f, 1.0f}, {t, 0.3f}};
    bumperCpnt.m_aCurves[2].m_Keys = bumperCpnt.m_aCurves[3].m_Keys = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    for (kmeca::SBumperCpntRecord::SCurve& c : bumperCpnt.m_aCurves)
        c.m_u32Count = uint32_t(c.m_Keys.size());
    LevelClass(a_rClasses, CKBumperCpnt::c_uClassType, CKBumperCpnt::c_uClassID)
        .m_Level.push_back({&o.m_BumperCpnt, [bumperCpnt](IKFile* f) { return kmeca::WriteBumperCpnt(f, bumperCpnt); }});
    IKSerializable* const pThrowLine = &o.m_ThrowLine;
    LevelClass(a_rClasses, 12, 23).m_Level.push_back({&o.m_Throw, [pThrowLine](IKFile* f) {
        return kmeca::WriteTestFlaggedPath(f, pThrowLine);
    }});
    LevelClass(a_rClasses, 12, 30).m_Level.push_back({&o.m_ThrowLine, [](IKFile* f) {
        float const(&a)[2][3] = qcme::c_aafBumperThrow;
        return kmeca::WriteTestLine(f, {CVector3(a[0][0], a[0][1], a[0][2]), CVector3(a[1][0], a[1][1], a[1][2])});
    }});
    IKSerializable* const pBumperRoot = &o.m_BumperRoot;
    IKSerializable* const pMembrane = &o.m_Membrane;
    IKSerializable* const pMembraneGeometry = &o.m_MembraneGeometry;
    IKSerializable* const pBody = &o.m_aBumperVolumes[0];
    IKSerializable* const pJump = &o.m_aBumperVolumes[1];
    IKSerializable* const pBumperHook = &o.m_Bumper;
    LevelClass(a_rClasses, 11, 3).m_Level.push_back({pBumperRoot, [pCommon, pAfterNodes, pMembrane](IKFile* f) {
        return qContentWorld::WriteNode(f, qcme::c_afBumperPos, pCommon, pAfterNodes, nullptr, pMembrane);
    }});
    LevelClass(a_rClasses, 11, 3).m_Level.push_back({pMembrane, [pBumperRoot, pBody, pMembraneGeometry](IKFile* f) {
        float const afHere[3] = {0.0f, 0.0f, 0.0f};
        return qContentWorld::WriteNode(f, afHere, pBumperRoot, pBody, pMembraneGeometry);
    }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pBody, [pBumperRoot, pJump, pBumperHook](IKFile* f) {
        float const afBody[3] = {0.0f, 0.3f, 0.0f};
        return qContentWorld::WriteSphereVolume(f, afBody, pBumperRoot, pJump, 0.7f, pBumperHook);
    }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pJump, [pBumperRoot, pBumperHook](IKFile* f) {
        float const afJump[3] = {0.0f, 1.2f, 0.0f};
        return qContentWorld::WriteSphereVolume(f, afJump, pBumperRoot, nullptr, 0.9f, pBumperHook);
    }});
    kgl::SGeometryData const membraneData = qContentWorld::ModelGeometry(qcme::c_szBumperGeometryName);
    LevelClass(a_rClasses, 10, 2).m_Level.push_back({pMembraneGeometry, [membraneData](IKFile* f) {
        return kgl::WriteTestGeometry(f, membraneData);
    }});

    // The clouds node: the common root's first child, no geometry of its own.
    kgl::SCloudsFile clouds;
    clouds.m_Preset = o.m_aPresets[0].m_CloudsPreset;
    IKSerializable* const pRoot = o.m_pCommonRoot;
    IKSerializable* const pNext = &o.m_aNodes[0];
    LevelClass(a_rClasses, 11, 33).m_Level.push_back({&o.m_Clouds, [clouds, pRoot, pNext](IKFile* f) {
        return kwn::WriteSampleLeaf(f, pRoot, pNext) && KWriteReference(f, nullptr) && KWriteReference(f, nullptr) &&
               kgl::WriteTestCloudsPart(f, clouds, true);
    }});

    // The bundles, one after another: the mechanism group's, the last
    // group's with the centre awake, the potion's.
    IKSerializable* const apGroups[3] = {&o.m_MecaGroup, &o.m_MecaLast, &o.m_Potion};
    IKSerializable* const apAwake[3] = {&o.m_Platform, &o.m_Center, nullptr};
    for (unsigned b = 0; b < 3; ++b)
    {
        IKSerializable* const pNextBundle = b + 1 < 3 ? &o.m_aBundles[b + 1] : o.m_pNextBundle;
        int32_t const i32Priority = c_ai32MecaPriorities[b];
        IKSerializable* const pGroup = apGroups[b];
        IKSerializable* const pAwake = apAwake[b];
        LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_aBundles[b], [pNextBundle, i32Priority, pGroup, pAwake](IKFile* f) {
            return klife::WriteBundleRecord(f, {pNextBundle, i32Priority, pGroup, pAwake, nullptr});
        }});
    }
}
