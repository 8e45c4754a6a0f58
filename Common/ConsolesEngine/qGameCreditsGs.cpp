// The credits: page and line building, scrolling, leaving.
#include "Common/ConsolesEngine/qGameCreditsGs.h"

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIWindow.h"

#include <cfloat>
#include <cmath>

// Builds a credits page with its stacked lines on entry and scrolls it with a two-state machine.
// The Setup calls store what OnEnter needs, so they come before the push. PostUpdate hands the
// update event to the current state function while the game state has focus. Scrolling waits for
// the fade-in, moves the frame and switches to leaving at the end or on a back press; leaving
// waits for the fade-out and pops. OnExit destroys the lines, then the page, and forgets the game,
// scene, credits and page description.
qIMPLEMENT_CLASS(qCGameCreditsGs);

namespace
{
// An empty part matches nothing, so an empty skip fragment cannot remove every line. 0xFFFFFFFF is
// the search's "not found".
bool CreditsContains(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPart)
{
    return a_rsPart.GetLength() && a_rsText.FindFirstIndex(a_rsPart) != 0xFFFFFFFFu;
}
} // namespace

// Frees the line holders when OnExit has not run; after OnExit the list is empty and this does
// nothing.
qCGameCreditsGs::~qCGameCreditsGs() { _DestroyLines(); }

void qCGameCreditsGs::Setup(qIGame& a_roGame, qCGameScene& a_roScene, qCGameCredits const& a_roCredits)
{
    // Only addresses are kept: the three objects must live until OnExit, which sets the pointers
    // back to null. A state entered again needs this call again.
    m_pCreditsGame = &a_roGame;
    m_pScene = &a_roScene;
    m_pCredits = &a_roCredits;
}

void qCGameCreditsGs::SetupCreditDesc(qCResourceRef const& a_roPage, int a_iUiLayer)
{
    m_oPageDesc = a_roPage;
    m_iUiLayer = a_iUiLayer;
}

void qCGameCreditsGs::SetupLineCreditDesc(qSGameCreditsLineType::EType a_eType, qCResourceRef const& a_roLine)
{
    char const* const szLabel = qSGameCreditsLineType::GetLabel(a_eType);
    if (!szLabel)
        return;
    // Styles are appended, never replaced. A second one for the same type has no effect, since
    // _BuildLines stops at the first match.
    qCGameCreditsLineStyle& ro = m_vStyles.Add();
    ro.m_sLabel = qCTStr<char>(szLabel);
    ro.m_oDesc = a_roLine;
}

void qCGameCreditsGs::SetupInputs(qCInputKeyAction& a_roBack, qCInputKeyAction& a_roFast, qCInputKeyAction& a_roOther)
{
    m_pBackKey = &a_roBack;
    m_pFastKey = &a_roFast;
    m_pOtherKey = &a_roOther;
}

void qCGameCreditsGs::SetupScrollSpeeds(float a_fNormal, float a_fFast, float a_fOther)
{
    m_fNormalSpeed = a_fNormal;
    // A normal speed of 50 gives 150 for fast and -100 for other; a negative speed moves the frame
    // back down.
    m_fFastSpeed = a_fFast == -FLT_MAX ? 3.0f * a_fNormal : a_fFast;
    m_fOtherSpeed = a_fOther == -FLT_MAX ? -2.0f * a_fNormal : a_fOther;
}

void qCGameCreditsGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    // _OnBack receives no time and uses this one, so it is set before the button is connected.
    m_tLast = a_rt;
    _BuildPage();
    // The page must exist by now: the enter event reads the moving frame's start position.
    ChangeState(&qCGameCreditsGs::_StateScrolling, a_rt);
}

