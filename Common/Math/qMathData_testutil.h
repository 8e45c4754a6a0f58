// A persistent holder of one of each stored math data form (extents of every
// kind, the debug-draw flags, quantizers, a quantized buffer, ramps, a time
// curve, a spline, an event track, then a placed extent, an edge mesh, a
// thick line, a height map, the two steering settings and the avoidance settings), shared by the fuzz target and its seed
// writer. Each program registers it once with qIMPLEMENT_CLASS(qCMathDataTestHolder).
#pragma once

#include "Common/Kernel/qRandom.h"
#include "Common/Math/qBezierSpline.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qEventTrack.h"
#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qHeightMap.h"
#include "Common/Math/qLineOfSight.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qQuantizer.h"
#include "Common/Math/qRVO.h"
#include "Common/Math/qRamp.h"
#include "Common/Math/qShapes3d.h"
#include "Common/Math/qSteering.h"
#include "Common/Math/qThickLine3d.h"
#include "Common/Math/qTimeCurve.h"
#include "Common/Kernel/qTime.h"
#include "Common/Serialization/qSerializer.h"

// Carries one set of math values through saving, loading and querying. The constructor sizes the
// vector buffer, Fill or a load through Serialize gives the members their values, and Use then
// runs queries on them and drops the answers, since it matters only that each query returns.
// Serialize is one path for both directions and stops at the first failure. The fuzz target calls
// Use even after a failed load, so a half-loaded holder must still be usable. It also saves the
// holder after Use, so Use must leave the members unchanged.
class qCMathDataTestHolder : public qISerializable
{
    // The name and id 910995 also stand in the handwritten header of the text-extents-layout-0
    // seed, so change them in both places.
    qDECLARE_CLASS(qCMathDataTestHolder, qISerializable, 910995)
    unsigned int GetClassId() const override { return c_uClassId; }

    // The buffer's count is the caller's: four vectors.
    qCMathDataTestHolder() { m_vVectors.SetLength(4, true); }

    // The extents come first, so a file of an older format reaches them.
    bool Serialize(qISerializer& s) override
    {
        // A view on the vector's own storage, so m_vVectors must not be resized while it is in
        // use. Four vectors of three 16-bit lanes take 4 * 3 * 2 = 24 bytes, the word the seed
        // tool changes to 18 or 30.
        qCTBuffer<qCVec3> av(m_vVectors.GetData(), m_vVectors.GetLength());
        if (!qISerializable::Serialize(s))
            return false;
        // No count is stored for the extents: the array size fixes how many are read, so resizing
        // it changes the file layout.
        for (qCExtentUnion& r : m_aoExtents)
            if (!r.Serialize(s, "Extent"))
                return false;
        // This order is the file layout. The chain stops at the first failure, and the members
        // after it keep the values they had before the load.
        return s.Serialize(m_oFlags, "Flags") && m_oNormal.Serialize(s, "Normal") && m_oVec2.Serialize(s, "Vec2")
            && qCVec3LinearQuantizer::SerializeQuantizedAutoCalibrated<uint16_t>(s, av)
            && m_oFloatRamp.Serialize(s, "FloatRamp") && m_oVec2Ramp.Serialize(s, "Vec2Ramp")
            && m_oColorRamp.Serialize(s, "ColorRamp") && m_oCurve.Serialize(s, "Curve") && m_oSpline.Serialize(s, "Spline")
            && s.Serialize(m_oTrack, "Track") && m_oPlaced.Serialize(s, "Placed") && m_oEdgeMesh.Serialize(s, "EdgeMesh")
            && m_oThickLine.Serialize(s) && s.Serialize(m_oHeightMap, "HeightMap") && s.Serialize(m_oSteeringDef, "SteeringDef")
            && s.Serialize(m_oSteeringAngle, "SteeringAngle") && s.Serialize(m_oRVO, "RVO");
    }

