// The game's first state, kept for the whole run. It owns the scene every
// level of the game is streamed into, walks the player from the first frame
// to the main menu (three logo clips, the loading frame while the settings
// level loads, then the press-start screen of its base), and afterwards does
// the per-frame work no menu owns: the loading screen, the scene's update,
// the now-saving indicator and the exit question on Escape over the main
// menu. Its splash window is also the bridge's loading window. Main thread only.
#pragma once

#include "Common/ConsolesEngine/qConsolesRootGs.h"
#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LoadingScreen.h"
#include "bridge/qCZ4Video.h"

class qCModalSystemMessageGs;
class qCStreamedGameLevel;
class qCUIWindow;
class qCZ4RootSettingGo;

class qCZ4RootGs : public qCConsolesRootGs
{
    qDECLARE_CLASS(qCZ4RootGs, qCConsolesRootGs, 252852168)

public:
    static constexpr unsigned int c_uMainMenuClassId = 257161076;
    static constexpr int c_iLastBootStep = 3;              // steps 0-2 the clips, 3 the loading frame
    static constexpr float c_fLoadingDelay = 0.25f;
    static constexpr float c_fNowSavingMinimum = 1.5f;

    static qCResourceRef const c_rSettingsLevel;            // "Settings"/"RootSettings.level.ot"
    static qCResourceRef const c_rSystemMessageUiDesc;
    static qCResourceRef const c_rEngagementUiDesc;
    static qCResourceRef const c_rNowSavingUiDesc;
    static qCResourceRef const c_rSplashScreenUiDesc;
    static qCResourceRef const c_rCreditsUiDesc;
    static qCResourceRef const c_rCreditsBigTitleUiDesc;
    static qCResourceRef const c_rCreditsTitleUiDesc;
    static qCResourceRef const c_rCreditsNameUiDesc;
    // The logo clips in boot order, by file name without extension.
    static char const* const c_aszLogos[c_iLastBootStep];

    qCZ4RootGs() = default;
    ~qCZ4RootGs() override;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    // After the generic post-update: one boot step in a focused boot frame,
    // else the loading screen, the scene, the now-saving indicator, Escape.
    void PostUpdate(qSTime const& a_rt) override;

    // The main menu asked for as the root's child, told to start play at
    // once on an auto-level run.
    void OnEngagementOk() override;
    qCTStr<char> GetDefaultGameLanguageKind() const override { return qCTStr<char>("GAM"); }

    // The main menu's class (a test may stand another in).
    virtual qIMetaClass const* GetMainMenuClass() const;
    // The main menu the engagement's pop asks for, marked to start play at
    // once when a_bStartPlay.
    virtual qIGameState* CreateMainMenu(bool a_bStartPlay);

    qCZ4GameScene& GrabGameScene() { return m_oGameScene; }
    // The splash window, also shown by the bridge while a level loads.
    qC2dWindowDescHolder& GrabLoadingWindow() { return m_oSplashHolder; }

    // The root settings level's object hands itself in while registered;
    // another object's unregistration leaves it in place.
    void RegisterRootSettingsGo(qCZ4RootSettingGo& a_roSettings) { m_pRootSettingsGo = &a_roSettings; }
    void UnregisterRootSettingsGo(qCZ4RootSettingGo& a_roSettings);
    bool HasGameCredits() const { return m_pRootSettingsGo != nullptr; }
    // The registered object's credits; without one (no settings level) an
    // empty list, so that a credits page still opens and closes.
    qCGameCredits const& GetGameCredits() const;

    static qCResourceRef const& GetCreditUiDesc() { return c_rCreditsUiDesc; }
    // 1 the title line, 2 the name line, anything else the big title.
    static qCResourceRef const& GetLineCreditUiDesc(qSGameCreditsLineType::EType a_eType);

    // The yes/no box over the top state at once; "yes" pops the root with
    // everything above it, which ends the run.
    void AskForExitGame();

    // Between the saves manager's saving start and its completion.
    bool IsSaving() const { return m_bSaving; }
    int GetBootStep() const { return m_iBootStep; }
    float GetNowSavingTimer() const { return m_fNowSavingTimer; }
    qC2dWindowDescHolder const& GetNowSavingHolder() const { return m_oNowSavingHolder; }
    qCStreamedGameLevel* GetSettingsLevel() const { return m_pSettingsLevel; }
    qCZ4LoadingScreen const& GetLoadingScreen() const { return m_oLoadingScreen; }
    qCZ4Video const& GetLogoVideo() const { return m_oLogoVideo; }

    qCStreamedGameLevel* m_pSettingsLevel = nullptr;
    qCZ4GameScene m_oGameScene;
    qC2dWindowDescHolder m_oNowSavingHolder;
    float m_fNowSavingTimer = 0.0f;
    bool m_bSaving = false;
    qC2dWindowDescHolder m_oSplashHolder;
    qCZ4LoadingScreen m_oLoadingScreen;
    qCUIWindow* m_pAutoSaveFrame = nullptr;
    qCUIWindow* m_pAutoSavePicture = nullptr;
    int m_iBootStep = 0;
    qCZ4Video m_oLogoVideo;
    qCZ4RootSettingGo* m_pRootSettingsGo = nullptr;

private:
    void _RunBootStep();
    void _PushLogo(char const* a_szName);
    void _ShowLoadingFrame();
    bool _LoadRootLevel(qSTime const& a_rt);
    void _UpdateNowSaving(float a_fDelta);
    void _OnSavingStarted(bool);
    void _OnSavingCompleted(bool);
    void _OnExitAnswered(qCModalSystemMessageGs const& a_roBox, bool a_bYes);

    bool m_bSavesSubscribed = false;
    qCGameCredits m_oNoCredits;
};
