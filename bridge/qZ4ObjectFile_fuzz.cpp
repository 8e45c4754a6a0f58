// Feeds any bytes to the object-file loaders as each of the bridge's stored
// kinds: the five render settings records, light boxes, render settings
// areas, the bridge settings object, the root settings object, the zone
// settings and their four descriptors, the catalogue lists. A load
// must answer, never crash, leak or read past its input; what was read must
// then hold up: records reset and blend, a light box lights a sampling box,
// an area measures points and runs its game cycle, the bridge settings object
// registers and answers, the root settings object's credits register and
// leave, the zone settings enter the progression menu's table (zones 0 to 9
// only) and leave it, each zone descriptor names itself, the catalogue lists
// answer for every item and fill and clear the menus' tables, the figurine
// models' list registers and leaves without entering a table, the settings
// of the game's entity components and the animatic mesh settings save what
// they read and copy whole, and the profile's achievement progress and a
// video record save what they read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "bridge/qCZ4AchievementProgress.h"
#include "bridge/qCZ4AmbientLightingSettings.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4EntityCpntBonusSettings.h"
#include "bridge/qCZ4EntityCpntEnemySettings.h"
#include "bridge/qCZ4EntityCpntShopSettings.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"
#include "bridge/qCZ4EntityCpntGmListenerSettings.h"
#include "bridge/qCZ4EntityCpntHeroSettings.h"
#include "bridge/qCZ4EntityCpntLockableSettings.h"
#include "bridge/qCZ4EntityCpntDynamicLightSettings.h"
#include "bridge/qCZ4StaticMeshColorGo.h"
#include "bridge/qCZ4StaticMeshLightGo.h"
#include "bridge/qCZ4EntityCpntChallengeSettings.h"
#include "bridge/qCZ4EntityCpntPostcardSettings.h"
#include "bridge/qCZ4EntityCpntProfileTester.h"
#include "bridge/qCZ4EntityCpntProfileTesterSettings.h"
#include "bridge/qCZ4EntityCpntShadowTabletSettings.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdateSettings.h"
#include "bridge/qCZ4FogSettings.h"
#include "bridge/qCZ4GameRenderSettings.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RenderSettingsArea.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4SkillMenuGs.h"
#include "bridge/qCZDeferredLightingSettings.h"
#include "bridge/qCZ4Video.h"

namespace
{
bool _qStart()
{
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
    return true;
}

template <class T>
void Record(uint8_t const* a_pData, size_t a_sSize)
{
    T o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    T oOther;
    oOther.LerpTo(o, 0.5f);
    o.LerpTo(oOther, 1.5f);
    o.ResetToDefault();
}

void LightBox(uint8_t const* a_pData, size_t a_sSize, qCZ4DynamicLightSettings const& a_roSettings)
{
    qCZ4LightBlocGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    o.Scale(qCVec3(2.0f, 0.5f, 1.0f));
    qCZ4LightBlocGo oOther;
    oOther.SetLocalBox(qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f)));
    qCTVector<qCZ4LightBlocGo*> vpBoxes;
    vpBoxes.AddParam(&o);
    vpBoxes.AddParam(&oOther);
    qCRenderLightConfig oConfig(4);
    qZ4ComputeLightBoxLighting(qCBox3(qCVec3(-0.5f, 0.0f, -0.5f), qCVec3(0.5f, 2.0f, 0.5f)), qCVec3(), vpBoxes, a_roSettings,
                               oConfig);
    qZ4ComputeLightBoxLighting(o.GetWorldBox(), qCVec3(), vpBoxes, a_roSettings, oConfig);
    if (oConfig.m_uDirectionalCount > 3)
        std::abort();
    for (unsigned int u = 0; u < oConfig.m_uDirectionalCount; ++u)
    {
        qCVec3 const& v = oConfig.m_pDirectionalLights[u].m_vDirection;
        if (std::isnan(v.m_fX) || std::isnan(v.m_fY) || std::isnan(v.m_fZ))
            std::abort();   // a light is added only with a direction of some length
    }
    o.SetWorldBox(o.GetWorldBox());
}

