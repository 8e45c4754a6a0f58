// Animatics as a person sees them, on the software rasteriser at 320 x 180
// through the real "scene" layer. A level written to a file and read back
// holds a checker ground and an object whose animatic geometry component
// holds one group of two alternates: "Bend" (the skinned strip's Mid bone
// turning 0 to 90 degrees about z over 2 s, its timeline sending a named
// event at 1.9 s) and "Sway" (Root turning to -30 degrees over 1 s). The
// group plays looping, the scripted draw choosing "Bend", in steps of 0.3 s;
// the event arrives in the 1.8 -> 2.1 step only, the tip bone follows the
// node's progress, and the pictures at 1.5 s and 2.1 s (after the wrap) are
// reviewed PNGs (testdata/AnimaticBend*.txt list what each must show).
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/AnimaticGame/qCAnimaticGeometryGoCpt.h"
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"

// A level object that stores the animatic geometry component it owns.
class qCAnimaticPicGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCAnimaticPicGo, qCPosRotGo, 921627)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Stores the pointer and hands the component over under the label "Geometry", the same label
    // Serialize passes, so the two have to change together.
    void AddGeometry(qCAnimaticGeometryGoCpt& a_ro)
    {
        m_pGeometry = &a_ro;
        AddOwnedComponent(a_ro, "Geometry"_qs);
    }
    // One path serves reading and writing, so the order is the stored format: the base's data
    // first, then the component. If the base fails, the component is not touched.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qCPosRotGo::Serialize(a_roSerializer) && SerializeOwnedComponent(a_roSerializer, m_pGeometry, "Geometry"_qs);
    }
    // Null when what was read is not an animatic geometry component.
    qCAnimaticGeometryGoCpt* Geometry() const
    {
        // The id must match exactly, so a component of a derived class with its own id would give
        // null too. The static_cast relies on this test.
        return m_pGeometry && m_pGeometry->GetClassId() == qCAnimaticGeometryGoCpt::c_uClassId
                   ? static_cast<qCAnimaticGeometryGoCpt*>(m_pGeometry)
                   : nullptr;
    }

    // Typed as the base component because the serializer fills it in; callers get the narrower
    // type through Geometry().
    qCGoComponent* m_pGeometry = nullptr;
};

qIMPLEMENT_CLASS(qCAnimaticPicGo);

