// Lit scenes on the software rasteriser through the real "scene" layer: the
// forward-lit shader and the depth-only shadow shader of the resource tree's
// shaders archive (found by name, as the program finds them),
// lights harvested by the view layer, shadow maps of 512 drawn by the pooled
// shadow layers, first frame only. Probes hold the lighting formula (written
// here once more, independently of the shader); the PNGs beside the test
// guard the rest (testdata/Lit*.txt lists what each must show).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// What the lit shader computes for one light on a white surface.
struct qSLitLight
{
    int m_iType = 0;                        // 0 omni, 1 spot, 2 directional
    qCVec3 m_vPos;
    qCVec3 m_vDir;                          // the way the light travels
    float m_fMin = 0.0f, m_fMax = 1.0f, m_fAmbient = 0.0f, m_fDiffuse = 1.0f, m_fHalfAngle = 0.0f;
    qCVec3 m_vColor = qCVec3(1.0f, 1.0f, 1.0f);
};
float qLitValue(qSLitLight const& a_ro, qCVec3 const& a_vPoint, qCVec3 const& a_vNormal, float a_fShadow = 1.0f)
{
    qCVec3 vToLight;
    float fReach = 1.0f, fCone = 1.0f;
    if (a_ro.m_iType == 2)
        vToLight = -a_ro.m_vDir / a_ro.m_vDir.GetNorm();
    else
    {
        qCVec3 const d = a_ro.m_vPos - a_vPoint;
        float const fDist = d.GetNorm();
        vToLight = d / fDist;
        fReach = std::clamp((a_ro.m_fMax - fDist) / (a_ro.m_fMax - a_ro.m_fMin), 0.0f, 1.0f);
        if (a_ro.m_iType == 1)
            fCone = (-vToLight).Dot(a_ro.m_vDir / a_ro.m_vDir.GetNorm()) >= std::cos(a_ro.m_fHalfAngle) ? 1.0f : 0.0f;
    }
    return a_ro.m_fAmbient + a_ro.m_fDiffuse * std::max(0.0f, a_vNormal.Dot(vToLight)) * fReach * fCone * a_fShadow;
}
// The same in the light's colour.
qCVec3 qLitColor(qSLitLight const& a_ro, qCVec3 const& a_vPoint, qCVec3 const& a_vNormal, float a_fShadow = 1.0f)
{
    return a_ro.m_vColor * qLitValue(a_ro, a_vPoint, a_vNormal, a_fShadow);
}

// A unit cube centred on the origin with flat faces (own vertices per face),
// counter-clockwise seen from outside.
void qLitBox(qSTriangleMesh& a_ro)
{
    a_ro.ClearContent();
    for (unsigned int uAxis = 0; uAxis < 3; ++uAxis)
        for (float const fSign : {1.0f, -1.0f})
        {
            float an[3] = {0.0f, 0.0f, 0.0f};
            an[uAxis] = fSign;
            qCVec3 const n(an[0], an[1], an[2]);
            float au[3] = {0.0f, 0.0f, 0.0f};
            au[(uAxis + 1) % 3] = 1.0f;
            qCVec3 const u(au[0], au[1], au[2]);
            qCVec3 const v = n.Cross(u);
            qCVec3 const c = n * 0.5f;
            qCVec3 const aCorners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f,
                                        c - u * 0.5f + v * 0.5f};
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

// A node frame whose Z row points along the direction (Y as near world Y as it can be).
qCMatrix4 qLitFrame(qCVec3 const& a_vPos, qCVec3 const& a_vDir)
{
    qCVec3 z = a_vDir / a_vDir.GetNorm();
    qCVec3 vUp(0.0f, 1.0f, 0.0f);
    if (z.Cross(vUp).GetSquareNorm() < 1e-4f)
        vUp = qCVec3(0.0f, 0.0f, 1.0f);
    qCVec3 x = vUp.Cross(z);
    x = x / x.GetNorm();
    qCVec3 const y = z.Cross(x);
    qCMatrix4 m;
    m.SetRow(0, x);
    m.SetRow(1, y);
    m.SetRow(2, z);
    m.SetRow(3, a_vPos);
    return m;
}
} // namespace

class qCGlLitSceneTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        // The tree's shaders archive as the program finds it: the ".px.ot"
        // entries with their GLSL sources beside them.
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), std::filesystem::path(m_oFolder / "@shaders") / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        ScanFolder();
        m_pCube = _Buffer(qLitBox);
        m_pSphere = _Buffer([](qSTriangleMesh& r) {
            r.BuildSphere(qCVec3(0.0f, 0.0f, 0.0f), 0.5f, 24, 16);
            r.GenerateNormals();
        });
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oCamera.SetHeightFovInDegree(50.0f);
        m_oCamera.SetNear(0.5f);
        m_oCamera.SetFar(60.0f);
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            m_pGraph.reset();
            m_vpGeometries.clear();
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            for (qCTResourcePtr<qCMeshBuffer>* pp : {&m_pCube, &m_pSphere})
                if (pp->Get())
                {
                    m_pModule->UninstallMeshBuffer(**pp);
                    pp->_Set(nullptr);
                }
            qCGeometry::FlushPendingLibraries();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    template <class F>
    qCTResourcePtr<qCMeshBuffer> _Buffer(F a_fnBuild)
    {
        qCTResourcePtr<qCMeshBuffer> p = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        a_fnBuild(*p->GrabSingle());
        p->RecomputeBBox();
        p->InvalidateAllLockFlags();
        EXPECT_TRUE(m_pModule->InstallMeshBuffer(*p));
        return p;
    }
    // A white lit object at the position, scaled, under the root.
    qCGraphic3dObject& _Object(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCVec3 const& a_vPos,
                               qCVec3 const& a_vScale = qCVec3(1.0f, 1.0f, 1.0f))
    {
        qCTResourcePtr<qCMaterial> pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest(4u));
        pMaterial->Lock();
        pMaterial->SetShaderName("Lit"_qs);
        pMaterial->Unlock();
        pMaterial->m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = a_rpBuffer;
        pMesh->m_pMaterial = pMaterial;
        qCTResourcePtr<qCGeometry> pGeometry = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));
        pGeometry->_AddMesh(pMesh);
        m_vpGeometries.push_back(pGeometry);
        qCBasic3dGraphNode* const pNode = new qCBasic3dGraphNode;
        pNode->SetTranslation(a_vPos);
        pNode->SetScale(a_vScale);
        qCGraphic3dObject* const pObject = new qCGraphic3dObject;
        pObject->SetGeometry(pGeometry);
        pNode->AttachObject(*pObject);
        Graph().GrabRootNode().AttachChild(*pNode);
        return *pObject;
    }
    template <class L>
    L& _Light(qSLitLight const& a_ro)
    {
        L* const p = new L;
        qCQuaternion q;
        q.SetFromMatrix(qLitFrame(a_ro.m_vPos, a_ro.m_iType == 0 ? qCVec3(0.0f, 0.0f, 1.0f) : a_ro.m_vDir));
        p->SetRotation(q);
        p->SetTranslation(a_ro.m_vPos);
        p->m_fAmbientIntensity = a_ro.m_fAmbient;
        p->m_fDiffuseIntensity = a_ro.m_fDiffuse;
        p->m_fSpecularIntensity = 0.0f;     // the formula has no highlight
        p->m_cColor = qCColor(a_ro.m_vColor.m_fX, a_ro.m_vColor.m_fY, a_ro.m_vColor.m_fZ, 1.0f);
        Graph().GrabRootNode().AttachChild(*p);
        return *p;
    }
    qCSceneGraph& Graph()
    {
        if (!m_pGraph)
            m_pGraph = std::make_unique<qCSceneGraph>();
        return *m_pGraph;
    }
    // The first frame of the "scene" layer, read back.
    qSTestImage Draw(int a_iWidth, int a_iHeight)
    {
        Graph().StepRun(qSTime());
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        pLayer->AddDefaultAdditivePass();
        pLayer->SetEnabled(true);
        pLayer->SetCamera(&m_oCamera);
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        oPipeline.SetDefaultSceneGraph(m_pGraph.get());
        m_pModule->SetDefaultShadowMapSize(512);

        qCGfxView oView;
        oView.SetSize(qCUInt2(unsigned(a_iWidth), unsigned(a_iHeight)));
        oPipeline.Render(oView);
        m_mViewProj.Mul(pLayer->m_mProjection, pLayer->m_mView);
        m_iWidth = a_iWidth;
        m_iHeight = a_iHeight;
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(a_iWidth, a_iHeight);
        oPipeline.SetDefaultSceneGraph(nullptr);
        m_pModule->SetDefaultShadowMapSize(0);
        return o;
    }
    // The pixel where the world point lands.
    uint8_t const* Pixel(qSTestImage const& a_roImage, qCVec3 const& a_vWorld) const
    {
        qCVec3 const v = m_mViewProj.TransformPointH(a_vWorld);
        int const iX = int((v.m_fX + 1.0f) * 0.5f * float(m_iWidth));
        int const iY = int((1.0f - v.m_fY) * 0.5f * float(m_iHeight));
        EXPECT_TRUE(iX >= 0 && iX < m_iWidth && iY >= 0 && iY < m_iHeight);
        return a_roImage.At(std::clamp(iX, 0, m_iWidth - 1), std::clamp(iY, 0, m_iHeight - 1));
    }
    // Its red level, for comparisons between places.
    int Probe(qSTestImage const& a_roImage, qCVec3 const& a_vWorld) const { return Pixel(a_roImage, a_vWorld)[0]; }
    static int Byte(float a_f) { return int(std::lround(std::clamp(a_f, 0.0f, 1.0f) * 255.0f)); }
    // Each channel of the pixel where the world point lands within 3 of the colour's.
    ::testing::AssertionResult HasColor(qSTestImage const& a_roImage, qCVec3 const& a_vWorld, qCVec3 const& a_vColor) const
    {
        uint8_t const* const p = Pixel(a_roImage, a_vWorld);
        int const aiExpected[3] = {Byte(a_vColor.m_fX), Byte(a_vColor.m_fY), Byte(a_vColor.m_fZ)};
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(p[i]) - aiExpected[i]) > 3)
                return ::testing::AssertionFailure()
                       << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ") where the light gives ("
                       << aiExpected[0] << ", " << aiExpected[1] << ", " << aiExpected[2] << ")";
        return ::testing::AssertionSuccess();
    }

    qCGlStates m_oStates;
    qCTResourcePtr<qCMeshBuffer> m_pCube, m_pSphere;
    std::vector<qCTResourcePtr<qCGeometry>> m_vpGeometries;
    std::unique_ptr<qCSceneGraph> m_pGraph;
    qCCamera m_oCamera;
    qCMatrix4 m_mViewProj;
    int m_iWidth = 0, m_iHeight = 0;
};

