// The stored form of the game-manager listener: the game manager's message
// names that switch a target component on and off.
#pragma once

#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Kernel/qString.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntGmListenerSettings : public qCZ4EntityCpntSettings
{
    qDECLARE_CLASS(qCZ4EntityCpntGmListenerSettings, qIEntityCpntSettings, 265733140)

public:
    static constexpr unsigned int c_uMinor = 1;
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntityCpntGmListenerSettings();
    qCZ4EntityCpntGmListenerSettings(qCZ4EntityCpntGmListenerSettings const& a_ro);
    qCZ4EntityCpntGmListenerSettings& operator=(qCZ4EntityCpntGmListenerSettings const&) = delete;

    qIEntityCpnt* NewCpnt() const override;   // null when memory runs out
    // The base's, then the fields below, each read from its minor on.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTString<char> m_sActivationMessage;           // activation message (minor 0)
    qCTString<char> m_sDeactivationMessage;         // deactivation message (minor 1)
    qCEntityCpntPicker m_oTargetPicker;             // target component (minor 0)
};
