// String meta-classes.
#include "Common/Reflection/qStringMetaClass.h"

#include "Common/Kernel/qBaseUtils.h"

qCStringMetaClass::qCStringMetaClass(unsigned int a_uId) : qCMetaClass(a_uId, true, false, false, false)
{
    bool const bAscii = a_uId == c_uStringAId;
    // The members are written directly because SetName and SetLabel are fatal in this class and
    // cannot be used to fill them in.
    m_sName = bAscii ? "qCTString<qCharA>"_qs : "qCTString<qCharW>"_qs;
    m_sLabel = bAscii ? "ASCII string"_qs : "Wide string"_qs;
}

void qCStringMetaClass::SetName(qCTStr<char> const&)
{
    __qGetNullRef();
}

void qCStringMetaClass::SetLabel(qCTStr<char> const&)
{
    __qGetNullRef();
}
