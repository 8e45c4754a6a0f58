// The geometry component in a game scene, on geometries written into a
// temporary resource tree: the node and 3D object it builds, the material
// list, the overrides and their slots, sliding texture coordinates, the
// transform setters, boxes, the ray and frustum tests and the level check.
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qGoCptGeometry_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Render/qTexture.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace qGoCptGeometrySceneTest
{
// A placed owner: initial and current transforms of its own.
class qCGeoSceneTestGo : public qCSceneTestGo
{
    qDECLARE_CLASS(qCGeoSceneTestGo, qCSceneTestGo, 921591)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 GetInitialPos() const override { return m_vInit; }
    void SetInitialPos(qCVec3 const& a_v) override { m_vInit = a_v; }
    qCQuaternion GetInitialRot() const override { return m_qInit; }
    void SetInitialRot(qCQuaternion const& a_q) override { m_qInit = a_q; }
    // The setters here just store their value. Initial and current transforms are kept apart, so a
    // test can tell which of the two the component has read. Tests that want the component told of
    // a move call SetInitPos or SetCurPos on the owner instead.
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }

    qCVec3 m_vInit;
    qCQuaternion m_qInit = qCQuaternion::Identity;
    qCQuaternion m_qRot = qCQuaternion::Identity;
};
}   // namespace qGoCptGeometrySceneTest
qIMPLEMENT_CLASS(qGoCptGeometrySceneTest::qCGeoSceneTestGo);

namespace qGoCptGeometrySceneTest
{
// A geometry of a_uBoxes unit boxes side by side along x (box i from
// (2i, 0, 0) to (2i + 1, 1, 1)), one mesh each, without skeleton.
bool GeoWriteBoxes(qCTestResourceTree& a_roTree, std::string const& a_sPath, unsigned int a_uBoxes)
{
    // Built in memory, written through the strip fixture's writer and unloaded again, so what the
    // tests register comes from the written file and not from this object.
    qCGeometry oGeometry;
    for (unsigned int u = 0; u < a_uBoxes; ++u)
    {
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        // The step of 2 leaves a gap one unit wide after each box: box 0 covers x from 0 to 1, box
        // 1 from 2 to 3, box 2 from 4 to 5. The ray test shoots through such a gap to show that
        // the meshes are tested and not just the box around them.
        float const fX = 2.0f * static_cast<float>(u);
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(fX, 0, 0), qCVec3(fX + 1, 1, 1), qCColor(1, 1, 1, 1), false);
        // The bounds have to be computed after the box is added, or they would not cover it.
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oGeometry._AddMesh(pMesh);
    }
    // The writer hands back a string that is empty on failure. The result is taken before the
    // geometry is unloaded.
    bool const bWritten = !qCSkinnedStripFixture::Write(a_roTree, a_sPath, oGeometry).empty();
    oGeometry.Unload();
    return bWritten;
}

// A quaternion holds the sine and cosine of half the angle, hence the division by 360 and not 180:
// 90 degrees gives f = 0.7854 and the quaternion (0, 0, 0.7071, 0.7071).
qCQuaternion GeoZTurn(float a_fDegrees)
{
    float const f = a_fDegrees * 3.14159265f / 360.0f;
    return qCQuaternion(0.0f, 0.0f, std::sin(f), std::cos(f));
}

// Recognises the box that holds nothing: its minimum is at the largest float and its maximum at
// the negative of it, so the first point merged in would replace both. The comparison is exact, so
// a box that has taken in a single ordinary point no longer counts.
bool GeoIsInverted(qCBox3 const& a_ro)
{
    return a_ro.m_v3Min == qCVec3(3.4028235e38f) && a_ro.m_v3Max == qCVec3(-3.4028235e38f);
}

