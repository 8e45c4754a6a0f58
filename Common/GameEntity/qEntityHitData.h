// The record of one hit between entities: what is dealt (damage), what the
// receiver reports back (feedback), who struck, where and from which side.
// Also how a hit signal keeps a hit sent from inside its own call.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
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

// How the hit signals keep a hit sent from inside their own call: with its
// own copy of the damage (made through the damage's meta-class, so derived
// damage stays what it is) and no feedback, as its sender has already read
// and freed its own. A hit without damage is refused.
struct qSEntityHitKeep
{
    typedef qCEntityHitData tKept;

    static bool Keep(qCEntityHitData const& a_roHit, qCEntityHitData& a_roKept);
    static qCEntityHitData const& Get(qCEntityHitData const& a_roKept) { return a_roKept; }
    static void Free(qCEntityHitData& a_roKept);
};

typedef qCTCallQueuedSignal1<qCEntityHitData const&, qSEntityHitKeep> tEntityHitSignal;
