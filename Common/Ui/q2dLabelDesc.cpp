// Label and picture descriptions: their stored forms, resources at game
// registration, the windows they build and lay out, and their editor previews.
#include "Common/Ui/q2dLabelDesc.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"

#include <cmath>

qIMPLEMENT_CLASS(qC2dLabelDesc);
qIMPLEMENT_CLASS(qC2dPictureDesc);

namespace q2dLabelDescSafe
{
// A stored alignment past "Right/Bottom" is not an alignment: drawn as the first.
qEGfxAlign::Type Align(uint32_t a_u)
{
    // Serialize stores whatever alignment number it reads, so the range is checked here, each time
    // a style is used: 0, 1 and 2 pass through, while 3 or 4000000000 becomes Left.
    return a_u < 3 ? static_cast<qEGfxAlign::Type>(a_u) : qEGfxAlign::Left;
}

// A pixel coordinate from a stored fraction: non-finite counts as 0, and the
// result stays within what an int holds.
int Pixels(float a_fFraction, unsigned int a_uExtent)
{
    // The test comes after the multiplication because the product can go bad too: infinity times
    // an extent of 0 is not a number.
    float const f = a_fFraction * static_cast<float>(a_uExtent);
    if (!std::isfinite(f))
        return 0;
    // Converting a float outside int's range is undefined, hence the clamp to plus or minus 2^30,
    // which a float holds exactly. The cast drops the fraction: 0.3 of 5 pixels is 1.5 and gives
    // 1.
    return static_cast<int>(std::fmax(-1073741824.0f, std::fmin(1073741824.0f, f)));
}

float Finite(float a_f)
{
    return std::isfinite(a_f) ? a_f : 0.0f;
}
} // namespace q2dLabelDescSafe

// ---------------------------------------------------------------- qC2dLabelDesc

void qC2dLabelDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2D label"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dLabel.png"_qs);
    // The minor number has to agree with the 4 that Serialize assumes when saving; raise both
    // together when a field is added.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
}

qC2dLabelDesc::~qC2dLabelDesc()
{
    // Covers a description destroyed while still registered; the signal would otherwise keep a
    // callback to a dead object. OnGameUnregister clears the pointer, so the callback is not
    // removed twice.
    if (m_pSubscribedText)
        m_pSubscribedText->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qC2dLabelDesc::_OnLanguageReloaded));
}

// Reads and writes fields in a fixed order with no names, so the order is the format. The sentence
// comes first in every minor version; what follows it depends on the version.
bool qC2dLabelDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qC2dElementDesc::Serialize(a_roSerializer))
        return false;
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    // Saving always takes the newest layout, so the older branches below run only on loading.
    unsigned int const uMinor = bSaving ? 4 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!m_oSentence.Serialize(s, nullptr))
        return false;
    // From minor 4 on, the style is stored as one object, followed by the name of a shared style
    // that may replace it.
    if (uMinor >= 4)
        return s.Serialize(m_sText, nullptr) && s.Serialize(static_cast<qISerializable&>(m_oTextStyle), nullptr) &&
               s.Serialize(m_sTextStyleName, nullptr);
    // Older data spells the style out field by field. It is read into a fresh style, so fields the
    // data lacks get that type's defaults, and a failed read leaves m_oTextStyle as it was.
    qCTextStyle oRead;
    qCColor& c = oRead.m_cColor;
    if (!oRead.m_rrFont.Serialize(s, nullptr) || !s.Serialize(m_sText, nullptr) || !s.Serialize(c.m_fR, nullptr) ||
        !s.Serialize(c.m_fG, nullptr) || !s.Serialize(c.m_fB, nullptr) || !s.Serialize(c.m_fA, nullptr) ||
        !s.Serialize(oRead.m_fSize, nullptr))
        return false;
    // Minor 0 ends at the size, minor 1 adds the alignments and minor 2 adds justification. Data
    // of minor 1 thus reads this pair and skips the next.
    if (uMinor >= 1 && (!s.Serialize(oRead.m_uHAlign, nullptr) || !s.Serialize(oRead.m_uVAlign, nullptr)))
        return false;
    if (uMinor >= 2 && !s.Serialize(oRead.m_bJustify, nullptr))
        return false;
    m_oTextStyle.m_rrFont = oRead.m_rrFont;
    m_oTextStyle.m_cColor = oRead.m_cColor;
    m_oTextStyle.m_fSize = oRead.m_fSize;
    m_oTextStyle.m_uHAlign = oRead.m_uHAlign;
    m_oTextStyle.m_uVAlign = oRead.m_uVAlign;
    m_oTextStyle.m_bJustify = oRead.m_bJustify;
    // Older data has no shared style name. One left from before the load would win over the style
    // just read, in GetCurrentTextStyle.
    m_sTextStyleName.Clear();
    return true;
}

