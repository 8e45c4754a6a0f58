// The bonus group: its pools in child order, the bonus requests of the rest
// of the game and the bonus-time messages.
#include "Commun/K/KBonus/CKGrpBonusPool.h"

#include "Commun/K/KBonus/KBonusUtil.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKGameManager.h"

namespace
{
// Hands each pool among a group's children to the function, in child order, and passes over
// children of another kind. The group's start, stop, frame, restart and time messages all come
// down to this walk.
template <class TFn>
void GroupForEachPool(IKBaseGroup* a_pFirst, TFn a_Fn)
{
    for (IKBaseGroup* p = a_pFirst; p; p = p->m_pNext)
    {
        if (auto* pPool = KReferenceOfKind<CKGrpBonusPool>(p, CKGrpBonusPool::c_uIdent))
        {
            a_Fn(pPool);
        }
    }
}
}  // namespace

int CKGrpBonus::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGroup<IKHkBonus>::RecursiveRegistration(a_eType);
    kbonus::RegisterForSaving(this, a_eType);
    return iResult;
}

void CKGrpBonus::Start()
{
    GroupForEachPool(m_pFirstChild, [](CKGrpBonusPool* p) { p->OnStart(); });
}

void CKGrpBonus::Stop()
{
    GroupForEachPool(m_pFirstChild, [](CKGrpBonusPool* p) { p->OnStop(); });
}

void CKGrpBonus::Update(IKTime* a_pTime)
{
    GroupForEachPool(m_pFirstChild, [a_pTime](CKGrpBonusPool* p) { p->OnUpdate(a_pTime); });
}

void CKGrpBonus::Restart()
{
    GroupForEachPool(m_pFirstChild, [](CKGrpBonusPool* p) { p->OnRestart(); });
}

unsigned CKGrpBonus::MessageProc(unsigned short a_u16Message, void*)
{
    // Just the two time messages are taken: the result is 1 for any other and 0 once the pools
    // have been told.
    if (a_u16Message != c_u16StopTime && a_u16Message != c_u16StartTime)
    {
        return 1;
    }
    bool const bStop = a_u16Message == c_u16StopTime;
    GroupForEachPool(m_pFirstChild, [bStop](CKGrpBonusPool* p) { p->SetTimeStopped(bStop); });
    return 0;
}

CKGrpBonusPool* CKGrpBonus::FindPool(uint32_t a_u32Type) const
{
    CKGrpBonusPool* pFound = nullptr;
    // The walk ends at the first match. If two pools share a type, the later one is not reached,
    // even when the first has no free bonus left.
    for (IKBaseGroup* p = m_pFirstChild; p && !pFound; p = p->m_pNext)
    {
        auto* pPool = KReferenceOfKind<CKGrpBonusPool>(p, CKGrpBonusPool::c_uIdent);
        pFound = pPool && pPool->m_u32BonusType == a_u32Type ? pPool : nullptr;
    }
    return pFound;
}

IKHkBonus* CKGrpBonus::SpawnBonus(uint32_t a_u32Type, CVector3 const& a_vPosition)
{
    CKGrpBonusPool* pPool = FindPool(a_u32Type);
    return pPool ? pPool->SpawnBonus(a_vPosition) : nullptr;
}

void CKGrpBonus::TakeFakeBonus(uint32_t a_u32Type, IKHook* a_pHook, bool a_bApplyEffect, bool a_bShowEffect,
                               bool a_bPlaySound)
{
    // A type without a pool is ignored, so the caller gets no effect, no burst and no sound.
    if (CKGrpBonusPool* pPool = FindPool(a_u32Type))
    {
        pPool->TakeFakeBonus(a_pHook, a_bApplyEffect, a_bShowEffect, a_bPlaySound);
    }
}

CKGrpBonus* CKGrpBonus::GetGameBonusGroup()
{
    // Each missing link, from the yellow pages to the manager, gives null, so callers have to test
    // the result.
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager ? KReferenceOfKind<CKGrpBonus>(pManager->m_apLevelObjects[3], c_uIdent) : nullptr;
}

K_REGISTER_CLASS(CKGrpBonus, CKGrpBonus::c_uClassType, CKGrpBonus::c_uClassID, 1);
