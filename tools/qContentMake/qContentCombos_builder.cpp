// The sample Monolith rain and Lightning: the monolith, cooked into KModels
// by the world's model writer, and level 0's two combo data with their
// monolith type and nodes, emitters and ball volume, written by the world's
// level writer through the data's and the projectile type's own record
// writers; the heroes' clips of the two combos through the level's animations.
#include "tools/qContentMake/qContentCombos.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcco = qContentCombos;

bool _qContentBuildCombos(qSContentContext& a_rContext)
{
    // The monolith: a tall slab, a notch on its +z face so that its fall's
    // tilt is seen.
    std::vector<qContentWorld::SModelBox> const vMonolith = {
        {{0.0f, 1.2f, 0.0f}, {0.5f, 1.2f, 0.3f}},
        {{0.0f, 2.0f, 0.32f}, {0.15f, 0.15f, 0.04f}},
    };
    if (!qContentWorld::WriteBoxModel(qcco::c_szMonolithModel, vMonolith))
    {
        a_rContext.m_sError = std::string("cannot write KModels/") + qcco::c_szMonolithModel;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oCombosBuilder("Combos", 257, &_qContentBuildCombos, {"KModels"});

// The type's object only names it in the references: its record is the writer's.
using CMonolithType = TKTestClass<12, CKProjectileTypeBallisticPFX::c_uClassID, IKSerializable>;

constexpr float c_afOrigin[3] = {0.0f, 0.0f, 0.0f};  // the combos place their nodes
constexpr float c_fBallVolumeRadius = 1.5f;
}  // namespace

struct qContentCombos::CLevelCombos::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    CKR5ComboMonolithRainData m_Rain;
    CKR5ComboLightningData m_Lightning;
    CMonolithType m_Type;
    CNode m_aMonoliths[qcco::c_u8Monoliths];
    CGeometry m_aGeometries[qcco::c_u8Monoliths];
    CParticlesNodeFx m_aEmitters[qcco::c_uEmitters];
    CKBoundingSphere m_Ball;
    IKSerializable* m_pHeroAnimations = nullptr;

    ~SObjects()
    {
        m_Rain.Destroy();
        m_Lightning.Destroy();
    }
};

