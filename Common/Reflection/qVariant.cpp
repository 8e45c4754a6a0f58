// Variants, record variants and the text forms of reflection objects.
#include "Common/Reflection/qVariant.h"

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qTypedPtr.h"

qIMPLEMENT_CLASS(qCVariant);

template <>
void qCTRegisterClass<qCVariant>::InitializeMetaClass()
{
    // Looks the id up first and adopts a meta-class that is already listed, so a second run
    // neither builds nor registers another one under the same id.
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    if (qIMetaClass* const pFound = roLister.TryFindMetaClass(qCVariant::c_uClassId))
    {
        ms_pMetaClass = pFound;
        return;
    }
    qCMetaClass* const pMetaClass = new qCMetaClass();
    ms_pMetaClass = pMetaClass;
    pMetaClass->SetName("qCVariant"_qs);
    pMetaClass->SetLabel("Variant"_qs);
    pMetaClass->SetId(qCVariant::c_uClassId);
    pMetaClass->SetObjectSizeAndAlign(sizeof(qCVariant), alignof(qCVariant));
    // These functions let code that knows only the meta-class build, copy and destroy a variant in
    // raw storage. Copying goes through the variant's own copy rules, so an owned value inside is
    // copied too.
    pMetaClass->m_pfDefaultConstruct = &qSTTypeConstruction<qCVariant>::DefaultConstruct;
    pMetaClass->m_pfCopyConstruct = &qSTTypeConstruction<qCVariant>::CopyConstruct;
    pMetaClass->m_pfDestruct = &qSTTypeConstruction<qCVariant>::Destruct;
    // Registered last, once the id, names, size and construction functions are filled in, so
    // whoever finds it in the lister finds it complete.
    roLister.RegisterMetaClass(*pMetaClass, &_qVariantStaticConstructor);
}

// Without both an object and a meta-class the variant stays empty. Otherwise it is a view, and the
// object must outlive it.
qCVariant::qCVariant(qCTypedPtr const& a_roTypedPtr)
{
    if (a_roTypedPtr.m_pObject && a_roTypedPtr.m_pMetaClass)
        Construct(a_roTypedPtr.m_pObject, *a_roTypedPtr.m_pMetaClass, false);
}

qCVariant& qCVariant::operator=(qCVariant const& a_roSource)
{
    // Self-assignment has to stop here, because Destruct below would free the very value that is
    // then to be copied.
    if (&a_roSource == this)
        return *this;
    Destruct();
    // Destruct has already cleared value and type, so assigning an empty variant is a way to empty
    // this one.
    if (a_roSource.IsEmpty())
        return *this;
    m_pType = a_roSource.m_pType;
    m_bOwned = a_roSource.m_bOwned;
    if (a_roSource.m_bOwned)
        m_pValue = m_pType->CopyCreateObject(a_roSource.m_pValue);
    else
        m_pValue = a_roSource.m_pValue;
    return *this;
}

// Can be called repeatedly: the value pointer is nulled, so a later call, or the destructor, finds
// nothing to free. The type is cleared last because DestroyObject is called through it.
void qCVariant::Destruct()
{
    if (m_pValue)
    {
        if (m_bOwned)
            m_pType->DestroyObject(m_pValue);
        m_pValue = nullptr;
    }
    m_pType = nullptr;
}

// An owned value must have been created in a way that a_roType can destroy, since DestroyObject
// will be called on it later. It must not be the value this variant already owns, for that one is
// freed before the new pointer is stored.
void qCVariant::Construct(void* a_pValue, qIMetaType const& a_roType, bool a_bOwned)
{
    Destruct();
    m_pType = &a_roType;
    m_pValue = a_pValue;
    m_bOwned = a_bOwned;
}

