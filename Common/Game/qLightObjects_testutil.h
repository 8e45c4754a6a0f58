// Test help for the light-side objects (engine light, shadow mask, light lens
// flare, spawner): an immediate renderer that also names the shape calls
// the objects make before they break into primitives.
#pragma once

#include <string>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qShapes.h"

// Appends "arrow;", "obox;", "cone;", "sphere;" or "icon <path>;" per call.
class qCShapeCallImRenderer : public qCRecordingImRenderer
{
public:
    using qCRecordingImRenderer::DrawArrow;
    using qCRecordingImRenderer::DrawCone;
    using qCRecordingImRenderer::DrawIcon;
    using qCRecordingImRenderer::DrawOBox;
    using qCRecordingImRenderer::DrawSphere;
    void DrawArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSize, qCImDrawOpt const& a_roOptions) const override
    {
        m_sCalls += "arrow;";
        qCRecordingImRenderer::DrawArrow(a_vFrom, a_vTo, a_fSize, a_roOptions);
    }
    void DrawOBox(qCOBox3 const& a_oBox, qCImDrawOpt const& a_roOptions) const override
    {
        m_sCalls += "obox;";
        qCRecordingImRenderer::DrawOBox(a_oBox, a_roOptions);
    }
    void DrawCone(qCCone const& a_roCone, qCImDrawOpt const& a_roOptions) const override
    {
        m_sCalls += "cone;";
        qCRecordingImRenderer::DrawCone(a_roCone, a_roOptions);
    }
    void DrawSphere(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const override
    {
        m_sCalls += "sphere;";
        qCRecordingImRenderer::DrawSphere(a_vCenter, a_fRadius, a_roOptions);
    }
    void DrawIcon(qCTStr<char> const& a_rsPath, qCVec3 const& a_vPosition, float a_fSize, qCColor const& a_rcColor) const override
    {
        m_sCalls += std::string("icon ") + (a_rsPath.m_sz ? a_rsPath.m_sz : "") + ";";
        qCRecordingImRenderer::DrawIcon(a_rsPath, a_vPosition, a_fSize, a_rcColor);
    }

    mutable std::string m_sCalls;
};
