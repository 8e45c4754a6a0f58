// The 2D element blocs: the window's life while active, its placement and
// fades, the text and picture elements and their stored forms.
#include "Common/Cinematic/q2dCineBloc.h"

#include "Common/Reflection/qMetaProperty.h"
#include "Common/Resource/qResourceRefMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"

qIMPLEMENT_CLASS(qICineBloc2dElement);
qIMPLEMENT_CLASS(qCCineBloc2dText);
qIMPLEMENT_CLASS(qCCineBloc2dPicture);

namespace q2dCineBlocLocal
{
qCUIDesktop* Desktop0()
{
    // Without a window manager there is no desktop, and callers then go on without a window.
    qCUIWindowMgr* const pMgr = qCUIWindow::GetMgr();
    return pMgr ? pMgr->GetDesktop(0) : nullptr;
}

// The texture reference is reflected as its typed kind, which must exist
// before the classes are built.
[[maybe_unused]] qIMetaClass* const s_pTextureRefClass = qCTRegisterClass<qCTResourceRef<qCTexture>>::Register();

bool SerializeAlign(qISerializer& a_roSerializer, qEGfxAlign::Type& a_re)
{
    // The enum travels as an unsigned int both ways. A failed read leaves the caller's value as it
    // was.
    unsigned int u = a_re;
    if (!a_roSerializer.Serialize(u, ""))
        return false;
    a_re = static_cast<qEGfxAlign::Type>(u);
    return true;
}
} // namespace q2dCineBlocLocal

void qICineBloc2dElement::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("2d cinematic bloc"_qs);
}

unsigned int qICineBloc2dElement::GetClassId() const
{
    return c_uClassId;
}

qICineBloc2dElement::~qICineBloc2dElement()
{
    // A bloc deleted while still active takes its window off the desktop with it.
    _DestroyWindow();
}

bool qICineBloc2dElement::Serialize(qISerializer& a_roSerializer)
{
    using namespace q2dCineBlocLocal;
    // There is no loaded class info when saving, so the current minor is named here. It must
    // change together with the version set in StaticConstructor, or the rows written would not
    // match the version stored with them.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fPosX, "")
        || !a_roSerializer.Serialize(m_fPosY, "") || !a_roSerializer.Serialize(m_fDuration, "")
        || !a_roSerializer.Serialize(m_fFadeDuration, ""))
        return false;
    // Reached only when loading, as saving uses minor 2. A stored 0.5 becomes offset 0 from a
    // centre reference, which is again the middle: 0.5 + 0.
    if (uMinor == 0)
    {
        // Older positions were centres in 0..1.
        m_eHReference = m_eVReference = m_eHPivot = m_eVPivot = qEGfxAlign::Center;
        m_fPosX -= 0.5f;
        m_fPosY -= 0.5f;
    }
    if (uMinor >= 1
        && (!a_roSerializer.Serialize(m_fSizeX, "") || !a_roSerializer.Serialize(m_fSizeY, "")
            || !SerializeAlign(a_roSerializer, m_eHReference) || !SerializeAlign(a_roSerializer, m_eVReference)
            || !SerializeAlign(a_roSerializer, m_eHPivot) || !SerializeAlign(a_roSerializer, m_eVPivot)))
        return false;
    // Minor 0 and 1 data leave m_bMustFitParent at the value it already has.
    return uMinor < 2 || a_roSerializer.Serialize(m_bMustFitParent, "");
}

bool qICineBloc2dElement::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Only version 1.0 under the former name is renamed; every other change is left to the base
    // class.
    if (a_roInfo.m_rsLoadedName == "qCCineBloc2dElement"_qs && a_roInfo.m_roLoadedInfo == qSClassInfo(1, 0))
        return a_roInfo.HandleClassNameChange("qCCineBloc2dElement"_qs, "qICineBloc2dElement"_qs);
    return qICineBloc::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qICineBloc2dElement::_DestroyWindow()
{
    // The member is cleared before the window goes, so nothing that runs during the destruction
    // can reach a dying window through GetWindow.
    qCUIWindow* const pWindow = m_pWindow;
    m_pWindow = nullptr;
    if (pWindow)
        pWindow->DestroyAndDelete();
}

void qICineBloc2dElement::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    // Entering again without an Exiting would otherwise leave the earlier window on the desktop
    // with nobody owning it.
    _DestroyWindow();
    qCUIDesktop* const pDesktop = q2dCineBlocLocal::Desktop0();
    if (!pDesktop)
        return;
    m_pWindow = Create2dElement(*pDesktop);
    if (!m_pWindow)
        return;
    // Opaque for now; the fade is applied by Update, which knows how to turn the local time into
    // an alpha.
    m_pWindow->SetAlphaWhenVisible(1.0f);
    _ReplaceWnd(true);
}

void qICineBloc2dElement::Exiting(qSTime const& a_roTime)
{
    qICineBloc::Exiting(a_roTime);
    _DestroyWindow();
}

