// The in-game overlay of the play state: hearts and shields, the helmet
// count, the score multiplier, the fury flames and gauges, the potion and its
// combo, the lock counter, the cannon aim, the tips bonus, the challenge
// timer with its grade ladder and reward, and the colourisation and video
// backgrounds. It is also the game engine's HUD: while created it is the
// callback of qCZ4HudBridge. Every element is looked up once; a missing one
// only turns its own feature off. Main thread only.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qTime.h"
#include "Common/Containers/qVector.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Resource/qResourceRef.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "bridge/qZ4Common.h"

class qCUIGauge;
class qCUILabel;
class qCUIPicture;
class qCUIWindow;
class qCZ4Game;
class qCZ4Profile;

extern qCResourceRef const c_rrZ4FrontHudUiDescLevel;           // "Ui", "InGame/FrontHudUiDesc.level.ot"
extern qCResourceRef const c_rrZ4BackHudUiDescLevel;            // "Ui", "InGame/BackHudUiDesc.level.ot"
extern qCResourceRef const c_rrZ4HudHeartElementUiDescLevel;    // "Ui", "InGame/HudHeartElementUiDesc.level.ot"
extern qCResourceRef const c_rrZ4HudShieldElementUiDescLevel;   // "Ui", "InGame/HudShieldElementUiDesc.level.ot"

// The hits of each tip: the count, then up to six hit codes.
static constexpr unsigned int c_uZ4TipCount = 11;
extern unsigned char const sg_uiR5TipsBonusHitsList[c_uZ4TipCount][7];

// One heart or shield: five pictures, one per quarter count, of which the
// one of the number shown is visible.
class qCZ4HudLifeElementGameUi : public qC2dWindowDescHolder
{
    qDECLARE_VIRTUAL_CLASS(qCZ4HudLifeElementGameUi, qCNullClass, 261587754)

public:
    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    qCZ4HudLifeElementGameUi() = default;
    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;
    // Shows picture a_uCount (and plays its gauge animation once); the first
    // call always goes down, "none" being above every count.
    void Setup(unsigned int a_uCount);

    qCUIWindow* m_apPictures[5] = {};
    unsigned int m_uShown = c_uNone;
};

class qCZ4Hud : public qIZ4HudCallback
{
    qDECLARE_VIRTUAL_CLASS(qCZ4Hud, qCNullClass, 261586337)

public:
    static constexpr float c_fUnreachedAlpha = 0.45f;
    static constexpr float c_fCheckMarkPart = 0.6f;   // of the event's duration left when the mark shows

    qCZ4Hud() = default;
    qCZ4Hud(qCZ4Hud const&) = delete;
    qCZ4Hud& operator=(qCZ4Hud const&) = delete;

    // ---- The game engine's events ----
    void OnKHideLock() override;
    void OnKShowLock() override;
    void OnKRefreshLockValue(unsigned int a_uValue) override;
    void OnKShowChallengeTimer() override;
    void OnKHideChallengeTimer() override;
    void OnKChallengeTimerUpdate(float a_fRatio) override;
    void OnKNotifyPunchLevel(unsigned int a_uLevel, float a_fRatio) override;
    void OnKHidePotion() override;
    void OnKShowPotion() override;
    void OnKUpdatePotionRatio(float a_fRatio) override;
    void OnKHideCanonAim() override;
    void OnKShowCanonAim() override;
    void OnKUpdatePosCanonAim(float a_fX, float a_fY) override;
    // A tip past the table only clears the tip display.
    void OnNewBonusTip(unsigned char a_ucTip, unsigned int a_uHero, unsigned int a_uBonus) override;
    void OnSuccessBonusTip() override;
    void OnFailureBonusTip() override;
    void OnUpdateCurrentBonusTip(unsigned char a_ucHit) override;
    void OnPlayerSwitch() override;
    void ResetHUD() override;
    void UpdateComboGauge(float a_fRatio) override;
    void SetCurrentCombo(ER5Combos a_eCombo) override;
    void UpdateScreenColorization(CColor a_c) override;

    virtual ~qCZ4Hud();

    // ---- The owners ----
    void Create(qCZ4Game& a_roGame);
    void Destroy();
    void Update(qCZ4Profile const& a_roProfile, qSTime const& a_rt);
    void SetScreenBlackAtFirstFrameAndNow();
    void SetFrontVisible(bool a_bVisible);                  // at once; nothing while the front screen is not built
    void ActiveVideoBackground();
    void DeactiveVideoBackground();
    void OnHidePotion();                                    // black bands appear
    void OnShowPotion();                                    // black bands go
    void OnShowSpamInput();
    void OnHideSpamInput();
    void OnBaseChallengeInit();
    void OnBaseChallengeLadderUp(qSZ4Grades::EType a_eGrade);
    void ShowBaseChallengeFrame();
    void HideBaseChallengeFrame();
    void DisplayChallengeNewGrade(qSZ4Grades::EType a_eGrade, float a_fDuration);
    void DisplayChallengeReward(qSZ4Grades::EType a_eGrade, float a_fDuration, bool a_bFinal, unsigned int a_uAmount);
    void HideChallengeEventFrame();
    bool IsAnActiveChallenge() const;
    void AddHeartPoint();
    void ClearTipBonus();
    void UpdateInputTipPos();

