// Watermark placement, drawing and the shared list.
#include "Common/Ui/q2dWatermark.h"

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qApplication.h"
#include "Common/Math/qImRenderModule.h"
#include "Common/Render/q2dDrawer.h"

#include <cstdio>

// Places short text blocks against the desktop's edges, draws them and keeps the list that owns
// them. InitAll runs each entry's Init, which connects DebugDraw2d to the render module's
// watermark signal; a draw then turns the measured offset into a position on the desktop being
// drawn. The shared font has to be set before InitAll, because without one nothing is measured.
// Version and cheats texts are measured in Init, the frame rate at every draw. DeinitAll
// disconnects and deletes the entries.
qIMPLEMENT_CLASS(qC2dWatermark);
qIMPLEMENT_CLASS(qC2dVersion);
qIMPLEMENT_CLASS(qC2dFps);
qIMPLEMENT_CLASS(qC2dCheats);

qCTResourcePtr<qCFont> qC2dWatermark::ms_pFont;
qCTVector<qC2dWatermark*> qC2dWatermark::ms_vpWatermarks;

qC2dWatermark::qC2dWatermark()
    : m_oSettings(qColors::White, 1.0f, qCFontDrawSettings::c_fNoWrap, qSFontCharacterFallback::Degrade, nullptr)
{
}

qC2dWatermark::qC2dWatermark(qCTStr<char> const& a_rsText, qCVec2 const& a_vCorner0, qCVec2 const& a_vCorner1,
                             qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign)
    : qC2dWatermark()
{
    m_sText = a_rsText;
    m_vCorner0 = a_vCorner0;
    m_vCorner1 = a_vCorner1;
    m_eHAlign = a_eHAlign;
    m_eVAlign = a_eVAlign;
}

qC2dWatermark::~qC2dWatermark()
{
    // Disconnecting here covers an object deleted without Deinit, so the signal is not left
    // calling a dead object.
    _Unregister();
}

void qC2dWatermark::_Register()
{
    qCImRenderModule* const pModule = *qCImRenderModule::_GrabPointer();
    if (m_bRegistered || !pModule)
        return;
    // The pointer names a virtual method, so a derived class's DebugDraw2d is the one called.
    pModule->m_oWatermarkSignal.Add(this, &qC2dWatermark::DebugDraw2d);
    m_bRegistered = true;
}

void qC2dWatermark::_Unregister()
{
    qCImRenderModule* const pModule = *qCImRenderModule::_GrabPointer();
    if (m_bRegistered && pModule)
        pModule->m_oWatermarkSignal.Remove(qCTCall1<qI2dDrawer&>(this, &qC2dWatermark::DebugDraw2d));
    // Cleared even when the module is gone, so a later Init can register with a new one.
    m_bRegistered = false;
}

void qC2dWatermark::Init()
{
    // Measures m_sText as it stands, so derived classes fill in the text, corners and alignment
    // before calling this.
    Recompute(m_vCorner0, m_vCorner1, m_eHAlign, m_eVAlign);
    _Register();
}

void qC2dWatermark::Deinit()
{
    m_bActivated = false;
    _Unregister();
}

void qC2dWatermark::Recompute(qCVec2 const& a_vCorner0, qCVec2 const& a_vCorner1, qEGfxAlign::Type a_eHAlign,
                              qEGfxAlign::Type a_eVAlign)
{
    qCFont const* const pFont = ms_pFont.Get();
    // Without a font the previous position stays in use.
    if (!pFont)
        return;
    qCFont::qSTextDisplay oDisplay;
    pFont->ComputeTextDisplaySettingsNoHack(m_sText, a_vCorner0.m_fX, a_vCorner0.m_fY, a_vCorner1.m_fX,
                                            a_vCorner1.m_fY, a_eHAlign, a_eVAlign, m_oSettings, oDisplay);
    m_vComputedPos = qCVec2(oDisplay.x, oDisplay.y);
}

void qC2dWatermark::_Draw(qI2dDrawer& a_roDrawer)
{
    a_roDrawer.DrawDebug2dText(m_sText, qCInt2(m_vDrawPos), m_oSettings.m_cColor);
}

void qC2dWatermark::DebugDraw2d(qI2dDrawer& a_roDrawer)
{
    if (!m_bActivated)
        return;
    // The computed position is an offset from an edge, so it is resolved against the size at every
    // draw: an x of -72 on a 640-wide desktop gives 568.
    qCInt2 const i2Desktop = a_roDrawer.DrawDebug2dGetDesktopSize();
    // Right and bottom boxes are measured from the far edges.
    if (m_eHAlign == qEGfxAlign::Left)
        m_vDrawPos.m_fX = m_vComputedPos.m_fX;
    else if (m_eHAlign == qEGfxAlign::Right)
        m_vDrawPos.m_fX = static_cast<float>(i2Desktop.m_iX) + m_vComputedPos.m_fX;
    // On the vertical axis Left stands for the top and Right for the bottom.
    if (m_eVAlign == qEGfxAlign::Left)
        m_vDrawPos.m_fY = m_vComputedPos.m_fY;
    else if (m_eVAlign == qEGfxAlign::Right)
        m_vDrawPos.m_fY = static_cast<float>(i2Desktop.m_iY) + m_vComputedPos.m_fY;
    _Draw(a_roDrawer);
}

