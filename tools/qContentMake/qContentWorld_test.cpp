// The sample world of the generated tree: the game-engine files of level 0
// under the names the file layer asks for, the converted models the level's
// geometry names find, the engine levels of level 0; level 0 loaded through
// the bridge as the play state loads it; and what a person sees of it on
// llvmpipe (testdata/Level0.txt lists it).
#include <memory>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/CinematicGame/qCCineBlocObjectAnim.h"
#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/CinematicGame/qCShowHideCineBloc.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Game/qBasicParticleGo.h"
#include "Common/Game/qFxGo.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightGo.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Game/qQuadOccluderGo.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qAnimationTrack.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qVertexLayer.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Engine/qC3dTrailParticleRenderer.h"
#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Audio/qSound.h"
#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qVfxGo.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Render/qParticleSample.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "bridge/qCZ4PlayGsSync.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentLevelPicture_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTree_testutil.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
// What the tree must hold for level 0, transcribed from the game's own
// naming rules rather than taken from the builder: the game engine's files
// by the names its file layer builds for level 0 and languages 0 and 1.
char const* const c_aszWorldKFiles[] = {"K/GAME.KWN",   "K/LVL000/LVL00.KWN",    "K/LVL000/STR00_00.KWN",
                                        "K/00GLOC.KWN", "K/LVL000/00LLOC00.KWN", "K/01GLOC.KWN",
                                        "K/LVL000/01LLOC00.KWN"};

// The converted models the bridge asks for by name: the four hero models it
// requests at set-up, and those level 0's geometry names map to.
char const* const c_aszWorldModels[] = {
    "Personnages/Heros/Corlan/Her_Corlan01.fbx",   "Personnages/Heros/Corlan/DLC_Corlan01.fbx",
    "Personnages/Heros/Grummet/Her_Grummet01.fbx", "Personnages/Heros/Grummet/DLC_Grummet01.fbx",
    "Decor/Level0/Level0_Floor.fbx",               "Decor/Level0/Level0_Crate.fbx",
    "Decor/Level0/Level0_Pillar.fbx",              "Decor/Level0/Level0_Block.fbx",
    "Personnages/Ennemis/Soldat/Enn_Soldat01.fbx",
};
} // namespace

class qCContentWorldTreeTest : public qCContentTreeTest
{
};

TEST_F(qCContentWorldTreeTest, LevelZerosGameEngineFilesAreThereByTheirFileLayerNames)
{
    for (char const* sz : c_aszWorldKFiles)
    {
        std::error_code oError;
        EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(sz), oError)) << sz;
        EXPECT_GE(Read(sz).size(), 4u) << sz << " holds at least its object count";
    }
    // The game file names its stage, module and spawn point with the prefixes the front end drops.
    std::string const sGame = Read("K/GAME.KWN");
    for (char const* sz : {"STG_Niv_Capitale", "GM_Capitale_ACH_ENTER_DUNMARCH"})
        EXPECT_NE(sGame.find(sz), std::string::npos) << sz;
    EXPECT_EQ(std::string(qContentWorld::c_szStageName).substr(4), "Niv_Capitale");
    EXPECT_EQ(std::string(qContentWorld::c_szModuleName).substr(12), "ACH_ENTER_DUNMARCH");
}

TEST_F(qCContentWorldTreeTest, EveryModelTheBridgeAsksForLoadsFromItsCookedData)
{
    for (char const* sz : c_aszWorldModels)
    {
        qCTResourcePtr<qCGeometry> const p =
            qCGeometry::Request(qCResourceRef("KModels"_qs, qCTStr<char>(sz), nullptr), qCRscRequest(0u));
        ASSERT_NE(p.Get(), nullptr) << sz;
        EXPECT_EQ(p->GetResourceState(), qIResource::Loaded) << sz;
        EXPECT_FALSE(p->m_bDefaultLoaded) << sz << ": the default stands in for a missing model";
        ASSERT_GE(p->GetMeshCount(), 1u) << sz;
        EXPECT_GT(p->m_vpMeshes[0]->m_pMeshBuffer->GrabSingle()->GetNbTriangles(), 0u) << sz;
    }
}

namespace
{
// The hero models and the animations each carries beside it.
struct SWorldHeroCase
{
    char const* m_szModel;
    char const* m_szIdle;
    char const* m_szWalk;
};
SWorldHeroCase const c_aWorldHeroes[] = {
    {"Personnages/Heros/Corlan/Her_Corlan01.fbx", "Personnages/Heros/Corlan/Her_Corlan01_Idle.qanm",
     "Personnages/Heros/Corlan/Her_Corlan01_Walk.qanm"},
    {"Personnages/Heros/Corlan/DLC_Corlan01.fbx", "Personnages/Heros/Corlan/DLC_Corlan01_Idle.qanm",
     "Personnages/Heros/Corlan/DLC_Corlan01_Walk.qanm"},
    {"Personnages/Heros/Grummet/Her_Grummet01.fbx", "Personnages/Heros/Grummet/Her_Grummet01_Idle.qanm",
     "Personnages/Heros/Grummet/Her_Grummet01_Walk.qanm"},
    {"Personnages/Heros/Grummet/DLC_Grummet01.fbx", "Personnages/Heros/Grummet/DLC_Grummet01_Idle.qanm",
     "Personnages/Heros/Grummet/DLC_Grummet01_Walk.qanm"},
};

// The largest turn (radians) a track makes from its first key over the clip.
float _qWorldHeroLargestTurn(qCAnimationTrack const& a_roTrack, float a_fDuration)
{
    qCAnimKeyTr oStart, oNow;
    if (!a_roTrack.ComputeValueAtTime(0.0f, oStart, false))
        return 0.0f;
    float fLargest = 0.0f;
    for (int i = 1; i <= 8; ++i)
    {
        a_roTrack.ComputeValueAtTime(a_fDuration * float(i) / 8.0f, oNow, false);
        qCQuaternion const& a = oStart.m_qRotation;
        qCQuaternion const& b = oNow.m_qRotation;
        float const fDot = std::min(1.0f, std::fabs(a.m_fX * b.m_fX + a.m_fY * b.m_fY + a.m_fZ * b.m_fZ + a.m_fW * b.m_fW));
        fLargest = std::max(fLargest, 2.0f * std::acos(fDot));
    }
    return fLargest;
}
} // namespace