// Gives each test a resource tree with three geometries and an owner that carries the component in
// a level. SetUp leaves the level out of the scene, so a test can first change references, flags
// and the owner's place and then call Register, which makes the component read them. State kept in
// the component carries over from one Register to the next within a test, and table-driven tests
// have to reset it themselves.
class GeoScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo"));
        ASSERT_TRUE(GeoWriteBoxes(m_oTree, "Models/Box.qgeo", 1));
        ASSERT_TRUE(GeoWriteBoxes(m_oTree, "Models/Boxes.qgeo", 3));
        // Added ahead of the start call below, so that the settings are in the tree when it is
        // started.
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        ASSERT_TRUE(qGeometryCptStartTree(m_oTree, {"Strip.qgeo", "Box.qgeo", "Boxes.qgeo"}));
        m_pOwner = q2dGraphCreate<qCGeoSceneTestGo>();
        m_pOwner->SetGoName("Owner"_qs);
        // A place and a turn that differ from zero and identity, so that a node which failed to
        // take the owner's initial transform would show. The ray, frustum and debug draw tests
        // replace both before they register, to keep their numbers simple.
        m_pOwner->m_vInit = qCVec3(1.0f, 2.0f, 3.0f);
        m_pOwner->m_qInit = GeoZTurn(90.0f);
        m_pOwner->AddExistingComponent(m_oGeometry, "Geometry"_qs);
        // From here on the owner belongs with the level; the fixture keeps a raw pointer to it and
        // does not delete it.
        m_oLevel.AddGameObject(*m_pOwner);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave the level in the scene, so the flag
        // decides and not the test. Leaving the scene comes first, as the component still uses its
        // geometry and materials while registered. The resources are let go after that, and the
        // tree they came from is stopped last.
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        for (qCTResourceRef<qCMaterial>& rr : m_arrExternal)
            rr.Unload();
        m_oGeometry.m_rrGeometry.Unload();
        m_pHeld._Set(nullptr);
        // Overrides outlive unregistration, so the materials they hold are still referenced here
        // and have to be dropped by hand before the tree stops.
        for (unsigned int u = 0; u < qCGoCptGeometry::c_uMatOverrides; ++u)
            m_oGeometry.GrabMaterialOverride(u).m_pMaterial._Set(nullptr);
        qGeometryCptStopTree();
    }
    void Register()
    {
        // Adding the level is what registers the owner and, through it, the component: the node
        // and the 3D object exist after this call if the geometry was found.
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
    }
    void Unregister()
    {
        m_oScene.RemoveLevel(m_oLevel);
        m_bIn = false;
    }
    // Sets the reference and loads nothing; the file is read when the component registers. A name
    // given while registered therefore needs an Unregister and a Register to take effect in these
    // tests.
    void Geometry(char const* a_szName) { m_oGeometry.m_rrGeometry.Set("Models"_qs, qCTStr<char>(a_szName)); }
    static void Material(qCTResourceRef<qCMaterial>& a_rr, char const* a_szName)
    {
        a_rr.Set("Mats"_qs, qCTStr<char>(a_szName));
    }
    // Meshes a file names load by reference: the registered geometry's
    // meshes are replaced in place by box i from (2i, 0, 0) to (2i + 1, 1, 1),
    // and the component registers again on the geometry so changed.
    void BoxesInPlace()
    {
        Register();
        // This second reference keeps the geometry alive across the Unregister below, where the
        // component lets go of its own. Without it the next Register would read the file again and
        // the replaced meshes would be lost; the comparison of the two pointers further down
        // checks for that.
        m_pHeld = m_oGeometry.m_rrGeometry.m_ptrResource;
        ASSERT_NE(m_pHeld.Get(), nullptr);
        for (unsigned int u = 0; u < m_pHeld->GetMeshCount(); ++u)
        {
            // A new mesh with a new buffer for each index, filled as in GeoWriteBoxes, so the same
            // coordinates hold for the file and for the copy in memory.
            qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
            pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
            float const fX = 2.0f * static_cast<float>(u);
            pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(fX, 0, 0), qCVec3(fX + 1, 1, 1), qCColor(1, 1, 1, 1), false);
            pMesh->m_pMeshBuffer->RecomputeBBox();
            m_pHeld->m_vpMeshes[u] = pMesh;
        }
        // The geometry's box is made from its meshes, so it is recomputed once the last of them
        // has been replaced.
        m_pHeld->RecomputeBBox();
        Unregister();
        Register();
        ASSERT_EQ(m_oGeometry.m_rrGeometry.GetResource(), m_pHeld.Get());
        // World matrices first, then world bounds: the object's bounds depend on its node's world
        // matrix, and the ray and frustum tests start from those bounds.
        m_oScene.GrabSceneGraph().ForceUpdateAllNodes();
        m_oGeometry.GetGraphic3dObject()->UpdateWorldBounds(true);
    }
    // A material of its own, made in memory.
    static qCTResourcePtr<qCMaterial> NewMaterial()
    {
        return qCMaterial::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()),
                                   qCRscRequest(4u));
    }
    // Reads the override pointer that the 3D object holds for a sub-mesh, while Own gives the
    // component's override itself. Comparing the two shows whether the object has been pointed at
    // the override. The 3D object is used without a check, so this may be called only while a
    // geometry is registered; Own has no such condition.
    qCMaterialOverride* Slot(unsigned int a_u) const
    {
        return m_oGeometry.GetGraphic3dObject()->GetOverrides().m_apOverrides[a_u];
    }
    qCMaterialOverride* Own(unsigned int a_u) { return &m_oGeometry.GrabMaterialOverride(a_u); }

    qCTestResourceTree m_oTree;
    // Holds the changed geometry for BoxesInPlace and stays null in tests that do not call it.
    qCTResourcePtr<qCGeometry> m_pHeld;
    qCGoCptGeometry m_oGeometry;                        // outlives its owner in the level
    // One entry for each sub-mesh from 0 to 15. The component takes entry 4 even when it is given
    // a count of 3, so the array has to cover the full range whatever count is passed.
    qCTResourceRef<qCMaterial> m_arrExternal[16];
    qCSceneTestScene m_oScene;
    // Members are destroyed in reverse order, so the level goes before the scene and before the
    // component that its owner refers to. Moving m_oGeometry below this line would turn that
    // round.
    qCGameLevel m_oLevel;
    qCGeoSceneTestGo* m_pOwner = nullptr;
    // Tells whether the level is in the scene. Register and Unregister keep it in step, so tests
    // should go through them and not call the scene directly.
    bool m_bIn = false;
};
}   // namespace qGoCptGeometrySceneTest

using namespace qGoCptGeometrySceneTest;

// Build order: the node under the scene's root holding the 3D object (the
// animated kind only for a geometry with bones), the stored flags and
// scale on the node, the owner's initial place; unregistration takes all
// of it away again and keeps the references.
TEST_F(GeoScene, RegistrationBuildsTheNodeUnderTheRoot)
{
    struct
    {
        char const* m_szGeometry;
        bool m_bAnimated;
    } const aCases[] = {{"Strip.qgeo", true}, {"Box.qgeo", false}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szGeometry);
        Geometry(r.m_szGeometry);
        // Scale and flags are set while there is no node, so they can reach it only by being
        // stored in the component and applied when the node is built. The receiving of shadows is
        // left alone and is expected to be on by default.
        m_oGeometry.m_vScale = qCVec3(2.0f, 3.0f, 4.0f);
        m_oGeometry.m_bCastsShadow = false;
        m_oGeometry.m_bSelfIllum = true;
        m_oGeometry.SetVisible(false);
        m_oGeometry.SetTranslation(qCVec3(9.0f, 9.0f, 9.0f));   // no node yet: not kept
        Register();
        qCBasic3dGraphNode* const pNode = m_oGeometry.GetNode();
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(pNode->GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
        ASSERT_NE(m_oGeometry.GetGraphic3dObject(), nullptr);
        EXPECT_EQ(m_oGeometry.GetGraphic3dObject()->GetNode(), pNode);
        // The object's real class and the component's own answer are checked separately, because
        // GrabAnim3dObject relies on IsAnimated alone before it casts.
        EXPECT_EQ(dynamic_cast<qCAnimGraphic3dObject*>(m_oGeometry.GetGraphic3dObject()) != nullptr, r.m_bAnimated);
        EXPECT_EQ(m_oGeometry.IsAnimated(), r.m_bAnimated);
        EXPECT_TRUE(m_oGeometry.IsGraphicReady());
        EXPECT_EQ(m_oGeometry.GetGraphic3dObject()->GetGeometry(), m_oGeometry.m_rrGeometry.GetResource());
        EXPECT_EQ(pNode->m_vScale, qCVec3(2.0f, 3.0f, 4.0f));
        // The owner's initial place, and not the (9, 9, 9) set before registration.
        EXPECT_EQ(pNode->m_vTranslation, qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(pNode->m_qRotation, GeoZTurn(90.0f));
        EXPECT_FALSE(pNode->IsVisible());
        EXPECT_FALSE(pNode->HasFlag(qI3dGraphNode::FlagCastsShadow));
        EXPECT_TRUE(pNode->HasFlag(qI3dGraphNode::FlagReceivesShadow));
        EXPECT_TRUE(pNode->HasFlag(qI3dGraphNode::FlagSelfIlluminated));
        EXPECT_FALSE(m_oGeometry.IsEmpty());
        EXPECT_TRUE(m_oGeometry.IntersectsFunctionsAvailable());

        Unregister();
        EXPECT_EQ(m_oGeometry.GetNode(), nullptr);
        EXPECT_EQ(m_oGeometry.GetGraphic3dObject(), nullptr);
        EXPECT_FALSE(m_oGeometry.IsAnimated());
        // The loaded geometry is released but the stream name stays, which is what lets a later
        // registration load it again.
        EXPECT_EQ(m_oGeometry.m_rrGeometry.GetResource(), nullptr);
        EXPECT_STREQ(m_oGeometry.m_rrGeometry.m_sStreamId.m_sz, r.m_szGeometry);
        EXPECT_TRUE(m_oScene.GrabSceneGraph().GrabRootNode().m_oChildren.IsEmpty()) << "the node left the graph";
        // Makes the component visible again, so that SetVisible(false) is a real change in the
        // second case too.
        m_oGeometry.SetVisible(true);
    }
}

TEST_F(GeoScene, MaterialListFollowsTheMeshCount)
{
    // The three boxes fix the expected length at 3. Five stored entries are cut to three, one is
    // filled up with two empty ones, and an empty list becomes three empty entries.
    struct
    {
        unsigned int m_uStored;
        unsigned int m_uNamed;   // the entries given a name, from 0
    } const aCases[] = {{5, 5}, {1, 1}, {0, 0}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uStored);
        Geometry("Boxes.qgeo");
        m_oGeometry.m_vrrMaterials.SetLength(r.m_uStored, true);
        for (unsigned int u = 0; u < r.m_uNamed; ++u)
            Material(m_oGeometry.m_vrrMaterials[u], ("M" + std::to_string(u) + ".mat.ot").c_str());
        Register();
        ASSERT_EQ(m_oGeometry.m_vrrMaterials.GetLength(), 3u);
        for (unsigned int u = 0; u < 3; ++u)
        {
            bool const bNamed = u < r.m_uNamed;
            EXPECT_EQ(m_oGeometry.m_vrrMaterials[u].IsEmpty(), !bNamed) << u;
            EXPECT_EQ(m_oGeometry.m_vrrMaterials[u].GetResource() != nullptr, bNamed) << u << ": loaded when named";
            // An unnamed entry leaves its override with nothing to apply, so the object's slot
            // stays null and does not point at an empty override.
            EXPECT_EQ(Slot(u), bNamed ? Own(u) : nullptr) << u;
            EXPECT_EQ(Own(u)->m_pMaterial.Get(), m_oGeometry.m_vrrMaterials[u].GetResource()) << u;
        }
        Unregister();
        // The second bound matters in the first case: five entries were named but three are left,
        // and reading entries 3 and 4 would go past the end of the list.
        for (unsigned int u = 0; u < r.m_uNamed && u < 3; ++u)
        {
            EXPECT_FALSE(m_oGeometry.m_vrrMaterials[u].IsEmpty()) << "the reference stays";
            EXPECT_EQ(m_oGeometry.m_vrrMaterials[u].GetResource(), nullptr) << "the material goes";
        }
    }
}

