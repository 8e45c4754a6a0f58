// Serializing reflected data, where only a meta-type and an address are
// known: the text serialization access a type carries as a meta-adapter, the
// field-by-field serialization of a reflected class, and variants.
#pragma once

#include "Common/Reflection/qAccess.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qValueSerialization.h"

class qITextSerializationAccess : public qIAccess
{
    qDECLARE_CLASS(qITextSerializationAccess, qIAccess, 1856087)
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool Serialize(qISerializer& a_roSerializer, qCSubject const& a_roSubject, char const* a_szName) const = 0;
};

// The value at the subject's address is a T.
template <class T>
class qCTProcessTextSerializationAccess : public qITextSerializationAccess
{
public:
    bool Serialize(qISerializer& a_roSerializer, qCSubject const& a_roSubject, char const* a_szName) const override
    {
        return qSTSerialize<T>::Serialize(a_roSerializer, *static_cast<T*>(a_roSubject.m_oValue.GetValuePtr()),
                                          a_szName);
    }
};

// The subject's class, field by field. Saving a class that lists no field at
// all fails: there is nothing to store its value by. Reading such a record
// (a field count of 0) succeeds and changes nothing.
class qCMetaFieldsTextSerializationAccess : public qITextSerializationAccess
{
public:
    bool Serialize(qISerializer& a_roSerializer, qCSubject const& a_roSubject, char const* a_szName) const override;
};

// At 6000: the accesses of bool, int, unsigned int, long long, unsigned long
// long, float, both strings, and qCColor field by field.
void _qCreateNativeTextSerializationAccesses(bool a_bInit);
// The type's access under its default aspect, or null: no access, no serialization.
qITextSerializationAccess const* qFindTextSerializationAccess(qIMetaType const& a_roType);
// The subject's object seen as its super class, through that class's access
// (or the nearest ancestor's), so an access can hand the inherited part on.
// False when the subject is not an object of a class with a super class that
// has an access.
bool _qInvokeParentSerializationAccess(qISerializer& a_roSerializer, qCSubject const& a_roSubject, char const* a_szName);

namespace qReflectionSerialization
{
// Only the fields flagged serialized, super class first, then in registration
// order: "Fields count", then per field its id, type full id, whether it is
// indexed, the stored index count and the values.
bool SerializeFields(qISerializer& a_roSerializer, qCSubject const& a_roSubject);
bool SaveFields(qISerializer& a_roSerializer, qCSubject const& a_roSubject);
// A stored field the class no longer has is read into a temporary of its
// stored type and dropped; a stored type no one knows fails the load.
bool LoadFields(qISerializer& a_roSerializer, qCSubject const& a_roSubject);
bool LoadDummyValues(qISerializer& a_roSerializer, qIMetaType const& a_roType, unsigned int a_uCount);
} // namespace qReflectionSerialization

// Version 0, whether it holds a value, then the value's full id and the value
// through its access under "Value". Read with the flag false, the variant is
// left as it was; a read value is owned by the variant.
template <> struct qSTSerialize<qCVariant> { static bool Serialize(qISerializer&, qCVariant&, char const*); };
