// Pointer, reference and plain meta-types.
#include "Common/Reflection/qComposedMetaType.h"

#include "Common/Kernel/qBaseUtils.h"
#include "Common/Kernel/qGlobalFunction.h"

namespace
{
// Pointers and references both hold one address, so both meta-types return this pair; the values
// fit a 64-bit target, where a void* takes 8 bytes.
qSObjectSizeAndAlign const c_oAddressSize = {8, 8};

// Each pointer type borrows its aspect and adapters from the native class of void*, whatever it
// points to. Callers test the result for null before using it.
qIMetaClass const* _qPtrMetaClass()
{
    return qTGetNativeMetaClass<void*>();
}

qCGlobalFunction qRegisterPtrTvAdapter_GlobFunc(&qRegisterPtrTvAdapter,
                                                qSGlobalFunctionPriority::ReflectionAdditionalAccess, nullptr);
} // namespace

void qRegisterPtrTvAdapter(bool)
{
}

// --------------------------------------------------------------- pointers

qCPointerMetaType::qCPointerMetaType(qIMetaType const& a_roPointee, bool a_bConst)
    : qIMetaType(c_uMetaTypeId, true, false), m_pPointee(&a_roPointee)
{
    // The flag describes the pointee, not the pointer itself: it is printed as T const*.
    SetFlag(c_uFlagConst, a_bConst);
    // BuildFinalName compares the name with this exact text to see whether it still has work to
    // do, so the two literals must change together.
    m_sName = "qCPointerMetaType"_qs;
    m_sLabel = "Pointer meta type"_qs;
}

// Ids run from the outside in: a const pointer to class 900001 gives 13 with its flag set, then
// 900001. A pointer to a pointer starts with 13 twice.
void qCPointerMetaType::AppendId(qCMetaTypeFullId& a_roId) const
{
    a_roId.Append(13, IsConst());
    m_pPointee->AppendId(a_roId);
}

// Shared by the four public overloads. The text is composed afresh from the pointee and does not
// read this type's own m_sName, so it is right even before BuildFinalName has run.
template <class S>
void qCPointerMetaType::_AppendTo(S& a_rsOut, bool a_bLabel) const
{
    if (a_bLabel)
        m_pPointee->AppendLabel(a_rsOut);
    else
        m_pPointee->AppendName(a_rsOut);
    // const goes between the pointee and the star, so a const pointer over qCTestLeaf* reads
    // qCTestLeaf* const*. Labels get the same suffix here, unlike the stored label, which
    // BuildFinalName words as "Pointer to constant ...".
    if (IsConst())
        a_rsOut._AddStr(" const"_qs);
    a_rsOut._AddStr("*"_qs);
}

void qCPointerMetaType::AppendName(qCTString<char>& a_rsOut) const
{
    _AppendTo(a_rsOut, false);
}

void qCPointerMetaType::AppendName(qCTString<wchar_t>& a_rsOut) const
{
    _AppendTo(a_rsOut, false);
}

void qCPointerMetaType::AppendLabel(qCTString<char>& a_rsOut) const
{
    _AppendTo(a_rsOut, true);
}

void qCPointerMetaType::AppendLabel(qCTString<wchar_t>& a_rsOut) const
{
    _AppendTo(a_rsOut, true);
}

void qCPointerMetaType::BuildFinalName()
{
    // A second call, or a call after SetName, ends here and leaves both name and label alone.
    if (!m_sName.Equals("qCPointerMetaType"))
        return;
    // The pointee may itself be composed: its name first.
    const_cast<qIMetaType*>(m_pPointee)->BuildFinalName();
    // This reads the stored name, which for a pointee that is itself a pointer would still be the
    // placeholder without the call above.
    qCTString<char> sName(m_pPointee->GetName());
    if (IsConst())
        sName += " const";
    sName += "*";
    qCTString<char> sLabel("Pointer to "_qs);
    if (IsConst())
        sLabel += "constant ";
    sLabel._AddStr(m_pPointee->GetLabel());
    m_sName = sName;
    m_sLabel = sLabel;
}

