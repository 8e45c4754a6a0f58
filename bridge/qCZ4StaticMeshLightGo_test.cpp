// The lit static mesh: its update step, the box it samples the light boxes
// with, the mesh parts' override, the editor's usage shares and debug drawing.
#include "bridge/qCZ4StaticMeshLightGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LightBlocGo.h"

namespace
{
// Runs a lit static mesh in a real game scene and checks what comes out: its lights, material
// override, usage shares, debug drawing and stored form. The fixture gives the mesh a geometry
// made in memory, AddBox puts light boxes in the scene's list, and Step runs the scene's scheduler
// once, which is how the mesh gets relit. GameStart has to come before Step, since only a started
// mesh is in the update step. The scene lists light boxes by bare pointer while the fixture owns
// them, so a box has to leave the list before it is freed.
qCBox3 MeshBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return qCBox3(qCVec3(x0, y0, z0), qCVec3(x1, y1, z1));
}

// A lit mesh in a game scene with a geometry of the given bounds and parts,
// its graphic object handed in built and ready.
struct qCZ4StaticMeshLightTest : ::testing::Test
{
    // The mesh comes from its metaclass, not from new, so the destructor hands it back to the same
    // metaclass.
    qCZ4StaticMeshLightTest() : m_pMesh(qCTRegisterClass<qCZ4StaticMeshLightGo>::MetaClass()->CreateObjectPtrT<qCZ4StaticMeshLightGo>())
    {
        m_pMesh->SetScene(&m_oScene);
    }
    ~qCZ4StaticMeshLightTest() override
    {
        // This body runs while all members still live, so the mesh goes before its scene. The box
        // list is emptied first because m_vpBoxes, declared last, is destroyed before m_oScene,
        // which would be left with pointers to freed boxes.
        m_oScene.m_vpLightBlocs.Clear();
        // The graphic object is a member of the fixture and not the mesh's own, so the mesh lets
        // go of it before being destroyed.
        m_pMesh->m_oGeometry.m_pGraphic = nullptr;
        qCTRegisterClass<qCZ4StaticMeshLightGo>::MetaClass()->DestroyObject(m_pMesh);
    }
    void Geometry(qCBox3 const& a_roBounds, unsigned int a_uParts)
    {
        qCGoCptGeometry& ro = m_pMesh->m_oGeometry;
        ro.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Lit.qgeo"_qs);
        ro.m_rrGeometry.m_ptrResource = qCGeometry::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
            qCRscRequest(0u));
        // A failed ASSERT only leaves this helper, not the test that called it.
        ASSERT_NE(ro.m_rrGeometry.m_ptrResource.Get(), nullptr);
        for (unsigned int u = 0; u < a_uParts; ++u)
            ro.m_rrGeometry.m_ptrResource->_AddMesh(qCMesh::RequestDynamic(qCRscRequest(0u)));
        // Set after the parts are added, so the bounds are exactly the ones asked for.
        ro.m_rrGeometry.m_ptrResource->m_oBox = a_roBounds;
        ro.m_pGraphic = &m_oGraphic;
        ro.m_bGraphicReady = true;
    }
    // The three lights differ so that a mix-up shows: red is 0.2, 0.4 and 0.6, and the directions
    // lie along +x, -y and +z with lengths 2, 3 and 4, so a missing normalisation shows too. The
    // colour's alpha is the light's opacity. Each box sits in its own allocation, so the returned
    // reference and the scene's pointer stay good when the vector grows.
    qCZ4LightBlocGo& AddBox(unsigned int a_uLevel, qCBox3 const& a_roWorld, float const (&a_afAlpha)[3])
    {
        m_vpBoxes.emplace_back(std::make_unique<qCZ4LightBlocGo>());
        qCZ4LightBlocGo& ro = *m_vpBoxes.back();
        ro.SetWorldBox(a_roWorld);
        ro.m_uOcclusionLevel = a_uLevel;
        for (unsigned int n = 0; n < 3; ++n)
            ro.m_asLightConfig[n] = {qCColor(0.2f * static_cast<float>(n + 1), 0.5f, 1.0f, a_afAlpha[n]),
                                     qCVec3(n == 0 ? 2.0f : 0.0f, n == 1 ? -3.0f : 0.0f, n == 2 ? 4.0f : 0.0f)};
        m_oScene.m_vpLightBlocs.AddParam(&ro);
        return ro;
    }
    void Step()
    {
        qSTime t;
        t.m_fDelta = 0.02f;
        m_oScene.GrabScheduler().Run(t);
    }

    qCZ4GameScene m_oScene;
    qCGraphic3dObject m_oGraphic;
    qCZ4StaticMeshLightGo* m_pMesh;
    std::vector<std::unique_ptr<qCZ4LightBlocGo>> m_vpBoxes;
};
} // namespace

