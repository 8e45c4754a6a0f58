// The render module: the one engine module every drawing subsystem calls,
// between the device-independent render core and a graphics back end. The base
// keeps the view counter, the query states, the quality labels, the capability
// defaults, the built-in materials, the "time" parameter and the material
// parameter upload; device work belongs to the back end deriving from it.
#pragma once

#include "Common/Basis/qEngineModule.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qInfoFeed.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qParticleVertex.h"
#include "Common/Render/qTexture.h"

class qC2dUvRect;
class qCCubeMapTexture;
class qCFont;
class qCImRenderer;
class qCParticleTank;
class qCTrailTank;
class qCMeshBuffer;
class qCRenderTarget;
class qCShader;
class qCShaderVariant;
class qCMesh;
class qCGeometry;
class qCGfxView;
class qCGpuTimer;
class qCRenderStates;
class qIRenderLayer;
class qCUInt2;
class qCShaderParamSet;
class qCDrawPrimitiveEx;
class qCRenderContext;
class qCRenderEffect;
class qCSkeleton;
struct qSCompileShaderParams;
class qSTriangleMesh;

// A pending occlusion query. The base sets the states 0 idle/cancelled,
// 1 begun, 2 ended; a back end adds 3 result ready and 4 given up.
class qCRenderQueryParams
{
public:
    qCRenderQueryParams* m_pNext = nullptr;
    qCRenderQueryParams* m_pPrev = nullptr;
    void* m_pList = nullptr;                 // the owning list, if any
    unsigned int m_uState = 0;
    unsigned int m_uResult = 0;
    unsigned int m_uGlQuery = 0;             // the back end's query name
    long long m_iWaitStart = 0;              // up time (µs) at which waiting began
};

class qSRenderModuleCaps
{
public:
    unsigned int m_auBackEnd[2] = {0, 0};
    unsigned int m_uMaxTextureSize = 8192;   // the shadow layer caps its map size with it
    unsigned int m_auLimits[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // all ones: no limit
    unsigned long long m_uVideoMemory = 0;   // 0 when the back end cannot tell
};

// Quality levels: an index into a label table filled at start-up with
// "Fastest", "Fast", "Good", "Beautiful", "Ultra".
class qRenderQuality
{
public:
    enum EType : unsigned int
    {
        Fastest = 0,
        Fast,
        Good,
        Beautiful,
        Ultra,
    };