namespace
{
constexpr int c_iAnimaticPicWidth = 320, c_iAnimaticPicHeight = 180;
constexpr float c_fAnimaticPicStep = 0.3f;
constexpr int c_iAnimaticPicDraw = 250;         // 2 x 0.25 - 1 <= 0: the first alternate, "Bend"

// The strip skinned by its bones, then lit as the lit shader lights.
constexpr char c_szAnimaticPicSkinVertex[] =
    "in vec3 position;\n"
    "in vec3 normal;\n"
    "in vec4 inSkinWeights;\n"
    "in vec4 inSkinIndices;\n"
    "uniform mat4 boneMatrix[48];\n"
    "uniform mat4 world;\n"
    "uniform mat4 normalWorld;\n"
    "uniform mat4 modelViewProj;\n"
    "out vec3 vWorldPos;\n"
    "out vec3 vWorldNormal;\n"
    "out vec2 vUv;\n"
    "void main()\n"
    "{\n"
    "    mat4 m = boneMatrix[int(inSkinIndices.x)] * inSkinWeights.x + boneMatrix[int(inSkinIndices.y)] * inSkinWeights.y\n"
    "           + boneMatrix[int(inSkinIndices.z)] * inSkinWeights.z + boneMatrix[int(inSkinIndices.w)] * inSkinWeights.w;\n"
    "    vec4 p = m * vec4(position, 1.0);\n"
    "    vUv = vec2(0.0);\n"
    "    vWorldPos = (world * p).xyz;\n"
    "    vWorldNormal = mat3(normalWorld) * (mat3(m) * normal);\n"
    "    gl_Position = modelViewProj * p;\n"
    "}\n";

// At file level because the draw hook is a plain function pointer with no room for an object.
// SetUp sets it back to zero for each test.
unsigned int s_uAnimaticPicDraws = 0;
// Stands in for the game's random call. Its answer is constant, so the redraw at the loop picks
// the same alternate as the first draw did.
int AnimaticPicDraw()
{
    ++s_uAnimaticPicDraws;
    return c_iAnimaticPicDraw;
}

// Binary mode keeps the line endings as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string AnimaticPicRead(std::string const& a_sPath)
{
    std::ifstream o(a_sPath, std::ios::binary);
    std::stringstream s;
    s << o.rdbuf();
    return s.str();
}

// A frame whose Z row points along the direction (Y as near world Y as it can be).
qCQuaternion AnimaticPicLightRotation(qCVec3 const& a_vDir)
{
    // The direction must be neither zero nor parallel to world Y, or one of the two divisions by a
    // length has nothing to divide by. For (-0.8, -2, -1), z is about (-0.34, -0.84, -0.42) and x
    // about (-0.78, 0, 0.62), which leaves the Y row with an upward part of about 0.54.
    qCVec3 z = a_vDir / a_vDir.GetNorm();
    qCVec3 x = qCVec3(0.0f, 1.0f, 0.0f).Cross(z);
    x = x / x.GetNorm();
    qCMatrix4 m;
    m.SetRow(0, x);
    m.SetRow(1, z.Cross(x));
    m.SetRow(2, z);
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

// Where the tip bone stands (object space) with Mid turned by the angle about z.
qCVec3 AnimaticPicTip(float a_fDegrees)
{
    // Rows are the turned axes, so row 1 is where Mid's own Y axis points, and the tip stands one
    // unit along it from Mid. At 67.5 degrees the tip is cos 67.5 = 0.383 above Mid. This is
    // worked out without the player or the blend node, so it can check them.
    qCMatrix4 m;
    m.SetOrientation(qCSkinnedStripFixture::ZTurn(a_fDegrees, qCVec3()).m_qRotation);
    return qCSkinnedStripFixture::BindTranslation(1) + m.GetRow(1);
}

// Counts the named events the set hears, per step.
struct qSAnimaticPicEvents
{
    // The name is copied into a std::string, so the record does not depend on the event living on.
    // Both vectors grow together: entry i of one belongs to entry i of the other.
    void OnEvent(qCGameNamedEvent const& a_roEvent)
    {
        m_vsNames.push_back(a_roEvent.m_oName.m_sName.m_sz);
        m_viSteps.push_back(m_iStep);
    }
    // Step() raises this before it runs the scene, so the first step is number 1.
    int m_iStep = 0;
    std::vector<std::string> m_vsNames;
    std::vector<int> m_viSteps;
};
}   // namespace

// Runs a level through its whole life. SetUp writes the resources and scans them, BuildScene
// saves, loads and starts the level, Step moves time on and Draw takes a picture without moving
// it. TearDown undoes only what was reached, going by the saved pointers and flags, because SetUp
// and BuildScene can both stop half way.
class qCAnimaticPictureTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // Returning here does not skip the test, so the test body asks HasContext() again. The
        // members keep their null and false defaults, which TearDown reads as nothing to undo.
        if (!HasContext())
            return;
        // The old hook is restored in TearDown; a non-null value there also tells that the swap
        // took place.
        m_pfSavedRand = g_pfGameCallRand;
        g_pfGameCallRand = &AnimaticPicDraw;
        s_uAnimaticPicDraws = 0;
        Module().LoadModuleResources();
        CopyShippedShaders();
        std::string const sShaders = m_oFolder / "@shaders";
        qCTestFolder::Write(sShaders + "/LitSkin.px.ot", "");
        qCTestFolder::Write(sShaders + "/LitSkin.gl.vx", c_szAnimaticPicSkinVertex);
        // The skinned shader borrows the pixel stage of Lit, so the shipped shaders must already
        // be in the folder. The vertex stage above has to keep writing the inputs that stage
        // reads.
        qCTestFolder::Write(sShaders + "/LitSkin.gl.px", AnimaticPicRead(sShaders + "/Lit.gl.px"));
        std::filesystem::create_directories(m_oFolder / "_Cooking/Models");
        std::filesystem::create_directories(m_oFolder / "Models");
        std::filesystem::create_directories(m_oFolder / "Levels");
        qCTestFolder::Write(m_oFolder / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        // The two animations, written by the strip's fixture into a tree of its own, then moved into ours.
        {
            qCTestResourceTree oStrip;
            // 90 degrees in 2 s makes the 45 degrees a second that ExpectTipFollowsProgress counts
            // on. Both keys repeat Mid's bind translation, so the bone turns in place instead of
            // moving to the origin.
            qCSkinnedStripFixture::tKeysPerBone const oBend = {
                {"Mid",
                 {{0.0f, qCSkinnedStripFixture::ZTurn(0.0f, qCSkinnedStripFixture::BindTranslation(1))},
                  {2.0f, qCSkinnedStripFixture::ZTurn(90.0f, qCSkinnedStripFixture::BindTranslation(1))}}}};
            ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(oStrip, "Anims/Bend.qanm", oBend, qSAnimationKeyFormat::Plain));
            ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(oStrip, "Anims/Sway.qanm", qCSkinnedStripFixture::Sway(),
                                                              qSAnimationKeyFormat::Plain));
            // Copied inside this block, while oStrip and its folder still exist.
            std::filesystem::copy(oStrip / "Anims", m_oFolder / "Anims");
        }
        // The archives come first because the library manager is given the archive manager. The
        // files written so far are in place before the scan, and the writers below need it done
        // because they look up archive entries.
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oFolder / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // Set before the asserted writes: if one of them fails, the test body is skipped but
        // TearDown still runs and finds the flag right.
        m_bScanned = true;

        // The checker goes first, because the ground's material requests that texture as it is
        // made.
        ASSERT_TRUE(WriteChecker());
        ASSERT_TRUE(WriteGround());
        ASSERT_TRUE(WriteStrip());

        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oCamera.SetPos(qCVec3(0.9f, 1.9f, 3.6f));
        m_oCamera.SetLookAt(qCVec3(-0.2f, 1.1f, 0.0f), true);
        m_oCamera.SetHeightFovInDegree(50.0f);
        m_oCamera.SetNear(0.1f);
        m_oCamera.SetFar(50.0f);
    }
    void TearDown() override
    {
        if (m_pfSavedRand)
            g_pfGameCallRand = m_pfSavedRand;
        // Cleared only if it still points at this fixture's states, which are about to be
        // destroyed.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pLight)
        {
            // The fixture owns the light and the graph only links to it, so it is taken out before
            // the delete; otherwise the root node would keep a dangling child.
            m_pLight->DetachFromParent();
            delete m_pLight;
        }
        // The reverse of BuildScene: stop the game, take the level out of the scene, and only then
        // clear the level's objects.
        if (m_bStarted)
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        m_oLevel.Clear();
        if (m_pModule)
        {
            // The flushes come after the level has let go of its objects and before the module
            // frees its own resources, so what is still pending is dropped while the module is
            // there.
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oAnimationLibrary.FlushPendingResources();
            g_oTextureLibrary.FlushPendingResources();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // The geometry, written, then copied where the default request reads it cooked.
    bool WriteGeometry(qCGeometry& a_roGeometry, char const* a_szStream)
    {
        std::string const sPath = m_oFolder / (std::string("Models/") + a_szStream);
        if (!qISerializable::SaveContentToFile(a_roGeometry, sPath.c_str(), true))
            return false;
        qIMetaClass const& roClass = *qCTRegisterClass<qCGeometry>::MetaClass();
        // The entry is looked up after the save, under the same stream name, because the cooked
        // path is derived from it. With no entry there is no path to copy to.
        qCArchiveEntry const* const pEntry = Entry(qCResourceRef("Models"_qs, qCTStr<char>(a_szStream), &roClass, false));
        if (!pEntry)
            return false;
        // The cooked file is a plain copy of the saved one; this object serves only to work out
        // where it belongs.
        qCResourceCookingInfo const oInfo(roClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                          nullptr, &qCCookingPlatform::PfmEditor);
        // With an error code, a failed copy makes the function return false instead of throwing
        // through the test.
        std::error_code oError;
        return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
               std::filesystem::copy_file(sPath, oInfo.m_sCookedFilePath.m_sz, std::filesystem::copy_options::overwrite_existing,
                                          oError) &&
               !oError;
    }
    static qCTResourcePtr<qCMaterial> Material(char const* a_szShader, bool a_bChecker)
    {
        qCTResourcePtr<qCMaterial> const p = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false), qCRscRequest(0u));
        // "Lit" becomes "Lit.px.ot" and "LitSkin" becomes "LitSkin.px.ot", the latter being the
        // file SetUp writes.
        p->m_oShaderRef = qCTResourceRef<qCShader>("shaders"_qs, qCTStr<char>((std::string(a_szShader) + ".px.ot").c_str()));
        // The strip passes false: its vertex shader writes zero for every texture coordinate, so a
        // pattern could not show on it.
        if (a_bChecker)
            p->m_oParams.AddParamTexture(qCGfxId("u_diffuse"))->m_tValue = qCTexture::Request(
                qCResourceRef("Models"_qs, "Checker.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false),
                qCRscRequest::Default);
        p->m_oCastsShadows = qCTriBool::False;
        p->m_oReceivesShadows = qCTriBool::False;
        return p;
    }
    // Light and dark squares of a quarter metre on the 3 m ground.
    static bool WriteChecker()
    {
        qCResourceRef const oRef("Models"_qs, "Checker.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false);
        if (!Entry(oRef))
            return false;
        // 64 texels in cells of 8 make 8 squares per repeat. The ground repeats the texture 1.5
        // times over 3 m, so 12 squares cross it, each 0.25 m wide. Changing the side, the cell or
        // the repeat changes that size.
        constexpr unsigned int c_uSide = 64;
        // Filled with 255 so that alpha stays opaque; the loop writes the three colour bytes only.
        std::vector<unsigned char> v(size_t(c_uSide) * c_uSide * 4, 255);
        for (unsigned int y = 0; y < c_uSide; ++y)
            for (unsigned int x = 0; x < c_uSide; ++x)
            {
                // The parity of the cell's column plus row: texel (0, 0) gives 0 and is light, (8,
                // 0) gives 1 and is dark, (8, 8) gives 2 and is light again.
                bool const bLight = ((x / 8) + (y / 8)) % 2 == 0;
                unsigned char* const p = &v[(size_t(y) * c_uSide + x) * 4];
                p[0] = bLight ? 205 : 64;
                p[1] = bLight ? 200 : 72;
                p[2] = bLight ? 190 : 82;
            }
        return qWriteCookedTexture(oRef, qCUInt2(c_uSide, c_uSide), qSTexturePixelFormat::RGBA8, v.data(), v.size());
    }
    // A 3 x 3 m square at height 0 facing up, its texture repeated 1.5 times.
    bool WriteGround()
    {
        qCGeometry oGeometry;
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Ground"_qs;
        pMesh->m_pMaterial = Material("Lit", true);
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qSTriangleMesh& r = *pMesh->m_pMeshBuffer->GrabSingle();
        r.ClearContent();
        // Listed counter-clockwise as seen from above, so both triangles wind to face +Y, in
        // agreement with the normal given below. They share the diagonal from corner 0 to corner
        // 2.
        qCVec3 const aCorners[4] = {qCVec3(-1.5f, 0.0f, 1.5f), qCVec3(1.5f, 0.0f, 1.5f), qCVec3(1.5f, 0.0f, -1.5f),
                                    qCVec3(-1.5f, 0.0f, -1.5f)};
        qCVec2 const aUv[4] = {qCVec2(0.0f, 0.0f), qCVec2(1.5f, 0.0f), qCVec2(1.5f, 1.5f), qCVec2(0.0f, 1.5f)};
        unsigned int const auTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (auto const& t : auTris)
        {
            // Each triangle gets three vertices of its own, so the two shared corners are stored
            // twice, six vertices in all.
            qSVertex* const pV = r.AddTriangleAndVertices();
            for (unsigned int k = 0; k < 3; ++k)
            {
                pV[k].m_v3Position = aCorners[t[k]];
                pV[k].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
                pV[k].m_v2TexCoord = aUv[t[k]];
                pV[k].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
            }
        }
        // The box is derived from the vertices, so it is computed after the last one is written
        // and before the geometry is saved.
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
        bool const bWritten = WriteGeometry(oGeometry, "Ground.qgeo");
        oGeometry.Unload();
        return bWritten;
    }
    // The fixture's skeleton and strip, drawn skinned and lit from both sides.
    bool WriteStrip()
    {
        qCGeometry oGeometry;
        oGeometry.m_pSkeleton = qCSkeleton::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
            qCRscRequest::Default);
        qCSkinnedStripFixture::BuildSkeleton(*oGeometry.m_pSkeleton);
        qCTResourcePtr<qCMesh> const pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Strip"_qs;
        pMesh->m_pMaterial = Material("LitSkin", false);
        // The strip has to show from either side as it turns, so neither face is culled.
        pMesh->m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        qCSkinnedStripFixture::BuildStrip(*pMesh->m_pMeshBuffer->GrabSingle());
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMeshBuffer->m_fMaxDistanceBoneToVx = qCSkinnedStripFixture::Reach();
        oGeometry._AddMesh(pMesh);
        bool const bWritten = WriteGeometry(oGeometry, "Strip.qgeo");
        oGeometry.Unload();
        return bWritten;
    }

    // The level file: the ground, and the object whose component holds the
    // group (Bend with its named event, then Sway).
    std::string WriteLevel()
    {
        qCGameLevel oLevel;
        qCStaticMeshGO* const pGround = q2dGraphCreate<qCStaticMeshGO>();
        pGround->SetGoName("Ground"_qs);
        // Set as a reference to the written file, so the level points to the geometry by archive
        // and name.
        pGround->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, "Ground.qgeo"_qs);
        oLevel.AddGameObject(*pGround);

        qCAnimaticPicGo* const pObject = q2dGraphCreate<qCAnimaticPicGo>();
        pObject->SetGoName("Strip"_qs);
        pObject->SetInitialPos(qCVec3(0.0f, 0.0f, 0.0f));
        qCAnimaticGeometryGoCpt* const pCpt =
            qCTRegisterClass<qCAnimaticGeometryGoCpt>::MetaClass()->CreateObjectPtrT<qCAnimaticGeometryGoCpt>();
        pCpt->m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
        // A new group already has its first alternate, which becomes Bend; only Sway has to be
        // added. That order makes Bend index 0, the one the scripted draw picks.
        pCpt->m_oPlayer.SetInternalGroupsCount(1);
        qCAnimaticsGroup& roGroup = *pCpt->m_oPlayer.m_oAnimaticSet.GetInternalGroup(0);
        roGroup.m_sName = "Idle"_qs;
        roGroup.SetBlendInDuration(0.2f);
        qCAlternateAnimatic& roBend = *roGroup.GetAlternate(0);
        roBend.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
        // Equal to the time of the animation's last key, so timeline and pose wrap together at 2
        // s.
        roBend.m_oCinematic.m_fDuration = 2.0f;
        qCVfxEventCineBloc* const pEvent = qCTRegisterClass<qCVfxEventCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxEventCineBloc>();
        pEvent->m_sBlocName = "Creak"_qs;
        // Between 1.8 and 2.0 s, so the step that sends it also has to wrap: it must play the tail
        // of one pass before starting the next.
        pEvent->m_fStartTime = 1.9f;
        roBend.m_oCinematic.AddBloc(*pEvent);
        qCAlternateAnimatic& roSway = *roGroup.AddAlternate();
        roSway.m_rrAnimation.Set("Anims"_qs, "Sway.qanm"_qs);
        roSway.m_oCinematic.m_fDuration = 1.0f;
        pObject->AddGeometry(*pCpt);
        oLevel.AddGameObject(*pObject);

        std::string const sPath = m_oFolder / "Levels/Animatic.level.ot";
        bool const bSaved = oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, nullptr, nullptr);
        // Cleared whether or not the save worked; a failure shows as an empty path.
        oLevel.Clear();
        return bSaved ? sPath : std::string();
    }

    // The level read back and started, its light in the graph.
    void BuildScene()
    {
        std::string const sLevel = WriteLevel();
        ASSERT_FALSE(sLevel.empty());
        ASSERT_TRUE(m_oLevel.LoadFromTextFile(qCTStr<char>(sLevel.c_str()), nullptr, nullptr));
        // The objects WriteLevel made are gone, so the component is searched for among those read
        // from the file. This is what puts the stored form to the test.
        for (unsigned int u = 0; u < m_oLevel.GetGameObjects().GetLength(); ++u)
        {
            qCGameObject* const p = m_oLevel.GetGameObjects()[u];
            if (p->GetClassId() == qCAnimaticPicGo::c_uClassId)
                m_pCpt = static_cast<qCAnimaticPicGo*>(p)->Geometry();
        }
        ASSERT_NE(m_pCpt, nullptr);
        // Connected before the game starts, so an event sent in the very first step would be
        // recorded too.
        m_pCpt->m_oPlayer.m_oAnimaticSet.m_oNamedEventCall =
            qCAnimaticsSet::tNamedEventCall(&m_oEvents, &qSAnimaticPicEvents::OnEvent);
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
        // The start is what makes the component join the scheduler, so without it Step() would
        // leave the animation standing. Each flag is set right after its call, for TearDown to
        // undo.
        m_oScene.GameStart();
        m_bStarted = true;

        m_pLight = new qC3dDirectionalLight;
        m_pLight->SetRotation(AnimaticPicLightRotation(qCVec3(-0.8f, -2.0f, -1.0f)));
        m_pLight->m_cColor = qCColor(1.0f, 0.95f, 0.85f, 1.0f);
        m_pLight->m_fAmbientIntensity = 0.35f;
        m_pLight->m_fDiffuseIntensity = 0.75f;
        // No highlight, so the shading in the pictures does not depend on the angle of view.
        m_pLight->m_fSpecularIntensity = 0.0f;
        m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*m_pLight);
    }
    // One step of the scene (the component's update among them), then the graph.
    void Step()
    {
        ++m_oEvents.m_iStep;
        m_oTime.Increment(c_fAnimaticPicStep);
        // The scheduler goes first because it runs the component's update, which pushes the new
        // pose; the graph then steps with that pose and the same time.
        m_oScene.GrabScheduler().Run(m_oTime);
        m_oScene.GrabSceneGraph().StepRun(m_oTime);
    }
    // The game scene's graph through a "scene" layer from the camera, read back.
    qSTestImage Draw()
    {
        return DrawScenePicture(m_oScene.GrabSceneGraph(), m_oCamera, c_iAnimaticPicWidth, c_iAnimaticPicHeight,
                                qCColor(0.35f, 0.55f, 0.8f, 1.0f));
    }
    static std::string Reference(char const* a_szName)
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }
    // The pose the component pushed agrees with the node's progress: Mid
    // turned 45 degrees a second, the tip one metre further along it.
    void ExpectTipFollowsProgress(float a_fProgress)
    {
        qCAnimaticsPlayer const& roPlayer = m_pCpt->m_oPlayer;
        // The tolerance leaves room for the rounding of 0.3f steps added together.
        EXPECT_NEAR(roPlayer.m_oAnimaticNode.GetCurrentAnimaticTime(), a_fProgress, 1e-4f);
        qCAnimGraphic3dObject const* const pObject = m_pCpt->GetAnim3dObject();
        ASSERT_NE(pObject, nullptr);
        qCWorldAnimPose const& roDrawn = pObject->GetDrawnPose();
        // Compared by address: the object draws the component's own pose and not a copy, so that
        // member has to stay in place while the object is drawn.
        ASSERT_EQ(&roDrawn, &m_pCpt->m_oWorldPose);
        ASSERT_EQ(roDrawn.m_vMatrices.GetLength(), 3u);
        qCVec3 const vTip = roDrawn.m_vMatrices[2].GetRow(3);
        // Taken from the node's own time, not from a_fProgress, so a wrong pose and a wrong time
        // fail separately. Progress 1.5 gives 67.5 degrees and 0.1 gives 4.5.
        qCVec3 const vExpected = AnimaticPicTip(45.0f * roPlayer.m_oAnimaticNode.GetCurrentAnimaticTime());
        EXPECT_NEAR(vTip.m_fX, vExpected.m_fX, 1e-4f);
        EXPECT_NEAR(vTip.m_fY, vExpected.m_fY, 1e-4f);
        EXPECT_NEAR(vTip.m_fZ, 0.0f, 1e-4f);
    }

    qCGlStates m_oStates;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    bool m_bStarted = false;
    qSTime m_oTime;
    qCCamera m_oCamera;
    // Owned here; null until BuildScene has made it.
    qC3dDirectionalLight* m_pLight = nullptr;
    // Belongs to an object of m_oLevel, so it must not be used once the level is cleared.
    qCAnimaticGeometryGoCpt* m_pCpt = nullptr;
    qSAnimaticPicEvents m_oEvents;
    int (*m_pfSavedRand)() = nullptr;
};

