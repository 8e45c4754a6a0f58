// The fast-travel menu: pushed above the pause menu or straight above play
// by a fast-travel point. One tab per playable zone, each listing the
// spawn points the player has discovered there; choosing an unlocked one
// and confirming makes it the game engine's current spawn point and sets
// the game manager's travel targets, then the screen fades to black and the
// menu leaves with the pause menu. The menu never changes the profile.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qStateObject.h"
#include "Common/Kernel/qString.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qZ4Common.h"

class qCGameScene;
class qCModalSystemMessageGs;
class qCUIEvent;
class qCUIGameButton;
class qCUILabel;
class qCUINavigable;
class qCUINavigableZone;
class qCUIPicture;
class qCUIScrollPanel;
class qCZ4FastTravelDesc;
class qCZ4FastTravelMenuGs;
class qCZ4Game;
class qCZ4GameZoneSettingGo;
class qCZ4ProgressionMenuChalengeElementGameUi;
class qCZ4Profile;

extern qCResourceRef const c_rrFastTravelMenuUiDescLevel;          // "Ui", "Menus/FastTravelMenuUiDesc.level.ot"
extern qCResourceRef const c_rrFastTravelMenuElementUiDescLevel;   // one row

// One row: a spawn point's title, its button and its lock.
class qCZ4FastTravelMenuElementGameUi : public qCConsolesUiHolder
{
public:
    static constexpr char const* c_szNonLatinName = "<error> non Latin printable name";

    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;
    void _ResetGameUi();
    void Setup(qCZ4FastTravelDesc const* a_pDesc);
    void SetLockPictureAvailable(bool a_bAvailable);
    qCTStr<char> GetSpawnPointShortName() const;        // the descriptor's, else the row's own name
    void DebugSetup(qCTStr<char> const&, qCTStr<char> const&) {}
    // What the title shows for a short name: the name, or the error text
    // when any byte may start a UTF-8 sequence.
    static qCTString<char> MakeShortNameTitle(qCTStr<char> const& a_rsShortName);

    qCZ4FastTravelDesc const* m_pDesc = nullptr;
    qCTString<char> m_sName;                            // used without a descriptor
    qCUIGameButton* m_pMainButton = nullptr;            // "MAIN_BUTTON"
    qCUILabel* m_pTitleLabel = nullptr;                 // "TITLE_LABEL"
    qCUIWindow* m_pLockPicture = nullptr;               // "LOCK_PICTURE"
};

// One zone's page: its list of discovered points and the chosen point's picture.
class qCZ4FastTravelMenuUiZoneInfo
{
public:
    static constexpr unsigned int c_uNoIndex = 0xFFFFFFFFu;

    qCZ4FastTravelMenuUiZoneInfo(qCZ4Game& a_roGame, qCZ4FastTravelMenuGs& a_roMenu, unsigned int a_uZone)
        : m_roGame(a_roGame), m_roMenu(a_roMenu), m_uZone(a_uZone)
    {
    }
    ~qCZ4FastTravelMenuUiZoneInfo() { ResetGameUi(); }
    qCZ4FastTravelMenuUiZoneInfo(qCZ4FastTravelMenuUiZoneInfo const&) = delete;
    qCZ4FastTravelMenuUiZoneInfo& operator=(qCZ4FastTravelMenuUiZoneInfo const&) = delete;

    void Init(qCUIWindow* a_pWindow);                   // null: a page without a window
    // The rows of the discovered points; true when there is at least one.
    bool Setup(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile, qCZ4GameZoneSettingGo const& a_roSettings);
    void SetupSelection(bool& a_rbUsable);
    void _OnItemSelectionChanged(qCUINavigable const& a_roCurrent);
    void _OnItemBtnPressed(qCUIEvent& a_roEvent);
    void _OnConfirmationItemBtnPressed(qCModalSystemMessageGs const& a_roMessage, bool a_bYes);
    void ResetGameUi();
    bool IsVisible() const;
    qCZ4FastTravelMenuElementGameUi* GetCurrentElement() const;

