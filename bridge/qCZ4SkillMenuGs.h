// The skill menu: the eight upgrades and thirteen techniques as slots of a
// fixed board, each marked owned or not from the profile, and a panel that
// describes the focused one with its combo's inputs. It buys nothing; opened
// after a purchase it starts on the bought item. Also the pointers to the
// technique and upgrade lists, set and cleared by the lists' registration.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qZ4Common.h"

class qCTexture;
class qCUIEvent;
class qCUIGameButton;
class qCUIGameInputDisplay;
class qCUILabel;
class qCUINavigableZone;
class qCUIPicture;
class qCUISplitPicture;
class qCZ4Game;
class qCZ4Profile;
class qCZ4TechnicItemDescListGo;
class qCZ4UpgradeItemDescListGo;

extern qCResourceRef const c_rrSkillMenuUiDescLevel;          // "Ui", "Menus/SkillMenuUiDesc.level.ot"
extern qCResourceRef const c_rrSkillMenuElementUiDescLevel;   // "Ui", "Menus/SkillMenuElementUiDesc.level.ot"

// One slot: its button, pictures and links.
class qCZ4SkillMenuElementGameUi : public qCConsolesUiHolder
{
public:
    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;
    // Nothing but the stored index past the list's count.
    void SetupFrom(qCZ4UpgradeItemDescListGo const& a_roList, qCZ4Profile const& a_roProfile, unsigned int a_uIndex);
    void SetupFrom(qCZ4TechnicItemDescListGo const& a_roList, qCZ4Profile const& a_roProfile, unsigned int a_uIndex);

    qCUINavigableZone* m_pParentZone = nullptr;        // "SKILL_PARENT_NAVZONE"
    qCUIGameButton* m_pButton = nullptr;               // "SKILL_BUTTON"
    qCUIPicture* m_pLinkDisablePicture = nullptr;
    qCUIPicture* m_pLinkEnablePicture = nullptr;
    qCUIPicture* m_pSkillPicture = nullptr;
    qCUIPicture* m_pUpdatePicture = nullptr;           // "UPDATE_SKILL_PICTURE"
    qCUIPicture* m_pUnupdatePicture = nullptr;         // "UNUPDATE_SKILL_PICTURE"
    qCUIWindow* m_pOwnedFrame = nullptr;
    unsigned int m_uItemIndex = 0xFFFFFFFFu;
    unsigned int m_uSlot = 0xFFFFFFFFu;                 // its place on the board

private:
    void _Common(qCTexture* a_pSmall, unsigned int a_uIndex);
    void _Link(bool a_bOwned, bool a_bShown);
};

class qCZ4SkillMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4SkillMenuGs, qIGameState, 260617242)

