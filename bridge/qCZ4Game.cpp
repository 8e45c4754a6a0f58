// The game object: start-up, the per-frame camera hand-over, the text caches.
#include "bridge/qCZ4Game.h"

#include <cmath>

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderWindow.h"
#include "bridge/qCZ4FrontEndHost.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qZ4Common.h"
#include "bridge/qZ4Inputs.h"

// Brings the game up, feeds it each frame and takes it down. PreModuleInitialization opens the
// saves and chooses the window, InitializeGame adds the interface layers, menu keys and fonts, and
// Start connects inputs, pipeline, texts and the front-end host. Each frame PreUpdate hands the
// cameras to the pipeline and PostUpdate runs the saves manager. The pipeline pointer is kept from
// Start to Stop; outside that span GetRenderPipeline looks it up in the main window. Texts are
// found by id once and then by cached index.
qIMPLEMENT_CLASS(qCZ4Game);

// Indexed by layer, in step with the labels below. The second id breaks the run of numbers, so an
// id cannot be worked out from its neighbour.
int const c_asZ4GameUiLayerIds[qSZ4GameUiLayer::Count] = {262021172, 266939282, 262021173, 262021174, 262021175,
                                                           262021176, 262021177, 262021178, 262021179, 262021180};
qCTStr<char> const c_asZ4GameUiLayerLabels[qSZ4GameUiLayer::Count] = {
    "InGame"_qs, "MessageBox"_qs, "BkgMenu"_qs, "Menu"_qs, "InGameTopHud"_qs,
    "Video"_qs, "Loading"_qs, "Fade"_qs, "WarnMessage"_qs, "Watermark"_qs};