// A geometry file that is not found leaves the stored material list as it
// was: registering in the editor while a file is missing must not lose the
// level's material choices at the next save.
TEST_F(GeoScene, AMissingGeometryKeepsTheMaterialList)
{
    Geometry("Missing.qgeo");
    // Two entries, with a name on the second alone: a list cut to the zero meshes of a failed load
    // would lose both the length and the name.
    m_oGeometry.m_vrrMaterials.SetLength(2, true);
    Material(m_oGeometry.m_vrrMaterials[1], "M1.mat.ot");
    Register();
    EXPECT_TRUE(m_oGeometry.IsEmpty() || m_oGeometry.GetMeshCount() == 0);
    ASSERT_EQ(m_oGeometry.m_vrrMaterials.GetLength(), 2u);
    EXPECT_FALSE(m_oGeometry.m_vrrMaterials[1].IsEmpty());
    Unregister();
    EXPECT_FALSE(m_oGeometry.m_vrrMaterials[1].IsEmpty());
}

// An empty reference and a missing file both give the empty path.
TEST_F(GeoScene, NoGeometryBuildsNoNode)
{
    for (char const* szGeometry : {"", "Missing.qgeo"})
    {
        SCOPED_TRACE(szGeometry);
        if (*szGeometry)
            Geometry(szGeometry);
        else
            m_oGeometry.m_rrGeometry = qCTResourceRef<qCGeometry>();
        Register();
        EXPECT_EQ(m_oGeometry.GetNode(), nullptr);
        EXPECT_EQ(m_oGeometry.GetGraphic3dObject(), nullptr);
        EXPECT_FALSE(m_oGeometry.IntersectsFunctionsAvailable());
        EXPECT_TRUE(GeoIsInverted(m_oGeometry.GetWorldBox()));
        qCOBox3 oBox;
        // A recognisable translation, so that it shows if GetWorldOBox writes the matrix when it
        // has no object to take one from.
        oBox.m_m4Transform.SetRow(3, qCVec3(4.0f, 5.0f, 6.0f));
        m_oGeometry.GetWorldOBox(oBox);
        EXPECT_TRUE(GeoIsInverted(oBox.m_b3Box));
        EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f)) << "the matrix is left as it was";
        float fFraction = -1.0f;
        EXPECT_FALSE(m_oGeometry.IntersectsRay(qCVec3(0, 0.5f, 5), qCVec3(0, 0.5f, -5), fFraction));
        // These hold for the empty reference alone. A reference to a file that is not found still
        // has a stream name, so the short name would come from that name and not from the default.
        if (!*szGeometry)
        {
            EXPECT_TRUE(m_oGeometry.IsEmpty());
            EXPECT_TRUE(GeoIsInverted(m_oGeometry.GetGeometryBox()));
            qCTString<char> sName;
            m_oGeometry.BuildShortName(sName);
            EXPECT_STREQ(sName.m_sz, "Geometry") << "the component's default short name";
        }
        Unregister();
    }
}

// Overrides, their parameters and the sliding parameter stay over an
// unregistration; the second registration points the new object's slots at
// the same overrides.
TEST_F(GeoScene, OverridesSurviveUnregistration)
{
    Geometry("Box.qgeo");
    m_oGeometry.m_vSlidingUvSpeed = qCVec2(0.5f, 0.0f);
    // Written before the first registration, when there is no 3D object whose slot could be set.
    // The parameter waits in the override until Register connects it.
    m_oGeometry.OverrideShaderParam(0, qCGfxId("u_Tint"), 0.5f);
    Register();
    qCVec2ShaderParam* const pSlide = m_oGeometry.GetSlidingUvParam();
    ASSERT_NE(pSlide, nullptr);
    qIShaderParam* const pTint = Own(0)->m_oPxParams._FindParam(qCGfxId("u_Tint"));
    ASSERT_NE(pTint, nullptr);
    Unregister();
    EXPECT_FALSE(m_oGeometry.IsInSlidingUvStep());
    // The step is looked up by priority 20 and its id. This component was the one moving object in
    // the scene, so the step has to be gone once it leaves.
    EXPECT_EQ(m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(20, 3862826), nullptr);
    EXPECT_EQ(m_oGeometry.GetSlidingUvParam(), pSlide);
    Register();
    EXPECT_EQ(m_oGeometry.GetSlidingUvParam(), pSlide) << "made once";
    // Still one vertex parameter: the second registration reuses the sliding parameter and does
    // not add another under the same id.
    EXPECT_EQ(Own(0)->m_oVxParams.GetParamCount(), 1u);
    EXPECT_EQ(Own(0)->m_oPxParams._FindParam(qCGfxId("u_Tint")), pTint);
    EXPECT_EQ(Slot(0), Own(0));
    EXPECT_TRUE(m_oGeometry.IsInSlidingUvStep());
}

