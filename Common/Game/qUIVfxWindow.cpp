// The VFX window: its effect's lifecycle, the flat draw of its particles, and
// the layout description that builds it.
#include "Common/Game/qUIVfxWindow.h"

#include <cmath>
#include <cstdint>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUiDrawer.h"

// Draw drives the whole window: it starts the effect if one is set, advances the window's private
// scene graph by one step, then turns the living particles into screen rectangles. Setting new
// effect settings only stops the old effect, and the next Draw starts the new one. The description
// resolves its pointer to a settings object and hands the window the address of the settings
// inside it.
qIMPLEMENT_CLASS(qCUIVfxWindow);
qIMPLEMENT_CLASS(qCUIVfxWindowDesc);

namespace
{
// Pixels from effect space stay within +-2^30 whatever the particle holds:
// a huge value would overflow the integer maths that follows.
int64_t qClampPixel(double a_d)
{
    double const dLimit = double(qCUIVfxWindow::c_iPixelLimit);
    // Infinities end at the limits, and fractions are cut towards zero, so -2.7 becomes -2. A NaN
    // would come out as the upper limit, so Draw skips such particles beforehand.
    return int64_t(std::trunc(std::fmax(-dLimit, std::fmin(dLimit, a_d))));
}

int qClampSum(int64_t a_i)
{
    // Clamps while still in 64 bits: 2^30 + 2^30 is 2147483648, one more than an int can hold.
    int64_t const iLimit = qCUIVfxWindow::c_iPixelLimit;
    return int(a_i < -iLimit ? -iLimit : (a_i > iLimit ? iLimit : a_i));
}

qCTexture const* qDiffuseOf(qI3dBillboardParticleRenderer const* a_pRenderer)
{
    if (!a_pRenderer)
        return nullptr;
    // Settings of another type give null here, and so does each missing link further down; Draw
    // then uses plain rectangles.
    auto const* pSettings = dynamic_cast<qI3dBillboardParticleRendererSettings const*>(a_pRenderer->GetRendererSettings());
    if (!pSettings || !pSettings->m_pMaterial.Get())
        return nullptr;
    auto const* pParam =
        dynamic_cast<qCTextureShaderParam const*>(pSettings->m_pMaterial->m_oParams._FindParam(qCGfxId("u_diffuse")));
    return pParam ? pParam->m_tValue.Get() : nullptr;
}
}   // namespace

// ---- qCUIVfxWindow ----

qCUIVfxWindow::qCUIVfxWindow()
{
    m_InnerMargin.Set(0);
    SetFlag(c_uFlagClip, false);
    m_oSceneGraph.SetEditorMode();
}

qCUIVfxWindow::~qCUIVfxWindow()
{
    // The instance leaves the scene graph's scheduler and nodes before they go.
    StopNow();
    // StopNow detaches only a started effect; this covers an instance that is attached but was not
    // started.
    if (m_oVfx.IsAttached())
        m_oVfx.Detach();
}

void qCUIVfxWindow::SetFxSettings(qCScheduledVfxSettings const* a_pSettings)
{
    // Only the address is kept, so the settings must outlive their use here. Passing the same
    // settings again restarts the effect at the next Draw.
    m_pSettings = a_pSettings;
    StopNow();
}

void qCUIVfxWindow::StopNow()
{
    if (!m_oVfx.IsStarted())
        return;
    m_oVfx.Stop(true);
    m_oVfx.Detach();
}

void qCUIVfxWindow::StartIfNeeded()
{
    if (!m_pSettings || m_oVfx.IsStarted())
        return;
    m_pSettings->SynchronizeRuntime(m_oVfx);
    m_oVfx.Attach(m_oSceneGraph.GrabRootNode());
    m_oVfx.Start(qSTime());
}

void qCUIVfxWindow::OnDestroying()
{
    StopNow();
    qCUIWindow::OnDestroying();
}