TEST_F(qCGlLitSceneTest, LitCubeFaceCentresFollowTheFormulaForEachKindOfLight)
{
    if (IsSkipped())
        GTEST_SKIP();
    struct
    {
        char const* m_szName;
        qSLitLight m_oLight;
    } const aCases[] = {
        // Each light's three channels apart, so a lost or swapped channel shows.
        {"LitCube",
         {2, qCVec3(0.0f, 20.0f, 0.0f), qCVec3(-1.0f, -2.0f, -1.5f), 0.0f, 1.0f, 0.1f, 1.0f, 0.0f, qCVec3(1.0f, 0.75f, 0.45f)}},
        {"LitCubeOmni",
         {0, qCVec3(2.0f, 0.3f, 0.2f), qCVec3(), 1.0f, 4.0f, 0.1f, 1.0f, 0.0f, qCVec3(0.5f, 1.0f, 0.7f)}},
        // Aimed at the top face's centre, narrow enough to miss the front face.
        {"LitCubeSpot",
         {1, qCVec3(0.0f, 3.0f, 3.0f), qCVec3(0.0f, -2.5f, -3.0f), 1.0f, 10.0f, 0.1f, 1.0f, 0.12f, qCVec3(0.8f, 0.55f, 1.0f)}},
    };
    for (auto const& c : aCases)
    {
        m_oCamera.SetPos(qCVec3(2.2f, 1.8f, 2.6f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        qCGraphic3dObject& rCube = _Object(m_pCube, qCVec3(0.0f, 0.0f, 0.0f));
        qSLitLight const& rL = c.m_oLight;
        if (rL.m_iType == 0)
        {
            qC3dOmniLight& r = _Light<qC3dOmniLight>(rL);
            r.m_fDistMin = rL.m_fMin;
            r.m_fDistMax = rL.m_fMax;
        }
        else if (rL.m_iType == 1)
        {
            qC3dSpotLight& r = _Light<qC3dSpotLight>(rL);
            r.m_fDistMin = rL.m_fMin;
            r.m_fDistMax = rL.m_fMax;
            r.m_fAngleMax = rL.m_fHalfAngle;
        }
        else
            _Light<qC3dDirectionalLight>(rL);

        qSTestImage const oFrame = Draw(160, 90);
        Graph().StepRun(qSTime());
        qCBox3 const oBox = rCube.GetWorldBounds();
        qCVec3 const vC = oBox.GetCenter();
        struct
        {
            char const* m_szFace;
            qCVec3 m_vPoint, m_vNormal;
        } const aFaces[] = {
            {"+X", qCVec3(oBox.m_v3Max.m_fX, vC.m_fY, vC.m_fZ), qCVec3(1.0f, 0.0f, 0.0f)},
            {"+Y", qCVec3(vC.m_fX, oBox.m_v3Max.m_fY, vC.m_fZ), qCVec3(0.0f, 1.0f, 0.0f)},
            {"+Z", qCVec3(vC.m_fX, vC.m_fY, oBox.m_v3Max.m_fZ), qCVec3(0.0f, 0.0f, 1.0f)},
        };
        for (auto const& f : aFaces)
            EXPECT_TRUE(HasColor(oFrame, f.m_vPoint, qLitColor(rL, f.m_vPoint, f.m_vNormal)))
                << c.m_szName << " face " << f.m_szFace;
        if (rL.m_iType == 1)
        {
            // The top face is inside the cone and lit; the front face, outside, is not.
            EXPECT_GT(Probe(oFrame, aFaces[1].m_vPoint), Byte(0.3f)) << c.m_szName;
            EXPECT_TRUE(HasColor(oFrame, aFaces[2].m_vPoint, rL.m_vColor * 0.1f)) << c.m_szName;
        }
        EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + c.m_szName + ".png",
                                         c.m_szName));
        m_pGraph.reset();
    }
}

