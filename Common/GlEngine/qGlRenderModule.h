// The render module on OpenGL: start-up, the UI pass, the window's back
// buffer as render target, clearing, occlusion queries, GPU timers, the
// capabilities and the information feed, screenshots. Shaders and drawing are
// the GLSL module's (qCGlslRenderModule), the only concrete module. Main
// thread only; every call assumes the current window's context and state
// cache.
#pragma once

#include "Common/Render/q3dRenderModule.h"

class qIGlRenderModule : public qI3dRenderModule
{
    qDECLARE_CLASS(qIGlRenderModule, qI3dRenderModule, 27180112)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass&) {}
    static constexpr bool c_bRegisterAbstract = true;   // only the GLSL module is made

    ~qIGlRenderModule() override;           // no query may still be pending

    char const* GetName() const override { return "GL render module"; }
    void InitializeModule() override;       // the main window's context is current
    void ConfigFileModified() override;
    bool _HackLoadAfter() const override { return true; }
    void HardwareContextLost() override;    // pending queries forget their GL names, deleting none
    void HardwareContextRestored() override; // pending queries get a fresh, empty GL query

    // A view's handle is one signed 32-bit framebuffer name (-1 until made),
    // from the engine allocator. A window's own view deletes its framebuffer
    // and sets the name to 0: it draws into the window.
    bool InstallGfxView(qCGfxView& a_roView) override;
    bool UninstallGfxView(qCGfxView& a_roView) override;   // a view that lost its context deletes no GL name
    void BeginRenderingUiOnView(qCUInt2 const& a_roSize) override;
    void EndRenderingUiOnView() override;
    // Null: the window's framebuffer and the main view's viewport. A target:
    // its framebuffer, the slots that changed re-attached, colour writing
    // up to the highest slot attached, its size as viewport.
    void SetRenderTarget(qCRenderTarget* a_pTarget) override;
    // The view's size as viewport, then the layer's target (the window without one).
    void PrepareRender(qIRenderLayer& a_roLayer, qCGfxView const& a_roView) override;
    // Render targets on the device (qGlRenderTarget.cpp): a sized target
    // holds one framebuffer from its first install to its uninstall.
    bool InstallRenderTarget(qCRenderTarget& a_roTarget) override;
    bool UninstallRenderTarget(qCRenderTarget& a_roTarget) override;   // a lost context deletes no GL name
    bool UninstallMaterial(qCMaterial&) override { return true; }
    // Mesh buffers on the device (qGlMeshBuffer.cpp): refused when an index
    // or a layer would read past the vertices, or skinning lacks its layer.
    bool InstallMeshBuffer(qCMeshBuffer& a_roBuffer) override;
    bool UninstallMeshBuffer(qCMeshBuffer& a_roBuffer) override;   // a lost context deletes no GL name
    // Particle and trail tanks (qGlTank.cpp): a fresh qCGlTank, two sets of
    // streamed buffers, as the tank's platform data.
    bool InstallParticleTank(qCParticleTank& a_roTank) override;
    bool UninstallParticleTank(qCParticleTank& a_roTank) override;   // a lost context deletes no GL name
    bool InstallTrailTank(qCTrailTank& a_roTank) override;
    bool UninstallTrailTank(qCTrailTank& a_roTank) override;
    // Textures and cube maps on the device (qGlTexture.cpp): the change bits
    // say what to redo; a refused or failed upload leaves no GL texture.
    bool InstallTexture(qCTexture& a_roTexture) override;
    bool UninstallTexture(qCTexture& a_roTexture) override;   // a lost context deletes no GL name
    bool InstallCubeMapTexture(qCCubeMapTexture& a_roCube) override;
    bool UninstallCubeMapTexture(qCCubeMapTexture& a_roCube) override;
    // One value (0 to 1) of the target: the red of colour 0 when it has one
    // (a depth layer's colour holds scene depth), else its depth; null: the
    // window's depth. False for a pixel outside the target or a target
    // without a framebuffer. The read framebuffer is restored.
    bool ReadRenderTargetDepth(qCRenderTarget* a_pTarget, qCUInt2 const& a_roPixel, float& a_rfDepth) override;
    // Width x height RGBA pixels, first row at the top.
    void GetTextureBufferFromVideoMemory(qCTexture& a_roTexture, void* a_pBuffer, unsigned int a_uSize) override;
    // The base's parameters, then wireframe, alpha test (binary alpha) and
    // face culling from the material.
    void ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect) override;
    void UnApplyMaterial(qCMaterial const&) override;
    void ApplyRenderStates(qCRenderStates const& a_roStates) override;
    void PolygonOffsetFill(float a_fFactor, float a_fUnits) override;
    // The default render states with depth writing, then the asked buffers.
    void Clear(qCColor const& a_roColor, bool a_bClearColor, bool a_bClearDepth, bool a_bClearStencil) override;

    // Occlusion queries counting the samples that pass.
    void BeginQuery(qCRenderQueryParams& a_roQuery, bool a_bTrack) override;
    void EndQuery(qCRenderQueryParams& a_roQuery) override;
    bool IsQueryReady(qCRenderQueryParams& a_roQuery) override;
    // Waits, polling every millisecond, at most the query wait limit: then
    // the query is given up (state 4) and its value is 0.
    void GetQueryValue(qCRenderQueryParams& a_roQuery) override;
    void CancelQuery(qCRenderQueryParams& a_roQuery) override;
    // glFlush: the queries just issued start rendering now, not when a reader
    // first polls them, so results read a frame later are there.
    void FlushCommandBuffer() override;

    // Nothing while GPU timing is off. A result that does not arrive within
    // the query wait limit reads 0 ms, ready.
    void StartGpuTimer(qCGpuTimer& a_roTimer) override;
    void StopGpuTimer(qCGpuTimer& a_roTimer) override;
    void GetGpuTimerResults(qCGpuTimer& a_roTimer) override;

    void FillCaps(qSRenderModuleCaps& a_roCaps) const override;
    qCImRenderer* CreateNewRenderer() override;     // a new qCGlImRenderer
    void AppendFeed(qIInfoFeedParam& a_roParam) const override;
    // The back buffer over the current viewport (from its origin) as RGB
    // bytes, top row first, from the engine allocator; the caller frees it.
    void TakeScreenShotToMemory(unsigned char*& a_rpPixels, unsigned int& a_ruSize) override;
    qCUInt2 GetScreenShotSize() const override;   // the current viewport's

    // Kilobytes of free video memory, from a memory-information extension;
    // false (and 0) without one.
    virtual bool GetAvailableVideoMemory(unsigned int& a_ruKiloBytes) const;

    bool IsGpuTimingEnabled() const { return m_bGpuTiming; }
    unsigned int GetQueryMaxWaitMicroSec() const { return m_uQueryMaxWaitMicroSec; }
    unsigned int GetPendingQueryCount() const { return m_uPendingCount; }
    qCRenderQueryParams* GetFirstPendingQuery() const { return m_pPendingHead; }

    qCTString<char> m_sGlRenderer;          // the context's texts; empty when GL gave none
    qCTString<char> m_sGlVendor;
    qCTString<char> m_sGlVersion;
    bool m_bHasGlRenderer = false;
    bool m_bHasGlVendor = false;
    bool m_bHasGlVersion = false;
    bool m_bGpuTiming = false;
    unsigned int m_uQueryMaxWaitMicroSec = 10000;
    unsigned int m_uRecordedQuery = 0;      // the query being recorded; 0 none
    qSRenderModuleCaps m_oCaps;             // the stored capability values

