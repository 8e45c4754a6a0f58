// Registrations of the kernel's value types and of the kernel's collections
// of them, with the static constructors that give them their members.
#include "Common/Reflection/qKernelTypesReflection.h"

#include <cstddef>

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"

// These stay null until the static constructor of qCUniqueId runs. The class owns the attributes,
// so nothing may delete them through these pointers.
qIMetaAttribute* g_pUniqueIdVal1MetaField = nullptr;
qIMetaAttribute* g_pUniqueIdVal2MetaField = nullptr;
qIMetaAttribute* g_pUniqueIdVal3MetaField = nullptr;
qIMetaAttribute* g_pUniqueIdVal4MetaField = nullptr;

namespace
{
qCTStr<char> const c_sUniqueIdValLabel(" ", true, true);

// A plain meta-class for T under its id, or the one registered with that id.
template <class T>
void _qInitializeValueMetaClass(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsLabel,
                                qCMetaClassLister::tStaticConstructor a_pfStaticConstructor)
{
    // The id decides, not the type: when a meta-class already carries it, that one is adopted and
    // nothing is created. Its name, members and construction functions stay as they were, and the
    // static constructor passed in is not used.
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    if (qIMetaClass* const pFound = roLister.TryFindMetaClass(qTClassId<T>))
    {
        qCTRegisterClass<T>::ms_pMetaClass = pFound;
        return;
    }
    qCMetaClass* const pMetaClass = new qCMetaClass();
    // The pointer is published before registration, so code reached from there already finds the
    // class.
    qCTRegisterClass<T>::ms_pMetaClass = pMetaClass;
    // The lister receives only the object and the static constructor, so name, id and size have to
    // be on the object before RegisterMetaClass.
    pMetaClass->SetName(a_rsName);
    pMetaClass->SetLabel(a_rsLabel);
    pMetaClass->SetId(qTClassId<T>);
    pMetaClass->SetObjectSizeAndAlign(sizeof(T), alignof(T));
    // These let the untyped meta-class create, copy and destroy a T in memory it knows only by
    // size and alignment.
    pMetaClass->m_pfDefaultConstruct = &qSTTypeConstruction<T>::DefaultConstruct;
    pMetaClass->m_pfCopyConstruct = &qSTTypeConstruction<T>::CopyConstruct;
    pMetaClass->m_pfDestruct = &qSTTypeConstruction<T>::Destruct;
    roLister.RegisterMetaClass(*pMetaClass, a_pfStaticConstructor);
}

// Same find-or-create scheme for strings, but the lookup uses a full type id made of the one class
// id. Name, label and size are not set here, so qCTStringMetaClass<S> has to bring them, and no
// static constructor is passed because no members are added.
template <class S>
void _qInitializeStringMetaClass()
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qCMetaTypeFullId oId;
    oId.Append(qTClassId<S>, false);
    if (qIMetaClass* const pFound = roLister.TryFindMetaClassByFullId(oId))
    {
        qCTRegisterClass<S>::ms_pMetaClass = pFound;
        return;
    }
    qCMetaClass* const pMetaClass = new qCTStringMetaClass<S>();
    qCTRegisterClass<S>::ms_pMetaClass = pMetaClass;
    roLister.RegisterMetaClass(*pMetaClass, nullptr);
}

// Returns a pointer where qTRegisterAttribute returns a reference, so callers can keep the results
// in arrays and in the globals above.
template <class T>
qIMetaAttribute* _qRegisterWordAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                         unsigned long a_uOffset)
{
    return &qTRegisterAttribute<T>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), a_uOffset);
}

// The hash is exposed through its name text: reads and writes go through the two accessors, so no
// member offset is needed.
void _qHashIdStaticConstructor(qIMetaClass& a_roMetaClass)
{
    // The downcast holds because this function is only passed along with the plain qCMetaClass
    // made by _qInitializeValueMetaClass.
    qCMetaClass& roMetaClass = static_cast<qCMetaClass&>(a_roMetaClass);
    _qRegisterAccessorProperty<qCHashId>(roMetaClass, 272726271, "GetNameString/SetNameString"_qs,
                                         &qCHashId::GetNameString, &qCHashId::SetNameString)
        .SetLabel("Name"_qs);
}

