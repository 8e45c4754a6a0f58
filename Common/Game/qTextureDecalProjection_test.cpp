// The decal's projection on small receivers written by the mesh writers: the
// edge cases as one table, which receivers count, baked meshes, rebuilds on
// moves, and visibility after a rebuild.
#include "Common/Game/qTextureDecalGo.h"

#include <cmath>
#include <functional>

#include "Common/Game/qTextureDecal_testutil.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Ui/qUiStored_testutil.h"

using qCDecalProjectionTest = qCDecalSceneTest;

namespace
{
// One row of the table. m_fSetup and m_fCheck may be null, and m_fCheck isn't called when the
// decal has no triangles.
struct qSProjectionCase
{
    char const* m_szCase;
    char const* m_szGeometry;
    qCVec3 m_vPos;
    float m_fTilt = 0.0f;                               // about X, from looking straight down
    std::function<void(qCDecalGo&)> m_fSetup;
    // Also decides the expected visibility: the node must be shown exactly when this is above
    // zero.
    unsigned int m_uTriangles;
    unsigned int m_uVertices;
    std::function<void(qSTriangleMesh const&)> m_fCheck;
};

// Expects the four corners in the order the projection writes them: (min, min), (min, max), (max,
// max), (max, min). a_fY is the height of the lifted surface.
void _qExpectQuad(qSTriangleMesh const& a_r, float a_fY, qCVec2 const& a_vUvMin, qCVec2 const& a_vUvMax)
{
    // Ends this helper on a wrong count, so the loop doesn't index past the vertices.
    ASSERT_EQ(a_r.GetNbVertices(), 4u);
    qCVec2 const av[4] = {a_vUvMin, qCVec2(a_vUvMin.m_fX, a_vUvMax.m_fY), a_vUvMax, qCVec2(a_vUvMax.m_fX, a_vUvMin.m_fY)};
    for (unsigned int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a_r.m_vVertices[i].m_v2TexCoord, av[i]);
        EXPECT_NEAR(a_r.m_vVertices[i].m_v3Position.m_fY, a_fY, 1e-5f);
        EXPECT_NEAR(a_r.m_vVertices[i].m_v3Normal.m_fY, 1.0f, 1e-6f);   // -a, the decal looking down
    }
}
} // namespace

