// The swipe attack component and its settings.
#include "Common/GameEntity/qEntityCpntSwipeAttack.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntBasicDamage.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Hits the entities a detector lists, each at most once until the next activation. InternActivate
// forgets the earlier hits and runs Attack, then either deactivates the component or has Attack
// repeated at the fixed steps. Attack gathers the detector's nodes and passes them to
// _DamageAllHittableGpn, which finds the entity behind each node, records it, and sends out the
// hit, its feedback and the event. Link has to resolve the pickers first: without both a detector
// and a damage component, Attack does nothing. The settings also read the older stored layouts.
qIMPLEMENT_CLASS(qCEntityCpntSwipeAttackSettings);
qIMPLEMENT_CLASS(qCEntityCpntSwipeAttack);

qCEntity* qGetGpnEntity(qCGlobalPositioningNode const& a_roNode)
{
    qIMetaClass const* const pOwner = a_roNode.m_oOwner.m_pMetaClass;
    // The owner is a bare object pointer with its class beside it, so the cast below is valid only
    // once the class is known to derive from qIEntityCpnt.
    if (!a_roNode.m_oOwner.m_pObject || !pOwner || !pOwner->IsKindOf(*qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass))
        return nullptr;
    return static_cast<qIEntityCpnt*>(a_roNode.m_oOwner.m_pObject)->GetEntity();
}

void qCEntityCpntSwipeAttackSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Swipe Attack"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/wind-slap.png"_qs);
}

qCEntityCpntSwipeAttackSettings::qCEntityCpntSwipeAttackSettings()
{
    m_oActivateOnEachHit.SetOwner(this);
    m_oDamagePicker.SetOwner(this);
    m_oDamagePicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntBasicDamageSettings>::MetaClass(), true);
    m_oDetectorPicker.SetOwner(this);
    m_oDetectorPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass(), true);
}

bool qCEntityCpntSwipeAttackSettings::Serialize(qISerializer& a_roSerializer)
{
    // The stored minor version decides which fields are in the stream. Minor 0 has the dropped
    // pickers, float and tail but no single flag or detector; minor 3 has the flag and the
    // detector and none of the dropped fields.
    unsigned int const uMinor = qEntityCpntStoredMinor(a_roSerializer, c_uClassId, GetMetaClass());
    qISerializer& s = a_roSerializer;
    bool const bOld = uMinor <= 1;
    if (!qIEntityCpntSettings::Serialize(s))
        return false;
    // Data older than minor 3 leaves the flag as it is, which is true on newly built settings.
    if (uMinor >= 3 && !s.Serialize(m_bSingleAttack, ""))
        return false;
    if (!s.Serialize(m_oActivateOnEachHit, ""))
        return false;
    if (bOld)
    {
        // Read only to move the stream past it; skipping it would misplace every field that
        // follows.
        qCTVector<qCGpnIdPicker> vDropped;
        if (!qSTSerialize<qCTVector<qCGpnIdPicker>>::Serialize(s, vDropped, ""))
            return false;
    }
    if (!s.Serialize(m_oDamagePicker, ""))
        return false;
    float fDropped = 0.0f;
    if (uMinor == 0 && !s.Serialize(fDropped, ""))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_oDetectorPicker, ""))
        return false;
    if (bOld)
    {
        bool bDropped = false;
        qCEntityCpntValuePicker oPicker;
        qC3dGraphicObjectCpntLocator oLocator1, oLocator2;
        if (!s.Serialize(bDropped, "") || !s.Serialize(oPicker, ""))
            return false;
        for (int i = 0; i < 4; ++i)
            if (!s.Serialize(fDropped, ""))
                return false;
        return s.Serialize(oLocator1, "") && s.Serialize(oLocator2, "");
    }
    return true;
}

qIEntityCpnt* qCEntityCpntSwipeAttackSettings::NewCpnt() const { return new qCEntityCpntSwipeAttack(*this); }

void qCEntityCpntSwipeAttack::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntSwipeAttack::Destroy()
{
    // The destroy signals of hit entities still hold calls into this component, so they must be
    // removed before it goes away.
    _ForgetHitEntities();
    qIEntityCpnt::Destroy();
}

void qCEntityCpntSwipeAttack::_OnHitEntityDestroyed(qCEntity& a_roEntity)
{
    // An entity is listed once at most, since it is looked up before it is added, so the search
    // can stop at the first match.
    for (unsigned int u = 0; u < m_vHitEntities.GetLength(); ++u)
        if (m_vHitEntities[u] == &a_roEntity)
        {
            m_vHitEntities.Remove(u);
            return;
        }
}

void qCEntityCpntSwipeAttack::_ForgetHitEntities()
{
    // Every entity still listed is alive: a destroyed one has left the list.
    qCTCall1<qCEntity&> const oCall(this, &qCEntityCpntSwipeAttack::_OnHitEntityDestroyed);
    // Remove is given a call with the same object and method as the Add in _DamageAllHittableGpn;
    // the two must stay alike.
    for (unsigned int u = 0; u < m_vHitEntities.GetLength(); ++u)
        m_vHitEntities[u]->m_oDestroySignal.Remove(oCall);
    m_vHitEntities.Clear();
}

void qCEntityCpntSwipeAttack::Link()
{
    qIEntityCpnt::Link();
    m_pActivateOnHit = m_roSwipeSettings.m_oActivateOnEachHit.GetCpnt(*m_pEntity);
    m_pBasicDamage = m_roSwipeSettings.m_oDamagePicker.GetCpntT<qCEntityCpntBasicDamage>(*m_pEntity);
    m_pDetector = m_roSwipeSettings.m_oDetectorPicker.GetCpntT<qCEntityCpntGpnDetector>(*m_pEntity);
}

