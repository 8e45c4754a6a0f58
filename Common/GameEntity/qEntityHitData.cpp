// The damage and feedback records and how a hit is kept for later.
#include "Common/GameEntity/qEntityHitData.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializable.h"

qIMPLEMENT_CLASS(qCBasicDamage);
qIMPLEMENT_CLASS(qCBasicDamageFeedback);

void qCBasicDamage::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }

void qCBasicDamageFeedback::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qSEntityHitKeep::Keep(qCEntityHitData const& a_roHit, qCEntityHitData& a_roKept)
{
    // A refused hit leaves a_roKept untouched, so there is nothing to free.
    if (!a_roHit.m_pDamage)
        return false;
    // Copies all fields first; the two pointers that must not be shared are replaced below, while
    // the attacker pointer stays the same.
    a_roKept = a_roHit;
    a_roKept.m_pDamage = static_cast<qCBasicDamage const*>(a_roHit.m_pDamage->GetMetaClass()->CopyCreateObject(a_roHit.m_pDamage));
    a_roKept.m_pFeedback = nullptr;
    return true;
}

// Takes only records filled by Keep, since it destroys the damage they point to. The null set at
// the end makes a second call do nothing.
void qSEntityHitKeep::Free(qCEntityHitData& a_roKept)
{
    if (a_roKept.m_pDamage)
        a_roKept.m_pDamage->GetMetaClass()->DestroyObject(const_cast<qCBasicDamage*>(a_roKept.m_pDamage));
    a_roKept.m_pDamage = nullptr;
}
