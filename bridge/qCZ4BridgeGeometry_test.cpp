// Converted models: the naming rule over a "KModels" archive whose entries
// the test lists in order, the maps and the hero models; the leaf data made
// for the game engine's scene leaves and the graph links kept for them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qHash.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "K/KModules/KGL/SceneGraph/CSpawnNode.h"
#include "K/KModules/KGL/SceneGraph/CZoneNode.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Bridge_testutil.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qZ4ModelName_fuzz.h"

TEST_F(qCZ4BridgeModelsTest, TheNamingRuleTriesTheDataPathThenTheFolderAndFileThenTheFileAlone)
{
    // Each row goes through the whole search, so the expected text also tells which step answered:
    // lower case for the exact data path, the entry's own case for the file-name searches.
    struct
    {
        char const* m_szName;
        char const* m_szFound;   // the reference's stream id; null: not found
    } const aCases[] = {
        // The data path, lower-cased with ".fbx", found exactly: the reference
        // keeps the searched text (a search by file name would give the
        // entry's own case, "Old/Decor/Rock_01.fbx" coming first).
        {"X:\\Work\\datazorb\\Decor\\Rock_01.KIF", "decor/rock_01.fbx"},
        {"x:/work/datazorb/decor/rock_01.kif", "decor/rock_01.fbx"},
        // No exact entry: "props/crate.fbx" by file name before "crate.fbx".
        {"X:\\Work\\datazorb\\Old\\Props\\Crate.KIF", "Set/Props/Crate.fbx"},
        // Neither the path nor the folder: the file name alone.
        {"X:\\Work\\datazorb\\Misc\\Barrel.KIF", "Elsewhere/Barrel.fbx"},
        // No "datazorb": straight to the file-name searches; the first dot ends the name.
        {"D:\\Export\\Decor\\Tree.lod0.KIF", "Decor/Tree.fbx"},
        {"Bush", "Decor/Bush.fbx"},
        // Accented e of the authoring tools' Latin-1 names.
        {"Decor\\Tr\xE9\xE8.KIF", "Decor/Tree.fbx"},
        // "datazorb" too near the end leaves nothing to find exactly; the file-name searches still run.
        {"crate.datazorb", "Set/Props/Crate.fbx"},   // the first entry holding "crate.fbx"
        {"x/datazorb/", nullptr},
        {"datazorb", nullptr},
        {"a_name_longer_than_fifteen/datazorb", nullptr},
        {"Decor\\Missing.KIF", nullptr},
        {"", nullptr},
    };
    for (auto const& r : aCases)
    {
        // Starts filled, so a failed search passes only if it really clears the reference and does
        // not just return false.
        qCResourceRef oRef("Stale"_qs, "stale.fbx"_qs, nullptr);
        bool const bFound = qCZ4Bridge::FindGeomEntryFromName(qCTStr<char>(r.m_szName), 0, oRef);
        EXPECT_EQ(bFound, r.m_szFound != nullptr) << r.m_szName;
        if (r.m_szFound)
        {
            // The archive id is compared as well, because the reference is later used to request
            // the model from that archive.
            EXPECT_STREQ(oRef.m_sArchiveId.m_sz, "KModels") << r.m_szName;
            EXPECT_STREQ(oRef.m_sStreamId.m_sz, r.m_szFound) << r.m_szName;
        }
        else
            EXPECT_TRUE(oRef.IsEmpty()) << r.m_szName;
    }
}

// Each name in a block of its own length: a read past the text is caught.
TEST_F(qCZ4BridgeModelsTest, AnyBytesAsANameGiveAnAgreeingAnswer)
{
    std::vector<char const*> const vEntries = qZ4ModelNameEntries();
    qCArchive& roArchive = *qCZ4Bridge::GetArchiveKModels();
    for (auto it = vEntries.rbegin(); it != vEntries.rend(); ++it)
        roArchive.AddEntry(qCTStr<char>(m_oTree / *it), qCTStr<char>(*it));
    unsigned int uFound = 0;
    for (std::string const& s : qZ4ModelNameSeeds())
    {
        // The block has exactly the name's length and no terminating zero, so code that relied on
        // one would read past its end. An empty name still gets one byte, to have a valid address.
        std::unique_ptr<char[]> const pBytes(new char[s.empty() ? 1 : s.size()]);
        std::memcpy(pBytes.get(), s.data(), s.size());
        // For an empty name the pointer is moved to one past the block's single byte, so even a
        // read of one character falls outside it.
        qCTStr<char> const sName(pBytes.get() + (s.empty() ? 1 : 0), static_cast<unsigned int>(s.size()));
        // The check comes from the fuzz header, so these seeds go through the same conditions as
        // fuzzed names.
        EXPECT_TRUE(qZ4CheckModelName(sName)) << s;
        qCResourceRef oRef;
        // Counted apart from the check, since a rule that never found anything could also give
        // agreeing answers.
        uFound += qCZ4Bridge::FindGeomEntryFromName(sName, 0, oRef) ? 1u : 0u;
    }
    // The names made to find an entry do.
    EXPECT_GE(uFound, vEntries.size());
}

TEST(qCZ4BridgeFixString, SlashesAndPlainEs)
{
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
    // and the c of "cor" is one. The t after \xE8 is not, so that part needs no split.
    struct
    {
        char const* m_szIn;
        char const* m_szOut;
    } const aCases[] = {
        {"a\\b\\c.kif", "a/b/c.kif"},
        {"d\xE9" "cor\\arbre_\xE8t\xE9", "decor/arbre_ete"},
        {"\xE0\xEA/x", "\xE0\xEA/x"},   // other accents stay
        {"", ""},
    };
    for (auto const& r : aCases)
    {
        // Works on an owned copy, because FixString changes the text in place.
        qCTString<char> s(r.m_szIn);
        qCZ4Bridge::FixString(s);
        EXPECT_STREQ(s.m_sz, r.m_szOut);
    }
}

