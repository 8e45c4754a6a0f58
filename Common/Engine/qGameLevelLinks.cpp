// Level links: registration and stored form.
#include "Common/Engine/qGameLevelLinks.h"

#include "Common/Serialization/qValueSerialization.h"

// Registers the links class and gives it one Serialize for both reading and writing, whose order
// of lists is the stored format.
qIMPLEMENT_CLASS(qCGameLevelLinks);

void qCGameLevelLinks::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game level links"_qs);
}

bool qCGameLevelLinks::Serialize(qISerializer& a_roSerializer)
{
    // With no names stored, position alone tells the lists apart. A failure stops the chain,
    // leaving the later lists as they were.
    return qISerializable::Serialize(a_roSerializer)
        && qSTSerialize<qCTVector<qCResourceUniqueId>>::Serialize(a_roSerializer, m_vSiblings, "")
        && qSTSerialize<qCTVector<qCResourceUniqueId>>::Serialize(a_roSerializer, m_vDependencies, "")
        && qSTSerialize<qCTVector<qCResourceUniqueId>>::Serialize(a_roSerializer, m_vOthers, "");
}

void qCGameLevelLinks::Clear()
{
    // m_pDatabase keeps its value.
    m_vSiblings.Clear();
    m_vDependencies.Clear();
    m_vOthers.Clear();
}
