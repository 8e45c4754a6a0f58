// Undo processor: executes editing actions, keeps them on one stack and reverts
// them a user-visible step at a time, steps being separated by stop points. No
// redo: undone actions are destroyed. Editor thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

class qCUndoActionProcessor;

// Actions are allocated by their callers with qCBasicAllocator and handed over:
// the processor that receives one owns it from then on.
class qIUndoAction
{
public:
    virtual ~qIUndoAction() = default;
    virtual qCTString<char> Stringize() { return qCTString<char>(); }
    virtual bool            Do() = 0;  // true when done: the action stays recorded
    virtual void            Undo() = 0;
    virtual qCTStr<char>    GetActionName() = 0;
    virtual bool            IsStopPoint() const { return false; }

    qCUndoActionProcessor* m_pProcessor = nullptr;  // set when executed
};

class qCUndoActionStopPoint : public qIUndoAction
{
public:
    qCTString<char> Stringize() override { return qCTString<char>("StopPoint"_qs); }
    bool            Do() override { return true; }
    void            Undo() override {}
    qCTStr<char>    GetActionName() override { return "qCUndoActionStopPoint"_qs; }
    bool            IsStopPoint() const override { return true; }
};

class qCUndoActionProcessor
{
public:
    qCUndoActionProcessor() = default;
    ~qCUndoActionProcessor() { ClearStack(); }
    qCUndoActionProcessor(qCUndoActionProcessor const&)            = delete;
    qCUndoActionProcessor& operator=(qCUndoActionProcessor const&) = delete;

    // Executes the action and closes the step when it succeeded.
    bool Execute(qIUndoAction& a_rAction);
    // Executes inside the current step. When Do fails, the action and everything it
    // pushed are destroyed, newest first, without being undone.
    bool ExecuteNoStopPoint(qIUndoAction& a_rAction);
    void AddStopPoint();                              // never two in a row, none on an empty stack
    void AddRecordOnly(qIUndoAction& a_rAction);      // already done: pushed as it is
    bool Undo();                                      // false only on an empty stack
    void ClearStack();                                // destroys all, undoes none

    bool                               IsExecuting() const { return m_bExecuting; }
    qCTVector<qIUndoAction*> const&    GetStack() const { return m_vpStack; }

private:
    void _Push(qIUndoAction& a_rAction);
    qIUndoAction* _Pop();
    static void   _Destroy(qIUndoAction* a_pAction);

    bool                     m_bExecuting = false;
    qCTVector<qIUndoAction*> m_vpStack;
    [[maybe_unused]] void*   m_pReserved = nullptr;    // reserved, unused by the kernel
};
