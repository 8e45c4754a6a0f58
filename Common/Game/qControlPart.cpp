// The control part's priority list.
#include "Common/Game/qControlPart.h"

// Controllers are put in their sorted place on insertion, so the one in control is read at index 0
// without a search. A priority counts only at that moment: changing it later through a returned
// entry does not move the entry. Lookups compare addresses and take the first match, so a
// controller registered twice needs two unregister calls.
qCControlPart::qSEntry* qCControlPart::RegisterController(qISerializable& a_roController, unsigned int a_uPriority)
{
    unsigned int u = 0;
    // Equal priorities are passed over too: with 5, 3, 3, 1 in the list, a new 3 goes in at index
    // 3, behind the older ones.
    while (u < m_vEntries.GetLength() && m_vEntries[u].m_uPriority >= a_uPriority)
        ++u;
    qSEntry* const p = m_vEntries.Insert(u);
    p->m_pController = &a_roController;
    p->m_uPriority = a_uPriority;
    return p;
}

void qCControlPart::UnregisterController(qISerializable& a_roController)
{
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_pController == &a_roController)
        {
            m_vEntries.Remove(u);
            return;
        }
}

qCControlPart::qSEntry* qCControlPart::FindController(qISerializable const& a_roController)
{
    for (unsigned int u = 0; u < m_vEntries.GetLength(); ++u)
        if (m_vEntries[u].m_pController == &a_roController)
            return &m_vEntries[u];
    return nullptr;
}

bool qCControlPart::IsTopController(qISerializable const& a_roController) const
{
    return m_vEntries.GetLength() && m_vEntries[0].m_pController == &a_roController;
}