float qICineBloc2dElement::ComputeAlpha(float a_fLocalTime) const
{
    float const fDuration = GetDuration();
    float const fFade = m_fFadeDuration;
    // A fade that is not positive never divides: alpha 1 throughout.
    if (!(fFade > 0.0f))
        return 1.0f;
    if (a_fLocalTime > fDuration - fFade)
        return 1.0f - (a_fLocalTime - (fDuration - fFade)) / fFade;
    if (a_fLocalTime < fFade)
        return a_fLocalTime / fFade;
    return 1.0f;
}

void qICineBloc2dElement::Update(qSTime const& a_roTime)
{
    qICineBloc::Update(a_roTime);
    if (!m_pWindow)
        return;
    m_pWindow->SetAlphaWhenVisible(ComputeAlpha(a_roTime.m_fTime));
    // Placed again on each update, so the window follows a desktop whose size or margins have
    // changed.
    _ReplaceWnd(true);
}

void qICineBloc2dElement::RebuildWindow()
{
    // An inactive bloc stays without a window; the changed setting takes effect at the next
    // Entering.
    if (!m_pWindow)
        return;
    // Saved first because the alpha lives in the window about to be destroyed, and the local time
    // needed to compute it again is not known here.
    float const fAlpha = m_pWindow->m_fAlpha;
    _DestroyWindow();
    qCUIDesktop* const pDesktop = q2dCineBlocLocal::Desktop0();
    if (!pDesktop)
        return;
    m_pWindow = Create2dElement(*pDesktop);
    if (!m_pWindow)
        return;
    m_pWindow->SetAlphaWhenVisible(fAlpha);
    _ReplaceWnd(true);
}

// Sizes first, then position, since the pivot offset depends on the final size. Sizes are
// fractions of the parent's full size, positions of its size without margins: a 1280 by 720 parent
// with margins of 5 gives sizes from 1280 by 720 and positions from 1270 by 710. Does nothing
// without a window or a parent, so the setters may call it at any time.
void qICineBloc2dElement::_ReplaceWnd(bool a_bFit)
{
    if (!m_pWindow || !m_pWindow->m_pParent)
        return;
    qCUIWindow& roWindow = *m_pWindow;
    qCUIWindow const& roParent = *roWindow.m_pParent;
    int const iInnerW = roParent.GetWidth() - roParent.m_InnerMargin.m_iLeft - roParent.m_InnerMargin.m_iRight;
    int const iInnerH = roParent.GetHeight() - roParent.m_InnerMargin.m_iTop - roParent.m_InnerMargin.m_iBottom;
    // Taken before any resizing; a window of no height counts as square.
    float const fAspect = roWindow.GetHeight() != 0
                              ? static_cast<float>(roWindow.GetWidth()) / static_cast<float>(roWindow.GetHeight())
                              : 1.0f;
    if (m_fSizeX != 0.0f)
    {
        int const iWidth = qCinematicLocal::ToInt(m_fSizeX * static_cast<float>(roParent.GetWidth()));
        // With only the width given, the height follows the aspect: 640 wide at aspect 2 is 320
        // high. With both given, the height is kept for now and the next block replaces it.
        int const iHeight = m_fSizeY == 0.0f ? qCinematicLocal::ToInt(static_cast<float>(iWidth) / fAspect) : roWindow.GetHeight();
        roWindow.SetSize(iWidth, iHeight, true);
    }
    if (m_fSizeY != 0.0f)
    {
        int const iHeight = qCinematicLocal::ToInt(m_fSizeY * static_cast<float>(roParent.GetHeight()));
        // When a width was given too, the one just set is kept, so the two fractions together may
        // change the aspect.
        int const iWidth = m_fSizeX == 0.0f ? qCinematicLocal::ToInt(fAspect * static_cast<float>(iHeight)) : roWindow.GetWidth();
        roWindow.SetSize(iWidth, iHeight, true);
    }
    // The reference picks a point in the inner area, the position shifts it, and the pivot says
    // which point of the window lands there. Centre on centre with offset 0 in 1270 pixels and a
    // width of 32 gives 635 - 16 = 619.
    int iX = qCinematicLocal::ToInt((AlignFactor(m_eHReference) + m_fPosX) * static_cast<float>(iInnerW))
           - qCinematicLocal::ToInt(AlignFactor(m_eHPivot) * static_cast<float>(roWindow.GetWidth()));
    int const iY = qCinematicLocal::ToInt((AlignFactor(m_eVReference) + m_fPosY) * static_cast<float>(iInnerH))
                 - qCinematicLocal::ToInt(AlignFactor(m_eVPivot) * static_cast<float>(roWindow.GetHeight()));
    bool const bFit = m_bMustFitParent && a_bFit;
    // Only an overflow on the left shrinks the window. One on another side is left to
    // EnsureFitsInParent below.
    if (bFit && iX < 0)
    {
        // Told before the width is cut, because the text bloc works out its smaller zoom from the
        // label's width as it still is.
        OnSizeProblems(roParent.GetSize());
        roWindow.FitToParentWidth();
        iX = 0;
    }
    roWindow._SetPosition(qCInt2(iX, iY));
    // After the placement, so what is kept inside is where the window really is.
    if (bFit)
        roWindow.EnsureFitsInParent(false);
}