namespace
{
// The order is that of qSZ4LocalTextCommon, and the same number also picks the cache slot. An id
// put in out of step would shift the texts after it without any error.
qCTStr<char> const c_asZ4LocalTextCommonIds[qSZ4LocalTextCommon::Count] = {
    "Popup_Warning"_qs, "Popup_PadDisconnect_Title"_qs, "Popup_PadDisconnect_Message_PC"_qs,
    "Popup_PadDisconnect_Message_PS4"_qs, "Popup_PadDisconnect_Message_Xbox"_qs,
    "Popup_PadDisconnect_Message_Switch"_qs, "Popup_BtnOk"_qs, "Popup_BtnYes"_qs, "Popup_BtnCancel"_qs,
    "Popup_ConfirmFastTravel"_qs, "Popup_NewGame"_qs, "Popup_NewGameConfirmMsg"_qs, "Popup_ExitGameTitle"_qs,
    "Popup_ExitGameCore"_qs, "Popup_DifficultyMenu_Title"_qs, "Popup_DifficultyMenu_ConfirmMsg"_qs,
    "Option_Sfx"_qs, "Option_Music"_qs, "Option_Speech"_qs, "Option_IsWindows"_qs, "Option_DisplayScreen"_qs,
    "Option_Resolution"_qs, "Option_Vsync"_qs, "Popup_ExitInPause"_qs, "Popup_ExitInPause_Core"_qs,
    "Option_SubtitleCinematic"_qs, "Popup_BtnNo"_qs, "Option_Vibration"_qs, "Option_Move"_qs,
    "Option_MoveUP"_qs, "Option_MoveDown"_qs, "Option_MoveLeft"_qs, "Option_MoveRight"_qs, "Option_Punch"_qs,
    "Option_Kick"_qs, "Option_Grab"_qs, "Option_Jump"_qs, "Option_Switch"_qs, "Option_Camera"_qs,
    "Option_CameraUp"_qs, "Option_CameraDown"_qs, "Option_CameraLeft"_qs, "Option_CameraRight"_qs,
    "Option_Pause"_qs, "Option_Snibbet"_qs, "Option_PressKey"_qs, "Option_Default"_qs, "Option_Low"_qs,
    "Option_Medium"_qs, "Option_High"_qs, "Option_GraphQuality"_qs, "Option_AntiAliasing"_qs,
    "Option_NeedReboot_Title"_qs, "Option_NeedReboot_Core"_qs, "Option_Language"_qs};
qCTStr<char> const c_asZ4LocalTextPlatformSpecificIds[qSZ4LocalTextPlatformSpecific::Count] = {
    "PROFILE_DISCO_Consoles"_qs};

// Up to three keys per menu action, in action order (0: none).
constexpr uint32_t c_aauZ4MenuKeys[qSZ4MenuKeyAction::Count][3] = {
    {59, 110, 106},  // up: Up, left stick up, pad up
    {60, 111, 107},  // down
    {61, 112, 108},  // left
    {62, 113, 109},  // right
    {69, 98, 100},   // previous tab: Page up, left shoulder, left trigger
    {70, 99, 101},   // next tab: Page down, right shoulder, right trigger
    {78, 74, 94},    // validate: Space, Return, pad bottom
    {73, 95, 0},     // cancel: Escape, pad right
    {74, 96, 0},     // open: Return, pad left
    {73, 96, 0},     // skip: Escape, pad left
    {68, 97, 0},     // full screen: Delete, pad top
    {68, 97, 0},     // reset: Delete, pad top
};
constexpr float c_fZ4MenuAutoRestrikeDelay = 0.2f;
constexpr float c_fZ4WindowCap = 0.92f;
constexpr unsigned int c_uZ4FixedGlyphWidth = 35;
constexpr unsigned int c_uZ4FixedGlyphHeight = 45;

// English is not listed because Start passes it to AddKind itself.
qSLanguage::EType const c_aeZ4AvailableLanguages[] = {qSLanguage::FR, qSLanguage::ES, qSLanguage::IT, qSLanguage::DE,
                                                      qSLanguage::RU, qSLanguage::KO, qSLanguage::ZH_T};

void _qZ4EmptyGlyph(qCBmFont& a_roFont, unsigned int a_uCode)
{
    // A font without the glyph keeps nothing to empty.
    if (a_uCode >= a_roFont.m_vCharIndices.GetLength() || a_roFont.m_vCharIndices[a_uCode] == c_u32BmFontCharInvalidIndex)
        return;
    qCBmFontChar& roChar = a_roFont.GrabChar(a_uCode);
    // Only the rectangle is emptied, so nothing is drawn, while xadvance stays and the character
    // still takes up its room in the line.
    roChar.x = roChar.y = roChar.width = roChar.height = 0.0f;
}

void _qZ4FixedGlyph(qCBmFont& a_roFont, unsigned int a_uCode)
{
    // Unlike the emptying above, a missing glyph is added first, so that there is an entry to give
    // a size to.
    if (a_uCode >= a_roFont.m_vCharIndices.GetLength() || a_roFont.m_vCharIndices[a_uCode] == c_u32BmFontCharInvalidIndex)
        a_roFont.AddChar(a_uCode);
    qCBmFontChar& roChar = a_roFont.GrabChar(a_uCode);
    roChar.x = roChar.y = 0.0f;
    roChar.width = float(c_uZ4FixedGlyphWidth);
    roChar.height = float(c_uZ4FixedGlyphHeight);
    // The advance equals the width, so the next character starts right at the edge of the 35 by 45
    // cell.
    roChar.xadvance = float(c_uZ4FixedGlyphWidth);
}

qCZ4RenderPipeline* _qZ4MainViewPipeline()
{
    // Null comes back without an engine, without a main window, or when the view's pipeline is of
    // another class, so callers have to test the result.
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    return pWindow ? dynamic_cast<qCZ4RenderPipeline*>(pWindow->GetGfxView().GetPipeline()) : nullptr;
}
} // namespace

// These constants only name the resources. The game copies them into its own members and loads and
// unloads those.
qCResourceRef const g_oHalvikTitleMainFont("Ui"_qs, "Fonts/HalvikTitle~GAM.fnt"_qs, qCTRegisterClass<qCFont>::MetaClass());
qCResourceRef const g_oGrummetProMainFont("Ui"_qs, "Fonts/GrummetPro~GAM.fnt"_qs, qCTRegisterClass<qCFont>::MetaClass());
qCResourceRef const c_rCommonLocalText("Texts"_qs, "Common~GAM.xls"_qs, qCTRegisterClass<qCLocalText>::MetaClass());
qCResourceRef const c_rPlatformSpecificLocalText("Texts"_qs, "Platform_Specific~GAM.xls"_qs,
                                                  qCTRegisterClass<qCLocalText>::MetaClass());