// GameCheck is called without registering, so it has to find out about the file by itself. A
// warning comes for a named file that is not found, and then just at the check before the start;
// an empty reference is a valid choice and stays silent.
TEST_F(GeoScene, MissingGeometryIsReportedOnTheOwner)
{
    struct
    {
        char const* m_szGeometry;
        qSGameCheck::EType m_eCheck;
        bool m_bReported;
    } const aCases[] = {
        {"Missing.qgeo", qSGameCheck::PreStart, true},
        {"Missing.qgeo", qSGameCheck::PostStart, false},
        {"Box.qgeo", qSGameCheck::PreStart, false},
        {"", qSGameCheck::PreStart, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szGeometry);
        if (*r.m_szGeometry)
            Geometry(r.m_szGeometry);
        else
            m_oGeometry.m_rrGeometry = qCTResourceRef<qCGeometry>();
        qCGameReport oReport;
        m_oGeometry.GameCheck(r.m_eCheck, oReport);
        ASSERT_EQ(oReport.GetEntryCount(), r.m_bReported ? 1u : 0u);
        // The entry read below exists only in the reported case.
        if (!r.m_bReported)
            continue;
        qCGameReportEntry const& ro = oReport.GetEntry(0);
        EXPECT_EQ(ro.m_eLevel, qSGameReportLevel::Warn);
        EXPECT_STREQ(ro.m_sMessage.m_sz, "Geometry Missing.qgeo not found");
        // The entry points at the owner and not at the component. The cast brings both pointers to
        // the same type before they are compared.
        EXPECT_EQ(ro.m_pAtom, static_cast<qIGameAtom const*>(m_pOwner));
    }
}

// Sub-mesh i's slot: the external entry first, then the own list; past the
// list the override keeps the material it had; a slot points at its
// override only when the override holds something.
TEST_F(GeoScene, OverridesAndExternalEntries)
{
    Geometry("Boxes.qgeo");
    m_oGeometry.m_vrrMaterials.SetLength(3, true);
    Material(m_oGeometry.m_vrrMaterials[0], "Own0.mat.ot");
    Material(m_oGeometry.m_vrrMaterials[1], "Own1.mat.ot");
    // Index 1 competes with a named own entry, index 2 covers an empty one, and index 4 lies
    // beyond the three meshes.
    for (unsigned int u : {1u, 2u, 4u})
    {
        Material(m_arrExternal[u], ("Ext" + std::to_string(u) + ".mat.ot").c_str());
        // The resource is put into the reference directly, so each entry holds a material made in
        // memory and no file is loaded for it.
        m_arrExternal[u].m_ptrResource = NewMaterial();
    }
    qCTResourceRef<qCMaterial> rrKept;
    rrKept.m_ptrResource = NewMaterial();
    // Placed in the override before registration and beyond the material list. Registration must
    // leave it there, as it has no list entry to replace it with.
    Own(5)->m_pMaterial = rrKept.m_ptrResource;
    m_oGeometry.OverrideShaderParam(6, qCGfxId("u_Tint"), 1.0f);
    Register();
    // Called after Register, when the own materials are already in the overrides. Entry 0 is empty
    // and so must leave Own0 in place, while entry 1 replaces Own1.
    m_oGeometry.SetExternalMaterialOverrides(m_arrExternal, 3);
    struct
    {
        unsigned int m_uIndex;
        qCMaterial const* m_pMaterial;
        bool m_bSlot;
    } const aCases[] = {
        {0, m_oGeometry.m_vrrMaterials[0].GetResource(), true},
        {1, m_arrExternal[1].GetResource(), true},     // the external entry wins
        {2, m_arrExternal[2].GetResource(), true},     // over an empty own entry
        {3, nullptr, false},                           // past the list: nothing held
        {4, m_arrExternal[4].GetResource(), true},     // past the list, external: taken (the count is not used)
        {5, rrKept.GetResource(), true},               // past the list: kept
        {6, nullptr, true},                            // a parameter only
        {15, nullptr, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uIndex);
        EXPECT_EQ(Own(r.m_uIndex)->m_pMaterial.Get(), r.m_pMaterial);
        EXPECT_EQ(Slot(r.m_uIndex), r.m_bSlot ? Own(r.m_uIndex) : nullptr);
    }
    // Makes case 1 meaningful: if both references led to the same material, the table could not
    // tell which of them had won.
    EXPECT_NE(m_arrExternal[1].GetResource(), m_oGeometry.m_vrrMaterials[1].GetResource());
    // The component fills slots 0 to 15; the object's remaining slots must stay as they were.
    for (unsigned int u = 16; u < qCMaterialOverrideSet::c_uCount; ++u)
        EXPECT_EQ(Slot(u), nullptr) << u;
    // Drops the local reference. Override 5 keeps its own until TearDown clears it.
    rrKept.Unload();
}

