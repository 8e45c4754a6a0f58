// The program's system message box: title, optional subtitle, message and
// OK / cancel, answered by keys or buttons, with an answer callback that
// runs once, at exit. The root state configures the screen once for all.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qRect.h"
#include "Common/Resource/qResourceRef.h"

class qCGameScene;
class qCInputKeyAction;
class qCUIEvent;
class qCUIGameButton;
class qCUILabel;
class qCUIWindow;

class qCModalSystemMessageGs : public qIGameState
{
    qDECLARE_CLASS(qCModalSystemMessageGs, qIGameState, 256487094)

public:
    enum EType : unsigned int
    {
        OkCancel = 0,       // OK answers true, cancel closes with false
        OkOnly = 1,         // the OK button moved halfway towards cancel's place
        NoButton = 2,       // closed only by code
    };
    using tPauseHook = qCTCall1<bool>;
    using tAnswerCall = qCTCall2<qCModalSystemMessageGs const&, bool>;

    static void ConfigureUi(qCGameScene* a_pScene, qCResourceRef const& a_roDesc, qCUIWindow* a_pParent,
                            qCIntRect const& a_roRect, tPauseHook const& a_roPauseHook);
    static void ConfigureKeys(qCInputKeyAction* a_pOk, qCInputKeyAction* a_pCancel);
    static bool IsConfigured();

    void Initialize(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsMessage, EType a_eType);
    void Initialize(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsSubtitle, qCTStr<char> const& a_rsMessage,
                    EType a_eType);

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PostUpdate(qSTime const& a_rt) override;

    void Ok();
    void Cancel();
    bool GetAnswer() const { return m_bAnswer; }
    EType GetType() const { return m_eType; }
    qCTString<char> const& GetTitle() const { return m_sTitle; }
    qCTString<char> const& GetMessage() const { return m_sMessage; }
    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }

    tAnswerCall m_oAnswerCall;      // set by the creator before pushing

private:
    void _Close();
    void _OnOkPressed(qCUIEvent&) { Ok(); }
    void _OnCancelPressed(qCUIEvent&) { Cancel(); }

    qCConsolesUiHolder m_oHolder;
    qCUILabel* m_pTitle = nullptr;
    qCUILabel* m_pSubtitle = nullptr;
    qCUILabel* m_pMessage = nullptr;
    qCUIWindow* m_pOkFrame = nullptr;
    qCUIWindow* m_pCancelFrame = nullptr;
    qCUIGameButton* m_pOkButton = nullptr;
    qCUIGameButton* m_pCancelButton = nullptr;
    qCTString<char> m_sTitle, m_sSubtitle, m_sMessage;
    bool m_bAnswer = false;
    float m_fInputDelay = -1.0f;
    float m_fClosingTimer = -1.0f;
    EType m_eType = OkCancel;
};
