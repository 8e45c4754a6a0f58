// The detector in line of sight.
#include "Common/GameEntity/qEntityCpntGpnDetectorInLos.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qIcons.h"

// Adds a second line-of-sight ray to the base detector, from each node the base accepts to the
// entity's own position. Init binds that cast to the scene's occluder tree if there is one,
// DetectorTestGpn uses it after the base test, and Destroy tears it down before the base.
qIMPLEMENT_CLASS(qCEntityCpntGpnDetectorInLosSettings);
qIMPLEMENT_CLASS(qCEntityCpntGpnDetectorInLos);

void qCEntityCpntGpnDetectorInLosSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Gpn Detector LOS (obsolete)"_qs);
    a_roMetaClass.SetIcon(qIcons::EntityCpntGpnDetectorLos);
}

qIEntityCpnt* qCEntityCpntGpnDetectorInLosSettings::NewCpnt() const { return new qCEntityCpntGpnDetectorInLos(*this); }

void qCEntityCpntGpnDetectorInLos::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntGpnDetectorInLos::Init(qCEntity& a_roEntity)
{
    qCEntityCpntGpnDetector::Init(a_roEntity);
    if (qCLineOfSightOccluderNodeTree* const pTree = _FindLosTree(a_roEntity))
    {
        m_oInLosRayCast.m_fSpreadAngle = 0.0f;
        m_oInLosRayCast.Init(*pTree);
    }
}

void qCEntityCpntGpnDetectorInLos::Destroy()
{
    m_oInLosRayCast.Destroy();
    qCEntityCpntGpnDetector::Destroy();
}

bool qCEntityCpntGpnDetectorInLos::DetectorTestGpn(qCGlobalPositioningNode const& a_roNode)
{
    if (!qCEntityCpntGpnDetector::DetectorTestGpn(a_roNode))
        return false;
    qCEntityCpntGpn const* const pOwner = qCEntityCpntGpn::FromGpn(a_roNode);
    // A node without an owning component, or a scene without an occluder tree, leaves nothing to
    // cast, so the base's acceptance stands.
    if (!pOwner || !m_oInLosRayCast.m_pTree || !m_pEntity)
        return true;
    return !_IsBlocked(m_oInLosRayCast, pOwner->GetGpn().m_v3Position, m_pEntity->GetPosition());
}