// The source must not be empty, as its type is dereferenced at once. The type is held in a
// reference of its own because the source may be this very variant, whose m_pType is nulled inside
// Construct. Copying a view onto itself thus turns it into an owned copy.
void qCVariant::ConstructCopy(qCVariant const& a_roSource)
{
    // Copied before this variant lets go of its value: the source may be a view on it.
    qIMetaType const& roType = *a_roSource.m_pType;
    void* const pCopy = roType.CopyCreateObject(a_roSource.m_pValue);
    Construct(pCopy, roType, true);
}

// Appends the type's label and never the value: a float of 1.5 gives "{qFloat}". One body serves
// both character widths.
template <class C>
void qCVariant::_FormatTo(qCTString<C>& a_rsOut) const
{
    if (IsEmpty())
    {
        a_rsOut._AddStr("{empty}"_qs);
        return;
    }
    a_rsOut._AddChar(static_cast<C>('{'));
    a_rsOut._AddStr(m_pType->GetLabel());
    a_rsOut._AddChar(static_cast<C>('}'));
}

void qCVariant::FormatTo(qCTString<char>& a_rsOut) const
{
    _FormatTo(a_rsOut);
}

void qCVariant::FormatTo(qCTString<wchar_t>& a_rsOut) const
{
    _FormatTo(a_rsOut);
}

bool qCRecVariant::CanSetValue() const
{
    // The read-only flag is tested before the field is asked, so a flagged field refuses writes
    // even if its own _CanSetValue would agree.
    if (!m_pField || m_pField->HasFlag(qIMetaField::c_uFlagReadOnly))
        return false;
    return m_pField->_CanSetValue();
}

bool qTestVariantValuesEquality(qIMetaType const& a_roType, void const* a_p1, void const* a_p2)
{
    // The cast rests on this item type check. A plain meta-type stands for a class, and it is that
    // class which compares the objects.
    if (a_roType.GetItemType() == qIMetaItem::c_uItemPlain)
        return static_cast<qCPlainMetaType const&>(a_roType).GetClass().TestObjectsEquality(a_p1, a_p2);
    return a_roType.TestObjectsEquality(a_p1, a_p2);
}

// ------------------------------------------------------------- text forms

namespace
{
// Walks the format code and replaces the letters i, l, n and x by id, label, name and address;
// other characters are copied. "n-i" on the test root gives "qCTestRoot-900001". There is no
// escape, so those four letters cannot be written as plain text.
template <class C>
void _qFormatItem(qIMetaItem const& a_roItem, qCTString<C>& a_rsOut, qITypeFormatParam& a_rParam)
{
    qCTStr<C> const& rsCode = _qStringFormatCode<C>(a_rParam);
    // Spelled out character by character so that the same array works for char and wchar_t. The
    // length of 4 below leaves out the closing zero. An attribute labelled Count with id 100 comes
    // out as "Count(100)".
    static C const c_aDefault[] = {'l', '(', 'i', ')', 0};
    qCTStr<C> const sFormat = rsCode.GetLength() ? rsCode : qCTStr<C>(c_aDefault, 4, true, true);
    for (unsigned int i = 0; i < sFormat.GetLength(); ++i)
    {
        switch (sFormat[i])
        {
        case 'i':
            // The id gets an empty parameter, because a_rParam holds the item's letter code and
            // not a number format.
            qSTStringFormat<unsigned int>::Format(a_roItem.GetId(), a_rsOut, qCTTextTypeFormatParam<C>::GetEmpty());
            break;
        case 'l':
            a_rsOut._AddStr(a_roItem.GetLabel());
            break;
        case 'n':
            a_rsOut._AddStr(a_roItem.GetName());
            break;
        case 'x':
            a_rsOut.AddHexadecimal(static_cast<void const*>(&a_roItem));
            break;
        default:
            a_rsOut._AddChar(sFormat[i]);
            break;
        }
    }
}

template <class C>
void _qFormatFullId(qCMetaTypeFullId const& a_roId, qCTString<C>& a_rsOut, qITypeFormatParam& a_rParam)
{
    // An empty id still writes one number, the one GetId(0) gives, so the text is never blank; the
    // tests expect "0".
    unsigned int const uCount = a_roId.GetCount() ? a_roId.GetCount() : 1;
    // The second bound keeps the index within c_uMaxIds whatever the count says. A space goes
    // before each id but the first, as in "17615500 8456 15".
    for (unsigned int i = 0; i < uCount && i < qCMetaTypeFullId::c_uMaxIds; ++i)
    {
        if (i)
            a_rsOut._AddChar(static_cast<C>(' '));
        qSTStringFormat<unsigned int>::Format(a_roId.GetId(i), a_rsOut, a_rParam);
    }
}
} // namespace