    // Some of everything, as a writer would store it.
    void Fill()
    {
        // The seed tool edits the saved text by matching exact values and their neighbours, so a
        // changed number here can leave its edits without a match.
        m_aoExtents[0].SetBox(qCVec3(1.0f, 2.0f, 0.5f));
        m_aoExtents[1].SetSphere(2.0f);
        m_aoExtents[2].SetCylinder(1.0f, 3.0f);
        m_aoExtents[3].SetCone(0.5f, 2.0f);
        m_aoExtents[4].m_eKind = static_cast<qSExtent::EType>(7);   // no kind: read and written as a box
        // The result is used without a null test, so Graphic must be among the flags copied from
        // g_oDebugDrawFlagMgr.
        m_oFlags._FindFlag(qSDebugDrawFlag::Graphic)->m_bActive = true;
        // This key is saved as entry 4, the last of five; the seed tool overwrites it with an
        // earlier key to make a duplicate.
        m_oFlags.RegisterFlag(12345, qCTStr<char>(), qCTStr<char>()).m_bActive = true;
        m_oNormal.Set(2, 0);
        qCVec2LinearQuantizerCalibration oCalibration;
        oCalibration.Set(qCVec2(-1.0f, 0.0f), qCVec2(1.0f, 4.0f));
        m_oVec2.Set(oCalibration, 1000u);
        // Gives (0, 0, 2), (1, -0.5, 2), (2, -1, 2) and (3, -1.5, 2). Z is constant, so the stored
        // data includes an axis with no spread.
        for (unsigned int u = 0; u < 4; ++u)
            m_vVectors[u] = qCVec3(static_cast<float>(u), -static_cast<float>(u) * 0.5f, 2.0f);
        m_oFloatRamp.SetValidRange(0.0f, 1.0f);
        for (float f : {0.0f, 0.25f, 0.5f, 1.0f})
            m_oFloatRamp.SetOrInsertAt(f, f * f);
        m_oVec2Ramp.SetOrInsertAt(0.0f, qCVec2(1.0f, 2.0f));
        m_oVec2Ramp.SetOrInsertAt(2.0f, qCVec2(0.0f, 1.0f));
        m_oColorRamp.SetOrInsertAt(0.5f, qCColor(0.0f, 0.5f, 1.0f, 1.0f));
        m_oCurve.AddKey(0.0f, qCVec3(1.0f, 2.0f, 3.0f));
        m_oCurve.AddKey(1.5f, qCVec3(-1.0f, 0.0f, 3.0f));
        m_oSpline.Ui_SetWorldTargetPos2(qCVec3(2.0f, 1.0f, 0.0f));
        auto* const pKey = static_cast<qCEventTrackKeyString*>(qCTRegisterClass<qCEventTrackKeyString>::ms_pMetaClass->CreateObject());
        pKey->m_fTime = 2.0f;
        pKey->m_sEventName = qCTStr<char>("Jump");
        m_oTrack.AddKey(*pKey);
        m_oPlaced.m_oExtent.SetCylinder(1.0f, 2.0f);
        m_oPlaced.m_m4Placement.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
        // The seed tool turns the saved pair 7, 4 of this mesh into 7, 40 to name a vertex that
        // does not exist.
        m_oEdgeMesh.AddRec(qCVec2(2.0f, 3.0f));
        m_oEdgeMesh.AddBox2(qCBox2(qCVec2(4.0f, 4.0f), qCVec2(5.0f, 6.0f)));
        // The points are (0, 0, 1), (1, 1, 1) and (2.5, 6.25, 1), which the seed tool looks for as
        // one block of text.
        for (float f : {0.0f, 1.0f, 2.5f})
            m_oThickLine.AddPoint(qCVec3(f, f * f, 1.0f));
        // Entry 1 exists only once the points have been added, so this must follow the loop.
        m_oThickLine.m_vfWidth[1] = 3.0f;
        // Heights sit on tile corners: 3 by 2 tiles need 4 * 3 = 12 of them. Index 5 below relies
        // on this call, as a 1 by 1 map has just 4.
        m_oHeightMap.SetTilesCount(qCUInt2(3, 2), 1.0f);
        m_oHeightMap.m_vfHeights[5] = 4.0f;
        m_oHeightMap.m_v3Corner = qCVec3(-1.0f, 0.5f, 2.0f);
        m_oSteeringDef.m_bFullCircle = false;
        m_oSteeringDef.m_fSecurity = 2.0f;
        m_oSteeringAngle.m_fSteeringRatio = 80.0f;
        m_oSteeringAngle.m_bClampToTarget = false;
    }

