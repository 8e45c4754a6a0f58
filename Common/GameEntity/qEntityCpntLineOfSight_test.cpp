// The line-of-sight context and component: the visible polygon of both
// variants (through the tree, against the segments directly) on the same
// walls, as golden traces; the casts' edge cases; the fan's texture
// coordinates; updates on radius changes only; radius 0; stored settings at
// each minor; the debug drawing and the context's flag.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntLineOfSightTest
{
// Lays walls into a scene's occluder tree, spawns an entity with a line of sight at a chosen place
// and compares the polygon it computes with expected text. A LosWall is one edge given to an
// occluder; a LosField holds the world, the settings, the walls and, after Start, the entity and
// its component. Settings are changed and walls laid before Start, because spawning links and
// activates the component and so computes the first polygon. Most tests run the same field with
// the tree and with direct casts, and some call the casts themselves to reach cases a full update
// would hide. The last ones cover stored settings, drawing, bad numbers and the material.
struct LosWall
{
    LosWall(qCLosSceneContext& a_roContext, qCVec2 const& a_vA, qCVec2 const& a_vB)
    {
        m_oMesh.m_vVertices.AddParam(qC2dVertex(a_vA));
        m_oMesh.m_vVertices.AddParam(qC2dVertex(a_vB));
        m_oMesh.m_vEdges.AddParam(qC2dEdge(0, 1));
        m_oOccluder.Set2dEdgeMesh(m_oMesh);
        m_oOccluder.AddToOccluderNodeTree(a_roContext.m_oOccluderNodeTree);
        m_oOccluder.UpdateOccluder();
    }
    // Declared before the occluder that was given it, so it is destroyed after it.
    qC2dEdgeMesh m_oMesh;
    qCLineOfSightOccluder m_oOccluder;
};

// An eye at the origin with a line of sight "Los" of radius 10 (or from the
// value of "Pub"); walls are laid before it starts.
struct LosField
{
    // Without the context the world has no occluder tree, so such a field cannot take walls: Wall
    // goes through m_pLos of the world.
    explicit LosField(bool a_bTree, bool a_bContext = true) : m_oWorld(false, a_bContext)
    {
        m_pKind = &m_oWorld.AddKind("Eye");
        m_pSettings = qCGpnTestWorld::AddCpnt<qCEntityCpntLineOfSightSettings>(*m_pKind, "Los");
        m_pSettings->m_bUseRayCastTree = a_bTree;
        // The publisher has no effect on the sight until a test points the radius picker at it by
        // name and value id.
        qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(*m_pKind, "Pub");
    }
    void Wall(float a_fX0, float a_fZ0, float a_fX1, float a_fZ1)
    {
        m_vpWalls.push_back(std::make_unique<LosWall>(*m_oWorld.m_pLos, qCVec2(a_fX0, a_fZ0), qCVec2(a_fX1, a_fZ1)));
    }
    void Start(qCVec3 const& a_vAt = qCVec3())
    {
        m_oWorld.Start();
        // Spawning activates the component, so the first polygon exists when Start returns.
        m_pEntity = m_oWorld.Spawn(*m_pKind, a_vAt);
        m_pLos = qCGpnTestWorld::Cpnt<qCEntityCpntLineOfSight>(*m_pEntity, "Los");
    }
    std::string Polygon() const { return Trace(m_pLos->GetLosPolygon()); }
    static std::string Trace(qCTVector<qCVec2> const& a_rv)
    {
        std::string s;
        for (qCVec2 const& v : a_rv)
        {
            char ac[64];
            // Four significant digits hide the rounding differences between the two variants, and
            // adding 0.0 turns a negative zero into a plain one, so the text never shows "-0".
            std::snprintf(ac, sizeof(ac), "%s(%.4g,%.4g)", s.empty() ? "" : " ", static_cast<double>(v.m_fX) + 0.0,
                          static_cast<double>(v.m_fY) + 0.0);
            s += ac;
        }
        return s;
    }

    qCGpnTestWorld m_oWorld;
    qCEntitySettings* m_pKind;
    qCEntityCpntLineOfSightSettings* m_pSettings;
    // Declared after the world, so the walls are destroyed before the world whose tree they were
    // added to.
    std::vector<std::unique_ptr<LosWall>> m_vpWalls;
    qCEntity* m_pEntity = nullptr;
    qCEntityCpntLineOfSight* m_pLos = nullptr;
};
} // namespace qEntityCpntLineOfSightTest

using namespace qEntityCpntLineOfSightTest;

