// The mesh-cooking tool: stored form by minor, first-fit and k-means
// clustering on collected records, material stepping, cluster colours, the
// directory name from cooking and from level data, and the checks a merge
// makes before it touches the level.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Game/qStaticMesh_testutil.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/PhysicsGame/qMergeMeshCookConfigGo.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/PhysicsGame/qPhysicsGame_testutil.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"

namespace
{
// Writes the tool's fields as a chosen minor stored them. It declares no class of its own, so
// saved text still carries the tool's class name and id, which the stored-form test relies on when
// it patches the version and loads the text into a plain tool.
class qCMergeOldWriter : public qCMergeMeshCookConfigGo
{
public:
    bool Serialize(qISerializer& s) override
    {
        unsigned int const m = m_uWriteMinor;
        // Each bracket is skipped when the minor is too old for its fields, and the order has to
        // match what the tool reads. With m = 1 the directory, vertex budget and radius are
        // written, then m < 2 and m < 3 end the record without the k-means limits or the object
        // limit.
        return qCGameObject::Serialize(s) &&
               (m < 1 || (s.Serialize(m_sDirectoryName, "") && s.Serialize(m_uMaxVertexCluster, "") &&
                          s.Serialize(m_fRadiusMaxCluster, ""))) &&
               (m < 2 || (s.Serialize(m_fMinKMeanMovement, "") && s.Serialize(m_iMaxKMeanIteration, ""))) &&
               (m < 3 || s.Serialize(m_uMaxGameObjectVertex, ""));
    }
    unsigned int m_uWriteMinor = 3;
};

// A material entry of meshes at the given x positions, each of the given vertices.
void AddMaterial(qCMergeMeshCookConfigGo& a_ro, std::initializer_list<float> a_lfX, unsigned int a_uVertices)
{
    // The records are filled in place and their object, mesh and material pointers stay null, so
    // they serve ClusterMaterials but not a merge, which needs real objects.
    qCMergeMeshCookConfigGo::qExportMat& r = a_ro.GrabMaterials().Add();
    for (float fX : a_lfX)
    {
        qCMergeMeshCookConfigGo::qExportMesh& rMesh = r.m_vMeshes.Add();
        // Both positions get the same value, so an expected cluster does not depend on which of
        // the two a clustering step reads.
        rMesh.m_vObjectPos = rMesh.m_vWorldCentre = qCVec3(fX, 0.0f, 0.0f);
        rMesh.m_uVertexCount = a_uVertices;
    }
}

// Answers the cluster index of each mesh in the order the meshes were added, so an expected list
// lines up with the x positions a test passed in.
std::vector<unsigned int> ClustersOf(qCMergeMeshCookConfigGo const& a_ro, unsigned int a_uMaterial)
{
    std::vector<unsigned int> v;
    auto const& r = a_ro.GetMaterials()[a_uMaterial];
    for (unsigned int u = 0; u < r.m_vMeshes.GetLength(); ++u)
        v.push_back(r.m_vMeshes[u].m_uCluster);
    return v;
}

// A concrete exporter the merge looks for; registered by the test that needs it.
class qCMergeTestExporter : public qIResourceExporter
{
    qDECLARE_CLASS(qCMergeTestExporter, qIResourceExporter, 920901)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Reports success without writing anything, so a geometry file found after a merge cannot have
    // come from this exporter.
    bool Export(qSExportNode const*, unsigned int, qCTStr<char> const&) override { return true; }
};

// Makes the test exporter concrete for one scope. The class list cannot drop
// a class, so leaving the scope marks it abstract again: the merge then finds
// no exporter, whatever ran before.
struct qSScopedTestExporter
{
    qSScopedTestExporter() { Set(true); }
    ~qSScopedTestExporter() { Set(false); }
    static void Set(bool a_bConcrete)
    {
        // Comes first because the next line goes through ms_pMetaClass. Both entering and leaving
        // the scope pass here, so it runs at least twice for each use.
        qCTRegisterClass<qCMergeTestExporter>::InitializeMetaClass();
        qCTRegisterClass<qCMergeTestExporter>::ms_pMetaClass->SetFlag(qIMetaItem::c_uFlagAbstract, !a_bConcrete);
    }
};
} // namespace

