// The sample world: level 0 as the game engine reads it (K/), the converted
// models its geometries are named for (KModels) and the engine levels the
// bridge loads beside it (Levels). Everything is written through the game
// engine's ".KWN" builder and the general engine's own writers; nothing here
// depends on time or on the order of a hash, so two runs write the same bytes.
#include "tools/qContentMake/qContentWorld.h"

#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentBreakables.h"
#include "tools/qContentMake/qContentCameraSectors.h"
#include "tools/qContentMake/qContentBoss.h"
#include "tools/qContentMake/qContentCatapult.h"
#include "tools/qContentMake/qContentChallenge.h"
#include "tools/qContentMake/qContentCombos.h"
#include "tools/qContentMake/qContentCorridor.h"
#include "tools/qContentMake/qContentDeath.h"
#include "tools/qContentMake/qContentEnemy.h"
#include "tools/qContentMake/qContentSounds.h"
#include "tools/qContentMake/qContentHeroes.h"
#include "tools/qContentMake/qContentHud.h"
#include "tools/qContentMake/qContentLevelObjects.h"
#include "tools/qContentMake/qContentMeca.h"
#include "tools/qContentMake/qContentPassages.h"
#include "tools/qContentMake/qContentPotionStone.h"
#include "tools/qContentMake/qContentPushed.h"
#include "tools/qContentMake/qContentScene.h"
#include "tools/qContentMake/qContentTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/Game/qQuadOccluderGo.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Game/qRenderSettingsGo.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/Engine/qC3dTrailParticleRenderer.h"
#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/CinematicGame/qCCineBlocObjectAnim.h"
#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/CinematicGame/qCShowHideCineBloc.h"
#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightGo.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Game/qVfxGo.h"
#include "Common/Game/qBasicParticleGo.h"
#include "Common/Game/qFxGo.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Render/qParticleSample.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qAnimRig_testutil.h"
#include "Common/Render/qAnimation.h"
#include "Common/Math/qVertexLayer.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializable.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKGroupRoot.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4EntityCpntBonusSettings.h"
#include "bridge/qCZ4EntityCpntEnemySettings.h"
#include "bridge/qCZ4EntityCpntHeroSettings.h"
#include "bridge/qCZ4EntityCpntShopSettings.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"