// Every kind: made once under the id, updated by the second write; past
// 15 nothing. An id already held under another kind is replaced by a
// parameter of the new kind (the written value must not go through the
// old one's class).
TEST_F(GeoScene, ShaderParamsOfEveryKind)
{
    Geometry("Box.qgeo");
    Register();
    qCTResourceRef<qCTexture> rrTexture("Textures"_qs, "Checker.png"_qs);
    // Loaded through a reference of the test's own, so that the parameter's texture can be
    // compared by pointer.
    rrTexture.Load();
    qCGfxId const oId("u_Value");
    // One row for each overload of OverrideShaderParam. A lambda without captures converts to a
    // plain function pointer, and the type of the value inside it picks the overload. The check
    // casts to the expected parameter class first, so a right value in the wrong class fails as
    // well.
    struct
    {
        char const* m_szKind;
        void (*m_pfWrite)(qCGoCptGeometry&, unsigned int, qCGfxId const&, int, qCTResourcePtr<qCTexture> const&);
        bool (*m_pfCheck)(qIShaderParam const*, int, qCTResourcePtr<qCTexture> const&);
    } const aCases[] = {
        {"int", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const&) { o.OverrideShaderParam(u, id, i); },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const&) {
             auto const* q = dynamic_cast<qCIntShaderParam const*>(p);
             return q && q->GetValue() == i;
         }},
        {"float", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const&) { o.OverrideShaderParam(u, id, float(i)); },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const&) {
             auto const* q = dynamic_cast<qCFloatShaderParam const*>(p);
             return q && q->GetValue() == float(i);
         }},
        {"vec2", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const&) { o.OverrideShaderParam(u, id, qCVec2(float(i), 1)); },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const&) {
             auto const* q = dynamic_cast<qCVec2ShaderParam const*>(p);
             return q && q->GetValue() == qCVec2(float(i), 1);
         }},
        {"vec3", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const&) { o.OverrideShaderParam(u, id, qCVec3(float(i), 1, 2)); },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const&) {
             auto const* q = dynamic_cast<qCVec3ShaderParam const*>(p);
             return q && q->GetValue() == qCVec3(float(i), 1, 2);
         }},
        {"vec4", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const&) { o.OverrideShaderParam(u, id, qCVec4(float(i), 1, 2, 3)); },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const&) {
             auto const* q = dynamic_cast<qCVec4ShaderParam const*>(p);
             return q && q->GetValue() == qCVec4(float(i), 1, 2, 3);
         }},
        {"colour", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const&) { o.OverrideShaderParam(u, id, qCColor(float(i), 0.5f, 0.25f, 1)); },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const&) {
             // A colour has no parameter class of its own here; it is kept as a vec4.
             auto const* q = dynamic_cast<qCVec4ShaderParam const*>(p);
             return q && q->GetValue() == qCVec4(float(i), 0.5f, 0.25f, 1);
         }},
        {"texture", [](qCGoCptGeometry& o, unsigned int u, qCGfxId const& id, int i, qCTResourcePtr<qCTexture> const& a_rp) {
             // The first write passes a null texture and the second the loaded one. That way the
             // first shows that null is accepted as a value, and the second has something to
             // change.
             o.OverrideShaderParam(u, id, i == 1 ? qCTResourcePtr<qCTexture>() : a_rp);
         },
         [](qIShaderParam const* p, int i, qCTResourcePtr<qCTexture> const& a_rp) {
             auto const* q = dynamic_cast<qCTextureShaderParam const*>(p);
             return q && q->GetValue().Get() == (i == 1 ? nullptr : a_rp.Get());
         }},
    };
    ASSERT_NE(rrTexture.GetResource(), nullptr);
    for (unsigned int k = 0; k < sizeof(aCases) / sizeof(aCases[0]); ++k)
    {
        auto const& r = aCases[k];
        SCOPED_TRACE(r.m_szKind);
        // The seven kinds use sub-meshes 1 to 7, each starting with an empty parameter set and an
        // empty slot. Sub-mesh 0 is kept for the change of kind below.
        unsigned int const uSub = k + 1;
        qCShaderParamSet const& roSet = Own(uSub)->m_oPxParams;
        EXPECT_EQ(Slot(uSub), nullptr);
        r.m_pfWrite(m_oGeometry, uSub, oId, 1, rrTexture.m_ptrResource);
        ASSERT_EQ(roSet.GetParamCount(), 1u);
        qIShaderParam const* const pFirst = roSet._FindParam(oId);
        EXPECT_TRUE(r.m_pfCheck(pFirst, 1, rrTexture.m_ptrResource));
        EXPECT_TRUE(pFirst->m_bModified);
        EXPECT_EQ(Slot(uSub), Own(uSub)) << "an empty slot takes the override";
        r.m_pfWrite(m_oGeometry, uSub, oId, 2, rrTexture.m_ptrResource);
        EXPECT_EQ(roSet.GetParamCount(), 1u);
        // The address must stay the same, so whoever holds the parameter still sees the new value.
        EXPECT_EQ(roSet._FindParam(oId), pFirst) << "updated, not made again";
        EXPECT_TRUE(r.m_pfCheck(pFirst, 2, rrTexture.m_ptrResource));

        // Another kind under the same id on sub-mesh 0: the parameter there
        // is replaced by one of this kind, which holds the value.
        m_oGeometry.OverrideShaderParam(0, oId, k == 0 ? 7.0f : 0.0f);
        // The float written just before is the old kind. For k = 0 the int 3 has to replace the
        // float 7. For k = 1 old and new are both floats, so that row shows a plain update from 0
        // to 3; the rows after it replace the float by their own class.
        if (k == 0)
            m_oGeometry.OverrideShaderParam(0, oId, 3);
        else
            r.m_pfWrite(m_oGeometry, 0, oId, 3, rrTexture.m_ptrResource);
        ASSERT_EQ(Own(0)->m_oPxParams.GetParamCount(), 1u);
        EXPECT_TRUE(r.m_pfCheck(Own(0)->m_oPxParams._FindParam(oId), 3, rrTexture.m_ptrResource));
        // Emptied so that the next kind starts afresh and its count of one is not owed to this
        // round.
        Own(0)->m_oPxParams.Clear();

        // Index 16 is the first one out of range. The loops below check that the write went
        // neither into a higher slot nor into one of the unused overrides.
        r.m_pfWrite(m_oGeometry, 16, oId, 1, rrTexture.m_ptrResource);
    }
    for (unsigned int u = 9; u < 16; ++u)
        EXPECT_EQ(Own(u)->m_oPxParams.GetParamCount(), 0u) << u;
    for (unsigned int u = 16; u < qCMaterialOverrideSet::c_uCount; ++u)
        EXPECT_EQ(Slot(u), nullptr) << "past 15 nothing: " << u;
    // The texture parameter holds a reference to the texture and would keep it in the component's
    // override after the test. It is cleared before the test's own reference is unloaded.
    for (unsigned int u = 1; u <= 7; ++u)
        Own(u)->m_oPxParams.Clear();
    rrTexture.Unload();
}

// Speed × game time, absolute; the step exists only while a moving
// component is registered.
TEST_F(GeoScene, SlidingUvsFollowTheGameTime)
{
    using tStep = qCTArrayScheduleStep<qCGoCptGeometry, &qCGoCptGeometry::_UpdateSlidingUvs>;
    // The scheduler belongs to the scene, so this reference stays good while the component comes
    // and goes.
    qCScheduler& roScheduler = m_oScene.GrabScheduler();
    Geometry("Box.qgeo");
    Register();
    EXPECT_EQ(roScheduler.FindSingleStepByPriorityAndId(20, 3862826), nullptr) << "no speed, no step";
    EXPECT_EQ(m_oGeometry.GetSlidingUvParam(), nullptr);
    EXPECT_EQ(Slot(0), nullptr);
    Unregister();

    // Set while unregistered, because registration looks at the speed when it decides whether to
    // join the step and make the parameter.
    m_oGeometry.m_vSlidingUvSpeed = qCVec2(0.5f, 0.0f);
    Register();
    // The member function is part of the step's type, so this cast gives null for a step that
    // calls anything but _UpdateSlidingUvs.
    tStep* const pStep = dynamic_cast<tStep*>(roScheduler.FindSingleStepByPriorityAndId(20, 3862826));
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->GetPriority(), 20);
    EXPECT_EQ(pStep->GetId(), 3862826u);
    EXPECT_FALSE(pStep->m_bParallel);
    // One step holds an array of the components it updates; here it is just this one.
    ASSERT_EQ(pStep->m_vObjects.GetLength(), 1u);
    EXPECT_EQ(Slot(0), Own(0)) << "no material entry: the slot takes override 0";
    qCVec2ShaderParam const* const p =
        dynamic_cast<qCVec2ShaderParam const*>(Own(0)->m_oVxParams._FindParam(qCGfxId("UvSlide")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, m_oGeometry.GetSlidingUvParam());
    // Registration does not compute an offset: the value stays at zero until the scheduler first
    // runs.
    EXPECT_EQ(p->GetValue(), qCVec2(0.0f, 0.0f));
    // The last time lies before the others on purpose. With a speed of 0.5 the values are 5, 6 and
    // then 1.5; adding up speed × delta would give steps of 0.01 and could never go back.
    for (float const fTime : {10.0f, 12.0f, 3.0f})
    {
        qSTime t;
        t.m_fDelta = 0.02f;
        t.m_fTime = fTime;
        roScheduler.Run(t);
        EXPECT_EQ(p->GetValue(), qCVec2(0.5f * fTime, 0.0f)) << fTime;
        EXPECT_TRUE(p->m_bModified);
    }
}