namespace
{
// Debug immediate drawing on: the getters look nothing up.
class qCImRenderEngine : public qCTestEngine
{
public:
    using qCTestEngine::qCTestEngine;
    // The getters ask the current engine for this before they search on demand.
    bool GetDebugImRenderActive() const override { return m_bImRender; }
    // Can be switched within a test, to compare both modes on the same objects.
    bool m_bImRender = true;
};
}  // namespace

// Follows the id through LoadGeomFromName: the first object to load fills the id's entry, and
// later ones with the same id get that model whatever their name. Id 0 is the special case, which
// geometries refuse and clones store.
TEST_F(qCZ4BridgeModelsTest, OneModelPerNameAndTheNullIdFormsOfGeometriesAndClones)
{
    CGeometry oFirst, oSecond, oUnnamed;
    _Name(oFirst, "X:\\Work\\datazorb\\Decor\\Rock_01.KIF");
    qCZ4Bridge::_GeometryLoadedNow(oFirst);
    qCTResourcePtr<qCGeometry> const pModel = qCZ4Bridge::GetOGeomFromGeom(oFirst);
    EXPECT_EQ(_Stream(pModel), "decor/rock_01.fbx");

    // Same id, nothing to search with: the id's model is shared, no new look-up.
    oSecond.m_ui32NameId = oFirst.m_ui32NameId;
    // This geometry has no name and no reference, so a model can come from the id's entry alone.
    qCZ4Bridge::_GeometryLoadedNow(oSecond);
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromGeom(oSecond).Get(), pModel.Get());

    // Id 0: the geometry forms do nothing, whatever the name finds.
    _Name(oUnnamed, "Decor/Tree.fbx");
    // Set after naming, so the geometry has a name that would be found and an id that forbids the
    // search.
    oUnnamed.m_ui32NameId = 0;
    qCZ4Bridge::_GeometryLoadedNow(oUnnamed);
    // Used as a probe: with an empty name and no reference, the call can answer only from the
    // entry of id 0. Null shows that the geometry load stored nothing there.
    EXPECT_EQ(qCZ4Bridge::LoadGeomFromName(""_qs, 0, nullptr).Get(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromGeom(oUnnamed).Get(), nullptr);

    // The clone forms take id 0 (stored under it); the getters answer null for it.
    CClone oClone;
    CAnimatedClone oAnimated;
    _Name(oClone, "Decor/Tree.fbx", 0);
    _Name(oAnimated, "Decor/Bush.fbx", 0);
    qCZ4Bridge::_CloneLoadedNow(oClone);
    // The same probe now finds the clone's model, so the clone load did store it under id 0.
    EXPECT_EQ(_Stream(qCZ4Bridge::LoadGeomFromName(""_qs, 0, nullptr)), "Decor/Tree.fbx");
    // Id 0 already has the tree model, so the name "Decor/Bush.fbx" is not searched. The getter
    // below answers null from the id alone.
    qCZ4Bridge::_AnimatedCloneLoadedNow(oAnimated);
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromClone(oClone).Get(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromAnimatedClone(oAnimated).Get(), nullptr);
    qCZ4Bridge::_GeometryUnloadedNow(oUnnamed, 0);   // nothing: the id-0 model stays
    EXPECT_EQ(_Stream(qCZ4Bridge::LoadGeomFromName(""_qs, 0, nullptr)), "Decor/Tree.fbx");

    // Named clones: found, then forgotten by their unload form.
    _Name(oClone, "Clone", _Id("Clone"));
    // The clone already has an entry from its load with id 0. This load replaces it, and the
    // getter then gives the new model.
    qCZ4Bridge::_CloneLoadedNow(oClone);
    EXPECT_EQ(_Stream(qCZ4Bridge::GetOGeomFromClone(oClone)), "Decor/Clone.fbx");
    qCZ4Bridge::_CloneUnloadedNow(oClone);
    qSEngineCallLog oLog;
    // Debug drawing is turned on so that the getter cannot search again: null then proves that the
    // unload removed the entry. Without it the clone would be found by name once more.
    qCImRenderEngine oEngine(oLog);
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromClone(oClone).Get(), nullptr);
}

TEST_F(qCZ4BridgeModelsTest, AnUnloadDropsTheIdWhileMappedObjectsKeepTheirModel)
{
    CGeometry oKept, oLater;
    // On the heap, so that it can be freed before its unload is reported.
    CGeometry* const pGone = new CGeometry;
    _Name(*pGone, "Decor/Tree.KIF");
    // The two others share the id but have no name, so a model can reach them through the id's
    // entry alone.
    oKept.m_ui32NameId = oLater.m_ui32NameId = pGone->m_ui32NameId;
    qCZ4Bridge::_GeometryLoadedNow(*pGone);
    // Loaded while the id's entry exists, this geometry gets a map entry of its own. oLater is
    // deliberately not loaded.
    qCZ4Bridge::_GeometryLoadedNow(oKept);
    qCTResourcePtr<qCGeometry> const pModel = qCZ4Bridge::GetOGeomFromGeom(oKept);
    ASSERT_EQ(_Stream(pModel), "Decor/Tree.fbx");

    // As a queued unload arrives: the geometry is freed already, only its
    // address and the id the report carried are left.
    unsigned int const uId = pGone->m_ui32NameId;
    delete pGone;
    qCZ4Bridge::_GeometryUnloadedNow(*pGone, uId);
    // The kept geometry answers from its own entry, which the unload of another one with the same
    // id does not touch.
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromGeom(oKept).Get(), pModel.Get());
    EXPECT_EQ(qCZ4Bridge::GetOGeomFromGeom(oLater).Get(), nullptr);   // the id asks again, and finds nothing by name
}

