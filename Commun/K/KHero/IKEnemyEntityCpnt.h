// What an enemy hook tells the host's mirror of it: spawned, marked as a
// tips bonus, killed. Implemented by the host's enemy component, which sets
// itself in the hook at its start and clears itself at its end; enemy hook
// kinds hold it through IKEnemyEntityCpntHolder, null when there is none.
#pragma once

#include "K/KCore/IKBaseClass.h"

enum EKEnemyIdent : unsigned
{
    eIdentR5EnemyHook = KMakeIdent(2, 228),   // the hook kind the enemy component serves
};

class IKEnemyEntityCpnt
{
public:
    virtual ~IKEnemyEntityCpnt() = default;
    virtual void OnKSpawn() = 0;
    virtual void OnKDespawn() = 0;
    virtual void OnKSetTipBonused() = 0;
    virtual void OnKUnsetTipBonused() = 0;
    virtual void SetKilled(bool a_bKilled) = 0;   // the same value again changes nothing
};

// The enemy hook's side: where its component points itself.
class IKEnemyEntityCpntHolder
{
public:
    IKEnemyEntityCpnt* m_pEnemyEntityCpnt = nullptr;

protected:
    ~IKEnemyEntityCpntHolder() = default;
};