// The editor's buttons, settings and read-outs: each under its category, in
// registration order, the buttons with their labels, the settings at their
// members, and the cluster count read-only.
TEST(MergeMeshRegistration, ButtonsSettingsAndReadOutUnderTheirCategories)
{
    qIMetaClass const& r = *qCTRegisterClass<qCMergeMeshCookConfigGo>::MetaClass();
    struct Method
    {
        char const* szName;
        char const* szCategory;
        char const* szLabel;    // checked when set
    };
    // Compared index by index with the registered list, so a reordered registration fails just
    // like a missing one. A null label means the label is not checked.
    Method const aMethods[] = {
        {"UI_GenerateCluster", "", "Preview Cluster"}, {"UI_MergeFromGeneratedCluster", "", nullptr},
        {"UI_DirectMerge", "", nullptr},               {"Ui_PrevMat", "Debug", "<"},
        {"Ui_NextMat", "Debug", ">"},
    };
    // Has to be an ASSERT: the loop below indexes the registered list by the table's size and
    // would read past the end of a shorter one.
    ASSERT_EQ(r.GetMethods().GetLength(), std::size(aMethods));
    for (unsigned int u = 0; u < std::size(aMethods); ++u)
    {
        qIMetaMethod const& ro = *r.GetMethods()[u];
        SCOPED_TRACE(aMethods[u].szName);
        EXPECT_STREQ(ro.GetName().m_sz, aMethods[u].szName);
        // A category that was never set may be a null string, which EXPECT_STREQ tells apart from
        // an empty one, so null is turned into "" first.
        EXPECT_STREQ(ro.GetCategory().m_sz ? ro.GetCategory().m_sz : "", aMethods[u].szCategory);
        if (aMethods[u].szLabel)
        {
            EXPECT_STREQ(ro.GetLabel().m_sz, aMethods[u].szLabel);
        }
    }
    qCMergeMeshCookConfigGo const o;
    struct Attribute
    {
        char const* szName;
        unsigned long uOffset;
        char const* szCategory;
    };
    Attribute const aAttributes[] = {
        {"m_sDirectoryName", qPhysicsGameOffset(o, o.m_sDirectoryName), "Export"},
        {"m_uMaxGameObjectVertex", qPhysicsGameOffset(o, o.m_uMaxGameObjectVertex), "GOs Option"},
        {"m_uMaxVertexCluster", qPhysicsGameOffset(o, o.m_uMaxVertexCluster), "Cluster"},
        {"m_fRadiusMaxCluster", qPhysicsGameOffset(o, o.m_fRadiusMaxCluster), "Cluster"},
        {"m_fMinKMeanMovement", qPhysicsGameOffset(o, o.m_fMinKMeanMovement), "Cluster"},
        {"m_iMaxKMeanIteration", qPhysicsGameOffset(o, o.m_iMaxKMeanIteration), "Cluster"},
        {"m_uDrawClusterMat", qPhysicsGameOffset(o, o.m_uDrawClusterMat), "Debug"},
        {"m_bDrawRange", qPhysicsGameOffset(o, o.m_bDrawRange), "Debug"},
        {"m_bDrawClusterNum", qPhysicsGameOffset(o, o.m_bDrawClusterNum), "Debug"},
    };
    ASSERT_EQ(r.GetAttributes().GetLength(), std::size(aAttributes));
    for (unsigned int u = 0; u < std::size(aAttributes); ++u)
    {
        qIMetaAttribute const& ro = *r.GetAttributes()[u];
        SCOPED_TRACE(aAttributes[u].szName);
        EXPECT_STREQ(ro.GetName().m_sz, aAttributes[u].szName);
        // The offset catches an attribute that has the right name but is bound to another member.
        EXPECT_EQ(ro.GetAttributeOffset(0), aAttributes[u].uOffset);
        EXPECT_STREQ(ro.GetCategory().m_sz, aAttributes[u].szCategory);
    }
    ASSERT_EQ(r.GetProperties().GetLength(), 1u);
    qIMetaProperty const& roCount = *r.GetProperties()[0];
    EXPECT_STREQ(roCount.GetName().m_sz, "UI_GetNumValidCluster");
    EXPECT_STREQ(roCount.GetCategory().m_sz, "Debug");
    qCMergeMeshCookConfigGo oTool;
    qCVariant oValue;
    roCount._GetValue(&oTool, oValue, 0, 0);
    EXPECT_EQ(oValue.GetValue<unsigned int>(), 0u) << "no materials: nothing displayed";
    EXPECT_FALSE(roCount._CanSetValue()) << "read-only";
}

