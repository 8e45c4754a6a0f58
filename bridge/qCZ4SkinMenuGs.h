// The skin menu: the heroes' old or new model, one flag of the profile. The
// choice is kept while the menu is open and written, applied to both heroes
// and saved only on leaving, and only when it changed.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qColor.h"
#include "Common/Resource/qResourceRef.h"

class qCUIEvent;
class qCUIGameButton;
class qCUILabel;
class qCUINavigableZone;
class qCUIPicture;
class qCZ4Game;

extern qCResourceRef const c_rrSkinMenuUiDescLevel;   // "Ui", "Menus/SkinMenuUiDesc.level.ot"

// The colour of the model not hovered (0.75 grey).
inline constexpr qCColor c_cZ4Skin_LightGray{0.75f, 0.75f, 0.75f, 1.0f};

class qCZ4SkinMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4SkinMenuGs, qIGameState, 272969172)

public:
    qCZ4SkinMenuGs() = default;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnBtnSelectSkinMenu(qCUIEvent& a_roEvent);       // hover of either model
    void _OnBtnPressedSkinMenu(qCUIEvent& a_roEvent);      // either model or back: closes

    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }
    bool GetChoice() const { return m_bUseNewModel; }

    qCConsolesUiHolder m_oHolder;
    qCUINavigableZone* m_pZone = nullptr;                 // "NAVIGABLE_FRAME"
    qCUIGameButton* m_pOldButton = nullptr;
    qCUIGameButton* m_pNewButton = nullptr;
    qCUILabel* m_pOldLabel = nullptr;
    qCUILabel* m_pNewLabel = nullptr;
    qCUIPicture* m_pOldPicture = nullptr;
    qCUIPicture* m_pNewPicture = nullptr;
    qCUIGameButton* m_pBackButton = nullptr;
    bool m_bUseNewModel = false;                          // the choice while open

private:
    qCZ4Game& _Game() const;
    void _SetFrontHud(bool a_bActive) const;
    void _Colour(bool a_bNewHovered);
    void _ClearWidgets();
};
