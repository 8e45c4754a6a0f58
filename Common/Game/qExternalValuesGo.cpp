// The external values object.
#include "Common/Game/qExternalValuesGo.h"

#include <cstdio>

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Holds a set of field values and writes it into a target object of a fitting class. The target
// and the parent objects are held as pointers by name, which are resolved at registration and let
// go at unregistration. Setting the target gives the value set its class; setting the parents list
// rebuilds the links from this set to the sets of the parents. Those links are dropped as soon as
// a parent pointer lets go, so the set does not outlive what it refers to.
qIMPLEMENT_CLASS(qCExternalValuesGo);
qIMPLEMENT_COLLECTION(qCTVector<qCTGoPtr<qCExternalValuesGo>, qCBasicAllocator, 0>);

void qCExternalValuesGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("External values"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    _qRegisterAccessorProperty<qCExternalValuesGo>(a_roMetaClass, 140872334, "GetTargetPtr/_Ui_SetTargetPtr"_qs,
                                                   &qCExternalValuesGo::GetTargetPtr, &qCExternalValuesGo::_Ui_SetTargetPtr);
    // No setter is given: the name is worked out from the current target, as is the label below.
    _qRegisterAccessorProperty<qCExternalValuesGo>(a_roMetaClass, 140872335, "GetTargetClassName"_qs,
                                                   &qCExternalValuesGo::GetTargetClassName, tNullSetter(nullptr));
    _qRegisterAccessorProperty<qCExternalValuesGo>(a_roMetaClass, 140872336, "GetTargetClassLabel"_qs,
                                                   &qCExternalValuesGo::GetTargetClassLabel, tNullSetter(nullptr));
    qCExternalValuesGo const o;
    qTRegisterAttribute<qCExternalValueSet>(a_roMetaClass, 140872337, "m_oValueSet"_qs, qLogicGoOffset(o, o.m_oValueSet));
    _qRegisterAccessorProperty<qCExternalValuesGo>(a_roMetaClass, 140872339, "_Ui_GetParents/_Ui_SetParents"_qs,
                                                   &qCExternalValuesGo::_Ui_GetParents, &qCExternalValuesGo::_Ui_SetParents);
    qTRegisterMethod(a_roMetaClass, &qCExternalValuesGo::_Ui_Apply, 140872338, "_Ui_Apply"_qs);
}

qCExternalValuesGo::qCExternalValuesGo() : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default) {}

qCExternalValuesGo::~qCExternalValuesGo()
{
    m_pTarget.Unresolve();
    // The parents go before the set is cleared, because letting go of one can come back through
    // GoPtrUnresolving, which uses both the list and the set.
    ClearParents();
    m_oValueSet.Clear();
}

// Each parent pointer is built with this object as its owner and with no target; the caller gives
// it a name or loads it.
qCExternalValuesGo::tParentPtr& qCExternalValuesGo::_NewParent()
{
    return m_vParents.AddParam(this, static_cast<qCExternalValuesGo*>(nullptr), qSGoPtrContext::Default);
}

void qCExternalValuesGo::ClearParents()
{
    for (unsigned int u = 0; u < m_vParents.GetLength(); ++u)
        m_vParents[u].Unresolve();
    m_vParents.Clear();
}

bool qCExternalValuesGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_oValueSet, "")
        || !m_pTarget.Serialize(a_roSerializer, ""))
        return false;
    // Saving writes the layout of minor version 1, the one set in StaticConstructor. Data of
    // version 1.0 ends after the target, so loading it returns here and leaves the current parents
    // list as it was. A further stored field needs a higher minor version and a test like this
    // one.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor < 1)
        return true;
    a_roSerializer.AddDebug("typeof(_qCVector)");
    char acName[32];
    if (a_roSerializer.IsSaving())
    {
        unsigned int uCount = m_vParents.GetLength();
        if (!a_roSerializer.Serialize(uCount, "Vector.Length"))
            return false;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            // The longest possible name, "Vector[-2147483648]", takes 19 characters and the
            // terminator, well within the 32 of the buffer.
            std::snprintf(acName, sizeof(acName), "Vector[%d]", static_cast<int>(u));
            if (!m_vParents[u].Serialize(a_roSerializer, acName))
                return false;
        }
        return true;
    }
    // Loading replaces the list; without this the loaded parents would be added behind the old
    // ones.
    ClearParents();
    unsigned int uCount = 0;
    bool bLegacy = false;
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy))
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        std::snprintf(acName, sizeof(acName), "Vector[%d]", static_cast<int>(u));
        if (!_NewParent().Serialize(a_roSerializer, acName))
            return false;
    }
    unsigned int uEnd = 0;
    // Data reported as legacy has one more number behind the elements. It is read and dropped, so
    // that whatever follows in the stream is read from the right place.
    return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
}

void qCExternalValuesGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    m_pTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    for (unsigned int u = 0; u < m_vParents.GetLength(); ++u)
        m_vParents[u]._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCExternalValuesGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    m_pTarget.SceneChanged();
    for (unsigned int u = 0; u < m_vParents.GetLength(); ++u)
        m_vParents[u].SceneChanged();
}

void qCExternalValuesGo::OnGameUnregister()
{
    qIImmaterialGo::OnGameUnregister();
    m_pTarget.Unresolve();
    for (unsigned int u = 0; u < m_vParents.GetLength(); ++u)
        m_vParents[u].Unresolve();
}