TEST(qEntityCpntLineOfSight, PolygonOfBothVariants)
{
    // The points run by decreasing angle, starting from the corner at 135 degrees. Past the end
    // (-2, 5) sight goes on to 14.14 from the eye, which is (-5.252, 13.13) on the straight line;
    // the spread of 0.0001 turns it to -5.254. The hidden end (-1, 8) is stopped by the wall at Z
    // 5, at 5/8 of its way: (-0.625, 5). The corner ray meets the wall from (4, 8) to (8, 4) at
    // (6, 6).
    struct
    {
        char const* m_szWhat;
        // X and Z of one end, then X and Z of the other.
        std::vector<std::array<float, 4>> m_vWalls;
        char const* m_szPolygon;
    } const aCases[] = {
        {"no wall: the four corners", {}, "(-10,10) (10,10) (10,-10) (-10,-10)"},
        {"one wall: its two ends and where sight goes on past them",
         {{-2.0f, 5.0f, 2.0f, 5.0f}},
         "(-10,10) (-5.254,13.13) (-2,5) (2,5) (5.254,13.13) (10,10) (10,-10) (-10,-10)"},
        {"a wall hidden behind it: one point for each hidden end",
         {{-2.0f, 5.0f, 2.0f, 5.0f}, {-1.0f, 8.0f, 1.0f, 8.0f}},
         "(-10,10) (-5.254,13.13) (-2,5) (-0.625,5) (0.625,5) (2,5) (5.254,13.13) (10,10) (10,-10) (-10,-10)"},
        {"a wall across a corner stops that corner's cast",
         {{4.0f, 8.0f, 8.0f, 4.0f}},
         "(-10,10) (6.323,12.65) (4,8) (6,6) (8,4) (12.65,6.323) (10,-10) (-10,-10)"},
    };
    // One expected text serves both variants, so they are also held to agree with each other.
    for (bool bTree : {false, true})
        for (auto const& r : aCases)
        {
            SCOPED_TRACE(std::string(r.m_szWhat) + (bTree ? " (tree)" : " (direct)"));
            LosField f(bTree);
            // The walls must be in the tree before Start, since without an update each frame
            // nothing computes the polygon again when a wall is added.
            for (auto const& a : r.m_vWalls)
                f.Wall(a[0], a[1], a[2], a[3]);
            f.Start();
            EXPECT_EQ(f.Polygon(), r.m_szPolygon);
        }
}

TEST(qEntityCpntLineOfSight, CastsAddNothingAtTheEyeAndListSharedEndsOnce)
{
    for (bool bTree : {false, true})
    {
        SCOPED_TRACE(bTree);
        LosField f(bTree);
        f.Wall(-2.0f, 5.0f, 0.0f, 6.0f);
        f.Wall(0.0f, 6.0f, 2.0f, 5.0f);
        f.Start();
        // Four ends, of which (0, 6) belongs to both walls and is listed once.
        EXPECT_EQ(f.m_pLos->m_vVertices.GetLength(), 3u);
        EXPECT_EQ(f.m_pLos->m_vSegments.GetLength(), 2u);
        // Toward the eye itself, or nearer than 2e-6: nothing.
        unsigned int const uBefore = f.m_pLos->m_vLosPolygon.GetLength();
        // The second point is 0.0000014 from the eye: its squared length of 2e-12 is below the
        // 4e-12 the casts require.
        for (qCVec2 const& v : {qCVec2(0.0f, 0.0f), qCVec2(0.000001f, 0.000001f)})
        {
            // Called directly, the casts append to the polygon of the last update, so an unchanged
            // length shows that they added nothing.
            f.m_pLos->_ComputeLosToVertexWithTraverser(qCVec2(), v, 10.0f);
            f.m_pLos->_ComputeLosToVertexWithoutTraverser(qCVec2(), v, 10.0f);
        }
        EXPECT_EQ(f.m_pLos->m_vLosPolygon.GetLength(), uBefore);
    }
}

