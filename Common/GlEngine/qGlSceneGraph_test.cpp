// Scene "hierarchy": a scene graph drawn on the software rasteriser through a
// view layer's opaque pass. A parent node turned a quarter about Y and moved
// to (3, 0, 0) carries six unit cubes in flat colours: two plain, one hidden,
// one with invalid bounds, one outside the view, one across the left edge. A
// handler culls with a frustum culler and feeds the pass. Probes check each
// visible cube at its projected world-box centre and that the left-out
// colours appear nowhere; the PNGs beside the test guard the rest.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderCuller.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
// 160 x 90 pixels over 16 x 9 units keeps pixels square, so the face of a unit cube covers 10 x 10
// = 100 pixels.
constexpr int c_iHierarchyWidth = 160, c_iHierarchyHeight = 90;
// The orthographic view: x in [-8, 8], y in [-4.5, 4.5], z in [-5, 5]: ten pixels a unit.
constexpr float c_fHierarchyHalfX = 8.0f, c_fHierarchyHalfY = 4.5f, c_fHierarchyHalfZ = 5.0f;

// Row 3 holds the translations. The view adds 10 to z and the projection then computes z / 5 - 2,
// so a world z of -5 becomes 5 / 5 - 2 = -1 and a z of 5 becomes 15 / 5 - 2 = 1. These matrices
// and the culler's planes describe the same box and must change together.
class qCHierarchyTestLayer : public qCGlTestViewLayer
{
public:
    qCHierarchyTestLayer()
    {
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(0.0f, 0.0f, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(0, qCVec3(1.0f / c_fHierarchyHalfX, 0.0f, 0.0f));
        m_oProjection.SetRow(1, qCVec3(0.0f, 1.0f / c_fHierarchyHalfY, 0.0f));
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 1.0f / c_fHierarchyHalfZ));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -2.0f));
    }
};

// The camera's frustum.
class qCHierarchyTestCuller : public qCFrustumRenderCuller
{
public:
    // Opposite normals share one distance, so the six planes enclose the box of the orthographic
    // view. The identity matrix leaves them in world space. Measured from z = -10, the distances 5
    // and 15 reach z = -5 and z = 5, the same depth range as the projection.
    qCHierarchyTestCuller()
    {
        qCFrustum oFrustum;
        float const af[6] = {c_fHierarchyHalfX, c_fHierarchyHalfX, c_fHierarchyHalfY,
                             c_fHierarchyHalfY, c_fHierarchyHalfZ, c_fHierarchyHalfZ};
        qCVec3 const av[6] = {qCVec3(-1, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0),
                              qCVec3(0, -1, 0), qCVec3(0, 0, -1), qCVec3(0, 0, 1)};
        for (unsigned int i = 0; i < 6; ++i)
            oFrustum.m_aPlanes[i] = qCPlane(av[i], af[i]);
        Setup(qCMatrix4::Identity, oFrustum, qCVec3(0.0f, 0.0f, -10.0f), 5.0f, 15.0f);
    }
};

struct qSHierarchyCube
{
    char const* m_szName;
    qCVec3 m_vLocal;                        // under the parent: local z becomes world x
    uint8_t m_auColor[3];
    bool m_bShown;                          // expected on screen (centre probe)
};
// With the parent at x = 3, world x is 3 plus local z: red lands at 3, green at 5 and the outside
// cube at 23, far beyond the edge at 8. The last one is centred on -8 and reaches from -8.5 to
// -7.5, so about half of it shows. Its place at the end matters, because CheckFrame recognises the
// straddling cube by being last. The colours must stay distinct, since cubes are told apart by
// colour alone.
qSHierarchyCube const c_aHierarchyCubes[] = {
    {"red", qCVec3(0.0f, 1.5f, 0.0f), {255, 0, 0}, true},
    {"green", qCVec3(0.0f, -1.5f, 2.0f), {0, 255, 0}, true},
    {"hidden", qCVec3(0.0f, 0.0f, -2.0f), {0, 0, 255}, false},
    {"invalid bounds", qCVec3(0.0f, 1.5f, -3.0f), {255, 0, 255}, false},
    {"outside", qCVec3(0.0f, 0.0f, 20.0f), {255, 255, 0}, false},
    {"across the left edge", qCVec3(0.0f, -1.0f, -11.0f), {0, 255, 255}, false},
};
} // namespace

