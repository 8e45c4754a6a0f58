// Leaf data by kind: the data each game-engine leaf class gets, animated
// nodes' skinned objects, the hero rule, the bones map between a game-engine
// animated node and a model's skeleton, and node colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qAnimRig_testutil.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qShaderParam.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "K/KModules/KGL/SceneGraph/CSpawnNode.h"
#include "K/KModules/KGL/SceneGraph/CZoneNode.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"
#include "bridge/qCZ4Bridge_testutil.h"
#include "bridge/qZ4ModelName_fuzz.h"

namespace
{
// Builds scene leaves in memory, gives them bridge data and compares what that data holds with
// hand-worked results. Leaf tests run nodes through qCZ4Bridge::InitLeafAdditionnalData and read
// models and visibility back as texts; bone and colour tests mostly attach or make the data
// themselves, then call its update methods. Geometries are locals of the tests, so nodes are cut
// loose from them before their data is destroyed. The archive entries and the switch between old
// and new hero models are reached through qCZ4Bridge and not through a node, so this fixture adds
// entries on top of the shared ones.
class qCZ4LeafKindTest : public qCZ4BridgeLeafTest
{
protected:
    // Archive entries added after the fixture's, found by file name.
    void _AddEntries(std::vector<char const*> const& a_vEntries)
    {
        // The name serves twice: under m_oTree as the entry's path, and unprefixed as its own name
        // in the archive.
        for (char const* sz : a_vEntries)
            qCZ4Bridge::GetArchiveKModels()->AddEntry(qCTStr<char>(m_oTree / sz), qCTStr<char>(sz));
    }
    // Turns the parallel arrays m_vpModels and m_vbVisible into one list of texts, so that a
    // single comparison checks names, order and visibility together. A hidden model reads like
    // "Decor/Tree.fbx (hidden)".
    static std::vector<std::string> _Models(qCZ4NodeAdditionnalData const& a_ro)
    {
        std::vector<std::string> v;
        for (unsigned int u = 0; u < a_ro.m_vpModels.GetLength(); ++u)
            v.push_back(_Stream(a_ro.m_vpModels[u]) + (a_ro.m_vbVisible[u] ? "" : " (hidden)"));
        return v;
    }
};

enum class EData
{
    eLeaf,
    eNode,
    eSpawn,
    eAnim,
};

// Animated data derives from node data, so a node cast succeeds on it too. The narrower kinds must
// therefore be tried first; with the node cast on top, animated data would be reported as eNode. A
// null pointer fails every cast and gives eLeaf, which is why callers check for null beforehand.
EData _DataKind(qCZ4LeafAdditionnalData const* a_p)
{
    if (dynamic_cast<qCZ4AnimNodeAdditionnalData const*>(a_p))
        return EData::eAnim;
    if (dynamic_cast<qCZ4SpawnNodeAdditionnalData const*>(a_p))
        return EData::eSpawn;
    if (dynamic_cast<qCZ4NodeAdditionnalData const*>(a_p))
        return EData::eNode;
    return EData::eLeaf;
}
}  // namespace

TEST_F(qCZ4LeafKindTest, EachLeafClassGetsItsKindOfDataAndItsModels)
{
    CGeometry oTree, oBush;
    _Name(oTree, "Decor/Tree.KIF");
    _Name(oBush, "Decor/Bush.KIF");
    // Links the two geometries into one list, Tree then Bush. Nodes that take their models from
    // geometries must return both, in this order.
    oTree.CSBaseNode<CGeometry*>::m_pNext = &oBush;
    CNode oNode;
    CClone oClone;
    CAnimatedNode oAnimated;
    CAnimatedClone oAnimatedClone;
    CSpawnNode oSpawn;
    CSGSectorRoot oSector;
    CZoneNode oZone;
    CSGLight oLight;
    // Clones are matched by their own name: "Clone" must give "Decor/Clone.fbx" even though the
    // node also points at the Tree geometry.
    _Name(oClone, "Clone", _Id("Clone"));
    _Name(oAnimatedClone, "Cube", _Id("Cube"));
    std::vector<CNode*> const vpWithGeometries = {&oNode, &oAnimated, &oSpawn, &oSector, &oZone, &oClone, &oAnimatedClone};
    for (CNode* p : vpWithGeometries)
        p->m_pFirstGeometry = &oTree;   // a clone's own geometries are not its models
    // One row per leaf class. The spawn, sector and zone nodes are given the same two geometries
    // as the plain node, yet must end up with no models, so an empty list there is a rule and not
    // a lack of input.
    struct
    {
        CSGLeaf* m_pLeaf;
        unsigned m_uClassId;
        EData m_eData;
        std::vector<std::string> m_vsModels;
    } const aCases[] = {
        {&oNode, 3, EData::eNode, {"Decor/Tree.fbx", "Decor/Bush.fbx"}},
        {&oClone, 12, EData::eNode, {"Decor/Clone.fbx"}},
        {&oAnimated, 21, EData::eAnim, {"Decor/Tree.fbx", "Decor/Bush.fbx"}},
        {&oAnimatedClone, 22, EData::eAnim, {"Decor/Cube.fbx"}},
        {&oSpawn, 35, EData::eSpawn, {}},
        {&oSector, 2, EData::eNode, {}},
        {&oZone, 34, EData::eNode, {}},
        {&oLight, oLight.GetClassID(), EData::eLeaf, {}},
    };
    for (auto const& r : aCases)
    {
        // Ties the row to the class number first, so that a wrong number is reported as such and
        // not as a wrong kind of data.
        ASSERT_EQ(r.m_pLeaf->GetClassID(), r.m_uClassId);
        qCZ4Bridge::InitLeafAdditionnalData(r.m_pLeaf);
        ASSERT_NE(r.m_pLeaf->m_pAdditionnalData, nullptr) << r.m_uClassId;
        EXPECT_EQ(r.m_pLeaf->m_pAdditionnalData->m_pLeaf, r.m_pLeaf);
        EXPECT_EQ(_DataKind(r.m_pLeaf->m_pAdditionnalData), r.m_eData) << r.m_uClassId;
        // Leaf data that is not node data gives a null pointer here and counts as having no
        // models, which lets the light share the comparison with the nodes.
        qCZ4NodeAdditionnalData const* const pNodeData = _NodeData(*r.m_pLeaf);
        EXPECT_EQ(pNodeData ? _Models(*pNodeData) : std::vector<std::string>(), r.m_vsModels) << r.m_uClassId;
    }
    // All seven nodes point at the same local geometry, so the links are cut before the nodes are
    // torn down.
    for (CNode* p : vpWithGeometries)
        p->m_pFirstGeometry = nullptr;
    for (auto const& r : aCases)
        qCZ4Bridge::_GraphicNodeDestroyNow(*r.m_pLeaf);
}

