// Render targets and their library: surfaces, sizes and the module calls.
#include "Common/Render/qRenderTarget.h"

#include <cmath>

#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule.h"

// Describes a framebuffer as one size plus color and depth textures, and passes it to the render
// module when the resource is installed or uninstalled. Create comes before CreateColor and
// CreateDepth, because each new surface takes the size stored at that moment; the Link methods
// attach textures made elsewhere instead. Changes to an installed target belong under a lock,
// whose release installs it again. UpdateSizeIfNeeded relies on this to resize the target and its
// textures together.
qIMPLEMENT_CLASS(qCRenderTarget);

qCTLibrary<qCRenderTarget> g_oRenderTargetLibrary;

namespace
{
// GetColor returns a reference, so its answer for a slot out of range must outlive the call.
qCTResourcePtr<qCTexture> const s_pNoRenderTargetTexture;
}

void qCRenderTarget::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RenderTarget"_qs);
    // A framebuffer lives on the graphics context: dropped when it is lost, made again when restored.
    g_oRenderTargetLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCResourceRef qCRenderTarget::DynamicRef()
{
    return qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCRenderTarget>::MetaClass(), false);
}

qCTResourcePtr<qCRenderTarget> qCRenderTarget::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCRenderTarget> pTarget;
    g_oRenderTargetLibrary.RequestResource(a_roRef, a_roRequest, pTarget, nullptr);
    return pTarget;
}

// The reinstall comes before the base class unlocks; a target not yet installed skips it.
void qCRenderTarget::Unlock()
{
    // A change made under lock reaches the framebuffer.
    if (m_uInstallState != 0)
        InstallResource();
    qIResource::Unlock();
}

// The framebuffer is made first, and a failure there returns before the base class does its part.
bool qCRenderTarget::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

// With no render module there is nothing to build, and that counts as success; Uninstall answers
// the same way.
bool qCRenderTarget::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->InstallRenderTarget(*this);
}

bool qCRenderTarget::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallRenderTarget(*this);
}

// Stores the size only. Surfaces already attached keep their dimensions, unlike in
// UpdateSizeIfNeeded.
void qCRenderTarget::Create(qCUInt2 const& a_roSize)
{
    m_u2Size = a_roSize;
    m_bSizeSet = true;
}

qCTResourcePtr<qCTexture> qCRenderTarget::_CreateSurface(qSTexturePixelFormat::Type a_eFormat,
                                                         qCRscRequest const& a_roRequest, unsigned int a_uKind) const
{
    qCTResourcePtr<qCTexture> pTexture =
        qCTexture::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
                           a_roRequest);
    if (qCTexture* const p = pTexture.Get())
    {
        // Kind, format, clamp mode and dimensions are all set under one lock, before the caller
        // sees the texture.
        qCRscLocker oLock(p);
        p->m_uRenderTargetKind = a_uKind;
        p->SetRtFlagGenerateMips(false);
        p->SetPixelFormat(a_eFormat);
        p->SetUvClampMode(qSTextureUvClampMode::Clamp);
        p->SetDimensions(m_u2Size);
    }
    return pTexture;
}

void qCRenderTarget::CreateColor(qSTexturePixelFormat::Type a_eFormat, unsigned int a_uSlot, qCRscRequest const* a_pRequest)
{
    if (a_uSlot >= c_uMaxColors)
        return;
    m_apColors[a_uSlot] = qCTResourcePtr<qCTexture>();     // the old surface goes first
    m_apColors[a_uSlot] = _CreateSurface(a_eFormat, a_pRequest ? *a_pRequest : qCRscRequest(1), qCTexture::RenderTargetColor);
    m_bHasColor = true;
}

void qCRenderTarget::CreateDepth(qSTexturePixelFormat::Type a_eFormat, bool a_bFlag)
{
    // Dropped before the request, as in CreateColor, so this target never holds the old and new
    // surface at once.
    m_pDepth = qCTResourcePtr<qCTexture>();
    m_pDepth = _CreateSurface(a_eFormat, qCRscRequest(a_bFlag ? 0x401u : 1u), qCTexture::RenderTargetDepth);
    m_bHasDepth = true;
}

// The texture's size is not compared with the target's here, yet a later UpdateSizeIfNeeded that
// changes the size also resizes linked textures.
void qCRenderTarget::LinkColor(qCTResourcePtr<qCTexture> const& a_rpTexture, unsigned int a_uSlot)
{
    if (a_uSlot >= c_uMaxColors)
        return;
    m_apColors[a_uSlot] = a_rpTexture;
    m_bHasColor = true;
}

void qCRenderTarget::LinkColor(qCTexture& a_roTexture, unsigned int a_uSlot)
{
    if (a_uSlot >= c_uMaxColors)
        return;
    m_apColors[a_uSlot]._Set(&a_roTexture);
    m_bHasColor = true;
}