TEST_F(qCContentWorldTreeTest, EachHeroModelIsASkinnedFigureWithItsIdleAndWalk)
{
    float afHeights[std::size(c_aWorldHeroes)] = {};
    for (size_t uHero = 0; uHero < std::size(c_aWorldHeroes); ++uHero)
    {
        SWorldHeroCase const& r = c_aWorldHeroes[uHero];
        SCOPED_TRACE(r.m_szModel);
        qCTResourcePtr<qCGeometry> const p =
            qCGeometry::Request(qCResourceRef("KModels"_qs, qCTStr<char>(r.m_szModel), nullptr), qCRscRequest(0u));
        ASSERT_NE(p.Get(), nullptr);
        ASSERT_EQ(p->GetResourceState(), qIResource::Loaded);
        ASSERT_FALSE(p->m_bDefaultLoaded);
        // The model's own mesh, named for its file, not another hero's.
        ASSERT_EQ(p->GetMeshCount(), 1u);
        std::string const sStem = std::filesystem::path(r.m_szModel).stem().string();
        EXPECT_STREQ(p->m_vpMeshes[0]->m_sName.m_sz, sStem.c_str());
        ASSERT_NE(p->m_pSkeleton.Get(), nullptr) << "a hero is skinned";
        qCSkeleton const& roSkeleton = *p->m_pSkeleton;
        ASSERT_GE(roSkeleton.GetBoneCount(), 2u);

        // Every vertex hangs on a bone of the skeleton, and the figure's
        // vertices are not all on one bone (else nothing could move apart).
        qCMeshBuffer& roBuffer = *p->m_vpMeshes[0]->m_pMeshBuffer;
        qSTriangleMesh& roMesh = *roBuffer.GrabSingle();
        EXPECT_EQ(roMesh.m_vsBoneNames.GetLength(), roSkeleton.GetBoneCount());
        auto const* const pLayer =
            dynamic_cast<qCSkinningVertexLayer const*>(roMesh.FindVeryexLayer(qIVertexLayer::c_sNameSkinning));
        ASSERT_NE(pLayer, nullptr);
        ASSERT_EQ(pLayer->m_vtData.GetLength(), roMesh.GetNbVertices());
        std::set<unsigned int> oBonesUsed;
        for (unsigned int u = 0; u < roMesh.GetNbVertices(); ++u)
        {
            qSSkinningWeights const& rW = pLayer->m_vtData[u];
            float const fSum = rW.m_afWeights[0] + rW.m_afWeights[1] + rW.m_afWeights[2] + rW.m_afWeights[3];
            ASSERT_NEAR(fSum, 1.0f, 1e-5f) << "vertex " << u;
            ASSERT_LT(rW.m_auIndices[0], roSkeleton.GetBoneCount()) << "vertex " << u;
            oBonesUsed.insert(rW.m_auIndices[0]);
        }
        EXPECT_GE(oBonesUsed.size(), 4u);
        EXPECT_GT(roBuffer.m_fMaxDistanceBoneToVx, 0.0f);
        roBuffer.RecomputeBBox();
        afHeights[uHero] = roBuffer.GetBBox().m_v3Max.m_fY - roBuffer.GetBBox().m_v3Min.m_fY;

        // Both animations load, drive every bone of the skeleton, loop, and move it.
        for (char const* szAnimation : {r.m_szIdle, r.m_szWalk})
        {
            SCOPED_TRACE(szAnimation);
            qCTResourcePtr<qCAnimation> const pAnimation =
                qCAnimation::Request(qCResourceRef("KModels"_qs, qCTStr<char>(szAnimation), nullptr), qCRscRequest(0u));
            ASSERT_NE(pAnimation.Get(), nullptr);
            ASSERT_EQ(pAnimation->GetResourceState(), qIResource::Loaded);
            ASSERT_FALSE(pAnimation->m_bDefaultLoaded);
            ASSERT_GT(pAnimation->m_fDuration, 0.0f);
            float fLargest = 0.0f;
            for (qCBone const& rBone : roSkeleton.m_vBones)
            {
                qCAnimationTrack const* const pTrack = pAnimation->FindTrackByName(rBone.m_sName);
                ASSERT_NE(pTrack, nullptr) << rBone.m_sName.m_sz;
                qCAnimKeyTr oStart, oEnd;
                ASSERT_TRUE(pTrack->ComputeValueAtTime(0.0f, oStart, false));
                ASSERT_TRUE(pTrack->ComputeValueAtTime(pAnimation->m_fDuration, oEnd, false));
                EXPECT_NEAR(oStart.m_qRotation.m_fX, oEnd.m_qRotation.m_fX, 1e-5f) << "loops: " << rBone.m_sName.m_sz;
                EXPECT_NEAR(oStart.m_qRotation.m_fZ, oEnd.m_qRotation.m_fZ, 1e-5f) << "loops: " << rBone.m_sName.m_sz;
                fLargest = std::max(fLargest, _qWorldHeroLargestTurn(*pTrack, pAnimation->m_fDuration));
            }
            EXPECT_GT(fLargest, 0.05f) << "some bone turns by more than 3 degrees";
        }
    }
    // Each model is its own figure: no two heroes share a height.
    for (size_t i = 0; i < std::size(afHeights); ++i)
        for (size_t j = i + 1; j < std::size(afHeights); ++j)
            EXPECT_GT(std::fabs(afHeights[i] - afHeights[j]), 0.05f) << c_aWorldHeroes[i].m_szModel << " / " << c_aWorldHeroes[j].m_szModel;
}

