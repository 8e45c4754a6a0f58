// The registry of init/term functions: registration, sorting and invocation.
#include "Common/Kernel/qGlobalFunction.h"

#include "Common/Kernel/qAssertion.h"

// Runs parallel to m_asLabels: the same index must mean the same landmark in both. A new landmark
// needs an entry in each table, and both array sizes and GetValuesCount raised together.
qSGlobalFunctionPriority::EType const qSGlobalFunctionPriority::m_aeValues[19] = {
    Highest, Memory, AdditionalDynamicModules, DefaultDynamicModules, ReflectionClasses,
    ReflectionSpecificAccess, ReflectionDefaultAccess, ReflectionStaticConstructors,
    ReflectionAdditionalAccess, ReflectionDummyLabels, Utilities, Game, Editor, GameEditor, Low,
    ReflectionSampleTestGoClassIcons, Engine, Library, Lowest,
};

char const* const qSGlobalFunctionPriority::m_asLabels[19] = {
    "Highest", "Memory", "AdditionalDynamicModules", "DefaultDynamicModules", "ReflectionClasses",
    "ReflectionSpecificAccess", "ReflectionDefaultAccess", "ReflectionStaticConstructors",
    "ReflectionAdditionalAccess", "ReflectionDummyLabels", "Utilities", "Game", "Editor", "GameEditor", "Low",
    "ReflectionSampleTestGoClassIcons", "Engine", "Library", "Lowest",
};

bool qCGlobalFunction::m_bInvokingAll = false;
// Trivially initialised: registrations made before any dynamic initialiser runs count from 0.
unsigned int qCGlobalFunction::ms_uRegistrations = 0;

void qNullGlobalFunction(bool)
{
    qAssertion::_Fatal("qNullGlobalFunction", "a placeholder init/term function was called", __LINE__);
}

// _Register puts the node at the front whatever its priority, which is enough before start-up
// because Sort orders the list later.
qCGlobalFunction::qCGlobalFunction(tFunction a_pfFunction, unsigned int a_uPriority, char const*)
    : m_pfFunction(a_pfFunction), m_uPriority(a_uPriority), m_bInvoked(false), m_uRegistration(ms_uRegistrations++)
{
    _Register();
    // During a pass no Sort follows, so the node is moved from the front to its place by priority.
    // The list exists here because _Register has just used it.
    if (m_bInvokingAll)
    {
        List& roList = *GetGlobalList();
        roList.Remove(*this);
        _InsertSorted(roList, *this);
    }
}

qCGlobalFunction::~qCGlobalFunction()
{
    _Unregister();
}

bool qCGlobalFunction::HasCallback() const
{
    return m_pfFunction != nullptr && m_pfFunction != &qNullGlobalFunction;
}

bool qCGlobalFunction::Invoke(bool a_bInit)
{
    // Also keeps the placeholder, whose call would be fatal, from being reached.
    if (!HasCallback())
        return false;
    if (m_bInvoked != a_bInit)
    {
        m_pfFunction(a_bInit);
        // Set after the callback returns, so during the call IsInvoked still gives the old state.
        m_bInvoked = a_bInit;
    }
    return true;
}

unsigned int qCGlobalFunction::InvokeAll(bool a_bInit)
{
    return InvokeAll(a_bInit, 0u, 0xFFFFFFFFu);
}

// Walks the list as it stands and does not sort it; Sort must have run for the order to follow the
// priorities.
unsigned int qCGlobalFunction::InvokeAll(bool a_bInit, unsigned int a_uMinPriority, unsigned int a_uMaxPriority)
{
    List* pList = GetGlobalList();
    // There is no list before the first registration, nor after the last one has gone.
    if (!pList || pList->IsEmpty())
        return 0;

    // Makes constructors that run inside a callback insert themselves by priority.
    m_bInvokingAll = true;
    unsigned int uCount = 0;
    // The next node is read after each call: a registration made by the call
    // may have been inserted right behind the current node.
    qCGlobalFunction* p = a_bInit ? pList->GetFirst() : pList->GetLast();
    while (p && !List::IsEnd(p))
    {
        if (p->m_uPriority >= a_uMinPriority && p->m_uPriority <= a_uMaxPriority && p->HasCallback())
        {
            // Counted before Invoke looks at the flag, so a function already in the requested
            // state counts too.
            ++uCount;
            p->Invoke(a_bInit);
        }
        p = a_bInit ? p->GetNext() : p->GetPrevious();
    }
    m_bInvokingAll = false;
    return uCount;
}

// Needs a list already in descending order. It stops at the first priority not above the node's
// own, so an equal goes in front: a new 20 in 30, 20, 10 lands right after 30. The next Sort puts
// equals back into registration order.
void qCGlobalFunction::_InsertSorted(List& a_roList, qCGlobalFunction& a_roNode)
{
    qCGlobalFunction* pBefore = a_roList.GetFirst();
    while (!List::IsEnd(pBefore) && pBefore->m_uPriority > a_roNode.m_uPriority)
        pBefore = pBefore->GetNext();
    a_roList._Insert(a_roNode, pBefore);
}

void qCGlobalFunction::Sort()
{
    List* pList = GetGlobalList();
    if (!pList)
        return;
    // Insertion by descending priority, equals by registration: sorting an
    // already sorted list, or one with later registrations in front, gives
    // the same order.
    List oSorted;
    while (!pList->IsEmpty())
    {
        // Three equals registered as A, B, C stand as C, B, A. C goes in first, then B before it
        // and A before B, as their registration numbers are lower.
        qCGlobalFunction& roNode = *pList->RemoveFirst();
        qCGlobalFunction* pBefore = oSorted.GetFirst();
        while (!List::IsEnd(pBefore) && (pBefore->m_uPriority > roNode.m_uPriority ||
                                         (pBefore->m_uPriority == roNode.m_uPriority &&
                                          pBefore->m_uRegistration < roNode.m_uRegistration)))
            pBefore = pBefore->GetNext();
        oSorted._Insert(roNode, pBefore);
    }
    // Hands the nodes back to the global list; the check below confirms that the local list is
    // left empty before it is destroyed.
    pList->Collect(oSorted);
    qAssertion::TestUIntEq(0, oSorted.GetLength(), true, "0", "m_uLength", __LINE__);
}