namespace
{
// ---- The game file ---------------------------------------------------------------------

// The shared opening of the game's named objects: name, then flags.
bool _qWorldNamed(IKFile* a_pFile, char const* a_szName, uint32_t a_u32Flags)
{
    auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
    return a_pFile->Write(&i16Length, 2) == 2 &&
           a_pFile->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
           a_pFile->Write(&a_u32Flags, 4) == 4;
}

bool _qWorldPut32(IKFile* a_pFile, uint32_t a_u32)
{
    return a_pFile->Write(&a_u32, 4) == 4;
}

// A run of u32 words of one value.
bool _qWorldPutMany32(IKFile* a_pFile, unsigned a_uCount, uint32_t a_u32)
{
    bool bOk = true;
    for (unsigned u = 0; u < a_uCount && bOk; ++u)
    {
        bOk = _qWorldPut32(a_pFile, a_u32);
    }
    return bOk;
}

// The game manager's game record: the common manager's first level and
// usable classes (none), the new-game state, no menu state, the chapters
// and the level stages (the stage in entry 1: entry 0 is the menu level's,
// and a game without one starts in play), no videos, no texts, and the
// interface half's 24 + 56 bytes.
bool _qWorldManagerRecord(IKFile* a_pFile, IKSerializable* a_pNewGame, IKSerializable* a_pStage)
{
    IKSerializable* apStages[CKR5GameManager::c_uLevelStageCount] = {};
    apStages[1] = a_pStage;
    IKSerializable* apNone[CKR5GameManager::c_uChapterCount + 11 + 1] = {};  // chapters, loading videos, boot video
    return _qWorldPut32(a_pFile, 0) && _qWorldPut32(a_pFile, 0) && KWriteReference(a_pFile, a_pNewGame) &&
           KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
           KWriteReferences(a_pFile, apNone, CKR5GameManager::c_uChapterCount) &&
           KWriteReferences(a_pFile, apStages, CKR5GameManager::c_uLevelStageCount) &&
           KWriteReferences(a_pFile, apNone, 11 + 1) &&
           // Texts, the helmet's notice text, no hits video; shop texts, kept words, tips texts, no help video.
           _qWorldPutMany32(a_pFile, 18, 0) && _qWorldPut32(a_pFile, c_uContentKTextHelmetNotice) &&
           KWriteReference(a_pFile, nullptr) &&
           _qWorldPutMany32(a_pFile, 3 + 4 + 7, 0) && KWriteReference(a_pFile, nullptr) &&
           _qWorldPutMany32(a_pFile, 9, 0) && _qWorldPutMany32(a_pFile, (24 + 56) / 4, 0);  // captions, interface half
}

// The game's manager, the core manager's roots (the group root and the life
// service, which the levels' groups live under), the structure, six players
// sharing the initial state, the one stage on level 0 with its module (one
// that counts for progress), its spawn point in sector 1, its two diamond
// helmets, its video and its shopping area, and the initial state (the new
// game's) naming that spawn point, with nothing done, collected, unlocked
// or visited.
kwn::Bytes _qWorldGameFile(uint32_t a_u32Texts)
{
    TKTestClass<12, 9, IKSerializable> core;  // stand-ins for the running engine's own
    TKTestClass<1, 1, IKSerializable> life;
    CKGroupRoot groupRoot;
    CKR5GameManager manager;
    CKR5GameStructure structure;
    CKR5Player players[6];
    CKR5GameStage stage;
    CKR5GameState initial;
    CKR5GameModule module;
    CKR5SpawnPoint spawn;
    CKR5DiamondHelmet helmets[2];
    CKR5Video video;
    CKR5ShoppingArea area;
    stage.m_oGuid = CGuid{{0x4C30, 1, 0, 0}};
    initial.m_oGuid = CGuid{{0x4C30, 2, 0, 0}};
    module.m_oGuid = CGuid{{0x4C30, 3, 0, 0}};
    spawn.m_oGuid = CGuid{{0x4C30, qContentWorld::c_uSpawnPointGuidWord, 0, 0}};
    helmets[0].m_oGuid = CGuid{{0x4C30, qContentWorld::c_uPlacedHelmetGuidWord, 0, 0}};
    helmets[1].m_oGuid = CGuid{{0x4C30, 6, 0, 0}};
    video.m_oGuid = CGuid{{0x4C30, 7, 0, 0}};
    area.m_oGuid = CGuid{{0x4C30, 8, 0, 0}};
    uint32_t const au32HelmetTexts[2] = {c_uContentKTextHelmetGate, c_uContentKTextHelmetCrate};
    kwn::SGameRun helmetRun{CKR5DiamondHelmet::c_uClassType, CKR5DiamondHelmet::c_uClassID, true, {}};
    for (unsigned u = 0; u < 2; ++u)
    {
        helmetRun.m_Objects.push_back({&helmets[u], [&, u](IKFile* f) {
                                           return _qWorldNamed(f, qContentWorld::c_aszHelmetNames[u], c_u32GameObjectResident) &&
                                                  _qWorldPut32(f, au32HelmetTexts[u]) && KWriteReference(f, &stage);
                                       }});
    }
    IKGameManager* pManager = &manager;
    kwn::SGameRun playerRun{CKR5Player::c_uClassType, CKR5Player::c_uClassID, false, {}};
    for (CKR5Player& rPlayer : players)
    {
        playerRun.m_Objects.push_back({&rPlayer, [&initial](IKFile* f) { return KWriteReference(f, &initial); }});
    }
    uint32_t const u32Level = 0;
    uint32_t const u32Sector = 1;
    return kwn::GameFile(
        CKR5GameManager::c_uClassID,
        {{CKR5GameManager::c_uClassType, CKR5GameManager::c_uClassID, false,
          {{pManager, [&](IKFile* f) { return _qWorldManagerRecord(f, &initial, &stage); }}}},
         {4, 1, true, {{&groupRoot, [](IKFile*) { return true; }}}},
         {12, 9, false, {{&core, [&](IKFile* f) {
                              IKSerializable* apRoots[2] = {&groupRoot, &life};
                              return KWriteReferences(f, apRoots, 2);
                          }}}},
         {1, 1, false, {{&life, [](IKFile* f) { return KWriteReference(f, nullptr); }}}},
         {CKR5GameStructure::c_uClassType, CKR5GameStructure::c_uClassID, false,
          {{&structure, [&](IKFile* f) {
                return KWriteReference(f, pManager) && KWriteReference(f, &initial) && _qWorldPut32(f, 1) &&
                       KWriteReference(f, &stage) && _qWorldPut32(f, 1) && KWriteReference(f, &initial);
            }}}},
         playerRun,
         qContentScene::GameEngineTextRun(a_u32Texts),
         {CKR5GameStage::c_uClassType, CKR5GameStage::c_uClassID, true,
          {{&stage, [&](IKFile* f) {
                CGuid const oLevelGuid{{0x4C30, 0, 0, 0}};
                uint32_t const u32NoName = 0;
                IKSerializable* apHelmets[2] = {&helmets[0], &helmets[1]};
                // The common stage's part, then its helmets, video and shopping area, and no name text.
                return _qWorldNamed(f, qContentWorld::c_szStageName, c_u32GameObjectResident) &&
                       KWriteReference(f, &structure) && _qWorldPut32(f, u32Level) && oLevelGuid.Save(f) == 1 &&
                       _qWorldPut32(f, 1) && KWriteReference(f, &module) && _qWorldPut32(f, 1) &&
                       KWriteReference(f, &spawn) && _qWorldPut32(f, 2) && KWriteReferences(f, apHelmets, 2) &&
                       _qWorldPut32(f, 1) && KWriteReference(f, &video) && _qWorldPut32(f, 1) &&
                       KWriteReference(f, &area) && _qWorldPut32(f, u32NoName);
            }}}},
         {CKR5GameState::c_uClassType, CKR5GameState::c_uClassID, true,
          {{&initial, [&](IKFile* f) {
                uint8_t const u8StageDone = 0, u8ModuleDone = 0;
                uint8_t const au8PostCards[CKR5GameStructure::c_uPostCardCount] = {};
                uint8_t const u8NotYet = 0;
                // The common state's part, then the two helmets, the video and
                // the area, none yet; no helmets, no combos, the unused word, no post cards.
                return _qWorldNamed(f, "initial", c_u32GameObjectResident) && KWriteReference(f, &structure) &&
                       KWriteReference(f, &spawn) && _qWorldPut32(f, 1) && KWriteReference(f, &stage) &&
                       f->Write(&u8StageDone, 1) == 1 && _qWorldPut32(f, 1) && KWriteReference(f, &module) &&
                       f->Write(&u8ModuleDone, 1) == 1 && _qWorldPut32(f, 2) && KWriteReference(f, &helmets[0]) &&
                       f->Write(&u8NotYet, 1) == 1 && KWriteReference(f, &helmets[1]) && f->Write(&u8NotYet, 1) == 1 &&
                       _qWorldPut32(f, 1) && KWriteReference(f, &video) && f->Write(&u8NotYet, 1) == 1 &&
                       _qWorldPut32(f, 1) && KWriteReference(f, &area) && f->Write(&u8NotYet, 1) == 1 &&
                       _qWorldPutMany32(f, 1 + 1 + 1, 0) &&
                       f->Write(au8PostCards, sizeof au8PostCards) == sizeof au8PostCards;
            }}}},
         {CKR5GameModule::c_uClassType, CKR5GameModule::c_uClassID, true,
          {{&module, [&](IKFile* f) {
                uint8_t const u8CountsForProgress = 1;
                return _qWorldNamed(f, qContentWorld::c_szModuleName, c_u32GameObjectResident) &&
                       KWriteReference(f, &stage) && f->Write(&u8CountsForProgress, 1) == 1;
            }}}},
         helmetRun,
         {CKR5Video::c_uClassType, CKR5Video::c_uClassID, true,
          {{&video, [&](IKFile* f) {
                // No clip of its own yet: the entry is listed and titled.
                return _qWorldNamed(f, qContentWorld::c_szVideoName, c_u32GameObjectResident) &&
                       KWriteReference(f, nullptr) && KWriteReference(f, &stage) &&
                       _qWorldPut32(f, c_uContentKTextVideoTitle);
            }}}},
         {CKR5ShoppingArea::c_uClassType, CKR5ShoppingArea::c_uClassID, true,
          {{&area, [&](IKFile* f) {
                return _qWorldNamed(f, qContentWorld::c_szShoppingAreaName, c_u32GameObjectResident) &&
                       KWriteReference(f, &stage);
            }}}},
         {CKR5SpawnPoint::c_uClassType, CKR5SpawnPoint::c_uClassID, true,
          {{&spawn, [&](IKFile* f) {
                return _qWorldNamed(f, qContentWorld::c_szSpawnPointName, c_u32GameObjectResident) &&
                       KWriteReference(f, &stage) && _qWorldPut32(f, u32Sector);
            }}}}});
}

// ---- Level 0 ---------------------------------------------------------------------------

constexpr float c_fWorldFloorSide = 20.0f;         // metres

constexpr float c_fWorldSectorHeight = 10.0f;  // metres above the floor that sector 1 holds

// Stand-ins for the level's ground and its mesh kluster: the writer needs
// only their classes.
using CGroundStandIn = TKTestClass<12, 18, IKSerializable>;
using CMeshKlusterStandIn = TKTestClass<12, 66, IKSerializable>;

// One drawn thing of sector 1: where its node stands and the model its
// geometry is named for.
struct SWorldThing
{
    char const* m_szGeometry;
    float m_fX, m_fY, m_fZ;
};

std::vector<SWorldThing> const& _qWorldThings()
{
    static std::vector<SWorldThing> const s_Things = {
        {"X:\\Work\\datazorb\\Decor\\Level0\\Level0_Floor.KIF", 0.0f, 0.0f, 0.0f},
        {"X:\\Work\\datazorb\\Decor\\Level0\\Level0_Crate.KIF", -3.0f, 0.0f, -2.0f},
        {"X:\\Work\\datazorb\\Decor\\Level0\\Level0_Pillar.KIF", 3.5f, 0.0f, -4.0f},
        {"X:\\Work\\datazorb\\Decor\\Level0\\Level0_Block.KIF", 1.0f, 0.0f, 3.0f},
    };
    return s_Things;
}

// A scene-graph leaf's opening: axes of the identity at the position, parent,
// flags, no bone, next sibling.
bool _qWorldLeaf(IKFile* a_pFile, float a_fX, float a_fY, float a_fZ, IKSerializable* a_pParent, IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos.x = a_fX;
    m.pos.y = a_fY;
    m.pos.z = a_fZ;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint32_t const u32Flags = 0;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}

// Level 0 and its stream 0 (sector 1). The level holds the graphics module's
// block listing the renderer's six managers, the root node over the common
// sector's (empty) root, and the two sectors; stream 0 holds sector 1's root
// with one plain node per drawn thing, each with one geometry named for its
// converted model (no atomic: the general engine draws that model).
void _qWorldLevel(kwn::Bytes& a_rLevel, kwn::Bytes& a_rStream)
{
    std::vector<unsigned> const& listed = kgl::RendererManagerIds();
    CKGraphic graphic;  // names the loaded graphics module's block
    CSGRootNode root;
    CSGSectorRoot commonRoot, sectorRoot;
    std::vector<SWorldThing> const& things = _qWorldThings();
    std::vector<CNode> nodes(things.size());
    std::vector<CGeometry> geometries(things.size());
    CKSector common, sector1;
    CKLevel level;  // names the engine's current level
    qContentBonus::CLevelBonuses bonuses(&commonRoot);  // hung under the common sector's root
    qContentCameraSectors::CLevelCameras const cameras(&commonRoot, bonuses.FirstNode());  // its target first
    bonuses.AddService(cameras.Service());
    qContentCorridor::CLevelCorridor corridor(&sectorRoot, &sector1);  // after the soldier of sector 1
    qContentEnemy::CLevelEnemies enemies(&sectorRoot, corridor.FirstNode());  // after the heroes
    qContentHeroes::CLevelHeroes heroes(&sectorRoot, enemies.FirstNode());  // after the things of sector 1
    qContentAnimations::CLevelAnimations animations;  // the level's clips, for every builder's models
    qContentBoss::CLevelBoss boss(&commonRoot, cameras.TargetNode(), animations);
    qContentCatapult::CLevelCatapult const catapult(&commonRoot, boss.FirstNode(), animations);
    qContentSounds::CLevelSounds sounds;  // the level's game-engine sounds
    enemies.AddMedia(animations, sounds);
    qContentHud::CLevelHud const hud(&commonRoot, catapult.FirstNode());  // before the scene: it owns the scene library's engine
    bonuses.SetInGameHud(hud.Hud());
    qContentPotionStone::CLevelPotionStone const stone(&commonRoot, hud.FirstNode(), catapult.Hook(), animations);
    qContentBreakables::CLevelBreakables breakables(&commonRoot, stone.FirstNode(), stone.Hook(), animations,
                                                    bonuses);  // its beacons in the bonuses' beacon data
    qContentPushed::CLevelPushed pushed(&commonRoot, breakables.FirstNode(), breakables.Hook(), animations);
    qContentPassages::CLevelPassages passages(&commonRoot, pushed.FirstNode(), pushed.Hook(), heroes.LeaderMovable(),
                                              animations);
    passages.AddDomain(pushed.Domain(), pushed.c_u32DomainActions, pushed.c_u32DomainHandles);
    bonuses.AddService(passages.TriggerService());
    bonuses.AddService(passages.DetectService());
    qContentChallenge::CLevelChallenge challenge(&commonRoot, passages.FirstNode(), passages.Hook(),
                                                 passages.DetectedLeader(), heroes.SpawnPoint(), animations);
    qContentLevelObjects::CLevelObjects const objects(&commonRoot, challenge.FirstNode(), challenge.Hook(), animations);
    passages.LaunchOnPaid(objects.FireWork());  // the toll's paid trigger launches the firework too
    qContentMeca::CLevelMecas mecas(&commonRoot, objects.FirstNode());  // the clouds first under the common root
    qContentDeath::CLevelDeath death(&commonRoot, mecas.FirstNode());   // the Twister's nodes before them
    qContentCombos::CLevelCombos const combos(&commonRoot, death.FirstNode(), animations);  // first of all
    heroes.SetCombos(combos.MonolithRain(), combos.Lightning());
    heroes.SetAnimations(combos.HeroAnimations());
    corridor.AddProjectileType(combos.MonolithType());
    mecas.ChainHook(objects.Hook());
    bonuses.ChainBundle(death.Bundle());
    death.ChainBundle(mecas.Bundle());
    bonuses.SetDeath(death.Group(), death.Hook());
    heroes.SetComboTwister(death.Twister());
    mecas.ChainBundle(breakables.Bundle());
    breakables.ChainBundle(boss.Bundle());
    boss.ChainBundle(heroes.Bundle());
    bonuses.SetMecas(mecas.MecaGroup(), mecas.PotionGroup(), mecas.WeatherCenter());
    heroes.ChainBundle(enemies.Bundle());
    enemies.ChainBundle(corridor.Bundle());
    bonuses.SetHeroGroup(heroes.Group());
    bonuses.SetEnemyGroup(enemies.Group());
    std::vector<std::array<float, 3>> vStarts;
    for (float const(&af)[3] : qContentHeroes::c_aafStart)
        vStarts.push_back({af[0], af[1], af[2]});
    bonuses.SetHeroBeacons(vStarts);  // the spawn point's beacons of the heroes
    bonuses.AddService(corridor.ProjectileService());
    qContentScene::CLevelScene const scene(cameras.FixTrack());
    bonuses.AddService(scene.CinematicService());
    bonuses.AddService(scene.SekensorService());
    kwn::SLevelClass module(0, 2, 0), roots(11, 1), sectorRoots(11, 2), nodeClass(11, 3), geometryClass(10, 2),
        sectors(12, 4), levels(12, 5, 0);
    kgl::SRendererBlock block;
    block.m_pRoot = &root;
    block.m_fFogStart = 0.0f;
    block.m_Listed = listed;
    module.m_Level = {{&graphic, [&](IKFile* f) {
                           uint32_t const u32NoTexture = 0;  // the texture manager's: none, no dictionary
                           return kgl::WriteTestRendererBlock(f, block) && f->Write(&u32NoTexture, 4) == 4 &&
                                  KWriteReference(f, nullptr);
                       }}};
    roots.m_Level = {{&root, [&](IKFile* f) {
                          return kwn::WriteSampleLeaf(f, nullptr, nullptr) && KWriteReference(f, &commonRoot);
                      }}};
    // A streamed sector's root has no parent in the file: the level hangs it
    // under the root node when its stream has loaded (and refuses one that
    // already has a parent).
    auto const SectorRoot = [](IKSerializable* a_pParent, IKSerializable* a_pFirst, int32_t a_i32Number) {
        return [a_pParent, a_pFirst, a_i32Number](IKFile* f) {
            return kwn::WriteSampleLeaf(f, a_pParent, nullptr) && KWriteReference(f, a_pFirst) &&
                   KWriteReference(f, nullptr) && f->Write(&a_i32Number, 4) == 4 && KWriteReference(f, nullptr);
        };
    };
    sectorRoots.m_Level = {{&commonRoot, SectorRoot(&root, combos.FirstNode(), 0)}};
    sectorRoots.m_Streams[0] = {{&sectorRoot, SectorRoot(nullptr, &nodes[0], 1)}};
    for (size_t i = 0; i < things.size(); ++i)
    {
        SWorldThing const& t = things[i];
        IKSerializable* pNext = i + 1 < things.size() ? &nodes[i + 1] : heroes.FirstNode();
        IKSerializable* pGeometry = &geometries[i];
        nodeClass.m_Streams[0].push_back({&nodes[i], [&sectorRoot, t, pNext, pGeometry](IKFile* f) {
                                              return _qWorldLeaf(f, t.m_fX, t.m_fY, t.m_fZ, &sectorRoot, pNext) &&
                                                     KWriteReference(f, nullptr) && KWriteReference(f, pGeometry);
                                          }});
        kgl::SGeometryData data;
        data.m_u32Flags = CGeometry::eFlagNoAtomic;
        data.m_Color = {255, 255, 255, 255};
        data.m_sName = t.m_szGeometry;
        data.m_sSecondName.clear();
        data.m_i32Index = 0;
        data.m_vPosition = {0.0f, 0.0f, 0.0f};  // on its node
        geometryClass.m_Streams[0].push_back({&geometries[i], [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
    }
    kwn::SSectorData commonData;
    commonData.m_pRoot = &commonRoot;
    // The floor's ground, in one mesh kluster of sector 1, whose box holds
    // the floor (the ground search looks only in sectors holding the point).
    float const fHalf = c_fWorldFloorSide * 0.5f;
    CGroundStandIn ground;
    CMeshKlusterStandIn kluster;
    kwn::SMeshData floor;
    floor.m_Vertices = {{-fHalf, 0.0f, -fHalf}, {-fHalf, 0.0f, fHalf}, {fHalf, 0.0f, fHalf}, {fHalf, 0.0f, -fHalf}};
    floor.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    floor.m_vMin = {-fHalf, 0.0f, -fHalf};
    floor.m_vMax = {fHalf, 0.0f, fHalf};
    floor.m_u16Flags = 0x1;  // an active ground, of the type heroes accept
    floor.m_pSector = &sector1;
    kwn::SLevelClass groundClass(12, 18), klusterClass(12, 66);
    groundClass.m_Level = {{&ground, kwn::GroundData(floor)}};
    // The sector and its kluster hold the floor, the platform's water and
    // the pushed things' yard beyond it and the boss's arena right of it.
    float const fFarX = std::max(fHalf, qContentBoss::c_afFar[0]);
    float const fFarZ = std::max({fHalf, qContentMeca::c_afWaterGroundMax[1], qContentPushed::c_afYardMax[1],
                                  qContentBoss::c_afFar[1]});
    float const fNearZ = std::min(-fHalf, qContentBoss::c_afOrigin[2]);
    std::vector<IKSerializable*> vGrounds = pushed.Grounds(&sector1);  // over the yard's, the plate's and the tank's first
    vGrounds.insert(vGrounds.end(), {&ground, mecas.WaterGround(&sector1), boss.ArenaGround(&sector1),
                                     challenge.StoneGround(&sector1)});
    klusterClass.m_Level = {{&kluster, kwn::MeshKlusterData(vGrounds,
                                                            {}, {}, nullptr, {-fHalf, -1.0f, fNearZ},
                                                            {fFarX, c_fWorldSectorHeight, fFarZ})}};
    kwn::SSectorData sectorData;
    sectorData.m_pRoot = &sectorRoot;
    sectorData.m_u16Number = 1;
    sectorData.m_pBeaconHead = bonuses.FirstKluster();
    sectorData.m_pMeshHead = &kluster;
    float const afSectorBox[6] = {fFarX, c_fWorldSectorHeight, fFarZ, -fHalf, -1.0f, fNearZ};  // max corner first
    std::copy(afSectorBox, afSectorBox + 6, sectorData.m_afBox);
    sectors.m_Level = {{&common, kwn::SectorData(commonData)}, {&sector1, kwn::SectorData(sectorData)}};
    levels.m_Level = {{&level, kwn::LevelData({&common, &sector1}, 1, 0, CGuid{{0x4C30, 0, 0, 0}})}};
    std::vector<kwn::SLevelClass> classes = kgl::TestRendererManagerClasses(listed);
    for (kwn::SLevelClass const& c :
         {module, roots, sectorRoots, nodeClass, geometryClass, sectors, levels, groundClass, klusterClass})
    {
        classes.push_back(c);
    }
    bonuses.AddTo(classes);
    cameras.AddTo(classes);
    corridor.AddTo(classes);
    heroes.AddTo(classes);
    enemies.AddTo(classes);
    scene.AddTo(classes);
    mecas.AddTo(classes);
    death.AddTo(classes);
    combos.AddTo(classes);
    catapult.AddTo(classes);
    stone.AddTo(classes);
    hud.AddTo(classes);
    boss.AddTo(classes);
    passages.AddTo(classes);
    objects.AddTo(classes);
    pushed.AddTo(classes);
    challenge.AddTo(classes);
    breakables.AddTo(classes);
    animations.AddTo(classes);
    sounds.AddTo(classes);
    kwn::CLevelWriter writer(classes);
    a_rLevel = writer.Level();
    a_rStream = writer.Stream(0);
}
}  // namespace

kwn::SLevelClass& qContentWorld::LevelClass(std::vector<kwn::SLevelClass>& a_rClasses, unsigned a_uType, unsigned a_uId,
                                            uint8_t a_u8Mode)
{
    for (kwn::SLevelClass& c : a_rClasses)
        if (c.m_uType == a_uType && c.m_uId == a_uId)
            return c;
    a_rClasses.emplace_back(a_uType, a_uId, a_u8Mode);
    return a_rClasses.back();
}

bool qContentWorld::WriteLeaf(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent,
                              IKSerializable* a_pNext, uint32_t a_u32Flags)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos.x = a_afAt[0];
    m.pos.y = a_afAt[1];
    m.pos.z = a_afAt[2];
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}

bool qContentWorld::WriteNode(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent,
                              IKSerializable* a_pNext, IKSerializable* a_pGeometry, IKSerializable* a_pFirstChild,
                              uint32_t a_u32Flags)
{
    return WriteLeaf(a_pFile, a_afAt, a_pParent, a_pNext, a_u32Flags) && KWriteReference(a_pFile, a_pFirstChild) &&
           KWriteReference(a_pFile, a_pGeometry);
}

bool qContentWorld::WriteAnimatedNode(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent,
                                      IKSerializable* a_pNext, IKSerializable* a_pGeometry, IKSerializable* a_pFirstChild)
{
    int32_t const i32NoBones = 0;
    uint32_t const u32NoNames = 0;
    return WriteNode(a_pFile, a_afAt, a_pParent, a_pNext, a_pGeometry, a_pFirstChild) &&
           KWriteReference(a_pFile, nullptr) && a_pFile->Write(&i32NoBones, 4) == 4 && a_pFile->Write(&u32NoNames, 4) == 4;
}

bool qContentWorld::WriteSphereVolume(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent,
                                      IKSerializable* a_pNext, float a_fRadius, IKSerializable* a_pOwner)
{
    uint8_t const au8FlagsAndShape[2] = {0, IKBoundingVolume::eShapeSphere};
    uint16_t const u16Properties = 0;
    return WriteLeaf(a_pFile, a_afAt, a_pParent, a_pNext) && a_pFile->Write(au8FlagsAndShape, 2) == 2 &&
           a_pFile->Write(&u16Properties, 2) == 2 && a_pFile->Write(&a_fRadius, 4) == 4 &&
           KWriteReference(a_pFile, a_pOwner);
}

kgl::SGeometryData qContentWorld::ModelGeometry(char const* a_szName)
{
    kgl::SGeometryData data;
    data.m_u32Flags = CGeometry::eFlagNoAtomic;
    data.m_Color = {255, 255, 255, 255};
    data.m_sName = a_szName;
    data.m_sSecondName.clear();
    data.m_i32Index = 0;
    data.m_vPosition = {0.0f, 0.0f, 0.0f};  // on its node
    return data;
}

bool qContentWorld::WriteGameEngineData(qSContentContext& a_rContext)
{
    kwn::Bytes level, stream;
    _qWorldLevel(level, stream);
    // The game's texts in its two languages (those of "KTexts~GAM"); no text of the level yet.
    std::vector<std::u16string> avTexts[qContentScene::c_uGameLanguageCount];
    if (!qContentScene::ReadGameEngineTexts(a_rContext, avTexts, a_rContext.m_sError))
        return false;
    kwn::Bytes const levelTexts = kwn::TextFile({}, eSerializationLevelTexts);
    return qContentWriteFile(a_rContext, "K/GAME.KWN", _qWorldGameFile(uint32_t(avTexts[0].size()))) &&
           qContentWriteFile(a_rContext, "K/LVL000/LVL00.KWN", level) &&
           qContentWriteFile(a_rContext, "K/LVL000/STR00_00.KWN", stream) &&
           qContentWriteFile(a_rContext, "K/00GLOC.KWN", qContentScene::GameEngineTextFile(avTexts[0])) &&
           qContentWriteFile(a_rContext, "K/01GLOC.KWN", qContentScene::GameEngineTextFile(avTexts[1])) &&
           qContentWriteFile(a_rContext, "K/LVL000/00LLOC00.KWN", levelTexts) &&
           qContentWriteFile(a_rContext, "K/LVL000/01LLOC00.KWN", levelTexts);
}

// ---- Converted models ---------------------------------------------------------------------

namespace
{
char const* const c_szWorldModels = "KModels";
char const* const c_szWorldChecker = "Textures/Level0_Checker.png";
char const* const c_szWorldWater = "Textures/Level0_Water.png";
char const* const c_szWorldMark = "Textures/Level0_Mark.png";
constexpr float c_fWorldWaterHalfX = 1.5f, c_fWorldWaterHalfZ = 1.0f;   // metres
constexpr unsigned int c_uWorldCheckerSide = 64;   // pixels
constexpr unsigned int c_uWorldCheckerSquare = 8;  // pixels a square
constexpr float c_fWorldFloorRepeat = 2.5f;        // texture repeats across the floor: 1 m squares

// A box of the model: its centre, half extents and, in a skinned figure, the
// bone that carries it whole.
struct SWorldBox
{
    qCVec3 m_vCentre;
    qCVec3 m_vHalf;
    unsigned int m_uBone = 0;
};

// The box's six faces, flat, counter-clockwise seen from outside.
void _qWorldAddBox(qSTriangleMesh& a_ro, SWorldBox const& a_rBox)
{
    float const afHalf[3] = {a_rBox.m_vHalf.m_fX, a_rBox.m_vHalf.m_fY, a_rBox.m_vHalf.m_fZ};
    for (int iAxis = 0; iAxis < 3; ++iAxis)
        for (float const fSign : {1.0f, -1.0f})
        {
            float an[3] = {0, 0, 0}, au[3] = {0, 0, 0};
            an[iAxis] = fSign;
            au[(iAxis + 1) % 3] = 1.0f;
            qCVec3 const n(an[0], an[1], an[2]);
            qCVec3 const u(au[0], au[1], au[2]);
            qCVec3 const v = n.Cross(u);
            qCVec3 const vHalf(afHalf[0], afHalf[1], afHalf[2]);
            auto const Scale = [&vHalf](qCVec3 const& w) {
                return qCVec3(w.m_fX * vHalf.m_fX, w.m_fY * vHalf.m_fY, w.m_fZ * vHalf.m_fZ);
            };
            qCVec3 const c = a_rBox.m_vCentre + Scale(n);
            qCVec3 const su = Scale(u), sv = Scale(v);
            qCVec3 const aCorners[4] = {c - su - sv, c + su - sv, c + su + sv, c - su + sv};
            unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (auto const& t : auTris)
            {
                qSVertex* const pV = a_ro.AddTriangleAndVertices();
                for (unsigned int k = 0; k < 3; ++k)
                {
                    pV[k].m_v3Position = aCorners[t[k]];
                    pV[k].m_v3Normal = n;
                    pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
                }
            }
        }
}

// The floor: one square at height 0, facing up, its texture repeated.
void _qWorldAddFloor(qSTriangleMesh& a_ro)
{
    float const h = c_fWorldFloorSide * 0.5f, r = c_fWorldFloorRepeat;
    qCVec3 const aCorners[4] = {qCVec3(-h, 0.0f, h), qCVec3(h, 0.0f, h), qCVec3(h, 0.0f, -h), qCVec3(-h, 0.0f, -h)};
    qCVec2 const aUv[4] = {qCVec2(0.0f, 0.0f), qCVec2(r, 0.0f), qCVec2(r, r), qCVec2(0.0f, r)};
    unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto const& t : auTris)
    {
        qSVertex* const pV = a_ro.AddTriangleAndVertices();
        for (unsigned int k = 0; k < 3; ++k)
        {
            pV[k].m_v3Position = aCorners[t[k]];
            pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
            pV[k].m_v2TexCoord = aUv[t[k]];
            pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
}

// The archive's entry for the stream (listed first when missing) and the
// cooked file it stands for.
qCArchiveEntry const* _qWorldEntry(qCResourceRef const& a_roRef)
{
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(a_roRef.m_sArchiveId, false);
    if (!pArchive)
        return nullptr;
    if (!pArchive->FindEntry(a_roRef.m_sStreamId))
        pArchive->AddEntry(qCTStr<char>(), a_roRef.m_sStreamId);
    return g_oArchiveManager.FindArchiveEntry(a_roRef);
}

bool _qWorldWriteChecker()
{
    qCResourceRef const oRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldChecker),
                             qCTRegisterClass<qCTexture>::MetaClass(), false);
    if (!_qWorldEntry(oRef))
        return false;
    // Light and dark grey squares, a light one at the texture's origin.
    std::vector<unsigned char> vPixels(size_t(c_uWorldCheckerSide) * c_uWorldCheckerSide * 4);
    for (unsigned int y = 0; y < c_uWorldCheckerSide; ++y)
        for (unsigned int x = 0; x < c_uWorldCheckerSide; ++x)
        {
            bool const bLight = ((x / c_uWorldCheckerSquare) + (y / c_uWorldCheckerSquare)) % 2 == 0;
            unsigned char* const p = &vPixels[(size_t(y) * c_uWorldCheckerSide + x) * 4];
            p[0] = bLight ? 200 : 60;
            p[1] = bLight ? 200 : 70;
            p[2] = bLight ? 190 : 80;
            p[3] = 255;
        }
    return qWriteCookedTexture(oRef, qCUInt2(c_uWorldCheckerSide, c_uWorldCheckerSide), qSTexturePixelFormat::RGBA8,
                               vPixels.data(), vPixels.size());
}

// Water: stripes of deep and light blue across u, so that a scroll along u shows.
bool _qWorldWriteWaterTexture()
{
    qCResourceRef const oRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldWater),
                             qCTRegisterClass<qCTexture>::MetaClass(), false);
    if (!_qWorldEntry(oRef))
        return false;
    std::vector<unsigned char> vPixels(size_t(c_uWorldCheckerSide) * c_uWorldCheckerSide * 4);
    for (unsigned int y = 0; y < c_uWorldCheckerSide; ++y)
        for (unsigned int x = 0; x < c_uWorldCheckerSide; ++x)
        {
            bool const bLight = (x / c_uWorldCheckerSquare) % 2 == 0;
            unsigned char* const p = &vPixels[(size_t(y) * c_uWorldCheckerSide + x) * 4];
            p[0] = bLight ? 90 : 20;
            p[1] = bLight ? 170 : 60;
            p[2] = bLight ? 230 : 140;
            p[3] = 255;
        }
    return qWriteCookedTexture(oRef, qCUInt2(c_uWorldCheckerSide, c_uWorldCheckerSide), qSTexturePixelFormat::RGBA8,
                               vPixels.data(), vPixels.size());
}