namespace
{
// The Sets level's own meshes, their texture, the figure's idle and the level's sounds.
qCContentManifestAdd const s_oWorldSetsMeshes({
    {"KModels", "Decor/Level0/Level0_Water.fbx", &qContentClassOf<qCGeometry>, "level 0's water"},
    {"KModels", "Textures/Level0_Water.png", &qContentClassOf<qCTexture>, "level 0's water"},
    {"KModels", "Decor/Level0/Level0_Figure.fbx", &qContentClassOf<qCGeometry>, "level 0's figure"},
    {"KModels", "Decor/Level0/Level0_Figure_Idle.qanm", &qContentClassOf<qCAnimation>, "level 0's figure"},
    {"KAudio", qContentWorld::c_szFountainSound, &qContentClassOf<qCSound>, "level 0's fountain"},
    {"KAudio", qContentWorld::c_szAmbienceSound, &qContentClassOf<qCSound>, "level 0's ambience"},
});
} // namespace

namespace
{
// Where a rotation turns the z axis: the way a light of that rotation shines.
qCVec3 _qWorldAxisZ(qCQuaternion const& a_q)
{
    return a_q.TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
}

qCGameObject const* _qWorldFindNamed(qCGameLevel const& a_roLevel, char const* a_szName)
{
    for (qCGameObject const* p : a_roLevel.GetGameObjects())
        if (p->GetGoName().Equals(qCTStr<char>(a_szName)))
            return p;
    return nullptr;
}
} // namespace

