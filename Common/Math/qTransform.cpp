// The text form of qCTransform.
#include "Common/Math/qTransform.h"

namespace
{
// Writes a transform as bracketed text: position, rotation and vector, appended to the given
// string with bars between them. One template serves both public Format overloads, so each literal
// is cast to the string's character type.
template <class T> void _qFormatTransform(qCTransform const& a_t, qCTString<T>& a_rsOut)
{
    a_rsOut._AddChar(static_cast<T>('['));
    a_t.m_mMatrix.GetTranslation().Format(a_rsOut);
    a_rsOut._AddChar(static_cast<T>('|'));
    a_t.m_qRotation.Format(a_rsOut);
    a_rsOut._AddChar(static_cast<T>('|'));
    a_t.m_vVector.Format(a_rsOut);
    a_rsOut._AddChar(static_cast<T>(']'));
}
} // namespace

void qCTransform::Format(qCTString<char>& a_rsOut) const { _qFormatTransform(*this, a_rsOut); }
void qCTransform::Format(qCTString<wchar_t>& a_rsOut) const { _qFormatTransform(*this, a_rsOut); }
