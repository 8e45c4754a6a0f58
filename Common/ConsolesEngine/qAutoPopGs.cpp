// Auto-pop states: exit keys, the black background, the three phases, and
// the description and picture pages.
#include "Common/ConsolesEngine/qAutoPopGs.h"

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGame.h"
#include "Common/Input/qInputModule.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <algorithm>
#include <cfloat>

// Runs a timed full-screen page as a game state. A derived OnEnter calls the base, creates the
// background and hands the page, or null, to _StartPage, which also zeroes the phase timers. Each
// derived PreUpdate first lets the base look for a reason to leave, then _UpdatePhases advances
// one timer and sets the page's alpha, or asks for the pop once no phase has time left. OnExit
// destroys the background before the base OnExit runs. The states only ask to be popped; they
// don't take themselves off the stack.
qIMPLEMENT_CLASS(qIAutoPopGs);
qIMPLEMENT_CLASS(qCAutoPopDescGs);
qIMPLEMENT_CLASS(qCAutoPopPictureGs);

namespace
{
// A phase shorter than this is skipped.
constexpr float c_fNoDuration = 1e-7f;

// Tests two status bits at once: bit 8 must be set and bit 1 clear, so a status of 8 or 10 passes
// while 9 and 0 fail.
bool AutoPopJustStroke(uint32_t a_uKey)
{
    // Just stroked and not eaten.
    return (qCInputModule::GetKeyState(a_uKey).m_uStatus & 9u) == 8u;
}
} // namespace

qIAutoPopGs::qIAutoPopGs()
{
    for (qSInputKey::EType e : {qSInputKey::KEY_Esc, qSInputKey::KEY_Space, qSInputKey::KEY_Return,
                                static_cast<qSInputKey::EType>(85), static_cast<qSInputKey::EType>(94),
                                static_cast<qSInputKey::EType>(95), static_cast<qSInputKey::EType>(96),
                                static_cast<qSInputKey::EType>(97), static_cast<qSInputKey::EType>(103)})
        m_veExitKeys.AddParam(e);
    m_oCursorRequest = qCTriBool(false);
}

void qIAutoPopGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    // Set at each entry rather than in the constructor, so a state object entered again also
    // ignores input in its first update.
    m_bSkipInput = true;
}

void qIAutoPopGs::PreUpdate(qSTime const& a_rt)
{
    if (m_bSkipInput)
    {
        // The exit test is skipped along with the keys. The derived PreUpdate still goes on to its
        // phases, so the fade starts in this same update.
        m_bSkipInput = false;
        return;
    }
    // Once the pop is asked for, the exit test is not called again.
    if (AskedForPop())
        return;
    if (m_oExitTest && m_oExitTest(a_rt))
    {
        AskPopThisStateRec();
        return;
    }
    for (unsigned int u = 0; u < m_veExitKeys.GetLength(); ++u)
        if (AutoPopJustStroke(m_veExitKeys[u]))
        {
            AskPopThisStateRec();
            return;
        }
}

qCUIPicture* qIAutoPopGs::_CreateBackground()
{
    qCUIWindow* const pDesktop = m_pGame ? m_pGame->GetDesktop() : nullptr;
    // With no game or no desktop both derived states run without a page: the phases still count
    // and still end in the pop.
    if (!pDesktop)
        return nullptr;
    qIRenderModule* const pRender = qIRenderModule::Get();
    m_pBackground = pRender ? pDesktop->AddPicture(pRender->m_apBuiltInTextures[qIRenderModule::Black])
                            : pDesktop->AddPicture();
    m_pBackground->m_pLayouter = &qIUILayouter::Null;
    m_pBackground->FitToParent(true, 0);
    return m_pBackground;
}

void qIAutoPopGs::_DestroyBackground()
{
    // The page is a child of the background, so its pointer must not outlive it. Both members are
    // null before the destruction, so a second call does nothing.
    m_pPage = nullptr;
    qCUIPicture* const p = m_pBackground;
    m_pBackground = nullptr;
    if (p)
        p->DestroyAndDelete();
}

void qIAutoPopGs::_StartPage(qCUIWindow* a_pPage)
{
    m_pPage = a_pPage;
    if (m_pPage)
    {
        // Visible but at alpha 0, so the page doesn't show before the first _UpdatePhases sets its
        // alpha.
        m_pPage->_SetVisible(true, true);
        m_pPage->SetAlphaWhenVisible(0.0f);
    }
    m_fFadeInTime = m_fDisplayTime = m_fFadeOutTime = 0.0f;
}

