// A trigger: one evaluator and the actions it sends, in order, whenever the
// evaluator answers true. An action is one message with an argument to one
// object; the action itself is the message's data, so the receiver finds
// the argument at the address it gets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKEvaluator;

struct CTriggerAction
{
    // Type 0: target, message id, argument kind and argument (kind 0 a byte
    // replicated into four, 1 and 2 four bytes, 3 a reference, above 3
    // nothing: zero). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile*, ESerializationType) { return 1; }  // writes nothing
    void Send() const;                                   // unless refused

    // The layout receivers rely on: the argument first, then the target and the id.
    UKValue m_uArgument;
    IKSerializable* m_pTarget;
    uint16_t m_u16Message;
    // Level data aimed a message whose receiver reads a record at this
    // target, where only the argument lies: the action is never sent.
    bool m_bRefused;
};
static_assert(offsetof(CTriggerAction, m_uArgument) == 0, "receivers read the argument at the data address");

// Whether a receiver of class a_pTarget reads a record (or a value) from the
// data of message a_u16Message, which an action cannot give it.
bool KTriggerActionReadsRecord(IKSerializable const* a_pTarget, uint16_t a_u16Message);

class CKTrigger : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 142;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the evaluator (required) and the actions, taken from the trigger
    // service's action pool. 0 when short, when the evaluator is missing or
    // of another kind, or when the pool has no room left.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }

    void SendActions() const;

    IKEvaluator* m_pEvaluator = nullptr;
    CTriggerAction* m_pActions = nullptr;  // in the service's action pool
    uint32_t m_u32ActionCount = 0;
};

inline void CTriggerAction::Send() const
{
    if (m_pTarget && !m_bRefused)
    {
        m_pTarget->MessageProc(m_u16Message, const_cast<CTriggerAction*>(this));
    }
}

inline void CKTrigger::SendActions() const
{
    for (uint32_t i = 0; i < m_u32ActionCount; ++i)
    {
        m_pActions[i].Send();
    }
}