qCResourceRef const c_rCommonLangText("Texts"_qs, "Langs~GAM.xls"_qs, qCTRegisterClass<qCLocalText>::MetaClass());

int qSZ4GameUiLayer::GetId(unsigned int a_uLayer)
{
    // The number is unsigned, so this one comparison also turns away a negative value that was
    // converted on the way in.
    return a_uLayer < Count ? c_asZ4GameUiLayerIds[a_uLayer] : -1;
}

qCTStr<char> qSZ4GameUiLayer::GetLabel(unsigned int a_uLayer)
{
    return a_uLayer < Count ? c_asZ4GameUiLayerLabels[a_uLayer] : qCTStr<char>();
}

qCTStr<char> qSZ4LocalTextCommon::GetId(unsigned int a_uValue)
{
    return a_uValue < Count ? c_asZ4LocalTextCommonIds[a_uValue] : qCTStr<char>();
}

qCTStr<char> qSZ4LocalTextPlatformSpecific::GetId(unsigned int a_uValue)
{
    return a_uValue < Count ? c_asZ4LocalTextPlatformSpecificIds[a_uValue] : qCTStr<char>();
}

void qCZ4Game::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb game"_qs);
    a_roMetaClass.SetIcon(qIcons::Z4Game);
}

qCZ4Game::qCZ4Game()
{
    // Zero is a valid sentence index, so each slot needs this mark to make the first lookup search
    // the table.
    for (int& ri : m_aiCommonLocalTextIndexes)
        ri = c_iTextNotLookedUp;
}

qCZ4Game::~qCZ4Game()
{
    // Only needed when the game is destroyed without a Stop, which clears the flag. A connection
    // left behind would call into a dead object, and the engine may already be gone.
    if (m_bConfigConnected)
        if (qIEngine* const pEngine = *qIEngine::_GrabPointer())
            pEngine->GrabConfigFileModifiedSignal().Remove(
                qCTCall1<qCConfigFile const&>(this, &qCZ4Game::_OnConfigFileModified));
    // After an ordinary exit ExitGame has already made these two calls, so both must put up with
    // being repeated.
    m_oLocalSettings.Terminate();
    m_oProfile.Terminate();
}

// ---- The window ---------------------------------------------------------------

qCUInt2 qCZ4Game::CapWindowSize(qCUInt2 const& a_u2Size, qCUInt2 const& a_u2Display)
{
    auto const Cap = [](unsigned int a_uSize, unsigned int a_uDisplay)
    {
        // A 1920 by 1080 display gives limits of 1766.4 and 993.6, so a window of that size
        // becomes 1766 by 994, while 1600 by 900 stays as it is. Each side is limited by itself,
        // so the proportions can change slightly.
        float const fCap = float(a_uDisplay) * c_fZ4WindowCap;
        return float(a_uSize) >= fCap ? static_cast<unsigned int>(std::lround(fCap)) : a_uSize;
    };
    return qCUInt2(Cap(a_u2Size.m_uX, a_u2Display.m_uX), Cap(a_u2Size.m_uY, a_u2Display.m_uY));
}