// With no spread the tree cast is single and has no side rays: sight goes on
// along the ray itself, not along the side ray of some earlier double cast.
TEST(qEntityCpntLineOfSight, TreeCastWithoutSpreadGoesOnAlongItsOwnRay)
{
    LosField f(true);
    f.Start();
    // Removes the four corners from the first update, so the indices below count the points of
    // these two casts.
    f.m_pLos->m_vLosPolygon.Clear();
    f.m_pLos->_ComputeLosToVertexWithTraverser(qCVec2(), qCVec2(-3.0f, 0.0f), 10.0f);   // a double cast first
    // Set on the traverser, which took its own copy of the spread when it was linked; changing the
    // settings now would not reach it.
    f.m_pLos->m_oRayCast.m_fSpreadAngle = 0.0f;
    f.m_pLos->_ComputeLosToVertexWithTraverser(qCVec2(), qCVec2(0.0f, 3.0f), 10.0f);
    // Nothing blocks either cast, so each adds its target and the point where sight ends.
    ASSERT_EQ(f.m_pLos->m_vLosPolygon.GetLength(), 4u);
    qCTVector<qCVec2> vLast;
    vLast.AddParam(f.m_pLos->m_vLosPolygon[2]);
    vLast.AddParam(f.m_pLos->m_vLosPolygon[3]);
    // The far point lies straight ahead at 14.14, the square root of 2 times the radius. Along the
    // first cast's side ray it would be near (-14.14, 0).
    EXPECT_EQ(LosField::Trace(vLast), "(0,3) (0,14.14)");
}

TEST(qEntityCpntLineOfSight, FanTextureCoordinatesFollowThePoints)
{
    LosField f(true);
    f.Wall(-2.0f, 5.0f, 2.0f, 5.0f);
    f.Start();
    qSTriangleMesh const* const pMesh = f.m_pLos->m_oManualMesh.GrabTriangleMesh();
    ASSERT_NE(pMesh, nullptr);
    qCTVector<qCVec2> const& rv = f.m_pLos->GetLosPolygon();
    // One vertex for each polygon point, in the same order, and one more after them.
    ASSERT_EQ(pMesh->m_vVertices.GetLength(), rv.GetLength() + 1);
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
    {
        qSVertex const& ro = pMesh->m_vVertices[u];
        // The divisor is twice the radius, so -10 to 10 maps to 0 to 1: the corner (-10, 10) gets
        // (0, 1). Points beyond the square fall outside that range, as 13.13 gives about 1.16.
        EXPECT_FLOAT_EQ(ro.m_v2TexCoord.m_fX, rv[u].m_fX / 20.0f + 0.5f) << u;
        EXPECT_FLOAT_EQ(ro.m_v2TexCoord.m_fY, rv[u].m_fY / 20.0f + 0.5f) << u;
        // The polygon's Y becomes the mesh's Z, and the fan is flat at height 0 of its node.
        EXPECT_EQ(ro.m_v3Position, qCVec3(rv[u].m_fX, 0.0f, rv[u].m_fY));
    }
    EXPECT_TRUE(f.m_pLos->m_oManualMesh.m_pNode->IsVisible());
    qIEntityCpnt::SafeDeactivate(f.m_pLos);
    EXPECT_FALSE(f.m_pLos->m_oManualMesh.m_pNode->IsVisible());
}

TEST(qEntityCpntLineOfSight, RecomputedEachFrameOrOnRadiusChangesOnly)
{
    for (bool bEachFrame : {false, true})
    {
        SCOPED_TRACE(bEachFrame);
        LosField f(false);
        f.m_pSettings->m_bUpdateEachFrame = bEachFrame;
        f.m_pSettings->m_oRadiusPicker.m_oCpntId.SetName("Pub"_qs);
        f.m_pSettings->m_oRadiusPicker.m_iValueId = qCEntityTestPublisher::c_iValueId;
        // Row 3 of the offset holds its translation, which lifts the eye 1.5 above the entity.
        f.m_pSettings->m_oLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 1.5f, 0.0f));
        f.Wall(-2.0f, 5.0f, 2.0f, 5.0f);
        f.Start();
        EXPECT_EQ(f.m_pLos->m_oMeshNode.GetTranslation(), qCVec3(0.0f, 1.5f, 0.0f));
        std::string const sAtStart = f.Polygon();
        // The wall at Z 5 is now 15 away from the eye.
        f.m_pEntity->SetPosition(qCVec3(0.0f, 0.0f, 20.0f));
        f.m_oWorld.Step();
        // The polygon must stay the same exactly when there is no update each frame: a move alone
        // does not trigger one.
        EXPECT_EQ(f.Polygon() == sAtStart, !bEachFrame);
        EXPECT_EQ(f.m_pLos->m_oMeshNode.GetTranslation(), bEachFrame ? qCVec3(0.0f, 1.5f, 20.0f) : qCVec3(0.0f, 1.5f, 0.0f));
        qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*f.m_pEntity, "Pub")->Publish(qCEntityValueUnion(5.0f));
        // Without an update each frame it is the published radius that brings the node to the
        // entity's new place; in the other mode the step before had already done so.
        EXPECT_EQ(f.m_pLos->m_oMeshNode.GetTranslation(), qCVec3(0.0f, 1.5f, 20.0f));
        if (!bEachFrame)
        {
            // Radius 5 around an eye at Z 20 reaches no wall, which leaves the four corners. With
            // an update each frame the new radius would show only after the next post-update, so
            // it is not tested there.
            EXPECT_EQ(f.Polygon(), "(-5,5) (5,5) (5,-5) (-5,-5)");
        }
        // Inactive: no more updates of either kind.
        qIEntityCpnt::SafeDeactivate(f.m_pLos);
        qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*f.m_pEntity, "Pub")->Publish(qCEntityValueUnion(7.0f));
        f.m_pEntity->SetPosition(qCVec3(0.0f, 0.0f, 0.0f));
        f.m_oWorld.Step();
        // The entity is back at Z 0, but the node stays where the last active update left it.
        EXPECT_EQ(f.m_pLos->m_oMeshNode.GetTranslation(), qCVec3(0.0f, 1.5f, 20.0f));
    }
}