template <>
void _qSTStringFormatDecl<qCVariant>::Format(qCVariant const& a_roValue, qCTString<char>& a_rsOut, qITypeFormatParam&)
{
    a_roValue.FormatTo(a_rsOut);
}
template <>
void _qSTStringFormatDecl<qCVariant>::Format(qCVariant const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                             qITypeFormatParam&)
{
    a_roValue.FormatTo(a_rsOut);
}
template <>
void _qSTStringFormatDecl<qIMetaItem>::Format(qIMetaItem const& a_roValue, qCTString<char>& a_rsOut,
                                              qITypeFormatParam& a_rParam)
{
    _qFormatItem(a_roValue, a_rsOut, a_rParam);
}
template <>
void _qSTStringFormatDecl<qIMetaItem>::Format(qIMetaItem const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                              qITypeFormatParam& a_rParam)
{
    _qFormatItem(a_roValue, a_rsOut, a_rParam);
}
template <>
void _qSTStringFormatDecl<qIMetaType>::Format(qIMetaType const& a_roValue, qCTString<char>& a_rsOut,
                                              qITypeFormatParam&)
{
    // A type is written by its name and takes no format code, unlike a meta item.
    a_roValue.AppendName(a_rsOut);
}
template <>
void _qSTStringFormatDecl<qIMetaType>::Format(qIMetaType const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                              qITypeFormatParam&)
{
    a_roValue.AppendName(a_rsOut);
}
template <>
void _qSTStringFormatDecl<qCMetaTypeFullId>::Format(qCMetaTypeFullId const& a_roValue, qCTString<char>& a_rsOut,
                                                    qITypeFormatParam& a_rParam)
{
    _qFormatFullId(a_roValue, a_rsOut, a_rParam);
}
template <>
void _qSTStringFormatDecl<qCMetaTypeFullId>::Format(qCMetaTypeFullId const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                                    qITypeFormatParam& a_rParam)
{
    _qFormatFullId(a_roValue, a_rsOut, a_rParam);
}

template <>
void _qSTStringFormatDecl<qIMetaClass>::Format(qIMetaClass const& a_roValue, qCTString<char>& a_rsOut,
                                               qITypeFormatParam& a_rParam)
{
    _qFormatItem(a_roValue, a_rsOut, a_rParam);
}
template <>
void _qSTStringFormatDecl<qIMetaClass>::Format(qIMetaClass const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                               qITypeFormatParam& a_rParam)
{
    _qFormatItem(a_roValue, a_rsOut, a_rParam);
}
template <>
void _qSTStringFormatDecl<qIMetaField>::Format(qIMetaField const& a_roValue, qCTString<char>& a_rsOut,
                                               qITypeFormatParam& a_rParam)
{
    _qFormatItem(a_roValue, a_rsOut, a_rParam);
}
template <>
void _qSTStringFormatDecl<qIMetaField>::Format(qIMetaField const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                               qITypeFormatParam& a_rParam)
{
    _qFormatItem(a_roValue, a_rsOut, a_rParam);
}
// The static type at the call decides the text: one meta-class object passed as qIMetaClass gives
// label and id, passed as qCMetaClass it gives nothing.
template <>
void _qSTStringFormatDecl<qCMetaClass>::Format(qCMetaClass const&, qCTString<char>&, qITypeFormatParam&)
{
}
template <>
void _qSTStringFormatDecl<qCMetaClass>::Format(qCMetaClass const&, qCTString<wchar_t>&, qITypeFormatParam&)
{
}