// The floor mark: an orange arrow pointing toward +u, three quarters opaque,
// on clear texels (a border of them too, so the clamped edge shows nothing).
bool _qWorldWriteMarkTexture()
{
    qCResourceRef const oRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldMark),
                             qCTRegisterClass<qCTexture>::MetaClass(), false);
    if (!_qWorldEntry(oRef))
        return false;
    std::vector<unsigned char> vPixels(size_t(c_uWorldCheckerSide) * c_uWorldCheckerSide * 4);
    int const iSide = int(c_uWorldCheckerSide), iMid = iSide / 2;
    for (int y = 0; y < iSide; ++y)
        for (int x = 0; x < iSide; ++x)
        {
            int const iFromMid = y < iMid ? iMid - y : y - iMid + 1;
            bool const bShaft = x >= 6 && x < 36 && iFromMid <= 6;
            bool const bHead = x >= 36 && x < 58 && iFromMid <= 58 - x;
            unsigned char* const p = &vPixels[(size_t(y) * c_uWorldCheckerSide + size_t(x)) * 4];
            p[0] = 240;
            p[1] = 140;
            p[2] = 30;
            p[3] = bShaft || bHead ? 190 : 0;
        }
    return qWriteCookedTexture(oRef, qCUInt2(c_uWorldCheckerSide, c_uWorldCheckerSide), qSTexturePixelFormat::RGBA8,
                               vPixels.data(), vPixels.size());
}