// Adds one model with a skeleton and one without, then checks that the parallel arrays of the
// animated data agree index by index. The kind of graphic object follows the model's skeleton and
// not the node, so a rigid model under an animated node stays an ordinary object.
TEST_F(qCZ4NodeDataTest, AnimatedDataSkinsModelsWithASkeletonAndGivesThemNoObjectColour)
{
    qCZ4AnimNodeAdditionnalData oData;
    EXPECT_TRUE(oData.m_bBonesMapOutOfDate);
    qCTResourcePtr<qCGeometry> const pSkinned = qZ4TestModel(2);
    // The skeleton must be in place before the model is added, because adding is when the kind of
    // graphic object is chosen.
    pSkinned->m_pSkeleton = qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}});
    qCTResourcePtr<qCGeometry> const pRigid = qZ4TestModel(1);
    oData.AddGraphicObject(pSkinned);
    oData.AddGraphicObject(pRigid);
    // Adding a model that is already there must not make a second entry, hence the length of 2
    // after three calls.
    oData.AddGraphicObject(pSkinned);
    ASSERT_EQ(oData.m_vpModels.GetLength(), 2u);

    EXPECT_NE(dynamic_cast<qCAnimGraphic3dObject*>(oData.m_vpGraphicObjects[0]), nullptr);
    EXPECT_EQ(dynamic_cast<qCAnimGraphic3dObject*>(oData.m_vpGraphicObjects[1]), nullptr);
    for (unsigned int uModel = 0; uModel < 2; ++uModel)
    {
        qCGraphic3dObject const& roObject = *oData.m_vpGraphicObjects[uModel];
        EXPECT_EQ(roObject.GetNode(), &oData.m_oNode);
        EXPECT_EQ(roObject.GetGeometry(), oData.m_vpModels[uModel].Get());
        EXPECT_EQ(oData.m_vpLightConfigs[uModel]->m_uCapacity, 128u);
        // Animated data holds no colour parameters per mesh, unlike plain node data, whose colour
        // tests below read one for each mesh.
        EXPECT_EQ(oData.m_vvpColorParams[uModel].GetLength(), 0u);
        EXPECT_TRUE(oData.m_vbVisible[uModel]);
        unsigned int const uMeshes = oData.m_vpModels[uModel]->GetMeshCount();
        ASSERT_EQ(oData.m_vvpOverrides[uModel].GetLength(), uMeshes);
        for (unsigned int u = 0; u < uMeshes; ++u)
        {
            qCMaterialOverride const& ro = *oData.m_vvpOverrides[uModel][u];
            // Compares addresses: the object must use the very override held by the data, so that
            // a later change to the override reaches the drawn mesh.
            EXPECT_EQ(roObject.GetOverrides().m_apOverrides[u], &ro);
            ASSERT_EQ(ro.m_oPxParams.GetParamCount(), 1u);
            auto const* pFake = dynamic_cast<qCFloatShaderParam const*>(ro.m_oPxParams.GetParam(0));
            ASSERT_NE(pFake, nullptr);
            EXPECT_EQ(pFake->m_oId, qCGfxId("u_FakeDirectionnal"));
            // The parameter starts marked as modified although its value is 0.
            EXPECT_TRUE(pFake->m_bModified);
            EXPECT_EQ(pFake->GetValue(), 0.0f);
        }
    }
    // The rigid model moves down to index 0, and its light configuration must still have the
    // capacity of 128.
    oData.RemoveGraphicObject(pSkinned);
    EXPECT_EQ(oData.m_vpModels.GetLength(), 1u);
    EXPECT_EQ(oData.m_vpLightConfigs[0]->m_uCapacity, 128u);
}

// Two heroes, each on a node of its own, are run through both positions of the switch. A geometry
// naming a hero must give two models, old then new, with one of them hidden.
TEST_F(qCZ4LeafKindTest, AHerosModelGivesTheNodeThatHerosOldAndNewModelsWithTheUnusedOneHidden)
{
    // A level's model that names a hero, and not the hero's own model.
    _AddEntries({"Anims/Her_Corlan01_Rig.fbx", "Anims/Her_Grummet01_Rig.fbx"});
    CGeometry oCorlan, oGrummet, oTree;
    // A full path with backslashes and a .KIF ending, while the other hero has a bare file name:
    // both forms must be recognised.
    _Name(oCorlan, "X:\\Work\\datazorb\\Personnages\\Her_Corlan01_Rig.KIF");
    _Name(oGrummet, "Her_Grummet01_Rig.KIF");
    _Name(oTree, "Decor/Tree.KIF");
    // Shows that the geometry alone resolves to the archive entry under "Anims/". The hero models
    // expected below can then come only from the hero rule and not from the ordinary lookup.
    ASSERT_EQ(_Stream(qCZ4Bridge::GetOGeomFromGeom(oCorlan)), "Anims/Her_Corlan01_Rig.fbx");

    std::string const sCorlanOld = "Personnages/Heros/Corlan/Her_Corlan01.fbx";
    std::string const sCorlanNew = "Personnages/Heros/Corlan/DLC_Corlan01.fbx";
    std::string const sGrummetOld = "Personnages/Heros/Grummet/Her_Grummet01.fbx";
    std::string const sGrummetNew = "Personnages/Heros/Grummet/DLC_Grummet01.fbx";
    for (bool const bNewInUse : {false, true})
    {
        // Set before the nodes get their data, so this checks the visibility chosen at creation;
        // the second call further down checks the change on nodes that already exist.
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(bNewInUse);
        std::string const sHidden = " (hidden)";
        CAnimatedNode oFirst, oSecond;
        oFirst.m_pFirstGeometry = &oTree;   // other models before and after stay
        // Linked anew on each turn because the end of the loop cuts it. The first node thus holds
        // Tree at index 0, the old hero model at 1 and the new one at 2.
        oTree.CSBaseNode<CGeometry*>::m_pNext = &oCorlan;
        oSecond.m_pFirstGeometry = &oGrummet;
        qCZ4Bridge::InitLeafAdditionnalData(&oFirst);
        qCZ4Bridge::InitLeafAdditionnalData(&oSecond);
        // With bNewInUse false the list reads Tree, "Her_Corlan01.fbx", "DLC_Corlan01.fbx
        // (hidden)"; with true the mark moves to the old model. The tree is visible in both turns.
        EXPECT_EQ(_Models(*_NodeData(oFirst)),
                  (std::vector<std::string>{"Decor/Tree.fbx", sCorlanOld + (bNewInUse ? sHidden : ""),
                                            sCorlanNew + (bNewInUse ? "" : sHidden)}))
            << bNewInUse;
        EXPECT_EQ(_Models(*_NodeData(oSecond)),
                  (std::vector<std::string>{sGrummetOld + (bNewInUse ? sHidden : ""),
                                            sGrummetNew + (bNewInUse ? "" : sHidden)}))
            << bNewInUse;
        EXPECT_TRUE(qCZ4Bridge::IsCorlanNode(&oFirst));
        EXPECT_TRUE(qCZ4Bridge::IsGrummetNode(&oSecond));
        EXPECT_FALSE(qCZ4Bridge::IsCorlanNode(&oSecond));

        // The switch shows the other model on both nodes.
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(!bNewInUse);
        // Indices differ between the nodes: Tree shifts the hero models of the first node to 1 and
        // 2, while the second node has them at 0 and 1.
        EXPECT_EQ(_NodeData(oFirst)->m_vbVisible[2], !bNewInUse);
        EXPECT_EQ(_NodeData(oFirst)->m_vbVisible[1], bNewInUse);
        EXPECT_EQ(_NodeData(oSecond)->m_vbVisible[1], !bNewInUse);
        EXPECT_EQ(_NodeData(oSecond)->m_vbVisible[0], bNewInUse);

        oTree.CSBaseNode<CGeometry*>::m_pNext = nullptr;
        oFirst.m_pFirstGeometry = oSecond.m_pFirstGeometry = nullptr;
        qCZ4Bridge::_GraphicNodeDestroyNow(oFirst);
        qCZ4Bridge::_GraphicNodeDestroyNow(oSecond);
        // Destroying the data must also make the bridge forget the node. Otherwise a later switch
        // could still reach a node that is gone.
        EXPECT_FALSE(qCZ4Bridge::IsCorlanNode(&oFirst));
        EXPECT_FALSE(qCZ4Bridge::IsGrummetNode(&oSecond));
    }
    // The switch outlives the nodes, so it is left on the old models for whatever runs next.
    qCZ4Bridge::SetCorlanAndGrummetUseNewModel(false);
}

