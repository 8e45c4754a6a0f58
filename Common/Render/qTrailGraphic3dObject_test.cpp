// Trail and rope objects: heads that slide, segment and recycle, ageing and
// tail removal, soft and hard release, rope relaxation and sides, the
// schedule steps while attached, and the primitive (none before a material).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Render/qTrailGraphic3dObject.h"

namespace
{
// Drives trail and rope objects with hand-made time steps and checks points, bounds, vertices and
// primitives against worked values. Most tests call the update callback directly, with no graph;
// the one about attachment builds a small graph and lets its update run the steps. A step of zero
// creates or moves heads without ageing anything, which keeps the segment rules apart from the
// ageing rules. The rope test works out its expected curve on its own, so a change to the
// relaxation has to be made in both places.
qSTime _qTrailObjectFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}

// Asks for the material library's default. A test that depends on certain material flags sets them
// itself.
qCTResourcePtr<qCMaterial> _qTrailObjectMaterial()
{
    return qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
        g_oMaterialLibrary.GetDefaultRscRequest());
}
} // namespace

// Each row starts from the same two points, at x = -1 and x = 0, and repeats one move with one
// side. The steps are all zero, so life and speed play no part and the counts come from the
// segment rules alone.
TEST(qCTrailGraphic3dObject, HeadsSlideSegmentAndRecycle)
{
    struct qSCase
    {
        qCVec3 m_vMove;                     // from the last placed position, per update
        qCVec3 m_vSide;
        unsigned int m_uUpdates;
        unsigned int m_uPoints;             // after them
    };
    // Distances run from the tail at -1. After two moves of 4 the head is at 8, 9 away, and slides
    // (81 against 100); the third puts it at 12, 13 away, and a point is added. In the rows
    // without a move just the side differs, by 0.05 or 0.03 on either side of the tolerance of
    // 0.04.
    qSCase const aCases[] = {
        {qCVec3(4, 0, 0), qCVec3(0, 1, 0), 2, 2},        // 8 from the tail: the head slides
        {qCVec3(4, 0, 0), qCVec3(0, 1, 0), 3, 3},        // 12: a new segment
        {qCVec3(0, 0, 0), qCVec3(0, 1.05f, 0), 1, 3},    // the side turns past 0.04
        {qCVec3(0, 0, 0), qCVec3(0, 1.03f, 0), 1, 2},
        {qCVec3(11, 0, 0), qCVec3(0, 1, 0), 150, 100},   // capped: the oldest goes to the head
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(&r - aCases);
        qCTrailGraphic3dObject o;
        qCTrailEmitPoint& rPoint = *o.AddEmitPoint(100.0f, 0.0f);
        EXPECT_EQ(rPoint.m_fLife, 100.0f);
        rPoint.SetPos(qCVec3(-1, 0, 0));
        // Both calls come before the first update, so the tail is placed at the first position and
        // the head at the second.
        rPoint.SetPos(qCVec3(0, 0, 0));     // the previous position stays the first one
        EXPECT_EQ(rPoint.m_v3PrevPos, qCVec3(-1, 0, 0));
        o._UpdateNodeCallback(_qTrailObjectFrame(0.0f));
        // The reference is kept through the updates below: points come and go, but the emit point
        // keeps its trail.
        qCTrail& rTrail = *o.GrabEmitPoint(0).m_pTrail;
        ASSERT_EQ(rTrail.m_vPoints.GetLength(), 2u) << "a new trail starts with two points";
        EXPECT_EQ(rTrail.m_vPoints[0].m_v3Pos, qCVec3(-1, 0, 0));
        EXPECT_EQ(rTrail.m_vPoints[1].m_v3Pos, qCVec3(0, 0, 0));
        EXPECT_EQ(rTrail.m_fLifeTime, 100.0f);
        qCVec3 vPos(0, 0, 0);
        for (unsigned int u = 0; u < r.m_uUpdates; ++u)
        {
            vPos += r.m_vMove;
            rPoint.SetPos(vPos);
            // Written to the emit point, not the trail; the update copies it into the head with
            // the position.
            rPoint.m_v3Side = r.m_vSide;
            o._UpdateNodeCallback(_qTrailObjectFrame(0.0f));
        }
        ASSERT_EQ(rTrail.m_vPoints.GetLength(), r.m_uPoints);
        EXPECT_EQ(rTrail.m_vPoints[r.m_uPoints - 1].m_v3Pos, vPos) << "the head is the emit point";
        // Each move of 11 adds a point, so without the cap there would be 2 + 150 = 152. The
        // oldest 52 were reused: -1, 0 and the first 50 moves, which leaves move 51 as the tail.
        if (r.m_uUpdates == 150)
        {
            EXPECT_EQ(rTrail.m_vPoints[0].m_v3Pos, qCVec3(11.0f * 51.0f, 0, 0));
        }
    }
}

