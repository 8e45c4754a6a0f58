// Scene "skinned strip": an animated object drawn skinned on the software
// rasteriser, 320 x 180, orthographic, flat white on grey. The rig comes
// from the shared fixture, written into a temporary resource tree and loaded
// by request: Bend turns Mid a quarter about z over 1 s, Sway turns Root by
// -30 degrees. Frames at 0 s, at 0.5 s of Bend, and 0.25 s into a 0.5 s
// cross-fade from Bend to Sway. Each GPU-skinned frame matches the same
// strip skinned on the CPU and drawn unskinned; the PNGs beside the test
// guard the pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
// The half extents share the frame's aspect, (8/3) / 1.5 = 320 / 180, so the scale is equal both
// ways. Change one of the four sizes alone and the strip is stretched.
constexpr int c_iStripWidth = 320, c_iStripHeight = 180;
// Centred on (0.5, 1.25) so that even the straight strip is off-centre both
// ways: x in [-13/6, 19/6], y in [-0.25, 2.75], sixty pixels a metre.
constexpr float c_fStripHalfX = 8.0f / 3.0f, c_fStripHalfY = 1.5f, c_fStripCentreX = 0.5f, c_fStripCentreY = 1.25f;

// Each vertex moved by the blend of its bone matrices, then placed by the camera.
constexpr char c_szStripSkinVertex[] =
    "in vec3 position;\n"
    "in vec4 inSkinWeights;\n"
    "in vec4 inSkinIndices;\n"
    "uniform mat4 boneMatrix[48];\n"
    "uniform mat4 modelViewProj;\n"
    "void main()\n"
    "{\n"
    "    mat4 m = boneMatrix[int(inSkinIndices.x)] * inSkinWeights.x + boneMatrix[int(inSkinIndices.y)] * inSkinWeights.y\n"
    "           + boneMatrix[int(inSkinIndices.z)] * inSkinWeights.z + boneMatrix[int(inSkinIndices.w)] * inSkinWeights.w;\n"
    "    gl_Position = modelViewProj * (m * vec4(position, 1.0));\n"
    "}\n";

class qCStripTestLayer : public qCGlTestViewLayer
{
public:
    qCStripTestLayer()
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(-c_fStripCentreX, -c_fStripCentreY, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        // Each half extent is scaled to 1: the right edge 19/6 becomes 19/6 - 1/2 = 8/3 in view
        // space, then 8/3 * 3/8 = 1.
        m_oProjection.SetRow(0, qCVec3(1.0f / c_fStripHalfX, 0.0f, 0.0f));
        m_oProjection.SetRow(1, qCVec3(0.0f, 1.0f / c_fStripHalfY, 0.0f));
        // World z 0 sits at view depth 10 and lands midway between the clip planes: 10 * 0.2 - 2 =
        // 0, while depth 5 gives -1 and 15 gives 1.
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 0.2f));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -2.0f));
    }
};

qSTime _qStripFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}
} // namespace

