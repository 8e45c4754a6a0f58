// Comparators and combiners: loading, the loop check of their links and
// their evaluation.
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Loads, saves, checks and runs the tree of evaluators that decides whether a trigger fires. Load
// fills in each evaluator's next link and flag word, then a comparator's two data or a combiner's
// first child, and Save writes the same fields in the same order. PostLoad needs those links in
// place, because it walks them looking for loops. After that, the loops over a child list end at a
// null next link, and calls on a combiner pass down through nested combiners to the comparators,
// which read and clear the events.
K_REGISTER_CLASS(CKCombiner, CKCombiner::c_uClassType, CKCombiner::c_uClassID, 1);
K_REGISTER_CLASS(CKComparator, CKComparator::c_uClassType, CKComparator::c_uClassID, 1);
K_REGISTER_CLASS(CKComparedData, CKComparedData::c_uClassType, CKComparedData::c_uClassID, 1);

namespace
{
// Does nothing when there are no yellow pages or they give no saving interface, so registration
// can run outside a save.
void RegisterForSaving(IKSerializable* a_pObject)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}
}  // namespace

// ---- Evaluator part --------------------------------------------------------------------

int IKEvaluator::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        RegisterForSaving(this);
    }
    return 1;
}

int IKEvaluator::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKSerializable* pNext = m_pNext;
    // The conditional covers the whole && expression, so a failed reference skips the flag word
    // and either failure gives 0.
    return KWriteReference(a_pFile, pNext) && a_pFile->Write(&m_u32Flags, 4) == 4 ? 1 : 0;
}

int IKEvaluator::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A stale 2 from an earlier search would make PostLoad return at once and leave the newly read
    // links unchecked.
    m_u8SearchState = 0;
    return KReadTypedReference(a_pFile, m_pNext, IKEvaluator::c_uIdent) && KFileReadExact(a_pFile, &m_u32Flags, 4)
               ? 1
               : 0;
}

int IKEvaluator::PostLoad(ESerializationType a_eType)
{
    // An evaluator finished by another one's search needs no second walk, so each link is followed
    // once however many evaluators start a search.
    if (a_eType != eSerializationLevel || m_u8SearchState == 2)
    {
        return 1;
    }
    // Depth-first over first-child and next links, without a stack of its
    // own: an evaluator met again while on the path closes a loop, which
    // evaluation would never leave.
    IKEvaluator* pAt = this;
    pAt->m_pSearchParent = nullptr;
    pAt->m_u8SearchState = 1;
    pAt->m_u8SearchEdge = 0;
    while (pAt)
    {
        IKEvaluator* pTo = nullptr;
        if (pAt->m_u8SearchEdge == 0)
        {
            // The edge moves on before the child is followed, so that coming back to this
            // evaluator goes on with its next link. A comparator has no first child and passes
            // straight to that step.
            pAt->m_u8SearchEdge = 1;
            pTo = pAt->GetFirstChild();
        }
        else if (pAt->m_u8SearchEdge == 1)
        {
            pAt->m_u8SearchEdge = 2;
            pTo = pAt->m_pNext;
        }
        else
        {
            // Both links are explored, so nothing below this evaluator loops. The starting
            // evaluator has a null parent, which ends the walk.
            pAt->m_u8SearchState = 2;
            pAt = pAt->m_pSearchParent;
            continue;
        }
        // Reaching a finished evaluator again is allowed: two combiners may share children without
        // forming a loop.
        if (!pTo || pTo->m_u8SearchState == 2)
        {
            continue;
        }
        // For example, combiner A has first child B and B's next link is A. A and B are both 1
        // when the link from B reaches A, so the load is refused.
        if (pTo->m_u8SearchState == 1)
        {
            return K_Err(0, "K_Err: evaluators that contain themselves");
        }
        // The parent pointers stand in for the stack, so a long list or deep nesting costs no call
        // depth.
        pTo->m_pSearchParent = pAt;
        pTo->m_u8SearchState = 1;
        pTo->m_u8SearchEdge = 0;
        pAt = pTo;
    }
    return 1;
}