namespace
{
// The room's lights: a sun low enough for the box to throw a shadow beside
// itself, an omni at the right, a spot straight down over a floating sphere;
// each of its own colour (warm, green, blue), every channel apart.
qSLitLight const c_oRoomSun = {2, qCVec3(14.0f, 14.0f, 4.2f), qCVec3(-1.0f, -1.0f, -0.3f), 0.0f, 1.0f, 0.15f, 0.6f, 0.0f,
                               qCVec3(1.0f, 0.85f, 0.6f)};
qSLitLight const c_oRoomOmni = {0, qCVec3(3.5f, 1.0f, 2.5f), qCVec3(), 0.5f, 4.0f, 0.0f, 0.35f, 0.0f,
                                qCVec3(0.4f, 1.0f, 0.7f)};
qSLitLight const c_oRoomSpot = {1, qCVec3(-1.5f, 4.0f, 0.0f), qCVec3(0.0f, -1.0f, 0.0f), 1.0f, 10.0f, 0.0f, 0.35f, 0.45f,
                                qCVec3(0.5f, 0.6f, 1.0f)};
} // namespace

class qCGlLitRoomTest : public qCGlLitSceneTest
{
protected:
    // Ground, box and sphere under the three lights; the sun's map covers
    // the given extent.
    void BuildRoom(float a_fSunExtent, bool a_bLightOutOfShadow)
    {
        m_oCamera.SetPos(qCVec3(0.0f, 6.0f, 9.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        _Object(m_pCube, qCVec3(0.0f, -0.1f, 0.0f), qCVec3(16.0f, 0.2f, 16.0f));
        _Object(m_pCube, qCVec3(1.5f, 0.5f, 0.0f));
        _Object(m_pSphere, qCVec3(-1.5f, 1.2f, 0.0f));
        qC3dDirectionalLight& rSun = _Light<qC3dDirectionalLight>(c_oRoomSun);
        rSun.m_bCastShadows = true;
        rSun.m_fShadowExtent = a_fSunExtent;
        rSun.m_fShadowNear = 1.0f;
        rSun.m_fShadowFar = 60.0f;
        rSun.SetLightOutOfShadow(a_bLightOutOfShadow);
        qC3dOmniLight& rOmni = _Light<qC3dOmniLight>(c_oRoomOmni);
        rOmni.m_fDistMin = c_oRoomOmni.m_fMin;
        rOmni.m_fDistMax = c_oRoomOmni.m_fMax;
        qC3dSpotLight& rSpot = _Light<qC3dSpotLight>(c_oRoomSpot);
        rSpot.m_fDistMin = c_oRoomSpot.m_fMin;
        rSpot.m_fDistMax = c_oRoomSpot.m_fMax;
        rSpot.m_fAngleMax = c_oRoomSpot.m_fHalfAngle;
        rSpot.m_bCastShadows = true;
        rSpot.SetLightOutOfShadow(true);
    }
    static qCVec3 Ground(float a_fX, float a_fZ) { return qCVec3(a_fX, 0.0f, a_fZ); }
};

TEST_F(qCGlLitRoomTest, TheSunAndTheSpotCastShadowsAndTheOmniFadesFromItsFoot)
{
    if (IsSkipped())
        GTEST_SKIP();
    BuildRoom(20.0f, true);
    qSTestImage const oFrame = Draw(320, 180);
    qCVec3 const vUp(0.0f, 1.0f, 0.0f);

    // The sun: the ground beside the box, behind it from the sun, is at
    // least 30 % darker than open ground, and at the ambient level.
    int const iLit = Probe(oFrame, Ground(0.0f, -2.0f));
    int const iBoxShadow = Probe(oFrame, Ground(0.6f, -0.2f));
    EXPECT_TRUE(HasColor(oFrame, Ground(0.0f, -2.0f), qLitColor(c_oRoomSun, Ground(0.0f, -2.0f), vUp)));
    EXPECT_LE(iBoxShadow, iLit * 7 / 10);
    EXPECT_TRUE(HasColor(oFrame, Ground(0.6f, -0.2f), qLitColor(c_oRoomSun, Ground(0.6f, -0.2f), vUp, 0.0f)));

    // The spot: brighter just inside its disc's edge than just outside; the
    // sphere's shadow at the disc's centre leaves the sun alone there.
    float const fRadius = 4.0f * std::tan(c_oRoomSpot.m_fHalfAngle);
    qCVec3 const vInside = Ground(-1.5f, fRadius * 0.85f), vOutside = Ground(-1.5f, fRadius * 1.15f);
    int const iInside = Probe(oFrame, vInside), iOutside = Probe(oFrame, vOutside);
    EXPECT_GT(iInside, iOutside + 20);
    EXPECT_TRUE(HasColor(oFrame, vInside, qLitColor(c_oRoomSun, vInside, vUp) + qLitColor(c_oRoomSpot, vInside, vUp)));
    int const iSphereShadow = Probe(oFrame, Ground(-1.5f, 0.0f));
    EXPECT_TRUE(HasColor(oFrame, Ground(-1.5f, 0.0f), qLitColor(c_oRoomSun, Ground(-1.5f, 0.0f), vUp)));
    EXPECT_LT(iSphereShadow + 20, iInside);

    // The omni: the ground's green (the omni's strongest channel) falls step
    // by step away from its foot.
    int iPrevious = 256;
    for (float f = 0.0f; f <= 3.01f; f += 0.75f)
    {
        qCVec3 const v = Ground(c_oRoomOmni.m_vPos.m_fX - f, c_oRoomOmni.m_vPos.m_fZ);
        int const i = Pixel(oFrame, v)[1];
        EXPECT_LT(i, iPrevious) << f;
        EXPECT_TRUE(HasColor(oFrame, v, qLitColor(c_oRoomSun, v, vUp) + qLitColor(c_oRoomOmni, v, vUp))) << f;
        iPrevious = i;
    }
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LitRoom.png", "LitRoom"));
}

namespace
{
// Whether the ray from the point towards the sun meets the room's box
// ([1, 2] x [0, 1] x [-0.5, 0.5]): the sun's shadow, worked out without a map.
bool qInTheBoxsShadow(qCVec3 const& a_vPoint)
{
    qCVec3 const vToSun = -c_oRoomSun.m_vDir;
    float const afFrom[3] = {a_vPoint.m_fX, a_vPoint.m_fY, a_vPoint.m_fZ};
    float const afWay[3] = {vToSun.m_fX, vToSun.m_fY, vToSun.m_fZ};
    float const afMin[3] = {1.0f, 0.0f, -0.5f}, afMax[3] = {2.0f, 1.0f, 0.5f};
    float fNear = 0.0f, fFar = 1e9f;
    for (int i = 0; i < 3; ++i)
    {
        float const f0 = (afMin[i] - afFrom[i]) / afWay[i], f1 = (afMax[i] - afFrom[i]) / afWay[i];
        fNear = std::max(fNear, std::min(f0, f1));
        fFar = std::min(fFar, std::max(f0, f1));
    }
    return fNear <= fFar;
}
} // namespace

TEST_F(qCGlLitRoomTest, TheBoxsShadowEdgesSitWithinATexelOfWhereTheSunsRaysGrazeTheBox)
{
    BuildRoom(20.0f, true);
    // Looking down from close by on the corner of the box's shadow, so one
    // texel of the sun's 512 map (20 / 512 across) spans several pixels.
    m_oCamera.SetPos(qCVec3(0.3f, 2.0f, -0.3f));
    m_oCamera.SetLookAt(qCVec3(0.3f, 0.0f, -0.5f), true);
    qSTestImage const oFrame = Draw(320, 180);
    qCVec3 const vUp(0.0f, 1.0f, 0.0f);

    // The map's axes are the sun's frame's X and Y. The top face's left edge
    // (x = 1) casts the edge the map's Y crosses, its back edge (z = -0.5) the
    // one its X crosses. A point of an edge moved one texel each way along
    // that axis, then down the sun's rays to the ground: one lit, one
    // shadowed. The map's own rounding moves an edge half a texel at most, a
    // map drawn two texels off moves it past one of the pair.
    qCMatrix4 const mSun = qLitFrame(c_oRoomSun.m_vPos, c_oRoomSun.m_vDir);
    float const fTexel = 20.0f / 512.0f;
    qCVec3 const vDown = c_oRoomSun.m_vDir / c_oRoomSun.m_vDir.GetNorm();
    struct
    {
        qCVec3 m_vOnEdge;
        int m_iAxis;                        // row of the sun's frame
    } const aEdges[] = {
        {qCVec3(1.0f, 1.0f, -0.3f), 1}, {qCVec3(1.0f, 1.0f, -0.1f), 1}, {qCVec3(1.0f, 1.0f, 0.1f), 1},
        {qCVec3(1.5f, 1.0f, -0.5f), 0}, {qCVec3(1.7f, 1.0f, -0.5f), 0}, {qCVec3(1.9f, 1.0f, -0.5f), 0},
    };
    for (auto const& rEdge : aEdges)
    {
        qCVec3 const vAxis = mSun.GetRow(rEdge.m_iAxis);
        int iShadowed = 0;
        for (float const fSide : {-1.0f, 1.0f})
        {
            qCVec3 const vAbove = rEdge.m_vOnEdge + vAxis * (fSide * fTexel);
            qCVec3 const vGround = vAbove - vDown * (vAbove.m_fY / vDown.m_fY);
            bool const bShadowed = qInTheBoxsShadow(vGround);
            iShadowed += bShadowed;
            // The spot reaches this ground too; the omni does not.
            qCVec3 const vExpected = qLitColor(c_oRoomSun, vGround, vUp, bShadowed ? 0.0f : 1.0f) +
                                     qLitColor(c_oRoomSpot, vGround, vUp) + qLitColor(c_oRoomOmni, vGround, vUp);
            EXPECT_TRUE(HasColor(oFrame, vGround, vExpected))
                << (bShadowed ? "shadowed" : "lit") << " ground at (" << vGround.m_fX << ", " << vGround.m_fZ << ")";
        }
        EXPECT_EQ(iShadowed, 1) << "the pair straddles the edge";
    }
}

TEST_F(qCGlLitRoomTest, GroundOutsideTheSunsMapIsLitOrShadowedByTheLightsFlag)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCVec3 const vUp(0.0f, 1.0f, 0.0f);
    qCVec3 const vOutside = Ground(-5.0f, -3.0f);   // beyond the 6 x 6 map
    for (bool const bOut : {true, false})
    {
        BuildRoom(6.0f, bOut);
        qSTestImage const oFrame = Draw(320, 180);
        int const iLit = Probe(oFrame, Ground(0.0f, -2.0f));
        int const iShadow = Probe(oFrame, Ground(0.6f, -0.2f));
        EXPECT_LE(iShadow, iLit * 7 / 10) << bOut;
        EXPECT_NEAR(Probe(oFrame, vOutside), bOut ? iLit : iShadow, 3) << bOut;
        EXPECT_TRUE(HasColor(oFrame, vOutside, qLitColor(c_oRoomSun, vOutside, vUp, bOut ? 1.0f : 0.0f))) << bOut;
        char const* const szName = bOut ? "LitRoomBorderLit" : "LitRoomBorderShadowed";
        EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + szName + ".png",
                                         szName));
        m_pGraph.reset();
    }
}