TEST(qEntityCpntLineOfSight, RadiusZeroAndNoContext)
{
    for (bool bTree : {false, true})
    {
        LosField f(bTree);
        // The picker names no component here, so its default value is the radius.
        f.m_pSettings->m_oRadiusPicker.m_oDefaultValue.SetValue(0.0f);
        f.Wall(3.0f, 3.0f, 4.0f, 3.0f);
        f.Start();
        EXPECT_EQ(f.m_pLos->m_vSegments.GetLength(), 0u);
        // With radius 0 the four corners fall on the eye itself, and the casts drop such targets.
        EXPECT_EQ(f.Polygon(), "");
        // The fan builder refuses a radius of 0 (its texture coordinates divide by it).
        EXPECT_EQ(f.m_pLos->m_oManualMesh.GrabTriangleMesh()->GetNbVertices(), 0u);
    }
    // A second field, this time without the context: there is no tree to collect segments from or
    // to cast through, so not even the corners are added.
    LosField f(true, false);
    f.Start();
    EXPECT_EQ(f.Polygon(), "");
    EXPECT_LE(f.m_pLos->m_oManualMesh.GrabTriangleMesh()->GetNbVertices(), 1u);   // the centre at most
    EXPECT_EQ(f.m_pLos->m_oRayCast.m_pTree, nullptr);
}

