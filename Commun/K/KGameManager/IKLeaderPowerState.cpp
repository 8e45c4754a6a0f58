// The leader's power seam, looked up through the game manager.
#include "Commun/K/KGameManager/IKLeaderPowerState.h"

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"

// Finds the leader power interface by casting the yellow pages' game manager, and drops it while
// that manager reports it as not installed. The other static calls look it up afresh, so without
// it they answer false or do nothing.
IKLeaderPowerState* IKLeaderPowerState::Get()
{
    IKLeaderPowerState* p =
        g_pYellowPages ? dynamic_cast<IKLeaderPowerState*>(g_pYellowPages->GetKGameManager()) : nullptr;
    return p && p->IsLeaderPowerInstalled() ? p : nullptr;
}

bool IKLeaderPowerState::PotionPowerOn()
{
    IKLeaderPowerState const* p = Get();
    return p && p->IsPotionPowerOn();
}

bool IKLeaderPowerState::LeaderUnderCombo()
{
    IKLeaderPowerState const* p = Get();
    return p && p->IsLeaderUnderCombo();
}

void IKLeaderPowerState::LeaderFightFlags(uint32_t a_u32Bits)
{
    if (IKLeaderPowerState* p = Get())
    {
        p->SetLeaderFightFlags(a_u32Bits);
    }
}