TEST(MergeMeshStoredForm, EachMinorReadsItsFieldsOnly)
{
    // Every value set here differs from the tool's default, so after a load it is plain whether a
    // field was read or left as constructed.
    qCMergeOldWriter oWriter;
    oWriter.m_sDirectoryName = "Levels/Forest"_qs;
    oWriter.m_uMaxVertexCluster = 3000;
    oWriter.m_fRadiusMaxCluster = 20.0f;
    oWriter.m_fMinKMeanMovement = 0.5f;
    oWriter.m_iMaxKMeanIteration = 7;
    oWriter.m_uMaxGameObjectVertex = 500;
    for (unsigned int m = 0; m <= 3; ++m)
    {
        SCOPED_TRACE(m);
        oWriter.m_uWriteMinor = m;
        // The writer cuts the body at minor m, but the saved header still says 1.3, so the text is
        // patched to make header and body agree. For m = 3 the replacement changes nothing.
        std::string const s = Replace(SaveText(oWriter), "qCMergeMeshCookConfigGo[240326717](1.3)",
                                      "qCMergeMeshCookConfigGo[240326717](1." + std::to_string(m) + ")");
        // A fresh tool for each minor, because a field that an older record lacks must show its
        // constructed default and not the value of the previous round. For m = 1 the radius
        // becomes 20 while the k-means limits stay 2 and 50 and the object limit stays 0.
        qCMergeMeshCookConfigGo o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_STREQ(o.m_sDirectoryName.m_sz ? o.m_sDirectoryName.m_sz : "", m >= 1 ? "Levels/Forest" : "");
        EXPECT_EQ(o.m_uMaxVertexCluster, m >= 1 ? 3000u : 0u);
        EXPECT_EQ(o.m_fRadiusMaxCluster, m >= 1 ? 20.0f : 50.0f);
        EXPECT_EQ(o.m_fMinKMeanMovement, m >= 2 ? 0.5f : 2.0f);
        EXPECT_EQ(o.m_iMaxKMeanIteration, m >= 2 ? 7u : 50u);
        EXPECT_EQ(o.m_uMaxGameObjectVertex, m >= 3 ? 500u : 0u);
    }
}

TEST(MergeMeshClusters, FirstFitAndKMeansByDistanceAndBudget)
{
    struct Case
    {
        char const* m_szName;
        std::initializer_list<float> m_lfX;
        unsigned int m_uVertices;
        unsigned int m_uBudget;
        unsigned int m_uPasses;
        std::vector<unsigned int> m_vuClusters;
    };
    // In the first case 60 is not below the radius of 50, so the second mesh opens cluster 1. In
    // the last, 0 and 30 share cluster 0 with 20 vertices, and 35 would make 30, over the budget
    // of 25, so it opens cluster 1. The means are then 15 and 35; the mesh at 30 is 15 from one
    // and 5 from the other, and 10 + 10 stays below 25, so it moves.
    Case const aCases[] = {
        {"60 m apart with radius 50", {0.0f, 60.0f}, 10, 1000, 50, {0, 1}},
        {"close together", {0.0f, 10.0f, 20.0f}, 10, 1000, 50, {0, 0, 0}},
        // Never admitted anywhere: each pass re-homes it in a fresh cluster of its own.
        {"a mesh alone at the budget", {0.0f, 1.0f}, 100, 100, 50, {2, 3}},
        // First fit puts 0 and 30 together and 35 alone; one pass moves 30 to 35.
        {"one k-means pass", {0.0f, 30.0f, 35.0f}, 10, 25, 1, {0, 1, 1}},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        qCMergeMeshCookConfigGo o;
        o.m_uMaxVertexCluster = c.m_uBudget;
        o.m_iMaxKMeanIteration = c.m_uPasses;
        o.m_fMinKMeanMovement = 1e9f;     // a pass always runs, however little moves
        AddMaterial(o, c.m_lfX, c.m_uVertices);
        // Called directly and not through GenerateCluster, which would collect from the tool's
        // level, and this tool is in none.
        o.ClusterMaterials();
        EXPECT_EQ(ClustersOf(o, 0), c.m_vuClusters);
    }
}