public:
    static constexpr unsigned int c_uUpgradeSlots = qSZ4UpgradeItems::Count;                      // slots 0 to 7
    static constexpr unsigned int c_uSlotCount = c_uUpgradeSlots + qSZ4TechniqueItems::Count;     // 21
    static constexpr unsigned int c_uInputs = 4;
    static constexpr unsigned int c_uNoItem = 0xFFFFFFFFu;
    // The absent new item: matches no slot.
    static constexpr qSZ4CategoryItems::EType c_eNoCategory = qSZ4CategoryItems::Count;

    qCZ4SkillMenuGs() = default;
    qCZ4SkillMenuGs(qCZ4SkillMenuGs const&) = delete;
    qCZ4SkillMenuGs& operator=(qCZ4SkillMenuGs const&) = delete;
    ~qCZ4SkillMenuGs() override;

    // Before the push: the bought upgrade or technique to open on.
    void OpenSkillMenuForNewUpgrade(unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory);
    // The slot of an item: upgrade i at i, technique t at t + 8; c_uNoItem for anything else.
    static unsigned int GetSlot(unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory);

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnItemBtnPressed(qCUIEvent& a_roEvent);
    void _OnBackBtnPressed(qCUIEvent& a_roEvent);

    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }
    unsigned int GetDescribedSlot() const { return m_uDescribedSlot; }
    unsigned int GetFocusedSlot() const;               // c_uNoItem without a focused slot

    static void RegisterTechnicItemDescListGo(qCZ4TechnicItemDescListGo& a_roList) { ms_pTechnicItemDescListGo = &a_roList; }
    // Clears the pointer whatever list it holds.
    static void UnregisterTechnicItemDescListGo(qCZ4TechnicItemDescListGo&) { ms_pTechnicItemDescListGo = nullptr; }
    static void RegisterUpgradeItemDescListGo(qCZ4UpgradeItemDescListGo& a_roList) { ms_pUpgradeItemDescListGo = &a_roList; }
    static void UnregisterUpgradeItemDescListGo(qCZ4UpgradeItemDescListGo&) { ms_pUpgradeItemDescListGo = nullptr; }
    static qCZ4TechnicItemDescListGo* GetTechnicItemDescListGo() { return ms_pTechnicItemDescListGo; }
    static qCZ4UpgradeItemDescListGo* GetUpgradeItemDescListGo() { return ms_pUpgradeItemDescListGo; }

    // The screen, found by identifier when built (null where it lacks one).
    qCConsolesUiHolder m_oHolder;
    qCUIWindow* m_pSkillsFrame = nullptr;
    qCUINavigableZone* m_pSkillsZone = nullptr;        // "SKILLS_NAVZONE"
    qCTVector<qCZ4SkillMenuElementGameUi*> m_vpSlots;  // owned, in creation order; a missing placeholder leaves a gap
    qCUISplitPicture* m_pDescBackground = nullptr;     // "DESC_BACKGROUND_PICTURE"
    qCUIWindow* m_pDescriptionsFrame = nullptr;
    qCUIPicture* m_pDescPicture = nullptr;             // "DESCRIPTION_PICTURE"
    qCUILabel* m_pDescTitleLabel = nullptr;
    qCUILabel* m_pDescLabel = nullptr;
    qCUILabel* m_pDescInfoLabel = nullptr;
    qCUIPicture* m_pStarPicture = nullptr;             // "STAR_UPGRADE_DESCINFO_PICTURE"
    qCUIWindow* m_pDescInputs = nullptr;               // "DESCRIPTION_INPUTS"
    qCUIPicture* m_apInputPictures[c_uInputs] = {};    // "INPUT_1_PICTURE" to "INPUT_4_PICTURE"
    qCUIPicture* m_apArrows[c_uInputs - 1] = {};       // "ARROW_1_PICTURE" to "ARROW_3_PICTURE"
    qCUIGameInputDisplay* m_apInputDisplays[c_uInputs] = {};   // each input picture's "SKILL_INPUT"
    unsigned int m_uNewItemIndex = c_uNoItem;
    qSZ4CategoryItems::EType m_eNewItemCategory = c_eNoCategory;
    bool m_bNavigationEnabled = true;
    qCUIGameButton* m_pBackButton = nullptr;
    unsigned int m_uDescribedSlot = c_uNoItem;         // the slot the panel shows

private:
    qCZ4Game& _Game() const;
    void _SetFrontHud(bool a_bActive) const;
    // False when the placeholder is missing or the slot cannot be built; the new item's slot in a_ruSlot.
    bool _CreateSkillUiElement(unsigned int a_uIndex, qSZ4CategoryItems::EType a_eCategory, qCUINavigableZone& a_roZone,
                               unsigned int& a_ruSlot);
    void _SetupSelection(unsigned int a_uSlot);
    void _ResetGameUi();
    qCZ4SkillMenuElementGameUi* _FindSlot(qCUIWindow const* a_pButton) const;
    qCZ4SkillMenuElementGameUi* _GetSlot(unsigned int a_uSlot) const;

    static inline qCZ4TechnicItemDescListGo* ms_pTechnicItemDescListGo = nullptr;
    static inline qCZ4UpgradeItemDescListGo* ms_pUpgradeItemDescListGo = nullptr;
};