// Picks the display first, by saved name, then by its main flag, then simply the first. The size
// is chosen from that display's own resolutions, and the window limit is applied last, whichever
// way the size was found.
void qCZ4Game::ChooseStartWindow(qCTVector<qCScreenDevice> const& a_rvDevices, qCTStr<char> const& a_rsScreenName,
                                 qCUInt2 const& a_u2Saved, qSStartWindow& a_roOut)
{
    // Emptied up front, so with no display the caller gets an empty name and a size of 0 by 0.
    a_roOut.m_sScreenName.Clear();
    a_roOut.m_u2Size = qCUInt2(0u, 0u);
    // No display listed: nothing to take the first of.
    if (a_rvDevices.GetLength() == 0)
        return;
    qCScreenDevice const* pDevice = nullptr;
    for (unsigned int u = 0; u < a_rvDevices.GetLength() && !pDevice; ++u)
        if (a_rvDevices[u].m_sName == a_rsScreenName)
            pDevice = &a_rvDevices[u];
    // Goes from the end of the list, so if several displays are flagged as main the last of them
    // wins.
    for (unsigned int u = 0; u < a_rvDevices.GetLength() && !pDevice; ++u)
        if (a_rvDevices[a_rvDevices.GetLength() - 1 - u].m_bMain)
            pDevice = &a_rvDevices[a_rvDevices.GetLength() - 1 - u];
    if (!pDevice)
        pDevice = &a_rvDevices[0];

    qCUInt2 u2Size(0u, 0u);
    // Zero in both parts means no saved size, so the display's own size is used. The limit still
    // applies: a 1920 by 1080 display gives a window of 1766 by 994.
    if (a_u2Saved.m_uX == 0 && a_u2Saved.m_uY == 0)
        u2Size = pDevice->m_u2Size;
    else
    {
        qCTVector<qCScreenResolution> vResolutions;
        pDevice->EnumAvailableResolutions(vResolutions, false, 32, qCUInt2(0u, 0u));
        bool bFound = false;
        // An exact match on width and height comes first, since the search below compares heights
        // only.
        for (unsigned int u = 0; u < vResolutions.GetLength() && !bFound; ++u)
            if (vResolutions[u].m_u2Size == a_u2Saved)
            {
                u2Size = a_u2Saved;
                bFound = true;
            }
        // Walks back from the end and stops at the first entry taller than the saved height. For
        // heights listed as 720, 1080 and 1440 and a saved 900, it takes 1440, so the result
        // depends on the order of the list.
        for (unsigned int u = 0; u < vResolutions.GetLength() && !bFound; ++u)
            if (vResolutions[vResolutions.GetLength() - 1 - u].m_u2Size.m_uY > a_u2Saved.m_uY)
            {
                u2Size = vResolutions[vResolutions.GetLength() - 1 - u].m_u2Size;
                bFound = true;
            }
    }
    a_roOut.m_sScreenName = pDevice->m_sName;
    // The limit is measured against the display's size, so a saved size that fills the screen is
    // still reduced.
    a_roOut.m_u2Size = CapWindowSize(u2Size, pDevice->m_u2Size);
}

// ---- The engine's calls -------------------------------------------------------

void qCZ4Game::PreModuleInitialization(qIGameState& a_roFirst)
{
    qIGame::PreModuleInitialization(a_roFirst);
    // The saves manager needs its root directory before it can load, and the settings are
    // initialised before their save helper is handed to it. The window choice below then reads the
    // screen name and resolution from those settings.
    qCTString<char> sRoot;
    qZ4GetRootSaveDirectory(sRoot);
    g_oSavesMgr.Initialize(sRoot);
    m_oLocalSettings.Initialize();
    g_oSavesMgr.StartLoading(m_oLocalSettings.GrabSaveHelper());

    qCTVector<qCScreenDevice> vDevices;
    qCScreenDevice::Enum(vDevices, true);
    qSStartWindow oWindow;
    ChooseStartWindow(vDevices, m_oLocalSettings.m_sScreenName, m_oLocalSettings.m_oResolution, oWindow);
    if (qIEngine* const pEngine = *qIEngine::_GrabPointer())
        pEngine->SetStartOptions(oWindow.m_u2Size, false, oWindow.m_sScreenName, false);
}