TEST_F(qCZ4StaticMeshLightTest, IdentityAndTheUpdateStepFromStartToStop)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCZ4StaticMeshLightGo>::MetaClass();
    EXPECT_STREQ(roClass.GetLabel().m_sz, "Zorb Static Mesh Light");
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 0));
    EXPECT_EQ(m_pMesh->GetClassId(), 260963321u);
    EXPECT_FALSE(roClass.HasFlag(qIMetaItem::c_uFlagAbstract)) << "its own static constructor makes it concrete";
    EXPECT_TRUE(m_pMesh->m_oGeometry.IsFollowingGoTransform());

    // Without geometry: a box of no size at the initial position.
    m_pMesh->SetInitialPos(qCVec3(1, 2, 3));
    qCOBox3 oWorld;
    m_pMesh->GetWorldOBox(oWorld);
    EXPECT_EQ(oWorld.m_m4Transform.GetTranslation(), qCVec3(1, 2, 3));
    EXPECT_EQ(oWorld.m_b3Box.m_v3Min, qCVec3(0, 0, 0));
    EXPECT_EQ(oWorld.m_b3Box.m_v3Max, qCVec3(0, 0, 0));

    Geometry(MeshBox(-1, -1, -1, 1, 1, 1), 1);
    AddBox(0, MeshBox(-9, -9, -9, 9, 9, 9), {1, 1, 1});
    // Geometry, graphic object and an enclosing box are all there already, so no lights here can
    // only mean that the mesh has not joined the step.
    Step();
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 0u) << "lit only once started";
    m_pMesh->GameStart();
    qIScheduleStep* const pStep = m_oScene.GrabScheduler().FindFirstStepById(260963321);
    ASSERT_NE(pStep, nullptr);
    // The lowest int, written as a subtraction because 2147483648 does not fit an int and a plain
    // minus sign would apply to a wider type.
    EXPECT_EQ(pStep->GetPriority(), -2147483647 - 1);
    Step();
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 3u);
    // The lights go at once, without waiting for a step; the Step after it shows that nothing
    // fills them again.
    m_pMesh->GameStop();
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 0u) << "lights cleared";
    Step();
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 0u) << "left the step";
}

// No box around: no light. Wholly inside one opaque box: each light that
// box's colour and normalised direction, on every mesh part (at most 32)
// through the override with the fake directional light off.
TEST_F(qCZ4StaticMeshLightTest, OneEnclosingBoxLightsEveryMeshPart)
{
    // Two parts more than c_uMaxMeshParts, so the run also covers a geometry above the limit.
    Geometry(MeshBox(-1, 0, -1, 1, 2, 1), 34);
    m_pMesh->GameStart();
    Step();
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 0u);
    qCZ4LightBlocGo const& roBox = AddBox(2, MeshBox(-9, -9, -9, 9, 9, 9), {1, 1, 1});
    Step();
    qCRenderLightConfig const& roConfig = m_pMesh->m_oLightConfig;
    ASSERT_EQ(roConfig.GetTotalLightsCount(), 3u);
    for (unsigned int n = 0; n < 3; ++n)
    {
        qCRenderLight const& r = roConfig.m_pDirectionalLights[n];
        // Compared exactly: one opaque box covering the whole sampling box has a weight of 1, so
        // its colour must come through unchanged.
        EXPECT_EQ(r.m_cColor, roBox.m_asLightConfig[n].m_cColor) << n;
        qCVec3 const& v = roBox.m_asLightConfig[n].m_vDirection;
        // The squared distance to the unit vector, so 1e-10 allows an error of 1e-5 in length. For
        // the second light (0, -3, 0) has to become (0, -1, 0).
        EXPECT_LT((r.m_vDirection - v * (1.0f / std::sqrt(v.GetSquareNorm()))).GetSquareNorm(), 1e-10f) << n;
    }
    // The override points at the mesh's own light configuration, so relighting needs no new
    // override.
    EXPECT_EQ(m_pMesh->m_oMaterialOverride.m_pLightConfig, &roConfig);
    qIShaderParam const* const pFake = m_pMesh->m_oMaterialOverride.m_oPxParams._FindParam(qCGfxId("u_FakeDirectionnal"_qs));
    ASSERT_NE(pFake, nullptr);
    EXPECT_EQ(static_cast<qCFloatShaderParam const*>(pFake)->GetValue(), 0.0f);
    for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
        EXPECT_EQ(m_oGraphic.GetOverrides().m_apOverrides[u], &m_pMesh->m_oMaterialOverride) << u;
}