TEST_F(qCAnimaticPictureTest, LoopingGroupBendsWrapsAndSendsItsEventOnce)
{
    if (!HasContext())
        GTEST_SKIP() << "no GL context";
    BuildScene();
    ASSERT_TRUE(m_pCpt->IsAnimated());
    ASSERT_TRUE(m_pCpt->IsInUpdateStep());
    qCAnimaticsGroup* const pGroup = m_pCpt->m_oPlayer.m_oAnimaticSet.GetInternalGroup(0);
    ASSERT_NE(pGroup, nullptr);
    ASSERT_EQ(pGroup->GetAlternatesCount(), 2u);
    ASSERT_EQ(pGroup->GetAlternate(0)->m_oCinematic.m_vpBlocs.GetLength(), 1u) << "the event bloc came back from the level";

    qCAlternateAnimatic* const pPlaying = m_pCpt->m_oPlayer.BlendAnimatic(
        0, qCAnimPlayParam(true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent), FLT_MAX);
    ASSERT_EQ(pPlaying, pGroup->GetAlternate(0)) << "the scripted draw picks Bend";
    // A lower bound, since what matters is that the choice went through the scripted draw, not how
    // often it was asked.
    EXPECT_GE(s_uAnimaticPicDraws, 1u);

    for (int i = 0; i < 5; ++i)                     // 0 -> 1.5 s
        Step();
    ExpectTipFollowsProgress(1.5f);
    qSTestImage const oLate = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oLate, Reference("AnimaticBendLate"), "AnimaticBendLate"));

    Step();                                         // 1.5 -> 1.8: the loop's redraw, same alternate
    // At 1.8 s the event at 1.9 s still lies ahead.
    EXPECT_TRUE(m_oEvents.m_vsNames.empty());
    EXPECT_EQ(m_pCpt->m_oPlayer.m_oAnimaticNode.GetCurrentAnimatic(), pPlaying);
    Step();                                         // 1.8 -> 2.1: through the event, then from 0 again
    // 7 x 0.3 = 2.1 s, less the 2 s loop, leaves 0.1 s.
    ExpectTipFollowsProgress(0.1f);
    qSTestImage const oWrapped = Draw();
    EXPECT_TRUE(qMatchesReferencePng(oWrapped, Reference("AnimaticBendWrapped"), "AnimaticBendWrapped"));
    // Mid stands at 67.5 degrees in one picture and 4.5 in the other, so a frozen pose fails here
    // even without the reference files.
    EXPECT_FALSE(qCompareImages(oLate, oWrapped).bMatch) << "the wrap shows";

    // These two steps end 0.7 s into the second pass, short of its own event, so a second entry
    // would mean the first was sent twice.
    Step();                                         // 2.1 -> 2.4
    Step();                                         // 2.4 -> 2.7
    // Fatal, because the lines below read entry 0 of both vectors.
    ASSERT_EQ(m_oEvents.m_vsNames.size(), 1u);
    EXPECT_EQ(m_oEvents.m_vsNames[0], "Creak");
    EXPECT_EQ(m_oEvents.m_viSteps[0], 7) << "the 1.8 -> 2.1 step";
    EXPECT_EQ(m_pCpt->m_oPlayer.m_oAnimaticNode.GetCurrentAnimatic(), pPlaying);
}