void qCZ4Game::InitializeGame(qSTime const& a_rt, qIGameState& a_roFirst)
{
    // The layers are added before the base is called, so they are there by the time it is handed
    // the first state.
    if (qCGameUiDesktop* const pDesktop = GetGameDesktop())
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            pDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
    qIGame::InitializeGame(a_rt, a_roFirst);
    m_oProfile.Initialize(*this);

    AddMenuKeyActions();

    m_rMainFont = g_oGrummetProMainFont;
    m_rMainFont.Load(&qCRscRequest::Default);
    m_rTitleFont = g_oHalvikTitleMainFont;
    m_rTitleFont.Load(&qCRscRequest::Default);
    // The fonts are patched straight after the load requests. PatchFonts skips a font whose
    // resource is null.
    PatchFonts(m_rMainFont.GetResource(), m_rTitleFont.GetResource());
}

void qCZ4Game::AddMenuKeyActions()
{
    for (unsigned int u = 0; u < qSZ4MenuKeyAction::Count; ++u)
    {
        qCInputKeyAction& roAction = m_aoMenuKeyActions[u];
        roAction.SetKeys(c_aauZ4MenuKeys[u][0], c_aauZ4MenuKeys[u][1], c_aauZ4MenuKeys[u][2]);
        // Relies on up, down, left and right being the first four actions. Only these repeat while
        // a key is held; tabs, validate, cancel and the rest fire without this delay set.
        if (u <= qSZ4MenuKeyAction::Right)
            roAction.SetAutoRestrikeDelay(c_fZ4MenuAutoRestrikeDelay);
    }
    // The test keeps an action from being added twice if this method runs again;
    // RemoveMenuKeyActions has the matching test, so it can also be called when nothing was added.
    for (qCInputKeyAction& roAction : m_aoMenuKeyActions)
        if (!roAction.IsInModule())
            roAction.AddToModule(0xFFFFFFFFu);
}

void qCZ4Game::RemoveMenuKeyActions()
{
    for (qCInputKeyAction& roAction : m_aoMenuKeyActions)
        if (roAction.IsInModule())
            roAction.RemoveFromModule();
}

void qCZ4Game::PatchFonts(qCFont* a_pMainFont, qCFont* a_pTitleFont)
{
    if (a_pMainFont)
    {
        // The '~' is made invisible in both fonts, but only the main font gets the two fixed
        // cells, which are created if it lacks them.
        _qZ4EmptyGlyph(a_pMainFont->m_oBmFont, '~');
        _qZ4FixedGlyph(a_pMainFont->m_oBmFont, 124);
        _qZ4FixedGlyph(a_pMainFont->m_oBmFont, 162);
    }
    if (a_pTitleFont)
        _qZ4EmptyGlyph(a_pTitleFont->m_oBmFont, '~');
}

void qCZ4Game::Start(qSTime const& a_rt)
{
    qIGame::Start(a_rt);
    // The kind is registered before its languages, as each call below refers to it by name.
    qLocal::AddKind(c_sZ4DefaultGameKind, qSLanguage::EN);
    for (qSLanguage::EType eLanguage : c_aeZ4AvailableLanguages)
        qLocal::AddKindAvailableLanguage(c_sZ4DefaultGameKind, eLanguage);
    g_oGameInputs.Init(*this);
    // The flag keeps a second Start from connecting twice. Without an engine it stays false, and
    // then Stop and the destructor have nothing to remove.
    if (qIEngine* const pEngine = *qIEngine::_GrabPointer(); pEngine && !m_bConfigConnected)
    {
        pEngine->GrabConfigFileModifiedSignal().Add(this, &qCZ4Game::_OnConfigFileModified);
        m_bConfigConnected = true;
    }
    // Kept so that PreUpdate need not search for it each frame. It is null when the main view has
    // another kind of pipeline, and the camera hand-over is then skipped.
    m_pRenderPipeline = _qZ4MainViewPipeline();
    if (m_pRenderPipeline)
        m_pRenderPipeline->Init();
    g_oInputsModule.RefreshPadDriver();
    m_rCommonLocalText = c_rCommonLocalText;
    m_rCommonLocalText.Load();
    m_rPlatformSpecificLocalText = c_rPlatformSpecificLocalText;
    m_rPlatformSpecificLocalText.Load();
    m_rCommonLangText = c_rCommonLangText;
    m_rCommonLangText.Load();
    // Installed last, so that the front end can reach the game only after inputs, pipeline and
    // text requests are set up.
    qCZ4FrontEndHost::InstallFor(this);
}

