// Value suppliers: the field source and the bool collectors.
#include "Common/Reflection/qValueSupplier.h"

// Points a supplier at a field and reduces a bool supplier's answers for several subjects to one,
// using GetValue, which has already applied the compare value.
void qIMetaValueSupplier::_SetField(qIMetaField const& a_roField, unsigned int a_uIndex, unsigned int a_uSubIndex)
{
    m_uSource = c_uField;
    m_pField = &a_roField;
    m_uIndex = a_uIndex;
    m_uSubIndex = a_uSubIndex;
}

bool qCBoolMetaValueSupplier::AreAllTrue(qCTBuffer<qCRecSubject> const& a_aSubjects) const
{
    for (qCRecSubject const& roSubject : a_aSubjects)
        if (!GetValue(roSubject))
            return false;
    return true;
}

// Not the negation of AreAllTrue: for one true and one false subject both return false.
bool qCBoolMetaValueSupplier::AreAllFalse(qCTBuffer<qCRecSubject> const& a_aSubjects) const
{
    for (qCRecSubject const& roSubject : a_aSubjects)
        if (GetValue(roSubject))
            return false;
    return true;
}
