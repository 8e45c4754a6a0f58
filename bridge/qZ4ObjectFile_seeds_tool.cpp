// Writes the seed corpus of the bridge's object-file fuzz target: each
// render settings record at every minor, light boxes and render settings
// areas at minors 0 to 2, the bridge and root settings objects, the
// settings of the game's entity components at every minor, the catalogue
// lists with their items at every minor, then
// truncations, NaN and infinite values and an occlusion level of 0xFFFFFFFF;
// zone settings and their descriptors at every minor, zone ids out of range;
// the animatic mesh settings alone and inside postcards and figurine lists;
// the achievement progress at every minor and with a kind count past the
// data; a video record at both minors and cut short; commit the folder. Minimized crash inputs
// are added to it by hand.
//   qZ4ObjectFile_seeds <corpus folder>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "bridge/qCZ4AchievementProgress.h"
#include "bridge/qCZ4AmbientLightingSettings.h"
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
#include "bridge/qCZ4EntityCpntProfileTesterSettings.h"
#include "bridge/qCZ4EntityCpntShadowTabletSettings.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdateSettings.h"
#include "bridge/qCZ4FogSettings.h"
#include "bridge/qCZ4GameRenderSettings.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "Common/GameEntity/qEntityCpnt.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4RenderSettingsArea.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZDeferredLightingSettings.h"
#include "bridge/qCZ4Video.h"