void qCZ4Game::Stop(qSTime const& a_rt)
{
    // Taken out first, so that no question from the front end arrives while the rest is being
    // dismantled.
    qCZ4FrontEndHost::InstallFor(nullptr);
    m_rMainFont.Unload();
    m_rTitleFont.Unload();
    m_rCommonLocalText.Unload();
    m_rPlatformSpecificLocalText.Unload();
    if (m_pRenderPipeline)
        m_pRenderPipeline->Destroy();
    // Once this is null PreUpdate leaves the cameras alone, and GetRenderPipeline goes back to
    // asking the main window.
    m_pRenderPipeline = nullptr;
    if (m_bConfigConnected)
    {
        if (qIEngine* const pEngine = *qIEngine::_GrabPointer())
            pEngine->GrabConfigFileModifiedSignal().Remove(
                qCTCall1<qCConfigFile const&>(this, &qCZ4Game::_OnConfigFileModified));
        m_bConfigConnected = false;
    }
    g_oGameInputs.Shutdown();
    // The base stops last, the mirror of Start, where it goes first.
    qIGame::Stop(a_rt);
}

void qCZ4Game::ExitGame(qSTime const& a_rt)
{
    // The key actions are members of this object, so they have to leave the input module before
    // the game goes away.
    RemoveMenuKeyActions();
    m_oLocalSettings.Terminate();
    m_oProfile.Terminate();
    qIGame::ExitGame(a_rt);
}

char const* qCZ4Game::GetName() const
{
    return c_sZ4GameName.m_sz;
}

void qCZ4Game::SetupRenderPipeline(qCTResourcePtr<qCGfxView> const& a_rpView, qSGameRenderPipelineMode::Type) const
{
    qCGfxView* const pView = a_rpView.Get();
    if (!pView)
        return;
    // Created only after the view has been checked, so there is always a view to hand it to.
    qCZ4RenderPipeline* const pPipeline = new qCZ4RenderPipeline;
    pView->SetPipeline(pPipeline);
    pPipeline->CreateLayers(a_rpView);
    pPipeline->SetRenderRatio(1.0f);
    // The cameras are the game's; the base lends them only through its non-const access.
    qCZ4Game& roThis = const_cast<qCZ4Game&>(*this);
    // The free camera changes only what is drawn from. Culling stays with the game camera, so
    // flying around shows the scene just as it is culled for play.
    pPipeline->SetMainRenderCamera(m_bFreeCam ? roThis.GrabFreeCamera() : roThis.GrabCamera());
    pPipeline->SetMainCullingCamera(roThis.GrabCamera());
}

void qCZ4Game::SetEditionSceneGraph(qCTResourcePtr<qCGfxView> const& a_rpView, qCSceneGraph* a_pGraph)
{
    // Works on the view it is given, which need not be the main one, and leaves m_pGameScene
    // alone. A view with another kind of pipeline is ignored.
    qCGfxView* const pView = a_rpView.Get();
    if (qCZ4RenderPipeline* const pPipeline = pView ? dynamic_cast<qCZ4RenderPipeline*>(pView->GetPipeline()) : nullptr)
        pPipeline->SetDefaultSceneGraph(a_pGraph);
}

bool qCZ4Game::PreUpdate(qSTime const& a_rt)
{
    // When the base refuses the frame, the cameras are not handed over either.
    if (!qIGame::PreUpdate(a_rt))
        return false;
    if (m_pRenderPipeline)
    {
        // Done each frame because m_bFreeCam may have changed, and before UpdateRenderCam, so that
        // the pipeline updates with the camera it has just been given.
        _SetPipelineCameras();
        m_pRenderPipeline->UpdateRenderCam(m_bFreeCam ? GrabFreeCamera() : GrabCamera());
    }
    return true;
}

