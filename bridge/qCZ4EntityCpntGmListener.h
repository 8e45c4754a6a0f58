// Lets level data react to the game manager's messages: one named message
// switches a picked component on, another switches it off. Works on any
// entity; listens from Init to Destroy, active or not.
#pragma once

#include "Common/Kernel/qStr.h"
#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntGmListenerSettings;

class qCZ4EntityCpntGmListener : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntGmListener, qIEntityCpnt, 265733136)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntGmListener(qCZ4EntityCpntGmListenerSettings const& a_roSettings);

    void Init(qCEntity& a_roEntity) override;   // the base's, then connected to the bridge's messages
    void Destroy() override;                    // the base's, then disconnected
    void Link() override;
    void Unlink() override;

    qIEntityCpnt* GetTarget() const { return m_pTarget; }

    // A message name: the activation message switches the target on, then the
    // deactivation message switches it off (both for one name equal to both).
    void _IncominggCallFromBridge(qCTStr<char> const& a_rsMessage);

protected:
    // No update step of its own.
    void InternActivate() override {}
    void InternDeactivate() override {}

private:
    qCZ4EntityCpntGmListenerSettings const& m_roListenerSettings;
    qIEntityCpnt* m_pTarget = nullptr;
    bool m_bConnected = false;
};