// ---- Bones ----

TEST(qCZ4BoneNames, ANameMatchesTheFirstBoneItStartsByFullNameWithAColonElseAfterTheBonesLastColon)
{
    qCSkeleton oSkeleton;
    // The order matters, as the first match wins. "Bip01:" at 0 has nothing after its colon,
    // "Bip01:Spine1" is 1, plain "Bip01" is 2, and "Rig:Hand:L" at 3 comes before the longer
    // "Rig:Hand:LFinger" at 4.
    for (char const* sz : {"Bip01:", "Bip01:Spine1", "Bip01", "Rig:Hand:L", "Rig:Hand:LFinger", "Pelvis"})
        oSkeleton._AddBone(qCTStr<char>(sz));
    unsigned int const uNone = qCZ4AnimNodeAdditionnalData::c_uNoBoneMatch;
    // The bone's text must start with the name looked for, never the other way round. So "Spine"
    // finds "Spine1", but "Pelvis2" does not find "Pelvis". The name decides what it is compared
    // with: "Rig:Hand" has a colon and is held against full names, giving 3, while "Hand" is held
    // against "L" and "LFinger" and finds nothing. An empty name matches no bone, although every
    // text starts with it.
    struct
    {
        char const* m_szName;
        unsigned int m_uBone;
    } const aCases[] = {
        {"Spine", 1},           // "Spine1" after the colon starts with it
        {"Bip01:Spine", 1},     // the full name starts with it
        {"Bip01:Spine1", 1},
        {"Bip01", 2},           // "Bip01:" compares as an empty text
        {"Bip01:", 0},          // with a colon: the full name
        {"Rig:Hand", 3},
        {"L", 3},               // the first that starts with it
        {"LFinger", 4},
        {"Hand", uNone},        // only after the last colon
        {"Pelvis2", uNone},
        {"pelvis", uNone},      // case counts
        {"", uNone},
        {":", uNone},           // no full name starts with it
    };
    for (auto const& r : aCases)
        EXPECT_EQ(qCZ4AnimNodeAdditionnalData::FindBoneIndex(qCTStr<char>(r.m_szName), oSkeleton), r.m_uBone)
            << r.m_szName;
    // A skeleton without bones gives the same answer as a failed search.
    EXPECT_EQ(qCZ4AnimNodeAdditionnalData::FindBoneIndex("Spine"_qs, qCSkeleton()), uNone);
}

namespace
{
// Animated nodes read from a ".KWN" record on disk, as a level holds them:
// the test skeleton's three bones and the names given.
class qCZ4BonesMapTest : public qCZ4NodeDataTest
{
protected:
    void SetUp() override
    {
        m_bOpen = OpenLwFileSystem();
        // Points the world's data path at the test's own directory, so records are written to and
        // read from there. The slash at the end is added because the file name is appended to this
        // path.
        w.m_World.m_Files.SetDataPath((m_oDir.m_path.string() + "/").c_str());
    }
    void TearDown() override
    {
        // The file system opened in SetUp is closed before the base fixture takes down the rest.
        CloseLwFileSystem();
        qCZ4NodeDataTest::TearDown();
    }
    // Writes a record with the given names and loads it back into the node. True needs all of it
    // to work: the file written, Load returning 1, and three bones in the node, since the callers
    // index bones 0 to 2.
    bool _Load(CAnimatedNode& a_roNode, std::vector<std::string> const& a_vsNames)
    {
        kgl::SAnimatedNodeData oRecord;
        oRecord.m_Names = a_vsNames;
        IKFile* pFile = _Open(IKFile::eOpenWrite);
        bool const bWritten = pFile && kgl::WriteTestAnimatedNode(pFile, oRecord);
        // The written file is closed before the same name is opened for reading, so that the
        // reader finds the complete record.
        w.m_World.m_Files.CloseFile(pFile);
        // After a failed write the file is not opened again. The null pointer then makes bLoaded
        // false, so old content cannot pass for the new record.
        pFile = bWritten ? _Open(IKFile::eOpenRead) : nullptr;
        bool const bLoaded = pFile && a_roNode.Load(pFile, eSerializationLevel) == 1;
        w.m_World.m_Files.CloseFile(pFile);
        return bLoaded && a_roNode.GetNbBones() == 3;
    }
    // Both directions use one file name, so each _Load replaces the record of the one before.
    IKFile* _Open(IKFile::EOpenFlags a_eFlags)
    {
        return w.m_World.m_Files.OpenFile("NODE.KWN", a_eFlags, CFileIOManager::eFileDisk, CFileIOManager::ePathData,
                                          true, -1, nullptr);
    }
    // A model whose skeleton has these bones, added to fresh animated data.
    void _AddModel(qCZ4AnimNodeAdditionnalData& a_roData, std::vector<char const*> const& a_vszBones)
    {
        qCTResourcePtr<qCGeometry> const pModel = qZ4TestModel(1);
        // Starts from a skeleton without bones and adds names alone; the map is made by comparing
        // names, so parents and positions are not needed.
        pModel->m_pSkeleton = qAnimRigSkeleton({});
        for (char const* sz : a_vszBones)
            pModel->m_pSkeleton->_AddBone(qCTStr<char>(sz));
        a_roData.AddGraphicObject(pModel);
    }

