// Copy and paste of one reflected value.
#include "Common/Reflection/qReflectionClipboard.h"

#include "Common/Reflection/qMetaClass.h"

namespace
{
// Holds one copied value and writes it into record subjects. The Copy overloads replace label,
// value and units together, and the Paste overloads all end in the pointer-and-count one, which
// converts a float between units where needed and leaves the stored value unchanged. The float
// test compares against the native meta-class, so it needs the classes to be built.
bool _qIsFloat(qCVariant const& a_roValue)
{
    return !a_roValue.IsEmpty() && a_roValue.GetType() == qTGetNativeMetaClass<float>();
}
} // namespace

void qCReflectionClipboard::Clear()
{
    m_sLabel.Clear();
    m_oValue.Destruct();
    m_oUnits = qCUnitConvert::Null;
}

void qCReflectionClipboard::Copy(qCRecSubject const& a_roSubject)
{
    m_sLabel.Clear();
    a_roSubject.ComputeLabelRec(m_sLabel, " / "_qs);
    qCVariant oValue;
    a_roSubject.GetValue(oValue);
    m_oValue.Destruct();
    // An empty source leaves the clipboard empty, and Paste then does nothing.
    if (!oValue.IsEmpty())
        m_oValue.ConstructCopy(oValue);
    m_oUnits = a_roSubject.m_pField ? a_roSubject.m_pField->m_oUnit : qCUnitConvert::Null;
}

void qCReflectionClipboard::Copy(qCTStr<char> const& a_rsLabel, qCVariant const& a_roValue, qCUnit const* a_pUnit)
{
    qCUnitConvert oUnits;
    // Without a unit, oUnits stays as default-constructed.
    if (a_pUnit)
        oUnits.Set(*a_pUnit);
    Copy(a_rsLabel, a_roValue, oUnits);
}

void qCReflectionClipboard::Copy(qCTStr<char> const& a_rsLabel, qCVariant const& a_roValue,
                                 qCUnitConvert const& a_roUnits)
{
    m_sLabel = a_rsLabel;
    m_oValue.Destruct();
    if (!a_roValue.IsEmpty())
        m_oValue.ConstructCopy(a_roValue);
    m_oUnits = a_roUnits;
}

void qCReflectionClipboard::Paste(qCRecSubject const& a_roSubject) const
{
    Paste(&a_roSubject, 1);
}

void qCReflectionClipboard::Paste(qCTBuffer<qCRecSubject const> const& a_aSubjects) const
{
    Paste(a_aSubjects.GetData(), a_aSubjects.GetLength());
}

void qCReflectionClipboard::Paste(qCRecSubject const* a_pSubjects, unsigned int a_uCount) const
{
    // The count is tested first because the code below reads subject 0.
    if (!a_uCount || m_oValue.IsEmpty())
        return;
    qCVariant oConverted;
    qCVariant const* pValue = &m_oValue;
    qCUnitConvert const& roTarget = a_pSubjects[0].FindFieldUnits();
    // Another unit of the same quantity: converted through the base unit.
    if (_qIsFloat(a_pSubjects[0].m_oValue) && _qIsFloat(m_oValue) && m_oUnits.Match(roTarget) == 1)
    {
        float const fValue = roTarget.m_pCompute->Convert(*m_oUnits.m_pCompute, m_oValue.GetValue<float>());
        // fValue ends with this block but the loop below still needs the result, hence the copy
        // created on the heap.
        oConverted.Construct(qTGetNativeMetaClass<float>()->CopyCreateObject(&fValue), *qTGetNativeMetaClass<float>(), true);
        pValue = &oConverted;
    }
    for (unsigned int u = 0; u < a_uCount; ++u)
        a_pSubjects[u].TrySetValue(*pValue);
}
