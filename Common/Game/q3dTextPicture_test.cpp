// 3D text as a person sees it, on the software rasteriser at 320 x 180
// through the "scene" layer: "Zorb 3D" in the system font, yellow, drawn
// with the shipped "u_DiffuseVxColor" shader above a grey floor. A text
// facing the camera stays upright, readable and as wide after the camera
// turns 90 degrees about y around it; a fixed text turned 30 degrees shows
// narrower. testdata/Text3d*.txt list what each PNG must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qLibrary.h"

namespace
{
constexpr int c_iTextPicWidth = 320, c_iTextPicHeight = 180;

// The columns and rows of the text's yellow pixels (x0, y0, x1, y1), or all -1.
struct qSTextPicExtent
{
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    int Width() const { return x0 < 0 ? 0 : x1 + 1 - x0; }
    int Height() const { return y0 < 0 ? 0 : y1 + 1 - y0; }
};
qSTextPicExtent TextPicYellow(qSTestImage const& a_ro)
{
    qSTextPicExtent o;
    for (int y = 0; y < a_ro.iHeight; ++y)
        for (int x = 0; x < a_ro.iWidth; ++x)
        {
            uint8_t const* const p = &a_ro.vRgba[(size_t(y) * a_ro.iWidth + x) * 4];
            if (p[0] < 170 || p[1] < 150 || p[2] > 110)
                continue;
            o.x0 = o.x0 < 0 ? x : std::min(o.x0, x);
            o.x1 = std::max(o.x1, x);
            o.y0 = o.y0 < 0 ? y : o.y0;
            o.y1 = y;
        }
    return o;
}
// The yellow pixels in the left and right halves of the text's extent: "Zorb"
// has more ink than "3D", whatever the font, so a mirrored text swaps them.
void TextPicHalves(qSTestImage const& a_ro, qSTextPicExtent const& a_oExtent, int& a_riLeft, int& a_riRight)
{
    a_riLeft = a_riRight = 0;
    int const iMid = (a_oExtent.x0 + a_oExtent.x1) / 2;
    for (int y = a_oExtent.y0; y <= a_oExtent.y1; ++y)
        for (int x = a_oExtent.x0; x <= a_oExtent.x1; ++x)
        {
            uint8_t const* const p = &a_ro.vRgba[(size_t(y) * a_ro.iWidth + x) * 4];
            if (p[0] >= 170 && p[1] >= 150 && p[2] <= 110)
                ++(x < iMid ? a_riLeft : a_riRight);
        }
}
} // namespace

class q3dTextPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        CopyShippedShaders();
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;

        // The project's cooked system font, made the module's default.
        std::string const sCooked = std::string(Q_RESOURCE_ROOT) + "_Cooking/";
        ASSERT_TRUE(m_oFont.m_oBmFont.LoadFromText(qCTStr<char>((sCooked + "ui/SystemFont.fnt.Font.gen").c_str())));
        ASSERT_TRUE(qISerializable::LoadContentFromFile(m_oPage, (sCooked + "ui/SystemFont_0.png.Texture.gen").c_str(), true));
        m_oPage.m_uMinFilter = m_oPage.m_uMagFilter = qSTextureFilterMode::Linear;
        m_oPage.m_bNoMips = true;
        m_oPage.m_uUvClampMode = qSTextureUvClampMode::Clamp;
        m_oPage.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
        m_oPage.InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallTexture(m_oPage));
        m_oPage.m_eLoadState = qIResource::Loaded;
        m_oPage.m_uInstallState = 1;
        m_bPage = true;
        m_oFont.m_rPageTexture._Set(&m_oPage);
        m_oFont.RecomputeFontUv();
        m_pOldFont = m_pModule->m_pDefaultFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);

        m_oScene._SetGame(&m_oGame);
        BuildFloor();
        qCCamera& rCamera = m_oGame.GrabCamera();
        rCamera.SetHeightFovInDegree(50.0f);
        rCamera.SetNear(0.1f);
        rCamera.SetFar(50.0f);
        Look(qCVec3(0.0f, 1.6f, 5.0f));
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pText)
        {
            if (m_pText->IsGameRegistered())
                m_pText->OnGameUnregister();
            qISerializer::_DestroyObject(m_pText);
        }
        if (m_bFloor)
        {
            m_oFloor.RemoveGeometry();
            m_oFloorNode.DetachObject(m_oFloor);
            m_oFloorNode.DetachFromParent();
        }
        m_pFloorGeometry._Set(nullptr);
        if (m_pModule)
        {
            m_pModule->m_pDefaultFont = m_pOldFont;
            m_pOldFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            if (m_bPage)
                m_pModule->UninstallTexture(m_oPage);
            g_oMaterialLibrary.FlushPendingResources();
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMeshBufferLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // A 12 m grey floor at height 0, unlit, of the same shader (its white
    // texture times the grey vertices).
    void BuildFloor()
    {
        qCTResourcePtr<qCMaterial> const pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest::DefaultMaterial);
        pMaterial->SetShaderName("u_DiffuseVxColor"_qs);
        pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest::Default);
        pMesh->m_pMaterial = pMaterial;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
        pMesh->m_pMeshBuffer->Lock();
        qSTriangleMesh& r = *pMesh->m_pMeshBuffer->GrabSingle();
        r.ClearContent();
        qCVec3 const aCorners[4] = {qCVec3(-6.0f, 0.0f, 6.0f), qCVec3(6.0f, 0.0f, 6.0f), qCVec3(6.0f, 0.0f, -6.0f),
                                    qCVec3(-6.0f, 0.0f, -6.0f)};
        unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (auto const& t : auTris)
        {
            qSVertex* const pV = r.AddTriangleAndVertices();
            for (unsigned int k = 0; k < 3; ++k)
            {
                pV[k].m_v3Position = aCorners[t[k]];
                pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
                pV[k].m_cColor = qCColor(0.5f, 0.5f, 0.5f, 1.0f);
            }
        }
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMeshBuffer->InvalidateAllLockFlags();
        pMesh->m_pMeshBuffer->Unlock();
        m_pFloorGeometry = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest::Default);
        m_pFloorGeometry->_AddMesh(pMesh);
        m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(m_oFloorNode);
        m_oFloorNode.AttachObject(m_oFloor);
        m_oFloor.SetGeometry(m_pFloorGeometry);
        m_bFloor = true;
    }
    // The game's camera at that point, looking at the text's height above the origin.
    void Look(qCVec3 const& a_vFrom)
    {
        m_oGame.GrabCamera().SetPos(a_vFrom);
        m_oGame.GrabCamera().SetLookAt(qCVec3(0.0f, 1.2f, 0.0f), true);
    }
    // "Zorb 3D", 0.5 m a line, yellow, 1.2 m above the origin.
    q3dTextPictureTest& Text(bool a_bFace, float a_fTurnDegrees)
    {
        m_pText = qCTRegisterClass<qC3dTextGo>::ms_pMetaClass->CreateObjectPtrT<qC3dTextGo>();
        m_pText->m_oText.m_sText = "Zorb 3D";
        m_pText->m_oText.m_fSize = 0.5f;
        m_pText->m_oText.m_cColor = qCColor(1.0f, 0.9f, 0.1f, 1.0f);
        m_pText->m_bFaceCamera = a_bFace;
        float const f = a_fTurnDegrees * 3.14159265f / 360.0f;
        m_pText->SetInitialRot(qCQuaternion(0.0f, std::sin(f), 0.0f, std::cos(f)));
        m_pText->SetInitialPos(qCVec3(0.0f, 1.2f, 0.0f));
        m_pText->SetGame(&m_oGame);
        m_pText->SetScene(&m_oScene);
        m_pText->OnGameRegister();
        EXPECT_TRUE(m_pText->m_oText.m_bBuilt);
        return *this;
    }
    // The scene graph through a "scene" layer from the game's camera, read back.
    qSTestImage Draw()
    {
        m_oScene.GrabSceneGraph().StepRun(m_oTime);
        return DrawScenePicture(m_oScene.GrabSceneGraph(), m_oGame.GrabCamera(), c_iTextPicWidth, c_iTextPicHeight,
                                qCColor(0.1f, 0.15f, 0.3f, 1.0f));
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }

    qCGlStates m_oStates;
    qCFont m_oFont;
    qCTexture m_oPage;
    bool m_bPage = false;
    qCTResourcePtr<qCFont> m_pOldFont;
    qIGame m_oGame;
    qCGameScene m_oScene;
    qSTime m_oTime;
    qCMatrix3dGraphNode m_oFloorNode;
    qCGraphic3dObject m_oFloor;
    qCTResourcePtr<qCGeometry> m_pFloorGeometry;
    bool m_bFloor = false;
    qC3dTextGo* m_pText = nullptr;
};

