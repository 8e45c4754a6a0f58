// The sector's fight-zone root: the leader against each zone's activation box.
#include "Commun/K/KSquad/CKFightZoneSectorGrpRoot.h"

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"

namespace
{
// Null while there are no yellow pages; the callers then leave the zones as they are.
CKCoreManager* RootCore()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}

// The next link is read after a_Fn returns, so the callback must not unlink or delete the zone it
// is given. Children that are not fight zones are passed over.
template <class TFn>
void RootForEachZone(CKFightZoneSectorGrpRoot const* a_pRoot, TFn a_Fn)
{
    for (IKBaseGroup* p = a_pRoot->m_pFirstChild; p; p = p->m_pNext)
    {
        if (auto* pZone = KReferenceOfKind<CKGrpFightZone>(p, CKGrpFightZone::c_uIdent))
        {
            a_Fn(pZone);
        }
    }
}

void RootSleepAll(CKFightZoneSectorGrpRoot const* a_pRoot)
{
    if (CKCoreManager* pCore = RootCore())
    {
        RootForEachZone(a_pRoot, [pCore](CKGrpFightZone* a_pZone) { pCore->KAwakeGroup(a_pZone, false); });
    }
}
}  // namespace

CKFightZoneSectorGrpRoot::CKFightZoneSectorGrpRoot()
{
    m_i32Priority = int32_t(CKGrpSquad::c_u32UpdatePriority);
}

// The zones do not stay asleep for good: if the leader still stands in an activation box, the next
// Update wakes that zone again and its squads respawn.
void CKFightZoneSectorGrpRoot::Restart()
{
    RootSleepAll(this);
}

void CKFightZoneSectorGrpRoot::SectorNowInvalid()
{
    RootSleepAll(this);
}

// Without a leader the zones keep their present state; they are not put to sleep.
void CKFightZoneSectorGrpRoot::Update(IKTime*)
{
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    CKCoreManager* pCore = RootCore();
    if ((m_u32Flags & eLifeAsleep) || !pLeader || !pCore)
    {
        return;
    }
    CVector3 const p = pLeader->ExtGetPos();
    RootForEachZone(this, [pCore, &p](CKGrpFightZone* a_pZone) {
        // The faces belong to the box: with a half-extent of 5 around 0, x = 5 is inside and 5.001
        // outside. Each zone is tested by itself, so overlapping boxes can keep several awake.
        CBBox const& b = a_pZone->m_ActivationBox;
        // Written so that a NaN bound never counts as inside.
        bool const bInside = p.x >= b.m_vMin.x && p.x <= b.m_vMax.x && p.z >= b.m_vMin.z && p.z <= b.m_vMax.z &&
                             p.y >= b.m_vMin.y && p.y <= b.m_vMax.y;
        // The zone's own flag serves as the memory of the previous frame, so KAwakeGroup is called
        // only on a change and a leader who stays inside does not spawn the squads anew each
        // frame.
        bool const bAsleep = (a_pZone->m_u32Flags & eLifeAsleep) != 0;
        if (bInside && bAsleep)
        {
            pCore->KAwakeGroup(a_pZone, true);
        }
        else if (!bInside && !bAsleep)
        {
            pCore->KAwakeGroup(a_pZone, false);
        }
    });
}

// The root locks itself first, then has the core manager lock the life of each zone; Unlock undoes
// both in the same order.
void CKFightZoneSectorGrpRoot::Lock()
{
    IKGroup<IKHook>::Lock();
    if (CKCoreManager* pCore = RootCore())
    {
        RootForEachZone(this, [pCore](CKGrpFightZone* a_pZone) { pCore->KLockLife(a_pZone, true); });
    }
}

void CKFightZoneSectorGrpRoot::Unlock()
{
    IKGroup<IKHook>::Unlock();
    if (CKCoreManager* pCore = RootCore())
    {
        RootForEachZone(this, [pCore](CKGrpFightZone* a_pZone) { pCore->KLockLife(a_pZone, false); });
    }
}

K_REGISTER_CLASS(CKFightZoneSectorGrpRoot, CKFightZoneSectorGrpRoot::c_uClassType, CKFightZoneSectorGrpRoot::c_uClassID,
                 1);
