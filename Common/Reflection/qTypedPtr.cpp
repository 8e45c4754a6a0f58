// The typed pointer's registration.
#include "Common/Reflection/qTypedPtr.h"

// Registers the typed pointer as a reflected class and formats it for narrow and wide strings
// through one shared template, which keeps both texts alike.
qIMPLEMENT_CLASS(qCTypedPtr);

void qCTypedPtr::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
}

namespace
{
template <class C>
void _qFormatTypedPtr(qCTypedPtr const& a_roValue, qCTString<C>& a_rsOut)
{
    a_rsOut._AddStr("(TypePtr "_qs);
    // Only the address is printed, as an integer; the object is not accessed, so a null pointer
    // can be formatted too.
    qSTStringFormat<unsigned long long>::Format(reinterpret_cast<uintptr_t>(a_roValue.m_pObject), a_rsOut,
                                                qCTTextTypeFormatParam<C>::GetEmpty());
    a_rsOut._AddStr(" Type "_qs);
    // Without a meta-class the name is left out and the text ends in " Type )".
    if (a_roValue.m_pMetaClass)
        a_rsOut._AddStr(a_roValue.m_pMetaClass->GetName());
    a_rsOut._AddChar(static_cast<C>(')'));
}
} // namespace

template <>
void _qSTStringFormatDecl<qCTypedPtr>::Format(qCTypedPtr const& a_roValue, qCTString<char>& a_rsOut, qITypeFormatParam&)
{
    _qFormatTypedPtr(a_roValue, a_rsOut);
}
template <>
void _qSTStringFormatDecl<qCTypedPtr>::Format(qCTypedPtr const& a_roValue, qCTString<wchar_t>& a_rsOut,
                                              qITypeFormatParam&)
{
    _qFormatTypedPtr(a_roValue, a_rsOut);
}
