// Enumeration meta-classes.
#include "Common/Reflection/qEnumMetaClass.h"

#include <cstdint>

qIMPLEMENT_CLASS(qIEnumSuperType);

void qIEnumSuperType::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Enum super type"_qs);
}

// GetSuperClass hands out qIEnumSuperType's registration pointer as it stands and GetDefaultAspect
// follows it, so that meta-class is set up before the first enumeration can be asked.
qCEnumMetaClass::qCEnumMetaClass(unsigned int a_uId) : qIMetaClass(a_uId, true, false, true, false)
{
    // Every enumeration answers qIEnumSuperType as its super class.
    qCTRegisterClass<qIEnumSuperType>::InitializeMetaClass();
}

qCEnumMetaClass::~qCEnumMetaClass()
{
    _DestroyValues();
}

void qCEnumMetaClass::Clear()
{
    qIMetaClass::Clear();
    _DestroyValues();
}

void qCEnumMetaClass::_DestroyValues()
{
    // A value flagged as not owned belongs to someone else, so only its pointer is dropped.
    // Emptying the list afterwards keeps the destructor from deleting the same values again after
    // a Clear.
    for (qCMetaEnumValue* pValue : m_vpValues)
        if (!pValue->HasFlag(c_uFlagNotOwned))
            delete pValue;
    m_vpValues.Clear();
}

// Values are appended without looking for duplicates, so two names may share one number. Each
// value is its own heap object, so the returned reference stays good while the list grows.
qCMetaEnumValue& qCEnumMetaClass::AddEnumValue(unsigned int a_uId, int a_iValue, qCTStr<char> const& a_rsName)
{
    qCMetaEnumValue* const pValue = new qCMetaEnumValue(a_uId, a_iValue);
    pValue->SetName(a_rsName);
    m_vpValues.AddParam(pValue);
    return *pValue;
}

qCMetaEnumValue& qCEnumMetaClass::AddEnumValue(unsigned int a_uId, int a_iValue, qCTStr<char> const& a_rsName,
                                               qCTStr<char> const& a_rsLabel)
{
    qCMetaEnumValue& roValue = AddEnumValue(a_uId, a_iValue, a_rsName);
    roValue.SetLabel(a_rsLabel);
    return roValue;
}

qCMetaEnumValue const* qCEnumMetaClass::FindEnumValue(int a_iValue) const
{
    for (qCMetaEnumValue const* pValue : m_vpValues)
        if (pValue->m_iValue == a_iValue)
            return pValue;
    return nullptr;
}

// Narrow values are sign-extended: a stored byte 0xFF reads as -1, not 255.
int qCEnumMetaClass::GetInt(void const* a_pObject) const
{
    switch (m_oSizeAndAlign.m_uSize)
    {
    case 2:
        return *static_cast<int16_t const*>(a_pObject);
    case 4:
        return *static_cast<int32_t const*>(a_pObject);
    default:
        return *static_cast<int8_t const*>(a_pObject);
    }
}

// Only the low bytes are kept: 300 (0x12C) written to a 1-byte enumeration stores 0x2C, which is
// 44.
void qCEnumMetaClass::SetInt(void* a_pObject, int a_iValue) const
{
    switch (m_oSizeAndAlign.m_uSize)
    {
    case 2:
        *static_cast<int16_t*>(a_pObject) = static_cast<int16_t>(a_iValue);
        break;
    case 4:
        *static_cast<int32_t*>(a_pObject) = static_cast<int32_t>(a_iValue);
        break;
    default:
        *static_cast<int8_t*>(a_pObject) = static_cast<int8_t>(a_iValue);
        break;
    }
}

// The size chooses the width GetInt and SetInt touch, so it must be set before an object is read
// or written.
void qCEnumMetaClass::SetObjectSizeAndAlign(unsigned long a_uSize, unsigned long a_uAlign)
{
    m_oSizeAndAlign.m_uSize = a_uSize;
    m_oSizeAndAlign.m_uAlign = a_uAlign;
}

// Widening to int and cutting back to the same width returns the same bits, so the copy is exact.
void qCEnumMetaClass::CopyConstructObject(void* a_pObject, void const* a_pSource) const
{
    SetInt(a_pObject, GetInt(a_pSource));
}

qIMetaClass* qCEnumMetaClass::GetSuperClass() const
{
    return qCTRegisterClass<qIEnumSuperType>::ms_pMetaClass;
}

qIMetaAspect const* qCEnumMetaClass::GetDefaultAspect() const
{
    return GetSuperClass()->GetDefaultAspect();
}