TEST_F(qCZ4BridgeModelsTest, AGetterLooksUpOnDemandUnlessDebugDrawingIsOn)
{
    CGeometry oGeometry;
    CClone oClone;
    _Name(oGeometry, "Decor/Bush.KIF");
    _Name(oClone, "Clone", _Id("Clone"));
    {
        // The engine lives in this block only, so the list test below runs without it.
        qSEngineCallLog oLog;
        qCImRenderEngine oEngine(oLog);
        // Both names would be found, so null here comes from the debug mode and not from a failed
        // search.
        EXPECT_EQ(qCZ4Bridge::GetOGeomFromGeom(oGeometry).Get(), nullptr);
        EXPECT_EQ(qCZ4Bridge::GetOGeomFromClone(oClone).Get(), nullptr);
        // The same objects are found once the mode is off, which shows that the calls above left
        // no null entry behind.
        oEngine.m_bImRender = false;
        EXPECT_EQ(_Stream(qCZ4Bridge::GetOGeomFromGeom(oGeometry)), "Decor/Bush.fbx");
        EXPECT_EQ(_Stream(qCZ4Bridge::GetOGeomFromClone(oClone)), "Decor/Clone.fbx");
    }
    CGeometry oNone;
    _Name(oNone, "Nothing.KIF");
    qCTVector<CGeometry*> vpList;
    // The list has an item of each kind to pass over, a geometry without a model and a null
    // pointer, before the one that answers.
    vpList.AddParam(&oNone);
    vpList.AddParam(nullptr);
    vpList.AddParam(&oGeometry);
    // Starts on a geometry that must not be the answer, so the check below sees the pointer being
    // written.
    CGeometry* pFirst = &oNone;
    EXPECT_EQ(_Stream(qCZ4Bridge::GetFirstOGeomFromGeomList(vpList, &pFirst)), "Decor/Bush.fbx");
    EXPECT_EQ(pFirst, &oGeometry);
    // Cut to the two items that give no model. The pointer still holds oGeometry from the call
    // before, so null shows that it is reset.
    vpList.SetLength(2, false);
    EXPECT_EQ(qCZ4Bridge::GetFirstOGeomFromGeomList(vpList, &pFirst).Get(), nullptr);
    EXPECT_EQ(pFirst, nullptr);
}

TEST_F(qCZ4BridgeModelsTest, HeroModelsLiveFromSetUpToTearDownAndSwitchOnlyOnAChange)
{
    // Hero 0 is Corlan and 1 is Grummet; false asks for the old model and true for the new one.
    EXPECT_EQ(_Stream(qCZ4Bridge::_GetHeroModel(0, false)), "Personnages/Heros/Corlan/Her_Corlan01.fbx");
    EXPECT_EQ(_Stream(qCZ4Bridge::_GetHeroModel(0, true)), "Personnages/Heros/Corlan/DLC_Corlan01.fbx");
    EXPECT_EQ(_Stream(qCZ4Bridge::_GetHeroModel(1, false)), "Personnages/Heros/Grummet/Her_Grummet01.fbx");
    EXPECT_EQ(_Stream(qCZ4Bridge::_GetHeroModel(1, true)), "Personnages/Heros/Grummet/DLC_Grummet01.fbx");

    {
        kgl::CGraphicWorld w;
        CNode oCorlan;
        // A plain node without geometries gets node data with no model, which the test then fills
        // by hand.
        qCZ4Bridge::InitLeafAdditionnalData(&oCorlan);
        auto& roData = *static_cast<qCZ4NodeAdditionnalData*>(oCorlan.m_pAdditionnalData);
        qCTResourcePtr<qCGeometry> const pOld = qCZ4Bridge::_GetHeroModel(0, false);
        qCTResourcePtr<qCGeometry> const pNew = qCZ4Bridge::_GetHeroModel(0, true);
        // The order fixes the indexes used below: 0 is the old model and 1 the new one.
        roData.AddGraphicObject(pOld);
        roData.AddGraphicObject(pNew);
        // This is the state _AddHeroModels leaves while the old models are in use.
        roData.SetVisibleGraphicObject(pNew, false);
        // Registers the node; without this the switch would not reach its data.
        qCZ4Bridge::_SetHeroNode(0, &oCorlan);
        EXPECT_TRUE(qCZ4Bridge::IsCorlanNode(&oCorlan));
        EXPECT_FALSE(qCZ4Bridge::IsGrummetNode(&oCorlan));

        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(true);
        EXPECT_TRUE(qCZ4Bridge::GetHeroesUseNewModel());
        EXPECT_FALSE(roData.m_vbVisible[0]);
        EXPECT_TRUE(roData.m_vbVisible[1]);
        // Visible means more than the flag: the model's object has to hang on the node.
        EXPECT_EQ(roData.m_vpGraphicObjects[1]->GetNode(), &roData.m_oNode);
        // The same choice again changes nothing, even a visibility set since.
        roData.SetVisibleGraphicObject(pNew, false);
        // The new model was just hidden by hand. Since the choice is the same, the call returns
        // early and the model stays hidden.
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(true);
        EXPECT_FALSE(roData.m_vbVisible[1]);
        // Also puts the shared choice back to the old models, so it does not carry over into
        // another test.
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(false);
        EXPECT_TRUE(roData.m_vbVisible[0]);

        // A destroyed hero node is forgotten.
        qCZ4Bridge::_GraphicNodeDestroyNow(oCorlan);
        EXPECT_FALSE(qCZ4Bridge::IsCorlanNode(&oCorlan));
    }

    // Ending the scene must release the four hero models, not only the scene itself.
    qCZ4Bridge::UnSetupGameScene();
    for (unsigned int uHero : {0u, 1u})
        for (bool bNew : {false, true})
            EXPECT_EQ(qCZ4Bridge::_GetHeroModel(uHero, bNew).Get(), nullptr);
    qCZ4Bridge::SetupGameScene(m_oScene);   // for the tear-down
}