    qCZ4Game& m_roGame;
    qCZ4FastTravelMenuGs& m_roMenu;
    unsigned int m_uZone;
    qCUIWindow* m_pWindow = nullptr;                    // "ZONE_{n}_FRAME"
    qCUIScrollPanel* m_pScrollPanel = nullptr;          // "SCROLL_PANEL"
    qCUINavigableZone* m_pNavigationFrame = nullptr;    // "NAVIGATION_FRAME"
    qCUIPicture* m_pSpawnPointPicture = nullptr;        // "SPAWN_POINT_PICTURE"
    qCTVector<qCZ4FastTravelMenuElementGameUi*> m_vpElements;   // owned
    unsigned int m_uWaitingIndex = c_uNoIndex;          // the row waiting for confirmation
};

class qCZ4FastTravelMenuGs : public qIGameState, public qCTStateObject<qCZ4FastTravelMenuGs, float>
{
    qDECLARE_CLASS(qCZ4FastTravelMenuGs, qIGameState, 257935483)

public:
    static constexpr unsigned int c_uZoneCount = qSZ4GameStages::Count;
    static constexpr unsigned int c_uPlayableZones = 6;
    static constexpr unsigned int c_uChalenges = 2;
    static constexpr unsigned int c_uNoTab = 0xFFFFFFFFu;

    qCZ4FastTravelMenuGs() = default;
    qCZ4FastTravelMenuGs(qCZ4FastTravelMenuGs const&) = delete;
    qCZ4FastTravelMenuGs& operator=(qCZ4FastTravelMenuGs const&) = delete;
    ~qCZ4FastTravelMenuGs() override { _ResetGameUi(); }

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnBackBtnPressed(qCUIEvent& a_roEvent);
    void _OnTabBtnPressed(qCUIEvent& a_roEvent);
    void LaunchLeavingState();
    void _SetupSelection();

    // The first tab: the current zone's when usable, else the usable tab of
    // the lowest-numbered zone below it; c_uNoTab (the tab zone chooses)
    // when neither, or without a current zone.
    static unsigned int ChooseInitialTab(bool const (&a_abUsable)[c_uZoneCount], unsigned int a_uCurrentZone);

    void _StateTravel(qStateEvent::EType a_eEvent, float a_fDelta);
    void _StateLeave(qStateEvent::EType a_eEvent, float a_fDelta);

    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }
    qCZ4FastTravelMenuUiZoneInfo* GetZoneInfo(unsigned int a_uZone) const
    {
        return a_uZone < m_vpZoneInfos.GetLength() ? m_vpZoneInfos[a_uZone] : nullptr;
    }
    qCZ4Game& _Game() const;

    qCConsolesUiHolder m_oHolder;
    qCUINavigableZone* m_pTabZone = nullptr;            // "LEVELS_FRAME"
    qCUIGameButton* m_apTabButtons[c_uZoneCount] = {};  // "LEVEL_{n}_BUTTON"
    bool m_abUsableTabs[c_uZoneCount] = {};
    qCUIPicture* m_pLevelPicture = nullptr;
    qCUILabel* m_pLevelTitleLabel = nullptr;
    qCUILabel* m_pHelmetLabel = nullptr;
    qCUILabel* m_pPostCardLabel = nullptr;
    qCUIWindow* m_apChalengeFrames[c_uChalenges] = {};  // "LEVEL_CHALLENGE_FRAME1", "...2"
    qCUIWindow* m_pContentFrame = nullptr;
    qCUIGameButton* m_pBackButton = nullptr;
    qCUIWindow* m_pLockPicture = nullptr;               // "SPAWNPOINT_LOCK_PICTURE" inside "LIST_FRAME"
    qCTVector<qCZ4FastTravelMenuUiZoneInfo*> m_vpZoneInfos;                         // owned, zones 0 to 9
    qCTVector<qCZ4ProgressionMenuChalengeElementGameUi*> m_avpChalenges[c_uZoneCount];   // owned
    unsigned int m_uCurrentTab = c_uNoTab;
    float m_fLeaveTimer = 3.0f;

private:
    void _SetupFrom(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile, unsigned int a_uZone);
    void _ShowZone(unsigned int a_uZone);
    void _ResetGameUi();
};