// Twice the bounds about their centre at the initial position; neither the
// rotation, the scale nor a later move changes it. A light box over exactly
// the mesh's bounds covers an eighth of it.
TEST_F(qCZ4StaticMeshLightTest, SamplingBoxIsTwiceTheBoundsAtTheInitialPosition)
{
    Geometry(MeshBox(1, 2, 3, 3, 3, 7), 1);     // centre (2, 2.5, 5), size (2, 1, 4)
    m_pMesh->SetInitialPos(qCVec3(10, 0, 0));
    // Rotation and scale are set only to show that they leave the box alone; applying either would
    // move the corners checked below.
    m_pMesh->SetInitialRot(qCQuaternion::FromAtAndUp(qCVec3(1, 0, 1), qCVec3(0, 1, 0)));
    m_pMesh->m_oGeometry.SetScale(qCVec3(3, 3, 3));
    qCBox3 const o = m_pMesh->GetSamplingBox();
    // The centre (2, 2.5, 5) moved by (10, 0, 0) is (12, 2.5, 5). Twice the size is (4, 2, 8), so
    // the corners lie (2, 1, 4) to either side of it.
    EXPECT_EQ(o.m_v3Min, qCVec3(10, 1.5f, 1));
    EXPECT_EQ(o.m_v3Max, qCVec3(14, 3.5f, 9));
    AddBox(0, MeshBox(11, 2, 3, 13, 3, 7), {1, 1, 1});
    m_pMesh->GameStart();
    Step();
    ASSERT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 3u);
    // The light box holds 2 x 1 x 4 = 8 of the sampling box's 4 x 2 x 8 = 64, an eighth, so the
    // green of 0.5 comes out as 0.0625.
    EXPECT_NEAR(m_pMesh->m_oLightConfig.m_pDirectionalLights[0].m_cColor.m_fG, 0.5f / 8.0f, 1e-6f);
}

// The usage list per level from 10 down: each share is cover x opacity,
// scaled to what the level may still take.
TEST_F(qCZ4StaticMeshLightTest, UsageSharesPerLevel)
{
    struct qSBox
    {
        unsigned int m_uLevel;
        qCBox3 m_oBox;
        float m_afAlpha[3];
    };
    // The mesh below spans -1 to 1 and is sampled from -2 to 2, so a box starting at x = 0 covers
    // exactly half of it.
    qCBox3 const oAll = MeshBox(-9, -9, -9, 9, 9, 9), oHalf = MeshBox(0, -9, -9, 9, 9, 9);
    struct
    {
        char const* m_szName;
        std::vector<qSBox> m_vBoxes;
        // Higher levels come first whatever the order of adding, and a box left with no share is
        // not listed. Half box over whole one: level 5 takes 0.5 x {1, 0.5, 0} = {0.5, 0.25, 0},
        // and level 0 gets the remaining {0.5, 0.75, 1}. Two boxes of one level: the second light
        // asks for 1 + 0.5 = 1.5 where 1 is left, so both are divided by 1.5 to 2/3 and 1/3; the
        // third asks for 0.5 + 0.5 = 1, which fits unscaled.
        std::vector<std::vector<float>> m_vExpected;   // one entry per used box, in the list's order
    } const aCases[] = {
        {"nothing around", {}, {}},
        {"one opaque box", {{0, oAll, {1, 1, 1}}}, {{1, 1, 1}}},
        {"a higher half box over a whole one",
         {{0, oAll, {1, 1, 1}}, {5, oHalf, {1, 0.5f, 0}}},
         {{0.5f, 0.25f, 0}, {0.5f, 0.75f, 1}}},
        {"two whole boxes of one level share it", {{3, oAll, {1, 1, 0.5f}}, {3, oAll, {1, 0.5f, 0.5f}}},
         {{0.5f, 2.0f / 3.0f, 0.5f}, {0.5f, 1.0f / 3.0f, 0.5f}}},
        {"a full level hides the ones below", {{7, oAll, {1, 1, 1}}, {2, oAll, {1, 1, 1}}}, {{1, 1, 1}}},
        {"a partly full level leaves the rest to the ones below",
         {{7, oAll, {1, 1, 0}}, {2, oAll, {1, 1, 1}}},
         {{1, 1, 0}, {0, 0, 1}}},
    };
    Geometry(MeshBox(-1, -1, -1, 1, 1, 1), 1);
    m_pMesh->GameStart();
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The scene forgets the last case's boxes before they are freed. The mesh's usage list
        // still names them until Step rebuilds it.
        m_oScene.m_vpLightBlocs.Clear();
        m_vpBoxes.clear();
        for (qSBox const& b : c.m_vBoxes)
            AddBox(b.m_uLevel, b.m_oBox, b.m_afAlpha);
        Step();
        // An ASSERT because the loop below indexes by the expected count; a wrong length ends the
        // whole test, later cases included.
        ASSERT_EQ(m_pMesh->m_vLightUsages.GetLength(), c.m_vExpected.size());
        for (unsigned int u = 0; u < c.m_vExpected.size(); ++u)
            for (unsigned int k = 0; k < 3; ++k)
                EXPECT_NEAR(m_pMesh->m_vLightUsages[u].m_afShares[k], c.m_vExpected[u][k], 1e-6f) << u << " " << k;
    }
}