// ---- Leaf data ----


TEST_F(qCZ4NodeDataTest, EachModelGetsAnObjectOverridesPerMeshALightSetAndAVisibleFlag)
{
    qCZ4NodeAdditionnalData oData;
    unsigned int const uDebugNum = oData.m_uDebugNum;
    // The temporary object takes the next number, so each new data object can be told apart even
    // when it reuses an address.
    EXPECT_EQ(qCZ4NodeAdditionnalData().m_uDebugNum, uDebugNum + 1);
    // 255 is the value before an attach records a bone index.
    EXPECT_EQ(oData.m_uBoneIndex, 255u);
    EXPECT_TRUE(oData.m_bVisible);

    qCTResourcePtr<qCGeometry> const pModel = qZ4TestModel(3);
    oData.AddGraphicObject(pModel);
    // Neither a repeated model nor a null one adds an entry, which is why the count below is 1
    // after three calls.
    oData.AddGraphicObject(pModel);
    oData.AddGraphicObject(qCTResourcePtr<qCGeometry>());
    ASSERT_EQ(oData.m_vpModels.GetLength(), 1u);
    qCGraphic3dObject& roObject = *oData.m_vpGraphicObjects[0];
    EXPECT_EQ(roObject.GetGeometry(), pModel.Get());
    EXPECT_EQ(roObject.GetNode(), &oData.m_oNode);
    // One override and one colour parameter for each of the model's three meshes.
    ASSERT_EQ(oData.m_vvpOverrides[0].GetLength(), 3u);
    ASSERT_EQ(oData.m_vvpColorParams[0].GetLength(), 3u);
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCMaterialOverride& ro = *oData.m_vvpOverrides[0][u];
        // The object's set and the data's list must point to the same override, or a change made
        // through the data would not reach what is drawn.
        EXPECT_EQ(roObject.GetOverrides().m_apOverrides[u], &ro);
        ASSERT_EQ(ro.m_oPxParams.GetParamCount(), 2u);
        // The parameters are checked by position, so the order in which they are added is part of
        // what this test holds fixed.
        auto const* pFake = dynamic_cast<qCFloatShaderParam const*>(ro.m_oPxParams.GetParam(0));
        ASSERT_NE(pFake, nullptr);
        EXPECT_EQ(pFake->m_oId, qCGfxId("u_FakeDirectionnal"));
        // Marked as modified although its value is 0, the value it starts with.
        EXPECT_TRUE(pFake->m_bModified);
        EXPECT_EQ(pFake->GetValue(), 0.0f);
        // The data keeps a direct pointer to the colour parameter, and it must be the one inside
        // the override.
        auto const* pColor = dynamic_cast<qCVec4ShaderParam const*>(ro.m_oPxParams.GetParam(1));
        ASSERT_EQ(pColor, oData.m_vvpColorParams[0][u]);
        EXPECT_EQ(pColor->m_oId, qCGfxId("u_objectColor"));
        EXPECT_EQ(pColor->GetValue(), qCVec4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // Three meshes fill slots 0 to 2, so slot 3 must still be empty.
    EXPECT_EQ(roObject.GetOverrides().m_apOverrides[3], nullptr);
    // The light set has room for one entry per mesh.
    EXPECT_EQ(oData.m_vpLightConfigs[0]->m_uCapacity, 3u);
    EXPECT_TRUE(oData.m_vbVisible[0]);

    // Hidden: off the node, kept in the lists; shown again: back on it.
    oData.SetVisibleGraphicObject(pModel, false);
    EXPECT_EQ(roObject.GetNode(), nullptr);
    EXPECT_FALSE(oData.m_vbVisible[0]);
    oData.SetVisibleGraphicObject(pModel, true);
    EXPECT_EQ(roObject.GetNode(), &oData.m_oNode);

    // Only the first 32 meshes fit the object's own set.
    qCTResourcePtr<qCGeometry> const pLarge = qZ4TestModel(qCMaterialOverrideSet::c_uCount + 1);
    oData.AddGraphicObject(pLarge);
    qCMaterialOverrideSet const& roSet = oData.m_vpGraphicObjects[1]->GetOverrides();
    // The data still makes an override for each mesh, 33 of them; the last one simply has no slot
    // in the object's set.
    EXPECT_EQ(oData.m_vvpOverrides[1].GetLength(), qCMaterialOverrideSet::c_uCount + 1);
    EXPECT_EQ(roSet.m_apOverrides[qCMaterialOverrideSet::c_uCount - 1],
              oData.m_vvpOverrides[1][qCMaterialOverrideSet::c_uCount - 1]);
}

TEST_F(qCZ4NodeDataTest, RemovingTheSecondOfThreeModelsMovesTheThirdsEntriesToIndexOne)
{
    qCZ4NodeAdditionnalData oData;
    // The models have one, two and three meshes, so entries that ended up under the wrong model
    // would show in the list lengths.
    qCTResourcePtr<qCGeometry> apModels[3] = {qZ4TestModel(1), qZ4TestModel(2), qZ4TestModel(3)};
    for (auto const& p : apModels)
        oData.AddGraphicObject(p);
    // The hidden flag and the colour below give the third model values that differ from the
    // defaults, so that it can be seen whether they move with it.
    oData.SetVisibleGraphicObject(apModels[2], false);
    oData.m_vColors[2] = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
    qCGraphic3dObject* const pObject = oData.m_vpGraphicObjects[2];
    // Index 2 in the inner list exists for the three-mesh model alone.
    qCMaterialOverride* const pOverride = oData.m_vvpOverrides[2][2];
    qCRenderLightConfig* const pLights = oData.m_vpLightConfigs[2];
    qCVec4ShaderParam* const pColorParam = oData.m_vvpColorParams[2][2];

    oData.RemoveGraphicObject(apModels[1]);
    // A model that is no longer in the list must be ignored, without taking away the one that
    // moved into its index.
    oData.RemoveGraphicObject(apModels[1]);   // gone already: nothing
    ASSERT_EQ(oData.m_vpModels.GetLength(), 2u);
    EXPECT_EQ(oData.m_vpModels[1].Get(), apModels[2].Get());
    // The same pointers as before the removal: the entries are moved down and not made again.
    EXPECT_EQ(oData.m_vpGraphicObjects[1], pObject);
    EXPECT_EQ(oData.m_vvpOverrides[1][2], pOverride);
    EXPECT_EQ(oData.m_vpLightConfigs[1], pLights);
    EXPECT_EQ(oData.m_vColors[1], qCColor(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(oData.m_vvpColorParams[1][2], pColorParam);
    EXPECT_FALSE(oData.m_vbVisible[1]);
    EXPECT_EQ(oData.FindModel(apModels[1].Get()), qCZ4NodeAdditionnalData::c_uNotFound);
    // Its object left the node with it: the first model's and nothing else.
    EXPECT_EQ(oData.m_oNode.m_oObjects.GetLength(), 1u);

    // Clean drops every model, hidden ones included.
    oData.Clean();
    EXPECT_EQ(oData.m_vpModels.GetLength(), 0u);
    EXPECT_EQ(oData.m_vpGraphicObjects.GetLength(), 0u);
    EXPECT_EQ(oData.m_vbVisible.GetLength(), 0u);
    EXPECT_TRUE(oData.m_oNode.m_oObjects.IsEmpty());
}


TEST_F(qCZ4BridgeLeafTest, AnAttachMakesTheDataOfBranchAndLeafByTheLeafsClass)
{
    CGeometry oTree, oBush;
    _Name(oTree, "Decor/Tree.KIF");
    _Name(oBush, "Decor/Bush.KIF");
    CNode oNode;
    CClone oClone;
    CSpawnNode oSpawn;
    CSGSectorRoot oSector;
    CZoneNode oZone;
    CSGLight oLight;
    _Name(oClone, "Clone", _Id("Clone"));
    // The spawn, sector and zone nodes get the same geometry list as the plain node. Their empty
    // model lists below therefore come from their class and not from a lack of geometries.
    for (CNode* p : {&oNode, static_cast<CNode*>(&oSpawn), static_cast<CNode*>(&oSector), static_cast<CNode*>(&oZone)})
        p->m_pFirstGeometry = &oTree;   // the list as a load leaves it
    // Chains the second geometry to the first; the expected models follow this order.
    oTree.CSBaseNode<CGeometry*>::m_pNext = &oBush;
    // The two flags tell the data classes apart: spawn data is node data too, while the light gets
    // plain leaf data.
    struct
    {
        CSGLeaf* m_pLeaf;
        bool m_bNodeData;
        bool m_bSpawnData;
        std::vector<std::string> m_vsModels;
    } const aCases[] = {
        {&oNode, true, false, {"Decor/Tree.fbx", "Decor/Bush.fbx"}},
        {&oClone, true, false, {"Decor/Clone.fbx"}},
        {&oSpawn, true, true, {}},
        {&oSector, true, false, {}},
        {&oZone, true, false, {}},
        {&oLight, false, false, {}},
    };
    for (auto const& r : aCases)
    {
        // Neither side has data at the first call, so the attach has to make both. The bone index
        // 7 differs from the default of 255.
        qCZ4Bridge::_BranchAttachChildNow(m_oBranch, *r.m_pLeaf, 7);
        ASSERT_NE(_Data(m_oBranch), nullptr);
        EXPECT_NE(_NodeData(m_oBranch), nullptr);   // the branch is a node itself
        qCZ4BridgeLeafAdditionnalData* const pData = _Data(*r.m_pLeaf);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_pLeaf, r.m_pLeaf);
        EXPECT_EQ(pData->m_oNode.GetParent(), &_Data(m_oBranch)->m_oNode);
        EXPECT_EQ(pData->m_uBoneIndex, 7u);
        qCZ4NodeAdditionnalData* const pNodeData = _NodeData(*r.m_pLeaf);
        EXPECT_EQ(pNodeData != nullptr, r.m_bNodeData);
        EXPECT_EQ(dynamic_cast<qCZ4SpawnNodeAdditionnalData*>(pData) != nullptr, r.m_bSpawnData);
        std::vector<std::string> vsModels;
        // The null test covers the light, which has no node data and so an empty list.
        for (unsigned int u = 0; pNodeData && u < pNodeData->m_vpModels.GetLength(); ++u)
            vsModels.push_back(_Stream(pNodeData->m_vpModels[u]));
        EXPECT_EQ(vsModels, r.m_vsModels);
    }
    // The geometries live on this test's stack, so the nodes let go of them before either is
    // destroyed.
    for (CNode* p : {&oNode, static_cast<CNode*>(&oSpawn), static_cast<CNode*>(&oSector), static_cast<CNode*>(&oZone)})
        p->m_pFirstGeometry = nullptr;
    for (CSGLeaf* p : {static_cast<CSGLeaf*>(&oNode), static_cast<CSGLeaf*>(&oClone), static_cast<CSGLeaf*>(&oSpawn),
                       static_cast<CSGLeaf*>(&oSector), static_cast<CSGLeaf*>(&oZone), static_cast<CSGLeaf*>(&oLight)})
        qCZ4Bridge::_GraphicNodeDestroyNow(*p);
}

TEST_F(qCZ4BridgeLeafTest, TheRootBranchHangsItsLeavesUnderTheScenesRootAndGetsNoData)
{
    CNode oNode;
    CSGLight oLight;
    // The scene's root stands in for the root branch here, so the branch itself needs no data.
    qCZ4Bridge::_BranchAttachChildNow(_Root(), oNode, 255);
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oLight, 255);
    EXPECT_EQ(_Root().m_pAdditionnalData, nullptr);
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), &_SceneRoot());

    // Attached again elsewhere: it leaves its old parent first.
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oNode, 255);
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), &_Data(m_oBranch)->m_oNode);
    EXPECT_TRUE(_SceneRoot().m_oChildren.IsEmpty());

    // Detaching from a branch it does not hang on changes nothing.
    qCZ4Bridge::_BranchDetachChildNow(_Root(), oNode);
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), &_Data(m_oBranch)->m_oNode);
    qCZ4Bridge::_BranchDetachChildNow(m_oBranch, oNode);
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), nullptr);

    // A full detach lets every child go.
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oNode, 255);
    // The light was attached at the start and has stayed there, so the full detach has two
    // children to let go.
    qCZ4Bridge::_BranchDetachAllChildNow(m_oBranch);
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), nullptr);
    EXPECT_EQ(_Data(oLight)->m_oNode.GetParent(), nullptr);
    qCZ4Bridge::_BranchAttachChildNow(_Root(), oNode, 255);
    // For the root branch the same call works on the scene's root, since that branch has no graph
    // node.
    qCZ4Bridge::_BranchDetachAllChildNow(_Root());
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), nullptr);

    qCZ4Bridge::_GraphicNodeDestroyNow(oNode);
    qCZ4Bridge::_GraphicNodeDestroyNow(oLight);
}