    kgl::CGraphicWorld w;
    LtTestDir m_oDir;
    // Result of opening the file system in SetUp. Tests assert it first, because loading a node
    // depends on it.
    bool m_bOpen = false;
};
}  // namespace

TEST_F(qCZ4BonesMapTest, TheMapFollowsTheNodesBonesAndThePoseTheFirstModelsSkeleton)
{
    ASSERT_TRUE(m_bOpen);
    CAnimatedNode oNode;
    // Three bones, two names: the third bone has none.
    ASSERT_TRUE(_Load(oNode, {"Spine", "Bip01:Spine"}));
    // Makes sure that the missing name arrives as a null pointer, the case UpdateBonesMap has to
    // cope with for the third bone.
    ASSERT_EQ(oNode.GetBoneName(2), nullptr);
    qCZ4AnimNodeAdditionnalData oData;

    // Without a model with a skeleton nothing is mapped.
    oData.UpdateBonesMap(oNode);
    // With nothing to map onto, the data stays marked out of date, so a model that arrives later
    // can still get its map.
    EXPECT_TRUE(oData.m_bBonesMapOutOfDate);
    EXPECT_EQ(oData.m_vuBonesMap.GetLength(), 0u);

    _AddModel(oData, {"Bip01", "Bip01:Spine1", "Bip01:Neck", "Bip01:Head"});
    _AddModel(oData, {"Other"});   // later models do not count
    oData.UpdateBonesMap(oNode);
    EXPECT_FALSE(oData.m_bBonesMapOutOfDate);
    std::vector<unsigned int> vuMap(oData.m_vuBonesMap.GetData(), oData.m_vuBonesMap.GetData() + oData.m_vuBonesMap.GetLength());
    // One entry per bone of the node, holding an index into the model's skeleton. "Spine" matches
    // the part after the colon of "Bip01:Spine1" and "Bip01:Spine" matches its full name, so both
    // give 1; the nameless third bone gets the value for no match.
    EXPECT_EQ(vuMap, (std::vector<unsigned int>{1u, 1u, 0xFFFFFFFFu}));
    // The pose is sized by the first model's four bones and not by the node's three.
    EXPECT_EQ(oData.m_oWorldPose.m_vMatrices.GetLength(), 4u);
    EXPECT_EQ(oData.m_oWorldPose.m_oBox, qCBox3(qCVec3(-10.0f, -10.0f, -10.0f), qCVec3(10.0f, 10.0f, 10.0f)));

    // Again: the map is made anew, not appended to.
    oData.UpdateBonesMap(oNode);
    EXPECT_EQ(oData.m_vuBonesMap.GetLength(), 3u);
    oNode.Destroy();
}

// Records come from data: names may fill their record with no terminator.
// Each case's records are the only ones in a block of their own size, so a
// read past a record is caught.
TEST_F(qCZ4BonesMapTest, ABoneNameIsReadNoFurtherThanItsRecordsThirtyThreeCharacters)
{
    ASSERT_TRUE(m_bOpen);
    std::string const sLong = "Bip01:" + std::string(27, 'A');            // 33 characters
    qCZ4AnimNodeAdditionnalData oData;
    // Bones 0 and 2 differ just after the 33 shared characters. A name cut correctly matches both,
    // and the first, bone 0, wins. Reading one byte more would give the text ending in "A", which
    // only bone 2 starts with, so an overlong read shows up as a wrong index.
    _AddModel(oData, {(sLong + "C").c_str(), "Bip01:Spine1", (sLong + "AB").c_str()});
    size_t const uSize = CAnimatedNode::c_uBoneNameSize;
    // Covers a full record that matches, two full ones that do not, a name ended early by a zero
    // byte, and an empty name. The explicit length 11 keeps the zero and the five bytes after it
    // in the text; the name must still be just "Spine", which gives bone 1.
    struct
    {
        std::string m_sRecord;   // the record's bytes; past them, zero bytes
        unsigned int m_uBone;
    } const aCases[] = {
        {sLong + "A", 0},                 // the 34th byte is no part of the name
        {std::string(34, 'Z'), 0xFFFFFFFFu},
        {"Spine" + std::string(29, 'x'), 0xFFFFFFFFu},
        {std::string("Spine\0xxxxx", 11), 1},
        {std::string(1, '\0'), 0xFFFFFFFFu},
    };
    for (auto const& r : aCases)
    {
        CAnimatedNode oNode;
        // These names are placeholders: the load gives the node its three bones and a name block,
        // which is then swapped for the one made here.
        ASSERT_TRUE(_Load(oNode, {"a", "b", "c"}));
        // Bone 2 takes the case's record; the block ends with it.
        char* const pRecords = static_cast<char*>(std::malloc(3 * uSize));
        // Zeroes all three records, so bones 0 and 1 have empty names and a short case is followed
        // by zero bytes.
        std::memset(pRecords, 0, 3 * uSize);
        std::memcpy(pRecords + 2 * uSize, r.m_sRecord.data(), std::min(r.m_sRecord.size(), uSize));
        std::free(oNode.m_pBoneNames);
        oNode.m_pBoneNames = pRecords;
        // The capacity has to agree with the new block, which holds exactly three records.
        oNode.m_ui32BoneNamesCapacity = 3;
        // The data is shared by all cases while the node is new in each, so the map left from the
        // previous case is declared stale.
        oData.m_bBonesMapOutOfDate = true;
        oData.UpdateBonesMap(oNode);
        ASSERT_EQ(oData.m_vuBonesMap.GetLength(), 3u);
        EXPECT_EQ(oData.m_vuBonesMap[0], 0xFFFFFFFFu);   // empty records
        EXPECT_EQ(oData.m_vuBonesMap[2], r.m_uBone) << r.m_sRecord;
        oNode.Destroy();
    }
}