    // Appends in any case, even a label already there, and answers its index.
    static unsigned int RegisterNewQuality(qCTStr<char> const& a_rsLabel);
    static qCTStr<char> const& GetLabel(unsigned int a_uIndex);   // index below GetCount()
    static unsigned int GetCount();
    static EType GetCurrent();
    static void SetCurrent(EType a_eQuality);
    // The label, "(", the number, ")": "Good(2)"; the text formatting of a level.
    static void Format(EType a_eQuality, qCTString<char>& a_rsOut);
};

// "Good(2)"; a level past the label table has no label: "(9)".
template <> struct qSTStringFormat<qRenderQuality::EType> : _qSTStringFormatDecl<qRenderQuality::EType> {};

// Also the schedule step that keeps the global "time" parameter at the game
// time, in the main scheduler from LoadModuleResources to FreeModuleResources.
class qIRenderModule : public qIEngineModule,
                       public qCTSingleton<qIRenderModule>,
                       public qIInfoFeed,
                       public qIScheduleStep
{
    qDECLARE_VIRTUAL_CLASS(qIRenderModule, qCNullClass, 27170017)

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    // How a parameter set is sent: kind 2 material and global parameters, 1
    // object parameters, 0 per-draw parameters; force sends unmodified values too.
    class qCParamApplyHint
    {
    public:
        unsigned int m_uKind = 0;
        bool m_bForce = false;
    };

    qIRenderModule();                        // becomes the render-module singleton
    ~qIRenderModule() override;              // leaves it, when it still is, and the scheduler

    // The default texture, the five 1 x 1 textures, the built-in materials,
    // "time" and the time step at priority 200. A back end calls the base
    // first. The font and the quad buffers come with fonts and mesh buffers.
    void LoadModuleResources() override;
    // Releases them (textures and materials), empties the global material parameters and their blocs,
    // frees every bloc definition and leaves the scheduler.
    void FreeModuleResources() override;

    virtual void HardwareContextLost() {}
    virtual void HardwareContextRestored() {}
    virtual bool CompileShader(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCode,
                               qSCompileShaderParams const& a_roParams);
    // Install operations answer false when the resource is left without device
    // data; the base has no device and succeeds.
    virtual bool InstallTexture(qCTexture&) { return true; }
    virtual bool UninstallTexture(qCTexture&) { return true; }
    virtual bool InstallCubeMapTexture(qCCubeMapTexture&) { return true; }
    virtual bool UninstallCubeMapTexture(qCCubeMapTexture&) { return true; }
    virtual bool InstallParticleTank(qCParticleTank&) { return true; }
    virtual bool UninstallParticleTank(qCParticleTank&) { return true; }
    virtual bool InstallTrailTank(qCTrailTank&) { return true; }
    virtual bool UninstallTrailTank(qCTrailTank&) { return true; }
    virtual bool InstallMeshBuffer(qCMeshBuffer&) { return true; }
    virtual bool UninstallMeshBuffer(qCMeshBuffer&) { return true; }
    virtual bool InstallMaterial(qCMaterial&) { return true; }
    virtual bool UninstallMaterial(qCMaterial&) { return true; }
    virtual bool InstallRenderTarget(qCRenderTarget&) { return true; }
    virtual bool UninstallRenderTarget(qCRenderTarget&) { return true; }
    virtual bool DecompressDepth(qCTexture&) { return true; }
    virtual bool InstallShader(qCShader&) { return true; }
    virtual bool UninstallShader(qCShader&) { return true; }
    virtual bool InstallShaderVariant(qCShaderVariant&) { return true; }
    virtual bool UninstallShaderVariant(qCShaderVariant&) { return true; }
    virtual bool InstallMesh(qCMesh&) { return true; }
    virtual bool UninstallMesh(qCMesh&) { return true; }
    virtual bool InstallGeometry(qCGeometry&) { return true; }
    virtual bool UninstallGeometry(qCGeometry&) { return true; }
    virtual bool InstallGfxView(qCGfxView&) { return true; }
    virtual bool UninstallGfxView(qCGfxView&) { return true; }
    virtual void BeginRenderingOnView(qCGfxView const&) { ++m_uViewCounter; }  // back ends call the base
    virtual void EndRenderingOnView(qCGfxView const&) {}
    virtual void BeginRenderingUiOnView(qCUInt2 const&) {}
    // After the UI is drawn: the 2D module's pending quads are drawn.
    virtual void EndRenderingUiOnView();
    virtual void BeginQuery(qCRenderQueryParams& a_roQuery, bool a_bFlag);
    virtual void EndQuery(qCRenderQueryParams& a_roQuery);
    virtual bool IsQueryReady(qCRenderQueryParams&) { return true; }
    virtual void GetQueryValue(qCRenderQueryParams&) {}
    virtual void CancelQuery(qCRenderQueryParams& a_roQuery) { a_roQuery.m_uState = 0; }
    virtual void StartGpuTimer(qCGpuTimer&) {}
    virtual void StopGpuTimer(qCGpuTimer&) {}
    virtual void GetGpuTimerResults(qCGpuTimer&) {}
    virtual void FlushCommandBuffer() {}
    // Sends the set's parameters to the bound variant.
    virtual void ApplyParamsToShaderVariant(qCShaderVariant const&, qCShaderParamSet const&, qCParamApplyHint const&) {}
    // Immediate drawing; index buffer, skeleton, bone matrices, mesh buffer and colour may be null.
    virtual void InternalDrawTriangleMesh(qSTriangleMesh const&, float, unsigned int const*, qCSkeleton const*,
                                          qCMatrix4 const*, qCMeshBuffer const*, qCColor const*)
    {
    }
    // Context and effect may be null.
    virtual void DrawPrimitive(qCDrawPrimitiveEx const&, qCRenderContext*, qCRenderEffect*) {}
    virtual void SetRenderTarget(qCRenderTarget*) {}   // null: the window's back buffer
    // The material's parameters {2, force}, then the global ones {2, not forced}.
    virtual void ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect);
    virtual void UnApplyMaterial(qCMaterial const&) {}
    // Per primitive: nothing here; the 3D module sends transforms, view, fog and lights.
    virtual void ApplyPrimitiveParams(qCMaterial const&, qCDrawPrimitiveEx const&, qCRenderContext&, qCRenderEffect&) {}
    virtual void UnApplyPrimitiveParams(qCMaterial const&, qCDrawPrimitiveEx const&, qCRenderEffect&) {}
    virtual void ApplyRenderStates(qCRenderStates const&) {}
    virtual void SetModelView(qCMatrix4 const& a_roMatrix) { m_oModelView = a_roMatrix; }
    virtual void SetProjection(qCMatrix4 const& a_roMatrix) { m_oProjection = a_roMatrix; }
    virtual void PolygonOffsetFill(float, float) {}
    // One stored depth (0 to 1). The base has no device to read: false.
    virtual bool ReadRenderTargetDepth(qCRenderTarget* a_pTarget, qCUInt2 const& a_roPixel, float& a_rfDepth);
    // The eye distance of a stored depth; an unreadable depth decodes as far.
    virtual float ReadAndDecodeRenderTargetDepth(qCRenderTarget* a_pTarget, qCUInt2 const& a_roPixel,
                                                 float a_fNear, float a_fFar);
    virtual void Clear(qCColor const&, bool a_bClearColor, bool a_bClearDepth, bool a_bClearStencil)
    {
        (void)a_bClearColor, (void)a_bClearDepth, (void)a_bClearStencil;
    }
    virtual void PrepareRender(qIRenderLayer&, qCGfxView const&) {}
    virtual void EndRender(qIRenderLayer&, qCGfxView const&) {}
    virtual void BindShaderVariant(qCShaderVariant&) {}
    virtual void UnBindShaderVariant(qCShaderVariant&) {}
    virtual void FillCaps(qSRenderModuleCaps&) const {}
    virtual void RequestShaderFile(qCTStr<char> const& a_rsShader, qCTString<char>& a_rsFile);  // name + ".px.ot"
    virtual qCTStr<char> GetShaderExtension() const { return qCTStr<char>(); }
    qCTStr<char> const& GetFeedName() const override;   // the module's name
    void AppendFeed(qIInfoFeedParam&) const override {}
    // The first rectangle as a quad in 3D (its corners already in clip space)
    // with the material, after the 2D module's pending quads.
    virtual void Draw2DTexuresIn3d(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                   qCMaterial& a_roMaterial);
    // Fatal in the base: a back end that can be asked for them overrides them.
    // A new immediate-mode renderer of the back end; the caller owns it.
    virtual qCImRenderer* CreateNewRenderer();
    virtual void GetTextureBufferFromVideoMemory(qCTexture& a_roTexture, void* a_pBuffer, unsigned int a_uSize);
    virtual void TakeScreenShotToMemory(unsigned char*& a_rpPixels, unsigned int& a_ruSize);
    // The width and height TakeScreenShotToMemory would read now, so a caller
    // knows the image's shape; 0 x 0 from a module that cannot read one.
    virtual qCUInt2 GetScreenShotSize() const { return qCUInt2(0, 0); }
    // The full-screen quad with whatever is bound; the base ignores the float.
    virtual void RenderFullScreenQuad(float) { DrawPrimitive(m_oFullScreenQuad, nullptr, nullptr); }
    virtual bool EdTryCompileShader(qCTStr<char> const&, qCTStr<char> const&, qCTStr<char> const&, bool) const
    {
        return false;
    }
    // The quad from (-1, -1) to (1, 1) with UVs (0, 0) to (1, 1), two triangles.
    virtual void _CreateQuadMeshBuffer();
    // The time step: "time" takes the game time and is marked modified.
    void StepRun(qSTime const& a_roTime) override;