// Follows one trail from its head through soft removal, fading and emptying to its reuse by
// another emit point.
TEST(qCTrailGraphic3dObject, AgeingDragAndTailRemoval)
{
    qCTrailGraphic3dObject o;
    qCTrailEmitPoint& rPoint = *o.AddEmitPoint(1.0f, 0.5f);
    rPoint.SetPos(qCVec3(0, 0, 0));
    rPoint.m_v3Speed = qCVec3(2, 0, 0);
    // A step of zero makes the two starting points, both at x = 0 and with the full life and
    // speed. A third is then added by hand, because the removal of a single tail point needs more
    // than two.
    o._UpdateNodeCallback(_qTrailObjectFrame(0.0f));
    qCTrail& rTrail = *o.GrabEmitPoint(0).m_pTrail;
    ASSERT_EQ(rTrail.m_vPoints.GetLength(), 2u);
    // One step of 0.5 s: life 1 - 0.5, speed x (1 - 0.5 x 0.5), then moved by speed x dt.
    rTrail.InsertLastPoint(rTrail.m_vPoints[1]);
    // The emit point is deleted here, so rPoint must not be used below. The trail lives on in the
    // tank, and rTrail stays valid.
    o.RemoveEmitPoint(rPoint, false);       // soft: the trail fades in the recycle list
    EXPECT_EQ(o.GetEmitPointCount(), 0u);
    EXPECT_TRUE(rTrail.IsLinked());
    ASSERT_EQ(rTrail.m_vPoints.GetLength(), 3u) << "a last head update";
    // With no emit point left nothing refreshes the head, so the three points age alike.
    o._UpdateNodeCallback(_qTrailObjectFrame(0.5f));
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_FLOAT_EQ(rTrail.m_vPoints[u].m_fLife, 0.5f);
        EXPECT_FLOAT_EQ(rTrail.m_vPoints[u].m_v3Speed.m_fX, 1.5f);
        EXPECT_FLOAT_EQ(rTrail.m_vPoints[u].m_v3Pos.m_fX, 0.75f);
    }
    EXPECT_TRUE(o.HasLocalBounds());
    EXPECT_GT(o.m_pMeshBuffer->GetVertexCount(), 0u);
    // All three lives reach 0 here, yet one update takes one point from a trail longer than two.
    o._UpdateNodeCallback(_qTrailObjectFrame(0.5f));   // two dead tail points: one goes
    EXPECT_EQ(rTrail.m_vPoints.GetLength(), 2u);
    o._UpdateNodeCallback(_qTrailObjectFrame(0.5f));   // a 2-point trail empties
    EXPECT_EQ(rTrail.m_vPoints.GetLength(), 0u);
    // The trail is still in the tank, so the mesh was rebuilt, without vertices, and the bounds
    // went with it.
    EXPECT_EQ(o.m_pMeshBuffer->GetVertexCount(), 0u);
    EXPECT_FALSE(o.HasLocalBounds());
    // The emptied trail is taken again by the next emit point; hard removal deletes it.
    qCTrailEmitPoint& rNext = *o.AddEmitPoint(2.0f, 1.0f);
    // The same trail object, which shows that emptying it did not delete it.
    EXPECT_EQ(o.GrabEmitPoint(0).m_pTrail, &rTrail);
    EXPECT_EQ(rTrail.m_fLifeTime, 2.0f);
    o.RemoveEmitPoint(rNext, true);
    EXPECT_EQ(o.m_oTank.GetTrailCount(), 0u);
}