// Holds the whole chain from files to framebuffer. SetUp writes and loads the assets, puts a white
// material on the mesh and makes m_oStates the current cache; Draw renders a graph as it stands;
// CheckFrame rebuilds the strip on the CPU from the same pose and compares. A failed ASSERT in
// SetUp skips the rest of it and the test body but still reaches TearDown, which therefore tests
// what exists before releasing it.
class qCGlSkinnedStripTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        ASSERT_TRUE(qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo"));
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                          qSAnimationKeyFormat::F2A2));
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree, "Anims/Sway.qanm", qCSkinnedStripFixture::Sway(),
                                                          qSAnimationKeyFormat::Plain));
        m_oTree.Add("@shaders/Skin.gl.vx", c_szStripSkinVertex);
        m_oTree.Add("@shaders/Skin.gl.px", c_szColorFragment);
        m_oTree.Add("@shaders/Flat.gl.vx", c_szGlTestPositionVertex);
        m_oTree.Add("@shaders/Flat.gl.px", c_szColorFragment);
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_bScanned = true;

        qCRscRequest const oRequest(qCRscRequest::c_uNoCooking);
        m_pGeometry = qCGeometry::Request(
            qCResourceRef(qCTStr<char>("Models"), qCTStr<char>("Strip.qgeo"), qCTRegisterClass<qCGeometry>::MetaClass()),
            oRequest);
        m_pBend = qCAnimation::Request(
            qCResourceRef(qCTStr<char>("Anims"), qCTStr<char>("Bend.qanm"), qCTRegisterClass<qCAnimation>::MetaClass()),
            oRequest);
        m_pSway = qCAnimation::Request(
            qCResourceRef(qCTStr<char>("Anims"), qCTStr<char>("Sway.qanm"), qCTRegisterClass<qCAnimation>::MetaClass()),
            oRequest);
        // A non-null pointer is not taken as proof of a load, so m_bDefaultLoaded must be clear
        // too. The counts guard later indexing: CpuSkinned takes mesh 0 and the test reads matrix
        // 2 of the pose.
        ASSERT_TRUE(m_pGeometry.Get() && !m_pGeometry->m_bDefaultLoaded && m_pGeometry->GetMeshCount() == 1);
        ASSERT_TRUE(m_pGeometry->m_pSkeleton.Get() && m_pGeometry->m_pSkeleton->GetBoneCount() == 3);
        ASSERT_TRUE(m_pBend.Get() && !m_pBend->m_bDefaultLoaded && m_pBend->m_vTracks.GetLength() == 3);
        ASSERT_TRUE(m_pSway.Get() && !m_pSway->m_bDefaultLoaded && m_pSway->m_vTracks.GetLength() == 3);
        EXPECT_EQ(m_pBend->m_vTracks[1].m_uKeyFormat, unsigned(qSAnimationKeyFormat::F2A2));

        m_pSkin = Shader("Skin", m_oSkinEntry);
        m_pFlat = Shader("Flat", m_oFlatEntry);
        qCMesh& rMesh = *m_pGeometry->m_vpMeshes[0];
        // Replaces whatever material the mesh was loaded with, so that the GPU strip and its CPU
        // twin share the fragment shader and the colour and differ in the vertex shader.
        rMesh.m_pMaterial = WhiteMaterial(m_pSkin);
        rMesh.m_pMeshBuffer->InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(*rMesh.m_pMeshBuffer));
        m_vpInstalled.push_back(rMesh.m_pMeshBuffer);
        g_oGl.Viewport(0, 0, c_iStripWidth, c_iStripHeight);
        // Init sends GL calls and so needs the context. The cache is made current after it, so
        // users of g_pCurrentGlStates find an initialised record.
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        // m_oStates dies with the fixture, so the global must not keep its address. The comparison
        // leaves a cache set by other code in place.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            // Uninstalling comes first, while the vector still holds the buffers and the module
            // still has its resources.
            for (auto& rp : m_vpInstalled)
                m_pModule->UninstallMeshBuffer(*rp);
            m_vpInstalled.clear();
            m_vpGeometries.clear();
            // The shaders point to m_oSkinEntry and m_oFlatEntry, members of this fixture. That
            // pointer is cleared before the reference is dropped, so a shader that something else
            // still holds is not left with a dangling entry. A shader SetUp never reached is null
            // and passed over.
            for (qCTResourcePtr<qCShader>* pp : {&m_pSkin, &m_pFlat})
                if (pp->Get())
                {
                    (*pp)->ClearAllVariants();
                    (*pp)->m_pArchiveEntry = nullptr;
                    pp->_Set(nullptr);
                }
            m_pGeometry._Set(nullptr);
            m_pBend._Set(nullptr);
            m_pSway._Set(nullptr);
            // The flushes come after the fixture has dropped its own references to these
            // resources, and before the module frees its resources.
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oAnimationLibrary.FlushPendingResources();
            m_pModule->FreeModuleResources();
        }
        ShutDownFolder();
        qCGlslModuleTest::TearDown();
    }
    // A shader whose sources are "@shaders/<name>.gl.vx" and ".gl.px".
    qCTResourcePtr<qCShader> Shader(char const* a_szName, qCArchiveEntry& a_rEntry)
    {
        // The entry's name ties the shader to its sources: "Skin" gives "Skin.px.ot", whose stem
        // is that of "@shaders/Skin.gl.vx" in the tree. The shader keeps the address of a_rEntry,
        // so the entry must live until TearDown clears that pointer.
        qCTResourcePtr<qCShader> p = qCShader::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()), qCRscRequest::Default);
        a_rEntry.m_oName.SetName(qCTStr<char>((std::string(a_szName) + ".px.ot").c_str()));
        p->m_pArchiveEntry = &a_rEntry;
        return p;
    }
    static qCTResourcePtr<qCMaterial> WhiteMaterial(qCTResourcePtr<qCShader> const& a_pShader)
    {
        // Opaque matches the one pass that Draw adds to its layer. With culling off, the winding
        // of the strip's triangles cannot remove any of them from the picture.
        qCTResourcePtr<qCMaterial> p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
        p->m_pShader = a_pShader;
        p->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(1.0f, 1.0f, 1.0f, 1.0f));
        p->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        p->SetFaceCulling(qCMaterial::NoCulling);
        p->m_bSelfIlluminated = true;
        return p;
    }
    // The object's strip skinned on the CPU by its drawn pose, as a plain
    // geometry with the flat material.
    qCTResourcePtr<qCGeometry> CpuSkinned(qCAnimGraphic3dObject const& a_roObject, qSTriangleMesh& a_rSkinned)
    {
        qSTriangleMesh const& roSource = *m_pGeometry->m_vpMeshes[0]->m_pMeshBuffer->m_oInstances.GetSingle();
        qCTResourcePtr<qCMeshBuffer> pBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qSTriangleMesh& rTarget = *pBuffer->GrabSingle();
        rTarget.ClearContent();
        // AddStrip first gives the target its vertices and triangles, then SoftSkinMesh writes the
        // moved vertices into it. The pose is read as it is now, so this has to run before the
        // object's next update.
        rTarget.AddStrip(qCSkinnedStripFixture::c_uSegments, false);
        m_pGeometry->m_pSkeleton->SoftSkinMesh(roSource, rTarget, a_roObject.GetDrawnPose().m_vMatrices,
                                               a_roObject.m_vMeshBindings[0]);
        // A second copy for the caller's bounds check. The same AddStrip call builds both meshes,
        // so one vertex count serves both.
        a_rSkinned.ClearContent();
        a_rSkinned.AddStrip(qCSkinnedStripFixture::c_uSegments, false);
        for (unsigned int u = 0; u < rTarget.GetNbVertices(); ++u)
            a_rSkinned.m_vVertices[u] = rTarget.m_vVertices[u];
        // Done after skinning, as the box of the straight strip need not hold the bent one.
        pBuffer->RecomputeBBox();
        pBuffer->InvalidateAllLockFlags();
        EXPECT_TRUE(m_pModule->InstallMeshBuffer(*pBuffer));
        m_vpInstalled.push_back(pBuffer);
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = pBuffer;
        pMesh->m_pMaterial = WhiteMaterial(m_pFlat);
        qCTResourcePtr<qCGeometry> pGeometry = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));
        pGeometry->_AddMesh(pMesh);
        m_vpGeometries.push_back(pGeometry);
        return pGeometry;
    }
    // Renders the graph once through a new pipeline and reads the picture back. It advances no
    // time, so the caller must have updated the graph beforehand.
    qSTestImage Draw(qCSceneGraph& a_roGraph)
    {
        qCRenderPipeline oPipeline;
        qCStripTestLayer* const pLayer = new qCStripTestLayer;
        pLayer->AddDefaultOpaquePass();
        pLayer->SetEnabled(true);
        pLayer->SetContexts();
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        qCGlTestPassHandler oHandler(*pLayer);
        a_roGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
        // Without this count, two empty frames would match each other and pass the comparison with
        // the CPU strip.
        EXPECT_EQ(oHandler.m_uTaken, 1u);
        qCGfxView oView;
        oView.SetSize(qCUInt2(c_iStripWidth, c_iStripHeight));
        oPipeline.Render(oView);
        g_oGl.ReadBuffer(GL_BACK);
        return qReadFramebuffer(c_iStripWidth, c_iStripHeight);
    }
    // The GPU frame against the CPU-skinned strip drawn plain, whose every
    // vertex the object's world bounds hold; then against the PNG.
    void CheckFrame(qCAnimGraphic3dObject const& a_roObject, qSTestImage const& a_roFrame, char const* a_szName)
    {
        qSTriangleMesh oSkinned;
        qCSceneGraph oGraph;
        qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
        qCGraphic3dObject* const pPlain = new qCGraphic3dObject;
        pPlain->SetGeometry(CpuSkinned(a_roObject, oSkinned));
        pNode->AttachObject(*pPlain);
        oGraph.GrabRootNode().AttachChild(*pNode);
        oGraph.StepRun(qSTime());
        // The skinned vertices are in the object's space and the bounds in the world's; they
        // compare directly because the test never moves the node or the object. There is no
        // tolerance: a vertex on the box passes, one just outside fails.
        qCBox3 const& roBounds = a_roObject.GetWorldBounds();
        for (unsigned int u = 0; u < oSkinned.GetNbVertices(); ++u)
        {
            qCVec3 const& v = oSkinned.m_vVertices[u].m_v3Position;
            EXPECT_TRUE(v.m_fX >= roBounds.m_v3Min.m_fX && v.m_fX <= roBounds.m_v3Max.m_fX && v.m_fY >= roBounds.m_v3Min.m_fY &&
                        v.m_fY <= roBounds.m_v3Max.m_fY && v.m_fZ >= roBounds.m_v3Min.m_fZ && v.m_fZ <= roBounds.m_v3Max.m_fZ)
                << a_szName << " vertex " << u;
        }
        qSTestImage const oCpu = Draw(oGraph);
        // The CPU twin shows an error in GPU skinning; the PNG also shows one that alters both
        // paths alike, such as a wrong pose, which the twin would share.
        EXPECT_TRUE(qMatchesReference(a_roFrame, oCpu, (std::string(a_szName) + "Cpu").c_str()));
        EXPECT_TRUE(qMatchesReferencePng(a_roFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png", a_szName));
    }

    qCTestResourceTree m_oTree;
    qCGlStates m_oStates;
    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCTResourcePtr<qCAnimation> m_pBend, m_pSway;
    qCArchiveEntry m_oSkinEntry, m_oFlatEntry;
    qCTResourcePtr<qCShader> m_pSkin, m_pFlat;
    // Every buffer given to InstallMeshBuffer has to be recorded here, since TearDown uninstalls
    // what this vector lists.
    std::vector<qCTResourcePtr<qCMeshBuffer>> m_vpInstalled;
    std::vector<qCTResourcePtr<qCGeometry>> m_vpGeometries;
};

TEST_F(qCGlSkinnedStripTest, BendThenCrossFadeToSway)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCSceneGraph oGraph;
    oGraph.SetEditorMode();
    qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
    qCAnimGraphic3dObject* const pObject = new qCAnimGraphic3dObject;
    pObject->SetGeometry(m_pGeometry);
    EXPECT_FLOAT_EQ(pObject->m_fMaxDistanceBoneToVx, qCSkinnedStripFixture::Reach());
    pNode->AttachObject(*pObject);
    oGraph.GrabRootNode().AttachChild(*pNode);
    oGraph.UpdateFromEditor(qSTime());

    // 0 s: Bend starts straight, the bind pose.
    pObject->SetAnimation(m_pBend, false, qSRootMotion::None);
    CheckFrame(*pObject, Draw(oGraph), "SkinnedStripStart");

    // 0.5 s: Mid turned 45 degrees.
    oGraph.UpdateFromEditor(_qStripFrame(0.5f));
    // A quarter turn in 1 s gives 45 degrees at 0.5 s. The expected place is that of a bone one
    // metre beyond a joint at (0, 1): (-sin 45, 1 + cos 45) = (-0.7071068, 1.7071068).
    qCVec3 const vTip = pObject->GetDrawnPose().m_vMatrices[2].GetTranslation();
    EXPECT_NEAR(vTip.m_fX, -0.7071068f, 1e-5f);
    EXPECT_NEAR(vTip.m_fY, 1.7071068f, 1e-5f);
    EXPECT_NEAR(vTip.m_fZ, 0.0f, 1e-5f);
    CheckFrame(*pObject, Draw(oGraph), "SkinnedStripBend");

    // 0.25 s into a 0.5 s fade to Sway: Bend at 0.75 and Sway at 0.25, half each.
    pObject->BlendAnimation(m_pSway, 0.5f, false, qSRootMotion::None);
    oGraph.UpdateFromEditor(_qStripFrame(0.25f));
    // Half of the fade is still to come. Were it over, the frame would show Sway alone and prove
    // nothing about blending.
    EXPECT_TRUE(pObject->m_oBlendNode.IsFading());
    CheckFrame(*pObject, Draw(oGraph), "SkinnedStripFade");
}