TEST_F(qCContentWorldTreeTest, LevelZerosSetsPlaceTheSunAndTheRenderSettingsInSectorOne)
{
    struct SObject
    {
        char const* m_szName;
        char const* m_szClass;
        char const* m_szFolder;
    };
    SObject const aExpected[] = {{"LightBox", "qCZ4LightBlocGo", "Sector1"},
                                 {"Sun", "qCDirectionnalLightGo", "Sector1"},
                                 {"SectorOmni", "qCOmniLightGo", "Sector1"},
                                 {"CrateSpot", "qCSpotLightGo", "Sector1"},
                                 {"RenderSettings", "qCRenderSettingsGo", "Sector1"},
                                 {"SolidCrate", "qCPosRotSolidGO", "Sector1"},
                                 {"CrateLabel", "qC3dTextGo", "Sector1"},
                                 {"CrateOccluder", "qCQuadOccluderGo", "Sector1"},
                                 {"Water", "qCStaticMeshGO", "Sector1"},
                                 {"Figure", "qCAnimatedMeshGo", "Sector1"},
                                 {"Fountain", "qCVFxSettingsGo", "Sector1"},
                                 {"FountainInstance", "qCVFxGo", "Sector1"},
                                 {"Ambience", "qCBasicSoundGo", "Sector1"},
                                 {"Sparkles", "qCFxGo", "Sector1"},
                                 {"Torch", "qCBasicParticleGo", "Sector1"},
                                 {"SpawnCamera", "qCCameraGameObject", "Sector1"},
                                 {"SpawnStaging", "qCCameraStagingGO", "Sector1"},
                                 {"EngineLight", "qCLightGo", "Sector1"},
                                 {"LensFlare", "qCLensFlareSettingsGo", "Sector1"},
                                 {"LensFlareSpawner", "qCLensFlareSpawner", "Sector1"},
                                 {"SectorOmniFlare", "qCLightLensFlareGo", "Sector1"},
                                 {"MarkFloor", "qCStaticMeshGO", "Sector1"},
                                 {"OmniRound", "qCCinematicGo", "Sector1"},
                                 {"FloorMark", "qCDecalGo", "Sector1"}};
    qCGameLevel oLevel;
    std::string const sPath = Root() + "Levels/Level0/Level0Sets.level.ot";
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
    for (SObject const& r : aExpected)
    {
        qCGameObject const* pFound = nullptr;
        for (qCGameObject const* p : oLevel.GetGameObjects())
            if (p->GetGoName().Equals(qCTStr<char>(r.m_szName)))
                pFound = p;
        ASSERT_NE(pFound, nullptr) << r.m_szName;
        EXPECT_STREQ(pFound->GetMetaClass()->GetName().m_sz, r.m_szClass) << r.m_szName;
        EXPECT_STREQ(pFound->GetTvFolderName().m_sz, r.m_szFolder) << r.m_szName;
    }
    // The solid crate shows the crate model at its place.
    for (qCGameObject const* p : oLevel.GetGameObjects())
        if (p->GetGoName().Equals("SolidCrate"_qs) && p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCPosRotSolidGO>::MetaClass()))
        {
            qCPosRotSolidGO const& ro = *static_cast<qCPosRotSolidGO const*>(p);
            EXPECT_STREQ(ro.GetMesh().m_rrGeometry.m_sArchiveId.m_sz, "KModels");
            EXPECT_STREQ(ro.GetMesh().m_rrGeometry.m_sStreamId.m_sz, qContentWorld::c_szSolidCrateModel);
            EXPECT_EQ(ro.GetInitialPos(), qCVec3(qContentWorld::c_afSolidCratePos[0], qContentWorld::c_afSolidCratePos[1],
                                                 qContentWorld::c_afSolidCratePos[2]));
        }
    // Its label faces the camera over it.
    qC3dTextGo const* const pLabel = dynamic_cast<qC3dTextGo const*>(_qWorldFindNamed(oLevel, "CrateLabel"));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_TRUE(pLabel->m_bFaceCamera);
    EXPECT_STREQ(pLabel->m_oText.m_sText.m_sz, "Crate");
    EXPECT_EQ(pLabel->GetInitialPos().m_fX, qContentWorld::c_afSolidCratePos[0]);
    EXPECT_EQ(pLabel->GetInitialPos().m_fZ, qContentWorld::c_afSolidCratePos[2]);
    EXPECT_GT(pLabel->GetInitialPos().m_fY, qContentWorld::c_afSolidCratePos[1] + 1.0f);
    // The sun shines along the light box's main light, in its colour, and
    // casts shadows from the lowest shadow quality; the spot's axis passes
    // through the solid crate.
    auto const* const pBox = dynamic_cast<qCZ4LightBlocGo const*>(_qWorldFindNamed(oLevel, "LightBox"));
    auto const* const pSun = dynamic_cast<qCDirectionnalLightGo const*>(_qWorldFindNamed(oLevel, "Sun"));
    auto const* const pSpot = dynamic_cast<qCSpotLightGo const*>(_qWorldFindNamed(oLevel, "CrateSpot"));
    ASSERT_TRUE(pBox && pSun && pSpot);
    qCVec3 const vMain = pBox->GetLightConfig(1).m_vDirection / pBox->GetLightConfig(1).m_vDirection.GetNorm();
    qCVec3 const vSunAxis = _qWorldAxisZ(pSun->GetInitialRot());
    EXPECT_NEAR(vSunAxis.Dot(vMain), 1.0f, 1e-5f);
    EXPECT_EQ(pSun->m_oLightCpt.m_cColor, pBox->GetLightConfig(1).m_cColor);
    EXPECT_TRUE(pSun->m_oLightCpt.m_bCastsShadow);
    EXPECT_EQ(pSun->m_oLightCpt.m_uQualityLevelToEnableShadow, 1u);
    qCVec3 const vCrate(qContentWorld::c_afSolidCratePos[0], qContentWorld::c_afSolidCratePos[1] + 0.5f,
                        qContentWorld::c_afSolidCratePos[2]);
    qCVec3 const vToCrate = vCrate - pSpot->GetInitialPos();
    EXPECT_NEAR(_qWorldAxisZ(pSpot->GetInitialRot()).Dot(vToCrate / vToCrate.GetNorm()), 1.0f, 1e-5f);
    EXPECT_GT(pSpot->m_oLightCpt.GetDistance(), vToCrate.GetNorm()) << "the spot reaches the crate";
    // The staging holds the spawn point (the heroes' start) and names the camera.
    qCCameraStagingGO const* const pStaging = dynamic_cast<qCCameraStagingGO const*>(_qWorldFindNamed(oLevel, "SpawnStaging"));
    ASSERT_NE(pStaging, nullptr);
    EXPECT_TRUE(pStaging->m_oBox.ContainsPoint(qCVec3::Null));
    EXPECT_STREQ(pStaging->m_oCameraPtr.GetTargetName().m_sz, "level:SpawnCamera");
    EXPECT_EQ(pStaging->m_fBlendTime, 1.0f);
    // The occluder lies wholly inside the crate, whose model is the 1 m cube
    // standing on the crate's place, under the crate's turn.
    auto const* const pCrate = dynamic_cast<qCPosRotSolidGO const*>(_qWorldFindNamed(oLevel, "SolidCrate"));
    auto const* const pOccluder = dynamic_cast<qCQuadOccluderGo const*>(_qWorldFindNamed(oLevel, "CrateOccluder"));
    ASSERT_NE(pCrate, nullptr);
    ASSERT_NE(pOccluder, nullptr);
    EXPECT_EQ(pOccluder->m_v2HalfSize, qCVec2(qContentWorld::c_fCrateOccluderHalf, qContentWorld::c_fCrateOccluderHalf));
    qCMatrix4 mCrate;
    mCrate.SetOrientation(pCrate->GetInitialRot());
    mCrate.SetRow(3, pCrate->GetInitialPos());
    qCOBox3 const oCrate(mCrate, qCBox3(qCVec3(-0.5f, 0.0f, -0.5f), qCVec3(0.5f, 1.0f, 0.5f)));
    qCBox3 oQuad;
    pOccluder->ComputeLocalBounding(oQuad);
    qCVec3 av3Corners[8];
    qCOBox3(pOccluder->GetInitialMatrix(), oQuad).GetWorldCorners(av3Corners);
    for (qCVec3 const& v : av3Corners)
        EXPECT_TRUE(oCrate.ContainsPoint(v)) << "occluder corner " << v.m_fX << " " << v.m_fY << " " << v.m_fZ;
    // The omni's round: a looping 4 s cinematic played at start, its track
    // bloc on the omni relative to its placement (starting there), its
    // show/hide bloc hiding it from 3.5 s to the end of each lap.
    auto const* const pRound = dynamic_cast<qCCinematicGo const*>(_qWorldFindNamed(oLevel, "OmniRound"));
    ASSERT_NE(pRound, nullptr);
    qCGoCptCinematic const& rRound = pRound->m_oCineCpt;
    EXPECT_TRUE(rRound.m_bPlayAtStart && rRound.m_bLoop);
    EXPECT_EQ(rRound.m_oCinematic.m_fDuration, 4.0f);
    ASSERT_EQ(rRound.m_oCinematic.m_vpBlocs.GetLength(), 2u);
    auto const* const pTrack = dynamic_cast<qCObjectTrackAnimCineBloc const*>(rRound.m_oCinematic.m_vpBlocs[0]);
    auto const* const pHide = dynamic_cast<qCShowHideCineBloc const*>(rRound.m_oCinematic.m_vpBlocs[1]);
    ASSERT_TRUE(pTrack && pHide);
    EXPECT_STREQ(pTrack->m_pTarget.GetTargetName().m_sz, "level:SectorOmni");
    EXPECT_TRUE(pTrack->m_bRelativeToInitial);
    EXPECT_EQ(pTrack->GetDuration(), 4.0f);
    ASSERT_GT(pTrack->m_oTrack.GetKeyCount(), 4u);
    EXPECT_EQ(pTrack->m_oTrack.m_vKeys[0].m_v3Translation, qCVec3::Null);
    EXPECT_STREQ(pHide->m_pGo.GetTargetName().m_sz, "level:SectorOmni");
    EXPECT_FALSE(pHide->m_bShow);
    EXPECT_EQ(pHide->m_fStartTime, 3.5f);
    EXPECT_EQ(pHide->m_fDuration, 0.5f);
    qCGameLevel oAll;
    std::string const sAll = Root() + "Levels/Level0/Level0_All.level.ot";
    EXPECT_TRUE(oAll.LoadFromTextFile(qCTStr<char>(sAll.c_str()), nullptr, nullptr));
}

namespace
{
// The first object of the level of that class, or null.
template <class T>
T* _qWorldFind(qCGameLevel const& a_roLevel, char const* a_szName = nullptr)
{
    for (qCGameObject* p : a_roLevel.GetGameObjects())
        if (p->GetMetaClass()->IsKindOf(*qCTRegisterClass<T>::MetaClass()) &&
            (!a_szName || p->GetGoName().Equals(qCTStr<char>(a_szName))))
            return static_cast<T*>(p);
    return nullptr;
}
} // namespace

