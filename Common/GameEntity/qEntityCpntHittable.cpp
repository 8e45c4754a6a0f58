// The hittable component and its settings.
#include "Common/GameEntity/qEntityCpntHittable.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"

// Passes hits on the entity to whoever listens to this component. While active it subscribes _Hit
// to the entity's signal; _Hit publishes position and normal, then Hit sends the hit through the
// component's own signal, and _Deliver calls the listeners and the on-hit sibling.
qIMPLEMENT_CLASS(qCEntityCpntHittableSettings);
qIMPLEMENT_CLASS(qCEntityCpntHittable);

void qCEntityCpntHittableSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Hittable"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/target-dummy.png"_qs);
}

bool qCEntityCpntHittableSettings::Serialize(qISerializer& a_roSerializer)
{
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oActivateOnHit, "");
}

qIEntityCpnt* qCEntityCpntHittableSettings::NewCpnt() const { return new qCEntityCpntHittable(*this); }

void qCEntityCpntHittable::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntHittable::Link()
{
    qIEntityCpnt::Link();
    m_pActivateOnHit = m_roHittableSettings.m_oActivateOnHit.GetCpnt(*m_pEntity);
}

void qCEntityCpntHittable::Unlink()
{
    m_pActivateOnHit = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntHittable::GrabValueSignal(int a_iId)
{
    if (a_iId == c_iPositionValueId)
        return &m_oPositionSignal;
    if (a_iId == c_iNormalValueId)
        return &m_oNormalSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}

void qCEntityCpntHittable::InternActivate() { m_pEntity->m_oHitSignal.Add(this, &qCEntityCpntHittable::_Hit); }

void qCEntityCpntHittable::InternDeactivate()
{
    // Must name the same object and method as the call added on activation.
    m_pEntity->m_oHitSignal.Remove(qCTCall1<qCEntityHitData const&>(this, &qCEntityCpntHittable::_Hit));
}

void qCEntityCpntHittable::_Hit(qCEntityHitData const& a_roHit)
{
    // Guards only hits coming from the entity; a direct call of Hit does not pass this test.
    if (!m_bActivated)
        return;
    // Published before Send, so even a hit that has to wait for an outer one shows its position
    // and normal at once.
    qEntityPublish(m_oPositionSignal, a_roHit.m_v3Position);
    qEntityPublish(m_oNormalSignal, a_roHit.m_v3Normal);
    Hit(a_roHit);
}

void qCEntityCpntHittable::_Deliver(qCEntityHitData const& a_roHit)
{
    // Listeners come first, so hit points have changed by the time the sibling is activated.
    m_oHitSignal.Call(a_roHit);
    SafeActivateCpnt(m_pActivateOnHit);
}

void qCEntityCpntHittable::Hit(qCEntityHitData const& a_roHit)
{
    // A listener's sibling (a death that deals damage) may hit us while our
    // signal is calling: that hit waits its turn.
    m_oHitSignal.Send(a_roHit, "qCEntityCpntHittable::Hit", tEntityHitSignal::tCall(this, &qCEntityCpntHittable::_Deliver));
}