// Pointers convert as in C++: to void*, and from a derived class to its base. Constness is not
// compared, so T const* counts as a kind of T*; use Equals where that matters.
bool qCPointerMetaType::IsKindOf(qIMetaType const& a_roType) const
{
    // 13 is the id of the native void* class, the same number that AppendId writes for a pointer.
    // This test must precede the next one, which rejects whatever is not a composed pointer.
    if (a_roType.GetId() == 13 && a_roType.GetItemType() == c_uItemMetaClass)
        return true;
    if (a_roType.GetItemType() != c_uItemPointer)
        return false;
    qIMetaType const& roOtherPointee = static_cast<qCPointerMetaType const&>(a_roType).GetPointee();
    // The void class is recognised by address, and then the pointee is not looked at.
    if (&roOtherPointee == qTGetNativeMetaClass<void>())
        return true;
    return m_pPointee->IsKindOf(roOtherPointee);
}

// Stricter than IsKindOf: constness must match at this level and, through the recursion, at each
// pointer level below.
bool qCPointerMetaType::Equals(qIMetaType const& a_roType) const
{
    if (a_roType.GetItemType() != c_uItemPointer)
        return false;
    qCPointerMetaType const& roOther = static_cast<qCPointerMetaType const&>(a_roType);
    return roOther.IsConst() == IsConst() && m_pPointee->Equals(*roOther.m_pPointee);
}

qSObjectSizeAndAlign const& qCPointerMetaType::GetObjectSizeAndAlign() const
{
    return c_oAddressSize;
}

qIMetaAspect const* qCPointerMetaType::GetDefaultAspect() const
{
    qIMetaClass const* const pPtr = _qPtrMetaClass();
    return pPtr ? pPtr->GetDefaultAspect() : nullptr;
}

// The pointee takes no part in the search: an adapter attached to the native void* class serves
// every pointer type.
qIMetaAdapter const* qCPointerMetaType::FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                                    bool a_bRecursive) const
{
    qIMetaClass const* const pPtr = _qPtrMetaClass();
    return pPtr ? pPtr->FindAdapter(a_roApiClass, a_roAspect, a_bRecursive) : nullptr;
}

// ------------------------------------------------------------- references

qCReferenceMetaType::qCReferenceMetaType(qIMetaType const& a_roReferee)
    : qIMetaType(c_uMetaTypeId, true, false), m_pReferee(&a_roReferee)
{
    // Set without a parameter, since these types stand for T const&. The printed name does not
    // show it: a reference to qCTestRoot reads qCTestRoot&.
    SetFlag(c_uFlagConst, true);
    m_sName = "qCReferenceMetaType"_qs;
    m_sLabel = "Reference meta type"_qs;
}

void qCReferenceMetaType::AppendId(qCMetaTypeFullId& a_roId) const
{
    a_roId.Append(20, true);
    m_pReferee->AppendId(a_roId);
}

void qCReferenceMetaType::AppendName(qCTString<char>& a_rsOut) const
{
    m_pReferee->AppendName(a_rsOut);
    a_rsOut._AddStr("&"_qs);
}

void qCReferenceMetaType::AppendName(qCTString<wchar_t>& a_rsOut) const
{
    m_pReferee->AppendName(a_rsOut);
    a_rsOut._AddStr("&"_qs);
}

void qCReferenceMetaType::AppendLabel(qCTString<char>& a_rsOut) const
{
    m_pReferee->AppendLabel(a_rsOut);
    a_rsOut._AddStr("&"_qs);
}

void qCReferenceMetaType::AppendLabel(qCTString<wchar_t>& a_rsOut) const
{
    m_pReferee->AppendLabel(a_rsOut);
    a_rsOut._AddStr("&"_qs);
}

// The item type is tested first, so the cast is reached only for another reference. A pointer to
// the same class is therefore refused.
bool qCReferenceMetaType::IsKindOf(qIMetaType const& a_roType) const
{
    return a_roType.GetItemType() == c_uItemReference &&
           m_pReferee->IsKindOf(*static_cast<qCReferenceMetaType const&>(a_roType).m_pReferee);
}

// Compares referees, not addresses. The header can make two reference objects over one T, so
// callers should use this rather than compare pointers.
bool qCReferenceMetaType::Equals(qIMetaType const& a_roType) const
{
    return a_roType.GetItemType() == c_uItemReference &&
           m_pReferee->Equals(*static_cast<qCReferenceMetaType const&>(a_roType).m_pReferee);
}