qContentCombos::CLevelCombos::CLevelCombos(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                           qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    // The heroes' clips: the throw and the charge, whose ends move the combos
    // on; the heroes' other animations stay without clips.
    kgl::STestClip throwClip, chargeClip;
    throwClip.m_fDuration = qcco::c_fThrowSeconds;
    chargeClip.m_fDuration = qcco::c_fChargeSeconds;
    uint32_t const u32First = a_rAnimations.AddClips({throwClip, chargeClip});
    std::vector<uint32_t> vIndices(66, 0xFFFFFFFF);
    vIndices[qcco::c_u16ThrowAnimation] = u32First;
    vIndices[qcco::c_u16ChargeAnimation] = u32First + 1;
    o.m_pHeroAnimations = a_rAnimations.AddDictionary(vIndices);

    // The rain: levels climbed by hammering within half a second or less,
    // its gauge falling a fifth a second; blue tint, a slight slant.
    CKR5ComboMonolithRainData& r = o.m_Rain;
    r.fDuration = qcco::c_fRainDuration;
    r.fPunchGain = 2.5f;
    r.fGaugeDecay = 0.2f;
    r.fRiseHeight = qcco::c_fRiseHeight;
    r.fMonolithSpeed = qcco::c_fMonolithSpeed;
    r.fTargetRadius = 5.0f;
    kr5combo::SetRainTable(r.afThrowIntervals, r.u32ThrowIntervalCount,
                           {qcco::c_afThrowIntervals[0], qcco::c_afThrowIntervals[1], qcco::c_afThrowIntervals[2]});
    kr5combo::SetRainTable(r.afPunchWindows, r.u32PunchWindowCount, {0.5f, 0.4f, 0.3f});
    r.Effects.ui8ScreenBlend = 1;
    r.Effects.ScreenColor = {90, 110, 230, 80};
    r.fThrowSpread = 0.25f;
    r.fSpawnCutPeriod = 1.0f;
    r.SkyArcData.m_fLifetime = 0.4f;
    r.FlashData.m_vSize = CVector2{1.0f, 1.0f};
    r.FlashData.m_Color = {220, 230, 255, 160};
    r.FlashData.m_fFadeSpeed = 4.0f;
    kr5combo::SetSavableWave(r.ShockWaveData, 0.8f);
    r.CrashQuake.m_fAmplitudeScale = 0.5f;

    // The Lightning: three levels a second or less apart, two punches to
    // climb; the ball from 1.5 to 4 wide, three arcs, Corlan shown 0.3 s at
    // each strike; yellow tint.
    CKR5ComboLightningData& l = o.m_Lightning;
    l.Ladder.ui32Levels = qcco::c_u32LightningLevels;
    l.Ladder.ui8PunchesPerLevel = 2;
    kr5combo::SetWindows(l, {1.0f, 0.8f, 0.6f});
    l.ui8ArcCount = 3;
    l.fHeightOffset = 1.0f;
    l.fArcLength = 1.2f;
    l.fSpiralSpeed = 4.0f;
    l.fSpiralRadius = 0.4f;
    l.fSpiralRadiusSpeed = 2.5f;
    l.afSpiralHeights[0] = 0.5f;
    l.afSpiralHeights[1] = 1.0f;
    l.afSpiralHeights[2] = 1.5f;
    l.fTrailLength = 3.0f;
    l.fTrailFollowSpeed = 12.0f;
    l.fTrailSpin = 3.0f;
    l.fTrailJitter = 0.5f;
    l.fTrailStartHeight = 0.2f;
    l.fTrailRadius = 0.8f;
    l.fFlashPeriod = 0.5f;
    l.fDuration = qcco::c_fLightningDuration;
    l.fBallScaleRate = 2.0f;
    l.fBallScaleLow = qcco::c_fBallScaleLow;
    l.fBallScaleHigh = 4.0f;
    l.fBallValueA = 10.0f;
    l.fBallValueB = 20.0f;
    l.fBallFactorTop = 2.0f;
    l.fHitShowTime = 0.3f;
    l.fPitchStart = 0.8f;
    l.fPitchRate = 0.5f;
    l.fLoopPitchLow = 1.0f;
    l.fLoopPitchHigh = 1.5f;
    l.Effects.ui8ScreenBlend = 1;
    l.Effects.ScreenColor = {250, 230, 120, 80};
    l.fSpawnCutPeriod = 1.0f;
    l.ArcData.m_fLifetime = 0.3f;
    l.FlashData.m_vSize = CVector2{1.0f, 1.0f};
    l.FlashData.m_Color = {255, 250, 200, 160};
    l.FlashData.m_fFadeSpeed = 4.0f;
    kr5combo::SetSavableWave(l.ShockWaveData, 0.6f);

    // The effects of our own: point lists without geometry, named.
    for (unsigned x = 0; x < qcco::c_uEmitters; ++x)
    {
        CParticlesNodeFx& rEmitter = o.m_aEmitters[x];
        std::snprintf(rEmitter.m_szModelName, sizeof rEmitter.m_szModelName, "%s", qcco::c_aszEmitters[x]);
        rEmitter.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
    }
}

qContentCombos::CLevelCombos::~CLevelCombos() = default;

IKSerializable* qContentCombos::CLevelCombos::FirstNode() const
{
    return &m_pObjects->m_aMonoliths[0];
}

IKSerializable* qContentCombos::CLevelCombos::MonolithRain() const
{
    return &m_pObjects->m_Rain;
}

IKSerializable* qContentCombos::CLevelCombos::Lightning() const
{
    return &m_pObjects->m_Lightning;
}

IKSerializable* qContentCombos::CLevelCombos::MonolithType() const
{
    return &m_pObjects->m_Type;
}

IKSerializable* qContentCombos::CLevelCombos::HeroAnimations() const
{
    return m_pObjects->m_pHeroAnimations;
}

