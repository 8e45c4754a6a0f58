// The stored form of the shop and fast-travel places: the prompt's game UI
// (its window holds the hold gauge), how long the open action must be held,
// and for the shop the items it offers, indexed by the item enumerations.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Kernel/qArray.h"
#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qZ4Common.h"

class qCZ4EntityCpntShopSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntShopSettings, qIEntityCpntSettings, 261931776)

public:
    static constexpr unsigned int c_uMinor = 3;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.3
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntShopSettings();   // every item offered, hold 2 s
    qCZ4EntityCpntShopSettings(qCZ4EntityCpntShopSettings const& a_ro);
    qCZ4EntityCpntShopSettings& operator=(qCZ4EntityCpntShopSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on; a
    // stored array of another length fills what fits.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTArrayBase<bool, qSZ4ObjectItems::Count> m_abAvailableObjectItems;        // minor 1
    qCTArrayBase<bool, qSZ4TechniqueItems::Count> m_abAvailableTechniqueItems;  // minor 1
    qCTArrayBase<bool, qSZ4UpgradeItems::Count> m_abAvailableUpgradeItems;      // minor 1
    qCTArrayBase<bool, qSZ4FigurineItems::Count> m_abAvailableFigurineItems;    // minor 1
    qCEntityCpntPicker m_oGameUiPicker;     // the prompt, a game UI (minor 2)
    float m_fHoldDuration = 2.0f;           // seconds (minor 3)
};

class qCZ4EntityCpntFastTravelsSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntFastTravelsSettings, qIEntityCpntSettings, 262708661)

public:
    static constexpr unsigned int c_uMinor = 2;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntFastTravelsSettings();
    qCZ4EntityCpntFastTravelsSettings(qCZ4EntityCpntFastTravelsSettings const& a_ro);
    qCZ4EntityCpntFastTravelsSettings& operator=(qCZ4EntityCpntFastTravelsSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oGameUiPicker;     // minor 1
    float m_fHoldDuration = 2.0f;           // minor 2
};