    qC2dWindowDescHolder const& GetFrontHolder() const { return m_oFrontHolder; }
    qC2dWindowDescHolder const& GetBackHolder() const { return m_oBackHolder; }
    qCTVector<qCZ4HudLifeElementGameUi*> const& GetHearts() const { return m_vpHearts; }
    qCTVector<qCZ4HudLifeElementGameUi*> const& GetShields() const { return m_vpShields; }
    qCTVector<qCUIWindow*> const& GetTipHits() const { return m_vpTipHits; }
    qCColor const& GetUnreachedColor() const { return m_cUnreached; }
    float GetSmoothedFury() const { return m_fFurySmoothed; }
    float GetGradeRemaining() const { return m_fGradeRemaining; }

private:
    qCZ4HudLifeElementGameUi* _NewLifeElement(qCResourceRef const& a_roLevel, int a_iX);
    void _LayShields();
    qCUIGauge* _FuryGauge(unsigned int a_uLevel) const;   // null for level 3
    void _TintLadder();                                     // the unreached colour, each step hidden at once
    void _ForgetBack();

    qCZ4Game* m_pGame = nullptr;
    qC2dWindowDescHolder m_oFrontHolder;
    qC2dWindowDescHolder m_oBackHolder;
    qCTVector<qCZ4HudLifeElementGameUi*> m_vpHearts;
    qCTVector<qCZ4HudLifeElementGameUi*> m_vpShields;

    // Front.
    qCUIWindow* m_pLifeFrame = nullptr;
    qCUILabel* m_pHelmetLabel = nullptr;
    qCUIWindow* m_pHelmetFrame = nullptr;
    // Back.
    qCUIWindow* m_pLockFrame = nullptr;
    qCUILabel* m_pLockLabel = nullptr;
    qCUIWindow* m_pPotionAnimated = nullptr;
    qCUIWindow* m_pPotionFrame = nullptr;
    qCUIGauge* m_pPotionGauge = nullptr;
    qCUIWindow* m_pSpamInputFrame = nullptr;
    qCUIWindow* m_pSpamInput = nullptr;
    qCUIGauge* m_pComboGauge = nullptr;
    qCUIWindow* m_apCurrentCombo[3] = {};
    qCUIWindow* m_pVideoBackground = nullptr;
    qCUIPicture* m_pColorization = nullptr;
    qCUIWindow* m_apFlameFrames[3] = {};
    qCUIWindow* m_apFlamePictures[3] = {};
    qCUIGauge* m_apFlameGauges[3] = {};
    qCUIWindow* m_pCanonAim = nullptr;
    qCUIWindow* m_pTipFrame = nullptr;
    qCUIWindow* m_pTipButton = nullptr;
    qCUIWindow* m_pTipSwitch = nullptr;
    qCUIWindow* m_pTipCorlan = nullptr;
    qCUIWindow* m_pTipGrummet = nullptr;
    qCUIWindow* m_apTipBonuses[4] = {};                     // health, multiplier, shield, potion
    qCUIWindow* m_apTipCombos[3] = {};                      // tips 8, 9, 10: tornado, monolith, sphere
    qCUIWindow* m_pTimerFrame = nullptr;
    qCUIGauge* m_pTimerGauge = nullptr;
    qCUIWindow* m_pGradeFrame = nullptr;
    qCUIWindow* m_pCheckMark = nullptr;
    qCUIWindow* m_apGrades[qSZ4Grades::Count] = {};
    qCUILabel* m_pRewardLabel = nullptr;
    qCUIWindow* m_pBaseFrame = nullptr;
    qCUIPicture* m_apLadder[qSZ4Grades::Count] = {};
    qCUIWindow* m_pTitleLabel = nullptr;
    qCUIWindow* m_apMultipliers[3] = {};                    // x3, x6, x9

    unsigned int m_uHelmetsShown = 0;
    float m_fFuryTarget = 0.0f;
    float m_fFurySmoothed = 0.0f;
    unsigned int m_uPunchLevel = 0;
    bool m_bPotionHiddenByBands = false;
    unsigned int m_uTipHit = 0;
    unsigned int m_uTip = 0;
    unsigned int m_uTipHero = 0;
    int m_iTipGap = 0;
    qCTVector<qCUIWindow*> m_vpTipHits;
    qCResourceRef m_oFlameTexture;
    float m_fGradeRemaining = 0.0f;
    float m_fCheckMarkTime = 0.0f;
    unsigned int m_uRewardAmount = 0;
    float m_fRewardDuration = 0.0f;
    bool m_bShowLadder = false;
    qCColor m_cUnreached{0.5f, 0.5f, 0.5f, c_fUnreachedAlpha};
    bool m_bScreenBlack = false;
    qCTString<char> m_sScratch;                             // label texts are formatted here
};