TEST_F(qCZ4BridgeLeafTest, AConvertedModelGivesItsNodeAnOverridePerMesh)
{
    // Unlike the entries used elsewhere, this one gets real cooked content with two meshes, so the
    // counts below come from a loaded model.
    ASSERT_TRUE(_WriteCookedModel("Decor/Cube.fbx", 2));
    CGeometry oCube;
    _Name(oCube, "X:\\Work\\datazorb\\Decor\\Cube.KIF");
    qCResourceRef oRef;
    // Asked through the same rule the bridge uses, so the reference is what a search by name would
    // have given.
    ASSERT_TRUE(qCZ4Bridge::FindGeomEntryFromName(qCTStr<char>(oCube.m_sName.c_str()), oCube.m_ui32NameId, oRef));
    oCube.m_ModelRef = oRef;   // as the game engine fills it at load
    CNode oNode;
    oNode.m_pFirstGeometry = &oCube;
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oNode, 255);
    qCZ4NodeAdditionnalData& roData = *_NodeData(oNode);
    ASSERT_EQ(roData.m_vpModels.GetLength(), 1u);
    // A model that failed to load would be the default one, and its mesh count would say nothing
    // about the file.
    EXPECT_FALSE(roData.m_vpModels[0]->m_bDefaultLoaded);
    // The override count must follow the loaded model's own number of meshes.
    EXPECT_EQ(roData.m_vpModels[0]->GetMeshCount(), 2u);
    EXPECT_EQ(roData.m_vvpOverrides[0].GetLength(), 2u);
    EXPECT_EQ(roData.m_vpGraphicObjects[0]->GetGeometry(), roData.m_vpModels[0].Get());
    oNode.m_pFirstGeometry = nullptr;
    qCZ4Bridge::_GraphicNodeDestroyNow(oNode);
}

