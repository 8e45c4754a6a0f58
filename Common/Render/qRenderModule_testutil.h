// Test support for the render core before a back end exists: a render module,
// a render window and a window manager that log each call they receive. Never
// linked into the program.
#pragma once

#include <cstdio>
#include <string>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qInt2.h"
#include "Common/Render/q3dRenderModule.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Render/qShader.h"

// A stand-in argument of a type that is only declared so far (views, pixels,
// textures): the render core passes it through and never reads it.
template <class T>
T& qUnreadArgument()
{
    alignas(64) static unsigned char s_au8Storage[256] = {};
    return *reinterpret_cast<T*>(s_au8Storage);
}

// Every recorded call, space-separated, in order.
struct qSRenderCallLog
{
    std::string m_s;
    void Add(std::string const& a_s) { m_s += a_s + " "; }
};

class qCRecordingRenderModule : public qI3dRenderModule
{
public:
    explicit qCRecordingRenderModule(qSRenderCallLog& a_roLog) : m_roLog(a_roLog) {}

    char const* GetName() const override { return "RecordingRenderModule"; }
    // A recording renderer, as a back end hands out its own.
    qCImRenderer* CreateNewRenderer() override
    {
        m_roLog.Add("CreateNewRenderer");
        return new qCRecordingImRenderer;
    }
    void BeginRenderingOnView(qCGfxView const& a_roView) override
    {
        m_roLog.Add("BeginRenderingOnView");
        qIRenderModule::BeginRenderingOnView(a_roView);
    }
    void BeginRenderingUiOnView(qCUInt2 const& a_roSize) override
    {
        m_roLog.Add("BeginRenderingUiOnView(" + std::to_string(a_roSize.m_uX) + "x" + std::to_string(a_roSize.m_uY) + ")");
    }
    void EndRenderingUiOnView() override { m_roLog.Add("EndRenderingUiOnView"); }
    void FlushCommandBuffer() override { m_roLog.Add("FlushCommandBuffer"); }
    void SetRenderTarget(qCRenderTarget* a_pTarget) override
    {
        m_roLog.Add(a_pTarget ? "SetRenderTarget" : "SetRenderTarget(null)");
    }
    // Answers the scripted depth when one is set, else what the base answers.
    bool ReadRenderTargetDepth(qCRenderTarget* a_pTarget, qCUInt2 const& a_roPixel, float& a_rfDepth) override
    {
        if (!m_bHasDepth)
            return qIRenderModule::ReadRenderTargetDepth(a_pTarget, a_roPixel, a_rfDepth);
        a_rfDepth = m_fDepth;
        return true;
    }

    // Textures are logged with their change bits in hex; an install fails
    // while m_bFailTextures is set.
    bool InstallTexture(qCTexture& a_roTexture) override
    {
        char szBits[16];
        std::snprintf(szBits, sizeof(szBits), "%x", a_roTexture.m_uChangeFlags);
        m_roLog.Add(std::string("InstallTexture(") + szBits + ")");
        return !m_bFailTextures;
    }
    bool UninstallTexture(qCTexture&) override
    {
        m_roLog.Add("UninstallTexture");
        return true;
    }
    bool m_bFailTextures = false;

    // Mesh buffers are logged with their counts and change bits in hex; an
    // install fails while m_bFailMeshBuffers is set.
    bool InstallMeshBuffer(qCMeshBuffer& a_roBuffer) override
    {
        char szBits[16];
        std::snprintf(szBits, sizeof(szBits), "%x", a_roBuffer.m_uChangeFlags);
        m_roLog.Add("InstallMeshBuffer(" + std::to_string(a_roBuffer.GetVertexCount()) + "," +
                    std::to_string(a_roBuffer.GetTriangleCount()) + "," + szBits + ")");
        return !m_bFailMeshBuffers;
    }
    bool UninstallMeshBuffer(qCMeshBuffer&) override
    {
        m_roLog.Add("UninstallMeshBuffer");
        return true;
    }
    bool m_bFailMeshBuffers = false;

