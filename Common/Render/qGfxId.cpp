// The well-known graphics ids built during static initialisation.
#include "Common/Render/qGfxId.h"

#include "Common/Serialization/qSerializer.h"

qCGfxId const qTimeGfxId("time");

bool qCGfxId::Serialize(qISerializer& a_roSerializer, char const*)
{
    unsigned int uVersion = 0;              // read and ignored
    return a_roSerializer.Serialize(uVersion, "Version") && a_roSerializer.Serialize(m_sName, "Name")
        && a_roSerializer.Serialize(m_uId, "Id");
}
