// Game-object pointers read by the per-frame steps of objects that outlive
// their target's stay in the scene: a target whose level left the scene (and
// was perhaps destroyed) is still the pointer's resolved object, and nothing
// tells the holder. The name is looked up again before the target is read;
// the old target is compared by address only, never touched.
#pragma once

#include "Common/Engine/qGoPtr.h"

// Whether the resolved target is still the one the name finds (false when unresolved).
inline bool qIsGoPtrCurrent(qIGoPtr const& a_roPtr)
{
    return a_roPtr.GetResolved() && a_roPtr.TestResolve() == a_roPtr.GetResolved();
}

// A resolved pointer whose name now finds another object (or none) drops its
// target for that one, as on a scene change; an unresolved one stays so.
// Answers the target.
inline qCGameObject* qConfirmGoPtr(qIGoPtr& a_roPtr)
{
    qCGameObject* const pResolved = a_roPtr.GetResolved();
    if (!pResolved)
        return nullptr;
    qCGameObject* const pFound = a_roPtr.TestResolve();
    if (pFound == pResolved)
        return pResolved;
    a_roPtr._SetUnresolved(qSGoPtrResolvingChangeReason::SceneChanged);
    if (pFound)
        a_roPtr._SetResolved(qSGoPtrResolvingChangeReason::SceneChanged, *pFound);
    return a_roPtr.GetResolved();
}