void qC2dWatermark::InitFont()
{
    ms_pFont = qCFont::Request(g_oDefaultFont, qCRscRequest::Default);
}

void qC2dWatermark::ReleaseFont()
{
    ms_pFont._Set(nullptr);
}

void qC2dWatermark::AddWatermark(qC2dWatermark* a_pWatermark)
{
    // Null is ignored. Add a pointer only once, as DeinitAll deletes every entry.
    if (a_pWatermark)
        ms_vpWatermarks.AddParam(a_pWatermark);
}

void qC2dWatermark::InitAll()
{
    for (unsigned int u = 0; u < ms_vpWatermarks.GetLength(); ++u)
        ms_vpWatermarks[u]->Init();
}

void qC2dWatermark::DeinitAll()
{
    // The decrement inside the test lets an unsigned index reach 0 and stop: three entries are
    // visited as 2, 1, 0.
    for (unsigned int u = ms_vpWatermarks.GetLength(); u-- > 0;)
    {
        qC2dWatermark* const p = ms_vpWatermarks[u];
        // Deinit is called before the delete because the destructor only disconnects and would not
        // reach an override.
        p->Deinit();
        delete p;
    }
    ms_vpWatermarks.Clear();
}

// ---------------------------------------------------------------- qC2dVersion

void qC2dVersion::Init()
{
    m_vCorner0 = qCVec2(0.0f, 0.0f);
    m_vCorner1 = qCVec2(-8.0f, -8.0f);
    m_eHAlign = m_eVAlign = qEGfxAlign::Right;
    qIApplication const* const pApp = *qIApplication::_GrabPointer();
    // Without an application the name is empty and the text starts at the underscore. With "Zorb"
    // the first line reads "Zorb_MAC (Master)".
    m_sText = pApp ? pApp->GetName() : qCTStr<char>();
    m_sText += "_";
    m_sText += "MAC";
    m_sText += " (";
    m_sText += "Master";
    m_sText += ")\n";
    m_sText._AddStr(m_sVersionNumber);
    m_sText += "\n";
    m_sText._AddStr(m_sVersionName);
    qC2dWatermark::Init();
}

void qC2dVersion::Deinit()
{
    qC2dWatermark::Deinit();
}

void qC2dVersion::SetVersionNumber(qCTStr<char> const& a_rsNumber)
{
    // Only the stored part changes; the drawn text picks it up at the next Init.
    m_sVersionNumber = m_sNumberPrefix;
    m_sVersionNumber._AddStr(a_rsNumber);
}

void qC2dVersion::SetVersionName(qCTStr<char> const& a_rsName)
{
    m_sVersionName = m_sNamePrefix;
    m_sVersionName._AddStr(a_rsName);
}

// ---------------------------------------------------------------- qC2dFps

void qC2dFps::Init()
{
    // Placement is left to DebugDraw2d, since the width changes with the digits.
    _Register();
}

void qC2dFps::Deinit()
{
    qC2dWatermark::Deinit();
}

void qC2dFps::SetLastFps(uint16_t a_uFps)
{
    // The largest value, 65535, needs five digits and the terminator, so eight bytes are enough.
    char acDigits[8];
    std::snprintf(acDigits, sizeof(acDigits), "%u", static_cast<unsigned int>(a_uFps));
    m_sLastFps = qCTStr<char>(acDigits);
}

void qC2dFps::DebugDraw2d(qI2dDrawer& a_roDrawer)
{
    if (!m_bActivated)
        return;
    m_sText = m_sPrefix;
    m_sText._AddStr(m_sLastFps);
    // Measured again so that the right edge stays put: at 8 pixels a character "60" starts at -24
    // and "120" at -32, and both end at -8.
    Recompute(qCVec2(0.0f, 0.0f), qCVec2(-8.0f, 8.0f), qEGfxAlign::Right, qEGfxAlign::Left);
    m_vDrawPos = qCVec2(static_cast<float>(a_roDrawer.DrawDebug2dGetDesktopSize().m_iX) + m_vComputedPos.m_fX,
                        m_vComputedPos.m_fY);
    _Draw(a_roDrawer);
}

// ---------------------------------------------------------------- qC2dCheats

void qC2dCheats::Init()
{
    m_sText = "Cheats unactive"_qs;
    m_vCorner0 = qCVec2(0.0f, 0.0f);
    m_vCorner1 = qCVec2(-8.0f, -64.0f);
    m_eHAlign = m_eVAlign = qEGfxAlign::Right;
    qC2dWatermark::Init();
}

void qC2dCheats::Deinit()
{
    // The activated flag is kept, unlike in the base Deinit.
    _Unregister();
}

void qC2dCheats::DebugDraw2d(qI2dDrawer& a_roDrawer)
{
    if (!m_bActivated)
        return;
    qCInputModule const* const pInput = *qCInputModule::_GrabPointer();
    // The left edge stays where Init measured the 15 characters of "Cheats unactive", so the 13 of
    // "Cheats ACTIVE" end further left.
    m_sText = pInput && pInput->m_oCheatCbs.GetCount() != 0 ? "Cheats ACTIVE"_qs : "Cheats unactive"_qs;
    qC2dWatermark::DebugDraw2d(a_roDrawer);
}
