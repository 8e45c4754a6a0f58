// The game of the program: the one object that owns the game-wide state of
// the menus and of play. It holds the profile and the local settings, the
// game's render pipeline, the menu key actions, the two game fonts and the
// localized text tables; it sets up the game UI layers, the window size and
// display, the saves manager and the languages; every frame it points the
// pipeline at the right camera and runs the saves manager. Main thread only.
#pragma once

#include "Common/Input/qInputKeyAction.h"
#include "Common/Engine/qGame.h"
#include "Common/Kernel/qString.h"
#include "Common/Localization/qLocalText.h"
#include "Common/Math/qInt2.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qScreenDevice.h"
#include "bridge/qCZ4LocalSettings.h"
#include "bridge/qCZ4Profile.h"

class qCConfigFile;
class qCGameScene;
class qCSceneGraph;
class qCZ4RenderPipeline;

// The game UI layers, in the order the game adds them.
struct qSZ4GameUiLayer
{
    enum EType : unsigned int
    {
        InGame, MessageBox, BkgMenu, Menu, InGameTopHud, Video, Loading, Fade, WarnMessage, Watermark, Count
    };
    static int GetId(unsigned int a_uLayer);                    // -1 past the table
    static qCTStr<char> GetLabel(unsigned int a_uLayer);        // empty past the table
};
extern int const c_asZ4GameUiLayerIds[qSZ4GameUiLayer::Count];
extern qCTStr<char> const c_asZ4GameUiLayerLabels[qSZ4GameUiLayer::Count];

// The rows of the common text table the game reads by value.
struct qSZ4LocalTextCommon
{
    enum Value : unsigned int
    {
        Popup_Warning, Popup_PadDisconnect_Title, Popup_PadDisconnect_Message_PC, Popup_PadDisconnect_Message_PS4,
        Popup_PadDisconnect_Message_Xbox, Popup_PadDisconnect_Message_Switch, Popup_BtnOk, Popup_BtnYes,
        Popup_BtnCancel, Popup_ConfirmFastTravel, Popup_NewGame, Popup_NewGameConfirmMsg, Popup_ExitGameTitle,
        Popup_ExitGameCore, Popup_DifficultyMenu_Title, Popup_DifficultyMenu_ConfirmMsg, Option_Sfx, Option_Music,
        Option_Speech, Option_IsWindows, Option_DisplayScreen, Option_Resolution, Option_Vsync, Popup_ExitInPause,
        Popup_ExitInPause_Core, Option_SubtitleCinematic, Popup_BtnNo, Option_Vibration, Option_Move, Option_MoveUP,
        Option_MoveDown, Option_MoveLeft, Option_MoveRight, Option_Punch, Option_Kick, Option_Grab, Option_Jump,
        Option_Switch, Option_Camera, Option_CameraUp, Option_CameraDown, Option_CameraLeft, Option_CameraRight,
        Option_Pause, Option_Snibbet, Option_PressKey, Option_Default, Option_Low, Option_Medium, Option_High,
        Option_GraphQuality, Option_AntiAliasing, Option_NeedReboot_Title, Option_NeedReboot_Core, Option_Language,
        Count
    };
    static qCTStr<char> GetId(unsigned int a_uValue);           // empty past the table
};
struct qSZ4LocalTextPlatformSpecific
{
    enum Value : unsigned int { PROFILE_DISCO_Consoles, Count };
    static qCTStr<char> GetId(unsigned int a_uValue);           // empty past the table
};

// The menu key actions, in the order they join the input module.
struct qSZ4MenuKeyAction
{
    enum EType : unsigned int { Up, Down, Left, Right, PreviousTab, NextTab, Validate, Cancel, Open, Skip, FullScreen, Reset, Count };
};

// The two game fonts and the three text tables.
extern qCResourceRef const g_oHalvikTitleMainFont;          // "Ui", "Fonts/HalvikTitle~GAM.fnt"
extern qCResourceRef const g_oGrummetProMainFont;           // "Ui", "Fonts/GrummetPro~GAM.fnt"
extern qCResourceRef const c_rCommonLocalText;              // "Texts", "Common~GAM.xls"
extern qCResourceRef const c_rPlatformSpecificLocalText;    // "Texts", "Platform_Specific~GAM.xls"
extern qCResourceRef const c_rCommonLangText;               // "Texts", "Langs~GAM.xls"

class qCZ4Game : public qIGame
{
    qDECLARE_CLASS(qCZ4Game, qIGame, 252852167)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Zorb game", its editor icon
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4Game();
    ~qCZ4Game() override;