// Each call spends the whole frame time on one phase and carries nothing over. With a fade-in of 1
// s and frames of 0.4 s the timer goes 0.4, 0.8, 1.2 and the alpha 0.4, 0.8, 1; the extra 0.2 s is
// dropped and the display starts from zero in the next call.
void qIAutoPopGs::_UpdatePhases(qSTime const& a_rt, float a_fFadeIn, float a_fDisplay, float a_fFadeOut)
{
    if (!HasFocus(true) || AskedForPop())
        return;
    float fAlpha;
    // The duration check also keeps the division below from dividing by zero; zero and negative
    // durations skip the phase.
    if (a_fFadeIn > c_fNoDuration && m_fFadeInTime < a_fFadeIn)
    {
        m_fFadeInTime += a_rt.m_fDelta;
        fAlpha = std::min(1.0f, m_fFadeInTime / a_fFadeIn);
    }
    else if (a_fDisplay > c_fNoDuration && m_fDisplayTime < a_fDisplay)
    {
        m_fDisplayTime += a_rt.m_fDelta;
        fAlpha = 1.0f;
    }
    else if (a_fFadeOut > c_fNoDuration && m_fFadeOutTime < a_fFadeOut)
    {
        m_fFadeOutTime += a_rt.m_fDelta;
        fAlpha = std::max(0.0f, 1.0f - m_fFadeOutTime / a_fFadeOut);
    }
    else
    {
        AskPopThisStateRec();
        return;
    }
    if (m_pPage)
        m_pPage->SetAlphaWhenVisible(fAlpha);
}

void qCAutoPopDescInfo::Set(qCResourceRef const& a_roDesc, float a_fDisplay, float a_fFadeIn, float a_fFadeOut)
{
    m_oDesc = a_roDesc;
    // Only exactly -FLT_MAX takes the default; 0 is kept and skips the phase. Display comes first
    // here but second in _UpdatePhases, and swapped floats would still compile.
    m_fDisplayDuration = a_fDisplay == -FLT_MAX ? 2.0f : a_fDisplay;
    m_fFadeInDuration = a_fFadeIn == -FLT_MAX ? 1.0f : a_fFadeIn;
    m_fFadeOutDuration = a_fFadeOut == -FLT_MAX ? 1.0f : a_fFadeOut;
}

// ------------------------------------------------------------- description

void qCAutoPopDescGs::OnEnter(qSTime const& a_rt)
{
    qIAutoPopGs::OnEnter(a_rt);
    qCUIWindow* pPage = nullptr;
    if (qCUIPicture* const pBackground = _CreateBackground())
    {
        qC2dWindowDescWindow* const pWindow = new qC2dWindowDescWindow();
        pBackground->AddChild(*pWindow);
        pWindow->FitToParent(true, 0);
        pWindow->LoadAndBuildFromLevel(m_oInfo.m_oDesc, qCTStr<char>());
        pPage = pWindow;
    }
    _StartPage(pPage);
}

void qCAutoPopDescGs::PreUpdate(qSTime const& a_rt)
{
    qIAutoPopGs::PreUpdate(a_rt);
    _UpdatePhases(a_rt, m_oInfo.m_fFadeInDuration, m_oInfo.m_fDisplayDuration, m_oInfo.m_fFadeOutDuration);
}

void qCAutoPopDescGs::OnExit(qSTime const& a_rt)
{
    _DestroyBackground();
    qIAutoPopGs::OnExit(a_rt);
}

// ----------------------------------------------------------------- picture

void qCAutoPopPictureGs::OnEnter(qSTime const& a_rt)
{
    qIAutoPopGs::OnEnter(a_rt);
    m_bNoPicture = false;
    qCUIPicture* const pBackground = _CreateBackground();
    // Unset has two forms: a default reference, and one that holds only the texture class, which
    // is the member's initial value.
    if (m_rrPicture.IsDefault() || m_rrPicture == qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass()))
    {
        // Nothing to show: gone at the first update. Asked here, the stack
        // would pop the state inside the push, under its creator's feet.
        m_bNoPicture = true;
        _StartPage(nullptr);
        return;
    }
    m_pTexture = qCTexture::Request(m_rrPicture, qCTexture::RqUi);
    qCUIPicture* pPicture = nullptr;
    if (pBackground)
    {
        pPicture = pBackground->AddPicture(m_pTexture);
        qCTexture const* const pTexture = m_pTexture.Get();
        // A set ratio wins. The unset value is hugely negative and fails this test, so the
        // texture's own shape is used: 1024 by 512 gives 2. Without a texture or with a zero side
        // the picture fills the parent, which avoids a division by zero.
        if (m_fPictureRatio > c_fNoDuration)
            pPicture->FitToParentWithRatio(m_fPictureRatio);
        else if (pTexture && pTexture->GetWidth() && pTexture->GetHeight())
            pPicture->FitToParentWithRatio(static_cast<float>(pTexture->GetWidth()) /
                                           static_cast<float>(pTexture->GetHeight()));
        else
            pPicture->FitToParent(true, 0);
    }
    _StartPage(pPicture);
}

void qCAutoPopPictureGs::PreUpdate(qSTime const& a_rt)
{
    qIAutoPopGs::PreUpdate(a_rt);
    if (m_bNoPicture)
    {
        // Unlike _UpdatePhases, this asks without checking for focus.
        AskPopThisStateRec();
        return;
    }
    _UpdatePhases(a_rt, m_fFadeInDuration, m_fDisplayDuration, m_fFadeOutDuration);
}

void qCAutoPopPictureGs::OnExit(qSTime const& a_rt)
{
    _DestroyBackground();
    // Released only after the picture that shows it has gone with the background.
    m_pTexture = qCTResourcePtr<qCTexture>();
    qIAutoPopGs::OnExit(a_rt);
}
