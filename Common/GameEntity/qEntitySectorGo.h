// The entity sector: one switch for the spawners that name it. Disabled at
// every registration; its extent only shapes it in the editor (no position is
// ever tested against it). Main thread only.
#pragma once

#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qCall.h"
#include "Common/Math/qExtentUnion.h"

class qCEntitySectorGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCEntitySectorGo, qCPosRotGo, 259510930)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySectorGo() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // the position part, then the extent
    void OnGameRegister() override;                             // disabled, without signalling
    void OnPostGameRegister() override { qCPosRotGo::OnPostGameRegister(); }
    void OnGameUnregister() override { qCPosRotGo::OnGameUnregister(); }
    void GameStart() override { qCPosRotGo::GameStart(); }
    // Listeners hear false before the base stops, so spawners despawn first.
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    // The extent's bounds, or the unit box when they enclose nothing; no scale.
    void GetWorldOBox(qCOBox3& a_roBox) const override;

    void SetEnable(bool a_bEnable);                             // signals only on a change
    bool IsEnabled() const { return m_bEnabled; }

    bool Sc_IsEnabled() const { return m_bEnabled; }
    bool Sc_IsDisabled() const { return !m_bEnabled; }
    void Sc_SetEnabled() { SetEnable(true); }
    void Sc_SetDisabled() { SetEnable(false); }

    qCExtentUnion m_oExtent;
    bool m_bEnabled = false;
    qCTCallSignal2<qCEntitySectorGo&, bool> m_oOnEnable;
};