TEST_F(qCZ4BridgeLeafTest, BackgroundModelsHangUnderTheBackgroundRootAndTheAnswerHoldsUntilClean)
{
    CGeometry oSky, oMountains, oTree;
    _Name(oSky, "X:\\Work\\datazorb\\Decor\\Sky_Dome.KIF");   // "decor/sky_dome.fbx": "sky_" in lower case
    _Name(oMountains, "Decor/Mountains_BK.KIF");
    _Name(oTree, "Decor/Tree.KIF");
    CNode oNode, oBackdrop;
    oNode.m_pFirstGeometry = &oSky;
    oBackdrop.m_pFirstGeometry = &oMountains;
    // One background leaf goes to an ordinary branch and the other to the root branch; both must
    // end under the background root and not under the branch they were attached to.
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oNode, 4);
    qCZ4Bridge::_BranchAttachChildNow(_Root(), oBackdrop, 4);
    EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), &qCZ4Bridge::GrabBgRoot());
    EXPECT_EQ(_Data(oBackdrop)->m_oNode.GetParent(), &qCZ4Bridge::GrabBgRoot());
    EXPECT_EQ(_Data(oNode)->m_uBoneIndex, 255u);   // not recorded on the background

    qCZ4NodeAdditionnalData& roData = *_NodeData(oNode);
    // The node loses its sky model and gets a tree instead. The answer stays true because it was
    // stored at the attach and the model's name is not read again.
    roData.RemoveGraphicObject(qCZ4Bridge::GetOGeomFromGeom(oSky));
    roData.AddGraphicObject(qCZ4Bridge::GetOGeomFromGeom(oTree));
    EXPECT_TRUE(qCZ4Bridge::IsLeafBackground(oNode));   // cached
    // Clean forgets the stored answer, so the next question reads the name of the model the node
    // has now.
    roData.Clean();
    roData.AddGraphicObject(qCZ4Bridge::GetOGeomFromGeom(oTree));
    EXPECT_FALSE(qCZ4Bridge::IsLeafBackground(oNode));
    roData.Clean();
    EXPECT_FALSE(qCZ4Bridge::IsLeafBackground(oNode));   // no model: not background
    // The branch is a node with data but without models, which is not background either.
    EXPECT_FALSE(qCZ4Bridge::IsLeafBackground(m_oBranch));

    // The detach names the root branch although the node hangs under the background root; it has
    // to look there.
    qCZ4Bridge::_BranchDetachChildNow(_Root(), oBackdrop);
    EXPECT_EQ(_Data(oBackdrop)->m_oNode.GetParent(), nullptr);
    oNode.m_pFirstGeometry = oBackdrop.m_pFirstGeometry = nullptr;
    qCZ4Bridge::_GraphicNodeDestroyNow(oNode);
    qCZ4Bridge::_GraphicNodeDestroyNow(oBackdrop);
}

