// The hit-point component, its settings and its persistent data.
#include "Common/GameEntity/qEntityCpntHitPoint.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Turns damage into a count and its published values. Link finds the hittable and the two
// siblings, activation then subscribes OnHit and takes the starting count from the persistent data
// or the maximum. Hits, LooseHitPoints and resets all end in _SetCurrentHitPoint, the one place
// that clamps, activates the death sibling, publishes and stores. Deactivation undoes the
// subscription and the reset callback, both of which hold a pointer to the component.
qIMPLEMENT_CLASS(qCEntityCpntHitPointPersistentData);
qIMPLEMENT_CLASS(qCEntityCpntHitPointSettings);
qIMPLEMENT_CLASS(qCEntityCpntHitPoint);

void qCEntityCpntHitPointPersistentData::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("HitPoint Persistent Data"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/medical-pack.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntityCpntHitPointPersistentData::Sc_ResetHitPoint, c_uResetMethodId,
                     "Sc_ResetHitPoint"_qs)
        .SetIcon("Editor/Icon/Refresh32.png"_qs);
}

bool qCEntityCpntHitPointPersistentData::Serialize(qISerializer& a_roSerializer)
{
    return qCEntityCpntPersistentData::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fHitPoints, "");
}

void qCEntityCpntHitPointPersistentData::Sc_ResetHitPoint()
{
    // The callback is set by InternActivate and cleared by InternDeactivate, so a reset between
    // those times leaves the stored count as it is.
    if (m_oResetCallback.IsSet())
        m_oResetCallback.Call();
}

void qCEntityCpntHitPointSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Hit Point"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/medical-pack.png"_qs);
}

qCEntityCpntHitPointSettings::qCEntityCpntHitPointSettings()
{
    m_oHittablePicker.SetOwner(this);
    m_oHittablePicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntHittableSettings>::MetaClass(), false);
    m_oActivateOnDeath.SetOwner(this);
    m_oActivateOnDamage.SetOwner(this);
}

bool qCEntityCpntHitPointSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = qEntityCpntStoredMinor(a_roSerializer, c_uClassId, GetMetaClass());
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s) || !s.Serialize(m_oHittablePicker, "") || !s.Serialize(m_oActivateOnDeath, ""))
        return false;
    // Minor 0 data has no damage picker; reading one there would take the bytes of the maximum
    // that follows.
    if (uMinor >= 1 && !s.Serialize(m_oActivateOnDamage, ""))
        return false;
    if (!s.Serialize(m_fMaxHitPoints, ""))
        return false;
    // Only minor 2 carries these two extra values. They are read into locals and dropped, so that
    // whatever follows in the stream is still read from the right place.
    if (uMinor == 2)
    {
        bool bDropped = false;
        qCEntityCpntValuePicker oDropped;
        return s.Serialize(bDropped, "") && s.Serialize(oDropped, "");
    }
    return true;
}

qIEntityCpnt* qCEntityCpntHitPointSettings::NewCpnt() const { return new qCEntityCpntHitPoint(*this); }

qCEntityCpntPersistentData* qCEntityCpntHitPointSettings::NewPersistentData() const
{
    return qCTRegisterClass<qCEntityCpntHitPointPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntHitPointPersistentData>();
}

void qCEntityCpntHitPointSettings::InitPersistentData(qCEntityCpntPersistentData& a_roData) const
{
    qIEntityCpntSettings::InitPersistentData(a_roData);
    // The kind is checked before the cast. A fresh data starts at the maximum, so the first
    // activation finds a full count rather than the member's default.
    if (a_roData.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCEntityCpntHitPointPersistentData>::MetaClass()))
        static_cast<qCEntityCpntHitPointPersistentData&>(a_roData).m_fHitPoints = m_fMaxHitPoints;
}

void qCEntityCpntHitPoint::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntHitPoint::Link()
{
    qIEntityCpnt::Link();
    m_pHittable = m_roHitSettings.m_oHittablePicker.GetCpntT<qCEntityCpntHittable>(*m_pEntity);
    m_pDeathCpnt = m_roHitSettings.m_oActivateOnDeath.GetCpnt(*m_pEntity);
    m_pDamageCpnt = m_roHitSettings.m_oActivateOnDamage.GetCpnt(*m_pEntity);
}

void qCEntityCpntHitPoint::Unlink()
{
    m_pDeathCpnt = nullptr;
    m_pDamageCpnt = nullptr;
    m_pHittable = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntHitPoint::GrabValueSignal(int a_iId)
{
    switch (a_iId)
    {
    case c_iRatioValueId: return &m_oRatioSignal;
    case c_iHitPointsValueId: return &m_oHitPointsSignal;
    case c_iMaxValueId: return &m_oMaxSignal;
    case c_iTextValueId: return &m_oTextSignal;
    default: return qIEntityCpnt::GrabValueSignal(a_iId);
    }
}

qCEntityCpntHitPointPersistentData* qCEntityCpntHitPoint::_GetHitPointData() const
{
    qCEntityCpntPersistentData* const p = GetPersistentData();
    // No data, or data of another class, gives null; the callers then work from the settings and
    // store nothing.
    if (!p || !p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCEntityCpntHitPointPersistentData>::MetaClass()))
        return nullptr;
    return static_cast<qCEntityCpntHitPointPersistentData*>(p);
}

