// The three-state flag's combinations and text form.
#include "Common/Math/qTriBool.h"

// Resolves an override flag against a value and a default, and turns the flag into text. ApplyAnd
// and ApplyOr test False and True first, so Default and any loaded state outside the three reach
// the last line, which uses the default. Both Format overloads share one template.
bool qCTriBool::ApplyAnd(bool a_bValue, bool a_bDefault) const
{
    if (m_eState == False)
        return false;
    if (m_eState == True)
        return a_bValue;
    return a_bValue && a_bDefault;
}

bool qCTriBool::ApplyOr(bool a_bValue, bool a_bDefault) const
{
    if (m_eState == False)
        return a_bValue;
    if (m_eState == True)
        return true;
    return a_bValue || a_bDefault;
}

namespace
{
template <class T> void _qFormatTriBool(uint32_t a_uState, qCTString<T>& a_rsOut)
{
    static char const* const s_aszNames[] = {"[False]", "[True]", "[Default]"};
    // Tested before the table is indexed; a loaded state of 7 prints "[7]".
    if (a_uState < 3u)
    {
        for (char const* p = s_aszNames[a_uState]; *p; ++p)
            a_rsOut._AddChar(static_cast<T>(*p));
        return;
    }
    a_rsOut._AddChar(static_cast<T>('['));
    qSTStringFormat<unsigned int>::Format(a_uState, a_rsOut, qCTTextTypeFormatParam<T>::GetEmpty());
    a_rsOut._AddChar(static_cast<T>(']'));
}
} // namespace

void qCTriBool::Format(qCTString<char>& a_rsOut) const { _qFormatTriBool(m_eState, a_rsOut); }
void qCTriBool::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatTriBool(m_eState, a_rsOut); }