TEST_F(qCZ4StaticMeshLightTest, DebugDrawShowsTheSamplingBoxAndTheShares)
{
    Geometry(MeshBox(-1, -1, -1, 1, 1, 1), 1);
    m_pMesh->SetInitialPos(qCVec3(0, 0, 0));
    AddBox(5, MeshBox(0, -9, -9, 4, 9, 9), {1, 0.5f, 0});   // centre (2, 0, 0)
    m_pMesh->GameStart();
    Step();
    using R = qCRecordingImRenderer;
    // Matches the start of a recorded line only, so whatever the renderer logs after the given
    // text does not matter.
    auto const Has = [](R const& a_r, std::string const& a_s) {
        for (R::qSPrimitive const& p : a_r.m_vDrawn)
            if (p.m_sLine.rfind(a_s, 0) == 0)
                return true;
        return false;
    };
    R oPlain;
    m_pMesh->DebugDraw(oPlain, qCDebugDrawInfo());
    EXPECT_FALSE(Has(oPlain, "AABox")) << oPlain.Log();
    qCDebugDrawInfo oInfo;
    // The secondary emphasis alone has to be enough; the test of the freed light box uses the main
    // one.
    oInfo.m_bSecondaryEmphasis = true;
    R o;
    m_pMesh->DebugDraw(o, oInfo);
    EXPECT_TRUE(Has(o, "AABox " + R::V(qCVec3(-2, -2, -2)) + " " + R::V(qCVec3(2, 2, 2)) + " " + R::C(qColors::Cyan)))
        << o.Log();
    EXPECT_TRUE(Has(o, "Line " + R::V(qCVec3(0, 0, 0)) + " " + R::V(qCVec3(2, 0, 0)) + " " + R::C(qColors::White)))
        << o.Log();
    // The box covers half of the sampling box, so opacities of 1, 0.5 and 0 give 50, 25 and 0
    // percent. The text stands one unit above the middle of the line from (0, 0, 0) to (2, 0, 0).
    EXPECT_TRUE(Has(o, "Text \"50% | 25% | 0%\" " + R::V(qCVec3(1, 1, 0)))) << o.Log();
}