// Every case of the projection, one decal on one receiver each.
TEST_F(qCDecalProjectionTest, ProjectsEachEdgeCase)
{
    qSProjectionCase const aCases[] = {
        {"flat floor larger than the decal: one quad", "Floor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f, nullptr, 2, 4,
         [](qSTriangleMesh const& r) {
             // The floor lies at height 0, so 0.05 is the normal offset alone.
             _qExpectQuad(r, 0.05f, qCVec2(0.0f, 0.0f), qCVec2(1.0f, 1.0f));
             // A at (-w, -h): local x is world x, local y world z.
             EXPECT_NEAR(r.m_vVertices[0].m_v3Position.m_fX, -0.5f, 1e-5f);
             // Local y ends up on world z because the decal looks down; the checks on x and z
             // together fix the quad's orientation.
             EXPECT_NEAR(r.m_vVertices[0].m_v3Position.m_fZ, -0.5f, 1e-5f);
             EXPECT_NEAR(r.m_vVertices[2].m_v3Position.m_fX, 0.5f, 1e-5f);
             EXPECT_NEAR(r.m_vVertices[2].m_v3Position.m_fZ, 0.5f, 1e-5f);
         }},
        {"texture rectangle: UVs of its corners and a scaled box", "Floor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f,
         [](qCDecalGo& r) {
             // The rectangle also scales the decal's box: half extents of 0.5 shrink to 0.25 and
             // 0.125, as the corner positions below show.
             r.m_v2TexRectSize = qCVec2(0.5f, 0.25f);
             r.m_v2TexRectCenter = qCVec2(0.25f, 0.75f);
         },
         2, 4,
         [](qSTriangleMesh const& r) {
             // U runs from 0.25 - 0.25 = 0 to 0.25 + 0.25 = 0.5, V from 0.75 - 0.125 = 0.625 to
             // 0.75 + 0.125 = 0.875.
             _qExpectQuad(r, 0.05f, qCVec2(0.0f, 0.625f), qCVec2(0.5f, 0.875f));
             EXPECT_NEAR(r.m_vVertices[2].m_v3Position.m_fX, 0.25f, 1e-5f);
             EXPECT_NEAR(r.m_vVertices[2].m_v3Position.m_fZ, 0.125f, 1e-5f);
         }},
        {"floor edge inside the decal: the triangles", "Floor.qgeo", qCVec3(1.9f, 0.5f, 1.9f), 0.0f, nullptr, 2, 6,
         [](qSTriangleMesh const& r) {
             // Whole triangles, lifted, UVs from their unlifted place.
             EXPECT_NEAR(r.m_vVertices[0].m_v3Position.m_fY, 0.05f, 1e-6f);
             // The floor's own corner, far outside the decal's box, which shows that triangles
             // aren't clipped.
             EXPECT_NEAR(r.m_vVertices[0].m_v3Position.m_fX, -2.0f, 1e-6f);
             // Works out to -3.4. The lift goes along y only, so x is the same before and after
             // it.
             EXPECT_NEAR(r.m_vVertices[0].m_v2TexCoord.m_fX, (-2.0f - 1.9f + 0.5f) / 1.0f, 1e-5f);
         }},
        {"step without force quad: the triangles", "Step.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f, nullptr, 4, 12, nullptr},
        {"step with force quad: one quad on the first triangle's plane", "Step.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f,
         [](qCDecalGo& r) { r.m_bForceQuad = true; }, 2, 4,
         [](qSTriangleMesh const& r) { _qExpectQuad(r, 0.05f, qCVec2(0.0f, 0.0f), qCVec2(1.0f, 1.0f)); }},
        {"base plane on the lifted surface: the triangles", "Wall.qgeo", qCVec3(0.0f, 0.0f, -0.05f), 0.0f,
         [](qCDecalGo& r) { r.SetInitialRot(qCQuaternion::Identity); }, 2, 6, nullptr},
        {"base plane off the lifted surface: one quad", "Wall.qgeo", qCVec3(0.0f, 0.0f, -0.5f), 0.0f,
         [](qCDecalGo& r) { r.SetInitialRot(qCQuaternion::Identity); }, 2, 4, nullptr},
        {"vertex colours: never a quad, colours multiplied", "TintedFloor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f,
         [](qCDecalGo& r) {
             // The flat floor would become a quad, as it does in the first case; this flag alone
             // keeps the six vertices.
             r.m_bVertexColors = true;
             r.m_cColor = qCColor(1.0f, 0.5f, 0.5f, 0.5f);
         },
         2, 6,
         [](qSTriangleMesh const& r) {
             // Each channel is the decal's times the vertex's: a vertex colour of (0.5, 0.25, 1,
             // 0.5) under (1, 0.5, 0.5, 0.5) gives this result.
             EXPECT_EQ(r.m_vVertices[0].m_cColor, qCColor(0.5f, 0.125f, 0.5f, 0.25f));
         }},
        {"decal colour without vertex colours", "TintedFloor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f,
         [](qCDecalGo& r) { r.m_cColor = qCColor(1.0f, 0.5f, 0.5f, 0.5f); }, 2, 4,
         [](qSTriangleMesh const& r) {
             // The receiver's tint is ignored and the quad takes the decal's colour as it is.
             EXPECT_EQ(r.m_vVertices[0].m_cColor, qCColor(1.0f, 0.5f, 0.5f, 0.5f));
         }},
        {"back-facing: nothing", "Floor.qgeo", qCVec3(0.0f, -0.5f, 0.0f), 3.1415927f, nullptr, 0, 0, nullptr},
        {"tilted 20 degrees: within the tolerance", "Floor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.35f,
         [](qCDecalGo& r) { r.m_fDepth = 2.0f; }, 2, 4, nullptr},
        {"tilted 30 degrees: too oblique", "Floor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.52f,
         [](qCDecalGo& r) { r.m_fDepth = 2.0f; }, 0, 0, nullptr},
        {"wholly behind z = 0", "Floor.qgeo", qCVec3(0.0f, -0.5f, 0.0f), 0.0f, nullptr, 0, 0, nullptr},
        {"wholly beyond the depth", "Floor.qgeo", qCVec3(0.0f, 1.5f, 0.0f), 0.0f, nullptr, 0, 0, nullptr},
        {"beyond a short depth", "Floor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f, [](qCDecalGo& r) { r.m_fDepth = 0.4f; },
         0, 0, nullptr},
        {"beside the floor", "Floor.qgeo", qCVec3(3.0f, 0.5f, 0.0f), 0.0f, nullptr, 0, 0, nullptr},
        // Over both triangles: only the sound one enters, and one corner misses it.
        {"a receiver normal at NaN: that triangle skipped", "NanFloor.qgeo", qCVec3(0.0f, 0.5f, 0.0f), 0.0f, nullptr, 1,
         3,
         [](qSTriangleMesh const& r) {
             // Looks at each emitted vertex, since a single NaN would spread into the bounding
             // boxes computed from the mesh.
             for (unsigned int v = 0; v < r.GetNbVertices(); ++v)
                 EXPECT_TRUE(std::isfinite(r.m_vVertices[v].m_v3Position.m_fX) &&
                             std::isfinite(r.m_vVertices[v].m_v3Normal.m_fX)) << v;
         }},
    };
    // Each row gets a receiver and a decal of its own and removes both at the end, so no row
    // projects onto the floor of an earlier one.
    for (qSProjectionCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        qCStaticMeshGO* const pReceiver = AddReceiver(c.m_szGeometry);
        qCDecalGo* const pDecal = AddDecal(c.m_vPos);
        // Normals of a flat floor add up to -3 times the cosine of the tilt along the axis: about
        // -2.82 at 0.35 and -2.60 at 0.52. The two tilted rows expect the threshold to lie between
        // these values.
        pDecal->SetInitialRot(qDecalTest::Tilted(c.m_fTilt));
        if (c.m_fSetup)
            c.m_fSetup(*pDecal);
        // Registration runs the build, so position, tilt and setup have to be in place before it.
        Register();
        // Proves that the receiver's triangles are loaded. Without this, rows that expect no
        // triangles would pass for the wrong reason.
        ASSERT_EQ(ReceiverTriangles(*pReceiver), std::string(c.m_szGeometry) == "Step.qgeo" ? 4u : 2u);
        qSTriangleMesh const* const pMesh = DecalMesh(*pDecal);
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->GetNbTriangles(), c.m_uTriangles);
        EXPECT_EQ(pMesh->GetNbVertices(), c.m_uVertices);
        ASSERT_NE(pDecal->GetNode(), nullptr);
        EXPECT_EQ(pDecal->GetNode()->IsVisible(), c.m_uTriangles > 0);
        if (c.m_fCheck && pMesh->GetNbTriangles())
            c.m_fCheck(*pMesh);
        // Taken apart in reverse: unregistered first, then out of the level, and destroyed last.
        Unregister();
        m_oLevel.RemoveGameObject(*pDecal);
        m_oLevel.RemoveGameObject(*pReceiver);
        qISerializer::_DestroyObject(pDecal);
        qISerializer::_DestroyObject(pReceiver);
    }
}

