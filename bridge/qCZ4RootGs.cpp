// The game's root state: enter and exit, the boot steps, the per-frame work,
// the now-saving indicator, the exit question and the credits' references.
#include "bridge/qCZ4RootGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Input/qInputModule.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Ui/qUIWindow.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4MainMenuGs.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4RootGs);

qCResourceRef const qCZ4RootGs::c_rSettingsLevel("Settings"_qs, "RootSettings.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rSystemMessageUiDesc("Ui"_qs, "Menus/SystemMessageUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rEngagementUiDesc("Ui"_qs, "Menus/EngagementUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rNowSavingUiDesc("Ui"_qs, "Menus/NowSavingUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rSplashScreenUiDesc("Ui"_qs, "Menus/SplashScreenUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rCreditsUiDesc("Ui"_qs, "Menus/CreditsUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rCreditsBigTitleUiDesc("Ui"_qs, "Menus/CreditsBigTitleUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rCreditsTitleUiDesc("Ui"_qs, "Menus/CreditsTitleUiDesc.level.ot"_qs, nullptr);
qCResourceRef const qCZ4RootGs::c_rCreditsNameUiDesc("Ui"_qs, "Menus/CreditsNameUiDesc.level.ot"_qs, nullptr);
// In the order they are shown, indexed by the boot step. Each name yields a video entry and a
// sound entry in _PushLogo. The array is as long as c_iLastBootStep, so raising that constant
// without adding a name leaves a null pointer that would be formatted as a string.
char const* const qCZ4RootGs::c_aszLogos[qCZ4RootGs::c_iLastBootStep] = {"Corvane", "Vandrel", "QEngine"};

namespace
{
qCUIWindow* _qZ4RootLayer(qCGameUiDesktop* a_pDesktop, unsigned int a_uLayer)
{
    // Gives null without a desktop, and the callers test for that and leave out the screens that
    // would hang on the layer.
    return a_pDesktop ? a_pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(a_uLayer)) : nullptr;
}

// The reference names the entry and holds its resource: the previous
// logo's goes, the same one already held is kept.
template <class T>
void _qZ4RootRequest(qCTResourceRef<T>& a_rRef, qCTStr<char> const& a_rsEntry)
{
    // A matching name is not enough: without a resource held the entry is loaded again, so an
    // earlier load that gave nothing is retried.
    if (a_rRef.GetResource() && a_rRef.m_sArchiveId == "Videos"_qs && a_rRef.m_sStreamId == a_rsEntry)
        return;
    a_rRef.Unload();
    a_rRef.Set("Videos"_qs, a_rsEntry);
    a_rRef.Load();
}

void _qZ4RootPlayLoop(qCUIWindow* a_pWindow, qCTStr<char> const& a_rsAnimation)
{
    // Accepts null, so the result of a child lookup can be passed in directly and a window missing
    // from the level just goes without its animation.
    if (a_pWindow)
        a_pWindow->PlayAnimation(a_rsAnimation, true);
}
} // namespace

qCZ4RootGs::~qCZ4RootGs()
{
    // Covers a state destroyed without OnExit. The signals hold calls bound to this object, which
    // must not outlive it; the flag keeps OnExit and the destructor from both removing them.
    if (m_bSavesSubscribed)
    {
        g_oSavesMgr.m_oSavingStartSignal.Remove(qCTCall1<bool>(this, &qCZ4RootGs::_OnSavingStarted));
        g_oSavesMgr.m_oSavingCompletedSignal.Remove(qCTCall1<bool>(this, &qCZ4RootGs::_OnSavingCompleted));
    }
}

// ---- Enter and exit ----------------------------------------------------------------

void qCZ4RootGs::OnEnter(qSTime const& a_rt)
{
    // Game, desktop and layers may each be missing. The state then still enters, with an empty
    // rectangle and without the screens that need them.
    qIGame* const pGame = GetGame();
    qCZ4Game* const pZ4Game = dynamic_cast<qCZ4Game*>(pGame);
    qCGameUiDesktop* const pDesktop = pGame ? pGame->GetGameDesktop() : nullptr;
    qCUIWindow* const pMenuLayer = _qZ4RootLayer(pDesktop, qSZ4GameUiLayer::Menu);
    qCUIWindow* const pWarnLayer = _qZ4RootLayer(pDesktop, qSZ4GameUiLayer::WarnMessage);
    qCIntRect const oRect = pDesktop ? pDesktop->GetRootRect() : qCIntRect();

    qCEngagementGsConfig oConfig;
    oConfig.m_pScene = &m_oGameScene;
    oConfig.m_pParent = pMenuLayer;
    oConfig.m_oDesc = c_rEngagementUiDesc;
    // The rectangle holds a corner and a size while the config wants four edges: a corner at 10,
    // 20 with size 100 by 50 gives right 110 and bottom 70.
    oConfig.m_iLeft = oRect.m_i2TopLeft.m_iX;
    oConfig.m_iTop = oRect.m_i2TopLeft.m_iY;
    oConfig.m_iRight = oRect.m_i2TopLeft.m_iX + oRect.m_i2Size.m_iX;
    oConfig.m_iBottom = oRect.m_i2TopLeft.m_iY + oRect.m_i2Size.m_iY;
    // Handed over before the base class enters, so the engagement screen's settings are already in
    // place during that call.
    SetEngagementConfig(oConfig);

    qCConsolesRootGs::OnEnter(a_rt);
    m_oGameScene._SetGame(pGame);

    // This setup belongs to the message box class and not to one box. It keeps hold of this
    // state's scene and layer, which is why OnExit sets it back to null.
    qCModalSystemMessageGs::ConfigureUi(&m_oGameScene, c_rSystemMessageUiDesc, pWarnLayer, oRect,
                                        qCModalSystemMessageGs::tPauseHook());
    if (pZ4Game)
    {
        // The addresses of the game's own key actions are passed, and OnExit withdraws them again.
        qCModalSystemMessageGs::ConfigureKeys(&pZ4Game->GrabMenuKeyAction(qSZ4MenuKeyAction::Validate),
                                              &pZ4Game->GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel));
        ConfigureX1ProfileDisconnectedMessage(
            qCTStr<char>(""),
            pZ4Game->GetPlatformSpecificLocalText(qSZ4LocalTextPlatformSpecific::PROFILE_DISCO_Consoles));
        ConfigurePadDisconnectedMessage(pZ4Game->GetCommonLocalText(qSZ4LocalTextCommon::Popup_PadDisconnect_Title),
                                        pZ4Game->GetCommonLocalText(qSZ4LocalTextCommon::Popup_PadDisconnect_Message_PC));
    }

    // Built once and hidden straight away with its animation already started, so the start of a
    // save just has to make it visible. Without a warning layer the condition stops before trying
    // to create it.
    if (pWarnLayer && m_oNowSavingHolder.CreateGameUiFromLevel(m_oGameScene, c_rNowSavingUiDesc, *pWarnLayer, oRect))
    {
        _qZ4RootPlayLoop(m_oNowSavingHolder.GetWindow()->FindChildByIdentifierRec("AUTOSAVE_PICTURE"_qs),
                         "BouncySmallLoop"_qs);
        m_oNowSavingHolder.SetVisibleRightNow(false);
    }
    g_oSavesMgr.m_oSavingStartSignal.Add(qCTCall1<bool>(this, &qCZ4RootGs::_OnSavingStarted));
    g_oSavesMgr.m_oSavingCompletedSignal.Add(qCTCall1<bool>(this, &qCZ4RootGs::_OnSavingCompleted));
    // Records that both calls are registered, so that whichever of OnExit and the destructor comes
    // first removes them, once.
    m_bSavesSubscribed = true;

    // The bridge and the game prepare the scene before it starts; OnExit undoes both.
    qCZ4Bridge::SetupGameScene(m_oGameScene);
    if (pZ4Game)
        pZ4Game->SetupGameScene(m_oGameScene);
    m_oGameScene.GameStart();

    // The loading screen calls this back when it is time to load. Nothing is loaded yet:
    // _ShowLoadingFrame starts that after the last logo.
    m_oLoadingScreen.m_oLoadCall = qCZ4LoadingScreen::tLoadCall(this, &qCZ4RootGs::_LoadRootLevel);
    if (pMenuLayer)
        m_oSplashHolder.CreateGameUiFromLevel(m_oGameScene, c_rSplashScreenUiDesc, *pMenuLayer, oRect);
    qCUIWindow* const pSplash = m_oSplashHolder.GetWindow();
    if (pSplash)
        m_oLoadingScreen.Init(*pSplash);

    // Plain pointers to windows inside the splash screen, valid as long as its holder keeps it.
    // Either may be null when the level lacks the window, and the picture is looked for inside the
    // frame.
    m_pAutoSaveFrame = pSplash ? pSplash->FindChildByIdentifierRec("AUTO_SAVE_FRAME"_qs) : nullptr;
    m_pAutoSavePicture = m_pAutoSaveFrame ? m_pAutoSaveFrame->FindChildByIdentifierRec("AUTOSAVE_PICTURE"_qs) : nullptr;
    // Entering again plays the logos from the start.
    m_iBootStep = 0;
    // Hidden while the logos run; _ShowLoadingFrame brings it back.
    if (pSplash)
        if (qCUIWindow* const pLoading = pSplash->FindChildByIdentifierRec("LOADING_FRAME"_qs))
            pLoading->HideRightNow();
}

void qCZ4RootGs::OnExit(qSTime const& a_rt)
{
    // The holders give their windows and levels back while the scene still lives.
    m_oLoadingScreen.Destroy();
    m_oSplashHolder.DestroyGameUi();
    // The windows went with the splash screen, so the pointers to them must not be kept.
    m_pAutoSaveFrame = nullptr;
    m_pAutoSavePicture = nullptr;
    // Set only when the streamer accepted the level, so a failed or unfinished load leaves nothing
    // to remove. It is taken out before the scene stops.
    if (m_pSettingsLevel)
    {
        m_oGameScene.GrabStreamer().RemoveMasterLevel(*m_pSettingsLevel);
        m_pSettingsLevel = nullptr;
    }
    if (qCZ4Game* const pZ4Game = dynamic_cast<qCZ4Game*>(GetGame()))
        pZ4Game->ClearGameScene();
    m_oGameScene.GameStop();
    m_oGameScene._ClearGame();
    m_oNowSavingHolder.DestroyGameUi();
    if (m_bSavesSubscribed)
    {
        g_oSavesMgr.m_oSavingStartSignal.Remove(qCTCall1<bool>(this, &qCZ4RootGs::_OnSavingStarted));
        g_oSavesMgr.m_oSavingCompletedSignal.Remove(qCTCall1<bool>(this, &qCZ4RootGs::_OnSavingCompleted));
        m_bSavesSubscribed = false;
    }
    // Another state may have put its own scene in the bridge meanwhile, and that one must stay.
    if (qCZ4Bridge::GetGameScene() == &m_oGameScene)
        qCZ4Bridge::UnSetupGameScene();
    // The boxes' screen lived in this scene.
    qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(), qCModalSystemMessageGs::tPauseHook());
    qCModalSystemMessageGs::ConfigureKeys(nullptr, nullptr);
    qCConsolesRootGs::OnExit(a_rt);
}

// ---- The frame -------------------------------------------------------------------------

void qCZ4RootGs::PostUpdate(qSTime const& a_rt)
{
    qCConsolesRootGs::PostUpdate(a_rt);
    // A boot step runs only while this state has the focus, so a pushed logo holds up the next
    // one. Without the focus the frame falls through to the normal update, which keeps the scene
    // running beneath the video.
    if (HasFocus(true) && m_iBootStep <= c_iLastBootStep)
    {
        _RunBootStep();
        return;
    }
    m_oLoadingScreen.UpdateLoadProgress(a_rt);
    m_oGameScene.GameUpdate(a_rt);
    _UpdateNowSaving(a_rt.m_fDelta);
    qCGameStateStack* const pStack = GetStack();
    qIMetaClass const* const pMenuClass = GetMainMenuClass();
    // The question is raised just while a main menu is the top state. Once the box is on top this
    // test fails, so pressing Escape again does not stack a second one.
    qIGameState* const pTop = pStack ? pStack->GetTop() : nullptr;
    if (pTop && pMenuClass && pTop->GetMetaClass()->IsKindOf(*pMenuClass) &&
        g_aInputKeyStates[qSInputKey::KEY_Esc].IsJustStroke())
        AskForExitGame();
}

void qCZ4RootGs::_RunBootStep()
{
    // Steps below the last push a logo each and the last shows the loading frame. If the last step
    // is 3, steps 0, 1 and 2 are logos, step 3 loads, and the counter ends on 4, which ends the
    // boot branch in PostUpdate.
    if (m_iBootStep < c_iLastBootStep)
    {
        _PushLogo(c_aszLogos[m_iBootStep]);
        ++m_iBootStep;
        return;
    }
    ++m_iBootStep;
    _ShowLoadingFrame();
}

void qCZ4RootGs::_PushLogo(char const* a_szName)
{
    qCTString<char> sVideo, sTrack;
    sVideo.AddPrint("%s.ogv", a_szName);
    sTrack.AddPrint("%s.ogg", a_szName);
    // One member serves all logos, so requesting the next video and track releases those of the
    // previous logo.
    _qZ4RootRequest(m_oLogoVideo.m_rVideo, sVideo);
    _qZ4RootRequest(m_oLogoVideo.m_rMainTrack, sTrack);
    // Created through its meta class and set up before it is pushed, so the state has its scene
    // and video by the time it is entered.
    qCZ4VideoGs* const pVideo = qCTRegisterClass<qCZ4VideoGs>::MetaClass()->CreateObjectPtrT<qCZ4VideoGs>();
    pVideo->Setup(m_oGameScene, m_oLogoVideo);
    AskPushChildState(*pVideo);
}

void qCZ4RootGs::_ShowLoadingFrame()
{
    if (qCUIWindow* const pSplash = m_oSplashHolder.GetWindow())
        if (qCUIWindow* const pLoading = pSplash->FindChildByIdentifierRec("LOADING_FRAME"_qs))
        {
            pLoading->Show();
            _qZ4RootPlayLoop(pLoading->FindChildByIdentifierRec("ROTATING_FRAME"_qs), "LoadingRotation"_qs);
        }
    if (m_pAutoSaveFrame)
        m_pAutoSaveFrame->Show();
    if (m_pAutoSavePicture)
    {
        m_pAutoSavePicture->Show();
        _qZ4RootPlayLoop(m_pAutoSavePicture, "BouncySmallLoop"_qs);
    }
    // Started even when the splash windows are missing, because the boot depends on the load call
    // and not on the picture.
    m_oLoadingScreen.StartLoading(c_fLoadingDelay);
}

bool qCZ4RootGs::_LoadRootLevel(qSTime const&)
{
    // The level may be missing: the boot goes on without its settings object.
    qCStreamedGameLevel* pEntry = nullptr;
    // The entry is kept only on success, as OnExit uses the pointer to decide whether there is a
    // level to remove.
    if (m_oGameScene.GrabStreamer().AddMasterLevel(c_rSettingsLevel, &pEntry, true))
        m_pSettingsLevel = pEntry;
    m_bRootLevelLoaded = true;
    // Minus one stands for no automatic level. Otherwise the flag reaches the main menu through
    // OnEngagementOk and makes it start play at once.
    if (qZ4GetAutoLevel() != -1)
        m_bAutoLevel = true;
    m_oSplashHolder.SetVisible(false);
    // True in both cases, so a missing settings level does not hold up the loading screen.
    return true;
}

// ---- The main menu, the exit question --------------------------------------------------

qIMetaClass const* qCZ4RootGs::GetMainMenuClass() const
{
    // Both the creation of the menu and the Escape test in PostUpdate ask here, so the two agree
    // on what counts as the main menu.
    return qCTRegisterClass<qCZ4MainMenuGs>::MetaClass();
}

qIGameState* qCZ4RootGs::CreateMainMenu(bool a_bStartPlay)
{
    qIMetaClass const* const pClass = GetMainMenuClass();
    qIGameState* const p = pClass ? pClass->CreateObjectPtrT<qIGameState>() : nullptr;
    // A menu of some other class is still created and returned, just without the start flag.
    if (qCZ4MainMenuGs* const pMenu = dynamic_cast<qCZ4MainMenuGs*>(p))
        pMenu->SetStartPlayAtOnce(a_bStartPlay);
    return p;
}

void qCZ4RootGs::OnEngagementOk()
{
    if (qIGameState* const pMenu = CreateMainMenu(m_bAutoLevel))
        AskPushChildState(*pMenu);
}

void qCZ4RootGs::AskForExitGame()
{
    // Checked before the box is created, since without a stack there would be nothing to take it.
    qCGameStateStack* const pStack = GetStack();
    if (!pStack)
        return;
    qCZ4Game* const pZ4Game = dynamic_cast<qCZ4Game*>(GetGame());
    qCModalSystemMessageGs* const pBox =
        qCTRegisterClass<qCModalSystemMessageGs>::MetaClass()->CreateObjectPtrT<qCModalSystemMessageGs>();
    pBox->Initialize(pZ4Game ? pZ4Game->GetCommonLocalText(qSZ4LocalTextCommon::Popup_ExitGameTitle) : qCTStr<char>(),
                     pZ4Game ? pZ4Game->GetCommonLocalText(qSZ4LocalTextCommon::Popup_ExitGameCore) : qCTStr<char>(),
                     qCModalSystemMessageGs::OkCancel);
    // Bound before the push, so the answer has somewhere to go as soon as the box is shown.
    pBox->m_oAnswerCall = qCModalSystemMessageGs::tAnswerCall(this, &qCZ4RootGs::_OnExitAnswered);
    pStack->Push(*pBox);
}

void qCZ4RootGs::_OnExitAnswered(qCModalSystemMessageGs const&, bool a_bYes)
{
    // Any other answer leaves the state as it is. Yes asks for this state to be popped along with
    // those above it.
    if (a_bYes)
        AskPopThisStateRec();
}

// ---- Now saving -------------------------------------------------------------------------

void qCZ4RootGs::_OnSavingStarted(bool)
{
    // Each save restarts the minimum time, so several in quick succession keep the indicator up
    // without flicker.
    m_fNowSavingTimer = c_fNowSavingMinimum;
    m_bSaving = true;
    m_oNowSavingHolder.SetVisible(true);
}

// Does not hide the indicator itself; _UpdateNowSaving does, once the minimum time has passed too.
void qCZ4RootGs::_OnSavingCompleted(bool) { m_bSaving = false; }

void qCZ4RootGs::_UpdateNowSaving(float a_fDelta)
{
    m_fNowSavingTimer -= a_fDelta;
    // Both conditions must hold. With a minimum of 2 seconds, a save done after 0.3 is shown for
    // 2, and one lasting 5 until the first update after it completes. The visibility check avoids
    // hiding it again every frame.
    if (m_fNowSavingTimer <= 0.0f && !m_bSaving && m_oNowSavingHolder.IsVisible())
        m_oNowSavingHolder.SetVisible(false);
}

// ---- Settings object and credits ------------------------------------------------------------

void qCZ4RootGs::UnregisterRootSettingsGo(qCZ4RootSettingGo& a_roSettings)
{
    // An object that is no longer the registered one changes nothing, so a late farewell cannot
    // remove its successor.
    if (m_pRootSettingsGo == &a_roSettings)
        m_pRootSettingsGo = nullptr;
}

qCGameCredits const& qCZ4RootGs::GetGameCredits() const
{
    // Falls back on a member, so callers get a valid reference even with no settings object. A
    // reference into the settings object lasts no longer than that object.
    return m_pRootSettingsGo ? m_pRootSettingsGo->m_oCredits : m_oNoCredits;
}

qCResourceRef const& qCZ4RootGs::GetLineCreditUiDesc(qSGameCreditsLineType::EType a_eType)
{
    switch (a_eType)
    {
    case qSGameCreditsLineType::Title:
        return c_rCreditsTitleUiDesc;
    case qSGameCreditsLineType::Name:
        return c_rCreditsNameUiDesc;
    // Any type other than title and name, including a value outside the enumeration, is shown as a
    // big title.
    default:
        return c_rCreditsBigTitleUiDesc;
    }
}