void Area(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4RenderSettingsArea o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    o.OnGameRegister();
    o.OnPostGameRegister();
    o.GameStart();
    for (qCVec3 const& v : {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(6.0f, 0.0f, 0.0f), o.GetPos(), qCVec3(NAN, 0.0f, 0.0f)})
    {
        float const f = o.Contains(v);
        if (!(f >= 0.0f && f <= 1.0f))
            std::abort();   // a coverage, NaN never
    }
    o.GameUpdate(qSTime());
    o.Scale(qCVec3(0.1f, 3.0f, 1.0f));
    qCTString<char> sName;
    o.BuildShortName(sName);
    o.GameStop();
    o.OnGameUnregister();
}
// Outside a scene its references resolve to nothing: every answer is null.
void BridgeSettings(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4BridgeSettingsGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    o.OnGameRegister();
    if (qCZ4Bridge::GetBridgeSettingsGo() != &o)
        std::abort();
    for (unsigned int u = 0; u < 12; ++u)
        if (o.GetBonusEntitySettings(u) || o.GetHeroEntitySettings(u))
            std::abort();
    if (o.GetVfxSettingsFromModelName("Fx\\Spark"_qs) || o.GetEnemyEntitySettings() || o.GetLockableEntitySettings())
        std::abort();
    o.OnGameUnregister();
    if (qCZ4Bridge::GetBridgeSettingsGo())
        std::abort();
}

// Outside a game it tells no root state; its credits register and leave.
void RootSettings(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4RootSettingGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    if (std::strlen(o.GetSpawnPointName().m_sz) > a_sSize)
        std::abort();   // the name comes from the input
    o.OnGameRegister();
    o.OnPostGameRegister();
    if (!o.m_oCredits.m_bRegistered)
        std::abort();
    o.OnGameUnregister();
    if (o.m_oCredits.m_bRegistered)
        std::abort();
}
// A loaded lit mesh outside a scene measures its sampling box and stays unlit.
void StaticMeshLight(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4StaticMeshLightGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    (void)o.GetSamplingBox();
    o.GameStart();
    o.UpdateLight();
    o.GameStop();
    if (o.m_oLightConfig.GetTotalLightsCount() != 0)
        std::abort();
}
// A loaded coloured mesh outside a scene registers, fades and hides by its
// distances without a camera, and writes no more than its 16 slots.
void StaticMeshColor(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4StaticMeshColorGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    (void)o.GetStartDisappearDist();
    (void)o.GetMaxCamDist();
    o.OnGameRegister();
    o.SetVisible(true);
    qSTime t;
    o.Update(t);
    o.SetVisible(false);
    o.Update(t);
    o.OnGameUnregister();
}
// A loaded list answers for each of its items, registers into the shop
// table at its kind and leaves it empty again.
template <class TList>
void ItemList(uint8_t const* a_pData, size_t a_sSize)
{
    TList o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    for (unsigned int u = 0; u < TList::c_uItemCount; ++u)
    {
        qIZ4ShopItemDesc const& r = o.GetItemDesc(u);
        (void)r.GetPrice();
        (void)r.CanBeBought();
        (void)r.GetDependence();
        (void)r.GetTitle().GetSentenceIfSet();
    }
    o.OnGameRegister();
    o.OnPostGameRegister();
    if (qCZ4ShopMenuGs::GetItemDescListGo(TList::c_eCategory) != &o)
        std::abort();
    for (unsigned int u = 0; u < TList::c_uItemCount; ++u)
        if (o.GetItemDesc(u).GetSmallTexture().m_rTexture.IsEmpty() && o.GetItemDesc(u).GetSmallTexture().m_pTexture.Get())
            std::abort();   // an empty picture loads nothing
    o.OnGameUnregister();
    if (qCZ4ShopMenuGs::GetItemDescListGo(TList::c_eCategory) || qCZ4SkillMenuGs::GetTechnicItemDescListGo() ||
        qCZ4SkillMenuGs::GetUpgradeItemDescListGo() || qCZ4ProgressionMenuGs::g_pFigurineDescListGo)
        std::abort();
}

void ZoneSettings(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4GameZoneSettingGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    o.OnGameRegister();
    o.OnPostGameRegister();
    for (unsigned int u = 0; u < qSZ4GameStages::Count; ++u)
        if (qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(u) != (u == o.m_uZoneId ? &o : nullptr))
            std::abort();
    qCTString<char> sName;
    for (unsigned int u = 0; u < o.FastTravelLength(); ++u)
        o.GetFastTravel(u)->BuildShortName(sName);
    o._AddChalenge();
    o._RemoveChalenge(0);
    o.OnGameUnregister();
    for (unsigned int u = 0; u < qSZ4GameStages::Count; ++u)
        if (qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(u))
            std::abort();
}

// Registers its meshes and leaves, in no table.
void FigurineModels(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4FigurineDescListGo o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    o.OnGameRegister();
    o.OnPostGameRegister();
    if (qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Figurine) || qCZ4ProgressionMenuGs::g_pFigurineDescListGo)
        std::abort();
    o.OnGameUnregister();
}

template <class T>
void Descriptor(uint8_t const* a_pData, size_t a_sSize)
{
    T o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    qCTString<char> sName;
    o.BuildShortName(sName);
}