void qCEntityCpntSwipeAttack::Unlink()
{
    // The hit list is left alone here: the next activation or Destroy empties it.
    m_pActivateOnHit = nullptr;
    m_pBasicDamage = nullptr;
    m_pDetector = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntSwipeAttack::GrabValueSignal(int a_iId)
{
    if (a_iId == c_iPositionValueId)
        return &m_oPositionSignal;
    if (a_iId == c_iNormalValueId)
        return &m_oNormalSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}

void qCEntityCpntSwipeAttack::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (m_roSwipeSettings.m_bDebugDraw && m_pDetector)
        m_pDetector->DebugDrawCommon(a_roRenderer, qColors::Red);
}

void qCEntityCpntSwipeAttack::InternActivate()
{
    // Must come before Attack, or the entities hit during the last activation would be passed
    // over.
    _ForgetHitEntities();
    Attack();
    // Sent after the first attack, so its "ATTACK_HIT" events come before "ATTACK", which is sent
    // even when nothing was hit.
    m_pEntity->TriggerEvent(qCGameNamedEvent(qGameEntity::c_sEventAttack));
    if (m_roSwipeSettings.m_bSingleAttack)
        AutoDeactivate();
    else
        ConnectToStepUpdate(c_iStepPriority);
}

void qCEntityCpntSwipeAttack::InternDeactivate()
{
    // In single mode the step update is not connected by the activation, hence the check.
    if (m_bStepUpdateConnected)
        DisconnectToStepUpdate(c_iStepPriority);
}

void qCEntityCpntSwipeAttack::Attack()
{
    if (!m_pDetector || !m_pBasicDamage)
        return;
    // An attack set off by this one's own hits lists its nodes apart, as the
    // outer one is still walking the kept list.
    qCTVector<qCGlobalPositioningNode const*> vNested;
    // Only the outermost attack may use the kept list and reset the flag. If a nested one reset
    // it, a further nested attack would take itself for the outer one and empty the list still
    // being walked.
    bool const bOuter = !m_bAttacking;
    qCTVector<qCGlobalPositioningNode const*>& rvNodes = bOuter ? m_vDetecteds : vNested;
    m_bAttacking = true;
    rvNodes.Empty();
    m_pDetector->ComputeDetecteds(rvNodes, nullptr);
    _DamageAllHittableGpn(m_pEntity->GetPosition(), rvNodes, *m_pBasicDamage);
    if (bOuter)
        m_bAttacking = false;
}

void qCEntityCpntSwipeAttack::_DamageAllHittableGpn(qCVec3 a_vCentre, qCTVector<qCGlobalPositioningNode const*> const& a_rvNodes,
                                                    qCEntityCpntBasicDamage& a_roDamage)
{
    // One damage object serves all targets of this attack, while the feedback is made anew per
    // target. Both are deleted here, so a receiver must not keep the pointers.
    qCBasicDamage* const pDamage = a_roDamage.NewDamage();
    for (unsigned int u = 0; u < a_rvNodes.GetLength(); ++u)
    {
        qCGlobalPositioningNode const& roNode = *a_rvNodes[u];
        qCEntity* const pTarget = qGetGpnEntity(roNode);
        // An entity with several detected nodes is hit through the first one listed; its other
        // nodes are skipped.
        if (!pTarget || m_vHitEntities.Find(pTarget, nullptr))
            continue;
        // Recorded before anything is sent out, so that an attack set off by this hit does not
        // strike the same entity again, and so that its destruction during the hit is noticed.
        m_vHitEntities.AddParam(pTarget);
        pTarget->m_oDestroySignal.Add(this, &qCEntityCpntSwipeAttack::_OnHitEntityDestroyed);
        qSEntityAttackHitEvent oEvent;
        roNode.ComputeColPosNorm(a_vCentre, oEvent.m_v3Position, oEvent.m_v3Normal);
        // Position and normal go out before the activation below, so that the activated component
        // can already use the values of this hit.
        qEntityPublish(m_oPositionSignal, oEvent.m_v3Position);
        qEntityPublish(m_oNormalSignal, oEvent.m_v3Normal);
        SafeActivateCpnt(m_pActivateOnHit);
        qCBasicDamageFeedback* const pFeedback = a_roDamage.NewDamageFeedback();
        qCEntityHitData oHit;
        oHit.m_pDamage = pDamage;
        oHit.m_pFeedback = pFeedback;
        oHit.m_pAttacker = this;
        oHit.m_v3Position = oEvent.m_v3Position;
        oHit.m_v3Normal = oEvent.m_v3Normal;
        pTarget->OnHit(oHit);
        // Runs after OnHit, which receives the feedback object through the hit data.
        a_roDamage.ProcessDamageFeedback(*pFeedback);
        oEvent.m_pFeedback = pFeedback;
        // An event sent from inside the entity's own event call is delivered
        // after it, when this record is gone: such an event carries no payload.
        qCNativeUnion const oPayload =
            m_pEntity->m_oNamedEventSignal.IsEmitting()
                ? qCNativeUnion::Void
                : qCNativeUnion(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&oEvent)), qSEntityAttackHitEvent::c_uPayloadType);
        m_pEntity->TriggerEvent(qCGameNamedEvent(qGameEntity::c_sEventAttackHit, oPayload));
        // Deleted only now, because the event's payload points to a record that holds this
        // pointer.
        delete pFeedback;
    }
    delete pDamage;
}