// ---- Colours ----

namespace
{
// Holds one node of each kind the colour refresh treats differently. Data is attached directly
// through _Data, without the bridge's own setup, so a test decides exactly which models and
// materials a node has, independent of the names of its geometries.
class qCZ4NodeColorTest : public qCZ4NodeDataTest
{
protected:
    void TearDown() override
    {
        for (CNode* p : {&m_oNode, static_cast<CNode*>(&m_oClone), static_cast<CNode*>(&m_oAnimatedClone),
                         static_cast<CNode*>(&m_oAnimated)})
        {
            // The geometries were locals of the test body and are already gone when TearDown runs,
            // so the pointer is cleared before anything walks the list.
            p->m_pFirstGeometry = nullptr;
            qCZ4Bridge::_GraphicNodeDestroyNow(*p);
        }
        qCZ4NodeDataTest::TearDown();
    }
    // A model of one mesh per material given (null: a mesh without one).
    static qCTResourcePtr<qCGeometry> _ModelWith(std::vector<qCTResourcePtr<qCMaterial>> const& a_vpMaterials)
    {
        qCTResourcePtr<qCGeometry> const p = qZ4TestModel(static_cast<unsigned int>(a_vpMaterials.size()));
        for (unsigned int u = 0; u < a_vpMaterials.size(); ++u)
            p->m_vpMeshes[u]->m_pMaterial = a_vpMaterials[u];
        return p;
    }
    // A null colour gives a material that still has one parameter, only under another name. The
    // refresh must therefore look for "u_objectColor" by its id; finding that the material has
    // parameters is not enough.
    static qCTResourcePtr<qCMaterial> _Material(qCColor const* a_pObjectColor)
    {
        qCTResourcePtr<qCMaterial> const p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
        if (a_pObjectColor)
            p->m_oParams.AddParamVec4(qCGfxId("u_objectColor"))->SetValueColor(*a_pObjectColor);
        else
            p->m_oParams.AddParamFloat(qCGfxId("u_other"));
        return p;
    }
    // Makes data of the wanted kind and hands it to the node. The returned reference is good until
    // TearDown destroys the node's data, so tests must not delete it.
    template <class TData>
    TData& _Data(CNode& a_roNode)
    {
        TData* const p = new TData;
        a_roNode.SetAdditionnalData(p);
        return *p;
    }

    kgl::CGraphicWorld w;
    CNode m_oNode;
    CClone m_oClone;
    CAnimatedClone m_oAnimatedClone;
    CAnimatedNode m_oAnimated;
};

// A marker written before a refresh to tell "left alone" from "written". No refresh in these tests
// is expected to produce it from geometry and material colours, and its parts are exact in binary,
// so half of it is exact too.
qCColor const c_oUnset(0.125f, 0.25f, 0.375f, 0.5f);

// Compares with the small tolerance of EXPECT_FLOAT_EQ, since values such as 51 / 255 and 0.2f may
// differ in the last bits.
void _ExpectColor(qCColor const& a_rGot, qCColor const& a_rWant, std::string const& a_sWhat)
{
    EXPECT_FLOAT_EQ(a_rGot.m_fR, a_rWant.m_fR) << a_sWhat;
    EXPECT_FLOAT_EQ(a_rGot.m_fG, a_rWant.m_fG) << a_sWhat;
    EXPECT_FLOAT_EQ(a_rGot.m_fB, a_rWant.m_fB) << a_sWhat;
    EXPECT_FLOAT_EQ(a_rGot.m_fA, a_rWant.m_fA) << a_sWhat;
}
}  // namespace

// Models and geometries are paired by their position in the lists. Every mesh parameter becomes
// the colour of its model times the object colour of its own material, or the model's colour alone
// where there is none.
TEST_F(qCZ4NodeColorTest, EachModelTakesItsGeometrysColourTimesEachMeshMaterialsObjectColour)
{
    CGeometry aGeometries[2];
    aGeometries[0].m_Color = {255, 128, 0, 255};   // byte 0 is red
    aGeometries[1].m_Color = {0, 51, 255, 102};
    aGeometries[0].CSBaseNode<CGeometry*>::m_pNext = &aGeometries[1];
    m_oNode.m_pFirstGeometry = &aGeometries[0];
    qCColor const oTint(0.5f, 1.0f, 0.25f, 0.5f);
    qCZ4NodeAdditionnalData& roData = _Data<qCZ4NodeAdditionnalData>(m_oNode);
    // Three meshes, one per case: a material with an object colour, no material at all, and a
    // material without that colour.
    roData.AddGraphicObject(_ModelWith({_Material(&oTint), qCTResourcePtr<qCMaterial>(), _Material(nullptr)}));
    roData.AddGraphicObject(_ModelWith({_Material(&oTint)}));
    roData.SetVisibleGraphicObject(roData.m_vpModels[1], false);
    // Hidden on purpose, like the second model: the refresh must still work out colours for both,
    // and must make the node visible again.
    roData.m_oNode.SetVisible(false);

    roData.UpdateColors();
    qCColor const oFirst(1.0f, 128 / 255.0f, 0.0f, 1.0f);
    qCColor const oSecond(0.0f, 0.2f, 1.0f, 0.4f);
    _ExpectColor(roData.m_vColors[0], oFirst, "colour 0");
    _ExpectColor(roData.m_vColors[1], oSecond, "colour 1");
    // Worked per channel: 1 * 0.5, 128/255 * 1, 0 * 0.25 and 1 * 0.5. Alpha is multiplied like the
    // other three.
    _ExpectColor(roData.m_vvpColorParams[0][0]->GetValueColor(), qCColor(0.5f, 128 / 255.0f, 0.0f, 0.5f), "tinted");
    _ExpectColor(roData.m_vvpColorParams[0][1]->GetValueColor(), oFirst, "no material");
    _ExpectColor(roData.m_vvpColorParams[0][2]->GetValueColor(), oFirst, "no object colour");
    _ExpectColor(roData.m_vvpColorParams[1][0]->GetValueColor(), qCColor(0.0f, 0.2f, 0.25f, 0.2f), "hidden model");
    EXPECT_TRUE(roData.m_oNode.IsVisible());
}

