// The picture fade blocs and the black bars: windows on the context's
// desktop, their fades and their stored forms.
#include "Common/Cinematic/qPictureFadeCineBloc.h"

#include <algorithm>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Cinematic/qCinematicCommon.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"

// Registers four bloc classes and drives their pictures on the desktop from cinematic time. The
// picture blocs share one base: LoadData makes a hidden window, Entering shows it, Exiting hides
// it and UnloadData destroys it, while the two fades only add a fit to the desktop and an alpha
// computed from the local time on each Update. The black bars keep no window between plays:
// Entering creates the pair, Update places and fades it, Exiting destroys it. A window pointer
// that is null means there is nothing to draw, so the steps that use one test it first.
qIMPLEMENT_CLASS(qIPictureDurationCineBloc);
qIMPLEMENT_CLASS(qCPictureCineBlocFadeIn);
qIMPLEMENT_CLASS(qCPictureCineBlocFadeOut);
qIMPLEMENT_CLASS(qCCineBlocBlackBars);

namespace qPictureFadeCineBlocLocal
{
float Clamp01(float a_f)
{
    // Not-a-number fails the comparison and gives 0; 1.5 gives 1.
    return a_f > 0.0f ? std::min(a_f, 1.0f) : 0.0f;
}

void Delete(qCUIPicture*& a_rpWindow)
{
    qCUIPicture* const p = a_rpWindow;
    // The caller's pointer is cleared before the window goes, so nothing run by the destruction
    // can reach it through the bloc, and a second call does nothing.
    a_rpWindow = nullptr;
    if (p)
        p->DestroyAndDelete();
}

qCUIDesktop* ContextDesktop(qICineBloc const& a_roBloc)
{
    // Null without a cinematic; callers must test the result.
    return a_roBloc.m_pCinematic ? a_roBloc.m_pCinematic->m_oContext.GetDesktop() : nullptr;
}
} // namespace qPictureFadeCineBlocLocal

// ------------------------------------------------------------ picture base

void qIPictureDurationCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 is the form that also stores the time to stay still; Serialize tests it.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Picture duration cinematic bloc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/texture-16.png"_qs);
    _qRegisterAccessorProperty<qIPictureDurationCineBloc>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                          "Ui_GetTexture/Ui_SetTexture"_qs,
                                                          &qIPictureDurationCineBloc::Ui_GetTexture,
                                                          &qIPictureDurationCineBloc::Ui_SetTexture)
        .SetLabel("Picture"_qs);
    qIMetaProperty& roStill = _qRegisterAccessorProperty<qIPictureDurationCineBloc>(
        a_roMetaClass, qIMetaItem::GetNewDynamicId(), "GetTimeToStayStill/Ui_SetTimeToStayStill"_qs,
        &qIPictureDurationCineBloc::GetTimeToStayStill, &qIPictureDurationCineBloc::Ui_SetTimeToStayStill);
    roStill.SetLabel("Time to stay still"_qs);
    roStill.SetUnit(qCUnit::S);
}

unsigned int qIPictureDurationCineBloc::GetClassId() const
{
    return c_uClassId;
}

qIPictureDurationCineBloc::~qIPictureDurationCineBloc()
{
    _DestroyWindow();
}

bool qIPictureDurationCineBloc::Serialize(qISerializer& a_roSerializer)
{
    // Saving writes the newest form. Loading goes by the minor stored for this class, so data of
    // minor 0 ends after the picture and m_fTimeToStayStill keeps the value it had.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIDurationCineBloc::Serialize(a_roSerializer) || !m_rrPicture.Serialize(a_roSerializer, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_fTimeToStayStill, "");
}

qCUIDesktop* qIPictureDurationCineBloc::_GetDesktop() const
{
    return qPictureFadeCineBlocLocal::ContextDesktop(*this);
}

void qIPictureDurationCineBloc::_DestroyWindow()
{
    qPictureFadeCineBlocLocal::Delete(m_pWindow);
}

void qIPictureDurationCineBloc::_SetAlpha(float a_fAlpha)
{
    if (m_pWindow)
        m_pWindow->SetAlphaWhenVisible(qPictureFadeCineBlocLocal::Clamp01(a_fAlpha));
}

void qIPictureDurationCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    // An empty reference loads nothing; the texture test below then leaves the bloc without a
    // window.
    if (!m_rrPicture.IsEmpty())
    {
        m_rrPicture.Load(&qCTexture::RqUiStretch);
        m_pTexture._Set(m_rrPicture.GetResource());
    }
    qCUIDesktop* const pDesktop = _GetDesktop();
    if (!m_pTexture.Get() || !pDesktop)
        return;
    // A window from an earlier load is destroyed first, or its pointer would be overwritten and
    // the window lost.
    _DestroyWindow();
    m_pWindow = pDesktop->AddPicture(m_pTexture);
    // Hidden until Entering, since data may be loaded well before the bloc plays.
    m_pWindow->HideRightNow();
    m_pWindow->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
}

void qIPictureDurationCineBloc::UnloadData()
{
    // The reverse of LoadData: the window that shows the texture goes first, then the pointer to
    // it, then the resource.
    _DestroyWindow();
    m_pTexture._Set(nullptr);
    m_rrPicture.Unload();
    qIDurationCineBloc::UnloadData();
}

void qIPictureDurationCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    if (m_pWindow)
        m_pWindow->_SetVisible(true, true);
}

void qIPictureDurationCineBloc::Exiting(qSTime const& a_roTime)
{
    if (m_pWindow)
        m_pWindow->HideRightNow();
    qIDurationCineBloc::Exiting(a_roTime);
}

void qIPictureDurationCineBloc::Ui_SetTexture(qCResourceRef const& a_roRef)
{
    // The old resource is released while m_rrPicture still names it; after the assignment below it
    // could no longer be reached from here.
    if (m_bDataLoaded)
    {
        m_pTexture._Set(nullptr);
        m_rrPicture.Unload();
    }
    // Assigns only the untyped reference part, as the argument carries no texture type.
    static_cast<qCResourceRef&>(m_rrPicture) = a_roRef;
    if (m_bDataLoaded && !m_rrPicture.IsEmpty())
    {
        m_rrPicture.Load(&qCTexture::RqUiStretch);
        m_pTexture._Set(m_rrPicture.GetResource());
    }
    // Also the way out when data is not loaded: only the reference changes then, and LoadData
    // makes the window later.
    if (!m_pTexture.Get())
    {
        _DestroyWindow();
        return;
    }
    if (m_pWindow)
        m_pWindow->SetTexture(m_pTexture.Get());
    else if (qCUIDesktop* const pDesktop = _GetDesktop())
    {
        m_pWindow = pDesktop->AddPicture(m_pTexture);
        m_pWindow->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    }
    // Visibility follows the bloc's state: a picture changed during play shows at once, otherwise
    // the window waits for Entering.
    if (m_pWindow)
        m_pWindow->_SetVisible(m_bActive, true);
}

void qIPictureDurationCineBloc::Ui_SetTimeToStayStill(float a_f)
{
    // With a duration of 5, 7 is stored as 5 and -1 as 0.
    m_fTimeToStayStill = a_f > 0.0f ? std::min(a_f, GetDuration()) : 0.0f;
}

// ------------------------------------------------------------------- fades

void qCPictureCineBlocFadeIn::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Picture fade in"_qs);
}

// With a duration of 5 and 1 still, the alpha is 1 up to time 1, 1 - 2/4 = 0.5 at time 3 and 0 at
// time 5.
float qCPictureCineBlocFadeIn::ComputeAlpha(float a_fTime, float a_fDuration, float a_fStill)
{
    // A still time that fills the duration keeps the picture opaque throughout, and the test keeps
    // the divisor below positive.
    if (a_fStill >= a_fDuration || a_fTime < a_fStill)
        return 1.0f;
    return qPictureFadeCineBlocLocal::Clamp01(1.0f - (a_fTime - a_fStill) / (a_fDuration - a_fStill));
}

void qCPictureCineBlocFadeIn::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    // The points plot how far the screen is uncovered, the reverse of the picture's alpha.
    a_rvPoints.AddParam(qCVec2(0.0f, 0.0f));
    a_rvPoints.AddParam(qCVec2(m_fTimeToStayStill, 0.0f));
    a_rvPoints.AddParam(qCVec2(GetDuration(), 1.0f));
}

void qCPictureCineBlocFadeIn::Entering(qSTime const& a_roTime)
{
    qIPictureDurationCineBloc::Entering(a_roTime);
    if (!m_pWindow)
        return;
    m_pWindow->FitToParent(false, 0);
    // Set here so that the screen is covered even before the first Update.
    _SetAlpha(1.0f);
}

