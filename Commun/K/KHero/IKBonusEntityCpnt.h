// What a bonus hook tells the host's mirror of it: spawned and despawned
// (at once), fast-spawned and fast-despawned from its pool (at the mirror's
// next update). Implemented by the host's bonus component, which sets itself
// in the hook at its start and clears itself at its end.
#pragma once

#include "K/KCore/IKBaseClass.h"

enum EKBonusIdent : unsigned
{
    eIdentBasicBonusHook = KMakeIdent(2, 114),   // the hook kind the bonus component serves
};

class IKBonusEntityCpnt
{
public:
    virtual ~IKBonusEntityCpnt() = default;
    virtual void OnKSpawn() = 0;
    virtual void OnKDespawn() = 0;
    virtual void OnKFastSpawn() = 0;
    virtual void OnKFastDespawn() = 0;
};

// The bonus hook's side: where its component points itself.
class IKBonusEntityCpntHolder
{
public:
    IKBonusEntityCpnt* m_pBonusEntityCpnt = nullptr;

protected:
    ~IKBonusEntityCpntHolder() = default;
};
