// The render target: up to four colour textures and one depth texture of one
// common size that a render pass draws into. It creates or links the
// textures, keeps them the target's size when the view is resized, and asks
// the render module for a framebuffer. The back end's name and its record of
// what is attached live here too. Main thread only.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Render/qTexture.h"

class qCGfxView;

class qCRenderTarget : public qIResource
{
    qDECLARE_CLASS(qCRenderTarget, qIResource, 42140684)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMaxColors = 4;

    qCRenderTarget() = default;
    qCRenderTarget(qCRenderTarget const&) = delete;
    ~qCRenderTarget() override = default;

    void Unlock() override;                 // an installed target installs again first
    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;                // the render module's InstallRenderTarget
    bool Uninstall() override;              // the render module's UninstallRenderTarget
    void LoadDefault() override {}          // nothing to load
    void Unload() override {}

    static qCTResourcePtr<qCRenderTarget> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCResourceRef DynamicRef();      // a new, fileless target

    void Create(qCUInt2 const& a_roSize);   // the size; no texture yet
    // A new dynamic texture in the slot (the previous one dropped), made a
    // colour surface of the target's size, clamped, without mips, under one
    // lock. A slot of 4 or more is refused: nothing happens.
    void CreateColor(qSTexturePixelFormat::Type a_eFormat, unsigned int a_uSlot, qCRscRequest const* a_pRequest = nullptr);
    // The same for depth; a_bFlag asks the request flags 0x401 instead of 1.
    void CreateDepth(qSTexturePixelFormat::Type a_eFormat, bool a_bFlag);
    void LinkColor(qCTResourcePtr<qCTexture> const& a_rpTexture, unsigned int a_uSlot);  // size and format kept
    void LinkColor(qCTexture& a_roTexture, unsigned int a_uSlot);
    void LinkDepth(qCTResourcePtr<qCTexture> const& a_rpTexture);
    void LinkDepth(qCTexture& a_roTexture);
    // Under the texture's lock; an empty slot or one of 4 or more: nothing.
    void ModifyColorClampMode(qSTextureUvClampMode::Type a_eMode, unsigned int a_uSlot);

    qCTResourcePtr<qCTexture> const& GetColor(unsigned int a_uSlot) const;   // null past slot 3
    qCTResourcePtr<qCTexture> const& GetDepth() const { return m_pDepth; }
    unsigned int GetColorCount() const;     // the leading filled slots
    uint64_t GetVideoMemorySize() const;    // the filled slots and the depth texture

    // Resizes the target and its textures in place, each reinstalled once;
    // false (nothing touched) when the size is unchanged.
    bool UpdateSizeIfNeeded(qCUInt2 const& a_roSize);
    // The view's pixel size times the factor, rounded up when asked. A factor
    // that is not finite or not above 0 is refused (false); sizes stay at
    // least 1 x 1.
    bool UpdateSizeIfNeeded(qCGfxView const& a_roView, float a_fFactor, bool a_bRoundUp);
    // The size the view and factor give; false for a refused factor.
    static bool ComputeSizeFromView(qCUInt2 const& a_roViewSize, float a_fFactor, bool a_bRoundUp, qCUInt2& a_roSize);

    qCUInt2 const& GetSize() const { return m_u2Size; }
    bool HasSize() const { return m_bSizeSet; }

    bool m_bSizeSet = false;                // a size was given: the back end makes a framebuffer
    bool m_bHasColor = false;
    bool m_bHasDepth = false;
    unsigned int m_uFramebuffer = 0;        // the back end's name; 0 when it holds none
    qCUInt2 m_u2Size;
    qCTResourcePtr<qCTexture> m_apColors[c_uMaxColors];
    qCTResourcePtr<qCTexture> m_pDepth;
    // What the framebuffer has attached, so that binding re-attaches only changes.
    qCTResourcePtr<qCTexture> m_apAttachedColors[c_uMaxColors];
    qCTResourcePtr<qCTexture> m_pAttachedDepth;

private:
    qCTResourcePtr<qCTexture> _CreateSurface(qSTexturePixelFormat::Type a_eFormat, qCRscRequest const& a_roRequest,
                                             unsigned int a_uKind) const;
};

extern qCTLibrary<qCRenderTarget> g_oRenderTargetLibrary;