namespace
{
// Binary, cut short too, then unless the values are not finite (the text
// form writes finite numbers only) text at every minor (the values the older
// data lacks are left in: the loader reads what it needs) and cut short.
void Seeds(std::string const& a_sFolder, std::string const& a_sName, qISerializable& a_ro, std::string const& a_sId,
           unsigned int a_uMinor, bool a_bText = true)
{
    std::string const sBinary = SaveBinary(a_ro);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    Write(a_sFolder, a_sName + "-short.ob", sBinary.substr(0, sBinary.size() - 5));
    if (!a_bText)
        return;
    std::string const sText = SaveText(a_ro);
    Write(a_sFolder, a_sName + ".ot", sText);
    for (unsigned int u = 0; u < a_uMinor; ++u)
        Write(a_sFolder, a_sName + "-minor" + std::to_string(u) + ".ot",
              Replace(sText, "[" + a_sId + "](1." + std::to_string(a_uMinor) + ")", "[" + a_sId + "](1." + std::to_string(u) + ")"));
    Write(a_sFolder, a_sName + "-short.ot", sText.substr(0, sText.size() - 12));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qZ4ObjectFile_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();

    qCZ4AmbientLightingSettings oAmbient;
    oAmbient.m_fRatio = 2.0f;
    oAmbient.m_fSunYaw = 7.0f;
    Seeds(sFolder, "ambient", oAmbient, "256752704", 2);
    oAmbient.m_cSkyColor = qCColor(fNaN, fInf, -fInf, 1.0f);
    Seeds(sFolder, "ambient-nan", oAmbient, "256752704", 2, false);
    qCZDeferredLightingSettings oDeferred;
    oDeferred.m_fLightFadeEndDist = 0.0f;
    Seeds(sFolder, "deferred", oDeferred, "269910927", 0);
    qCZ4FogSettings oFog;
    oFog.m_cNearColor = qCColor(0.5f, 0.5f, 0.5f, 0.5f);
    Seeds(sFolder, "fog", oFog, "256755891", 0);
    oFog.m_v2FogRange = qCVec2(fInf, fNaN);
    Seeds(sFolder, "fog-inf", oFog, "256755891", 0, false);
    qCZ4DynamicLightSettings oDynamic;
    oDynamic.m_afDiffuseIntensity[2] = 0.5f;
    Seeds(sFolder, "dynamic", oDynamic, "260891159", 0);
    qCZ4GameRenderSettings oGame;
    oGame.m_fDofRtSizeFactor = 0.5f;
    oGame.m_bEnable = false;
    Seeds(sFolder, "game-render", oGame, "269441333", 1);

    qCZ4LightBlocGo oBox;
    oBox.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oBox.SetLocalBox(qCBox3(qCVec3(-2.0f, -1.0f, -2.0f), qCVec3(2.0f, 3.0f, 2.0f)));
    oBox.m_uOcclusionLevel = 4;
    for (unsigned int u = 0; u < 3; ++u)
        oBox.SetLightConfig({qCColor(0.5f, 0.25f * u, 1.0f, 1.0f), qCVec3(0.0f, -1.0f, float(u))}, u);
    Seeds(sFolder, "light-box", oBox, "260371260", 0);
    oBox.m_uOcclusionLevel = 0xFFFFFFFFu;
    Seeds(sFolder, "light-box-level", oBox, "260371260", 0);
    oBox.m_uOcclusionLevel = 10;
    oBox.SetLocalBox(qCBox3(qCVec3(fNaN, -1.0f, -fInf), qCVec3(fInf, 3.0f, 2.0f)));
    oBox.Sc_SetLightColor(qCColor(fNaN, 1.0f, 1.0f, fInf), 1);
    Seeds(sFolder, "light-box-nan", oBox, "260371260", 0, false);

    qCZ4RenderSettingsArea oArea;
    oArea.SetInitialPos(qCVec3(4.0f, 0.0f, -2.0f));
    oArea.m_fSoftRadius = -1.0f;
    oArea.m_pRenderSettings1.SetTargetName("level:Fog"_qs);
    oArea.m_pRenderSettings2.SetTargetName("level:Sun"_qs);
    oArea.m_pRenderSettings3.SetTargetName("level:Grade"_qs);
    Seeds(sFolder, "area", oArea, "258876906", 2);
    oArea.m_fSoftRadius = fNaN;
    oArea.UiSetSize(qCVec3(fInf, fNaN, 0.0f));
    Seeds(sFolder, "area-nan", oArea, "258876906", 2, false);
    oArea.m_fSoftRadius = -fInf;
    oArea.UiSetSize(qCVec3(10.0f, 3.0f, 10.0f));
    Seeds(sFolder, "area-inf", oArea, "258876906", 2, false);

    // The game's spawn data, with a persistent data listed twice.
    qCZ4EntitySpawnData oSpawn;
    oSpawn.m_v3Position = qCVec3(1.0f, 0.5f, -2.0f);
    oSpawn.m_v3Direction = qCVec3(0.0f, 0.0f, 1.0f);
    qCEntityCpntPersistentData oPersistent;
    oPersistent.m_bActivated = true;
    oSpawn.m_vpPersistentDatas.AddParam(&oPersistent);
    oSpawn.m_vpPersistentDatas.AddParam(&oPersistent);
    Seeds(sFolder, "spawn-data", oSpawn, "260357945", 0);
    oSpawn.m_vpPersistentDatas.Clear();

    // The bridge settings object: every minor, bonus arrays of other lengths,
    // references to nothing.
    qCZ4BridgeSettingsGo oBridge;
    for (unsigned int u = 0; u < qCZ4BridgeSettingsGo::c_uBonusCount; ++u)
        oBridge.m_apBonusEntitySettingGos[u].SetTargetName(qCTStr<char>(("level:Bonus" + std::to_string(u)).c_str()));
    oBridge.m_pCorlanHeroEntitySettingGo.SetTargetName("level:Corlan"_qs);
    oBridge.m_pSnibbetHeroEntitySettingGo.SetTargetName("scene:Nowhere"_qs);
    oBridge.m_pDefaultVFXSetting.SetTargetName("level:DefaultFx"_qs);
    oBridge.m_fDiamondHelmetmessageDuration = 2.5f;
    Seeds(sFolder, "bridge-settings", oBridge, "260287802", 9);
    std::string const sBridge = SaveText(oBridge);
    for (char const* sz : {"0", "8", "10", "4294967295"})
        Write(sFolder, std::string("bridge-settings-bonus") + sz + ".ot",
              Replace(sBridge, "u|Array.Length=9\n", std::string("u|Array.Length=") + sz + "\n"));

    // The root settings object at minors 0 and 1 with two credit lines; a
    // name of 300 characters, bytes from 0x80 up among them.
    qCZ4RootSettingGo oRoot;
    oRoot.m_oCredits.m_rrCreditsText = qCTResourceRef<qCLocalText>("Texts"_qs, "Credits~LTK.xls"_qs);
    for (char const* sz : {"Title", "Name"})
    {
        qCGameCreditsLine* const p = qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
        p->m_sLineType = qCTStr<char>(sz);
        p->SetTextId(oRoot.m_oCredits.m_rrCreditsText, qCTStr<char>(sz));
        oRoot.m_oCredits.m_vpLines.AddParam(p);
    }
    oRoot.m_sSpawnPointName = "SP_Village_End"_qs;
    Seeds(sFolder, "root-settings", oRoot, "267380179", 1);
    std::string sLong;
    for (unsigned int u = 0; u < 300; ++u)
        sLong += static_cast<char>(u % 3 ? 'a' + u % 26 : 0x80 + u % 0x80);
    oRoot.m_sSpawnPointName = qCTStr<char>(sLong.c_str());
    Seeds(sFolder, "root-settings-long", oRoot, "267380179", 1);

    // The entity components' settings, every field set, names both short and
    // of 300 characters with bytes from 0x80 up.
    for (std::string const& sName : {std::string("Name"), sLong})
    {
        qCTStr<char> const s(sName.c_str());
        std::string const sSuffix = sName.size() > 100 ? "-long" : "";
        qCZ4EntityCpntHeroSettings oHero;
        for (qCEntityCpntPicker* p : {&oHero.m_oLeaderPicker, &oHero.m_oFuryLevel1Picker, &oHero.m_oFuryLevel2Picker,
                                      &oHero.m_oFuryLevel3Picker, &oHero.m_oBalanceUiPicker, &oHero.m_oInWaterFxPicker,
                                      &oHero.m_oHiddenShadowStatePicker, &oHero.m_oCrossHairPicker})
            p->m_oManualName.SetName(s);
        oHero.m_sFirstBoneName = s;
        oHero.m_sSecondBoneName = "Bip01 R Hand"_qs;
        Seeds(sFolder, "hero" + sSuffix, oHero, "261911874", 10);
        qCZ4EntityCpntEnemySettings oEnemy;
        for (qCEntityCpntPicker* p : {&oEnemy.m_oSpawnPicker, &oEnemy.m_oTipsBonusUiPicker, &oEnemy.m_oKilledStatePicker})
            p->m_oManualName.SetName(s);
        oEnemy.m_sBoneName = s;
        Seeds(sFolder, "enemy" + sSuffix, oEnemy, "263729244", 2);
        qCZ4EntityCpntBonusSettings oBonus;
        oBonus.m_oSpawnPicker.m_oManualName.SetName(s);
        oBonus.m_oFastSpawnPicker.m_oManualName.SetName("Fast"_qs);
        Seeds(sFolder, "bonus" + sSuffix, oBonus, "260359592", 0);
        qCZ4EntityCpntLockableSettings oLockable;
        oLockable.m_oSpawnPicker.m_oManualName.SetName("Spawn"_qs);
        oLockable.m_oLockedPicker.m_oManualName.SetName(s);
        Seeds(sFolder, "lockable" + sSuffix, oLockable, "263747325", 0);
        qCZ4EntityCpntGmListenerSettings oListener;
        oListener.m_sActivationMessage = s;
        oListener.m_sDeactivationMessage = "KMSG_R5_GM_CUSTOM_MSG2"_qs;
        oListener.m_oTargetPicker.m_oManualName.SetName(s);
        Seeds(sFolder, "gm-listener" + sSuffix, oListener, "265733140", 1);
        qCZ4EntityCpntFxEntityUpdateSettings oFx;
        oFx.m_oFxPicker.m_oManualName.SetName(s);
        oFx.m_bManualEmission = true;
        Seeds(sFolder, "fx-update" + sSuffix, oFx, "264268014", 2);
    }
    qCZ4EntityCpntMovableEntityUpdateSettings oMovable;
    oMovable.m_sEditorText = "movable"_qs;
    Seeds(sFolder, "movable-update", oMovable, "263987995", 0);

    // The shop and fast-travel places at every minor: prompt names short and
    // of 300 characters with bytes from 0x80 up, offers of other lengths,
    // holds that are no duration.
    for (std::string const& sName : {std::string("Prompt"), sLong})
    {
        std::string const sSuffix = sName.size() > 100 ? "-long" : "";
        qCZ4EntityCpntShopSettings oShop;
        oShop.m_abAvailableObjectItems[1] = false;
        oShop.m_abAvailableTechniqueItems[12] = false;
        oShop.m_abAvailableFigurineItems[22] = false;
        oShop.m_oGameUiPicker.m_oManualName.SetName(qCTStr<char>(sName.c_str()));
        oShop.m_fHoldDuration = 1.5f;
        Seeds(sFolder, "shop" + sSuffix, oShop, "261931776", 3);
        qCZ4EntityCpntFastTravelsSettings oTravel;
        oTravel.m_oGameUiPicker.m_oManualName.SetName(qCTStr<char>(sName.c_str()));
        oTravel.m_fHoldDuration = 0.5f;
        Seeds(sFolder, "fast-travel-place" + sSuffix, oTravel, "262708661", 2);
    }
    {
        qCZ4EntityCpntShopSettings oShop;
        std::string const sShop = SaveText(oShop);
        for (char const* sz : {"0", "5", "24", "4294967295"})
            Write(sFolder, std::string("shop-offer") + sz + ".ot",
                  Replace(sShop, "u|Array.Length=6\n", std::string("u|Array.Length=") + sz + "\n"));
        std::pair<char const*, float> const aHolds[] = {{"zero", 0.0f}, {"negative", -2.0f}, {"nan", fNaN}, {"inf", fInf}};
        for (auto const& r : aHolds)
        {
            oShop.m_fHoldDuration = r.second;
            Seeds(sFolder, std::string("shop-hold-") + r.first, oShop, "261931776", 3, false);
        }
    }

    // The dynamic light's settings at minors 0 and 1, its picker's name short
    // and of 300 characters with bytes from 0x80 up.
    for (std::string const& sName : {std::string("Gfx"), sLong})
    {
        qCZ4EntityCpntDynamicLightSettings oLight;
        oLight.m_oGraphicObjectPicker.m_oManualName.SetName(qCTStr<char>(sName.c_str()));
        Seeds(sFolder, std::string("dynamic-light") + (sName.size() > 100 ? "-long" : ""), oLight, "265473980", 1);
    }

    // The lit static mesh: a geometry named short and of 300 characters with
    // bytes from 0x80 up.
    for (std::string const& sName : {std::string("Rock.qgeo"), sLong})
    {
        qCZ4StaticMeshLightGo oLit;
        oLit.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
        oLit.m_oGeometry.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(sName.c_str()));
        Seeds(sFolder, std::string("static-mesh-light") + (sName.size() > 100 ? "-long" : ""), oLit, "260963321", 0);
    }