// Saves the object as the cooked file of the stream's entry in KModels.
bool _qWorldCook(qCResourceRef const& a_roRef, qISerializable& a_roObject)
{
    qCArchiveEntry const* const pEntry = _qWorldEntry(a_roRef);
    if (!pEntry)
        return false;
    qCResourceCookingInfo const oInfo(*a_roRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      nullptr, &qCCookingPlatform::PfmEditor);
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
           qISerializable::SaveContentToFile(a_roObject, oInfo.m_sCookedFilePath.m_sz, true);
}

// The water: one flat rectangle just above the floor, facing up, the stripe
// texture repeated twice across it, lit with the forward-lit shader.
bool _qWorldWriteWater()
{
    qCResourceRef const oRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(qContentWorld::c_szWaterModel),
                             qCTRegisterClass<qCGeometry>::MetaClass(), false);
    qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    if (!pMaterial.Get() || !pMesh.Get())
        return false;
    pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "Lit.px.ot"_qs);
    qCTextureShaderParam* const pParam = pMaterial->m_oParams.AddParamTexture(qCGfxId("u_diffuse"));
    pParam->m_tValue = qCTexture::Request(
        qCResourceRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldWater), qCTRegisterClass<qCTexture>::MetaClass(), false),
        qCRscRequest::Default);
    if (!pParam->m_tValue.Get())
        return false;
    pMaterial->m_oCastsShadows = qCTriBool::False;
    pMaterial->m_oReceivesShadows = qCTriBool::False;
    pMesh->m_sName = "Level0_Water"_qs;
    pMesh->m_pMaterial = pMaterial;
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    if (!pMesh->m_pMeshBuffer.Get())
        return false;
    qSTriangleMesh& roMesh = *pMesh->m_pMeshBuffer->GrabSingle();
    roMesh.ClearContent();
    float const x = c_fWorldWaterHalfX, z = c_fWorldWaterHalfZ;
    qCVec3 const aCorners[4] = {qCVec3(-x, 0.0f, z), qCVec3(x, 0.0f, z), qCVec3(x, 0.0f, -z), qCVec3(-x, 0.0f, -z)};
    qCVec2 const aUv[4] = {qCVec2(0.0f, 0.0f), qCVec2(2.0f, 0.0f), qCVec2(2.0f, 1.0f), qCVec2(0.0f, 1.0f)};
    unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto const& t : auTris)
    {
        qSVertex* const pV = roMesh.AddTriangleAndVertices();
        for (unsigned int k = 0; k < 3; ++k)
        {
            pV[k].m_v3Position = aCorners[t[k]];
            pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
            pV[k].m_v2TexCoord = aUv[t[k]];
            pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    pMesh->m_pMeshBuffer->RecomputeBBox();
    qCGeometry oGeometry;
    oGeometry._AddMesh(pMesh);
    bool const bWritten = _qWorldCook(oRef, oGeometry);
    oGeometry.Unload();
    return bWritten;
}

// A skinned figure's bones: each box of the figure hangs whole on one of them.
struct SWorldRig
{
    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    std::vector<qCVec3> m_vBoneAt;  // each bone's bind position in the model
};

// A converted model: one mesh of the boxes (or the floor), its material lit
// in white or showing the checker, cooked under its entry; with a rig, the
// skeleton goes into the model and every vertex is weighted to its box's bone.
bool _qWorldWriteModel(char const* a_szStream, std::vector<SWorldBox> const& a_vBoxes, bool a_bFloor,
                       SWorldRig const* a_pRig = nullptr)
{
    qCResourceRef const oRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(a_szStream),
                             qCTRegisterClass<qCGeometry>::MetaClass(), false);
    qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    if (!pMaterial.Get() || !pMesh.Get())
        return false;
    if (a_bFloor)
    {
        pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "TexturedUnlit.px.ot"_qs);
        qCTextureShaderParam* const pParam = pMaterial->m_oParams.AddParamTexture(qCGfxId("u_texture"));
        pParam->m_tValue = qCTexture::Request(qCResourceRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldChecker),
                                                            qCTRegisterClass<qCTexture>::MetaClass(), false),
                                              qCRscRequest::Default);
        if (!pParam->m_tValue.Get())
            return false;
    }
    else
        pMaterial->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, "Lit.px.ot"_qs);
    pMaterial->m_oCastsShadows = qCTriBool::False;
    pMaterial->m_oReceivesShadows = qCTriBool::False;
    std::string const sName = std::filesystem::path(a_szStream).stem().string();
    pMesh->m_sName = qCTStr<char>(sName.c_str());
    pMesh->m_pMaterial = pMaterial;
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    if (!pMesh->m_pMeshBuffer.Get())
        return false;
    qSTriangleMesh& roMesh = *pMesh->m_pMeshBuffer->GrabSingle();
    roMesh.ClearContent();
    if (a_bFloor)
        _qWorldAddFloor(roMesh);
    std::vector<unsigned int> vBoneOfVertex;
    for (SWorldBox const& rBox : a_vBoxes)
    {
        _qWorldAddBox(roMesh, rBox);
        vBoneOfVertex.resize(roMesh.GetNbVertices(), rBox.m_uBone);
    }
    qCGeometry oGeometry;
    if (a_pRig)
    {
        qCSkeleton const& roSkeleton = *a_pRig->m_pSkeleton;
        for (qCBone const& rBone : roSkeleton.m_vBones)
            roMesh.m_vsBoneNames.AddParam(rBone.m_sSkinName);  // mesh bone i is skeleton bone i
        qCSkinningVertexLayer* const pLayer =
            roMesh.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
        float fReach = 0.0f;
        for (unsigned int u = 0; u < roMesh.GetNbVertices(); ++u)
        {
            unsigned int const uBone = vBoneOfVertex[u];
            if (uBone >= roSkeleton.GetBoneCount())
                return false;
            qSSkinningWeights& rW = pLayer->m_vtData[u];
            rW.m_auIndices[0] = uint8_t(uBone);
            rW.m_afWeights[0] = 1.0f;
            fReach = std::max(fReach, (roMesh.m_vVertices[u].m_v3Position - a_pRig->m_vBoneAt[uBone]).GetNorm());
        }
        pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = fReach;
        oGeometry.m_pSkeleton = a_pRig->m_pSkeleton;
    }
    pMesh->m_pMeshBuffer->RecomputeBBox();
    oGeometry._AddMesh(pMesh);
    bool const bWritten = _qWorldCook(oRef, oGeometry);
    oGeometry.Unload();
    return bWritten;
}

// The figure's bones, by index: the hips at the root, legs and spine on
// them, the head and arms on the spine.
enum EWorldFigureBone : unsigned int
{
    c_uFigureRoot,
    c_uFigureLeftLeg,
    c_uFigureRightLeg,
    c_uFigureSpine,
    c_uFigureHead,
    c_uFigureLeftArm,
    c_uFigureRightArm,
    c_uFigureBoneCount
};
char const* const c_aszFigureBones[c_uFigureBoneCount] = {"Root",  "LeftLeg", "RightLeg", "Spine",
                                                          "Head", "LeftArm", "RightArm"};

// A box figure standing on its origin, a_fHeight tall: legs, body, head;
// the arms stick out sideways so that a figure is not a plain pillar, and
// the feet reach forward (+z) so that its facing shows from every side
// (without them a striding figure looks the same turned half round).
std::vector<SWorldBox> _qWorldFigure(float a_fHeight, float a_fWidth)
{
    float const s = a_fHeight / 1.8f;
    return {
        {qCVec3(-0.12f * s, 0.4f * s, 0.0f), qCVec3(0.08f * s, 0.4f * s, 0.1f * s), c_uFigureLeftLeg},
        {qCVec3(0.12f * s, 0.4f * s, 0.0f), qCVec3(0.08f * s, 0.4f * s, 0.1f * s), c_uFigureRightLeg},
        {qCVec3(-0.12f * s, 0.06f * s, 0.15f * s), qCVec3(0.09f * s, 0.06f * s, 0.25f * s), c_uFigureLeftLeg},
        {qCVec3(0.12f * s, 0.06f * s, 0.15f * s), qCVec3(0.09f * s, 0.06f * s, 0.25f * s), c_uFigureRightLeg},
        {qCVec3(0.0f, 1.15f * s, 0.0f), qCVec3(a_fWidth * 0.5f * s, 0.35f * s, 0.15f * s), c_uFigureSpine},
        {qCVec3(0.0f, 1.65f * s, 0.0f), qCVec3(0.15f * s, 0.15f * s, 0.15f * s), c_uFigureHead},
        {qCVec3(-(a_fWidth * 0.5f + 0.25f) * s, 1.35f * s, 0.0f), qCVec3(0.25f * s, 0.07f * s, 0.07f * s), c_uFigureLeftArm},
        {qCVec3((a_fWidth * 0.5f + 0.25f) * s, 1.35f * s, 0.0f), qCVec3(0.25f * s, 0.07f * s, 0.07f * s), c_uFigureRightArm},
    };
}