void qCGameCreditsGs::_BuildPage()
{
    // Each early return here leaves m_pMoving null, and _StateScrolling then goes straight on to
    // leaving.
    qCGameUiDesktop* const pDesktop = m_pCreditsGame ? m_pCreditsGame->GetGameDesktop() : nullptr;
    if (!pDesktop || !m_pScene)
        return;
    qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(m_iUiLayer);
    qCIntRect const oRoot = pDesktop->GetRootRect();
    if (!pLayer || !m_oPageHolder.CreateGameUiFromLevel(*m_pScene, m_oPageDesc, *pLayer, oRoot))
        return;
    qCUIWindow& roPage = *m_oPageHolder.GetWindow();
    // Scrolling waits for this long, until the page has faded in.
    m_fTimer = qConsolesFadeTime(roPage);
    // Hiding at once and then showing makes the page fade in from nothing.
    m_oPageHolder.SetVisibleRightNow(false);
    m_oPageHolder.SetVisible(true);
    m_pBackButton = roPage.FindChildByIdentifierRecT<qCUIGameButton>("BACK_BUTTON"_qs);
    if (m_pBackButton)
        m_pBackButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCGameCreditsGs::_OnBack);
    // Found before the lines are built, because _BuildLines resizes it at its end.
    m_pMoving = roPage.FindChildByIdentifierRec("MOVING_FRAME"_qs);
    if (qCUIWindow* const pLineFrame = roPage.FindChildByIdentifierRec("LINE_FRAME"_qs))
        _BuildLines(*pLineFrame, oRoot);
}

void qCGameCreditsGs::_BuildLines(qCUIWindow& a_roLineFrame, qCIntRect const& a_roRoot)
{
    if (!m_pCredits)
        return;
    // The y of the next line, which is also the total height so far. Heights of 52, 52 and 84 put
    // the lines at 0, 52 and 104 and end at 188.
    int iRunning = 0;
    for (unsigned int u = 0; u < m_pCredits->m_vpLines.GetLength(); ++u)
    {
        qCGameCreditsLine const* const pLine = m_pCredits->m_vpLines[u];
        if (!pLine)
            continue;
        // Skipping and styling look at the sentence's id, not at the text shown.
        qCTStr<char> const sId = pLine->m_oSentence.GetId();
        bool bSkip = false;
        for (unsigned int i = 0; i < m_vsSkipFragments.GetLength() && !bSkip; ++i)
            bSkip = CreditsContains(sId, m_vsSkipFragments[i]);
        qCGameCreditsLineStyle const* pStyle = nullptr;
        for (unsigned int i = 0; i < m_vStyles.GetLength() && !pStyle; ++i)
            if (CreditsContains(sId, m_vStyles[i].m_sLabel))
                pStyle = &m_vStyles[i];
        // A line without a style, or whose description fails, takes no room.
        if (bSkip || !pStyle)
            continue;
        qCConsolesUiHolder* const pHolder = new qCConsolesUiHolder();
        // Stored before the build, so that _DestroyLines also frees a holder whose build fails.
        m_vpLineHolders.AddParam(pHolder);
        if (!pHolder->CreateGameUiFromLevel(*m_pScene, pStyle->m_oDesc, a_roLineFrame, a_roRoot))
            continue;
        qCUIWindow& roLine = *pHolder->GetWindow();
        if (qCUILabel* const pLabel = roLine.FindChildByIdentifierRecT<qCUILabel>("LABEL"_qs))
        {
            // The title goes in first, since the wrapped height is computed from it.
            pLabel->SetTitle(pLine->m_oSentence.GetSentence());
            // Sizes read before either changes: a resize may lay the other out.
            int const iOld = pLabel->GetHeight();
            int const iLine = roLine.GetHeight();
            int const iNew = pLabel->ComputeHeightFromWrappedText();
            pLabel->SetSize(pLabel->GetWidth(), iNew, true);
            // The line changes by as much as its label: 72 with a label going from 36 to 16
            // becomes 52, and with one going from 36 to 48 becomes 84.
            roLine.SetSize(roLine.GetWidth(), iLine + iNew - iOld, true);
        }
        roLine._SetPosition(qCInt2(roLine.GetPos().m_iX, iRunning));
        iRunning += roLine.GetHeight();
    }
    a_roLineFrame.SetSize(a_roLineFrame.GetWidth(), iRunning, true);
    // The moving frame must reach down to the last line, because its height decides where the
    // scroll ends: 188 of lines starting at 180 give 368.
    if (m_pMoving)
        m_pMoving->SetSize(m_pMoving->GetWidth(), iRunning + a_roLineFrame.GetPos().m_iY, true);
}

void qCGameCreditsGs::_OnBack(qCUIEvent&)
{
    // A second press while leaving would enter the state again and restart the fade timer.
    if (!IsLeaving())
        ChangeState(&qCGameCreditsGs::_StateLeaving, m_tLast);
}

