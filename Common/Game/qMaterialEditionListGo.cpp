// The material edition list and its entries: binding, stored forms, saving.
#include "Common/Game/qMaterialEditionListGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps a list of material references and, beside each, a definition pointed at the loaded
// material. An entry streams only its reference, so the link to the material is rebuilt by _Bind
// after a load and after each SetMaterialRef. The list holds its entries as raw pointers and frees
// them in one helper, shared by the destructor and the loading path.
qIMPLEMENT_CLASS(qCMaterialEditionListEntry);
qIMPLEMENT_CLASS(qCMaterialEditionListGo);

// ---------------------------------------------------------------------- entry

void qCMaterialEditionListEntry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material entry"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/material.png"_qs);
    _qRegisterAccessorProperty<qCMaterialEditionListEntry>(a_roMetaClass, 0, "GetMaterialRef/SetMaterialRef"_qs,
                                                           &qCMaterialEditionListEntry::GetMaterialRef,
                                                           &qCMaterialEditionListEntry::SetMaterialRef)
        .SetLabel("Material entry"_qs);
    // The getter hands out the address of the embedded definition and the setter ignores its
    // argument, so this property can be edited through but not replaced.
    _qRegisterAccessorProperty<qCMaterialEditionListEntry>(a_roMetaClass, 0, "GetMaterial/SetMaterial"_qs,
                                                           &qCMaterialEditionListEntry::GetMaterial,
                                                           &qCMaterialEditionListEntry::SetMaterial)
        .SetLabel("Material"_qs);
}

bool qCMaterialEditionListEntry::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first in the stream, then the reference. If either fails, the method
    // returns before binding and the definition is left as it was.
    if (!qISerializable::Serialize(a_roSerializer) || !m_rrMaterial.Serialize(a_roSerializer, ""))
        return false;
    if (!a_roSerializer.IsSaving())
        _Bind();
    return true;
}

void qCMaterialEditionListEntry::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = m_rrMaterial.IsEmpty() ? qCTString<char>() : m_rrMaterial.m_sStreamId;
}

void qCMaterialEditionListEntry::SetMaterialRef(qCTResourceRef<qCMaterial> const& a_roRef)
{
    m_rrMaterial = a_roRef;
    _Bind();
}

void qCMaterialEditionListEntry::_Bind()
{
    if (m_rrMaterial.IsEmpty())
        return;
    m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    // When no resource is present after the load, the definition keeps the material it showed
    // before.
    if (m_rrMaterial.m_ptrResource.Get())
        m_oDefinition.SetDisplayedMaterial(m_rrMaterial.m_ptrResource);
}

bool qCMaterialEditionListEntry::Ui_Save()
{
    m_oDefinition.SaveMaterialToDisk(m_rrMaterial);
    return false;
}

// ----------------------------------------------------------------------- list

void qCMaterialEditionListGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Material edition list"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/materials-16.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    qIGameObject::SetMetaClassEdition(a_roMetaClass, qCGameObjectEdition::Internal());
    // A temporary instance supplies real addresses: the member's address minus the object's start,
    // both as char pointers, gives its offset in bytes.
    qCMaterialEditionListGo const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    qTRegisterAttribute<qCTVector<qCMaterialEditionListEntry*>>(
        a_roMetaClass, 81777427, "m_vpMaterials"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_vpMaterials) - pBase));
}

qCMaterialEditionListGo::qCMaterialEditionListGo()
{
    SetGameUpdatable(false);
}

qCMaterialEditionListGo::~qCMaterialEditionListGo()
{
    _DestroyEntries();
}

void qCMaterialEditionListGo::_DestroyEntries()
{
    // Null slots are skipped. The Clear afterwards drops the dead pointers, so a later call, such
    // as the destructor's, finds nothing to free twice.
    for (unsigned int u = 0; u < m_vpMaterials.GetLength(); ++u)
        if (m_vpMaterials[u])
            qISerializer::_DestroyObject(m_vpMaterials[u]);
    m_vpMaterials.Clear();
}

bool qCMaterialEditionListGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCMaterialEditionListEntry*>>::Serialize(a_roSerializer, m_vpMaterials, "");
    // Old entries go only once the base part has loaded; if reading the new ones then fails, the
    // old ones are already gone.
    _DestroyEntries();
    return qTLoadOwnedVector(a_roSerializer, m_vpMaterials);
}

bool qCMaterialEditionListGo::Ui_AddMaterial()
{
    // The entry is created through its metaclass and later released by _DestroyEntries. Its
    // definition stays unbound until a reference is set.
    m_vpMaterials.AddParam(qCTRegisterClass<qCMaterialEditionListEntry>::MetaClass()->CreateObjectPtrT<qCMaterialEditionListEntry>());
    return true;
}