    bool InstallMaterial(qCMaterial&) override
    {
        m_roLog.Add("InstallMaterial");
        return true;
    }
    bool UninstallMaterial(qCMaterial&) override
    {
        m_roLog.Add("UninstallMaterial");
        return true;
    }
    bool InstallShader(qCShader&) override
    {
        m_roLog.Add("InstallShader");
        return true;
    }
    bool UninstallShader(qCShader&) override
    {
        m_roLog.Add("UninstallShader");
        return true;
    }
    // Logs the key; the variant becomes bindable unless the install is told to
    // fail (m_bFailVariants), optionally only above a shadow quality.
    bool InstallShaderVariant(qCShaderVariant& a_roVariant) override
    {
        m_roLog.Add("InstallShaderVariant(" + std::to_string(a_roVariant.m_oKey.m_uKey) + ")");
        unsigned int const uQuality = a_roVariant.m_oKey.GetField(qCShaderCompileParam::c_uShadowQualityBit,
                                                                  qCShaderCompileParam::c_uShadowQualityWidth);
        if (m_bFailVariants && uQuality >= m_uFailFromShadowQuality)
            return false;
        a_roVariant.m_pPlatformData = &a_roVariant;
        return true;
    }
    bool UninstallShaderVariant(qCShaderVariant& a_roVariant) override
    {
        m_roLog.Add("UninstallShaderVariant(" + std::to_string(a_roVariant.m_oKey.m_uKey) + ")");
        a_roVariant.m_pPlatformData = nullptr;
        return true;
    }

    void BindShaderVariant(qCShaderVariant& a_roVariant) override
    {
        m_roLog.Add("Bind(" + std::to_string(a_roVariant.m_oKey.m_uKey) + ")");
    }
    void UnBindShaderVariant(qCShaderVariant& a_roVariant) override
    {
        m_roLog.Add("UnBind(" + std::to_string(a_roVariant.m_oKey.m_uKey) + ")");
    }
    // Materials are logged by their first parameter's name, or "-" when they have none.
    void ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect) override
    {
        m_roLog.Add("ApplyMaterial(" + _MaterialName(a_roMaterial) + ")");
        qI3dRenderModule::ApplyMaterial(a_roMaterial, a_roEffect);
    }
    void UnApplyMaterial(qCMaterial const& a_roMaterial) override
    {
        m_roLog.Add("UnApplyMaterial(" + _MaterialName(a_roMaterial) + ")");
    }
    void ApplyPrimitiveParams(qCMaterial const& a_roMaterial, qCDrawPrimitiveEx const& a_roPrimitive,
                              qCRenderContext& a_roContext, qCRenderEffect& a_roEffect) override
    {
        m_roLog.Add("ApplyPrimitiveParams");
        qI3dRenderModule::ApplyPrimitiveParams(a_roMaterial, a_roPrimitive, a_roContext, a_roEffect);
    }
    void DrawPrimitive(qCDrawPrimitiveEx const&, qCRenderContext*, qCRenderEffect*) override
    {
        m_roLog.Add("DrawPrimitive");
    }
    void UnApplyPrimitiveParams(qCMaterial const&, qCDrawPrimitiveEx const&, qCRenderEffect&) override
    {
        m_roLog.Add("UnApplyPrimitiveParams");
    }
    // Sets have no name: the first parameter's name stands for the set.
    void ApplyParamsToShaderVariant(qCShaderVariant const& a_roVariant, qCShaderParamSet const& a_roSet,
                                    qCParamApplyHint const& a_roHint) override
    {
        std::string const sFirst = a_roSet.GetParamCount() ? a_roSet.GetParam(0)->m_oId.m_sName.m_sz : "";
        m_roLog.Add("Apply(" + std::to_string(a_roVariant.m_oKey.m_uKey) + "," + sFirst + ",{" +
                    std::to_string(a_roHint.m_uKind) + "," + (a_roHint.m_bForce ? "true" : "false") + "})");
    }

    static std::string _MaterialName(qCMaterial const& a_roMaterial)
    {
        return a_roMaterial.m_oParams.GetParamCount() ? a_roMaterial.m_oParams.GetParam(0)->m_oId.m_sName.m_sz : "-";
    }

    qSRenderCallLog& m_roLog;
    bool m_bHasDepth = false;
    float m_fDepth = 0.0f;
    bool m_bFailVariants = false;
    unsigned int m_uFailFromShadowQuality = 0;
};