// The named style is looked up on every call and wins over the label's own; an empty or unknown
// name falls back to m_oTextStyle. The reference may therefore point outside this object.
qCTextStyle const& qC2dLabelDesc::GetCurrentTextStyle() const
{
    if (m_sTextStyleName.GetLength())
        if (qCTextStyle const* const p =
                qC2dElementStyleMgr::GrabStyleManager().FindStyleT<qCTextStyle>(m_sTextStyleName))
            return *p;
    return m_oTextStyle;
}

// A localized sentence wins over the literal text as soon as it has an index, even if the sentence
// it yields is empty.
qCTStr<char> qC2dLabelDesc::_GetText() const
{
    if (m_oSentence.GetIndex() != qCLocalSentence::c_uNoIndex)
        return m_oSentence.GetSentence();
    return m_sText;
}

// Tries the element's name, then the sentence's short name or the literal text, and last the text
// the label would show.
void qC2dLabelDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength())
    {
        a_rsOut = m_sName;
        return;
    }
    if (m_oSentence.GetText().IsEmpty())
        a_rsOut = m_sText;
    else
        m_oSentence.BuildShortName(a_rsOut);
    if (a_rsOut.GetLength() == 0)
        a_rsOut = _GetText();
}

float qC2dLabelDesc::GetDefaultAspectRatio() const
{
    qCFont const* const pFont = GetCurrentTextStyle()._GetFont();
    if (!pFont)
        return 1.0f;
    // Once the window exists its title is measured, since that may have changed since creation.
    // The largest width keeps the text from wrapping.
    qCTStr<char> const sText = m_pWindow ? qCTStr<char>(m_pWindow->m_sTitle) : _GetText();
    qCVec2 const vSize = pFont->GetTextDimensionsF(sText, 1.0f, 0xFFFFFFFFu);
    // Text measuring 120 by 30 gives 4; text without height gives 1 instead of a division by zero.
    return vSize.m_fY != 0.0f ? vSize.m_fX / vSize.m_fY : 1.0f;
}

void qC2dLabelDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                                  qCDebugDrawInfo const&) const
{
    qCTextStyle const& roStyle = GetCurrentTextStyle();
    qCTResourcePtr<qCFont> const pFont = roStyle._GetFontPtr();
    if (!pFont.Get())
        return;
    // The zoom the layout gives the built label; where the layout leaves it
    // alone, the label's own first zoom, 1.
    float fZoom = 1.0f;
    // The text size is a fraction of the root's height: 1080 pixels, size 0.05 and a line height
    // of 27 give 54 / 27 = 2. Keep this in step with UpdateWindowsRect, or preview and game will
    // differ.
    if (float const h = pFont->GetLineHeightF(); h > 0.01f && h < 1000.0f)
        if (float const f = static_cast<float>(a_roRoot.m_i2Size.m_iY) * roStyle.m_fSize / h; std::isfinite(f))
            fZoom = f;
    qCVec2 vA, vB;
    qCImDrawOpt oOptions(roStyle.m_cColor);
    ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oOptions);
    // Wrapped to the box, as the label wraps to its width.
    a_roRenderer.Draw3dTextInBox(_GetText(), qCVec3(vA.m_fX, vA.m_fY, 0.0f), qCVec3(vB.m_fX, vB.m_fY, 0.0f),
                                 q2dLabelDescSafe::Align(roStyle.m_uHAlign), q2dLabelDescSafe::Align(roStyle.m_uVAlign),
                                 roStyle.m_bJustify, pFont, fZoom * 0.02f, false, oOptions);
}

// Zoom and justification are not set here; they depend on layout or are refreshed with it, in
// UpdateWindowsRect.
qCUIWindow* qC2dLabelDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUILabel* const pLabel = a_roParent.AddLabel(_GetText(), false);
    qCTextStyle const& roStyle = GetCurrentTextStyle();
    pLabel->SetTextColor(roStyle.m_cColor);
    pLabel->SetFont(roStyle._GetFontPtr().Get());
    pLabel->m_fAngle = m_fRotation;
    pLabel->SetFlag(qCUIWindow::c_uFlagClip, false);
    pLabel->SetFlag(qCUIWindow::c_uFlagFocusOnClick, false);
    pLabel->SetTextAlign(q2dLabelDescSafe::Align(roStyle.m_uHAlign), q2dLabelDescSafe::Align(roStyle.m_uVAlign));
    return pLabel;
}