// Too small or without depth (NaN included): no mesh, the node hidden.
TEST_F(qCDecalProjectionTest, DegenerateDecalsHideTheNode)
{
    // Each setup spoils one value of an otherwise good decal above a floor that would receive it.
    struct
    {
        char const* m_szCase;
        std::function<void(qCDecalGo&)> m_fSetup;
    } const aCases[] = {
        {"size below 0.01", [](qCDecalGo& r) { r.m_fSize = 0.009f; }},
        {"height below 0.01", [](qCDecalGo& r) { r.m_fAspectRatio = 0.019f; }},
        {"rectangle width below 0.01", [](qCDecalGo& r) { r.m_v2TexRectSize.m_fX = 0.001f; }},
        {"depth 0", [](qCDecalGo& r) { r.m_fDepth = 0.0f; }},
        {"depth below 0", [](qCDecalGo& r) { r.m_fDepth = -1.0f; }},
        {"size NaN", [](qCDecalGo& r) { r.m_fSize = std::nanf(""); }},
        {"depth NaN", [](qCDecalGo& r) { r.m_fDepth = std::nanf(""); }},
        {"size infinite", [](qCDecalGo& r) { r.m_fSize = INFINITY; }},
    };
    AddReceiver("Floor.qgeo");
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
        p->m_fAspectRatio = 2.0f;   // the height case goes below 0.01 through it
        c.m_fSetup(*p);
        qSTriangleMesh oMesh;
        // Filled beforehand so that the vertex count below shows the mesh being emptied even when
        // the build fails.
        oMesh.AddQuads(1);
        // Called directly to see the return value, which registration doesn't pass on. The failure
        // comes before any receiver is looked at.
        EXPECT_FALSE(p->_BuildTriangleMesh(oMesh, false));
        EXPECT_EQ(oMesh.GetNbVertices(), 0u);
        Register();
        EXPECT_EQ(DecalTriangles(*p), 0u);
        ASSERT_NE(p->GetNode(), nullptr);
        // The node exists all the same: a degenerate decal is hidden, not left without a node.
        EXPECT_FALSE(p->GetNode()->IsVisible());
        Unregister();
        m_oLevel.RemoveGameObject(*p);
        qISerializer::_DestroyObject(p);
    }
}

