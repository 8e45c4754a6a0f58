// The progression menu: three tabs over the player's progress (the zones with
// their challenges, postcards and diamond helmets; the figurine grid with a
// turning view of the chosen one; the postcard grid with its own view), and
// the registry of zone settings and figurine list other parts of the game
// read. The menu only reads the profile; it never changes it.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Math/qInt2.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qCZ4MeshViewer.h"
#include "bridge/qZ4Common.h"

class qCBasicAnimaticMeshSettings;
class qCGameScene;
class qCUIEvent;
class qCUIGameButton;
class qCUILabel;
class qCUINavigableZone;
class qCUIPicture;
class qCUIWindow;
class qCZ4ChalengeDesc;
class qCZ4FigurineItemDesc;
class qCZ4FigurineItemDescListGo;
class qCZ4Game;
class qCZ4GameZoneSettingGo;
class qCZ4PostCardDesc;
class qCZ4Profile;

extern qCResourceRef const c_rrProgressionMenuUiDescLevel;                       // "Ui", "Menus/ProgressionMenuUiDesc.level.ot"
extern qCResourceRef const c_rrProgressionMenuElementUiDescLevel;                // one zone's details
extern qCResourceRef const c_rrProgressionMenuChalengeElementUiDescLevel;        // one challenge row
extern qCResourceRef const c_rrProgressionMenuPostCardElementUiDescLevel;        // a zone's postcard
extern qCResourceRef const c_rrProgressionMenuDiamondHelmetElementUiDescLevel;   // a zone's helmet row
extern qCResourceRef const c_rrProgressionMenuFigurineButtonElementUiDescLevel;  // a figurine grid cell
extern qCResourceRef const c_rrProgressionMenuPostCardButtonElementUiDescLevel;  // a postcard grid cell
extern qCResourceRef const c_rrFigurineLevel;                                    // "Ui", "Scenes/FigurineScene.level.ot"
extern qCResourceRef const c_rrPostcardLevel;                                    // "Ui", "Scenes/PostcardScene.level.ot"
extern qCResourceRef const c_rrFigurineShader;                                   // "shaders", "Z4_DiffuseNS_Figurine.px.ot"

// One challenge of a zone: its rank frames (none, 1 to 3) and its title.
class qCZ4ProgressionMenuChalengeElementGameUi : public qCConsolesUiHolder
{
public:
    static constexpr unsigned int c_uRanks = 3;

    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;
    // The rank from the top grade down; only the frame of that rank (the
    // none frame without one) is shown.
    void SetupChalengeFrom(qCZ4Profile const& a_roProfile, qCZ4ChalengeDesc const& a_roDesc);

    unsigned int m_uRank = 0;                           // 0: none
    qCUIWindow* m_apRankFrames[c_uRanks + 1] = {};      // "RANK_0_FRAME" to "RANK_3_FRAME"
    qCUILabel* m_pTitleLabel = nullptr;
};

// One zone's details: title, the first two challenges, postcards and helmets
// with their counts.
class qCZ4ProgressionMenuElementGameUi : public qCConsolesUiHolder
{
public:
    static constexpr unsigned int c_uChalenges = 2;

    qCZ4ProgressionMenuElementGameUi() = default;
    ~qCZ4ProgressionMenuElementGameUi() override;       // the children's UI already destroyed by the owner

    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;                   // the children's UI first
    // Nothing but the title when the zone has no registered settings or the
    // profile no stage of that zone.
    void SetupFrom(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile, unsigned int a_uStage);

    qCUILabel* m_pLevelNameLabel = nullptr;
    qCUIWindow* m_apChalengeFrames[c_uChalenges] = {};
    qCUIWindow* m_pPostCardFrame = nullptr;
    qCUIWindow* m_pDiamondHelmetListFrame = nullptr;
    qCUILabel* m_pPostCardLabel = nullptr;
    qCUILabel* m_pDiamondHelmetLabel = nullptr;
    qCTVector<qCZ4ProgressionMenuChalengeElementGameUi*> m_vpChalenges;   // owned
    qCTVector<qCConsolesUiHolder*> m_vpPostCards;                         // owned
    qCTVector<qCConsolesUiHolder*> m_vpDiamondHelmets;                    // owned

private:
    void _DestroyChildren();
};