TEST_F(qCZ4BridgeLeafTest, ADestroyedLeafLosesItsDataAndItsChildrenLeaveItsNode)
{
    CNode oNode;
    CSGLight oLight;
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oNode, 255);
    // The node is both a leaf of the branch and a branch for the light, so destroying it affects a
    // parent and a child.
    qCZ4Bridge::_BranchAttachChildNow(oNode, oLight, 255);
    qCZ4BridgeLeafAdditionnalData* const pLightData = _Data(oLight);
    ASSERT_EQ(pLightData->m_oNode.GetParent(), &_Data(oNode)->m_oNode);

    qCZ4Bridge::_GraphicNodeDestroyNow(oNode);
    EXPECT_EQ(oNode.m_pAdditionnalData, nullptr);
    // Destroying the data must also take its graph node off the parent, which would otherwise keep
    // a link to freed memory.
    EXPECT_TRUE(_Data(m_oBranch)->m_oNode.m_oChildren.IsEmpty());
    EXPECT_EQ(pLightData->m_oNode.GetParent(), nullptr);   // let go, not destroyed
    qCZ4Bridge::_GraphicNodeDestroyNow(oNode);                  // no data: nothing

    // Made again: the old data goes first (freed: a leak would show), the
    // new one has its own debug number (an allocator may reuse the address).
    unsigned int const uOldNum = pLightData->m_uDebugNum;
    qCZ4Bridge::InitLeafAdditionnalData(&oLight);
    ASSERT_NE(_Data(oLight), nullptr);
    EXPECT_NE(_Data(oLight)->m_uDebugNum, uOldNum);
    qCZ4Bridge::_GraphicNodeDestroyNow(oLight);
}

TEST_F(qCZ4BridgeLeafTest, GeometriesAttachedToANodeWithDataBecomeItsModels)
{
    CGeometry oTree, oMissing;
    _Name(oTree, "Decor/Tree.KIF");
    _Name(oMissing, "Decor/Missing.KIF");
    CNode oNode, oBare;
    // Without data there is nowhere to put a model, and the call must not create any.
    qCZ4Bridge::OnGeometryAddedToNode(oBare, oTree);   // no data: nothing
    EXPECT_EQ(oBare.m_pAdditionnalData, nullptr);
    qCZ4Bridge::InitLeafAdditionnalData(&oNode);
    qCZ4NodeAdditionnalData& roData = *_NodeData(oNode);
    qCZ4Bridge::OnGeometryAddedToNode(oNode, oTree);
    // This geometry has no converted model, so the node receives null and its count stays at 1.
    qCZ4Bridge::OnGeometryAddedToNode(oNode, oMissing);
    ASSERT_EQ(roData.m_vpModels.GetLength(), 1u);
    EXPECT_EQ(_Stream(roData.m_vpModels[0]), "Decor/Tree.fbx");
    // Removal takes the geometry, not the model: the bridge finds the model again through its
    // maps.
    qCZ4Bridge::OnGeometryRemovedFromNode(oNode, oTree);
    EXPECT_EQ(roData.m_vpModels.GetLength(), 0u);
    qCZ4Bridge::_GraphicNodeDestroyNow(oNode);
}

// What the loading thread reports about a mirrored leaf before the main
// thread drains, in its order: the leaf's mirror ends where the game
// engine's leaf ends, whatever order the drain runs its queues in.
TEST_F(qCZ4BridgeLeafTest, AttachmentsReportedOffTheMainThreadEndAsTheyWereReported)
{
    // The second branch is another node hung under the first.
    enum EStep { eAttach, eDetach, eDetachAll, eAttachOther };
    // The order matters: these values index the array of expected parents below.
    enum EParent { eNone, eBranch, eOther };
    struct SCase
    {
        char const* m_szName;
        // The reports in the order the other thread makes them. The node starts each case attached
        // to the first branch.
        std::vector<EStep> m_vSteps;
        EParent m_eParentAfter;
    };
    // The cases put attaches before and after detaches and full detaches, because a drain that ran
    // all reports of one kind first would get some of them wrong. For "all detached, attached,
    // detached", running the detach before the attach would leave the node attached where none is
    // expected.
    SCase const aCases[] = {
        {"detached, then attached again", {eDetach, eAttach}, eBranch},
        {"all detached, then attached again", {eDetachAll, eAttach}, eBranch},
        {"all detached, attached, all detached again", {eDetachAll, eAttach, eDetachAll}, eNone},
        {"all detached, attached, detached", {eDetachAll, eAttach, eDetach}, eNone},
        {"attached again, then all detached", {eAttach, eDetachAll}, eNone},
        {"detached", {eDetach}, eNone},
        {"attached before and after a full detach, then detached",
         {eDetach, eAttach, eDetachAll, eAttach, eDetach}, eNone},
        {"all detached, attached, then moved to the other branch", {eDetachAll, eAttach, eAttachOther}, eOther},
        {"moved to the other branch, then back", {eAttachOther, eAttach}, eBranch},
        {"all detached, moved to the other branch and back", {eDetachAll, eAttachOther, eAttach}, eBranch},
    };
    qCZ4Bridge::_SetLevelLoaded(8);
    // Puts the first branch under the scene's root and makes its data, which the expected parents
    // refer to.
    qCZ4Bridge::_BranchAttachChildNow(_Root(), m_oBranch, 255);
    CNode oOther;
    qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oOther, 255);
    for (SCase const& roCase : aCases)
    {
        SCOPED_TRACE(roCase.m_szName);
        // A new node for each case, so no data or parent is left from the one before.
        CNode oNode;
        // Done directly on the main thread, so that the detaching cases have a link to remove.
        qCZ4Bridge::_BranchAttachChildNow(m_oBranch, oNode, 255);
        // Run on another thread so that the reports are queued. The join right after it means that
        // the drain sees the complete sequence, which makes each case repeatable.
        std::thread([&] {
            for (EStep const eStep : roCase.m_vSteps)
                switch (eStep)
                {
                    case eAttach: qCZ4Bridge::OnBranchAttachChild(m_oBranch, oNode, 255); break;
                    case eDetach: qCZ4Bridge::OnBranchDetachChild(m_oBranch, oNode); break;
                    case eDetachAll: qCZ4Bridge::OnBranchDetachAllChild(m_oBranch); break;
                    case eAttachOther: qCZ4Bridge::OnBranchAttachChild(oOther, oNode, 255); break;
                }
        }).join();
        qCZ4Bridge::ProcessAsync();
        // One drain must empty the queues; a report left over could change the next case.
        EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), qCZ4Bridge::qSAsyncQueuesLengths{});
        // Same order as EParent: null for eNone, the first branch for eBranch, the other one for
        // eOther.
        qI3dGraphNode const* const apParents[] = {nullptr, &_Data(m_oBranch)->m_oNode, &_Data(oOther)->m_oNode};
        EXPECT_EQ(_Data(oNode)->m_oNode.GetParent(), apParents[roCase.m_eParentAfter]);
        // The node goes out of scope at the end of the case, so its data has to go first.
        qCZ4Bridge::OnGraphicNodeDestroy(oNode);
    }
    qCZ4Bridge::OnGraphicNodeDestroy(oOther);
    qCZ4Bridge::_SetCurrentNumLevel(0);
}