void _qColorStaticConstructor(qIMetaClass& a_roMetaClass)
{
    qCMetaClass& roMetaClass = static_cast<qCMetaClass&>(a_roMetaClass);
    qIMetaAttribute* const apComponents[4] = {
        _qRegisterWordAttribute<float>(roMetaClass, 17842, "m_fR", offsetof(qCColor, m_fR)),
        _qRegisterWordAttribute<float>(roMetaClass, 17843, "m_fG", offsetof(qCColor, m_fG)),
        _qRegisterWordAttribute<float>(roMetaClass, 17844, "m_fB", offsetof(qCColor, m_fB)),
        _qRegisterWordAttribute<float>(roMetaClass, 17845, "m_fA", offsetof(qCColor, m_fA)),
    };
    // The flag is cleared on all four components once they are registered, so a component added to
    // the array gets the same treatment.
    for (qIMetaAttribute* pComponent : apComponents)
        pComponent->SetFlag(qIMetaItem::c_uFlagOption1, false);
}

void _qUniqueIdStaticConstructor(qIMetaClass& a_roMetaClass)
{
    qCMetaClass& roMetaClass = static_cast<qCMetaClass&>(a_roMetaClass);
    g_pUniqueIdVal1MetaField = _qRegisterWordAttribute<unsigned int>(roMetaClass, 17852, "m_u32Val1", offsetof(qCUniqueId, m_u32Val1));
    g_pUniqueIdVal2MetaField = _qRegisterWordAttribute<unsigned int>(roMetaClass, 17853, "m_u32Val2", offsetof(qCUniqueId, m_u32Val2));
    g_pUniqueIdVal3MetaField = _qRegisterWordAttribute<unsigned int>(roMetaClass, 17854, "m_u32Val3", offsetof(qCUniqueId, m_u32Val3));
    g_pUniqueIdVal4MetaField = _qRegisterWordAttribute<unsigned int>(roMetaClass, 17855, "m_u32Val4", offsetof(qCUniqueId, m_u32Val4));
    // The braces copy the pointers' current values, so this loop must come after the four
    // assignments.
    for (qIMetaAttribute* pWord : {g_pUniqueIdVal1MetaField, g_pUniqueIdVal2MetaField, g_pUniqueIdVal3MetaField,
                                   g_pUniqueIdVal4MetaField})
    {
        pWord->SetLabel(c_sUniqueIdValLabel);
        // Read-only is a flag on the reflected field; C++ code can still write the words directly.
        pWord->SetFlag(qIMetaField::c_uFlagReadOnly, true);
    }
}
} // namespace

// The header declares these specialisations, so each source file that includes it calls them
// instead of instantiating the general template.
template <>
void qCTRegisterClass<qCHashId>::InitializeMetaClass()
{
    _qInitializeValueMetaClass<qCHashId>("qCHashId"_qs, "HashId"_qs, &_qHashIdStaticConstructor);
}

template <>
void qCTRegisterClass<qCColor>::InitializeMetaClass()
{
    _qInitializeValueMetaClass<qCColor>("qCColor"_qs, "Color"_qs, &_qColorStaticConstructor);
}

template <>
void qCTRegisterClass<qCUniqueId>::InitializeMetaClass()
{
    _qInitializeValueMetaClass<qCUniqueId>("qCUniqueId"_qs, "Unique identifier"_qs, &_qUniqueIdStaticConstructor);
}

template <>
void qCTRegisterClass<qCTString<char>>::InitializeMetaClass()
{
    _qInitializeStringMetaClass<qCTString<char>>();
}

template <>
void qCTRegisterClass<qCTString<wchar_t>>::InitializeMetaClass()
{
    _qInitializeStringMetaClass<qCTString<wchar_t>>();
}

qIMPLEMENT_CLASS(qCHashId);
qIMPLEMENT_CLASS(qCColor);
qIMPLEMENT_CLASS(qCUniqueId);
qIMPLEMENT_CLASS(qCTString<char>);
qIMPLEMENT_CLASS(qCTString<wchar_t>);
// The kernel's own reflected collections.
qIMPLEMENT_COLLECTION(qCTVector<float, qCBasicAllocator, 0>);
// The commas inside the type split it into several macro arguments, so the macro has to accept a
// variable number of them.
qIMPLEMENT_COLLECTION(qCTVector<qCTString<char>, qCBasicAllocator, 0>);