TEST(MergeMeshClusters, AdmissionIsStrictAndRefusesAMeshAlreadyIn)
{
    qCMergeMeshCluster o;
    o.m_fMaxRadius = 10.0f;
    o.m_uMaxVertex = 100;
    qCMergeMeshCluster::qExportMesh aMeshes[3];
    aMeshes[0].m_uVertexCount = 40;
    aMeshes[1].m_uVertexCount = 60;                 // 40 + 60 reaches the maximum
    aMeshes[2].m_uVertexCount = 10;
    aMeshes[2].m_vObjectPos = qCVec3(10.0f, 0.0f, 0.0f);   // at the radius
    EXPECT_TRUE(o.CanAddElement(aMeshes[0]));
    o.AddElement(aMeshes[0]);
    // The distance is 0 and 40 + 40 stays below 100, so membership alone can refuse it.
    EXPECT_FALSE(o.CanAddElement(aMeshes[0])) << "already in";
    EXPECT_FALSE(o.CanAddElement(aMeshes[1])) << "the summed vertices reach the maximum";
    // 40 + 10 stays below 100, so the refusal comes from the distance alone: 10 is not below 10.
    EXPECT_FALSE(o.CanAddElement(aMeshes[2])) << "the distance reaches the radius";
    // In another cluster only: this one still takes it.
    qCMergeMeshCluster oOther;
    // Being listed elsewhere gives the mesh a membership count above zero, so the shortcut for
    // unlisted meshes does not apply and the member search has to find that this cluster lacks it.
    oOther.AddElement(aMeshes[2]);
    aMeshes[2].m_vObjectPos = qCVec3(9.0f, 0.0f, 0.0f);
    EXPECT_TRUE(o.CanAddElement(aMeshes[2]));
    o.RemoveElement(aMeshes[0]);
    // The vertex count is unsigned, so subtracting the 40 a second time would wrap it to a huge
    // number and the cluster would refuse everything afterwards.
    o.RemoveElement(aMeshes[0]);                    // not in any more: nothing changes
    EXPECT_EQ(o.m_uVertexCount, 0u);
    EXPECT_TRUE(o.CanAddElement(aMeshes[0])) << "taken out, it may come back";
    EXPECT_TRUE(o.CanAddElement(aMeshes[1]));
}

TEST(MergeMeshClusters, ValidCountAndMaterialSteppingWrap)
{
    qCMergeMeshCookConfigGo o;
    o.m_uMaxVertexCluster = 1000;
    // With no materials there is no last index to wrap to, so stepping has to leave the index
    // alone.
    o.Ui_NextMat();
    EXPECT_EQ(o.m_uDrawClusterMat, 0u) << "no materials: nothing moves";
    EXPECT_EQ(o.UI_GetNumValidCluster(), 0u);
    // Meshes 60 apart exceed the default radius of 50, so this material gets three clusters while
    // the two after it get one each. The differing counts show which material the index selects.
    AddMaterial(o, {0.0f, 60.0f, 120.0f}, 10);
    AddMaterial(o, {0.0f}, 10);
    AddMaterial(o, {0.0f, 1.0f}, 10);
    o.ClusterMaterials();
    EXPECT_EQ(o.UI_GetNumValidCluster(), 3u);
    o.Ui_PrevMat();
    EXPECT_EQ(o.m_uDrawClusterMat, 2u) << "back from the first goes to the last";
    EXPECT_EQ(o.UI_GetNumValidCluster(), 1u);
    o.Ui_NextMat();
    EXPECT_EQ(o.m_uDrawClusterMat, 0u) << "on from the last goes to the first";
    // Past the three materials, an index that stored or edited data could hold: the count answers
    // 0 instead of reading outside the list.
    o.m_uDrawClusterMat = 5;
    EXPECT_EQ(o.UI_GetNumValidCluster(), 0u);
}

TEST(MergeMeshClusters, ColoursFromTheFixedGenerator)
{
    struct Case
    {
        unsigned int m_uCluster, m_uMaterial;
        float m_fR, m_fG, m_fB;
    };
    // The numbers are fixed outputs, so a change to the seeding or to the order in which red,
    // green and blue are drawn shows up here. The last case uses two different non-zero indices,
    // which also catches swapped arguments.
    Case const aCases[] = {
        {0, 0, 0.00115970336f, 0.235572375f, 0.648152104f},
        {1, 0, 0.124149297f, 0.00650044252f, 0.389446699f},
        {2, 3, 0.985015412f, 0.402935881f, 0.578722495f},
    };
    for (Case const& c : aCases)
    {
        qCColor const o = qCMergeMeshCookConfigGo::ClusterColor(c.m_uCluster, c.m_uMaterial);
        EXPECT_FLOAT_EQ(o.m_fR, c.m_fR);
        EXPECT_FLOAT_EQ(o.m_fG, c.m_fG);
        EXPECT_FLOAT_EQ(o.m_fB, c.m_fB);
        EXPECT_EQ(o.m_fA, 1.0f);
    }
}

