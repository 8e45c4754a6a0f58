// Colour-grading settings: the default look-up texture, the work texture and
// its per-pixel blend.
#include "Common/Render/qColorGradingSettings.h"

#include <cstring>

#include "Common/Kernel/qColor.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"

// Gives each settings object a work texture of look-up colours and blends it towards that of
// another object. One default table is shared by all objects; it has to be loaded before an object
// is constructed if the constructor's reset is to find something to copy. Registering with the
// game puts the referenced texture in place of that copy, and unregistering lets go of both.
// LerpTo changes only the object's own side.
qIMPLEMENT_CLASS(qCColorGradingSettings);

qCRscRequest const qCColorGradingSettings::c_ColorGradingRscRequest(5u);

namespace qColorGradingLocal
{
qCTResourcePtr<qCTexture>& DefaultTexture()
{
    // Built on the first call, so it does not depend on the order in which other files' globals
    // are constructed. It keeps its hold on the texture until the unload function clears it.
    static qCTResourcePtr<qCTexture> s_pTexture;
    return s_pTexture;
}

// RGBA8 pixels the processor can read, for the whole texture.
qCColor4u* Pixels(qCTexture const& a_ro)
{
    // The size is worked out in 64 bits so that large dimensions cannot wrap. A 256 by 16 texture
    // needs 16384 bytes; a smaller buffer gives null, so callers may index every pixel.
    if (a_ro.m_uPixelFormat != qSTexturePixelFormat::RGBA8 || !a_ro.HasSize() || !a_ro.GetRawPixels() ||
        a_ro.GetRawPixelsSize() < uint64_t(a_ro.GetWidth()) * a_ro.GetHeight() * 4u)
        return nullptr;
    return static_cast<qCColor4u*>(a_ro.GetRawPixels());
}
} // namespace qColorGradingLocal

void qCColorGradingSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Color Grading Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCColorGradingSettings::Serialize(qISerializer& a_roSerializer)
{
    return qIRenderPipelineSettings::Serialize(a_roSerializer) && m_rrTexture.Serialize(a_roSerializer, nullptr);
}

void qCColorGradingSettings::LoadDefaultColorGradingTexture()
{
    qColorGradingLocal::DefaultTexture() =
        qCTexture::Request(qCResourceRef("shaders"_qs, "RGBTable16x1.png"_qs, qCTRegisterClass<qCTexture>::MetaClass()),
                           c_ColorGradingRscRequest);
}

void qCColorGradingSettings::UnloadDefaultColorGradingTexture()
{
    qColorGradingLocal::DefaultTexture()._Set(nullptr);
}

qCTResourcePtr<qCTexture> const& qCColorGradingSettings::GetDefaultColorGradingTexture()
{
    return qColorGradingLocal::DefaultTexture();
}

void qCColorGradingSettings::OnGameRegister()
{
    // Without a reference the work texture stays as it is, usually the copy of the default.
    if (m_rrTexture.IsEmpty())
        return;
    m_rrTexture.Load(&c_ColorGradingRscRequest);
    // A missing file gives the stand-in checker: that is no look-up table.
    if (qCTexture const* const pLoaded = m_rrTexture.GetResource())
        if (!pLoaded->m_bDefaultLoaded)
            m_pWorkTexture = m_rrTexture.m_ptrResource;
}

void qCColorGradingSettings::OnGameUnregister()
{
    m_pWorkTexture._Set(nullptr);
    m_rrTexture.Unload();
}

void qCColorGradingSettings::ResetToDefault()
{
    qCTexture const* const pDefault = GetDefaultColorGradingTexture().Get();
    if (!pDefault || !pDefault->HasSize())
        return;
    // An existing work texture is reused as the target; a new one is made only when there is none.
    if (!m_pWorkTexture.Get())
        m_pWorkTexture = qCTexture::RequestEmpty(qCUInt2(pDefault->GetWidth(), pDefault->GetHeight()), qCRscRequest(0x125u));
    if (m_pWorkTexture.Get())
        pDefault->CopyTo(*m_pWorkTexture);
}

void qCColorGradingSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    using namespace qColorGradingLocal;
    auto const& r = static_cast<qCColorGradingSettings const&>(a_roOther);
    qCTexture* const pOwn = m_pWorkTexture.Get();
    qCTexture const* const pOther = r.m_pWorkTexture.Get();
    if (!pOwn || !pOther || pOwn == pOther)
        return;
    // Checked before the lock is taken, so this return needs no unlock.
    qCColor4u const* const pTheirs = Pixels(*pOther);
    if (!pTheirs)
        return;
    uint64_t const uCount = uint64_t(pOther->GetWidth()) * pOther->GetHeight();
    pOwn->Lock();
    qCColor4u* pMine = Pixels(*pOwn);
    // Null pixels here mean the own texture has another format or no readable buffer; that is
    // handled like a different size.
    if (!pMine || pOwn->GetWidth() != pOther->GetWidth() || pOwn->GetHeight() != pOther->GetHeight())
    {
        // Resizing drops the own pixels: the blend starts from the other's.
        pOwn->SetPixelFormat(qSTexturePixelFormat::RGBA8);
        pOwn->SetDimensions(qCUInt2(pOther->GetWidth(), pOther->GetHeight()));
        // The ratio plays no part here. Pixels has already shown that the other buffer holds at
        // least this many bytes.
        if (void* const p = pOwn->GetOrAllocPixelsRaw(4, 16))
            std::memcpy(p, pTheirs, size_t(uCount) * 4u);
        pOwn->Unlock();
        return;
    }
    for (uint64_t u = 0; u < uCount; ++u)
    {
        // Each pixel is mixed as floating-point colour, alpha included, and turned back into
        // bytes: 0 and 200 at a ratio of 0.5 give about 100.
        qCColor cMine, cTheirs, cMix;
        cMine.Set(pMine[u]);
        cTheirs.Set(pTheirs[u]);
        cMix.Lerp(cMine, cTheirs, a_fRatio);
        pMine[u] = cMix;
    }
    pOwn->GetOrAllocPixelsRaw(4, 16);      // marks the pixels changed
    pOwn->Unlock();
}
