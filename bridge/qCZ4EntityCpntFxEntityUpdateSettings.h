// The stored form of the effect entity update, which keeps a node effect's
// entity on its node: the effect it drives and whether the node's impulses
// make that effect emit once rather than start.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntFxEntityUpdateSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntFxEntityUpdateSettings, qIEntityCpntSettings, 264268014)

public:
    static constexpr unsigned int c_uMinor = 2;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntFxEntityUpdateSettings();
    qCZ4EntityCpntFxEntityUpdateSettings(qCZ4EntityCpntFxEntityUpdateSettings const& a_ro);
    qCZ4EntityCpntFxEntityUpdateSettings& operator=(qCZ4EntityCpntFxEntityUpdateSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oFxPicker;                 // effect component (minor 1); unfiltered until the
                                                    // effect settings kind lands
    bool m_bManualEmission = false;                 // manual emission (minor 2)
};