// The export nodes name the first texture a material holds, as "archive/stream".
TEST(MergeMeshExportNodes, TexturePathIsTheFirstTextureTheMaterialHolds)
{
    qCPhysicsGameTree oTree;
    auto const Texture = [](char const* a_szStream)
    {
        return qCTexture::Request(qCResourceRef("Col"_qs, qCTStr<char>(a_szStream), qCTRegisterClass<qCTexture>::MetaClass(), false),
                                  qCRscRequest::Default);
    };
    qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
    ASSERT_NE(pMaterial.Get(), nullptr);
    EXPECT_STREQ(qCMergeMeshCookConfigGo::ComputeTexturePath(nullptr).m_sz, "");
    EXPECT_STREQ(qCMergeMeshCookConfigGo::ComputeTexturePath(pMaterial.Get()).m_sz, "") << "no parameter";
    // A colour parameter and then a texture parameter without a texture come before the real ones,
    // so the search has to pass over both kinds and not stop at the first parameter.
    pMaterial->m_oParams.AddParamVec4(qCGfxId("u_tint"))->SetValueColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    pMaterial->m_oParams.AddParamTexture(qCGfxId("u_empty"));
    EXPECT_STREQ(qCMergeMeshCookConfigGo::ComputeTexturePath(pMaterial.Get()).m_sz, "") << "no texture held";
    pMaterial->m_oParams.AddParamTexture(qCGfxId("u_diffuse"))->m_tValue = Texture("Rocks/Rock.png");
    pMaterial->m_oParams.AddParamTexture(qCGfxId("u_detail"))->m_tValue = Texture("Moss.png");
    // The archive "Col" and the stream "Rocks/Rock.png" are joined by one slash and the stream
    // keeps its own. "Moss.png" was added later and is not reached.
    EXPECT_STREQ(qCMergeMeshCookConfigGo::ComputeTexturePath(pMaterial.Get()).m_sz, "Col/Rocks/Rock.png");
}

TEST(MergeMeshDirectory, NamesFromLevelDataStayUnderTheRoot)
{
    struct Case
    {
        std::string m_sName;
        bool m_bSafe;
    };
    // The refusal concerns ".." as a whole path component, with either slash as separator, so
    // "a..b/c" passes. The empty name passes too, since it selects the default directory, and 300
    // characters are refused for length alone.
    Case const aCases[] = {
        {"", true}, {"Levels/Forest", true}, {"..", false}, {"a/../..", false}, {"a\\..\\b", false},
        {"/etc", false}, {"C:/x", false}, {std::string(300, 'a'), false}, {"a..b/c", true},
    };
    for (Case const& c : aCases)
        EXPECT_EQ(qCMergeMeshCookConfigGo::IsSafeDirectoryName(qCTStr<char>(c.m_sName.c_str())), c.m_bSafe) << c.m_sName;
    qCMergeMeshCookConfigGo o;
    // The root is a global shared by all tests and is put back at the end. The checks in between
    // are EXPECTs, because a failing ASSERT would return early and leave "/res/" to the tests that
    // follow.
    qCTString<char> const sRoot = g_sArchiveManagerResourceRootDirectory;
    g_sArchiveManagerResourceRootDirectory = "/res/"_qs;
    EXPECT_STREQ(o.ComputeRepertoryName().m_sz, "/res/Mesh/Merged/Default/");
    o.m_sDirectoryName = "Levels/Forest"_qs;
    // The result ends in a slash, as it does for the default directory, so a file name can be
    // appended directly.
    EXPECT_STREQ(o.ComputeRepertoryName().m_sz, "/res/Levels/Forest/");
    g_sArchiveManagerResourceRootDirectory = sRoot;
}