// Covers the lower limit of the point count: 0 and 1 are refused before anything is added to the
// tank, and 2 makes a rope that has no inner point to relax.
TEST(qCRopeTrail3dObject, CreateRefusesFewerThanTwoPoints)
{
    qCRopeTrail3dObject o;
    EXPECT_EQ(o.CreateRope(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 0), nullptr);
    EXPECT_EQ(o.CreateRope(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 1), nullptr);
    EXPECT_EQ(o.m_oTank.GetTrailCount(), 0u);
    // An update without ropes and with an empty mesh has nothing to do and must simply pass.
    o._UpdateNodeCallback(_qTrailObjectFrame(0.1f));
    // Two points: the ends only, re-pinned and sharing a side.
    qCRopeTrail3dObject::qCRope* const p = o.CreateRope(qCVec3(0, 0, 0), qCVec3(1, 0, 0), 2);
    ASSERT_NE(p, nullptr);
    qCTrail& rTrail = *p->m_pTrail;
    EXPECT_EQ(rTrail.m_fLifeTime, 2.0f);
    // An odd side on point 1 shows which way it is copied: with two points the last one's side
    // ends up on both.
    rTrail.m_vPoints[1].m_v3Side = qCVec3(0, 0, 3);
    // The owner moves a rope by writing its end; the trail point follows at the next update, not
    // before.
    p->m_v3End = qCVec3(0, 4, 0);
    o._UpdateNodeCallback(_qTrailObjectFrame(0.1f));
    ASSERT_EQ(rTrail.m_vPoints.GetLength(), 2u);
    EXPECT_EQ(rTrail.m_vPoints[1].m_v3Pos, qCVec3(0, 4, 0));
    EXPECT_EQ(rTrail.m_vPoints[0].m_v3Side, qCVec3(0, 0, 3));
    EXPECT_EQ(rTrail.m_vPoints[1].m_v3Side, qCVec3(0, 0, 3));
    // The bounds take in the side as well as the position: (0, 4, 0) plus (0, 0, 3).
    EXPECT_EQ(rTrail.m_oBounds.m_v3Max, qCVec3(0, 4, 3));
    // Two vertices for each point, one on either side of it.
    EXPECT_EQ(o.m_pMeshBuffer->GetVertexCount(), 4u);
    o.DestroyRope(*p);
    EXPECT_EQ(o.m_oTank.GetTrailCount(), 0u);
}

