// Property names and labels guessed from accessors, and the variant-value property.
#include "Common/Reflection/qMetaProperty.h"

#include <cctype>
#include <cstring>

namespace
{
bool _qStartsWith(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPrefix)
{
    unsigned int const uLength = a_rsPrefix.GetLength();
    // The lengths are compared first, so memcmp never reads past the end of a text shorter than
    // the prefix.
    return a_rsText.GetLength() >= uLength && std::memcmp(a_rsText.m_sz, a_rsPrefix.m_sz, uLength) == 0;
}

// Drops the prefix when the text starts with it; answers whether it did.
bool _qDropPrefix(qCTStr<char>& a_rsText, qCTStr<char> const& a_rsPrefix)
{
    if (!_qStartsWith(a_rsText, a_rsPrefix))
        return false;
    a_rsText = a_rsText + a_rsPrefix.GetLength();
    return true;
}
} // namespace

void qIMetaProperty::GuessPropertyNameAndLabel(qCTStr<char> const& a_rsGetterName, qCTStr<char> const& a_rsSetterName)
{
    // Each prefix once, in this order: "UI_Ui..." loses both, "_Ui..." none.
    static qCTStr<char> const c_asPrefixes[] = {"UI_"_qs, "Ui_"_qs, "UI"_qs, "Ui"_qs, "Sc_"_qs};
    qCTStr<char> sGetter(a_rsGetterName);
    qCTStr<char> sSetter(a_rsSetterName);
    for (qCTStr<char> const& rsPrefix : c_asPrefixes)
    {
        _qDropPrefix(sGetter, rsPrefix);
        _qDropPrefix(sSetter, rsPrefix);
    }
    // "Is" is tried only when "Get" was not found, so "GetIsOpen" leaves "IsOpen" and not "Open".
    if (!_qDropPrefix(sGetter, "Get"_qs))
        _qDropPrefix(sGetter, "Is"_qs);
    _qDropPrefix(sSetter, "Set"_qs);
    // The name is the accessor's full name with its prefixes, the setter's first; the getter's
    // serves when the setter name is empty.
    SetName(a_rsSetterName.GetLength() != 0 ? a_rsSetterName : a_rsGetterName);
    // A label is guessed only when both accessors leave the same text. "UiGetMaterial" with an
    // empty setter leaves "Material" against "", so the label is the whole name.
    if (!sGetter.Equals(sSetter))
    {
        SetLabel(m_sName);
        return;
    }
    for (unsigned int i = 0; i < sGetter.GetLength(); ++i)
    {
        char const c = sGetter[i];
        // The first letter keeps its case; each later capital becomes a space and its small
        // letter, so "SpeedMean" gives "Speed mean" and "HDRScale" gives "H d r scale". The cast
        // to unsigned char is needed because isupper and tolower are undefined for negative char
        // values.
        if (i != 0 && std::isupper(static_cast<unsigned char>(c)))
        {
            m_sGuessedLabel._AddChar(' ');
            m_sGuessedLabel._AddChar(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        else
        {
            m_sGuessedLabel._AddChar(c);
        }
    }
    SetLabel(m_sGuessedLabel);
}

void qCVariantValueMetaProperty::_GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int, unsigned int) const
{
    qCVariant const& roHeld = *static_cast<qCVariant const*>(a_pObject);
    if (!roHeld.IsEmpty())
        a_roOut.ConstructCopy(roHeld);
}

void qCVariantValueMetaProperty::_SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int,
                                           unsigned int) const
{
    if (!a_roValue.IsEmpty())
        static_cast<qCVariant*>(a_pObject)->ConstructCopy(a_roValue);
}

void _qVariantStaticConstructor(qIMetaClass& a_roMetaClass)
{
    qCVariantValueMetaProperty* const pProperty = new qCVariantValueMetaProperty();
    __qRegisterField(0, *pProperty, qCVariantValueMetaProperty::c_uMemberId, "Value"_qs, qCTStr<char>());
    // The cast is unchecked, so the caller must pass a meta-class that really is a qCMetaClass.
    static_cast<qCMetaClass&>(a_roMetaClass).RegisterProperty(*pProperty);
}
