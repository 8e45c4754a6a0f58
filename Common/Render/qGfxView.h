// A render destination with a size: a render window's main view, drawn into
// the window, or an off-screen view. A resource of its own library; the render
// module installs it on the graphics hardware and keeps its handle in the
// view. A view owns the render pipeline that draws it and, when asked, an
// off-screen target of its own size. Main thread only.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Resource/qLibrary.h"

class qCRenderPipeline;

class qCGfxView : public qIResource
{
    qDECLARE_CLASS(qCGfxView, qIResource, 5817)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGfxView() = default;
    qCGfxView(qCGfxView const&) = delete;
    ~qCGfxView() override;                 // the pipeline (and its layers) go with the view

    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;                // the render module's InstallGfxView
    bool Uninstall() override;              // the render module's UninstallGfxView
    void Unload() override { qIResource::Unload(); }
    void LoadDefault() override { m_bDefaultLoaded = true; }

    // A new view for the dynamic reference and the library's default request.
    static qCTResourcePtr<qCGfxView> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCResourceRef DynamicRef();      // the reference that asks for a new view

    // An unchanged size changes nothing; a new one also resizes the off-screen target.
    void SetSize(qCUInt2 const& a_roSize);
    qCUInt2 const& GetSize() const { return m_u2Size; }
    float GetRatio() const;                 // height / width; 1 for a view without width
    // A new dynamic target of the view's size, one RGBA8 colour and, when
    // asked, a "Depth" attachment; it follows the view's size.
    void CreateOffScreenRt(bool a_bDepth);
    qCTResourcePtr<qCRenderTarget> const& GetOffScreenRt() const { return m_pOffScreenRt; }
    // The view owns it from then on; a previous one is destroyed.
    void SetPipeline(qCRenderPipeline* a_pPipeline);
    qCRenderPipeline* GetPipeline() const { return m_pPipeline; }

    bool m_bReserved = false;
    bool m_bWindowView = false;             // a render window's own view: drawn into the window's framebuffer
    qCRenderPipeline* m_pPipeline = nullptr;
    qCTResourcePtr<qCRenderTarget> m_pOffScreenRt;
    qCUInt2 m_u2Size;
    void* m_pPlatformData = nullptr;        // the render module's handle of the view
};

extern qCTLibrary<qCGfxView> g_oGfxViewLibrary;