    // The display and window the engine starts with: the display named by
    // the local settings, else the last main one, else the first; the saved
    // size looked up among its 32-bit modes (the current size for (0, 0),
    // the last listed taller mode for a missing one, else (0, 0)), each axis
    // at or above 92% of the display's size cut to 92%. No display: an
    // empty name and (0, 0).
    struct qSStartWindow
    {
        qCTString<char> m_sScreenName;
        qCUInt2 m_u2Size = qCUInt2(0u, 0u);
    };
    static void ChooseStartWindow(qCTVector<qCScreenDevice> const& a_rvDevices, qCTStr<char> const& a_rsScreenName,
                                  qCUInt2 const& a_u2Saved, qSStartWindow& a_roOut);
    static qCUInt2 CapWindowSize(qCUInt2 const& a_u2Size, qCUInt2 const& a_u2Display);

    // The engine's calls.
    void PreModuleInitialization(qIGameState& a_roFirst) override;
    void InitializeGame(qSTime const& a_rt, qIGameState& a_roFirst) override;
    void ExitGame(qSTime const& a_rt) override;
    void Start(qSTime const& a_rt) override;
    void Stop(qSTime const& a_rt) override;
    char const* GetName() const override;                       // "Zorb"
    void SetupRenderPipeline(qCTResourcePtr<qCGfxView> const& a_rpView,
                             qSGameRenderPipelineMode::Type a_eMode) const override;
    bool GetAllowPlayInEditor() const override { return true; }
    void SetEditionSceneGraph(qCTResourcePtr<qCGfxView> const& a_rpView, qCSceneGraph* a_pGraph) override;
    bool PreUpdate(qSTime const& a_rt) override;
    void PostUpdate(qSTime const& a_rt) override;

    // The game scene's calls while it has this game.
    void SetupGameScene(qCGameScene& a_roScene);
    void ClearGameScene();

    // The empty text for a value past the table, an id the table does not
    // hold or no table; a row is looked up once and its place kept, found
    // or not, for the game object's life.
    qCTStr<char> GetCommonLocalText(unsigned int a_uValue);
    qCTStr<char> GetPlatformSpecificLocalText(unsigned int a_uValue);

    qCZ4Profile& GrabProfile() { return m_oProfile; }
    qCZ4LocalSettings& GrabLocalSettings() { return m_oLocalSettings; }
    qCZ4LocalSettings const& GetLocalSettings() const { return m_oLocalSettings; }
    // Held from Start to Stop; before Start, the main view's pipeline when it is the game's.
    qCZ4RenderPipeline* GetRenderPipeline() const;
    qCGameScene* GetGameScene() const { return m_pGameScene; }
    qCInputKeyAction& GrabMenuKeyAction(unsigned int a_uAction) { return m_aoMenuKeyActions[a_uAction < qSZ4MenuKeyAction::Count ? a_uAction : 0]; }
    qCFont* GetMainFont() const { return m_rMainFont.GetResource(); }
    qCFont* GetTitleFont() const { return m_rTitleFont.GetResource(); }
    qCLocalText* GetCommonLocalTextTable() const { return m_rCommonLocalText.GetResource(); }
    qCLocalText* GetCommonLangTextTable() const { return m_rCommonLangText.GetResource(); }

    // The caches: -1 not looked up yet, c_iTextAbsent looked up and absent.
    static constexpr int c_iTextNotLookedUp = -1;
    static constexpr int c_iTextAbsent = -2;
    int GetCommonLocalTextCache(unsigned int a_uValue) const
    {
        return a_uValue < qSZ4LocalTextCommon::Count ? m_aiCommonLocalTextIndexes[a_uValue] : c_iTextNotLookedUp;
    }

    qCGameScene* m_pGameScene = nullptr;
    qCZ4RenderPipeline* m_pRenderPipeline = nullptr;
    qCZ4Profile m_oProfile;
    qCZ4LocalSettings m_oLocalSettings;
    qCTResourceRef<qCLocalText> m_rCommonLocalText;
    int m_aiCommonLocalTextIndexes[qSZ4LocalTextCommon::Count];
    qCTResourceRef<qCLocalText> m_rPlatformSpecificLocalText;
    int m_iPlatformSpecificLocalTextIndex = c_iTextNotLookedUp;
    qCTResourceRef<qCLocalText> m_rCommonLangText;
    qCInputKeyAction m_aoMenuKeyActions[qSZ4MenuKeyAction::Count];
    qCTResourceRef<qCFont> m_rTitleFont;
    qCTResourceRef<qCFont> m_rMainFont;

    // The 12 menu actions with their keys, the directions repeating every
    // 0.2 s, joined to the input module one below the other in action order;
    // and their removal.
    void AddMenuKeyActions();
    void RemoveMenuKeyActions();

    // Gives the main font an empty "~" and the vertical bar and cent sign
    // their fixed glyph, the title font an empty "~".
    static void PatchFonts(qCFont* a_pMainFont, qCFont* a_pTitleFont);

private:
    static qCTStr<char> _LookUp(qCLocalText const* a_pTable, qCTStr<char> const& a_rsId, int& a_riCache);
    void _SetPipelineCameras();
    void _OnConfigFileModified(qCConfigFile const& a_roFile);
    bool m_bConfigConnected = false;
};