TEST_F(qCContentWorldTreeTest, TheRootSettingsHoldCreditsOfEachStyleAndTheGameFilesSpawnPoint)
{
    qCGameLevel oLevel;
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>((Root() + "Settings/RootSettings.level.ot").c_str()), nullptr, nullptr));
    qCZ4RootSettingGo* const pRoot = _qWorldFind<qCZ4RootSettingGo>(oLevel);
    ASSERT_NE(pRoot, nullptr);
    std::set<std::string> sStyles;
    for (qCGameCreditsLine const* p : pRoot->GrabGameCredits().m_vpLines)
        sStyles.insert(p->m_sLineType.m_sz);
    EXPECT_EQ(sStyles, (std::set<std::string>{"BigTitle", "Name", "Title"})) << "at least one line of each style";
    // The end of the game forces the profile's spawn point by short name: the
    // game file's spawn point without the 13 characters the rule drops.
    ASSERT_GT(pRoot->GetSpawnPointName().GetLength(), 0u);
    std::string const sFull = std::string("SPW_Capitale_") + pRoot->GetSpawnPointName().m_sz;
    EXPECT_NE(Read("K/GAME.KWN").find(sFull), std::string::npos) << sFull;
}

TEST_F(qCContentWorldTreeTest, ThePlaySettingsNameEveryEntitySettingAndZoneZerosDescriptors)
{
    qCGameLevel oLevel;
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>((Root() + "Settings/InGameSettings.level.ot").c_str()), nullptr, nullptr));
    qCZ4BridgeSettingsGo* const pBridge = _qWorldFind<qCZ4BridgeSettingsGo>(oLevel);
    ASSERT_NE(pBridge, nullptr);
    // Each reference names an entity settings object of the level ("level:<name>").
    std::vector<qCTString<char> const*> vNames = {
        &pBridge->m_pCorlanHeroEntitySettingGo.GetTargetName(), &pBridge->m_pGrummetHeroEntitySettingGo.GetTargetName(),
        &pBridge->m_pSnibbetHeroEntitySettingGo.GetTargetName(), &pBridge->m_pEnemyEntitySettingsGo.GetTargetName(),
        &pBridge->m_pShopEntitySettingGo.GetTargetName()};
    for (auto const& r : pBridge->m_apBonusEntitySettingGos)
        vNames.push_back(&r.GetTargetName());
    for (qCTString<char> const* p : vNames)
    {
        std::string const s(p->m_sz);
        ASSERT_EQ(s.rfind("level:", 0), 0u) << s;
        EXPECT_NE(_qWorldFind<qCEntitySettingsGo>(oLevel, s.c_str() + 6), nullptr) << s;
    }
    qCZ4GameZoneSettingGo* const pZone = _qWorldFind<qCZ4GameZoneSettingGo>(oLevel);
    ASSERT_NE(pZone, nullptr);
    EXPECT_EQ(pZone->m_uZoneId, 0u);
    ASSERT_EQ(pZone->m_vpChalenges.GetLength(), 1u);
    EXPECT_EQ(pZone->m_vpPostCards.GetLength(), 1u);
    ASSERT_EQ(pZone->m_vpDiamondHelmets.GetLength(), 2u);
    ASSERT_EQ(pZone->FastTravelLength(), 1u);
    // Matched by short name against the game file's module and spawn point.
    std::string const sGame = Read("K/GAME.KWN");
    for (qCTString<char> const& r : pZone->m_vpChalenges[0]->m_asModuleShortNames)
        EXPECT_NE(sGame.find(std::string("GM_Capitale_") + r.m_sz), std::string::npos) << r.m_sz;
    EXPECT_NE(sGame.find(std::string("SPW_Capitale_") + pZone->GetFastTravel(0)->m_sSpawnPointShortName.m_sz),
              std::string::npos);
    for (unsigned int u = 0; u < 2; ++u)
    {
        std::string const sHelmet = "DHelmet0" + std::to_string(u + 1) + "_" +
                                    pZone->m_vpDiamondHelmets[u]->m_sDiamondHelmetShortName.m_sz;
        EXPECT_NE(sGame.find(sHelmet), std::string::npos) << sHelmet;
    }
}

TEST_F(qCContentWorldTreeTest, EveryEntryOfTheFourShopCataloguesHasATitleAPriceAndPictures)
{
    qCGameLevel oLevel;
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>((Root() + "Settings/InGameSettings.level.ot").c_str()), nullptr, nullptr));
    // The catalogue sizes the shop, skill and progression menus index: objects,
    // techniques, upgrades, figurine items.
    struct SCatalogue
    {
        qIZ4ShopItemDescListGo const* m_pList;
        unsigned int m_uCount;
        char const* m_szName;
    } const aCatalogues[] = {
        {_qWorldFind<qCZ4ObjectItemDescListGo>(oLevel), 6, "objects"},
        {_qWorldFind<qCZ4TechnicItemDescListGo>(oLevel), 13, "techniques"},
        {_qWorldFind<qCZ4UpgradeItemDescListGo>(oLevel), 8, "upgrades"},
        {_qWorldFind<qCZ4FigurineItemDescListGo>(oLevel), 23, "figurine items"},
    };
    for (SCatalogue const& r : aCatalogues)
    {
        ASSERT_NE(r.m_pList, nullptr) << r.m_szName;
        for (unsigned int u = 0; u < r.m_uCount; ++u)
        {
            qIZ4ShopItemDesc const& rItem = r.m_pList->GetItemDesc(u);
            EXPECT_GT(rItem.GetTitle().GetId().GetLength(), 0u) << r.m_szName << " " << u;
            EXPECT_GT(rItem.GetPrice(), 0u) << r.m_szName << " " << u;
            EXPECT_FALSE(rItem.GetSmallTexture().m_rTexture.IsEmpty()) << r.m_szName << " " << u;
            EXPECT_FALSE(rItem.GetLargeTexture().m_rTexture.IsEmpty()) << r.m_szName << " " << u;
        }
    }
    EXPECT_NE(_qWorldFind<qCZ4FigurineDescListGo>(oLevel), nullptr) << "the figurine descriptions";
}

namespace
{
constexpr int c_iWorldFrames = 30;
} // namespace

class qCContentWorldLevelTest : public qCContentLevelPictureTest
{
};