// The bones the figure's boxes hang on: hips at the top of the legs,
// shoulders at the arms' inner ends, the neck at the head's base.
SWorldRig _qWorldFigureRig(float a_fHeight, float a_fWidth)
{
    float const s = a_fHeight / 1.8f, fShoulder = a_fWidth * 0.5f * s;
    qCVec3 const vHips(0.0f, 0.8f * s, 0.0f);
    SWorldRig oRig;
    oRig.m_vBoneAt = {vHips,
                      vHips + qCVec3(-0.12f * s, 0.0f, 0.0f),
                      vHips + qCVec3(0.12f * s, 0.0f, 0.0f),
                      vHips,
                      qCVec3(0.0f, 1.5f * s, 0.0f),
                      qCVec3(-fShoulder, 1.35f * s, 0.0f),
                      qCVec3(fShoulder, 1.35f * s, 0.0f)};
    auto const At = [&oRig](unsigned int a_uBone, unsigned int a_uParent) {
        return oRig.m_vBoneAt[a_uBone] - (a_uParent == qCBone::c_uNone ? qCVec3(0, 0, 0) : oRig.m_vBoneAt[a_uParent]);
    };
    oRig.m_pSkeleton = qAnimRigSkeleton({
        {c_aszFigureBones[c_uFigureRoot], qCBone::c_uNone, At(c_uFigureRoot, qCBone::c_uNone)},
        {c_aszFigureBones[c_uFigureLeftLeg], c_uFigureRoot, At(c_uFigureLeftLeg, c_uFigureRoot)},
        {c_aszFigureBones[c_uFigureRightLeg], c_uFigureRoot, At(c_uFigureRightLeg, c_uFigureRoot)},
        {c_aszFigureBones[c_uFigureSpine], c_uFigureRoot, At(c_uFigureSpine, c_uFigureRoot)},
        {c_aszFigureBones[c_uFigureHead], c_uFigureSpine, At(c_uFigureHead, c_uFigureSpine)},
        {c_aszFigureBones[c_uFigureLeftArm], c_uFigureSpine, At(c_uFigureLeftArm, c_uFigureSpine)},
        {c_aszFigureBones[c_uFigureRightArm], c_uFigureSpine, At(c_uFigureRightArm, c_uFigureSpine)},
    });
    return oRig;
}

// A key of the bone at its bind translation, turned by the angle (degrees)
// about the x axis (a_bX) or the z axis.
qCAnimKeyTr _qWorldTurn(SWorldRig const& a_rRig, unsigned int a_uBone, float a_fDegrees, bool a_bX,
                        qCVec3 const& a_vShift = qCVec3(0, 0, 0))
{
    qCBone const& rBone = a_rRig.m_pSkeleton->m_vBones[a_uBone];
    qCVec3 const vBind = a_rRig.m_vBoneAt[a_uBone] -
                         (rBone.m_uParent == qCBone::c_uNone ? qCVec3(0, 0, 0) : a_rRig.m_vBoneAt[rBone.m_uParent]);
    float const fHalf = a_fDegrees * 3.14159265f / 360.0f;
    qCAnimKeyTr o;
    o.m_v3Translation = vBind + a_vShift;
    o.m_qRotation = a_bX ? qCQuaternion(std::sin(fHalf), 0.0f, 0.0f, std::cos(fHalf))
                         : qCQuaternion(0.0f, 0.0f, std::sin(fHalf), std::cos(fHalf));
    return o;
}

// Idle: 2 s of breathing, the body swaying a little and the head nodding;
// walk: 1 s of a stride, legs and arms swinging against each other and the
// hips bobbing. Every bone has a track and each ends as it begins, so both loop.
bool _qWorldWriteFigureAnimations(qSContentContext const& a_rContext, std::string const& a_sModel, SWorldRig const& a_rRig)
{
    auto const Track = [&a_rRig](unsigned int a_uBone, std::vector<std::pair<float, float>> const& a_vTurns, bool a_bX,
                                 float a_fBob = 0.0f) {
        qSAnimRigTrack oTrack{c_aszFigureBones[a_uBone], {}};
        for (size_t i = 0; i < a_vTurns.size(); ++i)
            oTrack.vKeys.push_back({a_vTurns[i].first, _qWorldTurn(a_rRig, a_uBone, a_vTurns[i].second, a_bX,
                                                                    qCVec3(0.0f, (i % 2) ? a_fBob : 0.0f, 0.0f))});
        return oTrack;
    };
    std::vector<std::pair<float, float>> const vStill2 = {{0.0f, 0.0f}, {2.0f, 0.0f}};
    std::vector<qSAnimRigTrack> const vIdle = {
        Track(c_uFigureRoot, vStill2, true),
        Track(c_uFigureLeftLeg, vStill2, true),
        Track(c_uFigureRightLeg, vStill2, true),
        Track(c_uFigureSpine, {{0.0f, 0.0f}, {1.0f, 3.0f}, {2.0f, 0.0f}}, false),
        Track(c_uFigureHead, {{0.0f, 0.0f}, {1.0f, -6.0f}, {2.0f, 0.0f}}, true),
        Track(c_uFigureLeftArm, {{0.0f, 0.0f}, {1.0f, -4.0f}, {2.0f, 0.0f}}, false),
        Track(c_uFigureRightArm, {{0.0f, 0.0f}, {1.0f, 4.0f}, {2.0f, 0.0f}}, false),
    };
    std::vector<std::pair<float, float>> const vSwing = {{0.0f, 25.0f}, {0.5f, -25.0f}, {1.0f, 25.0f}};
    std::vector<std::pair<float, float>> const vCounter = {{0.0f, -25.0f}, {0.5f, 25.0f}, {1.0f, -25.0f}};
    std::vector<qSAnimRigTrack> const vWalk = {
        Track(c_uFigureRoot, {{0.0f, 0.0f}, {0.25f, 0.0f}, {0.5f, 0.0f}, {0.75f, 0.0f}, {1.0f, 0.0f}}, true,
              0.04f * (a_rRig.m_vBoneAt[c_uFigureRoot].m_fY / 0.8f)),
        Track(c_uFigureLeftLeg, vSwing, true),
        Track(c_uFigureRightLeg, vCounter, true),
        Track(c_uFigureSpine, {{0.0f, 0.0f}, {1.0f, 0.0f}}, true),
        Track(c_uFigureHead, {{0.0f, 0.0f}, {1.0f, 0.0f}}, true),
        Track(c_uFigureLeftArm, vCounter, true),
        Track(c_uFigureRightArm, vSwing, true),
    };
    std::string const sBase = a_sModel.substr(0, a_sModel.size() - std::strlen(".fbx"));
    for (auto const& r : {std::make_pair(&vIdle, qContentWorld::c_szIdleSuffix),
                          std::make_pair(&vWalk, qContentWorld::c_szWalkSuffix)})
    {
        // Animations are read as they are, from the archive's own folder.
        qCTResourcePtr<qCAnimation> const pAnimation = qAnimRigAnimation(*r.first);
        std::string const sStream = sBase + r.second;
        qCResourceRef const oRef(qCTStr<char>(c_szWorldModels), qCTStr<char>(sStream.c_str()),
                                 qCTRegisterClass<qCAnimation>::MetaClass(), false);
        if (!pAnimation.Get() || !_qWorldEntry(oRef))
            return false;
        std::filesystem::path const oPath = std::filesystem::path(a_rContext.m_sRoot) / c_szWorldModels / sStream;
        std::error_code oError;
        std::filesystem::create_directories(oPath.parent_path(), oError);
        if (oError || !qISerializable::SaveContentToFile(*pAnimation, oPath.string().c_str(), true))
            return false;
    }
    return true;
}
}  // namespace

bool qContentWorld::WriteBoxModel(char const* a_szStream, std::vector<SModelBox> const& a_vBoxes)
{
    std::vector<SWorldBox> vBoxes;
    for (SModelBox const& r : a_vBoxes)
        vBoxes.push_back({qCVec3(r.m_afCentre[0], r.m_afCentre[1], r.m_afCentre[2]),
                          qCVec3(r.m_afHalf[0], r.m_afHalf[1], r.m_afHalf[2])});
    return _qWorldWriteModel(a_szStream, vBoxes, false);
}

bool qContentWorld::WriteModels(qSContentContext& a_rContext)
{
    struct SModel
    {
        char const* m_szStream;
        std::vector<SWorldBox> m_vBoxes;
        bool m_bFloor;
    };
    std::vector<SModel> const vModels = {
        {"Decor/Level0/Level0_Floor.fbx", {}, true},
        {c_szSolidCrateModel, {{qCVec3(0.0f, 0.5f, 0.0f), qCVec3(0.5f, 0.5f, 0.5f)}}, false},
        {"Decor/Level0/Level0_Pillar.fbx", {{qCVec3(0.0f, 1.5f, 0.0f), qCVec3(0.4f, 1.5f, 0.4f)}}, false},
        {"Decor/Level0/Level0_Block.fbx",
         {{qCVec3(0.0f, 0.3f, 0.0f), qCVec3(1.2f, 0.3f, 0.6f)}, {qCVec3(0.6f, 0.8f, 0.0f), qCVec3(0.4f, 0.2f, 0.4f)}},
         false},
        {c_szEnemyModel, _qWorldFigure(2.0f, 0.8f), false},
    };
    if (!_qWorldWriteChecker() || !_qWorldWriteWaterTexture() || !_qWorldWriteMarkTexture())
    {
        a_rContext.m_sError = std::string("cannot write ") + c_szWorldModels + "/Textures";
        return false;
    }
    if (!_qWorldWriteWater())
    {
        a_rContext.m_sError = std::string("cannot write ") + c_szWorldModels + "/" + c_szWaterModel;
        return false;
    }
    for (SModel const& r : vModels)
        if (!_qWorldWriteModel(r.m_szStream, r.m_vBoxes, r.m_bFloor))
        {
            a_rContext.m_sError = std::string("cannot write ") + c_szWorldModels + "/" + r.m_szStream;
            return false;
        }
    // The heroes and level 0's figure: skinned figures of their own sizes, each with its idle and walk.
    struct SHero
    {
        char const* m_szStream;
        float m_fHeight;
        float m_fWidth;
    };
    SHero const aHeroes[] = {
        {c_szFigureModel, 1.2f, 0.9f},                      // level 0's own animated mesh, not a hero
        {c_szHeroModel, 1.8f, 0.5f},
        {"Personnages/Heros/Corlan/DLC_Corlan01.fbx", 1.9f, 0.6f},
        {"Personnages/Heros/Grummet/Her_Grummet01.fbx", 1.3f, 0.7f},
        {"Personnages/Heros/Grummet/DLC_Grummet01.fbx", 1.4f, 0.8f},
    };
    for (SHero const& r : aHeroes)
    {
        SWorldRig const oRig = _qWorldFigureRig(r.m_fHeight, r.m_fWidth);
        if (!oRig.m_pSkeleton.Get() ||
            !_qWorldWriteModel(r.m_szStream, _qWorldFigure(r.m_fHeight, r.m_fWidth), false, &oRig) ||
            !_qWorldWriteFigureAnimations(a_rContext, r.m_szStream, oRig))
        {
            a_rContext.m_sError = std::string("cannot write ") + c_szWorldModels + "/" + r.m_szStream;
            return false;
        }
    }
    return true;
}

// ---- Engine levels ---------------------------------------------------------------------------

namespace
{
template <class T>
T* _qWorldAddGo(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szFolder)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    p->SetTvFolderName(qCTStr<char>(a_szFolder));
    a_roLevel.AddGameObject(*p);
    return p;
}

// The sector omni's round: a looping cinematic whose track bloc carries the
// light around the circle, relative to its placement, keyed every 1/16 lap
// (so the quarter laps are keys), and whose show/hide bloc hides it for the
// end of each lap.
void _qWorldOmniRound(qCCinematicGo& a_ro)
{
    qCGoCptCinematic& rCpt = a_ro.m_oCineCpt;
    rCpt.m_bPlayAtStart = true;
    rCpt.m_bLoop = true;
    qCCinematic& rCine = rCpt.m_oCinematic;
    rCine.m_fDuration = qContentWorld::c_fSectorOmniLap;
    qCObjectTrackAnimCineBloc* const pTrack =
        qCTRegisterClass<qCObjectTrackAnimCineBloc>::MetaClass()->CreateObjectPtrT<qCObjectTrackAnimCineBloc>();
    pTrack->m_sBlocName = "Round"_qs;
    pTrack->m_pTarget.SetTargetName("level:SectorOmni"_qs);
    pTrack->m_bRelativeToInitial = true;
    float const fRadius = qContentWorld::c_fSectorOmniCircle * 0.5f;
    constexpr unsigned int c_uSteps = 16;
    for (unsigned int u = 0; u <= c_uSteps; ++u)
    {
        // Starts at the light's place, centre 1.5 m along z.
        float const fAngle = 6.28318531f * static_cast<float>(u) / static_cast<float>(c_uSteps);
        qCAnimKeyTr oKey;
        oKey.m_v3Translation = qCVec3(fRadius * std::sin(fAngle), 0.0f, fRadius * (1.0f - std::cos(fAngle)));
        pTrack->m_oTrack.AddEndKey(qContentWorld::c_fSectorOmniLap * static_cast<float>(u) / static_cast<float>(c_uSteps),
                                   oKey, false);
    }
    rCine.AddBloc(*pTrack);
    qCShowHideCineBloc* const pHide =
        qCTRegisterClass<qCShowHideCineBloc>::MetaClass()->CreateObjectPtrT<qCShowHideCineBloc>();
    pHide->m_sBlocName = "Dark"_qs;
    pHide->m_uLine = 1;
    pHide->m_pGo.SetTargetName("level:SectorOmni"_qs);
    pHide->m_bShow = false;
    pHide->m_fStartTime = qContentWorld::c_fSectorOmniLap - qContentWorld::c_fSectorOmniHidden;
    pHide->m_fDuration = qContentWorld::c_fSectorOmniHidden;
    rCine.AddBloc(*pHide);
}

