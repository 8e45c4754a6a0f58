// The attack-position computer and its settings.
#include "Common/GameEntity/qEntityCpntAttackPosComputer.h"

#include <cmath>

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qSerializer.h"

// Turns the first node reported by a detector into a held target and publishes five values worked
// out from that node and the entity's own position. Link resolves the detector; activation, and
// each step without a target, asks it through _DetectTarget and hands the result to
// _SetCurrentTarget. While m_pTarget is set, this component listens to that target's deactivation
// signal, so the code that clears or replaces the pointer also removes the listener.
// _ComputeTargetGeometry feeds both the published values and the debug circles, which keeps the
// two in agreement.
qIMPLEMENT_CLASS(qCEntityCpntAttackPosComputerSettings);
qIMPLEMENT_CLASS(qCEntityCpntAttackPosComputer);

void qCEntityCpntAttackPosComputerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Attack Pos Computer"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/digital-trace.png"_qs);
}

qCEntityCpntAttackPosComputerSettings::qCEntityCpntAttackPosComputerSettings()
{
    m_oDetectorPicker.SetOwner(this);
    m_oDetectorPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass(), false);
}

bool qCEntityCpntAttackPosComputerSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The order of the fields is the stored format, and the chain stops at the first one that
    // fails.
    return qIEntityCpntSettings::Serialize(s) && s.Serialize(m_oDetectorPicker, "") && s.Serialize(m_fMinDistance, "")
           && s.Serialize(m_fAttackDistance, "") && s.Serialize(m_fMaxDistance, "");
}

qIEntityCpnt* qCEntityCpntAttackPosComputerSettings::NewCpnt() const { return new qCEntityCpntAttackPosComputer(*this); }

void qCEntityCpntAttackPosComputer::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntAttackPosComputer::~qCEntityCpntAttackPosComputer()
{
    // A component destroyed while listening must not stay in its target's signal.
    if (m_pTarget)
        m_pTarget->m_oDeactivatedSignal.Remove(
            qCTCall1<qIEntityCpnt&>(this, &qCEntityCpntAttackPosComputer::_OnTargetGpnCpntDeactivated));
}

void qCEntityCpntAttackPosComputer::Link()
{
    qIEntityCpnt::Link();
    m_pDetector = m_roAttackSettings.m_oDetectorPicker.GetCpntT<qCEntityCpntGpnDetector>(*m_pEntity);
}