class qCGlSceneGraphTest : public qCGlslModuleTest
{
protected:
    // Without a context the setup ends here, leaving the shader and the cube empty; TearDown tests
    // for that.
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        // The shader sources are on disk before the shader object is requested and named, so they
        // can be found when a variant is needed.
        qCTestFolder::Write(m_oFolder / "@shaders/Flat.gl.vx", c_szGlTestPositionVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/Flat.gl.px", c_szColorFragment);
        m_pFlat = qCShader::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()), qCRscRequest::Default);
        m_oFlatEntry.m_oName.SetName(qCTStr<char>("Flat.px.ot"));
        // The shader gets a plain pointer to a fixture member, which TearDown takes back before it
        // lets the shader go.
        m_pFlat->m_pArchiveEntry = &m_oFlatEntry;
        m_pCube = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        // Contents and bounding box are complete before the buffer is installed in the module.
        m_pCube->LoadDefault();
        m_pCube->RecomputeBBox();
        m_pCube->InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(*m_pCube));
        g_oGl.Viewport(0, 0, c_iHierarchyWidth, c_iHierarchyHeight);
        // The cache is initialised before it becomes the global one, so drawing code never meets
        // it unprepared.
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    // Releases from the users down to what they use: geometries hold meshes, meshes hold materials
    // and the cube, and materials hold the shader. The module's resources and the base class's
    // teardown come last, since the steps before them still need the module.
    void TearDown() override
    {
        // Clears the global pointer only if it is this fixture's, because SetUp may have stopped
        // before setting it.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            m_vpGeometries.clear();
            if (m_pFlat.Get())
            {
                m_pFlat->ClearAllVariants();
                m_pFlat->m_pArchiveEntry = nullptr;
                m_pFlat._Set(nullptr);
            }
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            // The cube may be missing if SetUp stopped early. It is uninstalled while the
            // reference still keeps it alive.
            if (m_pCube.Get())
                m_pModule->UninstallMeshBuffer(*m_pCube);
            m_pCube._Set(nullptr);
            qCGeometry::FlushPendingLibraries();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    // One mesh: the shared cube with a flat material of the colour.
    qCTResourcePtr<qCGeometry> CubeGeometry(uint8_t const a_auColor[3])
    {
        qCTResourcePtr<qCMaterial> pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
        pMaterial->m_pShader = m_pFlat;
        // The channels are only 0 or 255, which become exactly 0.0 or 1.0, so the drawn pixels can
        // be compared for equality without a tolerance.
        pMaterial->m_oParams.AddParamVec4(qCGfxId("u_color"))
            ->SetValue(qCVec4(a_auColor[0] / 255.0f, a_auColor[1] / 255.0f, a_auColor[2] / 255.0f, 1.0f));
        pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        // With culling off, the winding of the cube's faces cannot decide whether a face appears.
        pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = m_pCube;
        pMesh->m_pMaterial = pMaterial;
        qCTResourcePtr<qCGeometry> pGeometry = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));
        pGeometry->_AddMesh(pMesh);
        // Keeps a reference beyond the test body, so TearDown decides when the geometry goes.
        m_vpGeometries.push_back(pGeometry);
        return pGeometry;
    }
    // Walks the graph's render cache into the layer's passes and draws the frame.
    qSTestImage Draw(qCSceneGraph& a_roGraph, qCRenderPipeline& a_roPipeline, qCHierarchyTestLayer& a_roLayer,
                     unsigned int& a_ruTaken)
    {
        qCHierarchyTestCuller oCuller;
        qCGlTestPassHandler oHandler(a_roLayer, &oCuller);
        a_roGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
        // The count is final once the cache has been walked. It tells how many objects passed
        // visibility, bounds and culling, apart from what the picture shows.
        a_ruTaken = oHandler.m_uTaken;
        qCGfxView oView;
        oView.SetSize(qCUInt2(c_iHierarchyWidth, c_iHierarchyHeight));
        a_roPipeline.Render(oView);
        // The frame has not been swapped, so it is read from the back buffer.
        g_oGl.ReadBuffer(GL_BACK);
        return qReadFramebuffer(c_iHierarchyWidth, c_iHierarchyHeight);
    }
    // Each visible cube's world-box centre, projected, shows its colour; the
    // colours of the cubes left out show nowhere; the straddling cube shows
    // in part only.
    void CheckFrame(qSTestImage const& a_roFrame, std::vector<qCGraphic3dObject*> const& a_vpObjects)
    {
        // The objects must be in the order of the table, since one index serves both.
        for (size_t i = 0; i < std::size(c_aHierarchyCubes); ++i)
        {
            qSHierarchyCube const& r = c_aHierarchyCubes[i];
            unsigned int uCount = 0;
            for (int y = 0; y < c_iHierarchyHeight; ++y)
                for (int x = 0; x < c_iHierarchyWidth; ++x)
                {
                    uint8_t const* const p = a_roFrame.At(x, y);
                    // Counts over the whole frame, so a left-out cube is noticed wherever it might
                    // turn up.
                    uCount += p[0] == r.m_auColor[0] && p[1] == r.m_auColor[1] && p[2] == r.m_auColor[2];
                }
            if (!r.m_bShown && i + 1 != std::size(c_aHierarchyCubes))
            {
                EXPECT_EQ(uCount, 0u) << r.m_szName;
                continue;
            }
            if (!r.m_bShown)                // across the edge: some of its 100 pixels, not all
            {
                // At x = -8 about 5 of its 10 columns are in view, some 50 pixels. After the move
                // to -7.7 it is about 8 columns, some 80, still below 100.
                EXPECT_GT(uCount, 20u) << r.m_szName;
                EXPECT_LT(uCount, 100u) << r.m_szName;
                continue;
            }
            // Allows for up to ten of the 100 face pixels to be lost at the edges.
            EXPECT_GE(uCount, 90u) << r.m_szName;
            qCVec3 const vCentre = a_vpObjects[i]->GetWorldBounds().GetCenter();
            // Red at (3, 1.5) gives (3 / 8 + 1) * 0.5 * 160 = 110 and (1 - 1.5 / 4.5) * 0.5 * 90 =
            // 30. The sign of y is turned because image rows count downwards.
            int const iX = int((vCentre.m_fX / c_fHierarchyHalfX + 1.0f) * 0.5f * c_iHierarchyWidth);
            int const iY = int((1.0f - vCentre.m_fY / c_fHierarchyHalfY) * 0.5f * c_iHierarchyHeight);
            // Fatal, because a centre outside the frame would make the pixel access below read out
            // of range.
            ASSERT_TRUE(iX >= 0 && iX < c_iHierarchyWidth && iY >= 0 && iY < c_iHierarchyHeight) << r.m_szName;
            uint8_t const* const p = a_roFrame.At(iX, iY);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(p[c], r.m_auColor[c]) << r.m_szName << " at its centre, channel " << c;
        }
    }

    qCGlStates m_oStates;
    qCArchiveEntry m_oFlatEntry;
    qCTResourcePtr<qCShader> m_pFlat;
    qCTResourcePtr<qCMeshBuffer> m_pCube;
    std::vector<qCTResourcePtr<qCGeometry>> m_vpGeometries;
};

