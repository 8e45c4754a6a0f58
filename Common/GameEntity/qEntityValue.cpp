// The entity value union: its kinds, copies and stored format.
#include "Common/GameEntity/qEntityValue.h"

#include "Common/Kernel/qHash.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Registers the tagged value class and its kind enum with reflection, and implements how a value
// is shown in the editor, copied, stored and tied to its texture. The kind number ties the parts
// together: it indexes the label and field tables, so both must follow the order of EType. Field
// ids are hashed from the same name constants at registration and in the visibility check, which
// is how the editor callback recognises a field. A texture lives in two members: the stored
// reference, which is serialized, and the counted pointer, which OnGameRegister fills from it and
// OnGameUnregister releases.
qIMPLEMENT_CLASS(qCEntityValueUnion);
qIMPLEMENT_ENUM(qCEntityValueUnion::EType, qCEntityValueUnion::c_uEnumClassId);

namespace qEntityValueLocal
{
constexpr char const* c_aszLabels[qCEntityValueUnion::Count] = {"Float", "Int", "Bool", "Vec3", "Color", "String", "Texture", "Ptr"};

// The editor's fields, under their names; the member ids are the names' hashes.
constexpr char const* c_szType = "m_eType";
constexpr char const* c_szEnumValue = "Ui_GetEnumValue/Ui_SetEnumValue";
constexpr char const* c_szTexture = "Ui_GetTexture/Ui_SetTexture";
// The field shown for each kind, in kind order; Ptr has none.
constexpr char const* c_aszKindFields[qCEntityValueUnion::Count] = {"m_fValue", "m_iValue", "m_bValue", "m_v3Value",
                                                                     "m_cValue", "m_sValue", c_szTexture, nullptr};

// An accessor property hashes its whole "getter/setter" text, so registration and comparison must
// both pass the same constant.
unsigned int FieldId(char const* a_szName)
{
    return qCHashId::BuildId(qCTStr<char>(a_szName, true, true), 0);
}

// The union a field subject's parent holds, or null.
qCEntityValueUnion const* UnionOf(qCRecSubject const& a_roField)
{
    qCRecSubject const* const pParent = a_roField.GetParent();
    qIMetaClass const* const pClass = qCTRegisterClass<qCEntityValueUnion>::ms_pMetaClass;
    // The parent's type is checked before the cast below, since a field subject may sit under a
    // value of another class or under none.
    if (!pParent || pParent->m_oValue.IsEmpty() || !pClass || !pParent->m_oValue.GetType()->IsKindOf(*pClass))
        return nullptr;
    return static_cast<qCEntityValueUnion const*>(pParent->m_oValue.GetValuePtr());
}
} // namespace qEntityValueLocal

// Value ids run on from c_uFirstEnumValueId in kind order: Texture, kind 6, gets 265469255 + 6 =
// 265469261. Inserting a kind in the middle would shift the ids and the stored numbers of those
// after it.
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qCEntityValueUnion::EType*)
{
    a_roMetaClass.SetName("qCEntityValueUnion::EType"_qs);
    a_roMetaClass.SetLabel("Value Union type"_qs);
    for (unsigned int u = 0; u < qCEntityValueUnion::Count; ++u)
        a_roMetaClass.AddEnumValue(qCEntityValueUnion::c_uFirstEnumValueId + u, static_cast<int>(u),
                                   qCEntityValueUnion::GetLabel(u), qCEntityValueUnion::GetLabel(u));
}

void qCEntityValueUnion::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qEntityValueLocal;
    // The minor number must match the 2 that Serialize assumes when saving; a new stored field
    // needs both raised.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Entity Value"_qs);
    // Offsets taken on an object: the class is not standard-layout.
    qCEntityValueUnion const o;
    auto const fAdd = [&a_roMetaClass, &o]<class T>(T const& a_rMember, char const* a_szName) {
        qTRegisterAttribute<T>(a_roMetaClass, FieldId(a_szName), qCTStr<char>(a_szName, true, true),
                               static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&o)));
    };
    fAdd(o.m_eType, c_szType);
    fAdd(o.m_fValue, c_aszKindFields[Float]);
    fAdd(o.m_iValue, c_aszKindFields[Int]);
    _qRegisterAccessorProperty<qCEntityValueUnion>(a_roMetaClass, FieldId(c_szEnumValue), qCTStr<char>(c_szEnumValue, true, true),
                                                   &qCEntityValueUnion::Ui_GetEnumValue, &qCEntityValueUnion::Ui_SetEnumValue);
    fAdd(o.m_bValue, c_aszKindFields[Bool]);
    fAdd(o.m_v3Value, c_aszKindFields[Vec3]);
    fAdd(o.m_cValue, c_aszKindFields[Color]);
    fAdd(o.m_sValue, c_aszKindFields[String]);
    _qRegisterAccessorProperty<qCEntityValueUnion>(a_roMetaClass, FieldId(c_szTexture), qCTStr<char>(c_szTexture, true, true),
                                                   &qCEntityValueUnion::Ui_GetTexture, &qCEntityValueUnion::Ui_SetTexture);
}

// Compares the field's id with the one id the current kind allows. The kind selector itself passes
// first, so it stays visible even when the kind is out of range or is Ptr.
bool qCEntityValueUnion::Ui_GetVisibleCb(qCRecSubject const& a_roField)
{
    using namespace qEntityValueLocal;
    qCEntityValueUnion const* const pUnion = UnionOf(a_roField);
    if (!pUnion || !a_roField.m_pField)
        return false;
    unsigned int const uId = a_roField.m_pField->GetId();
    if (uId == FieldId(c_szType))
        return true;
    // As unsigned, a negative kind becomes a huge number, so the single comparison with Count
    // guards the table lookup at both ends.
    unsigned int const uKind = static_cast<unsigned int>(pUnion->m_eType);
    if (uKind >= Count)
        return false;
    if (uKind == Int && pUnion->m_pEnum)
        return uId == FieldId(c_szEnumValue);
    // Ptr has a null entry, which must be tested before it is hashed.
    return c_aszKindFields[uKind] && uId == FieldId(c_aszKindFields[uKind]);
}