// A dynamic shader and an effect on its default-key variant, which the
// render module installs: made after the module, gone before it.
struct qSRecordingShader
{
    qSRecordingShader()
    {
        qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass());
        m_pShader = qCShader::Request(oDynamic, qCRscRequest::Default);
        if (m_pShader.Get())
            m_oEffect.SetVariant(*m_pShader, qCShaderCompileParam::Default);
    }
    ~qSRecordingShader()
    {
        if (m_pShader.Get())
            m_pShader->ClearAllVariants();
    }
    // Every "K" of an expected log stands for the variant's key.
    std::string WithKey(std::string a_s) const
    {
        for (size_t u = a_s.find('K'); u != std::string::npos; u = a_s.find('K', u + m_sKey.size()))
            a_s.replace(u, 1, m_sKey);
        return a_s;
    }

    qCTResourcePtr<qCShader> m_pShader;
    qCRenderEffect m_oEffect;
    std::string const m_sKey = std::to_string(qCShaderCompileParam::Default.m_uKey);
};

// A windowless window: focused on request, no device, presents nothing.
class qCRecordingRenderWindow : public qIRenderWindow
{
public:
    explicit qCRecordingRenderWindow(qSRenderCallLog& a_roLog) : m_roLog(a_roLog) {}

    void SetFocus() override { _GainFocus(); }
    bool IsFocused() const override { return m_bFocused; }
    qCGfxView& GetGfxView() override { return *m_pView; }
    qCUIDesktop* GetDesktop() override { return nullptr; }
    void _ClearDesktop() override { m_roLog.Add("_ClearDesktop"); }
    qCInt2 GetOuterScreenPos() const override { return m_oPos; }
    void SetOuterScreenPos(qCInt2 const& a_roPos) override { m_oPos = a_roPos; }
    void BringToFront() override { m_roLog.Add("BringToFront"); }
    void SetPixelSize(qCUInt2 const& a_roSize) override { m_oPixelSize = a_roSize; }
    qCUInt2 GetOuterSize() const override { return m_oPixelSize; }
    void GetOuterMargins(qCUInt2& a_roLeftTop, qCUInt2& a_roRightBottom) const override
    {
        a_roLeftTop = qCUInt2();
        a_roRightBottom = qCUInt2();
    }
    void Render() override { m_roLog.Add("Render"); }
    void Flush() override { m_roLog.Add("Flush"); }
    void PrepareBuffer() override { m_roLog.Add("PrepareBuffer"); }
    void SwapBuffer() override { m_roLog.Add("SwapBuffer"); }
    void SetCurrent() override { m_bCurrent = true; }
    bool IsCurrent() const override { return m_bCurrent; }
    void* GetSystemHandle() const override { return nullptr; }

    qSRenderCallLog& m_roLog;
    qCGfxView* m_pView = nullptr;
    qCInt2 m_oPos;
    bool m_bCurrent = true;
};

class qCRecordingRenderWindowMgr : public qIRenderWindowMgr
{
public:
    explicit qCRecordingRenderWindowMgr(qSRenderCallLog& a_roLog) : m_roLog(a_roLog) {}

    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const&, bool, qCTStr<char> const&, bool,
                                    bool) override
    {
        m_roLog.Add("AddRenderWindow");
        return m_pWindow;
    }
    void RemoveRenderWindow(qIRenderWindow&) override { m_roLog.Add("RemoveRenderWindow"); }
    void AsyncRemoveRenderWindow(qIRenderWindow&) override { m_roLog.Add("AsyncRemoveRenderWindow"); }
    unsigned int GetRenderWindowCount() const override { return m_pWindow ? 1u : 0u; }
    qIRenderWindow* GetFirstRenderWindow() const override { return m_pWindow; }

    qSRenderCallLog& m_roLog;
    qIRenderWindow* m_pWindow = nullptr;
};