// Uses m_pRenderPipeline without a test, so the caller has to make sure that it is set, as
// PreUpdate does.
void qCZ4Game::_SetPipelineCameras()
{
    m_pRenderPipeline->SetMainRenderCamera(m_bFreeCam ? GrabFreeCamera() : GrabCamera());
    m_pRenderPipeline->SetMainCullingCamera(GrabCamera());
}

void qCZ4Game::PostUpdate(qSTime const& a_rt)
{
    qIGame::PostUpdate(a_rt);
    // Runs after the base's own work, so saves asked for during the frame are seen in the same
    // frame.
    g_oSavesMgr.Update(a_rt);
}

void qCZ4Game::_OnConfigFileModified(qCConfigFile const&)
{
}

// ---- Scene and pipeline -------------------------------------------------------

qCZ4RenderPipeline* qCZ4Game::GetRenderPipeline() const
{
    // The lookup makes scene set-up work even before Start has stored the pipeline or after Stop
    // has dropped it.
    return m_pRenderPipeline ? m_pRenderPipeline : _qZ4MainViewPipeline();
}

void qCZ4Game::SetupGameScene(qCGameScene& a_roScene)
{
    m_pGameScene = &a_roScene;
    if (qCZ4RenderPipeline* const pPipeline = GetRenderPipeline())
        pPipeline->SetDefaultSceneGraph(&a_roScene.GrabSceneGraph());
}

void qCZ4Game::ClearGameScene()
{
    // Both graphs are taken from the pipeline before the scene is forgotten, so it does not go on
    // drawing from a scene that may be about to go.
    if (qCZ4RenderPipeline* const pPipeline = GetRenderPipeline())
    {
        pPipeline->SetDefaultSceneGraph(nullptr);
        pPipeline->SetBackgroundSceneGraph(nullptr);
    }
    m_pGameScene = nullptr;
}

// ---- Texts --------------------------------------------------------------------

qCTStr<char> qCZ4Game::_LookUp(qCLocalText const* a_pTable, qCTStr<char> const& a_rsId, int& a_riCache)
{
    // Without a table (or with the stand-in of a table the archives do not
    // list) nothing is known yet: the next call looks again.
    if (!a_pTable || a_pTable->IsDefaultLoaded())
        return qCTStr<char>();
    // The slot has three states: not looked up, absent, or an index. Absent is stored too, so an
    // id the table lacks costs one search and not one per call.
    if (a_riCache == c_iTextNotLookedUp)
    {
        unsigned int const uIndex = a_pTable->FindIndexFromId(a_rsId);
        // An index above 0x7FFFFFFF would turn negative as an int and be mistaken for a mark, so
        // it counts as absent.
        a_riCache = uIndex == qCLocalText::c_uNotFound || uIndex > 0x7FFFFFFFu ? c_iTextAbsent : int(uIndex);
    }
    // The count is checked on each call, since the cached index may come from a table that had
    // more sentences than this one.
    if (a_riCache < 0 || unsigned(a_riCache) >= a_pTable->GetSentencesCount())
        return qCTStr<char>();
    return a_pTable->GetSentence(unsigned(a_riCache));
}

qCTStr<char> qCZ4Game::GetCommonLocalText(unsigned int a_uValue)
{
    // Checked here because the value indexes both the id table and the cache slots in the call
    // below.
    if (a_uValue >= qSZ4LocalTextCommon::Count)
        return qCTStr<char>();
    return _LookUp(m_rCommonLocalText.GetResource(), c_asZ4LocalTextCommonIds[a_uValue],
                   m_aiCommonLocalTextIndexes[a_uValue]);
}

qCTStr<char> qCZ4Game::GetPlatformSpecificLocalText(unsigned int a_uValue)
{
    if (a_uValue >= qSZ4LocalTextPlatformSpecific::Count)
        return qCTStr<char>();
    // There is one cache slot for the one id in the table. A second platform text would need a
    // slot of its own, or it would be answered with the first one's index.
    return _LookUp(m_rPlatformSpecificLocalText.GetResource(), c_asZ4LocalTextPlatformSpecificIds[a_uValue],
                   m_iPlatformSpecificLocalTextIndex);
}
