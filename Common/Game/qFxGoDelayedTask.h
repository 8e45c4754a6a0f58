// Delayed starts of the composite effect's sub-effects: a task carries where
// and how to start one sub-effect and the callback that starts it; a pool
// counts the tasks down and fires each one whose delay has run out. The pool
// owns no task: the callback that runs a task frees it, and whoever empties
// the pool without running its tasks frees them (FreeAll). Main thread only.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"

class qCDelayedTaskPool;

struct qIDelayedTask
{
    qIDelayedTask* m_pNext = nullptr;               // the pool's links, null at the ends
    qIDelayedTask* m_pPrevious = nullptr;
    qCDelayedTaskPool* m_pPool = nullptr;           // while queued
    float m_fRemainingDelay = 0.0f;                 // seconds
    qSTime m_oTime;                                 // the frame's time when the task fires
    qCTCall1<qIDelayedTask&> m_oCallback;           // runs the task, then frees it
    qCVec3 m_vPosition;
    qCQuaternion m_qRotation;                       // identity
};

class qCDelayedTaskPool
{
public:
    qCDelayedTaskPool() = default;
    qCDelayedTaskPool(qCDelayedTaskPool const&) = delete;
    qCDelayedTaskPool& operator=(qCDelayedTaskPool const&) = delete;
    ~qCDelayedTaskPool();                           // its owner clears it first; leftovers are freed

    void Add(qIDelayedTask& a_roTask, float a_fDelay);     // at the front
    // From the front: each delay less the frame delta; a task at 0 or below
    // leaves the pool, takes the frame's time and has its callback called.
    void Update(qSTime const& a_roTime);
    void FreeAll();                                 // every task removed and deleted without running
    bool IsEmpty() const { return m_uLength == 0; }

    unsigned int m_uLength = 0;
    qIDelayedTask* m_pFirst = nullptr;
    qIDelayedTask* m_pLast = nullptr;

private:
    void _Unlink(qIDelayedTask& a_roTask);
    unsigned int m_uClears = 0;                     // a callback that empties the pool ends the walk
};