// Receivers: the decal's own level unless it builds at run time (the whole
// scene); only static meshes that receive decals.
TEST_F(qCDecalProjectionTest, UsesReceiversOfItsOwnLevelOrOfTheSceneWithRunTimeBuild)
{
    // Lies right under pOwn and pScene but in the other level, so only the search through the
    // scene can find it.
    qCStaticMeshGO* const pOther = AddReceiver("Floor.qgeo", &m_oOther);
    qCStaticMeshGO* const pRefusing = AddReceiver("Floor.qgeo", nullptr, false);
    // Moved to x = 10, out of reach of the first floor, which ends at x = 2. pOnRefusing therefore
    // has only this receiver below it.
    pRefusing->SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
    qCDecalGo* const pOwn = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    qCDecalGo* const pScene = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    pScene->m_bRunTimeBuild = true;
    qCDecalGo* const pOnRefusing = AddDecal(qCVec3(10.0f, 0.5f, 0.0f));
    // Searches the whole scene too, so its zero comes from the receiver's refusal and not from the
    // level.
    pOnRefusing->m_bRunTimeBuild = true;
    // The other level goes first. Decals build when they are registered and don't load geometries,
    // so the floor has to be in the scene by then.
    Register(&m_oOther);
    Register();
    ASSERT_EQ(ReceiverTriangles(*pOther), 2u);
    ASSERT_EQ(ReceiverTriangles(*pRefusing), 2u);
    EXPECT_EQ(DecalTriangles(*pOwn), 0u);
    EXPECT_EQ(DecalTriangles(*pScene), 2u);
    EXPECT_EQ(DecalTriangles(*pOnRefusing), 0u);
}

// A receiver's scale, rotation and position place its triangles; its
// rotation alone turns the normals.
TEST_F(qCDecalProjectionTest, ReceiverTransformPlacesItsTriangles)
{
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    pFloor->SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
    // The floor reaches from -2 to 2, so a quarter of it reaches from -0.5 to 0.5.
    pFloor->SetScale(qCVec3(0.25f, 0.25f, 0.25f));   // 1 × 1 at height 1
    qCDecalGo* const pInside = AddDecal(qCVec3(0.0f, 1.5f, 0.0f), 0.25f);
    // Reaches past the edge at 0.5, so not all four corner rays hit and the triangles stay.
    qCDecalGo* const pPast = AddDecal(qCVec3(0.4f, 1.5f, 0.0f), 0.25f);
    Register();
    ASSERT_EQ(ReceiverTriangles(*pFloor), 2u);
    ASSERT_EQ(DecalTriangles(*pInside), 2u);
    EXPECT_EQ(DecalMesh(*pInside)->GetNbVertices(), 4u);
    // Height 1 plus the full offset of 0.05. If the scale went into the normals, the lift would
    // shrink to 0.0125 and this would be 1.0125.
    EXPECT_NEAR(DecalMesh(*pInside)->m_vVertices[0].m_v3Position.m_fY, 1.05f, 1e-5f);
    // Half over the scaled floor's edge at x = 0.5: the triangles.
    ASSERT_EQ(DecalTriangles(*pPast), 2u);
    EXPECT_EQ(DecalMesh(*pPast)->GetNbVertices(), 6u);
    // Read from the mesh that kept its triangles, so this is the receiver's normal after the
    // transform, not the one a quad is given. Its length is still 1 despite the scale of 0.25.
    EXPECT_NEAR(DecalMesh(*pPast)->m_vVertices[0].m_v3Normal.m_fY, 1.0f, 1e-6f);
}

