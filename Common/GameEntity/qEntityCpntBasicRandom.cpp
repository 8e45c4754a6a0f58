// The basic random component, its settings and its persistent data.
#include "Common/GameEntity/qEntityCpntBasicRandom.h"

#include "Common/Engine/qRandomGameCall.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Chooses between two sibling components with a small seeded generator. The settings create the
// persistent data and put a fresh seed in it; Init copies that seed into m_uState, and each
// activation advances the state through Draw and compares the result with the probability. Since
// only the component's copy advances, the same data starts the same sequence again. Link must have
// looked up both siblings before the first activation.
qIMPLEMENT_CLASS(qCEntityCpntBasicRandomPersistentData);
qIMPLEMENT_CLASS(qCEntityCpntBasicRandomSettings);
qIMPLEMENT_CLASS(qCEntityCpntBasicRandom);

void qCEntityCpntBasicRandomPersistentData::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Cpnt BasicRandom Persistent Data"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/random-16.png"_qs);
    // A sample object exists only to measure the byte offset of the seed, which is registered so
    // that reflection can reach the member.
    qCEntityCpntBasicRandomPersistentData const o;
    qTRegisterAttribute<unsigned int>(
        a_roMetaClass, qCHashId::BuildId("m_uRandomSeed"_qs, 0), "m_uRandomSeed"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_uRandomSeed) - reinterpret_cast<char const*>(&o)));
}

bool qCEntityCpntBasicRandomPersistentData::Serialize(qISerializer& a_roSerializer)
{
    return qCEntityCpntPersistentData::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uRandomSeed, "");
}

void qCEntityCpntBasicRandomSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Basic Random"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/random-16.png"_qs);
}

qCEntityCpntBasicRandomSettings::qCEntityCpntBasicRandomSettings()
{
    m_oCpntOnSuccess.SetOwner(this);
    m_oCpntOnFailure.SetOwner(this);
}

bool qCEntityCpntBasicRandomSettings::Serialize(qISerializer& a_roSerializer)
{
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fProbability, "")
           && a_roSerializer.Serialize(m_oCpntOnSuccess, "") && a_roSerializer.Serialize(m_oCpntOnFailure, "");
}

qIEntityCpnt* qCEntityCpntBasicRandomSettings::NewCpnt() const { return new qCEntityCpntBasicRandom(*this); }

qCEntityCpntPersistentData* qCEntityCpntBasicRandomSettings::NewPersistentData() const
{
    return qCTRegisterClass<qCEntityCpntBasicRandomPersistentData>::MetaClass()
        ->CreateObjectPtrT<qCEntityCpntBasicRandomPersistentData>();
}

unsigned int qCEntityCpntBasicRandomSettings::FreshSeed()
{
    unsigned int const u = static_cast<unsigned int>(g_pfGameCallRand());
    // All ones is never handed out as a seed; a generator result of -1 converts to that value and
    // becomes 0.
    return u == 0xFFFFFFFFu ? 0u : u;
}

void qCEntityCpntBasicRandomSettings::InitPersistentData(qCEntityCpntPersistentData& a_roData) const
{
    qIEntityCpntSettings::InitPersistentData(a_roData);
    // Data of another class is left without a seed instead of being written to as if it had one.
    if (qCEntityCpntBasicRandomPersistentData* const p = dynamic_cast<qCEntityCpntBasicRandomPersistentData*>(&a_roData))
        p->m_uRandomSeed = FreshSeed();
}

void qCEntityCpntBasicRandom::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntBasicRandom::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    // Of that class only: a common persistent data carries no seed.
    qCEntityCpntBasicRandomPersistentData const* const pData =
        m_pPersistentData && m_pPersistentData->GetMetaClass() == qCTRegisterClass<qCEntityCpntBasicRandomPersistentData>::ms_pMetaClass
            ? static_cast<qCEntityCpntBasicRandomPersistentData const*>(m_pPersistentData)
            : nullptr;
    // Without suitable data the component still works, but its choices cannot be repeated from
    // stored data.
    m_uState = pData ? pData->m_uRandomSeed : qCEntityCpntBasicRandomSettings::FreshSeed();
}

void qCEntityCpntBasicRandom::Link()
{
    qIEntityCpnt::Link();
    m_pCpntOnSuccess = m_roRandomSettings.m_oCpntOnSuccess.GetCpnt(*m_pEntity);
    m_pCpntOnFailure = m_roRandomSettings.m_oCpntOnFailure.GetCpnt(*m_pEntity);
}

void qCEntityCpntBasicRandom::Unlink()
{
    m_pCpntOnSuccess = nullptr;
    m_pCpntOnFailure = nullptr;
    qIEntityCpnt::Unlink();
}

float qCEntityCpntBasicRandom::Draw()
{
    // Unsigned arithmetic wraps modulo 2 to the 32nd, which the generator relies on. From state 1
    // the new state is 214013 + 2531011 = 2745024.
    m_uState = m_uState * 214013u + 2531011u;
    // Fifteen bits are taken above the low sixteen and scaled by about 1/32767: state 2745024
    // gives 41, so the result is about 0.00125.
    return static_cast<float>((m_uState >> 16) & 0x7FFFu) * 3.0518509e-05f;
}

void qCEntityCpntBasicRandom::InternActivate()
{
    // One draw is used per activation, whichever way it goes, so the sequence depends only on the
    // seed and the number of activations. With probability 0.5, a draw of 0.00125 is a success.
    float const r = Draw();
    // Written so that a probability that is not a number fails.
    if (m_roRandomSettings.m_fProbability >= r)
        SafeActivateCpnt(m_pCpntOnSuccess);
    else
        SafeActivateCpnt(m_pCpntOnFailure);
    // Ends the activation after the sibling has been started, so the next activation can make a
    // new draw.
    AutoDeactivate();
}