void qCRenderTarget::LinkDepth(qCTResourcePtr<qCTexture> const& a_rpTexture)
{
    m_pDepth = a_rpTexture;
    m_bHasDepth = true;
}

void qCRenderTarget::LinkDepth(qCTexture& a_roTexture)
{
    m_pDepth._Set(&a_roTexture);
    m_bHasDepth = true;
}

void qCRenderTarget::ModifyColorClampMode(qSTextureUvClampMode::Type a_eMode, unsigned int a_uSlot)
{
    if (a_uSlot >= c_uMaxColors)
        return;
    // An empty slot is skipped. Only the texture is locked, so this does not reinstall the target
    // itself.
    if (qCTexture* const p = m_apColors[a_uSlot].Get())
    {
        qCRscLocker oLock(p);
        p->SetUvClampMode(a_eMode);
    }
}

qCTResourcePtr<qCTexture> const& qCRenderTarget::GetColor(unsigned int a_uSlot) const
{
    return a_uSlot < c_uMaxColors ? m_apColors[a_uSlot] : s_pNoRenderTargetTexture;
}

// Counts up to the first gap: with slots 0 and 2 filled the answer is 1.
unsigned int qCRenderTarget::GetColorCount() const
{
    unsigned int u = 0;
    while (u < c_uMaxColors && m_apColors[u].Get())
        ++u;
    return u;
}

// Looks at every slot, also those after a gap; a texture linked to two slots counts twice.
uint64_t qCRenderTarget::GetVideoMemorySize() const
{
    uint64_t uBytes = m_pDepth.Get() ? m_pDepth->GetVideoMemorySize() : 0;
    for (qCTResourcePtr<qCTexture> const& rp : m_apColors)
        if (rp.Get())
            uBytes += rp->GetVideoMemorySize();
    return uBytes;
}

bool qCRenderTarget::UpdateSizeIfNeeded(qCUInt2 const& a_roSize)
{
    // Only the target's own size is compared, so a repeated call with the same size takes no lock
    // and causes no reinstall.
    if (a_roSize.m_uX == m_u2Size.m_uX && a_roSize.m_uY == m_u2Size.m_uY)
        return false;
    // Held until return, while each texture's lock ends inside Resize, so the textures have their
    // new dimensions before the framebuffer is installed again.
    qCRscLocker oLock(this);
    m_u2Size = a_roSize;
    m_bSizeSet = true;
    auto const Resize = [&](qCTResourcePtr<qCTexture> const& a_rp) {
        if (qCTexture* const p = a_rp.Get())
        {
            qCRscLocker oTextureLock(p);
            p->SetDimensions(m_u2Size);
        }
    };
    for (qCTResourcePtr<qCTexture> const& rp : m_apColors)
        Resize(rp);
    Resize(m_pDepth);
    return true;                            // the lock's release reinstalls the framebuffer
}

// Scales each side by the factor. For side 101 and factor 0.25, rounding up adds trunc(4 - 1) = 3,
// and 104 * 0.25 gives 26; without it, 25.25 is cut to 25. A factor that is zero, negative or not
// finite returns false and leaves a_roSize untouched.
bool qCRenderTarget::ComputeSizeFromView(qCUInt2 const& a_roViewSize, float a_fFactor, bool a_bRoundUp, qCUInt2& a_roSize)
{
    if (!std::isfinite(a_fFactor) || !(a_fFactor > 0.0f))
        return false;
    // The round-up term makes the truncation below round up; a tiny factor
    // would make it overflow, and more than the side itself changes nothing
    // a side can show, so it is clamped there (and at 0 for factors of 1 and
    // more, where rounding the quotient's float lands on -1).
    float const fK = a_bRoundUp ? std::trunc(1.0f / a_fFactor - 1.0f) : 0.0f;
    auto const Side = [&](unsigned int a_uSide) {
        double const dK = std::isfinite(fK) ? std::fmin(std::fmax(double(fK), 0.0), double(a_uSide)) : double(a_uSide);
        float const f = std::trunc(static_cast<float>(double(a_uSide) + dK) * a_fFactor);
        // No side falls below 1: side 1 at factor 0.5 without rounding up is cut to 0 and becomes
        // 1.
        if (!(f >= 1.0f))
            return 1u;
        // Capped before the cast, since converting a float beyond the range of unsigned int is
        // undefined.
        return f >= 4294967040.0f ? 4294967040u : static_cast<unsigned int>(f);   // the largest float below 2^32
    };
    a_roSize = qCUInt2(Side(a_roViewSize.m_uX), Side(a_roViewSize.m_uY));
    return true;
}

// False means either an unusable factor or a size that already matches; in both cases nothing
// changes.
bool qCRenderTarget::UpdateSizeIfNeeded(qCGfxView const& a_roView, float a_fFactor, bool a_bRoundUp)
{
    qCUInt2 oSize;
    if (!ComputeSizeFromView(a_roView.GetSize(), a_fFactor, a_bRoundUp, oSize))
        return false;
    return UpdateSizeIfNeeded(oSize);
}