// Compares one update with a curve worked out here, for ropes of different length, direction,
// point count and step.
TEST(qCRopeTrail3dObject, RelaxationAndSides)
{
    struct qSCase
    {
        qCVec3 m_vStart, m_vEnd;
        unsigned int m_uPoints;
        float m_fDt;
    };
    // The first two rows have s = 1, so k is 0.5 at 0.01 s, and 2.5 cut to 1 at 0.05 s. The others
    // have ends 5 apart and s = 0.5: k is 0.65 at 0.1 s, and 0.53 at 0.02 s (0.5 * 0.06 + 0.5).
    qSCase const aCases[] = {
        {qCVec3(0, 0, 0), qCVec3(10, 0, 0), 3, 0.01f},    // ends 10 apart: k = min(1, 50 dt)
        {qCVec3(0, 0, 0), qCVec3(10, 0, 0), 3, 0.05f},    // k capped at 1
        {qCVec3(0, 0, 0), qCVec3(0, 5, 0), 4, 0.1f},
        {qCVec3(1, 2, 3), qCVec3(-2, 6, 3), 6, 0.02f},
        {qCVec3(0, 0, 0), qCVec3(0, 0, 5), 3, 0.1f},      // along z: no side in x, y
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(&r - aCases);
        qCRopeTrail3dObject o;
        qCRopeTrail3dObject::qCRope* const p = o.CreateRope(r.m_vStart, r.m_vEnd, r.m_uPoints);
        ASSERT_NE(p, nullptr);
        unsigned int const n = r.m_uPoints;
        // The creation's curve, computed here from its rule.
        std::vector<qCVec3> vPos(n), vSide(n, qCVec3(0, 1, 0));
        // The same rule as in CreateRope, so a new starting curve has to be entered here too.
        for (unsigned int i = 0; i < n; ++i)
        {
            float const fLife = i == 0 ? 0.0f : (i + 1 == n ? 1.0f : float(i) / float(n));
            EXPECT_FLOAT_EQ(p->m_pTrail->m_vPoints[i].m_fLife, fLife);
            float const w = 1.0f - fLife / 2.0f;
            vPos[i] = i == 0 ? r.m_vStart : (i + 1 == n ? r.m_vEnd : r.m_vEnd * w + r.m_vStart * (1.0f - w));
            EXPECT_NEAR(p->m_pTrail->m_vPoints[i].m_v3Pos.m_fY, vPos[i].m_fY, 1e-5f);
        }
        // The 10 is the default rest length, which these ropes keep.
        double const s = std::sqrt(double((r.m_vStart - r.m_vEnd).GetSquareNorm())) / 10.0;
        double const k = (1.0 - s) * 3.0 * r.m_fDt + std::min(1.0, 50.0 * r.m_fDt) * s;
        for (unsigned int i = 1; i + 1 < n; ++i)   // in order: i - 1 is already the new one
            vPos[i] = (vPos[i - 1] * 0.5f + vPos[i + 1] * 0.5f) * float(k) + vPos[i] * float(1.0 - k);
        // Taken from the positions after the relaxation, as in the update, which turns the sides
        // in a second pass.
        for (unsigned int i = 1; i + 1 < n; ++i)
        {
            qCVec3 const d = vPos[i + 1] - vPos[i - 1];
            float const fLength = d.GetNorm();
            // Repeats the update's limit for neighbours that are too close; both have to change
            // together. The side's z is expected to be 1 in either case, because of the marker set
            // below.
            vSide[i] = fLength * fLength > 3e-6f ? qCVec3(d.m_fY / fLength, -d.m_fX / fLength, 1) : qCVec3(0, 0, 1);
        }
        // The ends are filled last, since they copy the sides just computed for the inner points.
        vSide[0] = vSide[1];
        vSide[n - 1] = vSide[n - 2];
        // A marker different from what the update would write by accident: x and y are replaced,
        // and z has to come through unchanged.
        for (unsigned int i = 0; i < n; ++i)
            p->m_pTrail->m_vPoints[i].m_v3Side.m_fZ = 1.0f;   // z is left as it is
        o._UpdateNodeCallback(_qTrailObjectFrame(r.m_fDt));
        for (unsigned int i = 0; i < n; ++i)
        {
            SCOPED_TRACE(i);
            qCTrailPoint const& rP = p->m_pTrail->m_vPoints[i];
            EXPECT_NEAR(rP.m_v3Pos.m_fX, vPos[i].m_fX, 1e-4f);
            EXPECT_NEAR(rP.m_v3Pos.m_fY, vPos[i].m_fY, 1e-4f);
            EXPECT_NEAR(rP.m_v3Pos.m_fZ, vPos[i].m_fZ, 1e-4f);
            EXPECT_NEAR(rP.m_v3Side.m_fX, vSide[i].m_fX, 1e-5f);
            EXPECT_NEAR(rP.m_v3Side.m_fY, vSide[i].m_fY, 1e-5f);
            EXPECT_EQ(rP.m_v3Side.m_fZ, 1.0f);
        }
        // The update also pins the life of both ends, which places them at 0 and 1 along the rope.
        EXPECT_EQ(p->m_pTrail->m_vPoints[0].m_fLife, 0.0f);
        EXPECT_EQ(p->m_pTrail->m_vPoints[n - 1].m_fLife, 1.0f);
    }
    // The hand-worked case of four points: k = 0.65, the second inner point
    // reads the first one's new position 2.75, not its old 4.375.
    qCRopeTrail3dObject o;
    qCRopeTrail3dObject::qCRope* const p = o.CreateRope(qCVec3(0, 0, 0), qCVec3(0, 5, 0), 4);
    o._UpdateNodeCallback(_qTrailObjectFrame(0.1f));
    // 0.65 * (0 + 3.75) / 2 + 0.35 * 4.375 = 2.75, and then 0.65 * (2.75 + 5) / 2 + 0.35 * 3.75 =
    // 3.83125. Reading the old 4.375 for the second point would give about 4.36, so this pins the
    // in-place order.
    EXPECT_NEAR(p->m_pTrail->m_vPoints[1].m_v3Pos.m_fY, 2.75f, 1e-5f);
    EXPECT_NEAR(p->m_pTrail->m_vPoints[2].m_v3Pos.m_fY, 3.83125f, 1e-5f);
    // The neighbours lie along +y, and a quarter turn of that is +x.
    EXPECT_NEAR(p->m_pTrail->m_vPoints[1].m_v3Side.m_fX, 1.0f, 1e-6f);
}

