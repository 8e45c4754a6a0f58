// Test support for the frame pipeline: layers that log their calls, a bloc
// that logs the settings it is handed, a settings class of one float, and a
// recording module that also logs the end of a view's frame.
#pragma once

#include <string>

#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qShadowRenderLayer.h"

// Logs "Update(N)", "Render(N,frame)", "PostRender(N)" and "~N".
class qCLogRenderLayer : public qCDependantRenderLayer
{
public:
    qCLogRenderLayer(std::string& a_rsLog, char const* a_szName, bool a_bEnabled = true)
        : qCDependantRenderLayer(qCTStr<char>(a_szName)), m_rsLog(a_rsLog)
    {
        m_bEnabled = a_bEnabled;
    }
    ~qCLogRenderLayer() override { m_rsLog += "~" + _Name() + " "; }
    void Update(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override
    {
        qCDependantRenderLayer::Update(a_roPipeline, a_roView);
        m_rsLog += "Update(" + _Name() + ") ";
    }
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const&) override
    {
        m_rsLog += "Render(" + _Name() + "," + std::to_string(a_roPipeline.GetFrameCounter()) + ") ";
    }
    void PostRender(qCRenderPipeline&, qCGfxView const&) override { m_rsLog += "PostRender(" + _Name() + ") "; }

    std::string _Name() const { return m_sName.m_sz; }
    std::string& m_rsLog;
};

// A pooled shadow layer that logs its end.
class qCLogShadowLayer : public qCShadowRenderLayer
{
public:
    qCLogShadowLayer(std::string& a_rsLog, char const* a_szName) : m_rsLog(a_rsLog), m_sLabel(a_szName) {}
    ~qCLogShadowLayer() override { m_rsLog += "~" + m_sLabel + " "; }
    std::string& m_rsLog;
    std::string m_sLabel;
};

class qCLogRenderBloc : public qIRenderPipelineBloc
{
public:
    explicit qCLogRenderBloc(std::string& a_rsLog) : m_rsLog(a_rsLog) {}
    void ApplySettings(qIRenderPipelineSettings const& a_roSettings) override;
    std::string& m_rsLog;
};

// One float, 0 by default, blended linearly.
class qCTestPipelineSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCTestPipelineSettings, qIRenderPipelineSettings, 4100000301u)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void ResetToDefault() override { m_fValue = 0.0f; }
    void LerpTo(qIRenderPipelineSettings const& a_roTarget, float a_fRatio) override
    {
        float const fTarget = static_cast<qCTestPipelineSettings const&>(a_roTarget).m_fValue;
        m_fValue += (fTarget - m_fValue) * a_fRatio;
    }
    float m_fValue = 0.0f;
};

inline void qCLogRenderBloc::ApplySettings(qIRenderPipelineSettings const& a_roSettings)
{
    m_rsLog += "ApplySettings";
    if (a_roSettings.GetClassId() == qCTestPipelineSettings::c_uClassId)
        m_rsLog += "(" + std::to_string(static_cast<qCTestPipelineSettings const&>(a_roSettings).m_fValue).substr(0, 4) + ")";
    m_rsLog += " ";
}

class qCFrameRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void EndRenderingOnView(qCGfxView const&) override { m_roLog.Add("EndRenderingOnView"); }
};