// The sparkles' composite effect: small white sparks rising from its place,
// a burst of billboards after 0.5 s, both on the shipped particle material,
// and the splash sound at a lower volume.
void _qWorldSparkles(qCFxGo& a_ro)
{
    a_ro.SetInitialPos(qCVec3(1.5f, 0.5f, -3.0f));
    a_ro.m_bPlayOnStart = true;
    qCTResourceRef<qCMaterial> const rrMaterial("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial));
    auto const Billboards = [&rrMaterial]() -> qI3dBillboardParticleRendererSettings& {
        qI3dBillboardParticleRendererSettings* const p =
            qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObjectPtrT<qI3dBillboardParticleRendererSettings>();
        p->m_rrMaterial = rrMaterial;
        return *p;
    };
    qCGoCptParticleDelay& rSparks = *a_ro.AddParticle();
    rSparks.m_sUiName = "Sparks"_qs;
    rSparks.UISetTextureRef(qCResourceRef("samples"_qs, qCTStr<char>(c_szParticleSampleTexture),
                                          qCTRegisterClass<qCTexture>::MetaClass(), false));
    rSparks.SetColor(qCColor(1.0f, 0.9f, 0.6f, 0.8f));
    rSparks.SetParticlePerSecond(15.0f);
    rSparks.SetSpeedMean(qCVec3(0.0f, 1.5f, 0.0f));
    rSparks.SetSpeedBias(qCVec3(0.8f, 0.4f, 0.8f));
    rSparks.SetPosBias(qCVec3(0.3f, 0.1f, 0.3f));
    rSparks.SetSizeMean(0.08f);
    rSparks.SetLifeMean(0.8f);
    rSparks.SetTotalDuration(0.0f);
    rSparks.m_oParticleSetting.m_oRenderSettings.AddSetting(Billboards());
    qCGoCptParticleEffectDelay& rBurst = *a_ro.AddParticleEffect();
    rBurst.m_sUiName = "Burst"_qs;
    rBurst.m_fDelay = 0.5f;
    qC3dParticleEffectSetting& rFx = rBurst.m_oParticleSetting;
    qC3dParticleEmitterPointSettings* const pPoint =
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
    pPoint->m_fEmissionRate = 60.0f;
    pPoint->m_vSpeedMean = qCVec3(0.0f, 3.0f, 0.0f);
    pPoint->m_vSpeedBias = qCVec3(1.5f, 1.0f, 1.5f);
    pPoint->m_oLife = qCFloatInterval{0.6f, 0.9f};
    pPoint->m_oSize = qCFloatInterval{0.05f, 0.12f};
    rFx.m_oEmitSettings.AddSetting(*pPoint);
    rFx.m_oRenderSettings.AddSetting(Billboards());
    rFx.m_uSeed = 5;
    qCGoCptSoundDelay& rChime = *a_ro.AddSound();
    rChime.m_sUiName = "Chime"_qs;
    rChime.m_oSound.m_rrSound.Set("KAudio"_qs, qCTStr<char>(qContentWorld::c_szFountainSound));
    rChime.m_oSound.m_fVolume = 0.3f;
}

// The torch: a basic particle emitter on from the start, small flames
// rising from its place. Its billboards name no material, so they draw with
// the component's own: the shipped white particle texture, added to what is
// behind. The component's colour ramp paints the flames (the ramp's colour
// replaces the emitted one at every update), yellow fading to red.
void _qWorldTorch(qCBasicParticleGo& a_ro)
{
    a_ro.SetInitialPos(qCVec3(2.5f, 0.5f, -3.0f));
    qCGoCptParticle& rFlames = a_ro.m_oParticle;
    rFlames.SetEmitsOnStart(true);
    rFlames.SetMaterialAlphaMode(qCMaterial::AlphaMode::Additive);
    rFlames.UISetTextureRef(qCResourceRef("samples"_qs, qCTStr<char>(c_szParticleSampleTexture),
                                          qCTRegisterClass<qCTexture>::MetaClass(), false));
    rFlames.m_oColorRamp.SetOrInsertAt(0.0f, qCColor(1.0f, 0.8f, 0.35f, 1.0f));
    rFlames.m_oColorRamp.SetOrInsertAt(1.0f, qCColor(0.9f, 0.25f, 0.05f, 0.0f));
    rFlames.SetParticlePerSecond(20.0f);
    rFlames.SetSpeedMean(qCVec3(0.0f, 1.2f, 0.0f));
    rFlames.SetSpeedBias(qCVec3(0.3f, 0.3f, 0.3f));
    rFlames.SetPosBias(qCVec3(0.15f, 0.05f, 0.15f));
    rFlames.SetSizeMean(0.12f);
    rFlames.SetLifeMean(0.7f);
    rFlames.SetSmallerWithLife(true);
    rFlames.m_oParticleSetting.m_oRenderSettings.AddSetting(
        *qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObjectPtrT<qI3dBillboardParticleRendererSettings>());
}

// The fountain's description: a spray of billboards thrown up and pulled
// down, yellow turning blue, each leaving a short trail, fed over a looping
// 2 s timeline that starts a splash with each pass.
void _qWorldFountain(qCScheduledVfxSettings& a_ro)
{
    qCVisualEffectParticleSetting* const pSpray =
        qCTRegisterClass<qCVisualEffectParticleSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectParticleSetting>();
    pSpray->m_sName = "Spray"_qs;
    qC3dParticleEffectSetting& rFx = pSpray->m_oEffectSetting;
    qC3dParticleEmitterPointSettings* const pPoint =
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
    pPoint->m_fEmissionRate = 30.0f;
    pPoint->m_vSpeedMean = qCVec3(0.0f, 4.0f, 0.0f);
    pPoint->m_vSpeedBias = qCVec3(0.8f, 0.4f, 0.8f);
    pPoint->m_oLife = qCFloatInterval{1.2f, 1.6f};
    pPoint->m_oSize = qCFloatInterval{0.1f, 0.2f};
    rFx.m_oEmitSettings.AddSetting(*pPoint);
    qC3dParticleEffectorForceFieldSettings* const pGravity =
        qCTRegisterClass<qC3dParticleEffectorForceFieldSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEffectorForceFieldSettings>();
    pGravity->m_v3Force = qCVec3(0.0f, -5.0f, 0.0f);
    rFx.m_oEffectorSettings.AddSetting(*pGravity);
    qC3dParticleEffectorColorRampSettings* const pColors =
        qCTRegisterClass<qC3dParticleEffectorColorRampSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEffectorColorRampSettings>();
    pColors->m_oColorOverTime.SetOrInsertAt(0.0f, qCColor(0.9f, 0.8f, 0.3f, 0.8f));
    pColors->m_oColorOverTime.SetOrInsertAt(1.0f, qCColor(0.2f, 0.4f, 0.9f, 0.4f));
    rFx.m_oEffectorSettings.AddSetting(*pColors);
    qCTResourceRef<qCMaterial> const rrMaterial("samples"_qs, qCTStr<char>(c_szParticleSampleMaterial));
    qI3dBillboardParticleRendererSettings* const pBillboard =
        qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObjectPtrT<qI3dBillboardParticleRendererSettings>();
    pBillboard->m_rrMaterial = rrMaterial;
    rFx.m_oRenderSettings.AddSetting(*pBillboard);
    qC3dTrailParticleRendererSettings* const pTrail =
        qCTRegisterClass<qC3dTrailParticleRendererSettings>::MetaClass()->CreateObjectPtrT<qC3dTrailParticleRendererSettings>();
    pTrail->m_rrMaterial = rrMaterial;
    pTrail->m_fSegmentLengthMax = 0.25f;
    pTrail->m_fPersistence = 0.3f;
    pTrail->m_fSizeFactor = 0.5f;
    rFx.m_oRenderSettings.AddSetting(*pTrail);
    rFx.m_uSeed = 3;
    a_ro.m_oSetting.AddSetting(*pSpray);
    qCVisualEffectSoundSetting* const pSplash =
        qCTRegisterClass<qCVisualEffectSoundSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectSoundSetting>();
    pSplash->m_sName = "Splash"_qs;
    pSplash->m_oSoundDesc.m_rrSound.Set("KAudio"_qs, qCTStr<char>(qContentWorld::c_szFountainSound));
    pSplash->m_oSoundDesc.m_fVolume = 0.4f;
    a_ro.m_oSetting.AddSetting(*pSplash);
    struct
    {
        char const* m_szEffect;
        float m_fDuration;
    } const aControls[] = {{"Spray", 2.0f}, {"Splash", 0.5f}};
    for (auto const& ro : aControls)
    {
        qCVfxControlCineBloc* const p = qCTRegisterClass<qCVfxControlCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxControlCineBloc>();
        p->m_sEffectName = qCTStr<char>(ro.m_szEffect);
        p->m_fStartTime = 0.0f;
        p->m_fDuration = ro.m_fDuration;
        a_ro.m_oCine.AddBloc(*p);
    }
    a_ro.m_oCine.m_fDuration = 2.0f;
    a_ro.m_bLoop = true;
}

// The rotation whose z axis runs along the direction given (not vertical).
qCQuaternion _qWorldAim(qCVec3 const& a_vDir)
{
    qCVec3 const z = a_vDir / a_vDir.GetNorm();
    qCVec3 x = qCVec3(0.0f, 1.0f, 0.0f).Cross(z);
    x = x / x.GetNorm();
    qCMatrix4 m;
    m.SetRow(0, x);
    m.SetRow(1, z.Cross(x));
    m.SetRow(2, z);
    m.SetRow(3, qCVec3(0.0f, 0.0f, 0.0f));
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

// The general engine's lights of level 0. The sun shines along the light
// box's main light, in its colour, and casts shadows over the whole floor
// from any shadow quality: its shadow box starts up the light, 15 m from the
// floor's centre, and holds the 20 m floor. A warm omni light hangs between
// the solid crate and the heroes, and a cool spot light picks the crate out
// from above and in front.
void _qWorldLights(qCGameLevel& a_roLevel, qSLightConfig const& a_roMain)
{
    qCVec3 const vSunDir = a_roMain.m_vDirection / a_roMain.m_vDirection.GetNorm();
    qCDirectionnalLightGo* const pSun = _qWorldAddGo<qCDirectionnalLightGo>(a_roLevel, "Sun", "Sector1");
    pSun->SetInitialPos(vSunDir * -15.0f);
    pSun->SetInitialRot(_qWorldAim(vSunDir));
    qCGoCptDirectionnalLight& rSun = pSun->m_oLightCpt;
    rSun.SetColor(a_roMain.m_cColor);
    rSun.SetAmbientIntensity(0.3f);
    rSun.SetDiffuseIntensity(0.8f);
    rSun.SetSpecIntensity(0.0f);
    rSun.SetCastsShadow(true);
    rSun.SetQualityLevelToEnableshadow(1);
    rSun.SetShadowExtent(28.0f);
    rSun.SetShadowNear(1.0f);
    rSun.SetShadowFar(40.0f);

    qCOmniLightGo* const pOmni = _qWorldAddGo<qCOmniLightGo>(a_roLevel, "SectorOmni", "Sector1");
    pOmni->SetInitialPos(qCVec3(qContentWorld::c_afSectorOmniPos[0], qContentWorld::c_afSectorOmniPos[1],
                                qContentWorld::c_afSectorOmniPos[2]));
    qCGoCptOmniLight& rOmni = pOmni->m_oLightCpt;
    rOmni.SetColor(qCColor(1.0f, 0.6f, 0.3f, 1.0f));
    rOmni.SetAmbientIntensity(0.0f);
    rOmni.SetDiffuseIntensity(1.0f);
    rOmni.SetSpecIntensity(0.0f);
    rOmni.SetRadius(1.5f);
    rOmni.SetFalloff(2.5f);

    qCVec3 const vCrate(qContentWorld::c_afSolidCratePos[0], qContentWorld::c_afSolidCratePos[1] + 0.5f,
                        qContentWorld::c_afSolidCratePos[2]);
    qCVec3 const vSpotAt = vCrate + qCVec3(0.5f, 4.0f, 2.0f);
    qCSpotLightGo* const pSpot = _qWorldAddGo<qCSpotLightGo>(a_roLevel, "CrateSpot", "Sector1");
    pSpot->SetInitialPos(vSpotAt);
    pSpot->SetInitialRot(_qWorldAim(vCrate - vSpotAt));
    qCGoCptSpotLight& rSpot = pSpot->m_oLightCpt;
    rSpot.SetColor(qCColor(0.5f, 0.7f, 1.0f, 1.0f));
    rSpot.SetAmbientIntensity(0.0f);
    rSpot.SetDiffuseIntensity(0.6f);
    rSpot.SetSpecIntensity(0.0f);
    rSpot.SetDistance(8.0f);
    rSpot.SetDistanceFalloff(2.0f);
    pSpot->SetAngleMax(0.3f);
}

bool _qWorldSaveLevel(qCGameLevel& a_roLevel, qSContentContext& a_rContext, char const* a_szArchive, char const* a_szStream)
{
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    oId.m_oIdentifier.m_oRef = qCResourceRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), nullptr);
    oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
    std::filesystem::path const oPath = std::filesystem::path(a_rContext.m_sRoot) / a_szArchive / a_szStream;
    std::error_code oError;
    std::filesystem::create_directories(oPath.parent_path(), oError);
    if (oError || !a_roLevel.SaveToTextFile(qCTStr<char>(oPath.string().c_str()), false, &oId, &oLinks))
    {
        a_rContext.m_sError = "cannot write " + oPath.string();
        return false;
    }
    // The program reads levels cooked: the level in its binary form, without
    // the source path (the entry gives it at load), so the bytes do not
    // depend on where the tree lies.
    qCGameStream oStream;
    if (!a_roLevel.SaveToBinaryStream(oStream.m_oStream, true, &oId, &oLinks))
    {
        a_rContext.m_sError = std::string("cannot convert ") + a_szArchive + "/" + a_szStream;
        return false;
    }
    return qContentSaveCooked(a_rContext, a_szArchive, a_szStream, *qCTRegisterClass<qCGameStream>::MetaClass(), oStream);
}
}  // namespace