void qContentCombos::CLevelCombos::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    a_rClasses.reserve(a_rClasses.size() + 8);  // references into the list stay valid

    // The two data objects, naming their type, emitters and volume.
    kr5combo::SMonolithRefs rainRefs;
    rainRefs.m_pType = &o.m_Type;
    rainRefs.m_pImpact = &o.m_aEmitters[0];
    qContentWorld::LevelClass(a_rClasses, CKR5ComboMonolithRainData::c_uClassType, CKR5ComboMonolithRainData::c_uClassID)
        .m_Level.push_back({&o.m_Rain, [&o, rainRefs](IKFile* f) { return kr5combo::WriteMonolithRecord(f, o.m_Rain, rainRefs); }});
    kr5combo::SLightningRefs lightningRefs;
    for (unsigned s = 0; s < 3; ++s)
    {
        lightningRefs.m_apSpiral[s] = &o.m_aEmitters[1 + s];
    }
    lightningRefs.m_pHit = &o.m_aEmitters[4];
    lightningRefs.m_pBall = &o.m_aEmitters[5];
    lightningRefs.m_pVolume = &o.m_Ball;
    qContentWorld::LevelClass(a_rClasses, CKR5ComboLightningData::c_uClassType, CKR5ComboLightningData::c_uClassID)
        .m_Level.push_back({&o.m_Lightning, [&o, lightningRefs](IKFile* f) {
                                return kr5combo::WriteLightningRecord(f, o.m_Lightning, lightningRefs);
                            }});

    // The monolith type: straight falls (no gravity) that stick where they
    // land, telling Grummet, and go 1.5 s later; its nodes show the monolith.
    kproj::SBallisticData b;
    b.m_u8Capacity = qcco::c_u8Monoliths;
    b.m_u32Flags = CKProjectileTypeBallisticPFX::eFlagStick | CKProjectileTypeBallisticPFX::eFlagDieOld;
    float const afTuning[7] = {0.0f, 0.0f, 0.0f, 1.5f, 0.6f, 1.0f, 0.0f};  // g, e, drag, life, radius, threshold, trail
    std::memcpy(b.m_afTuning, afTuning, sizeof afTuning);
    b.m_u16Properties = 0;
    b.m_u8Kind = 0;
    for (CNode& rNode : o.m_aMonoliths)
    {
        b.m_Nodes.push_back(&rNode);
    }
    b.m_u32HitIndex = 0;
    qContentWorld::LevelClass(a_rClasses, 12, CKProjectileTypeBallisticPFX::c_uClassID)
        .m_Level.push_back({&o.m_Type, [b](IKFile* f) { return kproj::WriteBallistic(f, b, false); }});

    // Under the common sector's root: the monoliths, hidden until fired, the
    // emitters, then the ball's volume, the Lightning's.
    IKSerializable* const pRoot = o.m_pCommonRoot;
    kwn::SLevelClass& nodes = qContentWorld::LevelClass(a_rClasses, 11, 3);
    kwn::SLevelClass& geometries = qContentWorld::LevelClass(a_rClasses, 10, 2);
    for (unsigned m = 0; m < qcco::c_u8Monoliths; ++m)
    {
        IKSerializable* const pNext =
            m + 1 < qcco::c_u8Monoliths ? static_cast<IKSerializable*>(&o.m_aMonoliths[m + 1]) : &o.m_aEmitters[0];
        IKSerializable* const pGeometry = &o.m_aGeometries[m];
        nodes.m_Level.push_back({&o.m_aMonoliths[m], [pRoot, pNext, pGeometry](IKFile* f) {
                                     return qContentWorld::WriteNode(f, c_afOrigin, pRoot, pNext, pGeometry, nullptr,
                                                                     CSGLeaf::eFlagHidden);
                                 }});
        kgl::SGeometryData const data = qContentWorld::ModelGeometry(qcco::c_szMonolithGeometryName);
        geometries.m_Level.push_back({&o.m_aGeometries[m], [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
    }
    kwn::SLevelClass& emitters = qContentWorld::LevelClass(a_rClasses, 11, 19);
    for (unsigned x = 0; x < qcco::c_uEmitters; ++x)
    {
        CParticlesNodeFx& rEmitter = o.m_aEmitters[x];
        IKSerializable* const pNext =
            x + 1 < qcco::c_uEmitters ? static_cast<IKSerializable*>(&o.m_aEmitters[x + 1]) : &o.m_Ball;
        emitters.m_Level.push_back({&rEmitter, [&rEmitter, pRoot, pNext](IKFile* f) {
            return qContentWorld::WriteLeaf(f, c_afOrigin, pRoot, pNext) && KWriteReference(f, nullptr) &&
                   KWriteReference(f, nullptr) && rEmitter.Save(f, eSerializationLevel) == 1;
        }});
    }
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pOwner = &o.m_Lightning;
    qContentWorld::LevelClass(a_rClasses, 11, 14).m_Level.push_back({&o.m_Ball, [pRoot, pAfter, pOwner](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, c_afOrigin, pRoot, pAfter, c_fBallVolumeRadius, pOwner);
    }});
}