    // What a reader does next with loaded data.
    void Use() const
    {
        qCNullImRenderer oRenderer;
        qCRandom oRandom;
        qCMatrix4 m;
        m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
        for (qCExtentUnion const& r : m_aoExtents)
        {
            qCVec3 vOut, vNormal;
            qCBox3 oBox;
            r.ContainsPoint(qCVec3(0.5f, 0.5f, 0.5f), 0.1f);
            r.ClampPoint(vOut, qCVec3(3.0f, -3.0f, 3.0f), -0.5f);
            r.ComputePenetrationAndNormal(qCVec3(0.1f, 0.2f, 0.3f), vNormal);
            // The segment passes right through the origin from x = -9 to x = 9, so it can enter
            // and leave an extent.
            r.IntersectsRay(qCVec3(-9.0f, 0.5f, 0.0f), qCVec3(9.0f, 0.5f, 0.0f), &vOut);
            r.ComputeRandomPoint(vOut, oRandom, 0.25f);
            r.ExtendBounding(oBox, m);
            r.DebugDraw(oRenderer, m, qCImDrawOpt::DefaultValues, true);
            r.DebugDraw(oRenderer, m, qCImDrawOpt::DefaultValues, false);
            // Scaling is done on a copy, because the loaded extent must still save as it was read.
            qCExtentUnion oScaled(r);
            oScaled.Scale(qCVec3(2.0f, 0.5f, 1.0f));
        }
        for (int const iKey : m_oFlags.m_viKeys)
            (void)(m_oFlags.IsFlagRegistered(iKey) && m_oFlags.IsFlagActive(iKey));
        qCVec3 v;
        m_oNormal.Dequantize(0x12345678u, v);
        // The values fall before, on, between and after the filled keys.
        for (float f : {-1.0f, 0.0f, 0.3f, 1.0f, 5.0f})
        {
            // The float ramp is asked only inside its valid range: when filled, that is 0, 0.3 and
            // 1. A NaN limit fails the comparison and skips the call.
            if (f >= m_oFloatRamp.GetValidRangeMin() && f <= m_oFloatRamp.GetValidRangeMax())
                m_oFloatRamp.EvalAt(f);
            m_oVec2Ramp.EvalAt(f);
            m_oColorRamp.EvalAt(f);
            m_oSpline.GetPoint(f);
        }
        float fKey = 0.0f;
        // With the filled keys, 0.4 lies between 0.25 and 0.5 and is nearer to 0.5, by 0.1 against
        // 0.15.
        m_oFloatRamp.FindNearestKey(0.4f, 0.2f, &fKey);
        m_oSpline.ClosestTimeOnBezier(qCVec3(1.0f, 1.0f, 1.0f));
        for (unsigned int u = 0; u < m_oTrack.GetKeysCount(); ++u)
        {
            qCTString<char> s;
            m_oTrack.GetKey(u)->BuildShortName(s);
        }
        UseSpatial(oRenderer, oRandom);
    }

