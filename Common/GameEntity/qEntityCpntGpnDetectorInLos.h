// The older detector with a line-of-sight test of its own: every node the
// detector accepts must also be seen, in X and Z, from the detecting
// entity's position. Kept loadable and working for existing data.
#pragma once

#include "Common/GameEntity/qEntityCpntGpnDetector.h"

// Stored exactly as the detector settings, their minor versions included.
class qCEntityCpntGpnDetectorInLosSettings : public qCEntityCpntGpnDetectorSettings
{
    qDECLARE_CLASS(qCEntityCpntGpnDetectorInLosSettings, qCEntityCpntGpnDetectorSettings, 263984147)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpnt* NewCpnt() const override;
};

class qCEntityCpntGpnDetectorInLos : public qCEntityCpntGpnDetector
{
    qDECLARE_CLASS(qCEntityCpntGpnDetectorInLos, qCEntityCpntGpnDetector, 263984144)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntGpnDetectorInLos(qCEntityCpntGpnDetectorInLosSettings const& a_roSettings)
        : qCEntityCpntGpnDetector(a_roSettings)
    {
    }
    ~qCEntityCpntGpnDetectorInLos() override { m_oInLosRayCast.Destroy(); }

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override { qCEntityCpntGpnDetector::Link(); }
    void Unlink() override { qCEntityCpntGpnDetector::Unlink(); }
    void InternActivate() override { qCEntityCpntGpnDetector::InternActivate(); }
    void InternDeactivate() override { qCEntityCpntGpnDetector::InternDeactivate(); }
    // The detector's test, then, for nodes of positioning-node components, a
    // ray from the node to this entity's position (not the detection centre).
    bool DetectorTestGpn(qCGlobalPositioningNode const& a_roNode) override;

    qCLosRayCastTraverser m_oInLosRayCast;
};
