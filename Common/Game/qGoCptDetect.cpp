// The detect component: registration, stored form, checks and the test.
#include "Common/Game/qGoCptDetect.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qGoPtrConfirm.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Tests whether one target object's position lies inside an extent placed by the component's own
// matrix. The target pointer is resolved at game start and released at game stop, and Detect
// answers false whenever it is not current. Drawing, testing and the world box share the same
// extent and matrix, so what is drawn is what is tested.
qIMPLEMENT_CLASS(qCGoCptDetect);

void qCGoCptDetect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Detect component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_radar_32.png"_qs);
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    qCGoCptDetect const o;
    // Byte distance of a member from the start of the sample instance, which serves as its offset
    // in any detector.
    auto const fOffset = [&o](void const* a_p)
    { return static_cast<unsigned long>(static_cast<char const*>(a_p) - reinterpret_cast<char const*>(&o)); };
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 18322, "m_pTarget"_qs, fOffset(&o.m_pTarget))
        .SetLabel("Detected target"_qs);
    qTRegisterAttribute<qCExtentUnion>(a_roMetaClass, 18321, "m_oExtent"_qs, fOffset(&o.m_oExtent)).SetLabel("Extent"_qs);
}

qCGoCptDetect::qCGoCptDetect() : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
    m_oExtent.SetBox(qCVec3(1.0f, 0.5f, 1.0f));
}

bool qCGoCptDetect::Serialize(qISerializer& a_roSerializer)
{
    // The order is the stored format, and the first failing read ends the chain.
    return qCGoComponent::Serialize(a_roSerializer) && m_pTarget.Serialize(a_roSerializer, "")
           && m_oExtent.Serialize(a_roSerializer, "") && m_m4Transform.Serialize(a_roSerializer, "");
}

void qCGoCptDetect::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    if (a_eType != qSGameCheck::PreStart)
        return;
    qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_pTarget, "Detector has unknown target"_qs, 0, this);
    // Detect uses an inverse that holds only for perpendicular unit rows; a scaled matrix would
    // give wrong local points.
    if (!qCVec3::IsBaseOrthonormal(m_m4Transform.GetRow(0), m_m4Transform.GetRow(1), m_m4Transform.GetRow(2)))
        a_roReport.AddEntry(qSGameReportLevel::Warn, "Transform is not orthonormal"_qs, 0, GetOwnerGo());
}

void qCGoCptDetect::GameStart()
{
    qCGoComponent::GameStart();
    m_pTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCGoCptDetect::GameStop()
{
    // Let go before the base step, the reverse of GameStart.
    m_pTarget.Unresolve();
    qCGoComponent::GameStop();
}

void qCGoCptDetect::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    m_oExtent.DebugDraw3d(a_roRenderer, m_m4Transform, a_roInfo.m_oDefaultOptions);
}

bool qCGoCptDetect::Detect() const
{
    // A target that left the scene may be gone: confirmed by its name before it is read.
    if (!qIsGoPtrCurrent(m_pTarget))
        return false;
    qCGameObject const* const pTarget = m_pTarget.GetResolved();
    // The target is brought into the extent's local space. With an unrotated matrix at (10, 0, 0),
    // a target at (10.5, 0, 0) is tested as (0.5, 0, 0). Only its position counts, not its size.
    return m_oExtent.ContainsPoint(m_m4Transform.OrthoNormInvTransformPoint(pTarget->GetPos()));
}

void qCGoCptDetect::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The extent is kept in local space, so the matrix alone carries position and rotation.
    a_roBox.m_m4Transform = m_m4Transform;
    m_oExtent.ExtendBounding(a_roBox.m_b3Box);
}