void qCCineBloc2dText::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("2d text cinematic bloc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
}

bool qCCineBloc2dText::Serialize(qISerializer& a_roSerializer)
{
    // This is the text class's own minor, independent of the element's, which the base call reads
    // for itself.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc2dElement::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_sText, "")
        || !a_roSerializer.Serialize(m_fTextZoom, "") || !qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cColor, ""))
        return false;
    if (uMinor >= 1 && (!m_rrLocalText.Serialize(a_roSerializer, "") || !a_roSerializer.Serialize(m_uSentence, "")))
        return false;
    return uMinor < 2 || m_rrFont.Serialize(a_roSerializer, "");
}

void qCCineBloc2dText::LoadData()
{
    // Until this has run, m_pLocalText is null and GetShownText falls back to the literal text.
    qICineBloc2dElement::LoadData();
    if (!m_rrLocalText.IsEmpty())
    {
        m_rrLocalText.Load();
        m_pLocalText = m_rrLocalText.GetResource();
    }
    if (!m_rrFont.IsEmpty())
    {
        m_rrFont.Load();
        m_pFont._Set(m_rrFont.GetResource());
    }
}

qCTStr<char> qCCineBloc2dText::GetShownText() const
{
    // The reference is tested as well as the pointer, so clearing the reference brings the literal
    // text back even while the pointer is still set.
    if (!m_rrLocalText.IsEmpty() && m_pLocalText && m_uSentence < m_pLocalText->GetSentencesCount())
        return m_pLocalText->GetSentence(m_uSentence);
    return m_sText;
}

void qCCineBloc2dText::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (!m_rrLocalText.IsEmpty() && m_pLocalText)
        a_rsOut = m_pLocalText->GetId(m_uSentence);
    else
        a_rsOut = m_sText;
}

qCUIWindow* qCCineBloc2dText::Create2dElement(qCUIWindow& a_roParent)
{
    qCUILabel* const pLabel = a_roParent.AddLabel(GetShownText(), false);
    // A font that is not set or did not load leaves the label with the font it was created with.
    if (!m_rrFont.IsEmpty() && m_pFont.Get())
        pLabel->SetFont(m_pFont.Get());
    pLabel->SetTextZoom(m_fTextZoom);
    pLabel->SetTextColor(m_cColor);
    pLabel->SetTextAlign(qEGfxAlign::Center, qEGfxAlign::Center);
    return pLabel;
}

// A label 1600 wide on a 1280 parent at zoom 1 gets 1280 / 1600 = 0.8. The factor applies to the
// bloc's own zoom, which stays unchanged, so a rebuilt window starts from the full zoom. Once the
// label has been cut to the parent's inner width the test fails, and later placements keep the
// lowered zoom.
void qCCineBloc2dText::OnSizeProblems(qCInt2 const& a_roParentSize)
{
    qCUILabel* const pLabel = static_cast<qCUILabel*>(m_pWindow);
    if (pLabel && pLabel->GetWidth() > a_roParentSize.m_iX)
        pLabel->SetTextZoom(static_cast<float>(a_roParentSize.m_iX) / static_cast<float>(pLabel->GetWidth()) * m_fTextZoom);
}

void qCCineBloc2dPicture::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("2d text Cinematic picture"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/texture-16.png"_qs);
    // Registered through the accessors rather than the fields, so that an edit goes through
    // SetTexRef or SetZoom and the visible window is rebuilt.
    _qRegisterAccessorProperty<qCCineBloc2dPicture>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "GetTexRef/SetTexRef"_qs,
                                                    &qCCineBloc2dPicture::GetTexRef, &qCCineBloc2dPicture::SetTexRef)
        .SetLabel("Texture"_qs);
    _qRegisterAccessorProperty<qCCineBloc2dPicture>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "GetZoom/SetZoom"_qs,
                                                    &qCCineBloc2dPicture::GetZoom, &qCCineBloc2dPicture::SetZoom)
        .SetLabel("Zoom"_qs);
}

bool qCCineBloc2dPicture::Serialize(qISerializer& a_roSerializer)
{
    return qICineBloc2dElement::Serialize(a_roSerializer) && m_rrTexture.Serialize(a_roSerializer, "")
        && a_roSerializer.Serialize(m_fZoom, "");
}

void qCCineBloc2dPicture::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = m_rrTexture.m_sStreamId;
}

void qCCineBloc2dPicture::LoadData()
{
    qICineBloc2dElement::LoadData();
    if (m_rrTexture.IsEmpty())
        return;
    m_rrTexture.Load(&qCTexture::RqUi);
    m_pTexture._Set(m_rrTexture.GetResource());
}

qCUIWindow* qCCineBloc2dPicture::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIPicture* const pPicture = a_roParent.AddPicture(m_pTexture);
    // At zoom 1 the picture keeps the size the toolkit gave it.
    if (m_fZoom != 1.0f)
        pPicture->SetSize(qCinematicLocal::ToInt(static_cast<float>(pPicture->GetWidth()) * m_fZoom),
                          qCinematicLocal::ToInt(static_cast<float>(pPicture->GetHeight()) * m_fZoom), true);
    return pPicture;
}
