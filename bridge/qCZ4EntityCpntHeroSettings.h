// The stored form of the hero component: the components a hero's events
// switch (leader, fury levels, balance UI, in-water effect, hidden shadow,
// cross-hair) and the two bones whose world points it publishes.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Kernel/qString.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntHeroSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntHeroSettings, qIEntityCpntSettings, 261911874)

public:
    static constexpr unsigned int c_uMinor = 10;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.10
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntHeroSettings();
    qCZ4EntityCpntHeroSettings(qCZ4EntityCpntHeroSettings const& a_ro);
    qCZ4EntityCpntHeroSettings& operator=(qCZ4EntityCpntHeroSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on; data of
    // minor 0 holds two further pickers first, read and dropped.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oLeaderPicker;             // leader component (minor 2)
    qCEntityCpntPicker m_oFuryLevel1Picker;         // fury level 1 component (minor 4)
    qCEntityCpntPicker m_oFuryLevel2Picker;         // fury level 2 component (minor 4)
    qCEntityCpntPicker m_oFuryLevel3Picker;         // fury level 3 component (minor 4)
    qCEntityCpntPicker m_oBalanceUiPicker;          // balance UI; empty: the first game UI (minor 5)
    qCEntityCpntPicker m_oInWaterFxPicker;          // in-water effect (minor 6); unfiltered until the
                                                    // effect settings kind lands
    qCTString<char> m_sFirstBoneName;               // first bone name (minor 7)
    qCTString<char> m_sSecondBoneName;              // second bone name (minor 7)
    qCEntityCpntPicker m_oHiddenShadowStatePicker;  // hidden-shadow state; empty: none (minor 8)
    qCEntityCpntPicker m_oCrossHairPicker;          // cross-hair component (minor 10)
};