TEST(MergeMeshDirectory, CookingConfigurationFillsTheDefaultsAndTheName)
{
    qCTestResourceTree oTree;
    // Only two settings are given, and the object limit is one the tool below already holds, which
    // shows that the configuration fills defaults and does not override.
    oTree.Write(oTree / "MergeMesh.ini", "[MergeMesh]\nMaxVertexCluster=4000\nMaxGameObjectVertex=900\n");
    qCConfigFileSet oSet;
    ASSERT_TRUE(oSet.AddCfgFile(qCTStr<char>((oTree / "MergeMesh.ini").c_str())));
    qCTString<char> const sRoot = g_sArchiveManagerResourceRootDirectory;
    g_sArchiveManagerResourceRootDirectory = "/res/"_qs;
    qCArchiveEntry oEntry;
    oEntry.m_sSourcePath = "/res/Levels/Forest.level.ot"_qs;
    qCResourceCookingInfo oInfo(*qCTRegisterClass<qCMergeMeshCookConfigGo>::MetaClass(), oEntry, ""_qs, ""_qs, &oSet,
                                nullptr);
    qCMergeMeshCookConfigGo o;
    o.m_uMaxGameObjectVertex = 50;      // not the default: kept
    EXPECT_TRUE(o.ConfigMerge(oInfo));
    EXPECT_EQ(o.m_uMaxVertexCluster, 4000u);
    EXPECT_EQ(o.m_uMaxGameObjectVertex, 50u);
    // The name was empty, so it is derived from the level's source path: the root "/res/" and the
    // ending ".level.ot" are dropped from "/res/Levels/Forest.level.ot" and "MergedMesh\" is put
    // in front.
    EXPECT_STREQ(o.m_sDirectoryName.m_sz, "MergedMesh\\Levels/Forest");
    qCMergeMeshCookConfigGo oBad;
    // A name that is already set is kept and not derived, so it reaches the check as it stands and
    // its ".." components are refused.
    oBad.m_sDirectoryName = "../../outside"_qs;
    EXPECT_FALSE(oBad.ConfigMerge(oInfo));
    g_sArchiveManagerResourceRootDirectory = sRoot;
}

TEST(MergeMeshMerge, ChecksExporterAndDirectoryBeforeTouchingTheLevel)
{
    qCTestResourceTree oTree;
    qCMergeMeshCookConfigGo o;
    std::string const sDirectory = oTree / "Merged";
    // Holds in any test order only because each scoped exporter is marked abstract again when its
    // scope ends.
    ASSERT_FALSE(qCMergeMeshCookConfigGo::HasConcreteExporter()) << "the engine ships no exporter";
    // The tool's directory name is still empty, which is an accepted name, so the missing exporter
    // is the sole reason for this refusal.
    EXPECT_FALSE(o.MergeFromGeneratedCluster(qCTStr<char>(sDirectory.c_str())));
    qSScopedTestExporter const oExporter;
    EXPECT_TRUE(qCMergeMeshCookConfigGo::HasConcreteExporter());
    // With an exporter present, the name is now what gets refused. The check looks at the tool's
    // own name: the directory passed in is the same as in the call above.
    o.m_sDirectoryName = "/outside"_qs;
    EXPECT_FALSE(o.MergeFromGeneratedCluster(qCTStr<char>(sDirectory.c_str())));
    std::ifstream oProbe(sDirectory);
    EXPECT_FALSE(oProbe.good()) << "nothing made for a refused name";
}

TEST(MergeMeshMerge, TheCookingMergeLeavesALevelWithoutMeshesAsItWas)
{
    qCTestResourceTree oTree;
    qCConfigFileSet oSet;
    qCArchiveEntry oEntry;
    oEntry.m_sSourcePath = "Levels/Empty.level.ot"_qs;
    qCResourceCookingInfo oInfo(*qCTRegisterClass<qCMergeMeshCookConfigGo>::MetaClass(), oEntry, ""_qs, ""_qs, &oSet,
                                nullptr);
    qCGameLevel oLevel;
    qCGameObject* const pOwn = qCTRegisterClass<qCMergeMeshCookConfigGo>::ms_pMetaClass->CreateObjectPtrT<qCMergeMeshCookConfigGo>();
    // No concrete exporter exists in this test, so the merge itself is refused, and the tool has
    // to be taken out of the level on that path too.
    oLevel.AddGameObject(*pOwn);
    // The level's own tool is used and taken out; a level without one gets one for the run only.
    qMergeLevel(oLevel, oInfo);
    EXPECT_EQ(oLevel.GetGameObjects().GetLength(), 0u);
    qMergeLevel(oLevel, oInfo);
    EXPECT_EQ(oLevel.GetGameObjects().GetLength(), 0u);
}

namespace
{
// Box-geometry static meshes in a level beside the tool.
class MergeMeshCollect : public qCStaticMeshSceneTest
{
protected:
    // A null geometry name gives an object without geometry. The flags and the position can be set
    // after the object is created because the tool reads them only when GenerateCluster runs.
    qCStaticMeshGO* AddMesh(char const* a_szGeometry, qCTriBool::EType a_eIgnored, bool a_bVisibleOnStart, float a_fX)
    {
        qCStaticMeshGO* const p = Add<qCStaticMeshGO>(a_szGeometry);
        p->m_bIgnoredByMerge = qCTriBool(a_eIgnored);
        p->SetVisibleOnStart(a_bVisibleOnStart);
        p->SetInitialPos(qCVec3(a_fX, 0.0f, 0.0f));
        return p;
    }
};
} // namespace