// ---- Comparator ------------------------------------------------------------------------

int CKComparator::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The base registers only this evaluator, not its next link. Siblings are registered by the
    // combiner that owns the list.
    IKEvaluator::RecursiveRegistration(a_eType);
    if (m_pLeft)
    {
        m_pLeft->RecursiveRegistration(a_eType);
    }
    if (m_pRight)
    {
        m_pRight->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKComparator::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKEvaluator::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKSerializable* apData[2] = {m_pLeft, m_pRight};
    return KWriteReferences(a_pFile, apData, 2) ? 1 : 0;
}

int CKComparator::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKEvaluator::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKSerializable* apData[2] = {};
    if (!KReadReferences(a_pFile, apData, 2))
    {
        return 0;
    }
    m_pLeft = KReferenceOfKind<CKComparedData>(apData[0], CKComparedData::c_uIdent);
    m_pRight = KReferenceOfKind<CKComparedData>(apData[1], CKComparedData::c_uIdent);
    // A null that was stored as null is accepted, and Evaluate then answers false. A reference
    // that was present but turned null in the kind check is an error.
    if ((apData[0] && !m_pLeft) || (apData[1] && !m_pRight))
    {
        return K_Err(0, "K_Err: a comparator's data are no compared data");
    }
    return 1;
}

void CKComparator::Start()
{
    // Clears the events on both sides, persistent ones included, so nothing raised before the
    // start can count afterwards.
    TriggerOccured();
}

void CKComparator::Awake()
{
    for (CKComparedData* pData : {m_pLeft, m_pRight})
    {
        // Unlike Start, waking drops only non-persistent events. A persistent one stays raised
        // until TriggerOccured or Start clears it.
        if (pData && pData->IsEvent() && !pData->IsPersistentEvent())
        {
            pData->ClearEvent();
        }
    }
}

// ---- Combiner --------------------------------------------------------------------------

int CKCombiner::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKEvaluator::RecursiveRegistration(a_eType);
    // The list is walked here because a child does not register its own next link. A nested
    // combiner does the same for its children.
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKCombiner::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKEvaluator::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // The || is grouped before the conditional: other serialization types write nothing and give
    // 1, while the level type gives the result of the write.
    return a_eType != eSerializationLevel || KWriteReference(a_pFile, m_pFirstChild) ? 1 : 0;
}

int CKCombiner::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKEvaluator::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // The check is against the evaluator base, so the first child may be a comparator or another
    // combiner.
    return a_eType != eSerializationLevel || KReadTypedReference(a_pFile, m_pFirstChild, IKEvaluator::c_uIdent) ? 1
                                                                                                                : 0;
}

bool CKCombiner::Evaluate()
{
    // Every child is evaluated, so every child consumes its events.
    unsigned uChildren = 0;
    unsigned uTrue = 0;
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        ++uChildren;
        uTrue += pChild->EvaluateInFrame() ? 1 : 0;
    }
    // The answer depends only on the two counts. With three children of which two are true,
    // operators 1, 2 and 5 give true and the others false. With no children both counts are 0, so
    // the default, 3 and 5 give true, and 1, 2 and 4 give false.
    switch (GetOperator())
    {
    case 1: return uTrue != uChildren;
    case 2: return uTrue != 0;
    case 3: return uTrue == 0;
    case 4: return uTrue == 1;
    case 5: return uTrue != 1;
    default: return uTrue == uChildren;  // 0, 6, 7
    }
}

void CKCombiner::TriggerOccured()
{
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        // Comparators reached this way clear persistent events too, which evaluation leaves
        // raised.
        pChild->TriggerOccuredInFrame();
    }
}

void CKCombiner::Start()
{
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->Start();
    }
}

void CKCombiner::Stop()
{
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->Stop();
    }
}

void CKCombiner::Awake()
{
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->Awake();
    }
}

void CKCombiner::Asleep()
{
    for (IKEvaluator* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->Asleep();
    }
}