    // The texture when it is loaded and installed; otherwise the white 1 x 1
    // texture (null before LoadModuleResources).
    qCTexture* BuildSafeTexture(qCTexture* a_pTexture) const;

    void SetDefaultShadowMapSize(unsigned int a_uSize) { m_uDefaultShadowMapSize = a_uSize; }
    unsigned int GetDefaultShadowMapSize() const { return m_uDefaultShadowMapSize; }   // 0: the layer computes it
    unsigned int GetViewCounter() const { return m_uViewCounter; }
    qCRenderQueryParams* GetCurrentQuery() const { return m_pCurrentQuery; }

    static qIRenderModule* Get() { return *_GrabPointer(); }   // null while there is no module

    // Particle vertices (qRenderModuleParticles.cpp), for a primitive whose
    // m_pParticleData is a qCParticleRenderData; the camera matrix's rows are
    // its X, Y and Z axes and its position, in the particles' space.
    // By the tank's rebuild mode: whether the vertices must be built again;
    // a changed counter is recorded in the tank.
    bool ParticleBufferNeedRebuild(qCDrawPrimitive const& a_roPrimitive, qCMatrix4 const& a_roCamera);
    // Four vertices per listed particle and, with an index array, 6 (triangle
    // list) or 4 indices each; the arrays hold the tank's living count. The
    // answer is the number of particles written: 0 without a tank, and the
    // 16-bit form writes nothing above 16384 particles (the indices would wrap).
    unsigned int RebuildParticleBuffer16(qCDrawPrimitive const& a_roPrimitive, qCParticlesInterlacedVertex* a_pVertices,
                                         unsigned short* a_pIndices, qCMatrix4 const& a_roCamera, bool a_bTriangleList);
    unsigned int RebuildParticleBuffer32(qCDrawPrimitive const& a_roPrimitive, qCParticlesInterlacedVertex* a_pVertices,
                                         unsigned int* a_pIndices, qCMatrix4 const& a_roCamera, bool a_bTriangleList);
    // Either form by the index size (2 or 4).
    unsigned int _RebuildParticleBuffer(qCDrawPrimitive const& a_roPrimitive, qCParticlesInterlacedVertex* a_pVertices,
                                        void* a_pIndices, unsigned int a_uIndexSize, qCMatrix4 const& a_roCamera,
                                        bool a_bTriangleList);
    // The living particles with their squared distances, farthest first.
    static unsigned int _SortParticles(qCParticleTank const& a_roTank, qCVec3 const& a_roCamera,
                                       qCTVector<qSPartSort>& a_rvList);
    void GetParticleUvHeight(qCDrawPrimitive const&, float& a_rfU, float& a_rfV) const { a_rfU = a_rfV = 1.0f; }
    static constexpr unsigned int c_uMaxParticles16 = 16384;   // 4n - 1 still fits 16 bits