TEST_F(qCDecalProjectionTest, ReceiverWithANonFiniteTransformIsSkipped)
{
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    // One bad component of the position is enough to drop the whole receiver.
    pFloor->SetInitialPos(qCVec3(std::nanf(""), 0.0f, 0.0f));
    qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    Register();
    // The geometry itself is loaded, so the missing triangles are due to the transform alone.
    ASSERT_EQ(ReceiverTriangles(*pFloor), 2u);
    EXPECT_EQ(DecalTriangles(*p), 0u);
    EXPECT_FALSE(p->GetNode()->IsVisible());
}

// Unbaked: a move while registered builds again; unregistered, a move only
// stores, and the next registration builds.
TEST_F(qCDecalProjectionTest, RegisteredDecalRebuildsWhenMovedAndAnUnregisteredOneOnlyStores)
{
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    Register();
    ASSERT_EQ(ReceiverTriangles(*pFloor), 2u);
    EXPECT_EQ(p->GetBuildCount(), 1u);
    EXPECT_EQ(DecalTriangles(*p), 2u);
    // Off the floor, which ends at x = 2. The build finds nothing but still counts.
    p->SetInitialPos(qCVec3(5.0f, 0.5f, 0.0f));
    EXPECT_EQ(p->GetBuildCount(), 2u);
    EXPECT_EQ(DecalTriangles(*p), 0u);
    EXPECT_FALSE(p->GetNode()->IsVisible());
    // Setting the rotation triggers a build just as setting the position does.
    p->SetInitialRot(qDecalTest::Tilted(0.0f));
    EXPECT_EQ(p->GetBuildCount(), 3u);
    Unregister();
    // Back over the floor, but without a node there is nothing to build, so the count stays at 3
    // while the world matrix follows at once.
    p->SetInitialPos(qCVec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(p->GetBuildCount(), 3u);
    EXPECT_EQ(p->GetWorldMatrix().GetTranslation(), qCVec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(p->GetNode(), nullptr);
    Register();
    // The count starts again with each registration, so this first build reads 1 and not 4.
    EXPECT_EQ(p->GetBuildCount(), 1u);
    EXPECT_EQ(DecalTriangles(*p), 2u);
}

// A baked mesh is drawn by the first build of a registration, kept when the
// decal moves, and gone at the next registration.
TEST_F(qCDecalProjectionTest, BakedMeshIsUsedOncePerRegistrationAndKeptWhenMoved)
{
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    qCDecalGo* const pSource = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    // Saved before anything is registered, so the baked triangles come from the save itself and
    // not from an earlier build in the level.
    std::string const sCooked = SaveText(*pSource, true);
    qCDecalGo* const p = q2dGraphCreate<qCDecalGo>();
    ASSERT_TRUE(qUiLoadObject(sCooked, *p, false));
    ASSERT_TRUE(p->IsBaked());
    ASSERT_EQ(p->GetBakedMesh().GetNbTriangles(), 2u);
    // Source and floor are gone before the loaded decal is registered; a projection would now find
    // nothing.
    m_oLevel.RemoveGameObject(*pSource);
    m_oLevel.RemoveGameObject(*pFloor);
    qISerializer::_DestroyObject(pSource);
    qISerializer::_DestroyObject(pFloor);
    m_oLevel.AddGameObject(*p);
    Register();   // no receiver: only the baked mesh can give triangles
    EXPECT_EQ(DecalTriangles(*p), 2u);
    EXPECT_TRUE(p->GetNode()->IsVisible());
    EXPECT_EQ(p->GetBakedMesh().GetNbTriangles(), 0u);   // moved into the buffer
    // Far from where the mesh was baked. The triangles stay as they are and the build count stays
    // at 1, because the baked mesh has already been handed over and can't be built again.
    p->SetInitialPos(qCVec3(7.0f, 0.5f, 0.0f));
    EXPECT_EQ(DecalTriangles(*p), 2u);
    EXPECT_EQ(p->GetBuildCount(), 1u);
    Unregister();
    // Unregistering ends the baked state, so the registration below projects like any other decal
    // and finds an empty level.
    EXPECT_FALSE(p->IsBaked());
    Register();
    EXPECT_EQ(DecalTriangles(*p), 0u);
}

// A rebuild with triangles shows the node only when the decal is visible:
// hidden by script it stays hidden until shown.
TEST_F(qCDecalProjectionTest, HiddenDecalStaysHiddenAfterARebuildAndShowsOnShow)
{
    qCStaticMeshGO* const pFloor = AddReceiver("Floor.qgeo");
    qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    Register();
    ASSERT_EQ(ReceiverTriangles(*pFloor), 2u);
    ASSERT_TRUE(p->GetNode()->IsVisible());
    // Hides the node at once, without a build.
    p->Sc_Hide();
    EXPECT_FALSE(p->GetNode()->IsVisible());
    // Still over the floor, so the rebuild has triangles and takes the branch that would show the
    // node if it ignored the decal's own visibility.
    p->SetInitialPos(qCVec3(0.25f, 0.5f, 0.0f));
    EXPECT_EQ(DecalTriangles(*p), 2u);
    EXPECT_FALSE(p->GetNode()->IsVisible());
    p->Sc_Show();
    EXPECT_TRUE(p->GetNode()->IsVisible());
    // Hidden by its saved state before registering: hidden after the first build.
    Unregister();
    // Loaded while there is no node, so the decal has to remember the state until the next
    // registration creates one.
    qCDecalGoState oState;
    oState.m_bVisible = false;
    p->LoadGoState(oState);
    Register();
    EXPECT_EQ(DecalTriangles(*p), 2u);
    EXPECT_FALSE(p->GetNode()->IsVisible());
    // Brings the decal back in the same way as Sc_Show above.
    p->Sc_ShowDecal();
    EXPECT_TRUE(p->GetNode()->IsVisible());
}

// Editor drawing: the rectangle's diagonals and an arrow in the third mode;
// with emphasis and the "Graphic" flag the box, the triangle count and the
// mesh; otherwise nothing.
TEST_F(qCDecalProjectionTest, DebugDrawFollowsTheInfoFlags)
{
    AddReceiver("Floor.qgeo");
    qCDecalGo* const p = AddDecal(qCVec3(0.0f, 0.5f, 0.0f));
    p->m_rrTexture.Set("Textures"_qs, "Mark.png"_qs);
    Register();
    ASSERT_EQ(DecalTriangles(*p), 2u);
    // The flag manager is global and shared with other tests. The flag is registered here only if
    // it is missing, and the end of the test puts back both its registration and its active state.
    bool const bRegistered = g_oDebugDrawFlagMgr.IsFlagRegistered(qSDebugDrawFlag::Graphic);
    qCDebugDrawFlag* const pFlag = bRegistered ? g_oDebugDrawFlagMgr._FindFlag(qSDebugDrawFlag::Graphic)
                                               : &g_oDebugDrawFlagMgr.RegisterFlag(qSDebugDrawFlag::Graphic, "Graphic"_qs, qCTStr<char>());
    bool const bWasActive = pFlag->m_bActive;
    struct
    {
        char const* m_szCase;
        // The first three are the inputs of a row, the next three what the log must show. m_bMesh
        // stands for the mesh and the triangle count together, as they are expected to appear as a
        // pair.
        bool m_bEmphasis, m_bAlternate, m_bFlag;
        bool m_bBox, m_bMesh, m_bEmpty;
    } const aCases[] = {
        {"emphasis and flag", true, false, true, true, true, false},
        {"flag off", true, false, false, false, false, true},
        {"no emphasis", false, false, true, false, false, true},
        {"third mode", false, true, false, false, false, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        pFlag->m_bActive = c.m_bFlag;
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = c.m_bEmphasis;
        oInfo.m_bAlternateMode = c.m_bAlternate;
        // Records the drawing calls as text, so the checks can search for them by name. A new one
        // for each row keeps the logs apart.
        qCRecordingImRenderer oRenderer;
        p->DebugDraw(oRenderer, oInfo);
        std::string const sLog = oRenderer.Log();
        // The third mode must draw something although the flag is off, and the two searches below
        // make sure that it is neither the box nor the mesh.
        EXPECT_EQ(sLog.empty(), c.m_bEmpty) << sLog;
        EXPECT_EQ(sLog.find("OBox") != std::string::npos, c.m_bBox) << sLog;
        EXPECT_EQ(sLog.find("MeshBuffer") != std::string::npos, c.m_bMesh) << sLog;
        EXPECT_EQ(sLog.find("2 tris") != std::string::npos, c.m_bMesh) << sLog;
    }
    // Restored before the flag may be removed, since pFlag points to the manager's own entry.
    pFlag->m_bActive = bWasActive;
    if (!bRegistered)
        g_oDebugDrawFlagMgr.UnregisterFlag(qSDebugDrawFlag::Graphic);
}