TEST_F(qCZ4NodeColorTest, ClonesKeepTheirColoursAndAModelPastTheGeometriesKeepsItsOwn)
{
    CGeometry oGeometry;
    oGeometry.m_Color = {255, 255, 255, 255};
    for (CNode* p : {&m_oNode, static_cast<CNode*>(&m_oClone), static_cast<CNode*>(&m_oAnimatedClone),
                     static_cast<CNode*>(&m_oAnimated)})
        p->m_pFirstGeometry = &oGeometry;
    qCColor const oTint(0.5f, 0.5f, 0.5f, 0.5f);

    // Clones: nothing changes.
    for (CNode* p : {static_cast<CNode*>(&m_oClone), static_cast<CNode*>(&m_oAnimatedClone)})
    {
        // Picks the data that fits the clone's kind; both are then used through the plain node
        // data they share.
        qCZ4NodeAdditionnalData& roData = p == &m_oClone ? _Data<qCZ4NodeAdditionnalData>(*p)
                                                         : _Data<qCZ4AnimNodeAdditionnalData>(*p);
        roData.AddGraphicObject(_ModelWith({_Material(&oTint)}));
        // Overwrites the colour with the marker, so that any write by the refresh would be seen.
        roData.m_vColors[0] = c_oUnset;
        roData.UpdateColors();
        _ExpectColor(roData.m_vColors[0], c_oUnset, std::to_string(p->GetClassID()));
    }

    // One geometry, three models: the second and third colours stay; each
    // mesh still gets its model's colour.
    qCZ4NodeAdditionnalData& roData = _Data<qCZ4NodeAdditionnalData>(m_oNode);
    for (unsigned int u = 0; u < 3; ++u)
    {
        roData.AddGraphicObject(_ModelWith({_Material(&oTint)}));
        roData.m_vColors[u] = c_oUnset;
    }
    roData.UpdateColors();
    _ExpectColor(roData.m_vColors[0], qCColor(1.0f, 1.0f, 1.0f, 1.0f), "model 0");
    _ExpectColor(roData.m_vColors[1], c_oUnset, "model 1");
    _ExpectColor(roData.m_vColors[2], c_oUnset, "model 2");
    // Model 2 has no geometry and keeps the marker as its colour, but its mesh is still refreshed:
    // 0.125 * 0.5 = 0.0625, and so on for each channel.
    _ExpectColor(roData.m_vvpColorParams[2][0]->GetValueColor(), qCColor(0.0625f, 0.125f, 0.1875f, 0.25f), "mesh");

    // Animated nodes: the colour only, no mesh parameters.
    qCZ4AnimNodeAdditionnalData& roAnimated = _Data<qCZ4AnimNodeAdditionnalData>(m_oAnimated);
    roAnimated.AddGraphicObject(_ModelWith({_Material(&oTint)}));
    roAnimated.UpdateColors();
    // White comes from the geometry alone; the material's tint of 0.5 leaves no trace in the
    // model's colour.
    _ExpectColor(roAnimated.m_vColors[0], qCColor(1.0f, 1.0f, 1.0f, 1.0f), "animated");
}

// The colour refresh keeps what it found of each material between frames: a
// changed value, another material, a parameter added or all of them cleared
// must each show in the next refresh.
TEST_F(qCZ4NodeColorTest, TheMaterialsObjectColourIsReadAnewAndFoundAgainWhenTheMaterialChanges)
{
    CGeometry oGeometry;
    oGeometry.m_Color = {255, 255, 255, 255};
    m_oNode.m_pFirstGeometry = &oGeometry;
    qCColor const oHalf(0.5f, 0.5f, 0.5f, 0.5f);
    qCTResourcePtr<qCMaterial> const pTinted = _Material(&oHalf);
    qCTResourcePtr<qCMaterial> const pPlain = _Material(nullptr);
    qCTResourcePtr<qCGeometry> const pModel = _ModelWith({pTinted});
    qCZ4NodeAdditionnalData& roData = _Data<qCZ4NodeAdditionnalData>(m_oNode);
    roData.AddGraphicObject(pModel);
    qCColor const oWhite(1.0f, 1.0f, 1.0f, 1.0f);
    qCColor const oQuarter(0.25f, 0.25f, 0.25f, 0.25f);
    qCColor const oMost(0.75f, 0.75f, 0.75f, 0.75f);
    struct SStep
    {
        char const* m_szWhat;
        std::function<void()> m_fChange;
        qCColor m_oWant;
    };
    // The steps build on one another, so their order matters. The value changed in the second step
    // is still in the first material at the end, which is why the last step expects a quarter and
    // not the half it began with.
    SStep const aSteps[] = {
        {"as added", [] {}, oHalf},
        {"value changed",
         [&] { static_cast<qCVec4ShaderParam*>(pTinted->m_oParams._FindParam(qCGfxId("u_objectColor")))->SetValueColor(oQuarter); },
         oQuarter},
        {"material without one", [&] { pModel->m_vpMeshes[0]->m_pMaterial = pPlain; }, oWhite},
        {"one added to it", [&] { pPlain->m_oParams.AddParamVec4(qCGfxId("u_objectColor"))->SetValueColor(oMost); }, oMost},
        {"its parameters cleared", [&] { pPlain->m_oParams.Clear(); }, oWhite},
        {"no material", [&] { pModel->m_vpMeshes[0]->m_pMaterial = qCTResourcePtr<qCMaterial>(); }, oWhite},
        {"the first again", [&] { pModel->m_vpMeshes[0]->m_pMaterial = pTinted; }, oQuarter},
    };
    for (SStep const& ro : aSteps)
    {
        ro.m_fChange();
        // Spoils the parameter before each refresh. Two steps in a row expect white, and without
        // the marker a refresh that wrote nothing would pass the second.
        roData.m_vvpColorParams[0][0]->SetValueColor(c_oUnset);
        roData.UpdateColors();
        _ExpectColor(roData.m_vvpColorParams[0][0]->GetValueColor(), ro.m_oWant, ro.m_szWhat);
    }
}

