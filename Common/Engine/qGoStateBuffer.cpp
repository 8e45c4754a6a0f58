// The state buffer: synchronization with an object set, save, load, stored form.
#include "Common/Engine/qGoStateBuffer.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps one state object for each game object of a list, paired by position. Synchronize shapes
// the vector to the list and has to come before Save when the objects or their kinds have changed;
// Save then lets each object fill its state, and Load hands the states back. Serialize stores or
// rebuilds the states without touching the objects. The vector holds plain pointers that the
// buffer owns, so a state is destroyed before its entry is dropped or replaced.
qIMPLEMENT_CLASS(qIGoState);
qIMPLEMENT_CLASS(qCGoStateBuffer);

void qIGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("GameObject State"_qs);
    // The class is only a common base with a protected constructor; instances come from derived
    // state classes.
    qRefuseReflectedConstruction(a_roMetaClass);
}

void qCGoStateBuffer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("GameObject States"_qs);
    qCGoStateBuffer const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_vpGoStates)
                                                             - reinterpret_cast<char const*>(&oSample));
    qTRegisterAttribute<qCTVector<qIGoState*>>(a_roMetaClass, 112030076, "m_vpGoStates"_qs, uOffset);
}

void qCGoStateBuffer::Clear()
{
    // Emptying a vector of plain pointers does not destroy what they point to, so the states go
    // first.
    for (unsigned int u = 0; u < m_vpGoStates.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpGoStates[u]);
    m_vpGoStates.Clear();
}

bool qCGoStateBuffer::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Saving can use the general vector form. Loading walks the same layout by hand because each
    // state read has to be adopted by this buffer.
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qIGoState*>>::Serialize(a_roSerializer, m_vpGoStates, "");
    // The old states go before anything is read, so after a failed load the buffer holds just the
    // entries read up to then.
    Clear();
    a_roSerializer.AddDebug("typeof(_qCVector)");
    unsigned int uCount = 0;
    bool bLegacy = false;
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy))
        return false;
    char acName[32];
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // Gives Vector[0], Vector[1] and so on. The longest int takes 11 characters, so name and
        // terminator need at most 20 of the 32.
        std::snprintf(acName, sizeof(acName), "Vector[%d]", static_cast<int>(u));
        qIGoState* p = nullptr;
        // A read state is adopted: a failed load leaves it to this buffer.
        if (!a_roSerializer.Serialize(p, acName) || (p && !a_roSerializer.AdoptTableObject(p)))
            return false;
        // Null entries are added too; skipping one would shift the later states onto the wrong
        // objects.
        m_vpGoStates.AddParam(p);
    }
    unsigned int uEnd = 0;
    // The legacy form has a closing value after the entries. It is read and ignored so that the
    // serializer stands behind the vector.
    return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
}

void qCGoStateBuffer::Synchronize(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    unsigned int const uCount = a_rvpObjects.GetLength();
    // With five states and three objects, entries 3 and 4 are destroyed here, before SetLength
    // drops their pointers.
    for (unsigned int u = uCount; u < m_vpGoStates.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpGoStates[u]);
    m_vpGoStates.SetLength(uCount, false);
    qIMetaClass const* const pVoid = qTGetNativeMetaClass<void>();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // A reference to the slot itself, so the assignments below change the vector.
        qIGoState*& rpState = m_vpGoStates[u];
        qCGameObject const* const pObject = a_rvpObjects[u];
        qIMetaClass const* const pWanted = pObject ? pObject->GetGoStateType() : nullptr;
        // No state is wanted for a null object, a null or void state type, or class id 2. The slot
        // stays as null to keep the later indices in step.
        if (!pWanted || pWanted == pVoid || pWanted->GetId() == 2)
        {
            qISerializer::_DestroyObject(rpState);
            rpState = nullptr;
            continue;
        }
        // The class must match exactly; a state of a derived or base class is replaced, and its
        // values are lost.
        if (rpState && rpState->GetMetaClass() == pWanted)
            continue;
        qISerializer::_DestroyObject(rpState);
        // Cleared before the attempt to create, so a refused class does not leave a pointer to the
        // destroyed state.
        rpState = nullptr;
        // Created by reflection; a class that is not a constructible state leaves the entry null.
        if (pWanted->IsKindOf(*qCTRegisterClass<qIGoState>::MetaClass()))
            rpState = static_cast<qIGoState*>(qISerializer::_CreateTableObject(pWanted));
    }
}

void qCGoStateBuffer::Save(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    // Without a fresh Synchronize the lengths may differ. Four objects and two states save the
    // first two pairs only.
    unsigned int const uCount = a_rvpObjects.GetLength() < m_vpGoStates.GetLength() ? a_rvpObjects.GetLength()
                                                                                    : m_vpGoStates.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qIGoState* const pState = m_vpGoStates[u];
        qCGameObject const* const pObject = a_rvpObjects[u];
        // The object receives its state as a plain qIGoState, so the exact class is checked before
        // the call.
        if (pState && pObject && pState->GetMetaClass() == pObject->GetGoStateType())
            pObject->SaveGoState(*pState);
    }
}

void qCGoStateBuffer::Load(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    unsigned int const uCount = a_rvpObjects.GetLength() < m_vpGoStates.GetLength() ? a_rvpObjects.GetLength()
                                                                                    : m_vpGoStates.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qIGoState const* const pState = m_vpGoStates[u];
        qCGameObject* const pObject = a_rvpObjects[u];
        // An object without a matching state is not called and stays as it is.
        if (pState && pObject && pState->GetMetaClass() == pObject->GetGoStateType())
            pObject->LoadGoState(*pState);
    }
}