void qCExternalValuesGo::GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr)
{
    qIImmaterialGo::GoPtrUnresolving(a_eReason, a_roPtr);
    bool bParent = false;
    // Compared by address, since two pointers may name the same object. The target pointer letting
    // go must not cost the set its parents.
    for (unsigned int u = 0; u < m_vParents.GetLength() && !bParent; ++u)
        bParent = &m_vParents[u] == &a_roPtr;
    // The object let go of may be gone already, and so may the others of a
    // level being taken down: the set forgets its parents without reading
    // them, and gets them back from the next parents list set.
    if (bParent)
        m_oValueSet.RemoveAllParents();
}

void qCExternalValuesGo::_Ui_SetTargetPtr(qCTGoPtr<qCGameObject> const& a_roPtr)
{
    m_pTarget = a_roPtr;
    // The editor hands an unresolved copy: the target pointer, once it
    // follows the new name, tells the class; else the given pointer does.
    qCGameObject* const pTarget = m_pTarget.Get() ? m_pTarget.Get() : a_roPtr.Get();
    // When neither pointer leads to an object, the set keeps the class it had, so emptying the
    // target does not change which class the values are for.
    if (pTarget)
        m_oValueSet.SetTargetMetaClassId(pTarget->GetMetaClass()->GetId());
}

qCTString<char> qCExternalValuesGo::GetTargetClassName() const
{
    // Without a target the class qCNullClass stands in, and the name is empty only if that class
    // has no meta class.
    qIMetaClass const* const pClass =
        m_pTarget.Get() ? m_pTarget.Get()->GetMetaClass() : qTGetNativeMetaClass<qCNullClass>();
    return pClass ? qCTString<char>(pClass->GetName()) : qCTString<char>();
}

qCTString<char> qCExternalValuesGo::GetTargetClassLabel() const
{
    qIMetaClass const* const pClass =
        m_pTarget.Get() ? m_pTarget.Get()->GetMetaClass() : qTGetNativeMetaClass<qCNullClass>();
    return pClass ? qCTString<char>(pClass->GetLabel()) : qCTString<char>();
}

bool qCExternalValuesGo::Apply()
{
    qCGameObject* const pTarget = m_pTarget.Get();
    // The set's class comes from data as the target does: another class's
    // fields must never be written into the target.
    if (!pTarget || !m_oValueSet.CanApplyToMetaClass(*pTarget->GetMetaClass()))
        return false;
    // The cast to void gives the start of the complete object, which can differ from the address
    // of its qCGameObject part when a class has several bases. Field offsets count from that
    // start.
    m_oValueSet.ApplyValues(dynamic_cast<void*>(pTarget));
    return true;
}

// The new entry has no target yet, so there is nothing for the value set to link to and no refresh
// is needed.
void qCExternalValuesGo::_Ui_AddParent() { _NewParent(); }

bool qCExternalValuesGo::_qGoPtrEqualByTargetName(qIGoPtr const& a_roA, qIGoPtr const& a_roB)
{
    // Comparing names and not objects also works for pointers that are not resolved.
    return a_roA.GetTargetName().Equals(a_roB.GetTargetName());
}

void qCExternalValuesGo::_Ui_SetParents(tParents const& a_rvParents)
{
    // The names first: the list may be this object's own.
    qCTVector<qCTString<char>> vNames;
    for (unsigned int u = 0; u < a_rvParents.GetLength(); ++u)
    {
        bool bDuplicate = false;
        // Each entry is compared with those before it, so the first of equal names keeps its
        // place: A, B, A becomes A, B.
        for (unsigned int v = 0; v < u && !bDuplicate; ++v)
            bDuplicate = _qGoPtrEqualByTargetName(a_rvParents[v], a_rvParents[u]);
        if (!bDuplicate)
            vNames.AddParam(a_rvParents[u].GetTargetName());
    }
    // The set lets go of the parents' sets before the pointers that lead to them are destroyed.
    m_oValueSet.RemoveAllParents();
    ClearParents();
    for (unsigned int u = 0; u < vNames.GetLength(); ++u)
    {
        tParentPtr& roParent = _NewParent();
        roParent.SetTargetName(vNames[u]);
        // Resolved at once, because the refresh after the loop passes over parents that have no
        // object yet.
        roParent._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    }
    _RefreshValueSetParents();
}

void qCExternalValuesGo::_RefreshValueSetParents()
{
    // The links are rebuilt from nothing, so calling this twice does not add a parent twice. If
    // the set has no class, or its class is not found, it ends up without parents.
    m_oValueSet.RemoveAllParents();
    if (m_oValueSet.GetTargetMetaClassId() == 0)
        return;
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(m_oValueSet.GetTargetMetaClassId());
    if (!pClass)
        return;
    for (unsigned int u = 0; u < m_vParents.GetLength(); ++u)
    {
        qCExternalValuesGo* const pParent = m_vParents[u].Get();
        if (!pParent || pParent->m_oValueSet.GetTargetMetaClassId() == 0)
            continue;
        // A parent counts only if its values fit this set's class. Those that do are added in list
        // order; the others stay in m_vParents but give no values.
        if (pParent->m_oValueSet.CanApplyToMetaClass(*pClass))
            m_oValueSet.AddParent(pParent->m_oValueSet);
    }
}