    // The coloured mesh at every minor: a geometry named short and of 300
    // characters with bytes from 0x80 up; its own distances, one maximum 0.
    for (std::string const& sName : {std::string("Rock.qgeo"), sLong})
    {
        qCZ4StaticMeshColorGo oColor;
        oColor.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
        oColor.m_oGeometry.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(sName.c_str()));
        oColor.m_cColor = qCColor(0.5f, 0.25f, 1.0f, 0.75f);
        oColor.m_bUseGlobalDistances = false;
        oColor.m_fStartDisappearDist = sName.size() > 100 ? 0.0f : 30.0f;
        oColor.m_fMaxCamDist = sName.size() > 100 ? 0.0f : 40.0f;
        Seeds(sFolder, std::string("static-mesh-color") + (sName.size() > 100 ? "-long" : ""), oColor, "258471737", 2);
    }

    // The collectables: indexes and stages inside and past their tables; the
    // profile tester's minor 0 with its dropped string, short and long.
    for (unsigned int uIndex : {3u, 13u, 23u, 0xFFFFFFFFu})
    {
        std::string const sIndex = std::to_string(uIndex);
        qCZ4EntityCpntProfileTesterSettings oTester;
        oTester.m_uCategory = uIndex % 6;
        oTester.m_uObjectIndex = oTester.m_uTechniqueIndex = oTester.m_uUpgradeIndex = oTester.m_uFigurineIndex = uIndex;
        oTester.m_uPostCardStage = uIndex % 11;
        oTester.m_uPostCardIndex = uIndex;
        Seeds(sFolder, "profile-tester-" + sIndex, oTester, "262621016", 1);
        qCZ4EntityCpntPostcardSettings oCard;
        oCard.m_uStage = uIndex % 11;
        oCard.m_uPostCard = uIndex;
        Seeds(sFolder, "postcard-" + sIndex, oCard, "262514776", 3);
    }
    // The challenge panel: stages and indexes inside and past their tables,
    // its panel named short and of 300 characters with bytes from 0x80 up.
    for (unsigned int uIndex : {1u, 0xFFFFFFFFu})
        for (std::string const& sName : {std::string("Panel"), sLong})
        {
            qCZ4EntityCpntChallengeSettings oChallenge;
            oChallenge.m_uStage = uIndex == 1u ? 2u : 11u;
            oChallenge.m_uChallenge = uIndex;
            oChallenge.m_oChallengeUiPicker.m_oManualName.SetName(qCTStr<char>(sName.c_str()));
            Seeds(sFolder, "challenge-" + std::to_string(uIndex) + (sName.size() > 100 ? "-long" : ""), oChallenge,
                  "265649562", 0);
        }
    // The shadow tablet at every minor, names short and of 300 characters;
    // equal and inverted height bounds.
    for (std::string const& sName : {std::string("Bip01 Spine"), sLong})
    {
        qCZ4EntityCpntShadowTabletSettings oShadow;
        oShadow.m_rrMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Shadow.qmat"_qs);
        oShadow.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Disc.qgeo"_qs);
        oShadow.m_sColorParamName = qCTStr<char>(sName.c_str());
        oShadow.m_sBoneName = qCTStr<char>(sName.c_str());
        oShadow.m_fLowestHeight = oShadow.m_fHighestHeight = sName.size() > 100 ? 2.0f : 5.0f;
        oShadow.m_fScaleAtHighest = 3.0f;
        oShadow.m_vOffset = qCVec3(0.0f, 0.1f, 0.0f);
        Seeds(sFolder, std::string("shadow-tablet") + (sName.size() > 100 ? "-long" : ""), oShadow, "264936312", 8);
    }
    qCZ4EntityCpntProfileTesterSettings oTester;
    // Minor 0 has no category (the last field).
    std::string const sTester =
        Replace(Replace(SaveText(oTester), "[262621016](1.1)", "[262621016](1.0)"), "u|=4\n}\n", "}\n");
    size_t const uFirst = sTester.find("u|=");
    for (std::string const& sDropped : {std::string("Old"), sLong})
        Write(sFolder, std::string("profile-tester-minor0-string") + (sDropped.size() > 100 ? "-long" : "") + ".ot",
              sTester.substr(0, uFirst) + "s|=\"" + sDropped + "\"\n" + sTester.substr(uFirst));

    // The catalogue lists: items at every minor of their own class, arrays
    // shorter, longer and past any input.
    auto const fnSentence = [](qCLocalSentence& a_ro, char const* a_szId) { a_ro.Set("Texts"_qs, "Shop.txt"_qs, qCTStr<char>(a_szId)); };
    qCZ4TechnicItemDescListGo oTechnics;
    for (unsigned int u = 0; u < qCZ4TechnicItemDescListGo::c_uItemCount; ++u)
    {
        qCZ4TechnicItemDesc& r = oTechnics.GrabItemDesc(u);
        fnSentence(r.m_lsTitle, "TECH_TITLE");
        fnSentence(r.m_lsUpgradeDescInfo, "TECH_UINFO");
        r.m_rSmallPic.m_rTexture = qCTResourceRef<qCTexture>("Menus"_qs, "Small.tga"_qs);
        r.m_uPrice = 10 * u;
        r.m_bCanBeBought = u % 2 == 0;
        r.m_eTechnicItemDependence = u == 0 ? 0xFFFFFFFFu : u - 1;
        r.m_eLinkedTechnicItem = 40;
        r.m_aiComboInputs[u % 4] = static_cast<int>(u);
    }
    std::string const sTechnics = SaveText(oTechnics);
    Write(sFolder, "technic-list.ob", SaveBinary(oTechnics));
    for (unsigned int u = 0; u <= qCZ4TechnicItemDesc::c_uCurrentMinor; ++u)
        Write(sFolder, "technic-list-item-minor" + std::to_string(u) + ".ot",
              Replace(sTechnics, "[261569561](1.8)", "[261569561](1." + std::to_string(u) + ")"));
    qCZ4UpgradeItemDescListGo oUpgrades;
    for (unsigned int u = 0; u < qCZ4UpgradeItemDescListGo::c_uItemCount; ++u)
    {
        oUpgrades.GrabItemDesc(u).m_uPrice = 5 + u;
        oUpgrades.GrabItemDesc(u).m_eUpgradeItemDependence = static_cast<qSZ4UpgradeItems::EType>((u + 7) % 9);
        fnSentence(oUpgrades.GrabItemDesc(u).m_lsDescInfo, "UP_INFO");
    }
    std::string const sUpgrades = SaveText(oUpgrades);
    Write(sFolder, "upgrade-list.ob", SaveBinary(oUpgrades));
    for (unsigned int u = 0; u <= qCZ4UpgradeItemDesc::c_uCurrentMinor; ++u)
        Write(sFolder, "upgrade-list-item-minor" + std::to_string(u) + ".ot",
              Replace(sUpgrades, "[261569822](1.2)", "[261569822](1." + std::to_string(u) + ")"));
    qCZ4ObjectItemDescListGo oObjects;
    oObjects.GrabItemDesc(2).m_uPrice = 300;
    fnSentence(oObjects.GrabItemDesc(5).m_lsDesc, "OBJ_DESC");
    Seeds(sFolder, "object-list", oObjects, "261570022", 0);
    for (char const* sz : {"0", "5", "14", "4294967295"})
        Write(sFolder, std::string("technic-list-array") + sz + ".ot",
              Replace(sTechnics, "u|Array.Length=13\n", std::string("u|Array.Length=") + sz + "\n"));
    for (char const* sz : {"3", "9"})
        Write(sFolder, std::string("upgrade-list-array") + sz + ".ot",
              Replace(sUpgrades, "u|Array.Length=8\n", std::string("u|Array.Length=") + sz + "\n"));
    // Zone settings with challenges, a diamond helmet and fast travels; the
    // descriptors alone at every minor (postcards with the meshes, below).
    qCZ4GameZoneSettingGo oZone;
    oZone.m_uZoneId = 2;
    oZone.m_lsTitle.SetId("Zone_Title"_qs);
    oZone.m_rPicture.Set("Ui"_qs, "Zones/Zone2.png"_qs);
    oZone._AddChalenge();
    oZone._AddChalenge();
    for (unsigned int u = 0; u < qCZ4ChalengeDesc::c_uGrades; ++u)
    {
        oZone.m_vpChalenges[1]->m_asModuleShortNames[u] = qCTStr<char>(("Module" + std::to_string(u)).c_str());
        oZone.m_vpChalenges[1]->m_aiCountToUnlock[u] = 5 * (u + 1);
        oZone.m_vpChalenges[1]->m_aiHelmetReward[u] = 50 * (u + 1);
    }
    oZone._AddDiamondHelmet();
    oZone.m_vpDiamondHelmets[0]->m_sDiamondHelmetShortName = "Helmet"_qs;
    oZone._AddFastTravel();
    oZone.m_vpFastTravels[0]->m_sSpawnPointShortName = "Spawn"_qs;
    oZone.m_vpFastTravels[0]->m_rLargePic.Set("Ui"_qs, "Pics/Spawn.png"_qs);
    Seeds(sFolder, "zone-settings", oZone, "258296698", 0);
    std::string const sZone = SaveText(oZone);
    for (char const* sz : {"9", "10", "4294967295"})
        Write(sFolder, std::string("zone-settings-zone") + sz + ".ot", Replace(sZone, "u|ZoneId=2\n", std::string("u|ZoneId=") + sz + "\n"));
    Write(sFolder, "zone-settings-challenge-minor1.ot", Replace(sZone, "[258296686](1.2)", "[258296686](1.1)"));
    Seeds(sFolder, "challenge", *oZone.m_vpChalenges[1], "258296686", 2);
    Seeds(sFolder, "diamond-helmet", *oZone.m_vpDiamondHelmets[0], "258296692", 1);
    Seeds(sFolder, "fast-travel", *oZone.m_vpFastTravels[0], "258296695", 1);

    // The animatic mesh settings and what embeds them: postcards, zone
    // settings holding postcards, the figurine item list with its pedestal,
    // the figurine models' list; each at every minor of its own class and of
    // the meshes inside, arrays shorter and longer.
    auto const fnMesh = [](qCBasicAnimaticMeshSettings& a_ro, char const* a_szModel) {
        a_ro.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szModel));
        a_ro.m_rrMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Figurine.mat.ot"_qs);
        a_ro.m_rrExtraMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Glow.mat.ot"_qs);
        a_ro.m_fBaseScale = 0.5f;
        a_ro.m_bNoShadowInLowPerf = true;
    };
    auto const fnMeshMinors = [&](std::string const& a_sName, std::string const& a_sText) {
        for (unsigned int u = 0; u < qCBasicAnimaticMeshSettings::c_uCurrentMinor; ++u)
            Write(sFolder, a_sName + "-mesh-minor" + std::to_string(u) + ".ot",
                  Replace(a_sText, "[207501310](1.3)", "[207501310](1." + std::to_string(u) + ")"));
    };
    qCBasicAnimaticMeshSettings oMesh;
    fnMesh(oMesh, "Mesh.qgeo");
    Seeds(sFolder, "animatic-mesh", oMesh, "207501310", qCBasicAnimaticMeshSettings::c_uCurrentMinor);
    qCZ4PostCardDesc oPostCard;
    oPostCard.m_sModuleShortName = "PostMod"_qs;
    fnMesh(oPostCard.m_oOwnedMesh, "Owned.qgeo");
    fnMesh(oPostCard.m_oNotOwnedMesh, "NotOwned.qgeo");
    oPostCard.m_oPreviewPic.Set("Ui"_qs, "Pics/Post.png"_qs);
    Seeds(sFolder, "postcard", oPostCard, "258296689", qCZ4PostCardDesc::c_uCurrentMinor);
    fnMeshMinors("postcard", SaveText(oPostCard));
    qCZ4GameZoneSettingGo oPostCardZone;
    oPostCardZone.m_uZoneId = 7;
    oPostCardZone._AddPostCard();
    oPostCardZone._AddPostCard();
    oPostCardZone.m_vpPostCards[0]->m_sModuleShortName = "PostA"_qs;
    fnMesh(oPostCardZone.m_vpPostCards[1]->m_oNotOwnedMesh, "PostB.qgeo");
    Seeds(sFolder, "zone-settings-postcards", oPostCardZone, "258296698", 0);
    std::string const sPostCardZone = SaveText(oPostCardZone);
    for (unsigned int u = 0; u < qCZ4PostCardDesc::c_uCurrentMinor; ++u)
        Write(sFolder, "zone-settings-postcards-minor" + std::to_string(u) + ".ot",
              Replace(sPostCardZone, "[258296689](1.4)", "[258296689](1." + std::to_string(u) + ")"));
    qCZ4FigurineItemDescListGo oFigurines;
    oFigurines.GrabItemDesc(22).m_uPrice = 1;
    oFigurines.GrabItemDesc(0).m_rLargePic.m_rTexture = qCTResourceRef<qCTexture>("Menus"_qs, "Large.tga"_qs);
    fnMesh(oFigurines.GrabItemDesc(3).m_oOwnedMesh, "Figurine3.qgeo");
    fnMesh(oFigurines.m_oPedestalMesh, "Pedestal.qgeo");
    Seeds(sFolder, "figurine-list", oFigurines, "261583677", qCZ4FigurineItemDescListGo::c_uCurrentMinor);
    std::string const sFigurines = SaveText(oFigurines);
    Write(sFolder, "figurine-list-item-minor0.ot", Replace(sFigurines, "[261583671](1.1)", "[261583671](1.0)"));
    fnMeshMinors("figurine-list", sFigurines);
    for (char const* sz : {"2", "24"})
        Write(sFolder, std::string("figurine-list-array") + sz + ".ot",
              Replace(sFigurines, "u|Array.Length=23\n", std::string("u|Array.Length=") + sz + "\n"));
    qCZ4FigurineDescListGo oModels;
    fnMesh(oModels.m_oPedestalMesh, "Pedestal.qgeo");
    fnMesh(oModels.m_aoFigurineDescs[0].m_oOwnedMesh, "Figurine0.qgeo");
    fnMesh(oModels.m_aoFigurineDescs[22].m_oNotOwnedMesh, "Figurine22.qgeo");
    Seeds(sFolder, "figurine-models", oModels, "259063364", qCZ4FigurineDescListGo::c_uCurrentMinor);
    std::string const sModels = SaveText(oModels);
    fnMeshMinors("figurine-models", sModels);
    for (char const* sz : {"0", "24", "4294967295"})
        Write(sFolder, std::string("figurine-models-array") + sz + ".ot",
              Replace(sModels, "u|Array.Length=23\n", std::string("u|Array.Length=") + sz + "\n"));

    // The profile's achievement progress.
    qCZ4AchievementProgress oProgress;
    oProgress.m_uNumberOfSoldierBeatWithFury = 12;
    for (unsigned int u = 0; u < qSZ4Achievement::c_uProgressiveCount; ++u)
        oProgress.m_auCurrentProgression[u] = 3 * u + 1;
    oProgress.m_vsBeatenEnemyKinds.AddParam(qCTString<char>("archer"));
    oProgress.m_vsBeatenEnemyKinds.AddParam(qCTString<char>("soldier"));
    Seeds(sFolder, "achievement-progress", oProgress, "266256664", qCZ4AchievementProgress::c_uCurrentMinor);
    Write(sFolder, "achievement-progress-kinds-past-end.ot",
          Replace(SaveText(oProgress), "u|Vector.Length=2\n", "u|Vector.Length=4000000000\n"));
    // A video record with its two tracks.
    qCZ4Video oVideo;
    oVideo.m_rVideo.Set("Videos"_qs, "Intro.ogv"_qs);
    oVideo.m_rMainTrack.Set("Videos"_qs, "Intro.ogg"_qs);
    oVideo.m_rSecondTrack.Set("Videos"_qs, "Intro_FR.ogg"_qs);
    Seeds(sFolder, "video", oVideo, "264852448", qCZ4Video::c_uCurrentMinor);
    return 0;
}
