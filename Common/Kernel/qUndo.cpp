// Execution, stop points and step-wise undo of the undo processor.
#include "Common/Kernel/qUndo.h"

#include "Common/Kernel/qMemory.h"

void qCUndoActionProcessor::_Push(qIUndoAction& a_rAction)
{
    m_vpStack.AddParam(&a_rAction);
}

qIUndoAction* qCUndoActionProcessor::_Pop()
{
    unsigned int const uLength = m_vpStack.m_uLength;
    qIUndoAction* const pTop   = m_vpStack.m_ptData[uLength - 1];
    m_vpStack.SetLength(uLength - 1, false);
    return pTop;
}

void qCUndoActionProcessor::_Destroy(qIUndoAction* a_pAction)
{
    // The block starts at the most derived object, wherever this base lies in it.
    void* const pBlock = dynamic_cast<void*>(a_pAction);
    a_pAction->~qIUndoAction();
    qCBasicAllocator::Deallocate(pBlock);
}

bool qCUndoActionProcessor::Execute(qIUndoAction& a_rAction)
{
    // Restored rather than cleared, so a nested Execute leaves the outer one marked.
    bool const bWasExecuting = m_bExecuting;
    m_bExecuting             = true;
    bool const bDone         = ExecuteNoStopPoint(a_rAction);
    if (bDone)
        AddStopPoint();
    m_bExecuting = bWasExecuting;
    return bDone;
}

bool qCUndoActionProcessor::ExecuteNoStopPoint(qIUndoAction& a_rAction)
{
    unsigned int const uIndex = m_vpStack.m_uLength;
    a_rAction.m_pProcessor    = this;
    _Push(a_rAction);
    if (a_rAction.Do())
        return true;
    // The action sits at uIndex, under whatever its Do executed or recorded.
    while (m_vpStack.m_uLength > uIndex)
        _Destroy(_Pop());
    return false;
}

void qCUndoActionProcessor::AddStopPoint()
{
    unsigned int const uLength = m_vpStack.m_uLength;
    if (uLength == 0 || m_vpStack.m_ptData[uLength - 1]->IsStopPoint())
        return;
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCUndoActionStopPoint), alignof(qCUndoActionStopPoint));
    ExecuteNoStopPoint(*::new (pBlock) qCUndoActionStopPoint());
}

void qCUndoActionProcessor::AddRecordOnly(qIUndoAction& a_rAction)
{
    _Push(a_rAction);
}

bool qCUndoActionProcessor::Undo()
{
    if (m_vpStack.m_uLength == 0)
        return false;
    // A closed step starts with its own stop point, which goes with it.
    bool bSkipStop = m_vpStack.m_ptData[m_vpStack.m_uLength - 1]->IsStopPoint();
    while (m_vpStack.m_uLength != 0)
    {
        qIUndoAction* const pTop = m_vpStack.m_ptData[m_vpStack.m_uLength - 1];
        if (!bSkipStop && pTop->IsStopPoint())
            break;
        bSkipStop = false;
        // Off the stack before its Undo runs, so an Undo that uses the processor
        // cannot make this loop pop the wrong action.
        _Pop();
        pTop->Undo();
        _Destroy(pTop);
    }
    return true;
}

void qCUndoActionProcessor::ClearStack()
{
    for (unsigned int u = 0; u < m_vpStack.m_uLength; ++u)
        _Destroy(m_vpStack.m_ptData[u]);
    m_vpStack.Clear();
}
