// The reflection clipboard: one value with its label path and units, copied
// from a record subject and pasted into one or several. A float pasted into a
// field of another unit of the same quantity is converted first.
#pragma once

#include "Common/Reflection/qSubject.h"

class qCReflectionClipboard
{
public:
    void Clear();                                       // no label, no value, no units
    // The label path joined by " / ", an owned copy of the value, the field's units.
    void Copy(qCRecSubject const& a_roSubject);
    void Copy(qCTStr<char> const& a_rsLabel, qCVariant const& a_roValue, qCUnit const* a_pUnit);
    void Copy(qCTStr<char> const& a_rsLabel, qCVariant const& a_roValue, qCUnitConvert const& a_roUnits);
    // Each subject in turn; one that refuses the value is skipped.
    void Paste(qCRecSubject const& a_roSubject) const;
    void Paste(qCRecSubject const* a_pSubjects, unsigned int a_uCount) const;
    void Paste(qCTBuffer<qCRecSubject const> const& a_aSubjects) const;

    qCTString<char> m_sLabel;
    qCVariant m_oValue;                                 // its own copy
    qCUnitConvert m_oUnits;
};