bool qContentWorld::WriteLevels(qSContentContext& a_rContext)
{
    // Level 0's "Sets": a warm light box over the whole floor (its main light
    // from high on the left, a cool back light, a grey ambient) for the game
    // engine's meshes, the general engine's lights (the sun along the box's
    // main light, casting shadows; an omni light beside the crate; a spot on
    // the solid crate), the level's render settings, a solid crate with its
    // label over it, the water and the figure, all shown with sector 1.
    qCGameLevel oSets;
    qCZ4LightBlocGo* const pBox = _qWorldAddGo<qCZ4LightBlocGo>(oSets, "LightBox", "Sector1");
    pBox->SetWorldBox(qCBox3(qCVec3(-10.0f, -1.0f, -10.0f), qCVec3(10.0f, 6.0f, 10.0f)));
    qSLightConfig oAmbient, oMain, oBack;
    oAmbient.m_cColor = qCColor(0.25f, 0.25f, 0.28f, 1.0f);
    oAmbient.m_vDirection = qCVec3(0.0f, -1.0f, 0.0f);
    oMain.m_cColor = qCColor(0.95f, 0.85f, 0.7f, 1.0f);
    oMain.m_vDirection = qCVec3(1.0f, -2.0f, -1.5f);
    oBack.m_cColor = qCColor(0.2f, 0.3f, 0.45f, 1.0f);
    oBack.m_vDirection = qCVec3(-1.0f, -0.5f, 1.0f);
    pBox->SetLightConfig(oAmbient, 0);
    pBox->SetLightConfig(oMain, 1);
    pBox->SetLightConfig(oBack, 2);
    _qWorldLights(oSets, oMain);
    _qWorldAddGo<qCRenderSettingsGo>(oSets, "RenderSettings", "Sector1");
    // A crate shown through the general engine alone, turned a twelfth of a turn.
    qCPosRotSolidGO* const pSolid = _qWorldAddGo<qCPosRotSolidGO>(oSets, "SolidCrate", "Sector1");
    pSolid->SetInitialPos(qCVec3(c_afSolidCratePos[0], c_afSolidCratePos[1], c_afSolidCratePos[2]));
    qCQuaternion qTurn;
    qTurn.SetFromEuler(qCVec3(0.0f, 0.5235988f, 0.0f));
    pSolid->SetInitialRot(qTurn);
    pSolid->GrabMesh().m_rrGeometry.Set(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szSolidCrateModel));
    // Its label hangs over it, turned toward the camera.
    qC3dTextGo* const pLabel = _qWorldAddGo<qC3dTextGo>(oSets, "CrateLabel", "Sector1");
    pLabel->m_bFaceCamera = true;
    pLabel->SetInitialPos(qCVec3(c_afSolidCratePos[0], c_afSolidCratePos[1] + 2.0f, c_afSolidCratePos[2]));
    pLabel->m_oText.m_sText = "Crate";
    pLabel->m_oText.m_fSize = 0.5f;
    pLabel->m_oText.m_cColor = qCColor(1.0f, 0.9f, 0.3f, 1.0f);
    // Inside the crate, under its turn: a quad occluder a little smaller than
    // the crate's 1 m faces, so its shadow never hides what the crate leaves seen.
    qCQuadOccluderGo* const pOccluder = _qWorldAddGo<qCQuadOccluderGo>(oSets, "CrateOccluder", "Sector1");
    pOccluder->SetInitialPos(qCVec3(c_afSolidCratePos[0], c_afSolidCratePos[1] + 0.5f, c_afSolidCratePos[2]));
    pOccluder->SetInitialRot(qTurn);
    pOccluder->m_v2HalfSize = qCVec2(c_fCrateOccluderHalf, c_fCrateOccluderHalf);
    // Front left, a pool of water drifting along x; front right, a small
    // figure breathing in its idle, turned a little toward the centre.
    qCStaticMeshGO* const pWater = _qWorldAddGo<qCStaticMeshGO>(oSets, "Water", "Sector1");
    pWater->SetInitialPos(qCVec3(-4.0f, 0.01f, 5.0f));
    pWater->Ui_GetGeoCpt().m_rrGeometry.Set(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWaterModel));
    pWater->Ui_GetGeoCpt().m_vSlidingUvSpeed = qCVec2(0.25f, 0.0f);
    qCAnimatedMeshGo* const pFigure = _qWorldAddGo<qCAnimatedMeshGo>(oSets, "Figure", "Sector1");
    pFigure->SetInitialPos(qCVec3(2.5f, 0.0f, 5.0f));
    pFigure->SetInitialRot(qCQuaternion(0.0f, -0.2588190f, 0.0f, 0.9659258f));
    pFigure->Ui_GetGeoCpt().m_rrGeometry.Set(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szFigureModel));
    std::string const sIdle = std::string(c_szFigureModel).substr(0, std::strlen(c_szFigureModel) - std::strlen(".fbx")) + c_szIdleSuffix;
    pFigure->m_rrAnim.Set(qCTStr<char>(c_szWorldModels), qCTStr<char>(sIdle.c_str()));
    pFigure->m_bPlayOnStart = true;
    // Back left, the fountain, played on start by its instance; and the
    // ambience, looping from the start wherever the listener stands.
    qCVFxSettingsGo* const pFountain = _qWorldAddGo<qCVFxSettingsGo>(oSets, "Fountain", "Sector1");
    _qWorldFountain(pFountain->m_oVfxSettings);
    qCVFxGo* const pFountainAt = _qWorldAddGo<qCVFxGo>(oSets, "FountainInstance", "Sector1");
    pFountainAt->SetInitialPos(qCVec3(-1.5f, 0.0f, -3.0f));
    pFountainAt->m_pSettings.SetTargetName("level:Fountain"_qs);
    pFountainAt->m_bPlayOnStart = true;
    qCBasicSoundGo* const pAmbience = _qWorldAddGo<qCBasicSoundGo>(oSets, "Ambience", "Sector1");
    pAmbience->m_oSoundCpt.m_oSound.m_rrSound.Set("KAudio"_qs, qCTStr<char>(qContentWorld::c_szAmbienceSound));
    pAmbience->m_oSoundCpt.m_oSound.Set2d(true);
    pAmbience->m_oSoundCpt.m_oSound.SetCanLoop(true);
    pAmbience->m_oSoundCpt.m_oSound.m_fVolume = 0.3f;
    pAmbience->m_bPlayOnStart = true;
    pAmbience->m_bPlayOnStartLoops = true;
    // Beside the fountain, sparkles that play on start: sparks at once, a
    // seeded burst half a second later and a chime of KAudio.
    _qWorldSparkles(*_qWorldAddGo<qCFxGo>(oSets, "Sparkles", "Sector1"));
    // A metre right of them, a torch burning from the start.
    _qWorldTorch(*_qWorldAddGo<qCBasicParticleGo>(oSets, "Torch", "Sector1"));
    // Around the spawn point, a staging that hands the view to a camera
    // looking down on the heroes' start with a 1 s blend. It names no
    // activator: level 0's heroes live in the game engine, so it registers
    // and waits, leaving the game's camera to the bridge.
    qCCameraGameObject* const pSpawnCamera = _qWorldAddGo<qCCameraGameObject>(oSets, "SpawnCamera", "Sector1");
    pSpawnCamera->m_v3Pos = qCVec3(0.0f, 4.0f, 8.0f);
    pSpawnCamera->m_v3TargetPos = qCVec3(0.0f, 0.5f, 0.0f);
    qCCameraStagingGO* const pSpawnStaging = _qWorldAddGo<qCCameraStagingGO>(oSets, "SpawnStaging", "Sector1");
    pSpawnStaging->m_oBox.m_b3Box = qCBox3(qCVec3(-4.0f, -1.0f, -4.0f), qCVec3(4.0f, 4.0f, 4.0f));
    pSpawnStaging->m_oCameraPtr.SetTargetName("level:SpawnCamera"_qs);
    pSpawnStaging->m_fBlendTime = 1.0f;
    // An engine light low over the centre, its warm omni alone; the sample
    // flare's settings, shown by one spawner high at the back left; and a
    // light lens flare of the same look on the sector's omni light.
    qCLightGo* const pEngineLight = _qWorldAddGo<qCLightGo>(oSets, "EngineLight", "Sector1");
    pEngineLight->SetInitialPos(qCVec3(0.0f, 2.5f, 1.0f));
    pEngineLight->m_oOmniLight.SetFalloff(1.5f);
    pEngineLight->m_oOmniLight.SetRadius(3.0f);
    pEngineLight->m_oOmniLight.m_cColor = qCColor(1.0f, 0.8f, 0.55f, 1.0f);
    pEngineLight->m_oOmniLight.m_fDiffuseIntensity = 0.6f;
    auto const AddHalo = [](qCLensFlareSettingsGroup& a_ro) {
        qCHaloLensFlareSettings* const p =
            qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>();
        p->m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, qCTStr<char>(qContentWorld::c_szLensMaterial));
        p->m_rrTexture = qCTResourceRef<qCTexture>("samples"_qs, "Flare.png"_qs);
        p->m_fSize = 0.6f;
        p->m_oColor = qCColor(1.0f, 0.85f, 0.6f, 0.8f);
        a_ro.AddSetting(*p);
    };
    qCLensFlareSettingsGo* const pFlare = _qWorldAddGo<qCLensFlareSettingsGo>(oSets, "LensFlare", "Sector1");
    AddHalo(pFlare->m_oSettingsGroup);
    qCLensFlareSpawner* const pSpawner = _qWorldAddGo<qCLensFlareSpawner>(oSets, "LensFlareSpawner", "Sector1");
    pSpawner->SetInitialPos(qCVec3(-4.0f, 3.5f, -6.0f));
    pSpawner->m_oLensFlare.m_oSettingsPtr.SetTargetName("level:LensFlare"_qs);
    qCLightLensFlareGo* const pOmniFlare = _qWorldAddGo<qCLightLensFlareGo>(oSets, "SectorOmniFlare", "Sector1");
    pOmniFlare->m_oLightPtr.SetTargetName("level:SectorOmni"_qs);
    AddHalo(pOmniFlare->m_oLensFlare.m_oSettingsGroup);
    // A mark on the checker floor, baked into the cooked level. The floor it
    // is projected on is the engine's; this copy of it only lends it its
    // triangles while the level cooks, and stays hidden in the game.
    qCStaticMeshGO* const pMarkFloor = _qWorldAddGo<qCStaticMeshGO>(oSets, "MarkFloor", "Sector1");
    pMarkFloor->Ui_GetGeoCpt().m_rrGeometry.Set(qCTStr<char>(c_szWorldModels), "Decor/Level0/Level0_Floor.fbx"_qs);
    pMarkFloor->m_bReceivesDecals = true;
    pMarkFloor->SetVisibleOnStart(false);
    pMarkFloor->SetVisibleInEdition(false);
    _qWorldOmniRound(*_qWorldAddGo<qCCinematicGo>(oSets, "OmniRound", "Sector1"));
    qCDecalGo* const pMark = _qWorldAddGo<qCDecalGo>(oSets, "FloorMark", "Sector1");
    pMark->SetInitialPos(qCVec3(qContentWorld::c_afFloorMarkPos[0], qContentWorld::c_afFloorMarkPos[1],
                                qContentWorld::c_afFloorMarkPos[2]));
    pMark->m_fSize = 0.75f;
    pMark->m_rrTexture.Set(qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldMark));
    // The "_All" level is only read while the level loads; it places nothing.
    qCGameLevel oAll;
    return _qWorldSaveLevel(oSets, a_rContext, "Levels", "Level0/Level0Sets.level.ot") &&
           _qWorldSaveLevel(oAll, a_rContext, "Levels", "Level0/Level0_All.level.ot");
}