void qCGameCreditsGs::PostUpdate(qSTime const& a_rt)
{
    m_tLast = a_rt;
    if (m_pfState && HasFocus(true))
        (this->*m_pfState)(qStateEvent::eUpdate, a_rt);
}

void qCGameCreditsGs::_StateScrolling(qStateEvent::EType a_eEvent, qSTime const& a_rt)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        if (m_pMoving)
        {
            m_iStartPos = m_pMoving->GetPos().m_iY;
            m_fCurrentPos = static_cast<float>(m_iStartPos);
        }
        return;
    }
    if (a_eEvent != qStateEvent::eUpdate)
        return;
    // The frame that uses up the timer does not scroll yet: with 0.5 s and frames of 0.0625 s, the
    // ninth is the first to move.
    if (m_fTimer > 0.0f)
    {
        m_fTimer -= a_rt.m_fDelta;
        return;
    }
    if (!m_pMoving)
    {
        ChangeState(&qCGameCreditsGs::_StateLeaving, a_rt);
        return;
    }
    float fSpeed = m_fNormalSpeed;
    // Fast wins when both keys are held.
    if (m_pFastKey && m_pFastKey->GetPressed())
        fSpeed = m_fFastSpeed;
    else if (m_pOtherKey && m_pOtherKey->GetPressed())
        fSpeed = m_fOtherSpeed;
    // The exact position stays in a float and only the window gets a rounded one. At 50 pixels a
    // second a 0.0625 s frame moves 3.125, and rounding the stored value would lose the 0.125 each
    // time.
    m_fCurrentPos -= fSpeed * a_rt.m_fDelta;
    int const iPos = static_cast<int>(std::lround(m_fCurrentPos));
    // The frame has passed once it has risen by its own height: from 0 with a height of 368 it
    // stops at -368, even if the last step went further.
    int const iEnd = m_iStartPos - m_pMoving->GetHeight();
    if (iPos > iEnd)
        m_pMoving->_SetPosition(qCInt2(m_pMoving->GetPos().m_iX, iPos));
    else
    {
        m_pMoving->_SetPosition(qCInt2(m_pMoving->GetPos().m_iX, iEnd));
        ChangeState(&qCGameCreditsGs::_StateLeaving, a_rt);
        return;
    }
    // The key presses the button instead of changing state itself, so key and button both leave
    // through _OnBack.
    if (m_pBackButton && m_pBackKey && m_pBackKey->_GetAndEat(m_pBackKey->GetJustStroke()))
        m_pBackButton->ManualPress();
}

void qCGameCreditsGs::_StateLeaving(qStateEvent::EType a_eEvent, qSTime const& a_rt)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        m_oPageHolder.SetVisible(false);
        // Without a page the timer is 0 and the first update pops. The fade time has to be finite,
        // because subtracting frame times never brings NaN or infinity down to 0.
        m_fTimer = m_oPageHolder.GetWindow() ? qConsolesFadeTime(*m_oPageHolder.GetWindow()) : 0.0f;
        return;
    }
    if (a_eEvent != qStateEvent::eUpdate)
        return;
    m_fTimer -= a_rt.m_fDelta;
    if (m_fTimer <= 0.0f)
        AskPopThisStateRec();
}

void qCGameCreditsGs::_DestroyLines()
{
    for (unsigned int u = 0; u < m_vpLineHolders.GetLength(); ++u)
    {
        // The window goes before the holder that owns it, and the list is cleared so that a second
        // call finds nothing to delete.
        m_vpLineHolders[u]->DestroyGameUi();
        delete m_vpLineHolders[u];
    }
    m_vpLineHolders.Clear();
}

void qCGameCreditsGs::OnExit(qSTime const& a_rt)
{
    ChangeState(nullptr, a_rt);
    // The line windows sit inside the page's line frame, so they are destroyed while that frame
    // still exists.
    _DestroyLines();
    m_oPageHolder.DestroyGameUi();
    m_pMoving = nullptr;
    m_pBackButton = nullptr;
    m_pCreditsGame = nullptr;
    m_pScene = nullptr;
    m_pCredits = nullptr;
    m_oPageDesc = qCResourceRef();
    qIGameState::OnExit(a_rt);
}
