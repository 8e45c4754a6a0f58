// The sample death and Twister: the whirlwind's two funnels and its ring,
// cooked into KModels by the world's model writer, and level 0's death hook
// in its level manager group, its camera and wake effect, and the Twister's
// data with its nodes, written by the world's level writer through the
// hook's and the data's own record writers.
#include "tools/qContentMake/qContentDeath.h"

#include <cmath>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KLevelManager/CKGrpLevelManager.h"
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"
#include "Corlan2/K/KR5DeathFX/KTestR5DeathFx.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcd = qContentDeath;

constexpr float c_fPi = 3.14159265f;

// A funnel of stacked slabs, narrow at the bottom and wide at the top, a
// notch on its +z side so that its spin is seen.
std::vector<qContentWorld::SModelBox> _qDeathFunnel(float a_fBottom, float a_fTop, float a_fHeight)
{
    std::vector<qContentWorld::SModelBox> v;
    unsigned const uSlabs = 6;
    float const fSlab = a_fHeight / float(uSlabs);
    for (unsigned u = 0; u < uSlabs; ++u)
    {
        float const fHalf = a_fBottom + (a_fTop - a_fBottom) * (float(u) + 0.5f) / float(uSlabs);
        v.push_back({{0.0f, fSlab * (float(u) + 0.5f), 0.0f}, {fHalf, fSlab * 0.45f, fHalf}});
    }
    v.push_back({{0.0f, a_fHeight * 0.5f, a_fTop}, {0.08f, a_fHeight * 0.5f, 0.08f}});  // the notch
    return v;
}

// A flat ring of eight blocks around the whirlwind's foot.
std::vector<qContentWorld::SModelBox> _qDeathRing()
{
    std::vector<qContentWorld::SModelBox> v;
    for (unsigned u = 0; u < 8; ++u)
    {
        float const a = 2.0f * c_fPi * float(u) / 8.0f;
        v.push_back({{std::sin(a), 0.05f, std::cos(a)}, {0.25f, 0.05f, 0.25f}});
    }
    return v;
}

