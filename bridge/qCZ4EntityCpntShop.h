// The shop and fast-travel places: while the player holds the game's open
// action near one, the prompt's circular gauge fills; when it is full the
// place's menu is pushed above play at once and the prompt goes away until
// the menu has left the stack. Both places share the mechanism and differ
// only in the menu they open.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntShopSettings.h"

class qCEntityCpntGameUi;
class qCUICircularGauge;
class qCZ4Game;

class qCZ4EntityCpntMenuPlace : public qCZ4EntityCpnt
{
public:
    // The prompt picked, then its window's "CIRCULAR_GAUGE" (searched through
    // every level); without either the menu cannot be opened.
    void Link() override;
    void Unlink() override;   // both forgotten
    // Heroes alive: the hold is read and a full gauge opens the menu. Then,
    // with no menu of the kind on the stack, the prompt comes back.
    void PostUpdate(qSTime const& a_roTime) override;

    qCEntityCpntGameUi* m_pGameUi = nullptr;    // between Link and Unlink
    qCUICircularGauge* m_pGauge = nullptr;      // inside the prompt's window
    bool m_bHolding = false;
    float m_fElapsed = 0.0f;                    // seconds held

protected:
    qCZ4EntityCpntMenuPlace(qIEntityCpntSettings const& a_roSettings, qCEntityCpntPicker const& a_roGameUiPicker,
                            float const& a_rfHoldDuration);

    void InternActivate() override;     // joins the post-update, shows the prompt, an empty gauge
    void InternDeactivate() override;   // the reverse; a prompt without gauge is left alone

    // Open action struck: holding; released: not. A full gauge (held for the
    // hold duration) answers true once, the elapsed time cleared at the next
    // call; letting go empties the gauge.
    bool _UpdateOpeningInput(float a_fDelta);
    // A menu of the kind already on the stack: nothing. Otherwise the menu is
    // made and pushed at once, and the prompt deactivated.
    void _OpenMenu();

    virtual qIMetaClass const& _GetMenuClass() const = 0;
    virtual qIGameState* _NewMenu() const = 0;   // configured, not pushed; null when memory runs out

    qCZ4Game* _GetGame() const;   // through the entity's scene; null without one, or for another game

private:
    qCEntityCpntPicker const& m_roGameUiPicker;
    float const& m_rfHoldDuration;
};

class qCZ4EntityCpntShop : public qCZ4EntityCpntMenuPlace
{
    qDECLARE_CLASS(qCZ4EntityCpntShop, qIEntityCpnt, 261931779)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntShop(qCZ4EntityCpntShopSettings const& a_roSettings);

    bool _UpdateOpeningShopInput(float a_fDelta) { return _UpdateOpeningInput(a_fDelta); }
    void _OpenShopMenu() { _OpenMenu(); }

protected:
    qIMetaClass const& _GetMenuClass() const override;
    qIGameState* _NewMenu() const override;   // with the settings' four availability arrays

private:
    qCZ4EntityCpntShopSettings const& m_roShopSettings;
};

class qCZ4EntityCpntFastTravels : public qCZ4EntityCpntMenuPlace
{
    qDECLARE_CLASS(qCZ4EntityCpntFastTravels, qIEntityCpnt, 262708658)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntFastTravels(qCZ4EntityCpntFastTravelsSettings const& a_roSettings);

    bool _UpdateOpeningFastTravelInput(float a_fDelta) { return _UpdateOpeningInput(a_fDelta); }
    void _OpenFastTravelMenuMenu() { _OpenMenu(); }

protected:
    qIMetaClass const& _GetMenuClass() const override;
    qIGameState* _NewMenu() const override;   // given nothing
};