TEST_F(qCGlSceneGraphTest, AHierarchyDrawsItsVisibleCubesWhereTheirNodesPutThem)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCRenderPipeline oPipeline;
    qCHierarchyTestLayer* const pLayer = new qCHierarchyTestLayer;
    pLayer->AddDefaultOpaquePass();
    pLayer->SetEnabled(true);
    pLayer->SetContexts();
    oPipeline.AddLayer(*pLayer);
    // Called by hand after adding the layer, before the first Render relies on the order.
    oPipeline._ComputeLayersOrdering();

    qCSceneGraph oGraph;
    qCBasic3dGraphNode* const pParent = new qCBasic3dGraphNode;
    // A quaternion holds half the angle: 0.70710678 is both the sine and the cosine of 45 degrees,
    // which makes a turn of 90. It carries local z onto world x.
    pParent->SetRotation(qCQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));   // a quarter turn about Y
    pParent->SetTranslation(qCVec3(3.0f, 0.0f, 0.0f));
    std::vector<qCGraphic3dObject*> vpObjects;
    for (qSHierarchyCube const& r : c_aHierarchyCubes)
    {
        qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
        pNode->SetTranslation(r.m_vLocal);
        qCGraphic3dObject* const pObject = new qCGraphic3dObject;
        pObject->SetGeometry(CubeGeometry(r.m_auColor));
        pNode->AttachObject(*pObject);
        pParent->AttachChild(*pNode);
        vpObjects.push_back(pObject);
        // The two special cases are chosen by name, so renaming these rows in the table would
        // quietly make them ordinary cubes.
        if (std::string(r.m_szName) == "hidden")
            pNode->SetVisible(false);
        if (std::string(r.m_szName) == "invalid bounds")
            pObject->InvertLocalBounds();
    }
    oGraph.GrabRootNode().AttachChild(*pParent);
    // The step brings the world transforms and bounds up to date; the culler and the centre probes
    // both depend on them.
    oGraph.StepRun(qSTime());

    unsigned int uTaken = 0;
    qSTestImage const oFirst = Draw(oGraph, oPipeline, *pLayer, uTaken);
    // Red, green and the cube across the edge. The hidden one and the one with invalid bounds do
    // not count either.
    EXPECT_EQ(uTaken, 3u);                  // the outside cube was culled
    CheckFrame(oFirst, vpObjects);
    EXPECT_TRUE(qMatchesReferencePng(oFirst, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SceneHierarchy.png",
                                     "SceneHierarchy"));

    // The parent moves: one step carries every cube by the same offset.
    qCVec3 const vOffset(0.3f, -1.0f, 0.0f);
    std::vector<qCVec3> vBefore;
    for (qCGraphic3dObject* p : vpObjects)
        vBefore.push_back(p->GetWorldBounds().GetCenter());
    pParent->SetTranslation(pParent->GetTranslation() + vOffset);
    oGraph.StepRun(qSTime());
    // Cubes that are not drawn are checked too, as long as they have bounds. The one with inverted
    // bounds has no meaningful centre to compare.
    for (size_t i = 0; i < vpObjects.size(); ++i)
        if (vpObjects[i]->HasLocalBounds())
        {
            qCVec3 const vMoved = vpObjects[i]->GetWorldBounds().GetCenter() - vBefore[i];
            EXPECT_NEAR(vMoved.m_fX, vOffset.m_fX, 1e-5f) << c_aHierarchyCubes[i].m_szName;
            EXPECT_NEAR(vMoved.m_fY, vOffset.m_fY, 1e-5f) << c_aHierarchyCubes[i].m_szName;
        }
    // Uses the same pipeline and layer again, so anything left over from the first frame would
    // show up in the count or as pixels in the wrong place.
    qSTestImage const oSecond = Draw(oGraph, oPipeline, *pLayer, uTaken);
    EXPECT_EQ(uTaken, 3u);
    CheckFrame(oSecond, vpObjects);
    EXPECT_TRUE(qMatchesReferencePng(oSecond, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SceneHierarchyMoved.png",
                                     "SceneHierarchyMoved"));
}