TEST_F(qCContentWorldLevelTest, LevelZeroLoadsThroughTheBridgeAndShowsItsSectorOne)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    qCZ4Bridge::SetupGameScene(m_oScene);
    std::string const sLine = "-Path \"" + m_oFolder.Path() + "/K\\\" ";
    // The soldier's spawn offset is drawn from the game engine's random
    // numbers: seeded here, the picture does not depend on the tests before.
    std::srand(1);
    Zorb_Init(sLine.c_str());
    // The level's gems turn and bob with the game clock, which follows the
    // wall clock: held at its start, the picture does not depend on how fast
    // the frames ran.
    auto pHeld = std::make_unique<qContentClock::CTestGameTime>();
    pHeld->HoldGame(true);
    EXPECT_TRUE(pHeld->Installed());
    qSTime oTime;
    oTime.m_fDelta = 1.0f / 60.0f;
    qCZ4PlayGsSync oSync;
    for (int i = 0; i < c_iWorldFrames; ++i)
    {
        Zorb_LoopStep();
        qCZ4Bridge::ProcessAsync();
        oSync._SynchronizeSceneGraph();   // the play state's copy of the leaves' transforms
        m_oScene.GameUpdate(oTime);
    }
    // Level 0 with its stream 0, sector 1, and the renderer's six managers listed by the level.
    EXPECT_EQ(qCZ4Bridge::GetCurrentNumLevel(), 0u);
    EXPECT_EQ(qCZ4Bridge::GetCurrentSector(), 1u);
    EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 0u) << "sector 1's nodes hang in the mirrored graph";
    CKGraphic* const pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr;
    ASSERT_NE(pGraphic, nullptr);
    CRenderer const* const pRenderer = pGraphic->m_pRenderer;
    ASSERT_NE(pRenderer, nullptr);
    for (IRendableObject const* p : {static_cast<IRendableObject const*>(pRenderer->m_pLightManager),
                                     static_cast<IRendableObject const*>(pRenderer->m_pManager2d),
                                     static_cast<IRendableObject const*>(pRenderer->m_pCloneManager),
                                     static_cast<IRendableObject const*>(pRenderer->m_pBackgroundManager),
                                     static_cast<IRendableObject const*>(pRenderer->m_pSpawnManager),
                                     static_cast<IRendableObject const*>(pRenderer->m_pVideoManager)})
        EXPECT_TRUE(p && pRenderer->IsRendableListed(p));

    // The Sets level's meshes hang their nodes under the scene's root: the
    // water drifting along x, the figure skinned with its idle loaded (this
    // scene is never started, so nothing plays it here; the play on start
    // is the animated mesh's own test).
    std::vector<qCStaticMeshGO const*> vpMeshes;
    for (char const* sz : {"Water", "Figure"})
    {
        auto const* const p = dynamic_cast<qCStaticMeshGO const*>(m_oScene.FindGameObjectByName(qCTStr<char>(sz)));
        ASSERT_NE(p, nullptr) << sz;
        ASSERT_NE(p->GetGeoCpt().GetNode(), nullptr) << sz;
        EXPECT_EQ(p->GetGeoCpt().GetNode()->GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode()) << sz;
        EXPECT_TRUE(p->GetGeoCpt().GetNode()->IsVisible()) << sz;
        vpMeshes.push_back(p);
    }
    EXPECT_TRUE(vpMeshes[0]->GetGeoCpt().IsInSlidingUvStep());
    EXPECT_FALSE(vpMeshes[0]->GetGeoCpt().IsAnimated());
    auto const* const pFigure = static_cast<qCAnimatedMeshGo const*>(vpMeshes[1]);
    ASSERT_NE(pFigure->_GetAnimObject(), nullptr);
    ASSERT_NE(pFigure->m_rrAnim.GetResource(), nullptr);
    EXPECT_FALSE(pFigure->m_rrAnim.GetResource()->m_bDefaultLoaded) << "the idle is there";
    EXPECT_GT(pFigure->m_rrAnim.GetResource()->m_fDuration, 0.0f);
    EXPECT_TRUE(pFigure->m_bPlayOnStart);

    // The fountain: a looping 2 s description whose spray has gravity, a
    // colour ramp, billboards and a trail on the shipped particle material,
    // and whose splash is a KAudio sound; its instance names it and plays on
    // start (started here by hand: this scene never starts); the ambience
    // loops in 2D from the start.
    auto* const pFountain = dynamic_cast<qCVFxSettingsGo*>(m_oScene.FindGameObjectByName("Fountain"_qs));
    ASSERT_NE(pFountain, nullptr);
    qCScheduledVfxSettings const& rVfx = pFountain->m_oVfxSettings;
    EXPECT_TRUE(rVfx.m_bLoop);
    EXPECT_EQ(rVfx.m_oCine.m_fDuration, 2.0f);
    ASSERT_EQ(rVfx.m_oSetting.GetCount(), 2u);
    auto const* const pSpray = dynamic_cast<qCVisualEffectParticleSetting const*>(&rVfx.m_oSetting.Get(0));
    ASSERT_NE(pSpray, nullptr);
    qC3dParticleEffectSetting const& rFx = pSpray->m_oEffectSetting;
    ASSERT_EQ(rFx.m_oEffectorSettings.GetCount(), 2u);
    auto const* const pGravity = dynamic_cast<qC3dParticleEffectorForceFieldSettings const*>(&rFx.m_oEffectorSettings.Get(0));
    ASSERT_NE(pGravity, nullptr);
    EXPECT_LT(pGravity->GetForceDir().m_fY, 0.0f);
    EXPECT_NE(dynamic_cast<qC3dParticleEffectorColorRampSettings const*>(&rFx.m_oEffectorSettings.Get(1)), nullptr);
    ASSERT_EQ(rFx.m_oRenderSettings.GetCount(), 2u);
    auto const* const pBillboard = dynamic_cast<qI3dBillboardParticleRendererSettings const*>(&rFx.m_oRenderSettings.Get(0));
    auto const* const pTrail = dynamic_cast<qC3dTrailParticleRendererSettings const*>(&rFx.m_oRenderSettings.Get(1));
    ASSERT_NE(pBillboard, nullptr);
    ASSERT_NE(pTrail, nullptr);
    for (qCMaterial const* p : {pBillboard->m_pMaterial.Get(), pTrail->m_pMaterial.Get()})
    {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->m_bDefaultLoaded) << "the shipped particle material";
        EXPECT_STREQ(p->m_oShaderRef.m_sStreamId.m_sz, "Particle.px.ot");
    }
    auto const* const pSplash = dynamic_cast<qCVisualEffectSoundSetting const*>(&rVfx.m_oSetting.Get(1));
    ASSERT_NE(pSplash, nullptr);
    EXPECT_STREQ(pSplash->m_oSoundDesc.m_rrSound.m_sArchiveId.m_sz, "KAudio");
    EXPECT_STREQ(pSplash->m_oSoundDesc.m_rrSound.m_sStreamId.m_sz, qContentWorld::c_szFountainSound);
    ASSERT_TRUE(pSplash->m_oSoundDesc.IsLoaded());
    EXPECT_FALSE(pSplash->m_oSoundDesc.m_ptrSound->m_bDefaultLoaded);
    auto* const pFountainAt = dynamic_cast<qCVFxGo*>(m_oScene.FindGameObjectByName("FountainInstance"_qs));
    ASSERT_NE(pFountainAt, nullptr);
    EXPECT_EQ(pFountainAt->m_pSettings.Get(), pFountain);
    EXPECT_TRUE(pFountainAt->m_bPlayOnStart);
    pFountainAt->GameStart();
    EXPECT_TRUE(pFountainAt->m_oVfx.IsStarted());
    EXPECT_EQ(pFountainAt->m_oVfx.m_oEffects.GetCount(), 2u);
    pFountainAt->GameStop();
    EXPECT_FALSE(pFountainAt->m_oVfx.IsStarted());
    // The sparkles: sparks at once, a burst after 0.5 s and a KAudio chime,
    // played on start (started here by hand). The chime starts at once, at
    // the scene's time; the burst waits in the object's step; the stop ends it.
    auto* const pSparkles = dynamic_cast<qCFxGo*>(m_oScene.FindGameObjectByName("Sparkles"_qs));
    ASSERT_NE(pSparkles, nullptr);
    ASSERT_EQ(pSparkles->m_vpParticles.GetLength(), 1u);
    ASSERT_EQ(pSparkles->m_vpParticleEffects.GetLength(), 1u);
    ASSERT_EQ(pSparkles->m_vpSounds.GetLength(), 1u);
    EXPECT_TRUE(pSparkles->m_bPlayOnStart);
    EXPECT_EQ(pSparkles->m_vpParticleEffects[0]->m_fDelay, 0.5f);
    qCSoundDesc const& rChime = pSparkles->m_vpSounds[0]->m_oSound;
    EXPECT_STREQ(rChime.m_rrSound.m_sStreamId.m_sz, qContentWorld::c_szFountainSound);
    ASSERT_TRUE(rChime.IsLoaded());
    EXPECT_FALSE(rChime.m_ptrSound->m_bDefaultLoaded);
    float const fStart = m_oScene.GetTime().m_fTime;
    EXPECT_GT(fStart, 0.0f);
    pSparkles->GameStart();
    EXPECT_TRUE(pSparkles->IsPlaying());
    EXPECT_EQ(rChime.m_fLastPlayTime, fStart) << "the chime started with the play";
    EXPECT_TRUE(pSparkles->m_vpParticles[0]->IsEmitting());
    EXPECT_TRUE(pSparkles->IsInStep());
    EXPECT_EQ(pSparkles->GetTaskPool().m_uLength, 1u);
    pSparkles->GameStop();
    EXPECT_FALSE(pSparkles->IsInStep());
    EXPECT_FALSE(pSparkles->m_vpParticles[0]->IsEmitting());
    // The torch: a basic particle emitter burning from its registration, its
    // billboards drawn with the component's own material, the shipped white
    // texture added to what is behind. It runs for 1 s after the picture.
    auto* const pTorch = dynamic_cast<qCBasicParticleGo*>(m_oScene.FindGameObjectByName("Torch"_qs));
    ASSERT_NE(pTorch, nullptr);
    qCGoCptParticle& rFlames = pTorch->m_oParticle;
    ASSERT_NE(rFlames.GetEmitter(), nullptr);
    EXPECT_TRUE(rFlames.IsEmitting());
    ASSERT_EQ(rFlames.m_oParticleSetting.m_oRenderSettings.GetCount(), 1u);
    auto const* const pFlameBillboards =
        dynamic_cast<qI3dBillboardParticleRendererSettings const*>(&rFlames.m_oParticleSetting.m_oRenderSettings.Get(0));
    ASSERT_NE(pFlameBillboards, nullptr);
    EXPECT_EQ(pFlameBillboards->m_pMaterial.Get(), nullptr) << "the component's material draws them";
    qCMaterial const* const pFlameMaterial = rFlames.GetEmitter()->m_pMaterial.Get();
    ASSERT_NE(pFlameMaterial, nullptr);
    EXPECT_EQ(pFlameMaterial->m_uAlphaMode, unsigned(qCMaterial::AlphaMode::Additive));
    EXPECT_STREQ(rFlames.m_rrTexture.m_sArchiveId.m_sz, "samples");
    EXPECT_STREQ(rFlames.m_rrTexture.m_sStreamId.m_sz, c_szParticleSampleTexture);
    ASSERT_NE(rFlames.m_rrTexture.m_ptrResource.Get(), nullptr);
    EXPECT_FALSE(rFlames.m_rrTexture.m_ptrResource->m_bDefaultLoaded) << "the shipped white texture";
    auto const* const pAmbience = dynamic_cast<qCBasicSoundGo const*>(m_oScene.FindGameObjectByName("Ambience"_qs));
    ASSERT_NE(pAmbience, nullptr);
    EXPECT_TRUE(pAmbience->m_bPlayOnStart);
    EXPECT_TRUE(pAmbience->m_bPlayOnStartLoops);
    qCSoundDesc const& rAmbience = pAmbience->m_oSoundCpt.m_oSound;
    EXPECT_STREQ(rAmbience.m_rrSound.m_sStreamId.m_sz, qContentWorld::c_szAmbienceSound);
    EXPECT_TRUE(rAmbience.Get2d());
    EXPECT_TRUE(rAmbience.GetCanLoop());
    ASSERT_TRUE(rAmbience.IsLoaded());
    EXPECT_FALSE(rAmbience.m_ptrSound->m_bDefaultLoaded);

    // The level's own lights, shown with sector 1, light the scene as the
    // view layer harvests lights: each has its render light in the graph.
    for (char const* szLight : {"Sun", "SectorOmni", "CrateSpot"})
    {
        auto const* const pLight = dynamic_cast<qCBaseLightGo const*>(m_oScene.FindGameObjectByName(qCTStr<char>(szLight)));
        ASSERT_NE(pLight, nullptr) << szLight << ": Level0Sets was loaded with the level";
        EXPECT_TRUE(pLight->IsVisible()) << szLight << ": sector 1's objects are shown";
        qC3dLightBase const* const pRender = pLight->GetLightCpt().GetLight();
        ASSERT_NE(pRender, nullptr) << szLight;
        EXPECT_EQ(pRender->GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode()) << szLight;
        EXPECT_TRUE(pLight->GetLightCpt().GetVisible()) << szLight;
    }
    // The light-side objects are registered: the engine light shows its omni
    // light alone, the spawner takes the sample flare's settings, whose halo
    // draws with the shipped lens material; the light lens flare follows the
    // sector's omni light in the flares' shared layer.
    unsigned int uRegistered = 0;
    for (char const* sz : {"EngineLight", "LensFlare", "LensFlareSpawner", "SectorOmniFlare"})
    {
        qCGameObject const* const p = m_oScene.FindGameObjectByName(qCTStr<char>(sz));
        ASSERT_NE(p, nullptr) << sz;
        uRegistered += p->IsGameRegistered() ? 1 : 0;
    }
    EXPECT_EQ(uRegistered, 4u);
    auto const* const pOmniFlare = dynamic_cast<qCLightLensFlareGo const*>(m_oScene.FindGameObjectByName("SectorOmniFlare"_qs));
    ASSERT_NE(pOmniFlare, nullptr);
    EXPECT_EQ(pOmniFlare->m_oLightPtr.Get(), m_oScene.FindGameObjectByName("SectorOmni"_qs));
    EXPECT_NE(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    EXPECT_EQ(pOmniFlare->m_oLensFlare.GetLayer(), qCLightLensFlareGo::GetSharedLayer());
    EXPECT_EQ(pOmniFlare->m_oLensFlare.m_oPool.m_vpRuntimes.GetLength(), 1u);
    auto const* const pEngineLight = dynamic_cast<qCLightGo const*>(m_oScene.FindGameObjectByName("EngineLight"_qs));
    ASSERT_NE(pEngineLight, nullptr);
    EXPECT_TRUE(pEngineLight->m_oOmniLight.GetVisible());
    EXPECT_FALSE(pEngineLight->m_oSpotLight.GetVisible());
    EXPECT_FALSE(pEngineLight->m_oDirectionalLight.GetVisible());
    auto* const pFlare = dynamic_cast<qCLensFlareSettingsGo*>(m_oScene.FindGameObjectByName("LensFlare"_qs));
    auto const* const pSpawner = dynamic_cast<qCLensFlareSpawner const*>(m_oScene.FindGameObjectByName("LensFlareSpawner"_qs));
    ASSERT_NE(pFlare, nullptr);
    ASSERT_NE(pSpawner, nullptr);
    EXPECT_EQ(pSpawner->m_oLensFlare.m_oSettingsPtr.Get(), pFlare);
    EXPECT_EQ(pSpawner->m_oLensFlare.m_oHelper.GetSettings(), &pFlare->m_oSettingsGroup);
    ASSERT_EQ(pFlare->m_oSettingsGroup.m_vpSettings.GetLength(), 1u);
    auto const* const pHalo = dynamic_cast<qCHaloLensFlareSettings const*>(pFlare->m_oSettingsGroup.m_vpSettings[0]);
    ASSERT_NE(pHalo, nullptr);
    ASSERT_NE(pHalo->m_pMaterial.Get(), nullptr);
    EXPECT_FALSE(pHalo->m_pMaterial->m_bDefaultLoaded) << "the shipped lens material";
    EXPECT_STREQ(pHalo->m_pMaterial->m_oShaderRef.m_sStreamId.m_sz, "Lens.px.ot");

    m_oScene.GrabSceneGraph().StepRun(qSTime());

    m_oCamera.SetPos(qCVec3(0.0f, 6.0f, 12.0f));
    m_oCamera.SetLookAt(qCVec3(0.0f, 0.5f, 0.0f), true);
    m_oCamera.SetHeightFovInDegree(50.0f);
    m_oCamera.SetNear(0.1f);
    m_oCamera.SetFar(100.0f);
    qSTestImage const oImage = Draw();
    // The torch burns: started by hand (this scene never starts), 1 s of
    // frames leaves about 14 flames alive (20 a second, lives of 0.7 s).
    pTorch->GameStart();
    qSTime oStep;
    oStep.m_fDelta = 0.1f;
    for (int i = 0; i < 10; ++i)
    {
        m_oScene.GameUpdate(oStep);
        m_oScene.GrabSceneGraph().StepRun(oStep);
    }
    unsigned int const uFlames = rFlames.GetEmitter()->GetLivingParticleCount();
    EXPECT_GE(uFlames, 12u);
    EXPECT_LE(uFlames, 15u);
    if (uFlames)
    {
        qCColor const& cFlame = rFlames.GetEmitter()->GrabParticle(0).m_cColor;
        EXPECT_GT(cFlame.m_fR, 2.0f * cFlame.m_fB) << "warm: the ramp paints the flames";
    }
    pTorch->GameStop();

    pHeld.reset();
    Zorb_Shutdown();
    qCZ4Bridge::UnSetupGameScene();
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    EXPECT_TRUE(qMatchesReferencePng(oImage, std::string(Q_TEST_SOURCE_DIR) + "/testdata/Level0.png", "Level0"));
}
