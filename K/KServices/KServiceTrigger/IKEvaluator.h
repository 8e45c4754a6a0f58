// Evaluators: what decides whether a trigger fires. A comparator compares two
// pieces of compared data; a combiner combines the answers of a list of
// evaluators. Events a comparator reads are consumed by its evaluation
// unless they are persistent.
#pragma once

#include <cstdint>

#include "K/KBasic/KNode.h"
#include "K/KCore/CTriggerStarter.h"

class IKEvaluator : public IKSerializable, public CSBaseNode<IKEvaluator*>
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 138);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, type 0
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: next, flag word
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: next, flag word; 0 when short
    // Type 0: 0 when the evaluators reached from this one through child and
    // next links loop back (a combiner inside itself, a list that loops).
    int PostLoad(ESerializationType a_eType) override;

    virtual void TriggerOccured() = 0;
    virtual bool Evaluate() = 0;
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Awake() = 0;
    virtual void Asleep() = 0;

    unsigned GetOperator() const { return (m_u32Flags >> 1) & 7; }
    virtual IKEvaluator* GetFirstChild() const { return nullptr; }

    // What a domain's frame calls: a comparator, the most common evaluator,
    // is evaluated without a virtual call.
    inline bool EvaluateInFrame();
    inline void TriggerOccuredInFrame();

    uint32_t m_u32Flags = 0;  // bits 1-3: the operator

protected:
    bool m_bComparator = false;

private:
    // The load's loop search: where each evaluator stands in it.
    IKEvaluator* m_pSearchParent = nullptr;
    uint8_t m_u8SearchState = 0;  // 0 not reached, 1 on the path, 2 done
    uint8_t m_u8SearchEdge = 0;   // 0 first child next, 1 next link next, 2 none left
};

class CKComparator final : public IKEvaluator
{
public:
    static constexpr unsigned c_uClassID = 140;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    CKComparator() { m_bComparator = true; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKEvaluator::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0 after the evaluator part: the left and right data, each null or
    // compared data; 0 when short or of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void TriggerOccured() override;
    bool Evaluate() override;
    void Start() override;
    void Stop() override {}
    void Awake() override;
    void Asleep() override {}

    CKComparedData* m_pLeft = nullptr;
    CKComparedData* m_pRight = nullptr;
};

class CKCombiner : public IKEvaluator
{
public:
    static constexpr unsigned c_uClassID = 139;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKEvaluator::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0 after the evaluator part: the first child, null or an evaluator.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void TriggerOccured() override;
    bool Evaluate() override;
    void Start() override;
    void Stop() override;
    void Awake() override;
    void Asleep() override;
    IKEvaluator* GetFirstChild() const override { return m_pFirstChild; }

    IKEvaluator* m_pFirstChild = nullptr;
};

// ---- The frame's path: inline ----------------------------------------------------------

namespace kevaluator
{
// The occurred bit an evaluation reads: a non-persistent event is taken
// (consumed) in the same step, so one raised meanwhile is never lost.
inline bool ReadEvent(CKComparedData* a_pData)
{
    return a_pData && a_pData->IsEvent() && a_pData->ReadEventForEvaluation();
}
}  // namespace kevaluator

inline bool CKComparator::Evaluate()
{
    CKComparedData* const pLeft = m_pLeft;
    CKComparedData* const pRight = m_pRight;
    bool const bLeftEvent = kevaluator::ReadEvent(pLeft);
    bool const bRightEvent = pRight == pLeft ? bLeftEvent : kevaluator::ReadEvent(pRight);
    if (!pLeft || !pRight)
    {
        return false;
    }
    return pLeft->CompareWithEvents(GetOperator(), *pRight, bLeftEvent, bRightEvent);
}

inline void CKComparator::TriggerOccured()
{
    if (m_pLeft && m_pLeft->IsEvent())
    {
        m_pLeft->ClearEvent();
    }
    if (m_pRight && m_pRight->IsEvent())
    {
        m_pRight->ClearEvent();
    }
}

inline bool IKEvaluator::EvaluateInFrame()
{
    return m_bComparator ? static_cast<CKComparator*>(this)->Evaluate() : Evaluate();
}

inline void IKEvaluator::TriggerOccuredInFrame()
{
    if (m_bComparator)
    {
        static_cast<CKComparator*>(this)->TriggerOccured();
    }
    else
    {
        TriggerOccured();
    }
}
