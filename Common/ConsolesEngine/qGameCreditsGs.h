// The scrolling credits: a page built on a layer of the game desktop, one
// line window per credits line stacked in the page's line frame, the moving
// frame scrolled up until it has passed, then a fade-out and a pop. The back
// key or button leaves early.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Kernel/qStateObject.h"
#include "Common/Kernel/qString.h"
#include "Common/Resource/qResourceRef.h"

class qCGameScene;
class qCInputKeyAction;
class qCUIEvent;
class qCUIGameButton;
class qCUIWindow;
class qIGame;

// A kind of credits line: the label its sentence ids contain, the line's description.
class qCGameCreditsLineStyle
{
public:
    qCTString<char> m_sLabel;
    qCResourceRef m_oDesc;
};

class qCGameCreditsGs : public qIGameState, public qCTStateObject<qCGameCreditsGs, qSTime const&>
{
    qDECLARE_CLASS(qCGameCreditsGs, qIGameState, 267377384)

public:
    qCGameCreditsGs() = default;
    ~qCGameCreditsGs() override;

    void Setup(qIGame& a_roGame, qCGameScene& a_roScene, qCGameCredits const& a_roCredits);
    void SetupCreditDesc(qCResourceRef const& a_roPage, int a_iUiLayer);
    // Styles are tried in the order added: "Title" also occurs in "BigTitle".
    void SetupLineCreditDesc(qSGameCreditsLineType::EType a_eType, qCResourceRef const& a_roLine);
    void SetupInputs(qCInputKeyAction& a_roBack, qCInputKeyAction& a_roFast, qCInputKeyAction& a_roOther);
    // The lowest float for fast or other: 3 times or -2 times the normal speed.
    void SetupScrollSpeeds(float a_fNormal, float a_fFast, float a_fOther);

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PostUpdate(qSTime const& a_rt) override;

    qCUIWindow* GetPage() const { return m_oPageHolder.GetWindow(); }
    qCUIWindow* GetMovingFrame() const { return m_pMoving; }
    bool IsLeaving() const { return m_pfState == &qCGameCreditsGs::_StateLeaving; }

    qCTVector<qCTString<char>> m_vsSkipFragments;   // ids containing one of these take no line

private:
    void _BuildPage();
    void _BuildLines(qCUIWindow& a_roLineFrame, qCIntRect const& a_roRoot);
    void _DestroyLines();
    void _OnBack(qCUIEvent&);
    void _StateScrolling(qStateEvent::EType a_eEvent, qSTime const& a_rt);
    void _StateLeaving(qStateEvent::EType a_eEvent, qSTime const& a_rt);

    qIGame* m_pCreditsGame = nullptr;
    qCGameScene* m_pScene = nullptr;
    qCGameCredits const* m_pCredits = nullptr;
    int m_iUiLayer = -1;
    qCTVector<qCGameCreditsLineStyle> m_vStyles;
    qCResourceRef m_oPageDesc;
    qCConsolesUiHolder m_oPageHolder;
    qCUIWindow* m_pMoving = nullptr;
    qCTVector<qCConsolesUiHolder*> m_vpLineHolders;
    qCUIGameButton* m_pBackButton = nullptr;
    qCInputKeyAction* m_pBackKey = nullptr;
    qCInputKeyAction* m_pFastKey = nullptr;
    qCInputKeyAction* m_pOtherKey = nullptr;
    float m_fNormalSpeed = 50.0f, m_fFastSpeed = 300.0f, m_fOtherSpeed = 10.0f;
    float m_fTimer = 0.0f;
    int m_iStartPos = 0;
    float m_fCurrentPos = 0.0f;
    qSTime m_tLast;
};
