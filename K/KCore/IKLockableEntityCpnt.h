// What the lock machine gun tells the host's mirror of a hook it aims at:
// locked, unlocked, spawned, despawned; and the shot flag the gun sets after
// firing at the hook. Implemented by the host's lockable component; a hook
// holds it in m_pMirrorLockComponent, null when its mirror carries none.
#pragma once

#include "K/KCore/IKBaseClass.h"

// The hook kinds the lockable component tells apart.
enum EKLockableIdent : unsigned
{
    eIdentEnemyHook = KMakeIdent(2, 80),                // every enemy: a shot one may be locked again
    eIdentCrumblyZoneAnimatedHook = KMakeIdent(2, 230), // followed at its world position
};

class IKLockableEntityCpnt
{
public:
    virtual ~IKLockableEntityCpnt() = default;
    virtual void OnKSetLocked() = 0;     // nothing once shot
    virtual void OnKSetUnlocked() = 0;   // the gun calls it before setting m_bShot
    virtual void OnKSpawn() = 0;
    virtual void OnKDespawn() = 0;

    bool m_bShot = false;                // written by the gun; an enemy's clears at its next update
};
