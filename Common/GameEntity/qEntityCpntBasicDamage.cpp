// The basic damage component and its settings.
#include "Common/GameEntity/qEntityCpntBasicDamage.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/Serialization/qSerializer.h"

// Makes damage and feedback records for an attack, and activates up to two chosen components
// according to the feedback. Activated on its own, it runs the whole exchange once against its own
// entity: InternActivate finds a hittable, builds both records, lets Hit work on them, passes the
// feedback to ProcessDamageFeedback and deletes both. The two reaction components are looked up in
// Link, which therefore has to run before feedback is processed.
qIMPLEMENT_CLASS(qCEntityCpntBasicDamageSettings);
qIMPLEMENT_CLASS(qCEntityCpntBasicDamage);

void qCEntityCpntBasicDamageSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Basic Damage"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/gooey-impact.png"_qs);
}

qCEntityCpntBasicDamageSettings::qCEntityCpntBasicDamageSettings()
{
    m_oActivateOnDamageDealt.SetOwner(this);
    m_oActivateOnDestroyed.SetOwner(this);
}

bool qCEntityCpntBasicDamageSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = qEntityCpntStoredMinor(a_roSerializer, c_uClassId, GetMetaClass());
    if (!qIEntityCpntSettings::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fDamageValue, ""))
        return false;
    // Data stored with a minor version below 2 ends after the damage value, so the pickers are not
    // read and keep their present state.
    return uMinor < 2
           || (a_roSerializer.Serialize(m_oActivateOnDamageDealt, "") && a_roSerializer.Serialize(m_oActivateOnDestroyed, ""));
}

qIEntityCpnt* qCEntityCpntBasicDamageSettings::NewCpnt() const { return new qCEntityCpntBasicDamage(*this); }

void qCEntityCpntBasicDamage::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntBasicDamage::Link()
{
    qIEntityCpnt::Link();
    m_pActivateOnDamageDealt = m_roDamageSettings.m_oActivateOnDamageDealt.GetCpnt(*m_pEntity);
    m_pActivateOnDestroyed = m_roDamageSettings.m_oActivateOnDestroyed.GetCpnt(*m_pEntity);
}

void qCEntityCpntBasicDamage::Unlink()
{
    m_pActivateOnDamageDealt = nullptr;
    m_pActivateOnDestroyed = nullptr;
    qIEntityCpnt::Unlink();
}

qCBasicDamage* qCEntityCpntBasicDamage::NewDamage() const
{
    qCBasicDamage* const p = new qCBasicDamage;
    p->m_fValue = m_roDamageSettings.m_fDamageValue;
    return p;
}

qCBasicDamageFeedback* qCEntityCpntBasicDamage::NewDamageFeedback() const { return new qCBasicDamageFeedback; }

void qCEntityCpntBasicDamage::ProcessDamageFeedback(qCBasicDamageFeedback& a_roFeedback)
{
    // The two checks are independent: a hit that deals damage and destroys activates both, damage
    // first, while one that deals 0 but destroys activates only the second.
    if (a_roFeedback.m_fDamageDealt > 0.0f)
        SafeActivateCpnt(m_pActivateOnDamageDealt);
    if (a_roFeedback.m_bDestroyed)
        SafeActivateCpnt(m_pActivateOnDestroyed);
}

void qCEntityCpntBasicDamage::InternActivate()
{
    qCEntityCpntHittable* const pHittable = m_pEntity->FindFirstEntityCpntT<qCEntityCpntHittable>(qCHashId(), true);
    if (pHittable)
    {
        qCBasicDamage* const pDamage = NewDamage();
        qCBasicDamageFeedback* const pFeedback = NewDamageFeedback();
        // The hit data refers to both records by pointer, so they are deleted only after Hit has
        // returned and the feedback has been used.
        qCEntityHitData oHit;
        oHit.m_pDamage = pDamage;
        oHit.m_pFeedback = pFeedback;
        oHit.m_v3Position = m_pEntity->GetPosition();
        // No surface was struck, so the hit gets the entity's own position and a normal pointing
        // straight up.
        oHit.m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
        pHittable->Hit(oHit);
        ProcessDamageFeedback(*pFeedback);
        delete pFeedback;
        delete pDamage;
    }
    // Reached with or without a hittable, so the component does not stay active after its single
    // try.
    AutoDeactivate();
}
