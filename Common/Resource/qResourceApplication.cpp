// The resource application.
#include "Common/Resource/qResourceApplication.h"

qCResourceApplication::qCResourceApplication(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder)
    : qIApplication(a_rsName), m_sResourceFolder(a_rsResourceFolder)
{
}

bool qCResourceApplication::IsKind(unsigned int a_uKind) const
{
    return a_uKind == 1 || qIApplication::IsKind(a_uKind);
}