TEST_F(qCGlLitSceneTest, FiveLightsOverOneQuadLeaveTheFirstAttachedOut)
{
    if (IsSkipped())
        GTEST_SKIP();
    // Red first: the only light with any red, so its light shows as red anywhere.
    struct
    {
        qCVec3 m_vPos;
        qCColor m_cColor;
    } const aLights[] = {
        {qCVec3(-3.0f, 1.0f, 0.0f), qCColor(1.0f, 0.0f, 0.0f, 1.0f)},
        {qCVec3(3.0f, 1.0f, 0.0f), qCColor(0.0f, 1.0f, 0.0f, 1.0f)},
        {qCVec3(0.0f, 1.0f, -2.0f), qCColor(0.0f, 0.0f, 1.0f, 1.0f)},
        {qCVec3(0.0f, 1.0f, 2.0f), qCColor(0.0f, 1.0f, 1.0f, 1.0f)},
        {qCVec3(0.0f, 1.0f, 0.0f), qCColor(0.0f, 0.5f, 1.0f, 1.0f)},
    };
    for (bool const bFlag : {true, false})
    {
        qCRenderSettings::Grab().m_bFlagLightOverflow = bFlag;
        m_oCamera.SetPos(qCVec3(0.0f, 7.0f, 6.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        _Object(m_pCube, qCVec3(0.0f, -0.1f, 0.0f), qCVec3(10.0f, 0.2f, 8.0f));
        for (auto const& r : aLights)
        {
            qSLitLight oLight;
            oLight.m_vPos = r.m_vPos;
            qC3dOmniLight& rOmni = _Light<qC3dOmniLight>(oLight);
            rOmni.m_cColor = r.m_cColor;
            rOmni.m_fDistMin = 0.5f;
            rOmni.m_fDistMax = 3.0f;
        }
        qSTestImage const oFrame = Draw(160, 90);
        qCRenderSettings::Grab().m_bFlagLightOverflow = true;
        int iRed = 0;
        for (int y = 0; y < oFrame.iHeight; ++y)
            for (int x = 0; x < oFrame.iWidth; ++x)
                iRed = std::max(iRed, int(oFrame.At(x, y)[0]));
        EXPECT_EQ(iRed, 0) << "overflow flag " << bFlag;
        // The four others do show, each under its own foot.
        for (unsigned int u = 1; u < 5; ++u)
        {
            qCVec3 const vFoot(aLights[u].m_vPos.m_fX, 0.0f, aLights[u].m_vPos.m_fZ);
            qCVec3 const v = m_mViewProj.TransformPointH(vFoot);
            uint8_t const* const p = oFrame.At(int((v.m_fX + 1.0f) * 80.0f), int((1.0f - v.m_fY) * 45.0f));
            EXPECT_GT(int(p[1]) + int(p[2]), 100) << "light " << u << ", overflow flag " << bFlag;
        }
        EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LitFiveLights.png",
                                         "LitFiveLights"));
        m_pGraph.reset();
    }
}