// The loading thread attaches, detaches and fully detaches leaves of one
// branch while the main thread drains: each leaf's mirror ends where the
// game engine's last report left it.
TEST_F(qCZ4BridgeLeafTest, ConcurrentAttachmentsAndDrainsEndAsTheLastReport)
{
    // Few leaves for many steps, so the same leaf is often reported several times between two
    // drains.
    constexpr unsigned int c_uLeaves = 8;
    qCZ4Bridge::_SetLevelLoaded(8);
    qCZ4Bridge::_BranchAttachChildNow(_Root(), m_oBranch, 255);
    std::vector<std::unique_ptr<CNode>> vpLeaves;
    // What the game engine's side believes. The loading thread alone writes it while it runs, and
    // it is read after the join, so it needs no lock.
    bool abAttached[c_uLeaves] = {};
    for (unsigned int u = 0; u < c_uLeaves; ++u)
    {
        vpLeaves.push_back(std::make_unique<CNode>());
        // Attached directly before the thread starts, in agreement with the flag set next.
        qCZ4Bridge::_BranchAttachChildNow(m_oBranch, *vpLeaves.back(), 255);
        abAttached[u] = true;
    }
    std::atomic<bool> bDone{false};
    std::thread oLoading([&] {
        // A fixed seed gives the same sequence of reports in each run; only the moments at which
        // the drains fall differ.
        uint32_t uSeed = 12345;
        for (unsigned int uStep = 0; uStep < 4000; ++uStep)
        {
            uSeed = uSeed * 1664525u + 1013904223u;
            // The leaf is taken from bits 8 and up, the kind of step from bits 20 and up, as the
            // lowest bits of such a generator repeat after short periods.
            unsigned int const uLeaf = (uSeed >> 8) % c_uLeaves;
            // About one step in sixteen is a full detach, rare enough for several leaves to be
            // attached again in between.
            if ((uSeed >> 20) % 16 == 0)
            {
                qCZ4Bridge::OnBranchDetachAllChild(m_oBranch);
                // A full detach lets every leaf of the branch go, so all the flags follow.
                for (bool& rb : abAttached)
                    rb = false;
            }
            else if (abAttached[uLeaf])
            {
                // The flag decides between attach and detach, so the reports are always ones that
                // fit the leaf's state.
                qCZ4Bridge::OnBranchDetachChild(m_oBranch, *vpLeaves[uLeaf]);
                abAttached[uLeaf] = false;
            }
            else
            {
                qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vpLeaves[uLeaf], 255);
                abAttached[uLeaf] = true;
            }
        }
        // Set after the last report, so the main thread keeps draining as long as reports are
        // being made.
        bDone = true;
    });
    // Drains without a pause, so that reports arrive while a drain is under way.
    while (!bDone)
        qCZ4Bridge::ProcessAsync();
    oLoading.join();
    // Needed after the join: the last reports may have come in after the loop's final drain had
    // taken its share.
    qCZ4Bridge::ProcessAsync();
    for (unsigned int u = 0; u < c_uLeaves; ++u)
    {
        qCZ4BridgeLeafAdditionnalData* const pData = _Data(*vpLeaves[u]);
        // True on the left only when the leaf hangs under the branch, which must equal the state
        // after its last report; a null data pointer counts as not attached.
        EXPECT_EQ(pData && pData->m_oNode.GetParent() == &_Data(m_oBranch)->m_oNode, abAttached[u]) << "leaf " << u;
    }
    // The leaves' data is destroyed before the vector frees the leaves themselves.
    for (std::unique_ptr<CNode> const& rp : vpLeaves)
        qCZ4Bridge::OnGraphicNodeDestroy(*rp);
    qCZ4Bridge::_SetCurrentNumLevel(0);
}