protected:
    qIGlRenderModule() = default;

private:
    void _BindRenderTarget(qCRenderTarget& a_roTarget);
    void _ReadRenderSettings(bool a_bKeepWhenAbsent);
    void _LinkPending(qCRenderQueryParams& a_roQuery);
    void _UnlinkPending(qCRenderQueryParams& a_roQuery);
    void _DeleteGlQuery(qCRenderQueryParams& a_roQuery);
    // Waits for a query object's result, at most the query wait limit.
    bool _WaitForResult(unsigned int a_uGlQuery, bool a_bSleep) const;

    qCRenderQueryParams* m_pPendingHead = nullptr;
    qCRenderQueryParams* m_pPendingTail = nullptr;
    unsigned int m_uPendingCount = 0;
};

// True when every active display has less than 384 MiB of video memory. No
// display reports its memory here, so it stays false: reading an unknown sum
// as 0 would turn mipmaps and anisotropic filtering off everywhere.
extern bool g_bLowMemoryGPU;
extern qCRenderTarget* g_pGlCurRt;          // the bound render target; null: the window's framebuffer

// Whether the context offers anisotropic filtering; asked once, then kept.
bool glHasAnisotropic();
// Whether the current context lists the extension (through the indexed list:
// the core profile has no single extension text).
bool qGlHasExtension(char const* a_szName);
// Reads and forgets every pending GL error; at most a bounded number, since a
// lost context may report errors forever. Answers whether there was any.
bool qGlDrainErrors();
