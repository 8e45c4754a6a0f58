// The button element: its stored form, its resources while registered, the
// picture button it builds and the element events its clicks raise.
#include "Common/Ui/q2dButtonDesc.h"

#include "Common/Localization/qLocalText.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIPictureButton.h"

#include <cmath>

// Turns a stored button description into a live picture button and sends that button's clicks back
// out as element events. Loading, registering and editing all end in one request step that fills
// the run-time font and picture pointers; building then hands these, the colours, the UVs and the
// title to the window. The window keeps what it was given at build time, so a language reload has
// to set the title again and a layout pass has to recompute the text scale. The subscription to
// the text's events carries this object's address, so it must be gone before the object is.
qIMPLEMENT_CLASS(qC2dButtonDesc);

namespace q2dButtonDescStored
{
// The order red, green, blue, alpha is part of the stored form. The chain stops at the first
// channel that fails.
bool Color(qISerializer& a_roSerializer, qCColor& a_roColor)
{
    return a_roSerializer.Serialize(a_roColor.m_fR, nullptr) && a_roSerializer.Serialize(a_roColor.m_fG, nullptr) &&
           a_roSerializer.Serialize(a_roColor.m_fB, nullptr) && a_roSerializer.Serialize(a_roColor.m_fA, nullptr);
}

bool IsLoaded(qIResource const* a_p)
{
    // A requested resource may still be in another state, so a pointer that is not null is not
    // enough to read a size or a line height.
    return a_p && a_p->GetResourceState() == qIResource::Loaded;
}
} // namespace q2dButtonDescStored

void qC2dButtonDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2D Button"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dButton.png"_qs);
    // The 5 has to agree with the minor Serialize assumes when saving; a new stored field raises
    // both.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
}

qC2dButtonDesc::qC2dButtonDesc() = default;

qC2dButtonDesc::~qC2dButtonDesc()
{
    // OnGameUnregister clears this pointer, so the removal here serves an element destroyed while
    // still subscribed.
    if (m_pSubscribedText)
        m_pSubscribedText->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qC2dButtonDesc::_OnLanguageReloaded));
}

bool qC2dButtonDesc::Serialize(qISerializer& a_roSerializer)
{
    using q2dButtonDescStored::Color;
    if (!qC2dElementDesc::Serialize(a_roSerializer))
        return false;
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    // Saving writes the newest layout whatever minor was loaded. On loading, a group the minor
    // lacks leaves its members untouched: a fresh object read at minor 1 keeps the zoom 0.9.
    unsigned int const uMinor = bSaving ? 5 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!m_oText.Serialize(s, nullptr) || !m_rrFont.Serialize(s, nullptr))
        return false;
    if (uMinor >= 1 && (!s.Serialize(m_sTempText, nullptr) || !Color(s, m_oTextColor) || !Color(s, m_oTextColorHover)))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_fTextZoom, nullptr))
        return false;
    // The groups follow stream order, not the order of their minors: the pictures are in every
    // minor, yet stand after the zoom of minor 2.
    if (!m_rrPic.Serialize(s, nullptr) || !m_rrPicHover.Serialize(s, nullptr))
        return false;
    if (uMinor >= 4 && (!Color(s, m_oPictureColor) || !Color(s, m_oPictureColorHover)))
        return false;
    if (uMinor >= 5 && (!m_oPictureUvs.Serialize(s, nullptr) || !m_oPictureUvsHover.Serialize(s, nullptr)))
        return false;
    // Reached after every field was read, so a stream that breaks off requests nothing here.
    if (!bSaving)
        _RequestResources();
    return true;
}

// May be called repeatedly, since a pointer already set is skipped. For the same reason a changed
// reference goes unnoticed until its pointer is cleared.
void qC2dButtonDesc::_RequestResources()
{
    // A reference that would leave the resource tree is refused like an empty one.
    if (!m_pFont.Get() && !m_rrFont.IsEmpty() && m_rrFont.HasSafePath())
        m_pFont = qCFont::Request(m_rrFont, qCRscRequest::Default);
    if (!m_pPic.Get() && !m_rrPic.IsEmpty() && m_rrPic.HasSafePath())
        m_pPic = qCTexture::Request(m_rrPic, qCTexture::RqUi);
    if (!m_pPicHover.Get() && !m_rrPicHover.IsEmpty() && m_rrPicHover.HasSafePath())
        m_pPicHover = qCTexture::Request(m_rrPicHover, qCTexture::RqUi);
}

void qC2dButtonDesc::Ui_SetFont(qCResourceRef const& a_roRef)
{
    m_rrFont = a_roRef;
    // Must come before Ui_OnModified, whose request step would otherwise keep the font of the old
    // reference.
    m_pFont._Set(nullptr);
    Ui_OnModified();
}

void qC2dButtonDesc::Ui_SetPic(qCResourceRef const& a_roRef)
{
    m_rrPic = a_roRef;
    m_pPic._Set(nullptr);
    Ui_OnModified();
}

