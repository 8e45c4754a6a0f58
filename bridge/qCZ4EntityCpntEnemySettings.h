// The stored form of the enemy component: the components an enemy's events
// switch (spawn, tips-bonus UI, killed state) and the bone its tips-bonus UI
// follows.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Kernel/qString.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntEnemySettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntEnemySettings, qIEntityCpntSettings, 263729244)

public:
    static constexpr unsigned int c_uMinor = 2;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntEnemySettings();
    qCZ4EntityCpntEnemySettings(qCZ4EntityCpntEnemySettings const& a_ro);
    qCZ4EntityCpntEnemySettings& operator=(qCZ4EntityCpntEnemySettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oSpawnPicker;              // spawn component (minor 0)
    qCEntityCpntPicker m_oTipsBonusUiPicker;        // tips-bonus UI; empty: none (minor 0)
    qCEntityCpntPicker m_oKilledStatePicker;        // killed state; empty: none (minor 1)
    qCTString<char> m_sBoneName;                    // bone the tips-bonus UI follows (minor 2)
};
