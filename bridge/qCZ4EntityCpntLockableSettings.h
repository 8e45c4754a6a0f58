// The stored form of the lockable component: the components switched when
// the hook is spawned and while the lock machine gun is locked on it.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntLockableSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntLockableSettings, qIEntityCpntSettings, 263747325)

public:
    static constexpr unsigned int c_uMinor = 0;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntLockableSettings();
    qCZ4EntityCpntLockableSettings(qCZ4EntityCpntLockableSettings const& a_ro);
    qCZ4EntityCpntLockableSettings& operator=(qCZ4EntityCpntLockableSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oSpawnPicker;              // spawn component (minor 0)
    qCEntityCpntPicker m_oLockedPicker;             // locked component (minor 0)
};
