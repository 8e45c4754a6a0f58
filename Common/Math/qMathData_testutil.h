// A persistent holder of one of each stored math data form (extents of every
// kind, the debug-draw flags, quantizers, a quantized buffer, ramps, a time
// curve, a spline, an event track), shared by the fuzz target and its seed
// writer. Each program registers it once with qIMPLEMENT_CLASS(qCMathDataTestHolder).
#pragma once

#include "Common/Kernel/qRandom.h"
#include "Common/Math/qBezierSpline.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qEventTrack.h"
#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qQuantizer.h"
#include "Common/Math/qRamp.h"
#include "Common/Math/qTimeCurve.h"
#include "Common/Serialization/qSerializer.h"

class qCMathDataTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCMathDataTestHolder, qISerializable, 910995)
    unsigned int GetClassId() const override { return c_uClassId; }

    // The buffer's count is the caller's: four vectors.
    qCMathDataTestHolder() { m_vVectors.SetLength(4, true); }

    // The extents come first, so a file of an older format reaches them.
    bool Serialize(qISerializer& s) override
    {
        qCTBuffer<qCVec3> av(m_vVectors.GetData(), m_vVectors.GetLength());
        if (!qISerializable::Serialize(s))
            return false;
        for (qCExtentUnion& r : m_aoExtents)
            if (!r.Serialize(s, "Extent"))
                return false;
        return s.Serialize(m_oFlags, "Flags") && m_oNormal.Serialize(s, "Normal") && m_oVec2.Serialize(s, "Vec2")
            && qCVec3LinearQuantizer::SerializeQuantizedAutoCalibrated<uint16_t>(s, av)
            && m_oFloatRamp.Serialize(s, "FloatRamp") && m_oVec2Ramp.Serialize(s, "Vec2Ramp")
            && m_oColorRamp.Serialize(s, "ColorRamp") && m_oCurve.Serialize(s, "Curve") && m_oSpline.Serialize(s, "Spline")
            && s.Serialize(m_oTrack, "Track");
    }

    // Some of everything, as a writer would store it.
    void Fill()
    {
        m_aoExtents[0].SetBox(qCVec3(1.0f, 2.0f, 0.5f));
        m_aoExtents[1].SetSphere(2.0f);
        m_aoExtents[2].SetCylinder(1.0f, 3.0f);
        m_aoExtents[3].SetCone(0.5f, 2.0f);
        m_aoExtents[4].m_eKind = static_cast<qSExtent::EType>(7);   // no kind: read and written as a box
        m_oFlags._FindFlag(qSDebugDrawFlag::Graphic)->m_bActive = true;
        m_oFlags.RegisterFlag(12345, qCTStr<char>(), qCTStr<char>()).m_bActive = true;
        m_oNormal.Set(2, 0);
        qCVec2LinearQuantizerCalibration oCalibration;
        oCalibration.Set(qCVec2(-1.0f, 0.0f), qCVec2(1.0f, 4.0f));
        m_oVec2.Set(oCalibration, 1000u);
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
            r.IntersectsRay(qCVec3(-9.0f, 0.5f, 0.0f), qCVec3(9.0f, 0.5f, 0.0f), &vOut);
            r.ComputeRandomPoint(vOut, oRandom, 0.25f);
            r.ExtendBounding(oBox, m);
            r.DebugDraw(oRenderer, m, qCImDrawOpt::DefaultValues, true);
            r.DebugDraw(oRenderer, m, qCImDrawOpt::DefaultValues, false);
            qCExtentUnion oScaled(r);
            oScaled.Scale(qCVec3(2.0f, 0.5f, 1.0f));
        }
        for (int const iKey : m_oFlags.m_viKeys)
            (void)(m_oFlags.IsFlagRegistered(iKey) && m_oFlags.IsFlagActive(iKey));
        qCVec3 v;
        m_oNormal.Dequantize(0x12345678u, v);
        for (float f : {-1.0f, 0.0f, 0.3f, 1.0f, 5.0f})
        {
            if (f >= m_oFloatRamp.GetValidRangeMin() && f <= m_oFloatRamp.GetValidRangeMax())
                m_oFloatRamp.EvalAt(f);
            m_oVec2Ramp.EvalAt(f);
            m_oColorRamp.EvalAt(f);
            m_oSpline.GetPoint(f);
        }
        float fKey = 0.0f;
        m_oFloatRamp.FindNearestKey(0.4f, 0.2f, &fKey);
        m_oSpline.ClosestTimeOnBezier(qCVec3(1.0f, 1.0f, 1.0f));
        for (unsigned int u = 0; u < m_oTrack.GetKeysCount(); ++u)
        {
            qCTString<char> s;
            m_oTrack.GetKey(u)->BuildShortName(s);
        }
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
};