void qC2dLabelDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    qC2dElementDesc::UpdateWindowsRect(a_roRoot);
    // The window may be missing or of another class, so its class is checked before the
    // static_cast below.
    if (!m_pWindow || !m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUILabel>::MetaClass()))
        return;
    qCUILabel& roLabel = *static_cast<qCUILabel*>(m_pWindow);
    qCTextStyle const& roStyle = GetCurrentTextStyle();
    if (qCFont const* const pFont = roStyle._GetFont())
    {
        float const h = pFont->GetLineHeightF();
        // A zero line height may reach this division; the result is then infinite or not a number,
        // and the test below drops it.
        float const fZoom = static_cast<float>(a_roRoot.m_i2Size.m_iY) * roStyle.m_fSize / h;
        // A zoom that is not a number leaves the last one.
        if (h > 0.01f && h < 1000.0f && std::isfinite(fZoom))
            roLabel.SetTextZoom(fZoom);
    }
    roLabel.SetTextJustify(roStyle.m_bJustify);
}

void qC2dLabelDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    m_oTextStyle.OnGameRegister();
    m_oSentence.OnGameRegister(qCRscRequest::Default);
    // The text resource is available only after the sentence is registered. The second condition
    // keeps a repeated registration from adding the callback twice.
    if (qCLocalText* const pText = m_oSentence.GetText().GetResource(); pText && !m_pSubscribedText)
    {
        pText->m_oEventSignal.Add(qCTCall1<qCRscEvent&>(this, &qC2dLabelDesc::_OnLanguageReloaded));
        m_pSubscribedText = pText;
    }
}

void qC2dLabelDesc::OnGameUnregister()
{
    m_oTextStyle.OnGameUnregister();
    // Unsubscribing comes before the sentence is unregistered, while the sentence has not yet
    // given up its text.
    if (m_pSubscribedText)
    {
        m_pSubscribedText->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qC2dLabelDesc::_OnLanguageReloaded));
        m_pSubscribedText = nullptr;
    }
    m_oSentence.OnGameUnregister();
    qC2dElementDesc::OnGameUnregister();
}

// The window holds its own title, so a language reload must push the new sentence into it. Without
// a window nothing is lost, as Create2dElement asks for the text afresh.
void qC2dLabelDesc::_OnLanguageReloaded(qCRscEvent& a_roEvent)
{
    if (a_roEvent.m_uKind == qCRscEvent::Reloaded && m_pWindow)
        m_pWindow->SetTitle(_GetText());
}

// ---------------------------------------------------------------- qC2dPictureDesc

void qC2dPictureDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2D picture"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dPicture.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
}

// Each minor version appended fields at the end, so data of minor 2 stops after m_bMouse, and the
// UVs and ratio keep the values they had before loading.
bool qC2dPictureDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qC2dElementDesc::Serialize(a_roSerializer))
        return false;
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 4 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qCColor& c = m_cColor;
    if (!m_rrTexture.Serialize(s, nullptr))
        return false;
    if (uMinor >= 1 && (!s.Serialize(c.m_fR, nullptr) || !s.Serialize(c.m_fG, nullptr) ||
                        !s.Serialize(c.m_fB, nullptr) || !s.Serialize(c.m_fA, nullptr)))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bMouse, nullptr))
        return false;
    if (uMinor >= 3 && !m_rUVs.Serialize(s, nullptr))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_fAspectRatio, nullptr))
        return false;
    if (!bSaving && !m_rrTexture.IsEmpty())
    {
        // For uncooked data the ratio just read is replaced by one measured from the texture;
        // cooked data keeps the stored ratio.
        _LoadTexture();
        if (!s.m_bCooked)
            _RefreshPictureRatio();
    }
    return true;
}

// Const because DebugDrawSelf also loads on demand. Callers must expect a null texture afterwards,
// even when the reference is not empty.
void qC2dPictureDesc::_LoadTexture() const
{
    // A reference that would leave the resource tree is refused like an empty one.
    if (m_rrTexture.IsEmpty() || !m_rrTexture.HasSafePath())
        m_pTexture._Set(nullptr);
    else
        m_pTexture = qCTexture::Request(m_rrTexture, qCTexture::RqUi);
}