// Takes a trail, a rope and an object of another kind through attaching, a graph update, drawing
// and detaching, and checks the scheduler's steps at both ends of that path.
TEST(qITrailGraphic3dObject, StepsWhileAttachedAndThePrimitive)
{
    qCSceneGraph oGraph;
    oGraph.SetEditorMode();
    qSTestSceneLog oLog;
    qCTestNode oNode(oLog, "N");
    oGraph.GrabRootNode().AttachChild(oNode);
    // The shift along z tells world bounds from local ones at the end of the test.
    oNode.SetTranslation(qCVec3(0, 0, 100));
    qCTrailGraphic3dObject oTrail;
    qCRopeTrail3dObject oRope;
    qCTestObject oOther(oLog, "Other", 12345);   // another kind of the same list
    qCScheduler& rScheduler = *oGraph.GrabScheduler();
    // Creating the object registers nothing; the step appears with the attachment to a node in a
    // graph.
    EXPECT_EQ(rScheduler.FindSingleStepByPriorityAndId(-20000, 4803), nullptr);
    oNode.AttachObject(oTrail);
    oNode.AttachObject(oRope);
    oNode.AttachObject(oOther);
    EXPECT_NE(rScheduler.FindSingleStepByPriorityAndId(-20000, 4803), nullptr);
    EXPECT_NE(rScheduler.FindSingleStepByPriorityAndId(-20000, 82212200), nullptr);
    EXPECT_EQ(qCSceneGraphRenderCache::GetRenderableListIndex(4803), 0u);
    EXPECT_EQ(qCSceneGraphRenderCache::GetRenderableListIndex(82212200), 0u);
    EXPECT_EQ(qCSceneGraphRenderCache::GetRenderableListIndex(12345), 0u);

    // The graph's update runs both steps.
    qCTrailEmitPoint& rPoint = *oTrail.AddEmitPoint(1.0f, 1.0f);
    // Two placements before the first update give a tail at 0 and a head at 1, which is one
    // segment.
    rPoint.SetPos(qCVec3(0, 0, 0));
    rPoint.SetPos(qCVec3(1, 0, 0));
    oRope.CreateRope(qCVec3(0, 0, 0), qCVec3(0, 2, 0), 3);
    oGraph.UpdateFromEditor(_qTrailObjectFrame(0.1f));
    // Two vertices for each point: two points in the trail, three in the rope.
    EXPECT_EQ(oTrail.m_pMeshBuffer->GetVertexCount(), 4u);
    EXPECT_EQ(oRope.m_pMeshBuffer->GetVertexCount(), 6u);
    // Four triangles for the single segment, twice what one quad needs.
    EXPECT_EQ(oTrail.m_pMeshBuffer->m_oInstances.GetSingle()->GetNbTriangles(), 4u);
    // The side (0, 1, 0) widens the ribbon by 1 in y around points at x = 0 and x = 1.
    EXPECT_EQ(oTrail.GetLocalBounds().m_v3Max, qCVec3(1, 1, 0));
    // The rebuild wrote the trail vertex format; no render module installs
    // the buffers here, so the unlock keeps what was written.
    for (qITrailGraphic3dObject const* p : {static_cast<qITrailGraphic3dObject const*>(&oTrail),
                                            static_cast<qITrailGraphic3dObject const*>(&oRope)})
    {
        ASSERT_EQ(p->m_pMeshBuffer->m_uInstallState, 0u);
        EXPECT_EQ(p->m_pMeshBuffer->m_uChangeFlags, 45u);
    }

    // No vertex: nothing drawn, whatever the material.
    qCTestPrimitiveHandler oHandler;
    {
        // Has a material but was never updated, so it is the missing vertices that stop the
        // insertion.
        qCTrailGraphic3dObject oEmpty;
        oEmpty.SetMaterial(_qTrailObjectMaterial());
        oEmpty.InsertToPipeline(oHandler, oNode);
        EXPECT_TRUE(oHandler.m_vPrimitives.empty());
    }
    // No material yet: nothing drawn, through the object or the render cache.
    qCSceneGraphRenderCache::tInsertPf const pfKept = qCSceneGraphRenderCache::GetInsertFunction(0);
    // The function table is shared by the whole process, so the old entry is kept and put back
    // once the drawing is done. Setting it here makes the test independent of the start-up hook.
    qCSceneGraphRenderCache::SetInsertFunction(0, &qITrailGraphic3dObject::_InsertFromRenderCache);
    oTrail.InsertToPipeline(oHandler, oNode);
    oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
    EXPECT_TRUE(oHandler.m_vPrimitives.empty());

    qCTResourcePtr<qCMaterial> const pMaterial = _qTrailObjectMaterial();
    ASSERT_NE(pMaterial.Get(), nullptr);
    // A plain, opaque material leaves the shadow flags to the node.
    pMaterial->m_bSelfIlluminated = false;
    pMaterial->m_uAlphaMode = 0;
    // The reverse of the values InsertToPipeline starts with (receives, does not cast), so the
    // checks below fail if the node's flags are not read.
    oNode.SetFlag(qI3dGraphNode::FlagCastsShadow, true);
    oNode.SetFlag(qI3dGraphNode::FlagReceivesShadow, false);
    oTrail.SetMaterial(pMaterial);
    oRope.SetMaterial(pMaterial);
    oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
    qCSceneGraphRenderCache::SetInsertFunction(0, pfKept);
    // Three objects share the list and two primitives come out, because the third is not a trail
    // kind.
    ASSERT_EQ(oHandler.m_vPrimitives.size(), 2u) << "the trail and the rope; the other object left alone";
    for (qCDrawPrimitive const& rP : oHandler.m_vPrimitives)
    {
        EXPECT_TRUE(rP.m_pMeshData == oTrail.m_pMeshBuffer.Get() || rP.m_pMeshData == oRope.m_pMeshBuffer.Get());
        EXPECT_EQ(rP.m_pMaterial, pMaterial.Get());
        EXPECT_EQ(rP.m_pWorldMatrix, &oNode.GetWorldTransform());
        EXPECT_TRUE(rP.m_bUnlit) << "trails are never lit";
        EXPECT_FALSE(rP.m_bReceiveShadows);
        EXPECT_TRUE(rP.m_bCastShadows);
        EXPECT_EQ(rP.m_pParticleData, nullptr);
    }
    // Worked out during the insertion: the local box, y from -1 to 1, moved by the node's 100 in
    // z.
    EXPECT_EQ(oTrail.GetWorldBounds().m_v3Min, qCVec3(0, -1, 100));
    EXPECT_EQ(oTrail.GetWorldBounds().m_v3Max, qCVec3(1, 1, 100));

    // Detaching one object takes away its own step and leaves the rope's in place, although both
    // have the same priority.
    oNode.DetachObject(oTrail);
    EXPECT_EQ(rScheduler.FindSingleStepByPriorityAndId(-20000, 4803), nullptr);
    EXPECT_NE(rScheduler.FindSingleStepByPriorityAndId(-20000, 82212200), nullptr);
    oNode.DetachAllObject();
    EXPECT_EQ(rScheduler.FindSingleStepByPriorityAndId(-20000, 82212200), nullptr);
    oGraph.GrabRootNode().DetachChild(oNode);
}