// What a kind of settings reads saves, reads back the same, and its
// copy saves the same bytes.
template <class T>
void CpntSettings(uint8_t const* a_pData, size_t a_sSize)
{
    T o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    T oFresh;
    if (!SavesTheSameTwice(o, oFresh, true))
        std::abort();
    T oCopy(o);
    std::string sLoaded, sCopy;
    if (!SaveObjectFileBytes(o, true, sLoaded) || !SaveObjectFileBytes(oCopy, true, sCopy) || sLoaded != sCopy)
        std::abort();
}

// Collectables: any loaded index is tested against a profile without
// reading past its tables.
void ProfileTester(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4EntityCpntProfileTesterSettings o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    qCZ4Profile oProfile;
    oProfile.m_vbPostCards.AddParam(true);
    if (qCZ4EntityCpntProfileTester::IsOwned(o, oProfile) && o.m_uCategory == qSZ4CategoryItems::Postcard)
        std::abort();   // a profile of no stage owns no postcard
}

// Any loaded bounds give a height factor in [0, 1] for any height.
void ShadowFactor(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4EntityCpntShadowTabletSettings o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    for (float f : {o.m_fLowestHeight, o.m_fHighestHeight, 0.0f, -1e30f, 1e30f})
    {
        float const a = o.ComputeHeightFactor(f);
        if (!(a >= 0.0f && a <= 1.0f))
            std::abort();
    }
}

// The game's spawn data stores only its base's fields: the mirrored object
// never comes from a file; what the load read is the caller's to free.
void SpawnData(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4EntitySpawnData o;
    LoadObjectFileBytes(a_pData, a_sSize, o);
    bool const bMirrors = o.m_pKObject != nullptr;
    o.FreeLoadedPersistentDatas();
    if (bMirrors)
        std::abort();
}

// The achievement progress saves what it read and reads it back the same.
void AchievementProgress(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4AchievementProgress o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    qCZ4AchievementProgress oFresh;
    if (!SavesTheSameTwice(o, oFresh, true))
        std::abort();
}

// A video record saves what it read and reads it back the same.
void VideoRecord(uint8_t const* a_pData, size_t a_sSize)
{
    qCZ4Video o;
    if (!LoadObjectFileBytes(a_pData, a_sSize, o))
        return;
    qCZ4Video oFresh;
    if (!SavesTheSameTwice(o, oFresh, true))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = _qStart();
    (void)s_bStarted;
    if (a_sSize > 1u << 16)
        return 0;
    Record<qCZ4AmbientLightingSettings>(a_pData, a_sSize);
    Record<qCZDeferredLightingSettings>(a_pData, a_sSize);
    Record<qCZ4FogSettings>(a_pData, a_sSize);
    Record<qCZ4GameRenderSettings>(a_pData, a_sSize);
    qCZ4DynamicLightSettings oSettings;
    if (LoadObjectFileBytes(a_pData, a_sSize, oSettings))
        oSettings.LerpTo(qCZ4DynamicLightSettings(), 0.25f);
    LightBox(a_pData, a_sSize, oSettings);
    Area(a_pData, a_sSize);
    BridgeSettings(a_pData, a_sSize);
    RootSettings(a_pData, a_sSize);
    SpawnData(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntBonusSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntEnemySettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntFxEntityUpdateSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntGmListenerSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntHeroSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntLockableSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntMovableEntityUpdateSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntShopSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntFastTravelsSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntDynamicLightSettings>(a_pData, a_sSize);
    StaticMeshLight(a_pData, a_sSize);
    StaticMeshColor(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntProfileTesterSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntPostcardSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntChallengeSettings>(a_pData, a_sSize);
    CpntSettings<qCZ4EntityCpntShadowTabletSettings>(a_pData, a_sSize);
    ShadowFactor(a_pData, a_sSize);
    ProfileTester(a_pData, a_sSize);
    ItemList<qCZ4ObjectItemDescListGo>(a_pData, a_sSize);
    ItemList<qCZ4TechnicItemDescListGo>(a_pData, a_sSize);
    ItemList<qCZ4UpgradeItemDescListGo>(a_pData, a_sSize);
    ItemList<qCZ4FigurineItemDescListGo>(a_pData, a_sSize);
    FigurineModels(a_pData, a_sSize);
    CpntSettings<qCBasicAnimaticMeshSettings>(a_pData, a_sSize);
    ZoneSettings(a_pData, a_sSize);
    Descriptor<qCZ4ChalengeDesc>(a_pData, a_sSize);
    Descriptor<qCZ4PostCardDesc>(a_pData, a_sSize);
    Descriptor<qCZ4DiamondHelmetDesc>(a_pData, a_sSize);
    Descriptor<qCZ4FastTravelDesc>(a_pData, a_sSize);
    AchievementProgress(a_pData, a_sSize);
    VideoRecord(a_pData, a_sSize);
    return 0;
}