void qCPictureCineBlocFadeIn::Update(qSTime const& a_roTime)
{
    if (m_pWindow)
        _SetAlpha(ComputeAlpha(a_roTime.m_fTime, GetDuration(), m_fTimeToStayStill));
}

void qCPictureCineBlocFadeIn::Ui_SetTexture(qCResourceRef const& a_roRef)
{
    qIPictureDurationCineBloc::Ui_SetTexture(a_roRef);
    // The base may just have created a new window, which has not been fitted yet.
    if (m_pWindow)
        m_pWindow->FitToParent(false, 0);
}

void qCPictureCineBlocFadeOut::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Picture fade out"_qs);
}

// With a duration of 5 and 1 still, the fade lasts 4: the alpha is 0.5 at time 2, reaches 1 at
// time 4 and stays there.
float qCPictureCineBlocFadeOut::ComputeAlpha(float a_fTime, float a_fDuration, float a_fStill)
{
    float const fFade = a_fDuration - a_fStill;
    // Without any time left to fade, the division is skipped and the picture is opaque.
    if (fFade > 0.0f && a_fTime <= fFade)
        return qPictureFadeCineBlocLocal::Clamp01(a_fTime / fFade);
    return 1.0f;
}

void qCPictureCineBlocFadeOut::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    a_rvPoints.AddParam(qCVec2(0.0f, 1.0f));
    a_rvPoints.AddParam(qCVec2(GetDuration() - m_fTimeToStayStill, 0.0f));
    a_rvPoints.AddParam(qCVec2(GetDuration(), 0.0f));
}

void qCPictureCineBlocFadeOut::Entering(qSTime const& a_roTime)
{
    qIPictureDurationCineBloc::Entering(a_roTime);
    if (!m_pWindow)
        return;
    m_pWindow->FitToParent(false, 0);
    _SetAlpha(0.0f);
}

void qCPictureCineBlocFadeOut::Update(qSTime const& a_roTime)
{
    if (m_pWindow)
        _SetAlpha(ComputeAlpha(a_roTime.m_fTime, GetDuration(), m_fTimeToStayStill));
}

void qCPictureCineBlocFadeOut::Ui_SetTexture(qCResourceRef const& a_roRef)
{
    qIPictureDurationCineBloc::Ui_SetTexture(a_roRef);
    if (m_pWindow)
        m_pWindow->FitToParent(false, 0);
}

// -------------------------------------------------------------- black bars

void qCCineBlocBlackBars::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Black bars"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon-blackbars.png"_qs);
    qCCineBlocBlackBars const oSample;
    qCTMetaAttribute<float>& roFade = qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_fFadeDuration, "m_fFadeDuration");
    roFade.SetUnit(qCUnit::S);
    roFade.AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    qCineBlocAddAttribute(a_roMetaClass, oSample, oSample.m_bBehindAllWindows, "m_bBehindAllWindows");
}

void qCCineBlocBlackBars::qCBlackBars::Create(qCUIDesktop& a_roDesktop)
{
    // Entering again without an exit must not lose the earlier pair.
    Destroy();
    qIRenderModule const* const pRender = qIRenderModule::Get();
    qCTResourcePtr<qCTexture> pBlack;
    if (pRender)
        pBlack = pRender->m_apBuiltInTextures[qIRenderModule::Black];
    m_pTop = a_roDesktop.AddPicture(pBlack);
    m_pBottom = a_roDesktop.AddPicture(pBlack);
    // The bars have no place or height until the first Update, so they start transparent.
    SetAlpha(0.0f);
}

void qCCineBlocBlackBars::qCBlackBars::SetAlpha(float a_fAlpha)
{
    for (qCUIPicture* p : {m_pTop, m_pBottom})
        if (p)
            p->SetAlphaWhenVisible(a_fAlpha);
}

void qCCineBlocBlackBars::qCBlackBars::SetVisible(bool a_bVisible)
{
    for (qCUIPicture* p : {m_pTop, m_pBottom})
        if (p)
            p->_SetVisible(a_bVisible, true);
}