// Checks the ids and base classes declared in the header against what the class registry reports,
// and that an object can be built through it.
TEST(qITrailGraphic3dObject, Registration)
{
    struct qSRow
    {
        qCMetaClass* m_pClass;
        unsigned int m_uId;
        qIMetaClass* m_pSuper;
    };
    // The two concrete kinds sit directly below the trail base, and the base directly below the
    // general 3D object.
    qSRow const aRows[] = {
        {static_cast<qCMetaClass*>(qCTRegisterClass<qITrailGraphic3dObject>::MetaClass()), 82205956, qCTRegisterClass<qI3dObject>::MetaClass()},
        {static_cast<qCMetaClass*>(qCTRegisterClass<qCTrailGraphic3dObject>::MetaClass()), 4803, qCTRegisterClass<qITrailGraphic3dObject>::MetaClass()},
        {static_cast<qCMetaClass*>(qCTRegisterClass<qCRopeTrail3dObject>::MetaClass()), 82212200, qCTRegisterClass<qITrailGraphic3dObject>::MetaClass()},
    };
    for (qSRow const& r : aRows)
    {
        ASSERT_NE(r.m_pClass, nullptr);
        SCOPED_TRACE(r.m_uId);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_EQ(r.m_pClass->GetSuperClass(), r.m_pSuper);
        EXPECT_NE(r.m_pClass->m_pfDefaultConstruct, nullptr) << "reflection builds one";
        EXPECT_EQ(r.m_pClass->m_pfCopyConstruct, nullptr) << "copies trap";
    }
    // A reflected trail object comes with its mesh buffer.
    qITrailGraphic3dObject* const p =
        static_cast<qITrailGraphic3dObject*>(qCTRegisterClass<qITrailGraphic3dObject>::MetaClass()->CreateObject());
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->m_pMeshBuffer.Get(), nullptr);
    // The request word comes from c_uMeshBufferRequest, which the constructor passes on however
    // the object is created.
    EXPECT_EQ(p->m_pMeshBuffer->m_oRequest.m_uWord, 5u);
    // The object from CreateObject belongs to the caller; it was never attached, so there is no
    // step to take back.
    delete p;
}