qSObjectSizeAndAlign const& qCReferenceMetaType::GetObjectSizeAndAlign() const
{
    return c_oAddressSize;
}

// ------------------------------------------------------------------ plain

qCPlainMetaType::qCPlainMetaType(qIMetaClass const& a_roClass, bool a_bConst)
    : qIMetaType(c_uMetaTypeId, true, false), m_pClass(&a_roClass)
{
    SetFlag(c_uFlagConst, a_bConst);
    m_sName = "qCPlainMetaType"_qs;
    m_sLabel = "Plain meta type"_qs;
}

// Only one id is written, with const as its flag. A non-const plain type thus has the same full id
// as its class, and a lookup by that id finds the class.
void qCPlainMetaType::AppendId(qCMetaTypeFullId& a_roId) const
{
    a_roId.Append(m_pClass->GetId(), IsConst());
}

void qCPlainMetaType::AppendName(qCTString<char>& a_rsOut) const
{
    m_pClass->AppendName(a_rsOut);
    if (IsConst())
        a_rsOut._AddStr(" const"_qs);
}

void qCPlainMetaType::AppendName(qCTString<wchar_t>& a_rsOut) const
{
    m_pClass->AppendName(a_rsOut);
    if (IsConst())
        a_rsOut._AddStr(" const"_qs);
}

void qCPlainMetaType::AppendLabel(qCTString<char>& a_rsOut) const
{
    m_pClass->AppendLabel(a_rsOut);
    if (IsConst())
        a_rsOut._AddStr(" const"_qs);
}

void qCPlainMetaType::AppendLabel(qCTString<wchar_t>& a_rsOut) const
{
    m_pClass->AppendLabel(a_rsOut);
    if (IsConst())
        a_rsOut._AddStr(" const"_qs);
}

// Constness on either side is ignored, so a plain leaf type is a kind of a const plain root type.
bool qCPlainMetaType::IsKindOf(qIMetaType const& a_roType) const
{
    return a_roType.GetItemType() == c_uItemPlain &&
           m_pClass->IsKindOf(*static_cast<qCPlainMetaType const&>(a_roType).m_pClass);
}

// Classes are matched by address. Two types that differ only in const are equal here yet have
// different full ids, so the two comparisons are not interchangeable.
bool qCPlainMetaType::Equals(qIMetaType const& a_roType) const
{
    return a_roType.GetItemType() == c_uItemPlain && static_cast<qCPlainMetaType const&>(a_roType).m_pClass == m_pClass;
}

// The answer is whatever the class gives, so the constness of this plain type is not carried into
// the result.
qIMetaType const* qCPlainMetaType::GetObjectBestMetaType(void const* a_pObject) const
{
    return m_pClass->GetObjectBestMetaType(a_pObject);
}

qIMetaAspect const* qCPlainMetaType::GetDefaultAspect() const
{
    return m_pClass->GetDefaultAspect();
}

qIMetaAdapter const* qCPlainMetaType::FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                                  bool a_bRecursive) const
{
    return m_pClass->FindAdapter(a_roApiClass, a_roAspect, a_bRecursive);
}

// Allocation and release go to the same class, as do construction and destruction below; the const
// flag changes none of them.
void* qCPlainMetaType::AllocateObject() const
{
    return m_pClass->AllocateObject();
}

void qCPlainMetaType::DeallocateObject(void* a_pObject) const
{
    m_pClass->DeallocateObject(a_pObject);
}

void qCPlainMetaType::DefaultConstructObject(void* a_pObject) const
{
    m_pClass->DefaultConstructObject(a_pObject);
}

void qCPlainMetaType::CopyConstructObject(void* a_pObject, void const* a_pSource) const
{
    m_pClass->CopyConstructObject(a_pObject, a_pSource);
}

void qCPlainMetaType::DestructObject(void* a_pObject) const
{
    m_pClass->DestructObject(a_pObject);
}

void qCPlainMetaType::SerializeObject(void* a_pObject, qISerializer& a_roSerializer, char const* a_szName) const
{
    m_pClass->SerializeObject(a_pObject, a_roSerializer, a_szName);
}

// The version belongs to the class, so const and non-const uses of it serialize under the same
// number.
qCVersion qCPlainMetaType::GetSerializationVersion() const
{
    return m_pClass->GetVersion();
}
