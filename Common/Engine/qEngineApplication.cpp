// The engine application.
#include "Common/Engine/qEngineApplication.h"

qCEngineApplication::qCEngineApplication(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder)
    : qCResourceApplication(a_rsName, a_rsResourceFolder)
{
}

bool qCEngineApplication::IsKind(unsigned int a_uKind) const
{
    return a_uKind == 2 || qCResourceApplication::IsKind(a_uKind);
}