TEST_F(MergeMeshCollect, TakesVisibleOrForcedMeshesUnderTheObjectLimit)
{
    struct Case
    {
        char const* m_szName;
        char const* m_szGeometry;
        qCTriBool::EType m_eIgnored;
        bool m_bVisibleOnStart;
        bool m_bTaken;
    };
    // True leaves an object out whatever its visibility, False takes it even when hidden, and
    // Default follows the visibility. The last row shows that being forced does not help an object
    // that has no mesh to merge.
    Case const aCases[] = {
        {"visible, unset", "Box.qgeo", qCTriBool::Default, true, true},
        {"visible, not ignored", "Box.qgeo", qCTriBool::False, true, true},
        {"visible, ignored", "Box.qgeo", qCTriBool::True, true, false},
        {"hidden, unset", "Box.qgeo", qCTriBool::Default, false, false},
        {"hidden, not ignored", "Box.qgeo", qCTriBool::False, false, true},
        {"hidden, ignored", "Box.qgeo", qCTriBool::True, false, false},
        {"empty geometry", nullptr, qCTriBool::False, true, false},
    };
    qCMergeMeshCookConfigGo* const pTool = q2dGraphCreate<qCMergeMeshCookConfigGo>();
    m_oLevel.AddGameObject(*pTool);
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        qCStaticMeshGO* const p = AddMesh(c.m_szGeometry, c.m_eIgnored, c.m_bVisibleOnStart, 0.0f);
        // Set anew for each case, since the previous one leaves its own limit on the shared tool.
        // The comparison is strict, so no vertex count is below 0.
        pTool->m_uMaxGameObjectVertex = 0;
        pTool->GenerateCluster();
        EXPECT_EQ(pTool->GetMaterials().GetLength(), 0u) << "a limit of 0 takes nothing";
        pTool->m_uMaxGameObjectVertex = 100000;
        pTool->GenerateCluster();
        // Summed over the materials and expected to be exactly 1, which also shows that a new
        // GenerateCluster replaces the earlier records and does not add to them.
        unsigned int uTaken = 0;
        for (unsigned int u = 0; u < pTool->GetMaterials().GetLength(); ++u)
            uTaken += pTool->GetMaterials()[u].m_vMeshes.GetLength();
        EXPECT_EQ(uTaken, c.m_bTaken ? 1u : 0u);
        if (c.m_bTaken)
        {
            qCMergeMeshCookConfigGo::qExportMesh const& r = pTool->GetMaterials()[0].m_vMeshes[0];
            EXPECT_EQ(r.m_pObject, p);
            EXPECT_GT(r.m_uVertexCount, 0u);
            // The limit is copied out of the record before the next call, which rebuilds the list
            // that r refers to; r must not be used after it.
            pTool->m_uMaxGameObjectVertex = r.m_uVertexCount;
            pTool->GenerateCluster();
            EXPECT_EQ(pTool->GetMaterials().GetLength(), 0u) << "an object at the limit is left out";
        }
        // Taken out of the level before it is destroyed, so the level keeps no dangling pointer
        // and the next case starts with the tool alone.
        m_oLevel.RemoveGameObject(*p);
        qISerializer::_DestroyObject(p);
    }
}

TEST_F(MergeMeshCollect, MeshesSixtyMetresApartFormTwoClusters)
{
    qCMergeMeshCookConfigGo* const pTool = q2dGraphCreate<qCMergeMeshCookConfigGo>();
    m_oLevel.AddGameObject(*pTool);
    // The mesh at 2 comes after the one at 60 has opened cluster 1, yet first fit tries cluster 0
    // first and 2 is within its radius, hence 0, 1, 0.
    for (float fX : {0.0f, 60.0f, 2.0f})
        AddMesh("Box.qgeo", qCTriBool::Default, true, fX);
    pTool->m_uMaxGameObjectVertex = 100000;
    // Needed because the default budget is 0, and no vertex sum is below that, so every mesh would
    // end up alone.
    pTool->m_uMaxVertexCluster = 100000;
    pTool->GenerateCluster();
    ASSERT_EQ(pTool->GetMaterials().GetLength(), 1u);
    EXPECT_EQ(ClustersOf(*pTool, 0), (std::vector<unsigned int>{0, 1, 0}));
    EXPECT_EQ(pTool->UI_GetNumValidCluster(), 2u);
    // Cluster 0 holds the objects at 0 and 2, whose mean is 1.
    EXPECT_NEAR(pTool->GetMaterials()[0].m_vClusters[0].m_vMean.m_fX, 1.0f, 1e-5f);
}