    qCTString<char> m_sRendererName;         // filled by the back end at initialisation
    qCTString<char> m_sVendorName;
    qCTString<char> m_sVersion;
    qCMatrix4 m_oModelView;
    qCMatrix4 m_oProjection;
    unsigned int m_uDefaultShadowMapSize = 0;
    qCRenderQueryParams* m_pCurrentQuery = nullptr;
    unsigned int m_uViewCounter = 1;         // only grows; its parity picks the 3D quad buffer
    qCShaderParamBlocManager m_oBlocManager;
    // Emissive: no colour, white, black, white, red, white wireframe; the
    // seventh has no shader.
    qCTResourcePtr<qCMaterial> m_apBuiltInMaterials[7];
    static constexpr unsigned int c_uErrorMaterial = 4;   // the red one: draws that failed show
    enum EBuiltInTexture : unsigned int { White = 0, Black, Transparent, Grey, FlatNormal, BuiltInTextureCount };
    qCTResourcePtr<qCTexture> m_pDefaultTexture;
    qCTResourcePtr<qCFont> m_pDefaultFont;   // g_oDefaultFont, while the resources are loaded
    qCTResourcePtr<qCTexture> m_apBuiltInTextures[BuiltInTextureCount];   // 1 x 1 each; white is the safe one
    qCFloatShaderParam* m_pTimeParam = nullptr;   // in the global material parameters while loaded
    qCTResourcePtr<qCMeshBuffer> m_pFullScreenQuadBuffer;
    qCDrawPrimitiveEx m_oFullScreenQuad;   // draws the buffer above
    qCTResourcePtr<qCMeshBuffer> m_apQuadBuffers3d[2];   // rewritten at each 3D quad, by view parity
    qCTVector<qSPartSort> m_vPartSort;       // the particle list of the last build; only grows

private:
    mutable qCTString<char> m_sFeedName;
};
