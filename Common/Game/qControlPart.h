// Controllers ordered by priority: the first entry is in control. Entries are
// not owned; equal priorities keep their registration order.
#pragma once

#include "Common/Containers/qVector.h"

class qISerializable;

class qCControlPart
{
public:
    struct qSEntry
    {
        qISerializable* m_pController = nullptr;        // not owned
        unsigned int m_uPriority = 0;
    };

    qCControlPart() = default;
    qCControlPart(qCControlPart const&) = delete;
    qCControlPart& operator=(qCControlPart const&) = delete;
    ~qCControlPart() { m_vEntries.Clear(); }

    // Before the first entry of a lower priority, else at the end; the entry
    // stays valid until the next change of the list.
    qSEntry* RegisterController(qISerializable& a_roController, unsigned int a_uPriority);
    void UnregisterController(qISerializable& a_roController);   // nothing when not registered
    qSEntry* FindController(qISerializable const& a_roController);
    bool IsTopController(qISerializable const& a_roController) const;   // false when empty
    qCTVector<qSEntry> const& GetEntries() const { return m_vEntries; }

private:
    qCTVector<qSEntry> m_vEntries;                      // descending priority
};