bool _qContentBuildDeath(qSContentContext& a_rContext)
{
    struct SModel
    {
        char const* m_szStream;
        std::vector<qContentWorld::SModelBox> m_vBoxes;
    };
    SModel const aModels[3] = {
        {qcd::c_szConeModel, _qDeathFunnel(0.2f, 1.4f, 3.0f)},
        {qcd::c_szInnerConeModel, _qDeathFunnel(0.1f, 0.9f, 2.4f)},
        {qcd::c_szRingModel, _qDeathRing()},
    };
    for (SModel const& r : aModels)
    {
        if (!qContentWorld::WriteBoxModel(r.m_szStream, r.m_vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + r.m_szStream;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oDeathBuilder("Death", 256, &_qContentBuildDeath, {"KModels"});

using CDeathBundle = TKTestClass<12, 3, IKSerializable>;

constexpr int32_t c_i32DeathPriority = 104;  // after the heroes' bundle
constexpr float c_afNodeAt[3] = {0.0f, 0.0f, 0.0f};  // StartTwister places them
}  // namespace

struct qContentDeath::CLevelDeath::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CKGrpLevelManager m_Group;
    CKHkR5DeathFx m_Hook;
    CDeathBundle m_Bundle;
    CKCamera m_Camera;
    CKFlashFxData m_WakeFx;
    CKR5ComboTwisterData m_Twister;
    CNode m_aNodes[3];  // the two funnels, the ring
    CGeometry m_aGeometries[3];
};

qContentDeath::CLevelDeath::CLevelDeath(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    // The death: behind and above a leader who fell, level with one who died
    // standing, looking at his chest.
    CKHkR5DeathFx& d = o.m_Hook;
    d.fArcInterval = qcd::c_fArcInterval;
    d.fFadeStartTime = qcd::c_fFadeStartTime;
    d.fFadeEndTime = qcd::c_fFadeEndTime;
    d.fDuration = qcd::c_fDeathDuration;
    d.fTimeScale = qcd::c_fDeathTimeScale;
    d.ui8WeatherPreset = qcd::c_u8DeathPreset;
    d.fGroundCameraSwitchTime = 0.8f;
    d.ui8GroundCameraSwitchKind = 1;
    d.vGroundCameraOffset = CVector3(1.5f, 2.0f, 4.0f);
    d.fFallCameraSwitchTime = 0.5f;
    d.ui8FallCameraSwitchKind = 1;
    d.vFallCameraOffset = CVector3(0.0f, 3.0f, -5.0f);
    d.vCameraTargetOffset = CVector3(0.0f, 1.0f, 0.0f);
    d.ElectricArcFx.m_fLifetime = 0.4f;
    // White flashes the size of the screen: a short one with each arc, a
    // slower last one, and the wake's.
    for (CKFlashFxData* p : {&d.ArcFlashFx, &d.FinalFlashFx, &o.m_WakeFx})
    {
        p->m_vSize = CVector2{1.0f, 1.0f};
        p->m_Color = {255, 255, 255, 200};
        p->m_fGrowthSpeed = 8.0f;
    }
    d.ArcFlashFx.m_fFadeSpeed = 6.0f;
    d.FinalFlashFx.m_fFadeSpeed = 1.5f;
    o.m_WakeFx.m_fFadeSpeed = 3.0f;
    // The Twister: three levels of 1.2, 1.0 and 0.8 s, two punches to climb,
    // the funnels 0.6 from the centre, four captured enemies at most.
    CKR5ComboTwisterData& t = o.m_Twister;
    t.Ladder.ui32Levels = qcd::c_u32TwisterLevels;
    t.Ladder.ui8PunchesPerLevel = 2;
    kr5combo::SetWindows(t, {1.2f, 1.0f, 0.8f});
    t.fDuration = qcd::c_fTwisterDuration;
    t.fOrbitRadius = qcd::c_fTwisterOrbit;
    t.fCenterSphereRadius = 0.6f;
    t.fSpeedLow = 3.0f;
    t.fSpeedHigh = 7.0f;
    t.fTurnRateLow = t.fTurnRateHigh = 3.0f;
    t.fSpinSpeedLow = 6.0f;
    t.fSpinSpeedHigh = 14.0f;
    t.fScaleLow = 1.0f;
    t.fScaleHigh = 1.8f;
    t.fScaleRate = 0.8f;
    t.afUvScroll[0] = 0.0f;
    t.afUvScroll[1] = 0.6f;
    t.fOrbitSpeedLow = 2.0f;
    t.fOrbitSpeedHigh = 5.0f;
    t.ui8MaxCaptured = 4;
    t.fFunnelRadiusBottom = 0.3f;
    t.fFunnelHeightBottom = 0.0f;
    t.fFunnelRadiusTop = 1.4f;
    t.fFunnelHeightTop = 3.0f;
    t.fCaptureRadiusLow = 1.5f;
    t.fCaptureRadiusHigh = 3.0f;
    t.fRiseSpeedLow = 1.5f;
    t.fRiseSpeedHigh = 3.0f;
    t.fAttraction = 2.0f;
    t.fSpawnCutPeriod = 1.0f;
    t.fGroundArcPeriod = 0.3f;
    t.vGroundArcOffset = CVector3(0.0f, 0.5f, 0.0f);
    t.fRingScaleRate = 1.0f;
    t.fRingSwingAngle = 0.25f;
    t.fRingSwingSpeed = 1.5f;
    t.Effects.ui8WeatherPreset = qcd::c_u8DeathPreset;
    t.Effects.ui8ScreenBlend = 1;
    t.Effects.ScreenColor = {60, 90, 220, 90};
    t.SkyArcData.m_fLifetime = 0.6f;
    t.GroundArcData.m_fLifetime = 0.2f;
    t.FlashData.m_vSize = CVector2{1.0f, 1.0f};
    t.FlashData.m_Color = {200, 220, 255, 180};
    t.FlashData.m_fFadeSpeed = 3.0f;
}

qContentDeath::CLevelDeath::~CLevelDeath()
{
    SObjects& o = *m_pObjects;
    o.m_Group.Destroy();
    o.m_Hook.Destroy();
    o.m_Twister.Destroy();
}

IKSerializable* qContentDeath::CLevelDeath::FirstNode() const
{
    return &m_pObjects->m_aNodes[0];
}

IKSerializable* qContentDeath::CLevelDeath::Group() const
{
    return &m_pObjects->m_Group;
}

IKSerializable* qContentDeath::CLevelDeath::Hook() const
{
    return &m_pObjects->m_Hook;
}

IKSerializable* qContentDeath::CLevelDeath::Twister() const
{
    return &m_pObjects->m_Twister;
}

IKSerializable* qContentDeath::CLevelDeath::Bundle() const
{
    return &m_pObjects->m_Bundle;
}

void qContentDeath::CLevelDeath::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

void qContentDeath::CLevelDeath::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    a_rClasses.reserve(a_rClasses.size() + 8);  // references into the list stay valid

    // The level manager group in the common sector, its one hook the death
    // hook; its bundle starts the hook asleep: the Dead state wakes it.
    khero::SGroupLinks links;
    links.m_pBundle = &o.m_Bundle;
    qContentWorld::LevelClass(a_rClasses, CKGrpLevelManager::c_uClassType, CKGrpLevelManager::c_uClassID)
        .m_Level.push_back({&o.m_Group, [&o, links](IKFile* f) { return khero::WriteGroupBasics(f, &o.m_Hook, links); }});
    qContentWorld::LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_Bundle, [&o](IKFile* f) {
        return klife::WriteBundleRecord(f, {o.m_pNextBundle, c_i32DeathPriority, &o.m_Group, nullptr, &o.m_Hook});
    }});
    qContentWorld::LevelClass(a_rClasses, CKHkR5DeathFx::c_uClassType, CKHkR5DeathFx::c_uClassID)
        .m_Level.push_back({&o.m_Hook, [&o](IKFile* f) {
            return kdeathfx::WriteDeathFxRecord(f, o.m_Hook, &o.m_Camera, &o.m_WakeFx, eLifeAsleep);
        }});
    // The death camera: a plain camera, placed by the hook when it takes it.
    qContentWorld::LevelClass(a_rClasses, CKCamera::c_uClassType, CKCamera::c_uClassID)
        .m_Level.push_back({&o.m_Camera, [](IKFile* f) {
            kcamera::SBaseRecord base;
            base.m_fFov = 60.0f;
            base.m_vPosition = CVector3(0.0f, 4.0f, -6.0f);
            float const fRoll = 0.0f;
            base.WriteTo(f);
            return f->Write(&fRoll, 4) == 4;
        }});
    qContentWorld::LevelClass(a_rClasses, 12, CKFlashFxData::c_uClassID)
        .m_Level.push_back({&o.m_WakeFx, [&o](IKFile* f) { return o.m_WakeFx.Save(f, eSerializationLevel) == 1; }});

    // The Twister's data, naming its two funnels and its ring.
    kr5combo::STwisterRefs refs;
    refs.m_pNode = &o.m_aNodes[0];
    refs.m_pNode2 = &o.m_aNodes[1];
    refs.m_pRing = &o.m_aNodes[2];
    qContentWorld::LevelClass(a_rClasses, CKR5ComboTwisterData::c_uClassType, CKR5ComboTwisterData::c_uClassID)
        .m_Level.push_back({&o.m_Twister, [&o, refs](IKFile* f) { return kr5combo::WriteTwisterRecord(f, o.m_Twister, refs); }});

    // Its nodes under the common sector's root, hidden until it starts.
    kwn::SLevelClass& nodes = qContentWorld::LevelClass(a_rClasses, 11, 3);
    kwn::SLevelClass& geometries = qContentWorld::LevelClass(a_rClasses, 10, 2);
    for (unsigned u = 0; u < 3; ++u)
    {
        IKSerializable* const pNext = u + 1 < 3 ? &o.m_aNodes[u + 1] : o.m_pNextNode;
        IKSerializable* const pGeometry = &o.m_aGeometries[u];
        IKSerializable* const pRoot = o.m_pCommonRoot;
        nodes.m_Level.push_back({&o.m_aNodes[u], [pRoot, pNext, pGeometry](IKFile* f) {
                                     return qContentWorld::WriteNode(f, c_afNodeAt, pRoot, pNext, pGeometry, nullptr,
                                                                     CSGLeaf::eFlagHidden);
                                 }});
        kgl::SGeometryData const data = qContentWorld::ModelGeometry(qcd::c_aszGeometryNames[u]);
        geometries.m_Level.push_back({&o.m_aGeometries[u], [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
    }
}
