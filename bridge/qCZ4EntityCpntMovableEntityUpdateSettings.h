// The stored form of the movable entity update, which keeps an entity on its
// movable scene node: nothing of its own.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntMovableEntityUpdateSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntMovableEntityUpdateSettings, qIEntityCpntSettings, 263987995)

public:
    static constexpr unsigned int c_uMinor = 0;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntMovableEntityUpdateSettings() = default;
    qCZ4EntityCpntMovableEntityUpdateSettings(qCZ4EntityCpntMovableEntityUpdateSettings const& a_ro);
    qCZ4EntityCpntMovableEntityUpdateSettings& operator=(qCZ4EntityCpntMovableEntityUpdateSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's only.
    bool Serialize(qISerializer& a_roSerializer) override;
};