// For a 1920 x 1080 desktop and an aspect of 2.35, the picture is 1920 / 2.35 = 817 high and each
// bar (1080 - 817) / 2 = 131. The integer division leaves an odd row to the picture.
int qCCineBlocBlackBars::qCBlackBars::ComputeBarHeight(int a_iWidth, int a_iHeight, float a_fAspect)
{
    if (a_iHeight <= 0)
        return 0;
    float const fDesktop = static_cast<float>(a_iWidth) / static_cast<float>(a_iHeight);
    // Only a wider picture than the desktop's needs bars; that also keeps the divisor positive.
    if (!(a_fAspect > fDesktop))
        return 0;
    return (a_iHeight - qCinematicLocal::ToInt(fDesktop * static_cast<float>(a_iHeight) / a_fAspect)) / 2;
}

void qCCineBlocBlackBars::qCBlackBars::ReplaceBars(qCUIDesktop& a_roDesktop, float a_fAspect, bool a_bBehindAll)
{
    // Computed from the current size on every call, so the bars follow a desktop that changes size
    // during play.
    int const iHeight = ComputeBarHeight(a_roDesktop.GetWidth(), a_roDesktop.GetHeight(), a_fAspect);
    for (qCUIPicture* p : {m_pTop, m_pBottom})
    {
        if (!p)
            continue;
        p->FitToParent(false, 0);
        // After the fit, which would otherwise set the height to the desktop's.
        p->SetHeight(iHeight);
    }
    // Moved only once its height is set, as its position depends on it.
    if (m_pBottom)
        m_pBottom->MoveToBottom(false);
    if (!a_bBehindAll)
        return;
    for (qCUIPicture* p : {m_pTop, m_pBottom})
        if (p)
            p->SendToBack();
}

void qCCineBlocBlackBars::qCBlackBars::Destroy()
{
    qPictureFadeCineBlocLocal::Delete(m_pTop);
    qPictureFadeCineBlocLocal::Delete(m_pBottom);
}

qCCineBlocBlackBars::~qCCineBlocBlackBars()
{
    // qCBlackBars has no destructor of its own, so a bloc deleted while active must destroy the
    // windows here.
    m_oBars.Destroy();
}

bool qCCineBlocBlackBars::Serialize(qISerializer& a_roSerializer)
{
    // Data of minor 0 has no flag for the window order; m_bBehindAllWindows then keeps its value,
    // true by default.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fDuration, "")
        || !a_roSerializer.Serialize(m_fFadeDuration, "") || !a_roSerializer.Serialize(m_fAspectRatio, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_bBehindAllWindows, "");
}

void qCCineBlocBlackBars::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    // Without a desktop the pair stays null and Update stops early.
    if (qCUIDesktop* const pDesktop = qPictureFadeCineBlocLocal::ContextDesktop(*this))
        m_oBars.Create(*pDesktop);
}

// With a duration of 5 and a fade of 1, the alpha is 0.5 at time 0.5, 1 at time 2 and 0.25 at time
// 4.75. The fade in is tested first, so it wins where the two overlap.
float qCCineBlocBlackBars::ComputeAlpha(float a_fLocalTime) const
{
    float const fFade = m_fFadeDuration;
    // A fade of 0 means full bars at once, without a division; the negated test sends not-a-number
    // the same way.
    if (!(fFade > 1e-7f))
        return 1.0f;
    if (a_fLocalTime < fFade)
        return a_fLocalTime / fFade;
    if (a_fLocalTime > m_fDuration - fFade)
        return (m_fDuration - a_fLocalTime) / fFade;
    return 1.0f;
}

void qCCineBlocBlackBars::ReplaceBars()
{
    if (qCUIDesktop* const pDesktop = qPictureFadeCineBlocLocal::ContextDesktop(*this))
        m_oBars.ReplaceBars(*pDesktop, m_fAspectRatio, m_bBehindAllWindows);
}

void qCCineBlocBlackBars::Update(qSTime const& a_roTime)
{
    qICineBloc::Update(a_roTime);
    // Create makes both bars together, so the top one stands for the pair.
    if (!m_oBars.m_pTop)
        return;
    // Placed before the alpha is raised, so the bars are not seen at their initial size.
    ReplaceBars();
    m_oBars.SetAlpha(ComputeAlpha(a_roTime.m_fTime));
}

void qCCineBlocBlackBars::Exiting(qSTime const& a_roTime)
{
    m_oBars.Destroy();
    qICineBloc::Exiting(a_roTime);
}