// Measures only a texture that is already loaded; one still on its way gives 1, like a missing
// one.
void qC2dPictureDesc::_RefreshPictureRatio()
{
    qCTexture const* const p = m_pTexture.Get();
    // A texture without height has no ratio.
    if (p && p->GetResourceState() == qIResource::Loaded && p->HasSize() && p->GetHeight() != 0)
        m_fAspectRatio = p->GetDimensionsRatio();
    else
        m_fAspectRatio = 1.0f;
}

void qC2dPictureDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength())
        a_rsOut = m_sName;
    else if (m_rrTexture.GetFileName().GetLength())
        a_rsOut = m_rrTexture.GetFileName();
    else
        qC2dElementDesc::BuildShortName(a_rsOut);
}

// The result is a corner and a size, not two corners: with a 512 by 256 texture, top-left (0.25,
// 0.5) and size (0.5, 0.5) give 128, 128, 256, 128. A texture without a size gives all zeros.
qCIntRect qC2dPictureDesc::ComputePixelUVs(qCTexture const& a_roTexture) const
{
    using q2dLabelDescSafe::Pixels;
    unsigned int const W = a_roTexture.HasSize() ? a_roTexture.GetWidth() : 0;
    unsigned int const H = a_roTexture.HasSize() ? a_roTexture.GetHeight() : 0;
    return qCIntRect(Pixels(m_rUVs.m_v2TopLeft.m_fX, W), Pixels(m_rUVs.m_v2TopLeft.m_fY, H),
                     Pixels(m_rUVs.m_v2Size.m_fX, W), Pixels(m_rUVs.m_v2Size.m_fY, H));
}

void qC2dPictureDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                    qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    // The preview may run before registration or after unregistration has dropped the texture, so
    // it is requested here when missing.
    if (!m_pTexture.Get() && !m_rrTexture.IsEmpty())
        _LoadTexture();
    if (!m_pTexture.Get())
        return;
    using q2dLabelDescSafe::Finite;
    float const fX0 = Finite(m_rUVs.m_v2TopLeft.m_fX), fY0 = Finite(m_rUVs.m_v2TopLeft.m_fY);
    // The far corner is the near one plus the size, 0.25 + 0.5 = 0.75. The outer check catches a
    // sum of two finite values that overflows.
    float const fX1 = Finite(fX0 + Finite(m_rUVs.m_v2Size.m_fX)), fY1 = Finite(fY0 + Finite(m_rUVs.m_v2Size.m_fY));
    // Corners in the quad's order: top-left, top-right, bottom-right, bottom-left.
    qCVec2 const av2Uvs[4] = {qCVec2(fX0, fY0), qCVec2(fX1, fY0), qCVec2(fX1, fY1), qCVec2(fX0, fY1)};
    qCVec2 vA, vB;
    qCImDrawOpt oOptions(m_cColor);
    ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oOptions);
    a_roRenderer.Draw2dPicture(vA, vB, m_pTexture, av2Uvs, oOptions);
}

qCUIWindow* qC2dPictureDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIPicture* pPicture;
    if (m_rrTexture.IsEmpty())
        pPicture = a_roParent.AddPicture();
    else
    {
        _LoadTexture();
        pPicture = a_roParent.AddPicture(m_pTexture);
        pPicture->SetTexture(m_pTexture.Get());
        // The texture is null when _LoadTexture refused the path; the pixel rectangle needs its
        // dimensions, so it is skipped then.
        if (qCTexture* const pTexture = m_pTexture.Get())
            pPicture->SetPixelUVs(ComputePixelUVs(*pTexture), *pTexture);
        pPicture->m_cTint = m_cColor;
    }
    pPicture->m_fAngle = m_fRotation;
    pPicture->SetFlag(qCUIWindow::c_uFlagClip, false);
    pPicture->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    pPicture->SetFlag(qCUIWindow::c_uFlagFocusOnClick, false);
    pPicture->SetFlag(qCUIWindow::c_uFlagReceiveMouse, m_bMouse);
    return pPicture;
}

void qC2dPictureDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    if (!m_rrTexture.IsEmpty())
        _LoadTexture();
}

void qC2dPictureDesc::OnGameUnregister()
{
    qC2dElementDesc::OnGameUnregister();
    // Only the pointer is dropped; the reference stays, so a later registration, window or preview
    // can request the texture again.
    m_pTexture._Set(nullptr);
}