// The play state's copy refreshes every frame but writes an object colour
// only when it differs from the one last written: each change must still
// reach the parameter, a return to an earlier value included, and an
// unchanged frame writes nothing (the parameter's modified mark stays off).
TEST_F(qCZ4NodeColorTest, TheCopysRefreshWritesEachChangedObjectColourAndNoOther)
{
    CGeometry oGeometry;
    oGeometry.m_Color = {255, 255, 255, 255};
    m_oNode.m_pFirstGeometry = &oGeometry;
    qCColor const oHalf(0.5f, 0.5f, 0.5f, 0.5f);
    qCTResourcePtr<qCMaterial> const pTinted = _Material(&oHalf);
    qCTResourcePtr<qCMaterial> const pPlain = _Material(nullptr);
    qCTResourcePtr<qCGeometry> const pModel = _ModelWith({pTinted});
    qCZ4NodeAdditionnalData& roData = _Data<qCZ4NodeAdditionnalData>(m_oNode);
    roData.AddGraphicObject(pModel);
    // Taken once and used for all steps: the refresh has to write into this same parameter and not
    // replace it.
    qCVec4ShaderParam& roParam = *roData.m_vvpColorParams[0][0];
    qCVec4ShaderParam& roOwn = *static_cast<qCVec4ShaderParam*>(pTinted->m_oParams._FindParam(qCGfxId("u_objectColor")));
    struct SStep
    {
        char const* m_szWhat;
        std::function<void()> m_fChange;
        qCColor m_oWant;
        bool m_bWritten;
    };
    // Each row gives the colour and whether it had to be written. Removing the object colour while
    // it is white leaves the product at white, so nothing is written although the material
    // changed. The last row returns to the half of the first frame and must be written, since the
    // comparison is with the latest value and not with any earlier one.
    SStep const aSteps[] = {
        {"first frame", [] {}, oHalf, true},
        {"unchanged", [] {}, oHalf, false},
        {"geometry colour", [&] { oGeometry.m_Color = {0, 255, 255, 255}; }, qCColor(0.0f, 0.5f, 0.5f, 0.5f), true},
        {"material's value", [&] { roOwn.SetValueColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f)); }, qCColor(0.0f, 1.0f, 1.0f, 1.0f), true},
        {"unchanged again", [] {}, qCColor(0.0f, 1.0f, 1.0f, 1.0f), false},
        {"back to the geometry's first colour", [&] { oGeometry.m_Color = {255, 255, 255, 255}; }, qCColor(1.0f, 1.0f, 1.0f, 1.0f), true},
        {"material without one", [&] { pModel->m_vpMeshes[0]->m_pMaterial = pPlain; }, qCColor(1.0f, 1.0f, 1.0f, 1.0f), false},
        {"the first again, halved", [&] { roOwn.SetValueColor(oHalf); pModel->m_vpMeshes[0]->m_pMaterial = pTinted; }, oHalf, true},
    };
    for (SStep const& ro : aSteps)
    {
        ro.m_fChange();
        // Clears the mark left by the previous step or by the test's setup, so that a set mark can
        // come only from the call below.
        roParam.m_bModified = false;
        // Called directly with true to get the refresh that compares before writing; UpdateColors,
        // used by the other tests, writes even when the colour is the same.
        roData._UpdateColors(m_oNode, m_oNode.GetClassID(), true);
        _ExpectColor(roParam.GetValueColor(), ro.m_oWant, ro.m_szWhat);
        EXPECT_EQ(roParam.m_bModified, ro.m_bWritten) << ro.m_szWhat;
    }
}

// The colour run keeps each model's head with its own meshes when models come
// and go, whether it lies in the data (two cells) or past it.
TEST_F(qCZ4NodeColorTest, ModelsRemovedFromAnyPlaceLeaveTheOthersColoursOnTheirOwnMeshes)
{
    CGeometry aGeometries[3];
    aGeometries[0].m_Color = {255, 0, 0, 255};
    aGeometries[1].m_Color = {0, 255, 0, 255};
    aGeometries[2].m_Color = {0, 0, 255, 255};
    aGeometries[0].CSBaseNode<CGeometry*>::m_pNext = &aGeometries[1];
    aGeometries[1].CSBaseNode<CGeometry*>::m_pNext = &aGeometries[2];
    m_oNode.m_pFirstGeometry = &aGeometries[0];
    qCColor const oHalf(0.5f, 0.5f, 0.5f, 0.5f);
    qCColor const aWant[3] = {qCColor(1.0f, 0.0f, 0.0f, 1.0f), qCColor(0.0f, 1.0f, 0.0f, 1.0f), qCColor(0.0f, 0.0f, 1.0f, 1.0f)};
    qCZ4NodeAdditionnalData& roData = _Data<qCZ4NodeAdditionnalData>(m_oNode);
    // Two meshes (the second halved), one, two: three models past the data's cells.
    qCTResourcePtr<qCGeometry> const apModels[3] = {_ModelWith({qCTResourcePtr<qCMaterial>(), _Material(&oHalf)}),
                                                    _ModelWith({qCTResourcePtr<qCMaterial>()}),
                                                    _ModelWith({_Material(&oHalf), qCTResourcePtr<qCMaterial>()})};
    for (qCTResourcePtr<qCGeometry> const& p : apModels)
        roData.AddGraphicObject(p);
    struct SCase
    {
        char const* m_szWhat;
        int m_iRemove;   // the model removed first; -1: none
        std::vector<unsigned int> m_vuLeft;
    };
    // Removals add up: the second row takes model 1 away, the third takes model 0 from what is
    // left. The data thus goes from three models through two to one, crossing the size that fits
    // inside it.
    SCase const aCases[] = {
        {"all three", -1, {0, 1, 2}},
        {"the middle one gone", 1, {0, 2}},
        {"then the first", 0, {2}},
    };
    for (SCase const& r : aCases)
    {
        if (r.m_iRemove >= 0)
            roData.RemoveGraphicObject(apModels[r.m_iRemove]);
        roData.UpdateColors();
        ASSERT_EQ(roData.m_vColors.GetLength(), r.m_vuLeft.size()) << r.m_szWhat;
        for (unsigned int u = 0; u < r.m_vuLeft.size(); ++u)
        {
            // Models take the geometries in order: model u the u-th colour.
            std::string const sWhat = std::string(r.m_szWhat) + ", model " + std::to_string(r.m_vuLeft[u]);
            ASSERT_EQ(roData.m_vpModels[u].Get(), apModels[r.m_vuLeft[u]].Get()) << sWhat;
            // Colours go by present place and not by model: once model 1 is gone, model 2 moves to
            // place 1 and turns from blue to green.
            _ExpectColor(roData.m_vColors[u], aWant[u], sWhat);
            // Two meshes for models 0 and 2, one for model 1.
            ASSERT_EQ(roData.m_vvpColorParams[u].GetLength(), 2u - (r.m_vuLeft[u] == 1 ? 1u : 0u)) << sWhat;
            for (unsigned int m = 0; m < roData.m_vvpColorParams[u].GetLength(); ++m)
            {
                bool const bHalved = (r.m_vuLeft[u] == 0 && m == 1) || (r.m_vuLeft[u] == 2 && m == 0);
                qCColor const o = aWant[u];
                // All geometry alphas are 1, so a halved mesh has alpha 0.5. With the middle model
                // gone, model 2 expects (0, 0.5, 0, 0.5) on mesh 0 and plain green on mesh 1.
                qCColor const oWant = bHalved ? qCColor(o.m_fR * 0.5f, o.m_fG * 0.5f, o.m_fB * 0.5f, 0.5f) : o;
                _ExpectColor(roData.m_vvpColorParams[u][m]->GetValueColor(), oWant, sWhat + " mesh " + std::to_string(m));
            }
        }
    }
}

