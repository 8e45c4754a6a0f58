// The stored form of the bonus component: the components switched when a
// bonus is spawned and when it is fast-spawned from its pool.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntBonusSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntBonusSettings, qIEntityCpntSettings, 260359592)

public:
    static constexpr unsigned int c_uMinor = 0;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntBonusSettings();
    qCZ4EntityCpntBonusSettings(qCZ4EntityCpntBonusSettings const& a_ro);
    qCZ4EntityCpntBonusSettings& operator=(qCZ4EntityCpntBonusSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oSpawnPicker;              // spawn component (minor 0)
    qCEntityCpntPicker m_oFastSpawnPicker;          // fast-spawn component (minor 0)
};