class qCZ4ProgressionMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4ProgressionMenuGs, qIGameState, 258306209)

public:
    static constexpr unsigned int c_uGridColumns = 6;
    static constexpr unsigned int c_uFigurineCount = 23;
    static constexpr unsigned int c_uZoneCount = qSZ4GameStages::Count;

    enum ETab : unsigned int { TabProgression, TabFigurines, TabPostCards, TabCount };

    qCZ4ProgressionMenuGs() = default;
    qCZ4ProgressionMenuGs(qCZ4ProgressionMenuGs const&) = delete;
    qCZ4ProgressionMenuGs& operator=(qCZ4ProgressionMenuGs const&) = delete;
    ~qCZ4ProgressionMenuGs() override;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnBackBtnPressed(qCUIEvent& a_roEvent);
    void _OnTabBtnPressed(qCUIEvent& a_roEvent);
    void _OnGameZoneBtnPressed(qCUIEvent& a_roEvent);
    void _OnFigurineBtnPressed(qCUIEvent& a_roEvent);
    void _OnPostCardBtnPressed(qCUIEvent& a_roEvent);

    // Before the push (the shop after a purchase): that figurine or postcard
    // becomes current and its tab opens. Reset to -1 after each entry.
    void SetFigurineToSelect(int a_i) { m_iFigurineToSelect = a_i; }
    void SetPostCardToSelect(int a_i) { m_iPostCardToSelect = a_i; }
    // The tab opened on entry: figurines when one is to select, else
    // postcards when one is, else progression.
    static ETab ChooseInitialTab(int a_iFigurineToSelect, int a_iPostCardToSelect);
    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }

    // Another zone than 0 to 9 is ignored. A later registration replaces an
    // earlier one; unregistering clears the zone whichever object is passed.
    static void RegisterGameZoneSettingsGo(qCZ4GameZoneSettingGo* a_pSettings, unsigned int a_uZone);
    static void UnregisterGameZoneSettingsGo(qCZ4GameZoneSettingGo* a_pSettings, unsigned int a_uZone);
    static bool HasRegisteredGameZoneSettingsGo(unsigned int a_uZone) { return GetGameZoneSettingsGo(a_uZone) != nullptr; }
    static qCZ4GameZoneSettingGo* GetGameZoneSettingsGo(unsigned int a_uZone);   // null outside 0 to 9
    static void RegisterFigurineDescListGo(qCZ4FigurineItemDescListGo* a_pList) { g_pFigurineDescListGo = a_pList; }
    static void UnregisterFigurineDescListGo(qCZ4FigurineItemDescListGo*) { g_pFigurineDescListGo = nullptr; }

    // Progress over every stage of a profile.
    struct qSTotals
    {
        unsigned int m_uModules = 0, m_uModulesDone = 0;     // modules counting toward progress
        unsigned int m_uPostCards = 0, m_uPostCardsOwned = 0;
        unsigned int m_uHelmets = 0, m_uHelmetsDone = 0;
    };
    static qSTotals ComputeTotals(qCZ4Profile const& a_roProfile);
    // Helmets weigh 25, modules 50 and postcards 25, truncated; 0 when any total is 0.
    static unsigned int ComputePercentage(qSTotals const& a_roTotals);
    // The highest grade (1 to 3) whose module the profile holds as done; 0 for none.
    static unsigned int ComputeChalengeRank(qCZ4Profile const& a_roProfile, qCZ4ChalengeDesc const& a_roDesc);
    // Place i of a six-column grid filled row by row, in cells of that size.
    static qCInt2 GetGridPlace(unsigned int a_uIndex, qCInt2 const& a_i2CellSize)
    {
        return qCInt2(int(a_uIndex % c_uGridColumns) * a_i2CellSize.m_iX, int(a_uIndex / c_uGridColumns) * a_i2CellSize.m_iY);
    }

    // The registries read with a check: an absent list or zone gives nothing.
    // Figurine i of the registered list; null without one or past the count.
    static qCZ4FigurineItemDesc const* GetFigurineDesc(unsigned int a_uIndex);
    // The mesh figurine i shows: its own when owned, else its not-owned one; null without a description.
    static qCBasicAnimaticMeshSettings const* GetFigurineMesh(qCZ4Profile const& a_roProfile, unsigned int a_uIndex);
    // The grid's first current figurine: the one to select when owned, else 0.
    static unsigned int ChooseFirstFigurine(qCZ4Profile const& a_roProfile, int a_iToSelect);
    // The postcard grid's entries in place order: for zones 0 to 9 with
    // registered settings, each description the profile holds a module of.
    static void CollectPostCardGrid(qCZ4Profile const& a_roProfile, qCTVector<qCZ4PostCardDesc const*>& a_rvpOut);

    static qCZ4GameZoneSettingGo* g_apGameZoneSettingsGo[qSZ4GameStages::Count];
    static qCZ4FigurineItemDescListGo* g_pFigurineDescListGo;     // not owned

    // The screen, found by identifier when built (null where the level lacks one).
    qCConsolesUiHolder m_oHolder;
    qCUIWindow* m_apTabFrames[TabCount] = {};           // "PROGRESSION_FRAME", "FIGURINES_FRAME", "POSTCARDS_FRAME"
    qCUIWindow* m_pDetailsFrame = nullptr;
    qCUINavigableZone* m_pTabZone = nullptr;            // "CATEGORY_NAVZONE"
    qCUIGameButton* m_apTabButtons[TabCount] = {};
    qCUILabel* m_pFigurineName = nullptr;
    qCUINavigableZone* m_pGameZonesZone = nullptr;      // "GAME_ZONES_NAVZONE"
    qCUIGameButton* m_apGameZoneButtons[c_uZoneCount] = {};
    qCZ4ProgressionMenuElementGameUi m_aoGameZones[c_uZoneCount];
    qCUILabel* m_pGeneralProgressionLabel = nullptr;
    qCUILabel* m_pGeneralPostCardLabel = nullptr;
    qCUILabel* m_pGeneralDiamondHelmetLabel = nullptr;
    qCUINavigableZone* m_pFigurinesZone = nullptr;      // "FIGURINES_NAVZONE"
    qCConsolesUiHolder m_aoFigurineButtons[c_uFigurineCount];
    qCUIGameButton* m_apFigurineButtons[c_uFigurineCount] = {};   // each cell's "MAIN_BUTTON"
    qCUIPicture* m_pFigurineViewPicture = nullptr;
    qCZ4MeshViewer m_oFigurineViewer;
    qCUINavigableZone* m_pPostCardsZone = nullptr;      // "POSTCARDS_NAVZONE"
    qCTVector<qCConsolesUiHolder*> m_vpPostCardButtons;          // owned
    qCTVector<qCUIGameButton*> m_vpPostCardMainButtons;          // each cell's "MAIN_BUTTON" or null
    qCTVector<qCZ4PostCardDesc const*> m_vpPostCardDescs;        // each cell's description
    qCUIPicture* m_pPostCardViewPicture = nullptr;
    qCZ4MeshViewer m_oPostCardViewer;
    int m_iFigurineToSelect = -1;
    int m_iPostCardToSelect = -1;
    bool m_bNavigationEnabled = true;
    qCUIGameButton* m_pBackButton = nullptr;

private:
    qCZ4Game& _Game() const;
    void _SetFrontHud(bool a_bActive) const;
    void _SetupTabs(ETab a_eInitial);
    void _SetupProgressionTab(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile);
    void _SetupFigurinesTab(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile);
    void _SetupPostCardsTab(qCGameScene& a_roScene, qCZ4Profile const& a_roProfile);
    void _SetupTotals(qCZ4Profile const& a_roProfile);
    void _DestroyUi();
};