// The restriction sets the constraint and a uniform scale once; an equal
// scale calls nothing; an owner that answers each change with a uniform
// copy of it stops after the second call.
TEST_F(GeoScene, ScaleRulesAndTheCallback)
{
    // Answers each change by setting a uniform scale from the new x, which calls back into the
    // component while the first SetScale is still running. It ends because an equal scale triggers
    // no further call.
    struct qSListener
    {
        void OnScale(qCGoCptGeometry& a_ro)
        {
            ++m_uCalls;
            a_ro.SetUniformScale(a_ro.GetScale().m_fX);
        }
        unsigned int m_uCalls = 0;
    } oListener;
    m_oGeometry.m_bConstrainedUniformScale = false;
    m_oGeometry.m_vScale = qCVec3(2.0f, 3.0f, 4.0f);
    m_oGeometry.SetRestrictedToUniformScale(true);
    // The x component becomes the uniform scale, so (2, 3, 4) turns into (2, 2, 2).
    EXPECT_EQ(m_oGeometry.m_vScale, qCVec3(2.0f, 2.0f, 2.0f));
    EXPECT_TRUE(m_oGeometry.m_bConstrainedUniformScale);
    EXPECT_TRUE(m_oGeometry.m_bRestrictedUniformScale);
    // Both fields are written directly, past the setters, to bring back a state that the
    // restriction would change if it were applied again.
    m_oGeometry.m_vScale = qCVec3(5.0f, 6.0f, 7.0f);
    m_oGeometry.m_bConstrainedUniformScale = false;
    m_oGeometry.SetRestrictedToUniformScale(true);
    EXPECT_EQ(m_oGeometry.m_vScale, qCVec3(5.0f, 6.0f, 7.0f)) << "a second call changes nothing";
    EXPECT_FALSE(m_oGeometry.m_bConstrainedUniformScale);

    Geometry("Box.qgeo");
    Register();
    m_oGeometry.SetScaleChangedCallback(qCTCall1<qCGoCptGeometry&>(&oListener, &qSListener::OnScale));
    m_oGeometry.SetScale(qCVec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(oListener.m_uCalls, 0u) << "equal: no call";
    // Cleared so that the dirty flag found below must come from the SetScale that follows.
    m_oGeometry.GetNode()->SetFlag(qI3dGraphNode::FlagWorldDirty, false);
    m_oGeometry.SetScale(qCVec3(3.0f, 1.0f, 1.0f));
    // SetScale(3, 1, 1) makes call 1, whose answer (3, 3, 3) differs and makes call 2. The answer
    // to that is equal to the present scale, so there is no third.
    EXPECT_EQ(oListener.m_uCalls, 2u);
    EXPECT_EQ(m_oGeometry.GetScale(), qCVec3(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(m_oGeometry.GetNode()->m_vScale, qCVec3(3.0f, 3.0f, 3.0f));
    EXPECT_TRUE(m_oGeometry.GetNode()->IsWorldDirty());
    m_oGeometry.SetContrainedToUniformScale(false);
    EXPECT_EQ(oListener.m_uCalls, 2u);
    // The listener is a local of this test while the component lives on in the fixture, so the
    // callback is taken out before the listener is gone.
    m_oGeometry.SetScaleChangedCallback(qCTCall1<qCGoCptGeometry&>());
}

TEST_F(GeoScene, TranslationAndRotationMarkTheNodeOnlyWhenTheyDiffer)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    Geometry("Box.qgeo");
    Register();
    qCBasic3dGraphNode& roNode = *m_oGeometry.GetNode();
    // The rows depend on their order, as each starts from what the one before has left on the
    // node. The first translation and the first turn repeat the owner's initial transform, so they
    // must count as equal. NaN is unequal even to itself, so setting it a second time marks the
    // node again.
    struct
    {
        char const* m_szWhat;
        bool m_bTranslation;
        qCVec3 m_v;
        qCQuaternion m_q;
        bool m_bDirty;
    } const aCases[] = {
        {"same place", true, qCVec3(1, 2, 3), {}, false},
        {"moved", true, qCVec3(1, 2, 4), {}, true},
        {"same again", true, qCVec3(1, 2, 4), {}, false},
        {"NaN", true, qCVec3(fNaN, 2, 4), {}, true},
        {"NaN again", true, qCVec3(fNaN, 2, 4), {}, true},
        {"same turn", false, {}, GeoZTurn(90.0f), false},
        {"turned", false, {}, GeoZTurn(45.0f), true},
        {"NaN turn", false, {}, qCQuaternion(0, 0, fNaN, 1), true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        // Clears the mark left by the registration or by the row before, so that the flag shows
        // the effect of this row alone.
        roNode.SetFlag(qI3dGraphNode::FlagWorldDirty, false);
        if (r.m_bTranslation)
            m_oGeometry.SetTranslation(r.m_v);
        else
            m_oGeometry.SetRotation(r.m_q);
        EXPECT_EQ(roNode.IsWorldDirty(), r.m_bDirty);
        if (r.m_bDirty && r.m_bTranslation)
        {
            // Compares z and not the whole vector, because x is NaN in two of the rows and would
            // fail an equality test even when stored correctly.
            EXPECT_EQ(roNode.m_vTranslation.m_fZ, r.m_v.m_fZ);
        }
    }
}

// The node follows the owner's transform signals only with the flag.
TEST_F(GeoScene, FollowingTheOwnersTransform)
{
    Geometry("Box.qgeo");
    Register();
    m_pOwner->SetInitPos(qCVec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_oGeometry.GetNode()->m_vTranslation, qCVec3(1.0f, 2.0f, 3.0f)) << "not following";
    m_oGeometry.SetFollowGoTransform(true);
    // The same place is sent again because the first signal was ignored. Whether switching the
    // flag on would move the node by itself is not checked here.
    m_pOwner->SetInitPos(qCVec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_oGeometry.GetNode()->m_vTranslation, qCVec3(7.0f, 0.0f, 0.0f));
    m_pOwner->SetCurPos(qCVec3(0.0f, 8.0f, 0.0f));
    EXPECT_EQ(m_oGeometry.GetNode()->m_vTranslation, qCVec3(0.0f, 8.0f, 0.0f));
    m_oGeometry.SetFollowGoTransform(false);
    m_pOwner->SetCurPos(qCVec3(0.0f, 9.0f, 0.0f));
    // Switching the flag off leaves the node at the last place it followed to, and does not send
    // it back to its first one.
    EXPECT_EQ(m_oGeometry.GetNode()->m_vTranslation, qCVec3(0.0f, 8.0f, 0.0f));
}

// The box of three boxes placed at (10, 0, 0) unturned, scale 1 (the
// owner's turn undone): rays along -z through each box, a miss, a back
// face, and the box-only answer under a sheared parent.
TEST_F(GeoScene, RayTests)
{
    Geometry("Boxes.qgeo");
    // Set before BoxesInPlace, because the node takes the owner's initial place and turn when the
    // component registers.
    m_pOwner->m_qInit = qCQuaternion::Identity;
    m_pOwner->m_vInit = qCVec3(10.0f, 0.0f, 0.0f);
    BoxesInPlace();
    // A fraction runs from 0 at the start to 1 at the end of the ray. The boxes' upper faces lie
    // at z = 1, so from 5 to -5 the hit is at (5 - 1) / 10 = 0.4, and from 3 to -1 at (3 - 1) / 4
    // = 0.5. With the node at x = 10, 14.5 meets box 2 and 11.5 falls into the gap between 11 and
    // 12. The ray from inside meets box 0 from behind alone.
    struct
    {
        char const* m_szWhat;
        qCVec3 m_vStart, m_vEnd;
        bool m_bHit;
        float m_fFraction;
    } const aCases[] = {
        {"box 0 from above", qCVec3(10.5f, 0.5f, 5), qCVec3(10.5f, 0.5f, -5), true, 0.4f},
        {"box 2 from above", qCVec3(14.5f, 0.5f, 3), qCVec3(14.5f, 0.5f, -1), true, 0.5f},
        {"between the boxes", qCVec3(11.5f, 0.5f, 5), qCVec3(11.5f, 0.5f, -5), false, 0},
        {"outside the world box", qCVec3(30, 0.5f, 5), qCVec3(30, 0.5f, -5), false, 0},
        {"short of the box", qCVec3(10.5f, 0.5f, 5), qCVec3(10.5f, 0.5f, 2), false, 0},
        {"from inside box 0", qCVec3(10.5f, 0.5f, 0.5f), qCVec3(10.5f, 0.5f, 5), false, 0},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        float fFraction = -1.0f;
        EXPECT_EQ(m_oGeometry.IntersectsRay(r.m_vStart, r.m_vEnd, fFraction), r.m_bHit);
        // The fraction is looked at after a hit only; a miss promises nothing about it.
        if (r.m_bHit)
        {
            EXPECT_NEAR(fFraction, r.m_fFraction, 1e-5f);
        }
    }

    // Sheared axes: the world box's entry answers, even between the boxes.
    qCMatrix3dGraphNode* const pShear = new qCMatrix3dGraphNode();
    // Row 1 is the image of the y axis. Leaning it by 0.5 along x makes the axes no longer
    // perpendicular, which the owner's place and turn alone could not do.
    qCMatrix4 m;
    m.SetRow(1, qCVec3(0.5f, 1.0f, 0.0f));
    pShear->SetLocalTransform(m);
    m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*pShear);
    m_oGeometry.Reparent(pShear);
    EXPECT_EQ(m_oGeometry.GetNode()->GetParent(), pShear);
    // The new parent changes the node's world matrix, so the matrices and then the bounds are
    // brought up to date before the world box is read.
    m_oScene.GrabSceneGraph().ForceUpdateAllNodes();
    m_oGeometry.GetGraphic3dObject()->UpdateWorldBounds(true);
    qCBox3 const oWorld = m_oGeometry.GetWorldBox();
    // Aims at the middle of the world box in x and comes down from z = 10 over a length of 20. The
    // expected fraction is the way to the box's upper face divided by that length; with the face
    // at z = 1 it is 0.45.
    qCVec3 const vStart(0.5f * (oWorld.m_v3Min.m_fX + oWorld.m_v3Max.m_fX), 0.5f, 10.0f);
    float fFraction = -1.0f;
    ASSERT_TRUE(m_oGeometry.IntersectsRay(vStart, vStart - qCVec3(0, 0, 20), fFraction));
    EXPECT_NEAR(fFraction, (10.0f - oWorld.m_v3Max.m_fZ) / 20.0f, 1e-5f);
    // The component's node goes back under the root before the shear node is detached and deleted,
    // so that it is never left with a deleted parent.
    m_oGeometry.Reparent(&m_oScene.GrabSceneGraph().GrabRootNode());
    pShear->DetachFromParent();
    delete pShear;
}

// An axis-aligned frustum box: the world box outside any plane, or no mesh
// vertex within, answers false.
TEST_F(GeoScene, FrustumTests)
{
    Geometry("Box.qgeo");                              // (0, 0, 0) to (1, 1, 1)
    m_pOwner->m_qInit = qCQuaternion::Identity;
    m_pOwner->m_vInit = qCVec3(0.0f, 0.0f, 0.0f);
    BoxesInPlace();
    // The second frustum takes in the single corner (1, 1, 1). The last one lies wholly inside the
    // box and overlaps it, yet contains none of its vertices, so the expected answer is false.
    struct
    {
        char const* m_szWhat;
        qCVec3 m_vMin, m_vMax;
        bool m_bIn;
    } const aCases[] = {
        {"around it", qCVec3(-1, -1, -1), qCVec3(2, 2, 2), true},
        {"one corner within", qCVec3(0.9f, 0.9f, 0.9f), qCVec3(3, 3, 3), true},
        {"beside it", qCVec3(2, -1, -1), qCVec3(3, 2, 2), false},
        {"inside it, no corner within", qCVec3(0.25f, 0.25f, 0.25f), qCVec3(0.75f, 0.75f, 0.75f), false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        qCFrustum oFrustum;
        for (unsigned int u = 0; u < 3; ++u)
        {
            // The vector starts at zero and gets a 1 in component u. The indexing, here and for
            // the limits below, relies on x, y and z being stored one after the other.
            qCVec3 vAxis;
            (&vAxis.m_fX)[u] = 1.0f;
            // Two planes for each axis with their normals pointing outwards: the axis at the
            // maximum, and the reversed axis at the negated minimum. For x from 2 to 3 this gives
            // x ≤ 3 and -x ≤ -2, that is x ≥ 2.
            oFrustum.m_aPlanes[2 * u] = qCPlane(vAxis, (&r.m_vMax.m_fX)[u]);
            oFrustum.m_aPlanes[2 * u + 1] = qCPlane(vAxis * -1.0f, -(&r.m_vMin.m_fX)[u]);
        }
        EXPECT_EQ(m_oGeometry.IntersectsFrustum(oFrustum), r.m_bIn);
    }
}

TEST(qCGoCptGeometry, ShortNameDropsEveryFbx)
{
    // The folder is dropped and the extension is removed wherever it stands, in upper or lower
    // case: "a.fbx.Fbx.b" loses both and becomes "a.b". A name made of nothing else ends up empty,
    // and the incomplete ".fb" stays.
    struct
    {
        char const* m_szStream;
        char const* m_szName;
    } const aCases[] = {
        {"Rock.qgeo", "Rock.qgeo"},
        {"Props/Rock.FBX.qgeo", "Rock.qgeo"},
        {"a.fbx.Fbx.b", "a.b"},
        {".fbx", ""},
        {"Rock.fb", "Rock.fb"},
    };
    for (auto const& r : aCases)
    {
        // Neither scene nor loaded geometry is needed, since the name comes from the reference's
        // stream name.
        qCGoCptGeometry o;
        o.m_rrGeometry.Set("Models"_qs, qCTStr<char>(r.m_szStream));
        qCTString<char> s;
        o.BuildShortName(s);
        // An empty result may have a null pointer, which EXPECT_STREQ tells apart from "", so null
        // is read as the empty string.
        EXPECT_STREQ(s.m_sz ? s.m_sz : "", r.m_szName) << r.m_szStream;
    }
}

// The forced pass is the main window's pipeline's pass of that name: every
// override of sub-meshes 0 to 15 carries it (and so takes its slot); a name
// the pipeline lacks forces nothing.
TEST_F(GeoScene, PassNameFindsThePipelinesPass)
{
    qSEngineCallLog oLog;
    // Sets up the chain along which the component finds its pass: engine, main render window,
    // view, pipeline, layer, pass. The engine and the window are test doubles that write to the
    // two logs, which therefore have to be declared before them.
    qCTestEngine oEngine{oLog};
    qSRenderCallLog oRenderLog;
    qCRecordingRenderWindow oWindow{oRenderLog};
    qCGfxView oView;
    qCRenderPipeline oPipeline;
    qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
    pLayer->SetName("scene"_qs);
    qCRenderPass* const pPass = pLayer->AddDefaultOpaquePass();
    pPass->SetName("Glow"_qs);
    // The pipeline is given the layer made with new above, and the test does not delete it.
    oPipeline.AddLayer(*pLayer);
    oView.SetPipeline(&oPipeline);
    oWindow.m_pView = &oView;
    oEngine.m_pMainRenderWindow = &oWindow;

    Geometry("Box.qgeo");
    // A pass can be given by its bare name or as layer and pass joined by a dot. An empty name
    // forces nothing, just like an unknown one.
    struct
    {
        char const* m_szPass;
        bool m_bFound;
    } const aCases[] = {{"Glow", true}, {"scene.Glow", true}, {"Missing", false}, {"", false}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szPass);
        // Set before Register, which is when the name is turned into a pass; each row registers
        // anew for that reason.
        m_oGeometry.m_sRenderPassName = r.m_szPass;
        Register();
        EXPECT_EQ(m_oGeometry.GetRenderPass(), r.m_bFound ? pPass : nullptr);
        // The first, a middle and the last override stand for the range. The geometry has a single
        // mesh, so 7 and 15 show that the pass goes to overrides without a mesh of their own as
        // well.
        for (unsigned int u : {0u, 7u, 15u})
        {
            EXPECT_EQ(Own(u)->m_pSecond, r.m_bFound ? static_cast<void*>(pPass) : nullptr) << u;
            EXPECT_EQ(Slot(u), r.m_bFound ? Own(u) : nullptr) << u;
        }
        Unregister();
    }
    // The locals are destroyed in reverse order, the pipeline before the view and the window
    // before the engine. Both links are cut first, so that neither the view nor the engine is left
    // pointing at something already gone.
    oEngine.m_pMainRenderWindow = nullptr;
    oView.m_pPipeline = nullptr;
}

// With either emphasis and the "Graphic" flag on, every mesh buffer is drawn
// with the node's world matrix in the info's colour; otherwise nothing.
TEST_F(GeoScene, DebugDrawShowsEachMeshAtTheNode)
{
    Geometry("Boxes.qgeo");
    m_pOwner->m_qInit = qCQuaternion::Identity;
    // This place comes back as (10|0|0) in the expected log line.
    m_pOwner->m_vInit = qCVec3(10.0f, 0.0f, 0.0f);
    // The built-in flag, registered here when this program has not.
    bool const bRegistered = g_oDebugDrawFlagMgr.IsFlagRegistered(qSDebugDrawFlag::Graphic);
    qCDebugDrawFlag* const pFlag = bRegistered ? g_oDebugDrawFlagMgr._FindFlag(qSDebugDrawFlag::Graphic)
                                               : &g_oDebugDrawFlagMgr.RegisterFlag(qSDebugDrawFlag::Graphic, "Graphic"_qs, qCTStr<char>());
    // The flag manager is global and shared with the other tests of the program, so the old state
    // is remembered and put back at the end.
    bool const bWasActive = pFlag->m_bActive;
    qCRecordingImRenderer oBefore;
    qCDebugDrawInfo oOn;
    oOn.m_bEmphasis = true;
    pFlag->m_bActive = true;
    m_oGeometry.DebugDraw(oBefore, oOn);
    EXPECT_EQ(oBefore.Log(), "") << "not registered: no node";
    BoxesInPlace();
    struct
    {
        char const* m_szCase;
        bool m_bEmphasis, m_bSecondary, m_bFlag;
        bool m_bDrawn;
    } const aCases[] = {
        {"emphasis", true, false, true, true},
        {"second emphasis", false, true, true, true},
        {"no emphasis", false, false, true, false},
        {"flag off", true, true, false, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        pFlag->m_bActive = r.m_bFlag;
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = r.m_bEmphasis;
        oInfo.m_bSecondaryEmphasis = r.m_bSecondary;
        oInfo.m_cColor = qCColor(1.0f, 0.5f, 0.0f, 1.0f);
        qCRecordingImRenderer oRenderer;
        m_oGeometry.DebugDraw(oRenderer, oInfo);
        std::string const sLine = "MeshBuffer at (10|0|0) c(1 0.5 0 1)";
        std::string const sLog = oRenderer.Log();
        size_t uCount = 0;
        // The search goes on one character after the last match, which finds each line once. Three
        // meshes must give three lines.
        for (size_t u = sLog.find(sLine); u != std::string::npos; u = sLog.find(sLine, u + 1))
            ++uCount;
        EXPECT_EQ(uCount, r.m_bDrawn ? 3u : 0u) << sLog;
        // Also catches drawing of another kind, which the count above would not see when nothing
        // is expected.
        EXPECT_EQ(sLog.empty(), !r.m_bDrawn) << sLog;
    }
    // The state is restored before a possible unregistration, as the pointer to the flag should
    // not be used after that.
    pFlag->m_bActive = bWasActive;
    if (!bRegistered)
        g_oDebugDrawFlagMgr.UnregisterFlag(qSDebugDrawFlag::Graphic);
}