// A quad facing the camera under a directional light of ambient 1 and no
// diffuse share, so a pixel is its texel: an 8 x 8 texture, red on its
// left half, blue on its right, read through "u_diffuse"; "UvSlide" in the
// vertex parameters of the quad's override moves it by half a texture.
// Beside it a quad whose material names no texture stays white.
TEST_F(qCGlLitSceneTest, TextureAndItsSlidingCoordinates)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCTResourcePtr<qCMeshBuffer> const pQuad = _Buffer([](qSTriangleMesh& r) {
        r.ClearContent();
        r.SetVertexCount(4);
        qCVec2 const av[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (unsigned int k = 0; k < 4; ++k)
        {
            qSVertex& v = r.m_vVertices[k];
            v.m_v3Position = qCVec3(av[k].m_fX, av[k].m_fY, 0.0f);
            v.m_v3Normal = qCVec3(0.0f, 0.0f, 1.0f);
            v.m_v2TexCoord = qCVec2((av[k].m_fX + 1.0f) * 0.5f, (av[k].m_fY + 1.0f) * 0.5f);
        }
        r.m_vTriangles.Add().Set(0, 1, 2);
        r.m_vTriangles.Add().Set(2, 3, 0);
    });
    qCTResourcePtr<qCTexture> const pTexture = qCTexture::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
        qCRscRequest(37));
    pTexture->Lock();
    pTexture->SetDimensions(qCUInt2(8, 8));
    auto* const pTexels = static_cast<qCColor4u*>(pTexture->GetOrAllocPixelsRaw(4, 4));
    for (unsigned int y = 0; y < 8; ++y)
        for (unsigned int x = 0; x < 8; ++x)
            pTexels[y * 8 + x] = x < 4 ? qCColor4u(255, 0, 0, 255) : qCColor4u(0, 0, 255, 255);
    pTexture->Unlock();
    ASSERT_TRUE(m_pModule->InstallTexture(*pTexture));

    struct
    {
        char const* m_szCase;
        float m_fSlide;
        qCVec3 m_vLeft, m_vRight;
    } const aCases[] = {
        {"no slide", 0.0f, qCVec3(1, 0, 0), qCVec3(0, 0, 1)},
        {"half a texture", 0.5f, qCVec3(0, 0, 1), qCVec3(1, 0, 0)},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 4.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        qCGraphic3dObject& rTextured = _Object(pQuad, qCVec3(-1.2f, 0.0f, 0.0f));
        qCMaterial& rMaterial = *rTextured.GetGeometry()->m_vpMeshes[0]->m_pMaterial;
        rMaterial.SetFaceCulling(qCMaterial::NoCulling);
        rMaterial.m_oParams.AddParamTexture(qCGfxId("u_diffuse"))->SetValue(pTexture);
        qCMaterialOverride oOverride;
        oOverride.m_oVxParams.AddParamVec2(qCGfxId("UvSlide"))->SetValue(qCVec2(c.m_fSlide, 0.0f));
        rTextured.GrabOverrides().m_apOverrides[0] = &oOverride;
        _Object(pQuad, qCVec3(1.2f, 0.0f, 0.0f)).GetGeometry()->m_vpMeshes[0]->m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        qSLitLight oLight;
        oLight.m_iType = 2;
        oLight.m_vPos = qCVec3(0.0f, 0.0f, 10.0f);
        oLight.m_vDir = qCVec3(0.0f, 0.0f, -1.0f);
        oLight.m_fAmbient = 1.0f;
        oLight.m_fDiffuse = 0.0f;
        _Light<qC3dDirectionalLight>(oLight);
        qSTestImage const oFrame = Draw(160, 90);
        EXPECT_TRUE(HasColor(oFrame, qCVec3(-1.7f, 0.0f, 0.0f), c.m_vLeft)) << "left half";
        EXPECT_TRUE(HasColor(oFrame, qCVec3(-0.7f, 0.0f, 0.0f), c.m_vRight)) << "right half";
        EXPECT_TRUE(HasColor(oFrame, qCVec3(1.2f, 0.0f, 0.0f), qCVec3(1, 1, 1))) << "no texture: white";
        rTextured.GrabOverrides().m_apOverrides[0] = nullptr;
        m_pGraph.reset();
    }
    m_pModule->UninstallTexture(*pTexture);
    m_pModule->UninstallMeshBuffer(*pQuad);
}