// ---- Settings levels ----------------------------------------------------------------------

namespace
{
// The credits lines of the authored credits table, in its order: each id
// names its style ("BigTitle" before "Title", which it contains).
bool _qWorldCredits(qSContentContext& a_rContext, qCGameCredits& a_roCredits)
{
    std::string const sPath = a_rContext.m_sSourceDir + "Texts/Credits~GAM.tsv";
    std::ifstream oFile(sPath, std::ios::binary);
    if (!oFile)
    {
        a_rContext.m_sError = "cannot read " + sPath;
        return false;
    }
    qCTResourceRef<qCLocalText> const oTable("Texts"_qs, "Credits~GAM.xls"_qs);
    a_roCredits.m_rrCreditsText = oTable;
    std::string sLine;
    bool bHeader = true;
    while (std::getline(oFile, sLine))
    {
        if (bHeader)
        {
            bHeader = false;
            continue;
        }
        std::string const sId = sLine.substr(0, sLine.find('\t'));
        char const* szKind = sId.find("BigTitle") != std::string::npos ? "BigTitle"
                             : sId.find("Title") != std::string::npos  ? "Title"
                             : sId.find("Name") != std::string::npos   ? "Name"
                                                                       : nullptr;
        if (!szKind)
            continue;
        qCGameCreditsLine* const pLine =
            qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
        pLine->m_sLineType = qCTStr<char>(szKind);
        pLine->SetTextId(oTable, qCTStr<char>(sId.c_str()));
        a_roCredits.m_vpLines.AddParam(pLine);
    }
    return true;
}

// An entity settings object of the level with one component of the kind.
template <class TCpnt>
qCEntitySettingsGo* _qWorldEntitySettings(qCGameLevel& a_roLevel, char const* a_szName)
{
    qCEntitySettingsGo* const p = _qWorldAddGo<qCEntitySettingsGo>(a_roLevel, a_szName, "EntitySettings");
    if (qIMetaClass const* const pClass = qCTRegisterClass<TCpnt>::MetaClass())
    {
        p->GrabEntitySettings().m_vpCpntSettings.AddParam(pClass->template CreateObjectPtrT<TCpnt>());
        p->GrabEntitySettings().SetCpntListDirty();
    }
    return p;
}

bool _qWorldSettings(qSContentContext& a_rContext)
{
    // The root settings: the credits, and the spawn point the end of the
    // game sends the profile back to, by its short name.
    qCGameLevel oRoot;
    qCZ4RootSettingGo* const pRoot = _qWorldAddGo<qCZ4RootSettingGo>(oRoot, "RootSettings", "Settings");
    pRoot->m_sSpawnPointName = qCTStr<char>(qContentWorld::c_szSpawnPointName + 13);
    if (!_qWorldCredits(a_rContext, pRoot->GrabGameCredits()))
        return false;

    // The play settings: the entity settings the game engine's hooks take,
    // and zone 0's settings with one descriptor of each kind.
    qCGameLevel oInGame;
    qCZ4BridgeSettingsGo* const pBridge = _qWorldAddGo<qCZ4BridgeSettingsGo>(oInGame, "BridgeSettings", "Settings");
    _qWorldEntitySettings<qCZ4EntityCpntHeroSettings>(oInGame, "Corlan");
    _qWorldEntitySettings<qCZ4EntityCpntHeroSettings>(oInGame, "Grummet");
    _qWorldEntitySettings<qCZ4EntityCpntHeroSettings>(oInGame, "Snibbet");
    _qWorldEntitySettings<qCZ4EntityCpntEnemySettings>(oInGame, "Enemy");
    _qWorldEntitySettings<qCZ4EntityCpntShopSettings>(oInGame, "Shop");
    pBridge->m_pCorlanHeroEntitySettingGo.SetTargetName("level:Corlan"_qs);
    pBridge->m_pGrummetHeroEntitySettingGo.SetTargetName("level:Grummet"_qs);
    pBridge->m_pSnibbetHeroEntitySettingGo.SetTargetName("level:Snibbet"_qs);
    pBridge->m_pEnemyEntitySettingsGo.SetTargetName("level:Enemy"_qs);
    pBridge->m_pShopEntitySettingGo.SetTargetName("level:Shop"_qs);
    for (unsigned int u = 0; u < qCZ4BridgeSettingsGo::c_uBonusCount; ++u)
    {
        std::string const sName = "Bonus" + std::to_string(u);
        _qWorldEntitySettings<qCZ4EntityCpntBonusSettings>(oInGame, sName.c_str());
        pBridge->m_apBonusEntitySettingGos[u].SetTargetName(qCTStr<char>(("level:" + sName).c_str()));
    }

    qCTResourceRef<qCLocalText> const oTexts("Texts"_qs, "World~GAM.xls"_qs);
    qCTResourceRef<qCTexture> const oPicture{qCTStr<char>(c_szWorldModels), qCTStr<char>(c_szWorldChecker)};
    qCZ4GameZoneSettingGo* const pZone = _qWorldAddGo<qCZ4GameZoneSettingGo>(oInGame, "Zone0Settings", "Settings");
    pZone->m_uZoneId = 0;
    pZone->m_lsTitle.Set(oTexts, "Zone_Capitale_Title"_qs);
    pZone->m_rPicture = oPicture;
    pZone->_AddChalenge();
    pZone->_AddPostCard();
    pZone->_AddDiamondHelmet();
    pZone->_AddDiamondHelmet();
    pZone->_AddFastTravel();
    qCZ4ChalengeDesc& rChallenge = *pZone->m_vpChalenges[0];
    rChallenge.m_lsTitle.Set(oTexts, "Challenge_Capitale_Title"_qs);
    rChallenge.m_lsDescription.Set(oTexts, "Challenge_Capitale_Desc"_qs);
    std::string const sModule = std::string(qContentWorld::c_szModuleName).substr(12);
    for (unsigned int g = 0; g < 3; ++g)
    {
        rChallenge.m_asModuleShortNames[g] = qCTStr<char>(sModule.c_str());
        rChallenge.m_aiCountToUnlock[g] = 1 + 2 * g;
        rChallenge.m_aiHelmetReward[g] = 1;
    }
    pZone->m_vpPostCards[0]->m_sModuleShortName = qCTStr<char>(sModule.c_str());
    pZone->m_vpPostCards[0]->m_oPreviewPic = oPicture;
    pZone->m_vpDiamondHelmets[0]->m_lsTitle.Set(oTexts, "Helmet_Capitale_Gate"_qs);
    pZone->m_vpDiamondHelmets[0]->m_sDiamondHelmetShortName = qCTStr<char>(qContentWorld::c_aszHelmetNames[0] + 10);
    pZone->m_vpDiamondHelmets[1]->m_lsTitle.Set(oTexts, "Helmet_Capitale_Crate"_qs);
    pZone->m_vpDiamondHelmets[1]->m_sDiamondHelmetShortName = qCTStr<char>(qContentWorld::c_aszHelmetNames[1] + 10);
    pZone->m_vpFastTravels[0]->m_lsTitle.Set(oTexts, "Travel_Capitale_Gate"_qs);
    pZone->m_vpFastTravels[0]->m_rLargePic = oPicture;
    pZone->m_vpFastTravels[0]->m_sSpawnPointShortName = qCTStr<char>(qContentWorld::c_szSpawnPointName + 13);

    // The five catalogues: every entry titled from the shop's table, priced,
    // with a small and a large picture.
    qCTResourceRef<qCLocalText> const oShop("Texts"_qs, "Shop~GAM.xls"_qs);
    auto const Fill = [&](auto& a_rItem, char const* a_szKind, unsigned int a_uIndex) {
        char szId[32];
        std::snprintf(szId, sizeof szId, "Shop_%s_%02u", a_szKind, a_uIndex);
        a_rItem.m_lsTitle.Set(oShop, qCTStr<char>(szId));
        a_rItem.m_lsDesc.Set(oShop, "Shop_Item_Desc"_qs);
        a_rItem.m_rSmallPic.m_rTexture = oPicture;
        a_rItem.m_rLargePic.m_rTexture = oPicture;
        a_rItem.m_uPrice = 10 * (a_uIndex + 1);
    };
    auto* const pObjects = _qWorldAddGo<qCZ4ObjectItemDescListGo>(oInGame, "ObjectItems", "Shop");
    for (unsigned int u = 0; u < qSZ4ObjectItems::Count; ++u)
        Fill(pObjects->GrabItemDesc(u), "Object", u);
    auto* const pTechnics = _qWorldAddGo<qCZ4TechnicItemDescListGo>(oInGame, "TechnicItems", "Shop");
    for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
    {
        Fill(pTechnics->GrabItemDesc(u), "Technic", u);
        pTechnics->GrabItemDesc(u).m_bCanBeBought = true;
    }
    auto* const pUpgrades = _qWorldAddGo<qCZ4UpgradeItemDescListGo>(oInGame, "UpgradeItems", "Shop");
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        Fill(pUpgrades->GrabItemDesc(u), "Upgrade", u);
    auto* const pFigurines = _qWorldAddGo<qCZ4FigurineItemDescListGo>(oInGame, "FigurineItems", "Shop");
    for (unsigned int u = 0; u < qSZ4FigurineItems::Count; ++u)
        Fill(pFigurines->GrabItemDesc(u), "Figurine", u);
    _qWorldAddGo<qCZ4FigurineDescListGo>(oInGame, "FigurineDescs", "Shop");

    return _qWorldSaveLevel(oRoot, a_rContext, "Settings", "RootSettings.level.ot") &&
           _qWorldSaveLevel(oInGame, a_rContext, "Settings", "InGameSettings.level.ot");
}

bool _qContentBuildWorld(qSContentContext& a_rContext)
{
    return qContentWorld::WriteGameEngineData(a_rContext) && qContentWorld::WriteModels(a_rContext) &&
           qContentWorld::WriteLevels(a_rContext) && _qWorldSettings(a_rContext);
}

qCContentBuilderRegistrar const s_oWorldBuilder("World", 200, &_qContentBuildWorld, {"KModels", "Levels", "Settings"});
}  // namespace