void qC2dButtonDesc::Ui_SetPicHover(qCResourceRef const& a_roRef)
{
    m_rrPicHover = a_roRef;
    m_pPicHover._Set(nullptr);
    Ui_OnModified();
}

void qC2dButtonDesc::Ui_OnModified()
{
    qC2dElementDesc::Ui_OnModified();
    _RequestResources();
}

qCTStr<char> qC2dButtonDesc::_GetText() const
{
    // The index decides, not the text: a set sentence that comes out empty does not fall back to
    // m_sTempText.
    if (m_oText.GetIndex() != qCLocalSentence::c_uNoIndex)
        return m_oText.GetSentence();
    return m_sTempText;
}

// The default font also stands in while the own one is still loading. The result is null when
// there is no render module or it has no default font.
qCTResourcePtr<qCFont> qC2dButtonDesc::_GetFontPtr() const
{
    if (q2dButtonDescStored::IsLoaded(m_pFont.Get()))
        return m_pFont;
    qIRenderModule const* const pRender = qIRenderModule::Get();
    return pRender ? pRender->m_pDefaultFont : qCTResourcePtr<qCFont>();
}

qCFont const* qC2dButtonDesc::_GetFont() const
{
    return _GetFontPtr().Get();
}

void qC2dButtonDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength())
        a_rsOut = m_sName;
    else if (m_oText.GetIndex() != qCLocalSentence::c_uNoIndex)
        m_oText.BuildShortName(a_rsOut);
    else
        a_rsOut = m_sTempText;
    // Tested after the whole chain, so a sentence that gives an empty name goes straight to the
    // base name without trying m_sTempText.
    if (a_rsOut.GetLength() == 0)
        qC2dElementDesc::BuildShortName(a_rsOut);
}

float qC2dButtonDesc::GetDefaultAspectRatio() const
{
    // The ratio is width over height: a loaded 64 x 32 picture gives 2.
    qCTexture const* const p = m_pPic.Get();
    // A texture without height has no ratio.
    if (q2dButtonDescStored::IsLoaded(p) && p->HasSize() && p->GetHeight() != 0)
        return p->GetDimensionsRatio();
    return 1.0f;
}

void qC2dButtonDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                                   qCDebugDrawInfo const& a_roInfo) const
{
    // Neither the font nor the hover picture is requested here; without a loaded own font the
    // title is previewed in the default one.
    if (!m_pPic.Get() && !m_rrPic.IsEmpty() && m_rrPic.HasSafePath())
        m_pPic = qCTexture::Request(m_rrPic, qCTexture::RqUi);
    if (q2dButtonDescStored::IsLoaded(m_pPic.Get()))
    {
        // The rectangle is stored as corner and size, the quad needs both corners: corner (0.5, 0)
        // with size (0.5, 1) gives u 0.5 to 1 and v 0 to 1.
        float const fX0 = m_oPictureUvs.m_v2TopLeft.m_fX, fY0 = m_oPictureUvs.m_v2TopLeft.m_fY;
        float const fX1 = fX0 + m_oPictureUvs.m_v2Size.m_fX, fY1 = fY0 + m_oPictureUvs.m_v2Size.m_fY;
        // Corners in the quad's order: top-left, top-right, bottom-right, bottom-left.
        qCVec2 const av2Uvs[4] = {qCVec2(fX0, fY0), qCVec2(fX1, fY0), qCVec2(fX1, fY1), qCVec2(fX0, fY1)};
        qCVec2 vA, vB;
        qCImDrawOpt oPicture(m_oPictureColor);
        ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oPicture);
        a_roRenderer.Draw2dPicture(vA, vB, m_pPic, av2Uvs, oPicture);
        qCTResourcePtr<qCFont> const pFont = _GetFontPtr();
        qCTStr<char> const sText = _GetText();
        if (pFont.Get() && sText.GetLength() != 0)
        {
            qCIntRect oLocal(0, 0, 0, 0);
            ComputeLocalRect(a_roRoot, a_roParent, oLocal);
            // For a 100-pixel height, zoom 0.9 and a 16-pixel line: 0.9 * 100 / 16 * 0.02 =
            // 0.1125.
            float const fSize =
                m_fTextZoom * static_cast<float>(oLocal.m_i2Size.m_iY) / pFont->GetLineHeightF() * 0.02f;
            // A font without line height, or a zoom that is not a number, gives no size.
            if (std::isfinite(fSize))
            {
                qCImDrawOpt oText(m_oTextColor);
                // Shares the picture's transform, so a rotated element turns picture and title
                // about the same centre.
                oText.m_m4Transform = oPicture.m_m4Transform;
                a_roRenderer.Draw3dTextInBox(sText, qCVec3(vA.m_fX, vA.m_fY, 0.0f), qCVec3(vB.m_fX, vB.m_fY, 0.0f),
                                             qEGfxAlign::Center, qEGfxAlign::Center, false, pFont, fSize, true, oText);
            }
        }
    }
    qC2dElementDesc::DebugDrawSelf(a_roRoot, a_roParent, a_roRenderer, a_roInfo);
}