void qCEntityCpntAttackPosComputer::Unlink()
{
    m_pDetector = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntAttackPosComputer::GrabValueSignal(int a_iId)
{
    switch (a_iId)
    {
    case c_iAttackPosValueId: return &m_oAttackPosSignal;
    case c_iTargetPosValueId: return &m_oTargetPosSignal;
    case c_iDirectionValueId: return &m_oDirectionSignal;
    case c_iHasTargetValueId: return &m_oHasTargetSignal;
    case c_iInRangeValueId: return &m_oInRangeSignal;
    default: return qIEntityCpnt::GrabValueSignal(a_iId);
    }
}

bool qCEntityCpntAttackPosComputer::_ComputeTargetGeometry(qCVec3& a_rvTarget, float& a_rfRadius, qCVec3& a_rvDirection,
                                                           float& a_rfEdge) const
{
    if (!m_pTarget)
        return false;
    qCGlobalPositioningNode const& roNode = m_pTarget->GetGpn();
    qCVec3 const& p = m_pEntity->GetPosition();
    a_rvTarget = roNode.m_v3Position;
    a_rfRadius = roNode.m_bRadiusValid ? roNode.m_fRadius : 0.0f;
    // Height is left out, so distance and direction are measured on the XZ plane, while a_rvTarget
    // keeps the node's own height.
    a_rvDirection = qCVec3(a_rvTarget.m_fX - p.m_fX, 0.0f, a_rvTarget.m_fZ - p.m_fZ);
    float const fSquare = a_rvDirection.GetSquareNorm();
    float t = 0.0f;
    // At a horizontal distance of about 0.0017 or less nothing is divided by the near-zero length:
    // t stays 0 and the direction keeps its tiny raw offset instead of unit length.
    if (fSquare > 3e-6f)
    {
        t = std::sqrt(fSquare);
        a_rvDirection *= 1.0f / t;
    }
    // Inside the target's radius the edge distance stops at 0. With radius 0.5, a distance of 3
    // gives 2.5, and 0.2 gives 0 instead of -0.3.
    a_rfEdge = t - a_rfRadius > 0.0f ? t - a_rfRadius : 0.0f;
    return true;
}

void qCEntityCpntAttackPosComputer::_UpdateTargetPos()
{
    qCVec3 const& p = m_pEntity->GetPosition();
    // Without a target these defaults are what goes out: the entity's own position twice, a zero
    // direction and not in range.
    qCVec3 vAttack = p, vTarget = p, vDirection(0.0f, 0.0f, 0.0f);
    bool bInRange = false;
    float r = 0.0f, u = 0.0f;
    if (_ComputeTargetGeometry(vTarget, r, vDirection, u))
    {
        bInRange = m_roAttackSettings.m_fMinDistance <= u && u <= m_roAttackSettings.m_fMaxDistance;
        // Steps back from the target's centre towards the entity: target at x = 3, radius 0.5 and
        // attack distance 1 give 3 - 1.5 = 1.5. The direction has no height, so the point lies at
        // the target's height.
        vAttack = vTarget - vDirection * (r + m_roAttackSettings.m_fAttackDistance);
    }
    qEntityPublish(m_oAttackPosSignal, vAttack);
    qEntityPublish(m_oTargetPosSignal, vTarget);
    qEntityPublish(m_oDirectionSignal, vDirection);
    qEntityPublish(m_oInRangeSignal, bInRange);
}

qCEntityCpntGpn* qCEntityCpntAttackPosComputer::_DetectTarget()
{
    if (!m_pDetector)
        return nullptr;
    qCTVector<qCGlobalPositioningNode const*> v;
    m_pDetector->ComputeDetecteds(v, nullptr);
    // Only the first node counts: if FromGpn yields null for it, there is no target even when more
    // nodes were detected.
    return v.GetLength() ? qCEntityCpntGpn::FromGpn(*v[0]) : nullptr;
}

void qCEntityCpntAttackPosComputer::_SetCurrentTarget(qCEntityCpntGpn* a_pTarget)
{
    // Null to null also ends here with nothing published, which is why InternActivate and
    // StepUpdate call _UpdateTargetPos themselves.
    if (a_pTarget == m_pTarget)
        return;
    qCTCall1<qIEntityCpnt&> const oCall(this, &qCEntityCpntAttackPosComputer::_OnTargetGpnCpntDeactivated);
    if (m_pTarget)
        m_pTarget->m_oDeactivatedSignal.Remove(oCall);
    m_pTarget = a_pTarget;
    if (m_pTarget)
        m_pTarget->m_oDeactivatedSignal.Add(oCall);
    // Positions go out before has-target, so a listener told of a new target can already have
    // received where it is.
    _UpdateTargetPos();
    qEntityPublish(m_oHasTargetSignal, m_pTarget != nullptr);
}

void qCEntityCpntAttackPosComputer::_OnTargetGpnCpntDeactivated(qIEntityCpnt& a_roCpnt)
{
    a_roCpnt.m_oDeactivatedSignal.Remove(qCTCall1<qIEntityCpnt&>(this, &qCEntityCpntAttackPosComputer::_OnTargetGpnCpntDeactivated));
    m_pTarget = nullptr;
    // Only has-target changes at once; the other four signals keep their last values until the
    // next StepUpdate, which finds m_pTarget null and asks the detector again.
    qEntityPublish(m_oHasTargetSignal, false);
}

void qCEntityCpntAttackPosComputer::StepUpdate(qSTime const&)
{
    if (!m_pTarget)
        _SetCurrentTarget(_DetectTarget());
    _UpdateTargetPos();
}

void qCEntityCpntAttackPosComputer::InternActivate()
{
    _SetCurrentTarget(_DetectTarget());
    _UpdateTargetPos();
    ConnectToStepUpdate(c_iStepPriority);
}

void qCEntityCpntAttackPosComputer::InternDeactivate()
{
    DisconnectToStepUpdate(c_iStepPriority);
    // Goes through the normal change of target, so the listener is removed and the no-target
    // values are published; if no target was held, nothing goes out.
    _SetCurrentTarget(nullptr);
}

void qCEntityCpntAttackPosComputer::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCVec3 vTarget, vDirection;
    float r = 0.0f, u = 0.0f;
    if (!m_roAttackSettings.m_bDebugDraw || !_ComputeTargetGeometry(vTarget, r, vDirection, u))
        return;
    qCEntityCpntAttackPosComputerSettings const& ro = m_roAttackSettings;
    bool const bInRange = ro.m_fMinDistance <= u && u <= ro.m_fMaxDistance;
    qCImDrawOpt const oBand(bInRange ? qColors::LightRed : qColors::DarkRed);
    // The settings measure from the target's edge, so its radius is added to get circles around
    // its centre: radius 0.5 with the default settings gives 0.5, 2.5 and 1.5.
    a_roRenderer.DrawCircleXZ(vTarget, r + ro.m_fMinDistance, oBand);
    a_roRenderer.DrawCircleXZ(vTarget, r + ro.m_fMaxDistance, oBand);
    a_roRenderer.DrawCircleXZ(vTarget, r + ro.m_fAttackDistance, qCImDrawOpt(qColors::Red));
}
