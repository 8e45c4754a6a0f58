// The damage and feedback records and the stored-hit queue.
#include "Common/GameEntity/qEntityHitData.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializable.h"

qIMPLEMENT_CLASS(qCBasicDamage);
qIMPLEMENT_CLASS(qCBasicDamageFeedback);

void qCBasicDamage::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }

void qCBasicDamageFeedback::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

void qCEntityHitQueue::Store(qCEntityHitData const& a_roHit, char const* a_szWho)
{
    if (m_uStoredThisCall >= c_uMaxStoredHits || !a_roHit.m_pDamage)
    {
        qCAssertTrigger oWarning(a_szWho, "too many hits sent from inside a hit; dropped", __LINE__, qAssertion::eWarning);
        return;
    }
    ++m_uStoredThisCall;
    qCEntityHitData oCopy = a_roHit;
    oCopy.m_pDamage = static_cast<qCBasicDamage const*>(a_roHit.m_pDamage->GetMetaClass()->CopyCreateObject(a_roHit.m_pDamage));
    oCopy.m_pFeedback = nullptr;
    m_vHits.AddParam(oCopy);
}

qCEntityHitData qCEntityHitQueue::TakeFirst()
{
    qCEntityHitData const o = m_vHits[0];
    m_vHits.Remove(0u);
    return o;
}

void qCEntityHitQueue::Free(qCEntityHitData& a_roHit)
{
    if (a_roHit.m_pDamage)
        a_roHit.m_pDamage->GetMetaClass()->DestroyObject(const_cast<qCBasicDamage*>(a_roHit.m_pDamage));
    a_roHit.m_pDamage = nullptr;
}

void qCEntityHitQueue::Clear()
{
    for (unsigned int u = 0; u < m_vHits.GetLength(); ++u)
        Free(m_vHits[u]);
    m_vHits.Clear();
    m_uStoredThisCall = 0;
}