void qCEntityCpntHitPoint::_SetCurrentHitPoint(float a_fValue)
{
    // A value that is not a number fails this comparison and becomes 0. There is no upper limit:
    // 100 with a damage of -50 gives 150.
    m_fHitPoints = a_fValue >= 0.0f ? a_fValue : 0.0f;
    // Tests the count, not a change of it, so each call that ends at 0 activates the death sibling
    // again, before the values are published.
    if (m_fHitPoints <= 0.0f)
    {
        // A negative zero passes the test above; this makes it a plain 0.
        m_fHitPoints = 0.0f;
        SafeActivateCpnt(m_pDeathCpnt);
    }
    float const fMax = m_roHitSettings.m_fMaxHitPoints;
    // A maximum of 1e-7 or less gives ratio 0 instead of a division. The ratio may exceed 1: 150
    // of 100 is 1.5.
    qEntityPublish(m_oRatioSignal, fMax > 1e-7f ? m_fHitPoints / fMax : 0.0f);
    qEntityPublish(m_oHitPointsSignal, m_fHitPoints);
    qEntityPublish(m_oMaxSignal, fMax);
    qCTString<char> sText;
    qStringBlindFormat(sText, "{}/{}", m_fHitPoints, fMax);
    qEntityPublish(m_oTextSignal, qCTStr<char>(sText));
    // The stored count is the value asked for, before the clamp.
    if (qCEntityCpntHitPointPersistentData* const pData = _GetHitPointData())
        pData->m_fHitPoints = a_fValue;
}

void qCEntityCpntHitPoint::OnHit(qCEntityHitData const& a_roHit)
{
    // Kept because _SetCurrentHitPoint overwrites the count, and the feedback needs the value from
    // before.
    float const fOld = m_fHitPoints;
    // A hit without damage counts as 0: it still publishes and activates the damage sibling.
    float const fDamage = a_roHit.m_pDamage ? a_roHit.m_pDamage->m_fValue : 0.0f;
    _SetCurrentHitPoint(fOld - fDamage);
    SafeActivateCpnt(m_pDamageCpnt);
    if (a_roHit.m_pFeedback)
    {
        // Reports what was really lost: 150 on 70 gives 70, while a healing -50 gives -50.
        a_roHit.m_pFeedback->m_fDamageDealt = _AmountLost(fOld, fDamage);
        // The exact comparison holds because the clamp writes 0 itself.
        a_roHit.m_pFeedback->m_bDestroyed = m_fHitPoints == 0.0f;
    }
}

float qCEntityCpntHitPoint::LooseHitPoints(float a_fAmount)
{
    float const fOld = m_fHitPoints;
    _SetCurrentHitPoint(fOld - a_fAmount);
    // Asking 100 of 70 returns 70, though the data stores -30.
    return _AmountLost(fOld, a_fAmount);
}

float qCEntityCpntHitPoint::_AmountLost(float a_fOld, float a_fAmount)
{
    // min(old, amount), written so that an amount that is not a number (which
    // leaves 0) gives what was there.
    return a_fAmount < a_fOld ? a_fAmount : a_fOld;
}

// Goes through the setter so that the restored maximum is also published and stored.
void qCEntityCpntHitPoint::_ResetHitPoint() { _SetCurrentHitPoint(m_roHitSettings.m_fMaxHitPoints); }

void qCEntityCpntHitPoint::InternActivate()
{
    if (m_pHittable)
        m_pHittable->m_oHitSignal.Add(this, &qCEntityCpntHitPoint::OnHit);
    float fStart = m_roHitSettings.m_fMaxHitPoints;
    if (qCEntityCpntHitPointPersistentData* const pData = _GetHitPointData())
    {
        // The data belongs to the spawner and can outlast this component, so the callback must be
        // cleared on deactivation.
        pData->m_oResetCallback = qCTCall0<void>(this, &qCEntityCpntHitPoint::_ResetHitPoint);
        fStart = pData->m_fHitPoints;
    }
    // Activation itself publishes all four values, and a stored count of 0 or below, such as -30,
    // activates the death sibling at once.
    _SetCurrentHitPoint(fStart);
}

void qCEntityCpntHitPoint::InternDeactivate()
{
    if (qCEntityCpntHitPointPersistentData* const pData = _GetHitPointData())
        pData->m_oResetCallback = qCTCall0<void>();
    // The call given here must name the same object and method as the one added in InternActivate.
    if (m_pHittable)
        m_pHittable->m_oHitSignal.Remove(qCTCall1<qCEntityHitData const&>(this, &qCEntityCpntHitPoint::OnHit));
}
