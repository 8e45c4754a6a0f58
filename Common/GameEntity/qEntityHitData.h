// The record of one hit between entities: what is dealt (damage), what the
// receiver reports back (feedback), who struck, where and from which side.
// Also the queue that holds hits delivered from inside a hit signal's own
// call, which the safe signal cannot nest.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qRegisterClass.h"

class qIEntityCpnt;

class qCBasicDamage
{
    qDECLARE_VIRTUAL_CLASS(qCBasicDamage, qCNullClass, 266681793)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCBasicDamage() = default;
    qCBasicDamage(qCBasicDamage const&) = default;
    virtual ~qCBasicDamage() = default;

    float m_fValue = 0.0f;
};

class qCBasicDamageFeedback
{
    qDECLARE_VIRTUAL_CLASS(qCBasicDamageFeedback, qCNullClass, 267981886)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCBasicDamageFeedback() = default;
    qCBasicDamageFeedback(qCBasicDamageFeedback const&) = default;
    virtual ~qCBasicDamageFeedback() = default;

    bool m_bDestroyed = false;
    float m_fDamageDealt = 0.0f;
};

// Passed by reference, never kept: the damage and feedback belong to the attacker.
struct qCEntityHitData
{
    qCBasicDamage const* m_pDamage = nullptr;                  // never null once sent
    qCBasicDamageFeedback* m_pFeedback = nullptr;              // may be null
    qIEntityCpnt* m_pAttacker = nullptr;
    qCVec3 m_v3Position = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_v3Normal = qCVec3(0.0f, 0.0f, 0.0f);              // from the target towards the attacker
};

// Hits sent while the receiver's signal is calling wait here, each with its
// own copy of the damage (made through the damage's meta-class, so derived
// damage stays what it is) and no feedback: their sender has already read and
// freed its own. At most c_uMaxStoredHits are stored per outer delivery; a
// death that hits a dead entity again would refill the queue without end.
class qCEntityHitQueue
{
public:
    static constexpr unsigned int c_uMaxStoredHits = 64;

    qCEntityHitQueue() = default;
    qCEntityHitQueue(qCEntityHitQueue const&) = delete;
    qCEntityHitQueue& operator=(qCEntityHitQueue const&) = delete;
    ~qCEntityHitQueue() { Clear(); }

    void Store(qCEntityHitData const& a_roHit, char const* a_szWho);   // dropped past the cap (debug assertion)
    bool IsEmpty() const { return m_vHits.GetLength() == 0; }
    qCEntityHitData TakeFirst();                               // the caller frees it with Free
    static void Free(qCEntityHitData& a_roHit);
    void BeginDelivery() { m_uStoredThisCall = 0; }
    void Clear();                                              // stored hits are dropped

private:
    qCTVector<qCEntityHitData> m_vHits;
    unsigned int m_uStoredThisCall = 0;
};
