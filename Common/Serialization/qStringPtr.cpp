// The stored form of a by-name reference.
#include "Common/Serialization/qStringPtr.h"

bool qSTSerialize<qIStringPtr>::Serialize(qISerializer& s, qIStringPtr& p, char const* a_szName)
{
    int iVersion = 1;
    return s.Serialize(iVersion, "Version") && s.Serialize(p.m_sText, a_szName);
}