bool qCEntityValueUnion::GetEnumValuePossibleLabelsCb(qCRecSubject const& a_roField, qCTVector<qCTString<char>>& a_rvsLabels,
                                                      qCTString<char>& a_rsCurrent)
{
    qCEntityValueUnion const* const pUnion = qEntityValueLocal::UnionOf(a_roField);
    if (!pUnion || pUnion->m_eType != Int || !pUnion->m_pEnum)
        return false;
    qCEnumMetaClass const& roEnum = *pUnion->m_pEnum;
    // Labels are appended; entries already in the caller's list stay in front of them.
    for (unsigned int u = 0; u < roEnum.GetEnumValuesCount(); ++u)
        a_rvsLabels.Add() = roEnum.GetEnumValue(u).GetLabel();
    if (qCMetaEnumValue const* const pValue = roEnum.FindEnumValue(pUnion->m_iValue))
        a_rsCurrent = pValue->GetLabel();
    else
    {
        a_rsCurrent = qCTString<char>();
        qStringBlindFormat(a_rsCurrent, "GetEnumValuePossibleLabelsCb Error : ({}) Enum Value in '{}' Not Found", pUnion->m_iValue,
                           roEnum.GetLabel());
    }
    // A value the enum lacks still counts as success, because the list is filled and a_rsCurrent
    // carries the message.
    return true;
}

// Swaps the reference between an unregister and a register, so the counted pointer follows it. The
// kind is left alone.
void qCEntityValueUnion::Ui_SetTexture(qCTResourceRef<qCTexture> const& a_rr)
{
    // The new reference may be this union's own: copy it before the old one goes.
    qCTResourceRef<qCTexture> const rrNew(a_rr);
    OnGameUnregister();
    m_rrTexture = rrNew;
    OnGameRegister();
}

qCTStr<char> qCEntityValueUnion::GetLabel(unsigned int a_uIndex)
{
    return a_uIndex < Count ? qCTStr<char>(qEntityValueLocal::c_aszLabels[a_uIndex]) : qCTStr<char>();
}

// The member initialisers run before the assignment, so its tests compare against a fresh, empty
// union.
qCEntityValueUnion::qCEntityValueUnion(qCEntityValueUnion const& a_ro) : qISerializable() { *this = a_ro; }

qCEntityValueUnion& qCEntityValueUnion::operator=(qCEntityValueUnion const& a_ro)
{
    if (this == &a_ro)
        return *this;
    AssignPlainFields(a_ro);
    // Values are published every step and almost never carry text or a
    // texture: an assignment that would leave these fields as they are is
    // skipped, which spares the string and reference-count work.
    if (m_sValue.GetLength() != 0 || a_ro.m_sValue.GetLength() != 0)
        m_sValue = a_ro.m_sValue;
    if (!IsBareEmptyRef(m_rrTexture) || !IsBareEmptyRef(a_ro.m_rrTexture))
        m_rrTexture = a_ro.m_rrTexture;
    // Compared by object, so copying between unions that hold the same texture leaves its count
    // untouched.
    if (m_pTexture.m_pObject != a_ro.m_pTexture.m_pObject)
        m_pTexture = a_ro.m_pTexture;
    m_oPtr = a_ro.m_oPtr;
    return *this;
}

// Changes the held texture only. Serialize writes m_rrTexture, so a texture set this way is not
// part of the stored value.
void qCEntityValueUnion::SetValue(qCTResourceRef<qCTexture> const& a_rr)
{
    m_eType = Texture;
    m_pTexture._Set(a_rr.GetResource());
}

// Saving and loading share one fixed field order, with every kind's field stored whatever the
// current kind. A failure returns at once, leaving the fields already read changed.
bool qCEntityValueUnion::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    int iType = static_cast<int>(m_eType);
    bool const bType = a_roSerializer.IsSaving() ? _qSaveEnumValue(a_roSerializer, iType, "", 0, Count)
                                                 : _qLoadEnumValue(a_roSerializer, iType, "", 0, Count);
    if (!bType)
        return false;
    // Taken over only after the read succeeded, so a failed kind leaves the old one in place.
    m_eType = static_cast<EType>(iType);
    if (!a_roSerializer.Serialize(m_fValue, "") || !a_roSerializer.Serialize(m_iValue, "")
        || !a_roSerializer.Serialize(m_bValue, "") || !m_v3Value.Serialize(a_roSerializer, "")
        || !qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cValue, ""))
        return false;
    // The texture sits before the string although it needs the later minor: data of minor 0 ends
    // after the colour, minor 1 goes straight on to the string, and minor 2 has both. Fields
    // absent from older data keep their present values.
    if (uMinor >= 2 && !m_rrTexture.Serialize(a_roSerializer, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_sValue, "");
}

void qCEntityValueUnion::OnGameRegister()
{
    if (!m_rrTexture.GetResource())
        m_rrTexture.Load(&qCTexture::RqUi);
    m_pTexture._Set(m_rrTexture.GetResource());
}

void qCEntityValueUnion::OnGameUnregister()
{
    // This union's own count goes first, before the reference is unloaded.
    m_pTexture._Set(nullptr);
    m_rrTexture.Unload();
}
