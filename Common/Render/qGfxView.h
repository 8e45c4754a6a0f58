// A render destination with a size: a render window's main view, drawn into
// the window, or an off-screen view. A resource of its own library; the render
// module installs it on the graphics hardware and keeps its handle in the
// view. The render pipeline that draws a view, and its off-screen target,
// come with the frame pipeline. Main thread only.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Resource/qLibrary.h"

class qCGfxView : public qIResource
{
    qDECLARE_CLASS(qCGfxView, qIResource, 5817)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGfxView() = default;
    qCGfxView(qCGfxView const&) = delete;
    ~qCGfxView() override = default;

    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;                // the render module's InstallGfxView
    bool Uninstall() override;              // the render module's UninstallGfxView
    void Unload() override { qIResource::Unload(); }
    void LoadDefault() override { m_bDefaultLoaded = true; }

    // A new view for the dynamic reference and the library's default request.
    static qCTResourcePtr<qCGfxView> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCResourceRef DynamicRef();      // the reference that asks for a new view

    void SetSize(qCUInt2 const& a_roSize);  // an unchanged size changes nothing
    qCUInt2 const& GetSize() const { return m_u2Size; }
    float GetRatio() const;                 // height / width

    bool m_bReserved = false;
    bool m_bWindowView = false;             // a render window's own view: drawn into the window's framebuffer
    qCUInt2 m_u2Size;
    void* m_pPlatformData = nullptr;        // the render module's handle of the view
};

extern qCTLibrary<qCGfxView> g_oGfxViewLibrary;