qCUIWindow* qC2dButtonDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIPictureButton* const pButton = a_roParent.AddPictureButton(m_rrPic);
    pButton->m_fAngle = m_fRotation;
    pButton->SetFlag(qCUIWindow::c_uFlagClip, false);
    pButton->m_pPicture = m_pPic;
    pButton->m_pHoverPicture = m_pPicHover;
    pButton->m_rPictureUvs = m_oPictureUvs;
    pButton->m_rHoverPictureUvs = m_oPictureUvsHover;
    pButton->m_cPictureColor = m_oPictureColor;
    pButton->m_cHoverPictureColor = m_oPictureColorHover;
    pButton->SetTitle(_GetText());
    // The own font as it stands, not the default from _GetFontPtr: with null the window uses its
    // inherited font.
    pButton->SetFont(m_pFont.Get());
    pButton->SetTextColor(m_oTextColor);
    pButton->m_cHoverTextColor = m_oTextColorHover;
    // The name identifies the element in its events, so a button without one gets no press call
    // and none of the signs of being clickable.
    bool const bPressable = m_sName.GetLength() != 0;
    if (bPressable)
        pButton->m_OnPress = qCTCall1<qCUIEvent&, void>(this, &qC2dButtonDesc::_OnButtonPressed);
    pButton->m_bShowHandCursor = bPressable;
    pButton->m_bHoverFollowsFocus = bPressable;
    pButton->SetFlag(qCUIWindow::c_uFlagNavigable, bPressable);
    return pButton;
}

void qC2dButtonDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    // Has to run first, because it gives the window the height the scale is computed from.
    qC2dElementDesc::UpdateWindowsRect(a_roRoot);
    if (!m_pWindow || !m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIPictureButton>::MetaClass()))
        return;
    qCFont const* const pFont = m_pFont.Get();
    if (!q2dButtonDescStored::IsLoaded(pFont))
        return;
    // Height 50, zoom 0.5 and a line of 20 give 50 * 0.5 / 20 = 1.25.
    float const fScale = static_cast<float>(m_pWindow->GetHeight()) * m_fTextZoom / pFont->GetLineHeightF();
    // A stored zoom that is not a number, or a font without line height, leaves the last scale.
    if (std::isfinite(fScale))
        static_cast<qCUIPictureButton*>(m_pWindow)->m_fTextScale = fScale;
}

void qC2dButtonDesc::_OnButtonPressed(qCUIEvent& a_roEvent)
{
    // Checked at each press, as both the name and the call can change after the window was built.
    if (m_sName.GetLength() == 0 || !m_oCall.IsSet())
        return;
    qCUIWindow const& roWindow = *a_roEvent.m_pWindow;
    // A pressed window of no width or height has its coordinate at 0.
    int const w = roWindow.GetWidth(), h = roWindow.GetHeight();
    // The mouse position counts from the window's corner: (50, 25) in a 200 x 50 window gives
    // (0.25, 0.5).
    qCVec2 const vPos(w != 0 ? static_cast<float>(a_roEvent.m_i2MousePos.m_iX) / static_cast<float>(w) : 0.0f,
                      h != 0 ? static_cast<float>(a_roEvent.m_i2MousePos.m_iY) / static_cast<float>(h) : 0.0f);
    qC2dElementEvent oEvent(*this, vPos);
    m_oCall(oEvent);
}

void qC2dButtonDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    _RequestResources();
    m_oText.OnGameRegister(qCRscRequest::Default);
    // The pointer test keeps a second registration from adding the call twice. Remembering the
    // text lets the removal reach the same object even if the sentence has since changed.
    if (qCLocalText* const pText = m_oText.GetText().GetResource(); pText && !m_pSubscribedText)
    {
        pText->m_oEventSignal.Add(qCTCall1<qCRscEvent&>(this, &qC2dButtonDesc::_OnLanguageReloaded));
        m_pSubscribedText = pText;
    }
}

void qC2dButtonDesc::OnGameUnregister()
{
    m_pPicHover._Set(nullptr);
    m_pPic._Set(nullptr);
    m_pFont._Set(nullptr);
    // Done before the sentence is unregistered, which may let go of the text whose signal is used
    // here.
    if (m_pSubscribedText)
    {
        m_pSubscribedText->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qC2dButtonDesc::_OnLanguageReloaded));
        m_pSubscribedText = nullptr;
    }
    m_oText.OnGameUnregister();
    qC2dElementDesc::OnGameUnregister();
}

void qC2dButtonDesc::_OnLanguageReloaded(qCRscEvent& a_roEvent)
{
    // The other kinds are ignored, and a window built later fetches the text itself in
    // Create2dElement.
    if (a_roEvent.m_uKind == qCRscEvent::Reloaded && m_pWindow)
        m_pWindow->SetTitle(_GetText());
}