// Every kind of leaf data starts a cache line (the copy reads fixed lines of
// it); outside the address sanitizer a freed block is the next one of its size.
TEST(qCZ4LeafDataBlocks, EveryKindStartsACacheLineAndAFreedBlockIsTakenAgain)
{
    std::vector<std::unique_ptr<qCZ4BridgeLeafAdditionnalData>> vp;
    // Keeps twelve blocks alive at once, so that a single block that happens to be aligned does
    // not hide a kind that is not.
    for (int i = 0; i < 3; ++i)
    {
        vp.emplace_back(new qCZ4BridgeLeafAdditionnalData);
        vp.emplace_back(new qCZ4NodeAdditionnalData);
        vp.emplace_back(new qCZ4AnimNodeAdditionnalData);
        vp.emplace_back(new qCZ4SpawnNodeAdditionnalData);
    }
    for (auto const& p : vp)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.get()) % 64, 0u);
#if !defined(__SANITIZE_ADDRESS__)
    // Index 5 is the node data of the second round, as each round adds four blocks. The address
    // sanitizer holds freed memory back for a while, so there the next block would lie elsewhere.
    void const* const pFreed = vp[5].get();   // node data
    vp[5].reset();
    std::unique_ptr<qCZ4NodeAdditionnalData> const pAgain(new qCZ4NodeAdditionnalData);
    EXPECT_EQ(static_cast<void const*>(pAgain.get()), pFreed);
#endif
}

// What the play state's copy reads of an unchanged node's data lies where its
// look-ahead asks for it: the node's world matrix fills the third line, its
// flags and the per-frame fields share the fourth, the colour run follows.
TEST(qCZ4LeafDataBlocks, TheCopysPerFrameFieldsLieInTheLinesItAsksFor)
{
    qCZ4NodeAdditionnalData oData;
    char const* const pStart = reinterpret_cast<char const*>(&oData);
    // Gives the 64-byte line, counted from 0, in which a member begins, so the fourth line is
    // number 3 and covers bytes 192 to 255. It measures from the start of the object, and the test
    // above ties that start to a cache line.
    auto const Line = [pStart](void const* a_p) { return size_t(static_cast<char const*>(a_p) - pStart) / 64; };
    EXPECT_EQ(static_cast<char const*>(static_cast<void const*>(&oData.m_oNode.m_mWorld)) - pStart, 128);
    struct SField
    {
        char const* m_szName;
        void const* m_p;
    } const aFields[] = {
        {"node flags", &oData.m_oNode.m_uFlags},   {"bone index", &oData.m_uBoneIndex},
        {"visible", &oData.m_bVisible},            {"background known", &oData.m_bBackgroundKnown},
        {"background", &oData.m_bBackground},      {"shown models", &oData.m_uShownModels},
        {"cells", &oData.m_uCells},
    };
    for (SField const& r : aFields)
        EXPECT_EQ(Line(r.m_p), 3u) << r.m_szName;
    // 256 is 4 * 64: the cells begin right after the four fixed lines. A member added before them
    // would move them and fail here.
    EXPECT_EQ(static_cast<char const*>(static_cast<void const*>(oData._Cells())) - pStart, 256);
}

// The fuzz target's check over its seeds, each record in a block of its own.
TEST(qCZ4BoneNames, AnyBytesAsABoneRecordGiveAnAgreeingAnswer)
{
    qCSkeleton const& roSkeleton = qZ4BoneNameTestSkeleton();
    unsigned int uFound = 0;
    for (std::string const& s : qZ4ModelNameSeeds())
    {
        // A block of exactly the seed's size lets a memory checker catch any read past the record.
        // An empty seed still gets one byte, because the view below needs a valid address.
        std::unique_ptr<char[]> const pBytes(new char[s.empty() ? 1 : s.size()]);
        std::memcpy(pBytes.get(), s.data(), s.size());
        // For an empty seed the view starts one past the single byte, so that reading even one
        // character is already outside the block.
        qCTStr<char> const sBytes(pBytes.get() + (s.empty() ? 1 : 0), static_cast<unsigned int>(s.size()));
        EXPECT_TRUE(qZ4CheckBoneRecord(sBytes, roSkeleton)) << s;
        // The same seed again as the node stores it: zero-filled when short, cut to the record's
        // size when long, in which case no terminator remains.
        char aRecord[CAnimatedNode::c_uBoneNameSize] = {};
        std::memcpy(aRecord, s.data(), std::min(s.size(), sizeof aRecord));
        qCTStr<char> const sName = qCZ4AnimNodeAdditionnalData::GetBoneRecordName(aRecord);
        uFound += qCZ4AnimNodeAdditionnalData::FindBoneIndex(sName, roSkeleton) != 0xFFFFFFFFu ? 1u : 0u;
    }
    // "Spine", "Bip01:Spine", "Bip01:", "L" and the full record find a bone.
    EXPECT_EQ(uFound, 5u);
    char const aFull[] = "Bip01:AAAAAAAAAAAAAAAAAAAAAAAAAAAAA";   // 34 characters and more
    // A name longer than a record must be cut to the record's characters and still find bone 4.
    EXPECT_EQ(qCZ4AnimNodeAdditionnalData::FindBoneIndex(qCZ4AnimNodeAdditionnalData::GetBoneRecordName(aFull), roSkeleton), 4u);
    // A null record, as for a bone without a name, gives an empty name, and an empty name matches
    // no bone.
    EXPECT_EQ(qCZ4AnimNodeAdditionnalData::GetBoneRecordName(nullptr).GetLength(), 0u);
}