TEST_F(MergeMeshCollect, MergeWritesOneFilePerClusterAndReplacesWhatItMerged)
{
    qSScopedTestExporter const oExporter;
    qCMergeMeshCookConfigGo* const pTool = q2dGraphCreate<qCMergeMeshCookConfigGo>();
    m_oLevel.AddGameObject(*pTool);
    pTool->m_sDirectoryName = "Merged"_qs;
    pTool->m_uMaxGameObjectVertex = 100000;
    pTool->m_uMaxVertexCluster = 100000;
    // With the default radius of 50 these form the groups 0 and 1, and 60 together with the
    // collision object placed at 61 below. The box at 200 is too far from both and stays alone.
    for (float fX : {0.0f, 1.0f, 60.0f})
        AddMesh("Box.qgeo", qCTriBool::Default, true, fX);
    qCStaticColMeshGO* const pCol = q2dGraphCreate<qCStaticColMeshGO>();
    pCol->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, "Box.qgeo"_qs);
    pCol->SetInitialPos(qCVec3(61.0f, 0.0f, 0.0f));
    m_oLevel.AddGameObject(*pCol);
    qCStaticMeshGO* const pAlone = AddMesh("Box.qgeo", qCTriBool::Default, true, 200.0f);
    pTool->GenerateCluster();
    ASSERT_EQ(pTool->GetMaterials().GetLength(), 1u);
    // Kept as a number before the merge, which takes the boxes out of the level and may leave
    // their records unusable.
    unsigned int const uBox = pTool->GetMaterials()[0].m_vMeshes[0].m_uVertexCount;
    ASSERT_GT(uBox, 0u);
    ASSERT_TRUE(pTool->MergeLvl());
    std::string const sRoot = g_sArchiveManagerResourceRootDirectory.m_sz;
    // The names carry the material index and then the cluster index: one material, clusters 0 and
    // 1.
    for (char const* szFile : {"Merged/Mesh_0_0.dadu", "Merged/Mesh_0_1.dadu"})
    {
        SCOPED_TRACE(szFile);
        std::ifstream oFile(sRoot + szFile, std::ios::binary);
        ASSERT_TRUE(oFile.good());
        std::string const sBytes((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
        qCGeometry oBack;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sBytes.data()), sBytes.size(), oBack));
        ASSERT_EQ(oBack.GetMeshCount(), 1u);
        ASSERT_TRUE(oBack.m_vpMeshes[0]->m_pMeshBuffer.Get());
        // The count is exactly double because the boxes' vertices are put one after the other,
        // without joining equal ones.
        EXPECT_EQ(oBack.m_vpMeshes[0]->m_pMeshBuffer->GetVertexCount(), 2 * uBox) << "two boxes in one mesh";
        oBack.Unload();
    }
    std::ifstream oThird(sRoot + "Merged/Mesh_0_2.dadu");
    EXPECT_FALSE(oThird.good()) << "a lone one-mesh object is left alone";
    // Left: the tool, the collision object without geometry, the lone box, two merged meshes.
    qCTVector<qCGameObject*> const& rv = m_oLevel.GetGameObjects();
    // Six objects went in: the tool, three plain boxes, the collision object and the lone box. The
    // three plain boxes go and two merged meshes come, which makes five.
    ASSERT_EQ(rv.GetLength(), 5u);
    EXPECT_TRUE(rv.Find(pCol, nullptr));
    // Its geometry is now part of the merged mesh and would be drawn twice if it stayed, but the
    // object itself remains for its collision.
    EXPECT_TRUE(pCol->Ui_GetGeoCpt().m_rrGeometry.IsEmpty());
    EXPECT_TRUE(rv.Find(pAlone, nullptr));
    EXPECT_FALSE(pAlone->Ui_GetGeoCpt().m_rrGeometry.IsEmpty());
    unsigned int uMerged = 0;
    // What is none of the three known objects must have been added by the merge, which is what
    // makes the cast to a static mesh below valid.
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (rv[u] != pCol && rv[u] != pAlone && rv[u] != pTool)
        {
            ++uMerged;
            // The positions are already in the merged vertices, so an object placed anywhere but
            // the origin would shift them a second time.
            EXPECT_EQ(static_cast<qCStaticMeshGO*>(rv[u])->GetInitialPos(), qCVec3()) << "the nodes carry the placement";
        }
    EXPECT_EQ(uMerged, 2u);
}
