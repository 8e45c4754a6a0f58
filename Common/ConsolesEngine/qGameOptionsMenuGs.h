// The generic options menu: a game state owning option entries stacked into
// navigable zones, each entry a small screen of its own that edits one value
// the caller owns through a pointer. The menu knows nothing of where values
// are stored or applied: the game's menu binds, listens and saves. The key
// listener state waits for one key, mouse button or pad input.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qString.h"
#include "Common/Localization/qLocalText.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qScreenDevice.h"
#include "Common/Resource/qResourceRef.h"

class qCGameOptionsMenuGs;
class qCGameScene;
class qCUIEvent;
class qCUIGameButton;
class qCUIGameInputDisplay;
class qCUILabel;
class qCUINavigableZone;
class qCUIPicture;
class qCUIScrollBar;
class qCUIValueEvent;

class qCOptionsMenuElementGameUi : public qCConsolesUiHolder
{
public:
    typedef qCTCallSignal1<qCOptionsMenuElementGameUi&> tSignal;

    ~qCOptionsMenuElementGameUi() override = default;
    void GameUiCreated(qCUIWindow& a_roWindow) override;   // the five parts found; each may be missing
    void GameUiDestroying() override;                       // the parts stay: entries are not reused

    virtual bool CanPressLeft() const = 0;
    virtual bool CanPressRight() const = 0;
    virtual void OnLeftPressed();                           // a player change
    virtual void OnRightPressed();
    // Pure, with the base part every kind runs last: the side buttons enabled
    // by CanPressLeft / CanPressRight when both exist.
    virtual void UpdateDisplay() = 0;

    // The title; with both side buttons, their presses wired and the main
    // button refusing; then UpdateDisplay. Each kind's Init ends with it.
    void Init(qCTStr<char> const& a_rsTitle);
    bool IsSelected() const;                                // shown and its zone's current

    qCUIGameButton* m_pMainButton = nullptr;
    qCUILabel* m_pTitleLabel = nullptr;
    qCUILabel* m_pValueLabel = nullptr;
    qCUIGameButton* m_pLeftButton = nullptr;
    qCUIGameButton* m_pRightButton = nullptr;
    tSignal m_oValueChangedSignal;                          // any change
    tSignal m_oChangedByPlayerSignal;                       // only the player's

protected:
    void _ProgramChange();                                  // value-changed, then UpdateDisplay
    void _PlayerChange();                                   // value-changed, changed-by-player, UpdateDisplay
    void _SetValueText(qCTStr<char> const& a_rsText);       // nothing without a value label

private:
    void _OnLeftButton(qCUIEvent&) { OnLeftPressed(); }
    void _OnRightButton(qCUIEvent&) { OnRightPressed(); }
};

class qCOptionsMenuToggleElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    void Init(qCTStr<char> const& a_rsTitle, bool* a_pbValue, qCTStr<char> const& a_rsOn, qCTStr<char> const& a_rsOff,
              bool a_bAlwaysPressable);
    void SetValue(bool a_bValue);
    bool CanPressLeft() const override;
    bool CanPressRight() const override;
    void OnLeftPressed() override {}
    void OnRightPressed() override {}
    void UpdateDisplay() override;
    void Flip();                                            // the main button's press: a player change

    bool* m_pbValue = nullptr;
    qCTString<char> m_sOnText;
    qCTString<char> m_sOffText;
    bool m_bAlwaysPressable = true;

private:
    void _OnMainButton(qCUIEvent&) { Flip(); }
};

class qCOptionsMenuRatioElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    void GameUiCreated(qCUIWindow& a_roWindow) override;   // also the gauge, "VALUE_SCROLLBAR"
    void Init(qCTStr<char> const& a_rsTitle, float* a_pfValue, float a_fMin, float a_fMax, float a_fStep);
    void SetValue(float a_fValue);
    bool CanPressLeft() const override;
    bool CanPressRight() const override;
    void OnLeftPressed() override;                          // one step down, not below the minimum
    void OnRightPressed() override;                         // one step up, not above the maximum
    void UpdateDisplay() override;
    // The gauge's fill for the value: 0 for an empty range.
    float GetGaugeRatio() const;

    float* m_pfValue = nullptr;
    qCUIScrollBar* m_pScrollBar = nullptr;
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;
    float m_fStep = 0.05f;

private:
    void _OnScrollValueChanged(qCUIValueEvent& a_roEvent);   // a drag: (1 - p) min + p max
};

class qCOptionsMenuMultiChoiceElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    void Init(qCTStr<char> const& a_rsTitle, uint32_t* a_puIndex, qCTVector<qCTString<char>> const& a_rvsChoices,
              bool* a_pbCustom, qCTStr<char> const& a_rsCustomText);
    void SetValue(uint32_t a_uIndex);                       // the custom flag cleared too
    void SetValueToCustom();                                // no signal
    bool CanPressLeft() const override;
    bool CanPressRight() const override;
    // Custom mode only leaves it; an index past the choices comes back to
    // the last one before moving.
    void OnLeftPressed() override;
    void OnRightPressed() override;
    void UpdateDisplay() override;                          // an index past the choices shows nothing

    uint32_t* m_puIndex = nullptr;
    qCTVector<qCTString<char>> m_vsChoices;
    bool* m_pbCustom = nullptr;
    qCTString<char> m_sCustomText;

private:
    bool _IsCustom() const { return m_pbCustom && *m_pbCustom; }
    void _Move(int a_iDelta);
};

class qCOptionsMenuDisplayScreenElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    void Init(qCTStr<char> const& a_rsTitle, qCTString<char>* a_psScreenName, qCTStr<char> const& a_rsDefaultText);
    // An empty or unknown name: the default screen, no signal.
    void SetValue(qCTStr<char> const& a_rsName);
    bool CanPressLeft() const override;
    bool CanPressRight() const override;
    void OnLeftPressed() override;
    void OnRightPressed() override;
    void UpdateDisplay() override;
    unsigned int GetDisplayScreenId() const { return m_iIndex < 0 ? 0u : unsigned(m_iIndex); }

    qCTString<char>* m_psScreenName = nullptr;
    int32_t m_iIndex = -1;
    qCTString<char> m_sDefaultText;

private:
    void _Select(int32_t a_iIndex);
};

class qCOptionsMenuDisplayResolutionElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    // Follows the screen entry: a player change of the screen validates the
    // value again against the new screen's list.
    void Init(qCTStr<char> const& a_rsTitle, qCUInt2* a_pu2Value, qCOptionsMenuDisplayScreenElementGameUi& a_roScreen,
              qCTStr<char> const& a_rsDefaultText);
    // A size of the list; anything else, 0 x 0 included, is the default, silently.
    void SetValue(qCUInt2 const& a_u2Size);
    bool CanPressLeft() const override;
    bool CanPressRight() const override;
    void OnLeftPressed() override;                          // the next smaller size
    void OnRightPressed() override;                         // the next larger, then the default
    void UpdateDisplay() override;
    // The chosen screen's 32-bit sizes, one each, largest first.
    void BuildResolutionList(qCTVector<qCUInt2>& a_rvOut) const;

    qCUInt2* m_pu2Value = nullptr;
    int32_t m_iIndex = -1;
    qCOptionsMenuDisplayScreenElementGameUi* m_pScreen = nullptr;
    qCTString<char> m_sDefaultText;

private:
    void _OnScreenChanged(qCOptionsMenuElementGameUi&);
    void _Select(int32_t a_iIndex);
};

class qCOptionsMenuLanguageElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    ~qCOptionsMenuLanguageElementGameUi() override;
    void Init(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsKind, qSLanguage::EType& a_reLanguage,
              qCTResourcePtr<qCLocalText> const& a_rTexts, qCTStr<char> const& a_rsDefaultText);
    bool CanPressLeft() const override { return m_uIndex != 0; }
    bool CanPressRight() const override { return m_uIndex < m_uCount; }
    // The default position lies after the last language; unguarded calls wrap.
    void OnLeftPressed() override;
    void OnRightPressed() override;
    // Shows the bound language; raises nothing.
    void UpdateDisplay() override;

    qCTString<char> m_sKind;
    qCTString<char> m_sDefaultText;
    qSLanguage::EType* m_peLanguages = nullptr;             // owned
    uint32_t m_uIndex = 0xFFFFFFFFu;
    qSLanguage::EType* m_peValue = nullptr;
    uint32_t m_uCount = 0;
    qCTResourcePtr<qCLocalText> m_rTexts;

private:
    void _Moved();
};

class qCOptionsMenuKeyBindingElementGameUi : public qCOptionsMenuElementGameUi
{
public:
    void GameUiCreated(qCUIWindow& a_roWindow) override;   // also "INPUT_DISPLAY"
    void Init(qCTStr<char> const& a_rsTitle, qSInputKey::EType* a_peKey, qCTStr<char> const& a_rsInputId,
              qCTStr<char> const& a_rsPressKeyText, bool a_bKeyboard, bool a_bMouse, bool a_bPad);
    void SetValue(qSInputKey::EType a_eKey);
    bool CanPressLeft() const override { return false; }
    bool CanPressRight() const override { return false; }
    // While the listener waits to be pushed, the press-key text; else the
    // input display, which draws the definition of the input id every frame.
    void UpdateDisplay() override;