void qCUIVfxWindow::Draw(qCUiDrawer& a_roDrawer)
{
    int const x0 = a_roDrawer.m_i2ClientOrigin.m_iX, y0 = a_roDrawer.m_i2ClientOrigin.m_iY;
    int const W = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    int const H = GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom;
    StartIfNeeded();
    qSTime oStep;
    // Effect time counts draws, not seconds: at 60 draws a second the effect advances 0.6 s per
    // second.
    oStep.m_fDelta = 0.01f;
    m_oSceneGraph.UpdateFromEditor(oStep);

    auto* const pParticle = static_cast<qCVisualEffectParticle*>(
        m_oVfx.FindRuntimeByType(*qCTRegisterClass<qCVisualEffectParticle>::ms_pMetaClass));
    auto* const pRenderer = static_cast<qI3dBillboardParticleRenderer*>(
        m_oVfx.FindRuntimeByType(*qCTRegisterClass<qI3dBillboardParticleRenderer>::ms_pMetaClass));
    qCTexture const* const pTexture = qDiffuseOf(pRenderer);
    if (!pParticle || !pParticle->m_oEmitter.m_pTank.Get())
        return;
    qCParticleTank const& roTank = *pParticle->m_oEmitter.m_pTank;
    if (roTank.m_uLivingCount == 0)
        return;

    // With a client area of 200 x 100 at (60, 40), the halves are 100 and 50 and the centre is
    // (160, 90).
    int64_t const W2 = W / 2, H2 = H / 2;
    int64_t const cx = int64_t(x0) + W2, cy = int64_t(y0) + H2;
    // A compact tank keeps its living records first; any other has them anywhere.
    unsigned int const uSlots = roTank.m_vSprites.GetLength();
    // The scan ends at the living count only if the tank is compact and that count is below the
    // number of slots; otherwise it visits every slot and relies on the life test.
    unsigned int const uEnd = roTank.m_iCompact != 0 && roTank.m_uLivingCount < uSlots ? roTank.m_uLivingCount : uSlots;
    for (unsigned int u = 0; u < uEnd; ++u)
    {
        qCParticleTankSprite const& r = roTank.m_vSprites[u];
        // Written as a negated comparison so that a NaN life is skipped too.
        if (!(r.m_fLife > 0.0f))
            continue;
        if (std::isnan(r.m_v3Pos.m_fX) || std::isnan(r.m_v3Pos.m_fY) || std::isnan(r.m_v2HalfSize.m_fX) ||
            std::isnan(r.m_v2HalfSize.m_fY))
            continue;
        // Sizes scale with half the client area, positions with all of it. In the 200-wide
        // example, a half size of 0.5 gives w = 50, and a position of 0.25 gives x = 50 + 160 - 25
        // = 185, so the particle covers 185 to 235.
        int64_t const w = qClampPixel(double(r.m_v2HalfSize.m_fX) * double(W2));
        int64_t const h = qClampPixel(double(r.m_v2HalfSize.m_fY) * double(H2));
        int64_t const x = qClampPixel(double(r.m_v3Pos.m_fX) * double(W)) + cx - w / 2;
        int64_t const y = qClampPixel(double(r.m_v3Pos.m_fY) * double(H)) + cy - h / 2;
        // The textured call takes two opposite corners, the plain one a corner and a size.
        if (pTexture)
            a_roDrawer.Draw2DTexure(pTexture, qCInt2(qClampSum(x), qClampSum(y)), qCInt2(qClampSum(x + w), qClampSum(y + h)),
                                    r.m_cColor, true);
        else
            a_roDrawer.Draw2DRect(qCVec2(float(qClampSum(x)), float(qClampSum(y))), qCVec2(float(w), float(h)),
                                  r.m_cColor);
    }
}

// ---- qCUIVfxWindowDesc ----

void qCUIVfxWindowDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("VFX Window"_qs);
    a_roMetaClass.SetIcon(qIcons::VFx);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCUIVfxWindowDesc::qCUIVfxWindowDesc() : m_pSettings(this, static_cast<qCVFxSettingsGo*>(nullptr), qSGoPtrContext::Default)
{
}

qCUIVfxWindowDesc::~qCUIVfxWindowDesc() = default;

bool qCUIVfxWindowDesc::Serialize(qISerializer& s)
{
    // The order is the stored format, and a failure in the base part leaves the pointer unread.
    return qC2dElementDesc::Serialize(s) && m_pSettings.Serialize(s, nullptr);
}

void qCUIVfxWindowDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength())
        a_rsOut = m_sName;
    else if (m_pSettings.GetTargetName().GetLength())
        a_rsOut = m_pSettings.GetTargetName();
    else
        qC2dElementDesc::BuildShortName(a_rsOut);
}

void qCUIVfxWindowDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    m_pSettings._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCUIVfxWindowDesc::OnGameUnregister()
{
    qC2dElementDesc::OnGameUnregister();
    m_pSettings.Unresolve();
}

qCUIWindow* qCUIVfxWindowDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIVfxWindow* const pWindow = new qCUIVfxWindow();
    a_roParent.AddChild(*pWindow);
    // Tries again in case registration did not resolve the pointer. If it still fails, the window
    // is returned all the same, with no effect to start.
    m_pSettings._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    // The window keeps a pointer into the settings object, not a copy, so that object must stay
    // alive while the window uses it.
    if (qCVFxSettingsGo* const pSettings = m_pSettings.Get())
        pWindow->SetFxSettings(&pSettings->m_oVfxSettings);
    return pWindow;
}