// A light box that leaves the scene and is freed while the mesh no longer
// updates (stopped, or hidden) is not read through the editor's usage list.
TEST_F(qCZ4StaticMeshLightTest, AFreedLightBoxIsNotReadThroughTheUsages)
{
    Geometry(MeshBox(-1, -1, -1, 1, 1, 1), 1);
    AddBox(5, MeshBox(0, -9, -9, 4, 9, 9), {1, 0.5f, 0});
    // The half box of level 5 leaves {0.5, 0.75, 1} for this one, so both count as used and the
    // list has two entries.
    qCZ4LightBlocGo& roKept = AddBox(0, MeshBox(-9, -9, -9, 9, 9, 9), {1, 1, 1});
    m_pMesh->GameStart();
    Step();
    // Stopping clears the lights but keeps the usage list, which is what leaves a pointer behind
    // when the box is freed below.
    m_pMesh->GameStop();
    ASSERT_EQ(m_pMesh->m_vLightUsages.GetLength(), 2u);
    m_oScene.m_vpLightBlocs.FindAndRemove(m_vpBoxes[0].get());
    // Frees the level 5 box while the usage list still holds its address; the scene's list no
    // longer does, and that is how the mesh can tell.
    m_vpBoxes.erase(m_vpBoxes.begin());
    qCDebugDrawInfo oInfo;
    oInfo.m_bEmphasis = true;
    qCRecordingImRenderer o;
    m_pMesh->DebugDraw(o, oInfo);
    unsigned int uLines = 0;
    for (qCRecordingImRenderer::qSPrimitive const& p : o.m_vDrawn)
        uLines += p.m_sLine.rfind("Line ", 0) == 0 ? 1u : 0u;
    // One line for the box that stays and none for the freed one.
    EXPECT_EQ(uLines, 1u) << o.Log();
    EXPECT_TRUE(o.Log().find(qCRecordingImRenderer::V(roKept.GetWorldBox().GetCenter())) != std::string::npos) << o.Log();
    // Nothing is checked afterwards: the call has to get through the same list with the freed box
    // still in it.
    m_pMesh->Sc_SelectUsedLightBox();
}

// Stored: the position-rotation object, then the geometry component nested.
TEST(qCZ4StaticMeshLightGo, StoredFormKeepsPlaceAndGeometry)
{
    qCZ4StaticMeshLightGo oSaved;
    oSaved.SetInitialPos(qCVec3(4, 5, 6));
    oSaved.m_oGeometry.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Rock.qgeo"_qs);
    oSaved.m_oGeometry.m_vScale = qCVec3(2, 2, 2);
    std::string const sText = qTestSaveText(oSaved);
    // The class id and the version 1.0 head the stored object.
    EXPECT_NE(sText.find("[260963321](1.0)"), std::string::npos) << sText;
    qCZ4StaticMeshLightGo oText, oBinary;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    for (qCZ4StaticMeshLightGo const* p : {&oText, &oBinary})
    {
        EXPECT_EQ(p->GetInitialPos(), qCVec3(4, 5, 6));
        EXPECT_STREQ(p->m_oGeometry.m_rrGeometry.m_sStreamId.m_sz, "Rock.qgeo");
        EXPECT_EQ(p->m_oGeometry.m_vScale, qCVec3(2, 2, 2));
        EXPECT_TRUE(p->m_oGeometry.IsFollowingGoTransform());
    }
    // With the last 40 characters gone the text ends too early, and loading has to report failure.
    qCZ4StaticMeshLightGo oCut;
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.size() - 40), oCut));
}

// A geometry named but not loaded has no bounds to sample: no light, no NaN.
TEST_F(qCZ4StaticMeshLightTest, GeometryNotLoadedStaysUnlit)
{
    qCGoCptGeometry& ro = m_pMesh->m_oGeometry;
    ro.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Missing.qgeo"_qs);
    ro.m_pGraphic = &m_oGraphic;
    // Graphic object, ready flag and light box are all in place, so the missing geometry is the
    // only thing that can keep the mesh unlit.
    ro.m_bGraphicReady = true;
    EXPECT_TRUE(ro.IsEmpty());
    AddBox(0, MeshBox(-9, -9, -9, 9, 9, 9), {1, 1, 1});
    m_pMesh->GameStart();
    Step();
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 0u);
    EXPECT_EQ(m_pMesh->m_vLightUsages.GetLength(), 0u);
}

// A mesh freed while started leaves the step: the next run touches only the living.
TEST_F(qCZ4StaticMeshLightTest, FreedWhileStartedLeavesTheStep)
{
    Geometry(MeshBox(-1, -1, -1, 1, 1, 1), 1);
    m_pMesh->GameStart();
    {
        // Destroyed at the end of this block without GameStop, so its destructor has to take it
        // out of the step; otherwise the scheduler would keep a pointer to a dead object.
        qCZ4StaticMeshLightGo oOther;
        oOther.SetScene(&m_oScene);
        oOther.GameStart();
    }
    AddBox(0, MeshBox(-9, -9, -9, 9, 9, 9), {1, 1, 1});
    Step();
    // The first mesh is still lit, so the other one's leaving took neither it nor the step away.
    EXPECT_EQ(m_pMesh->m_oLightConfig.GetTotalLightsCount(), 3u);
}