TEST(qEntityCpntLineOfSight, StoredSettingsAtEachMinor)
{
    qCEntityCpntLineOfSightSettings* const pSource =
        qCTRegisterClass<qCEntityCpntLineOfSightSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLineOfSightSettings>();
    // The values set here differ from the constructor's, so a field that was not stored shows up
    // below as its default.
    pSource->m_bUseRayCastTree = true;
    pSource->m_fSpreadAngle = 0.01f;
    pSource->m_bUpdateEachFrame = true;
    pSource->m_oRadiusPicker.m_oDefaultValue.SetValue(4.0f);
    pSource->m_oLocator.m_sLocatorName = "Eyes"_qs;
    for (unsigned int uMinor = 0; uMinor <= 6; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        std::string s;
        {
            // The older minor is in force for the save alone. The block ends before the load,
            // which then reads old data with the current class version.
            qSGpnTestOlderMinor<qCEntityCpntLineOfSightSettings> oOlder(uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntLineOfSightSettings* const p =
            qCTRegisterClass<qCEntityCpntLineOfSightSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLineOfSightSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        EXPECT_EQ(p->m_bUseRayCastTree, uMinor >= 3);
        // Below minor 1 the spread is not stored and stays at its default of 0.0001.
        EXPECT_EQ(p->m_fSpreadAngle, uMinor >= 1 ? 0.01f : 0.0001f);
        EXPECT_EQ(p->m_bUpdateEachFrame, uMinor >= 4);
        // Data below minor 5 leaves the radius at the 10 the constructor gave the picker.
        EXPECT_EQ(p->m_oRadiusPicker.m_oDefaultValue.m_fValue, uMinor >= 5 ? 4.0f : 10.0f);
        EXPECT_EQ(p->m_oLocator.m_sLocatorName.GetLength() != 0, uMinor >= 6);
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);
}

TEST(qEntityCpntLineOfSight, DebugDrawAndTheContextsFlag)
{
    LosField f(false);
    // Radius 1 with no walls puts the points at (-1, 1), (1, 1), (1, -1) and (-1, -1), which keeps
    // the expected log easy to follow.
    f.m_pSettings->m_oRadiusPicker.m_oDefaultValue.SetValue(1.0f);
    f.Start(qCVec3(0.0f, 1.0f, 0.0f));
    qCRecordingImRenderer oRenderer;
    f.m_pLos->DebugDraw(oRenderer, qCDebugDrawInfo());
    EXPECT_EQ(oRenderer.Log(), "");   // neither the flag nor the settings' switch
    qCDebugDrawFlagsMgr& roFlags = **qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer();
    ASSERT_TRUE(roFlags.IsFlagRegistered(263644522));
    EXPECT_STREQ(roFlags._FindFlag(263644522)->m_sName.m_sz, "Line Of Sight");
    {
        // This field must be alive while the keys are counted, so that two contexts exist at the
        // same time.
        LosField oSecond(false);   // a second context registers nothing more
        unsigned int uKeys = 0;
        for (int i : roFlags.m_viKeys)
            uKeys += i == 263644522 ? 1u : 0u;
        EXPECT_EQ(uKeys, 1u);
    }
    // The radius in blue; per point a red circle at twice the height, a ray,
    // and the outline from the previous point (the last for the first).
    roFlags._FindFlag(263644522)->m_bActive = true;
    // The flag is on for this one call and switched off right after it, since the manager is
    // shared with whatever runs later.
    f.m_pLos->DebugDraw(oRenderer, qCDebugDrawInfo());
    roFlags._FindFlag(263644522)->m_bActive = false;
    // One circle for the radius, then three lines for each of the four points. The first outline
    // line starts from (-1, -1), the last point.
    EXPECT_EQ(oRenderer.Log(), "Circle (0|1|0) r1 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"
                               "Circle (-1|2|1) r0.1 axes (1|0|0)(0|0|1) c(1 0 0 1) [WDT s1]\n"
                               "Line (0|1|0) (-1|1|1) c(1 0 0 1) [WDT s1]\n"
                               "Line (-1|2|-1) (-1|1|1) c(1 0 0 1) [WDT s1]\n"
                               "Circle (1|2|1) r0.1 axes (1|0|0)(0|0|1) c(1 0 0 1) [WDT s1]\n"
                               "Line (0|1|0) (1|1|1) c(1 0 0 1) [WDT s1]\n"
                               "Line (-1|2|1) (1|1|1) c(1 0 0 1) [WDT s1]\n"
                               "Circle (1|2|-1) r0.1 axes (1|0|0)(0|0|1) c(1 0 0 1) [WDT s1]\n"
                               "Line (0|1|0) (1|1|-1) c(1 0 0 1) [WDT s1]\n"
                               "Line (1|2|1) (1|1|-1) c(1 0 0 1) [WDT s1]\n"
                               "Circle (-1|2|-1) r0.1 axes (1|0|0)(0|0|1) c(1 0 0 1) [WDT s1]\n"
                               "Line (0|1|0) (-1|1|-1) c(1 0 0 1) [WDT s1]\n"
                               "Line (1|2|-1) (-1|1|-1) c(1 0 0 1) [WDT s1]\n");
    // The settings' switch alone draws too, with a blue circle at each segment start in range.
    LosField g(false);
    g.m_pSettings->m_bDebugDraw = true;
    g.Wall(-2.0f, 5.0f, 2.0f, 5.0f);
    g.Start(qCVec3(0.0f, 1.0f, 0.0f));
    qCRecordingImRenderer oOther;
    g.m_pLos->DebugDraw(oOther, qCDebugDrawInfo());
    ASSERT_GE(oOther.m_vDrawn.size(), 2u);
    // Entry 0 is the radius circle, so the start of the wall comes at 1.
    EXPECT_EQ(oOther.m_vDrawn[1].m_sLine, "Circle (-2|1|5) r0.2 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]");
    // The radius circle and one segment start, then three drawings for each of eight points: the
    // four corners and two for each end of the wall.
    EXPECT_EQ(oOther.m_vDrawn.size(), 2u + 8u * 3u);
}

// A NaN radius (bad data) gives NaN points: the sort still sees a strict
// order (NaN last) and the update ends normally, for both variants.
TEST(qEntityCpntLineOfSight, NanRadiusSortsItsPointsLast)
{
    for (bool bTree : {false, true})
    {
        SCOPED_TRACE(bTree);
        LosField f(bTree);
        f.m_pSettings->m_oRadiusPicker.m_oCpntId.SetName("Pub"_qs);
        f.m_pSettings->m_oRadiusPicker.m_iValueId = qCEntityTestPublisher::c_iValueId;
        f.Wall(-2.0f, 5.0f, 2.0f, 5.0f);
        f.Start();
        // Published after Start, so a valid polygon comes first and the change of radius alone
        // triggers the update with NaN.
        qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*f.m_pEntity, "Pub")->Publish(qCEntityValueUnion(std::nanf("")));
        qCTVector<qCVec2> const& rv = f.m_pLos->GetLosPolygon();
        bool bNaNSeen = false;
        for (qCVec2 const& v : rv)
        {
            bool const bNaN = std::isnan(v.m_fX) || std::isnan(v.m_fY);
            // A NaN angle gets the lowest sort key, and the order is decreasing, so such points
            // must form the tail of the polygon.
            EXPECT_TRUE(bNaN || !bNaNSeen);   // nothing finite after the first NaN
            bNaNSeen = bNaNSeen || bNaN;
        }
        // Without this the loop would also pass on a polygon that holds no NaN at all.
        EXPECT_TRUE(bNaNSeen);
    }
}

namespace qEntityCpntLineOfSightTest
{
// The object as the cooked data of the entry the reference names, where loads look.
bool LosWriteCooked(qISerializable& a_ro, qCResourceRef const& a_roRef)
{
    // The entry exists only once the source has been added and scanned; before that the helper
    // reports failure.
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(a_roRef);
    if (!pEntry)
        return false;
    // Stays empty for an entry that has no source path.
    qCConfigFileSet oSet;
    if (pEntry->m_sSourcePath.GetLength() != 0)
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
    qCResourceCookingInfo const oInfo(*a_roRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs,
                                      &oSet, &qCCookingPlatform::PfmEditor);
    // The folder has to exist before the file can be written; if it cannot be made, the save is
    // not tried.
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
           && qISerializable::SaveContentToFile(a_ro, oInfo.m_sCookedFilePath.m_sz, true);
}

// Adds nothing to its base and only gives these tests a fixture name of their own.
class LosMaterialTest : public qCRenderResourceTreeTest
{
};
} // namespace qEntityCpntLineOfSightTest

TEST_F(LosMaterialTest, SettingsHoldTheirMaterialWhileRegisteredAndTheFanUsesIt)
{
    qCMaterial oSource;
    // A mark to recognise the material by: finding 3 again after the load shows that it came from
    // the data written here.
    oSource.m_fSpecExponentMul = 3.0f;
    AddSource("Mats/Sight.mat.ot");
    // Makes the added source known as an archive entry, which LosWriteCooked looks up.
    Scan();
    qCResourceRef const oRef("Mats"_qs, "Sight.mat.ot"_qs, qCTRegisterClass<qCMaterial>::MetaClass(), false);
    ASSERT_TRUE(LosWriteCooked(oSource, oRef));
    {
        LosField f(false);
        // Set before Start, because the material is loaded when the settings are registered with
        // the game.
        f.m_pSettings->m_rrMaterial = qCTResourceRef<qCMaterial>("Mats"_qs, "Sight.mat.ot"_qs);
        f.Start();
        qCMaterial* const pMaterial = f.m_pSettings->m_rrMaterial.GetResource();
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->m_fSpecExponentMul, 3.0f);
        EXPECT_EQ(pMaterial->m_oRequest, qCRscRequest::DefaultMaterial);
        // The fan's mesh must point to the very object the settings hold, not to another one
        // loaded from the same data.
        EXPECT_EQ(f.m_pLos->m_oManualMesh.m_pMesh->m_pMaterial.Get(), pMaterial);
    }
    // The same settings without a world: registering and unregistering are called directly, so the
    // load and the release can be seen one after the other.
    qCEntityCpntLineOfSightSettings* const p =
        qCTRegisterClass<qCEntityCpntLineOfSightSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLineOfSightSettings>();
    p->m_rrMaterial = qCTResourceRef<qCMaterial>("Mats"_qs, "Sight.mat.ot"_qs);
    qCEntitySettings oOwner;
    p->OnGameRegister(oOwner);
    EXPECT_NE(p->m_rrMaterial.GetResource(), nullptr);
    p->OnGameUnregister(oOwner);
    // Unregistering must drop the reference's hold on the material, not just hide it.
    EXPECT_EQ(p->m_rrMaterial.m_ptrResource.Get(), nullptr);
    qISerializer::_DestroyObject(p);
}