    qSInputKey::EType* m_peKey = nullptr;
    qCUIGameInputDisplay* m_pInputDisplay = nullptr;
    bool m_bListenKeyboard = true;
    bool m_bListenMouse = true;
    bool m_bListenPad = true;
    qCGameOptionsMenuGs* m_pMenu = nullptr;

    void _OnMainButtonPressed(qCUIEvent&);
    void _OnInputBinderKeyFound(qSInputKey::EType a_eKey);
};

class qCGameOptionsMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCGameOptionsMenuGs, qIGameState, 244997077)

public:
    qCGameOptionsMenuGs() = default;
    ~qCGameOptionsMenuGs() override;

    void Setup(qCInputKeyAction& a_roLeft, qCInputKeyAction& a_roRight);

    // Each builds the entry's screen into the zone, stacked under the
    // previous ones; never null. The caller calls the entry's Init.
    qCOptionsMenuRatioElementGameUi* AddRatioOption(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                    qCUINavigableZone& a_roZone, qCIntRect const& a_roRect);
    qCOptionsMenuToggleElementGameUi* AddToggleOption(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                      qCUINavigableZone& a_roZone, qCIntRect const& a_roRect);
    qCOptionsMenuMultiChoiceElementGameUi* AddMultiChoiceOption(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                                qCUINavigableZone& a_roZone, qCIntRect const& a_roRect);
    qCOptionsMenuDisplayScreenElementGameUi* AddScreenDisplayOption(qCGameScene& a_roScene,
                                                                    qCResourceRef const& a_roLevel,
                                                                    qCUINavigableZone& a_roZone,
                                                                    qCIntRect const& a_roRect);
    qCOptionsMenuDisplayResolutionElementGameUi* AddScreenResolutionOption(qCGameScene& a_roScene,
                                                                           qCResourceRef const& a_roLevel,
                                                                           qCUINavigableZone& a_roZone,
                                                                           qCIntRect const& a_roRect);
    qCOptionsMenuLanguageElementGameUi* AddLanguageOption(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                          qCUINavigableZone& a_roZone, qCIntRect const& a_roRect);
    qCOptionsMenuKeyBindingElementGameUi* AddKeyBindingOption(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                              qCUINavigableZone& a_roZone, qCIntRect const& a_roRect);

    void RefreshDisplayedOptions();                         // UpdateDisplay on every entry
    void OnExit(qSTime const& a_rt) override;               // the entries destroyed first
    // With the focus: the selected entry's side buttons pressed by the left
    // and right actions (taken and eaten).
    void PostUpdate(qSTime const& a_rt) override;

    bool IsOptionsModified() const { return m_bOptionsModified; }
    void ClearOptionsModified() { m_bOptionsModified = false; }
    void SetOptionsModified() { m_bOptionsModified = true; }
    qCTVector<qCOptionsMenuElementGameUi*> const& GetOptions() const { return m_vpOptions; }

    void _OnElementValueChangedByPlayer(qCOptionsMenuElementGameUi&) { m_bOptionsModified = true; }

protected:
    void _ClearOptions();

private:
    template <class T>
    T* _AddOptionT(qCGameScene& a_roScene, qCResourceRef const& a_roLevel, qCUINavigableZone& a_roZone,
                   qCIntRect const& a_roRect);

    qCTVector<qCOptionsMenuElementGameUi*> m_vpOptions;    // owned
    bool m_bOptionsModified = false;
    qCInputKeyAction* m_pLeftAction = nullptr;
    qCInputKeyAction* m_pRightAction = nullptr;
};

// Waits for the next key of the listened ranges; Escape cancels. The key
// found reaches the callback at exit.
class qCGameOptionsInputKeyBinderGs : public qIGameState
{
    qDECLARE_CLASS(qCGameOptionsInputKeyBinderGs, qIGameState, 264011596)

public:
    typedef qCTCall1<qSInputKey::EType> tKeyFoundCall;

    qCGameOptionsInputKeyBinderGs() = default;
    void Setup(bool a_bKeyboard, bool a_bMouse, bool a_bPad, tKeyFoundCall const& a_roCall);

    void OnEnter(qSTime const& a_rt) override;              // an invisible cover over the desktop
    void PostUpdate(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;

    // The key a scan of the listened ranges takes this frame, 0 for none:
    // the first just pressed key of each range, the last range winning.
    static qSInputKey::EType ScanKeys(bool a_bKeyboard, bool a_bMouse, bool a_bPad);
    qSInputKey::EType GetKeyFound() const { return m_eKeyFound; }
    qCUIWindow* GetOverlay() const { return m_pOverlay; }

private:
    qCUIWindow* m_pOverlay = nullptr;
    qSInputKey::EType m_eKeyFound = qSInputKey::EType(0);
    bool m_bListenKeyboard = true;
    bool m_bListenMouse = true;
    bool m_bListenPad = true;
    tKeyFoundCall m_oKeyFoundCall;
};