    void UseSpatial(qCNullImRenderer const& a_roRenderer, qCRandom& a_roRandom) const
    {
        qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
        m_oPlaced.ComputeBounding(oBox);
        qCVec3 v, vNormal;
        m_oPlaced.ComputeRandomPoint(v, a_roRandom);
        m_oPlaced.ComputePenetrationAndNormalOrthogonal(qCVec3(0.5f, 0.5f, 0.5f), vNormal);
        // The mesh as an occluder, cast through.
        qCLineOfSightOccluderNodeTree oTree;
        // The root gets its bounds before the occluder is added, and the tree form is updated
        // after that, before the ray starts.
        oTree.SetRootBounding(qCBox2(qCVec2(-100.0f, -100.0f), qCVec2(100.0f, 100.0f)));
        qCLineOfSightOccluder oOccluder;
        oOccluder.Set2dEdgeMesh(m_oEdgeMesh);
        oOccluder.AddToOccluderNodeTree(oTree);
        oOccluder.UpdateOccluder();
        oTree._UpdateTreeForm(oTree.m_oRoot, 0);
        qCLosRayCastTraverser oRay;
        // Direction and spread are set before Init, and Destroy runs while the tree still exists.
        oRay.m_v2Dir = qCVec2(10.0f, 1.0f);
        oRay.m_fSpreadAngle = 0.2f;
        oRay.Init(oTree);
        qCVec2 vStop;
        oRay.RayCast(vStop);
        oRay.Destroy();
        qCBox3 oBounds;
        m_oThickLine.ComputeBoundingBox(oBounds);
        // Three filled points make segments 0 and 1, so indices 2 and 3 ask for a width past the
        // end.
        for (unsigned int u = 0; u < 4; ++u)
            m_oThickLine.ComputeWidth(qCLine3dPosition{u, 0.5f});
        // Lines from files may hold any number of points: every walk must stay inside them.
        qCLine3dPosition oPos{7, 0.5f};
        for (float f : {-1.0f, 0.0f, 0.5f, 2.0f, 1e30f})
        {
            m_oThickLine.ComputePositionAtLength(f);
            // oPos is not reset between rounds, so a position left by one length is the start for
            // the next.
            m_oThickLine.MoveLinear(oPos, f);
            m_oThickLine.ComputePosition(oPos);
            m_oThickLine.ComputeTangentLerp(oPos);
            m_oThickLine.MoveLinear(oPos, -f);
            m_oThickLine.GetNearestPoint(qCVec3(f), oPos);
        }
        unsigned int uNearest = 0;
        m_oThickLine.GetNearestControlPoint(qCVec3(), uNearest);
        m_oThickLine.IsPointInsideClosedPolygon(qCVec3(0.5f));
        m_oHeightMap.ComputeBoundingBox(oBounds);
        for (float f : {-1.0f, 0.0f, 0.7f, 3.0f, 1e30f})
        {
            qCHeightMapPosition p;
            // UpdatePosition sets p from the point, and the height, normal and tangent queries
            // then read it. Points such as (-1, -0.5) and (1e30, 5e29) lie far from the filled
            // map.
            m_oHeightMap.UpdatePosition(p, qCVec2(f, f * 0.5f));
            m_oHeightMap.ComputeHeight(p);
            m_oHeightMap.ComputeNormal(p);
            qCVec3 vTx, vTz;
            m_oHeightMap.ComputeTangents(p, vTx, vTz);
        }
        qCSubject oSubject;
        // Construct is given a non-const pointer to the member itself, so drawing must not write
        // to the map.
        oSubject.m_oValue.Construct(const_cast<qCHeightMap*>(&m_oHeightMap), *qCTRegisterClass<qCHeightMap>::ms_pMetaClass, false);
        qCHeightMapDraw3dAdapter().Draw(oSubject, a_roRenderer, qCDebugDrawInfo());
        qCGlobalPositioningNode oNode, oOther;
        oOther.m_v3Position = qCVec3(1.0f, 0.0f, 1.0f);
        oOther.m_bRadiusValid = true;
        qCGpnPtrVector vpOthers;
        vpOthers.AddParam(&oOther);
        qSteeringEvade(m_oSteeringDef, oNode, vpOthers);
        qSteeringSeparation(m_oSteeringDef, oNode, vpOthers);
        qSteeringArrival(m_oSteeringDef, oNode, qCVec3(3.0f, 0.0f, 0.0f), 2.0f);
        qCSteeringAngle oAngle(m_oSteeringAngle);
        oAngle.SetTargetAngle(2.0f);
        qSTime t;
        t.Increment(0.04f);
        oAngle.UpdateCurAngle(t);
        // Avoidance on the loaded settings: bounded grids, no division by zero.
        qCRVOResult oRVO;
        // The loaded settings go in before the obstacles and the best velocity are computed, so
        // cell counts of 0, 1 or 4294967295 and a zero scale from the seeds reach both steps.
        oRVO.SetSettings(m_oRVO);
        oRVO.m_fRadius = 0.5f;
        oRVO.SetTargetVelocity(qCVec3(0.0f, 0.0f, 1.0f));
        oRVO.SetVelocityMax(2.0f);
        qCGpnConstPtrVector vpNodes;
        // Add returns the new slot, which is pointed at the local oOther; the list must not be
        // used after this method ends.
        vpNodes.Add() = &oOther;
        oRVO.ComputeObstacles(vpNodes);
        oRVO.ComputeBestVelocity();
        oRVO.DebugDraw(a_roRenderer);
    }

    qCExtentUnion m_aoExtents[5];
    qCDebugDrawFlagsMgr m_oFlags{g_oDebugDrawFlagMgr};    // the built-in flags, never the singleton
    qCA16B15NormalQuantizer m_oNormal;
    qCVec2LinearQuantizer m_oVec2;
    qCTVector<qCVec3> m_vVectors;
    qCFloatRamp m_oFloatRamp;
    qCVec2Ramp m_oVec2Ramp;
    qCColorRamp m_oColorRamp;
    qCTimeCurve m_oCurve;
    qCBezierSpline m_oSpline;
    qCEventTrack m_oTrack;
    qCOExtentUnion m_oPlaced;
    qC2dEdgeMesh m_oEdgeMesh;
    qCThickLine3d m_oThickLine;
    // Fill leaves these at their defaults, and the seed tool searches for those defaults as text,
    // so changing one affects the avoidance seeds.
    qCRVOSettings m_oRVO;
    qCHeightMap m_oHeightMap{qCVec2(1.0f, 1.0f), qCUInt2(1, 1)};
    qCSteeringDef m_oSteeringDef;
    qCSteeringAngleSettings m_oSteeringAngle;
};