TEST_F(q3dTextPictureTest, AFacingTextStaysUprightAndParallelToTheScreenAsTheCameraTurns)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    Text(true, 0.0f);
    m_pText->StepRun(m_oTime);
    qSTestImage const oFront = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oFront, Reference("Text3dFacingFront"), "Text3dFacingFront"));
    // The camera goes a quarter turn about y around the text: the text turns with it.
    Look(qCVec3(5.0f, 1.6f, 0.0f));
    m_pText->StepRun(m_oTime);
    qSTestImage const oSide = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oSide, Reference("Text3dFacingSide"), "Text3dFacingSide"));

    // Same place on the screen, same size: parallel to the screen both times,
    // centred, wider than tall, and read left to right ("Zorb" has more ink).
    qSTextPicExtent const a[2] = {TextPicYellow(oFront), TextPicYellow(oSide)};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_GT(a[i].Width(), 20) << i;
        EXPECT_GT(a[i].Width(), 3 * a[i].Height()) << i;
        EXPECT_NEAR((a[i].x0 + a[i].x1) / 2, c_iTextPicWidth / 2, 3) << i;
        int iLeft = 0, iRight = 0;
        TextPicHalves(i == 0 ? oFront : oSide, a[i], iLeft, iRight);
        EXPECT_GT(iLeft, iRight) << i;
    }
    EXPECT_NEAR(a[1].Width(), a[0].Width(), 2);
    EXPECT_NEAR(a[1].Height(), a[0].Height(), 2);
    EXPECT_NEAR(a[1].y0, a[0].y0, 2);
}

TEST_F(q3dTextPictureTest, AFixedTextTurnedShowsForeshortened)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    Text(false, 0.0f);
    qSTextPicExtent const oFlat = TextPicYellow(Draw());
    m_pText->OnGameUnregister();   // the text leaves the graph
    qISerializer::_DestroyObject(m_pText);
    m_pText = nullptr;
    Text(false, 30.0f);
    qSTestImage const oTurned = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oTurned, Reference("Text3dFixedTurned"), "Text3dFixedTurned"));
    qSTextPicExtent const oAt30 = TextPicYellow(oTurned);
    ASSERT_GT(oFlat.Width(), 20);
    // Narrower by about cos 30 (perspective adds a little either way); as tall.
    EXPECT_NEAR(float(oAt30.Width()) / float(oFlat.Width()), 0.866f, 0.06f);
    EXPECT_NEAR(oAt30.Height(), oFlat.Height(), 3);
    int iLeft = 0, iRight = 0;
    TextPicHalves(oTurned, oAt30, iLeft, iRight);
    EXPECT_GT(iLeft, iRight);
}
